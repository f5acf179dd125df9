// The console's feature sets on the ImageTextSlider view, compiled apart from the other views so that they
// build in parallel.
#include "core/widgets/sliders/views/TextSlider.h"
#include "gui/sliders/BaltaroFeatureSets.h"
#include "gui/sliders/BaltaroSliderCreators.h"

namespace Tarvel::Baltaro
{

std::span<const JuceTarvelLib::SliderCreatorRow> ImageTextSliderBaltaroCreators()
{
    return BaltaroCreatorTable::kRows<JuceTarvelLib::ImageTextSlider>;
}

} // namespace Tarvel::Baltaro
