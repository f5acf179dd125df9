#pragma once

// The framework's text field: a smart component whose text is shown by its own text drawable
// and edited in an inner juce::TextEditor laid exactly over that text. The box keeps the shown
// text and the editor in step, decides when the editor is visible and focused, filters input
// by data type, shortens long texts with an ellipsis, and reports every step of an edit
// through signals and listener events. With a password character the drawable, the tooltip
// and the editor's accessible title only ever hold the masked text; the value itself is
// kept in the box and travels only through GetText and the signals.
//
// Thread: the message thread only (builder, mouse, keys, focus, slots and signals).

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include <juce_gui_basics/juce_gui_basics.h>
#include <rapidxml.hpp>

#include "core/component/SmartComponent.h"
#include "KeptTextEditor.h"
#include "core/widgets/textbox/TextBoxAttribute.h"

namespace Tarvel::JuceTarvelLib
{

class TextBox;

// Ends the edit of its box when the user releases the mouse anywhere else on the desktop.
class GlobalMouseHandler : public juce::MouseListener
{
public:
    explicit GlobalMouseHandler(TextBox* box)
        : m_box(box)
    {
    }
    ~GlobalMouseHandler() override;
    GlobalMouseHandler(const GlobalMouseHandler&) = delete;
    GlobalMouseHandler& operator=(const GlobalMouseHandler&) = delete;

    void mouseUp(const juce::MouseEvent& e) override;
    void Forget() { m_box = nullptr; }
    // Registers the handler with the desktop (on) or takes it off; a no-op when already so.
    void SetRegistered(bool on);
    bool IsRegistered() const { return m_registered; }

private:
    TextBox* m_box;
    bool m_registered = false;
};

class TextBox : public DeclarativeUI::SmartComponent, public juce::TextEditor::Listener
{
public:
    // The inner editor, with the undo transaction JUCE keeps protected made reachable, keeping
    // the keys typed while a loss of the keyboard is on the queue (KeptTextEditor).
    class Editor : public KeptTextEditor
    {
    public:
        using juce::TextEditor::newTransaction;
        explicit Editor(const juce::String& name);
    };

    TextBox(const std::string& name, const TextBoxAttribute& settings);
    ~TextBox() override;

    static TextBoxAttribute GetTextBoxAttribute(const rapidxml::xml_node<>& node, DeclarativeUI::SShared& context)
    {
        return TextBoxAttribute::FromXML(node, context);
    }

    // Operations derived boxes extend.
    void SetText(const std::string& text) override;
    virtual void SetValidateOnFocusLost(bool on) { m_validateOnFocusLost = on; }
    virtual void NotifyEditEnded(bool accepted);
    virtual void UpdateEditorTitle();
    virtual void CommitText(const std::string& text);
    virtual void NotifyTextChanged();

    // juce::Component
    void mouseDown(const juce::MouseEvent& e) override;
    void mouseDrag(const juce::MouseEvent& e) override;
    void mouseDoubleClick(const juce::MouseEvent& e) override;
    void mouseWheelMove(const juce::MouseEvent& e, const juce::MouseWheelDetails& wheel) override;
    void enablementChanged() override;
    void focusGained(FocusChangeType cause) override;
    void focusLost(FocusChangeType cause) override;
    void focusOfChildComponentChanged(FocusChangeType cause) override;
    std::unique_ptr<juce::AccessibilityHandler> createAccessibilityHandler() override;

    // SmartComponent and TDrawable
    void UpdateAfterChildrenLoading() override;
    void UpdateChildrenLayout() override;
    void SetAccessibilityTexts(const std::string& title, const std::string& description, const std::string& help,
                               bool notify) override;
    const AttributeTable& GetAttributeDescriptors() const override;
    void SetTextColour(juce::Colour colour) override;
    void SetFont(const juce::Font& font, bool convert) override;
    bool RegisterSignalImpl(const std::string& name) override;
    bool RegisterSlotImpl(const std::string& name) override;

    // juce::TextEditor::Listener
    void textEditorTextChanged(juce::TextEditor& editor) override;
    void textEditorReturnKeyPressed(juce::TextEditor& editor) override;
    void textEditorEscapeKeyPressed(juce::TextEditor& editor) override;
    void textEditorFocusLost(juce::TextEditor& editor) override;

    // The shown text (the value, never masked).
    std::string GetText() const override { return m_text; }
    void SetEditMode(bool editing);
    void StartEditing();
    void MoveCaretToEnd();
    void ApplyEditColours(bool editing);
    void CommitEditorText();
    void SetInputRestrictions(int maximumLength, const std::string& allowedCharacters);
    void SetEmptyText(const std::string& text);
    void SetEditable(bool editable);
    bool IsEditable() const;
    void EndEditIfFocused();
    std::string FilterInputText(const std::string& text, TextBoxDataType type) const;
    // The text cut, one whole character at a time, so that it fits the editor's width in the
    // editor's font, ending with "..." when anything was cut.
    std::string EllipsizeText(const std::string& text);

    // Fields with plain accessors.
    Editor& GetEditor() { return m_editor; }
    const Editor& GetEditor() const { return m_editor; }
    TextBoxDataType GetDataType() const { return m_dataType; }
    bool IsCurrentlyEditing() const { return m_currentlyEditing; }
    // Whether the desktop reports mouse releases to the box (only while it edits or its editor
    // has the focus: the only times a release elsewhere has anything to end).
    bool IsFollowingMouseReleases() const { return m_globalMouseHandler.IsRegistered(); }
    bool IsEllipsised() const { return m_ellipsised; }
    const std::string& GetFullText() const { return m_fullText; }
    const std::string& GetEmptyText() const { return m_emptyText; }
    bool GetValidateOnFocusLost() const { return m_validateOnFocusLost; }
    int32_t GetDiscreteOffset() const { return m_discreteOffset; }
    void SetDiscreteOffset(int32_t offset) { m_discreteOffset = offset; }
    bool GetForceEmptyText() const { return m_forceEmptyText; }
    bool GetHideEditorIfNotFocused() const { return m_hideEditorIfNotFocused; }
    bool GetImmediateTextUpdate() const { return m_immediateTextUpdate; }
    void SetImmediateTextUpdate(bool on) { m_immediateTextUpdate = on; }
    void SetFocusOnEdit(bool on) { m_focusOnEdit = on; }
    void SetEditOnFocusGain(bool on) { m_editOnFocusGain = on; }
    bool AreNotificationsEnabled() const { return m_notificationsEnabled; }
    juce::Colour GetFocusedBorderColour() const { return m_focusedBorderColour; }
    void SetFocusedBorderColour(juce::Colour colour) { m_focusedBorderColour = colour; }
    juce::Colour GetNormalBorderColour() const { return m_normalBorderColour; }
    uint32_t GetPasswordChar() const { return m_passwordChar; }
    // What the drawable, the tooltip and the accessible title show of a text: the text, or one
    // password character per character.
    std::string MaskedText(const std::string& text) const;

protected:
    struct OwnSignals;

    // Puts the shown text into the drawable (masked when needed), without signals.
    void ShowTextInDrawable();
    // Sets the shown text and the drawable (masked when needed); the base of every change.
    void SetShownText(const std::string& text);
    // With "hide-editor-if-not-focused" and not editing: the editor shows only for an empty
    // text (its placeholder), the drawable draws the text otherwise.
    void UpdateEditorVisibilityWhenIdle();
    bool EditorHasFocus() const;
    void EmitTextChanged();
    bool IsEllipsisOn() const;
    void SetFullText(const std::string& text) { m_fullText = text; }

private:
    void ApplyEditable(bool editable);
    void ApplyForceEmptyText();
    void GiveEditorFocus();
    // Registers the release handler with the desktop while the box edits or its editor has the
    // focus, and takes it off otherwise: every registration and removal makes JUCE ask the
    // display server where the pointer is, which a list of boxes built at once would pay per box.
    void FollowMouseReleases();

    TextBoxDataType m_dataType;
    // Set by the destructor: the editor's own destruction moves the focus and calls back here
    // after the release handler is gone (declared before the editor, so that it outlives it).
    bool m_closing = false;
    Editor m_editor;
    bool m_editable = false;
    bool m_showScrollbar = false;
    int32_t m_scrollbarWidth = -1;
    bool m_wheelGuard = false;
    std::string m_emptyText;
    bool m_forceEmptyText = false;
    std::string m_fullText;
    bool m_immediateTextUpdate = true;
    bool m_focusOnEdit = true;
    bool m_editOnFocusGain = true;
    int32_t m_discreteOffset = 0;
    bool m_ellipsised = false;
    bool m_justifyTextEditor = false;
    bool m_hideEditorIfNotFocused = false;
    bool m_currentlyEditing = false;
    bool m_fitToText = false;
    bool m_dontEditOnSimpleClick = false;
    bool m_validateOnFocusLost = false;
    bool m_notificationsEnabled = true;
    juce::Colour m_focusedBorderColour{0x00FFFFFFu};
    juce::Colour m_normalBorderColour{0x00FFFFFFu};
    juce::Colour m_backgroundColour{0x00FFFFFFu};
    uint32_t m_passwordChar = 0;
    std::string m_text;
    GlobalMouseHandler m_globalMouseHandler;
    std::unique_ptr<OwnSignals> m_signals;
};

// A text box that shows code: quoted strings, separators and the rest in their own colours.
class CodeBox : public TextBox
{
public:
    static constexpr uint32_t kPlainColour = 0xFFADD8E6u;
    static constexpr uint32_t kQuotedColour = 0xFFFF8C00u;
    static constexpr uint32_t kSeparatorColour = 0xFF808080u;

    CodeBox(const std::string& name, const TextBoxAttribute& settings);
    ~CodeBox() override;

    // A run of text and its colour.
    struct Section
    {
        std::string text;
        juce::Colour colour;
        bool operator==(const Section&) const = default;
    };

    void SetCodeText(const std::string& text);
    const std::string& GetSeparators() const { return m_separators; }
    // The runs of the last SetCodeText, in order.
    const std::vector<Section>& GetSections() const { return m_sections; }

private:
    // Appends a section in its colour at the end of the editor's text.
    void AppendSection(const juce::String& text, juce::Colour colour);

    std::string m_separators = "/<=>";
    std::vector<Section> m_sections;
};

} // namespace Tarvel::JuceTarvelLib
