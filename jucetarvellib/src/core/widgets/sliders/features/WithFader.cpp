/*
 * Draws a slider's movable thumb and lets the mouse act on it. WithFader::Init reads the look and
 * registers slots that change it later. Paint asks the slider for the thumb's rectangle at the
 * displayed value, then draws an image or, without one, a shape, and arrows around it if wanted.
 * Hit testing, jumping to the mouse and the popup anchor use rectangles from the same
 * GetThumbBounds, so they follow what is drawn. WithGhost is separate and paints a span between
 * the value and a second one held by the slider.
 */
#include "WithFader.h"
#include "JuceText.h"

#include <algorithm>
#include <cfloat>
#include <climits>
#include <cmath>

#include "language/description/SShared.h"
#include "language/description/XMLUtils.h"
#include "FeatureSupport.h"
#include "core/graphics/TColour.h"
#include "core/graphics/TFont.h"
#include "core/graphics/TLookAndFeel.h"
#include "core/binding/MidiAssignable.h"
#include "core/widgets/sliders/ISlider.h"

namespace Tarvel::JuceTarvelLib
{

using namespace DeclarativeUI;

namespace
{
constexpr const char* kArrowsFontName = "fontawesome-webfont.ttf";
// Fully transparent black stands for no colour. A description that gives this very colour is
// treated as if it had set none.
const juce::Colour kNone{0x00000000u};

// Looks in the node and its style, and replaces constants in the text found. The fallback is
// returned as it is, without replacement.
std::string Expanded(const char* name, const XmlNode* node, const XmlNode* style, const SShared& context,
                     const std::string& fallback)
{
    const XmlAttribute* a = GetAttribute(name, node, style);
    return a != nullptr ? context.ExpandConstants(std::string(ValueOf(*a))) : fallback;
}

// The line is passed in because __LINE__ here would name this helper and not the place that
// failed. Being noreturn, it lets a function with a result end in a call to it.
[[noreturn]] void Throw(const std::string& message, unsigned line)
{
    throw CException(message, TARVEL_SOURCE_FILE_NAME, line);
}
} // namespace

// The default font is loaded up front because LoadArrows leaves before choosing one when arrows
// are off, while the attribute table can still turn them on later.
WithFader::WithFader()
    : mArrowsFont(TFont::GetInstance()->GetFont(kArrowsFontName))
{
}

void WithFader::AddAttributeDescriptors(AttributeTable& t)
{
    using W = WithFader;
    using SliderFeatures::AddFeatureField;
    // The image names are shown without a value binding: the images live in the image map.
    for (const char* image : {"fader-image", "fader-image-hover", "fader-image-disabled"})
        t.AddConstant(image, AttributeValue(std::string()));
    AddFeatureField(t, "fader-size", 0.f, &W::mFaderSize);
    AddFeatureField(t, "fader-moustache-box-external-size", 0.f, &W::mMoustacheBoxExternalSize);
    t.Add("fader-shape",
          {AttributeType::Int, AttributeValue(int32_t{FaderRectangle}),
           [](const AttributesHolder& h) { return AttributeValue(int32_t{dynamic_cast<const W&>(h).mShape}); },
           [](AttributesHolder& h, const AttributeValue& v) {
               const int32_t shape = v.ToIntChecked();
               // Numbers that match no shape become a rectangle, whereas unknown text makes
               // ParseFaderShape throw. mShape thus holds one of the three known values.
               dynamic_cast<W&>(h).mShape = shape == FaderCircle         ? FaderCircle
                                            : shape == FaderMoustacheBox ? FaderMoustacheBox
                                                                         : FaderRectangle;
           },
           [](const std::string& text, const std::string& owner) {
               return AttributeValue(int32_t{ParseFaderShape(text, owner)});
           },
           AttributeFlagNone});
    AddFeatureField(t, "fader-hover-size-ratio", 1.f, &W::mHoverSizeRatio);
    AddFeatureField(t, "fader-color", kNone, &W::mFaderColour);
    AddFeatureField(t, "fader-border-color", kNone, &W::mBorderColour);
    AddFeatureField(t, "fader-hover-border-color", kNone, &W::mHoverBorderColour);
    AddFeatureField(t, "fader-glow", false, &W::mGlow);
    AddFeatureField(t, "fader-glow-size", 17.f, &W::mGlowSize);
    AddFeatureField(t, "fader-border-thickness", 0.f, &W::mBorderThickness);
    AddFeatureField(t, "fader-hover-border-thickness", 0.f, &W::mHoverBorderThickness);
    AddFeatureField(t, "fader-corners-size", 0.f, &W::mCornersSize);
    AddFeatureField(t, "jump-to-mouse", true, &W::mJumpToMouse);
    AddFeatureField(t, "fader-with-text", false, &W::mWithText);
    AddFeatureField(t, "enable-hit-test", false, &W::mEnableHitTest);
    AddFeatureField(t, "fader-padding-width", int32_t{0}, &W::mPaddingWidth);
    AddFeatureField(t, "fader-padding-height", int32_t{0}, &W::mPaddingHeight);
    AddFeatureField(t, "fader-display-arrows", false, &W::mDisplayArrows);
    AddFeatureField(t, "fader-display-arrows-hover-only", false, &W::mArrowsOnHoverOnly);
    AddFeatureField(t, "fader-arrows-size", -1.f, &W::mArrowsSize);
    AddFeatureField(t, "fader-arrows-color", juce::Colour(0xFFFFFFFFu), &W::mArrowsColour);
    AddFeatureField(t, "fader-arrow-next-icon", std::string("\xEF\x81\xB7"), &W::mNextIcon);
    AddFeatureField(t, "fader-arrow-prev-icon", std::string("\xEF\x81\xB8"), &W::mPrevIcon);
    AddFeatureField(t, "fader-arrows-spacing", 0.f, &W::mArrowsSpacing);
    AddFeatureField(t, "fader-hit-box-expand", 0.f, &W::mHitBoxExpand);
}

// Matches the names exactly, including case. The name argument serves only for the error message.
FaderShape WithFader::ParseFaderShape(const std::string& text, const std::string& name)
{
    if (text == "rectangle")
        return FaderRectangle;
    if (text == "circle")
        return FaderCircle;
    if (text == "moustache-box")
        return FaderMoustacheBox;
    Throw(name + ": Fader shape " + text + " doesn't exist.", __LINE__);
}

// Used by Init and by the SetFaderImage slot. An empty path is accepted if a thumb size is known,
// and then changes no image. Init must have read mFaderSize before, since the test for a missing
// image depends on it.
void WithFader::LoadFaderImage(const std::string& name, const std::string& path)
{
    ISlider& slider = *GetSlider();
    if (!path.empty())
    {
        if (!slider.SetImageAttribute("fader-image", path, true))
            Throw("Fader image " + path + " doesn't exist.", __LINE__);
    }
    else if (mFaderSize == 0.f)
        Throw("Fader " + name + " needs a fader-image or a fader-size", __LINE__);
}

// Serves both the hover and the disabled image, with the attribute name as the key under which the
// slider keeps the image. An empty path means the variant isn't wanted; a variant without a main
// image is an error.
void WithFader::LoadFaderHoverImage(const std::string& name, const std::string& path, const std::string& attribute,
                                    const std::string& mainPath, const std::string&)
{
    if (path.empty())
        return;
    if (mainPath.empty())
        Throw("Fader " + name + " needs a fader-image to have a " + attribute, __LINE__);
    if (!GetSlider()->SetImageAttribute(attribute, path, true))
        Throw("Fader hover image " + path + " doesn't exists.", __LINE__);
}

// Returns no size: it checks that a variant has the same size as the main image and throws if not.
// A variant that isn't set passes.
void WithFader::GetImageSize(const std::string& path, const std::string& attribute, const std::string& mainAttribute,
                             int mainWidth, int mainHeight)
{
    ISlider& slider = *GetSlider();
    if (!slider.HasAttribute(attribute))
        return;
    int w = 0, h = 0;
    if (!slider.GetImageSizeFromAttribute(attribute, w, h))
        Throw("Can't get size of image: " + path, __LINE__);
    if (w != mainWidth || h != mainHeight)
        Throw("The sizes of images " + mainAttribute + " and " + attribute + " do not match", __LINE__);
}

// Reads the description into the fields. The order matters in places: the size comes before the
// images, the images before a size taken from them, and colours before those that fall back on
// them.
void WithFader::Init(const rapidxml::xml_node<>& node, const std::string& name, SShared& context)
{
    ISlider& slider = *GetSlider();
    const XmlNode* style = context.GetNodeStyle(&node);
    const auto& c = context.doubleConstants;
    const auto flag = [&](const char* a, bool d) { return GetBoolAttributeOrDefault(a, &node, style, d, c); };
    const auto num = [&](const char* a, float d) { return GetFloatAttribute(a, &node, style, d, c, FLT_MAX); };
    const auto colour = [&](const char* a, juce::Colour d) {
        return TColour::GetColourAttributeOrDefault(a, &node, style, d, context);
    };

    mImagePath = Expanded("fader-image", &node, style, context, "");
    const std::string hoverPath = Expanded("fader-image-hover", &node, style, context, "");
    const std::string disabledPath = Expanded("fader-image-disabled", &node, style, context, "");
    mFaderSize = num("fader-size", mFaderSize);
    mMoustacheBoxExternalSize = num("fader-moustache-box-external-size", mMoustacheBoxExternalSize);
    mShape = ParseFaderShape(Expanded("fader-shape", &node, style, context, "rectangle"), name);
    LoadFaderImage(name, mImagePath);
    LoadFaderHoverImage(name, hoverPath, "fader-image-hover", mImagePath, "fader-image");
    LoadFaderHoverImage(name, disabledPath, "fader-image-disabled", mImagePath, "fader-image");
    // Without a given size the image sets it, measured along the slider's travel: an image of 20
    // by 40 makes the thumb 20 on a horizontal slider and 40 on a vertical one. The variants must
    // match then, as one size serves for all three.
    if (mFaderSize == 0.f)
    {
        int w = 0, h = 0;
        if (!slider.GetImageSizeFromAttribute("fader-image", w, h))
            Throw("Can't get size of image: " + mImagePath, __LINE__);
        GetImageSize(hoverPath, "fader-image-hover", "fader-image", w, h);
        GetImageSize(disabledPath, "fader-image-disabled", "fader-image", w, h);
        mFaderSize = static_cast<float>(slider.IsHorizontal() ? w : h);
    }

    mFaderColour = colour("fader-color", mFaderColour);
    // Falls back on the normal colour just read, so without a hover colour of its own the thumb
    // doesn't change under the mouse.
    mFaderHoverColour = colour("fader-hover-color", mFaderColour);
    mJumpToMouse = flag("jump-to-mouse", mJumpToMouse);
    // -1 marks an absent attribute. A given size switches the glow on without the need for a
    // separate flag.
    const float glowSize = num("fader-glow-size", -1.f);
    if (glowSize != -1.f)
    {
        mGlow = true;
        mGlowSize = glowSize;
    }
    else
        mGlowSize = 17.f;
    // Read after the size, whose effect is now the default: an explicit false still turns the glow
    // off.
    mGlow = flag("fader-glow", mGlow);
    mHoverSizeRatio = num("fader-hover-size-ratio", mHoverSizeRatio);
    mCornersSize = num("fader-corners-size", mCornersSize);
    mWithText = flag("fader-with-text", false);
    mWithStaticText = flag("fader-with-static-text", false);
    mEnableHitTest = flag("enable-hit-test", false);
    mHitBoxExpand = num("fader-hit-box-expand", mHitBoxExpand);
    mBorderThickness = num("fader-border-thickness", mBorderThickness);
    mBorderColour = colour("fader-border-color", mBorderColour);
    mHoverBorderThickness = num("fader-hover-border-thickness", mHoverBorderThickness);
    mHoverBorderColour = colour("fader-hover-border-color", mHoverBorderColour);
    mShadowColour = colour("fader-shadow-color", mShadowColour);
    mShadowSize = num("fader-shadow-size", mShadowSize);
    mShadowX = num("fader-shadow-x", mShadowX);
    mShadowY = num("fader-shadow-y", mShadowY);
    // Negative padding is raised to 0, so it can't make the painted shape larger than the thumb's
    // rectangle.
    mPaddingWidth = std::max(GetIntAttribute("fader-padding-width", &node, style, 0, c, INT_MAX), 0);
    mPaddingHeight = std::max(GetIntAttribute("fader-padding-height", &node, style, 0, c, INT_MAX), 0);
    // Both texts would be drawn in the same rectangle, so a description must choose one.
    if (mWithText && mWithStaticText)
        Throw(name + ": cannot have both fader-display-text and fader-display-static-text.", __LINE__);
    // Without the attribute the release position follows from the automatic reset: Value if there
    // is none (-1), Middle otherwise. The slider must therefore have its mAutomaticResetMs before
    // this runs. Forcing the position during drags is an option just for descriptions that do give
    // the attribute.
    if (GetAttribute("drag-release-pos", &node, style) == nullptr)
        slider.mDragReleasePos = slider.mAutomaticResetMs == -1 ? DragReleasePos::Value : DragReleasePos::Middle;
    else
        mForceDragReleasePos = flag("fader-force-drag-release-pos", false);

    // Builds a slot for one colour field, given as a member pointer. A repaint follows only if
    // SetColourFromSlotText returns true. The slot name is kept as a bare pointer, which is fine
    // for the string literals passed below.
    const auto colourSlot = [this](juce::Colour WithFader::*member, const char* slot) {
        return [this, member, slot](const std::string& text) {
            if (SliderFeatures::SetColourFromSlotText(text, this->*member, slot))
                GetSlider()->repaint();
        };
    };
    slider.RegisterSlot<void(const std::string&)>("SetFaderColor",
                                                  colourSlot(&WithFader::mFaderColour, "SetFaderColor"));
    slider.RegisterSlot<void(const std::string&)>("SetFaderHoverColor",
                                                  colourSlot(&WithFader::mFaderHoverColour, "SetFaderHoverColor"));
    slider.RegisterSlot<void(const std::string&)>("SetFaderBorderColor",
                                                  colourSlot(&WithFader::mBorderColour, "SetFaderBorderColor"));
    slider.RegisterSlot<void(const std::string&)>(
        "SetFaderHoverBorderColor", colourSlot(&WithFader::mHoverBorderColour, "SetFaderHoverBorderColor"));
    // The name is captured by value because the slot runs long after the reference passed to Init
    // may have ended. The image slots throw on a bad path just as Init does.
    slider.RegisterSlot<void(const std::string&)>("SetFaderImage", [this, name](const std::string& path) {
        LoadFaderImage(name, path);
        GetSlider()->repaint();
    });
    slider.RegisterSlot<void(const std::string&)>("SetFaderImageHover", [this, name](const std::string& path) {
        LoadFaderHoverImage(name, path, "fader-image-hover", mImagePath, "fader-image");
        GetSlider()->repaint();
    });
    slider.RegisterSlot<void(const std::string&)>("SetFaderImageDisabled", [this, name](const std::string& path) {
        LoadFaderHoverImage(name, path, "fader-image-disabled", mImagePath, "fader-image");
        GetSlider()->repaint();
    });
    LoadArrows(node, context, style);
    mTooltipTracking = flag("fader-tooltip-tracking", false);
}

// Reads the arrow settings. The two icons are set before the early return, so they hold their
// defaults even when no arrows are wanted.
void WithFader::LoadArrows(const rapidxml::xml_node<>& node, SShared& context, const rapidxml::xml_node<>* style)
{
    const auto& c = context.doubleConstants;
    mDisplayArrows = GetBoolAttributeOrDefault("fader-display-arrows", &node, style, false, c);
    mArrowsOnHoverOnly = GetBoolAttributeOrDefault("fader-display-arrows-hover-only", &node, style, false, c);
    mNextIcon = "\xEF\x81\xB7"; // U+F077
    mPrevIcon = "\xEF\x81\xB8"; // U+F078
    // Either flag is enough to need the font and the measures; with neither, the remaining fields
    // keep their values.
    if (!mDisplayArrows && !mArrowsOnHoverOnly)
        return;
    mArrowsFont = TFont::GetInstance()->GetFont(Expanded("fader-arrows-font", &node, style, context, kArrowsFontName));
    mArrowsSize = GetFloatAttribute("fader-arrows-size", &node, style, mArrowsSize, c, FLT_MAX);
    mArrowsColour = TColour::GetColourAttributeOrDefault("fader-arrows-color", &node, style, mArrowsColour, context);
    mNextIcon = Expanded("fader-arrow-next-icon", &node, style, context, mNextIcon);
    mPrevIcon = Expanded("fader-arrow-prev-icon", &node, style, context, mPrevIcon);
    mArrowsSpacing = GetFloatAttribute("fader-arrows-spacing", &node, style, mArrowsSpacing, c, FLT_MAX);
}

// The value the thumb stands at: that of the displayed parameter, or 0 without a controller, so
// that painting works before one is attached.
float WithFader::ValueToPaint() const
{
    // The const GetSlider gives a const slider, but the queries below are made on a non-const one.
    // Nothing is changed through it here.
    ISlider& slider = *const_cast<WithFader*>(this)->GetSlider();
    return slider.HasController() ? slider.GetSliderValue(slider.GetDisplayedParamId()) : 0.f;
}

float WithFader::HeightRatio() const
{
    return GetSlider()->GetHeightScale();
}

// Dragging counts as hovering, so the thumb keeps its enlarged size when the mouse leaves the
// slider in the middle of a drag. A size of 20 with a ratio of 1.2 gives 24.
float WithFader::GetHoverSize() const
{
    const ISlider& slider = *GetSlider();
    return slider.IsHovered() || slider.mIsDragging ? mFaderSize * mHoverSizeRatio : mFaderSize;
}

// The expansion is added to the thickness before scaling: a size of 20 with 4 more at a scale of 2
// asks for 48. The hover ratio is left out, so the target doesn't change size when the mouse
// reaches it.
juce::Rectangle<float> WithFader::HitThumb() const
{
    return GetSlider()->GetThumbBounds(ValueToPaint(), HeightRatio() * (mHitBoxExpand + mFaderSize));
}

// Paints the thumb, then the arrows. The value and the hover state are read anew at each call, so
// a change shows after a repaint without anything else to update.
void WithFader::Paint(juce::Graphics& g)
{
    ISlider& slider = *GetSlider();
    const bool hovered = slider.IsHovered();
    // The hover image is asked for only if it was set; otherwise the main image stays in use under
    // the mouse.
    const juce::Image image = slider.GetImageAttribute(
        hovered && slider.HasAttribute("fader-image-hover") ? "fader-image-hover" : "fader-image");
    const juce::Image disabled = slider.GetImageAttribute("fader-image-disabled");
    const float r = slider.GetRenderScale();
    const juce::Rectangle<float> thumb = slider.GetThumbBounds(ValueToPaint(), r * GetHoverSize());
    juce::Colour fill = mFaderColour;
    // Over a zone that belongs to a feature the thumb keeps its normal colour, as the mouse isn't
    // aiming at it there.
    if (hovered && !slider.IsFeatureHoverZone() && mFaderHoverColour != kNone)
        fill = mFaderHoverColour;
    // A slider without parameters has nothing to ask for MIDI learn colours. The thumb is then not
    // drawn, though the arrows below can be.
    MidiAssignable* assignable = slider.GetParamCount() > 0 ? &slider.GetMidiAssignable(-1) : nullptr;
    if (assignable != nullptr)
    {
        // The first match wins: the disabled image, then the main or hover image, then a shape if
        // it has a colour. With a valid image the shape settings have no visible effect.
        if (!slider.IsEnabledForEvents() && disabled.isValid())
            DrawFaderImage(g, thumb, disabled, *assignable, false);
        else if (image.isValid())
            DrawFaderImage(g, thumb, image, *assignable, true);
        else if (fill != kNone)
            DrawFaderShape(g, thumb, fill, *assignable);
    }

    if (!(mDisplayArrows || (mArrowsOnHoverOnly && hovered)))
        return;
    g.setColour(mArrowsColour);
    // A copy, because its height is scaled for this paint and mArrowsFont must stay unscaled.
    juce::Font font = mArrowsFont;
    const float heightToPoints =
        font.getTypefacePtr() != nullptr ? font.getTypefacePtr()->getHeightToPointsFactor() : 1.f;
    // The arrow size is in points, while JUCE font heights differ from points by the typeface's
    // factor. At a render scale of 1, size 12 with a factor of 0.8 gives a height of 15. A factor
    // of 0 is replaced by 1 to avoid the division.
    font.setHeight(r * mArrowsSize / (heightToPoints > 0.f ? heightToPoints : 1.f));
    g.setFont(font);
    const int h = juce::roundToInt(font.getHeight());
    const float wn = font.getStringWidthFloat(Tarvel::ToJuceString(mNextIcon));
    const float wp = font.getStringWidthFloat(Tarvel::ToJuceString(mPrevIcon));
    const float pw = r * static_cast<float>(mPaddingWidth), ph = r * static_cast<float>(mPaddingHeight);
    const float sp = r * mArrowsSpacing;
    const auto draw = [&](const std::string& icon, int x, int y, int w) {
        g.drawText(Tarvel::ToJuceString(icon), x, y, w, h, juce::Justification::left, false);
    };
    // Arrows sit outside the visible thumb: padding moves them inwards, as the drawn shape is
    // smaller by it, and spacing moves them out. With the left edge at 100, a previous icon 10
    // wide, padding 4 and spacing 2 it starts at 92 and ends at 102, two pixels before the shape
    // at 104.
    if (slider.IsHorizontal())
    {
        const int y = juce::roundToInt(thumb.getY() + thumb.getHeight() / 2.f - font.getHeight() / 2.f);
        draw(mPrevIcon, juce::roundToInt(thumb.getX() - wp + pw - sp), y, juce::roundToInt(wp));
        draw(mNextIcon, juce::roundToInt(thumb.getRight() - pw + sp), y, juce::roundToInt(wn));
    }
    else
    {
        const int x = juce::roundToInt(thumb.getCentreX() - wn / 2.f);
        // On a vertical slider values grow upwards, so the previous arrow goes below the thumb and
        // the next one above it.
        draw(mPrevIcon, x, juce::roundToInt(thumb.getBottom() - ph + sp), juce::roundToInt(wn));
        draw(mNextIcon, x, juce::roundToInt(thumb.getY() - static_cast<float>(h) + ph - sp), juce::roundToInt(wn));
    }
}

void WithFader::DrawFaderImage(juce::Graphics& g, juce::Rectangle<float> thumb, const juce::Image& image,
                               MidiAssignable& assignable, bool normalImage)
{
    ISlider& slider = *GetSlider();
    // The image and the veil over it share one rectangle on whole pixels, so their edges coincide.
    const juce::Rectangle<int> box = thumb.toNearestInt();
    // JUCE draws images with the opacity of the current colour, so an opaque one is set to keep a
    // former translucent colour from fading the image.
    g.setColour(juce::Colours::white);
    g.drawImage(image, box.toFloat());
    // The last argument makes JUCE use the image's alpha as a mask for the current brush, so the
    // overlay tints the thumb's own outline and not its whole rectangle.
    if (assignable.PaintMidiLearnOverlay(g))
        g.drawImage(image, box.toFloat(), juce::RectanglePlacement::stretchToFit, true);
    // A disabled image already shows the state by itself, so the veil is laid only over the normal
    // or hover image.
    if (normalImage && !slider.IsEnabledForEvents() && slider.GetDisableColour() != UnsetColour)
    {
        g.setColour(slider.GetDisableColour());
        g.fillRect(box);
    }
}

// Draws in layers from back to front: shadow, glow, fill, border, disabled veil and text. Each
// covers the ones before, so changing the order changes the look. Most lengths scale by the height
// ratio k, padding and border by the render scale r.
void WithFader::DrawFaderShape(juce::Graphics& g, juce::Rectangle<float> thumb, juce::Colour colour,
                               MidiAssignable& assignable)
{
    ISlider& slider = *GetSlider();
    const float r = slider.GetRenderScale();
    const float k = HeightRatio();
    const float pw = r * static_cast<float>(mPaddingWidth), ph = r * static_cast<float>(mPaddingHeight);
    // Padding is taken from both sides and the size stops at 0: a width of 10 with padding 6 gives
    // 0 and not -2.
    const juce::Rectangle<float> box(thumb.getX() + pw, thumb.getY() + ph, std::max(0.f, thumb.getWidth() - 2.f * pw),
                                     std::max(0.f, thumb.getHeight() - 2.f * ph));
    const bool hoverLook = slider.IsHovered() && !slider.IsFeatureHoverZone();
    const juce::Colour border = hoverLook && mHoverBorderColour != kNone ? mHoverBorderColour : mBorderColour;
    // A hover thickness of 0 means not set and falls back on the normal one, just as an unset
    // hover border colour does.
    const float thickness = hoverLook && mHoverBorderThickness != 0.f ? mHoverBorderThickness : mBorderThickness;
    const float corner = k * mCornersSize;
    const bool shadow = mShadowSize > 0.f && mShadowColour.getAlpha() != 0;
    const juce::Point<float> centre = thumb.getCentre();
    juce::Path path;
    if (mShape == FaderCircle)
    {
        // The diameter comes from mFaderSize; the thumb's rectangle gives only the centre, so the
        // padding has no effect on a circle.
        const float d = k * mFaderSize;
        path.addEllipse(centre.x - d / 2.f, centre.y - d / 2.f, d, d);
        if (shadow)
        {
            const juce::Point<float> from(centre.x + k * mShadowX, centre.y + k * mShadowY);
            // The shadow is a radial gradient around the shifted centre that fades out at the
            // thumb's radius plus the shadow size: a diameter of 20 with a scaled size of 5
            // reaches 15. The fill can cover the whole slider because beyond that radius the
            // gradient is transparent.
            g.setGradientFill(juce::ColourGradient(mShadowColour, from, mShadowColour.withAlpha(uint8_t{0}),
                                                   from.translated(k * mShadowSize + d / 2.f, 0.f), true));
            g.fillRect(slider.getLocalBounds());
        }
    }
    else if (mShape == FaderMoustacheBox)
    {
        // The outer box takes its thickness from the external size and is centred again on the
        // thumb, so that both boxes share one middle.
        const juce::Rectangle<float> outer = slider.GetThumbBounds(ValueToPaint(), k * mMoustacheBoxExternalSize);
        const juce::Rectangle<float> outerBox(centre.x - outer.getWidth() / 2.f, centre.y - outer.getHeight() / 2.f,
                                              outer.getWidth(), outer.getHeight());
        // The inner box is the middle half of the thumb's width: for a width of 40 it starts 10 in
        // and is 20 wide.
        const juce::Rectangle<float> inner(thumb.getX() + thumb.getWidth() / 4.f, thumb.getY(),
                                           std::max(0.f, thumb.getWidth() / 2.f), thumb.getHeight());
        // Both boxes go into one path, so glow and fill treat them as a single shape and a
        // translucent colour isn't doubled where they overlap.
        for (const auto& rect : {outerBox, inner})
            if (corner > 0.f)
                path.addRoundedRectangle(rect, corner);
            else
                path.addRectangle(rect);
    }
    else
    {
        if (corner > 0.f)
            path.addRoundedRectangle(box, corner);
        else
            path.addRectangle(box);
        if (shadow)
        {
            // The size is cut to whole pixels, and JUCE expects a shadow radius above 0, so a
            // scaled size of 0.4 is drawn with a radius of 1.
            const juce::DropShadow drop(mShadowColour, std::max(1, static_cast<int>(mShadowSize * r)),
                                        {static_cast<int>(r * mShadowX), static_cast<int>(r * mShadowY)});
            if (corner > 0.f)
                drop.drawForPath(g, path);
            else
                drop.drawForRectangle(g, thumb.toNearestInt());
        }
    }
    // Drawn before the fill, which covers the part of the glow that falls inside the shape.
    if (mGlow)
        TLookAndFeel::GetInstance()->StrokePathWithGlow(g, path, 1.f, k * mGlowSize, colour);
    if (!path.isEmpty() && !g.getClipBounds().isEmpty())
    {
        // The MIDI learn colour is laid over the fill colour, not painted as a separate layer, so
        // it stays within the path.
        g.setColour(colour.overlaidWith(assignable.GetMidiLearnOverlayColour()));
        g.fillPath(path);
    }
    if (thickness > 0.f && mShape != FaderMoustacheBox)
    {
        // The lower limit keeps a very thin border from vanishing at small scales.
        const float width = std::max(r * thickness, 0.1f);
        g.setColour(border);
        if (mShape == FaderCircle)
        {
            // A stroke lies half on each side of its outline, so the ellipse shrinks by one stroke
            // width to stay within the circle: a diameter of 20 with a width of 2 is drawn at 18
            // and reaches 20.
            const float d = k * mFaderSize - width;
            g.drawEllipse(centre.x - d / 2.f, centre.y - d / 2.f, d, d, width);
        }
        else
        {
            const juce::Rectangle<float> inset(box.getX() + width / 2.f, box.getY() + width / 2.f,
                                               std::max(0.f, box.getWidth() - width),
                                               std::max(0.f, box.getHeight() - width));
            if (corner > 0.f)
                g.drawRoundedRectangle(inset, corner, width);
            else
                g.drawRect(inset, width);
        }
    }
    if (!slider.IsEnabledForEvents() && slider.GetDisableColour() != UnsetColour)
    {
        g.setColour(slider.GetDisableColour());
        // The veil must also cover the glow, which reaches beyond the box, or a disabled thumb
        // would keep a bright rim.
        g.fillRect(mGlow ? box.expanded(k * mGlowSize) : box);
    }
    if (mWithText || mWithStaticText)
    {
        // The value text is that of the parameter at index 0, whichever one is displayed; the
        // static text is the slider's own.
        const std::string text = mWithText ? slider.GetParamValueText(slider.GetParamIdFromIdx(0)) : slider.GetText();
        g.setFont(slider.GetTextDrawable().GetFont());
        g.setColour(slider.GetTextDrawable().GetColour());
        g.drawText(Tarvel::ToJuceString(text), box, juce::Justification::centred, true);
    }
}

// Without the option the whole slider takes the mouse. With it only the thumb does, including its
// expansion, so clicks beside it are not taken by this feature.
bool WithFader::HitTest(int x, int y)
{
    if (!mEnableHitTest)
        return true;
    ISlider& slider = *GetSlider();
    // With neither an image nor a colour no thumb is visible, so there is nothing to hit.
    if (!slider.HasAttribute("fader-image") && mFaderColour == kNone)
        return false;
    const juce::Rectangle<float> thumb = HitThumb();
    const float fx = static_cast<float>(x), fy = static_cast<float>(y);
    // Left and top edges belong to the thumb, right and bottom ones don't: a thumb from 10 to 30
    // is hit at 10 and missed at 30.
    return thumb.getX() <= fx && fx < thumb.getRight() && thumb.getY() <= fy && fy < thumb.getBottom();
}

// Does up to two things on a press: it may swap the slider's release position for the drag, and it
// may move the value to the mouse. It returns false on each path, even after it has moved the
// value.
bool WithFader::HandleMouseEvent(int32_t kind, const juce::MouseEvent& e, int32_t& paramId)
{
    ISlider& slider = *GetSlider();
    if (mForceDragReleasePos && !slider.IsFeatureHoverZone())
    {
        if (kind == ISlider::ButtonDown)
        {
            // The described release position is kept aside during the drag and put back on
            // release, so the forced one never outlasts the gesture.
            mSavedDragReleasePos = slider.mDragReleasePos;
            slider.mDragReleasePos = slider.mAutomaticResetMs == -1 ? DragReleasePos::Value : DragReleasePos::Middle;
        }
        else if (kind == ISlider::ButtonUp)
        {
            slider.mDragReleasePos = mSavedDragReleasePos;
            return false;
        }
    }
    if (kind == ISlider::EnterExit)
    {
        if (mFaderColour != mFaderHoverColour || mBorderColour != mHoverBorderColour)
            slider.repaint();
        return false;
    }
    if (kind != ISlider::ButtonDown || !mJumpToMouse || !slider.HasController())
        return false;
    // No jump while MIDI learn is capturing this parameter, nor for one that isn't active: a click
    // then has another meaning than setting the value.
    if (slider.IsMidiLearnCapturing(paramId) || paramId != slider.GetActiveParamId())
        return false;
    const juce::Rectangle<float> thumb = slider.GetThumbBounds(slider.GetSliderValue(slider.GetParamIdFromIdx(0)),
                                                               HeightRatio() * (mHitBoxExpand + mFaderSize));
    // A press on the thumb takes hold of it where it is. Without this test the value would jump to
    // the mouse at the start of each drag.
    if (thumb.contains(e.position))
        return false;
    // At least 1, so a slider that has no size yet doesn't cause a division by zero.
    const float w = static_cast<float>(std::max(slider.getWidth(), 1));
    const float h = static_cast<float>(std::max(slider.getHeight(), 1));
    // Vertical positions count from the top while values grow upwards, hence the flip: y = 30 in a
    // height of 120 gives 0.75.
    const float s = slider.IsHorizontal() ? e.position.x / w : 1.f - e.position.y / h;
    slider.ComputeAndApplyValue(std::clamp(s, 0.f, 1.f), paramId);
    return false;
}

// Has an opinion for one case only, a vertical slider whose parameter has discrete values. Fine
// dragging with Ctrl or the right button, and sliders that follow the mouse, are left to the other
// rules. At a height of 200 the result is 0.0025 per pixel.
float WithFader::GetSensitivity(const juce::MouseEvent& e, int32_t paramId)
{
    ISlider& slider = *GetSlider();
    if (e.mods.isCtrlDown() || e.mods.isRightButtonDown() || !slider.HasController() ||
        slider.GetParamNumValues(paramId) < 1 || !slider.IsVertical() || slider.mFollowMouse)
        return SliderMath::NoSensitivityOpinion;
    // A vertical discrete fader travels half its range over its height; no height yet: 1.
    return 0.5f / static_cast<float>(std::max(slider.getHeight(), 1));
}

// With tracking on, the popup is anchored at the middle of the thumb's right edge, less the
// padding so that it touches the visible shape. The size includes the hover ratio, as the popup
// shows while the thumb may be enlarged.
juce::Point<int> WithFader::GetPopupAnchor() const
{
    if (!mTooltipTracking)
        return SmartComponent::NoPopupAnchor;
    const ISlider& slider = *GetSlider();
    const juce::Rectangle<float> thumb =
        slider.GetThumbBounds(ValueToPaint(), static_cast<float>(juce::roundToInt(HeightRatio() * GetHoverSize())));
    return {juce::roundToInt(thumb.getRight() - slider.GetRenderScale() * static_cast<float>(mPaddingWidth)),
            juce::roundToInt(thumb.getCentreY())};
}

// ---- WithGhost ----

void WithGhost::AddAttributeDescriptors(AttributeTable& t)
{
    SliderFeatures::AddFeatureField(t, "ghost-color", juce::Colour(0x3FFFFFFFu), &WithGhost::mGhostColour);
}

void WithGhost::Init(const rapidxml::xml_node<>& node, const std::string&, SShared& context)
{
    mGhostColour =
        TColour::GetColourAttributeOrDefault("ghost-color", &node, context.GetNodeStyle(&node), mGhostColour, context);
}

void WithGhost::Paint(juce::Graphics& g)
{
    ISlider& slider = *GetSlider();
    const float ghost = slider.mGhostValue;
    // A negative ghost value means there is none to show.
    if (ghost < 0.f || !slider.HasController())
        return;
    const int32_t main = slider.GetParamIdFromIdx(0);
    const float v = slider.GetSliderValue(main);
    const juce::Colour overlay =
        slider.IsEnabledForEvents() ? slider.GetMidiAssignable(main).GetMidiLearnOverlayColour() : UnsetColour;
    // The span starts at the current value and its length is signed: a value of 0.7 with a ghost
    // at 0.4 gives -0.3, a span that runs back towards the start. Equal values give a length of 0.
    slider.PaintSpan(g, v, ghost - v, mGhostColour, overlay, false);
}

} // namespace Tarvel::JuceTarvelLib
