#pragma once

// A message popup whose body is a browser combobox (tag "combobox-popup"): the user picks an
// existing name from its drop-down or types a new one. "Ok" or Return hands the name (or
// defaultText for an empty field) to acceptCallback and closes; "Cancel" or Escape closes.
// Half a second after opening, the field is in edit mode and the popup has the keyboard focus.
//
// Thread: the message thread only.

#include <functional>
#include <string>

#include <juce_events/juce_events.h>

#include "core/widgets/windows/IMessagePopup.h"
#include "core/widgets/windows/TTopLevelComponent.h"

namespace Tarvel::JuceTarvelLib
{

class PopupNameField;

class BrowserComboboxMessagePopup : public TTopLevelComponent, public IMessagePopup, private juce::Timer
{
public:
    static constexpr const char* kTypeName = "BrowserComboboxMessagePopup";
    static constexpr const char* kComboboxName = "BrowserComboboxMessagePopup Save Pack Selector";
    static constexpr int kEditDelayMs = 500;
    static constexpr int kMaximumLength = 32;
    static constexpr uint8_t kDefaultFlags = CloseOnEscape | DarkeningParent | CenterOnOpening;

    explicit BrowserComboboxMessagePopup(const std::string& name, uint8_t topLevelFlags = kDefaultFlags);
    ~BrowserComboboxMessagePopup() override;

    const DeclarativeUI::SmartComponent& GetComponent() const override { return *this; }
    DeclarativeUI::SmartComponent& GetComponent() override { return *this; }
    std::string GetPopupTypeName() const override { return kTypeName; }

    // Errors: Tarvel::CException without the combobox, or with a combobox that has no text box
    // (the accept paths read it).
    void UpdateAfterChildrenLoading() override;
    void UpdateChildrenLayout() override;
    void Show() override;
    void Hide() override;
    bool keyPressed(const juce::KeyPress& key) override;

    void onSmartComponentClicked(DeclarativeUI::SmartComponent* component, const juce::MouseEvent& e) override;
    void onSmartComponentReturnKeyPressed(DeclarativeUI::SmartComponent* component) override;

    bool IsEditStartPending() const { return isTimerRunning(); }
    void StartEditNow() { timerCallback(); }

    std::string defaultText;
    PopupNameField* combobox = nullptr; // the browser combobox of the body
    std::function<void(const std::string&)> acceptCallback;

private:
    void timerCallback() override;
    // The field's text, or defaultText when it is empty, to the callback (when there is one).
    void Accept();
};

} // namespace Tarvel::JuceTarvelLib
