#pragma once

// A button bound to one parameter: its on and off states stand for two normalised values.
// A click writes the value of the new state; a change of the parameter sets the state. A
// parameter that returns to the off side can switch the button off through a short fade
// ("automatic-reset-ms") instead of at once.
//
// Thread: the message thread only (mouse, parameter notifications, the fade timer).

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "core/binding/IViewControlled.h"
#include "core/widgets/buttons/Button.h"

namespace Tarvel::JuceTarvelLib
{

class BasicMidiAssignmentManager;
class ButtonControlled;

struct ButtonControlledAttributes
{
    bool invert = false;
    float onValue = 1.0f;
    float offValue = 0.0f;
    bool midiOnly = false;
};

// The automatic-reset fade: the button's alpha steps down every 10 ms from its start level;
// once below one half, the button is shown off at full opacity.
class ButtonTimerReset : public juce::Timer
{
public:
    explicit ButtonTimerReset(ButtonControlled* button)
        : m_button(button)
    {
    }
    void timerCallback() override;

    ButtonControlled* m_button;
    int32_t resetMs = 0;
    int32_t stepsLeft = 0;
    float startLevel = 0.0f;
};

class ButtonControlled : public Button, public DeclarativeUI::IViewControlled, public ButtonControlledAttributes
{
public:
    ButtonControlled(const std::string& name, bool toggleable, DeclarativeUI::IParameterControllerGenerator* generator,
                     int32_t paramId);
    ButtonControlled(const std::string& name, bool toggleable, DeclarativeUI::IParameterControllerGenerator* generator,
                     const std::vector<int32_t>& paramIds);
    ~ButtonControlled() override;

    void mouseDown(const juce::MouseEvent& e) override;
    void mouseUp(const juce::MouseEvent& e) override;
    void UpdateAfterChildrenLoading() override;
    void PaintDrawables(juce::Graphics& g) override;
    void SetToggleState(bool on) override;
    const AttributeTable& GetAttributeDescriptors() const override;
    using DeclarativeUI::IViewControlled::RegisterSignalImpl;
    using DeclarativeUI::IViewControlled::RegisterSlotImpl;
    using SmartComponent::RegisterSignalImpl;
    using SmartComponent::RegisterSlotImpl;
    bool RegisterSignalImpl(const std::string& name) override { return Button::RegisterSignalImpl(name); }
    bool RegisterSlotImpl(const std::string& name) override { return Button::RegisterSlotImpl(name); }

    // Writes the value of the state when the parameter holds another one.
    virtual void WriteStateToParameter();
    // IViewControlled
    void UpdateViewFromModel(int32_t id) override;

    // Reads "invert", "automatic-reset-ms", the state values and "midi-only". Errors are
    // Tarvel::CException.
    void SetButtonControlledAttributes(const rapidxml::xml_node<>& node, const std::string& name,
                                       DeclarativeUI::SShared& context);
    // The creator of "buttoncontrolled" and "icon-buttoncontrolled".
    static std::unique_ptr<ButtonControlled> Create(const rapidxml::xml_node<>& node, const std::string& title,
                                                    DeclarativeUI::SShared& context,
                                                    BasicMidiAssignmentManager* midiManager);

    // Made on first use: a button without reset time never starts it.
    ButtonTimerReset& GetResetTimer();

private:
    // The main parameter's normalised value clamped to [0, 1]; none (and a logged error) when
    // the button has no controller or the value is not a number.
    std::optional<float> ReadParameterValue();

    // Null until asked for (its destruction takes the timer list's lock).
    std::unique_ptr<ButtonTimerReset> m_resetTimer;
    bool m_pressHandledByController = false;
};

} // namespace Tarvel::JuceTarvelLib
