#pragma once

// The image-strip view: the control is one frame of a strip, chosen from the value, through
// an optional breakpoint table. An optional hover strip, a marker strip features can place
// at a value, state tints and a hit test on the frame's alpha. Message thread only.

#include <memory>

#include "math/mapping/TablePotardMapping.h"
#include "core/widgets/sliders/ISlider.h"

namespace Tarvel::JuceTarvelLib
{

class ImageSlider : public ISlider
{
public:
    static constexpr std::string_view ViewName = "imageslider";

    using ISlider::ISlider;

    void mouseEnter(const juce::MouseEvent& e) override;
    void mouseExit(const juce::MouseEvent& e) override;
    bool hitTest(int x, int y) override;
    void PaintDrawables(juce::Graphics& g) override;
    void AutoSizeFromImage(const std::string& attributeName) override;
    const AttributeTable& GetAttributeDescriptors() const override;
    void LoadViewAttributes(const rapidxml::xml_node<>& node, DeclarativeUI::SShared& context) override;
    void SetActiveParamIndex(size_t index) override;
    void PaintMarker(juce::Graphics& g, float value, juce::Colour colour, juce::Colour overlay,
                     int32_t paramId) override;
    void RepaintMarkers(float oldValue, float newValue) override;
    void OnParamValueChanged(int32_t paramId) override;

    int32_t ComputeFrame();
    // The frame scaled into (x, y, w, h), then its tints: overlay, hover, foreground, disabled.
    void DrawImageWithStates(juce::Graphics& g, const juce::Image& image, int x, int y, int w, int h,
                             juce::Colour overlay);
    int32_t GetCurrentFrame() const { return mCurrentFrame; }
    const MappingTools::TablePotardMapping* GetTable() const { return mTable.get(); }

    int32_t mImageCount = 1;
    int32_t mCurrentFrame = 0;
    bool mHasHoverImage = false;
    bool mHovered = false;
    int32_t mMarkerCount = 0;
    int32_t mMarkerX = 0, mMarkerY = 0, mMarkerW = 0, mMarkerH = 0;

private:
    juce::Rectangle<int> MarkerRectangle() const;

    std::unique_ptr<MappingTools::TablePotardMapping> mTable;
};

} // namespace Tarvel::JuceTarvelLib
