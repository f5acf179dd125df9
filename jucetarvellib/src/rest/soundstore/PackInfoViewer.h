#pragma once

// The pack page's view of the store controller's current pack: name, baseline, description,
// icon, the instruments it serves with their icons, its sound count and one action button with
// a busy indicator in its place. A press of the action button goes to the controller.
//
// Thread: the message thread only.

#include "core/component/SmartComponent.h"
#include "rest/soundstore/SoundStoreController.h"

#include <map>
#include <string>

namespace Tarvel::JuceTarvelLib
{

class Button;
class IStatusBar;
class SmartFilledComponent;
class ZoomableComponent;

class PackInfoViewer : public DeclarativeUI::SmartComponent, public DeclarativeUI::ISmartComponentListener
{
public:
    static constexpr const char* kNoStoreControllerError =
        "Can't use PackInfoViewer if there's no SoundStoreController !";

    PackInfoViewer(const std::string& name, SoundStoreController& controller, std::map<std::string, std::string> fonts,
                   std::map<std::string, juce::Colour> colours);
    ~PackInfoViewer() override;

    void UpdateAfterChildrenLoading() override;
    void UpdateChildrenLayout() override;
    void Show() override;
    void onSmartComponentClicked(DeclarativeUI::SmartComponent* component, const juce::MouseEvent& e) override;

    void SetPackInfo(const PackDetails& details);
    void UpdatePresetCount();
    void SetActionState(int32_t state);

    DeclarativeUI::SmartComponent* failureMessage = nullptr;
    DeclarativeUI::SmartComponent* nameLabel = nullptr;
    DeclarativeUI::SmartComponent* baselineLabel = nullptr;
    DeclarativeUI::SmartComponent* descriptionLabel = nullptr;
    DeclarativeUI::SmartComponent* shortDescriptionLabel = nullptr;
    ZoomableComponent* descriptionViewport = nullptr;
    DeclarativeUI::SmartComponent* countLabel = nullptr;
    Button* actionButton = nullptr;
    DeclarativeUI::SmartComponent* busyIndicator = nullptr;
    DeclarativeUI::SmartComponent* icon = nullptr;
    DeclarativeUI::SmartComponent* instrumentsLabel = nullptr;
    SmartFilledComponent* instrumentIcons = nullptr;
    IStatusBar* statusBar = nullptr;
    int32_t initialWidth = 0;
    int32_t presetCount = 0;
    SoundStoreController& controller;
    std::map<std::string, std::string> fonts;
    std::map<std::string, juce::Colour> colours;
    PackInfo shownPack;
};

} // namespace Tarvel::JuceTarvelLib
