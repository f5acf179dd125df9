#include "core/widgets/meters/ImageVuMeter.h"

#include <cmath>

#include "language/description/SShared.h"
#include "language/description/XMLUtils.h"

namespace Tarvel::JuceTarvelLib
{

using namespace DeclarativeUI;

void ImageVuMeter::ReadMeterAttributes(const XmlNode& node, SShared& context)
{
    IVuMeter::ReadMeterAttributes(node, context);
    const XmlNode* style = context.GetNodeStyle(&node);
    const auto& k = context.doubleConstants;
    const auto text = [&](const char* name) {
        const XmlAttribute* attribute = GetAttribute(name, &node, style);
        return attribute == nullptr ? std::string() : context.ExpandConstants(std::string(ValueOf(*attribute)));
    };
    const int32_t count = GetIntAttribute("image-nb", &node, style, 0, k, 2147483647);
    const std::string fg = text("fg-image");
    const int32_t overlap = GetIntAttribute("peak-image-overlap", &node, style, 0, k, 2147483647);
    SetImages(fg, count, text("peak-image"), overlap);
    showPeak = peakHoldTicks >= 1;
}

void ImageVuMeter::SetImages(const std::string& fgImage, int32_t count, const std::string& peakImage, int32_t overlap)
{
    images.Load(*this, fgImage, count, peakImage, overlap, vertical, false);
}

void ImageVuMeter::OnLevelChanged()
{
    if (images.imageCount >= 2)
        images.imageIndex = images.IndexFor(level);
}

void ImageVuMeter::OnPeakChanged()
{
    if (images.imageCount >= 2)
        images.peakImageIndex = images.PeakIndexFor(peak);
}

bool ImageVuMeter::NeedsRepaint(float oldValue, float newValue, bool isPeak)
{
    if (images.imageCount >= 2)
        return isPeak ? images.PeakIndexFor(oldValue) != images.PeakIndexFor(newValue)
                      : images.IndexFor(oldValue) != images.IndexFor(newValue);
    return std::abs(oldValue - newValue) > 1e-5f;
}

void ImageVuMeter::PaintDrawables(juce::Graphics& g)
{
    const juce::Image image = images.BarImage(*this);
    if (image.isValid())
    {
        SmartComponent::PaintDrawables(g);
        MeterImages::DrawPart(g, image, getLocalBounds(), images.LitArea(getLocalBounds(), level, vertical, invert));
    }
    if (showPeak)
        images.DrawPeak(g, *this, peak, level, peakCursorRatio, vertical, juce::Colours::transparentBlack);
}

} // namespace Tarvel::JuceTarvelLib
