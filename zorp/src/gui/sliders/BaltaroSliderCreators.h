#pragma once

// The creators of the console's own feature sets on each of the nine views, in the keyword
// order of BaltaroFeatureSets. Each view's classes are compiled in a file of their own.
//
// Thread: the creators run on the message thread, like the builder that calls them.

#include <span>
#include <string_view>

#include "core/widgets/sliders/composed/Sliders.h"

namespace Tarvel::Baltaro
{

std::span<const JuceTarvelLib::SliderCreatorRow> PlainSliderBaltaroCreators();
std::span<const JuceTarvelLib::SliderCreatorRow> SoftBarBaltaroCreators();
std::span<const JuceTarvelLib::SliderCreatorRow> SoftKnobBaltaroCreators();
std::span<const JuceTarvelLib::SliderCreatorRow> SoftImageKnobBaltaroCreators();
std::span<const JuceTarvelLib::SliderCreatorRow> SlidingKnobBaltaroCreators();
std::span<const JuceTarvelLib::SliderCreatorRow> ImageSliderBaltaroCreators();
std::span<const JuceTarvelLib::SliderCreatorRow> TextSliderBaltaroCreators();
std::span<const JuceTarvelLib::SliderCreatorRow> ImageTextSliderBaltaroCreators();
std::span<const JuceTarvelLib::SliderCreatorRow> CurveSlopeSliderBaltaroCreators();

// The nine views in the factory's order, each with the console's creators.
std::span<const JuceTarvelLib::SliderViewRow> BaltaroSliderViews();

} // namespace Tarvel::Baltaro
