/*
 * Draws a slider as a straight bar and tracks which part of it the pointer is over.
 * LoadViewAttributes reads the description, then UpdateAfterChildrenLoading resolves the size
 * factors against the component's size, and from then on each paint or hit test takes its
 * rectangles from a fresh GetGeometry. PaintDrawables layers track, value bar, centre line, border
 * and overlays, while the span, marker and range methods draw further marks with the same
 * geometry. mouseMove sets mHoverState, which selects the hover colours and the cursor: 0 for
 * nothing, 1 for the bar or the active parameter, 2 for another parameter.
 */
#include "SoftBar.h"

#include <algorithm>
#include <cfloat>
#include <climits>
#include <cmath>

#include "CException.h"
#include "CLog.h"
#include "language/description/SShared.h"
#include "language/description/XMLUtils.h"
#include "core/graphics/Gradient.h"
#include "core/graphics/TColour.h"
#include "core/widgets/sliders/SliderAttributeTable.h"

namespace Tarvel::JuceTarvelLib
{

using namespace DeclarativeUI;

namespace
{
juce::Colour Overlaid(juce::Colour colour, juce::Colour overlay)
{
    return colour.overlaidWith(overlay);
}

// UnsetColour marks a colour that was not given, so a description that gives exactly that value
// counts as giving none.
bool IsSet(juce::Colour colour)
{
    return colour != UnsetColour;
}

// Square corners are filled as a rectangle: the same pixels (within a level or two at edges) for a
// fraction of the cost of rasterising the rounded outline.
void FillRounded(juce::Graphics& g, juce::Rectangle<float> rect, float corner)
{
    if (corner == 0.f && rect.getWidth() >= 0.f && rect.getHeight() >= 0.f)
        g.fillRect(rect);
    else
        g.fillRoundedRectangle(rect, corner);
}

// Packs two exclusive attributes into one number by its sign: an inner size of 40 is stored as 40,
// a margin of 6 as -6. An attribute of 0 counts as absent, and when both are 0 the factor keeps
// its earlier value. Two non-zero values throw.
void ReadSizePair(const XmlNode* node, const XmlNode* style, const SShared& context, const char* inner,
                  const char* margin, const std::string& name, float& factor)
{
    const int32_t i = GetIntAttribute(inner, node, style, 0, context.doubleConstants, INT_MAX);
    const int32_t m = GetIntAttribute(margin, node, style, 0, context.doubleConstants, INT_MAX);
    if (i != 0 && m != 0)
        THROW_TARVEL_EXCEPTION(std::string("Can't have both ") + margin + " and " + inner + " for slider " + name);
    if (i != 0)
        factor = static_cast<float>(i);
    else if (m != 0)
        factor = static_cast<float>(-m);
}
} // namespace

// Built anew at each call, so it follows the current size and orientation; nothing has to be
// refreshed after a resize.
SoftBarGeometry SoftBar::GetGeometry() const
{
    return {static_cast<float>(getWidth()), static_cast<float>(getHeight()), mWidthFactor, mHeightFactor,
            IsHorizontal()};
}

void SoftBar::LoadViewAttributes(const rapidxml::xml_node<>& xml, SShared& context)
{
    const XmlNode* node = &xml;
    const XmlNode* style = context.GetNodeStyle(node);
    const auto& constants = context.doubleConstants;
    const std::string name = getName().toStdString();
    ReadSizePair(node, style, context, "inner-width", "margin-width", name, mWidthFactor);
    ReadSizePair(node, style, context, "inner-height", "margin-height", name, mHeightFactor);
    // The sizes and colours pass their current field value as the default, so an absent attribute
    // leaves them as they were. The switches have fixed defaults and are reset by each load.
    mMarkerSize = GetFloatAttribute("marker-size", node, style, mMarkerSize, constants, FLT_MAX);
    mMainParamHandleSize =
        GetFloatAttribute("main-param-handle-size", node, style, mMainParamHandleSize, constants, FLT_MAX);
    mSpanThickness = GetFloatAttribute("span-thickness", node, style, mSpanThickness, constants, FLT_MAX);
    mSpanGap = GetFloatAttribute("span-gap", node, style, mSpanGap, constants, FLT_MAX);
    mBipolar = GetBoolAttributeOrDefault("bipolar", node, style, false, constants);
    mBipolarEqualThickness = GetBoolAttributeOrDefault("bipolar-equal-thickness", node, style, false, constants);
    mFullPosition = GetBoolAttributeOrDefault("full-position", node, style, true, constants);
    mInnerCenter = GetBoolAttributeOrDefault("inner-center", node, style, false, constants);
    mCenterThickness = GetFloatAttribute("center-thickness", node, style, mCenterThickness, constants, FLT_MAX);
    mBarHoverColour = TColour::GetColourAttributeOrDefault("bar-hover-color", node, style, mBarHoverColour, context);
    mCenterColour = TColour::GetColourAttributeOrDefault("center-color", node, style, mCenterColour, context);
    mBorderHoverColour =
        TColour::GetColourAttributeOrDefault("border-hover-color", node, style, mBorderHoverColour, context);
    mHoverBehavior = GetIntAttribute("hover-behavior", node, style, 0, constants, INT_MAX);
    mReverseBarDrawing = GetBoolAttributeOrDefault("reverse-bar-drawing", node, style, false, constants);
    // An absent attribute reads as "all". Constants are expanded before the keyword is parsed, and
    // an unknown keyword throws with the slider's name.
    const auto position = [&](const char* attribute) {
        const XmlAttribute* a = GetAttribute(attribute, node, style);
        return KnobGeometry::ParseShadowPosition(a ? context.ExpandConstants(std::string(ValueOf(*a))) : "all", name,
                                                 "shadow position");
    };
    mInnerShadowPosition = position("bar-inner-shadow-position");
    mDropShadowPosition = position("bar-drop-shadow-position");
    mInnerShadow.InitInnerShadowFromXML(xml, style, context, "bar-");
    mDropShadow.InitDropShadowFromXML(xml, style, context, "bar-");
    // Kept as a bare pointer for the colour slots, which parse their text long after loading; the
    // context must outlive their use of it.
    mContext = &context;
}

void SoftBar::UpdateAfterChildrenLoading()
{
    ISlider::UpdateAfterChildrenLoading();
    // Replaces the signed pixel numbers from ReadSizePair with resolved factors in the same
    // fields. This has to come after loading and once the size is known; a second call would be
    // handed factors that are already resolved.
    mWidthFactor = SoftBarGeometry::ResolveFactor(mWidthFactor, static_cast<float>(getWidth()));
    mHeightFactor = SoftBarGeometry::ResolveFactor(mHeightFactor, static_cast<float>(getHeight()));
}

bool SoftBar::IsBipolarView(int32_t) const
{
    return mBipolar;
}

juce::Rectangle<float> SoftBar::GetThumbBounds(float value, float size) const
{
    return GetGeometry().Thumb(value, size, mFullPosition, mOrientation);
}

// Behaviour 0 reacts to the bar or active parameter only, 1 to another parameter's mark only, and
// any other value to the pointer being over the slider or a drag in progress.
bool SoftBar::IsHoveredByBehaviour() const
{
    if (mHoverBehavior == 0)
        return mHoverState == 1;
    if (mHoverBehavior == 1)
        return mHoverState == 2;
    return IsHovered() || mIsDragging;
}

namespace
{
// Compares the shadow settings that decide whether a kept track is still valid. A new ShadowEffect
// field that changes the drawing has to be added here, or the track would keep its old look.
bool SameShadow(const ShadowEffect& a, const ShadowEffect& b)
{
    return a.enabled == b.enabled && a.colour == b.colour && a.radius == b.radius && a.offset == b.offset &&
           a.inner == b.inner;
}
} // namespace

// Must cover each value that drawing the track reads; one left out would leave a stale image on
// screen after it changes.
bool SoftBar::TrackKey::operator==(const TrackKey& other) const
{
    return renderScale == other.renderScale && corner == other.corner && first == other.first &&
           second == other.second && bar == other.bar && SameShadow(innerShadow, other.innerShadow) &&
           SameShadow(dropShadow, other.dropShadow) && innerShadowPosition == other.innerShadowPosition &&
           dropShadowPosition == other.dropShadowPosition;
}

// Fills with whatever colour or gradient the caller has set in g, then draws the shadows over it.
// The foreground flag says which layer this is: a shadow set to "background" is skipped for the
// value bar and drawn for the track, and "all" applies to both.
void SoftBar::FillLayer(juce::Graphics& g, juce::Rectangle<float> rect, float corner, bool foreground, bool fill) const
{
    if (fill)
        FillRounded(g, rect, corner);
    const float scale = GetRenderScale();
    const auto applies = [foreground, scale](const ShadowEffect& shadow, RingShadowPosition position) {
        // A shadow that is off, fully transparent or under one pixel of radius at this scale would
        // cost a blur for nothing, so it is skipped.
        return shadow.enabled && shadow.PixelRadius(scale) >= 1 && shadow.colour.getAlpha() != 0 &&
               (position == RingShadowPosition::All ||
                (foreground ? position == RingShadowPosition::Foreground : position == RingShadowPosition::Background));
    };
    const bool inner = applies(mInnerShadow, mInnerShadowPosition);
    const bool drop = applies(mDropShadow, mDropShadowPosition);
    // Leaves before the path is built, which spares plain bars that work.
    if (!inner && !drop)
        return;
    // The shadows follow the rounded outline even when the fill was left out, so a transparent bar
    // can still cast one.
    juce::Path path;
    path.addRoundedRectangle(rect, corner);
    if (inner)
        mInnerShadow.DrawForPath(g, path, scale);
    if (drop)
        mDropShadow.DrawForPath(g, path, scale);
}

// The track is the same from one value to the next; its shadows (blurs) are most of a paint
// when it has any, so it is then drawn once into an image on the device's pixels and copied.
void SoftBar::PaintTrack(juce::Graphics& g, juce::Rectangle<float> bar, float corner, juce::Colour first,
                         juce::Colour second)
{
    // JUCE rasterises a transparent fill all the same: it is left out.
    const auto draw = [&](juce::Graphics& target) {
        target.setColour(first);
        // The first colour lies under the second over the same rectangle, so a translucent second
        // colour lets the first show through. Each pass brings its own shadows.
        FillLayer(target, bar, corner, false, !first.isTransparent());
        if (bar.getWidth() > 0.f && bar.getHeight() > 0.f)
        {
            target.setColour(second);
            FillLayer(target, bar, corner, false, !second.isTransparent());
        }
    };
    // Plain fills are cheaper to draw than an image is to copy: only shadows make the image pay.
    const auto shadowed = [&](const ShadowEffect& shadow, RingShadowPosition position) {
        // The same conditions as in FillLayer for a background layer. The two must change
        // together: if this one were looser, tracks without visible shadows would go through the
        // image; if stricter, blurs would be redone at each paint.
        return shadow.enabled && shadow.colour.getAlpha() != 0 && shadow.PixelRadius(GetRenderScale()) >= 1 &&
               position != RingShadowPosition::Foreground;
    };
    // A slider painting outside its bounds (a shadow beyond them) draws directly.
    if ((!shadowed(mInnerShadow, mInnerShadowPosition) && !shadowed(mDropShadow, mDropShadowPosition)) ||
        isPaintingUnclipped())
    {
        // Frees the image, since it is not used while the track is drawn directly.
        mTrack.Clear();
        draw(g);
        return;
    }
    // Hover changes reach the key through the two colours, so entering or leaving the bar redraws
    // the image, while a change of value alone does not.
    const TrackKey key{.renderScale = GetRenderScale(),
                       .corner = corner,
                       .first = first,
                       .second = second,
                       .bar = bar,
                       .innerShadow = mInnerShadow,
                       .dropShadow = mDropShadow,
                       .innerShadowPosition = mInnerShadowPosition,
                       .dropShadowPosition = mDropShadowPosition};
    // The image covers the component's local bounds, so anything drawn beyond them would be cut
    // off; that is why unclipped painting took the direct way above.
    mTrack.Paint(g, getLocalBounds().toFloat(), key, draw);
}

// Sets g's fill for the value bar and returns whether it is worth filling. The bar passed in is
// the whole track, not the filled part, so a gradient stays in place and a growing value uncovers
// more of it.
bool SoftBar::FillValueBarColour(juce::Graphics& g, juce::Rectangle<float> bar, juce::Colour colour) const
{
    const FilledDrawable& foreground = GetForeground();
    if (!foreground.IsGradientOn())
    {
        g.setColour(colour);
        // A false result only drops the fill; the caller still lets FillLayer draw the shadows.
        return !colour.isTransparent();
    }
    const Gradient& gradient = foreground.GetGradientRef();
    // Explicit colour stops win; without them a fade is built from the single colour.
    if (!gradient.colours.empty())
    {
        SetGradientFill(g, gradient.MakeColourGradient(bar, colour), bar);
        return true;
    }
    juce::ColourGradient fill;
    if (IsHorizontal())
        fill = mReverseBarDrawing
                   ? juce::ColourGradient(colour, bar.getX(), 0.f, UnsetColour, bar.getRight(), 0.f, false)
                   : juce::ColourGradient(colour, bar.getRight(), 0.f, UnsetColour, bar.getX(), 0.f, false);
    else
        fill = mReverseBarDrawing ? juce::ColourGradient(colour, 0.f, bar.getY(), colour.withAlpha(uint8_t{51}), 0.f,
                                                         bar.getBottom(), false)
                                  : juce::ColourGradient(colour, 0.f, bar.getBottom(), colour.withAlpha(uint8_t{51}),
                                                         0.f, bar.getY(), false);
    const float c = GetBackground().GetGradientRef().size;
    // At size 1 the exponent would be 1, a straight fade that needs no extra stops, and a size of
    // 0 would divide by zero; both are left out.
    if (c > 0.f && c < 1.f)
        for (int i = 1; i <= 9; ++i)
        {
            // Nine inner stops approximate a power curve, with position 0 at the full-colour end.
            // For size 0.5 the exponent is 2: x = 0.9 gives alpha 207 at position 0.1, and x = 0.5
            // gives 64 at 0.5. The exponent stops at 8, so a size of 0.05 does not ask for 20.
            const double x = i * 0.1;
            const long alpha = std::lround(255.0 * std::pow(x, std::min(1.0 / c, 8.0)));
            fill.addColour(1.0 - x, colour.withAlpha(static_cast<uint8_t>(std::clamp(alpha, 0L, 255L))));
        }
    g.setGradientFill(fill);
    return true;
}

// The order matters because each step paints over the one before: the track lies lowest and the
// disabled tint comes last, so that it covers the value bar and centre line too.
void SoftBar::PaintDrawables(juce::Graphics& g)
{
    const SoftBarGeometry geometry = GetGeometry();
    const auto bar = geometry.Bar();
    const float corner = GetRoundedCornersSize();
    const bool hovered = IsHoveredByBehaviour();
    const juce::Colour background = GetBackground().GetColour();
    const juce::Colour hoverBackground = GetHoverDrawable().GetBackground().GetColour();
    // A fully transparent hover colour counts as none, so the normal background stays visible on
    // hover.
    const bool hoverSet = IsSet(hoverBackground) && hoverBackground.getAlpha() > 0;

    // The lower layer follows the hover behaviour, the upper one only state 2, where the pointer
    // is on another parameter's mark.
    PaintTrack(g, bar, corner, hovered && hoverSet ? hoverBackground : background,
               mHoverState == 2 && hoverSet ? hoverBackground : background);

    // Paint mode 2 or a missing controller leaves the value bar out, so no value is asked for.
    if (mViewPaintMode != 2 && HasController())
    {
        const float s = GetSliderValue(GetDisplayedParamId());
        const juce::Colour fill = hovered && IsSet(mBarHoverColour) ? mBarHoverColour : GetForeground().GetColour();
        // A transparent bar is left out (JUCE would rasterise it); its shadows are not.
        const bool visible = FillValueBarColour(g, bar, fill);
        FillLayer(g, geometry.ValueBar(s, mBipolar, mReverseBarDrawing), corner, true, visible);
    }

    if (!mCenterColour.isTransparent())
    {
        g.setColour(mCenterColour);
        FillRounded(g, geometry.CentreLine(GetRenderScale() * mCenterThickness, mInnerCenter), corner);
    }

    // Stays 0 when the border is off, which skips the drawing below. A positive thickness is
    // raised to at least 0.1, but an explicit 0 still means no border.
    float thickness = 0.f;
    if (GetBorderOn())
    {
        thickness = GetBorder().GetThickness();
        if (thickness > 0.f && thickness < 0.1f)
            thickness = 0.1f;
    }
    // The border answers to state 1 alone, whatever the hover behaviour says.
    const juce::Colour border =
        mHoverState == 1 && IsSet(mBorderHoverColour) ? mBorderHoverColour : GetBorder().GetColour();
    if (thickness > 0.f)
        DrawBorderWith(g, border, thickness, bar);

    // No colour is set between the overlay call and the fill, so the fill uses the one the call
    // leaves in g. The parameter count is tested first, before the assignable is asked for.
    if (IsEnabledForEvents() && GetParamCount() > 0 && GetMidiAssignable(-1).PaintMidiLearnOverlay(g))
        g.fillRect(bar);
    if (!IsEnabledForEvents() && IsSet(GetDisableColour()))
    {
        g.setColour(GetDisableColour());
        g.fillRect(bar);
    }
}

// Draws a stretch that begins at start and runs by a signed length, both fractions of the bar.
// When mirrored, a second stretch of the same length runs the other way, at half the thickness
// unless equal thickness is asked for.
void SoftBar::PaintSpan(juce::Graphics& g, float start, float length, juce::Colour colour, juce::Colour overlay,
                        bool mirrored)
{
    const SoftBarGeometry geometry = GetGeometry();
    const float corner = GetRoundedCornersSize();
    g.setColour(Overlaid(colour, overlay));
    // A length of 0 has no area to fill, so a marker shows the position instead, but only when no
    // gap is set.
    if (length != 0.f)
    {
        const float gap = GetRenderScale() * mSpanGap;
        g.fillRoundedRectangle(geometry.Span(start, length, mSpanThickness, gap), corner);
        if (mirrored)
            g.fillRoundedRectangle(
                geometry.Span(start, -length, mBipolarEqualThickness ? mSpanThickness : mSpanThickness / 2.f, gap),
                corner);
    }
    else if (mSpanGap == 0.f)
        PaintMarker(g, start, colour, overlay, -1);
    // Draws lines one unit thick from the bar's ends up to the span. With the bar at x 10 and 200
    // wide, start 0.5 and length -0.2 give lines from 10 to 70 and from 110 to 210. The min and
    // max make a negative length work, and a span reaching past an end gets an empty line there.
    if (mSpanOutline)
    {
        const auto bar = geometry.Bar();
        // Half a unit is taken off to centre the line: a height of 20 gives 9.5 to 10.5.
        const float y = static_cast<float>(getHeight()) / 2.f - 0.5f;
        const float a = bar.getX() + std::min(start, start + length) * bar.getWidth();
        const float b = bar.getX() + std::max(start, start + length) * bar.getWidth();
        g.fillRect(juce::Rectangle<float>(bar.getX(), y, std::max(a - bar.getX(), 0.f), 1.f));
        g.fillRect(juce::Rectangle<float>(b, y, std::max(bar.getRight() - b, 0.f), 1.f));
    }
}

void SoftBar::PaintMarker(juce::Graphics& g, float value, juce::Colour colour, juce::Colour overlay, int32_t)
{
    const auto marker = GetGeometry().Marker(value, GetRenderScale() * mMarkerSize);
    g.setColour(Overlaid(colour, overlay));
    // The corner is limited to half the shorter side, so a 4 x 20 marker with a corner setting of
    // 5 uses 2.
    g.fillRoundedRectangle(marker,
                           std::min(std::min(marker.getWidth(), marker.getHeight()) / 2.f, GetRoundedCornersSize()));
}

// Marks just the old and new places as dirty. The length must match PaintMarker's, or remains of
// the old marker could stay on screen; rounding outwards includes pixels the marker only partly
// covers.
void SoftBar::RepaintMarkers(float oldValue, float newValue)
{
    const SoftBarGeometry geometry = GetGeometry();
    const float length = GetRenderScale() * mMarkerSize;
    repaint(geometry.Marker(oldValue, length).getSmallestIntegerContainer());
    repaint(geometry.Marker(newValue, length).getSmallestIntegerContainer());
}

void SoftBar::PaintHighlightedRegion(juce::Graphics& g, float from, float to, juce::Colour colour, juce::Colour overlay,
                                     bool, bool)
{
    // Tested before clamping, since clamping could turn a reversed range beyond the ends, such as
    // 1.5 to 1.2, into a valid-looking 1 to 1.
    if (from > to)
        return;
    from = std::clamp(from, 0.f, 1.f);
    to = std::clamp(to, 0.f, 1.f);
    const SoftBarGeometry geometry = GetGeometry();
    const auto bar = geometry.Bar();
    if (!(bar.getWidth() > 0.f && bar.getHeight() > 0.f))
        return;
    // The disabled tint is mixed into the outline's own colour here, because this outline is not
    // covered by the fill in PaintDrawables when drawn after it.
    juce::Colour paint = Overlaid(colour, overlay);
    if (!IsEnabledForEvents())
        paint = paint.overlaidWith(GetDisableColour());
    float thickness = GetBorder().GetThickness();
    // Unlike the bar's border, a thickness of 0 becomes 1 here, so the region stays visible on a
    // slider without a border.
    thickness = thickness == 0.f ? 1.f : std::max(thickness, 0.1f);
    g.setColour(paint);
    g.drawRect(geometry.Region(from, to), thickness);
}

// Fills the range with a fade between two strengths of one colour, from left to right or from
// bottom to top, then draws the marker on top of it. A reversed range draws neither.
void SoftBar::PaintValueRange(juce::Graphics& g, const SliderValueRange& range, juce::Colour colour,
                              juce::Colour overlay, int32_t paramId)
{
    if (range.from > range.to)
        return;
    const SoftBarGeometry geometry = GetGeometry();
    const auto area = geometry.Region(range.from, range.to);
    const auto alpha = [&colour](float factor) {
        // The limit applies before the value is narrowed to 8 bits: alpha 200 with factor 1.5
        // gives 300, which becomes 255 instead of wrapping to 44.
        return colour.withAlpha(static_cast<uint8_t>(std::min(255L, std::lround(colour.getAlpha() * factor))));
    };
    juce::ColourGradient fill = IsHorizontal()
                                    ? juce::ColourGradient(alpha(range.startAlpha), area.getX(), 0.f,
                                                           alpha(range.endAlpha), area.getRight(), 0.f, false)
                                    : juce::ColourGradient(alpha(range.startAlpha), 0.f, area.getBottom(),
                                                           alpha(range.endAlpha), 0.f, area.getY(), false);
    g.setGradientFill(fill);
    g.fillRoundedRectangle(area, std::min(std::min(area.getWidth(), area.getHeight()) / 2.f, GetRoundedCornersSize()));
    PaintMarker(g, range.value, colour, overlay, paramId);
}

// Hands back the active parameter while the state is 1 and otherwise leaves the caller's id alone.
bool SoftBar::HandleMouseEvent(int32_t, const juce::MouseEvent&, int32_t& paramId)
{
    if (mHoverState == 1)
        paramId = GetActiveParamId();
    return false;
}

void SoftBar::mouseMove(const juce::MouseEvent& e)
{
    ISlider::mouseMove(e);
    const int32_t active = GetActiveParamId();
    int32_t id = active;
    const int32_t previous = mHoverState;
    // The old state is saved for the comparison below and then cleared, because HandleMouseEvent
    // reads it: a leftover 1 would force the active parameter's id.
    mHoverState = 0;
    HandleMouseEvent(Move, e, id);
    int32_t state;
    // An unchanged id means no other parameter claimed the point, so only the bar's rectangle
    // counts, rounded outwards to whole units.
    if (id == active)
        state = GetGeometry().Bar().getSmallestIntegerContainer().toFloat().contains(e.position) ? 1 : 0;
    else
    {
        // Another parameter was found, but the active one's handle takes precedence where they
        // overlap. A handle size of 0 turns this precedence off.
        state = 2;
        if (mMainParamHandleSize > 0.f &&
            GetThumbBounds(GetSliderValue(active), GetRenderScale() * mMainParamHandleSize).contains(e.position))
            state = 1;
    }
    mHoverState = state;
    mMouseParamId = state == 1 ? active : id;
    // Mouse moves come in great numbers, so the cursor and the painting are updated only when the
    // state differs.
    if (state != previous)
    {
        UpdateCursor();
        repaint();
    }
}

void SoftBar::mouseExit(const juce::MouseEvent& e)
{
    ISlider::mouseExit(e);
    // Cleared before UpdateCursor, which reads it and then restores the normal cursor.
    mHoverState = 0;
    UpdateCursor();
}

void SoftBar::UpdateCursor()
{
    if (IsEnabledForEvents() && mHoverState == 2)
        setMouseCursor(IsHorizontal() ? juce::MouseCursor::LeftRightResizeCursor
                                      : juce::MouseCursor::UpDownResizeCursor);
    else
        setMouseCursor(juce::MouseCursor::NormalCursor);
}

// Registers the slot for a known name and returns true; other names go on to ISlider. The
// callbacks run later, so they capture this and field by value, while name is only needed during
// registration.
bool SoftBar::RegisterSlotImpl(const std::string& name)
{
    if (name == "ShowSpanOutline")
    {
        RegisterSlot<void(int)>(name, [this](int on) {
            mSpanOutline = on != 0;
            repaint();
        });
        return true;
    }
    const auto colourSlot = [this, &name](juce::Colour SoftBar::*field) {
        RegisterSlot<void(const std::string&)>(name, [this, field](const std::string& text) {
            // Without a loaded context the text cannot be parsed and the colour stays as it is.
            if (mContext)
                this->*field = TColour::ParseColour(*mContext, text);
            repaint();
        });
        return true;
    };
    if (name == "SetBorderHoverColor")
        return colourSlot(&SoftBar::mBorderHoverColour);
    if (name == "SetCenterColor")
        return colourSlot(&SoftBar::mCenterColour);
    if (name == "SetForegroundGradientColor")
    {
        RegisterSlot<void(const std::string&)>(name, [this](const std::string& text) {
            try
            {
                // Works on a copy and stores it only after the stops have parsed, so a bad text
                // leaves the current gradient in place. The error is logged and does not reach the
                // sender.
                Gradient gradient = GetForeground().GetGradientRef();
                gradient.colours = ParseGradientStops(text, mContext);
                GetForeground().SetGradient(gradient);
            }
            catch (const std::exception& e)
            {
                CLog* log = CLog::GetInstance();
                if (log->IsEnabled("gui", CLog::Error))
                {
                    std::ostringstream line;
                    line << "Error on parsing gradient color " << text << " : " << e.what();
                    log->Write("gui", CLog::Error, line);
                }
            }
            repaint();
        });
        return true;
    }
    return ISlider::RegisterSlotImpl(name);
}

const AttributeTable& SoftBar::GetAttributeDescriptors() const
{
    // Built once at the first call and shared by all bars. That works because the rows hold
    // pointers to members, not to the fields of the bar that happened to build the table. The
    // inherited rows come first, from ISlider's own table.
    static const AttributeTable table = [this] {
        AttributeTable t(ISlider::GetAttributeDescriptors(), "softbar");
        using SliderAttributeTable::AddField;
        AddField<SoftBar>(t, "inner-width", 1.f, &SoftBar::mWidthFactor);
        AddField<SoftBar>(t, "inner-height", 1.f, &SoftBar::mHeightFactor);
        AddField<SoftBar>(t, "bipolar", false, &SoftBar::mBipolar);
        AddField<SoftBar>(t, "bipolar-equal-thickness", false, &SoftBar::mBipolarEqualThickness);
        AddField<SoftBar>(t, "bar-hover-color", UnsetColour, &SoftBar::mBarHoverColour);
        AddField<SoftBar>(t, "center-color", UnsetColour, &SoftBar::mCenterColour);
        AddField<SoftBar>(t, "inner-center", false, &SoftBar::mInnerCenter);
        AddField<SoftBar>(t, "center-thickness", 1.f, &SoftBar::mCenterThickness);
        AddField<SoftBar>(t, "full-position", true, &SoftBar::mFullPosition);
        AddField<SoftBar>(t, "span-thickness", 1.f, &SoftBar::mSpanThickness);
        AddField<SoftBar>(t, "border-hover-color", UnsetColour, &SoftBar::mBorderHoverColour);
        AddField<SoftBar>(t, "hover-behavior", int32_t{0}, &SoftBar::mHoverBehavior);
        AddField<SoftBar>(t, "reverse-bar-drawing", false, &SoftBar::mReverseBarDrawing);
        return t;
    }();
    return table;
}

} // namespace Tarvel::JuceTarvelLib
