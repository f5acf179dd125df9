#pragma once

// One period of a basic oscillator shape (sine, triangle, rising saw, falling saw, square)
// over a pair of axes, with a glowing line and a faint fill below it (tag "waveformdisplay").
// The shape and its phase follow the bound parameters named "WaveForm" and "Phase"; no audio
// data is drawn, the curve is computed at every paint.
//
// Thread: the message thread only.

#include <cstdint>
#include <map>
#include <memory>
#include <string>
#include <vector>

#include <rapidxml.hpp>

#include "core/binding/IViewControlled.h"
#include "core/component/SmartComponent.h"

namespace Tarvel::JuceTarvelLib
{

class WaveformDisplay : public DeclarativeUI::SmartComponent, public DeclarativeUI::IViewControlled
{
public:
    enum Shape : int32_t
    {
        Sine = 0,
        Triangle = 1,
        RisingSaw = 2,
        FallingSaw = 3,
        Square = 4,
    };

    // The creator of "waveformdisplay". Errors are Tarvel::CException or std::runtime_error.
    static std::unique_ptr<WaveformDisplay> Create(const rapidxml::xml_node<>& node, const std::string& name,
                                                   DeclarativeUI::SShared& context);

    // Throws std::runtime_error when the two lists differ in length.
    WaveformDisplay(const std::string& name, DeclarativeUI::IParameterControllerGenerator* generator,
                    const std::vector<int32_t>& ids, const std::vector<std::string>& names);
    ~WaveformDisplay() override;

    void UpdateViewFromModel(int32_t id) override;
    void UpdateAfterChildrenLoading() override;
    void PaintDrawables(juce::Graphics& g) override;

    // The curve's values for a width, -1 to 1; empty for an unknown shape.
    std::vector<float> ComputeSamples(int width) const;

    float phase = 0.0f;
    int32_t shape = Sine;
    juce::Colour axisColour{0xFF000000u};
    juce::Colour waveColour{0xFF7F0000u};
    bool centered = true;
    int referenceHeight = 0;

private:
    std::map<uint32_t, std::string> m_paramNames;
};

} // namespace Tarvel::JuceTarvelLib
