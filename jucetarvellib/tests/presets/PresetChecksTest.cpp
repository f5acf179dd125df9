// The metadata validation of a pack's presets, the name and file-name rules, the variation,
// macro range and part checks, and the report they fill.

#include "PresetIdTestSupport.h"

#include "rest/presets/checks/PresetMetadataValidation.h"
#include "rest/presets/checks/PresetPartChecks.h"
#include "rest/presets/checks/PresetValidationReport.h"
#include "core/presets/data/PresetData.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <set>
#include <string>
#include <vector>

namespace
{

using namespace Tarvel::JuceTarvelLib;
using PresetIdTestSupport::Id;

using Codes = std::multiset<int>;

// The types with their subtypes. "Template" has none, so an empty subtype is valid there, while
// "Bass" and "Keys" need one from their list.
const PresetTaxonomy::TextTable& Types()
{
    static const PresetTaxonomy::TextTable types{{"Bass", {"Sub", "Acid"}}, {"Keys", {"Piano"}}, {"Template", {}}};
    return types;
}

// The groups of characteristics with the values accepted in each, passed to the validation next to
// the types.
const PresetTaxonomy::TextTable& Characteristics()
{
    static const PresetTaxonomy::TextTable characteristics{{"Mood", {"Dark", "Warm"}}, {"Style", {"Pop"}}};
    return characteristics;
}

const TaxonomySets::Sets& Names()
{
    // The sets are filled in a lambda that runs once, so the table itself can be const. The extra
    // pack is registered for instrument 22 alone, which the test of extra packs depends on.
    static const TaxonomySets::Sets names = [] {
        TaxonomySets::Sets sets;
        sets.soundDesigners = {"Anouk Vessaire"};
        sets.tributeArtists = {"Harbour Lights Tribute"};
        sets.extraPacks[22] = {"Brass Sessions"};
        return sets;
    }();
    return names;
}

// A released factory preset of an instrument without variations that passes every check.
PresetData CleanPreset()
{
    // The tests start from this preset and change a few fields, so a finding can be traced to the
    // changed field. The comment begins with a capital, ends with a punctuation mark and is long
    // enough, since falling short there would add warnings.
    PresetData preset;
    preset.mId.mInstrumentIdx = 2;
    preset.mId.mIsFactory = true;
    preset.mId.mName = "Warm Pad";
    preset.mId.mPackName = "Deep Keys";
    preset.mId.mType = "Bass";
    preset.mId.mSubtype = "Sub";
    preset.mId.mSoundDesigner = "Anouk Vessaire";
    preset.mId.mComment = "Great sound for pads and leads!";
    return preset;
}

// Holds the two reports and the modified flag of a run. They collect over several calls of
// Validate, so a test that wants separate results makes a new object for each case.
struct Findings
{
    PresetValidationReport errors{"/presets"};
    PresetValidationReport warnings{"/presets"};
    bool modified = false;

    // With no packs given, the preset's own pack is the accepted one, so the pack check stays
    // quiet. The preset is passed by reference and not const because validating trims its comment.
    void Validate(PresetData& preset, const std::vector<std::string>& packs = {})
    {
        ValidatePresetMetadata(errors, warnings, preset, Types(), Characteristics(),
                               packs.empty() ? std::vector<std::string>{preset.mId.mPackName} : packs, modified,
                               Names());
    }

    // Gives one code for each entry, not for each key. Two findings under 13 become {13, 13}, so
    // the comparisons also catch a finding that is reported twice or missing.
    static Codes CodesOf(const PresetValidationReport& report)
    {
        Codes codes;
        for (const auto& [code, list] : report.entries)
            for (size_t i = 0; i < list.size(); ++i)
                codes.insert(code);
        return codes;
    }
    Codes Errors() const { return CodesOf(errors); }
    Codes Warnings() const { return CodesOf(warnings); }
    // A code without entries gives an empty list. Tests that take the first text with at(0) then
    // fail with an exception and do not read past the end.
    std::vector<std::string> Texts(const PresetValidationReport& report, int code) const
    {
        std::vector<std::string> texts;
        if (const auto found = report.entries.find(code); found != report.entries.end())
            for (const auto& entry : found->second)
                texts.push_back(entry.text);
        return texts;
    }
};

// The form of the label is instrument name, Factory or User, pack and preset name. The clean
// preset is a factory preset.
const std::string kLabel = "Cormivin V3/Factory/Deep Keys/Warm Pad";

TEST(PresetValidationReport, AddsUnderTheCodeWithThePresetsPath)
{
    PresetValidationReport report("/root/presets");
    PresetData preset = CleanPreset();
    // The preset turns into a user preset between the two calls. The first entry must keep its
    // Factory path, so the path is fixed when the entry is added.
    report.Add(21, "first", preset);
    preset.mId.mIsFactory = false;
    const auto& entry = report.Add(21, "second", preset);
    // The path is the report's root, a slash and the preset's label, in which "User" now stands in
    // place of "Factory".
    EXPECT_EQ(entry.filePath, "/root/presets/Cormivin V3/User/Deep Keys/Warm Pad");
    EXPECT_EQ(entry.displayPath, entry.filePath);
    ASSERT_EQ(report.entries.at(21).size(), 2u);
    EXPECT_EQ(report.entries.at(21)[0].text, "first");
    EXPECT_EQ(report.entries.at(21)[0].filePath, "/root/presets/Cormivin V3/Factory/Deep Keys/Warm Pad");
    EXPECT_EQ(report.entries.at(21)[1].code, 21);
    EXPECT_FALSE(report.entries.at(21)[1].preset->mId.mIsFactory);
}

TEST(PresetMetadataValidation, CleanPresetPassesAndSupersededOnesAreSkipped)
{
    Findings run;
    PresetData clean = CleanPreset();
    run.Validate(clean);
    EXPECT_TRUE(run.errors.IsEmpty());
    EXPECT_TRUE(run.warnings.IsEmpty());
    EXPECT_FALSE(run.modified);
    EXPECT_EQ(GetPresetFileLabel(clean), kLabel);

    // Instrument 16 was replaced by 28: not even the user-preset finding.
    PresetData old = CleanPreset();
    // A user preset with an underscore in its name and a pack outside the given list would
    // otherwise bring the codes 8, 4 and 24. The replaced instrument ends the validation before
    // any of them.
    old.mId.mInstrumentIdx = 16;
    old.mId.mIsFactory = false;
    old.mId.mName = "bad_name";
    run.Validate(old, {"Other"});
    EXPECT_TRUE(run.errors.IsEmpty());
    EXPECT_TRUE(run.warnings.IsEmpty());
    EXPECT_FALSE(run.modified);
}

TEST(PresetMetadataValidation, UserFavouriteAndForeignPackSetModified)
{
    // Code 8 stands for a user preset, 9 for a favourite and 24 for a pack outside the list. Here
    // they also set the modified flag, while the clean combination leaves it false.
    const struct
    {
        bool factory;
        bool favourite;
        std::string pack;
        Codes errors;
        bool modified;
    } cases[] = {
        {false, true, "Deep Keys", {8, 9}, true},
        {true, false, "Other", {24}, true},
        {true, false, "Deep Keys", {}, false},
    };
    for (const auto& c : cases)
    {
        Findings run;
        PresetData preset = CleanPreset();
        preset.mId.mIsFactory = c.factory;
        preset.mId.mIsFavorite = c.favourite;
        run.Validate(preset, {c.pack});
        EXPECT_EQ(run.Errors(), c.errors) << c.pack;
        EXPECT_EQ(run.modified, c.modified) << c.pack;
    }
    Findings run;
    PresetData preset = CleanPreset();
    preset.mId.mIsFactory = false;
    run.Validate(preset);
    EXPECT_EQ(run.Texts(run.errors, 8), std::vector<std::string>{"Cormivin V3/User/Deep Keys/Warm Pad"});

    // A set flag stays set.
    run.modified = true;
    // Validating a clean preset after a modified one must not clear the flag, so a caller can pass
    // the same flag for a whole pack and look at it once at the end.
    PresetData clean = CleanPreset();
    run.Validate(clean);
    EXPECT_TRUE(run.modified);
}

TEST(PresetMetadataValidation, ExtraPacksOfSomeInstrumentsAreAcceptedWithoutModifying)
{
    // The extra pack passes for instrument 22 though it is not in the given list. An unknown pack
    // of that instrument is reported but does not set the flag, while instrument 2 gets both the
    // finding and the flag.
    const struct
    {
        uint32_t instrument;
        std::string pack;
        Codes errors;
        bool modified;
    } cases[] = {
        {22, "Brass Sessions", {}, false},
        {22, "Elsewhere", {24}, false},
        {2, "Brass Sessions", {24}, true},
    };
    for (const auto& c : cases)
    {
        Findings run;
        PresetData preset = CleanPreset();
        preset.mId.mInstrumentIdx = c.instrument;
        preset.mId.mPackName = c.pack;
        run.Validate(preset, {"Deep Keys"});
        EXPECT_EQ(run.Errors(), c.errors) << c.instrument << ' ' << c.pack;
        EXPECT_EQ(run.modified, c.modified) << c.instrument << ' ' << c.pack;
        // The first case has no finding to look at, so the text is checked just where code 24 is
        // expected.
        if (!c.errors.empty())
        {
            EXPECT_EQ(run.Texts(run.errors, 24).at(0), c.pack + " for file " + GetPresetFileLabel(preset));
        }
    }
}

TEST(PresetMetadataValidation, TaxonomyAuthorsAndTheDefaultPreset)
{
    // An unknown type brings no subtype finding. An empty designer is reported, an empty artist is
    // not. For characteristics the text names the group and the value: "Colour" is an unknown
    // group, while "Cold" is an unknown value of "Mood". A preset called "Default" must be a
    // Template without subtype or characteristics, and a group with no values, {"Mood", {}},
    // counts as empty.
    const struct
    {
        std::string name, type, subtype, designer, artist;
        PresetCharacteristics characteristics;
        std::vector<std::pair<int, std::string>> findings; // texts before " for file <label>"
    } cases[] = {
        {"Warm Pad", "Template", "", "Anouk Vessaire", "", {}, {}},
        {"Warm Pad", "Nope", "", "Anouk Vessaire", "", {}, {{21, "Invalid Type Nope"}}},
        {"Warm Pad", "Bass", "Piano", "Anouk Vessaire", "", {}, {{11, "Invalid SubType Piano [Type:Bass]"}}},
        {"Warm Pad", "Bass", "", "Anouk Vessaire", "", {}, {{11, "Invalid SubType  [Type:Bass]"}}},
        {"Warm Pad", "Keys", "Piano", "", "", {}, {{22, "Invalid Sound Designer "}}},
        {"Warm Pad", "Keys", "Piano", "Anouk Vessaire", "Harbour Lights Tribute", {}, {}},
        {"Warm Pad", "Keys", "Piano", "Anouk Vessaire", "Someone", {}, {{23, "Invalid Tribute Artist Someone"}}},
        {"Warm Pad",
         "Keys",
         "Piano",
         "Anouk Vessaire",
         "",
         {{"Mood", {"Dark", "Cold"}}, {"Colour", {"Red"}}},
         {{10, "Colour|Red"}, {10, "Mood|Cold"}}},
        {"Default", "Template", "", "Anouk Vessaire", "", {{"Mood", {}}}, {}},
        {"Default",
         "Bass",
         "Sub",
         "Anouk Vessaire",
         "",
         {{"Mood", {"Dark"}}},
         {{21, "Expected Type:Template"}, {11, "Expected empty Subtype"}, {10, "Expected empty characs"}}},
        {"Default", "Nope", "", "Anouk Vessaire", "", {}, {{21, "Invalid Type Nope"}, {21, "Expected Type:Template"}}},
    };
    for (const auto& c : cases)
    {
        Findings run;
        PresetData preset = CleanPreset();
        preset.mId.mName = c.name;
        preset.mId.mType = c.type;
        preset.mId.mSubtype = c.subtype;
        preset.mId.mSoundDesigner = c.designer;
        preset.mId.mArtist = c.artist;
        preset.mId.mCharacteristics = c.characteristics;
        run.Validate(preset);
        // Code and text are collected as pairs and both sides are sorted, so the order in which
        // the findings are made does not matter, but their number does.
        std::vector<std::pair<int, std::string>> found;
        for (const auto& [code, list] : run.errors.entries)
            for (const auto& entry : list)
                found.emplace_back(code, entry.text);
        std::vector<std::pair<int, std::string>> expected;
        for (const auto& [code, text] : c.findings)
            expected.emplace_back(code, text + " for file " + GetPresetFileLabel(preset));
        std::sort(found.begin(), found.end());
        std::sort(expected.begin(), expected.end());
        EXPECT_EQ(found, expected) << c.name << " / " << c.type << " / " << c.subtype;
        EXPECT_TRUE(run.warnings.IsEmpty());
    }

    // Without a type table neither type nor subtype is examined.
    PresetValidationReport errors("/p"), warnings("/p");
    bool modified = false;
    PresetData preset = CleanPreset();
    // A type missing from the usual table passes here because the table handed over is empty.
    preset.mId.mType = "Anything";
    ValidatePresetMetadata(errors, warnings, preset, {}, Characteristics(), {"Deep Keys"}, modified, Names());
    EXPECT_TRUE(errors.IsEmpty());
}

TEST(PresetMetadataValidation, CommentAndNameWritingRules)
{
    // A one-letter or blank comment brings 19 alone, without the other writing rules; "great
    // sound" breaks three of them at once. "Warm pad" fails for its small word, while "of the",
    // "dB", "d'Or" and "wOW" pass. Packs may have 24 characters: the name ending in "X" has
    // exactly 24, the one ending in "Xy" has 25. Code 28 ignores case but needs the whole word, so
    // "ZaRn" is found and "Zarnuy" is not.
    const struct
    {
        std::string name, pack, comment;
        Codes errors, warnings;
    } cases[] = {
        {"Warm Pad", "Deep Keys", "x", {}, {19}},
        {"Warm Pad", "Deep Keys", "   ", {}, {19}},
        {"Warm Pad", "Deep Keys", "great sound", {}, {18, 1, 0}},
        {"Warm Pad", "Deep Keys", "\"Quoted\" sounds for every mood?", {}, {}},
        {"Warm Pad", "Deep Keys", "  Great sound for pads and leads!\n", {}, {}},
        {"Bass in dB", "Deep Keys", "Great sound for pads and leads!", {}, {}},
        {"Pad d'Or", "Deep Keys", "Great sound for pads and leads!", {}, {}},
        {"Lead (Mono) (2)", "Deep Keys", "Great sound for pads and leads!", {}, {}},
        {"'80s Keys", "Deep Keys", "Great sound for pads and leads!", {}, {}},
        {"wOW Lead of the  Night", "Deep Keys", "Great sound for pads and leads!", {}, {}},
        {"Warm pad", "Deep Keys", "Great sound for pads and leads!", {5}, {}},
        {"Warm Pad", "deep Keys of the Night", "Great sound for pads and leads!", {17}, {}},
        {"Warm Pad", "Deep_Keys", "Great sound for pads and leads!", {6}, {}},
        {"Warm Pad", "Twenty Five Characters Xy", "Great sound for pads and leads!", {20}, {}},
        {"Warm Pad", "Twenty Four Characters X", "Great sound for pads and leads!", {}, {}},
        {"Big ZaRn Lead", "Deep Keys", "Great sound for pads and leads!", {28}, {}},
        {"Zesty Zarnuy", "Deep Keys", "Great sound for pads and leads!", {}, {}},
        {"Pad ( Soft", "Deep Keys", "Great sound for pads and leads!", {2}, {}},
        {"Pad Soft )", "Deep Keys", "Great sound for pads and leads!", {3}, {}},
        {"Pad_Soft", "Deep Keys", "Great sound for pads and leads!", {4}, {}},
    };
    for (const auto& c : cases)
    {
        Findings run;
        PresetData preset = CleanPreset();
        preset.mId.mName = c.name;
        preset.mId.mPackName = c.pack;
        preset.mId.mComment = c.comment;
        run.Validate(preset);
        // Errors and warnings are compared in full, so a rule that reports too much fails a case
        // just like one that stays silent.
        EXPECT_EQ(run.Errors(), c.errors) << c.name << " / " << c.pack << " / " << c.comment;
        EXPECT_EQ(run.Warnings(), c.warnings) << c.name << " / " << c.pack << " / " << c.comment;
    }

    Findings run;
    PresetData preset = CleanPreset();
    // One preset breaks several rules at once. Just the texts of codes 20 and 28 are read, so
    // other findings for the lower-case name do not matter here.
    preset.mId.mPackName = "Twenty Five Characters Xy";
    preset.mId.mName = "zarn";
    preset.mId.mComment = "  Fine comment, long enough.  ";
    run.Validate(preset);
    // The blanks are cut from the preset itself and not just from a copy used for the checks.
    EXPECT_EQ(preset.mId.mComment, "Fine comment, long enough.");
    EXPECT_EQ(run.Texts(run.errors, 20).at(0), "24 characters max for instrument Cormivin");
    EXPECT_EQ(run.Texts(run.errors, 28).at(0), "zarn");

    // The sampler's ".IN" comments need no capital.
    Findings sampler;
    PresetData sample = CleanPreset();
    sample.mId.mInstrumentIdx = 26;
    sample.mId.mComment = ".IN sample list of this preset.";
    sampler.Validate(sample);
    EXPECT_EQ(sampler.Warnings(), Codes{});
}

TEST(PresetMetadataValidation, ReservedDataIsReportedOnce)
{
    Findings run;
    PresetData preset = CleanPreset();
    // Two keys carry the reserved marker behind different first letters. One warning is made for
    // the preset, and it names the marker and not the key.
    preset.mStringParameters["a__STATE__RESERVED__"] = "x";
    preset.mStringParameters["b__STATE__RESERVED__"] = "y";
    run.Validate(preset);
    EXPECT_EQ(run.Warnings(), Codes{15});
    EXPECT_EQ(run.Texts(run.warnings, 15).at(0), "Data param __STATE__RESERVED__ found for file " + kLabel);
}

TEST(PresetMetadataValidation, MultiPlayerModeMacrosPartsAndLeftoverMappings)
{
    // Instrument 60 in single mode. The unprefixed mappings are leftovers there, while those under
    // "_Slot1_" are in their right place and have their ranges checked.
    PresetData preset = CleanPreset();
    preset.mId.mInstrumentIdx = 60;
    preset.mId.mMode = eMode_Single;
    preset.mStringParameters["Macro1_Mapped3"] = Id(0xFFFFFFFFu); // none
    preset.mStringParameters["Macro2_Mapped1"] = Id(5);
    preset.mStringParameters["Macro3_Mapped2"] = "ab"; // too short to say "none"
    preset.mStringParameters["_Slot1_Macro2_Mapped7"] = Id(9);
    // 1.01 is out of range and brings the warning, while 1.000004 lies within the tolerance. The
    // 3.0 on slot 2 is not reported because no mapping goes with it.
    preset.mParameters["_Slot1_Macro2_MinValue7"] = 1.01f;
    preset.mParameters["_Slot1_Macro2_MaxValue7"] = 1.000004f;
    preset.mParameters["_Slot2_Macro2_MinValue7"] = 3.0f; // no mapping on slot 2
    // Exactly 0.5 does not count as on but 0.51 does, so part 1 is reported and part 2 is not.
    preset.mParameters["Part1_OnOff"] = 0.5f;
    preset.mParameters["Part2_OnOff"] = 0.51f;
    Findings run;
    run.Validate(preset);
    const std::string label = GetPresetFileLabel(preset);
    // Code 34 is for the mode, 14 for part 1, and 13 appears twice, for Macro2_Mapped1 and
    // Macro3_Mapped2. The mapping set to "none" adds nothing.
    EXPECT_EQ(run.Errors(), (Codes{34, 14, 13, 13}));
    EXPECT_EQ(run.Texts(run.errors, 13),
              (std::vector<std::string>{"Macro2_Mapped1 mapped in " + label, "Macro3_Mapped2 mapped in " + label}));
    EXPECT_EQ(run.Texts(run.errors, 14).at(0), "Part 1 should be ON in " + label);
    EXPECT_EQ(run.Texts(run.warnings, 12), std::vector<std::string>{"_Slot1_Macro2_MinValue7 1.010000 in " + label});

    // A two-part multi keeps its mappings on the main slot.
    preset.mId.mMode = eMode_Multi;
    // With two parts set the unprefixed mappings are valid, so 13 goes away, and so does the mode
    // error. The switch of part 1 is still below its threshold, which leaves 14.
    preset.mId.mInstrumentPart1 = 2;
    preset.mId.mInstrumentPart2 = 5;
    Findings multi;
    multi.Validate(preset);
    EXPECT_EQ(multi.Errors(), Codes{14});
}

TEST(PresetMacroRanges, BoundsAndTolerance)
{
    // Values may leave the range from 0 to 1 by a rounding error such as 0.000004, but not by
    // 0.01. NaN has to be reported too. Comparisons with NaN are false, so a check that looks for
    // values outside the range would let it through; it has to ask whether the value is inside.
    const struct
    {
        float value;
        bool reported;
    } cases[] = {{0.0f, false},      {1.0f, false},       {0.5f, false},
                 {1.000004f, false}, {-0.000004f, false}, {1.01f, true},
                 {-0.01f, true},     {2.0f, true},        {std::numeric_limits<float>::quiet_NaN(), true}};
    for (const auto& c : cases)
    {
        PresetData preset;
        // The mapping and its bound belong together by macro number and mapping number, here 4 and
        // 36. Slot 0 stands for the keys without a slot prefix.
        preset.mStringParameters["Macro4_Mapped36"] = Id(1);
        preset.mParameters["Macro4_MaxValue36"] = c.value;
        PresetValidationReport report("/p");
        CheckMacroRanges(report, preset, "L", 0);
        EXPECT_EQ(report.entries.count(12), c.reported ? 1u : 0u) << c.value;
    }
    // A mapping without bounds reports nothing.
    PresetData bare;
    bare.mStringParameters["Macro3_Mapped1"] = Id(1);
    PresetValidationReport report("/p");
    CheckMacroRanges(report, bare, "L", 0);
    EXPECT_TRUE(report.IsEmpty());
}

TEST(PresetVariationCheck, DerivedIndexAgainstTheDeclaredOne)
{
    // Instrument 79 has three variations selected by "Variations".
    const struct
    {
        // The selector's value from 0 to 1 gives the index: 0.5 gives 1 and 1.0 gives 2, the last
        // of three. The value -0.2 still gives 0. The declared index must be the same, and without
        // the selector parameter the check fails even for a declared 0.
        float value;
        bool present;
        int32_t declared;
        bool valid;
    } single[] = {{1.0f, true, 2, true},  {1.0f, true, 3, false},  {0.5f, true, 1, true},
                  {-0.2f, true, 0, true}, {0.5f, true, -1, false}, {0.0f, false, 0, false}};
    for (const auto& c : single)
    {
        PresetData preset;
        preset.mId.mInstrumentIdx = 79;
        if (c.present)
            preset.mParameters["Variations"] = c.value;
        preset.mId.mVariationIdx = c.declared;
        EXPECT_EQ(preset.CheckInstrumentVariation(0), c.valid) << c.value << ' ' << c.declared;
    }

    // As a preset of its own, the sampler passes without a selector parameter. As a part of the
    // multi player, below, it does not.
    PresetData sampler;
    sampler.mId.mInstrumentIdx = 26;
    EXPECT_TRUE(sampler.CheckInstrumentVariation(0));

    // Parts of the multi player.
    PresetData multi;
    multi.mId.mInstrumentIdx = 60;
    multi.mId.mMode = eMode_Multi;
    multi.mId.mInstrumentPart1 = 26;
    multi.mId.mInstrumentPart2 = 79;
    // For a part three values must agree: the index from the "_Slot2_" selector, the index
    // declared for part 2, and the one in the second child. Here 0.5 gives 1 and the other two are
    // 1 as well; the lines below break the agreement step by step.
    multi.mId.mInstrumentPart2VariationIdx = 1;
    multi.mParameters["_Slot2_Variations"] = 0.5f;
    multi.mChildren.resize(2);
    multi.mChildren[1].mVariationIdx = 1;
    EXPECT_FALSE(multi.CheckInstrumentVariation(1)); // the sampler needs its selector here
    EXPECT_TRUE(multi.CheckInstrumentVariation(2));
    multi.mChildren[1].mVariationIdx = 0;
    EXPECT_FALSE(multi.CheckInstrumentVariation(2));
    // Without a child for the part there is nothing to compare with, and the check fails even
    // though the selector and the declared index still agree.
    multi.mChildren.clear();
    EXPECT_FALSE(multi.CheckInstrumentVariation(2));
    multi.mId.mInstrumentPart2VariationIdx = -1;
    multi.mParameters["_Slot2_Variations"] = 0.0f;
    EXPECT_FALSE(multi.CheckInstrumentVariation(2));
    // A part instrument without variations passes whatever its index.
    multi.mId.mInstrumentPart2 = 2;
    EXPECT_TRUE(multi.CheckInstrumentVariation(2));

    // The validation reports one finding for the first failing variation.
    PresetData preset = CleanPreset();
    // Both parts use instrument 79 without a selector, so both would fail, yet code 7 must appear
    // just once.
    preset.mId.mInstrumentIdx = 60;
    preset.mId.mMode = eMode_Multi;
    preset.mId.mInstrumentPart1 = 79;
    preset.mId.mInstrumentPart2 = 79;
    Findings run;
    run.Validate(preset);
    EXPECT_EQ(run.Errors(), Codes{7});
}

TEST(PresetNameAndFileName, LengthRulesAndCharacters)
{
    // The name limit depends on the instrument: 32 characters for instrument 2 and 13 for
    // instrument 66. A name of exactly 32 passes and one of 33 is reported. Forbidden characters
    // are looked for in the preset's name and in the file name separately, and the tag [PDATA] or
    // [DISK] tells which of the two is meant.
    const struct
    {
        uint32_t instrument;
        std::string name, file;
        std::vector<std::pair<int, std::string>> findings;
    } cases[] = {
        {2, "Warm Pad", "Warm Pad", {}},
        {2, std::string(32, 'A'), "A", {}},
        {2,
         std::string(33, 'A'),
         "A",
         {{31, std::string(33, 'A') + " (32 characters max for instrument Cormivin V3)"}}},
        {66,
         std::string(14, 'A'),
         "A",
         {{31, std::string(14, 'A') + " (13 characters max for instrument Dunronel V)"}}},
        {2, "", "A", {{30, "This  name cannot be empty."}}},
        {2, " Pad", "A", {{30, "This  name cannot start or end with a space."}}},
        {2, "Pad.", "A", {{30, "This  name cannot start or end with a dot."}}},
        {2, "A/B", "A:B", {{29, "A/B - [PDATA]"}, {29, "A:B - [DISK]"}}},
    };
    for (const auto& c : cases)
    {
        // The instrument and the name are enough, because this check looks at nothing else but the
        // file name given to it.
        PresetData preset;
        preset.mId.mInstrumentIdx = c.instrument;
        preset.mId.mName = c.name;
        PresetValidationReport errors("/p");
        preset.CheckNameAndFileName(errors, c.file);
        std::vector<std::pair<int, std::string>> found;
        for (const auto& [code, list] : errors.entries)
            for (const auto& entry : list)
                found.emplace_back(code, entry.text);
        // The expected list is copied because the cases are const and sorting needs a list it can
        // change.
        auto expected = c.findings;
        std::sort(found.begin(), found.end());
        std::sort(expected.begin(), expected.end());
        EXPECT_EQ(found, expected) << '"' << c.name << '"';
    }
}

} // namespace
