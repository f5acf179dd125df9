/*
 * Shows one parameter as a bar, from images or a plain fill, with a level that can fall back to
 * zero and a peak that is held and then falls. Create reads the attributes and starts the timer
 * when something has to move by itself. Model changes and timer ticks both go through
 * UpdateLevels, which eases the level, catches a new peak and then calls ReadLevel and UpdatePeak
 * in that order. Those share level, peak, one step for both falls and two countdowns, so the order
 * of the writes matters. PaintDrawables only reads the result.
 */
#include "core/widgets/meters/VuMeter.h"

#include <algorithm>
#include <cmath>

#include "XmlTools.h"
#include "core/binding/ParametersAttributes.h"
#include "language/description/SShared.h"
#include "language/description/XMLUtils.h"
#include "core/graphics/TColour.h"

namespace Tarvel::JuceTarvelLib
{

using namespace DeclarativeUI;

VuMeter::VuMeter(const std::string& name, IParameterControllerGenerator* generator, int32_t paramId)
    : SmartComponent(name)
    , IViewControlled(generator, paramId, this)
{
}

VuMeter::~VuMeter()
{
    // Stops the ticks before the members they work on are destroyed.
    stopTimer();
}

VuMeter* VuMeter::Create(const std::string& name, const XmlNode& node, SShared& context,
                         IParameterControllerGenerator* generator)
{
    const XmlNode* style = context.GetNodeStyle(&node);
    const auto& k = context.doubleConstants;
    const auto flag = [&](const char* attribute, bool defaultValue) {
        return GetBoolAttributeOrDefault(attribute, &node, style, defaultValue, k);
    };
    const auto integer = [&](const char* attribute, int32_t defaultValue) {
        return GetIntAttribute(attribute, &node, style, defaultValue, k, 2147483647);
    };
    const auto text = [&](const char* attribute) {
        const XmlAttribute* found = GetAttribute(attribute, &node, style);
        return found == nullptr ? std::string() : context.ExpandConstants(std::string(ValueOf(*found)));
    };
    const ParametersAttributes parameters = GetParametersAttributes(node, name, context, "param");
    // Held by a unique_ptr so that a missing image, which throws, does not leak the meter; the
    // caller takes over the released pointer.
    auto meter = std::make_unique<VuMeter>(name, generator, parameters.paramId);
    meter->vertical = !flag("horizontal", false);
    meter->invert = flag("invert", false);
    meter->goBackToZero = flag("go-back-to-zero", true);
    // Whole ticks only: 400 ms gives 10, and anything under 40 ms gives 0, which the step
    // calculations raise to 1.
    meter->timeToZeroTicks = integer("time-to-zero", 400) / kMeterTickMs;
    meter->showPeak = flag("show-peak", false);
    if (meter->showPeak)
    {
        meter->peakCursorSize = integer("peak-cursor-size", 3);
        meter->timeShowPeakTicks = integer("time-show-peak", 400) / kMeterTickMs;
    }
    meter->edgeSize = integer("edge-size", 4);
    meter->useParamMapping = flag("use-param-mapping", false);
    const std::string fg = text("fg-image");
    // Without a bar image the count defaults to 0, which makes the meter paint a plain fill.
    const int32_t count = integer("image-nb", fg.empty() ? 0 : 1);
    const std::string peakImage = text("peak-image");
    const int32_t overlap = integer("peak-image-overlap", 0);
    if (meter->goBackToZero || meter->showPeak)
        meter->startTimer(kMeterTickMs);
    // Comes after vertical is set, because loading measures the peak images along that direction.
    meter->SetImages(fg, count, peakImage, overlap);
    // The default has an alpha of 0, so no edge is painted unless a colour is given.
    meter->edgeColour =
        TColour::GetColourAttributeOrDefault("edge-color", &node, style, juce::Colour(0x00FFFFFFu), context);
    return meter.release();
}

void VuMeter::SetImages(const std::string& fgImage, int32_t count, const std::string& peakImage, int32_t overlap)
{
    images.Load(*this, fgImage, count, peakImage, overlap, vertical, true);
}

float VuMeter::MappedValue() const
{
    if (GetParamCount() == 0 || GetEntries()[0].controller == nullptr)
        return 0.0f;
    const IParameterController& controller = *GetEntries()[0].controller;
    const float v = controller.GetNormalizedValue();
    // By default the normalised value is taken as a linear level: 0.1 lands in the middle of the
    // bar.
    if (!useParamMapping)
        return FinitePosition(ToPpmPosition(v));
    const auto& mapping = controller.GetMapping();
    // The plain value as a share of the range: 1 in a range of 0 to 2 gives 0.5. An empty range
    // gives 0 instead of a division by zero.
    const float range = mapping.max - mapping.min;
    return FinitePosition(range != 0.0f ? mapping.FromNormalized(v) / range : 0.0f);
}

void VuMeter::UpdateViewFromModel(int32_t)
{
    JUCE_ASSERT_MESSAGE_THREAD
    if (showPeak)
        targetLevel = MappedValue();
    UpdateLevels(false);
}

void VuMeter::RepaintIfShowing()
{
    if (isShowing())
        repaint();
}

void VuMeter::UpdateLevels(bool fromTimer)
{
    float old = level;
    // Rises at once but falls by a fifth of the remaining distance per call: from 0.5 towards 0
    // the next level is 0.4.
    if (showPeak)
        level = targetLevel >= level ? targetLevel : level + (targetLevel - level) * 0.2f;
    if (images.imageCount >= 2)
    {
        // A strip looks the same within one slot, so only a change of entry repaints.
        const int32_t index = images.IndexFor(level);
        if (index != images.imageIndex)
        {
            images.imageIndex = index;
            RepaintIfShowing();
        }
    }
    else if (std::abs(old - level) > 1e-5f)
        RepaintIfShowing();
    if (showPeak)
    {
        if (level > peak)
        {
            peak = std::clamp(level, 0.0f, 1.0f);
            // The same slots as PeakIndexFor: with 10 images a peak of 0.55 gives 4, and the
            // lowest slot gives -1, no marker.
            images.peakImageIndex =
                (images.imageCount > 0
                     ? std::max(std::min(static_cast<int32_t>(static_cast<float>(images.imageCount) * peak),
                                         images.imageCount - 1),
                                0)
                     : 0) -
                1;
            // Hold time and fall time in one counter: with 10 ticks each it starts at 20, and
            // UpdatePeak waits until it is down to 10.
            peakCountdown = timeShowPeakTicks + timeToZeroTicks;
        }
        // Spreads the distance between peak and level over the ticks left, at least one: 0.8 above
        // 0.3 with 10 ticks gives a step of 0.05.
        const int32_t d = (timeToZeroTicks < 1 || peakCountdown < 1) ? 1 : std::min(timeToZeroTicks, peakCountdown);
        step = (peak - level) / static_cast<float>(d);
    }
    // Only ticks count as time; otherwise frequent model changes would shorten the hold and the
    // fall.
    if (fromTimer)
    {
        --decayCountdown;
        --peakCountdown;
    }
    ReadLevel();
    UpdatePeak();
}

void VuMeter::ReadLevel()
{
    const float old = level;
    const float x = MappedValue();
    if (!goBackToZero)
        level = x;
    else
    {
        // A higher value restarts the fall: 0.5 over 10 ticks sets a step of 0.05. The first step
        // is taken in this same call, so the level ends at 0.45.
        if (x > level)
        {
            level = x;
            decayCountdown = timeToZeroTicks;
            step = x / static_cast<float>(std::max(timeToZeroTicks, 1));
        }
        else if (decayCountdown < 0)
            return;
        level -= step;
        if (level < 0.0f)
        {
            // A countdown of -1 keeps the level at rest until a higher value comes in.
            level = 0.0f;
            decayCountdown = -1;
        }
    }
    if (std::abs(old - level) > 1e-5f)
        RepaintIfShowing();
}

void VuMeter::UpdatePeak()
{
    // Above timeToZeroTicks the peak is still held; below 0 its fall is over.
    if (!showPeak || peakCountdown > timeToZeroTicks || peakCountdown < 0)
        return;
    const float old = peak;
    peak -= step;
    if (peak > 0.0f)
    {
        // The time has run out but the peak is still above 0, so the counter is kept alive at 1
        // and the rest of the distance to the level is spread over a new fall.
        if (peakCountdown == 0)
        {
            peakCountdown = 1;
            step = (peak - level) / static_cast<float>(std::max(timeToZeroTicks, 1));
        }
    }
    else
    {
        peak = 0.0f;
        peakCountdown = -1;
    }
    if (images.imageCount >= 2)
    {
        const int32_t index = images.PeakIndexFor(peak);
        if (index != images.peakImageIndex)
        {
            images.peakImageIndex = index;
            RepaintIfShowing();
        }
    }
    else if (std::abs(old - peak) > 1e-5f)
        RepaintIfShowing();
}

void VuMeter::UpdateAfterChildrenLoading()
{
    const int length = vertical ? getHeight() : getWidth();
    // The cursor size in pixels as a share of the bar, so 3 pixels on 150 give 0.02. A meter
    // without a size yet gets 0.
    peakCursorRatio = length > 0 ? static_cast<float>(peakCursorSize) / static_cast<float>(length) : 0.0f;
}

void VuMeter::UpdateChildrenLayout()
{
    // Only the pictures are fetched again; offsets and sizes are fractions and stay valid at
    // another scale.
    for (size_t i = 0; i < images.peakImages.size(); ++i)
        images.peakImages[i].image = GetImageStripFrame("peak-image", static_cast<int>(i) + 1);
    // At least one pixel, so that a small render scale cannot make the edge vanish.
    scaledEdgeSize = std::max(1, static_cast<int>(GetRenderScale() * static_cast<float>(edgeSize)));
}

void VuMeter::PaintDrawables(juce::Graphics& g)
{
    const juce::Rectangle<int> bounds = getLocalBounds();
    const juce::Rectangle<int> lit = images.LitArea(bounds, level, vertical, invert);
    const juce::Image image = images.BarImage(*this);
    const juce::Colour background = GetBackground().GetColour();
    if (image.isValid())
    {
        // The component's own drawing comes first, so that the lit part of the image lies on top
        // of it.
        SmartComponent::PaintDrawables(g);
        MeterImages::DrawPart(g, image, bounds, lit);
    }
    else
    {
        g.setColour(background);
        g.fillRect(lit);
        if (!edgeColour.isTransparent())
        {
            const int t = scaledEdgeSize;
            juce::Rectangle<int> edge;
            // The edge marks the moving end of the bar: the top of the lit part when vertical, its
            // bottom when inverted.
            if (vertical)
                edge = {0, invert ? lit.getBottom() - t : lit.getY(), lit.getWidth(), t};
            else
                edge = {invert ? lit.getX() : lit.getRight() - t, 0, t, lit.getHeight()};
            g.setColour(edgeColour);
            g.fillRect(edge);
        }
    }
    // Painted last to lie over the bar; the background colour fills the marker if no peak image is
    // available.
    if (showPeak)
        images.DrawPeak(g, *this, peak, level, peakCursorRatio, vertical, background);
}

} // namespace Tarvel::JuceTarvelLib
