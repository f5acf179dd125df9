#pragma once

// The vector knob view: from the back, a background image, two end marks, the centre, a ring
// made of a background span and a value arc, a border and a state tint. Angles are radians
// clockwise from 12 o'clock. The centre (disc, outlines, shadow, value indicator, text) and
// the feature painting services are hooks this view leaves empty; the centre's settings are
// read here because they decide the hover zones.
//
// Thread: message thread only.

#include <optional>
#include <string>

#include "graphics/Gradient.h"
#include "graphics/ShadowEffect.h"
#include "widgets/sliders/ISlider.h"
#include "widgets/sliders/views/KnobGeometry.h"

namespace Tarvel::JuceTarvelLib
{

class SoftKnob : public ISlider
{
public:
    static constexpr std::string_view ViewName = "softknob";

    using ISlider::ISlider;

    void mouseMove(const juce::MouseEvent& e) override;
    void mouseEnter(const juce::MouseEvent& e) override;
    void mouseExit(const juce::MouseEvent& e) override;
    bool hitTest(int x, int y) override;
    void PaintDrawables(juce::Graphics& g) override;
    const AttributeTable& GetAttributeDescriptors() const override;
    bool RegisterSlotImpl(const std::string& name) override;

    bool IsBipolarView(int32_t paramId) const override;
    juce::Rectangle<float> GetThumbBounds(float value, float size) const override;
    void LoadViewAttributes(const rapidxml::xml_node<>& node, DeclarativeUI::SShared& context) override;
    bool HandleMouseEvent(int32_t kind, const juce::MouseEvent& e, int32_t& paramId) override;
    bool FeaturesTakeMouse() const override;
    bool IsFeatureHoverZone() const override;

    virtual void PaintBackgroundImage(juce::Graphics& g);
    virtual void PaintCenter(juce::Graphics&, bool /*highlighted*/, bool /*enabled*/) {}
    virtual void PaintCenterText(juce::Graphics&) {}
    virtual void PaintCenterOutlines(juce::Graphics&, bool /*hovered*/, juce::Colour /*centreColour*/) {}
    virtual void PaintCenterShadow(juce::Graphics&, bool /*hovered*/, juce::Colour /*centreColour*/) {}
    virtual void AddArcSegment(juce::Path& path, float x, float y, float w, float h, float from, float to,
                               float innerProportion);
    virtual void PaintRing(juce::Graphics& g);

    // One arc of the ring band: from fraction s over n, at radius factor d with thickness
    // factor k (of the base radius).
    void PaintRingArc(juce::Graphics& g, float s, float n, juce::Colour colour, float d, float k, bool filled,
                      float outlineWidth, float glow, bool clamp, const Gradient* gradient, bool fit);

    float GetCurrentRadius() const;
    float GetCurrentCenterSize() const;
    float GetCurrentRingThickness() const;
    float GetBaseRadius() const;
    float GetKnobValue();
    KnobHoverZone GetHoverZone() const { return mHoverZone; }
    bool HasCentre() const { return mHasCentre; }

    // Ring and geometry.
    KnobAngles mAngles;
    float mRadius = 1.f;
    float mHoverRadius = 1.f;
    float mRingThickness = 0.4f;
    float mHoverRingThickness = 0.4f;
    Gradient mRingGradient;
    bool mRingGradientFit = true;
    bool mRingRoundedCorners = false;
    bool mRingDiscrete = false;
    int32_t mRingDiscreteNbValues = 0;
    float mRingDiscreteValuesRadius = 10.f;
    float mRingOutlineThickness = 0.f;
    bool mRingOutline3D = false;
    juce::Colour mRingOutlineColour{0xff808080u};
    juce::Colour mRingHoverColour{UnsetColour};
    float mInnerRingThickness = 0.133f;
    bool mBipolar = false;
    bool mReverseRingDrawing = false;
    bool mShowSpanOutline = false;
    float mSpanGlow = 0.f;
    float mSpanHoverGlow = 0.f;
    float mValueMarkerWidth = 0.03f;
    bool mValueMarkerRounded = false;
    float mBackgroundSpanMin = 0.f;
    float mBackgroundSpanMax = 1.f;
    // Centre settings that decide the hover zones and the sizes.
    juce::Colour mCenterColour{UnsetColour};
    juce::Colour mCenterHoverColour{UnsetColour};
    juce::Colour mCenterValueColour{UnsetColour};
    juce::Colour mCenterValueMinColour{UnsetColour};
    juce::Colour mCenterValueMaxColour{UnsetColour};
    juce::Colour mCenterOuterOutlineColour{UnsetColour};
    juce::Colour mCenterOuterOutlineHoverColour{UnsetColour};
    juce::Colour mCenterTextColour{UnsetColour};
    std::string mCenterText;
    float mCenterSize = 0.f;
    float mHoverCenterSize = 0.f;
    float mHitTestRadius = 0.f;
    CenterLayer mCenterShadowPosition = CenterLayer::UnderEverything;
    CenterLayer mCenterPosition = CenterLayer::OverOutlinesRing;
    // Interaction and layers.
    juce::Colour mBorderHoverColour{UnsetColour};
    bool mHoverColourOnRing = true;
    juce::Colour mMaxAngleColour{UnsetColour};
    float mBipolarSideOpacity = 1.f;
    bool mFeaturesInterceptCenter = false;
    RingShadowPosition mRingInnerShadowPosition = RingShadowPosition::All;
    RingShadowPosition mRingDropShadowPosition = RingShadowPosition::All;
    ShadowEffect mRingInnerShadow{false, juce::Colour(0xff000000u), 0.f, {}, true};
    ShadowEffect mRingDropShadow{false, juce::Colour(0xff000000u), 0.f, {}, false};

protected:
    void UpdateHasCentre();
    void PaintArcShadows(juce::Graphics& g, const juce::Path& arc, float width, bool roundCaps, bool foreground);

    KnobHoverZone mHoverZone = KnobHoverZone::None;
    bool mHasCentre = false;
};

} // namespace Tarvel::JuceTarvelLib
