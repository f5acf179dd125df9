#pragma once

// A text box bound to one device parameter whose shown value is framed by two fixed texts
// (a text before it, a unit after it). Editing, the parameter and the box's record of the
// value only see the bare value; the frame is added for display.
//
// A typed number the box cannot read (no digits, or too large for an integer) is dropped and
// the parameter shown again, as for an empty text.
//
// Thread: message thread only.

#include <cstdint>
#include <string>

#include "core/widgets/textbox/TextBoxControlled.h"

namespace Tarvel::JuceTarvelLib::DeclarativeUI
{
class UIBuilder;
}

namespace Tarvel::Baltaro
{

class AppendedTextBox : public JuceTarvelLib::TextBoxControlled
{
public:
    static AppendedTextBox* Create(const rapidxml::xml_node<>& node, const std::string& name,
                                   JuceTarvelLib::DeclarativeUI::UIBuilder& builder);

    AppendedTextBox(const std::string& name, const JuceTarvelLib::TextBoxAttribute& settings, int32_t paramId,
                    JuceTarvelLib::DeclarativeUI::IParameterControllerGenerator* generator, std::string before,
                    std::string after);
    ~AppendedTextBox() override;

    void CommitText(const std::string& text) override;
    void NotifyTextChanged() override;
    void textEditorTextChanged(juce::TextEditor& editor) override;
    void textEditorEscapeKeyPressed(juce::TextEditor& editor) override;
    void UpdateViewFromModel(int32_t id) override;

    const std::string& GetValueText() const { return m_valueText; }
    const std::string& GetTextBefore() const { return m_before; }
    const std::string& GetTextAfter() const { return m_after; }

private:
    // The value as the box shows it, without the frame.
    std::string ParameterText();
    // Chooses what the editor holds and frames the shown text when the editor is idle.
    std::string Frame(const std::string& value);
    void EmitTextUpdated();

    std::string m_before;
    std::string m_after;
    std::string m_valueText;
};

} // namespace Tarvel::Baltaro
