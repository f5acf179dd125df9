#pragma once

// Shows a feedback parameter (the "feedback" entry) over the slider: a marker, a span from the
// origin, or the minimum, maximum and mean of a history of samples that may come from a data
// parameter's block. An "assigned" entry switches it on and off.
//
// Thread: message thread only.

#include <cstdint>
#include <optional>
#include <span>
#include <string>
#include <vector>

#include <rapidxml.hpp>

#include "core/graphics/AttributesHolder.h"
#include "SliderFeature.h"
#include "core/widgets/sliders/ISlider.h"

namespace Tarvel::JuceTarvelLib
{

namespace DeclarativeUI
{
class SShared;
struct ParametersAttributes;
} // namespace DeclarativeUI

enum FeedbackDataType : int32_t
{
    FeedbackFloat = 0,
    FeedbackByte = 1,
};

// Minimum, maximum, mean and the positions of the two extremes in the history.
using FeedbackRange = SliderValueRange;

class WithFeedback : public SliderFeature
{
public:
    static void AddAttributeDescriptors(AttributeTable& table);
    void Init(const rapidxml::xml_node<>& node, const std::string& name, DeclarativeUI::SShared& context,
              const DeclarativeUI::ParametersAttributes& params);
    void Paint(juce::Graphics& g);
    void OnParamValueChanged(int32_t paramId);

    static FeedbackDataType ParseFeedbackDataType(const std::string& text, const std::string& name);
    void SetFeedbackShown(bool shown);
    void PaintFeedbackValue(juce::Graphics& g, float x);

    // The samples of a data block: the configured window when the block holds it, else the
    // whole block; only whole floats inside the block.
    std::vector<float> SamplesOf(std::span<const uint8_t> block) const;
    // Statistics over the history (positions with capacity historySize).
    static FeedbackRange ComputeRange(const std::vector<float>& history, uint64_t historySize, uint32_t smoothWindow,
                                      bool reverse);

    bool mFeedbackReverse = false;
    bool mHideMainValue = false;
    uint32_t mSmoothWindow = 0;
    bool mOverModulation = false;
    FeedbackDataType mDataType = FeedbackFloat;
    uint64_t mBaseDataOffset = 0;
    uint64_t mDataOffset = 0;
    uint64_t mDataSize = 0;
    uint64_t mHistorySize = 0;
    juce::Colour mFeedbackColour{0xFFFF0000u};
    bool mHideSliderIfNotAssigned = false;
    bool mFeedbackShown = true;
    bool mDisplaySpan = false;
    bool mSmoothSpan = false;
    int32_t mFeedbackIndex = -1;
    int32_t mAssignedIndex = -1;
    FeedbackRange mRange{-1.f, -1.f, -1.f, 0.f, 0.f};
    std::vector<float> mHistory;
    bool mUseAssignParamAsData = false;
    uint64_t mAssignedByteIndex = 0;

protected:
    int32_t FeedbackId() const;
    int32_t AssignedId() const;
    float Origin();
    void ResetHistory();
};

} // namespace Tarvel::JuceTarvelLib
