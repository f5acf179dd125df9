#pragma once

// The vector knob view: from the back, a background image, two end marks, the centre, a ring
// made of a background span and a value arc, a border and a state tint. Angles are radians
// clockwise from 12 o'clock. The centre (disc, outlines, shadow, value indicator, text) and
// the painting services features draw through are in SoftKnobCentre and
// SoftKnobFeaturePainting.
//
// Thread: message thread only.

#include <optional>
#include <string>

#include "core/graphics/Gradient.h"
#include "core/graphics/ShadowEffect.h"
#include "core/widgets/sliders/ISlider.h"
#include "core/widgets/sliders/views/KnobGeometry.h"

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
    using DeclarativeUI::IViewControlled::RegisterSlotImpl;
    bool RegisterSlotImpl(const std::string& name) override;

    bool IsBipolarView(int32_t paramId) const override;
    juce::Rectangle<float> GetThumbBounds(float value, float size) const override;
    void LoadViewAttributes(const rapidxml::xml_node<>& node, DeclarativeUI::SShared& context) override;
    bool HandleMouseEvent(int32_t kind, const juce::MouseEvent& e, int32_t& paramId) override;
    bool FeaturesTakeMouse() const override;
    bool IsFeatureHoverZone() const override;

    virtual void PaintBackgroundImage(juce::Graphics& g);
    // The centre: disc, noise and main outline, then the text and the value indicator.
    virtual void PaintCenter(juce::Graphics& g, bool highlighted, bool enabled);
    virtual void PaintCenterText(juce::Graphics& g);
    // The extra and the outer outline, the wider first.
    virtual void PaintCenterOutlines(juce::Graphics& g, bool hovered, juce::Colour centreColour);
    virtual void PaintCenterShadow(juce::Graphics& g, bool hovered, juce::Colour centreColour);
    void PaintCenterValue(juce::Graphics& g, juce::Colour overlay);

    // Painting services for features: arcs of the ring.
    void PaintSpan(juce::Graphics& g, float start, float length, juce::Colour colour, juce::Colour overlay,
                   bool mirrored) override;
    void PaintHighlightedRegion(juce::Graphics& g, float from, float to, juce::Colour colour, juce::Colour overlay,
                                bool ticks, bool glow) override;
    void PaintMarker(juce::Graphics& g, float value, juce::Colour colour, juce::Colour overlay,
                     int32_t paramId) override;
    void RepaintMarkers(float oldValue, float newValue) override;
    void RepaintSpan(float from, float to) override;
    void PaintValueRange(juce::Graphics& g, const SliderValueRange& range, juce::Colour colour, juce::Colour overlay,
                         int32_t paramId) override;
    void PaintSpanOutline(juce::Graphics& g, juce::Colour colour, float from, float to, float glow);
    juce::Path GetMarkerPath(float value) const;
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
    juce::Colour mCenterTextColour{0xFFFFFFFFu};
    std::string mCenterText;
    // The rest of the centre: disc fill, indicator, text, outlines, shadow and noise.
    struct CenterOutline
    {
        float thickness = 0.f;
        float contrast = 0.1f;
        bool gradient = false;
        bool followValue = false;
        float gradientSize = 1.f;
        float gradientAngle = 0.f;
        juce::Colour startColour{UnsetColour};
        juce::Colour endColour{UnsetColour};
        juce::Colour colour{UnsetColour};
        juce::Colour hoverColour{UnsetColour};
    };
    bool mCenterGradientOn = false;
    Gradient mCenterGradient;
    float mCenterValueThickness = 0.2f;
    float mCenterValueWidth = 0.6f;
    float mCenterValueStart = 0.f;
    bool mCenterTextDisplay = false;
    bool mCenterTextDisplayValue = false;
    bool mCenterTextValueUnitDisplay = false;
    bool mCenterTextValueDisplayMapping = true;
    bool mCenterTextAutoRotate = false;
    float mCenterTextSize = 20.f;
    std::string mCenterTextFontName = "Tarvel.ttf";
    juce::Font mCenterTextFont;
    bool mCenterValueDisplayAsIcon = false;
    juce::Colour mCenterValueIconColour{UnsetColour};
    std::string mCenterValueIconText;
    float mCenterValueIconSize = 20.f;
    float mCenterValueIconPosition = 1.f;
    bool mRoundedCenterValue = false;
    CenterOutline mCenterOutline{0.f, 0.1f, true};
    CenterOutline mCenterOuterOutline;
    CenterOutline mCenterExtraOutline;
    bool mCenterShadow = false;
    bool mCenterHoverShadow = false;
    juce::Colour mShadowColour{0x90000000u};
    float mShadowOffsetX = 4.f;
    float mShadowOffsetY = 4.f;
    float mCenterShadowSize = 0.f;
    juce::Colour mShadowHoverColour{0x90000000u};
    bool mCenterNoise = false;
    float mCenterNoiseAlpha = 1.f;
    ShadowEffect mCenterValueShadow{true, juce::Colour(0xff000000u), 0.f, {}, false};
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
    ShadowEffect mRingInnerShadow{true, juce::Colour(0xff000000u), 0.f, {}, true};
    ShadowEffect mRingDropShadow{true, juce::Colour(0xff000000u), 0.f, {}, false};

protected:
    void UpdateHasCentre();
    void LoadCentreAttributes(const rapidxml::xml_node<>& node, const rapidxml::xml_node<>* style,
                              DeclarativeUI::SShared& context);
    void PaintCenterOutline(juce::Graphics& g, const CenterOutline& outline, float thickness, juce::Colour base,
                            bool highlighted);
    // The colour of a feature's shape: over the overlay, and the disabled tint when disabled.
    juce::Colour FeatureColour(juce::Colour colour, juce::Colour overlay) const;
    void PaintArcShadows(juce::Graphics& g, const juce::Path& arc, float width, bool roundCaps, bool foreground);

    KnobHoverZone mHoverZone = KnobHoverZone::None;
    bool mHasCentre = false;
};

} // namespace Tarvel::JuceTarvelLib
