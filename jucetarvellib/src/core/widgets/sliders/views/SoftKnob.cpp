/*
 * Paints a ring-shaped slider and works out which part of it the pointer is on. LoadViewAttributes
 * fills in the sizes, colours and layer positions; PaintDrawables then stacks the layers, and its
 * ring, border, value arc and tint go through PaintRingArc, which turns value fractions into
 * angles and scales radii by GetBaseRadius. mouseMove sorts the pointer into ring, centre or
 * neither and keeps the result in mHoverZone, which the painting, HandleMouseEvent and the feature
 * queries read. Code that changes a centre colour must call UpdateHasCentre, since mouseMove works
 * out zones only while mHasCentre is set.
 */
#include "SoftKnob.h"

#include <algorithm>
#include <cfloat>
#include <climits>
#include <cmath>

#include "CException.h"
#include "language/description/SShared.h"
#include "language/description/XMLUtils.h"
#include "core/graphics/BaseLookAndFeel.h"
#include "core/graphics/IDrawable.h"
#include "core/graphics/TColour.h"
#include "core/widgets/sliders/SliderAttributeTable.h"

namespace Tarvel::JuceTarvelLib
{

using namespace DeclarativeUI;

namespace
{
constexpr float Pi = juce::MathConstants<float>::pi;

bool SoftKnobIsSet(juce::Colour colour)
{
    // Compares with the marker value instead of testing the alpha, so a colour deliberately set to
    // another transparent value still counts as set.
    return colour != UnsetColour;
}

juce::Colour FillColourOr(const ColouredDrawable& drawable)
{
    const juce::Colour colour = drawable.GetColour();
    return colour;
}
} // namespace

// ---- geometry ----

float SoftKnob::GetCurrentRadius() const
{
    // With animation the size is blended by mHoverAmount, 0 being the normal size and 1 the hover
    // size: 0.8 and 1.0 at an amount of 0.25 give 0.85. Without it the size jumps, and dragging
    // keeps the hover size even when the pointer leaves the knob. The centre size and ring
    // thickness below follow the same scheme, so the three change together.
    if (mHoverAnimation)
        return (1.f - mHoverAmount) * mRadius + mHoverAmount * mHoverRadius;
    return IsHovered() || mIsDragging ? mHoverRadius : mRadius;
}

float SoftKnob::GetCurrentCenterSize() const
{
    if (mHoverAnimation)
        return (1.f - mHoverAmount) * mCenterSize + mHoverAmount * mHoverCenterSize;
    return IsHovered() || mIsDragging ? mHoverCenterSize : mCenterSize;
}

float SoftKnob::GetCurrentRingThickness() const
{
    if (mHoverAnimation)
        return (1.f - mHoverAmount) * mRingThickness + mHoverAmount * mHoverRingThickness;
    return IsHovered() || mIsDragging ? mHoverRingThickness : mRingThickness;
}

// The unit for the knob's other radii and thicknesses, which are factors of it. It follows the
// hover state, so the ring, the thumb bounds and the zones in mouseMove grow and shrink with it.
float SoftKnob::GetBaseRadius() const
{
    return KnobGeometry::BaseRadius(GetCurrentRadius(), getWidth(), getHeight());
}

// Clamped so that the value arc in PaintDrawables stays within the ring whatever the slider
// reports.
float SoftKnob::GetKnobValue()
{
    return std::clamp(GetSliderValue(CurrentParamId()), 0.f, 1.f);
}

bool SoftKnob::IsBipolarView(int32_t) const
{
    return mBipolar;
}

juce::Rectangle<float> SoftKnob::GetThumbBounds(float value, float size) const
{
    // The thumb is centred at 0.8 of the base radius at the value's angle. That distance is fixed
    // and doesn't follow the ring thickness.
    const auto centre =
        KnobGeometry::PointAt(static_cast<float>(getWidth()) * 0.5f, static_cast<float>(getHeight()) * 0.5f,
                              0.8f * GetBaseRadius(), mAngles.Theta(std::clamp(value, 0.f, 1.f)));
    return juce::Rectangle<float>(size, size).withCentre(centre);
}

bool SoftKnob::hitTest(int x, int y)
{
    // JUCE's own test comes first so that a component set not to intercept clicks is still passed
    // over; the radius test can then just narrow the area.
    if (!juce::Component::hitTest(x, y))
        return false;
    return KnobGeometry::HitTestRadius(static_cast<float>(x), static_cast<float>(y), getWidth(), getHeight(),
                                       mHitTestRadius);
}

// ---- loading ----

void SoftKnob::LoadViewAttributes(const rapidxml::xml_node<>& xml, SShared& context)
{
    const XmlNode* node = &xml;
    const XmlNode* style = context.GetNodeStyle(node);
    const auto& c = context.doubleConstants;
    const std::string name(NameOf(xml));
    const auto f = [&](const char* attribute, float defaultValue) {
        return GetFloatAttribute(attribute, node, style, defaultValue, c, FLT_MAX);
    };
    const auto b = [&](const char* attribute, bool defaultValue) {
        return GetBoolAttributeOrDefault(attribute, node, style, defaultValue, c);
    };
    const auto colour = [&](const char* attribute, juce::Colour defaultValue) {
        return TColour::GetColourAttributeOrDefault(attribute, node, style, defaultValue, context);
    };
    const auto text = [&](const char* attribute, const std::string& defaultValue) {
        const XmlAttribute* a = GetAttribute(attribute, node, style);
        return a ? context.ExpandConstants(std::string(ValueOf(*a))) : defaultValue;
    };

    // The order of the reads matters from here on, because several defaults are values read just
    // before: left-angle falls back to angle, and the hover sizes to the normal ones. A knob that
    // gives only radius therefore keeps its size on hover.
    mAngles.angle = f("angle", mAngles.angle);
    mAngles.leftAngle = f("left-angle", mAngles.angle);
    mRadius = f("radius", mRadius);
    mHoverRadius = f("hover-radius", mRadius);
    mRingThickness = f("ring-thickness", mRingThickness);
    ParseGradient(mRingGradient, xml, style, context, getName().toStdString(), "ring-");
    mRingGradientFit = b("ring-gradient-fit", true);
    mRingRoundedCorners = b("ring-rounded-corners", false);
    mRingDiscrete = b("ring-discrete", false);
    // 0 means that no count was given; PaintRingArc then asks the controlled parameter for its
    // number of values.
    mRingDiscreteNbValues = GetIntAttribute("ring-discrete-nb-values", node, style, 0, c, INT_MAX);
    mRingDiscreteValuesRadius = f("ring-discrete-values-radius", mRingDiscreteValuesRadius);
    mRingOutlineThickness = f("ring-outline-thickness", 0.f);
    mRingOutline3D = b("ring-outline-3D", false);
    mRingOutlineColour = colour("ring-outline-color", mRingOutlineColour);
    mRingHoverColour = colour("ring-hover-color", mRingHoverColour);
    mHoverRingThickness = f("hover-ring-thickness", mRingThickness);
    mInnerRingThickness = f("inner-ring-thickness", mInnerRingThickness);
    mBipolar = b("bipolar", false);
    mReverseRingDrawing = b("reverse-ring-drawing", false);
    if (mBipolar && mReverseRingDrawing)
        THROW_TARVEL_EXCEPTION(name + ": bipolar and reverse-ring-drawing can't be used at the same time.");
    mShowSpanOutline = b("show-span-outline", false);
    mSpanGlow = f("span-glow", 0.f);
    mSpanHoverGlow = f("span-hover-glow", mSpanGlow);
    mValueMarkerWidth = f("value-marker-width", mValueMarkerWidth);
    mValueMarkerRounded = b("value-marker-rounded", false);
    mBackgroundSpanMin = f("background-value-span-min", 0.f);
    // The range is tested in negated form so that a NaN, for which every comparison is false, is
    // rejected as well.
    if (!(mBackgroundSpanMin >= 0.f && mBackgroundSpanMin < 1.f))
        THROW_TARVEL_EXCEPTION(name + ": value of background-value-span-min should be in [0;1[");
    mBackgroundSpanMax = f("background-value-span-max", 1.f);
    if (!(mBackgroundSpanMax > 0.f && mBackgroundSpanMax <= 1.f))
        THROW_TARVEL_EXCEPTION(name + ": value of background-value-span-max should be in ]0;1]");
    if (!(mBackgroundSpanMax > mBackgroundSpanMin))
        THROW_TARVEL_EXCEPTION(
            name +
            ": value of background-value-span-min should be strictly less than value of background-value-span-max");
    if (mRingOutline3D && (mBackgroundSpanMin != 0.f || mBackgroundSpanMax != 1.f))
        THROW_TARVEL_EXCEPTION(name + ": ring-outline-3D needs the whole background value span [0;1]");

    mCenterColour = colour("center-color", mCenterColour);
    mCenterHoverColour = colour("center-hover-color", UnsetColour);
    // An unset hover colour takes the centre colour, so the disc keeps its look under the pointer.
    // This has to precede UpdateHasCentre, which looks at both.
    if (mCenterHoverColour == UnsetColour)
        mCenterHoverColour = mCenterColour;
    mCenterValueColour = colour("center-value-color", mCenterValueColour);
    // The two end colours default to center-value-color, so they must be read after it. Giving
    // that one attribute alone yields a single colour over the whole range.
    mCenterValueMinColour = colour("center-value-min-color", mCenterValueColour);
    mCenterValueMaxColour = colour("center-value-max-color", mCenterValueColour);
    mCenterTextColour = colour("center-text-color", mCenterTextColour);
    mCenterText = text("center-text", mCenterText);
    mCenterOuterOutlineColour = colour("center-outer-outline-color", mCenterOuterOutlineColour);
    mCenterOuterOutlineHoverColour = colour("center-outer-outline-hover-color", mCenterOuterOutlineHoverColour);
    mCenterSize = f("center-size", 0.f);
    mHoverCenterSize = f("hover-center-size", mCenterSize);
    mHitTestRadius = f("hittest-radius", 0.f);
    // The hover size took its default from the raw center-size above. Applying the rule after both
    // reads passes each size through it once, together with the ring thickness that belongs to it.
    KnobGeometry::ApplySizeRule(mCenterSize, mRingThickness);
    KnobGeometry::ApplySizeRule(mHoverCenterSize, mHoverRingThickness);
    UpdateHasCentre();
    mCenterShadowPosition = KnobGeometry::ParseCenterLayer(text("center-shadow-position", "under-everything"),
                                                           "center-shadow-position", name);
    mCenterPosition =
        KnobGeometry::ParseCenterLayer(text("center-position", "over-outlines-ring"), "center-position", name);

    mBorderHoverColour = colour("border-hover-color", mBorderHoverColour);
    mHoverColourOnRing = b("hover-color-on-ring", true);
    mMaxAngleColour = colour("max-angle-color", mMaxAngleColour);
    mBipolarSideOpacity = f("bipolar-side-opacity", 1.f);
    mFeaturesInterceptCenter = b("features-intercept-center", false);
    mRingInnerShadowPosition = KnobGeometry::ParseRingShadowPosition(text("ring-inner-shadow-position", "all"), name);
    mRingDropShadowPosition = KnobGeometry::ParseRingShadowPosition(text("ring-drop-shadow-position", "all"), name);
    mRingInnerShadow.InitInnerShadowFromXML(xml, style, context, "ring-");
    mRingDropShadow.InitDropShadowFromXML(xml, style, context, "ring-");
    LoadCentreAttributes(xml, style, context);
}

// Recomputes whether the knob has a centre that can be pointed at. One set colour out of the three
// is enough. The text, the outlines and the min and max value colours don't count.
void SoftKnob::UpdateHasCentre()
{
    mHasCentre = SoftKnobIsSet(mCenterColour) || SoftKnobIsSet(mCenterHoverColour) || SoftKnobIsSet(mCenterValueColour);
}

// ---- painting ----

void SoftKnob::AddArcSegment(juce::Path& path, float x, float y, float w, float h, float from, float to,
                             float innerProportion)
{
    path.addPieSegment(x, y, w, h, from, to, innerProportion);
}

// Expands the arc's centre line into the outline of the band that was painted, with matching caps,
// so that the shadows follow the ring's real edge. Each shadow is drawn when its position is All
// or names the layer this arc belongs to.
void SoftKnob::PaintArcShadows(juce::Graphics& g, const juce::Path& arc, float width, bool roundCaps, bool foreground)
{
    juce::Path outline;
    juce::PathStrokeType(width, juce::PathStrokeType::mitered,
                         roundCaps ? juce::PathStrokeType::rounded : juce::PathStrokeType::butt)
        .createStrokedPath(outline, arc);
    const auto applies = [foreground](RingShadowPosition position) {
        return position == RingShadowPosition::All ||
               (foreground ? position == RingShadowPosition::Foreground : position == RingShadowPosition::Background);
    };
    if (mRingInnerShadow.enabled && applies(mRingInnerShadowPosition))
        mRingInnerShadow.DrawForPath(g, outline, GetRenderScale());
    if (mRingDropShadow.enabled && applies(mRingDropShadowPosition))
        mRingDropShadow.DrawForPath(g, outline, GetRenderScale());
}

// Draws the part of the ring that starts at value fraction s and runs over n, which may be
// negative. The outer radius d and the thickness k are factors of the base radius: d = 1 and k =
// 0.4 cover the band from 0.6 to 1. A transparent colour draws nothing, even when a gradient is
// given. clamp holds the angles within the knob's sweep.
void SoftKnob::PaintRingArc(juce::Graphics& g, float s, float n, juce::Colour colour, float d, float k, bool filled,
                            float outlineWidth, float glow, bool clamp, const Gradient* gradient, bool fit)
{
    if (d <= 0.f || colour.getAlpha() == 0)
        return;
    bool reversed = false;
    // A backward arc is turned round so that the angles below ascend. A bipolar value of 0.3
    // arrives as s = 0.5, n = -0.2 and becomes s = 0.3, n = 0.2; reversed remembers the direction
    // for the gradient.
    if (n < 0.f)
    {
        s += n;
        n = -n;
        reversed = true;
    }
    const bool fullCircle = mAngles.IsFullCircle();
    // On a full circle a wrapping value may run past the end and simply carry on round, so
    // clamping would cut it off. On an open ring the arc is clamped here and the excess is drawn
    // at the other end further down.
    const bool wrapFree = mValueWrap && fullCircle;
    float theta1 = mAngles.Theta(s), theta2 = mAngles.Theta(s + n);
    if (clamp && !wrapFree)
    {
        theta1 = mAngles.Clamp(theta1);
        theta2 = mAngles.Clamp(theta2);
    }
    // An arc without length would otherwise still leave round caps. Discrete rings go on, because
    // their dots are chosen from the end value and not from the two angles.
    if (!mRingDiscrete && theta1 == theta2)
        return;
    const int w = getWidth(), h = getHeight();
    const float cx = static_cast<float>(w) * 0.5f, cy = static_cast<float>(h) * 0.5f;
    const float r0 = GetBaseRadius();
    const float radius = r0 * d;
    // The shadow layer is decided by colour: an arc in exactly the foreground colour counts as
    // foreground, any other as background.
    const bool foregroundArc = colour == GetForeground().GetColour();

    std::optional<TypedColourGradient> fill;
    if (gradient)
    {
        TypedColourGradient made =
            gradient->MakeColourGradient({0.f, 0.f, static_cast<float>(w), static_cast<float>(h)}, colour);
        // Fitting moves the gradient from the component's bounds onto the arc. An angular one
        // turns about the knob's centre from the arc's lower end. The other types run between the
        // arc's two ends, swapped for a backward arc so that the first colour stays where the arc
        // began.
        if (fit)
        {
            const auto start = KnobGeometry::PointAt(cx, cy, radius, theta1);
            const auto end = KnobGeometry::PointAt(cx, cy, radius, theta2);
            if (made.type == GradientType::Angular)
            {
                made.gradient.point1 = {cx, cy};
                made.gradient.point2 = start;
            }
            else
            {
                made.gradient.point1 = reversed ? end : start;
                made.gradient.point2 = reversed ? start : end;
            }
        }
        fill = made;
    }
    // Called again right before each fill, because painting a glow first may change the fill set
    // in the graphics context.
    const auto setFill = [&] {
        if (fill)
            SetGradientFill(g, *fill, getLocalBounds().toFloat());
        else
            g.setColour(colour);
    };
    // The glow comes from the look-and-feel. With one that isn't a BaseLookAndFeel the pointer is
    // null and the arc is drawn without glow.
    auto* glowPainter = dynamic_cast<BaseLookAndFeel*>(&getLookAndFeel());
    const float glowThickness = GetHeightScale() * glow;

    if (mRingDiscrete)
    {
        // The setting is used as a dot's full width: 10 gives dots 10 pixels wide at height scale
        // 1.
        const float diameter = GetHeightScale() * mRingDiscreteValuesRadius;
        const int32_t count = mRingDiscreteNbValues != 0 ? mRingDiscreteNbValues
                                                         : (HasController() ? GetParamNumValues(CurrentParamId()) : 0);
        // The length in pixels of the whole sweep at this radius, not of the arc being drawn.
        const float ringLength = radius * (mAngles.angle + mAngles.leftAngle);
        juce::Path dots;
        for (float fraction : KnobGeometry::DiscreteDots(count, s + n, ringLength))
            dots.addEllipse(juce::Rectangle<float>(diameter, diameter)
                                .withCentre(KnobGeometry::PointAt(cx, cy, radius, mAngles.Theta(fraction))));
        setFill();
        g.fillPath(dots);
    }
    else if (!mRingRoundedCorners)
    {
        juce::Path path;
        // addPieSegment wants the inner radius as a proportion of the outer one, hence 1 - k / d:
        // with d = 1 and k = 0.4 the hole reaches 0.6 of the radius.
        AddArcSegment(path, cx - radius, cy - radius, 2.f * radius, 2.f * radius, theta1, theta2, 1.f - k / d);
        if (filled)
        {
            if (glow > 0.f && glowPainter)
                glowPainter->FillPathWithGlow(g, path, glowThickness, colour);
            setFill();
            g.fillPath(path);
        }
        else
        {
            if (glow > 0.f && glowPainter)
                glowPainter->StrokePathWithGlow(g, path, outlineWidth, glowThickness, colour);
            setFill();
            g.strokePath(path,
                         juce::PathStrokeType(outlineWidth, juce::PathStrokeType::mitered, juce::PathStrokeType::butt));
        }
        juce::Path centreLine;
        // The shadow code needs a line through the middle of the band. With d = 1, k = 0.4 and a
        // radius of 80 that line lies at 64, and a stroke 32 wide covers 48 to 80 again.
        centreLine.addCentredArc(cx, cy, radius * (1.f - k / (2.f * d)), radius * (1.f - k / (2.f * d)), 0.f, theta1,
                                 theta2, true);
        PaintArcShadows(g, centreLine, radius * k, false, foregroundArc);
    }
    else
    {
        const float width = radius * k;
        // A rounded ring is a thick stroke along the middle of the band instead of a pie segment,
        // since the stroke can supply the caps. The caps reach half the width beyond the two
        // angles.
        const float arcRadius = radius * (1.f - k / (2.f * d));
        juce::Path arc;
        arc.addCentredArc(cx, cy, arcRadius, arcRadius, 0.f, theta1, theta2, true);
        const juce::PathStrokeType stroke(width, juce::PathStrokeType::mitered, juce::PathStrokeType::rounded);
        if (glow > 0.f && glowPainter)
            glowPainter->StrokePathWithGlow(g, arc, glowThickness + width, colour, stroke);
        setFill();
        g.strokePath(arc, stroke);
        PaintArcShadows(g, arc, width, true, foregroundArc);
    }

    // Redraws at the opposite end whatever ran past an open ring. With s = -0.1 and n = 0.3, the
    // first pass shows 0 to 0.2 and this adds 0.9 to 1. With s = 0.9 and n = 0.3, the excess of
    // 0.2 is drawn backwards from 0.2 to 0. An excess of at most 1 lies inside the range, so the
    // nested call doesn't recurse again.
    if (mValueWrap && !fullCircle)
    {
        if (s < 0.f)
            PaintRingArc(g, 1.f + s, -s, colour, d, k, true, outlineWidth, glow, clamp, gradient, fit);
        if (s + n > 1.f)
            PaintRingArc(g, s + n - 1.f, -(s + n - 1.f), colour, d, k, true, outlineWidth, glow, clamp, gradient, fit);
    }
}

void SoftKnob::PaintBackgroundImage(juce::Graphics& g)
{
    const juce::Image image = GetImageAttribute("bg-image");
    if (image.isValid())
        g.drawImage(image, getLocalBounds().toFloat());
}

void SoftKnob::PaintRing(juce::Graphics& g)
{
    const float span = mBackgroundSpanMax - mBackgroundSpanMin;
    const float t = GetCurrentRingThickness();
    const float o = mRingOutlineThickness;
    if (o > 0.f && mRingOutline3D)
    {
        Gradient light;
        light.type = GradientType::Angular;
        light.x0 = 0.5f;
        light.y0 = 0.5f;
        light.x1 = 0.5f;
        light.y1 = 1.f;
        // Converts an angle, 0 at the top and growing clockwise, into a position on a gradient
        // that starts at the bottom: -Pi gives 0, the top 0.5 and Pi gives 1. An end angle of
        // 2.6703539 lands at about 0.925.
        const auto q = [](float theta) { return theta / (2.f * Pi) + 0.5f; };
        const float q1 = q(mAngles.Clamp(mAngles.Theta(mBackgroundSpanMin)));
        const float q2 = q(mAngles.Clamp(mAngles.Theta(mBackgroundSpanMax)));
        const juce::Colour none(0x00000000u);
        // The outline colour is full at both ends and in the middle of the span and fades to
        // nothing at one and three quarters, which gives the look of light falling on the ring.
        light.colours = {{0.f, mRingOutlineColour},          {q1, mRingOutlineColour},
                         {q1 + (q2 - q1) / 4.f, none},       {q1 + (q2 - q1) / 2.f, mRingOutlineColour},
                         {q1 + 3.f * (q2 - q1) / 4.f, none}, {q2, mRingOutlineColour},
                         {1.f, mRingOutlineColour}};
        // The first three quarters stick out by o on the inside of the ring, the last quarter by o
        // on the outside. Where the angle is linear in the value, the change between them falls on
        // the transparent stop at three quarters, so no step shows.
        PaintRingArc(g, mBackgroundSpanMin, 0.75f * span, mRingOutlineColour, 1.f, t + o, true, 0.f, 0.f, true, &light,
                     false);
        PaintRingArc(g, mBackgroundSpanMin + 0.75f * span, 0.25f * span, mRingOutlineColour, 1.f + o, t + o, true, 0.f,
                     0.f, true, &light, false);
    }
    else if (o > 0.f)
    {
        // Two bands make the two rims. With t = 0.4 and o = 0.02 they cover 0.58 to 1 and 0.62 to
        // 1.02; the background painted afterwards covers 0.6 to 1 and leaves a rim of 0.02 on
        // either side.
        PaintRingArc(g, mBackgroundSpanMin, span, mRingOutlineColour, 1.f, t + o, true, 0.f, 0.f, true, nullptr, false);
        PaintRingArc(g, mBackgroundSpanMin, span, mRingOutlineColour, 1.f + o, t, true, 0.f, 0.f, true, nullptr, false);
    }
    // Has to come last, because the outline bands above lie under the full width of the ring and
    // are visible just where they stick out.
    PaintRingArc(g, mBackgroundSpanMin, span, FillColourOr(GetBackground()), 1.f, t, true, 0.f, 0.f, true, nullptr,
                 false);
}

void SoftKnob::PaintDrawables(juce::Graphics& g)
{
    PaintBackgroundImage(g);
    const float t = GetCurrentRingThickness();
    if (mMaxAngleColour.getAlpha() > 0)
    {
        // Marks the two ends of the sweep outside the ring. With t = 0.4 the outer radius is 1.75
        // and the thickness 0.6, so the marks run from 1.15 to 1.75 of the base radius. The second
        // one starts at 0.984 so that it ends exactly at 1.
        PaintRingArc(g, 0.f, 0.016f, mMaxAngleColour, 1.15f + 1.5f * t, 1.5f * t, true, 0.f, 0.f, false, nullptr,
                     false);
        PaintRingArc(g, 0.984f, 0.016f, mMaxAngleColour, 1.15f + 1.5f * t, 1.5f * t, true, 0.f, 0.f, false, nullptr,
                     false);
    }
    const bool hovered = IsHovered() || mIsDragging;
    const bool enabled = IsEnabledForEvents();
    // The centre is not highlighted while the pointer is on the ring, where a feature and not the
    // main value is being pointed at. Dragging counts as hovering.
    const bool highlighted = enabled && hovered && mHoverZone != KnobHoverZone::Ring;
    const juce::Colour centreColour = hovered ? mCenterHoverColour : mCenterColour;
    // The centre and its shadow each have a configurable layer, so the same two tests recur at
    // three stages of the painting. At each stage the shadow comes first, so that it lies beneath
    // the disc of that stage.
    if (mCenterShadowPosition == CenterLayer::UnderEverything)
        PaintCenterShadow(g, hovered, centreColour);
    if (mCenterPosition == CenterLayer::UnderEverything)
        PaintCenter(g, highlighted, enabled);
    PaintCenterOutlines(g, hovered, centreColour);
    if (mCenterShadowPosition == CenterLayer::OverOutlines)
        PaintCenterShadow(g, hovered, centreColour);
    if (mCenterPosition == CenterLayer::OverOutlines)
        PaintCenter(g, highlighted, enabled);
    PaintRing(g);

    if (GetBorderOn())
    {
        const juce::Colour border =
            enabled && hovered && mHoverZone != KnobHoverZone::Center && SoftKnobIsSet(mBorderHoverColour)
                ? mBorderHoverColour
                : GetBorder().GetColour();
        float width = GetBorder().GetThickness();
        // Keeps a very thin border from vanishing, while a width of 0 is left as it is.
        if (width > 0.f && width < 0.1f)
            width = 0.1f;
        if (border.getAlpha() > 0)
            PaintRingArc(g, 0.f, 1.f, border, 1.f, t, false, width, 0.f, true, nullptr, false);
    }

    if (mViewPaintMode != 2 && HasController())
    {
        const float v = GetKnobValue();
        const juce::Colour arc =
            hovered && SoftKnobIsSet(mRingHoverColour) ? mRingHoverColour : GetForeground().GetColour();
        const Gradient* gradient = GetForeground().IsGradientOn() ? &mRingGradient : nullptr;
        // The arc runs from a fixed origin to the value. For v = 0.3 it is 0 to 0.3 normally, 0.5
        // back to 0.3 when bipolar (n = -0.2), and 1 back to 0.3 when reversed (n = -0.7). The
        // sign of n tells PaintRingArc which end the gradient starts from.
        float s = 0.f, n = v;
        if (mBipolar)
        {
            s = 0.5f;
            n = v - 0.5f;
        }
        else if (mReverseRingDrawing)
        {
            s = 1.f;
            n = v - 1.f;
        }
        PaintRingArc(g, s, n, arc, 1.f, t, true, 0.f, mSpanGlow, true, gradient, mRingGradientFit);
    }

    // The tints are combined into one colour and painted in a single arc. overlaidWith puts its
    // argument on top, so the hover colour lies under the MIDI-learn tint and the disabled colour
    // over both.
    juce::Colour tint = GetMidiLearnOverlay();
    if (enabled && hovered &&
        (mHoverZone == KnobHoverZone::None || (mHoverZone == KnobHoverZone::Ring && mHoverColourOnRing)))
        tint = GetHoverDrawable().GetBackground().GetColour().overlaidWith(tint);
    if (!enabled && GetDisableColour().getAlpha() > 0)
        tint = tint.overlaidWith(GetDisableColour());
    // A knob whose ring and background are both transparent gets no tint, which would otherwise
    // make the hidden ring appear.
    if (tint.getAlpha() > 0 &&
        (GetForeground().GetColour().getAlpha() > 0 || GetBackground().GetColour().getAlpha() > 0))
        PaintRingArc(g, 0.f, 1.f, tint, 1.f, t, true, 0.f, 0.f, true, nullptr, false);

    if (mCenterShadowPosition == CenterLayer::OverOutlinesRing)
        PaintCenterShadow(g, hovered, centreColour);
    if (mCenterPosition == CenterLayer::OverOutlinesRing)
        PaintCenter(g, highlighted, enabled);
}

// ---- pointer ----

void SoftKnob::mouseMove(const juce::MouseEvent& e)
{
    ISlider::mouseMove(e);
    if (!mHasCentre)
        return;
    const int32_t main = GetActiveParamId();
    const KnobHoverZone previous = mHoverZone;
    // The zone is cleared while HandleMouseEvent is asked which parameter lies under the pointer.
    // With Center still set it would answer with the active parameter, and the pointer could not
    // get from the centre to the ring. The old zone is put back so that the comparison below
    // detects a real change.
    mHoverZone = KnobHoverZone::None;
    int32_t proposed = main;
    HandleMouseEvent(Move, e, proposed);
    mHoverZone = previous;
    KnobHoverZone zone = KnobHoverZone::None;
    int32_t id = main;
    // A zone is chosen just when some parameter other than the active one is proposed; otherwise
    // it stays None and the whole knob acts on the main value.
    if (proposed != main)
    {
        const float w = static_cast<float>(getWidth()), h = static_cast<float>(getHeight());
        const float distance = e.position.getDistanceFrom({w * 0.5f, h * 0.5f});
        const float r0 = GetBaseRadius();
        const float inner = (1.f - GetCurrentRingThickness()) * r0;
        const float disc = GetCurrentCenterSize() * r0;
        // Measured from the top and growing clockwise, to match the ring's angles; the y
        // difference is turned round because y grows downwards.
        const float phi = std::atan2(e.position.x - w / 2.f, h / 2.f - e.position.y);
        // The border between the zones lies midway between the ring's inner edge and the centre
        // disc: with a base radius of 100, a thickness of 0.4 and a centre size of 0.5, that is
        // (60 + 50) / 2 = 55. The extra 0.1 radians let the pointer overshoot the ends of the ring
        // a little.
        if (distance >= (inner + disc) / 2.f && std::fabs(phi) <= mAngles.angle + 0.1f)
        {
            zone = KnobHoverZone::Ring;
            id = proposed;
        }
        else
            zone = KnobHoverZone::Center;
    }
    // Stored on each move, even when the zone stays the same, because the pointer can pass from
    // one parameter to another within the ring.
    mMouseParamId = id;
    if (zone != mHoverZone)
    {
        mHoverZone = zone;
        setMouseCursor(zone == KnobHoverZone::Ring && IsEnabledForEvents() ? juce::MouseCursor::UpDownResizeCursor
                                                                           : juce::MouseCursor::NormalCursor);
        repaint();
    }
}

void SoftKnob::mouseEnter(const juce::MouseEvent& e)
{
    ISlider::mouseEnter(e);
    const bool changesNothing = mCenterHoverColour == mCenterColour && !SoftKnobIsSet(mRingHoverColour);
    if (!changesNothing)
        repaint();
}

void SoftKnob::mouseExit(const juce::MouseEvent& e)
{
    ISlider::mouseExit(e);
    // Cleared on leaving so that the next paint and the feature queries don't act on a zone the
    // pointer is no longer in.
    mHoverZone = KnobHoverZone::None;
    setMouseCursor(juce::MouseCursor::ParentCursor);
    repaint();
}

// Redirects the event to the active parameter while the pointer is in the centre and leaves
// paramId alone otherwise. The false result stands in both cases; the effect is in paramId.
bool SoftKnob::HandleMouseEvent(int32_t, const juce::MouseEvent&, int32_t& paramId)
{
    if (mHoverZone == KnobHoverZone::Center)
        paramId = GetActiveParamId();
    return false;
}

bool SoftKnob::FeaturesTakeMouse() const
{
    // Features give up the mouse in one case: the knob has a centre, the pointer is in it, and
    // features-intercept-center is off.
    return mFeaturesInterceptCenter || !mHasCentre || mHoverZone != KnobHoverZone::Center;
}

bool SoftKnob::IsFeatureHoverZone() const
{
    return isEnabled() && mHoverZone == KnobHoverZone::Ring;
}

// ---- slots and attributes ----

bool SoftKnob::RegisterSlotImpl(const std::string& name)
{
    const auto colourSlot = [this, &name](std::initializer_list<juce::Colour SoftKnob::*> fields) {
        // The list is copied into a vector because the slot outlives this call, while the array
        // behind an initializer_list does not.
        std::vector<juce::Colour SoftKnob::*> targets(fields);
        RegisterSlot<void(const std::string&)>(name, [this, targets](const std::string& text) {
            const juce::Colour colour = ParseHexUInt(text);
            for (auto field : targets)
                this->*field = colour;
            // Needed for the value colour, which counts towards having a centre; for the other
            // colours it changes nothing.
            UpdateHasCentre();
            repaint();
        });
        return true;
    };
    if (name == "SetBorderHoverColor")
        return colourSlot({&SoftKnob::mBorderHoverColour});
    if (name == "SetCenterValueColor")
        return colourSlot(
            {&SoftKnob::mCenterValueColour, &SoftKnob::mCenterValueMinColour, &SoftKnob::mCenterValueMaxColour});
    if (name == "SetCenterOuterOutlineColor")
        return colourSlot({&SoftKnob::mCenterOuterOutlineColour});
    if (name == "SetCenterOuterOutlineHoverColor")
        return colourSlot({&SoftKnob::mCenterOuterOutlineHoverColour});
    if (name == "SetCenterTextColor")
        return colourSlot({&SoftKnob::mCenterTextColour});
    if (name == "SetRingHoverColor")
        return colourSlot({&SoftKnob::mRingHoverColour});
    if (name == "ShowSpanOutline")
    {
        RegisterSlot<void(int)>(name, [this](int on) {
            mShowSpanOutline = on != 0;
            repaint();
        });
        return true;
    }
    if (name == "SetCenterText")
    {
        RegisterSlot<void(const std::string&)>(name, [this](const std::string& text) {
            mCenterText = text;
            repaint();
        });
        return true;
    }
    return ISlider::RegisterSlotImpl(name);
}

const AttributeTable& SoftKnob::GetAttributeDescriptors() const
{
    // Built on the first call and shared by all knobs, so the accessors take the knob as an
    // argument; this is used just to fetch the parent's table while building.
    static const AttributeTable table = [this] {
        AttributeTable t(ISlider::GetAttributeDescriptors(), "softknob");
        using SliderAttributeTable::AddField;
        using K = SoftKnob;
        // Written out by hand because the field sits inside mAngles, which a plain pointer to a
        // SoftKnob member can't reach.
        t.Add("angle",
              {AttributeType::Float,
               AttributeValue(2.6703539f),
               [](const AttributesHolder& h) { return AttributeValue(static_cast<const K&>(h).mAngles.angle); },
               [](AttributesHolder& h, const AttributeValue& v) {
                   static_cast<K&>(h).mAngles.angle = v.ToFloatChecked();
                   static_cast<K&>(h).repaint();
               },
               {},
               AttributeFlagNone});
        AddField<K>(t, "radius", 1.f, &K::mRadius);
        AddField<K>(t, "ring-thickness", 0.4f, &K::mRingThickness);
        AddField<K>(t, "ring-rounded-corners", false, &K::mRingRoundedCorners);
        AddField<K>(t, "ring-discrete", false, &K::mRingDiscrete);
        AddField<K>(t, "ring-discrete-nb-values", int32_t{0}, &K::mRingDiscreteNbValues);
        AddField<K>(t, "ring-discrete-values-radius", 10.f, &K::mRingDiscreteValuesRadius);
        AddField<K>(t, "ring-outline-thickness", 0.f, &K::mRingOutlineThickness);
        AddField<K>(t, "ring-outline-3D", false, &K::mRingOutline3D);
        AddField<K>(t, "ring-outline-color", juce::Colour(0xff808080u), &K::mRingOutlineColour);
        AddField<K>(t, "inner-ring-thickness", 0.133f, &K::mInnerRingThickness);
        AddField<K>(t, "show-span-outline", false, &K::mShowSpanOutline);
        AddField<K>(t, "span-glow", 0.f, &K::mSpanGlow);
        AddField<K>(t, "span-hover-glow", 0.f, &K::mSpanHoverGlow);
        AddField<K>(t, "value-marker-width", 0.03f, &K::mValueMarkerWidth);
        AddField<K>(t, "value-marker-rounded", false, &K::mValueMarkerRounded);
        AddField<K>(t, "bipolar", false, &K::mBipolar);
        AddField<K>(t, "center-size", 0.f, &K::mCenterSize);
        AddField<K>(t, "center-text", std::string(), &K::mCenterText);
        AddField<K>(t, "center-text-color", UnsetColour, &K::mCenterTextColour);
        AddField<K>(t, "border-hover-color", UnsetColour, &K::mBorderHoverColour);
        AddField<K>(t, "hover-color-on-ring", true, &K::mHoverColourOnRing);
        AddField<K>(t, "max-angle-color", UnsetColour, &K::mMaxAngleColour);
        AddField<K>(t, "bipolar-side-opacity", 1.f, &K::mBipolarSideOpacity);
        // These three colours decide mHasCentre, so their setters also call UpdateHasCentre;
        // without that, mouseMove and FeaturesTakeMouse would go by an outdated flag. field =
        // field gives each lambda its own copy of the member pointer, which stays valid after the
        // loop.
        for (const auto& [name, field] :
             {std::pair{"center-color", &K::mCenterColour}, std::pair{"center-hover-color", &K::mCenterHoverColour},
              std::pair{"center-value-color", &K::mCenterValueColour}})
            t.Add(name, {AttributeType::Colour,
                         AttributeValue(UnsetColour),
                         [field = field](const AttributesHolder& h) {
                             return AttributeValue(static_cast<const K&>(h).*field);
                         },
                         [field = field](AttributesHolder& h, const AttributeValue& v) {
                             K& knob = static_cast<K&>(h);
                             knob.*field = v.ToColourChecked();
                             knob.UpdateHasCentre();
                             knob.repaint();
                         },
                         {},
                         AttributeFlagNone});
        return t;
    }();
    return table;
}

} // namespace Tarvel::JuceTarvelLib
