// The preset popup menu over a browser controller on a real database: which banks and types it
// offers and in which order, the identifiers behind its items, the preset and part it remembers.
#include "PresetWidgetsTestSupport.h"

#include "rest/presetwidgets/PresetPopupMenu.h"

#include <stdexcept>

namespace PresetWidgetsTest
{
namespace
{

class PopupMenu : public DatabaseFixture
{
protected:
    // Shows the bank menu and chooses the item at that path of labels (0: dismissed).
    int Choose(PresetPopupMenu& menu, const std::vector<std::string>& path)
    {
        menu.menuShower = [&path](juce::PopupMenu& shown, const juce::PopupMenu::Options&) {
            return ItemId(shown, path);
        };
        return menu.ShowPopupMenu(0, true);
    }
};

TEST_F(PopupMenu, BankMenuOffersOnlyBanksWithPresets)
{
    AddPreset("Alpha", 1, 2);
    AddPreset("Beta", 2, 1);
    AddPreset("Other instrument", 4, 2, 60);
    PresetPopupMenu menu(&manager, 2, true);
    juce::PopupMenu bank;
    menu.ShowPopupMenu(0, false);
    menu.BuildBankMenu(bank);
    EXPECT_EQ(Labels(bank), (std::vector<std::string>{"All Packs", "Bank A", "Bank B"}));
    const juce::PopupMenu* bankA = SubMenu(bank, "Bank A");
    ASSERT_NE(bankA, nullptr);
    EXPECT_EQ(Labels(*bankA), (std::vector<std::string>{"All Presets", "Keys"}));
    EXPECT_EQ(Labels(*SubMenu(*bankA, "Keys")), std::vector<std::string>{"Alpha"});
}

TEST_F(PopupMenu, TypeRowsSortedByLabelUnlessTheOrderIsKept)
{
    AddPreset("Low", 1, 1);
    AddPreset("Piano", 1, 2);
    AddPreset("Arp", 1, 3);
    PresetPopupMenu menu(&manager, 2, true);
    menu.expandedTypes = {"Bass"};
    menu.ShowPopupMenu(1, false);
    juce::PopupMenu types;
    menu.BuildTypeMenu({}, 2, types);
    // Byte order puts capitals first; the expanded type shows its one subtype with presets.
    EXPECT_EQ(Labels(types), (std::vector<std::string>{"All Presets", "Keys", "Sub Bass", "arp"}));
    menu.ConfigureTypes(false, {}, true);
    menu.BuildTypeMenu({}, 2, types);
    EXPECT_EQ(Labels(types), (std::vector<std::string>{"All Presets", "Sub Bass", "arp", "Keys"}));
}

// Each type row holds the bank's presets of that type, in name order, and its items lead to
// them: the rows are cut from one listing of the bank.
TEST_F(PopupMenu, EachTypeRowHoldsTheBanksPresetsOfThatType)
{
    AddPreset("Piano", 1, 2);
    AddPreset("Low", 1, 1);
    AddPreset("Organ", 1, 2);
    AddPreset("Bells", 2, 2); // another bank
    AddPreset("Arp", 1, 3);
    PresetPopupMenu menu(&manager, 2, true);
    juce::PopupMenu bank;
    menu.ShowPopupMenu(0, false);
    menu.BuildBankMenu(bank);
    const juce::PopupMenu* bankA = SubMenu(bank, "Bank A");
    ASSERT_NE(bankA, nullptr);
    EXPECT_EQ(Labels(*SubMenu(*bankA, "Keys")), (std::vector<std::string>{"Organ", "Piano"}));
    EXPECT_EQ(Labels(*SubMenu(*bankA, "arp")), std::vector<std::string>{"Arp"});
    EXPECT_EQ(Labels(*SubMenu(*SubMenu(bank, "Bank B"), "Keys")), std::vector<std::string>{"Bells"});

    EXPECT_GT(Choose(menu, {"Bank A", "Keys", "Piano"}), 0);
    EXPECT_EQ(menu.selection.id.mName, "Piano");
    EXPECT_EQ(menu.selection.id.mPackName, "Bank A");
    EXPECT_GT(Choose(menu, {"Bank B", "Keys", "Bells"}), 0);
    EXPECT_EQ(menu.selection.id.mName, "Bells");
}

TEST_F(PopupMenu, TypeGroupsAreParsedWithTheirDefaultSubtypes)
{
    PresetPopupMenu menu(&manager, 2, true);
    menu.ConfigureTypes(true, "Keys+Organ[Ziraz[Electric;Bass|Soft;Hard", false);
    const auto& groups = menu.GetTypeGroups();
    ASSERT_EQ(groups.size(), 2u);
    EXPECT_EQ(groups[0].name, "Keys+Organ");
    EXPECT_EQ(groups[0].subtypes, (std::vector<std::string>{"Ziraz", "Electric"}));
    EXPECT_EQ(groups[1].name, "Bass");
    EXPECT_EQ(groups[1].subtypes, (std::vector<std::string>{"Soft", "Hard"}));
}

TEST_F(PopupMenu, ChosenPresetAndPartAreRemembered)
{
    SetCurrent(60, eMode_Multi);
    AddPreset("", 1, 2, 60); // takes an identifier, shows no item
    AddPreset("Duo", 1, 2, 60, 1);
    AddPreset("Solo", 1, 2, 60);
    PresetPopupMenu menu(&manager, 0, true);

    EXPECT_EQ(menu.ShowPopupMenu(0, false), -1);
    // "All Packs" > "All Presets" lists the nameless preset (identifier 1), the multi's two parts
    // (2, 3) and the single (4).
    ASSERT_GE(menu.entries.size(), 4u);
    EXPECT_EQ(menu.entries[0].id.mName, "");
    EXPECT_EQ(menu.entries[2].child, 1);
    EXPECT_EQ(menu.entries[3].id.mName, "Solo");

    // The multi player's first part has no label of its own.
    const int chosen = Choose(menu, {"All Packs", "All Presets", "Duo", "Part 1"});
    EXPECT_EQ(chosen, 3);
    EXPECT_EQ(menu.selection.id.mName, "Duo");
    EXPECT_EQ(menu.selection.child, 1);

    // A dismissed menu and an identifier without entry keep the selection.
    EXPECT_EQ(Choose(menu, {"nothing"}), 0);
    menu.menuShower = [](juce::PopupMenu&, const juce::PopupMenu::Options&) { return 100000; };
    EXPECT_EQ(menu.ShowPopupMenu(0, true), 0);
    EXPECT_EQ(menu.selection.id.mName, "Duo");

    // The next menu ticks what was chosen.
    juce::PopupMenu bank;
    menu.BuildBankMenu(bank);
    const juce::PopupMenu* duo = SubMenu(*SubMenu(*SubMenu(bank, "All Packs"), "All Presets"), "Duo");
    ASSERT_NE(duo, nullptr);
    EXPECT_TRUE(FindItem(*duo, "Part 1")->isTicked);
    EXPECT_FALSE(FindItem(*duo, "")->isTicked);
}

TEST_F(PopupMenu, SingleListWithoutPartsLeavesMultisOut)
{
    SetCurrent(60, eMode_Multi);
    AddPreset("Duo", 1, 2, 60, 1);
    AddPreset("Solo", 1, 2, 60);
    PresetPopupMenu singles(&manager, 0, false);
    juce::PopupMenu menu;
    singles.ShowPopupMenu(1, false);
    singles.BuildTypeMenu({}, 2, menu);
    EXPECT_EQ(Labels(*SubMenu(menu, "All Presets")), std::vector<std::string>{"Solo"});
    PresetPopupMenu all(&manager, 2, false);
    all.ShowPopupMenu(1, false);
    all.BuildTypeMenu({}, 2, menu);
    EXPECT_EQ(Labels(*SubMenu(menu, "All Presets")), (std::vector<std::string>{"Duo", "Solo"}));
}

TEST_F(PopupMenu, ManagerChangeDropsTheEntries)
{
    AddPreset("Alpha", 1, 2);
    PresetPopupMenu menu(&manager, 2, true);
    menu.ShowPopupMenu(0, false);
    EXPECT_FALSE(menu.entries.empty());
    manager.HandleNotification(IPresetManager::kCurrentPresetChanged);
    EXPECT_FALSE(menu.entries.empty());
    manager.HandleNotification(IPresetManager::kPresetManagerChanged);
    EXPECT_TRUE(menu.entries.empty());
}

TEST(PopupMenuWithoutController, BuildingThrows)
{
    Manager manager;
    PresetPopupMenu menu(&manager, 2, true);
    EXPECT_THROW(menu.ShowPopupMenu(0, false), std::runtime_error);
    EXPECT_TRUE(menu.entries.empty());
}

} // namespace
} // namespace PresetWidgetsTest
