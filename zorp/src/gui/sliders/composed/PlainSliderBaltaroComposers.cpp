// The console's feature sets on the ISlider view, compiled apart from the other views so that they
// build in parallel.
#include "core/widgets/sliders/ISlider.h"
#include "gui/sliders/BaltaroFeatureSets.h"
#include "gui/sliders/BaltaroSliderCreators.h"

namespace Tarvel::Baltaro
{

std::span<const JuceTarvelLib::SliderCreatorRow> PlainSliderBaltaroCreators()
{
    return BaltaroCreatorTable::kRows<JuceTarvelLib::ISlider>;
}

} // namespace Tarvel::Baltaro
