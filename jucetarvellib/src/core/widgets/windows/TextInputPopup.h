#pragma once

// A message popup that asks for one text (tag "text-input-popup"): its owner fills in title,
// message and the current text of the field "TextInputPopup Text Entry", sets acceptCallback
// and shows it. "Ok" hands the trimmed text to the callback, Return in the field the text as
// typed; the popup closes when the callback agrees (or there is none). "Cancel" and Escape
// close it. Half a second after opening, the field is in edit mode with the caret at the end.
//
// Thread: the message thread only.

#include <functional>
#include <string>

#include <juce_events/juce_events.h>

#include "core/widgets/windows/IMessagePopup.h"
#include "core/widgets/windows/TTopLevelComponent.h"

namespace Tarvel::JuceTarvelLib
{

class TextBox;

class TextInputPopup : public TTopLevelComponent, public IMessagePopup, private juce::Timer
{
public:
    static constexpr const char* kTypeName = "TextInputPopup";
    // The field's name does not follow the popup's name.
    static constexpr const char* kTextEntryName = "TextInputPopup Text Entry";
    static constexpr int kEditDelayMs = 500;

    explicit TextInputPopup(const std::string& name, uint8_t topLevelFlags = DarkeningParent);
    ~TextInputPopup() override;

    const DeclarativeUI::SmartComponent& GetComponent() const override { return *this; }
    DeclarativeUI::SmartComponent& GetComponent() override { return *this; }
    std::string GetPopupTypeName() const override { return kTypeName; }

    // Throws Tarvel::CException without the text field (and for the binding's own failures).
    void UpdateAfterChildrenLoading() override;
    void UpdateChildrenLayout() override;
    void Show() override;
    void Hide() override;

    void onSmartComponentClicked(DeclarativeUI::SmartComponent* component, const juce::MouseEvent& e) override;
    void onSmartComponentReturnKeyPressed(DeclarativeUI::SmartComponent* component) override;
    bool onSmartComponentEscapeKeyPressed(DeclarativeUI::SmartComponent* component) override;

    // "Cancel" on the second button; it runs the function (when there is one), then closes.
    void SetCancelCallback(std::function<void()> callback);

    // Whether the delayed start of the edit is pending.
    bool IsEditStartPending() const { return isTimerRunning(); }
    // Starts the edit now, as the delay does when it ends.
    void StartEditNow() { timerCallback(); }

    TextBox* textBox = nullptr;
    std::function<bool(const std::string&)> acceptCallback;

private:
    void timerCallback() override;
    bool Accept(const std::string& text);

    std::function<void()> m_cancelCallback;
};

} // namespace Tarvel::JuceTarvelLib
