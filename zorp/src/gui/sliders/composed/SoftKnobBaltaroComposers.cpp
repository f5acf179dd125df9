// The console's feature sets on the SoftKnob view, compiled apart from the other views so that they
// build in parallel.
#include "core/widgets/sliders/views/SoftKnob.h"
#include "gui/sliders/BaltaroFeatureSets.h"
#include "gui/sliders/BaltaroSliderCreators.h"

namespace Tarvel::Baltaro
{

std::span<const JuceTarvelLib::SliderCreatorRow> SoftKnobBaltaroCreators()
{
    return BaltaroCreatorTable::kRows<JuceTarvelLib::SoftKnob>;
}

} // namespace Tarvel::Baltaro
