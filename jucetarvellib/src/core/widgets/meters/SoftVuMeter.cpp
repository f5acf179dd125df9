/*
 * Draws a level bar in plain colours as a chain of segments, with an optional peak marker. Reading
 * the attributes turns band thresholds into bar positions, so painting can compare them with the
 * level directly. PaintDrawables walks the bands from the bar's start, gives each stretch to
 * DrawSegment and puts the marker on top. RepaintLevels remembers the positions it last asked to
 * have drawn and invalidates just the pixels between those and the new ones. That works only while
 * SpanOf rounds exactly as the painting code does, and while changes that move other pixels clear
 * m_drawnKnown or repaint the whole meter.
 */
#include "core/widgets/meters/SoftVuMeter.h"

#include <algorithm>
#include <cmath>
#include <limits>

#include "language/description/SShared.h"
#include "language/description/XMLUtils.h"
#include "core/graphics/TColour.h"

namespace Tarvel::JuceTarvelLib
{

using namespace DeclarativeUI;

namespace
{
constexpr double kMaxDouble = std::numeric_limits<double>::max();

// Divides each channel's distance to 255 by 1 + backlight: with a backlight of 1, a channel at 155
// goes to 205. Alpha is kept.
juce::Colour Lightened(juce::Colour colour, float backlight)
{
    const auto lift = [backlight](uint8_t c) {
        return static_cast<uint8_t>(static_cast<int>(255.0f - (255.0f - static_cast<float>(c)) / (1.0f + backlight)));
    };
    return juce::Colour(lift(colour.getRed()), lift(colour.getGreen()), lift(colour.getBlue()), colour.getAlpha());
}

// The first child elements of that name on the node, else on its style.
std::vector<const XmlNode*> Elements(const XmlNode& node, const XmlNode* style, const char* name)
{
    std::vector<const XmlNode*> found;
    for (const XmlNode* source : {&node, style})
    {
        if (source == nullptr)
            continue;
        for (const XmlNode* child = source->first_node(name); child != nullptr; child = child->next_sibling(name))
            found.push_back(child);
        // One element on the node hides all those of the style; the two lists are not merged.
        if (!found.empty())
            break;
    }
    return found;
}
} // namespace

// With the PPM mapping, decibels become a linear level first: -20 dB gives 0.1 and so position
// 0.5. With another mapping the number is taken as a parameter value, unchanged.
float SoftVuMeter::ThresholdFromDb(double db) const
{
    if (mapping == VuMapping::Ppm)
        return FinitePosition(ToPpmPosition(static_cast<float>(std::pow(10.0, db * 0.05))));
    return ThresholdFromValue(db);
}

float SoftVuMeter::ThresholdFromValue(double value) const
{
    if (mapping == VuMapping::Ppm)
        return FinitePosition(ToPpmPosition(static_cast<float>(value)));
    // Without a parameter to supply a range, the value is used as a bar position as it stands.
    if (GetParamCount() == 0 || GetEntries()[0].controller == nullptr)
        return static_cast<float>(value);
    return GetEntries()[0].controller->GetMapping().ToNormalized(static_cast<float>(value));
}

ColourBand SoftVuMeter::ReadBand(const XmlNode& element, SShared& context, double defaultThreshold) const
{
    ColourBand band;
    band.colour = TColour::GetRequiredColourAttribute("color", &element, nullptr, context, {});
    const double threshold =
        GetDoubleAttribute("threshold", &element, nullptr, defaultThreshold, context.doubleConstants, kMaxDouble);
    // In PPM mode the attribute is read as decibels, so a threshold of 0 means a full bar,
    // position 1.0. The result depends on mapping, which must be settled before a band is read.
    band.threshold = mapping == VuMapping::Ppm ? ThresholdFromDb(threshold) : ThresholdFromValue(threshold);
    if (const XmlAttribute* gradient = GetAttribute("gradient-color", &element, nullptr))
    {
        band.gradientColour = TColour::GetColourAttribute(gradient, context);
        band.hasGradientColour = true;
    }
    return band;
}

void SoftVuMeter::ReadMeterAttributes(const XmlNode& node, SShared& context)
{
    IVuMeter::ReadMeterAttributes(node, context);
    const XmlNode* style = context.GetNodeStyle(&node);
    const auto& k = context.doubleConstants;
    // Each of these reads passes the member itself as the default, so the values from the header
    // hold for absent attributes.
    backlight = static_cast<float>(GetDoubleAttribute("backlight", &node, style, backlight, k, kMaxDouble));
    glow = static_cast<float>(GetDoubleAttribute("glow", &node, style, glow, k, kMaxDouble));
    glowAlpha = static_cast<float>(GetDoubleAttribute("glow-alpha", &node, style, glowAlpha, k, kMaxDouble));
    separationThickness = static_cast<float>(
        GetDoubleAttribute("separation-thickness", &node, style, separationThickness, k, kMaxDouble));
    // Bands keep the order of their elements, and PaintDrawables stops at the first threshold not
    // exceeded, so they need to be listed from low to high. The list is appended to, not replaced.
    for (const XmlNode* element : Elements(node, style, "optionalcolor"))
        colourBands.push_back(ReadBand(*element, context, 0.0));
    // Only the first clipping element counts.
    if (const auto clipping = Elements(node, style, "optionalclippingcolor"); !clipping.empty())
    {
        clippingBand = ReadBand(*clipping.front(), context, 1.0);
        hasClippingBand = true;
    }
    // An index outside the list is ignored. A moved threshold recolours pixels far from the bar's
    // end, so the drawn state is dropped and the next RepaintLevels covers the whole meter.
    RegisterSlot<void(double, int)>("SetOptionalColorThresholdDB", [this](double value, int index) {
        if (index >= 0 && static_cast<size_t>(index) < colourBands.size())
        {
            colourBands[static_cast<size_t>(index)].threshold = ThresholdFromDb(value);
            m_drawnKnown = false;
        }
    });
    // Same as the slot above, but the value is a linear level or a parameter value instead of
    // decibels.
    RegisterSlot<void(double, int)>("SetOptionalColorThreshold", [this](double value, int index) {
        if (index >= 0 && static_cast<size_t>(index) < colourBands.size())
        {
            colourBands[static_cast<size_t>(index)].threshold = ThresholdFromValue(value);
            m_drawnKnown = false;
        }
    });
}

bool SoftVuMeter::NeedsRepaint(float oldValue, float newValue, bool)
{
    // Reaching exactly 0 repaints even if the end stays within the same pixel, so no remainder of
    // the bar is left standing.
    if (newValue == 0.0f && oldValue != 0.0f)
        return true;
    const float length = static_cast<float>(BarLength());
    // Changes within one pixel are skipped: on a length of 200, 0.501 and 0.504 both end at pixel
    // 100.
    if (static_cast<int>(length * newValue) == static_cast<int>(length * oldValue))
        return false;
    return std::abs(oldValue - newValue) > 1e-5f;
}

bool SoftVuMeter::Clips(float l, float p) const
{
    // The peak counts as well as the level, so the clipping colour stays while a held peak is over
    // the threshold, even after the bar has fallen.
    return hasClippingBand && clippingBand.threshold <= std::max(l, p);
}

// True when a level change touches only pixels near the bar's end and the marker, which is the
// condition for a partial repaint.
bool SoftVuMeter::DrawsOnlyAlongTheBar() const
{
    // A gradient band spans its segment, whose length follows the level; a text may say the
    // level.
    if (GetForeground().GetGradientRef().mirror || (GetTextDisplay() && !GetText().empty()))
        return false;
    if (hasClippingBand && clippingBand.hasGradientColour)
        return false;
    return std::none_of(colourBands.begin(), colourBands.end(),
                        [](const ColourBand& band) { return band.hasGradientColour; });
}

std::pair<float, float> SoftVuMeter::SpanOf(float l, float p) const
{
    const float length = static_cast<float>(BarLength());
    // As DrawSegment places the bar's end and PaintDrawables the marker, with a pixel of room
    // for anti-aliasing on each side.
    const float end = (vertical != invert ? 1.0f - l : l) * length;
    // Half the separation plus two pixels of room. A vertical bar of 200 at level 0.75 ends at row
    // 50, and a separation of 1 gives the span 47.5 to 52.5.
    const float reach = separationThickness / 2.0f + 2.0f;
    float from = end - reach;
    float to = end + reach;
    if (showPeak)
    {
        // Truncates in the same places as the marker code in PaintDrawables; a different rounding
        // there would leave stale marker rows on screen.
        const int t = static_cast<int>(peakCursorRatio * length);
        const float at = vertical ? static_cast<float>(static_cast<int>(length * (invert ? p : 1.0f - p)) - t / 2)
                                  : static_cast<float>(static_cast<int>(length * (invert ? 1.0f - p : p)) - t / 2);
        from = std::min(from, at - 1.0f);
        to = std::max(to, at + static_cast<float>(t) + 1.0f);
    }
    return {from, to};
}

void SoftVuMeter::RepaintLevels()
{
    const float l = std::clamp(FinitePosition(level), 0.0f, 1.0f);
    const float p = std::clamp(FinitePosition(peak), 0.0f, 1.0f);
    // Crossing the clipping threshold in either direction recolours the entire bar, so both states
    // must agree for a partial repaint. This and the old span have to be worked out before the
    // remembered positions are overwritten below.
    const bool partial = m_drawnKnown && Clips(l, p) == Clips(m_drawnLevel, m_drawnPeak) && DrawsOnlyAlongTheBar();
    const auto [oldFrom, oldTo] = SpanOf(m_drawnLevel, m_drawnPeak);
    m_drawnKnown = true;
    m_drawnLevel = l;
    m_drawnPeak = p;
    if (!partial)
    {
        repaint();
        return;
    }
    const auto [newFrom, newTo] = SpanOf(l, p);
    const int length = BarLength();
    // Rounded outwards and cut to the bar, so partly covered pixels at either end are included.
    const int from = std::max(0, static_cast<int>(std::floor(std::min(oldFrom, newFrom))));
    const int to = std::min(length, static_cast<int>(std::ceil(std::max(oldTo, newTo))));
    // Most of the bar: one plain repaint costs no more.
    if (to <= from || (to - from) * 4 >= length * 3)
    {
        repaint();
        return;
    }
    // The strip covers the full breadth of the meter, as the glow reaches beyond the bar's sides.
    if (vertical)
        repaint(0, from, getWidth(), to - from);
    else
        repaint(from, 0, to - from, getHeight());
}

void SoftVuMeter::resized()
{
    IVuMeter::resized();
    // The remembered positions were drawn at the old size, so their pixel spans no longer say what
    // is on screen.
    m_drawnKnown = false;
}

// Shared by the setters of values that affect the look of the whole bar, hence the full repaint;
// setting the same value again costs nothing.
void SoftVuMeter::SetRepainting(float& member, float value)
{
    if (member == value)
        return;
    member = value;
    repaint();
}

const AttributeTable& SoftVuMeter::GetAttributeDescriptors() const
{
    // Built on the first call and then shared by all meters of this class, so nothing that belongs
    // to one instance may go in. The default numbers match the members' initial values and have to
    // change together with them.
    static const AttributeTable table = [this] {
        AttributeTable made(SmartComponent::GetAttributeDescriptors(), "softvumeter");
        made.AddAccessors<SoftVuMeter>("backlight", 0.0f, &SoftVuMeter::GetBacklight, &SoftVuMeter::SetBacklight);
        made.AddAccessors<SoftVuMeter>("glow", 0.0f, &SoftVuMeter::GetGlow, &SoftVuMeter::SetGlow);
        made.AddAccessors<SoftVuMeter>("glow-alpha", 0.2f, &SoftVuMeter::GetGlowAlpha, &SoftVuMeter::SetGlowAlpha);
        made.AddAccessors<SoftVuMeter>("separation-thickness", 1.0f, &SoftVuMeter::GetSeparationThickness,
                                       &SoftVuMeter::SetSeparationThickness);
        return made;
    }();
    return table;
}

// Shades across the bar, left to right when vertical and bottom to top when horizontal: the plain
// colour at both edges and the lightened one in the middle.
juce::ColourGradient SoftVuMeter::BacklightGradient(juce::Colour colour, juce::Rectangle<float> area) const
{
    const juce::Point<float> start = area.getBottomLeft();
    const juce::Point<float> end = vertical ? area.getBottomRight() : area.getTopLeft();
    juce::ColourGradient gradient(colour, start, colour, end, false);
    gradient.addColour(0.5, Lightened(colour, backlight));
    return gradient;
}

// Draws the stretch between two bar positions. The first segment of a paint also lays the
// background under the whole bar, so it must be drawn before the others.
void SoftVuMeter::DrawSegment(juce::Graphics& g, float from, float to, const ColourBand& band, bool isFirst)
{
    const float w = static_cast<float>(getWidth());
    const float h = static_cast<float>(getHeight());
    // Pixels count from the top or left, so the positions are mirrored for a vertical bar that
    // rises and for an inverted horizontal one.
    if (vertical != invert)
    {
        from = 1.0f - from;
        to = 1.0f - to;
    }
    const float across = vertical ? w : h;
    // The glow is a fraction of the breadth, taken off on each side: 0.1 of a width of 20 leaves a
    // bar of 16 with an inset of 2.
    const float thickness = (1.0f - 2.0f * glow) * across;
    const float inset = (across - thickness) / 2.0f;
    const juce::Rectangle<float> bar = vertical ? juce::Rectangle<float>(inset, 0.0f, thickness, h)
                                                : juce::Rectangle<float>(0.0f, inset, w, thickness);
    const float length = vertical ? h : w;
    const float s = separationThickness / 2.0f;
    // In a rising vertical bar both ends draw back by half the separation. On a height of 200 with
    // a separation of 2, a band from 0.5 to 0.75 covers rows 51 to 99 and the next one starts at
    // 49, which leaves the gap. The first segment keeps its start on the meter's edge.
    const float a = (vertical && isFirst) ? from * length : from * length - s;
    const float b = to * length + s;
    // Mirroring can make the start the larger coordinate, and a rectangle needs a size that is not
    // negative.
    const float lo = std::min(a, b);
    const float hi = std::max(a, b);
    const juce::Rectangle<float> segment = vertical ? juce::Rectangle<float>(bar.getX(), lo, bar.getWidth(), hi - lo)
                                                    : juce::Rectangle<float>(lo, bar.getY(), hi - lo, bar.getHeight());
    {
        // Limits the rounded clip to the bar itself; the glow below is drawn outside the bar and
        // must not be cut by it.
        juce::Graphics::ScopedSaveState state(g);
        const float corner = GetRoundedCornersSize();
        if (corner > 0.0f)
        {
            juce::Path clip;
            clip.addRoundedRectangle(bar, corner);
            g.reduceClipRegion(clip);
        }
        // Filling the background again for a later segment would wipe out those already drawn.
        if (isFirst)
        {
            g.setColour(GetBackground().GetColour());
            g.fillRect(bar);
        }
        // Backlight wins over a band's gradient colour, which is then not used.
        if (backlight > 0.0f)
            g.setGradientFill(BacklightGradient(band.colour, segment));
        else if (band.hasGradientColour)
            g.setGradientFill(vertical ? juce::ColourGradient(band.colour, segment.getTopLeft(), band.gradientColour,
                                                              segment.getBottomLeft(), false)
                                       : juce::ColourGradient(band.colour, segment.getTopRight(), band.gradientColour,
                                                              segment.getTopLeft(), false));
        else
            g.setColour(band.colour);
        g.fillRect(segment);
    }
    if (glow > 0.0f)
    {
        // Capped before the cast, since a large glow-alpha would wrap round in 8 bits. An opaque
        // colour at 0.2 gives an alpha of 51.
        const juce::Colour glowColour = band.colour.withAlpha(
            static_cast<uint8_t>(std::min(255, juce::roundToInt(band.colour.getAlpha() * glowAlpha))));
        juce::ColourGradient gradient =
            vertical ? juce::ColourGradient(juce::Colours::transparentBlack, 0.0f, segment.getBottom(),
                                            juce::Colours::transparentBlack, w, segment.getBottom(), false)
                     : juce::ColourGradient(juce::Colours::transparentBlack, segment.getX(), h,
                                            juce::Colours::transparentBlack, segment.getX(), 0.0f, false);
        // Fades in from the meter's edge, is strongest where the bar begins and fades out the same
        // way on the far side.
        gradient.addColour(glow, glowColour);
        gradient.addColour(1.0 - glow, glowColour);
        g.setGradientFill(gradient);
        g.fillRect(vertical ? juce::Rectangle<float>(0.0f, segment.getY(), w, segment.getHeight())
                            : juce::Rectangle<float>(segment.getX(), 0.0f, segment.getWidth(), h));
    }
    // Drawn on top of each segment, so that a following band cannot leave the text covered.
    DrawText(g);
}

void SoftVuMeter::PaintDrawables(juce::Graphics& g)
{
    const float p = std::clamp(FinitePosition(peak), 0.0f, 1.0f);
    const float l = std::clamp(FinitePosition(level), 0.0f, 1.0f);
    const bool clipping = Clips(l, p);

    ColourBand base;
    base.colour = GetForeground().GetColour();
    if (GetForeground().GetGradientRef().mirror)
    {
        base.gradientColour = GetBackground().GetColour();
        base.hasGradientColour = true;
    }
    float from = 0.0f;
    const ColourBand* band = &base;
    bool first = true;
    // Runs once more than there are bands, and the last pass draws what is left up to the level.
    // With thresholds 0.5 and 0.8 and a level of 0.7, it draws 0 to 0.5 in the base colour and 0.5
    // to 0.7 in the first band's, then stops. Even a level of 0 draws one segment, which is what
    // paints the background.
    for (size_t i = 0; i <= colourBands.size(); ++i)
    {
        const bool last = i == colourBands.size();
        const float to = (!last && l > colourBands[i].threshold) ? colourBands[i].threshold : l;
        DrawSegment(g, from, to, clipping ? clippingBand : *band, first);
        first = false;
        if (last || !(l > colourBands[i].threshold))
            break;
        from = to;
        band = &colourBands[i];
    }

    if (!showPeak || !(p > level))
        return;
    juce::Colour colour = clipping ? clippingBand.colour : peakColourSet ? peakColour : base.colour;
    // The marker takes the colour of the highest band the peak has passed, or the peak colour if
    // one is set: with thresholds 0.5 and 0.8, a peak of 0.9 takes the second band's.
    for (const ColourBand& entry : colourBands)
    {
        if (!(p > entry.threshold))
            break;
        colour = peakColourSet ? peakColour : entry.colour;
    }
    const int width = getWidth();
    const int height = getHeight();
    const int t = static_cast<int>(peakCursorRatio * static_cast<float>(BarLength()));
    juce::Rectangle<int> marker;
    if (vertical)
    {
        const int markerWidth = static_cast<int>((1.0f - 2.0f * glow) * static_cast<float>(width));
        // Centred on the peak: with a height of 200, a peak of 0.75 and a thickness of 4, the
        // marker starts at row 48. SpanOf repeats this sum and has to follow any change.
        const int y = static_cast<int>(static_cast<float>(height) * (invert ? p : 1.0f - p)) - t / 2;
        marker = {(width - markerWidth) / 2, y, markerWidth, t};
    }
    else
    {
        const int markerHeight = static_cast<int>((1.0f - 2.0f * glow) * static_cast<float>(height));
        const int x = static_cast<int>(static_cast<float>(width) * (invert ? 1.0f - p : p)) - t / 2;
        marker = {x, (height - markerHeight) / 2, t, markerHeight};
    }
    if (backlight > 0.0f)
        g.setGradientFill(BacklightGradient(colour, marker.toFloat()));
    else
        g.setColour(colour);
    g.fillRect(marker);
}

} // namespace Tarvel::JuceTarvelLib
