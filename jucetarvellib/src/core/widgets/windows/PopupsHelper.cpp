/*
 * Looks up the shared popups by name in the build context, keeps typed pointers to them, and
 * drives the message popup for plain notices. ShowMessage relies on an earlier FindPopups call,
 * because the pointers start null and it returns silently while messagePopup is null.
 */
#include "core/widgets/windows/PopupsHelper.h"

#include "core/widgets/windows/BrowserComboboxMessagePopup.h"
#include "language/description/SShared.h"
#include "core/widgets/windows/MessagePopup.h"
#include "core/widgets/windows/ProgressBarPopup.h"
#include "core/widgets/windows/TextInputPopup.h"

namespace Tarvel::JuceTarvelLib
{

void PopupsHelper::FindPopups(const DeclarativeUI::SShared& context)
{
    const auto find = [&context](const char* name) -> DeclarativeUI::SmartComponent* {
        const auto found = context.components.find(name);
        return found != context.components.end() ? found->second : nullptr;
    };
    // A dynamic_cast of null gives null, so an unregistered name and a component of another class
    // both leave the member null.
    messagePopup = dynamic_cast<MessagePopup*>(find("MessagePopup"));
    progressBarPopup = dynamic_cast<ProgressBarPopup*>(find("ProgressBarPopup"));
    textInputPopup = dynamic_cast<TextInputPopup*>(find("TextInputPopup"));
    browserComboboxPopup = dynamic_cast<BrowserComboboxMessagePopup*>(find(BrowserComboboxMessagePopup::kTypeName));
}

void PopupsHelper::ShowMessage(const std::string& title, const std::string& message)
{
    if (messagePopup == nullptr)
        return;
    messagePopup->Reset();
    messagePopup->IMessagePopup::SetTitle(title);
    messagePopup->IMessagePopup::SetMessage(message);
    messagePopup->SetButton(
        0, "Ok", [] { return true; }, true, true);
    messagePopup->Show();
}

} // namespace Tarvel::JuceTarvelLib
