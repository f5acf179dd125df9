// Batch edits of the selected presets: names rewritten and stored in place of the old files,
// renames that would overwrite another preset skipped, and the macro reset without an
// instrument to take the state from.
#include "SoundDesignTestSupport.h"

namespace SoundDesignTest
{
namespace
{

std::vector<std::string> StoredNames(const std::filesystem::path& folder)
{
    std::vector<std::string> names;
    for (const auto& entry : std::filesystem::directory_iterator(folder))
        names.push_back(entry.path().filename().string());
    std::sort(names.begin(), names.end());
    return names;
}

class BatchEdits : public Fixture
{
protected:
    std::filesystem::path PackFolder() { return std::filesystem::u8path(PathOf(MakePreset("x").mId)).parent_path(); }
};

TEST_F(BatchEdits, NamesAreRewrittenAndTheOldFilesGo)
{
    Store(MakePreset("BIG_BRASS PAD"));
    Store(MakePreset("\xC3\x84"
                     "BC"));
    sounddesign->LoadPack("Test Pack");
    sounddesign->RunTask([this] { sounddesign->FormatNames(); }, false);
    EXPECT_EQ(sounddesign->GetStatusText(), "Conversion Done");
    EXPECT_EQ(StoredNames(PackFolder()), (std::vector<std::string>{"Big_Brass Pad", "\xC3\x84"
                                                                                    "Bc"}));
}

TEST_F(BatchEdits, AffixRemovalTakesTheFirstOccurrence)
{
    Store(MakePreset("Pad Pad"));
    sounddesign->LoadPack("Test Pack");
    sounddesign->RunTask([this] { sounddesign->SetAffix(true, false, "Pad"); }, false);
    EXPECT_EQ(sounddesign->GetStatusText(), "Affix Changed");
    EXPECT_EQ(StoredNames(PackFolder()), std::vector<std::string>{" Pad"});
}

TEST_F(BatchEdits, RenameOntoAnotherPresetIsSkippedAndCounted)
{
    PresetData upper = MakePreset("LEAD");
    upper.mParameters["Cutoff"] = 0.9f;
    PresetData lower = MakePreset("Lead");
    lower.mParameters["Cutoff"] = 0.1f;
    const std::string upperPath = Store(upper);
    const std::string lowerPath = Store(lower);
    sounddesign->LoadPack("Test Pack");
    sounddesign->RunTask([this] { sounddesign->FormatNames(); }, false);
    EXPECT_EQ(sounddesign->GetStatusKind(), 0);
    EXPECT_EQ(sounddesign->GetStatusText(), "Conversion Done, 1 presets not saved");
    EXPECT_TRUE(std::filesystem::exists(upperPath));
    PresetData kept;
    ASSERT_TRUE(PresetData::ReadPresetFile(std::filesystem::u8path(lowerPath), kept, 2));
    EXPECT_FLOAT_EQ(kept.mParameters["Cutoff"], 0.1f);
}

TEST_F(BatchEdits, MacroResetWithoutInstrumentLeavesThePreset)
{
    PresetData preset = MakePreset("Macro Pad");
    preset.mParameters["__Macro2_Amount"] = 0.25f;
    const std::string path = Store(preset);
    const std::string before = ReadText(path);
    sounddesign->LoadPack("Test Pack");
    sounddesign->ResetMacros(1u); // macro 2 asks the instrument for its state
    EXPECT_EQ(sounddesign->GetStatusKind(), 0);
    EXPECT_EQ(ReadText(path), before);
    EXPECT_EQ(manager.loaded, std::vector<std::string>{"Macro Pad"});

    // With an instrument, its state replaces the preset's.
    manager.hostsInstrument = true;
    manager.instrumentState = MakePreset("Macro Pad");
    manager.instrumentState.mParameters = {{"Cutoff", 0.75f}};
    sounddesign->ResetMacros(1u);
    EXPECT_EQ(sounddesign->GetStatusText(), "Reset Macros Done");
    PresetData stored;
    ASSERT_TRUE(PresetData::ReadPresetFile(std::filesystem::u8path(path), stored, 2));
    EXPECT_FLOAT_EQ(stored.mParameters["Cutoff"], 0.75f);
}

} // namespace
} // namespace SoundDesignTest

namespace SoundDesignTest
{
namespace
{

TEST(VariationCounters, TextAndTheChecksOfANonEffectProduct)
{
    EXPECT_EQ(SoundDesignerModeController::VariationCounterText(2, 1, 5), "(Presets :2 created, 1 replaced, 2 left)");
    EXPECT_EQ(SoundDesignerModeController::VariationCounterText(0, 0, 0), "(Presets :0 created, 0 replaced, 0 left)");
}

TEST_F(BatchEdits, VariationNeedsAnEffectProduct)
{
    sounddesign->ConvertToVariation("");
    EXPECT_EQ(sounddesign->GetStatusText(), "Variation is empty.");
    sounddesign->ConvertToVariation("B");
    EXPECT_EQ(sounddesign->GetStatusText(), "This instrument is not an FX.");
}

TEST_F(BatchEdits, SameInstrumentSequences)
{
    const struct
    {
        std::vector<uint32_t> instruments;
        bool same, sorvanel;
    } cases[] = {{{0, 5, 5}, true, false}, {{5, 0}, false, false}, {{60, 60}, true, true}, {{5, 5}, true, true}};
    controller->Model().InsertInstruments({0, 60});
    sounddesign->LoadPack(SoundDesignerModeController::kFullResultList);
    int n = 0;
    for (const auto& c : cases)
    {
        controller->Model().Records().clear();
        for (uint32_t index : c.instruments)
        {
            PresetData preset = MakePreset("Same " + std::to_string(n++));
            preset.mId.mInstrumentIdx = index;
            const std::string path = PathOf(preset.mId);
            ASSERT_TRUE(PresetData::WritePresetFile(std::filesystem::u8path(path), preset));
            PresetResultRecord record;
            record.preset = preset.mId;
            record.filePath = path;
            controller->Model().Records().push_back(record);
        }
        sounddesign->CheckSameInstrument();
        EXPECT_EQ(sounddesign->sameInstrument, c.same) << n;
        EXPECT_EQ(sounddesign->sameInstrumentIsSorvanel, c.sorvanel) << n;
    }
}

} // namespace
} // namespace SoundDesignTest
