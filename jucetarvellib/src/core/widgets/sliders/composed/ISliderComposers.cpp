// The composed sliders of the ISlider view with every framework feature set, compiled apart from
// the other views so that they build in parallel.
#include "core/widgets/sliders/ISlider.h"
#include "core/widgets/sliders/composed/SliderCreatorTable.h"

namespace Tarvel::JuceTarvelLib
{

std::span<const SliderCreatorRow> PlainSliderCreators()
{
    return SliderCreatorTable::kRows<ISlider>;
}

} // namespace Tarvel::JuceTarvelLib
