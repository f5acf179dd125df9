#include "view/PopupsHelper.h"

#include "builder/UIBuilder.h"
#include "dialogs/BrowserComboboxMessagePopup.h"
#include "widgets/windows/MessagePopup.h"
#include "widgets/windows/ProgressBarPopup.h"
#include "widgets/windows/TextInputPopup.h"

namespace Tarvel::JuceTarvelLib
{

void PopupsHelper::FindPopups(DeclarativeUI::UIBuilder& builder)
{
    messagePopup = dynamic_cast<MessagePopup*>(builder.FindComponent("MessagePopup"));
    progressBarPopup = dynamic_cast<ProgressBarPopup*>(builder.FindComponent("ProgressBarPopup"));
    textInputPopup = dynamic_cast<TextInputPopup*>(builder.FindComponent("TextInputPopup"));
    browserComboboxPopup = dynamic_cast<BrowserComboboxMessagePopup*>(
        builder.FindComponent(BrowserComboboxMessagePopup::kTypeName));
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
