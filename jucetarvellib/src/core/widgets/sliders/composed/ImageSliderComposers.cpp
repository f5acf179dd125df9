// The composed sliders of the ImageSlider view with every framework feature set, compiled apart from
// the other views so that they build in parallel.
#include "core/widgets/sliders/views/ImageSlider.h"
#include "core/widgets/sliders/composed/SliderCreatorTable.h"

namespace Tarvel::JuceTarvelLib
{

std::span<const SliderCreatorRow> ImageSliderCreators()
{
    return SliderCreatorTable::kRows<ImageSlider>;
}

} // namespace Tarvel::JuceTarvelLib
