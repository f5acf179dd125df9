// The parameter filter with its comparisons (NaN included) and CSV, and one parameter set on
// every selected preset.
#include "SoundDesignTestSupport.h"

#include <cmath>
#include <limits>

namespace SoundDesignTest
{
namespace
{

// The plain float operators are false for NaN except for !=, so this expects the opposite from all
// but Less: NaN counts as equal, and as greater, but never as less.
TEST(ParameterComparisons, NaNPassesAllButLessAndNotEqual)
{
    const float nan = std::numeric_limits<float>::quiet_NaN();
    const struct
    {
        ParameterComparison comparison;
        // The expected results for 0.5 against 0.5 and for NaN against 0.5.
        bool half, nan;
    } cases[] = {
        {ParameterComparison::Equal, true, true},          {ParameterComparison::LessOrEqual, true, true},
        {ParameterComparison::GreaterOrEqual, true, true}, {ParameterComparison::Less, false, false},
        {ParameterComparison::Greater, false, true},       {ParameterComparison::NotEqual, false, false},
    };
    for (const auto& c : cases)
    {
        EXPECT_EQ(Compare(0.5f, c.comparison, 0.5f), c.half) << static_cast<int>(c.comparison);
        EXPECT_EQ(Compare(nan, c.comparison, 0.5f), c.nan) << static_cast<int>(c.comparison);
    }
}

TEST_F(Fixture, ParameterFilterReplacesTheResultsAndWritesItsFile)
{
    // All three values are exact as floats, so Edge sits precisely on the limit and tests that it
    // is included.
    for (const auto& [name, cutoff] : {std::pair{"Low", 0.25f}, std::pair{"High", 0.75f}, std::pair{"Edge", 0.5f}})
    {
        PresetData preset = MakePreset(name);
        preset.mParameters["Cutoff"] = cutoff;
        Store(preset);
    }
    // Keeps the 0.5 of MakePreset and so matches too: three of four, with Low left out.
    Store(MakePreset("Other"));
    manager.SetPreferenceString("SoundDesign_export_folder_path", folder.Path().string(), false, 0);
    sounddesign->LoadPack("Test Pack");
    sounddesign->FilterByParameter("Cutoff", ParameterComparison::GreaterOrEqual, 0.5f);
    EXPECT_EQ(sounddesign->GetStatusText(), "3 presets match. See the result list");
    std::vector<std::string> names;
    for (const PresetResultRecord& row : controller->Model().Records())
        names.push_back(row.preset.mName);
    // The former records are replaced, and the matches come in order of name, not in the order
    // they were stored.
    EXPECT_EQ(names, (std::vector<std::string>{"Edge", "High", "Other"}));
    // The file is named after the parameter and lies in the export folder.
    const std::string csv = ReadText((folder.Path() / "Cutoff.csv").string());
    EXPECT_EQ(csv.rfind("Preset,Value\n", 0), 0u);
    EXPECT_NE(csv.find("/High,0.75\n"), std::string::npos);
}

TEST_F(Fixture, ParameterOutsideZeroToOneChangesNothing)
{
    const std::string path = Store(MakePreset("Pad"));
    sounddesign->LoadPack("Test Pack");
    sounddesign->SetParameterForAll("Cutoff", "1.5", false);
    PresetData stored;
    // Read from disk, as the stored file is what must keep its 0.5.
    ASSERT_TRUE(PresetData::ReadPresetFile(std::filesystem::u8path(path), stored, 2));
    EXPECT_FLOAT_EQ(stored.mParameters["Cutoff"], 0.5f);
    EXPECT_EQ(sounddesign->GetStatusText(), "Cutoff  changed to 1.5 for 1 presets");
    // MakePreset has no Volume, so this value within the range is added to the preset, and the
    // next read finds it in the file.
    sounddesign->SetParameterForAll("Volume", "0.25", true);
    ASSERT_TRUE(PresetData::ReadPresetFile(std::filesystem::u8path(path), stored, 2));
    EXPECT_FLOAT_EQ(stored.mParameters["Volume"], 0.25f);
}

} // namespace
} // namespace SoundDesignTest
