#pragma once

// The shared behaviour of the in-window message popups: their children, found by name under
// the popup (title, message, separator, up to three buttons, a check box with its text), a
// reset to a plain information message, setting title, message, buttons and check box,
// button clicks, and growing the popup to the length of its message.
//
// Child names are formed from the popup's name N, which must contain the popup's type name:
// N + " Title", " Message", " Separator", " Checkbox", " Checkbox Text", " Buttons 1" .. " Buttons 3".
// Buttons are addressed by index 0..2.
//
// Thread: the message thread only.

#include <array>
#include <functional>
#include <string>
#include <string_view>
#include <vector>

namespace Tarvel::JuceTarvelLib
{

namespace DeclarativeUI
{
class SmartComponent;
}
class Button;

class IMessagePopup
{
public:
    static constexpr int kButtonCount = 3;
    // The title button's icon: the information glyph of the framework's icon font.
    static constexpr const char* kInfoGlyph = "\xEE\xA4\x8E"; // U+E90E

    struct ButtonRecord
    {
        Button* button = nullptr;
        std::function<bool()> callback;
        bool closesOnClick = true;
        std::string text;
    };

    virtual const DeclarativeUI::SmartComponent& GetComponent() const = 0;
    virtual DeclarativeUI::SmartComponent& GetComponent() = 0;
    virtual ~IMessagePopup() = default;
    virtual void Reset();
    // Throws Tarvel::CException for a name without the type name or a missing title or message.
    virtual void BindComponents();
    virtual std::string GetPopupTypeName() const = 0;

    void SetTitle(std::string_view text);
    void SetMessage(std::string_view text);
    void SetButton(int index, std::string_view text, std::function<bool()> callback, bool visible, bool closesOnClick);
    // The check box counts for the buttons of the given indices; without a check box and its
    // text in the popup, a warning and nothing else.
    void SetCheckbox(std::string_view text, std::function<bool()> callback, std::vector<int> buttonIndices);
    void OnComponentClicked(DeclarativeUI::SmartComponent* component);
    // The button Escape answers with: the shown "Cancel", else the only button shown; null
    // when there is neither.
    Button* EscapeButton() const;

    DeclarativeUI::SmartComponent* title = nullptr;
    Button* titleButton = nullptr;
    DeclarativeUI::SmartComponent* message = nullptr;
    DeclarativeUI::SmartComponent* separator = nullptr;
    std::array<ButtonRecord, kButtonCount> buttons;
    bool checkboxActive = false;
    Button* checkbox = nullptr;
    DeclarativeUI::SmartComponent* checkboxText = nullptr;
    std::function<bool()> checkboxCallback;
    std::vector<int> checkboxButtons;
    bool resizing = false;
    int extraHeight = 0;
    bool autoResize = true;

protected:
    // The child named after the popup's name followed by suffix, searched among all descendants.
    DeclarativeUI::SmartComponent* FindPart(const std::string& suffix);
    // The shared part of the popup's own layout: the extra height once laid out.
    void RecordExtraHeight();
    // Stores the current bounds of the popup and its parts in their parents' child records, so
    // that later layouts keep them.
    void RecordPartBounds();

private:
    void ResizeToMessage();
};

} // namespace Tarvel::JuceTarvelLib
