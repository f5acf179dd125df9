// The console's feature sets on the ImageSlider view, compiled apart from the other views so that they
// build in parallel.
#include "core/widgets/sliders/views/ImageSlider.h"
#include "gui/sliders/BaltaroFeatureSets.h"
#include "gui/sliders/BaltaroSliderCreators.h"

namespace Tarvel::Baltaro
{

std::span<const JuceTarvelLib::SliderCreatorRow> ImageSliderBaltaroCreators()
{
    return BaltaroCreatorTable::kRows<JuceTarvelLib::ImageSlider>;
}

} // namespace Tarvel::Baltaro
