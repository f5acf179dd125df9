#pragma once

// "envelopeeditor": a five-point envelope (start level, three timed segments, a fixed-width
// sustain, a release) whose handles are dragged in two dimensions: across for the duration of
// the segment ending at the handle, up and down for its level. Values are the parameters'
// normalised values; durations add up along a time axis of -0.05 ... 4.24.
//
// Parameters by position: L0, T1, L1, T2, L2, T3, L3, T4, L4, the alternative release duration
// and the release selector (at 1 the alternative release is shown and dragged). A position the
// list does not bind is read as 0 and never written.
//
// Thread: the message thread only.

#include <array>
#include <memory>
#include <string>
#include <vector>

#include "core/binding/IViewControlled.h"
#include "core/component/SmartComponent.h"

namespace Tarvel::JuceTarvelLib
{

// The integer of a precision attribute: its leading decimal digits with an optional sign, 0
// for anything else.
int32_t LeadingInteger(std::string_view text);

class EnvelopeEditor : public DeclarativeUI::SmartComponent, public DeclarativeUI::IViewControlled
{
public:
    struct Attributes
    {
        bool endLevelLocked = false;
        juce::Colour lineColour{0x00000000u};
        int32_t mousePrecision = -1;
        int32_t finePrecision = -5;
    };

    static constexpr float kXMin = -0.05f, kXMax = 4.24f, kYMin = -0.03f, kYMax = 1.03f;
    static constexpr float kSustainWidth = 0.2f;

    EnvelopeEditor(const std::string& name, const Attributes& attributes,
                   DeclarativeUI::IParameterControllerGenerator* generator, const std::vector<int32_t>& paramIds);

    // The creator of "envelopeeditor". Errors are Tarvel::CException.
    static std::unique_ptr<EnvelopeEditor> Create(const rapidxml::xml_node<>& node, const std::string& name,
                                                  DeclarativeUI::SShared& context,
                                                  DeclarativeUI::IParameterControllerGenerator* generator);

    void UpdateChildrenLayout() override;
    void UpdateViewFromModel(int32_t id) override;
    void mouseDown(const juce::MouseEvent& e) override;
    void mouseDrag(const juce::MouseEvent& e) override;
    void mouseUp(const juce::MouseEvent& e) override;
    void PaintDrawables(juce::Graphics& g) override;

    // Value point to pixel, and a mouse position back to axis units.
    juce::Point<int> ToPixel(float x, float y) const;
    juce::Point<float> ToValue(juce::Point<int> mouse) const;
    // Handle k (1 ... 5) in axis units.
    juce::Point<float> Handle(int k) const;

    Attributes attributes;
    int32_t precisionInUse = -1;
    juce::Point<float> pressPosition;
    float durationAtPress = 0.0f, levelAtPress = 0.0f;
    std::array<float, 5> t{}; // t[1] ... t[4]: T1 ... T4
    std::array<float, 5> l{}; // L0 ... L4
    std::array<float, 6> xs{};
    int32_t releaseSelector = 0;
    int32_t selectedPoint = -1;
    int32_t handleSize = 0;

private:
    float Read(size_t position) const;
    void Write(size_t position, float value);
    void RefreshPoint(int k);
    void ComputeXs();
    size_t ReleasePosition() const { return releaseSelector != 0 ? 9 : 7; }
    std::vector<size_t> GestureParams(int k) const;
};

} // namespace Tarvel::JuceTarvelLib
