// Preset bundles in temporary folders: export of factory presets, the round trip, hostile
// file destinations, pack name repair, and a failed write that keeps the old bundle.

#include "core/presets/data/PresetBundles.h"
#include "core/presets/taxonomy/ProductCatalogue.h"

#include "ZipFile.h"
#include "platform/AtomicFile.h"

#include "BasicToolsTestSupport.h"

#include <gtest/gtest.h>

#include <cerrno>
#include <fstream>
#include <iterator>
#include <map>
#include <sstream>

namespace
{

using namespace Tarvel::JuceTarvelLib;
namespace fs = std::filesystem;

// Builds a small preset whose pack and name decide where it lands in a bundle. Two calls with the
// same arguments give presets that collide, which the export test relies on.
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
        // An entry is the preset's archive and, directly behind it in the same stream, the list of
        // its files. A preset without files gets no list at all, so the importer has to cope with
        // both forms.
        std::stringstream stream;
        WritePresetToStream(stream, preset);
        if (!files.empty())
            stream << WriteFileToImportArchive(files);
        // Entries are named by their index as text. The import goes through them in name order, so
        // "10" comes before "2".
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
    // Both presets lead to the same entry name. The second is logged as already present, and the
    // import further down finds a single "Bright".
    std::vector<PresetData> presets{Preset("Keys", "Bright"), Preset("Keys", "Bright")};
    presets[0].mId.mIsFactory = true;
    // The hook is called during the export and adds a file from disk together with its destination
    // relative to the import root.
    ExportHook hook = [&](PresetData&, std::vector<FileToExport>& files) {
        files.push_back({extra, "Samples/sample.wav", {}});
    };
    TestSupport::LogCapture log;
    ExportResult result = ExportPresetBundle(zip, presets, hook);
    ASSERT_TRUE(result.mSuccess) << result.mMessage;
    // The export works on the caller's presets: a factory preset becomes a user preset and
    // remembers its origin, pack and name in separate fields.
    EXPECT_FALSE(presets[0].mId.mIsFactory);
    EXPECT_TRUE(presets[0].mId.mOriginalFactory);
    EXPECT_EQ(presets[0].mId.mOriginalPackName, "Keys");
    EXPECT_EQ(presets[0].mId.mOriginalPresetName, "Bright");
    const std::string entry = PresetTaxonomy::GetInstrumentName(3, true) + "/User/Keys/Bright";
    EXPECT_TRUE(log.Contains("This file " + entry + " is already in the ZipFile"));

    // The list already holds one preset, which shows that the import appends and keeps what was
    // there.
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

    // An empty list is refused before the target is created, so no empty bundle is left on disk.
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
    // Makes the next atomic write fail as if the disk were full. The fault is cleared right after
    // the export and before the checks, so that it cannot reach other tests.
    Tarvel::Platform::SetAtomicWriteFaultForTesting(ENOSPC);
    ExportResult result = ExportPresetBundle(zip, presets, {});
    Tarvel::Platform::SetAtomicWriteFaultForTesting(0);
    EXPECT_FALSE(result.mSuccess);
    std::ifstream in(zip, std::ios::binary);
    // The old bytes are still complete, so the target is not touched until the new bundle has been
    // written in full.
    EXPECT_EQ(std::string(std::istreambuf_iterator<char>(in), {}), "old bundle");
}

TEST(PresetBundles, HostileDestinationsLeaveNothingOutside)
{
    TestSupport::TempFolder folder("qc-bundles");
    const fs::path root = folder.Path() / "root";
    const fs::path zip = folder.Path() / "in.zip";
    // These destinations climb out with "..", start at a root or a drive, name a network share, or
    // are empty. Their presets are named "Name 0" to "Name 5" by index, and "Name 5" is the one
    // with the empty destination.
    const std::vector<std::string> hostile = {
        "../escape.txt", "/tmp/qc-absolute-escape.txt", "a/../../escape.txt", "C:/escape.txt", "//server/share/x", ""};
    std::vector<std::pair<PresetData, std::vector<FileToImport>>> entries;
    for (size_t i = 0; i < hostile.size(); ++i)
        entries.push_back({Preset("Pack", "Name " + std::to_string(i)), {{hostile[i], "x"}}});
    entries.push_back({Preset("Pack", "Good"), {{"Sub/ok.txt", "fine"}}});
    // The next three entries have a pack that climbs out, a name with a slash, and a blank name.
    // They appear neither among the imported presets nor in the failed list.
    entries.push_back({Preset("../..", "Up"), {}});
    entries.push_back({Preset("Pack", "a/b"), {}});
    entries.push_back({Preset("  Pack  ", "  "), {}});
    // 23 ASCII bytes, then a two-byte character across the 24-byte cut.
    entries.push_back({Preset("  A very long bank namexy\xC3\xA9 more  ", "Long"), {}});
    WriteBundle(zip, entries);

    // Of the eleven entries three arrive, "Long", "Name 5" and "Good", and five are reported as
    // failed, one for each destination that is refused.
    std::vector<PresetData> presets;
    std::vector<PresetDataId> failed;
    ASSERT_TRUE(ImportPresetBundle(zip, presets, failed, {}, root));
    EXPECT_EQ(failed.size(), hostile.size() - 1); // the empty destination is only skipped
    ASSERT_EQ(presets.size(), 3u);
    // Entries in name order: "10" comes before "5".
    EXPECT_EQ(presets[0].mId.mPackName, "A very long bank namexy");
    // A preset whose file was merely skipped is still imported.
    EXPECT_EQ(presets[1].mId.mName, "Name 5");
    EXPECT_EQ(presets[2].mId.mName, "Good");
    // The valid destination is written below the root, which shows that the hostile ones were
    // refused one by one and did not stop the import.
    EXPECT_TRUE(fs::exists(root / "Sub" / "ok.txt"));
    EXPECT_FALSE(fs::exists(folder.Path() / "escape.txt"));
    EXPECT_FALSE(fs::exists("/tmp/qc-absolute-escape.txt"));
    for (const auto& entry : fs::recursive_directory_iterator(folder.Path()))
        EXPECT_TRUE(entry.path() == zip || entry.path().string().rfind(root.string(), 0) == 0) << entry.path();

    // A damaged preset entry fails the import and leaves the caller's list as it was.
    Tarvel::zip::ZipFile damaged;
    // The preset and identity versions are valid, but the name claims 999 bytes and one is left.
    std::istringstream garbage("22 serialization::archive 10 0 7 0 7 999 x");
    damaged.AddFile("Synth/User/Pack/Bad", garbage);
    {
        // The inner block closes the stream, so the bundle is complete on disk before the import
        // opens it.
        std::ofstream out(zip, std::ios::binary);
        damaged.Write(out);
    }
    EXPECT_THROW(ImportPresetBundle(zip, presets, failed, {}, root), PresetArchiveError);
    EXPECT_EQ(presets.size(), 3u);
    // A path that cannot be opened as a bundle, here a folder, gives false, while a damaged entry
    // throws.
    EXPECT_FALSE(ImportPresetBundle(folder.Path(), presets, failed, {}, root));
}

// Every file below root with its bytes ("/" for a folder).
std::map<std::string, std::string> Tree(const fs::path& root)
{
    std::map<std::string, std::string> tree;
    for (const auto& entry : fs::recursive_directory_iterator(root))
    {
        // Names are taken relative to the root with forward slashes, so they can be compared with
        // the literal paths in the cases.
        const std::string name = entry.path().lexically_relative(root).generic_string();
        // Folders are recorded too, so an empty folder left behind by a refused preset would show
        // as a difference.
        if (entry.is_directory())
            tree[name] = "/";
        else
        {
            std::ifstream in(entry.path(), std::ios::binary);
            tree[name] = std::string(std::istreambuf_iterator<char>(in), {});
        }
    }
    return tree;
}

// Bundles whose files meet the user's presets, samples and playlists: no file of the user's is
// replaced, a preset's files land all or none, and a preset whose files cannot land fails.
TEST(PresetBundles, ExtraFilesNeverReplaceTheUsersFiles)
{
    // What the user already has below the root: a preset, a sample and a playlist. The cases aim
    // their files at these paths.
    const std::map<std::string, std::string> user = {{"Synth/User/Mine/My Preset", "my preset"},
                                                     {"Samples/s.wav", "my wave"},
                                                     {"Synth/Playlists/Set/Set.json", "{}"}};
    using Files = std::vector<FileToImport>;
    const struct
    {
        const char* name;
        std::vector<Files> presets; // the files of each preset, in entry order
        // The names of the presets expected to arrive. A preset is named after its index, so "0"
        // is the first one.
        std::vector<std::string> imported;
        // What the import may add to the tree, folders included. An empty map means that the tree
        // must stay exactly as it was.
        std::map<std::string, std::string> added;
    } cases[] = {
        {"a user's preset", {{{"Synth/User/Mine/My Preset", "x"}}}, {}, {}},
        {"a user's sample", {{{"Samples/s.wav", "other"}}}, {}, {}},
        {"a user's playlist", {{{"Synth/Playlists/Set/Set.json", "x"}}}, {}, {}},
        {"a file where a folder must go", {{{"Samples/s.wav/inner.wav", "x"}}}, {}, {}},
        {"one good file and one that would replace",
         {{{"Samples/new.wav", "new"}, {"Samples/s.wav", "other"}}},
         {},
         {}},
        {"one destination given twice", {{{"Samples/new.wav", "a"}, {"Samples/new.wav", "b"}}}, {}, {}},
        {"the same bytes already in place", {{{"Samples/s.wav", "my wave"}}}, {"0"}, {}},
        {"two presets, one file",
         {{{"Samples/new.wav", "one"}}, {{"Samples/new.wav", "two"}}},
         {"0"},
         {{"Samples/new.wav", "one"}}},
        {"new files",
         {{{"Samples/Pack/new.wav", "new"}}},
         {"0"},
         {{"Samples/Pack", "/"}, {"Samples/Pack/new.wav", "new"}}},
    };
    // Each case gets a new folder with the user's files. In "one good file and one that would
    // replace" the new sample must not stay behind, because its partner fails. In "two presets,
    // one file" the first preset lands with "one", and the second fails because other bytes are
    // now in place. A file with identical bytes counts as landed.
    for (const auto& c : cases)
    {
        SCOPED_TRACE(c.name);
        TestSupport::TempFolder folder("qc-bundles");
        const fs::path root = folder.Path() / "root";
        for (const auto& [path, bytes] : user)
        {
            fs::create_directories((root / path).parent_path());
            std::ofstream(root / path, std::ios::binary) << bytes;
        }
        // The snapshot is taken after the user's files are written and before the import, so any
        // change found later comes from the import.
        const auto before = Tree(root);
        std::vector<std::pair<PresetData, std::vector<FileToImport>>> entries;
        for (size_t i = 0; i < c.presets.size(); ++i)
            entries.push_back({Preset("Pack", std::to_string(i)), c.presets[i]});
        const fs::path zip = folder.Path() / "in.zip";
        WriteBundle(zip, entries);

        std::vector<PresetData> presets;
        std::vector<PresetDataId> failed;
        ASSERT_TRUE(ImportPresetBundle(zip, presets, failed, {}, root));
        std::vector<std::string> imported;
        for (const PresetData& preset : presets)
            imported.push_back(preset.mId.mName);
        EXPECT_EQ(imported, c.imported);
        // Each preset ends up either imported or reported, so the two counts add up to the number
        // of presets in the bundle.
        EXPECT_EQ(failed.size(), c.presets.size() - c.imported.size()) << "a preset whose files fail is reported";
        auto expected = before;
        // Inserting into a map leaves existing keys alone, so the expectation keeps the user's
        // bytes even if a case named one of those paths.
        expected.insert(c.added.begin(), c.added.end());
        EXPECT_EQ(Tree(root), expected);
    }
}

// A bundle naming an entry twice is refused whole: the zip reader would keep only one of them.
TEST(PresetBundles, ADuplicateEntryNameIsRefused)
{
    TestSupport::TempFolder folder("qc-bundles");
    const fs::path root = folder.Path() / "root";
    const fs::path zip = folder.Path() / "in.zip";
    // The bundle is first written with the distinct names ".../0" and ".../1", and then patched as
    // raw bytes. "Synth/User/Pack/" is 16 characters long, so offset 16 is the digit. Changing one
    // digit keeps all lengths and offsets in the zip valid, and the search ends once no name with
    // "1" is left.
    WriteBundle(zip, {{Preset("Pack", "A"), {{"Dup/a.txt", "a"}}}, {Preset("Pack", "B"), {{"Dup/b.txt", "b"}}}});
    std::string bytes;
    {
        std::ifstream in(zip, std::ios::binary);
        bytes.assign(std::istreambuf_iterator<char>(in), {});
    }
    // Both entries under the name of the first, in the local headers and the central directory.
    for (size_t at = bytes.find("Synth/User/Pack/1"); at != std::string::npos; at = bytes.find("Synth/User/Pack/1"))
        bytes[at + 16] = '0';
    std::ofstream(zip, std::ios::binary | std::ios::trunc) << bytes;

    std::vector<PresetData> presets;
    std::vector<PresetDataId> failed;
    TestSupport::LogCapture log;
    // The refusal is a false with a log line, not an exception, and it comes before the root
    // folder is created.
    EXPECT_FALSE(ImportPresetBundle(zip, presets, failed, {}, root));
    EXPECT_TRUE(log.Contains("the entry Synth/User/Pack/0 appears twice"));
    EXPECT_TRUE(presets.empty());
    EXPECT_TRUE(failed.empty());
    EXPECT_FALSE(fs::exists(root));
}

// A malformed entry after a good one leaves no file of the good one behind.
TEST(PresetBundles, AMalformedEntryWritesNothing)
{
    TestSupport::TempFolder folder("qc-bundles");
    const fs::path root = folder.Path() / "root";
    const fs::path zip = folder.Path() / "in.zip";
    Tarvel::zip::ZipFile bundle;
    std::stringstream good;
    // The preset needs a name of its own because writing it to a stream may change it.
    PresetData preset = Preset("Pack", "Good");
    WritePresetToStream(good, preset);
    good << WriteFileToImportArchive({{"Samples/good.wav", "good"}});
    ASSERT_TRUE(bundle.AddFile("Synth/User/Pack/A", good));
    std::istringstream garbage("22 serialization::archive 10 0 7 0 7 999 x");
    // "B" sorts after "A", so the good entry is reached first. Its file may not be written until
    // the entries behind it have been read as well.
    ASSERT_TRUE(bundle.AddFile("Synth/User/Pack/B", garbage));
    {
        std::ofstream out(zip, std::ios::binary);
        bundle.Write(out);
    }
    std::vector<PresetData> presets;
    std::vector<PresetDataId> failed;
    EXPECT_THROW(ImportPresetBundle(zip, presets, failed, {}, root), PresetArchiveError);
    EXPECT_FALSE(fs::exists(root / "Samples" / "good.wav"));
}

} // namespace
