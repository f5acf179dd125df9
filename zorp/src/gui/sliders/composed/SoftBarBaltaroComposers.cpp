// The console's feature sets on the SoftBar view, compiled apart from the other views so that they
// build in parallel.
#include "core/widgets/sliders/views/SoftBar.h"
#include "gui/sliders/BaltaroFeatureSets.h"
#include "gui/sliders/BaltaroSliderCreators.h"

namespace Tarvel::Baltaro
{

std::span<const JuceTarvelLib::SliderCreatorRow> SoftBarBaltaroCreators()
{
    return BaltaroCreatorTable::kRows<JuceTarvelLib::SoftBar>;
}

} // namespace Tarvel::Baltaro
