/*
 * Configures and draws a fader cap with a mark at the parameter's zero. Init must run before
 * painting: it fixes the zero position and reads the colours, sizes and image keys that the paint
 * methods use. Paint measures the slider afresh, draws the zero bar, then puts an image or a set
 * of circles on top. The same thumb bounds serve the drag sensitivity, so drawing and dragging
 * share one measure of the cap's path.
 */
#include "WithBaltaroFader.h"

#include <algorithm>
#include <cmath>
#include <limits>

#include "CException.h"
#include "language/description/SShared.h"
#include "language/description/XMLUtils.h"
#include "core/graphics/TColour.h"
#include "core/graphics/TarvelImageManager.h"
#include "core/widgets/sliders/ISlider.h"
#include "core/widgets/sliders/SliderValueModel.h"
#include "core/widgets/sliders/features/FeatureSupport.h"

namespace Tarvel::JuceTarvelLib::Baltaro
{

using namespace DeclarativeUI;

namespace
{
using Base = BaltaroFaderBase;
using ColourField = juce::Colour Base::*;

// Every colour setting with the field it falls back to when absent (none: its current value).
// Read in this order, so that a state colour follows its base colour as read from the node.
struct ColourSetting
{
    const char* name;
    ColourField field;
    ColourField fallback;
};
// A node that gives just "inner-circle-border-color" gets that colour for the border's hover,
// active and disabled states too. The inner fill has no such link: "inner-circle-hover-color"
// keeps its own default whatever "inner-circle-color" says.
constexpr ColourSetting kColours[] = {
    {"inner-circle-color", &Base::mInnerCircleColour, nullptr},
    {"inner-circle-hover-color", &Base::mInnerCircleHoverColour, nullptr},
    {"inner-circle-active-color", &Base::mInnerCircleActiveColour, nullptr},
    {"inner-circle-disabled-color", &Base::mInnerCircleDisabledColour, nullptr},
    {"inner-circle-border-color", &Base::mInnerCircleBorderColour, nullptr},
    {"inner-circle-border-hover-color", &Base::mInnerCircleBorderHoverColour, &Base::mInnerCircleBorderColour},
    {"inner-circle-border-active-color", &Base::mInnerCircleBorderActiveColour, &Base::mInnerCircleBorderColour},
    {"inner-circle-border-disabled-color", &Base::mInnerCircleBorderDisabledColour, &Base::mInnerCircleBorderColour},
    {"outer-circle-color", &Base::mOuterCircleColour, nullptr},
    {"outer-circle-hover-color", &Base::mOuterCircleHoverColour, &Base::mOuterCircleColour},
    {"outer-circle-active-color", &Base::mOuterCircleActiveColour, &Base::mOuterCircleColour},
    {"outer-circle-disabled-color", &Base::mOuterCircleDisabledColour, &Base::mOuterCircleColour},
    {"outer-circle-border-color", &Base::mOuterCircleBorderColour, nullptr},
    {"outer-circle-border-hover-color", &Base::mOuterCircleBorderHoverColour, &Base::mOuterCircleBorderColour},
    {"outer-circle-border-active-color", &Base::mOuterCircleBorderActiveColour, &Base::mOuterCircleBorderColour},
    {"outer-circle-border-disabled-color", &Base::mOuterCircleBorderDisabledColour, &Base::mOuterCircleBorderColour},
};
// Kept apart from kColours because the active bar falls back to the inner circle's active colour,
// which must have been read by then.
constexpr ColourSetting kZeroBarColours[] = {
    {"zero-bar-color", &Base::mZeroBarColour, nullptr},
    {"zero-bar-active-color", &Base::mZeroBarActiveColour, &Base::mInnerCircleActiveColour},
};

// The four colours of one painted part, by state.
struct StateColours
{
    ColourField normal, hover, active, disabled;
};
constexpr StateColours kInnerFill{&Base::mInnerCircleColour, &Base::mInnerCircleHoverColour,
                                  &Base::mInnerCircleActiveColour, &Base::mInnerCircleDisabledColour};
constexpr StateColours kInnerBorder{&Base::mInnerCircleBorderColour, &Base::mInnerCircleBorderHoverColour,
                                    &Base::mInnerCircleBorderActiveColour, &Base::mInnerCircleBorderDisabledColour};
constexpr StateColours kOuterFill{&Base::mOuterCircleColour, &Base::mOuterCircleHoverColour,
                                  &Base::mOuterCircleActiveColour, &Base::mOuterCircleDisabledColour};
constexpr StateColours kOuterBorder{&Base::mOuterCircleBorderColour, &Base::mOuterCircleBorderHoverColour,
                                    &Base::mOuterCircleBorderActiveColour, &Base::mOuterCircleBorderDisabledColour};

// The normal colour is returned after the switch, so a value outside the four states also ends
// there.
juce::Colour ColourOf(const Base& base, const StateColours& colours, BaltaroFaderState state)
{
    switch (state)
    {
    case BaltaroFaderState::Disabled:
        return base.*colours.disabled;
    case BaltaroFaderState::Hover:
        return base.*colours.hover;
    case BaltaroFaderState::Active:
        return base.*colours.active;
    case BaltaroFaderState::Normal:
        break;
    }
    return base.*colours.normal;
}

// The image attributes, each registered on the slider under its own name.
struct ImageSetting
{
    const char* name;
    std::string Base::*field;
};
constexpr ImageSetting kImages[] = {
    {"image", &Base::mImage},
    {"image-hover", &Base::mImageHover},
    {"image-zero-db", &Base::mImageZeroDb},
};

// Greatest distance between the centres of cap and zero mark that still counts as resting at zero.
// Both come from float arithmetic, so an exact comparison could miss.
constexpr float kZeroTolerance = 0.01f;
constexpr float kCapImageRatio = 0.7692308f; // 1 / 1.3
// Diameter of the glow as a share of the outer circle's: an outer circle of 20 has a glow of 12.
constexpr float kGlowRatio = 0.6f;

// The caller passes its own __LINE__, so the exception names the place of the failure and not this
// helper.
[[noreturn]] void Throw(const std::string& message, unsigned line)
{
    throw CException(message, TARVEL_SOURCE_FILE_NAME, line);
}

template <class V>
void WithBaltaroFaderAddField(AttributeTable& t, const char* name, V Base::*field)
{
    // Descriptor defaults come from a default-constructed base, one instance per field type. They
    // don't reflect the fallbacks that Init applies between settings.
    static const Base defaults;
    SliderFeatures::AddFeatureField<WithBaltaroFader, V>(t, name, defaults.*field,
                                                         static_cast<V WithBaltaroFader::*>(field));
}
} // namespace

void WithBaltaroFader::AddAttributeDescriptors(AttributeTable& t)
{
    for (const ColourSetting& c : kColours)
        WithBaltaroFaderAddField(t, c.name, c.field);
    WithBaltaroFaderAddField(t, "inner-circle-size", &Base::mInnerCircleSize);
    WithBaltaroFaderAddField(t, "inner-circle-hover-size", &Base::mInnerCircleHoverSize);
    WithBaltaroFaderAddField(t, "outer-circle-width", &Base::mOuterCircleWidth);
    for (const ColourSetting& c : kZeroBarColours)
        WithBaltaroFaderAddField(t, c.name, c.field);
    WithBaltaroFaderAddField(t, "display-zero-bar", &Base::mDisplayZeroBar);
    WithBaltaroFaderAddField(t, "split-zero-bar", &Base::mSplitZeroBar);
    WithBaltaroFaderAddField(t, "zero-bar-width", &Base::mZeroBarWidth);
    // The images act on the component's image attribute of the same name; the drawing keeps
    // the keys read at creation.
    for (const ImageSetting& image : kImages)
    {
        const std::string name = image.name;
        // The lambdas hold their own copy of the name. Casting the holder by reference means that
        // one which is no SmartComponent raises std::bad_cast.
        t.Add(name, {AttributeType::String,
                     AttributeValue(),
                     [name](const AttributesHolder& h) {
                         return AttributeValue(dynamic_cast<const SmartComponent&>(h).GetStringAttribute(name));
                     },
                     [name](AttributesHolder& h, const AttributeValue& v) {
                         dynamic_cast<SmartComponent&>(h).SetImageAttribute(name, v.ToStringChecked(), true);
                     },
                     {},
                     AttributeFlagNone});
    }
}

// Reads the settings in dependency order: a setting that serves as another's fallback comes first.
// A mapping without zero or an image that can't be found throws, which leaves the settings read so
// far in place.
void WithBaltaroFader::Init(const rapidxml::xml_node<>& node, const std::string&, SShared& context)
{
    ISlider& slider = *GetSlider();
    const XmlNode* style = context.GetNodeStyle(&node);

    const MappingTools::PotardMappingHolder& mapping =
        slider.GetParameterController(slider.CurrentParamId()).GetMapping();
    // Written so that NaN bounds fail too.
    if (!(mapping.min <= 0.f && mapping.max >= 0.f))
        Throw("WithBaltaroFader: mapping attached to parameter doesn't cross 0.", __LINE__);
    // Normalized place of zero on the slider's path: on a linear mapping from -60 to 20 it is 60 /
    // 80 = 0.75. It is taken once here, and ComputeGeometry reuses it at each paint.
    mZeroPosition = mapping.ToNormalized(0.f);

    const auto readColours = [&](const auto& settings) {
        // Generic because the two tables are arrays of different sizes. The fallback is looked up
        // as its setting's turn comes, so it already holds the node's or style's value.
        for (const ColourSetting& c : settings)
            this->*c.field = TColour::GetColourAttributeOrDefault(
                c.name, &node, style, c.fallback != nullptr ? this->*c.fallback : this->*c.field, context);
    };
    readColours(kColours);
    const auto& constants = context.doubleConstants;
    const auto number = [&](const char* name, double current) {
        return GetDoubleAttribute(name, &node, style, current, constants, std::numeric_limits<double>::max());
    };
    mInnerCircleSize = static_cast<float>(number("inner-circle-size", mInnerCircleSize));
    // The default builds on the size read just above: a size of 0.5 gives a hover size of 0.9,
    // both being shares of the outer diameter. Swapping the two lines would derive it from the old
    // size.
    mInnerCircleHoverSize = static_cast<float>(number("inner-circle-hover-size", mInnerCircleSize * 1.8f));
    mOuterCircleWidth = TruncateToInt32(number("outer-circle-width", mOuterCircleWidth));
    readColours(kZeroBarColours);
    mDisplayZeroBar = GetBoolAttributeOrDefault("display-zero-bar", &node, style, mDisplayZeroBar, constants);
    mSplitZeroBar = GetBoolAttributeOrDefault("split-zero-bar", &node, style, mSplitZeroBar, constants);
    mZeroBarWidth = TruncateToInt32(number("zero-bar-width", mZeroBarWidth));

    TarvelImageManager& images = *TarvelImageManager::GetInstance();
    for (const ImageSetting& image : kImages)
    {
        const XmlAttribute* attribute = GetAttribute(image.name, &node, style);
        // An absent attribute leaves the field at its default key.
        if (attribute == nullptr)
            continue;
        // The text as written is kept for the error message, while the lookup uses the key with
        // its constants expanded.
        const std::string written(ValueOf(*attribute));
        const std::string key = context.ExpandConstants(written);
        // Each under its own name: one shared key would leave only the last image found.
        if (!slider.SetImageAttribute(image.name, key, true))
            Throw("Can't find image " + written, __LINE__);
        // Stored after the lookup has succeeded, so a key that can't be found never reaches the
        // drawing. NoImage is stored as well but is not reloaded.
        this->*image.field = key;
        if (key != SmartComponent::NoImage)
            images.ReloadImage(key);
    }
}

bool WithBaltaroFader::IsZeroState(const juce::Rectangle<float>& thumb, const juce::Rectangle<float>& zero)
{
    return std::abs(thumb.getCentreY() - zero.getCentreY()) <= kZeroTolerance;
}

BaltaroFaderGeometry WithBaltaroFader::ComputeGeometry() const
{
    ISlider& slider = *const_cast<WithBaltaroFader*>(this)->GetSlider();
    const float width = static_cast<float>(slider.getWidth());
    // A slider without a controller is drawn with its cap at value 0.
    const float value = slider.HasController() ? slider.GetSliderValue(slider.GetDisplayedParamId()) : 0.f;
    // The zero bar follows the slider's direction like the cap does.
    const float zero = slider.mReverse ? 1.f - mZeroPosition : mZeroPosition;
    BaltaroFaderGeometry geometry;
    // Both rectangles come from the same function and width, so cap and mark coincide when value
    // and zero do.
    geometry.thumb = slider.GetThumbBounds(value, width);
    geometry.zero = slider.GetThumbBounds(zero, width);
    geometry.atZero = IsZeroState(geometry.thumb, geometry.zero);
    geometry.scale = slider.GetHeightScale();
    // Line thickness grows with the slider's height scale: 1.5 at scale 1, 3 at scale 2.
    geometry.line = geometry.scale * 1.5f;
    return geometry;
}

// Distance the cap's centre covers between the values 0 and 1, along the slider's axis. The
// absolute value makes the direction irrelevant: centres at y 180 and y 20 give 160.
float WithBaltaroFader::GetCapTravel() const
{
    const ISlider& slider = *GetSlider();
    const float width = static_cast<float>(slider.getWidth());
    const juce::Point<float> low = slider.GetThumbBounds(0.f, width).getCentre();
    const juce::Point<float> high = slider.GetThumbBounds(1.f, width).getCentre();
    return slider.IsHorizontal() ? std::abs(high.x - low.x) : std::abs(high.y - low.y);
}

// Gives the value change per pixel that moves the cap as far as the pointer: with a travel of 160
// it is 1 / 160 = 0.00625, so dragging 160 pixels covers the full range.
float WithBaltaroFader::GetSensitivity(const juce::MouseEvent& e, int32_t)
{
    const ISlider& slider = *GetSlider();
    // Wheel drags, and fine tuning with Ctrl or the right button, are not meant to follow the
    // pointer one to one, so this feature offers no value for them.
    if (slider.mDragEventKind == ISlider::WheelDrag ||
        (slider.mFineTune && (e.mods.isCtrlDown() || e.mods.isRightButtonDown())))
        return SliderMath::NoSensitivityOpinion;
    const float travel = GetCapTravel();
    // A travel under one pixel, as on a slider with no size yet, would give a step above the full
    // range or a division by zero.
    return travel >= 1.f ? 1.f / travel : SliderMath::NoSensitivityOpinion;
}

// Disabled wins over hover, and hover over active. Active here means that the cap rests at zero,
// not that it is being dragged.
BaltaroFaderState WithBaltaroFader::GetColourState(bool atZero) const
{
    const ISlider& slider = *GetSlider();
    if (!slider.IsEnabledForEvents())
        return BaltaroFaderState::Disabled;
    // The pointer test is an optional callable; when it is empty the hover colours are not used.
    // The hover size and hover image depend on the slider's IsHovered instead.
    if (mIsPointerOver && mIsPointerOver(slider))
        return BaltaroFaderState::Hover;
    return atZero ? BaltaroFaderState::Active : BaltaroFaderState::Normal;
}

juce::Image WithBaltaroFader::GetCapImage(bool hovered, bool atZero) const
{
    const TarvelImageManager& images = *TarvelImageManager::GetInstance();
    const juce::Image& main = images.GetImage(mImage);
    // The main image decides whether the cap is an image at all: without it the null result makes
    // Paint draw circles, even if a hover or zero image is set.
    if (main.isNull())
        return {};
    // Hover comes before zero. A hovered cap at zero without a valid hover image therefore shows
    // the main image, not the zero one.
    const std::string* key = hovered ? &mImageHover : atZero ? &mImageZeroDb : nullptr;
    if (key != nullptr)
        if (const juce::Image& own = images.GetImage(*key); own.isValid())
            return own;
    return main;
}

void WithBaltaroFader::Paint(juce::Graphics& g)
{
    const BaltaroFaderGeometry geometry = ComputeGeometry();
    // Painted first, so that the cap lies over the bar.
    if (mDisplayZeroBar)
        PaintZeroBar(g, geometry);
    const juce::Image image = GetCapImage(GetSlider()->IsHovered(), geometry.atZero);
    if (image.isNull())
    {
        PaintCircles(g, geometry);
        return;
    }
    // Within the tolerance the image takes the zero rectangle itself, so it sits exactly on the
    // mark.
    const juce::Rectangle<float> r = geometry.atZero ? geometry.zero : geometry.thumb;
    const float iw = static_cast<float>(image.getWidth()), ih = static_cast<float>(image.getHeight());
    // The image width cancels out, leaving the thumb width divided by 1.3; the height follows in
    // the image's proportions. A thumb 26 wide shows a 40 by 80 image at about 20 by 40. The null
    // check above keeps iw from being 0.
    const float dw = (kCapImageRatio / iw) * (iw * r.getWidth());
    const float dh = (kCapImageRatio / iw) * (ih * r.getWidth());
    const float dx = r.getX() + r.getWidth() * 0.5f - dw * 0.5f;
    const float dy = r.getY() + r.getHeight() * 0.5f - dh * 0.5f;
    g.drawImage(image, static_cast<int>(dx), static_cast<int>(dy), static_cast<int>(dw), static_cast<int>(dh), 0, 0,
                image.getWidth(), image.getHeight(), false);
}

void WithBaltaroFader::PaintZeroBar(juce::Graphics& g, const BaltaroFaderGeometry& geometry) const
{
    const juce::Rectangle<float>& zero = geometry.zero;
    const float line = geometry.line;
    g.setColour(geometry.atZero ? mZeroBarActiveColour : mZeroBarColour);
    float w = 0.f, x = 0.f;
    // A positive setting is a width in unscaled units, centred on the mark. Zero or less means the
    // thumb's width less one line at either end: 30 wide with a line of 1.5 gives 27, starting 1.5
    // in.
    if (mZeroBarWidth > 0)
    {
        w = geometry.scale * static_cast<float>(mZeroBarWidth);
        x = zero.getX() + zero.getWidth() * 0.5f - w * 0.5f;
    }
    else
    {
        w = zero.getWidth() - 2.f * line;
        x = zero.getX() + line;
    }
    const float y = zero.getY() + zero.getHeight() * 0.5f - line * 0.5f;
    // Split, the bar leaves its middle third open: a width of 27 is filled from 0 to 9 and from 18
    // to 27.
    if (mSplitZeroBar)
    {
        const float third = w * 0.33333334f;
        g.fillRect(juce::Rectangle<float>(x, y, third, line));
        g.fillRect(juce::Rectangle<float>(x + (third + third), y, third, line));
    }
    else
        g.fillRect(juce::Rectangle<float>(x, y, w, line));
}

void WithBaltaroFader::PaintCircles(juce::Graphics& g, const BaltaroFaderGeometry& geometry)
{
    const ISlider& slider = *GetSlider();
    const BaltaroFaderState state = GetColourState(geometry.atZero);
    // CapLook gathers what DrawCap needs, so that the drawing depends on no other state of the
    // fader or slider.
    CapLook cap;
    cap.centre = geometry.thumb.getCentre();
    cap.line = geometry.line;
    // Without a set width the outer circle is the thumb's width less two lines, which leaves room
    // for the border, centred on the circle's edge: 30 with a line of 1.5 gives 27.
    cap.outer = mOuterCircleWidth > 0 ? geometry.scale * static_cast<float>(mOuterCircleWidth)
                                      : geometry.thumb.getWidth() - 2.f * geometry.line;
    // With an outer diameter of 20, a size of 0.5 gives 10 and a hover size of 0.9 gives 18.
    cap.inner = cap.outer * (slider.IsHovered() ? mInnerCircleHoverSize : mInnerCircleSize);
    cap.outerFill = ColourOf(*this, kOuterFill, state);
    cap.outerBorder = ColourOf(*this, kOuterBorder, state);
    cap.innerFill = ColourOf(*this, kInnerFill, state);
    cap.innerBorder = ColourOf(*this, kInnerBorder, state);
    // The cap is the same at each value but for its place: its circles and glow are drawn once
    // into an image and copied while the fader rests. Borders reach half a line out, edges one
    // pixel more.
    const float extent = std::max({std::abs(cap.outer), std::abs(cap.inner), std::abs(cap.outer) * kGlowRatio}) +
                         std::abs(cap.line) + 2.f;
    // No image can be sized from an infinite or NaN extent, so the cap is drawn directly.
    if (!std::isfinite(extent))
    {
        DrawCap(g, cap);
        return;
    }
    // The callback captures just the look. Anything new that DrawCap paints must go into CapLook
    // too, or the kept image could show an outdated cap. An outer circle of 27 with a line of 1.5
    // needs an extent of 27 + 1.5 + 2 = 30.5.
    mCap.Paint(g, juce::Rectangle<float>(extent, extent).withCentre(cap.centre), cap,
               [&cap](juce::Graphics& target) { DrawCap(target, cap); });
}

void WithBaltaroFader::DrawCap(juce::Graphics& g, const CapLook& cap)
{
    const auto circle = [&](float diameter) {
        return juce::Rectangle<float>(diameter, diameter).withCentre(cap.centre);
    };
    // JUCE rasterises a transparent fill or outline all the same: those are left out.
    const auto disc = [&](float diameter, juce::Colour fill, juce::Colour border) {
        if (!fill.isTransparent())
        {
            g.setColour(fill);
            g.fillEllipse(circle(diameter));
        }
        if (!border.isTransparent())
        {
            g.setColour(border);
            g.drawEllipse(circle(diameter), cap.line);
        }
    };
    // Painted from back to front: the inner disc would vanish under an opaque outer one if the
    // order were reversed.
    disc(cap.outer, cap.outerFill, cap.outerBorder);
    disc(cap.inner, cap.innerFill, cap.innerBorder);

    const float glow = cap.outer * kGlowRatio;
    const juce::Point<float> centre = cap.centre;
    // A radial gradient from half-opaque inner fill at the centre to fully clear at the glow's
    // edge; the second point sets the radius, half the glow's diameter. The casts pick JUCE's 0 to
    // 255 overload of withAlpha over the float one, which takes 0 to 1.
    g.setGradientFill(juce::ColourGradient(cap.innerFill.withAlpha(static_cast<uint8_t>(128)), centre,
                                           cap.innerFill.withAlpha(static_cast<uint8_t>(0)),
                                           {centre.x - glow * 0.5f, centre.y}, true));
    g.fillEllipse(circle(glow));
}

} // namespace Tarvel::JuceTarvelLib::Baltaro
