/*
 * Two slider features that draw a range next to the main value. The first keeps a minimum and
 * maximum pair in an 8-byte data parameter, caches it for painting, and lets mouse gestures on the
 * main parameter edit it. Edits update the cache first and then the parameter, while outside
 * changes arrive through the parameter callback; a signal reports when a highlight appears or goes
 * away. The second extends the fader with a random spread around the value and a marker at the
 * randomised position, both driven by optional parameters. Indices below zero mean that the
 * optional parameter isn't configured.
 */
#include "WithHighlightedRegion.h"

#include <algorithm>
#include <cfloat>
#include <cmath>
#include <cstring>

#include "core/binding/IParameterData.h"
#include "core/binding/ParametersAttributes.h"
#include "language/description/SShared.h"
#include "language/description/XMLUtils.h"
#include "FeatureSupport.h"
#include "core/graphics/TColour.h"
#include "core/widgets/sliders/ISlider.h"

namespace Tarvel::JuceTarvelLib
{

using namespace DeclarativeUI;

namespace
{
[[noreturn]] void WithHighlightedRegionThrow(const std::string& message, unsigned line)
{
    throw CException(message, TARVEL_SOURCE_FILE_NAME, line);
}

// Builds the bits byte by byte, so the result doesn't depend on the host's byte order or on
// alignment. The bytes 00 00 00 3F give 0.5. The caller must provide four readable bytes.
float LittleEndianFloat(const uint8_t* bytes)
{
    const uint32_t bits = static_cast<uint32_t>(bytes[0]) | (static_cast<uint32_t>(bytes[1]) << 8) |
                          (static_cast<uint32_t>(bytes[2]) << 16) | (static_cast<uint32_t>(bytes[3]) << 24);
    float value = 0.f;
    std::memcpy(&value, &bits, sizeof value);
    return value;
}

// Inverse of LittleEndianFloat: appends exactly four bytes, lowest first, so two calls make the
// 8-byte block that ReadRegion accepts.
void PutLittleEndianFloat(float value, std::string& out)
{
    uint32_t bits = 0;
    std::memcpy(&bits, &value, sizeof bits);
    for (int i = 0; i < 4; ++i)
        out.push_back(static_cast<char>((bits >> (8 * i)) & 0xFF));
}
} // namespace

void WithHighlightedRegion::AddAttributeDescriptors(AttributeTable& t)
{
    using W = WithHighlightedRegion;
    SliderFeatures::AddFeatureField(t, "highlight-color", juce::Colour(0xFFFFFF00u), &W::mHighlightColour);
    SliderFeatures::AddFeatureField(t, "highlight-edit-range", true, &W::mEditRange);
    SliderFeatures::AddFeatureField(t, "highlight-display-extremities", true, &W::mDisplayExtremities);
}

void WithHighlightedRegion::Init(const rapidxml::xml_node<>& node, const std::string& name, SShared& context,
                                 const ParametersAttributes& params)
{
    ISlider& slider = *GetSlider();
    const XmlNode* style = context.GetNodeStyle(&node);
    const auto& c = context.doubleConstants;
    mHighlightColour = TColour::GetColourAttributeOrDefault("highlight-color", &node, style, mHighlightColour, context);
    mEditRange = GetBoolAttributeOrDefault("highlight-edit-range", &node, style, true, c);
    mDisplayExtremities = GetBoolAttributeOrDefault("highlight-display-extremities", &node, style, true, c);
    // The region parameter is the only mandatory one. The three looked up further down may be
    // absent, and the state tests below handle a negative index.
    mRegionIndex = SliderFeatures::FindParamTitle(params, "highlighted-region");
    if (mRegionIndex < 0)
        WithHighlightedRegionThrow(
            "WithHighlightedRegion: Can't find highlighted-region parameter for component " + name, __LINE__);
    // The parameter's type and size can be checked only once a controller is there, so without one
    // Init accepts the configuration as it is.
    if (slider.HasController())
    {
        IParameterController& region = slider.GetParameterController(slider.GetParamIdFromIdx(mRegionIndex));
        if (!IsDataParameter(region) || GetParameterData(region).size() != 8)
            WithHighlightedRegionThrow(
                "WithHighlightedRegion: highlighted-region parameter must be a data of size 8. (min value & max "
                "value)" +
                    name,
                __LINE__);
    }
    mOnIndex = SliderFeatures::FindParamTitle(params, "highlight-on");
    mEditIndex = SliderFeatures::FindParamTitle(params, "highlight-edit");
    mHoverIndex = SliderFeatures::FindParamTitle(params, "highlight-hover");
    // The slider receives the address of a member here and a lambda holding this below, so this
    // feature must stay at the same address for as long as the slider can use them.
    slider.RegisterSignal("HasHighlight", &mHasHighlightSignal);
    slider.RegisterSlot<void()>("RemoveHighlight", [this] { RemoveRegion(); });
}

// The minimum is in bytes 0 to 3 and the maximum in bytes 4 to 7. The order of the two values
// isn't checked.
std::optional<std::pair<float, float>> WithHighlightedRegion::ReadRegion(std::span<const uint8_t> block)
{
    // Checked on every read: the parameter may change size after the slider was built.
    if (block.size() != 8)
        return std::nullopt;
    return std::pair{LittleEndianFloat(block.data()), LittleEndianFloat(block.data() + 4)};
}

float WithHighlightedRegion::EntryValue(int32_t index)
{
    ISlider& slider = *GetSlider();
    return slider.GetSliderValue(slider.GetParamIdFromIdx(index));
}

// Without a highlight-on parameter the region is always shown. With one, either it or the hover
// parameter must be above 0.5.
bool WithHighlightedRegion::IsShown()
{
    return mOnIndex < 0 || EntryValue(mOnIndex) > 0.5f || (mHoverIndex >= 0 && EntryValue(mHoverIndex) > 0.5f);
}

// Editing is opt-in: without a highlight-edit parameter the region can be shown but not edited.
bool WithHighlightedRegion::IsEditable()
{
    return IsShown() && mEditIndex >= 0 && EntryValue(mEditIndex) > 0.5f;
}

bool WithHighlightedRegion::IsHoveredRegion()
{
    return mHoverIndex >= 0 && EntryValue(mHoverIndex) != 0.f;
}

int32_t WithHighlightedRegion::GetRegionParamId()
{
    return GetSlider()->GetParamIdFromIdx(mRegionIndex);
}

// An unchanged pair is neither written nor repainted. The cache is updated before the parameter,
// so if the write comes back through OnParamValueChanged, the pair found there already matches.
void WithHighlightedRegion::SetRegion(float min, float max)
{
    if (min == mRegionMin && max == mRegionMax)
        return;
    mRegionMin = min;
    mRegionMax = max;
    std::string bytes;
    PutLittleEndianFloat(min, bytes);
    PutLittleEndianFloat(max, bytes);
    GetSlider()->SetParamTextValue(GetRegionParamId(), bytes, true);
    GetSlider()->repaint();
}

void WithHighlightedRegion::CreateDefaultRegion()
{
    if (HasRegion())
        return;
    ISlider& slider = *GetSlider();
    const float v = slider.GetSliderValue(slider.GetParamIdFromIdx(0));
    const float max = std::min(v + 0.25f, 1.f);
    SetRegion(max >= 1.f ? std::min(v, 0.95f) : v, max);
}

// The pair -1, -1 stands for no region, as it does in OnParamValueChanged when the block can't be
// read.
void WithHighlightedRegion::RemoveRegion()
{
    SetRegion(-1.f, -1.f);
}

// Emits only on a transition, so listeners don't get repeated values. It has to be called after
// any change to the region or to the parameters behind the edit and hover states.
void WithHighlightedRegion::UpdateHasHighlight()
{
    const bool has = (IsEditable() || IsHoveredRegion()) && HasRegion();
    if (has != mHasHighlight)
    {
        mHasHighlight = has;
        mHasHighlightSignal(has ? 1 : 0);
    }
}

void WithHighlightedRegion::OnParamValueChanged(int32_t paramId)
{
    ISlider& slider = *GetSlider();
    if (!slider.HasController())
        return;
    // Absent parameters map to INT32_MIN, so that a change of an ordinary parameter isn't taken
    // for theirs.
    const auto idOf = [&](int32_t index) { return index < 0 ? INT32_MIN : slider.GetParamIdFromIdx(index); };
    if (paramId == GetRegionParamId())
    {
        const auto region =
            ReadRegion(GetParameterData(slider.GetParameterController(paramId))).value_or(std::pair{-1.f, -1.f});
        // The cache already matches, for example after SetRegion stored the pair. No repaint is
        // needed, but SetRegion doesn't update the signal itself, so that still happens here.
        if (region.first == mRegionMin && region.second == mRegionMax)
        {
            UpdateHasHighlight();
            return;
        }
        mRegionMin = region.first;
        mRegionMax = region.second;
    }
    else if (paramId != idOf(mOnIndex) && paramId != idOf(mEditIndex) && paramId != idOf(mHoverIndex))
        return;
    slider.repaint();
    UpdateHasHighlight();
}

void WithHighlightedRegion::Paint(juce::Graphics& g)
{
    if (!GetSlider()->HasController() || !IsShown() || !HasRegion())
        return;
    // The view paints the region; the extremities and hover flags tell it how.
    GetSlider()->PaintHighlightedRegion(g, mRegionMin, mRegionMax, mHighlightColour, UnsetColour,
                                        IsEditable() && mDisplayExtremities, IsHoveredRegion());
}

// Takes over gestures aimed at the main parameter while it is the active one and an editable
// region exists. True means the event was used here; false leaves it to the caller, possibly with
// paramId changed.
bool WithHighlightedRegion::HandleMouseEvent(int32_t kind, const juce::MouseEvent& e, int32_t& paramId)
{
    ISlider& slider = *GetSlider();
    if (!slider.HasController() || !IsEditable() || !mEditRange || paramId != slider.GetParamIdFromIdx(0) ||
        paramId != slider.GetActiveParamId() || !HasRegion())
        return false;
    // Shift or the right button selects the minimum, otherwise the maximum. This is read again on
    // each event, so the edge can change in the middle of a drag.
    const bool editMin = e.mods.isShiftDown() || e.mods.isRightButtonDown();
    const int32_t region = GetRegionParamId();
    switch (kind)
    {
    case ISlider::ButtonDown:
        slider.BeginDrag(e, region, editMin ? mRegionMin : mRegionMax);
        mEditingMin = editMin;
        return true;
    case ISlider::Drag:
    case ISlider::WheelDrag:
    {
        // The last argument is true when the edge differs from that of the previous event, as the
        // drag then continues from another value.
        const float w =
            slider.MouseDrag(e, region, editMin ? mRegionMin : mRegionMax, 0.004f, false, editMin != mEditingMin);
        float min = mRegionMin, max = mRegionMax;
        if (editMin)
        {
            min = w;
            // Keeps the edges at least 0.05 apart by pushing the maximum ahead. Dragging the
            // minimum to 0.4 with the maximum at 0.42 moves the latter to 0.45; at 0.98 the pair
            // stops at 0.95 and 1.
            if (min > max - 0.05f)
            {
                max = std::min(min + 0.05f, 1.f);
                if (max >= 1.f)
                    min = 0.95f;
            }
        }
        else
        {
            max = w;
            // The mirror case: the maximum pushes the minimum down. Dragging it to 0.02 gives 0 to
            // 0.05.
            if (min > max - 0.05f)
            {
                min = std::max(max - 0.05f, 0.f);
                if (min <= 0.f)
                    max = 0.05f;
            }
        }
        SetRegion(min, max);
        mEditingMin = editMin;
        return true;
    }
    case ISlider::DoubleClick:
    {
        const float v = slider.GetSliderValue(paramId);
        const float max = std::min(v + 0.25f, 1.f);
        SetRegion(max >= 1.f ? 0.95f : v, max);
        return true;
    }
    default:
        // Other kinds aren't consumed, but the caller's paramId is redirected to the region
        // parameter, so whatever it does next applies to the region instead of the main value.
        paramId = region;
        return false;
    }
}

// ---- WithFaderRandom ----

void WithFaderRandom::Init(const rapidxml::xml_node<>& node, const std::string& name, SShared& context,
                           const ParametersAttributes& params)
{
    // The base class goes first because mFaderColour is read below as the base of the marker's
    // default colour.
    WithFader::Init(node, name, context);
    ISlider& slider = *GetSlider();
    const XmlNode* style = context.GetNodeStyle(&node);
    const auto& c = context.doubleConstants;
    mAmountIndex = SliderFeatures::FindParamTitle(params, "rand-amount");
    mDeviationIndex = SliderFeatures::FindParamTitle(params, "deviation");
    mLockIndex = SliderFeatures::FindParamTitle(params, "rand-lock");
    mRangeColour = TColour::GetColourAttributeOrDefault("rand-color", &node, style, mRangeColour, context);
    mMarkerColour = TColour::GetColourAttributeOrDefault("rand-fader-color", &node, style,
                                                         mFaderColour.withAlpha(uint8_t{76}), context);
    mAmount = GetFloatAttribute("rand-default-value", &node, style, mAmount, c, FLT_MAX);
    mTriangle = GetBoolAttributeOrDefault("triangle-random", &node, style, false, c);
    mShowRangeBackground = GetBoolAttributeOrDefault("show-random-background", &node, style, true, c);
    mScaleByAmount = GetBoolAttributeOrDefault("scaled-rand-amount", &node, style, true, c);
    slider.RegisterSlot<void(int)>("ShowRandomBackground", [this](int v) {
        mShowRangeBackground = v > 0;
        GetSlider()->repaint();
    });
}

void WithFaderRandom::OnParamValueChanged(int32_t paramId)
{
    ISlider& slider = *GetSlider();
    if (!slider.HasController())
        return;
    const auto is = [&](int32_t index) { return index >= 0 && paramId == slider.GetParamIdFromIdx(index); };
    const float shown = slider.GetSliderValue(paramId);
    if (is(mAmountIndex))
        mAmount = shown;
    else if (is(mDeviationIndex))
        mDeviation = 2.f * shown - 1.f;
    else if (is(mLockIndex))
        mLocked = shown > 0.5f;
    else
        return;
    slider.repaint();
}

// Offsets v by the deviation and clamps the result to 0..1. In the plain mode with scaling, v =
// 0.5, amount 0.2 and deviation -1 give 0.3, the lower end of the range that Paint draws.
float WithFaderRandom::ComputeRandomPosition(float v) const
{
    float e = mDeviation;
    if (mTriangle)
    {
        // Treats the deviation as a cumulative probability g and inverts a triangular distribution
        // from left to right with its peak at offset 0. For v = 0.5 and amount 0.4 the limits are
        // -0.2 and 0.2; deviation 0 gives g = 0.5 and offset 0, deviation 1 gives 0.2. The max
        // calls keep rounding from passing a negative number to sqrt.
        const float g = (mDeviation + 1.f) / 2.f;
        const float left = -mAmount * v, right = mAmount * (1.f - v);
        e = g >= v ? right - std::sqrt(std::max(0.f, (1.f - g) * mAmount * right))
                   : left + std::sqrt(std::max(0.f, g * mAmount * -left));
    }
    if (mScaleByAmount)
        e *= mAmount;
    return std::clamp(v + e, 0.f, 1.f);
}

void WithFaderRandom::Paint(juce::Graphics& g)
{
    ISlider& slider = *GetSlider();
    if (mRangeColour != juce::Colour(0x00000000u) && mAmount > 0.f && !mLocked && slider.HasController())
    {
        const float v = slider.GetSliderValue(slider.CurrentParamId());
        const float size = mFaderSize * slider.GetHeightScale();
        if (mShowRangeBackground)
        {
            const auto a = slider.GetThumbBounds(std::clamp(v - mAmount, 0.f, 1.f), size);
            const auto b = slider.GetThumbBounds(std::clamp(v + mAmount, 0.f, 1.f), size);
            g.setColour(mRangeColour);
            // Reaches from the top of the upper thumb to the bottom of the lower one, which relies
            // on larger values having smaller y coordinates.
            g.fillRect(juce::Rectangle<float>(a.getX(), b.getY(), a.getWidth(), a.getBottom() - b.getY()));
        }
        float pos = ComputeRandomPosition(v);
        const int32_t n = slider.GetParamNumValues(slider.GetActiveParamId());
        // Snaps the marker to the steps of a discrete parameter. With 4 values, 0.5 becomes step 2
        // and is drawn at 2/3; position 1 would give step 4 and is clamped to 3. A single value is
        // handled apart to avoid dividing by zero.
        if (n > 0)
            pos = n > 1 ? static_cast<float>(std::clamp(static_cast<int32_t>(static_cast<float>(n) * pos), 0, n - 1)) /
                              static_cast<float>(n - 1)
                        : 0.f;
        const auto r1 = slider.GetThumbBounds(pos, size);
        const auto r2 = slider.GetThumbBounds(pos, 2.f);
        g.setColour(mMarkerColour);
        g.fillRect(r2.withCentre(r1.getCentre()));
    }
    // The fader is painted last, so it lies over the range and the marker, and it is drawn even
    // when the random part is skipped.
    WithFader::Paint(g);
}

} // namespace Tarvel::JuceTarvelLib
