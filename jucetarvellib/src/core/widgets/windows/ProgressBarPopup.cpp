/*
 * Binds the message parts and a mandatory bar once the children are loaded, makes button 0 hide
 * the popup, and hands component clicks to OnComponentClicked.
 */
#include "core/widgets/windows/ProgressBarPopup.h"

#include "CException.h"
#include "core/widgets/status/StatusBars.h"

namespace Tarvel::JuceTarvelLib
{

ProgressBarPopup::ProgressBarPopup(const std::string& name, uint8_t topLevelFlags)
    : TTopLevelComponent(name, topLevelFlags)
{
}

void ProgressBarPopup::UpdateAfterChildrenLoading()
{
    TTopLevelComponent::UpdateAfterChildrenLoading();
    BindComponents();
    // The part must also implement IStatusBar; one of another class counts as missing.
    m_progressBar = dynamic_cast<IStatusBar*>(FindPart(" ProgressBar"));
    if (m_progressBar == nullptr)
        THROW_TARVEL_EXCEPTION("Missing mandatory ProgressBar in ProgressBarPopup");
    SetButton(
        0, "Cancel",
        [this] {
            Hide();
            return true;
        },
        true, false);
}

void ProgressBarPopup::UpdateChildrenLayout()
{
    // While resizing is set, neither the layout nor the recorded extra height changes.
    if (resizing)
        return;
    TTopLevelComponent::UpdateChildrenLayout();
    RecordExtraHeight();
}

void ProgressBarPopup::onSmartComponentClicked(DeclarativeUI::SmartComponent* component, const juce::MouseEvent&)
{
    OnComponentClicked(component);
}

} // namespace Tarvel::JuceTarvelLib
