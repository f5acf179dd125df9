// Preset bundles in temporary folders: export of factory presets, the round trip, hostile
// file destinations, pack name repair, and a failed write that keeps the old bundle.

#include "presets/data/PresetBundles.h"
#include "presets/taxonomy/ProductCatalogue.h"

#include "ZipFile.h"
#include "platform/AtomicFile.h"

#include "BasicToolsTestSupport.h"

#include <gtest/gtest.h>

#include <cerrno>
#include <fstream>
#include <iterator>
#include <sstream>

namespace
{

using namespace Tarvel::JuceTarvelLib;
namespace fs = std::filesystem;

PresetData Preset(const std::string& pack, const std::string& name)
{
    PresetData preset;
    preset.mId.mName = name;
    preset.mId.mPackName = pack;
    preset.mId.mInstrumentIdx = 3;
    preset.mParameters["Cutoff"] = 0.25f;
    return preset;
}

// A bundle made by hand: one entry per preset, each followed by its files.
void WriteBundle(const fs::path& zip, std::vector<std::pair<PresetData, std::vector<FileToImport>>> entries)
{
    Tarvel::zip::ZipFile bundle;
    int n = 0;
    for (auto& [preset, files] : entries)
    {
        std::stringstream stream;
        WritePresetToStream(stream, preset);
        if (!files.empty())
            stream << WriteFileToImportArchive(files);
        bundle.AddFile("Synth/User/Pack/" + std::to_string(n++), stream);
    }
    std::ofstream out(zip, std::ios::binary);
    bundle.Write(out);
}

TEST(PresetBundles, ExportsFactoryPresetsAsUserPresetsAndImportsThem)
{
    TestSupport::TempFolder folder("qc-bundles");
    const fs::path zip = folder.Path() / "out.zip";
    const fs::path extra = folder.Path() / "sample.wav";
    std::ofstream(extra, std::ios::binary) << "RIFF";
    std::vector<PresetData> presets{Preset("Keys", "Bright"), Preset("Keys", "Bright")};
    presets[0].mId.mIsFactory = true;
    ExportHook hook = [&](PresetData&, std::vector<FileToExport>& files) {
        files.push_back({extra, "Samples/sample.wav", {}});
    };
    TestSupport::LogCapture log;
    ExportResult result = ExportPresetBundle(zip, presets, hook);
    ASSERT_TRUE(result.mSuccess) << result.mMessage;
    EXPECT_FALSE(presets[0].mId.mIsFactory);
    EXPECT_TRUE(presets[0].mId.mOriginalFactory);
    EXPECT_EQ(presets[0].mId.mOriginalPackName, "Keys");
    EXPECT_EQ(presets[0].mId.mOriginalPresetName, "Bright");
    const std::string entry = PresetTaxonomy::GetInstrumentName(3, true) + "/User/Keys/Bright";
    EXPECT_TRUE(log.Contains("This file " + entry + " is already in the ZipFile"));

    std::vector<PresetData> imported{Preset("Old", "First")};
    std::vector<PresetDataId> failed;
    const fs::path root = folder.Path() / "root";
    ASSERT_TRUE(ImportPresetBundle(zip, imported, failed, {}, root));
    ASSERT_EQ(imported.size(), 2u);
    EXPECT_EQ(imported[0].mId.mName, "First");
    EXPECT_EQ(imported[1].mId.mName, "Bright");
    EXPECT_EQ(imported[1].mId.mOriginalPackName, "Keys");
    EXPECT_TRUE(failed.empty());
    EXPECT_TRUE(fs::exists(root / "Samples" / "sample.wav"));

    std::vector<PresetData> none;
    EXPECT_EQ(ExportPresetBundle(folder.Path() / "empty.zip", none, {}).mMessage, "Cannot export an empty preset list");
    EXPECT_FALSE(fs::exists(folder.Path() / "empty.zip"));
}

TEST(PresetBundles, AFailedExportKeepsTheOldBundle)
{
    TestSupport::TempFolder folder("qc-bundles");
    const fs::path zip = folder.Path() / "out.zip";
    std::ofstream(zip, std::ios::binary) << "old bundle";
    std::vector<PresetData> presets{Preset("Keys", "Bright")};
    Tarvel::Platform::SetAtomicWriteFaultForTesting(ENOSPC);
    ExportResult result = ExportPresetBundle(zip, presets, {});
    Tarvel::Platform::SetAtomicWriteFaultForTesting(0);
    EXPECT_FALSE(result.mSuccess);
    std::ifstream in(zip, std::ios::binary);
    EXPECT_EQ(std::string(std::istreambuf_iterator<char>(in), {}), "old bundle");
}

TEST(PresetBundles, HostileDestinationsLeaveNothingOutside)
{
    TestSupport::TempFolder folder("qc-bundles");
    const fs::path root = folder.Path() / "root";
    const fs::path zip = folder.Path() / "in.zip";
    const std::vector<std::string> hostile = {
        "../escape.txt", "/tmp/qc-absolute-escape.txt", "a/../../escape.txt", "C:/escape.txt", "//server/share/x", ""};
    std::vector<std::pair<PresetData, std::vector<FileToImport>>> entries;
    for (size_t i = 0; i < hostile.size(); ++i)
        entries.push_back({Preset("Pack", "Name " + std::to_string(i)), {{hostile[i], "x"}}});
    entries.push_back({Preset("Pack", "Good"), {{"Sub/ok.txt", "fine"}}});
    entries.push_back({Preset("../..", "Up"), {}});
    entries.push_back({Preset("Pack", "a/b"), {}});
    entries.push_back({Preset("  Pack  ", "  "), {}});
    // 23 ASCII bytes, then a two-byte character across the 24-byte cut.
    entries.push_back({Preset("  A very long bank namexy\xC3\xA9 more  ", "Long"), {}});
    WriteBundle(zip, entries);

    std::vector<PresetData> presets;
    std::vector<PresetDataId> failed;
    ASSERT_TRUE(ImportPresetBundle(zip, presets, failed, {}, root));
    EXPECT_EQ(failed.size(), hostile.size() - 1); // the empty destination is only skipped
    ASSERT_EQ(presets.size(), 3u);
    // Entries in name order: "10" comes before "5".
    EXPECT_EQ(presets[0].mId.mPackName, "A very long bank namexy");
    EXPECT_EQ(presets[1].mId.mName, "Name 5");
    EXPECT_EQ(presets[2].mId.mName, "Good");
    EXPECT_TRUE(fs::exists(root / "Sub" / "ok.txt"));
    EXPECT_FALSE(fs::exists(folder.Path() / "escape.txt"));
    EXPECT_FALSE(fs::exists("/tmp/qc-absolute-escape.txt"));
    for (const auto& entry : fs::recursive_directory_iterator(folder.Path()))
        EXPECT_TRUE(entry.path() == zip || entry.path().string().rfind(root.string(), 0) == 0) << entry.path();

    // A damaged preset entry fails the import and leaves the caller's list as it was.
    Tarvel::zip::ZipFile damaged;
    std::istringstream garbage("22 serialization::archive 10 0 7 0 7 999 x");
    damaged.AddFile("Synth/User/Pack/Bad", garbage);
    {
        std::ofstream out(zip, std::ios::binary);
        damaged.Write(out);
    }
    EXPECT_THROW(ImportPresetBundle(zip, presets, failed, {}, root), PresetArchiveError);
    EXPECT_EQ(presets.size(), 3u);
    EXPECT_FALSE(ImportPresetBundle(folder.Path(), presets, failed, {}, root));
}

} // namespace
