#pragma once

// A message popup with a progress bar (child N + " ProgressBar") and a first button that
// reads "Cancel" and closes the popup (tag "progressbar-popup").
//
// Thread: the message thread only.

#include "core/widgets/windows/IMessagePopup.h"
#include "core/widgets/windows/TTopLevelComponent.h"

namespace Tarvel::JuceTarvelLib
{

class IStatusBar;

class ProgressBarPopup : public TTopLevelComponent, public IMessagePopup
{
public:
    explicit ProgressBarPopup(const std::string& name, uint8_t topLevelFlags = DarkeningParent | CenterOnOpening);

    const DeclarativeUI::SmartComponent& GetComponent() const override { return *this; }
    DeclarativeUI::SmartComponent& GetComponent() override { return *this; }
    std::string GetPopupTypeName() const override { return "ProgressBarPopup"; }

    // Throws Tarvel::CException without the progress bar.
    void UpdateAfterChildrenLoading() override;
    void UpdateChildrenLayout() override;
    void onSmartComponentClicked(DeclarativeUI::SmartComponent* component, const juce::MouseEvent& e) override;

    IStatusBar* GetProgressBar() const { return m_progressBar; }

private:
    IStatusBar* m_progressBar = nullptr;
};

} // namespace Tarvel::JuceTarvelLib
