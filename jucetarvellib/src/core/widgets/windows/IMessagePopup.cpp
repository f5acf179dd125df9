/*
 * Finds a popup's parts by name, fills them with title, message, buttons and check box, and
 * answers clicks. BindComponents must run first: until it has stored the part pointers, the
 * setters change nothing. It ends in Reset, which leaves at most one button visible; callers then
 * set their own texts and callbacks. With autoResize on, SetMessage also refits the popup's height
 * through ResizeToMessage. A click handed to OnComponentClicked runs the button's callback, and
 * the popup hides if that agrees and the button is a closing one.
 */
#include "core/widgets/windows/IMessagePopup.h"
#include "JuceText.h"

#include <algorithm>

#include "CException.h"
#include "CLog.h"
#include "core/component/SmartComponent.h"
#include "core/widgets/buttons/Button.h"
#include "core/widgets/windows/TTopLevelComponent.h"

namespace Tarvel::JuceTarvelLib
{

using DeclarativeUI::SmartComponent;

namespace
{

// Stores a child's bounds in the child record of its nearest smart ancestor, so that later
// layouts keep them.
void RecordBounds(SmartComponent* child)
{
    if (child == nullptr)
        return;
    if (SmartComponent* parent = child->FindSmartParent())
        parent->UpdateChildRecordBounds(child, child->getX(), child->getY(), child->getWidth(), child->getHeight());
}

void MakePushButton(Button& button, std::string_view text)
{
    button.SetToggleable(false);
    button.SetInactiveText(std::string(text));
    button.SetDrawableText(std::string(text));
}

bool Agree()
{
    return true;
}

// A part whose text, whatever it is set to, would draw nothing: no size or no colour.
bool DrawsNoText(SmartComponent& part)
{
    TextDrawable& text = part.GetTextDrawable();
    // The negated comparison also catches a NaN size, which a test for "<= 0" would let through.
    return !(text.GetFontSize() > 0.0f) || text.GetColour().getAlpha() == 0;
}

} // namespace

// For a popup named "Exit MessagePopup", the suffix " Buttons 2" looks up "Exit MessagePopup
// Buttons 2"; the suffix brings its own separator.
SmartComponent* IMessagePopup::FindPart(const std::string& suffix)
{
    SmartComponent& popup = GetComponent();
    return popup.GetChild(popup.getName().toStdString() + suffix, true);
}

void IMessagePopup::BindComponents()
{
    JUCE_ASSERT_MESSAGE_THREAD
    SmartComponent& popup = GetComponent();
    const std::string name = popup.getName().toStdString();
    const std::string type = GetPopupTypeName();
    if (name.find(type) == std::string::npos)
        THROW_TARVEL_EXCEPTION("Popup title must have the format \"<some optional string> " + type + "\"");
    title = FindPart(" Title");
    titleButton = dynamic_cast<Button*>(title);
    message = FindPart(" Message");
    if (title == nullptr || message == nullptr)
        THROW_TARVEL_EXCEPTION("Missing mandatory component in IMessagePopup");
    separator = FindPart(" Separator");
    // Needed before Reset, whose SetMessage call may already resize the popup from it. A popup 200
    // high with a message of 120 gives 80.
    extraHeight = popup.getHeight() - message->getHeight();
    checkbox = dynamic_cast<Button*>(FindPart(" Checkbox"));
    checkboxText = FindPart(" Checkbox Text");
    auto* listener = dynamic_cast<DeclarativeUI::ISmartComponentListener*>(&popup);
    for (int i = 0; i < kButtonCount; ++i)
    {
        buttons[static_cast<size_t>(i)].button = dynamic_cast<Button*>(FindPart(" Buttons " + std::to_string(i + 1)));
        if (buttons[static_cast<size_t>(i)].button != nullptr && listener != nullptr)
            DeclarativeUI::AddListener(buttons[static_cast<size_t>(i)].button, listener);
    }
    // The popup's words are set as it opens: a part without a text colour or size would show
    // an empty question with blank answers.
    std::vector<std::string> blank;
    if (DrawsNoText(*message))
        blank.push_back(name + " Message");
    for (int i = 0; i < kButtonCount; ++i)
        if (Button* button = buttons[static_cast<size_t>(i)].button; button != nullptr && DrawsNoText(*button))
            blank.push_back(name + " Buttons " + std::to_string(i + 1));
    for (const std::string& part : blank)
        TLOG("description", CLog::Warning,
             "The message popup's part \"" << part << "\" draws no text: it needs a text-color and a text-fontsize");
    // Last, as it writes through the pointers found above; the call is virtual, so a derived
    // popup's Reset runs here as well.
    Reset();
}

void IMessagePopup::Reset()
{
    JUCE_ASSERT_MESSAGE_THREAD
    SetTitle("Info");
    if (titleButton != nullptr)
        titleButton->SetIconText(kInfoGlyph);
    SetMessage("");
    const char* texts[kButtonCount] = {"Ok", "", ""};
    // Every button is made visible here; the loop at the end then hides all but the first one that
    // exists.
    for (int i = 0; i < kButtonCount; ++i)
        SetButton(i, texts[i], Agree, true, true);
    checkboxActive = false;
    if (checkbox != nullptr)
        checkbox->setVisible(false);
    if (checkboxText != nullptr)
    {
        checkboxText->setVisible(false);
        checkboxText->SetDrawableText("");
    }
    checkboxCallback = Agree;
    checkboxButtons.clear();
    bool firstSeen = false;
    for (ButtonRecord& record : buttons)
    {
        if (record.button == nullptr)
            continue;
        if (firstSeen)
            record.button->setVisible(false);
        firstSeen = true;
    }
}

void IMessagePopup::SetTitle(std::string_view text)
{
    if (title != nullptr)
        title->SetDrawableText(std::string(text));
}

void IMessagePopup::SetMessage(std::string_view text)
{
    JUCE_ASSERT_MESSAGE_THREAD
    if (message == nullptr)
        return;
    TextDrawable& drawable = message->GetTextDrawable();
    if (drawable.GetLayoutMode() != TextDrawable::MultiLine)
        drawable.SetLayoutMode(TextDrawable::MultiLine);
    message->SetDrawableText(std::string(text));
    if (autoResize)
        ResizeToMessage();
}

// Sets the message's height to that of its wrapped text plus 15 % of extraHeight, then the popup's
// to message plus extraHeight. With extraHeight 80 and text 60 high, the message becomes 12 + 60 =
// 72 and the popup 152. The difference is 80 again, so repeated calls do not add up.
void IMessagePopup::ResizeToMessage()
{
    SmartComponent& popup = GetComponent();
    // MessagePopup::UpdateChildrenLayout returns at once while this is set, so the size changes
    // below neither trigger its layout nor overwrite extraHeight halfway.
    resizing = true;
    TextDrawable& drawable = message->GetTextDrawable();
    const juce::Font font = drawable.GetFont();
    juce::GlyphArrangement glyphs;
    const int justification = drawable.GetJustification();
    // Only horizontal flags go in, as just the height of the wrapped lines is wanted; without one,
    // the text is centred.
    glyphs.addJustifiedText(font, Tarvel::ToJuceString(drawable.GetDisplayText()), 0.0f, 0.0f,
                            static_cast<float>(message->getWidth()),
                            juce::Justification(justification).getOnlyHorizontalFlags() != 0
                                ? juce::Justification(juce::Justification(justification).getOnlyHorizontalFlags())
                                : juce::Justification(juce::Justification::horizontallyCentred));
    const float measured = glyphs.getBoundingBox(0, -1, true).getHeight();
    const int messageHeight = static_cast<int>(static_cast<float>(extraHeight) * 0.15f + measured);
    message->setSize(message->getWidth(), messageHeight);
    drawable.SetBaseFont(drawable.GetBaseFont());

    std::array<int, kButtonCount> fromBottom{};
    // Distances from the bottom must be taken at the old height. A button at y 160 in a popup 200
    // high has 40, and lands at 112 when the popup becomes 152.
    for (size_t i = 0; i < buttons.size(); ++i)
        if (buttons[i].button != nullptr)
            fromBottom[i] = popup.getHeight() - buttons[i].button->getY();
    popup.setSize(popup.getWidth(), messageHeight + extraHeight);
    popup.UpdateDrawablesBounds();
    for (size_t i = 0; i < buttons.size(); ++i)
        if (Button* button = buttons[i].button)
            button->setTopLeftPosition(button->getX(), popup.getHeight() - fromBottom[i]);
    RecordPartBounds();
    resizing = false;
    popup.repaint();
}

// An index outside 0..2 or a button the popup lacks is ignored silently. The text is also kept in
// the record, where EscapeButton reads it.
void IMessagePopup::SetButton(int index, std::string_view text, std::function<bool()> callback, bool visible,
                              bool closesOnClick)
{
    JUCE_ASSERT_MESSAGE_THREAD
    if (index < 0 || index >= kButtonCount)
        return;
    ButtonRecord& record = buttons[static_cast<size_t>(index)];
    if (record.button == nullptr)
        return;
    MakePushButton(*record.button, text);
    record.button->Show();
    record.button->setVisible(visible);
    record.callback = std::move(callback);
    record.closesOnClick = closesOnClick;
    record.text = std::string(text);
}

// Hidden or textless buttons do not count. "Yes" and "No" together give null, a lone "Ok" gives
// that button, and "cancel" in any letter case wins however many others are shown.
Button* IMessagePopup::EscapeButton() const
{
    Button* only = nullptr;
    int shown = 0;
    for (const ButtonRecord& record : buttons)
    {
        if (record.button == nullptr || !record.button->isVisible() || record.text.empty())
            continue;
        if (juce::String(record.text).equalsIgnoreCase("Cancel"))
            return record.button;
        only = record.button;
        ++shown;
    }
    return shown == 1 ? only : nullptr;
}

void IMessagePopup::SetCheckbox(std::string_view text, std::function<bool()> callback, std::vector<int> indices)
{
    if (checkbox == nullptr || checkboxText == nullptr)
    {
        TLOG("gui", CLog::Warning, "Trying to use a checkbox in a popup that does not have it.");
        return;
    }
    checkboxActive = true;
    checkboxText->SetDrawableText(std::string(text));
    checkboxCallback = std::move(callback);
    // With indices {0}, a ticked box is reported when button 0 is clicked and ignored for buttons
    // 1 and 2.
    checkboxButtons = std::move(indices);
    checkbox->setVisible(true);
    checkboxText->setVisible(true);
    checkbox->SetToggleState(false);
}

void IMessagePopup::OnComponentClicked(SmartComponent* component)
{
    JUCE_ASSERT_MESSAGE_THREAD
    int index = -1;
    // The null check matters: an absent button's pointer is null too and would match a null
    // component.
    for (int i = 0; i < kButtonCount && index < 0; ++i)
        if (component != nullptr && buttons[static_cast<size_t>(i)].button == component)
            index = i;
    if (index < 0)
        return;
    const ButtonRecord& record = buttons[static_cast<size_t>(index)];
    // An empty callback counts as agreement. A callback returning false keeps the popup open, yet
    // a ticked check box is still reported, and the check box callback's own result is not used.
    const bool agreed = record.callback ? record.callback() : true;
    const bool close = record.closesOnClick && agreed;
    // The choice is handed over before the popup goes.
    if (checkboxActive && checkbox != nullptr && checkbox->GetToggleState() &&
        std::find(checkboxButtons.begin(), checkboxButtons.end(), index) != checkboxButtons.end() && checkboxCallback)
        checkboxCallback();
    if (close)
        GetComponent().Hide();
}

void IMessagePopup::RecordPartBounds()
{
    RecordBounds(&GetComponent());
    RecordBounds(title);
    RecordBounds(separator);
    RecordBounds(message);
    for (ButtonRecord& record : buttons)
        RecordBounds(record.button);
}

void IMessagePopup::RecordExtraHeight()
{
    const SmartComponent& popup = GetComponent();
    // Without a bound message the whole height counts. A layout that doubles a popup of 200 and
    // its message of 120 changes the value from 80 to 160.
    extraHeight = message != nullptr ? popup.getHeight() - message->getHeight() : popup.getHeight();
}

} // namespace Tarvel::JuceTarvelLib
