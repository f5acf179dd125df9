// The composed sliders of the ImageTextSlider view with every framework feature set, compiled apart from
// the other views so that they build in parallel.
#include "core/widgets/sliders/views/TextSlider.h"
#include "core/widgets/sliders/composed/SliderCreatorTable.h"

namespace Tarvel::JuceTarvelLib
{

std::span<const SliderCreatorRow> ImageTextSliderCreators()
{
    return SliderCreatorTable::kRows<ImageTextSlider>;
}

} // namespace Tarvel::JuceTarvelLib
