#pragma once

// A dialog with three buttons at fixed indices, a third choice (0, "Don't show this again" by
// default, shown only when asked for but always keeping its place), Cancel (1) and OK (2), whose
// text fields are checked as configuration names before OK is accepted. What the third choice
// means is up to its callback: the dialog keeps no state for it.
//
// Thread: the message thread only.

#include "core/dialogs/TarvelDialog.h"

namespace Tarvel::JuceTarvelLib
{

class OkCancelDialog : public TarvelDialog
{
public:
    static constexpr int kThirdChoiceIndex = 0;
    static constexpr int kCancelIndex = 1;
    static constexpr int kOkIndex = 2;

    // Empty texts select the default texts ("Ok", "Cancel", "Don't show this again").
    OkCancelDialog(const std::string& name, const juce::String& message, Callback okCallback,
                   const std::string& okText = {}, const std::string& cancelText = {}, bool showThirdChoice = false,
                   Callback thirdCallback = {}, const std::string& thirdText = {});

    // The message always takes 50 pixels; the fields' padding goes back to 20.
    void SetMessage(const juce::String& text, int height = -1) override;
    void ShowErrorMessage(const juce::String& text, bool okEnabled) override;
    // A field of 25 pixels taking at most 32 characters.
    virtual void AddTextField(const std::string& name, const std::string& labelText, const std::string& initialText);

    void buttonClicked(juce::Button* button) override;
    void textEditorTextChanged(juce::TextEditor& editor) override;
    void textEditorReturnKeyPressed(juce::TextEditor& editor) override;
    void textEditorEscapeKeyPressed(juce::TextEditor& editor) override;

    static DeclarativeUI::SmartComponent* Create(DeclarativeUI::UIBuilder& builder, const rapidxml::xml_node<>& node,
                                                 const std::string& title);

private:
    juce::TextButton& OkButton() const { return *m_buttons[kOkIndex].button; }
    juce::TextButton& CancelButton() const { return *m_buttons[kCancelIndex].button; }
};

} // namespace Tarvel::JuceTarvelLib
