// The console's feature sets on the TextSlider view, compiled apart from the other views so that they
// build in parallel.
#include "core/widgets/sliders/views/TextSlider.h"
#include "gui/sliders/BaltaroFeatureSets.h"
#include "gui/sliders/BaltaroSliderCreators.h"

namespace Tarvel::Baltaro
{

std::span<const JuceTarvelLib::SliderCreatorRow> TextSliderBaltaroCreators()
{
    return BaltaroCreatorTable::kRows<JuceTarvelLib::TextSlider>;
}

} // namespace Tarvel::Baltaro
