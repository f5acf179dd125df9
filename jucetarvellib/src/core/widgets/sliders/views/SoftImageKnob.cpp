/*
 * Builds two knob views on SoftKnob by overriding parts of its loading and painting. The image
 * knob stores its pictures as named image attributes while loading, settles the centre picture's
 * size in UpdateAfterChildrenLoading, and is then called back from SoftKnob::PaintDrawables for
 * the background and the centre. The sliding knob replaces PaintDrawables altogether and uses the
 * inherited PaintRingArc for its ring and thumb. Both loaders run SoftKnob's first, because they
 * rely on what it has set.
 */
#include "SoftImageKnob.h"

#include <cfloat>
#include <climits>

#include "CException.h"
#include "language/description/SShared.h"
#include "language/description/XMLUtils.h"
#include "core/graphics/IDrawable.h"
#include "core/graphics/TColour.h"
#include "core/widgets/sliders/SliderAttributeTable.h"

namespace Tarvel::JuceTarvelLib
{

using namespace DeclarativeUI;

namespace
{
// The final true makes drawImage use the picture as a mask: its alpha channel is filled with the
// tint and its own colours are ignored. Drawn over the same picture, this tints its shape and
// leaves transparent pixels alone.
void DrawTinted(juce::Graphics& g, const juce::Image& image, juce::Rectangle<int> area, juce::Colour tint)
{
    g.setColour(tint);
    g.drawImage(image, area.getX(), area.getY(), area.getWidth(), area.getHeight(), 0, 0, image.getWidth(),
                image.getHeight(), true);
}

void DrawOpaque(juce::Graphics& g, const juce::Image& image, juce::Rectangle<int> area)
{
    // drawImage uses the context's current opacity, so a translucent colour set by earlier
    // painting would otherwise fade the picture.
    g.setOpacity(1.f);
    g.drawImage(image, area.getX(), area.getY(), area.getWidth(), area.getHeight(), 0, 0, image.getWidth(),
                image.getHeight());
}
} // namespace

void SoftImageKnob::LoadViewAttributes(const rapidxml::xml_node<>& xml, SShared& context)
{
    SoftKnob::LoadViewAttributes(xml, context);
    const XmlNode* node = &xml;
    const XmlNode* style = context.GetNodeStyle(node);
    const std::string name = getName().toStdString();
    const auto text = [&](const char* attribute) -> std::optional<std::string> {
        const XmlAttribute* a = GetAttribute(attribute, node, style);
        if (!a)
            return std::nullopt;
        return context.ExpandConstants(std::string(ValueOf(*a)));
    };
    RegisterSlot<void(const std::string&)>("SetBgImageColor", [this](const std::string& value) {
        mBackgroundImageColour = ParseHexUInt(value);
        repaint();
    });
    RegisterSlot<void(const std::string&)>("SetSpanHoverImageColor", [this](const std::string& value) {
        mSpanHoverImageColour = ParseHexUInt(value);
        // The picture shows just while the pointer is on the ring, so in the other zones the new
        // colour can wait for the next paint.
        if (mHoverZone == KnobHoverZone::Ring)
            repaint();
    });
    mBackgroundImageColour =
        TColour::GetColourAttributeOrDefault("bg-image-color", node, style, mBackgroundImageColour, context);
    const std::string centre = text("center-image").value_or("");
    if (!centre.empty() && !SetImageAttribute("center-image", centre, true))
        THROW_TARVEL_EXCEPTION("Can't find center-image " + centre + " for component " + name);
    const auto hover = text("center-hover-image");
    // A hover picture that is missing or empty falls back to the centre picture, so the centre
    // looks the same on hover. Without a centre picture there is nothing to fall back on: the
    // hover name is passed on even when empty, and a failure throws.
    if ((hover && !hover->empty()) || centre.empty())
    {
        const std::string hoverName = hover.value_or("");
        if (!SetImageAttribute("center-hover-image", hoverName, true))
            THROW_TARVEL_EXCEPTION("Can't find center-hover-image " + hoverName + " for component " + name);
    }
    else
        SetImageAttribute("center-hover-image", centre, true);
    const std::string spanHover = text("span-hover-image").value_or("");
    if (!spanHover.empty() && !SetImageAttribute("span-hover-image", spanHover, true))
        THROW_TARVEL_EXCEPTION("Can't find span-hover-image " + spanHover + " for component " + name);
    const auto& c = context.doubleConstants;
    mCenterImageX = GetIntAttribute("center-image-x", node, style, 0, c, INT_MAX);
    mCenterImageY = GetIntAttribute("center-image-y", node, style, 0, c, INT_MAX);
    // -1 marks a size that wasn't given. It stays in the field until UpdateAfterChildrenLoading
    // replaces it, so the size is not usable for painting before then.
    mCenterImageW = GetIntAttribute("center-image-w", node, style, -1, c, INT_MAX);
    mCenterImageH = GetIntAttribute("center-image-h", node, style, -1, c, INT_MAX);
    mSpanHoverImageColour =
        TColour::GetColourAttributeOrDefault("span-hover-image-color", node, style, mSpanHoverImageColour, context);
}

void SoftImageKnob::UpdateAfterChildrenLoading()
{
    ISlider::UpdateAfterChildrenLoading();
    const juce::Image centre = GetImageAttribute("center-image");
    // Takes the picture's own size for each dimension left at -1, or 0 when there is no picture.
    // Width and height are settled separately, so giving one of them doesn't scale the other to
    // keep the proportions.
    if (mCenterImageW == -1)
        mCenterImageW = centre.isValid() ? centre.getWidth() : 0;
    if (mCenterImageH == -1)
        mCenterImageH = centre.isValid() ? centre.getHeight() : 0;
}

void SoftImageKnob::PaintBackgroundImage(juce::Graphics& g)
{
    const juce::Image background = GetImageAttribute("bg-image");
    if (background.isValid())
    {
        DrawOpaque(g, background, getLocalBounds());
        if (mBackgroundImageColour.getAlpha() > 0)
            DrawTinted(g, background, getLocalBounds(), mBackgroundImageColour);
    }
    const juce::Image spanHover = GetImageAttribute("span-hover-image");
    // The hover picture lies on top of the background picture but under the ring, because
    // SoftKnob::PaintDrawables calls this method before it paints anything else.
    if (mHoverZone != KnobHoverZone::Ring || !spanHover.isValid())
        return;
    // With no colour set the picture is drawn as it is. A visible colour replaces the picture's
    // own colours, and a colour that was set but is fully transparent hides the picture.
    if (mSpanHoverImageColour == UnsetColour)
        DrawOpaque(g, spanHover, getLocalBounds());
    else if (mSpanHoverImageColour.getAlpha() > 0)
        DrawTinted(g, spanHover, getLocalBounds(), mSpanHoverImageColour);
}

void SoftImageKnob::PaintCenter(juce::Graphics& g, bool highlighted, bool enabled)
{
    // A disabled knob gets no MIDI-learn tint, neither on the picture nor in the centre value.
    const juce::Colour overlay = enabled ? GetMidiLearnOverlay() : UnsetColour;
    const juce::Image image = GetImageAttribute(highlighted ? "center-hover-image" : "center-image");
    if (image.isValid())
    {
        // The offsets and sizes are given for height scale 1. After scaling, the area is rounded
        // outwards to whole pixels: at scale 1.5, x 3 and width 10 cover 4.5 to 19.5 and so become
        // 4 to 20.
        const float s = GetHeightScale();
        const auto area =
            juce::Rectangle<float>(static_cast<float>(mCenterImageX) * s, static_cast<float>(mCenterImageY) * s,
                                   static_cast<float>(mCenterImageW) * s, static_cast<float>(mCenterImageH) * s)
                .getSmallestIntegerContainer();
        DrawOpaque(g, image, area);
        if (overlay.getAlpha() > 0)
            DrawTinted(g, image, area, overlay);
    }
    // Text and value come after the picture so that they stay readable on top of it, and they are
    // painted even when there is no picture.
    PaintCenterText(g);
    PaintCenterValue(g, overlay);
}

void SoftImageKnob::mouseEnter(const juce::MouseEvent& e)
{
    SoftKnob::mouseEnter(e);
    // SoftKnob::mouseEnter skips its repaint when the centre and ring colours don't change on
    // hover. The centre picture can change even then, so the repaint here is unconditional.
    repaint();
}

void SoftImageKnob::mouseExit(const juce::MouseEvent& e)
{
    SoftKnob::mouseExit(e);
    repaint();
}

const AttributeTable& SoftImageKnob::GetAttributeDescriptors() const
{
    // Built once, on the first call, and shared by all knobs of this type, so it holds member
    // pointers and defaults but nothing of the instance that happened to build it. The defaults
    // match those used in LoadViewAttributes.
    static const AttributeTable table = [this] {
        AttributeTable t(SoftKnob::GetAttributeDescriptors(), "softimageknob");
        using SliderAttributeTable::AddField;
        using K = SoftImageKnob;
        AddField<K>(t, "bg-image-color", UnsetColour, &K::mBackgroundImageColour);
        AddField<K>(t, "span-hover-image-color", UnsetColour, &K::mSpanHoverImageColour);
        AddField<K>(t, "center-image-x", int32_t{0}, &K::mCenterImageX);
        AddField<K>(t, "center-image-y", int32_t{0}, &K::mCenterImageY);
        AddField<K>(t, "center-image-w", int32_t{-1}, &K::mCenterImageW);
        AddField<K>(t, "center-image-h", int32_t{-1}, &K::mCenterImageH);
        return t;
    }();
    return table;
}

// ---- SlidingKnob ----

void SlidingKnob::LoadViewAttributes(const rapidxml::xml_node<>& xml, SShared& context)
{
    // Must run before the check below, since it is what reads the bipolar attribute into mBipolar.
    SoftKnob::LoadViewAttributes(xml, context);
    const std::string name = getName().toStdString();
    if (mBipolar)
        THROW_TARVEL_EXCEPTION(name + ": SlidingKnob can't be bipolar.");
    const XmlNode* node = &xml;
    const XmlNode* style = context.GetNodeStyle(node);
    mThumbAngle = GetFloatAttribute("thumb-angle", node, style, mThumbAngle, context.doubleConstants, FLT_MAX);
    const XmlAttribute* position = GetAttribute("thumb-position", node, style);
    mThumbPosition = KnobGeometry::ParseThumbPosition(
        position ? context.ExpandConstants(std::string(ValueOf(*position))) : "standard", name);
}

// The thumb angle becomes a fraction of the whole sweep: 0.15707964 on a sweep of 2.6703539 to
// either side is about 0.029. The start depends on the thumb position rule as well as on the
// value.
std::pair<float, float> SlidingKnob::GetThumbArc(float v) const
{
    const float e = mThumbAngle / (mAngles.angle + mAngles.leftAngle);
    return {KnobGeometry::SlidingThumbStart(mThumbPosition, v, e), e};
}

// Draws the full ring, the thumb over it and then any MIDI-learn tint over both. This replaces
// SoftKnob's layers, so centre, border and hover colours don't appear. The thickness is the plain
// mRingThickness, though the radius still follows hovering through GetBaseRadius.
void SlidingKnob::PaintDrawables(juce::Graphics& g)
{
    const float v = GetSliderValue(CurrentParamId());
    PaintRingArc(g, 0.f, 1.f, GetBackground().GetColour(), 1.f, mRingThickness, true, 0.f, 0.f, true, nullptr, false);
    const auto [start, length] = GetThumbArc(v);
    PaintRingArc(g, start, length, GetForeground().GetColour(), 1.f, mRingThickness, true, 0.f, 0.f, true, nullptr,
                 false);
    const juce::Colour tint = GetMidiLearnOverlay();
    if (tint.getAlpha() > 0)
        PaintRingArc(g, 0.f, 1.f, tint, 1.f, mRingThickness, true, 0.f, 0.f, true, nullptr, false);
}

const AttributeTable& SlidingKnob::GetAttributeDescriptors() const
{
    static const AttributeTable table = [this] {
        AttributeTable t(SoftKnob::GetAttributeDescriptors(), "slidingknob");
        SliderAttributeTable::AddField<SlidingKnob>(t, "thumb-angle", 0.15707964f, &SlidingKnob::mThumbAngle);
        return t;
    }();
    return table;
}

} // namespace Tarvel::JuceTarvelLib
