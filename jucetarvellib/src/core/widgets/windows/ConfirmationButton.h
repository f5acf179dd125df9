#pragma once

// A parameter-bound button that asks before it acts (tag "confirmationbutton"): a press opens
// the interface's shared message popup ("Warning", the button's "info-text", "Ok" and
// "Cancel"); "Ok" replays the press on the button, "Cancel" drops it.
//
// Thread: the message thread only.

#include <memory>
#include <string>

#include "core/widgets/buttons/ButtonControlled.h"

namespace Tarvel::JuceTarvelLib
{

class MessagePopup;

class ConfirmationButton : public ButtonControlled
{
public:
    ConfirmationButton(const std::string& name, bool toggleable,
                       DeclarativeUI::IParameterControllerGenerator* generator, int32_t paramId);
    ~ConfirmationButton() override;

    // Throws Tarvel::CException when the interface has no "MessagePopup" message popup.
    void InitAfterAllGUILoaded() override;
    void mouseDown(const juce::MouseEvent& e) override;

    static std::unique_ptr<ConfirmationButton> Create(const rapidxml::xml_node<>& node, const std::string& title,
                                                      DeclarativeUI::SShared& context,
                                                      BasicMidiAssignmentManager* midiManager);

    MessagePopup* GetPopup() const { return m_popup; }
    void SetPopup(MessagePopup* popup) { m_popup = popup; }
    const std::string& GetInfoText() const { return m_infoText; }
    void SetInfoText(const std::string& text) { m_infoText = text; }

private:
    bool Confirm();

    MessagePopup* m_popup = nullptr;
    std::string m_infoText;
    std::unique_ptr<juce::MouseEvent> m_pendingPress;
    DeclarativeUI::SShared* m_context = nullptr;
};

} // namespace Tarvel::JuceTarvelLib
