#include "rest/sounddesign/Tab.h"

#include "core/presets/manager/IPresetManager.h"
#include "rest/sounddesign/SoundDesignerModeController.h"
#include "rest/sounddesign/TabExport.h"
#include "rest/sounddesign/TabPresetValidator.h"
#include "rest/sounddesign/TabUtils.h"
#include "rest/sounddesign/ToolbarSoundDesigner.h"

namespace Tarvel::JuceTarvelLib::SoundDesignManager
{

Tab::Tab(SoundDesignerModeController* owner, ToolbarSoundDesigner* bar, float screenWidth, float screenHeight)
    : juce::TabbedComponent(juce::TabbedButtonBar::TabsAtLeft)
    , controller(owner)
    , toolbar(bar)
{
    addTab("Validation", tabColour, new TabPresetValidator(controller, screenWidth - 40.0f, screenHeight), true);
    if (controller->presetManager == nullptr || !controller->presetManager->IsValidatorOnly())
    {
        addTab("Utilities", tabColour, new TabUtils(controller), true);
        addTab("Export", tabColour, new TabExport(controller), true);
    }
    setTabBarDepth(static_cast<int>(tabBarDepth));
}

Tab::~Tab()
{
    // The pages leave the controller's observers while it is still there. Removing them
    // changes the current tab, but the toolbar may be gone before this window: nothing is
    // said to it any more.
    toolbar = nullptr;
    clearTabs();
}

void Tab::currentTabChanged(int, const juce::String& name)
{
    if (toolbar == nullptr)
        return;
    juce::TextButton& button = toolbar->GetValidateButton();
    if (name == "Validation")
    {
        controller->currentTab = 0;
        button.setVisible(true);
        button.setButtonText("Validate/Refresh");
        return;
    }
    const std::pair<const char*, int> others[] = {{"Utilities", 1}, {"Export", 2}, {"Reco", 3}};
    for (const auto& [page, index] : others)
        if (name == page)
        {
            controller->currentTab = index;
            button.setVisible(false);
        }
}

} // namespace Tarvel::JuceTarvelLib::SoundDesignManager
