#pragma once

// The meter drawn with colours: colour bands above thresholds, a clipping colour, backlight
// shading across the bar, a glow on both sides and a small gap between bands.
//
// Thread: message thread only.

#include <vector>

#include "core/widgets/meters/IVuMeter.h"

namespace Tarvel::JuceTarvelLib
{

class SoftVuMeter : public IVuMeter
{
public:
    using IVuMeter::IVuMeter;

    void ReadMeterAttributes(const rapidxml::xml_node<>& node, DeclarativeUI::SShared& context) override;
    bool NeedsRepaint(float oldValue, float newValue, bool isPeak) override;
    void PaintDrawables(juce::Graphics& g) override;
    const AttributeTable& GetAttributeDescriptors() const override;

    // A threshold given as a level (dB or linear) or a parameter value as a bar position.
    float ThresholdFromDb(double db) const;
    float ThresholdFromValue(double value) const;

    float GetBacklight() const { return backlight; }
    void SetBacklight(float value) { SetRepainting(backlight, value); }
    float GetGlow() const { return glow; }
    void SetGlow(float value) { SetRepainting(glow, value); }
    float GetGlowAlpha() const { return glowAlpha; }
    void SetGlowAlpha(float value) { SetRepainting(glowAlpha, value); }
    float GetSeparationThickness() const { return separationThickness; }
    void SetSeparationThickness(float value) { SetRepainting(separationThickness, value); }

    std::vector<ColourBand> colourBands;
    ColourBand clippingBand;
    bool hasClippingBand = false;
    float backlight = 0.0f;
    float glow = 0.0f;
    float glowAlpha = 0.2f;
    float separationThickness = 1.0f;

private:
    void SetRepainting(float& member, float value);
    ColourBand ReadBand(const rapidxml::xml_node<>& element, DeclarativeUI::SShared& context,
                        double defaultThreshold) const;
    void DrawSegment(juce::Graphics& g, float from, float to, const ColourBand& band, bool isFirst);
    juce::ColourGradient BacklightGradient(juce::Colour colour, juce::Rectangle<float> area) const;
};

} // namespace Tarvel::JuceTarvelLib
