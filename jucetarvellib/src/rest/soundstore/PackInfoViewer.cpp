/*
 * Copies the store controller's current pack into the child components of the pack page. The
 * children are looked up by name once they are loaded, and any of them may be absent, so the code
 * tests each pointer before using it. A slot call or Show takes a copy of the current pack to
 * SetPackInfo, which fills the texts and icons and then sets the count and the action button. A
 * press of that button goes back to the controller.
 */
#include "rest/soundstore/PackInfoViewer.h"

#include "core/presets/manager/IPresetManager.h"
#include "core/presets/names/PlaylistStoreNames.h"
#include "rest/presetbrowser/filters/SmartFilledComponent.h"
#include "core/widgets/buttons/Button.h"
#include "core/widgets/layout/ZoomableComponent.h"
#include "core/widgets/status/StatusBars.h"

#include <cmath>

namespace Tarvel::JuceTarvelLib
{

using DeclarativeUI::SmartComponent;

PackInfoViewer::PackInfoViewer(const std::string& name, SoundStoreController& store,
                               std::map<std::string, std::string> fontMap,
                               std::map<std::string, juce::Colour> colourMap)
    : SmartComponent(name)
    , ISmartComponentListener(name + "_Listener")
    , controller(store)
    , fonts(std::move(fontMap))
    , colours(std::move(colourMap))
{
    // The integer that comes with the signal is not used; the pack is read from the controller at
    // that moment.
    RegisterSlot<void(int)>(PackInfoViewerNames::UpdatePackInfo, [this](int) {
        const PackDetails details = controller.currentPack;
        SetPackInfo(details);
    });
    RegisterSlot<void()>(PackInfoViewerNames::PackStateChanged, [this] { UpdatePresetCount(); });
}

PackInfoViewer::~PackInfoViewer()
{
    if (actionButton != nullptr)
        DeclarativeUI::RemoveListener(actionButton, this);
    // The controller may already point to another viewer, so its pointer is cleared only if it
    // still refers to this one.
    if (controller.viewer == this)
        controller.viewer = nullptr;
}

void PackInfoViewer::UpdateAfterChildrenLoading()
{
    SmartComponent::UpdateAfterChildrenLoading();
    failureMessage = GetChild("Pack Info Failure Message", true);
    nameLabel = GetChild("Pack Info Name", true);
    baselineLabel = GetChild("Pack Info Baseline", true);
    descriptionLabel = GetChild("Pack Info Description", true);
    shortDescriptionLabel = GetChild("Pack Info Description Short", true);
    // The cast gives null for a missing child and for one of another type, so both cases are
    // handled by the same null tests.
    descriptionViewport = dynamic_cast<ZoomableComponent*>(GetChild("Pack Info Desc Viewport", true));
    countLabel = GetChild("Pack Info Count", true);
    icon = GetChild("Pack Info Icon", true);
    instrumentsLabel = GetChild("Pack Info Instruments", true);
    instrumentIcons = dynamic_cast<SmartFilledComponent*>(GetChild("Pack Info Inst Icons", true));
    actionButton = dynamic_cast<Button*>(GetChild("Pack Action Button", true));
    statusBar = dynamic_cast<IStatusBar*>(GetChild("Pack Status Bar", true));
    busyIndicator = GetChild("Pack Action Busy", true);
    if (actionButton != nullptr)
        DeclarativeUI::AddListener(actionButton, this);
    initialWidth = getWidth();
}

void PackInfoViewer::SetPackInfo(const PackDetails& details)
{
    JUCE_ASSERT_MESSAGE_THREAD
    shownPack = static_cast<const PackInfo&>(details);
    if (nameLabel != nullptr)
        nameLabel->SetText(details.name);
    if (baselineLabel != nullptr)
        baselineLabel->SetText(details.baseline);
    if (icon != nullptr && !details.iconsFolder.empty())
    {
        const std::string path = PackIcon::GetIconPath(details);
        // The image is set again only when its path has changed.
        if (path != icon->GetStringAttribute("bg-image"))
        {
            if (path.empty())
                icon->RemoveAttribute("bg-image");
            else
                icon->SetImageAttribute("bg-image", path, false);
        }
    }
    if (instrumentsLabel != nullptr)
    {
        std::string names;
        for (const auto& [id, instrument] : details.instruments)
            names += (names.empty() ? "" : ", ") + instrument;
        instrumentsLabel->SetText(names);
    }
    if (instrumentIcons != nullptr)
    {
        std::vector<std::string> texts;
        // Excluded instruments get no icon, though their names stay in the text above. Without a
        // preset manager nothing is excluded. Instrument 12 gives "12.png" in the pack's icon
        // folder.
        for (const auto& [id, instrument] : details.instruments)
            if (controller.presetManager == nullptr || !controller.presetManager->IsStoreInstrumentExcluded(id))
                texts.push_back(details.iconsFolder + "/" + std::to_string(id) + ".png");
        instrumentIcons->SimpleFilledComponent::SetItems(texts, false, true);
        instrumentIcons->SelectItems({}, false);
    }
    // Stored before the call because UpdatePresetCount reads the member, as does the
    // PackStateChanged slot later.
    presetCount = details.presetCount;
    UpdatePresetCount();
    SetActionState(details.state);
    RepaintPaintBounds();
    if (descriptionLabel != nullptr)
        descriptionLabel->SetText(details.description);
    if (shortDescriptionLabel != nullptr)
        shortDescriptionLabel->SetText(details.description);
}

void PackInfoViewer::UpdatePresetCount()
{
    // The plural starts at two: "0 Sound", "1 Sound", "2 Sounds".
    if (countLabel != nullptr)
        countLabel->SetText(std::to_string(presetCount) + " Sound" + (presetCount > 1 ? "s" : ""));
}

void PackInfoViewer::SetActionState(int32_t state)
{
    if (actionButton == nullptr)
        return;
    // Starts from a visible, enabled button and a hidden indicator, so nothing remains of the
    // previous state, such as the disabled button of an installed pack. A state not named below
    // keeps the former label.
    actionButton->setVisible(true);
    actionButton->setEnabled(true);
    if (busyIndicator != nullptr)
        busyIndicator->setVisible(false);
    // The button holds separate texts for its active and inactive looks, and all of them must
    // agree.
    const auto label = [this](const char* text) {
        actionButton->SetInactiveText(text);
        actionButton->SetActiveText(text);
        actionButton->SetText(text);
    };
    if (state == Installable)
        label("Install");
    else if (state == Installed)
    {
        label("Installed");
        actionButton->setEnabled(false);
    }
    else if (state == Busy)
    {
        actionButton->setVisible(false);
        if (busyIndicator != nullptr)
            busyIndicator->setVisible(true);
    }
    actionButton->repaint();
}

void PackInfoViewer::UpdateChildrenLayout()
{
    // The base layout runs first because the icons are placed relative to the busy indicator. With
    // the indicator at y 300, icons 40 high and a scale of 1.5, the gap is 15 and the icons start
    // at 245.
    SmartComponent::UpdateChildrenLayout();
    if (instrumentIcons == nullptr || busyIndicator == nullptr)
        return;
    const int gap = static_cast<int>(std::trunc(10.0f * GetRenderScale()));
    instrumentIcons->setTopLeftPosition(busyIndicator->getX(),
                                        busyIndicator->getY() - instrumentIcons->getHeight() - gap);
    instrumentIcons->UpdatePositionInParent();
}

void PackInfoViewer::Show()
{
    setVisible(true);
    // The pack may have changed while the page was hidden, so it is read afresh each time.
    const PackDetails details = controller.currentPack;
    SetPackInfo(details);
}

void PackInfoViewer::onSmartComponentClicked(SmartComponent* component, const juce::MouseEvent&)
{
    // The null test matters: without it a null component would equal a missing action button and
    // trigger the action.
    if (component != nullptr && component == actionButton)
        controller.OnPackPageAction();
}

} // namespace Tarvel::JuceTarvelLib
