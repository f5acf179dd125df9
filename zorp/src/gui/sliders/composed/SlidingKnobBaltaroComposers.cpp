// The console's feature sets on the SlidingKnob view, compiled apart from the other views so that they
// build in parallel.
#include "core/widgets/sliders/views/SoftImageKnob.h"
#include "gui/sliders/BaltaroFeatureSets.h"
#include "gui/sliders/BaltaroSliderCreators.h"

namespace Tarvel::Baltaro
{

std::span<const JuceTarvelLib::SliderCreatorRow> SlidingKnobBaltaroCreators()
{
    return BaltaroCreatorTable::kRows<JuceTarvelLib::SlidingKnob>;
}

} // namespace Tarvel::Baltaro
