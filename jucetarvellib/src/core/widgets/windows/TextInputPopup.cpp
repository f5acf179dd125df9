/*
 * Runs a popup that asks for one text and passes it to acceptCallback, whose answer decides
 * whether the popup closes. Loading must come first, as it finds the text field and installs both
 * button actions; Show then starts a timer that opens the field for editing, and Hide cancels it.
 */
#include "core/widgets/windows/TextInputPopup.h"

#include <locale>

#include "CException.h"
#include "core/widgets/textbox/TextBox.h"

namespace Tarvel::JuceTarvelLib
{

using DeclarativeUI::SmartComponent;

namespace
{

// The two-argument std::isspace takes a char of any value, unlike the C function. For two spaces,
// "a b" and one space, begin stops at 2 and end at 5, giving "a b"; blank text gives an empty
// string.
std::string Trimmed(const std::string& text)
{
    const std::locale locale;
    size_t begin = 0, end = text.size();
    while (begin < end && std::isspace(text[begin], locale))
        ++begin;
    while (end > begin && std::isspace(text[end - 1], locale))
        --end;
    return text.substr(begin, end - begin);
}

} // namespace

TextInputPopup::TextInputPopup(const std::string& name, uint8_t topLevelFlags)
    : TTopLevelComponent(name, topLevelFlags)
{
}

TextInputPopup::~TextInputPopup()
{
    stopTimer();
}

void TextInputPopup::UpdateAfterChildrenLoading()
{
    TTopLevelComponent::UpdateAfterChildrenLoading();
    BindComponents();
    // The cast also gives null for a child of another type, so that throws too.
    textBox = dynamic_cast<TextBox*>(GetChild(kTextEntryName, true));
    if (textBox == nullptr)
        THROW_TARVEL_EXCEPTION("Missing mandatory TextBox in TextInputPopup");
    SetButton(
        0, "Ok", [this] { return Accept(Trimmed(textBox->GetText())); }, true, true);
    SetButton(
        1, "Cancel", [] { return true; }, true, true);
    DeclarativeUI::AddListener(textBox, this);
}

bool TextInputPopup::Accept(const std::string& text)
{
    return acceptCallback ? acceptCallback(text) : true;
}

void TextInputPopup::SetCancelCallback(std::function<void()> callback)
{
    // UpdateAfterChildrenLoading installs a plain Cancel action, so call this after it.
    m_cancelCallback = std::move(callback);
    SetButton(
        1, "Cancel",
        [this] {
            if (m_cancelCallback)
                m_cancelCallback();
            return true;
        },
        true, true);
}

void TextInputPopup::UpdateChildrenLayout()
{
    if (resizing)
        return;
    TTopLevelComponent::UpdateChildrenLayout();
    RecordExtraHeight();
}

void TextInputPopup::Show()
{
    TTopLevelComponent::Show();
    if (textBox != nullptr)
        startTimer(kEditDelayMs);
}

void TextInputPopup::Hide()
{
    stopTimer();
    TTopLevelComponent::Hide();
    if (textBox != nullptr)
        textBox->SetEditMode(false);
}

void TextInputPopup::timerCallback()
{
    // A juce::Timer repeats until stopped, so this makes it fire once per opening.
    stopTimer();
    if (textBox == nullptr)
        return;
    textBox->SetEditMode(true);
    textBox->MoveCaretToEnd();
}

void TextInputPopup::onSmartComponentClicked(SmartComponent* component, const juce::MouseEvent&)
{
    if (component != textBox)
        OnComponentClicked(component);
}

void TextInputPopup::onSmartComponentReturnKeyPressed(SmartComponent* component)
{
    // Without the null test, a null component would match an unset textBox, which would then be
    // dereferenced.
    if (component != nullptr && component == textBox && Accept(textBox->GetText()))
        Hide();
}

bool TextInputPopup::onSmartComponentEscapeKeyPressed(SmartComponent*)
{
    Hide();
    return true;
}

} // namespace Tarvel::JuceTarvelLib
