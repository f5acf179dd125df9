// The in-app package of a pack: the run folder named by the clock, preset copies by product,
// the samples they use, the bundle, the recommendation data and the zip read back; the older
// records upgraded where they lie (as read, never converted), a missing sample, and the report
// of a preset that could not be read.
#include "SoundDesignTestSupport.h"

#include "MessagePump.h"
#include "core/presets/taxonomy/ProductCatalogue.h"
#include "rest/sounddesign/TabExport.h"

#include <Poco/Zip/ZipArchive.h>

#include <set>

namespace SoundDesignTest
{
namespace
{

namespace fs = std::filesystem;

// Runs the in-app export against a scratch folder and looks at what lands on disk. Each test
// stores presets, loads the pack, starts the export and then inspects the run folder or the zip
// beside it. The clock is replaced in SetUp so that the folder name can be written down in advance
// in run.
class InAppExport : public Fixture
{
protected:
    void SetUp() override
    {
        // The base goes first, because the lines below already use controller and sounddesign.
        Fixture::SetUp();
        fs::create_directories(out);
        manager.preferences["SoundDesign_export_folder_path"] = out.string();
        controller->fileExtension1 = "qbank";
        // The run folder is named by this clock to the minute; with the real time its path could
        // not be known beforehand.
        sounddesign->localClock = [] {
            std::tm time{};
            // std::tm counts years from 1900 and months from 0, so 124 and 2 mean March 2024 and
            // the folder becomes 20240305_09h07.
            time.tm_year = 124;
            time.tm_mon = 2;
            time.tm_mday = 5;
            time.tm_hour = 9;
            time.tm_min = 7;
            return time;
        };
    }
    // The instrument number is used directly as the position in the catalogue, so it must lie
    // within it.
    static std::string Slug(uint32_t instrument)
    {
        return std::string(PresetTaxonomy::ProductCatalogue[instrument].slug);
    }
    // The file's class version set to that digit (the record reads the same).
    static void SetVersion(const std::string& path, char version)
    {
        // One character is replaced in place, so the length and the rest of the text stay as they
        // were.
        std::string text = ReadText(path);
        const size_t at = text.find("archive 10 0 7");
        // An ASSERT leaves just this helper, not the calling test; the failure is still recorded.
        ASSERT_NE(at, std::string::npos);
        // The 7 stands 13 characters into "archive 10 0 7": seven letters, a space, "10", a space,
        // "0" and a space come before it.
        text[at + 13] = version;
        WriteText(path, text);
    }
    std::string Sample(const std::string& name)
    {
        const fs::path path = folder.Path() / "samples" / name;
        fs::create_directories(path.parent_path());
        // The content carries the name, so two samples never hold the same bytes unless they are
        // named alike.
        WriteText(path.string(), "RIFF " + name);
        return path.string();
    }
    // Returns the entry names as a set, so that a test does not depend on the order in which the
    // zip was filled.
    static std::set<std::string> ZipEntries(const fs::path& zip)
    {
        std::ifstream in(zip, std::ios::binary);
        const Poco::Zip::ZipArchive archive(in);
        std::set<std::string> names;
        for (auto it = archive.headerBegin(); it != archive.headerEnd(); ++it)
            names.insert(it->first);
        return names;
    }

    fs::path out = folder.Path() / "exports";
    // Built from out, which must therefore be declared before it. The zip of the same run has this
    // path with ".zip" added, so it lies beside the folder and not in it.
    fs::path run = out / "Test Pack_InApp" / "20240305_09h07";
};

TEST_F(InAppExport, ThePackageHoldsCopiesSamplesBundleAndItsZip)
{
    const std::string lead = Store(MakePreset("Lead"));
    const std::string bass = Store(MakePreset("Bass"));
    // Bass gets a version digit other than the 7 that Store writes, so the export has to rewrite
    // it; Lead stays current and must not be touched.
    SetVersion(bass, '8');
    const std::string leadBefore = ReadText(lead);
    const std::string otherProduct = PresetTaxonomy::GetInstrumentName(8, true);
    // The samples are looked up by preset name. The file name of the third field selects the
    // product folder: kick.wav names product 8 and goes there, while snare.wav names an unknown
    // product and falls back to product 5, that of its preset.
    manager.extraFiles["Lead"] = {{Sample("kick.wav"), "x", "/any/" + otherProduct + ".xml"},
                                  {Sample("snare.wav"), "x", "/any/NoSuchProduct.xml"}};
    sounddesign->LoadPack("Test Pack");

    sounddesign->ExportToInApp();
    EXPECT_EQ(sounddesign->GetStatusText(), "Successfully exported Test Pack to InApp");
    EXPECT_EQ(sounddesign->GetStatusKind(), 1);
    EXPECT_DOUBLE_EQ(sounddesign->progress.load(), 1.0);

    const fs::path presets = run / "presets" / Slug(5);
    // Compared as text, so the copy of a current record has to match its source exactly.
    EXPECT_EQ(ReadText((presets / "Lead").string()), leadBefore);
    EXPECT_TRUE(fs::exists(presets / "Bass"));
    EXPECT_TRUE(fs::exists(run / "samples" / Slug(8) / "kick.wav")) << "sorted by the product that names it";
    EXPECT_TRUE(fs::exists(run / "samples" / Slug(5) / "snare.wav")) << "no product: the preset's own";
    EXPECT_TRUE(fs::exists(run / "Test Pack.qbank"));
    EXPECT_TRUE(fs::exists(run / "recommendation" / "dataset_mfcc.json"));
    // The findings file exists just when there is something to report, so its absence is part of a
    // clean run.
    EXPECT_FALSE(fs::exists(run / "_CONVERSION_INVALID.txt"));

    // The sources: untouched, but for the older record brought to the current version.
    EXPECT_EQ(ReadText(lead), leadBefore);
    // SetVersion had replaced this text, so finding it again proves that the export wrote the
    // source file back.
    EXPECT_NE(ReadText(bass).find("archive 10 0 7"), std::string::npos);
    PresetData reread;
    // The version digit alone would not show that the content survived, so the record is also read
    // back.
    ASSERT_TRUE(PresetData::ReadPresetFile(fs::u8path(bass), reread, 2));
    EXPECT_EQ(reread.mId.mName, "Bass");

    const std::set<std::string> entries = ZipEntries(out / "Test Pack_InApp" / "20240305_09h07.zip");
    // Entry names are relative to the run folder: neither the pack folder nor the time stamp
    // appears in them.
    for (const std::string& name :
         {"presets/" + Slug(5) + "/Lead", "presets/" + Slug(5) + "/Bass", "samples/" + Slug(8) + "/kick.wav",
          std::string("Test Pack.qbank"), std::string("recommendation/dataset_mfcc.json")})
        EXPECT_EQ(entries.count(name), 1u) << name;

    // A second run in the same minute keeps the copies there and overwrites the zip.
    WriteText((presets / "Lead").string(), "kept");
    // The clock stands still, so this run meets the folder of the first one. The marker text would
    // be gone if existing copies were written again.
    sounddesign->ExportToInApp();
    EXPECT_EQ(ReadText((presets / "Lead").string()), "kept");
    EXPECT_EQ(sounddesign->GetStatusKind(), 1);
}

TEST_F(InAppExport, AMultiPresetIsPackagedAsItsFirstPartButItsFileStaysTheMulti)
{
    // The model has to offer product 60 before a controller is made for it.
    controller->Model().InsertInstruments({60});
    controller->Model().instruments = {60};
    // The fixed clock belongs to the controller that is about to be replaced. Without carrying it
    // over, the new one would not write to the folder in run.
    const auto clock = sounddesign->localClock;
    sounddesign = std::make_unique<SoundDesignerModeController>(&manager, 60);
    sounddesign->localClock = clock;
    PresetData multi = MakePreset("Stack");
    multi.mId.mInstrumentIdx = 60;
    multi.mId.mMode = eMode_Single;
    // The part keeps product 5 from MakePreset, while the multi around it has 60. The package
    // folder therefore tells which of the two was exported.
    PresetDataId part = MakePreset("Part One").mId;
    multi.mChildren = {part};
    const std::string path = Store(multi);
    // The changed digit makes the export rewrite the source, which is the moment when the
    // converted part could wrongly replace the multi.
    SetVersion(path, '9');
    sounddesign->LoadPack("Test Pack");

    sounddesign->ExportToInApp();
    EXPECT_EQ(sounddesign->GetStatusKind(), 1) << sounddesign->GetStatusText();
    EXPECT_TRUE(fs::exists(run / "presets" / Slug(5) / "Part One")) << "named after the converted part";
    // Rewritten for its version, with what was read: still the multi.
    PresetData reread;
    ASSERT_TRUE(PresetData::ReadPresetFile(fs::u8path(path), reread, 2));
    // Had the converted record been written back, this would be 5 and the name "Part One".
    EXPECT_EQ(reread.mId.mInstrumentIdx, 60u);
    EXPECT_EQ(reread.mId.mName, "Stack");
}

TEST_F(InAppExport, AMissingSampleEndsTheExportAndFindingsAreWrittenOut)
{
    Store(MakePreset("Lead"));
    // The path is put together by hand and not through Sample, so no file exists there.
    const std::string missing = (folder.Path() / "samples" / "gone.wav").string();
    manager.extraFiles["Lead"] = {{missing, "x", "/any/x.xml"}};
    sounddesign->LoadPack("Test Pack");
    sounddesign->ExportToInApp();
    EXPECT_EQ(sounddesign->GetStatusText(), "Error ! The sample " + missing + " doesn't exist");
    EXPECT_EQ(sounddesign->GetStatusKind(), 0);
    // The missing sample stops the run before the zip is made, whatever was copied until then.
    EXPECT_FALSE(fs::exists(run.string() + ".zip"));

    // A preset file that cannot be read: reported, left out, and the package still made.
    manager.extraFiles.clear();
    // Stored as a valid preset first, so that the pack knows it, and spoiled afterwards.
    const std::string broken = Store(MakePreset("Broken"));
    WriteText(broken, "garbage");
    sounddesign->ExportToInApp();
    // The kind is 0, as for a failure, although the zip is there; the status alone does not tell
    // whether a package was made.
    EXPECT_EQ(sounddesign->GetStatusText(), "Error Test Pack : Check _CONVERSION_INVALID.txt");
    EXPECT_EQ(sounddesign->GetStatusKind(), 0);
    EXPECT_TRUE(fs::exists(run.string() + ".zip"));
    EXPECT_FALSE(fs::exists(run / "presets" / Slug(5) / "Broken"));
    const std::string findings = ReadText((run / "_CONVERSION_INVALID.txt").string());
    // One line per finding: its number, then the place of the preset as bank folder, pack and
    // name.
    EXPECT_EQ(findings, "42 : Factory/Test Pack/Broken\n");
}

TEST_F(InAppExport, APackNameThatLeavesTheFolderWritesNothing)
{
    Store(MakePreset("Lead"));
    sounddesign->LoadPack("Test Pack");
    // Set after loading, so the presets are valid and the name alone causes the refusal. Joined to
    // the export folder it would give Escape_InApp beside "exports", which is checked below.
    sounddesign->selectedPack = "../Escape";
    sounddesign->ExportToInApp();
    EXPECT_EQ(sounddesign->GetStatusKind(), 0);
    EXPECT_TRUE(fs::is_empty(out));
    EXPECT_FALSE(fs::exists(folder.Path() / "Escape_InApp"));
}

TEST_F(InAppExport, TheExportPageStartsItAsATask)
{
    Store(MakePreset("Lead"));
    sounddesign->LoadPack("Test Pack");
    TabExport page(sounddesign.get());
    // The width gives six columns of 100 and the height sixteen rows of 40, so the button sits in
    // the second column of the second row.
    page.setSize(600, 640); // buttons 100 x 40
    EXPECT_EQ(page.inAppButton.getBounds(), juce::Rectangle<int>(100, 40, 100, 40));
    page.buttonClicked(&page.inAppButton);
    // The click just starts the work. Status and files are looked at after the task is Done and
    // FinishTask has run.
    ASSERT_TRUE(TestSupport::WaitFor([this] { return sounddesign->taskState == Done; }));
    sounddesign->FinishTask();
    EXPECT_EQ(sounddesign->GetStatusText(), "Successfully exported Test Pack to InApp");
    EXPECT_TRUE(fs::exists(run.string() + ".zip"));
}

} // namespace
} // namespace SoundDesignTest
