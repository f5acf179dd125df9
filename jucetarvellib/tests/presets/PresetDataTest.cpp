// Preset records: the dump, copies, paths and JSON, identity equality, slot queries, the
// metadata the archive carries and the comparison of whole presets.

#include "core/presets/data/PresetData.h"
#include "core/presets/data/PresetMetadataKeys.h"
#include "core/presets/taxonomy/ProductCatalogue.h"

#include "BasicToolsTestSupport.h"

#include <gtest/gtest.h>
#include <nlohmann/json.hpp>

#include <stdexcept>

namespace
{

using namespace Tarvel::JuceTarvelLib;
using PresetTaxonomy::GetInstrumentDisplayName;
using PresetTaxonomy::GetInstrumentName;

// Info lines of "preset" are written while one lives.
class PresetLog : public TestSupport::LogCapture
{
public:
    // The level is lowered to Debug because the Info lines the tests look for would not pass at
    // Warning.
    PresetLog() { CLog::GetInstance()->SetCategoryLevel("preset", CLog::Debug); }
    // Sets Warning outright instead of restoring a remembered level, so a level chosen before this
    // object was built is lost.
    ~PresetLog() override { CLog::GetInstance()->SetCategoryLevel("preset", CLog::Warning); }
};

// Turns a thrown exception into its text so that the wording can be compared. The fixed fallback
// makes a call that did not throw fail with a readable mismatch. Anything not derived from
// std::exception passes through to the test framework.
std::string PresetDataErrorOf(const std::function<void()>& action)
{
    try
    {
        action();
    }
    catch (const std::exception& error)
    {
        return error.what();
    }
    return "(no exception)";
}

TEST(PresetRecord, DumpsTheDefaultIdentityAndAnIndexWithoutEntry)
{
    PresetDataId id;
    EXPECT_EQ(id.ToString(), "p :  sd :  pk :  i :  -1 t :  st :  m : Single c : [] (User)");

    // The arguments are pack, name, type and author, whereas the dump prints name, author and pack
    // in that order. The two legacy fields get fixed texts of their own and do not follow the type
    // argument.
    PresetDataId named("Pack", "Name", "Keys", "Author");
    EXPECT_EQ(named.mLegacyType, "Unknown");
    EXPECT_EQ(named.mLegacyCategory, "Custom");
    // No display name exists for 105, so the dump leaves the name blank and prints the variation
    // straight after the gap, as "i :  2".
    named.mInstrumentIdx = 105;
    named.mVariationIdx = 2;
    named.mMode = static_cast<PresetMode>(2);
    named.mIsFactory = true;
    // "Style" has no values, yet it must still appear in the dump, as "[Style, ]".
    named.mCharacteristics = {{"Mood", {"Dark", "Warm"}}, {"Style", {}}};
    EXPECT_EQ(named.ToString(),
              "p : Name sd : Author pk : Pack i :  2 t : Keys st :  m : Multi c : [ [Mood, Dark, Warm]  "
              "[Style, ] ] (Factory)");
}

// Changes an element in one part list of the copy and the length of the other. If the copy shared
// either list with the source, the source would show "Changed" or a non-empty second part.
TEST(PresetRecord, CopiesPartListsIndependently)
{
    PresetData source;
    source.mChildrenOfParts = {{PresetDataId("P", "A", "", "")}, {}};
    PresetData copy = source;
    copy.mChildrenOfParts[0][0].mName = "Changed";
    copy.mChildrenOfParts[1].emplace_back();
    EXPECT_EQ(source.mChildrenOfParts[0][0].mName, "A");
    EXPECT_TRUE(source.mChildrenOfParts[1].empty());
}

// The values form a list, not a set: nothing is merged, so code that needs unique values has to
// check before adding.
TEST(PresetRecord, AddCharacteristicAppendsEvenARepeatedValue)
{
    PresetCharacteristics characteristics;
    AddCharacteristic(characteristics, "Mood", "Dark");
    AddCharacteristic(characteristics, "Mood", "Dark");
    EXPECT_EQ(characteristics["Mood"], (std::vector<std::string>{"Dark", "Dark"}));
}

TEST(PresetIdentity, PathsAndJsonOfUserAndFactoryPresets)
{
    PresetDataId id("My Pack", "Lead 1", "Lead", "Me");
    id.mInstrumentIdx = 25;
    // An empty name would make the expected relative paths start at the root, so the test stops
    // here instead of comparing meaningless paths.
    const std::string instrument = GetInstrumentName(25, true);
    ASSERT_FALSE(instrument.empty());
    // The second argument picks the Factory folder although the identity is still a user preset.
    // The relative path below takes User or Factory from the identity itself, and it starts with
    // the instrument name, which this path lacks.
    EXPECT_EQ(id.GetFilePath("/root", true), std::filesystem::path("/root/Factory/My Pack/Lead 1"));
    EXPECT_EQ(id.GetRelativePath(), std::filesystem::path(instrument + "/User/My Pack/Lead 1"));

    const nlohmann::json user = id.ToJson();
    // The size check catches extra keys, which the four lookups below would not notice.
    EXPECT_EQ(user.size(), 4u);
    EXPECT_EQ(user["path"], instrument + "/User/My Pack/Lead 1");
    EXPECT_EQ(user["preset_name"], "Lead 1");
    EXPECT_EQ(user["type_name"], "Lead");
    EXPECT_EQ(user["instrument_name"], GetInstrumentDisplayName(25));

    // Setting this one flag moves the path to Factory and reduces the JSON to the path alone;
    // name, type and instrument are no longer written.
    id.mIsFactory = true;
    const nlohmann::json factory = id.ToJson();
    EXPECT_EQ(factory.size(), 1u);
    EXPECT_EQ(factory["path"], instrument + "/Factory/My Pack/Lead 1");
}

TEST(PresetIdentity, EqualityIgnoresVariationPartsLegacyAndMetadata)
{
    PresetDataId a("Pack", "Name", "Bass", "Author");
    PresetDataId b = a;
    // These four changes together must leave the identities equal. Code that compares identities
    // therefore cannot use equality to detect a changed variation, metadata entry, part instrument
    // or legacy tag.
    b.mVariationIdx = 3;
    b.mMetadata["Anything"] = "x";
    b.mInstrumentPart1 = 7;
    b.mLegacyTags = {"Old"};
    EXPECT_EQ(a, b);
    // Each change is applied to a fresh copy, so one field alone must be enough to break equality
    // and no change can hide behind another.
    for (const auto& change : std::vector<std::function<void(PresetDataId&)>>{
             [](PresetDataId& id) { id.mArtist = "X"; }, [](PresetDataId& id) { id.mSaveTime = 1; },
             [](PresetDataId& id) { id.mArchivedFlag2 = true; }, [](PresetDataId& id) { id.mMode = eMode_Multi; },
             [](PresetDataId& id) { id.mCharacteristics["Mood"] = {"Dark"}; }})
    {
        PresetDataId c = a;
        change(c);
        EXPECT_NE(a, c) << c.ToString();
    }
}

TEST(PresetSlots, SlotQueriesAndTheirLogForAMissingSlot)
{
    PresetData preset;
    preset.mId.mInstrumentIdx = 60;
    preset.mId.mInstrumentVersion = "5.0";
    // Slot 0 is the preset itself and slot n is child n - 1, so two children give the valid slots
    // 0 to 2. Slot 1 therefore reads instrument 28 from the first child.
    preset.mChildren.resize(2);
    preset.mChildren[0].mInstrumentIdx = 28;
    preset.mChildren[0].mInstrumentVersion = "1.2";
    // Neither variation is assigned in this test, yet slot 0 reads -1 and slot 1 reads 0.
    EXPECT_EQ(preset.GetVariationOfSlot(0), -1);
    EXPECT_EQ(preset.GetVariationOfSlot(1), 0);
    EXPECT_EQ(preset.GetInstrumentOfSlot(1), 28u);
    EXPECT_EQ(preset.GetInstrumentVersionOfSlot(0), "5.0");

    // Capture starts just before the first query beyond the last slot, because the Info line has
    // to be written while this object lives.
    PresetLog log;
    EXPECT_EQ(preset.GetInstrumentOfSlot(3), 0u);
    EXPECT_TRUE(log.Contains("preset", CLog::Info, "Cannot get instrument on slot 3 - only 2 slots availables"));
    // A missing slot gives a neutral value for each query: instrument 0, variation -1 and an empty
    // version. None of them throws.
    EXPECT_EQ(preset.GetVariationOfSlot(3), -1);
    EXPECT_EQ(preset.GetInstrumentVersionOfSlot(3), "");

    // Copies what the children hold into the part fields of the identity. The first child supplies
    // instrument 28, variation 0 and version "1.2"; the second has no instrument, so part 2 stays
    // 0.
    EXPECT_TRUE(preset.RefreshPartFields());
    EXPECT_EQ(preset.mId.mInstrumentPart1, 28u);
    EXPECT_EQ(preset.mId.mInstrumentPart1VariationIdx, 0);
    EXPECT_EQ(preset.mId.mInstVersionPart1, "1.2");
    EXPECT_EQ(preset.mId.mInstrumentPart2, 0u);
}

TEST(PresetSlots, MainAndEffectiveInstrumentOfAMultiPlayerSingle)
{
    PresetData preset;
    preset.mId.mInstrumentIdx = 60;
    preset.mChildren.resize(1);
    preset.mChildren[0].mInstrumentIdx = 28;
    // The pair is instrument and part number. With instrument 60 and a single child the answer is
    // {0, 0}, although that child has an instrument.
    EXPECT_EQ(preset.GetMainInstrumentAndPart(), (std::pair<uint32_t, uint32_t>{0, 0}));
    EXPECT_EQ(preset.GetEffectiveInstrument(), 0u);
    // A second child is what makes the parts count: the first child's 28 is now the main
    // instrument, reported as part 1, and the second child's 12 is passed over.
    preset.mChildren.resize(2);
    preset.mChildren[1].mInstrumentIdx = 12;
    EXPECT_EQ(preset.GetMainInstrumentAndPart(), (std::pair<uint32_t, uint32_t>{28, 1}));
    EXPECT_EQ(preset.GetEffectiveInstrument(), 28u);
    // With 12 as the preset's own instrument the children no longer matter, and part 0 stands for
    // the preset itself.
    preset.mId.mInstrumentIdx = 12;
    EXPECT_EQ(preset.GetMainInstrumentAndPart(), (std::pair<uint32_t, uint32_t>{12, 0}));
}

TEST(PresetSlots, VariationFromTheSelectorParameter)
{
    // Instrument 79 has three variations.
    const std::vector<std::pair<float, int32_t>> cases{{1.0f, 2}, {0.34f, 1}, {-0.1f, 0}};
    for (const auto& [value, expected] : cases)
    {
        PresetData preset;
        preset.mId.mInstrumentIdx = 79;
        preset.mParameters["Variations"] = value;
        EXPECT_TRUE(preset.UpdateVariationFromParameter());
        EXPECT_EQ(preset.mId.mVariationIdx, expected) << value;
    }
    // Without the selector parameter the call returns false, but the variation still reads 0
    // afterwards, not the -1 that a default identity dumps. Callers should not take false to mean
    // that the index is unset.
    PresetData missing;
    missing.mId.mInstrumentIdx = 79;
    EXPECT_FALSE(missing.UpdateVariationFromParameter());
    EXPECT_EQ(missing.mId.mVariationIdx, 0);
}

// ---------------------------------------------------------------------------------------
// Metadata

namespace Keys = PresetMetadataKeys;

TEST(PresetMetadata, DefaultFieldsWriteNoneOfTheKeysAndOthersPass)
{
    PresetDataId id;
    // Each key is filled with a stale text first, so the test shows that a field at its default
    // erases its entry and does not merely skip writing it. Otherwise an old value would come back
    // at the next read.
    for (const std::string_view key : {Keys::PlaylistPreset,
                                       Keys::PlaylistPresetMappingInitialized,
                                       Keys::InstrumentPart1,
                                       Keys::InstVersionPart1,
                                       Keys::InstrumentPart2,
                                       Keys::InstVersionPart2,
                                       Keys::InstrumentPart1VariationIdx,
                                       Keys::InstrumentPart2VariationIdx,
                                       Keys::SVVersionFirst,
                                       Keys::SVVersionLast,
                                       Keys::OriginalPackName,
                                       Keys::OriginalPresetName,
                                       Keys::OriginalFactory,
                                       Keys::Artist,
                                       Keys::Subtype,
                                       Keys::Type,
                                       Keys::Characteristics,
                                       Keys::HardwareVersion,
                                       Keys::IsInitPreset,
                                       Keys::Tags})
        id.mMetadata[std::string(key)] = "stale";
    id.mMetadata["Custom"] = "kept";
    // This key has a named constant like those above, but writing the fields must leave its entry
    // alone, just as it does the unknown "Custom".
    id.mMetadata[std::string(Keys::SampleDuration)] = "44100";
    id.WriteMetadataFields();
    EXPECT_EQ(id.mMetadata, (std::map<std::string, std::string>{{"Custom", "kept"}, {"SampleDuration", "44100"}}));
}

TEST(PresetMetadata, WritesFieldsAndReadsThemBack)
{
    PresetDataId id;
    id.mPlaylistPreset = 3;
    id.mPlaylistPresetMappingInitialized = true;
    id.mInstrumentPart1 = 3; // its version stays empty, and is written all the same
    // Variation 0 is a real choice and is written as "0"; the unset value is -1, which leaves the
    // key out, as happens for part 1 here.
    id.mInstrumentPart2VariationIdx = 0;
    id.mSVVersionLast = "5.4.2";
    id.mOriginalFactory = true;
    id.mArtist = "Someone";
    id.mType = "Keys";
    id.mHardwareVersion = 2;
    // Zero is written here too, so for this field it differs from the default that leaves the key
    // out.
    id.mIsInitPreset = 0;
    id.mCharacteristics = {{"Bright", {"a", "b"}}, {"Warm", {}}};
    // No field supplies this key, so the write removes the entry even though its text was put
    // there by hand; it is missing from the expected map.
    id.mMetadata[std::string(Keys::Tags)] = "Old";
    id.WriteMetadataFields();
    const std::map<std::string, std::string> expected{{"PlaylistPreset", "3"},
                                                      {"PlaylistPresetMappingInitialized", "1"},
                                                      {"InstrumentPart1", "3"},
                                                      {"InstVersionPart1", ""},
                                                      {"InstrumentPart2VariationIdx", "0"},
                                                      {"SVVersionLast", "5.4.2"},
                                                      {"OriginalFactory", "1"},
                                                      {"Artist", "Someone"},
                                                      {"Type", "Keys"},
                                                      {"Characteristics", "Bright,a|b;Warm,;"},
                                                      {"HardwareVersion", "2"},
                                                      {"IsInitPreset", "0"}};
    // Comparing the whole map also proves the absences, such as the part 2 instrument and its
    // version, which stay at their defaults.
    EXPECT_EQ(id.mMetadata, expected);

    // Only the metadata map is carried over, so the values checked below must come from the read.
    // The read must also leave the map itself unchanged.
    PresetDataId back;
    back.mMetadata = id.mMetadata;
    back.ReadMetadataFields();
    EXPECT_EQ(back.mMetadata, expected);
    EXPECT_EQ(back.mPlaylistPreset, 3);
    EXPECT_TRUE(back.mPlaylistPresetMappingInitialized);
    EXPECT_EQ(back.mInstrumentPart1, 3u);
    // The key is absent from the map, so the field keeps its unset value and does not become 0.
    EXPECT_EQ(back.mInstrumentPart1VariationIdx, -1);
    EXPECT_EQ(back.mInstrumentPart2VariationIdx, 0);
    EXPECT_EQ(back.mSVVersionLast, "5.4.2");
    EXPECT_TRUE(back.mOriginalFactory);
    EXPECT_EQ(back.mCharacteristics, id.mCharacteristics);
    EXPECT_EQ(back.mHardwareVersion, 2);
    EXPECT_EQ(back.mIsInitPreset, 0);
    // Equality ignores variations and part fields, so it could not stand in for the single checks
    // above; it adds the fields that do take part, such as the artist.
    EXPECT_EQ(back, id);
}

TEST(PresetMetadata, NumbersAndFlagsFromArchiveTexts)
{
    // Puts one text under both a flag and a number, so each call exercises both conversions. When
    // a text is rejected, either field may be the one that threw.
    const auto read = [](const std::string& value) {
        PresetDataId id;
        id.mMetadata[std::string(Keys::PlaylistPresetMappingInitialized)] = value;
        id.mMetadata[std::string(Keys::HardwareVersion)] = value;
        id.ReadMetadataFields();
        return id;
    };
    EXPECT_FALSE(read("0").mPlaylistPresetMappingInitialized);
    // A flag is parsed as a number, and any non-zero value counts as true, not just the "1" that
    // the writer produces.
    EXPECT_TRUE(read("2").mPlaylistPresetMappingInitialized);
    // Parsing skips leading white space and stops at the first character that is not a digit, so
    // "12abc" gives 12. A text with no leading number throws instead of giving 0.
    EXPECT_EQ(read("12abc").mHardwareVersion, 12);
    EXPECT_EQ(read(" -7").mHardwareVersion, -7);
    // The wording is checked as well as the type. Standard libraries word what() differently for
    // std::stoi, so a change in how these errors are raised can break this line while the type
    // checks below still pass.
    EXPECT_EQ(PresetDataErrorOf([&] { read("x"); }), "invalid stoi argument");
    EXPECT_EQ(PresetDataErrorOf([&] { read("abc"); }), "invalid stoi argument");
    // 99999999999 is above 2147483647, the largest 32-bit int, so it is refused and not cut down
    // to fit.
    EXPECT_EQ(PresetDataErrorOf([&] { read("99999999999"); }), "stoi argument out of range");
    EXPECT_THROW(read("x"), std::invalid_argument);
    EXPECT_THROW(read("99999999999"), std::out_of_range);

    // A part number read from a negative text writes back in a form the reader takes.
    PresetDataId part;
    // A 32-bit unsigned field would hold -5 as 4294967291. Written out in that form, the text
    // would be too large for an int parse, and the second read would throw.
    part.mMetadata[std::string(Keys::InstrumentPart1)] = "-5";
    part.ReadMetadataFields();
    part.WriteMetadataFields();
    EXPECT_NO_THROW(part.ReadMetadataFields());
}

TEST(PresetMetadata, CharacteristicsTexts)
{
    using List = std::vector<std::string>;
    // Entries are separated by semicolons, the name ends at the first comma and bars separate the
    // values. Empty entries are skipped, but an empty value between two bars is kept. In
    // "A,x||y,ignored;A,second;" the text after the second comma is dropped and the first "A" wins
    // over the repeat. The last entry needs no closing semicolon, and an empty name is accepted,
    // as ",q" shows.
    const std::vector<std::pair<std::string, PresetCharacteristics>> cases{
        {"A,x|y;;B;", {{"A", List{"x", "y"}}, {"B", List{}}}},
        {";;A,x|y;B;", {{"A", List{"x", "y"}}, {"B", List{}}}},
        {"Bright,a|b;Warm,;", {{"Bright", List{"a", "b"}}, {"Warm", List{}}}},
        {"A,x||y,ignored;A,second;", {{"A", List{"x", "", "y"}}}},
        {",q", {{"", List{"q"}}}},
        {"", {}},
    };
    for (const auto& [text, expected] : cases)
        EXPECT_EQ(Keys::DecodeCharacteristics(text), expected) << text;
    // The output follows the sorted order of the names, not the order given, so "Bright" comes
    // first. A name without values keeps its comma, giving "Warm,;", which decodes to the same
    // empty list.
    EXPECT_EQ(Keys::EncodeCharacteristics({{"Warm", List{}}, {"Bright", List{"a", "b"}}}), "Bright,a|b;Warm,;");

    // With no characteristics key in the metadata, reading clears the old list instead of leaving
    // it, so a reused identity does not carry over values from an earlier preset.
    PresetDataId id;
    id.mCharacteristics = {{"Old", List{"x"}}};
    id.ReadMetadataFields();
    EXPECT_TRUE(id.mCharacteristics.empty());
}

// ---------------------------------------------------------------------------------------
// Comparison

PresetData ComparablePreset()
{
    // Both child lists get two entries so that the changes in the comparison test can index into
    // them, and the values are filled so that each change has something to differ from.
    PresetData preset;
    preset.mId = PresetDataId("Pack", "Name", "Bass", "Author");
    preset.mParameters = {{"Attack", 0.25f}, {"Cutoff", 0.5f}};
    preset.mStringParameters = {{"Label", "x"}};
    preset.mChildren.resize(2);
    preset.mChildrenOfParts.resize(2);
    return preset;
}

TEST(PresetComparison, NumbersWithinTheToleranceAndWhatDiffers)
{
    const PresetData reference = ComparablePreset();
    PresetData close = reference;
    // The difference of 0.000001 is large enough to give another float than 0.5, so this passes
    // through the tolerance and not through exact equality. The variation and the extra metadata
    // entry must not count either.
    close.mParameters["Cutoff"] = 0.500001f;
    close.mId.mVariationIdx = 4;
    close.mId.mMetadata["Extra"] = "1";
    EXPECT_TRUE(reference == close);

    PresetLog log;
    PresetData far = reference;
    // A difference of 0.0001 is beyond the tolerance, and the log line must name the parameter
    // with both values.
    far.mParameters["Cutoff"] = 0.5001f;
    EXPECT_FALSE(reference == far);
    EXPECT_TRUE(log.Contains("preset", CLog::Info, "Preset are different Cutoff : 0.5 =/= Cutoff : 0.5001"));

    // Each change breaks one part of the comparison. The added "Zzz" is 0.0, so a parameter
    // missing on one side must not be treated as equal to zero.
    const std::vector<std::function<void(PresetData&)>> changes{
        [](PresetData& p) { p.mParameters["Zzz"] = 0.0f; },
        [](PresetData& p) { p.mStringParameters["Label"] = "y"; },
        [](PresetData& p) { p.mChildren[1].mName = "Part"; },
        [](PresetData& p) { p.mChildrenOfParts[0].emplace_back(); },
        [](PresetData& p) { p.mId.mName = "Other"; },
    };
    // Each round starts from a new copy of the reference, and the index is printed on failure
    // because the lambdas have no names to report.
    for (size_t i = 0; i < changes.size(); ++i)
    {
        PresetData changed = reference;
        changes[i](changed);
        EXPECT_FALSE(reference == changed) << i;
    }
}

} // namespace
