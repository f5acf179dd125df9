#include "rest/soundstore/SoundStore.h"

#include "CException.h"
#include "CLog.h"
#include "language/description/SShared.h"
#include "core/presets/manager/IPresetManager.h"
#include "core/presets/names/PlaylistStoreNames.h"
#include "rest/soundstore/PackInfoViewer.h"
#include "rest/soundstore/SoundStoreController.h"
#include "rest/soundstore/StoreResultList.h"
#include "core/widgets/layout/ZoomableComponent.h"
#include "core/widgets/buttons/Button.h"
#include "core/widgets/textbox/SmartSearchBar.h"
#include "core/widgets/windows/MessagePopup.h"

#include <boost/signals2/signal.hpp>

#include <charconv>

namespace Tarvel::JuceTarvelLib
{

using DeclarativeUI::SmartComponent;
using DeclarativeUI::SShared;

struct SoundStore::OwnSignals
{
    boost::signals2::signal<void(int)> packDownloading;
    boost::signals2::signal<void(int)> storeInitializing;
    boost::signals2::signal<void()> showPackPage;
    boost::signals2::signal<void()> closePackPage;
    boost::signals2::signal<void(int)> showCollection;
    boost::signals2::signal<void(const std::string&)> collectionTitle;
    boost::signals2::signal<void()> openStore;
    boost::signals2::signal<void()> closeStore;
    boost::signals2::signal<void(int)> showNoResults;
    boost::signals2::signal<void(const std::string&)> noResultsMessage;
};

SoundStore::SoundStore(const std::string& name, SoundStoreController& storeController)
    : SmartComponent(name)
    , ISmartComponentListener(name + "_Listener")
    , controller(storeController)
    , m_signals(std::make_unique<OwnSignals>())
{
    // The screen's parts take the clicks; the store itself takes none.
    setInterceptsMouseClicks(false, true);
    using namespace SoundStoreNames;
    OwnSignals& s = *m_signals;
    RegisterSignal(PackDownloading, &s.packDownloading);
    RegisterSignal(StoreInitializing, &s.storeInitializing);
    RegisterSignal(ShowPackPage, &s.showPackPage);
    RegisterSignal(ClosePackPage, &s.closePackPage);
    RegisterSignal(SoundStoreNames::ShowCollection, &s.showCollection);
    RegisterSignal(CollectionTitle, &s.collectionTitle);
    RegisterSignal(OpenStore, &s.openStore);
    RegisterSignal(CloseStore, &s.closeStore);
    RegisterSignal(ShowNoResults, &s.showNoResults);
    RegisterSignal(NoResultsMessage, &s.noResultsMessage);
    RegisterSlot<void(int)>(SoundStoreOpened, [this](int opened) {
        if (opened != 0)
            for (SmartComponent* badge : {sidePanelBadge, toolbarBadge})
                if (badge != nullptr && badge->isShowing())
                    badge->setVisible(false);
        controller.SetStoreOpened(opened != 0);
    });
    RegisterSlot<void(const std::string&)>(FilterBanks, [this](const std::string& text) {
        controller.searchText = text;
        controller.UpdateStoreResults(false);
    });
    RegisterSlot<void(const std::string&)>(OpenPackPage,
                                           [this](const std::string& pack) { controller.OpenPackPage(pack); });
    RegisterSlot<void()>(StopPlayingAudioDemo, [this] {
        if (controller.presetManager != nullptr)
            controller.presetManager->StopAudioDemo();
    });
}

SoundStore::~SoundStore()
{
    for (SmartComponent* badge : {sidePanelBadge, toolbarBadge})
        if (badge != nullptr)
            DeclarativeUI::RemoveListener(badge, this);
    if (resultList != nullptr)
        resultList->RemoveListener(static_cast<ResultList::IListener*>(this));
    if (resultHeader != nullptr)
        resultHeader->RemoveListener(static_cast<ResultListHeader::IListener*>(this));
    if (controller.storeOpen || controller.openedOnce)
        controller.ClearNewFlags();
    // The controller outlives the page: it must keep nothing of it.
    controller.DetachStore(this);
}

SoundStoreController& SoundStore::RequireController(PresetBrowserController* browserController)
{
    auto* store = dynamic_cast<SoundStoreController*>(browserController);
    if (store == nullptr)
        THROW_TARVEL_EXCEPTION(kNoStoreControllerError);
    return *store;
}

void SoundStore::InitAfterAllGUILoaded()
{
    JUCE_ASSERT_MESSAGE_THREAD
    SmartComponent::InitAfterAllGUILoaded();
    if (context != nullptr)
        BindParts(*context);
}

void SoundStore::BindParts(SShared& shared)
{
    if (!controller.storeBound)
    {
        controller.storeBound = true;
        const auto registered = [&shared](const char* name) -> SmartComponent* {
            const auto found = shared.components.find(name);
            return found != shared.components.end() ? found->second : nullptr;
        };
        packViewer = dynamic_cast<PackInfoViewer*>(GetChild("Pack Info Viewer", true));
        controller.viewer = packViewer;
        homePage = GetChild("Store Home Page", true);
        browsePage = GetChild("Store Browse Page", true);
        libraryPage = GetChild("Store Library Page", true);
        packPage = GetChild("Store Pack Page", true);
        sidePanelButton = dynamic_cast<Button*>(registered("Left_Panel_SoundStore"));
        sidePanelBadge = registered(kSidePanelBadge);
        toolbarBadge = registered(kToolbarBadge);
        searchBar = dynamic_cast<SmartSearchBar*>(registered("SearchBar SoundStore"));
        commentsContainer = GetChild("Sound Store Comments Container", true);
        commentsText = GetChild("Sound Store Preset Comments", true);
        offlinePopup = registered("Offline Popup");
        // In the zoomable view that scrolls it, or not.
        resultList = dynamic_cast<StoreResultList*>(ZoomableComponent::FindPartBelow(*this, "Store PRL Body"));
        resultHeader = dynamic_cast<StoreResultListHeader*>(GetChild("Store PRL Header", true));
        for (SmartComponent* badge : {sidePanelBadge, toolbarBadge})
            if (badge != nullptr)
                DeclarativeUI::AddListener(badge, this);
        if (resultList != nullptr)
            resultList->AddListener(static_cast<ResultList::IListener*>(this));
        if (resultHeader != nullptr)
            resultHeader->AddListener(static_cast<ResultListHeader::IListener*>(this));
        controller.AttachStore(this);
    }
    messagePopup = shared.GetRequiredComponentAs<MessagePopup>("MessagePopup", "SoundStore");
}

void SoundStore::onSmartComponentDeleted(SmartComponent* component)
{
    if (component == sidePanelBadge)
        sidePanelBadge = nullptr;
    if (component == toolbarBadge)
        toolbarBadge = nullptr;
}

void SoundStore::OnRowClicked(int row, int clickType)
{
    if (resultList == nullptr || clickType == ResultList::kDoubleClick)
        return;
    const std::string path = resultList->RowRecord(row).filePath;
    controller.ActivatePreset(true, 0, path, 2, false);
    if (commentsText != nullptr)
        ShowPresetComment(controller.GetPresetComment(path));
}

void SoundStore::ShowRowComment(int row)
{
    ShowPresetComment(controller.GetPresetComment(resultList->RowRecord(row).filePath));
}

void SoundStore::OnRowHovered(int row)
{
    if (commentsText == nullptr || resultList == nullptr)
        return;
    if (row >= 0)
        ShowRowComment(row);
    else if (!resultList->GetSelection().empty())
        ShowRowComment(resultList->GetSelection().front());
    else
        ShowPresetComment({});
}

void SoundStore::ShowPresetComment(const std::string& comment)
{
    if (commentsText != nullptr)
    {
        commentsText->SetText(comment);
        commentsText->repaint();
    }
    if (commentsContainer != nullptr)
        commentsContainer->setVisible(!comment.empty());
}

void SoundStore::OnSortChanged(int column, int64_t, bool ascending)
{
    controller.sortColumn = column;
    controller.sortAscending = ascending;
    controller.RefreshPackPresets();
}

void SoundStore::SelectPresetByName(const std::string& name)
{
    if (resultList == nullptr)
        return;
    for (int i = 0; i < resultList->GetRowCount(); ++i)
        if (resultList->RowRecord(i).presetName == name)
        {
            resultList->SetSelectedRows({i}, true);
            OnRowClicked(i, ResultList::kClick);
            return;
        }
}

void SoundStore::ShowCollection(bool show, bool isSearch)
{
    m_signals->showCollection(show ? 1 : 0);
    m_signals->collectionTitle(isSearch ? "SEARCH RESULTS" : "LATEST BANKS");
}

void SoundStore::UpdateNewPacksBadges()
{
    if (!controller.storeBound)
        return;
    const std::string countText = controller.Model().Connection().ExecuteText(
        "SELECT COUNT(DISTINCT pp.product_id) FROM Purchasable_Packs pp WHERE pp.is_new=1");
    uint64_t count = 0;
    std::from_chars(countText.data(), countText.data() + countText.size(), count);
    for (SmartComponent* badge : {sidePanelBadge, toolbarBadge})
    {
        if (badge == nullptr)
            continue;
        SmartComponent* label = badge->GetChild(badge->getName().toStdString() + "_Count", false);
        if (label == nullptr)
            continue;
        label->SetText(count < 100 ? std::to_string(count) : "99+");
        badge->setVisible(count > 0);
    }
}

void SoundStore::EmitPackDownloading(int value)
{
    m_signals->packDownloading(value);
}

void SoundStore::EmitStoreInitializing(int value)
{
    m_signals->storeInitializing(value);
}

void SoundStore::EmitOpenStore()
{
    m_signals->openStore();
}

void SoundStore::EmitShowPackPage()
{
    m_signals->showPackPage();
}

void SoundStore::EmitNoResults(int show, const std::string& message)
{
    m_signals->showNoResults(show);
    m_signals->noResultsMessage(message);
}

} // namespace Tarvel::JuceTarvelLib
