// What a plain knob or fader draws for each of its styles, and the geometry of a fader cap.
#include <algorithm>
#include <cmath>

#include "core/binding/MidiAssignable.h"
#include "core/widgets/knobs/Slider.h"

namespace Tarvel::JuceTarvelLib
{

namespace
{

// Rounds towards zero, not down: 3.9 gives 3 and -3.9 gives -3. The geometry below shares it so
// that edges computed in different methods agree.
int Trunc(double value)
{
    return static_cast<int>(value);
}

} // namespace

juce::Colour Slider::GetHoverColour()
{
    // A set hover fill is what makes the component repaint on mouse activity.
    if (!GetRepaintOnMouseActivity())
        return UnsetColour;
    return GetHoverDrawable().GetBackground().GetColour();
}

// The last argument of drawImage makes the picture a mask: the colour is painted through its alpha
// channel, so transparent pixels stay untouched. A fully transparent colour is skipped.
void Slider::Tint(juce::Graphics& g, const juce::Image& image, juce::Rectangle<int> area, juce::Colour colour)
{
    if (colour.getAlpha() == 0)
        return;
    g.setColour(colour);
    g.drawImage(image, area.toFloat(), juce::RectanglePlacement::stretchToFit, true);
}

// HasController is tested first, so no parameter is looked up for a slider without one. With a
// picture the overlay follows its outline, otherwise it fills the whole area.
void Slider::PaintOverlay(juce::Graphics& g, const juce::Image* image, juce::Rectangle<int> area)
{
    if (!HasController() || !GetMidiAssignable(CurrentParamId()).PaintMidiLearnOverlay(g))
        return;
    // The overlay left its colour on the context.
    if (image != nullptr)
        g.drawImage(*image, area.toFloat(), juce::RectanglePlacement::stretchToFit, true);
    else
        g.fillRect(area);
}

// Gives the cap's place for a value v from 0 to 1. The picture keeps its proportions: a 40x20
// image on a vertical fader 30 wide and 115 high is 15 high, which leaves 100 pixels of travel. At
// v = 0.25 its top is at 75.
juce::Rectangle<int> Slider::GetCapRect(const juce::Image& image, float v) const
{
    // The sizes are divisors below, so an unusable picture gives an empty rectangle.
    if (!image.isValid() || image.getWidth() <= 0 || image.getHeight() <= 0)
        return {};
    const double iw = image.getWidth();
    const double ih = image.getHeight();
    const int w = getWidth();
    const int h = getHeight();
    if (IsVerticalFaderStyle(m_style))
    {
        const int hc = Trunc(ih * w / iw);
        const int travel = h - hc;
        int x = 0;
        int width = w;
        int y = Trunc((1.0 - v) * travel);
        // Shift and cropping are in pixels of the initial height. A fader grown from 100 to 200
        // pixels doubles them; without an initial height they are used unscaled.
        const double scale = m_initialHeight > 0 ? static_cast<double>(h) / m_initialHeight : 1.0;
        if (m_shiftPx != 0)
        {
            // The cap gives up k pixels of width and uses them to slide sideways. With a shift of
            // 10 on a width of 50, the cap is 40 wide and x runs from 0 at v = 0 to 10 at v = 1; a
            // negative shift runs the other way.
            const int k = std::abs(Trunc(m_shiftPx * scale));
            width = w - k;
            x = m_shiftPx > 0 ? Trunc(k * static_cast<double>(v)) : Trunc(k * (1.0 - v));
        }
        // A travel of 0 would be a division by zero in the stretch below.
        if ((m_croppingMin != 0 || m_croppingMax != 0) && travel != 0)
        {
            const double c0 = m_croppingMin * scale;
            const double c1 = m_croppingMax * scale;
            // Stretches the range 0..travel to -c0..travel + c1. With a travel of 100, c0 = 10 and
            // c1 = 15, y = 0 becomes -10 and y = 100 becomes 100 * 1.25 - 10 = 115.
            y = Trunc(y * (1.0 + (c0 + c1) / travel) - c0);
        }
        return {x, y, width, hc};
    }
    // The horizontal cap fills the height and moves right as v grows. Shift and cropping do not
    // apply to it.
    const int wc = Trunc(iw * h / ih);
    return {Trunc((w - wc) * static_cast<double>(v)), 0, wc, h};
}

// The value is read once and passed on, so bar and cap of a combined style agree. The bar is
// painted first because the cap must lie on top of it. Rotary knobs, and style values without a
// case, take the default branch.
void Slider::PaintDrawables(juce::Graphics& g)
{
    const float v = GetDisplayValue();
    switch (m_style)
    {
    case kVerticalFader:
    case kHorizontalFader:
        PaintFaderCap(g, v);
        break;
    case kVerticalBar:
        PaintVerticalBar(g, v);
        break;
    case kVerticalFaderAndBar:
        PaintVerticalBar(g, v);
        PaintFaderCap(g, v);
        break;
    case kHorizontalBar:
        PaintHorizontalBar(g, v);
        break;
    case kHorizontalFaderAndBar:
        PaintHorizontalBar(g, v);
        PaintFaderCap(g, v);
        break;
    case kDraggableText:
        PaintText(g);
        break;
    case kDraggableIcon:
        PaintIcon(g, v);
        break;
    default:
        PaintImageOrBar(g, "image");
        break;
    }
}

// Draws the current strip frame over the whole component or, without a valid frame, a plain bar
// and the text. PaintFaderCap also falls back to it.
void Slider::PaintImageOrBar(juce::Graphics& g, const std::string& attributeName)
{
    const int w = getWidth();
    const int h = getHeight();
    const juce::Image frame = m_imageCount > 0 ? GetImageStripFrame(attributeName, m_imageIndex) : juce::Image();
    const juce::Colour background = GetBackground().GetColour();
    const juce::Colour foreground = GetForeground().GetColour();
    if (frame.isValid())
    {
        const juce::Rectangle<int> area = getLocalBounds();
        // drawImage uses the opacity of the current colour, so a translucent colour left by
        // earlier painting would fade the picture.
        g.setOpacity(1.0f);
        g.drawImage(frame, area.toFloat(), juce::RectanglePlacement::stretchToFit);
        PaintOverlay(g, &frame, area);
        // A negative ghost value means there is no ghost to show.
        if (m_showGhost && m_ghostValue >= 0.0f)
        {
            const juce::Image ghost = GetImageStripFrame(attributeName, m_ghostImageIndex);
            if (ghost.isValid())
            {
                // Only the alpha of this colour affects the picture: 128 of 255, about half. The
                // cast selects the withAlpha overload that takes 0 to 255 instead of the float one
                // that takes 0 to 1.
                g.setColour(background.withAlpha(static_cast<uint8_t>(128)));
                g.drawImage(ghost, area.toFloat(), juce::RectanglePlacement::stretchToFit);
            }
        }
        const juce::Colour hover = GetHoverColour();
        if (isEnabled() && IsHovered() && hover.getAlpha() != 0)
            Tint(g, frame, area, hover);
        // The foreground goes over the hover tint, and the disabled tint comes last so that it
        // covers both.
        Tint(g, frame, area, foreground);
        if (!isEnabled())
            Tint(g, frame, area, GetDisableColour());
        return;
    }
    const float v = GetDisplayValue();
    const int t = Trunc((1.0 - v) * h);
    const int o = Trunc(h * static_cast<double>(m_origin));
    // The bar spans from the origin to the value. With h = 100, v = 0.75 and an origin of 0.5, t
    // is 25 and o is 50, so it covers 25 to 50. The minimum of 1 keeps a line visible when both
    // coincide.
    const juce::Rectangle<int> bar(0, std::min(t, o), w, std::max(std::abs(o - t), 1));
    g.setColour(background);
    g.fillRect(bar);
    if (foreground != UnsetColour)
    {
        // A mirrored background fades the foreground from full strength at the value edge to
        // UnsetColour at the origin.
        if (GetBackground().GetGradientRef().mirror)
            g.setGradientFill(juce::ColourGradient(foreground, 0.0f, static_cast<float>(t), UnsetColour, 0.0f,
                                                   static_cast<float>(o), false));
        else
            g.setColour(foreground);
        g.fillRect(bar);
    }
    GetTextDrawable().Draw(g);
}

void Slider::PaintFaderCap(juce::Graphics& g, float v)
{
    // A frame count of 1 or more means the image is not a cap, so the fallback draws it instead.
    const juce::Image image = m_imageCount < 1 ? GetImageAttribute("image") : juce::Image();
    if (!image.isValid())
    {
        PaintImageOrBar(g, "image");
        return;
    }
    const juce::Rectangle<int> r = GetCapRect(image, v);
    g.setOpacity(1.0f);
    g.drawImage(image, r.toFloat(), juce::RectanglePlacement::stretchToFit);
    PaintOverlay(g, &image, r);
    // At the same value the ghost would lie exactly over the cap, so it is left out.
    if (m_showGhost && m_ghostValue >= 0.0f && m_ghostValue != v)
    {
        const double gv = m_ghostValue;
        const juce::Rectangle<int> ghost =
            IsVerticalFaderStyle(m_style)
                ? juce::Rectangle<int>(r.getX(), Trunc((getHeight() - r.getHeight()) * (1.0 - gv)), r.getWidth(),
                                       r.getHeight())
                : juce::Rectangle<int>(Trunc((getWidth() - r.getWidth()) * gv), r.getY(), r.getWidth(), r.getHeight());
        g.setColour(GetBackground().GetColour().withAlpha(static_cast<uint8_t>(128)));
        g.drawImage(image, ghost.toFloat(), juce::RectanglePlacement::stretchToFit);
    }
    const juce::Colour hover = GetHoverColour();
    if (isEnabled() && IsHovered() && hover.getAlpha() != 0)
        Tint(g, image, r, hover);
}

// Fills the component from the bottom up to v, on a background as wide as the bar.
void Slider::PaintVerticalBar(juce::Graphics& g, float v)
{
    const int w = getWidth();
    const int h = getHeight();
    int x0 = 0;
    int bw = w;
    if (m_innerWidth < 1.0f)
    {
        // Rounding up keeps at least one pixel for a positive width. For w = 30 and an inner width
        // of 0.25, 7.5 becomes 8 and the bar starts at 11.
        bw = static_cast<int>(std::ceil(w * static_cast<double>(m_innerWidth)));
        x0 = (w - bw) / 2;
    }
    juce::Graphics::ScopedSaveState state(g);
    g.setColour(GetBackground().GetColour());
    g.fillRect(x0, 0, bw, h);
    const int a = Trunc(h * static_cast<double>(v));
    const int top = h - a;
    const juce::Rectangle<int> bar(x0, top, bw, a);
    // In the combined style "image" is the cap, so only the plain bar style may use it as the
    // bar's filling.
    const juce::Image image = m_style == kVerticalBar ? GetImageAttribute("image") : juce::Image();
    if (image.isValid())
    {
        g.setOpacity(1.0f);
        g.drawImage(image, bar.toFloat(), juce::RectanglePlacement::stretchToFit);
        PaintOverlay(g, &image, bar);
        // A picture bar ends here, without foreground fill or ghost.
        return;
    }
    const juce::Colour foreground = GetForeground().GetColour();
    g.setColour(foreground);
    g.fillRect(bar);
    PaintOverlay(g, nullptr, bar);
    if (m_style == kVerticalBar && m_showGhost && m_ghostValue >= 0.0f && m_ghostValue != v)
    {
        g.setColour(foreground.withAlpha(0.5f).contrasting(0.1f));
        const int gh = Trunc(h * static_cast<double>(m_ghostValue));
        // Below the value the ghost covers its own height inside the bar; above it, only the gap
        // up to the ghost. For h = 100, v = 0.75 and ghost 0.25 it is 25 high at y = 75; with the
        // two swapped it is 50 high at y = 25.
        g.fillRect(x0, h - gh, bw, top < h - gh ? gh : top + gh - h);
    }
}

// Works as PaintVerticalBar turned sideways, but the plain fill starts at the origin: w = 200, v =
// 0.25 and an origin of 0.5 fill x from 50 to 100. A picture is stretched from the left edge to
// the value instead.
void Slider::PaintHorizontalBar(juce::Graphics& g, float v)
{
    const int w = getWidth();
    const int h = getHeight();
    int y0 = 0;
    int bh = h;
    if (m_innerWidth < 1.0f)
    {
        bh = static_cast<int>(std::ceil(h * static_cast<double>(m_innerWidth)));
        y0 = (h - bh) / 2;
    }
    const int a = Trunc(w * static_cast<double>(v));
    juce::Graphics::ScopedSaveState state(g);
    g.setColour(GetBackground().GetColour());
    g.fillRect(0, y0, w, bh);
    const juce::Image image = m_style == kHorizontalBar ? GetImageAttribute("image") : juce::Image();
    if (image.isValid())
    {
        const juce::Rectangle<int> area(0, y0, a, bh);
        g.setOpacity(1.0f);
        g.drawImage(image, area.toFloat(), juce::RectanglePlacement::stretchToFit);
        PaintOverlay(g, &image, area);
        return;
    }
    const int o = Trunc(w * static_cast<double>(m_origin));
    const juce::Rectangle<int> bar(std::min(a, o), y0, std::abs(a - o), bh);
    const juce::Colour foreground = GetForeground().GetColour();
    g.setColour(foreground);
    g.fillRect(bar);
    PaintOverlay(g, nullptr, bar);
    if (m_style == kHorizontalBar && m_showGhost && m_ghostValue >= 0.0f && m_ghostValue != v)
    {
        g.setColour(foreground.withAlpha(0.5f).contrasting(0.1f));
        const int gw = Trunc(w * static_cast<double>(m_ghostValue));
        // With an origin of 0, w = 200 and v = 0.5, a ghost of 0.25 covers 0 to 50 inside the bar,
        // and one of 0.75 covers 100 to 150 beyond it.
        if (gw < bar.getWidth())
            g.fillRect(0, y0, gw, bh);
        else
            g.fillRect(bar.getWidth(), y0, gw - bar.getWidth(), bh);
    }
}

void Slider::PaintText(juce::Graphics& g)
{
    const juce::Rectangle<int> area = getLocalBounds();
    DrawBackground(g);
    const TextDrawable& text = GetTextDrawable();
    g.setColour(text.GetColour());
    g.setFont(text.GetFont());
    // Without discrete values the text comes from the parameter's current view value; otherwise
    // the text drawable already holds what to show.
    const std::string shown = m_valueCount < 1 ? GetViewValueText(CurrentParamId()) : text.GetText();
    g.drawText(juce::String(shown), area, juce::Justification(text.GetJustification()), true);
    PaintOverlay(g, nullptr, area);
    // Painted last, so the disabled colour covers the text and the MIDI overlay too.
    if (!isEnabled() && GetDisableColour().getAlpha() != 0)
    {
        g.setColour(GetDisableColour());
        g.fillRect(area);
    }
}

// The text acts as the icon and rides at the height of the value, over an optional bar between
// value and origin. It is drawn after the bar so that it stays readable.
void Slider::PaintIcon(juce::Graphics& g, float v)
{
    const int w = getWidth();
    const int h = getHeight();
    const TextDrawable& text = GetTextDrawable();
    const juce::Font font = text.GetFont();
    const float f = font.getHeight();
    const int t = Trunc((1.0 - v) * h);
    const int o = Trunc(h * static_cast<double>(m_origin));
    const int bh = std::max(std::abs(t - o), 1);
    int x = 0;
    int bw = w;
    if (m_innerWidth < 1.0f)
    {
        const int m = static_cast<int>(std::ceil(w * static_cast<double>(m_innerWidth)));
        x = m / 2;
        bw = m;
    }
    g.setColour(GetBackground().GetColour());
    g.fillRect(0, 0, w, h);
    const juce::Colour foreground = GetForeground().GetColour();
    if (foreground != UnsetColour)
    {
        g.setColour(foreground);
        g.fillRect(x, std::min(t, o), bw, bh);
    }
    g.setColour(text.GetColour());
    g.setFont(font);
    // Half the font height is taken off to centre the text on the value line: a font height of 20
    // at t = 50 covers 40 to 60.
    g.drawText(juce::String(text.GetText()), juce::Rectangle<int>(0, t - Trunc(f / 2.0), std::min(w, h), Trunc(f)),
               juce::Justification(text.GetJustification()), false);
}

} // namespace Tarvel::JuceTarvelLib
