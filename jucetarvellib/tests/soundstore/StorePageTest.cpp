// The store screen built by the real builder over the SQLite store, headless: the tags and
// their refusals without a store controller, the pack tiles' states, the pack viewer, the
// preset list's clicks, hover and sort, the new-packs badges and the page's destruction.
#include "SoundStoreTestSupport.h"

#include "rest/presetbrowser/filters/SimpleFilledComponent.h"
#include "rest/soundstore/PackInfoViewer.h"
#include "rest/soundstore/PurchasablePacksFilter.h"
#include "rest/soundstore/SoundStore.h"
#include "core/widgets/buttons/EditableButton.h"

namespace SoundStoreTest
{
namespace
{

using DeclarativeUI::SmartComponent;

class StorePage : public StoreFixture
{
protected:
    void SetUp() override
    {
        StoreFixture::SetUp();
        ASSERT_TRUE(Build(StoreDescription()));
        page = dynamic_cast<SoundStore*>(builder->FindComponent("Store"));
        tiles = dynamic_cast<PurchasablePacksFilter*>(builder->FindComponent("Sound Banks List"));
        ASSERT_NE(page, nullptr);
        ASSERT_NE(tiles, nullptr);
        CallSlot<void(int)>(*page, "SoundStoreOpened", 1);
    }
    Button* Action(const std::string& pack)
    {
        EditableButton* item = tiles->FindPackItem(pack);
        return item != nullptr ? dynamic_cast<Button*>(item->GetChild(item->getName().toStdString() + " action", false))
                               : nullptr;
    }
    SmartComponent* BusyOf(const std::string& pack)
    {
        EditableButton* item = tiles->FindPackItem(pack);
        return item->GetChild(item->getName().toStdString() + " busy", false);
    }

    SoundStore* page = nullptr;
    PurchasablePacksFilter* tiles = nullptr;
};

TEST_F(StorePage, TagsNeedAStoreController)
{
    // The preset manager of the base fixture has no browser controller at all.
    EXPECT_NE(ElementError(R"(<soundstore title="s" x="0" y="0" w="10" h="10"/>)")
                  .find("Can't use the SoundStore if there's no SoundStoreController !"),
              std::string::npos);
    EXPECT_NE(ElementError(R"(<purchasablepacksfilter title="p" x="0" y="0" w="10" h="10" item-h="10"/>)")
                  .find("Can't use PurchasablePacksFilter if there's no SoundStoreController !"),
              std::string::npos);
    SmartComponent fresh("root");
    BuilderTestSupport::RecordingBuilder plain(&presets, &midi, &fresh);
    const std::string viewer = Write("viewer.xml", "<r>" + kConstants + R"(<components x="0" y="0" w="80" h="60">
        <pack-info-viewer title="v" x="0" y="0" w="10" h="10"/></components></r>)");
    EXPECT_NE(BuilderTestSupport::ErrorOf([&] {
                  plain.BuildUI(viewer);
              }).find("Can't use PackInfoViewer if there's no SoundStoreController !"),
              std::string::npos);
    // Bound once per controller: the viewer, the list and the store itself.
    EXPECT_TRUE(store->storeBound);
    EXPECT_EQ(store->store, page);
    EXPECT_NE(store->viewer, nullptr);
}

TEST_F(StorePage, TileStates)
{
    EXPECT_EQ(store->allPacks.Names(), (std::vector<std::string>{"Beta Pads", "Alpha Keys", "Zeta"}));
    ASSERT_NE(Action("Alpha Keys"), nullptr);
    EXPECT_EQ(Action("Alpha Keys")->GetText(), "Installed");
    EXPECT_FALSE(Action("Alpha Keys")->isEnabled());
    EXPECT_EQ(Action("Zeta")->GetText(), "Install") << "the template's look for an installable pack";
    // An installed pack whose presets are not in the database yet.
    store->catalogue["Zeta"].state = Installed;
    tiles->RefreshItem(2);
    EXPECT_EQ(Action("Zeta")->GetText(), "Syncing...");
    EditableButton& zeta = *tiles->FindPackItem("Zeta");
    tiles->SetItemActionState(zeta, Busy);
    EXPECT_FALSE(Action("Zeta")->isVisible());
    EXPECT_TRUE(BusyOf("Zeta")->isVisible());
    tiles->SetItemActionState(zeta, 9);
    EXPECT_FALSE(Action("Zeta")->isVisible());
    EXPECT_FALSE(BusyOf("Zeta")->isVisible());
    // A second layout keeps one set of widgets.
    const size_t children = zeta.GetSmartChildCount();
    tiles->UpdateChildrenLayout();
    EXPECT_EQ(zeta.GetSmartChildCount(), children);
    // The tile's own slot lists by name with the typed text as a value.
    CallSlot<void(const std::string&)>(*tiles, "FilterBanks", std::string("a'%"));
    EXPECT_TRUE(store->allPacks.Names().empty());
    CallSlot<void(const std::string&)>(*tiles, "FilterBanks", std::string("eta"));
    EXPECT_EQ(store->allPacks.Names(), (std::vector<std::string>{"Zeta", "Beta Pads"}));
}

// A search hides the tiles it leaves out, with their buttons; the tiles it brings back offer
// their installs again.
TEST_F(StorePage, TilesShownAgainOfferTheirInstall)
{
    ASSERT_TRUE(Action("Zeta")->isVisible());
    CallSlot<void(const std::string&)>(*page, "FilterBanks", std::string("odd"));
    ASSERT_EQ(store->allPacks.Names(), std::vector<std::string>{"Zeta"});
    CallSlot<void(const std::string&)>(*page, "FilterBanks", std::string());
    ASSERT_EQ(store->allPacks.Names(), (std::vector<std::string>{"Beta Pads", "Alpha Keys", "Zeta"}));
    EXPECT_TRUE(Action("Zeta")->isVisible());
    EXPECT_TRUE(Action("Zeta")->isEnabled());
    EXPECT_EQ(Action("Zeta")->GetText(), "Install");
    EXPECT_EQ(Action("Alpha Keys")->GetText(), "Installed");
    EXPECT_FALSE(Action("Alpha Keys")->isEnabled());
}

TEST_F(StorePage, PackPagePresetsAndViewer)
{
    auto* viewer = store->viewer;
    auto& count = *viewer->countLabel;
    for (const auto& [sounds, text] :
         std::vector<std::pair<int, std::string>>{{0, "0 Sound"}, {1, "1 Sound"}, {2, "2 Sounds"}})
    {
        viewer->presetCount = sounds;
        viewer->UpdatePresetCount();
        EXPECT_EQ(count.GetText(), text);
    }
    CallSlot<void(const std::string&)>(*page, "OpenPackPage", std::string("Alpha Keys"));
    EXPECT_EQ(store->currentPackName, "Alpha Keys");
    EXPECT_EQ(viewer->nameLabel->GetText(), "Alpha Keys");
    EXPECT_EQ(viewer->descriptionLabel->GetText(), "Electric pianos");
    EXPECT_EQ(viewer->shortDescriptionLabel->GetText(), "Electric pianos");
    EXPECT_EQ(viewer->actionButton->GetText(), "Installed");
    viewer->SetActionState(Busy);
    EXPECT_FALSE(viewer->actionButton->isVisible());
    EXPECT_TRUE(viewer->busyIndicator->isVisible());
    viewer->SetActionState(Installable);
    EXPECT_EQ(viewer->actionButton->GetText(), "Install");
    EXPECT_FALSE(viewer->busyIndicator->isVisible());

    StoreResultList& list = *page->resultList;
    ASSERT_EQ(list.GetRowCount(), 3);
    EXPECT_EQ(list.GetCellText(0, 0), "Apple");
    // The header's sort reaches the controller; a click activates the preset and shows its comment.
    page->OnSortChanged(1, 0, false);
    EXPECT_EQ(list.GetCellText(0, 0), "Zebra");
    page->OnRowClicked(0, ResultList::kClick);
    ASSERT_EQ(store->activated.size(), 1u);
    EXPECT_EQ(store->activated[0], (presetsRoot / "pack1" / "Zebra").generic_string() + " 2");
    EXPECT_EQ(page->commentsText->GetText(), "a sharp comment");
    EXPECT_TRUE(page->commentsContainer->isVisible());
    page->OnRowClicked(1, ResultList::kDoubleClick);
    EXPECT_EQ(store->activated.size(), 1u);
    page->OnRowHovered(-1);
    EXPECT_FALSE(page->commentsContainer->isVisible()) << "nothing selected";
    page->SelectPresetByName("Mango");
    EXPECT_EQ(list.GetSelection(), std::vector<int>{2});
    EXPECT_EQ(page->commentsText->GetText(), "soft");
    page->SelectPresetByName("None");
    EXPECT_EQ(list.GetSelection(), std::vector<int>{2});
}

TEST_F(StorePage, BadgesAndDestruction)
{
    SmartComponent& badge = *builder->FindComponent("Toolbar_New_Packs");
    SmartComponent& label = *builder->FindComponent("Toolbar_New_Packs_Count");
    // 102, 103 and 201 are new; 96 more make 99, one more 100.
    for (int id = 300; id < 396; ++id)
        AddPack(id, "N" + std::to_string(id), "", "", "", "2020-01-01", 1);
    page->UpdateNewPacksBadges();
    EXPECT_EQ(label.GetText(), "99");
    EXPECT_TRUE(badge.isVisible());
    AddPack(396, "N396", "", "", "", "2020-01-01", 1);
    page->UpdateNewPacksBadges();
    EXPECT_EQ(label.GetText(), "99+");
    // A failing count shows 0 and hides the badge.
    Run("ALTER TABLE Purchasable_Packs RENAME TO Gone");
    page->UpdateNewPacksBadges();
    EXPECT_EQ(label.GetText(), "0");
    EXPECT_FALSE(badge.isVisible());
    Run("ALTER TABLE Gone RENAME TO Purchasable_Packs");

    // The opened store's page goes: the controller keeps nothing of it and no pack stays new.
    root.DeleteAllSmartChildren();
    EXPECT_EQ(store->store, nullptr);
    EXPECT_EQ(store->viewer, nullptr);
    EXPECT_FALSE(store->storeBound);
    EXPECT_TRUE(store->allPacks.ControlledLists().empty());
    EXPECT_EQ(store->Model().Connection().ExecuteScalar("SELECT COUNT(*) FROM Purchasable_Packs WHERE is_new = 1"), 0);
    store->UpdateStoreResults(true);
}

} // namespace
} // namespace SoundStoreTest
