#pragma once

// A button whose caption is edited in place: a click opens a text box over the caption, and
// Return or leaving the box makes the edited text the new caption (Escape keeps the old one).
// It can carry a delete button that shows, if asked, only while the pointer is over the button
// and lets clicks through to it, and it shortens long captions around "..." while keeping the
// full text for its text getter.
//
// Thread: the message thread only.

#include <memory>
#include <string>

#include "core/component/SmartComponentMouseGroup.h"
#include "core/widgets/buttons/Button.h"

namespace Tarvel::JuceTarvelLib
{

namespace DeclarativeUI
{
class UIBuilder;
}
class TextBox;

class EditableButton : public Button, public DeclarativeUI::MouseEnterGroup, public juce::TextEditor::Listener
{
public:
    // The glyph whose delete icon is drawn smaller.
    static constexpr const char* kSmallDeleteGlyph = "\xEE\xA4\x85"; // U+E905
    // The characters preset and pack names allow, and their length.
    static constexpr const char* kNameCharacters =
        "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789._- (){}[]&'";
    static constexpr int kNameMaximumLength = 32;

    EditableButton(const std::string& name, bool editable);
    ~EditableButton() override;

    // The creator of "editablebutton". Errors are Tarvel::CException.
    static std::unique_ptr<EditableButton> Create(const rapidxml::xml_node<>& node, const std::string& title,
                                                  DeclarativeUI::SShared& context);

    void SetEditable(bool editable);
    bool IsEditable() const { return m_editable; }
    void CreateDeleteButton(const std::string& iconText);
    // The caption's own text, else its inherited text, else an empty text (shortened as shown).
    virtual const std::string& GetCaptionText() const;

    // The caption: shortened around "..." when a maximum is set; the getter gives the full text.
    void SetText(const std::string& text) override;
    std::string GetText() const override;

    void UpdateChildrenLayout() override;
    void mouseUp(const juce::MouseEvent& e) override;
    void mouseExit(const juce::MouseEvent& e) override;
    void MouseEnteredGroup(const juce::MouseEvent& e) override;
    void MouseExitedGroup(const juce::MouseEvent& e) override;

    // juce::TextEditor::Listener of the inline editor.
    void textEditorTextChanged(juce::TextEditor& editor) override;
    void textEditorReturnKeyPressed(juce::TextEditor& editor) override;
    void textEditorEscapeKeyPressed(juce::TextEditor& editor) override;
    void textEditorFocusLost(juce::TextEditor& editor) override;

    void SetEditorRestrictions(int maximumLength, const std::string& allowedCharacters);
    void SetMaxShownCharacters(int maximum) { m_maxShownCharacters = maximum; }
    void SetRespectTextDisplay(bool on) { m_respectTextDisplay = on; }
    bool GetRespectTextDisplay() const { return m_respectTextDisplay; }
    void SetToggleAfterRename(bool on) { m_toggleAfterRename = on; }
    void SetDeleteButtonOnlyOnHover(bool on) { m_deleteButtonOnlyOnHover = on; }
    void SetIconX(int x) { m_iconX = x; }
    void SetIconSize(int size) { m_iconSize = size; }
    void SetAccessorySize(int size) { m_accessorySize = size; }
    int GetEditorMaximumLength() const { return m_editorMaximumLength; }
    const std::string& GetEditorAllowedCharacters() const { return m_editorAllowedCharacters; }
    TextBox* GetEditor() const { return m_editor.get(); }
    Button* GetDeleteButton() const { return m_deleteButton.get(); }
    bool IsEditing() const;

private:
    void CreateTextEditor();
    void EndEdit();
    // The delete button's glyph at the factor of its size (none yet: the text's font height).
    void ApplyDeleteIcon(const std::string& iconText, int size);
    int CaptionX() const;

    std::unique_ptr<TextBox> m_editor;
    std::unique_ptr<juce::Component> m_accessory;
    std::unique_ptr<juce::Component> m_released;
    std::unique_ptr<Button> m_deleteButton;
    std::unique_ptr<juce::Component> m_secondButton;
    std::unique_ptr<juce::Component> m_icon;
    bool m_deleteButtonOnlyOnHover = false;
    bool m_toggleAfterRename = false;
    int m_iconX = -1;
    int m_maxShownCharacters = 0;
    std::string m_fullText;
    bool m_settingText = false;
    int m_editorMaximumLength = 0;
    std::string m_editorAllowedCharacters;
    bool m_editable;
    bool m_respectTextDisplay = false;
    int m_iconSize = -1;
    int m_accessorySize = -1;
    float m_deleteIconFactor = 1.0f;
    mutable std::string m_captionText;
};

} // namespace Tarvel::JuceTarvelLib
