/*
 * Draws a second value on a slider, read from the parameter titled "feedback" and shown as a
 * marker, a span or the range of its recent samples. Init reads the options, checks the data
 * window against the parameter and registers slots, so it must run before values arrive. Parameter
 * changes then enter OnParamValueChanged, which appends samples to mHistory, reduces them to
 * mRange through ComputeRange and asks for a repaint; Paint later draws from mRange. A parameter
 * titled "assigned" can switch the display on and off. In mRange a value of -1 means that nothing
 * has been computed yet, and hiding the feedback with a history returns it to that state.
 */
#include "WithFeedback.h"

#include <algorithm>
#include <cfloat>
#include <cstring>
#include <limits>

#include "core/binding/IParameterData.h"
#include "core/binding/ParametersAttributes.h"
#include "language/description/SShared.h"
#include "language/description/XMLUtils.h"
#include "FeatureSupport.h"
#include "core/graphics/TColour.h"

namespace Tarvel::JuceTarvelLib
{

using namespace DeclarativeUI;

void WithFeedback::AddAttributeDescriptors(AttributeTable& t)
{
    using W = WithFeedback;
    using SliderFeatures::AddFeatureField;
    AddFeatureField(t, "feedback-hide-main-param", false, &W::mHideMainValue);
    AddFeatureField(t, "feedback-color", juce::Colour(0xFFFF0000u), &W::mFeedbackColour);
    AddFeatureField(t, "feedback-reverse", false, &W::mFeedbackReverse);
    AddFeatureField(t, "feedback-display-span", false, &W::mDisplaySpan);
    AddFeatureField(t, "feedback-history-size", uint64_t{0}, &W::mHistorySize);
    AddFeatureField(t, "feedback-smooth-window", uint32_t{0}, &W::mSmoothWindow);
    // An enum needs its own descriptor, since it travels through the table as an int32. The setter
    // maps each number other than FeedbackByte to FeedbackFloat, while text goes through
    // ParseFeedbackDataType and throws when unknown. The reference casts throw std::bad_cast if
    // the holder is not a WithFeedback.
    t.Add("feedback-data-type",
          {AttributeType::Int, AttributeValue(int32_t{FeedbackFloat}),
           [](const AttributesHolder& h) { return AttributeValue(int32_t{dynamic_cast<const W&>(h).mDataType}); },
           [](AttributesHolder& h, const AttributeValue& v) {
               dynamic_cast<W&>(h).mDataType = v.ToIntChecked() == FeedbackByte ? FeedbackByte : FeedbackFloat;
           },
           [](const std::string& text, const std::string& owner) {
               return AttributeValue(int32_t{ParseFeedbackDataType(text, owner)});
           },
           AttributeFlagNone});
    AddFeatureField(t, "feedback-data-offset", uint64_t{0}, &W::mDataOffset);
    AddFeatureField(t, "feedback-data-size", uint64_t{0}, &W::mDataSize);
    AddFeatureField(t, "feedback-over-modulation", false, &W::mOverModulation);
    AddFeatureField(t, "use-assign-param-as-data", false, &W::mUseAssignParamAsData);
    AddFeatureField(t, "hide-slider-if-not-assigned", false, &W::mHideSliderIfNotAssigned);
}

// Matching is exact and case-sensitive; any other text throws, with the owner's name in the
// message.
FeedbackDataType WithFeedback::ParseFeedbackDataType(const std::string& text, const std::string& name)
{
    if (text == "float")
        return FeedbackFloat;
    if (text == "byte")
        return FeedbackByte;
    THROW_TARVEL_EXCEPTION(name + ": feedback-data-type unknown: " + text);
}

// The feature must already be attached to its slider, because GetSlider() is dereferenced here.
// Throws on an unknown data type or a data window that does not fit.
void WithFeedback::Init(const rapidxml::xml_node<>& node, const std::string& name, SShared& context,
                        const ParametersAttributes& params)
{
    const XmlNode* style = context.GetNodeStyle(&node);
    const auto& c = context.doubleConstants;
    const auto flag = [&](const char* a) { return GetBoolAttributeOrDefault(a, &node, style, false, c); };
    const auto u64 = [&](const char* a) {
        return GetUInt64Attribute(a, &node, style, 0, c, std::numeric_limits<uint64_t>::max());
    };
    // The current colour is passed as the default, so a node without the attribute keeps it.
    mFeedbackColour = TColour::GetColourAttributeOrDefault("feedback-color", &node, style, mFeedbackColour, context);
    mOverModulation = flag("feedback-over-modulation");
    mFeedbackReverse = flag("feedback-reverse");
    mHideMainValue = flag("feedback-hide-main-param");
    mDisplaySpan = flag("feedback-display-span");
    mSmoothSpan = flag("feedback-smooth-span");
    mSmoothWindow = static_cast<uint32_t>(
        GetUInt64Attribute("feedback-smooth-window", &node, style, 0, c, std::numeric_limits<uint32_t>::max()));
    std::string type = "float";
    if (const XmlAttribute* a = GetAttribute("feedback-data-type", &node, style))
        type = context.ExpandConstants(std::string(ValueOf(*a)));
    mDataType = ParseFeedbackDataType(type, name);
    mBaseDataOffset = mDataOffset = u64("feedback-data-offset");
    mDataSize = u64("feedback-data-size");
    mUseAssignParamAsData = flag("use-assign-param-as-data");
    mHideSliderIfNotAssigned = flag("hide-slider-if-not-assigned");
    mHistorySize = u64("feedback-history-size");

    // Samples are 4-byte floats, so a size of 10 is refused. Zero passes: it stands for everything
    // after the offset.
    if (mDataType == FeedbackFloat && mDataSize % 4 != 0)
        THROW_TARVEL_EXCEPTION(name + ": feedback-data-size must be a multiple of 4 for float data-type. Got " +
                               std::to_string(mDataSize) + " bytes.");
    // A negative index marks a title that is not among the parameters; the later code tests for
    // that before using it.
    mFeedbackIndex = SliderFeatures::FindParamTitle(params, "feedback");
    mAssignedIndex = SliderFeatures::FindParamTitle(params, "assigned");
    ISlider& slider = *GetSlider();
    // The window can only be checked when a controller exists and the parameter carries a data
    // block. For example, with 16 bytes, offset 12 and size 8, only 4 bytes remain and Init
    // throws.
    if (mFeedbackIndex >= 0 && slider.HasController())
    {
        IParameterController& controller = slider.GetParameterController(FeedbackId());
        if (IsDataParameter(controller))
        {
            const uint64_t size = GetParameterData(controller).size();
            // offset + size may wrap around: compare without adding.
            if (mDataOffset > size || mDataSize > size - mDataOffset)
                THROW_TARVEL_EXCEPTION(name + ": bad data size. Param has size " + std::to_string(size) +
                                       ", feedback-data-offset is " + std::to_string(mDataOffset) +
                                       ", feedback-data-size is " + std::to_string(mDataSize) +
                                       "(total: " + std::to_string(mDataOffset + mDataSize) + ").");
            // Left at zero, the history size is taken from the bytes after the offset, so a
            // non-empty data parameter uses the history path rather than the single-value one.
            // This must follow the check above, which ensures that the subtraction cannot wrap.
            if (mHistorySize == 0)
                mHistorySize = size - mDataOffset;
            if (mDataSize == 0)
                mDataSize = size - mDataOffset;
        }
    }
    // Paint tests value against -1 to tell that no history range exists yet.
    mRange.from = mRange.to = mRange.value = -1.f;
    // The slots capture this, so the feature has to live as long as the slider can call them.
    slider.RegisterSlot<void(int)>("ShowHideFeedback", [this](int v) {
        SetFeedbackShown(v > 0);
        GetSlider()->repaint();
    });
    // The inverse of the slot above: 0 shows the feedback and 1 hides it.
    slider.RegisterSlot<void(int)>("HideShowFeedback", [this](int v) {
        SetFeedbackShown(v < 1);
        GetSlider()->repaint();
    });
    slider.RegisterSlot<void(const std::string&)>("SetFeedbackColor", [this](const std::string& text) {
        if (SliderFeatures::SetColourFromSlotText(text, mFeedbackColour, "SetFeedbackColor"))
            GetSlider()->repaint();
    });
}

// Gives -1 without a feedback parameter. The id is resolved from the index on each call, not
// cached.
int32_t WithFeedback::FeedbackId() const
{
    return mFeedbackIndex < 0 ? -1 : GetSlider()->GetParamIdFromIdx(mFeedbackIndex);
}

int32_t WithFeedback::AssignedId() const
{
    return mAssignedIndex < 0 ? -1 : GetSlider()->GetParamIdFromIdx(mAssignedIndex);
}

// The start point of spans: the middle for a bipolar view, otherwise the low end. It follows the
// active parameter, not the feedback one.
float WithFeedback::Origin()
{
    ISlider& slider = *GetSlider();
    return slider.IsBipolarView(slider.GetActiveParamId()) ? 0.5f : 0.f;
}

void WithFeedback::ResetHistory()
{
    mHistory.clear();
    mRange.from = mRange.to = mRange.value = -1.f;
}

// Turns raw bytes into samples, oldest first as the callers use them. With offset 4 and size 8, a
// 16-byte block gives the two floats in bytes 4 to 11. Should the block shrink to 8 bytes, the
// window no longer fits and the whole block is read instead.
std::vector<float> WithFeedback::SamplesOf(std::span<const uint8_t> block) const
{
    const uint64_t size = block.size();
    // The configured window when the block holds it whole, else the whole block.
    if (mDataOffset <= size && mDataSize <= size - mDataOffset)
        block = block.subspan(static_cast<size_t>(mDataOffset),
                              static_cast<size_t>(mDataSize == 0 ? size - mDataOffset : mDataSize));
    std::vector<float> samples;
    if (mDataType == FeedbackByte)
    {
        samples.reserve(block.size());
        // Bytes are scaled to 0..1, so 255 becomes 1; floats are taken as they are.
        for (uint8_t b : block)
            samples.push_back(static_cast<float>(b) / 255.f);
        return samples;
    }
    // Integer division drops an incomplete float at the end. The copy goes through memcpy because
    // the byte block need not be aligned for float.
    const size_t count = block.size() / sizeof(float);
    samples.resize(count);
    if (count > 0)
        std::memcpy(samples.data(), block.data(), count * sizeof(float));
    return samples;
}

// Reduces the history to its minimum, maximum and average, plus the age of both extremes as a
// position where the newest sample is 1. With {0.2, 0.8, 0.5}, historySize 4 and smoothWindow 2,
// from is 0.2 at position 0.5, to is 0.8 at 0.75, and value is 0.65. An empty history or zero size
// gives all zeros.
FeedbackRange WithFeedback::ComputeRange(const std::vector<float>& history, uint64_t historySize, uint32_t smoothWindow,
                                         bool reverse)
{
    FeedbackRange r{0.f, 0.f, 0.f, 0.f, 0.f};
    const size_t n = history.size();
    if (n == 0 || historySize == 0)
        return r;
    size_t minIndex = n - 1, maxIndex = n - 1;
    // Runs from newest to oldest with strict comparisons, so among equal samples the newest one
    // wins.
    for (size_t i = n; i-- > 0;)
    {
        if (history[i] < history[minIndex])
            minIndex = i;
        if (history[i] > history[maxIndex])
            maxIndex = i;
    }
    const double k = static_cast<double>(historySize);
    // Positions are aligned to the newest end, so a partly filled history starts above 1/k. They
    // stay within 0..1 only while the history holds at most historySize samples, which
    // OnParamValueChanged ensures.
    const auto position = [&](size_t i) {
        return static_cast<float>((static_cast<double>(i) + k - static_cast<double>(n) + 1.0) / k);
    };
    // A window of zero, or one longer than the history, averages everything.
    const size_t window = smoothWindow != 0 && n >= smoothWindow ? smoothWindow : n;
    double sum = 0.0;
    for (size_t i = n - window; i < n; ++i)
        sum += history[i];
    r.from = history[minIndex];
    r.to = history[maxIndex];
    r.value = static_cast<float>(sum / static_cast<double>(window));
    r.startAlpha = position(minIndex);
    r.endAlpha = position(maxIndex);
    // Mirrors the values but not the positions, so from, the mirrored minimum, becomes the larger
    // end.
    if (reverse)
    {
        r.from = 1.f - r.from;
        r.to = 1.f - r.to;
        r.value = 1.f - r.value;
    }
    return r;
}

namespace
{
// Compares exactly on purpose of catching each change; the positions count too, because an extreme
// ages as samples arrive even when its value stays the same.
bool SameRange(const FeedbackRange& a, const FeedbackRange& b)
{
    return a.from == b.from && a.to == b.to && a.value == b.value && a.startAlpha == b.startAlpha &&
           a.endAlpha == b.endAlpha;
}
} // namespace

void WithFeedback::OnParamValueChanged(int32_t paramId)
{
    ISlider& slider = *GetSlider();
    if (!slider.HasController())
        return;
    if (mFeedbackIndex >= 0 && paramId == FeedbackId())
    {
        // Without a history only the latest value matters. It is tracked even while the feedback
        // is hidden, unlike the history below.
        if (mHistorySize == 0)
        {
            float x = slider.GetSliderValue(paramId);
            if (mFeedbackReverse)
                x = 1.f - x;
            if (x != mRange.value)
            {
                slider.RepaintMarkers(mRange.value, x);
                mRange.value = x;
            }
            return;
        }
        // Samples that arrive while hidden are dropped, matching the reset done on hiding.
        if (!mFeedbackShown)
            return;
        IParameterController& controller = slider.GetParameterController(paramId);
        std::vector<float> samples;
        if (IsDataParameter(controller))
            samples = SamplesOf(GetParameterData(controller));
        else
            samples.push_back(slider.GetSliderValue(paramId));
        const uint64_t capacity = mHistorySize;
        // The history never exceeds its capacity. A large block replaces it with the newest
        // samples; otherwise the oldest make room. With capacity 4, a full history and 3 new
        // samples, one old sample stays.
        if (samples.size() >= capacity)
        {
            mHistory.assign(samples.end() - static_cast<std::ptrdiff_t>(capacity), samples.end());
        }
        else
        {
            const size_t keep = static_cast<size_t>(capacity) - samples.size();
            if (mHistory.size() > keep)
                mHistory.erase(mHistory.begin(), mHistory.end() - static_cast<std::ptrdiff_t>(keep));
            mHistory.insert(mHistory.end(), samples.begin(), samples.end());
        }
        const FeedbackRange range = ComputeRange(mHistory, capacity, mSmoothWindow, mFeedbackReverse);
        if (!SameRange(range, mRange))
        {
            const FeedbackRange previous = mRange;
            mRange = range;
            slider.RepaintSpan(std::min(previous.from, range.from), std::max(previous.to, range.to));
        }
        return;
    }
    // Reached only for a parameter that was not handled as feedback above, since that branch
    // returns.
    if (mAssignedIndex >= 0 && paramId == AssignedId())
    {
        bool assigned = false;
        IParameterController& controller = slider.GetParameterController(paramId);
        if (mUseAssignParamAsData)
        {
            const std::span<const uint8_t> data = GetParameterData(controller);
            // An index beyond the block counts as not assigned.
            assigned = mAssignedByteIndex < data.size() && data[static_cast<size_t>(mAssignedByteIndex)] != 0;
        }
        else
            assigned = controller.GetNormalizedValue() > 0.5f;
        SetFeedbackShown(assigned);
        if (mHideSliderIfNotAssigned)
        {
            if (assigned && !slider.isVisible())
                slider.Show();
            else if (!assigned && slider.isVisible())
                slider.Hide();
        }
    }
}

// Does nothing when the state is unchanged, so repeated notifications neither clear the history
// nor repaint.
void WithFeedback::SetFeedbackShown(bool shown)
{
    if (shown == mFeedbackShown)
        return;
    mFeedbackShown = shown;
    // Cleared so that old samples do not reappear when the feedback is shown again.
    if (!shown && mHistorySize > 0)
        ResetHistory();
    if (mHideMainValue)
        GetSlider()->mViewPaintMode = shown ? 2 : 0;
    GetSlider()->repaint();
}

// The span length is signed: with origin 0.5 and x 0.3 it is -0.2.
void WithFeedback::PaintFeedbackValue(juce::Graphics& g, float x)
{
    ISlider& slider = *GetSlider();
    if (mDisplaySpan)
    {
        const float origin = Origin();
        slider.PaintSpan(g, origin, x - origin, mFeedbackColour, UnsetColour, false);
    }
    else
        slider.PaintMarker(g, x, mFeedbackColour, UnsetColour, FeedbackId());
}

void WithFeedback::Paint(juce::Graphics& g)
{
    ISlider& slider = *GetSlider();
    if (mFeedbackIndex < 0 || !mFeedbackShown || !slider.HasController())
        return;
    // A disabled slider shows its current parameter's value in the feedback colour, bypassing
    // history and reversal.
    if (!slider.IsEnabledForEvents())
    {
        PaintFeedbackValue(g, slider.GetSliderValue(slider.CurrentParamId()));
        return;
    }
    const int32_t id = FeedbackId();
    if (mHistorySize > 0)
    {
        if (mRange.value != -1.f)
        {
            if (!mDisplaySpan)
            {
                slider.PaintValueRange(g, mRange, mFeedbackColour, UnsetColour, id);
                return;
            }
            const float origin = Origin();
            // The span up to the maximum is painted first, so the span of the average lies over
            // it.
            if (mSmoothSpan && mRange.value < mRange.to)
            {
                FeedbackRange fromOrigin = mRange;
                fromOrigin.from = origin;
                slider.PaintValueRange(g, fromOrigin, mFeedbackColour, UnsetColour, id);
            }
            slider.PaintSpan(g, origin, mRange.value - origin, mFeedbackColour, UnsetColour, false);
            return;
        }
        // No range has been computed yet, so the newest sample is read straight from the
        // parameter. Other parameters draw nothing until their first change. Reversal is applied
        // here because ComputeRange has not run.
        IParameterController& controller = slider.GetParameterController(id);
        if (!IsDataParameter(controller))
            return;
        const std::vector<float> samples = SamplesOf(GetParameterData(controller));
        if (samples.empty())
            return; // an empty block has no last sample
        PaintFeedbackValue(g, mFeedbackReverse ? 1.f - samples.back() : samples.back());
        return;
    }
    float x = slider.GetSliderValue(id);
    if (mFeedbackReverse)
        x = 1.f - x;
    PaintFeedbackValue(g, x);
}

} // namespace Tarvel::JuceTarvelLib
