// Preset files in a temporary presets root: name and pack repair, the side file of a factory
// preset, atomic writes that keep the old file, and names that would leave their folder.

#include "core/presets/data/PresetArchive.h"
#include "core/presets/data/PresetData.h"
#include "core/presets/data/PresetFiles.h"

#include "platform/AtomicFile.h"

#include "BasicToolsTestSupport.h"

#include <gtest/gtest.h>

#include <cerrno>
#include <fstream>
#include <iterator>

namespace
{

using namespace Tarvel::JuceTarvelLib;
namespace fs = std::filesystem;

// Binary mode keeps the bytes as they are, which the before and after comparison needs. A file
// that cannot be opened gives an empty string and no error.
std::string Contents(const fs::path& file)
{
    std::ifstream stream(file, std::ios::binary);
    return {std::istreambuf_iterator<char>(stream), std::istreambuf_iterator<char>()};
}

// Creates missing parent folders and replaces earlier content. The stream is a temporary, so the
// file is closed by the end of the statement and can be read straight after.
void WriteText(const fs::path& file, const std::string& text)
{
    fs::create_directories(file.parent_path());
    std::ofstream(file, std::ios::binary) << text;
}

PresetData PresetFilesPreset(const std::string& pack, const std::string& name)
{
    PresetData preset;
    preset.mId.mName = name;
    preset.mId.mPackName = pack;
    preset.mId.mInstrumentIdx = 3;
    preset.mParameters["Cutoff"] = 0.25f;
    return preset;
}

// Synth() only composes a path and creates nothing. The first write has to make the folder, and
// the test of refused names relies on its absence.
struct PresetsRoot
{
    TestSupport::TempFolder folder{"qc-presets"};
    fs::path Synth() const { return folder.Path() / "Synth"; }
};

TEST(PresetFiles, SavesReadsAndRepairsWhereTheFileLies)
{
    PresetsRoot root;
    PresetData preset = PresetFilesPreset("Keys", "Bright");
    // SaveToFile takes the instrument folder and adds the rest itself: "User", then the pack, then
    // the preset name as the file name, without an extension.
    ASSERT_TRUE(preset.SaveToFile(root.Synth().string()));
    const fs::path file = root.Synth() / "User" / "Keys" / "Bright";
    ASSERT_TRUE(fs::exists(file));

    PresetData read;
    ASSERT_TRUE(PresetData::ReadPresetFile(file, read, 0));
    EXPECT_TRUE(read == preset);

    // Moved by hand: the file name and its folder win, and the file is rewritten.
    const fs::path moved = root.Synth() / "User" / "Pads" / "Soft";
    fs::create_directories(moved.parent_path());
    fs::rename(file, moved);
    PresetDataId id;
    ASSERT_TRUE(PresetData::ReadPresetId(moved, id, PresetData::eRead_CheckAgainstFileSystem));
    EXPECT_EQ(id.mName, "Soft");
    EXPECT_EQ(id.mPackName, "Pads");
    // Read without the check flag, so the new name and pack can only come from the rewritten file.
    PresetData reread;
    ASSERT_TRUE(PresetData::ReadPresetFile(moved, reread, 0));
    EXPECT_EQ(reread.mId.mName, "Soft");
    EXPECT_EQ(reread.mId.mPackName, "Pads");

    // A playlist preset keeps its stored pack.
    PresetData playlist = PresetFilesPreset("Live", "Song");
    // With a non-zero playlist number only the name follows the file. The pack stays "Live"
    // although the folder is called "Elsewhere".
    playlist.mId.mPlaylistPreset = 4;
    const fs::path playlistFile = root.Synth() / "User" / "Elsewhere" / "Renamed";
    ASSERT_TRUE(PresetData::WritePresetFile(playlistFile, playlist));
    ASSERT_TRUE(PresetData::ReadPresetId(playlistFile, id, PresetData::eRead_CheckAgainstFileSystem));
    EXPECT_EQ(id.mName, "Renamed");
    EXPECT_EQ(id.mPackName, "Live");

    // A missing file makes ReadPresetFile return false and leave the target as it was.
    // ReadPresetId throws in the same situation, as the test of malformed files shows.
    PresetData untouched = PresetFilesPreset("Keys", "Kept");
    EXPECT_FALSE(PresetData::ReadPresetFile(root.Synth() / "missing", untouched, 0));
    EXPECT_EQ(untouched.mId.mName, "Kept");
}

TEST(PresetFiles, FactoryFavouriteComesFromTheSideFile)
{
    PresetsRoot root;
    PresetData preset = PresetFilesPreset("Vintage Factory", "Bright");
    preset.mId.mIsFactory = true;
    const fs::path file = root.Synth() / "Factory" / "Vintage Factory" / "Bright";
    ASSERT_TRUE(PresetData::WritePresetFile(file, preset));

    // First the state without a side file: the favourite flag is the stored one, false.
    PresetDataId id;
    PresetData::ReadPresetId(file, id, 0);
    EXPECT_FALSE(id.mIsFavorite);

    // The pack folder "Vintage Factory" becomes "Factory" in the side tree. The flag is then
    // picked up by both read functions even with flags 0, while the preset file itself is not
    // touched.
    WriteText(root.folder.Path() / "FactoryEdit" / "Synth" / "Factory" / "Factory" / "Bright.info",
              WriteFactoryModifiedArchive(true));
    PresetData::ReadPresetId(file, id, 0);
    EXPECT_TRUE(id.mIsFavorite);
    PresetData read;
    ASSERT_TRUE(PresetData::ReadPresetFile(file, read, 0));
    EXPECT_TRUE(read.mId.mIsFavorite);

    // A damaged side file leaves the stored flag.
    WriteText(root.folder.Path() / "FactoryEdit" / "Synth" / "Factory" / "Factory" / "Bright.info", "22 garbage");
    // The id still holds true from the read above. It is reset first, so a true afterwards could
    // only have come from the damaged file.
    id.mIsFavorite = false;
    EXPECT_FALSE(PresetData::ReadInfoFile(file, id));
    EXPECT_FALSE(id.mIsFavorite);
}

TEST(PresetFiles, SideFileLiesBesideTheInstrumentFolders)
{
    // "FactoryEdit" goes in front of the last four parts of the path: instrument, bank kind, pack
    // and name. This works for absolute and relative paths, and a doubled separator counts as one.
    // The ending is appended and replaces nothing, so "A.b c" becomes "A.b c.info".
    const struct
    {
        const char* preset;
        const char* info;
    } cases[] = {
        {"/presets/Synth/Factory/Keys/Bright", "/presets/FactoryEdit/Synth/Factory/Keys/Bright.info"},
        {"/presets/Synth/Factory/Vintage Factory/Bright", "/presets/FactoryEdit/Synth/Factory/Factory/Bright.info"},
        {"/Synth/Factory/Keys/Bright", "/FactoryEdit/Synth/Factory/Keys/Bright.info"},
        {"presets/Synth/Factory/Keys/Bright", "presets/FactoryEdit/Synth/Factory/Keys/Bright.info"},
        {"Synth/Factory/Keys/Bright", "FactoryEdit/Synth/Factory/Keys/Bright.info"},
        {"/a/b/presets/Synth/User/My Bank/A.b c", "/a/b/presets/FactoryEdit/Synth/User/My Bank/A.b c.info"},
        {"/presets//Synth/Factory/Keys/Bright", "/presets/FactoryEdit/Synth/Factory/Keys/Bright.info"},
        {"/presets/Synth//Factory/Keys/Bright", "/presets/FactoryEdit/Synth/Factory/Keys/Bright.info"},
    };
    for (const auto& c : cases)
        EXPECT_EQ(PresetData::InfoFilePath(c.preset), c.info) << c.preset;
}

TEST(PresetFiles, AFailedWriteKeepsTheOldFile)
{
    PresetsRoot root;
    PresetData preset = PresetFilesPreset("Keys", "Bright");
    const fs::path file = root.Synth() / "User" / "Keys" / "Bright";
    ASSERT_TRUE(PresetData::WritePresetFile(file, preset));
    const std::string before = Contents(file);

    // The value is changed before the failing write, so a write that got through would alter the
    // file and break the comparison below.
    preset.mParameters["Cutoff"] = 0.75f;
    // The fault stays set until it is cleared with 0, so it covers both writes that follow. Left
    // set, it would also make the later writes of this test process fail.
    Tarvel::Platform::SetAtomicWriteFaultForTesting(ENOSPC);
    EXPECT_THROW(PresetData::WritePresetFile(file, preset), PresetArchiveError);
    // The repair rewrite of a misplaced file fails the same way and leaves it too.
    const fs::path misplaced = root.Synth() / "User" / "Other" / "Name";
    WriteText(misplaced, before);
    PresetDataId id;
    EXPECT_THROW(PresetData::ReadPresetId(misplaced, id, PresetData::eRead_CheckAgainstFileSystem), PresetArchiveError);
    Tarvel::Platform::SetAtomicWriteFaultForTesting(0);
    EXPECT_EQ(Contents(file), before);
    EXPECT_EQ(Contents(misplaced), before);

    // A bank folder that cannot be made (a file lies where it would go) fails the same way,
    // naming the folder.
    WriteText(root.Synth() / "User" / "Blocked", "not a folder");
    // Caught by hand because the message is examined, not just the type. The target comes from the
    // path alone: the preset's own pack is still "Keys".
    try
    {
        PresetData::WritePresetFile(root.Synth() / "User" / "Blocked" / "Name", preset);
        ADD_FAILURE() << "no error";
    }
    catch (const PresetArchiveError& error)
    {
        EXPECT_NE(std::string(error.what()).find("Blocked"), std::string::npos) << error.what();
    }
}

TEST(PresetFiles, NamesThatWouldLeaveTheirFolderAreRefused)
{
    PresetsRoot root;
    // Refused are empty names, "." and "..", and any name with a separator of either kind. Each
    // rule is tried on the pack or on the name while the other half is valid.
    const std::pair<std::string, std::string> cases[] = {
        {"Keys", "../../escape"}, {"..", "Bright"}, {"Keys", ".."}, {"a/b", "Bright"},
        {"Keys", "back\\slash"},  {".", "Bright"},  {"", "Bright"}, {"Keys", ""},
    };
    for (const auto& [pack, name] : cases)
    {
        PresetData preset = PresetFilesPreset(pack, name);
        EXPECT_FALSE(preset.SaveToFile(root.Synth().string())) << pack << " / " << name;
    }
    // Nothing may be created before the names have been checked, not even the instrument folder.
    // From Synth/User/Keys, "../../escape" would end in Synth, so the absence of that folder
    // covers this case as well.
    EXPECT_FALSE(fs::exists(root.Synth()));
    EXPECT_FALSE(fs::exists(root.folder.Path().parent_path() / "escape"));
    // Dots within a longer name are allowed; only the whole names "." and ".." are special.
    EXPECT_TRUE(IsPlainFileName("Wow... v1.2"));

    PresetData preset = PresetFilesPreset("Keys", "Bright");
    EXPECT_FALSE(preset.SaveToFileFromFullPath(""));
}

TEST(PresetFiles, MalformedFilesNameThemselves)
{
    PresetsRoot root;
    const fs::path file = root.Synth() / "User" / "Keys" / "Broken";
    WriteText(file, "22 serialization::archive 10 0 7 0 7 900 short");
    PresetData preset;
    // The exception must carry the full path of the file, since whoever reads many presets cannot
    // tell otherwise which one is broken.
    try
    {
        PresetData::ReadPresetFile(file, preset, 0);
        FAIL();
    }
    catch (const PresetArchiveError& error)
    {
        EXPECT_NE(std::string(error.what()).find(file.string()), std::string::npos);
    }
    PresetDataId id;
    EXPECT_THROW(PresetData::ReadPresetId(root.Synth() / "none", id, 0), PresetArchiveError);
}

TEST(PresetFiles, FoldersStayOutOfTheInstalledTree)
{
    TestSupport::TempFolder config("qc-config");
    // Points the configuration folder at the temporary one, so the path asked for next must lie
    // below it.
    TestSupport::ScopedEnv env("XDG_CONFIG_HOME", config.Path().string());
    const std::string path = GetDefaultPresetFilePath("-fx");
    // A reverse search limited to position 0 can match only at the start, so this is a test for a
    // prefix.
    EXPECT_EQ(path.rfind(config.Path().string() + "/Tarvel/", 0), 0u) << path;
    EXPECT_NE(path.find("/tmp/defaultpreset"), std::string::npos);
    EXPECT_EQ(path.substr(path.size() - 5), ".pref");
}

} // namespace
