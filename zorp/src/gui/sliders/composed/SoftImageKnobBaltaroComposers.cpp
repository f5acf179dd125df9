// The console's feature sets on the SoftImageKnob view, compiled apart from the other views so that they
// build in parallel.
#include "core/widgets/sliders/views/SoftImageKnob.h"
#include "gui/sliders/BaltaroFeatureSets.h"
#include "gui/sliders/BaltaroSliderCreators.h"

namespace Tarvel::Baltaro
{

std::span<const JuceTarvelLib::SliderCreatorRow> SoftImageKnobBaltaroCreators()
{
    return BaltaroCreatorTable::kRows<JuceTarvelLib::SoftImageKnob>;
}

} // namespace Tarvel::Baltaro
