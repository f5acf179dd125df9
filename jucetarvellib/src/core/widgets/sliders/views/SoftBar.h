#pragma once

// The painted bar view: a rounded bar inset in the component, filled from its start (or its
// centre when bipolar) up to the value, with a centre line, hover colours, a border, inner
// and drop shadows, and the painting hooks features draw spans, markers and regions with.
// Message thread only.

#include <cstdint>

#include "core/graphics/ShadowEffect.h"
#include "core/widgets/sliders/ISlider.h"
#include "core/widgets/sliders/views/KnobGeometry.h"
#include "core/widgets/sliders/views/PaintCache.h"
#include "core/widgets/sliders/views/SoftBarGeometry.h"

namespace Tarvel::JuceTarvelLib
{

class SoftBar : public ISlider
{
public:
    static constexpr std::string_view ViewName = "softbar";

    using ISlider::ISlider;

    void mouseMove(const juce::MouseEvent& e) override;
    void mouseExit(const juce::MouseEvent& e) override;
    void UpdateAfterChildrenLoading() override;
    void PaintDrawables(juce::Graphics& g) override;
    bool IsBipolarView(int32_t paramId) const override;
    juce::Rectangle<float> GetThumbBounds(float value, float size) const override;
    void PaintSpan(juce::Graphics& g, float start, float length, juce::Colour colour, juce::Colour overlay,
                   bool mirrored) override;
    void PaintHighlightedRegion(juce::Graphics& g, float from, float to, juce::Colour colour, juce::Colour overlay,
                                bool ticks, bool glow) override;
    void PaintMarker(juce::Graphics& g, float value, juce::Colour colour, juce::Colour overlay,
                     int32_t paramId) override;
    void RepaintMarkers(float oldValue, float newValue) override;
    void PaintValueRange(juce::Graphics& g, const SliderValueRange& range, juce::Colour colour, juce::Colour overlay,
                         int32_t paramId) override;
    void LoadViewAttributes(const rapidxml::xml_node<>& node, DeclarativeUI::SShared& context) override;
    bool HandleMouseEvent(int32_t kind, const juce::MouseEvent& e, int32_t& paramId) override;
    bool IsFeatureHoverZone() const override { return mHoverState == 2; }
    const AttributeTable& GetAttributeDescriptors() const override;
    using DeclarativeUI::IViewControlled::RegisterSlotImpl;
    bool RegisterSlotImpl(const std::string& name) override;

    SoftBarGeometry GetGeometry() const;
    int32_t GetHoverState() const { return mHoverState; }

    int32_t mHoverState = 0;
    float mWidthFactor = 1.f;
    float mHeightFactor = 1.f;
    float mSpanThickness = 1.f;
    float mSpanGap = 0.f;
    float mMarkerSize = 1.f;
    float mMainParamHandleSize = 0.f;
    bool mBipolar = false;
    bool mBipolarEqualThickness = false;
    bool mSpanOutline = false;
    bool mFullPosition = true;
    juce::Colour mBarHoverColour{UnsetColour};
    juce::Colour mCenterColour{UnsetColour};
    bool mInnerCenter = false;
    float mCenterThickness = 1.f;
    juce::Colour mBorderHoverColour{UnsetColour};
    int32_t mReserved = 0;
    int32_t mHoverBehavior = 0;
    bool mReverseBarDrawing = false;
    DeclarativeUI::SShared* mContext = nullptr;
    ShadowEffect mInnerShadow{true, juce::Colour(0xff000000u), 0.f, {}, true};
    ShadowEffect mDropShadow{true, juce::Colour(0xff000000u), 0.f, {}, false};
    RingShadowPosition mInnerShadowPosition = RingShadowPosition::All;
    RingShadowPosition mDropShadowPosition = RingShadowPosition::All;

    // Whether the track (the bar's background layers with their shadows) is drawn from an
    // image kept between paints; on by default. The image is made again when anything it shows
    // changes: the size, the scale, a colour, the corners or a shadow.
    void SetTrackCaching(bool on) { mTrack.SetEnabled(on); }
    bool HasTrackImage() const { return mTrack.IsKept(); }

private:
    // Everything the track image shows besides its pixel grid.
    struct TrackKey
    {
        float renderScale = 0.f, corner = 0.f;
        juce::Colour first, second;
        juce::Rectangle<float> bar;
        ShadowEffect innerShadow, dropShadow;
        RingShadowPosition innerShadowPosition = RingShadowPosition::All;
        RingShadowPosition dropShadowPosition = RingShadowPosition::All;
        bool operator==(const TrackKey& other) const;
    };

    void PaintTrack(juce::Graphics& g, juce::Rectangle<float> bar, float corner, juce::Colour first,
                    juce::Colour second);
    // The rounded fill (unless fill is false) and the shadows that apply to the layer.
    void FillLayer(juce::Graphics& g, juce::Rectangle<float> rect, float corner, bool foreground,
                   bool fill = true) const;
    // Sets the value bar's fill; false when it would paint nothing (a transparent colour).
    bool FillValueBarColour(juce::Graphics& g, juce::Rectangle<float> bar, juce::Colour colour) const;
    void UpdateCursor();
    bool IsHoveredByBehaviour() const;

    PaintCache<TrackKey> mTrack;
};

} // namespace Tarvel::JuceTarvelLib
