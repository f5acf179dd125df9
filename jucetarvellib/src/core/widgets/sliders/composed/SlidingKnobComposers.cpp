// The composed sliders of the SlidingKnob view with every framework feature set, compiled apart from
// the other views so that they build in parallel.
#include "core/widgets/sliders/views/SoftImageKnob.h"
#include "core/widgets/sliders/composed/SliderCreatorTable.h"

namespace Tarvel::JuceTarvelLib
{

std::span<const SliderCreatorRow> SlidingKnobCreators()
{
    return SliderCreatorTable::kRows<SlidingKnob>;
}

} // namespace Tarvel::JuceTarvelLib
