/*
 * Loads a meter's bar and peak pictures into the meter's own image attributes, turns positions
 * into strip entries, and paints the lit part and the peak marker. Load has to run first: it sets
 * imageCount, and a count of 2 or more makes the other steps treat the bar as a strip with one
 * entry per level. The meter that holds the struct updates imageIndex and peakImageIndex; drawing
 * only reads them. Peak entries keep their place as fractions of the bar, so they fit any meter
 * size.
 */
#include "core/widgets/meters/MeterImages.h"

#include <algorithm>
#include <cmath>
#include <filesystem>

#include "CException.h"

namespace Tarvel::JuceTarvelLib
{

using namespace DeclarativeUI;

void MeterImages::Load(SmartComponent& meter, const std::string& fgImage, int32_t count, std::string peakImage,
                       int32_t overlap, bool vertical, bool stripEntryPeak)
{
    const std::string name = meter.getName().toStdString();
    imageCount = count;
    if (!fgImage.empty())
    {
        if (count > 1 && !meter.LoadImageStripAttribute("fg-image", fgImage))
            THROW_TARVEL_EXCEPTION("Can't find image strip " + fgImage + " for vumeter " + name);
        if (count <= 1 && !meter.SetImageAttribute("fg-image", fgImage, true))
            THROW_TARVEL_EXCEPTION("Can't find image " + fgImage + " for vumeter " + name);
    }
    if (peakImage.empty())
    {
        // With a count of 8, "bar.png" leads to "bar8.png", while "bar.tstr" with stripEntryPeak
        // leads to "bar.tstr[8]".
        const std::filesystem::path fg(fgImage);
        if (count > 1 && stripEntryPeak && fg.extension() == ".tstr")
            peakImage = fgImage + "[" + std::to_string(count) + "]";
        else if (count > 1)
            peakImage = (fg.parent_path() / fg.stem()).string() + std::to_string(count) + fg.extension().string();
        else
            peakImage = fgImage;
    }
    if (peakImage.empty())
        return;
    // The path is tried as a single image first. Success empties peakImages, which is how DrawPeak
    // knows to place one marker image instead of strip entries.
    if (meter.SetImageAttribute("peak-image", peakImage, true))
    {
        peakImages.clear();
        return;
    }
    if (count <= 1 || !meter.LoadImageStripAttribute("peak-image", peakImage))
        THROW_TARVEL_EXCEPTION("Can't find image " + peakImage + " for vumeter " + name);
    // One entry fewer than the bar has, because a peak in the lowest slot shows no marker. Strip
    // frames are counted from 1, hence j + 1 below.
    peakImages.assign(static_cast<size_t>(count - 1), {});
    float sum = 0.0f;
    // Runs from the last entry to the first, so the highest entry gets offset 0, the top of a
    // vertical meter. Three images of 10 pixels with overlap 2 get offsets 0, 8 and 16 and a sum
    // of 26; the first entry takes no overlap off, as nothing follows it.
    for (int32_t j = count - 2; j >= 0; --j)
    {
        PeakImage& entry = peakImages[static_cast<size_t>(j)];
        entry.image = meter.GetImageStripFrame("peak-image", j + 1);
        entry.size = static_cast<float>(vertical ? entry.image.getHeight() : entry.image.getWidth());
        entry.offset = sum;
        sum += entry.size - (j > 0 ? static_cast<float>(overlap) : 0.0f);
    }
    // Turns pixels into fractions of the whole stack, which DrawPeak multiplies by the meter's
    // length. A sum of 0 would divide by zero.
    if (sum != 0.0f)
        for (PeakImage& entry : peakImages)
        {
            entry.offset /= sum;
            entry.size /= sum;
        }
}

int32_t MeterImages::IndexFor(float position) const
{
    // With 10 images, 0.55 gives slot 5 and so entry 6; 1.0 gives 10, held at 9, and so entry 10.
    // The outer max keeps the result at 1 when there are no images.
    return std::max(std::min(static_cast<int32_t>(static_cast<float>(imageCount) * FinitePosition(position)),
                             imageCount - 1),
                    0) +
           1;
}

int32_t MeterImages::PeakIndexFor(float position) const
{
    const int32_t i =
        std::min(static_cast<int32_t>(static_cast<float>(imageCount) * FinitePosition(position)), imageCount - 1);
    // With 10 images, 0.55 falls in slot 5 and gives 4, two less than IndexFor gives for the same
    // position. DrawPeak relies on that distance.
    return i < 1 ? -1 : i - 1;
}

juce::Rectangle<int> MeterImages::LitArea(juce::Rectangle<int> bounds, float level, bool vertical, bool invert) const
{
    // A strip entry already pictures the bar at its level, so it is drawn whole.
    if (imageCount >= 2)
        return bounds;
    const float l = std::clamp(FinitePosition(level), 0.0f, 1.0f);
    const int w = bounds.getWidth(), h = bounds.getHeight();
    if (vertical)
    {
        // The result counts from 0, so bounds must be the meter's local bounds. At level 0.25 a
        // height of 200 gives 50 rows from y 150, or from y 0 when inverted.
        const int lit = static_cast<int>(static_cast<float>(h) * l);
        return {0, invert ? 0 : h - lit, w, lit};
    }
    const int lit = static_cast<int>(static_cast<float>(w) * l);
    return {invert ? w - lit : 0, 0, lit, h};
}

juce::Image MeterImages::BarImage(const SmartComponent& meter) const
{
    return imageCount >= 2 ? meter.GetImageStripFrame("fg-image", imageIndex) : meter.GetImageAttribute("fg-image");
}

void MeterImages::DrawPart(juce::Graphics& g, const juce::Image& image, juce::Rectangle<int> bounds,
                           juce::Rectangle<int> area)
{
    // The empty checks also protect the divisions by the width and height of bounds below.
    if (!image.isValid() || area.isEmpty() || bounds.isEmpty())
        return;
    const int iw = image.getWidth(), ih = image.getHeight();
    const int bw = bounds.getWidth(), bh = bounds.getHeight();
    const int sx = area.getX() * iw / bw, sy = area.getY() * ih / bh;
    // At least one source pixel is taken, as the integer division gives 0 when the image is much
    // smaller than the meter.
    const int sw = std::max(1, area.getWidth() * iw / bw), sh = std::max(1, area.getHeight() * ih / bh);
    g.drawImage(image, area.getX(), area.getY(), area.getWidth(), area.getHeight(), sx, sy, sw, sh);
}

void MeterImages::DrawPeak(juce::Graphics& g, const SmartComponent& meter, float peak, float level, float cursorRatio,
                           bool vertical, juce::Colour fallback) const
{
    const float p = std::clamp(FinitePosition(peak), 0.0f, 1.0f);
    // The bar hides a peak at or below its level. Written as a negation, the test also leaves when
    // level is not a number.
    if (!(p > level))
        return;
    const juce::Rectangle<int> bounds = meter.getLocalBounds();
    const float W = static_cast<float>(bounds.getWidth()), H = static_cast<float>(bounds.getHeight());
    if (!peakImages.empty())
    {
        // The marker shows only while the bar's entry is below the peak's slot: peak index 4 and
        // bar entry 6 are the same slot, so nothing is drawn there.
        if (peakImageIndex < 0 || imageIndex >= peakImageIndex + 2 ||
            static_cast<size_t>(peakImageIndex) >= peakImages.size())
            return;
        const PeakImage& entry = peakImages[static_cast<size_t>(peakImageIndex)];
        const float length = vertical ? H : W;
        const int at = static_cast<int>(entry.offset * length);
        // Rounded up so that a thin entry still covers a pixel.
        const int extent = static_cast<int>(std::ceil(entry.size * length));
        const juce::Rectangle<int> area = vertical ? juce::Rectangle<int>(0, at, bounds.getWidth(), extent)
                                                   : juce::Rectangle<int>(at, 0, extent, bounds.getHeight());
        g.drawImage(entry.image, area.toFloat());
        return;
    }
    juce::Rectangle<int> marker;
    if (imageCount < 2)
    {
        // A vertical marker hangs down from the peak's position: 0.75 on a height of 200 starts at
        // row 50.
        marker = vertical ? juce::Rectangle<int>(0, static_cast<int>((1.0f - p) * H), bounds.getWidth(),
                                                 static_cast<int>(H * cursorRatio))
                          : juce::Rectangle<int>(static_cast<int>(W * p - W * cursorRatio), 0,
                                                 static_cast<int>(W * cursorRatio), bounds.getHeight());
    }
    else
    {
        if (imageIndex >= peakImageIndex + 2 || peakImageIndex < 0)
            return;
        // A strip bar with a single peak image moves the marker in steps of one slot. With 5
        // images v is 0.25, and peak index 2 puts a vertical marker's top at a quarter of the
        // height.
        const float v = 1.0f / static_cast<float>(imageCount - 1);
        const float k = static_cast<float>(peakImageIndex + 1);
        marker = vertical ? juce::Rectangle<int>(0, static_cast<int>(std::ceil((1.0f - k * v) * H)), bounds.getWidth(),
                                                 static_cast<int>(std::ceil(v * H)))
                          : juce::Rectangle<int>(static_cast<int>(std::ceil(k * v * W)), 0,
                                                 static_cast<int>(std::ceil(v * W)), bounds.getHeight());
    }
    const juce::Image image = meter.GetImageAttribute("peak-image");
    if (image.isValid())
        DrawPart(g, image, bounds, marker);
    else if (!fallback.isTransparent())
    {
        g.setColour(fallback);
        g.fillRect(marker);
    }
}

} // namespace Tarvel::JuceTarvelLib
