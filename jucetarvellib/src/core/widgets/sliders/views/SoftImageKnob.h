#pragma once

// Two variants of the vector knob. SoftImageKnob keeps the painted ring but takes its centre
// and a ring-hover overlay from images; SlidingKnob paints only a ring with a short thumb arc
// that slides with the value. Message thread only.

#include "core/widgets/sliders/views/SoftKnob.h"

namespace Tarvel::JuceTarvelLib
{

class SoftImageKnob : public SoftKnob
{
public:
    static constexpr std::string_view ViewName = "softimageknob";

    using SoftKnob::SoftKnob;

    void mouseEnter(const juce::MouseEvent& e) override;
    void mouseExit(const juce::MouseEvent& e) override;
    void UpdateAfterChildrenLoading() override;
    const AttributeTable& GetAttributeDescriptors() const override;
    void LoadViewAttributes(const rapidxml::xml_node<>& node, DeclarativeUI::SShared& context) override;
    void PaintBackgroundImage(juce::Graphics& g) override;
    void PaintCenter(juce::Graphics& g, bool highlighted, bool enabled) override;

    juce::Colour mBackgroundImageColour{UnsetColour};
    juce::Colour mSpanHoverImageColour{UnsetColour};
    int32_t mCenterImageX = 0, mCenterImageY = 0, mCenterImageW = 0, mCenterImageH = 0;
};

class SlidingKnob : public SoftKnob
{
public:
    static constexpr std::string_view ViewName = "slidingknob";

    using SoftKnob::SoftKnob;

    void PaintDrawables(juce::Graphics& g) override;
    const AttributeTable& GetAttributeDescriptors() const override;
    void LoadViewAttributes(const rapidxml::xml_node<>& node, DeclarativeUI::SShared& context) override;
    // The thumb's start and length as fractions of the range, for the value v.
    std::pair<float, float> GetThumbArc(float v) const;

    float mThumbAngle = 0.15707964f;
    ThumbPosition mThumbPosition = ThumbPosition::Standard;
};

} // namespace Tarvel::JuceTarvelLib
