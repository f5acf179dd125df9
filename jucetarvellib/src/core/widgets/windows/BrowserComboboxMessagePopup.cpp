/*
 * Runs a popup that asks for a name. UpdateAfterChildrenLoading must find the combobox and wires
 * the buttons and listeners; Show then starts a timer that puts the field into edit mode. The Ok
 * button and the Return key both end in Accept, which passes the name to the callback, while Hide
 * cancels an edit start that is still pending.
 */
#include "core/widgets/windows/BrowserComboboxMessagePopup.h"

#include "CException.h"
#include "core/widgets/buttons/Button.h"
#include "core/widgets/buttons/EditableButton.h"
#include "core/widgets/textbox/TextBox.h"
#include "core/widgets/windows/PopupNameField.h"

namespace Tarvel::JuceTarvelLib
{

using DeclarativeUI::SmartComponent;

BrowserComboboxMessagePopup::BrowserComboboxMessagePopup(const std::string& name, uint8_t topLevelFlags)
    : TTopLevelComponent(name, topLevelFlags)
{
}

BrowserComboboxMessagePopup::~BrowserComboboxMessagePopup()
{
    stopTimer();
    if (combobox != nullptr)
        DeclarativeUI::RemoveListener(combobox, this);
}

void BrowserComboboxMessagePopup::UpdateAfterChildrenLoading()
{
    TTopLevelComponent::UpdateAfterChildrenLoading();
    BindComponents();
    combobox = dynamic_cast<PopupNameField*>(GetChild(kComboboxName, true));
    // The accept paths read the combobox's text box: one without it is refused here.
    if (combobox == nullptr || combobox->GetTextBox() == nullptr)
    {
        // Cleared before the throw because no listener has been added yet: the destructor and the
        // other methods take a non-null combobox as fully bound.
        combobox = nullptr;
        throw CException("Missing mandatory BrowserCombobox in BrowserComboboxMessagePopup",
                         "jucetarvellib/src/widgets/windows/BrowserComboboxMessagePopup", 108);
    }
    SetButton(
        0, "Ok",
        [this] {
            Accept();
            return true;
        },
        true, true);
    // The handler does nothing but return true, so acceptCallback is not called on this path.
    SetButton(
        1, "Cancel", [] { return true; }, true, true);
    DeclarativeUI::AddListener(combobox, this);
    // Return pressed in the field reaches onSmartComponentReturnKeyPressed through this
    // registration.
    DeclarativeUI::AddListener(combobox->GetTextBox(), this);
    if (buttons[1].button != nullptr)
        DeclarativeUI::AddListener(static_cast<SmartComponent*>(buttons[1].button), this);
    combobox->GetTextBox()->SetInputRestrictions(kMaximumLength, EditableButton::kNameCharacters);
}

void BrowserComboboxMessagePopup::Accept()
{
    if (combobox == nullptr || combobox->GetTextBox() == nullptr)
        return;
    const std::string text = combobox->GetTextBox()->GetText();
    // Without a callback there is no one to hand the name to: the popup only closes.
    if (acceptCallback)
        acceptCallback(text.empty() ? defaultText : text);
}

void BrowserComboboxMessagePopup::UpdateChildrenLayout()
{
    // A layout pass that arrives while a resize is under way is skipped, so the extra height is
    // not recorded from a half-finished size.
    if (resizing)
        return;
    TTopLevelComponent::UpdateChildrenLayout();
    RecordExtraHeight();
}

void BrowserComboboxMessagePopup::Show()
{
    TTopLevelComponent::Show();
    if (combobox != nullptr)
        startTimer(kEditDelayMs);
}

void BrowserComboboxMessagePopup::Hide()
{
    // A popup closed within the half second would otherwise still enter edit mode and take the
    // keyboard focus while hidden.
    stopTimer();
    TTopLevelComponent::Hide();
}

void BrowserComboboxMessagePopup::timerCallback()
{
    // JUCE timers repeat, so stopping here makes this a single shot. It also cancels the pending
    // run when StartEditNow calls in directly.
    stopTimer();
    if (combobox != nullptr && combobox->GetTextBox() != nullptr)
        combobox->GetTextBox()->SetEditMode(true);
    grabKeyboardFocus();
}

bool BrowserComboboxMessagePopup::keyPressed(const juce::KeyPress& key)
{
    const juce::ModifierKeys mods = key.getModifiers();
    const bool plain = !mods.isShiftDown() && !mods.isCtrlDown() && !mods.isAltDown();
    if (plain && key.getKeyCode() == juce::KeyPress::returnKey)
    {
        // The popup names itself as the source, which the handler accepts by comparing names.
        onSmartComponentReturnKeyPressed(this);
        return true;
    }
    if (plain && key.getKeyCode() == juce::KeyPress::escapeKey && HasFlag(CloseOnEscape))
    {
        Hide();
        return true;
    }
    SmartComponent::keyPressed(key);
    // Reports each key as handled whatever the base class returned, so JUCE does not offer it to
    // the components behind the popup.
    return true;
}

void BrowserComboboxMessagePopup::onSmartComponentClicked(SmartComponent* component, const juce::MouseEvent&)
{
    if (component == nullptr)
        return;
    // The null check above matters here: a null component would match an unbound button slot.
    const bool firstOrSecond = component == static_cast<SmartComponent*>(buttons[0].button) ||
                               component == static_cast<SmartComponent*>(buttons[1].button);
    if (firstOrSecond)
        OnComponentClicked(component);
}

void BrowserComboboxMessagePopup::onSmartComponentReturnKeyPressed(SmartComponent* component)
{
    if (component == nullptr)
        return;
    const std::string source = component->getName().toStdString();
    const std::string field =
        combobox != nullptr && combobox->GetTextBox() != nullptr ? combobox->GetTextBox()->getName().toStdString() : "";
    // Return counts only from the popup itself or from its text field; other sources are ignored,
    // and with no field the name to match is empty.
    if (source != getName().toStdString() && source != field)
        return;
    // The callback runs while the popup is still open, and the popup is hidden after it returns.
    Accept();
    Hide();
}

} // namespace Tarvel::JuceTarvelLib
