#pragma once

// An editable range [min, max] of the slider's travel, kept in an 8-byte data parameter (two
// little-endian floats; -1, -1 is no region) and drawn by the view. Also the random fader: a
// fader that shows a randomisation range and the randomised position.
//
// Thread: message thread only.

#include <optional>
#include <span>
#include <string>
#include <utility>

#include <boost/signals2/signal.hpp>
#include <rapidxml.hpp>

#include "core/graphics/AttributesHolder.h"
#include "SliderFeature.h"
#include "WithFader.h"

namespace Tarvel::JuceTarvelLib
{

namespace DeclarativeUI
{
class SShared;
struct ParametersAttributes;
} // namespace DeclarativeUI

// How other components reach a slider's highlighted region.
class Highlightable
{
public:
    virtual ~Highlightable() = default;
    virtual int32_t GetRegionParamId() = 0;
    virtual void CreateDefaultRegion() = 0;
    virtual void RemoveRegion() = 0;
};

class WithHighlightedRegion : public SliderFeature, public Highlightable
{
public:
    static void AddAttributeDescriptors(AttributeTable& table);
    void Init(const rapidxml::xml_node<>& node, const std::string& name, DeclarativeUI::SShared& context,
              const DeclarativeUI::ParametersAttributes& params);
    bool HandleMouseEvent(int32_t kind, const juce::MouseEvent& e, int32_t& paramId);
    void OnParamValueChanged(int32_t paramId);
    void Paint(juce::Graphics& g);

    int32_t GetRegionParamId() override;
    void CreateDefaultRegion() override;
    void RemoveRegion() override;

    void SetRegion(float min, float max);
    // The region in a data block: none unless the block holds exactly two floats.
    static std::optional<std::pair<float, float>> ReadRegion(std::span<const uint8_t> block);
    bool IsShown();
    bool IsEditable();
    bool IsHoveredRegion();
    bool HasRegion() const { return mRegionMin != -1.f || mRegionMax != -1.f; }

    juce::Colour mHighlightColour{0xFFFFFF00u};
    bool mEditRange = true;
    int32_t mRegionIndex = -1;
    int32_t mOnIndex = -1;
    int32_t mEditIndex = -1;
    int32_t mHoverIndex = -1;
    float mRegionMin = -1.f;
    float mRegionMax = -1.f;
    bool mEditingMin = false;
    bool mDisplayExtremities = true;
    boost::signals2::signal<void(int)> mHasHighlightSignal;
    bool mHasHighlight = false;

private:
    float EntryValue(int32_t index);
    void UpdateHasHighlight();
};

class WithFaderRandom : public WithFader
{
public:
    // The random fader lists no attributes of its own in the editor table, and hides the fader's.
    static void AddAttributeDescriptors(AttributeTable&) {}
    void Init(const rapidxml::xml_node<>& node, const std::string& name, DeclarativeUI::SShared& context,
              const DeclarativeUI::ParametersAttributes& params);
    void Paint(juce::Graphics& g);
    void OnParamValueChanged(int32_t paramId);

    // Where the randomised marker sits for value v.
    float ComputeRandomPosition(float v) const;

    int32_t mAmountIndex = -1;
    int32_t mDeviationIndex = -1;
    int32_t mLockIndex = -1;
    float mAmount = 0.f;
    float mDeviation = 0.f;
    bool mLocked = false;
    bool mTriangle = false;
    bool mShowRangeBackground = true;
    bool mScaleByAmount = true;
    juce::Colour mRangeColour{0x00000000u};
    juce::Colour mMarkerColour{0x00000000u};
};

} // namespace Tarvel::JuceTarvelLib
