#pragma once

// The bar and peak images of the image meters: loading the fg image or strip and the peak
// image or strip, and drawing the lit part of the bar and the peak marker from them.
//
// Thread: message thread only.

#include <string>
#include <vector>

#include "core/component/SmartComponent.h"
#include "core/widgets/meters/MeterCommon.h"

namespace Tarvel::JuceTarvelLib
{

struct MeterImages
{
    int32_t imageCount = 0;
    int32_t imageIndex = 1;
    std::vector<PeakImage> peakImages;
    int32_t peakImageIndex = -1;

    // Registers "fg-image" and "peak-image" on the meter. Without a peak path the peak comes
    // from the fg path: the strip's entry at the count when stripEntryPeak and the fg path is
    // a strip (".tstr"), else the fg path with the count before its extension (count above 1)
    // or the fg path itself. Missing images throw Tarvel::CException.
    void Load(DeclarativeUI::SmartComponent& meter, const std::string& fgImage, int32_t count, std::string peakImage,
              int32_t overlap, bool vertical, bool stripEntryPeak);

    // The strip entry a position selects: 1 ... imageCount.
    int32_t IndexFor(float position) const;
    // The peak strip entry a position selects: -1 ... imageCount - 2.
    int32_t PeakIndexFor(float position) const;

    // The part of the bar the level lights (the whole meter with a strip).
    juce::Rectangle<int> LitArea(juce::Rectangle<int> bounds, float level, bool vertical, bool invert) const;
    // The fg image of the current entry, or none.
    juce::Image BarImage(const DeclarativeUI::SmartComponent& meter) const;
    // Draws the part of image that lies under area, the image being stretched over bounds.
    static void DrawPart(juce::Graphics& g, const juce::Image& image, juce::Rectangle<int> bounds,
                         juce::Rectangle<int> area);
    // The peak marker (single peak image or strip entry); fallback fills the marker of a
    // missing single image with that colour when it is not transparent.
    void DrawPeak(juce::Graphics& g, const DeclarativeUI::SmartComponent& meter, float peak, float level,
                  float cursorRatio, bool vertical, juce::Colour fallback) const;
};

} // namespace Tarvel::JuceTarvelLib
