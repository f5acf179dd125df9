// The reports written into the export folder: the bank's store description (YAML), the preset
// list, comments, artists and spelling findings; names that would leave the folder refused.
#include "SoundDesignTestSupport.h"

#include "MessagePump.h"
#include "core/presets/taxonomy/ProductCatalogue.h"
#include "rest/sounddesign/TabExport.h"

namespace SoundDesignTest
{
namespace
{

// Checks the text reports by comparing the written files with expected text. AsResults puts
// presets on disk and into the result list and loads that list; a test then sets selectedPack,
// which names the output file and the bank inside it, and calls one export. The presets thus come
// from the load and the name from selectedPack, independently of each other.
class Exports : public Fixture
{
protected:
    void SetUp() override
    {
        Fixture::SetUp();
        std::filesystem::create_directories(out);
        manager.preferences["SoundDesign_export_folder_path"] = out.string();
    }
    // The presets as the browser's result list, each read from its own file.
    void AsResults(const std::vector<PresetData>& presets)
    {
        std::vector<PresetResultRecord> records;
        for (PresetData preset : presets)
        {
            const std::string path = PathOf(preset.mId);
            // The file has to exist before the record that points to it is used, because the
            // presets are read from their files.
            EXPECT_TRUE(PresetData::WritePresetFile(std::filesystem::u8path(path), preset));
            records.push_back({preset.mId, 0, path});
        }
        // The records are in the model before LoadPack, which takes its presets from them when
        // given the full result list.
        controller->Model().Records() = records;
        sounddesign->LoadPack(SoundDesignerModeController::kFullResultList);
    }
    // Sets the three fields that the distributions and host lists are made from; everything else
    // keeps the values of MakePreset.
    static PresetData Made(const std::string& name, const std::string& designer, const std::string& type,
                           uint32_t instrument)
    {
        PresetData preset = MakePreset(name);
        preset.mId.mSoundDesigner = designer;
        preset.mId.mType = type;
        preset.mId.mInstrumentIdx = instrument;
        return preset;
    }
    std::string Written(const std::string& name) { return ReadText((out / name).string()); }
    static std::string Slug(uint32_t instrument)
    {
        return std::string(PresetTaxonomy::ProductCatalogue[instrument].slug);
    }
    static std::string Version(uint32_t instrument)
    {
        return std::to_string(PresetTaxonomy::ProductCatalogue[instrument].version);
    }
    // One entry of the hosts list as the export writes it, with slug and version from the
    // catalogue.
    static std::string Host(uint32_t instrument)
    {
        return "    - slug: " + Slug(instrument) + "\n      version: " + Version(instrument) + "\n";
    }
    // An entry whose slug is given as text; its version is that of product 60.
    static std::string Fixed(const std::string& slug)
    {
        return "    - slug: " + slug + "\n      version: " + Version(60) + "\n";
    }
    // Cuts the hosts block out of the whole description, so the host cases need not repeat the
    // other fields.
    static std::string Hosts(const std::string& yaml)
    {
        const size_t from = yaml.find("  hosts: \n");
        // The heading is 10 characters long, which puts the start on the first entry. The block
        // ends before the empty line, so the last entry keeps its line break. The heading must be
        // present for the positions to make sense.
        return yaml.substr(from + 10, yaml.find("\n  demo_songs") - from - 10);
    }

    std::filesystem::path out = folder.Path() / "exports";
};

TEST_F(Exports, StoreDescriptionLines)
{
    // Chosen for the counting: "Studio" appears twice but is listed once as designer, while "Keys"
    // and "keys" are counted apart, 2 and 1, and both shown in lower case. All three share product
    // 48, giving one plugin entry with 3.
    AsResults(
        {Made("One", "Studio", "Keys", 48), Made("Two", "Studio B", "keys", 48), Made("Three", "Studio", "Keys", 48)});
    sounddesign->selectedPack = "Test Pack";
    sounddesign->ExportToYaml();
    EXPECT_EQ(sounddesign->GetStatusText(), "Successfully exported Test Pack to .YAML");
    EXPECT_EQ(sounddesign->progress.load(), 1.0);
    // The complete file is compared, so the order of fields, trailing spaces and empty lines all
    // count.
    const std::string expected =
        "---\n  product_id: TBD\n  slug: TBD\n  is_inapp: true\n  name: Test Pack\n"
        "  baseline: TBD\n  intro_phrase: TBD\n  sound_designer: Studio , Studio B , \n"
        "  preset_count: 3\n  price: 500\n  title_color: 0xFFFF0000\n"
        "  bg_color: 0xFFFF0000\n  description: TBD\n\n  previewable: \n"
        "    - \n    - \n    - \n    - \n    - \n\n"
        "  subgenres: \n    - genre: TBD\n      subgenre: TBD\n\n"
        "  all_presets: \n    - One\n    - Two\n    - Three\n\n"
        "  sounds_distribution: \n    - type: keys\n      nb: 2\n    - type: keys\n      nb: 1\n\n"
        "  plugins_distribution: \n    - slug: " +
        Slug(48) + "\n      version: " + Version(48) + "\n      nb: 3\n\n  hosts: \n" + Host(60) + Host(48) +
        Fixed("sorvanel-intro") + Fixed("sorvanel-play") + Fixed("vaskeen-61") +
        "\n  demo_songs: \n    - title:\n      file:\n";
    EXPECT_EQ(Written("Test Pack_info.yml"), expected);
}

TEST_F(Exports, HostsFollowTheInstruments)
{
    // These two entries close the list of products in every case, followed at most by vaskeen-61.
    const std::string players = Fixed("sorvanel-intro") + Fixed("sorvanel-play");
    const struct
    {
        // In these cases 22, 48 or 66 is listed when all presets use it: 66 with 48 lists neither,
        // 66 twice lists 66. No presets at all leaves nothing to contradict this, so all three
        // appear. The vaskeen-61 entry is dropped as soon as one preset uses 66.
        std::vector<uint32_t> instruments;
        std::string hosts;
    } cases[] = {
        {{66, 48}, Host(60) + players},
        {{66, 66}, Host(60) + Host(66) + players},
        {{22}, Host(60) + Host(22) + players + Fixed("vaskeen-61")},
        {{5, 48}, Host(60) + players + Fixed("vaskeen-61")},
        {{}, Host(60) + Host(22) + Host(66) + Host(48) + players + Fixed("vaskeen-61")},
    };
    for (const auto& c : cases)
    {
        std::vector<PresetData> presets;
        // The running number gives each preset its own name and so its own file; two presets of
        // product 66 would otherwise share one.
        for (size_t i = 0; i < c.instruments.size(); ++i)
            presets.push_back(Made("P" + std::to_string(i), "Ann", "Keys", c.instruments[i]));
        AsResults(presets);
        // The name is the same in all rounds, so each export has to replace the description of the
        // round before.
        sounddesign->selectedPack = "Hosts";
        sounddesign->ExportToYaml();
        EXPECT_EQ(Hosts(Written("Hosts_info.yml")), c.hosts) << c.instruments.size();
    }
}

TEST_F(Exports, NamesThatWouldBreakTheYamlAreQuoted)
{
    const struct
    {
        // A text is quoted for a colon or a space-hash that YAML would interpret, for a leading -,
        // & or *, and for a line break. "A:B", "a-b" and "Plain#1" stay bare because their signs
        // mean nothing in the middle of a word, and an empty text stays empty.
        std::string text, scalar;
    } cases[] = {
        {"A: B #1", "\"A: B #1\""},
        {"-Lead", "\"-Lead\""},
        {"&Co", "\"&Co\""},
        {"*Star", "\"*Star\""},
        {"Say \"hi\": now", "\"Say \\\"hi\\\": now\""},
        {"Two\nLines", "\"Two\\nLines\""},
        {"Plain#1", "Plain#1"},
        {"A:B", "A:B"},
        {"a-b", "a-b"},
        {"", ""},
    };
    for (const auto& c : cases)
        EXPECT_EQ(SoundDesignerModeController::YamlScalar(c.text), c.scalar) << c.text;
    // Repeats the check through a whole export, once for a preset name and once for the pack name.
    AsResults({Made("Lead: Bright", "Ann", "Keys", 5)});
    sounddesign->selectedPack = "A: B #1";
    sounddesign->ExportToYaml();
    // The quotes belong to the YAML value; the file name carries the pack name as it is.
    const std::string yaml = Written("A: B #1_info.yml");
    // Searched with both line breaks, so nothing else may stand on the line.
    EXPECT_NE(yaml.find("\n  name: \"A: B #1\"\n"), std::string::npos);
    EXPECT_NE(yaml.find("\n    - \"Lead: Bright\"\n"), std::string::npos);
}

TEST_F(Exports, PackNamesThatLeaveTheFolderWriteNothing)
{
    AsResults({Made("One", "Ann", "Keys", 5)});
    // One name climbs out of the export folder, the other goes down into a subfolder; both are
    // refused.
    for (const std::string pack : {"../escape", "sub/dir"})
    {
        sounddesign->selectedPack = pack;
        // The four exports share one signature, so a member pointer runs them all through the same
        // checks.
        for (void (SoundDesignerModeController::*export_)() :
             {&SoundDesignerModeController::ExportToYaml, &SoundDesignerModeController::ExportToCsv,
              &SoundDesignerModeController::ExportCommentsToText, &SoundDesignerModeController::ExportArtistsToCsv})
        {
            // A success is set first, since the error left by the previous export would otherwise
            // satisfy the checks below.
            sounddesign->SetStatus(1, "before");
            (sounddesign.get()->*export_)();
            EXPECT_EQ(sounddesign->GetStatusText(), "Error when trying to open file") << pack;
            EXPECT_EQ(sounddesign->GetStatusKind(), 0) << pack;
        }
    }
    // This is where "../escape" would have ended up: one level above the export folder.
    EXPECT_FALSE(std::filesystem::exists(folder.Path() / "escape.csv"));
    EXPECT_FALSE(std::filesystem::exists(folder.Path() / "escape_info.yml"));
    // An export folder that cannot be written to.
    manager.preferences["SoundDesign_export_folder_path"] = (out / "missing").string();
    // The folder in the preference was never created, so a harmless name fails with the same text.
    // The new preference counts without loading the pack again.
    sounddesign->selectedPack = "Test Pack";
    sounddesign->ExportCommentsToText();
    EXPECT_EQ(sounddesign->GetStatusText(), "Error when trying to open file");
}

TEST_F(Exports, PresetListCommentsArtistsAndSpelling)
{
    // Carries commas in its comment and two values in one characteristic group, which the reports
    // treat differently.
    PresetData styled = Made("Pad, Wide", "Ann", "Keys", 5);
    styled.mId.mComment = "Warm, soft, slow";
    styled.mId.mArtist = "Someone";
    styled.mId.mSubtype = "Electric Piano";
    AddCharacteristic(styled.mId.mCharacteristics, "Genre", "Pop");
    AddCharacteristic(styled.mId.mCharacteristics, "Genre", "Rock");
    AddCharacteristic(styled.mId.mCharacteristics, "Mood", "Dark");
    // Has neither artist nor styles; subtype and comment are those of MakePreset.
    PresetData plain = Made("Plain", "Bob", "Bass", 5);
    AsResults({styled, plain});
    sounddesign->selectedPack = "Test Pack";
    const std::string product(PresetTaxonomy::ProductCatalogue[5].name);

    sounddesign->ExportToCsv();
    EXPECT_EQ(sounddesign->GetStatusText(), "Successfully exported to CSV");
    // Commas are taken out of the comment, so "Warm, soft, slow" stays one column. The values of a
    // group are joined by a comma and each group begins with a comma and a space: ", Pop,Rock,
    // Dark". Without styles the row ends after the comment.
    EXPECT_EQ(Written("Test Pack.csv"), "Preset,Designer,Bank,Instrument,Type,Subtype,Artist,Comment,Styles\n"
                                        "Pad, Wide,Ann,Test Pack," +
                                            product +
                                            ",Keys,Electric Piano,Someone,Warm soft slow, Pop,Rock, Dark\n"
                                            "Plain,Bob,Test Pack," +
                                            product + ",Bass,Electric Piano,,A warm piano for slow songs.\n");

    sounddesign->ExportCommentsToText();
    // The plain text report has no columns to protect, so the commas of the comment stay.
    EXPECT_EQ(Written("Test Pack_COMMENTS.txt"),
              "[Pad, Wide] Warm, soft, slow\n\n[Plain] A warm piano for slow songs.\n\n");
    sounddesign->ExportArtistsToCsv();
    // This list has no header, and a preset without an artist still gets its row, with an empty
    // second cell.
    EXPECT_EQ(Written("Test Pack_ARTISTS.csv"), "Pad, Wide,Someone\nPlain,\n");
    EXPECT_EQ(sounddesign->GetStatusText(), "Exporting artists to csv");

    sounddesign->ExportSpellIssuesToText();
    // The name of this report is fixed and does not contain the pack.
    EXPECT_EQ(Written("preset_spell_issues.txt"), "");
    // The message alone reaches the file; neither the number nor the preset passed with it is
    // written.
    sounddesign->warningReport.Add(43, "Pad: wordd", styled);
    sounddesign->warningReport.Add(43, "Plain: mispeled", plain);
    sounddesign->ExportSpellIssuesToText();
    EXPECT_EQ(Written("preset_spell_issues.txt"), "Pad: wordd\nPlain: mispeled\n");
    EXPECT_EQ(sounddesign->GetStatusText(), "Successfully exported spell issues to text");

    // A cancel keeps the rows written so far: here the header alone.
    sounddesign->taskState = Stop;
    // The stop is already requested when the export begins, so it ends before the first row. The
    // rows of the earlier run are gone, because the file is started anew.
    sounddesign->ExportToCsv();
    // Put back by hand, as no task ran that would have ended and reset it.
    sounddesign->taskState = Idle;
    EXPECT_EQ(sounddesign->GetStatusText(), "Export cancelled");
    EXPECT_EQ(Written("Test Pack.csv"), "Preset,Designer,Bank,Instrument,Type,Subtype,Artist,Comment,Styles\n");
}

} // namespace
} // namespace SoundDesignTest

namespace SoundDesignTest
{
namespace
{

TEST_F(Exports, ExportPageStartsReportsAndKeepsTheFolder)
{
    // The page takes the folder from the preference that SetUp stored, so it has to be made after
    // that.
    TabExport page(sounddesign.get());
    EXPECT_EQ(page.folderLabel.getText().toStdString(), "Export Folder: " + out.string());
    page.setSize(600, 640); // buttons 100 x 40
    // Third column and second row of the 100 by 40 grid; the folder button below spans three
    // columns at half a row's height.
    EXPECT_EQ(page.csvButton.getBounds(), juce::Rectangle<int>(200, 40, 100, 40));
    EXPECT_EQ(page.spellButton.getBounds(), juce::Rectangle<int>(500, 40, 100, 40));
    EXPECT_EQ(page.folderButton.getBounds(), juce::Rectangle<int>(300, 0, 300, 20));
    EXPECT_EQ(page.actionsLabel.getBounds(), juce::Rectangle<int>(0, 170, 300, 20));
    EXPECT_FALSE(page.yamlButton.isShowing());

    // A cancelled dialog changes nothing; a chosen folder is stored and shown.
    const std::string chosen = (folder.Path() / "chosen").string();
    std::filesystem::create_directories(chosen);
    // Captured by reference, so changing it between clicks changes what the dialog returns. Empty
    // stands for a cancelled dialog.
    std::string answer;
    // Replaces the real dialog, which would wait for a user.
    page.chooseFolder = [&answer](const std::string& title) {
        EXPECT_EQ(title, "Choose a directory...");
        return answer;
    };
    page.buttonClicked(&page.folderButton);
    // The first click returned an empty answer, which must not be stored as a folder.
    EXPECT_EQ(manager.preferences["SoundDesign_export_folder_path"], out.string());
    answer = chosen;
    page.buttonClicked(&page.folderButton);
    EXPECT_EQ(page.folderLabel.getText().toStdString(), "Export path: " + chosen);
    // The controller has to follow the choice as well, as the export below writes to the new
    // folder.
    EXPECT_EQ(sounddesign->exportFolder, chosen);

    // selectedPack is left as AsResults loaded it, so the report is named after the full result
    // list.
    AsResults({Made("One", "Ann", "Keys", 5)});
    page.buttonClicked(&page.commentsButton);
    // The export runs as a task; reading the file before Done could find it missing or half
    // written.
    ASSERT_TRUE(TestSupport::WaitFor([this] { return sounddesign->taskState == Done; }));
    sounddesign->FinishTask();
    EXPECT_EQ(ReadText(chosen + "/Full Result List_COMMENTS.txt"), "[One] A warm piano for slow songs.\n\n");
}

} // namespace
} // namespace SoundDesignTest

namespace SoundDesignTest
{
namespace
{

TEST_F(Exports, RecommendationListAndDataset)
{
    for (const char* name : {"Lead", "Bass", "Pad"})
        Store(MakePreset(name));
    const std::string run = (folder.Path() / "run").string();
    const std::string product = PresetTaxonomy::GetInstrumentName(5, true);
    sounddesign->LoadPack("Test Pack");
    // This call and the second one differ in the second and third flag, and their lists get
    // different names: _GENERATED and _CHECKED.
    EXPECT_TRUE(sounddesign->GenerateRecommendations(run, false, false, true, true, true));
    EXPECT_EQ(sounddesign->GetStatusText(), "Generated 3 / 3 files");
    EXPECT_EQ(sounddesign->GetStatusKind(), 1);
    const std::string list = ReadText(run + "/recommendation/Test Pack_GENERATED.txt");
    // One line is compared in full and the lines are counted afterwards, so the order of the
    // presets does not matter.
    EXPECT_NE(list.find("Test Pack/Lead - " + product + " - Path : " + product + "/Factory/Test Pack/Lead\n"),
              std::string::npos)
        << list;
    EXPECT_EQ(std::count(list.begin(), list.end(), '\n'), 3);
    EXPECT_EQ(ReadText(run + "/recommendation/dataset_mfcc.json"), "null");

    // Returns true although all three files fail; the failures show in the text and in the kind 2,
    // not in the result.
    EXPECT_TRUE(sounddesign->GenerateRecommendations(run, false, true, false, true, true));
    EXPECT_EQ(sounddesign->GetStatusText(), "Failed to generate 3 files");
    EXPECT_EQ(sounddesign->GetStatusKind(), 2);
    EXPECT_TRUE(std::filesystem::exists(run + "/recommendation/Test Pack_CHECKED.txt"));

    // Without a pack nothing is handled and no list written.
    sounddesign->selectedPack.clear();
    const std::string empty = (folder.Path() / "empty").string();
    EXPECT_TRUE(sounddesign->GenerateRecommendations(empty, false, false, true, false, true));
    EXPECT_EQ(sounddesign->GetStatusText(), "Generated 0 / 0 files");
    // The fourth flag is the sole difference from the call above, and with it the missing pack
    // turns the result into false.
    EXPECT_FALSE(sounddesign->GenerateRecommendations(empty, false, false, true, true, true));
    // With an empty pack name the list would be called just _GENERATED.txt.
    EXPECT_FALSE(std::filesystem::exists(empty + "/recommendation/_GENERATED.txt"));
}

} // namespace
} // namespace SoundDesignTest
