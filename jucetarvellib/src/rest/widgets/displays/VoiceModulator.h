#pragma once

// Lights one child component per voice when a voice becomes active: the child's foreground
// colour switches to the active colour and returns 300 ms after the last activation. A single
// parameter selects the voice by its value; a list of parameters, one per voice with
// consecutive ids, lights a voice when its parameter reaches 1.
//
// Thread: the message thread only.

#include <memory>
#include <string>
#include <vector>

#include <juce_events/juce_events.h>

#include "core/binding/IViewControlled.h"
#include "core/component/SmartComponent.h"

namespace Tarvel::JuceTarvelLib
{

namespace DeclarativeUI
{
class SShared;
}

class VoiceModulator : public DeclarativeUI::SmartComponent, public DeclarativeUI::IViewControlled, public juce::Timer
{
public:
    static constexpr int kLitMs = 300;

    VoiceModulator(const std::string& name, DeclarativeUI::IParameterControllerGenerator* generator,
                   const std::vector<int32_t>& paramIds, bool listMode);
    ~VoiceModulator() override;

    // The "voicemodulator" element. Errors are Tarvel::CException.
    static std::unique_ptr<VoiceModulator> Create(const XmlNode& node, const std::string& name,
                                                  DeclarativeUI::SShared& context,
                                                  DeclarativeUI::IParameterControllerGenerator* generator);

    void UpdateAfterChildrenLoading() override;
    void UpdateViewFromModel(int32_t id) override;
    void timerCallback() override;

    bool IsLit(size_t voice) const { return voice < m_lit.size() && m_lit[voice]; }
    int GetLastLit() const { return m_lastLit; }

    juce::Colour activeColour{0x00000000u};

private:
    void Light(size_t voice);
    void TurnOff(size_t voice);

    juce::Colour m_savedColour{0x00000000u};
    int32_t m_firstId = 0;
    bool m_listMode;
    int m_lastLit = -1;
    std::vector<bool> m_lit;
};

} // namespace Tarvel::JuceTarvelLib
