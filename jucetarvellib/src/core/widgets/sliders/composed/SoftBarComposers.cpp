// The composed sliders of the SoftBar view with every framework feature set, compiled apart from
// the other views so that they build in parallel.
#include "core/widgets/sliders/views/SoftBar.h"
#include "core/widgets/sliders/composed/SliderCreatorTable.h"

namespace Tarvel::JuceTarvelLib
{

std::span<const SliderCreatorRow> SoftBarCreators()
{
    return SliderCreatorTable::kRows<SoftBar>;
}

} // namespace Tarvel::JuceTarvelLib
