#pragma once

// The meter drawn with colours: colour bands above thresholds, a clipping colour, backlight
// shading across the bar, a glow on both sides and a small gap between bands.
//
// Thread: message thread only.

#include <utility>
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
    // Repaints the rows between the bar's end as last drawn and as it is now, and the peak
    // marker's old and new places, across the whole bar; the whole meter when the change
    // reaches further (a recolouring by the clipping band, a gradient that follows the bar's
    // length, a text).
    void RepaintLevels() override;
    void ChangedWhileNotShown() override { m_drawnKnown = false; }
    void PaintDrawables(juce::Graphics& g) override;
    void resized() override;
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
    // The span along the bar, in pixels from the bar's start edge as drawn, that a level and
    // a peak occupy: the bar's end with its anti-aliased row and separation, and the marker.
    std::pair<float, float> SpanOf(float level, float peak) const;
    bool DrawsOnlyAlongTheBar() const;
    // Whether the clipping band colours a bar drawn at level l with its peak at p (clamped).
    bool Clips(float l, float p) const;
    ColourBand ReadBand(const rapidxml::xml_node<>& element, DeclarativeUI::SShared& context,
                        double defaultThreshold) const;
    void DrawSegment(juce::Graphics& g, float from, float to, const ColourBand& band, bool isFirst);
    juce::ColourGradient BacklightGradient(juce::Colour colour, juce::Rectangle<float> area) const;

    // What the last repaint asked of the meter drew (clamped positions); unknown until the
    // first, and again after a change the meter could not show or a new size.
    bool m_drawnKnown = false;
    float m_drawnLevel = 0.0f;
    float m_drawnPeak = 0.0f;
};

} // namespace Tarvel::JuceTarvelLib
