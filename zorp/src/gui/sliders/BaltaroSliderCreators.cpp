/*
 * Maps the nine slider view keywords to the functions that yield their creator rows. The array is
 * static, so the returned span stays valid after the call.
 */
#include "BaltaroSliderCreators.h"

#include <array>

namespace Tarvel::Baltaro
{

std::span<const JuceTarvelLib::SliderViewRow> BaltaroSliderViews()
{
    // The size is spelled out, so adding a view means changing the 9 as well.
    static constexpr std::array<JuceTarvelLib::SliderViewRow, 9> views{{
        {"slider", &PlainSliderBaltaroCreators},
        {"softbar", &SoftBarBaltaroCreators},
        {"softknob", &SoftKnobBaltaroCreators},
        {"softimageknob", &SoftImageKnobBaltaroCreators},
        {"slidingknob", &SlidingKnobBaltaroCreators},
        {"imageslider", &ImageSliderBaltaroCreators},
        {"textslider", &TextSliderBaltaroCreators},
        {"imagetextslider", &ImageTextSliderBaltaroCreators},
        {"curveslopeslider", &CurveSlopeSliderBaltaroCreators},
    }};
    return views;
}

} // namespace Tarvel::Baltaro
