// The comparison of the presets selected in the result list: the display of data parameters
// (mapped targets, sample references, bytes), all fields of one preset, and the differences
// of two and of three presets.
#include "SoundDesignTestSupport.h"

#include "MessagePump.h"
#include "rest/Samples/AudioSampleArchive.h"
#include "rest/presetbrowser/views/PresetBrowser.h"
#include "rest/sounddesign/TabExport.h"
#include "core/lists/ResultList.h"

namespace SoundDesignTest
{
namespace
{

// The least a result list needs to have rows: the comparison works from the records in the model,
// so cells stay empty and the count alone is set.
class PresetComparisonRows : public ISRows
{
public:
    int GetRowCount() const override { return count; }
    std::string GetCellText(int, int) const override { return {}; }
    void RowsChanged() override {}
    int count = 0;
};

// Fills in name and style, so the fixture can make the list from its rows alone.
class SelectionList : public ResultList
{
public:
    explicit SelectionList(PresetComparisonRows* rows)
        : ResultList("list", ResultListStyle{}, rows)
    {
    }
};

// Compares presets through the same path as the application: Select writes them to disk, makes
// them the records of the model and marks rows in the list, and Compare has the controller read
// that selection through browserView and write a CSV.
class Comparison : public Fixture
{
protected:
    void SetUp() override
    {
        Fixture::SetUp();
        // The view knows the list before the controller learns of the view, so the selection can
        // be reached from then on.
        view.SetResultList(&list);
        controller->browserView = &view;
    }
    void TearDown() override
    {
        // The view is a member of this class and is destroyed before the controller of the base,
        // so the pointer to it is taken away first.
        controller->browserView = nullptr;
        Fixture::TearDown();
    }
    // The presets as result rows, the given ones selected in that order.
    void Select(std::vector<PresetData> presets, const std::vector<int>& selected)
    {
        std::vector<PresetResultRecord> records;
        for (PresetData& preset : presets)
        {
            const std::string path = PathOf(preset.mId);
            EXPECT_TRUE(PresetData::WritePresetFile(std::filesystem::u8path(path), preset));
            records.push_back({preset.mId, 0, path});
        }
        controller->Model().Records() = records;
        // Records and row count are in place before the selection, so the selected numbers refer
        // to rows that exist.
        rows.count = static_cast<int>(records.size());
        list.SetSelectedRows(selected, false);
    }
    // The status is not checked here; tests of refused selections ignore the returned text and
    // look at the status themselves.
    std::string Compare(bool diffOnly)
    {
        sounddesign->DiffPresetsToCsv(output, diffOnly);
        return ReadText(output);
    }
    // The lines of one section, up to the next empty line.
    static std::string Section(const std::string& text, const std::string& title)
    {
        const size_t at = text.find("\n" + title + "\n");
        // A marker of its own, because a section that is present but empty returns an empty text.
        if (at == std::string::npos)
            return "<none>";
        const size_t from = at + title.size() + 2;
        // Starts one character early, on the line break after the title. An empty section has its
        // two line breaks right there, giving length 0; otherwise the last line keeps its line
        // break.
        const size_t end = text.find("\n\n", from - 1);
        return text.substr(from, end == std::string::npos ? std::string::npos : end + 1 - from);
    }

    PresetComparisonRows rows;
    // Holds a pointer to rows, which is therefore declared first and destroyed last.
    SelectionList list{&rows};
    PresetBrowser view;
    std::string output = (folder.Path() / "presets.csv").string();
};

TEST_F(Comparison, DataParameterDisplay)
{
    AudioSample kick;
    kick.SetPath("Drums/Kick.wav");
    kick.first = 3;
    kick.second = -1;
    AudioSample longName;
    longName.SetPath(std::string(300, 'x'));
    const struct
    {
        // The name chooses the display. Mapped targets are read with the low byte first, from four
        // bytes or from two, and all bits set means None. Sample references are decoded, and text
        // that is no archive is shown as it is. Elsewhere a run of zero bytes becomes one space,
        // those at the end vanish, and a byte such as 0x80 turns the whole value into hex, its
        // final zero included. Lengths are given where a literal would stop at its first zero.
        std::string name, bytes, shown;
    } cases[] = {
        {"Tag", std::string("A\0B", 3), "A B"},
        {"Tag", std::string("ab\0\0c\0", 6), "ab c"},
        {"Tag", "\x80", "(hexdump) 80"},
        {"Tag", std::string("A\x80\0", 3), "(hexdump) 418000"},
        {"__Mapped1", "\xff\xff\xff\xff", "None"},
        {"__HW_Mapped", std::string("\x05\0\0\0", 4), "5"},
        {"Macro2_Mapped", std::string("\x07\0", 2), "7"},
        {"OscSampleObject", EncodeAudioSample(kick), "AudioSample(\"Drums/Kick.wav\", 3, -1)"},
        {"OscSampleObject", EncodeAudioSample(AudioSample{}), "AudioSample()"},
        {"OscSampleObject", std::string("\0abc", 4), "AudioSample()"},
        {"OscSampleObject", "", "AudioSample()"},
        {"OscSampleObject", "not an archive", "not an archive"},
        {"OscSampleObject", EncodeAudioSample(longName), "AudioSample(\"" + std::string(255, 'x') + "\", 0, -1)"},
    };
    for (const auto& c : cases)
        EXPECT_EQ(sounddesign->FormatDataParameterValue(c.name, c.bytes), c.shown) << c.name << " " << c.shown;
    // A cut archive is no sample reference.
    const std::string cut = EncodeAudioSample(kick).substr(0, 40);
    EXPECT_FALSE(DecodeAudioSample(cut).has_value());
    // An empty text becomes a pair of quotes, while a missing value leaves the cell blank; that
    // keeps "empty" and "not there" apart. Quotes inside a text are doubled.
    const std::pair<std::optional<std::string>, std::string> quoted[] = {
        {std::string("Say \"hi\""), "\"Say \"\"hi\"\"\""},
        {std::string("\"edge\""), "\"\"\"edge\"\"\""},
        {std::string("\"\""), "\"\"\"\"\"\""},
        {std::string(), "\"\""},
        {std::nullopt, ""},
    };
    for (const auto& [cell, text] : quoted)
        EXPECT_EQ(SoundDesignerModeController::QuoteCsvCell(cell), text) << text;
}

TEST_F(Comparison, AllFieldsOfOnePreset)
{
    PresetData preset = MakePreset("Lead \"A\"");
    AddCharacteristic(preset.mId.mCharacteristics, "Genre", "Pop");
    preset.mId.mMetadata["Key, with comma"] = "v";
    // The zero byte in the middle comes out as a space in the section checked last.
    preset.mStringParameters["Tag"] = std::string("A\0B", 3);
    Select({preset}, {0});
    const std::string text = Compare(false);
    EXPECT_EQ(sounddesign->GetStatusText(), "Export done");
    // Searching backwards from position 0 can match just the beginning, so the file has to start
    // with this text.
    EXPECT_EQ(text.rfind("Preset,\"Lead \"\"A\"\"\"\n\nInfo\n", 0), 0u) << text;
    EXPECT_NE(text.find("\nBank,\"Test Pack\"\n"), std::string::npos) << text;
    EXPECT_NE(text.find("\nFactory,\"Yes\"\n"), std::string::npos) << text;
    // The archive keeps the characteristics as "group,value;" in its metadata.
    EXPECT_EQ(Section(text, "Metadata"),
              "Genre,\"Pop\"\nKey, with comma,\"v\"\nSubtype,\"Electric Piano\"\nType,\"Keys\"\n");
    // Cutoff comes from MakePreset; numbers are written with six decimals.
    EXPECT_EQ(Section(text, "Parameters"), "Cutoff,\"0.500000\"\n");
    EXPECT_EQ(Section(text, "Data Parameters"), "Tag,\"A B\"\n");
}

TEST_F(Comparison, DifferencesOfTwoSetApartWhatOneHas)
{
    PresetData first = MakePreset("One");
    first.mParameters["Res"] = 0.25f;
    PresetData second = MakePreset("Two");
    second.mParameters["Cutoff"] = 0.75f;
    second.mStringParameters["Tag"] = "x";
    // Selected in reverse, to show that the columns follow the selection and not the rows of the
    // list.
    Select({first, second}, {1, 0});
    const std::string text = Compare(true);
    EXPECT_EQ(text.rfind("Preset,\"Two\",\"One\"\n", 0), 0u) << text;
    EXPECT_EQ(Section(text, "Modified Parameters"), "Cutoff,\"0.750000\",\"0.500000\"\n");
    // Res is missing from Two, the first column, so its cell stays blank between the commas. Tag
    // below is missing from the last column, and there the row simply ends.
    EXPECT_EQ(Section(text, "Added Parameters"), "Res,,\"0.250000\"\n");
    EXPECT_EQ(Section(text, "Modified Data Parameters"), "");
    EXPECT_EQ(Section(text, "Added Data Parameters"), "Tag,\"x\"\n");
    EXPECT_EQ(Section(text, "Metadata"), "");
}

TEST_F(Comparison, DifferencesOfThreeKeepShortLists)
{
    PresetData a = MakePreset("A");
    a.mParameters["Res"] = 0.25f;
    PresetData b = MakePreset("B");
    b.mParameters["Res"] = 0.25f;
    const PresetData c = MakePreset("C");
    Select({a, b, c}, {0, 1, 2});
    const std::string text = Compare(true);
    // C has no Res, so the row holds two values and stops. Cutoff is equal in all three and does
    // not appear.
    EXPECT_EQ(Section(text, "Parameters"), "Res,\"0.250000\",\"0.250000\"\n");
    // With three presets there is one list of differences; the split into modified and added
    // belongs to the comparison of two.
    EXPECT_EQ(text.find("Added"), std::string::npos);
}

TEST_F(Comparison, SelectionProblemsWriteNothing)
{
    Select({MakePreset("A")}, {0});
    Compare(true);
    EXPECT_EQ(sounddesign->GetStatusText(), "Need to select at least 2 presets in the result list.");
    Select({MakePreset("A")}, {});
    Compare(false);
    EXPECT_EQ(sounddesign->GetStatusText(), "Need to select at least 1 preset in the result list.");
    Select({MakePreset("A"), MakePreset("B")}, {0, 1});
    // Spoiled after Select, which has just written a valid file there; the record still names B,
    // and so does the message.
    WriteText(controller->Model().Records()[1].filePath, "not a preset");
    Compare(false);
    EXPECT_EQ(sounddesign->GetStatusText(), "Failed to read B");
    // Covers all the attempts so far, as they share this output path.
    EXPECT_FALSE(std::filesystem::exists(output));
    view.SetResultList(nullptr);
    Compare(false);
    EXPECT_EQ(sounddesign->GetStatusText(), "Unable to get presets from the result list selection");
    EXPECT_EQ(sounddesign->GetStatusKind(), 0);
    // A file that cannot be written is said so.
    view.SetResultList(&list);
    Select({MakePreset("A")}, {0});
    // The parent folder does not exist, so opening the file fails although the selection is valid.
    output = (folder.Path() / "missing" / "presets.csv").string();
    Compare(false);
    EXPECT_EQ(sounddesign->GetStatusText(), "Error when trying to open file");
}

TEST_F(Comparison, ExportPageAsksWhereToWriteThenCompares)
{
    manager.preferences["SoundDesign_export_folder_path"] = folder.Path().string();
    TabExport page(sounddesign.get());
    page.setSize(600, 640);
    EXPECT_EQ(page.diffButton.getBounds(), juce::Rectangle<int>(100, 200, 100, 40));
    // Collects the proposed path of each dialog, including the one that is cancelled.
    std::vector<std::string> proposed;
    std::string answer;
    page.chooseFileToSave = [&](const std::string& title, const std::string& initial, const std::string& pattern) {
        EXPECT_EQ(title, "Export params to...");
        EXPECT_EQ(pattern, "*.csv");
        proposed.push_back(initial);
        return answer;
    };
    Select({MakePreset("A"), MakePreset("B")}, {0, 1});
    page.buttonClicked(&page.allParamsButton);
    // The empty answer counts as a cancel, so no task was started.
    EXPECT_EQ(sounddesign->taskState.load(), Idle);
    answer = output;
    page.buttonClicked(&page.diffButton);
    ASSERT_TRUE(TestSupport::WaitFor([this] { return sounddesign->taskState == Done; }));
    sounddesign->FinishTask();
    // Both proposals lie in the export folder, under different names, so that a full list and a
    // difference do not replace each other by default.
    EXPECT_EQ(proposed, (std::vector<std::string>{folder.Path().string() + "/presets.csv",
                                                  folder.Path().string() + "/presets_diff.csv"}));
    EXPECT_EQ(sounddesign->GetStatusText(), "Export done");
    // This heading appears in the comparison of two, which shows that the second button asked for
    // differences; A and B need not differ for it.
    EXPECT_NE(ReadText(output).find("Modified Parameters"), std::string::npos);
}

} // namespace
} // namespace SoundDesignTest
