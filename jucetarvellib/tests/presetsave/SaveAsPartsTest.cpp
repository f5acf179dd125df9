// The save-as helpers: the base identity a save dialog starts from, the parts of multi-part
// instruments with their labels and counts, and the per-instrument preset entries.
#include <gtest/gtest.h>

#include <stdexcept>
#include <string>
#include <tuple>
#include <vector>

#include "BasicToolsTestSupport.h"
#include "rest/presetsave/InstrumentParts.h"
#include "rest/presetsave/InstrumentPresetEntries.h"
#include "rest/presetsave/PresetSaveAsHelper.h"
#include "core/presets/data/PresetParts.h"
#include "core/presets/manager/IPresetManager.h"

namespace
{

using namespace Tarvel::JuceTarvelLib;

TEST(PartLabels, PrefixAndLabelOfEachFamily)
{
    using Row = std::tuple<uint32_t, uint32_t, std::string, std::string>;
    // The number in a prefix is the part as given, while labels count from 1: part 0 of instrument
    // 13 is "Voice0_" but "Voice 1". The "_Slot" family starts at part 1, where both agree. For
    // instrument 7 the second name, "Lower", belongs to part 2, not 1. Where no family applies,
    // both texts are empty.
    for (const auto& [part, instrument, prefix, label] : std::vector<Row>{
             {0, 1, "", ""},
             {1, 60, "_Slot1_", "Part 1"},
             {2, 50, "_Slot2_", "Part 2"},
             {0, 4, "Patch0_", "Patch 1"},
             {0, 7, "PROG0_", "Upper"},
             {2, 7, "PROG2_", "Lower"},
             {0, 13, "Voice0_", "Voice 1"},
             {9, 26, "Voice9_", "Voice 10"},
             {3, 5, "", ""},
         })
        EXPECT_EQ(GetPartParameterPrefixAndLabel(part, instrument), std::make_pair(prefix, label))
            << part << " of " << instrument;
    // Instrument 4 has part labels but no parts.
    EXPECT_EQ(GetPartCount(4), 0u);
    EXPECT_EQ(GetPartCount(13), 12u);
    EXPECT_EQ(GetPartCount(26), 10u);
    EXPECT_EQ(GetPartCount(60), 2u);
}

using Ids = std::vector<std::string>;

TEST(PartCounts, EachInstrumentOnceAndInstrumentZeroAlways)
{
    // The 1 is instrument zero, which counts even for an empty list; naming it, once or twice,
    // adds nothing.
    EXPECT_EQ(CountPartsOfInstruments({}), 1);
    EXPECT_EQ(CountPartsOfInstruments(Ids{"0", "0"}), 1);
    // The texts are compared as numbers: leading blanks, a plus sign and trailing letters do not
    // matter to stoi, so all three are 60 and its two parts count once.
    EXPECT_EQ(CountPartsOfInstruments(Ids{"60", " 60", "+60abc"}), 1 + 2);
    // Instrument 3 has no table of parts and counts as one: 1 + 12 + 1 = 14.
    EXPECT_EQ(CountPartsOfInstruments(Ids{"13", "3"}), 1 + 12 + 1);
    // A table entry without the multi-part flag counts 1.
    MultiPartTable table;
    table[7] = {{"Upper", "Lower"}, false};
    table[9] = {{"a", "b", "c"}, true};
    // Instrument 7 has two names here but counts 1 because of its flag, instrument 9 counts its
    // three names: 5 in all.
    EXPECT_EQ(CountPartsOfInstruments(Ids{"7", "9"}, table), 1 + 1 + 3);
    EXPECT_EQ(GetMultiPartTable().at(7).partNames, (std::vector<std::string>{"Upper", "Lower"}));
    EXPECT_EQ(GetMultiPartTable().at(60).partNames, (std::vector<std::string>{"Part 1", "Part 2"}));

    const auto what = [](const Ids& ids) {
        try
        {
            CountPartsOfInstruments(ids);
        }
        catch (const std::exception& e)
        {
            return std::string(e.what());
        }
        return std::string("(no exception)");
    };
    // A valid id in front does not help: one unreadable id makes the whole count throw.
    EXPECT_EQ(what(Ids{"3", "x"}), "invalid stoi argument");
    // The number does not fit into a 32-bit int, which stoi reports with a different exception
    // than text that is no number.
    EXPECT_EQ(what(Ids{"99999999999"}), "stoi argument out of range");
    EXPECT_THROW(CountPartsOfInstruments(Ids{""}), std::invalid_argument);
}

TEST(PresetEntries, RemoveAndPropagate)
{
    InstrumentPresetEntries entries;
    auto a = entries.AddEntry(3, "/a");
    EXPECT_EQ(a.instrument, 3);
    EXPECT_EQ(a.path, "/a");
    EXPECT_TRUE(a.name.empty() && a.label.empty());
    auto& lists = entries.GetEntries();
    lists[3][0].name = "Pad";
    // The fields are label, name, path, preset and instrument. Entries are matched by name, so the
    // two "Pad" entries count as equal in spite of their paths and labels.
    lists[3].push_back({"L2", "Pad", "/b", {}, 3});
    lists[5].push_back({"Old", "Pad", "/c", {}, 5});
    lists[5].push_back({"Other", "Lead", "/d", {}, 5});

    // The first of the two "Pad" entries of instrument 3 goes; a name nobody has still counts.
    InstrumentPresetEntries::Entry pad{"New", "Pad", "", {}, 3};
    pad.preset.mId.mName = "carried";
    EXPECT_TRUE(entries.RemoveEntry(pad));
    ASSERT_EQ(lists[3].size(), 1u);
    EXPECT_EQ(lists[3][0].path, "/b");
    // The answer tells whether the instrument has a list, not whether an entry was removed;
    // instrument 8 has none and gives false.
    EXPECT_TRUE(entries.RemoveEntry({"", "Nobody", "", {}, 3}));
    EXPECT_FALSE(entries.RemoveEntry({"", "Pad", "", {}, 8}));

    // The entry's own instrument loses the remaining "Pad". In the other lists a "Pad" takes the
    // label "New" as both name and label and receives the preset, but keeps its own path. Other
    // names stay untouched.
    entries.PropagateEntry(pad);
    EXPECT_EQ(lists.count(3), 0u) << "an emptied list is dropped";
    EXPECT_EQ(lists[5][0].name, "New");
    EXPECT_EQ(lists[5][0].label, "New");
    EXPECT_EQ(lists[5][0].path, "/c");
    EXPECT_EQ(lists[5][0].preset.mId.mName, "carried");
    EXPECT_EQ(lists[5][1].name, "Lead");
}

class Manager : public IPresetManager
{
public:
    bool IsSoundDesignMode() const override { return soundDesign; }
    bool soundDesign = false;
};

class Helper : public PresetSaveAsHelper
{
public:
    using PresetSaveAsHelper::PresetSaveAsHelper;
    bool CheckBeforeSave(const PresetDataId&) override { return false; }
    bool CheckCaseSensitiveOverwrite(const PresetDataId&) override { return false; }
    bool ConfirmFactoryOverwrite(const PresetDataId&) override { return false; }
    bool ConfirmOverwrite(const PresetDataId&) override { return false; }
    // Sets the protected starting point directly, so a test needs no loaded preset.
    void Edit(const PresetDataId& id) { m_editedPreset = id; }
};

TEST(SaveAsHelper, FactoryOriginalIsRememberedOutsideSoundDesign)
{
    Manager manager;
    Helper helper(&manager);
    PresetDataId factory("Bank", "Pad", "Keys", "Ann");
    factory.mIsFactory = true;
    helper.Edit(factory);
    // Taken before the build, so the stamp can be compared with "not earlier" and no exact time is
    // needed.
    const int64_t before = CurrentSaveTime();
    PresetDataId out;
    helper.BuildPresetDataId(out);
    EXPECT_GE(out.mSaveTime, before);
    // Outside sound design the result is a user preset even when it starts from a factory one; the
    // factory pack and name survive only in the original fields.
    EXPECT_FALSE(out.mIsFactory);
    EXPECT_TRUE(out.mOriginalFactory);
    EXPECT_EQ(out.mOriginalPackName, "Bank");
    EXPECT_EQ(out.mOriginalPresetName, "Pad");

    manager.soundDesign = true;
    PresetDataId user("Mine", "Lead", "Keys", "Ann");
    helper.Edit(user);
    // The same result object is filled again, so the mark of a factory original from the first
    // build has to be reset and not merely left alone.
    helper.BuildPresetDataId(out);
    EXPECT_TRUE(out.mIsFactory);
    EXPECT_FALSE(out.mOriginalFactory);
    EXPECT_EQ(out.mName, "Lead");
}

} // namespace
