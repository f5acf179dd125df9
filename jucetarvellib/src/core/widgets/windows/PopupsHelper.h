#pragma once

// How a view finds the shared popups of its interface ("MessagePopup", "TextInputPopup",
// "BrowserComboboxMessagePopup", "ProgressBarPopup") and shows an information message.
//
// Thread: the message thread only.

#include <string>

namespace Tarvel::JuceTarvelLib
{

namespace DeclarativeUI
{
class SShared;
class UIBuilder;
} // namespace DeclarativeUI
class BrowserComboboxMessagePopup;
class MessagePopup;
class ProgressBarPopup;
class TextInputPopup;

class PopupsHelper
{
public:
    virtual ~PopupsHelper() = default;

    // Keeps each popup the builder registered under its name when it is of the expected class.
    // (Defined with the builder, in view/.)
    virtual void FindPopups(DeclarativeUI::UIBuilder& builder);
    // The same from the build context's named components.
    void FindPopups(const DeclarativeUI::SShared& context);
    // Reset, the title and message, one "Ok" button that closes, then shown; nothing without
    // a message popup.
    void ShowMessage(const std::string& title, const std::string& message);

    MessagePopup* messagePopup = nullptr;
    TextInputPopup* textInputPopup = nullptr;
    BrowserComboboxMessagePopup* browserComboboxPopup = nullptr;
    ProgressBarPopup* progressBarPopup = nullptr;
};

} // namespace Tarvel::JuceTarvelLib
