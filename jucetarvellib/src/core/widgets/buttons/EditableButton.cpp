/*
 * Opens a text box over a button's caption on a click and turns what was typed back into the
 * caption. mouseUp fills and shows the box; the button, as listener of the inner editor, hands its
 * events to the box first and then finishes the edit through SetText and EndEdit. The box is
 * created at the first edit and afterwards only hidden, so its visibility tells whether an edit is
 * running. A delete button can be added, which may follow the hover of the group.
 * UpdateChildrenLayout places box and delete button from the button's size, the icon size and the
 * caption's position.
 */
#include "core/widgets/buttons/EditableButton.h"
#include "JuceText.h"

#include <algorithm>

#include "language/description/SShared.h"
#include "language/description/XMLUtils.h"
#include "core/widgets/textbox/TextBox.h"

namespace Tarvel::JuceTarvelLib
{

EditableButton::EditableButton(const std::string& name, bool editable)
    : Button(name, true)
    , MouseEnterGroup(static_cast<DeclarativeUI::SmartComponent&>(*this))
    , m_editable(editable)
{
}

EditableButton::~EditableButton()
{
    // Listener and child ties are undone here, before the members are destroyed. The listener goes
    // first, so that a focus loss caused by taking the box out cannot call textEditorFocusLost on
    // a button that is being torn down.
    if (m_editor != nullptr)
    {
        m_editor->GetEditor().removeListener(this);
        removeChildComponent(m_editor.get());
    }
    if (m_deleteButton != nullptr)
        removeChildComponent(m_deleteButton.get());
}

std::unique_ptr<EditableButton> EditableButton::Create(const rapidxml::xml_node<>& node, const std::string& title,
                                                       DeclarativeUI::SShared& context)
{
    const ToggleAttributes toggles = GetToggleAttribute(node, context);
    const rapidxml::xml_node<>* style = context.GetNodeStyle(&node);
    const bool editable = GetBoolAttributeOrDefault("editable", &node, style, false, context.doubleConstants);
    auto button = std::make_unique<EditableButton>(title, editable);
    button->SetEditable(editable);
    button->SetToggleAttributes(toggles);
    button->SetBorderColour(juce::Colour(0x00FFFFFFu));
    button->SetEditorRestrictions(kNameMaximumLength, kNameCharacters);
    button->SetRespectTextDisplay(
        GetBoolAttributeOrDefault("respect-text-display", &node, style, false, context.doubleConstants));
    return button;
}

bool EditableButton::IsEditing() const
{
    return m_editor != nullptr && m_editor->isVisible();
}

int EditableButton::CaptionX() const
{
    return static_cast<int>(GetTextDrawable().GetBounds().getX());
}

void EditableButton::SetEditorRestrictions(int maximumLength, const std::string& allowedCharacters)
{
    // Both values are kept as well as applied: the box may not exist yet, and CreateTextEditor
    // reads them when it builds it.
    m_editorMaximumLength = maximumLength;
    m_editorAllowedCharacters = allowedCharacters;
    if (m_editor != nullptr)
        m_editor->SetInputRestrictions(maximumLength, allowedCharacters);
}

// ---- Caption -----------------------------------------------------------------------------------

void EditableButton::SetText(const std::string& text)
{
    // While this flag is up, GetText answers with Button::GetText instead of m_fullText, so code
    // reached from SetDrawableText does not get the full text in place of the caption being set.
    m_settingText = true;
    if (m_maxShownCharacters <= 0)
    {
        SetDrawableText(text);
        m_settingText = false;
        return;
    }
    m_fullText = text;
    // Counted in characters, so that a multi-byte character is never cut in two.
    const juce::String full = Tarvel::ToJuceString(text);
    const int m = m_maxShownCharacters;
    if (full.length() > m)
        SetDrawableText(
            (full.substring(0, std::max(0, m - 4)) + "..." + full.substring(full.length() - 4)).toStdString());
    else
        SetDrawableText(text);
    m_settingText = false;
}

std::string EditableButton::GetText() const
{
    // m_fullText is filled only by a SetText made while a maximum is in force, so
    // SetMaxShownCharacters belongs before SetText. Without a maximum the base class holds the
    // whole text.
    if (m_maxShownCharacters > 0 && !m_settingText)
        return m_fullText;
    return Button::GetText();
}

const std::string& EditableButton::GetCaptionText() const
{
    // The member exists so that a reference can be returned; the next call overwrites it, so a
    // caller that needs the text for longer must copy it.
    m_captionText = GetTextDrawable().GetText();
    return m_captionText;
}

// ---- Editing -----------------------------------------------------------------------------------

void EditableButton::CreateTextEditor()
{
    if (m_editor != nullptr)
        return;
    m_editor = std::make_unique<TextBox>(getName().toStdString() + "_textEditor", TextBoxAttribute());
    m_editor->setEnabled(false);
    m_editor->setVisible(false);
    m_editor->SetFont(GetTextDrawable().GetFont(), false);
    TextBox::Editor& editor = m_editor->GetEditor();
    const juce::Colour text = GetTextDrawable().GetColour();
    const juce::Colour background = GetBackground().GetColour();
    editor.setColour(juce::TextEditor::highlightColourId, text);
    editor.setColour(juce::TextEditor::highlightedTextColourId, background.contrasting(0.8f));
    m_editor->SetBackgroundColour(background);
    m_editor->SetTextColour(text);
    m_editor->SetInputRestrictions(m_editorMaximumLength, m_editorAllowedCharacters);
    m_editor->SetEditable(m_editable);
    addChildComponent(m_editor.get());
    // The box's own editor handling runs from here, in the order the edit needs.
    editor.removeListener(m_editor.get());
    editor.addListener(this);
    UpdateChildrenLayout();
}

void EditableButton::mouseUp(const juce::MouseEvent& e)
{
    // The base call can run click handlers, and one of them may delete this button, so no member
    // is read until the pointer has been checked.
    juce::Component::SafePointer<EditableButton> self(this);
    Button::mouseUp(e);
    if (self == nullptr || !m_editable)
        return;
    if (!m_respectTextDisplay)
        SetTextDisplay(false);
    CreateTextEditor();
    m_editor->setEnabled(true);
    m_editor->setVisible(true);
    const int x = CaptionX();
    m_editor->setBounds(x, 0, getWidth() - x, getHeight());
    m_editor->SetText(Button::GetText());
    m_editor->SetEditMode(true);
    m_editor->SetTextColour(GetTextDrawable().GetColour());
    m_editor->StartEditing();
    repaint();
}

// Needs an existing box. It empties the box, so a caller that wants the typed text must take it
// before; Escape and SetEditable(false) call it without doing so and thereby drop the text.
void EditableButton::EndEdit()
{
    if (m_respectTextDisplay)
    {
        // With m_respectTextDisplay on, mouseUp left the display switch alone, so it is not turned
        // on here either. If the switch is off, the caption's drawable is emptied again after
        // SetText filled it.
        if (!GetTextDisplay())
            SetDrawableText({});
    }
    else
        SetTextDisplay(true);
    m_editor->setEnabled(false);
    m_editor->setVisible(false);
    m_editor->SetText({});
    m_editor->SetEditMode(false);
    UpdateChildrenLayout();
    repaint();
}

void EditableButton::textEditorTextChanged(juce::TextEditor& editor)
{
    if (m_editor != nullptr)
        m_editor->textEditorTextChanged(editor);
}

void EditableButton::textEditorReturnKeyPressed(juce::TextEditor& editor)
{
    if (m_editor == nullptr)
        return;
    juce::Component::SafePointer<EditableButton> self(this);
    m_editor->textEditorReturnKeyPressed(editor);
    if (self == nullptr)
        return;
    SetText(m_editor->GetText());
    EndEdit();
    // Return is the one ending whose toggle state can be chosen; leaving the box and Escape both
    // switch the button off.
    SetToggleState(m_toggleAfterRename);
}

void EditableButton::textEditorFocusLost(juce::TextEditor& editor)
{
    if (m_editor == nullptr || !m_editor->isVisible())
        return;
    juce::Component::SafePointer<EditableButton> self(this);
    m_editor->textEditorFocusLost(editor);
    // The visibility is tested again because the box's own handling may have led to EndEdit
    // already; SetText would then store the emptied box as the caption.
    if (self == nullptr || !m_editor->isVisible())
        return;
    SetText(m_editor->GetText());
    EndEdit();
    SetToggleState(false);
}

void EditableButton::textEditorEscapeKeyPressed(juce::TextEditor& editor)
{
    if (m_editor == nullptr || !m_editor->isVisible())
        return;
    juce::Component::SafePointer<EditableButton> self(this);
    m_editor->textEditorEscapeKeyPressed(editor);
    if (self == nullptr)
        return;
    EndEdit();
    SetToggleState(false);
}

void EditableButton::SetEditable(bool editable)
{
    JUCE_ASSERT_MESSAGE_THREAD
    if (m_editor != nullptr)
    {
        const bool visible = m_editor->isVisible();
        m_editor->SetEditable(editable);
        if (!editable && visible)
            EndEdit();
    }
    m_editable = editable;
}

// ---- Delete button and hover -------------------------------------------------------------------

void EditableButton::CreateDeleteButton(const std::string& iconText)
{
    JUCE_ASSERT_MESSAGE_THREAD
    if (m_deleteButton != nullptr)
        return;
    m_deleteButton = std::make_unique<Button>(getName().toStdString() + " delete", false);
    // Clicks and hovering over it belong to the editable button.
    m_deleteButton->setInterceptsMouseClicks(false, false);
    // The cross of the icon font is drawn smaller than the other glyphs.
    m_deleteIconFactor = iconText == kSmallDeleteGlyph ? 0.6f : 1.0f;
    // The size stays 0 here, and the layout at the end of this method applies the real one.
    // m_deleteIconFactor has to be set before, since the font size is multiplied by it both times.
    ApplyDeleteIcon(iconText, 0);
    const juce::Colour hover = GetTextColourHover();
    m_deleteButton->SetTextColour(hover);
    m_deleteButton->SetTextColourInactive(hover);
    m_deleteButton->SetTextColourActive(GetTextColourActive());
    m_deleteButton->UpdateTextColour(m_deleteButton->GetToggleState());
    // The flag is consulted here for the first visibility, so SetDeleteButtonOnlyOnHover belongs
    // before this call; changing it later does not show or hide the button by itself.
    if (m_deleteButtonOnlyOnHover)
        addChildComponent(m_deleteButton.get());
    else
        addAndMakeVisible(m_deleteButton.get());
    UpdateChildrenLayout();
}

void EditableButton::ApplyDeleteIcon(const std::string& iconText, int size)
{
    IconAttributes icon;
    icon.enabled = true;
    icon.text = iconText;
    icon.fontName = "Tarvel.ttf";
    icon.fontSize = m_deleteIconFactor * static_cast<float>(size);
    m_deleteButton->SetIconFont(icon);
    m_deleteButton->SetBackgroundColour(juce::Colour(0x00FFFFFFu));
}

void EditableButton::MouseEnteredGroup(const juce::MouseEvent&)
{
    if (m_deleteButton == nullptr && m_secondButton == nullptr)
        return;
    if (m_deleteButton != nullptr && m_deleteButtonOnlyOnHover)
        m_deleteButton->setVisible(true);
    if (m_secondButton != nullptr)
        m_secondButton->setVisible(true);
}

void EditableButton::MouseExitedGroup(const juce::MouseEvent&)
{
    if (m_deleteButton == nullptr && m_secondButton == nullptr)
        return;
    UpdateTextColour(GetToggleState());
    UpdateBorderColour(GetToggleState());
    if (m_deleteButton != nullptr && m_deleteButtonOnlyOnHover)
        m_deleteButton->setVisible(false);
    if (m_secondButton != nullptr)
        m_secondButton->setVisible(false);
    repaint();
}

void EditableButton::mouseExit(const juce::MouseEvent& e)
{
    // Over a child the pointer is still over the group: the button's own look returns.
    if (isMouseOver(true))
    {
        UpdateTextColour(GetToggleState());
        repaint();
    }
    Button::mouseExit(e);
}

// ---- Layout ------------------------------------------------------------------------------------

void EditableButton::UpdateChildrenLayout()
{
    Button::UpdateChildrenLayout();
    const int w = getWidth();
    const int h = getHeight();
    // Without a set icon size three quarters of the height is used: a height of 40 gives s = 30
    // and a margin m of 5. A set size larger than the height gives a margin of 0 instead of a
    // negative one.
    const int s = m_iconSize == -1 ? 3 * h / 4 : m_iconSize;
    const int m = std::max(0, (h - s) / 2);
    if (m_icon != nullptr)
    {
        m_icon->setBounds(m_iconX >= 0 ? m_iconX : m / 2, m, s, s);
        if (m_iconX < 0)
        {
            juce::Rectangle<float> caption = GetTextDrawable().GetBounds();
            GetTextDrawable().SetBoundsInParent(caption.withX(static_cast<float>(m + s)));
        }
    }
    if (m_editor != nullptr)
    {
        const int x = CaptionX();
        m_editor->setBounds(x, 0, w - x, h);
    }
    if (m_deleteButton != nullptr)
    {
        m_deleteButton->setBounds(w - static_cast<int>(s * 1.2) - m, m + 1, s, s);
        // The icon is rebuilt only when its font size differs; at s = 30 the small glyph gets 0.6
        // * 30 = 18. A size of 0 is skipped, so a button that has no height yet keeps its icon as
        // it is.
        if (s > 0 && m_deleteButton->GetIcon().fontSize != m_deleteIconFactor * static_cast<float>(s))
            ApplyDeleteIcon(m_deleteButton->GetIcon().text, s);
    }
    if (m_secondButton != nullptr)
        m_secondButton->setBounds(w - static_cast<int>(s * 2.2) - 2 * m, m, s, s);
    if (m_accessory != nullptr)
    {
        const int s2 = m_accessorySize == -1 ? s : m_accessorySize;
        const int m2 = (h - s2) / 2;
        m_accessory->setBounds(w - 4 * (s2 + m2), m2, 2 * s2, s2);
    }
    repaint();
}

} // namespace Tarvel::JuceTarvelLib
