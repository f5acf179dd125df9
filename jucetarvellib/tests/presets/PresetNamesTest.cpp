#include <gtest/gtest.h>

#include <algorithm>
#include <set>
#include <stdexcept>
#include <string>
#include <vector>

#include "core/presets/names/PlaylistStoreNames.h"
#include "core/presets/names/PresetBrowserViewNames.h"
#include "core/presets/names/PresetConstants.h"
#include "core/presets/names/PresetLoaderNames.h"
#include "core/presets/names/TutorialNames.h"

using namespace Tarvel::JuceTarvelLib;

namespace
{

template <typename List>
std::vector<std::string> Duplicates(const List& names)
{
    std::set<std::string> seen;
    std::vector<std::string> repeated;
    for (std::string_view name : names)
    {
        if (!seen.insert(std::string(name)).second)
            repeated.emplace_back(name);
    }
    return repeated;
}

template <typename Signals, typename Slots>
std::set<std::string> Shared(const Signals& signals, const Slots& slots)
{
    std::set<std::string> shared;
    for (std::string_view signal : signals)
    {
        if (std::find(slots.begin(), slots.end(), signal) != slots.end())
            shared.emplace(signal);
    }
    return shared;
}

} // namespace

TEST(PresetNameRules, CharacterSetsAreDisjointWithTheirSizes)
{
    const std::string allowed = PresetNameAllowedCharacters;
    const std::string extra = PresetTextExtraCharacters;
    EXPECT_EQ(allowed.size(), 74u);
    EXPECT_EQ(extra.size(), 13u);
    EXPECT_EQ(std::set<char>(allowed.begin(), allowed.end()).size(), 74u);
    EXPECT_EQ(allowed.find_first_of(extra), std::string::npos);
    // A comment takes "+" and "="; a name takes neither.
    EXPECT_EQ(allowed.find_first_of("+="), std::string::npos);
    EXPECT_NE(extra.find('+'), std::string::npos);
    EXPECT_NE(extra.find('='), std::string::npos);
}

TEST(PresetNameRules, ReservedNamesIgnoreOnlyTheCaseOfAsciiLetters)
{
    EXPECT_EQ(ReservedSystemNames.size(), 22u);
    for (const char* name : {"Com1", "nul", "lpt9", "con", "CON", "aUx", "PRN", "COM9", "LPT1"})
        EXPECT_TRUE(IsReservedSystemName(name)) << name;
    for (const char* name : {"COM0", "COM10", "CON1", "CON.txt", "", " CON", "CON ", "LPT", "c\xC3\xB3n"})
        EXPECT_FALSE(IsReservedSystemName(name)) << name;
    EXPECT_FALSE(IsReservedSystemName(std::string("NUL\0", 4)));
}

TEST(PresetNameRules, BuiltInTagsInOrder)
{
    const char* keys[] = {"Red", "Orange", "Yellow", "Green", "Blue", "Purple", "Gray"};
    for (int i = 0; i < 7; ++i)
    {
        const DefaultTag& tag = DefaultTags[static_cast<size_t>(i)];
        EXPECT_EQ(tag.index, i);
        EXPECT_EQ(tag.version, 1);
        EXPECT_EQ(tag.key, keys[i]);
        EXPECT_EQ(tag.displayName, tag.key);
        EXPECT_EQ(tag.color.size(), 6u);
        EXPECT_TRUE(tag.showInMenu);
        EXPECT_EQ(FindDefaultTag(keys[i]), &tag);
    }
    ASSERT_NE(FindDefaultTag("Red"), nullptr);
    EXPECT_EQ(FindDefaultTag("Red")->color, "E41D1D");
    EXPECT_EQ(FindDefaultTag("red"), nullptr);
    EXPECT_EQ(FindDefaultTag(""), nullptr);
    EXPECT_EQ(BankRootNames[0], "Factory");
    EXPECT_EQ(BankRootNames[1], "User");
}

TEST(TutorialNames, FormsAgreeOnEveryKind)
{
    ASSERT_EQ(TutorialTextKinds::NameByNumber.size(), 11u);
    ASSERT_EQ(TutorialTextKinds::NumberByName.size(), 11u);
    ASSERT_EQ(TutorialTextKinds::NumberByNumber.size(), 11u);
    for (int n = 0; n < TutorialTextKinds::Count; ++n)
    {
        const std::string& name = TutorialTextKinds::Names[static_cast<size_t>(n)];
        EXPECT_EQ(TutorialTextKinds::NumberByName.at(name), n);
        EXPECT_EQ(TutorialTextKinds::NameByNumber.at(n), name);
        EXPECT_EQ(TutorialTextKinds::NumberByNumber.at(n), n);
    }
    EXPECT_EQ(TutorialTextKinds::NumberByName.at("tips"), 7);
    EXPECT_EQ(TutorialTextKinds::NumberByName.at("image"), 8);
    EXPECT_EQ(TutorialTextKinds::NumberByName.at("maintitle"), 9);
    EXPECT_EQ(TutorialTextKinds::NumberByName.at("above-header"), 10);
    EXPECT_THROW(TutorialTextKinds::NumberByName.at("TIPS"), std::out_of_range);

    EXPECT_EQ(TutorialSwitchNames::NameByNumber.count(0), 0u);
    EXPECT_EQ(TutorialSwitchNames::NumberByName.at("SwitchOn"), TutorialSwitchNames::SwitchOn);
    EXPECT_EQ(TutorialSwitchNames::NumberByName.at("SwitchOff"), TutorialSwitchNames::SwitchOff);
    for (const auto& [number, name] : TutorialSwitchNames::NameByNumber)
        EXPECT_EQ(TutorialSwitchNames::NumberByName.at(name), number);
}

TEST(PresetLoaderNames, ModesFallBackToAll)
{
    const struct
    {
        const char* text;
        int32_t mode;
    } cases[] = {{"single", 0}, {"multi", 1}, {"all", 2}, {"", 2}, {"Single", 2}, {"ALL", 2}, {"single ", 2}};
    for (const auto& c : cases)
        EXPECT_EQ(GetPresetLoaderMode(c.text), c.mode) << '"' << c.text << '"';
}

// A component registers its signals and its slots by name: a repeated name would silently
// replace another. The only names shared by a signal and a slot of one owner are the three
// the components rely on.
TEST(PresetViewNames, SignalAndSlotNamesAreDistinctPerOwner)
{
    const auto check = [](const char* owner, const auto& signals, const auto& slots,
                          const std::set<std::string>& allowedShared) {
        EXPECT_TRUE(Duplicates(signals).empty()) << owner << ": " << Duplicates(signals).front();
        EXPECT_TRUE(Duplicates(slots).empty()) << owner << ": " << Duplicates(slots).front();
        EXPECT_EQ(Shared(signals, slots), allowedShared) << owner;
    };
    const std::array<std::string_view, 0> none{};
    check("loader", PresetLoaderNames::Signals, none, {});
    check("multi loader", PresetMultiLoaderNames::Signals, PresetMultiLoaderNames::Slots, {});
    check("browser", PresetBrowserNames::Signals, PresetBrowserNames::Slots, {});
    check("filled bank", SmartFilledBankNames::Signals, SmartFilledBankNames::Slots, {"SelectedNames"});
    check("combobox", none, BrowserComboboxNames::Slots, {});
    check("search bar", SmartSearchBarNames::Signals, none, {});
    check("toolbar", BrowserToolbarNames::Signals, BrowserToolbarNames::Slots, {"Save"});
    check("drop target", DropPresetNames::Signals, DropPresetNames::Slots, {});
    check("result list", PresetsResultListNames::Signals, PresetsResultListNames::Slots, {"OpenRecommendation"});
    check("result list header", ResultListHeaderNames::Signals, none, {});
    check("live playlist", PlaylistLiveNames::Signals, PlaylistLiveNames::Slots, {});
    check("store", SoundStoreNames::Signals, SoundStoreNames::Slots, {});
    check("pack info", none, PackInfoViewerNames::Slots, {});
    check("pack filter", none, PurchasablePacksFilterNames::Slots, {});
    EXPECT_TRUE(Duplicates(SmartFilledComponentNames::Attributes).empty());
}

TEST(PresetViewNames, FilterCategories)
{
    EXPECT_EQ(GetFilterCategoryName(0), "Instrument");
    EXPECT_EQ(GetFilterCategoryName(8), "Artist");
    for (int32_t category : {9, -1, 1000})
    {
        try
        {
            GetFilterCategoryName(category);
            ADD_FAILURE() << category << " gave a name";
        }
        catch (const std::runtime_error& error)
        {
            EXPECT_STREQ(error.what(), "Invalid filter type conversion.");
        }
    }
    std::vector<int32_t> suggesting;
    for (int32_t category = -1; category <= FilterCategoryCount; ++category)
    {
        if (HasFilterSuggestions(category))
            suggesting.push_back(category);
    }
    EXPECT_EQ(suggesting, (std::vector<int32_t>{0, 1, 2, 3, 4, 7, 8}));
}
