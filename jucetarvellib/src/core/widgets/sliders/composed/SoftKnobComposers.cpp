// The composed sliders of the SoftKnob view with every framework feature set, compiled apart from
// the other views so that they build in parallel.
#include "core/widgets/sliders/views/SoftKnob.h"
#include "core/widgets/sliders/composed/SliderCreatorTable.h"

namespace Tarvel::JuceTarvelLib
{

std::span<const SliderCreatorRow> SoftKnobCreators()
{
    return SliderCreatorTable::kRows<SoftKnob>;
}

} // namespace Tarvel::JuceTarvelLib
