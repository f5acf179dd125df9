// Moving single presets in and out of the multi player's slots, and the macro and mapping
// parameters.

#include "core/presets/data/MacroMappingEditor.h"
#include "core/presets/data/PresetData.h"
#include "core/presets/taxonomy/ProductCatalogue.h"

#include "BasicToolsTestSupport.h"

#include <gtest/gtest.h>

#include "PresetIdTestSupport.h"

namespace
{

using namespace Tarvel::JuceTarvelLib;

using namespace PresetIdTestSupport;

PresetData Single()
{
    PresetData preset;
    preset.mId = PresetDataId("Pack", "Single", "Keys", "Me");
    preset.mId.mInstrumentIdx = 28;
    preset.mId.mVariationIdx = 1;
    preset.mId.mInstrumentVersion = "1.2.0";
    preset.mParameters["Cutoff"] = 0.25f;
    preset.mStringParameters["__HW_Mapped__0"] = Id(3);
    preset.mStringParameters["__HW_Mapped__1"] = "ab";
    preset.mStringParameters["Name"] = "text";
    preset.mChildren.emplace_back("Inner", "Child", "", "");
    return preset;
}

TEST(PresetSlotConversion, SingleIntoSlotTwoAndBack)
{
    const PresetData single = Single();
    PresetData multi = single;
    ASSERT_TRUE(multi.ConvertPresetToSorvanelSlot(2, 1));
    EXPECT_EQ(multi.mId.mInstrumentIdx, 60u);
    EXPECT_EQ(multi.mId.mMode, eMode_Multi);
    EXPECT_EQ(multi.mId.mName, "Single");
    EXPECT_EQ(multi.mId.mInstrumentVersion, std::to_string(PresetTaxonomy::ProductCatalogue[60].version));
    ASSERT_EQ(multi.mChildren.size(), 2u);
    EXPECT_EQ(multi.mChildren[0], PresetDataId());
    EXPECT_EQ(multi.mChildren[1], single.mId);
    ASSERT_EQ(multi.mChildrenOfParts.size(), 2u);
    EXPECT_EQ(multi.mChildrenOfParts[1], single.mChildren);
    EXPECT_EQ(multi.mId.mInstrumentPart2, 28u);
    EXPECT_EQ(multi.mId.mInstrumentPart2VariationIdx, 1);
    EXPECT_EQ(multi.mId.mInstVersionPart2, "1.2.0");
    EXPECT_EQ(multi.mId.mInstrumentPart1, 0u);
    EXPECT_EQ(multi.mParameters, (std::map<std::string, float>{{"_Slot2_Cutoff", 0.25f}}));
    // Slot 2's hardware mappings follow slot 1's; a value too short for a number goes.
    EXPECT_EQ(IdOf(multi.mStringParameters.at("_Slot2___HW_Mapped__0")), 23u);
    EXPECT_EQ(multi.mStringParameters.count("_Slot2___HW_Mapped__1"), 0u);
    EXPECT_EQ(multi.mStringParameters.at("_Slot2_Name"), "text");

    multi.mStringParameters["_Slot2___HW_Mapped__5"] = Id(0xFFFFFFFFu);
    multi.mParameters["_Slot1_Other"] = 1.0f;
    multi.mParameters["Global"] = 1.0f;
    ASSERT_TRUE(multi.ConvertSorvanelSlotToPluginSingle(2, false));
    EXPECT_EQ(multi.mId, single.mId);
    EXPECT_EQ(multi.mChildren, single.mChildren);
    EXPECT_EQ(multi.mChildrenOfParts.size(), 1u);
    EXPECT_EQ(multi.mParameters, single.mParameters);
    EXPECT_EQ(IdOf(multi.mStringParameters.at("__HW_Mapped__0")), 3u);
    EXPECT_EQ(IdOf(multi.mStringParameters.at("__HW_Mapped__5")), 0xFFFFFFFFu);
}

TEST(PresetSlotConversion, RefusalsLeaveThePresetUnchanged)
{
    TestSupport::LogCapture log;
    PresetData single = Single();
    const PresetData before = single;
    EXPECT_FALSE(single.ConvertPresetToSorvanelSlot(0, 1));
    EXPECT_FALSE(single.ConvertPresetToSorvanelSlot(3, 1));
    EXPECT_TRUE(
        log.Contains("preset", CLog::Error, "Cannot convert on slot bigger than 2 (sorvanel slots nb)p : Single"));
    EXPECT_FALSE(single.ConvertSorvanelSlotToPluginSingle(1, false));
    EXPECT_TRUE(log.Contains("preset", CLog::Error, "] Can convert ONLY sorvanel - p : Single"));
    EXPECT_FALSE(single.RemoveSlot(1));
    EXPECT_TRUE(single == before);

    PresetData multiSingle = Single();
    ASSERT_TRUE(multiSingle.ConvertPresetToSorvanelSlot(1, 0));
    const PresetData converted = multiSingle;
    EXPECT_FALSE(multiSingle.ConvertSorvanelSlotToPluginSingle(2, false));
    EXPECT_TRUE(log.Contains("preset", CLog::Error, "Cannot convert slot 2 as the current slot is a Single - "));
    EXPECT_FALSE(multiSingle.ReplaceSorvanelSlotWithPluginSingle(Single(), 1));
    EXPECT_TRUE(log.Contains("preset", CLog::Error, "Sorvanel presets must have eMode_Multi."));
    EXPECT_TRUE(multiSingle == converted);
}

TEST(PresetSlotConversion, ExtractionKeepsTheNameOnlyOfAOnePartMulti)
{
    PresetData multi = Single();
    ASSERT_TRUE(multi.ConvertPresetToSorvanelSlot(1, 1));
    multi.mId.mName = "Multi";
    PresetData kept = multi;
    ASSERT_TRUE(kept.ConvertSorvanelSlotToPluginSingle(1, true));
    EXPECT_EQ(kept.mId.mName, "Multi");

    PresetData twoParts = multi;
    twoParts.mId.mInstrumentPart2 = 12;
    ASSERT_TRUE(twoParts.ConvertSorvanelSlotToPluginSingle(1, true));
    EXPECT_EQ(twoParts.mId.mName, "Single");
}

TEST(PresetSlotConversion, AMissingPartListCountsAsEmpty)
{
    PresetData multi = Single();
    ASSERT_TRUE(multi.ConvertPresetToSorvanelSlot(2, 1));
    multi.mChildrenOfParts.clear(); // as an older file may hold it
    ASSERT_TRUE(multi.ConvertSorvanelSlotToPluginSingle(2, false));
    EXPECT_TRUE(multi.mChildren.empty());
    EXPECT_TRUE(multi.mChildrenOfParts.empty());
    EXPECT_EQ(multi.mId.mName, "Single");
}

TEST(PresetSlotConversion, ReplaceAndRemoveTouchOnlyTheirSlot)
{
    PresetData multi = Single();
    ASSERT_TRUE(multi.ConvertPresetToSorvanelSlot(1, 1));
    multi.mParameters["Global"] = 0.5f;
    PresetData other = Single();
    other.mId.mInstrumentIdx = 12;
    other.mParameters = {{"Drive", 0.75f}};
    ASSERT_TRUE(multi.ReplaceSorvanelSlotWithPluginSingle(other, 2));
    EXPECT_EQ(multi.mParameters,
              (std::map<std::string, float>{{"Global", 0.5f}, {"_Slot1_Cutoff", 0.25f}, {"_Slot2_Drive", 0.75f}}));
    EXPECT_EQ(multi.mId.mInstrumentPart2, 12u);
    EXPECT_EQ(multi.mChildren[1], other.mId);
    // The hardware mapping is copied unchanged here.
    EXPECT_EQ(IdOf(multi.mStringParameters.at("_Slot2___HW_Mapped__0")), 3u);

    ASSERT_TRUE(multi.RemoveSlot(1));
    EXPECT_EQ(multi.mParameters, (std::map<std::string, float>{{"Global", 0.5f}, {"_Slot2_Drive", 0.75f}}));
    EXPECT_EQ(multi.mChildren.size(), 2u);
    EXPECT_EQ(multi.mChildren[0], PresetDataId());
    EXPECT_TRUE(multi.mChildrenOfParts[0].empty());
    EXPECT_EQ(multi.mId.mInstrumentPart1, 0u);
    EXPECT_EQ(multi.mId.mInstrumentPart1VariationIdx, -1);
    EXPECT_EQ(multi.mId.mInstrumentIdx, 60u);
}

TEST(PresetSlotConversion, PartToPartOnPatchPrefixes)
{
    PresetData preset;
    preset.mId.mInstrumentIdx = 4;
    preset.mParameters = {{"Patch1_Cutoff", 0.5f}, {"Patch2_Drive", 0.1f}, {"Global", 1.0f}};
    preset.mStringParameters = {{"Patch1_Name", "a"}, {"Other", "b"}};
    EXPECT_FALSE(preset.ConvertPresetChildXToChildY(1, 1));
    ASSERT_TRUE(preset.ConvertPresetChildXToChildY(0, 1));
    EXPECT_EQ(preset.mParameters, (std::map<std::string, float>{{"Patch2_Cutoff", 0.5f}}));
    EXPECT_EQ(preset.mStringParameters, (std::map<std::string, std::string>{{"Patch2_Name", "a"}}));

    PresetData multi;
    multi.mId.mInstrumentIdx = 60;
    multi.mParameters = {{"_Slot1_A", 0.5f}};
    EXPECT_FALSE(multi.ConvertPresetChildXToChildY(0, 1));
    EXPECT_EQ(multi.mParameters.size(), 1u);
}

TEST(PresetSlotConversion, EffectSelectorsFromTheFirstPart)
{
    PresetData multi;
    multi.mId.mInstrumentIdx = 60;
    EXPECT_FALSE(multi.SetFxSelectorsFromFirstChild());
    multi.mChildren.resize(2);
    multi.mChildren[0].mInstrumentIdx = 999; // no entry anywhere
    ASSERT_TRUE(multi.SetFxSelectorsFromFirstChild());
    EXPECT_FLOAT_EQ(multi.mParameters.at("FX1_SELECTOR"), 5.0f / 12.0f);
    EXPECT_FLOAT_EQ(multi.mParameters.at("FX2_SELECTOR"), 7.0f / 12.0f);
    multi.mChildren[0].mInstrumentIdx = 0;
    ASSERT_TRUE(multi.SetFxSelectorsFromFirstChild());
    EXPECT_EQ(multi.mParameters.at("FX1_SELECTOR"), 0.0f);
}

// ---------------------------------------------------------------------------------------
// Macros

TEST(PresetMacros, RemovalByPartAndMacro)
{
    PresetData empty;
    EXPECT_FALSE(empty.RemoveMacrosParameters(0));
    {
        TestSupport::LogCapture log;
        EXPECT_FALSE(empty.RemoveMacrosParameters(0, 4u));
        EXPECT_TRUE(log.Contains("preset", CLog::Error, "Cannot remove macro at index 4"));
    }

    PresetData multi;
    multi.mId.mInstrumentIdx = 60;
    multi.mParameters = {{"_Slot2___Macro2", 0.3f},
                         {"_Slot2_Macro2_Amount36", 0.1f},
                         {"_Slot2_Macro2_Env3_PointY32", 0.1f},
                         {"_Slot2_Macro3_Amount1", 0.1f},
                         {"_Slot1___Macro2", 0.2f}};
    multi.mStringParameters = {
        {"_Slot2___Macro2_Name", "x"}, {"_Slot2_Macro2_Mapped1", Id(4)}, {"_Slot2___HW_Mapped__0", Id(1)}};
    ASSERT_TRUE(multi.RemoveMacrosParameters(2, 1u));
    EXPECT_EQ(multi.mParameters,
              (std::map<std::string, float>{{"_Slot2_Macro3_Amount1", 0.1f}, {"_Slot1___Macro2", 0.2f}}));
    EXPECT_EQ(multi.mStringParameters.size(), 1u);
    EXPECT_EQ(multi.mStringParameters.count("_Slot2___HW_Mapped__0"), 1u);
    ASSERT_TRUE(multi.RemoveMacrosParameters(2));
    EXPECT_TRUE(multi.mStringParameters.empty());
}

TEST(PresetMacros, DefaultNamesStateParametersAndMappings)
{
    PresetData preset;
    preset.mId.mInstrumentIdx = 28;
    EXPECT_TRUE(preset.SetDefaultMacroNames(2));
    EXPECT_EQ(preset.mStringParameters, (std::map<std::string, std::string>{{"__Macro3_Name", "Time"}}));
    preset.SetDefaultMacroNames();
    EXPECT_EQ(preset.mStringParameters.at("__Macro1_Name"), "Brightness");
    EXPECT_EQ(preset.mStringParameters.at("__Macro4_Name"), "Movement");

    // A single of the multi player names the macros of the slot holding its instrument.
    PresetData single;
    single.mId.mInstrumentIdx = 60;
    single.mId.mInstrumentPart2 = 28;
    single.SetDefaultMacroNames(0);
    EXPECT_EQ(single.mStringParameters.at("_Slot2___Macro1_Name"), "Brightness");

    preset.mStringParameters["a__STATE__RESERVED__b"] = "x";
    preset.mStringParameters["Macro4_Mapped36"] = Id(1);
    EXPECT_TRUE(preset.RemoveReservedStateParameters());
    EXPECT_FALSE(preset.RemoveReservedStateParameters());
    EXPECT_TRUE(preset.RemoveMacroMappings());
    EXPECT_FALSE(preset.RemoveMacroMappings());
    EXPECT_EQ(preset.mStringParameters.size(), 4u);
}

TEST(PresetMacros, RebaseShiftAndRemapIds)
{
    PresetData preset;
    preset.mStringParameters = {{"__Mapped__0", Id(120)},
                                {"__Mapped__1", Id(133)},
                                {"__Mapped__2", Id(0xFFFFFFFFu)},
                                {"__Mapped__3", "ab"},
                                {"__HW_Mapped__0", Id(120)}};
    preset.RebaseMappedParameters(108, 132);
    EXPECT_EQ(IdOf(preset.mStringParameters.at("__Mapped__0")), 12u | kRelative);
    EXPECT_EQ(IdOf(preset.mStringParameters.at("__Mapped__1")), 133u);
    EXPECT_EQ(IdOf(preset.mStringParameters.at("__Mapped__2")), 0xFFFFFFFFu);
    EXPECT_EQ(preset.mStringParameters.at("__Mapped__3"), "ab");
    EXPECT_EQ(IdOf(preset.mStringParameters.at("__HW_Mapped__0")), 120u);

    PresetData macros;
    macros.mStringParameters = {{"_Slot1_Macro1_Mapped1", Id(135)},
                                {"_Slot1_Macro1_Mapped2", Id(50)},
                                {"_Slot1_Macro4_Mapped36", Id(11032 | kRelative)},
                                {"_Slot1_Macro4_Mapped1", Id(11032)}};
    MacroMappingEditor editor(macros, "_Slot1_");
    editor.ShiftDestinations("Macro1", {92, 136}, {2, 1});
    editor.ShiftDestinations("Macro1", {1}, {}); // lists of unequal length do nothing
    EXPECT_EQ(IdOf(macros.mStringParameters.at("_Slot1_Macro1_Mapped1")), 138u);
    EXPECT_EQ(IdOf(macros.mStringParameters.at("_Slot1_Macro1_Mapped2")), 50u);
    editor.RemapDestinations("Macro4", {11030, 11031, 11032, 11033}, 20);
    EXPECT_EQ(IdOf(macros.mStringParameters.at("_Slot1_Macro4_Mapped36")), 22u | kRelative);
    EXPECT_EQ(IdOf(macros.mStringParameters.at("_Slot1_Macro4_Mapped1")), 11032u); // absolute ids stay
}

} // namespace
