// The sound-design controller over a presets root with its database: pack choice, the task
// frame, the validation of a pack into its reports, the archive header check and the repairs.
#include "SoundDesignTestSupport.h"

#include "MessagePump.h"

#include <chrono>
#include <stdexcept>

namespace SoundDesignTest
{
namespace
{

using namespace std::chrono_literals;

class Observer : public ObserverSoundDesigner
{
public:
    void OnPackLoaded() override { ++packs; }
    void OnTaskFinished(const int&) override { ++finished; }
    int packs = 0;
    int finished = 0;
};

TEST_F(Fixture, PackChoiceAndTaskFrame)
{
    Store(MakePreset("Alpha"));
    Observer observer;
    sounddesign->observers.push_back(&observer);
    EXPECT_FALSE(sounddesign->LoadPack("Nothing"));
    EXPECT_EQ(sounddesign->GetStatusText(), "No Preset in bank Nothing");
    EXPECT_TRUE(sounddesign->LoadPack("Test Pack"));
    EXPECT_EQ(sounddesign->GetStatusText(), "Selected Pack Test Pack");
    // Two loads, two announcements: the bank without presets returned false but was announced as
    // well.
    EXPECT_EQ(observer.packs, 2);
    sounddesign->LoadPack(SoundDesignerModeController::kFromSelection);
    EXPECT_EQ(sounddesign->selectedPack, "Full Result List");

    // Without threading the observers hear of the task once and the frame is Idle again.
    sounddesign->RunTask([] {}, false);
    EXPECT_EQ(observer.finished, 1);
    EXPECT_EQ(sounddesign->taskState.load(), Idle);

    // A threaded task while one runs is refused; an exception on the worker ends as Done.
    std::atomic<bool> release{false};
    sounddesign->RunTask(
        [&release] {
            // Holds the worker inside its task until the refusal has been checked; otherwise the
            // second RunTask could come after the first had ended. release is atomic because this
            // thread writes it while the worker reads it.
            while (!release)
                std::this_thread::sleep_for(1ms);
            throw std::runtime_error("The preset Browser Controller hasn't been created yet");
        },
        true);
    bool secondRan = false;
    sounddesign->RunTask([&secondRan] { secondRan = true; }, true);
    EXPECT_EQ(sounddesign->GetStatusText(), SoundDesignerModeController::kTaskRunning);
    EXPECT_EQ(sounddesign->GetStatusKind(), 2);
    release = true;
    // A threaded task stops at Done and stays there: without a bar to end it, the test calls
    // FinishTask itself to reach Idle, unlike the unthreaded task above, which returned to Idle on
    // its own.
    ASSERT_TRUE(TestSupport::WaitFor([this] { return sounddesign->taskState == Done; }));
    EXPECT_EQ(sounddesign->GetStatusKind(), 0);
    EXPECT_EQ(sounddesign->GetStatusText(), "The preset Browser Controller hasn't been created yet");
    sounddesign->FinishTask();
    EXPECT_EQ(sounddesign->taskState.load(), Idle);
    EXPECT_FALSE(secondRan);
}

TEST(ArchiveHeader, ClassVersionAndHeaderFindings)
{
    TestSupport::TempFolder folder{"header"};
    // The version is the single character at index 31; the text up to the space after "10 0" fills
    // indices 0 to 30. So "8 0 7" there gives 8, "12 0" gives 1, and a line of 31 characters has
    // nothing there and gives 0 without finding 37. A header with 11 in place of 10 still yields
    // its version, but with the finding.
    const struct
    {
        std::string line;
        int version;
        bool code37;
    } cases[] = {
        {"22 serialization::archive 10 0 7 0 7", 7, false},
        {"22 serialization::archive 10 0 8 0 7", 8, false},
        {"22 serialization::archive 11 0 7 0 7", 7, true},
        {"22 serialization::archive 10 0 12 0", 1, false}, // one character is read
        {"22 serialization::archive 10 0 ", 0, false},     // too short for a version
        {"garbage", 0, true},
    };
    for (const auto& c : cases)
    {
        const std::string path = (folder.Path() / "preset").string();
        // The temporary stream is closed at the end of the statement, so the file is complete
        // before it is read. Binary mode keeps the line end one byte, so the file equals the
        // string handed to the second check.
        std::ofstream(path, std::ios::binary) << c.line << "\n rest";
        PresetValidationReport report(folder.Path().string());
        EXPECT_EQ(report.CheckArchiveHeader(path), c.version) << c.line;
        EXPECT_EQ(report.entries.count(37), c.code37 ? 1u : 0u) << c.line;
        // The pack validation checks the bytes it already read: the same verdict and finding.
        PresetValidationReport fromBytes(folder.Path().string());
        EXPECT_EQ(fromBytes.CheckArchiveHeader(path, c.line + "\n rest"), c.version) << c.line;
        ASSERT_EQ(fromBytes.entries.count(37), c.code37 ? 1u : 0u) << c.line;
        if (c.code37)
        {
            EXPECT_EQ(fromBytes.entries[37].front().text, report.entries[37].front().text) << c.line;
        }
    }
    PresetValidationReport report(folder.Path().string());
    // A file that is not there is a finding of its own, 33, with version 0, and does not throw.
    EXPECT_EQ(report.CheckArchiveHeader((folder.Path() / "missing").string()), 0);
    EXPECT_EQ(report.entries.count(33), 1u);
}

// Findings keep the preset as it was when found: those of an unchanged preset share one copy,
// a change between two findings gives the later one its own, and a repair made to one finding's
// preset leaves the others' as they were.
TEST(ValidationReport, FindingsKeepThePresetAsFound)
{
    PresetValidationReport errors("/root");
    PresetValidationReport warnings("/root");
    // Links the two reports so that they draw on the same copy: the finding in errors makes it,
    // the one in warnings reuses it.
    errors.ShareCopiesWith(warnings);
    PresetData preset;
    preset.mId.mName = "Pad";
    preset.mId.mPackName = "Bank";
    preset.mParameters["Cutoff"] = 0.5f;
    // Codes 1 and 2 get no further findings in this test, so the vectors behind these two
    // references do not grow and move their entries.
    const auto& first = errors.Add(1, "a", preset);
    const auto& second = warnings.Add(2, "b", preset);
    EXPECT_TRUE(first.preset.SharesWith(second.preset));

    // The changes add up: each is applied to the preset the one before left. At 0.75 neighbouring
    // floats lie about 6e-8 apart, so the step of 1e-7 does alter the value, though a comparison
    // with a tolerance would miss it. The new parameter holds 0, so a missing name must not pass
    // for a zero.
    const struct
    {
        const char* change;
        void (*apply)(PresetData&);
    } changes[] = {
        {"a value", [](PresetData& p) { p.mParameters["Cutoff"] = 0.75f; }},
        {"a tiny value step", [](PresetData& p) { p.mParameters["Cutoff"] += 1e-7f; }},
        {"a new parameter", [](PresetData& p) { p.mParameters["Resonance"] = 0.0f; }},
        {"an identity field outside the looser equality", [](PresetData& p) { p.mId.mVariationIdx = 3; }},
        {"a part's identity", [](PresetData& p) { p.mChildren.emplace_back(); }},
    };
    int code = 10;
    SharedPreset previous = second.preset;
    for (const auto& c : changes)
    {
        c.apply(preset);
        const auto& found = errors.Add(code++, "c", preset);
        EXPECT_FALSE(found.preset.SharesWith(previous)) << c.change;
        EXPECT_EQ(found.preset->mParameters, preset.mParameters) << c.change;
        EXPECT_EQ(found.preset->mId.mVariationIdx, preset.mId.mVariationIdx) << c.change;
        EXPECT_EQ(found.preset->mChildren.size(), preset.mChildren.size()) << c.change;
        previous = found.preset;
    }
    EXPECT_EQ(first.preset->mParameters.at("Cutoff"), 0.5f);
    EXPECT_EQ(first.preset->mParameters.count("Resonance"), 0u);

    // auto copies the entry, yet the copy still shares its preset with both reports. Edit() has to
    // give it an instance of its own before the write, or the new name would appear in findings 1
    // and 2 as well.
    auto repaired = errors.entries.at(1).front();
    repaired.preset.Edit().mId.mName = "Renamed";
    EXPECT_EQ(repaired.preset->mId.mName, "Renamed");
    EXPECT_EQ(errors.entries.at(1).front().preset->mId.mName, "Pad");
    EXPECT_EQ(warnings.entries.at(2).front().preset->mId.mName, "Pad");
}

// While a validation checks a preset of its own, the findings of both reports share one
// instance that takes the preset when the checks are done (also when a check throws); a change
// announced first leaves the findings made before it the preset as they found it, paths too.
TEST(ValidationReport, CheckedPresetsFindingsTakeItWhenDone)
{
    PresetValidationReport errors("/root");
    PresetValidationReport warnings("/root");
    errors.ShareCopiesWith(warnings);
    PresetData preset;
    preset.mId.mName = "Pad";
    preset.mId.mPackName = "Bank";
    preset.mParameters["Cutoff"] = 0.5f;
    const PresetData* settled = nullptr;
    {
        // While checking lives, findings of either report hold one common instance instead of a
        // copy each. The inner scope ends it before the findings are looked at.
        PresetValidationReport::Checking checking(errors, warnings, preset);
        errors.Add(1, "a", preset);
        warnings.Add(2, "b", preset);
        // Must come before the change: it leaves findings 1 and 2 an instance with 0.5 and "Pad",
        // and the next ones start another. Telling one of the linked reports is enough, as the
        // finding in errors keeps the old state too.
        warnings.BeforeChange(preset);
        preset.mParameters["Cutoff"] = 0.75f;
        preset.mId.mName = "Pad 2";
        errors.Add(3, "c", preset);
        warnings.Add(4, "d", preset);
        // Finish hands the preset over to the shared instance and returns it there, so code that
        // goes on with the preset has to use the returned reference, not the local.
        settled = &checking.Finish();
    }
    const auto entry = [](PresetValidationReport& report, int code) { return report.entries.at(code).front(); };
    // The path a lone report works out for this preset, as the expected value. It is returned by
    // value, because the temporary report that holds the entry is gone after the statement.
    const auto pathOf = [](const PresetData& found) {
        return PresetValidationReport("/root").Add(0, "", found).filePath;
    };
    const SharedPreset before = entry(errors, 1).preset;
    const SharedPreset after = entry(errors, 3).preset;
    EXPECT_TRUE(before.SharesWith(entry(warnings, 2).preset));
    EXPECT_TRUE(after.SharesWith(entry(warnings, 4).preset));
    EXPECT_FALSE(after.SharesWith(before));
    EXPECT_EQ(before->mParameters.at("Cutoff"), 0.5f);
    EXPECT_EQ(before->mId.mName, "Pad");
    EXPECT_EQ(after->mParameters.at("Cutoff"), 0.75f);
    EXPECT_EQ(settled, &*after);
    EXPECT_EQ(entry(warnings, 2).filePath, pathOf(*before));
    EXPECT_EQ(entry(warnings, 4).filePath, pathOf(*after));
    EXPECT_NE(pathOf(*before), pathOf(*after));

    PresetData lead;
    lead.mId.mName = "Lead";
    try
    {
        // The exception destroys checking before the handler runs, and its destructor gives lead
        // to the finding. lead is declared outside the try block, so it still exists at that
        // moment.
        PresetValidationReport::Checking checking(errors, warnings, lead);
        errors.Add(5, "e", lead);
        throw std::runtime_error("a check failed");
    }
    catch (const std::runtime_error&)
    {
    }
    EXPECT_EQ(entry(errors, 5).preset->mId.mName, "Lead");

    // Nothing found: the preset stays where it is, and later findings copy as before.
    PresetData quiet;
    quiet.mId.mName = "Quiet";
    PresetValidationReport::Checking checking(errors, warnings, quiet);
    // Without findings Finish returns the local itself. The finding added afterwards takes a copy
    // although checking still exists, and the last line shows that quiet was not emptied.
    EXPECT_EQ(&checking.Finish(), &quiet);
    EXPECT_EQ(errors.Add(6, "f", quiet).preset->mId.mName, "Quiet");
    EXPECT_EQ(quiet.mId.mName, "Quiet");
}

TEST_F(Fixture, ValidationOfAPackFillsBothReports)
{
    Store(MakePreset("My_Patch"));
    const std::string newer = Store(MakePreset("Newer Format"));
    const std::string other = Store(MakePreset("Other Library"));
    const std::string broken = Store(MakePreset("Broken"));
    Store(MakePreset("Lower Comment", "bad comment without an end"));
    Store(MakePreset("Spelling", "This sound has a mispeled wordd."));
    std::string text = ReadText(newer);
    // Index 31 is the class version in the archive header and 27 the second digit of its 10, so
    // one file now reads version 8 and the other 11 in place of 10.
    text[31] = '8';
    WriteText(newer, text);
    text = ReadText(other);
    text[27] = '1';
    WriteText(other, text);
    WriteText(broken, "not a preset");

    sounddesign->LoadPack("Test Pack");
    // ValidatePack works on the pack loaded before it. Unthreaded, the task is over when RunTask
    // returns, and the reports can be read at once.
    sounddesign->RunTask([this] { sounddesign->ValidatePack(); }, false);
    const std::vector<int> errors = Codes(sounddesign->errorReport);
    const std::vector<int> warnings = Codes(sounddesign->warningReport);
    for (const int code : {4, 36, 37, 42})
        EXPECT_TRUE(Has(errors, code)) << code;
    for (const int code : {0, 1})
        EXPECT_TRUE(Has(warnings, code)) << code;
    if (sounddesign->HasSpellChecker())
    {
        EXPECT_TRUE(Has(warnings, 43));
    }
    EXPECT_EQ(sounddesign->errorReport.entries[42].size(), 1u);
    EXPECT_EQ(sounddesign->GetStatusText(), "Test Pack is not valid");
    EXPECT_DOUBLE_EQ(sounddesign->progress, 1.0);
}

// The findings of a validated preset hold it as found around the changes the checks make to it:
// the comment's trim, and an equalizer's repairs one after the other (band 1 is set right after
// its finding, before band 2's).
TEST_F(Fixture, ValidationFindingsHoldThePresetAsFound)
{
    Store(MakePreset("Blank End", "A warm piano for slow songs. "));
    sounddesign->LoadPack("Test Pack");
    sounddesign->ValidatePack();
    const auto comment = [](const PresetValidationReport& report, int code) {
        return report.entries.at(code).front().preset->mId.mComment;
    };
    // Both findings come from one run over one preset: 22 was made before the trailing blank was
    // cut, 16 after it.
    EXPECT_EQ(comment(sounddesign->errorReport, 22), "A warm piano for slow songs. "); // before the trim
    EXPECT_EQ(comment(sounddesign->warningReport, 16), "A warm piano for slow songs.");

    controller->Model().InsertInstruments({28});
    PresetData equalizer = MakePreset("Flat Bands");
    equalizer.mId.mInstrumentIdx = 28;
    const std::string path = Store(equalizer);
    const std::string stored = ReadText(path);
    // The filter leaves "Blank End" out, whose finding would otherwise also stand under 16 and
    // shift the indices below.
    sounddesign->instrumentFilter = 28;
    sounddesign->LoadPack("Test Pack");
    sounddesign->ValidatePack();
    const auto value = [](const PresetValidationReport::ReportEntry& entry, const std::string& name) {
        const auto found = entry.preset->mParameters.find(name);
        return found == entry.preset->mParameters.end() ? -1.0f : found->second;
    };
    const std::vector<PresetValidationReport::ReportEntry>& guidelines = sounddesign->warningReport.entries.at(16);
    ASSERT_GE(guidelines.size(), 2u);
    EXPECT_EQ(guidelines[0].text, "[Vinador] Flat Bands - Bad Equalizer Band 1 Q default value -> set to 0.1f.");
    EXPECT_EQ(guidelines[1].text, "[Vinador] Flat Bands - Bad Equalizer Band 2 Q default value -> set to 0.1f.");
    // Finding 0 was made before either repair, finding 1 between the two, so band 1 reads 0.1 in
    // the second finding while band 2 does not yet.
    EXPECT_NE(value(guidelines[0], "Equalizer Band 1 Q"), 0.1f);
    EXPECT_EQ(value(guidelines[1], "Equalizer Band 1 Q"), 0.1f);
    EXPECT_NE(value(guidelines[1], "Equalizer Band 2 Q"), 0.1f);
    EXPECT_EQ(ReadText(path), stored); // the validation saves nothing
}

// Kept apart from the pack validation, which skips its check for finding 43 when there is no
// dictionary; a missing one fails here instead of passing unnoticed.
TEST_F(Fixture, DictionaryOfTheBuildIsFound)
{
    ASSERT_TRUE(sounddesign->HasSpellChecker()) << "dictionary/en_US.aff and .dic in the resources";
}

TEST_F(Fixture, RepairsByCode)
{
    // Code 4 turns underscores in the name into spaces. Code 5 capitalises the name, also after a
    // bracket, but keeps "of" and "the" small. Code 6 drops the outer underscores of the pack and
    // turns the inner one into a space, "_my_pack_" to "my pack". Code 17 capitalises the pack.
    // result is what FixPresetData returns.
    const struct
    {
        int code;
        std::string name, pack;
        std::string expectedName, expectedPack;
        bool result;
        // Rows that leave these two out use the defaults, so the last row tries a repair by
        // "Electric Piano", which fails and leaves the type at "Keys".
        std::string subtype = "Electric Piano", expectedType = "Keys";
    } cases[] = {
        {4, "My_Great_Patch", "Test Pack", "My Great Patch", "Test Pack", true},
        {5, "warm pad (dark version) of the night", "Test Pack", "Warm Pad (Dark Version) of the Night", "Test Pack",
         true},
        {5, "808 bass", "Test Pack", "808 Bass", "Test Pack", true},
        {6, "Pad", "_my_pack_", "Pad", "my pack", true},
        {17, "Pad", "my pack", "Pad", "My Pack", true},
        {12, "Pad", "Test Pack", "Pad", "Test Pack", false}, // no hosted instrument
        {21, "Pad", "Test Pack", "Pad", "Test Pack", true},
        // The subtype's own type, when one has it; a subtype no type has is no repair.
        {11, "Pad", "Test Pack", "Pad", "Test Pack", true, "Choir", "Pad"},
        {11, "Pad", "Test Pack", "Pad", "Test Pack", false},
    };
    for (const auto& c : cases)
    {
        PresetValidationReport report(root.string());
        PresetData preset = MakePreset(c.name);
        preset.mId.mPackName = c.pack;
        preset.mId.mSubtype = c.subtype;
        PresetValidationReport::ReportEntry entry = report.Add(c.code, "x", preset);
        EXPECT_EQ(sounddesign->FixPresetData(entry), c.result) << c.code << " " << c.name;
        EXPECT_EQ(entry.preset->mId.mType, c.expectedType) << c.code;
        EXPECT_EQ(entry.preset->mId.mName, c.expectedName) << c.code;
        EXPECT_EQ(entry.preset->mId.mPackName, c.expectedPack) << c.code;
        if (c.code == 4)
        {
            EXPECT_EQ(std::filesystem::path(entry.displayPath).filename().string(), c.expectedName);
        }
    }
    EXPECT_EQ(manager.loaded, std::vector<std::string>{"Pad"}); // code 12 asked the instrument
}

TEST_F(Fixture, FixRenamesTheFileAndRefusesToOverwriteAnother)
{
    const std::string old = Store(MakePreset("My_Patch"));
    const std::string taken = Store(MakePreset("Taken One"));
    sounddesign->LoadPack("Test Pack");
    sounddesign->ValidatePack();
    ASSERT_EQ(sounddesign->errorReport.entries.count(4), 1u);
    // A copy, since the successful fix takes finding 4 out of the report and a reference would be
    // left dangling.
    PresetValidationReport::ReportEntry entry = sounddesign->errorReport.entries[4].front();
    ASSERT_TRUE(sounddesign->FixPresetData(entry));
    // FixPresetData has changed the entry in memory; FixPreset writes it under the new name and
    // removes the file of the old one.
    EXPECT_TRUE(sounddesign->FixPreset(entry, true));
    EXPECT_EQ(sounddesign->GetStatusText(), "Fixed My Patch");
    EXPECT_FALSE(std::filesystem::exists(old));
    EXPECT_TRUE(std::filesystem::exists(PathOf(entry.preset->mId)));
    EXPECT_EQ(sounddesign->errorReport.entries.count(4), 0u);

    // A rename onto another preset's file is refused and both files stay.
    PresetData clash = MakePreset("Taken_One");
    const std::string clashPath = Store(clash);
    PresetValidationReport report(root.string());
    PresetValidationReport::ReportEntry onto = report.Add(4, "x", clash);
    const std::string before = ReadText(taken);
    // The repair turns "Taken_One" into "Taken One", the name of the file stored above. The texts
    // are compared because existence alone would not show an overwrite.
    ASSERT_TRUE(sounddesign->FixPresetData(onto));
    EXPECT_FALSE(sounddesign->FixPreset(onto, true));
    EXPECT_EQ(sounddesign->GetStatusKind(), 0);
    EXPECT_EQ(ReadText(taken), before);
    EXPECT_TRUE(std::filesystem::exists(clashPath));
}

TEST_F(Fixture, FailedSaveKeepsTheOldPreset)
{
    // A name the preset files refuse makes the save fail where the preset already lies.
    const std::string old = Store(MakePreset("Bad/Name", "no end"));
    const std::string before = ReadText(old);
    PresetValidationReport report(root.string());
    PresetValidationReport::ReportEntry entry = report.Add(1, "x", MakePreset("Bad/Name", "no end"));
    // The repair leaves the name alone, so the save aims at the old preset's own path; comparing
    // the text shows whether the failed save touched it.
    ASSERT_TRUE(sounddesign->FixPresetData(entry));
    EXPECT_FALSE(sounddesign->FixPreset(entry, true));
    EXPECT_EQ(sounddesign->GetStatusText(), "Error when trying to fix Bad/Name");
    EXPECT_EQ(sounddesign->GetStatusKind(), 0);
    EXPECT_EQ(ReadText(old), before);
}

TEST_F(Fixture, FixAllEndsWithItsCountOrCancelled)
{
    sounddesign->fixPause = 0;
    std::vector<PresetValidationReport::ReportEntry> entries;
    PresetValidationReport report(root.string());
    for (const std::string name : {"One_A", "Two_B", "Three_C"})
    {
        Store(MakePreset(name));
        entries.push_back(report.Add(4, "x", MakePreset(name)));
    }
    EXPECT_TRUE(sounddesign->FixPresets(entries));
    EXPECT_EQ(sounddesign->GetStatusText(), "Fixed 3 Presets");
    // A run of fixes ends at Done like a threaded task, so FinishTask is called to bring the state
    // back to Idle.
    EXPECT_EQ(sounddesign->taskState.load(), Done);
    sounddesign->FinishTask();

    // A fix while a task runs is refused.
    sounddesign->taskState = Running;
    EXPECT_FALSE(sounddesign->FixPresets(entries));
    EXPECT_EQ(sounddesign->GetStatusText(), SoundDesignerModeController::kTaskRunning);
    sounddesign->taskState = Idle;

    // CANCEL pressed during the run.
    juce::MessageManager::callAsync([this] { sounddesign->taskState = Stop; });
    sounddesign->fixPause = 20;
    sounddesign->FixPresets(entries);
    EXPECT_EQ(sounddesign->GetStatusText(), "Fixing cancelled");
    EXPECT_DOUBLE_EQ(sounddesign->progress, 1.0);
}

} // namespace
} // namespace SoundDesignTest
