// The knob's centre: the disc with its gradient and noise, the outline rings, the drop shadow,
// the value indicator (a line or an icon glyph that turns with the value) and the centre text.
#include <algorithm>
#include "JuceText.h"
#include <cfloat>
#include <cmath>

#include "CException.h"
#include "language/description/SShared.h"
#include "language/description/XMLUtils.h"
#include "SoftKnob.h"
#include "core/graphics/TColour.h"
#include "core/graphics/TFont.h"

namespace Tarvel::JuceTarvelLib
{

using namespace DeclarativeUI;

namespace
{
// Passed to PointAt and to the gradient angle in radians; half a turn equals this value.
constexpr float SoftKnobCentrePi = juce::MathConstants<float>::pi;

// Moves each channel towards 255 by dividing its distance from 255 by 1 + contrast. With contrast
// 1, a channel of 55 lies 200 below white and becomes 255 - 100 = 155. Contrast 0 leaves the
// colour as it is, white stays white, and alpha is kept.
juce::Colour Lightened(juce::Colour c, float contrast)
{
    const auto up = [contrast](uint8_t x) {
        return static_cast<uint8_t>(255.f - (255.f - static_cast<float>(x)) / (1.f + contrast));
    };
    return juce::Colour(up(c.getRed()), up(c.getGreen()), up(c.getBlue()), c.getAlpha());
}

// Counterpart of Lightened: each channel is divided by 1 + contrast, so 110 becomes 55 with
// contrast 1, black stays black and alpha is kept. PaintCenterOutline uses the pair for the two
// ends of a ring gradient without colours of its own.
juce::Colour Darkened(juce::Colour c, float contrast)
{
    const auto down = [contrast](uint8_t x) { return static_cast<uint8_t>(static_cast<float>(x) / (1.f + contrast)); };
    return juce::Colour(down(c.getRed()), down(c.getGreen()), down(c.getBlue()), c.getAlpha());
}
} // namespace

void SoftKnob::LoadCentreAttributes(const rapidxml::xml_node<>& xml, const rapidxml::xml_node<>* style,
                                    SShared& context)
{
    const XmlNode* node = &xml;
    const auto& c = context.doubleConstants;
    // These helpers look in the node and its style and take the fallback as second argument. Many
    // calls below pass the member itself as fallback, so an absent attribute leaves the member's
    // value in place.
    const auto f = [&](const std::string& a, float d) { return GetFloatAttribute(a, node, style, d, c, FLT_MAX); };
    const auto b = [&](const std::string& a, bool d) { return GetBoolAttributeOrDefault(a, node, style, d, c); };
    const auto colour = [&](const std::string& a, juce::Colour d) {
        return TColour::GetColourAttributeOrDefault(a, node, style, d, context);
    };
    // Constants are expanded in a found attribute, while the fallback is returned exactly as
    // given.
    const auto text = [&](const char* a, const std::string& d) {
        const XmlAttribute* found = GetAttribute(a, node, style);
        return found ? context.ExpandConstants(std::string(ValueOf(*found))) : d;
    };

    mCenterGradientOn = b("center-gradient", false);
    ParseGradient(mCenterGradient, xml, style, context, getName().toStdString(), "center-");
    mCenterValueThickness = f("center-value-thickness", mCenterValueThickness);
    mCenterValueWidth = f("center-value-width", mCenterValueWidth);
    mCenterValueStart = f("center-value-start", mCenterValueStart);
    mCenterTextDisplay = b("center-text-display", false);
    mCenterTextDisplayValue = b("center-text-display-value", false);
    mCenterTextValueUnitDisplay = b("center-text-value-unit-display", false);
    mCenterTextValueDisplayMapping = b("center-text-value-display-mapping", true);
    mCenterTextAutoRotate = b("center-text-auto-rotate", false);
    mCenterTextSize = f("center-text-size", mCenterTextSize);
    mCenterTextFontName = text("center-text-font", mCenterTextFontName);
    // The font is fetched just when the text is shown. PaintCenterText returns early on the same
    // flag, so it never sets a font that was not loaded here.
    if (mCenterTextDisplay)
        mCenterTextFont = TFont::GetInstance()->GetFont(mCenterTextFontName);
    mCenterValueDisplayAsIcon = b("center-value-display-as-icon", false);
    mCenterValueIconColour = colour("center-value-icon-color", mCenterValueIconColour);
    // The attribute's default glyph is U+E913 of the icon font.
    mCenterValueIconText = text("center-value-icon-text", "\xEE\xA4\x93");
    mCenterValueIconSize = f("center-value-icon-size", mCenterValueIconSize);
    mCenterValueIconPosition = f("center-value-icon-position", mCenterValueIconPosition);
    mRoundedCenterValue = b("rounded-center-value", false);

    // Reads one ring. The prefix is itself the thickness attribute and the stem of the others, so
    // "center-outline" also gives "center-outline-contrast". Thickness falls back to 0, which the
    // painting code takes as no ring.
    const auto outline = [&](const std::string& p, CenterOutline& o, bool gradientDefault, juce::Colour startDefault,
                             juce::Colour hoverDefault) {
        o.thickness = f(p, 0.f);
        o.contrast = f(p + "-contrast", 0.1f);
        o.gradient = b(p + "-gradient", gradientDefault);
        o.followValue = b(p + "-gradient-follow-value", false);
        o.gradientSize = f(p + "-gradient-size", 1.f);
        o.gradientAngle = f(p + "-gradient-angle", 0.f);
        o.startColour = colour(p + "-gradient-start-color", startDefault);
        o.endColour = colour(p + "-gradient-end-color", UnsetColour);
        o.colour = colour(p + "-color", UnsetColour);
        // hoverDefault works as a switch here: when it differs from UnsetColour, the fallback is
        // the ring's plain colour, otherwise the hover colour stays unset and PaintCenterOutline
        // keeps the plain one. The plain colour therefore has to be read first.
        o.hoverColour = colour(p + "-hover-color", hoverDefault == UnsetColour ? UnsetColour : o.colour);
    };
    outline("center-outline", mCenterOutline, true, UnsetColour, juce::Colours::black);
    outline("center-outer-outline", mCenterOuterOutline, false, UnsetColour, UnsetColour);
    // Must follow the outer outline, whose start colour is the fallback for this ring's gradient.
    outline("center-extra-outline", mCenterExtraOutline, false, mCenterOuterOutline.startColour, UnsetColour);
    // PaintCenterOutlines takes the outer ring's two colours from these separate members, so a
    // colour given in the description has to be copied over. An unset one leaves the member alone.
    if (mCenterOuterOutline.colour != UnsetColour)
        mCenterOuterOutlineColour = mCenterOuterOutline.colour;
    if (mCenterOuterOutline.hoverColour != UnsetColour)
        mCenterOuterOutlineHoverColour = mCenterOuterOutline.hoverColour;

    mCenterShadow = b("center-shadow", false);
    // Falls back to the plain shadow's flag, so a knob with a shadow keeps it while hovered unless
    // the description says otherwise.
    mCenterHoverShadow = b("center-hover-shadow", mCenterShadow);
    mShadowColour = colour("shadow-color", mShadowColour);
    mShadowOffsetX = f("shadow-offset-x-factor", mShadowOffsetX);
    mShadowOffsetY = f("shadow-offset-y-factor", mShadowOffsetY);
    mCenterShadowSize = f("center-shadow-size", mCenterShadowSize);
    // Read after shadow-color, because that colour is the fallback.
    mShadowHoverColour = colour("shadow-hover-color", mShadowColour);
    mCenterNoise = b("center-noise", false);
    // Noise cannot be switched on without naming a texture: loading stops with an exception
    // instead of leaving PaintCenter without an image.
    if (mCenterNoise)
    {
        const std::string texture = text("center-noise-texture", "");
        if (texture.empty())
            ThrowRequiredAttribute("center-noise-texture", getName().toStdString(), TARVEL_SOURCE_FILE_NAME, __LINE__);
        SetImageAttribute("center-noise-texture", texture, true);
    }
    mCenterNoiseAlpha = f("center-noise-alpha", mCenterNoiseAlpha);
    mCenterValueShadow.InitDropShadowFromXML(xml, style, context, "center-value-");
}

// Draws the shadow of the centre disc when it is on, or on hover when the hover variant is on.
// centreColour is used for its alpha alone.
void SoftKnob::PaintCenterShadow(juce::Graphics& g, bool hovered, juce::Colour centreColour)
{
    if (!(mCenterShadow || (hovered && mCenterHoverShadow)))
        return;
    const float r = GetRenderScale();
    const int ox = juce::roundToInt(r * mShadowOffsetX), oy = juce::roundToInt(r * mShadowOffsetY);
    // With no explicit size the blur follows the offsets: offsets of 3 and 4 give 7 / 2 = 3 in
    // whole numbers, and zero offsets still give 1.
    const int radius = mCenterShadowSize > 0.f ? static_cast<int>(r * mCenterShadowSize) : std::max(1, (ox + oy) / 2);
    // The current centre size is a fraction of the base radius, so u is the disc's radius in
    // component units. The other centre methods compute it the same way, which keeps disc, rings
    // and shadow aligned.
    const float u = GetCurrentCenterSize() * GetBaseRadius();
    const float cx = static_cast<float>(getWidth()) * 0.5f, cy = static_cast<float>(getHeight()) * 0.5f;
    juce::Path disc;
    disc.addEllipse(cx - u, cy - u, 2.f * u, 2.f * u);
    // Restores the clip set below, so that it does not reach what is painted next.
    juce::Graphics::ScopedSaveState state(g);
    if (centreColour.getAlpha() < 255)
    {
        // A see-through disc must not show its own shadow.
        juce::Path outside;
        outside.addRectangle(getLocalBounds().toFloat());
        outside.addPath(disc);
        // With even-odd filling the disc, lying inside the rectangle, counts as a hole. The clip
        // then keeps the surroundings and cuts out the disc.
        outside.setUsingNonZeroWinding(false);
        g.reduceClipRegion(outside);
    }
    juce::DropShadow(hovered ? mShadowHoverColour : mShadowColour, radius, {ox, oy}).drawForPath(g, disc);
}

// Paints from bottom to top: disc, noise, inner outline, text, value indicator. Text and indicator
// come after the disc's block because they are painted even when the disc itself is invisible.
void SoftKnob::PaintCenter(juce::Graphics& g, bool highlighted, bool enabled)
{
    // A disabled knob shows no MIDI learn tint; the same overlay is handed on to PaintCenterValue.
    const juce::Colour overlay = enabled ? GetMidiLearnOverlay() : UnsetColour;
    const juce::Colour c = highlighted ? mCenterHoverColour : mCenterColour;
    // A fully transparent centre colour does not rule the disc out: one gradient stop with some
    // alpha is enough to paint it.
    const bool visibleGradient =
        mCenterGradientOn && std::any_of(mCenterGradient.colours.begin(), mCenterGradient.colours.end(),
                                         [](const GradientStop& s) { return s.colour.getAlpha() > 0; });
    if (c.getAlpha() > 0 || visibleGradient)
    {
        // The tinted colour serves three uses: plain fill, input to the gradient and base for the
        // outline's shades. Tinting it here, before all three, keeps them matching.
        juce::Colour fill = c.overlaidWith(overlay);
        if (!enabled && GetDisableColour().getAlpha() > 0)
            fill = fill.overlaidWith(GetDisableColour());
        const float u = GetCurrentCenterSize() * GetBaseRadius();
        const float cx = static_cast<float>(getWidth()) * 0.5f, cy = static_cast<float>(getHeight()) * 0.5f;
        const juce::Rectangle<float> bounds(cx - u, cy - u, 2.f * u, 2.f * u);
        juce::Path disc;
        disc.addEllipse(bounds);
        if (!disc.isEmpty() && !g.getClipBounds().isEmpty())
        {
            if (mCenterGradientOn)
                SetGradientFill(g, mCenterGradient.MakeColourGradient(bounds, fill), bounds);
            else
                g.setColour(fill);
            g.fillPath(disc);
        }
        // Stays an invalid image when noise is off, so the block below is skipped in that case and
        // when no image is found.
        const juce::Image noise = mCenterNoise ? GetImageAttribute("center-noise-texture") : juce::Image();
        if (noise.isValid())
        {
            // Clip and opacity are changed for the noise alone; without the restore the outline,
            // text and indicator would inherit them.
            juce::Graphics::ScopedSaveState state(g);
            g.reduceClipRegion(disc);
            const juce::Rectangle<int> dest = bounds.toNearestInt();
            g.setOpacity(mCenterNoiseAlpha);
            // The source area is capped to the texture's size. For an 80 wide disc, a 256 wide
            // texture gives its first 80 pixels unscaled, while a 64 wide one is stretched to 80.
            g.drawImage(noise, dest.getX(), dest.getY(), dest.getWidth(), dest.getHeight(), 0, 0,
                        std::min(dest.getWidth(), noise.getWidth()), std::min(dest.getHeight(), noise.getHeight()));
        }
        // Inside the disc's block, so an invisible centre has no inner outline either.
        if (mCenterOutline.thickness > 0.f)
            PaintCenterOutline(g, mCenterOutline, mCenterOutline.thickness, fill, highlighted);
    }
    PaintCenterText(g);
    PaintCenterValue(g, overlay);
}

// Draws the rings around the disc, widest first. All are strokes on the same circle, so each must
// include the thicknesses of those inside it. With inner 0.02, outer 0.04 and extra 0.06, the
// extra ring is stroked at 0.12 and the outer at 0.06, which covers the middle of the first and
// leaves its edge visible.
void SoftKnob::PaintCenterOutlines(juce::Graphics& g, bool hovered, juce::Colour centreColour)
{
    // Works on a copy, so the attributes as loaded are not changed by the two colours put in.
    CenterOutline outer = mCenterOuterOutline;
    outer.colour = mCenterOuterOutlineColour;
    outer.hoverColour = mCenterOuterOutlineHoverColour;
    if (mCenterExtraOutline.thickness > 0.f)
        PaintCenterOutline(g, mCenterExtraOutline,
                           mCenterExtraOutline.thickness + outer.thickness + mCenterOutline.thickness, centreColour,
                           hovered);
    if (outer.thickness > 0.f)
        PaintCenterOutline(g, outer, outer.thickness + mCenterOutline.thickness, centreColour, hovered);
}

// Strokes one ring on the disc's edge. A gradient ring ignores the hover state; a plain one
// changes colour on hover if a hover colour is set.
void SoftKnob::PaintCenterOutline(juce::Graphics& g, const CenterOutline& o, float thickness, juce::Colour base,
                                  bool highlighted)
{
    const float u = GetCurrentCenterSize() * GetBaseRadius();
    const float cx = static_cast<float>(getWidth()) * 0.5f, cy = static_cast<float>(getHeight()) * 0.5f;
    if (o.gradient)
    {
        const juce::Colour start = o.startColour != UnsetColour ? o.startColour : Lightened(base, o.contrast);
        const juce::Colour end = o.endColour != UnsetColour ? o.endColour : Darkened(base, o.contrast);
        // gradientAngle counts in half turns, so 0.5 adds 90 degrees. The base direction is the
        // knob's value when the gradient follows it, otherwise the middle of the travel.
        const float phi =
            o.gradientAngle * SoftKnobCentrePi + mAngles.Clamp(mAngles.Theta(o.followValue ? GetKnobValue() : 0.5f));
        // The end point lies half a turn from the start point, so the gradient runs straight
        // across the disc through its centre.
        g.setGradientFill(juce::ColourGradient(start, KnobGeometry::PointAt(cx, cy, u, phi), end,
                                               KnobGeometry::PointAt(cx, cy, u, phi + SoftKnobCentrePi), false));
    }
    else
        g.setColour(highlighted && o.hoverColour != UnsetColour ? o.hoverColour : o.colour);
    // Thickness is relative to the disc's radius and the stroke is centred on the edge: radius 40
    // and thickness 0.05 give a 2 wide line, 1 inside and 1 outside.
    g.drawEllipse(cx - u, cy - u, 2.f * u, 2.f * u, u * thickness);
}

// Draws the indicator as an icon or a line. An unset value colour hides both forms, even though
// the icon is painted in a colour of its own.
void SoftKnob::PaintCenterValue(juce::Graphics& g, juce::Colour overlay)
{
    if (mCenterValueColour == UnsetColour || !HasController())
        return;
    const float v = GetKnobValue();
    const float length = GetCurrentCenterSize() * GetBaseRadius() * 1.05f;
    const float theta = mAngles.Theta(v);
    const float cx = static_cast<float>(getWidth()) * 0.5f, cy = static_cast<float>(getHeight()) * 0.5f;
    if (mCenterValueDisplayAsIcon)
    {
        // A negative size stands for the full component width; any other is scaled with the
        // rendering.
        const float size =
            mCenterValueIconSize < 0.f ? static_cast<float>(getWidth()) : GetRenderScale() * mCenterValueIconSize;
        const float clamped = mAngles.Clamp(theta);
        const juce::Point<float> centre = KnobGeometry::PointAt(cx, cy, length * mCenterValueIconPosition, clamped);
        juce::Graphics::ScopedSaveState state(g);
        // Turns about the icon's own centre, which already lies at the right place on the circle,
        // so the rotation changes the glyph's direction and not its position.
        g.addTransform(juce::AffineTransform::rotation(clamped, centre.x, centre.y));
        // Laid out whole and centred on the square: a glyph whose advance is wider than the
        // square (an em at this point height is) would be dropped by a curtailed drawText.
        const juce::Rectangle<float> square = juce::Rectangle<float>(size, size).withCentre(centre);
        juce::GlyphArrangement glyphs;
        glyphs.addLineOfText(TFont::GetInstance()->GetFont("Tarvel.ttf").withPointHeight(size),
                             Tarvel::ToJuceString(mCenterValueIconText), 0.f, 0.f);
        // The line was laid out at the origin; this moves it into the square around the computed
        // centre.
        glyphs.justifyGlyphs(0, glyphs.getNumGlyphs(), square.getX(), square.getY(), square.getWidth(),
                             square.getHeight(), juce::Justification::centred);
        g.setColour(mCenterValueIconColour);
        glyphs.draw(g);
        return;
    }
    // Distance from the middle, 0 at the centre and 1 at both ends. It sets the blend: 0.75 gives
    // halfway to the maximum colour, 0.5 the plain colour and 0 the full minimum colour.
    const float w = std::abs(2.f * v - 1.f);
    juce::Colour colour =
        mCenterValueColour.interpolatedWith(v >= 0.5f ? mCenterValueMaxColour : mCenterValueMinColour, w);
    colour = colour.overlaidWith(overlay);
    if (!IsEnabledForEvents())
        colour = colour.overlaidWith(GetDisableColour());
    juce::Path line;
    // Start and width are measured inwards from the outer end: start 0.1 and width 0.3 draw from
    // 0.9 to 0.6 of the length.
    line.startNewSubPath(KnobGeometry::PointAt(cx, cy, (1.f - mCenterValueStart) * length, theta));
    line.lineTo(KnobGeometry::PointAt(cx, cy, (1.f - mCenterValueStart - mCenterValueWidth) * length, theta));
    const float width = length * mCenterValueThickness;
    g.setColour(colour);
    g.strokePath(
        line, juce::PathStrokeType(width, juce::PathStrokeType::mitered,
                                   mRoundedCenterValue ? juce::PathStrokeType::rounded : juce::PathStrokeType::butt));
    if (mCenterValueShadow.enabled)
    {
        // The line encloses no area, so its stroke is turned into an outline for the shadow.
        // Width, joints and caps must stay the same as in the stroke above, or the shadow would
        // not fit the line.
        juce::Path outline;
        juce::PathStrokeType(width, juce::PathStrokeType::mitered,
                             mRoundedCenterValue ? juce::PathStrokeType::rounded : juce::PathStrokeType::butt)
            .createStrokedPath(outline, line);
        mCenterValueShadow.DrawForPath(g, outline, GetRenderScale());
    }
}

void SoftKnob::PaintCenterText(juce::Graphics& g)
{
    if (!mCenterTextDisplay)
        return;
    const float w = static_cast<float>(getWidth()), h = static_cast<float>(getHeight());
    // As with the icon, a negative size means the component's width.
    const float size = mCenterTextSize < 0.f ? w : GetRenderScale() * mCenterTextSize;
    std::string text = mCenterText;
    // The live value replaces the fixed text when asked for; without a controller the fixed text
    // remains.
    if (mCenterTextDisplayValue && HasController())
        text = GetValueText(GetDisplayedParamId(), mCenterTextValueDisplayMapping, false, 1);
    // Keeps the rotation below from turning what is painted after the text.
    juce::Graphics::ScopedSaveState state(g);
    if (mCenterTextAutoRotate && HasController())
        g.addTransform(juce::AffineTransform::rotation(mAngles.Clamp(mAngles.Theta(GetKnobValue())), w / 2.f, h / 2.f));
    g.setFont(mCenterTextFont.withPointHeight(size));
    g.setColour(mCenterTextColour);
    // The box is as high as the font and centred vertically; text wider than the component is cut
    // without an ellipsis.
    g.drawText(Tarvel::ToJuceString(text), juce::Rectangle<float>(0.f, (h - size) / 2.f, w, size),
               juce::Justification::centred, false);
}

} // namespace Tarvel::JuceTarvelLib
