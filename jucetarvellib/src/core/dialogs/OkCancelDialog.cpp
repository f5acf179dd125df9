/*
 * Puts an ok, a cancel and an optional third button on a TarvelDialog, and lets ok through only
 * when each text field passes ValidateConfigName. Return and Escape in a field are turned into
 * clicks, so keys and mouse both end in buttonClicked, which hands the button's index to
 * RunButton. A refused field shows its error and disables ok until text is entered or Return is
 * pressed in a field that is not empty.
 */
#include "core/dialogs/OkCancelDialog.h"
#include "JuceText.h"

#include "language/description/XMLUtils.h"
#include "core/graphics/TarvelImageManager.h"

namespace Tarvel::JuceTarvelLib
{

namespace
{

juce::String TextOrDefault(const std::string& text, const char* fallback)
{
    return text.empty() ? juce::String(fallback) : Tarvel::ToJuceString(text);
}

bool Agree(TarvelDialog*)
{
    return true;
}

} // namespace

OkCancelDialog::OkCancelDialog(const std::string& name, const juce::String& message, Callback okCallback,
                               const std::string& okText, const std::string& cancelText, bool showThirdChoice,
                               Callback thirdCallback, const std::string& thirdText)
    : TarvelDialog(name, 600, 130, nullptr, true)
{
    SetMessage(message);
    fieldPadding = 20;
    AddButton(TextOrDefault(thirdText, "Don't show this again"), std::move(thirdCallback));
    AddButton(TextOrDefault(cancelText, "Cancel"), Agree);
    AddButton(TextOrDefault(okText, "Ok"), std::move(okCallback));
    // Hidden rather than left out: the buttons are found by index, so ok and cancel keep their
    // places either way.
    m_buttons[kThirdChoiceIndex].button->setVisible(showThirdChoice);
}

// The number passed in is ignored; the base class gets 50 for every message.
void OkCancelDialog::SetMessage(const juce::String& text, int)
{
    fieldPadding = 20;
    TarvelDialog::SetMessage(text, 50);
}

void OkCancelDialog::ShowErrorMessage(const juce::String& text, bool okEnabled)
{
    OkButton().setEnabled(okEnabled);
    TarvelDialog::ShowErrorMessage(text, okEnabled);
}

void OkCancelDialog::AddTextField(const std::string& name, const std::string& labelText, const std::string& initialText)
{
    AddTextEditor(name, labelText, initialText, 25, 32, Agree);
}

void OkCancelDialog::buttonClicked(juce::Button* button)
{
    JUCE_ASSERT_MESSAGE_THREAD
    const int index = IndexOfButton(button);
    if (index < 0)
        return;
    // Cancel and the third choice skip the checks, so a bad name never keeps the user in the
    // dialog.
    if (index == kOkIndex)
    {
        CollectFieldValues();
        for (const FieldRecord& field : m_fields)
        {
            std::string error;
            if (!ValidateConfigName(field.editor->getText().toStdString(), maxTextLength, error))
            {
                // The first field refused ends the click here, before RunButton, so the ok
                // callback does not run.
                ShowErrorMessage(Tarvel::ToJuceString(error), false);
                return;
            }
        }
    }
    RunButton(index);
}

void OkCancelDialog::textEditorTextChanged(juce::TextEditor& editor)
{
    // Construction fills fields before the buttons exist.
    if (m_buttons.size() > kOkIndex && !editor.isEmpty())
        OkButton().setEnabled(true);
}

void OkCancelDialog::textEditorReturnKeyPressed(juce::TextEditor& editor)
{
    if (editor.isEmpty())
        return;
    // A refusal may have left ok disabled, and JUCE drops a triggered click on a disabled button.
    OkButton().setEnabled(true);
    OkButton().triggerClick();
}

void OkCancelDialog::textEditorEscapeKeyPressed(juce::TextEditor&)
{
    CancelButton().triggerClick();
}

DeclarativeUI::SmartComponent* OkCancelDialog::Create(DeclarativeUI::UIBuilder&, const rapidxml::xml_node<>& node,
                                                      const std::string& name)
{
    const std::string windowTitle = GetRequiredAttribute("window-title", &node, {});
    const XmlAttribute* label = FindAttribute(node, "label");
    const juce::String message = label != nullptr ? Tarvel::ToJuceString(std::string(ValueOf(*label))) : juce::String();
    // The empty button texts fall back to "Cancel" and "Ok".
    auto dialog = std::make_unique<OkCancelDialog>(name, message, Agree, std::string(), std::string(), false, Agree);
    dialog->title = windowTitle;
    // Ownership passes to the caller with the raw pointer.
    return dialog.release();
}

} // namespace Tarvel::JuceTarvelLib
