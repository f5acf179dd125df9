// Device preset files: the written format, reading them back into the registry, undoing a
// failed import, and the jobs behind the loading screen.
#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <csignal>
#include <filesystem>
#include <iterator>
#include <future>
#include <stdexcept>
#include <string>
#include <thread>
#include <vector>

#include <fcntl.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <unistd.h>

#include "TestSupport.h"
#include "Controller/Presets/BaltaroPresetFileManager.h"
#include "FakePresetHost.h"

namespace
{

using namespace Tarvel::Baltaro;
using ControllerTest::ReadFile;
using ControllerTest::TempFolder;
using PresetTest::FakePresetHost;
using PresetTest::Sent;
using namespace std::chrono_literals;

// Zero for both durations, so that the tests do not spend time on the manager's waits.
constexpr BaltaroPresetFileManager::Timings kFast{std::chrono::milliseconds(0), std::chrono::milliseconds(0)};
constexpr uint32_t kExportable = ParamFlags::Exportable;
// Includes the exportable flag, since a parameter needs that one to be in the file. The cascade
// flag only moves it to the group written first.
constexpr uint32_t kCascade = ParamFlags::Exportable | ParamFlags::CascadeUpdate;

// Returns a fixed text when nothing is thrown, so that success cannot be mistaken for an exception
// with an empty message.
std::string ErrorOf(const std::function<void()>& action)
{
    try
    {
        action();
    }
    catch (const std::exception& e)
    {
        return e.what();
    }
    return "(no exception)";
}

class PresetFileManagerTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        // The tests read several of these base parameters by id: 2 for the loading screen, 3 for
        // its error text, 5 for an import in progress and 99 for the marker that ends an import.
        host.AddBaseParams();
        host.AddNumber(10, "BASE_Exportable", 0.75f, kExportable); // base: never written
        // Added out of id order, so that an export in ascending order shows sorting and not the
        // order of these calls.
        host.AddNumber(120, "Gain", 0.5f, kExportable);
        host.AddNumber(105, "Cascade", 1.f, kCascade);
        host.AddNumber(110, "Third", 1.f / 3.f, kExportable);
        host.AddNumber(111, "Tiny", 1e-05f, kExportable);
        host.AddText(130, "Name", "Studio A", kExportable);
        // Has no flag at all: it is not written by an export, and an import must leave it alone
        // even when the file names it.
        host.AddNumber(140, "Hidden", 0.25f, 0);
        // The highest id of all, yet it belongs to the cascade group. It tells an order by group
        // and then id from a plain order by id.
        host.AddNumber(150, "Late Cascade", 0.f, kCascade);
    }

    // Import as the settings menu starts it: updates suspended first.
    std::string Import(const std::string& content) { return ImportPath(folder.Write("in.ql4p", content)); }
    std::string ImportPath(const std::string& path)
    {
        // Stands for the caller that suspends device updates before it hands over the path. Import
        // has to bring the counter back to 0 on each way out, failures included, and the tests
        // check that afterwards.
        host.suspended.exchange(1);
        return ErrorOf([&] { manager.Import(path); });
    }

    FakePresetHost host;
    // Declared after host because it holds a pointer to it. Members are destroyed in reverse
    // order, so the manager goes first, while its host still exists.
    BaltaroPresetFileManager manager{&host, kFast};
    TempFolder folder;
};

TEST_F(PresetFileManagerTest, ExportWritesCascadeGroupFirstThenAscendingIdsWithSevenDigits)
{
    // Covers the number format: 48000 stays without an exponent, 2/3 is rounded to 0.6666667, and
    // 0.1 shows no digits of float error.
    host.AddNumber(112, "Rate", 48000.f, kExportable);
    host.AddNumber(113, "Two Thirds", 2.f / 3.f, kExportable);
    host.AddNumber(114, "Tenth", 0.1f, kExportable);
    const std::string path = folder / "out.ql4p";
    manager.Export(path);
    // Cascade ids 105 and 150 come first, then 110 to 114, 120 and 130. The base parameter 10 and
    // the unflagged 140 do not appear.
    EXPECT_EQ(ReadFile(path), "PresetVersion: 1\n"
                              "Cascade\n1\n"
                              "Late Cascade\n0\n"
                              "Third\n0.3333333\n"
                              "Tiny\n1e-05\n"
                              "Rate\n48000\n"
                              "Two Thirds\n0.6666667\n"
                              "Tenth\n0.1\n"
                              "Gain\n0.5\n"
                              "Name\nStudio A\n");
    EXPECT_EQ(host.offThreadAccesses, 0);
}

TEST_F(PresetFileManagerTest, ExportThenChangeThenImportRestoresTheValues)
{
    const std::string path = folder / "round.ql4p";
    manager.Export(path);
    // Changes four exportable values and the hidden one. Tiny and Late Cascade stay as they are,
    // so they must be missing from the list of sends below.
    host.OnMessageThread([&] {
        host.registry.SetParamValue(120, 0.9f, false);
        host.registry.SetParamValue(105, 0.f, false);
        host.registry.SetParamValue(110, 0.7f, false);
        host.registry.SetParamText(130, "Other", false);
        host.registry.SetParamValue(140, 0.6f, false);
    });

    EXPECT_EQ(ImportPath(path), "(no exception)");
    EXPECT_FLOAT_EQ(host.Number(120), 0.5f);
    EXPECT_FLOAT_EQ(host.Number(105), 1.f);
    // The file holds 0.3333333, which is not exactly the float nearest to 1/3. The comparison
    // allows a few units in the last place and so accepts it.
    EXPECT_FLOAT_EQ(host.Number(110), 1.f / 3.f);
    EXPECT_FLOAT_EQ(host.Number(111), 1e-05f);
    EXPECT_EQ(host.Text(130), "Studio A");
    EXPECT_FLOAT_EQ(host.Number(140), 0.6f); // not exportable: untouched

    // Only the changed values reach the device, in file order, then the end marker.
    const std::vector<Sent> sent = host.Sends();
    std::vector<uint32_t> ids;
    for (const Sent& s : sent)
        ids.push_back(s.id);
    // The cascade parameter 105 leads, as it does in the file. The marker 99 must come last, since
    // it tells the device that all values have been sent.
    EXPECT_EQ(ids, (std::vector<uint32_t>{105, 110, 120, 130, 99}));
    EXPECT_EQ(sent[3].text, "Studio A");
    EXPECT_EQ(host.suspended, 0);
    EXPECT_FLOAT_EQ(host.Number(5), 0.f); // no longer importing
    EXPECT_EQ(host.offThreadAccesses, 0);
}

TEST_F(PresetFileManagerTest, ImportReadsLeniently)
{
    struct Case
    {
        const char* what;
        std::string file;
        float gain;
        std::string name;
    };
    // An import accepts what a person or another system may have changed in the file: any version
    // number, line endings, blanks and a plus sign. Numbers outside 0..1 are clamped, so 48000
    // becomes 1 and -3 becomes 0, and an empty value line is a valid empty text.
    const Case cases[] = {
        {"only the version line", "PresetVersion: 1\n", 0.5f, "Studio A"},
        {"another version", "PresetVersion: 7\nGain\n0.25\n", 0.25f, "Studio A"},
        {"blanks after the version", "PresetVersion: 12 \t\nGain\n0.25\n", 0.25f, "Studio A"},
        {"carriage returns", "PresetVersion: 1\r\nGain\r\n0.25\r\nName\r\nB\r\n", 0.25f, "B"},
        {"unknown name skipped", "PresetVersion: 1\nNope\n0.1\nGain\n0.25\n", 0.25f, "Studio A"},
        {"blanks around and plus", "PresetVersion: 1\nGain\n  +0.25 \n", 0.25f, "Studio A"},
        {"above range clamped", "PresetVersion: 1\nGain\n48000\n", 1.f, "Studio A"},
        {"below range clamped", "PresetVersion: 1\nGain\n-3\n", 0.f, "Studio A"},
        {"no final line break", "PresetVersion: 1\nName\nEnd", 0.5f, "End"},
        {"empty text", "PresetVersion: 1\nName\n\n", 0.5f, ""},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.what);
        // Restores the two values the cases change, because all of them run on the same host.
        host.OnMessageThread([&] {
            host.registry.SetParamValue(120, 0.5f, false);
            host.registry.SetParamText(130, "Studio A", false);
        });
        EXPECT_EQ(Import(c.file), "(no exception)");
        EXPECT_FLOAT_EQ(host.Number(120), c.gain);
        EXPECT_EQ(host.Text(130), c.name);
        EXPECT_FLOAT_EQ(host.Number(10), 0.75f);
        // The marker goes out even if the file changed nothing, as with the one that has only its
        // version line.
        EXPECT_EQ(host.Sends().back().id, 99u);
        EXPECT_EQ(host.suspended, 0);
    }
    EXPECT_EQ(host.offThreadAccesses, 0);
}

TEST_F(PresetFileManagerTest, EqualValuesSendOnlyTheEndMarker)
{
    // Gain and Name equal the registry and are not sent again. Hidden has a new value but is not
    // exportable, so it is skipped and does not fail the import.
    EXPECT_EQ(Import("PresetVersion: 1\nGain\n0.5\nName\nStudio A\nHidden\n0.9\n"), "(no exception)");
    const std::vector<Sent> sent = host.Sends();
    ASSERT_EQ(sent.size(), 1u);
    EXPECT_EQ(sent[0].id, 99u);
    EXPECT_FLOAT_EQ(sent[0].value, 1.f);
}

// A damaged file is refused in words, its line and fault named, before any of its values is
// applied, and the device updates resume.
TEST_F(PresetFileManagerTest, DamagedFileIsRefusedByItsLineAndFaultWithNothingApplied)
{
    struct Case
    {
        const char* what;
        std::string file;
        std::string said;
    };
    // One byte over the line limit, the smallest length that has to be refused.
    const std::string line(BaltaroPresetFileManager::kMaxLineSize + 1, 'x');
    // Each line is valid and the size alone is at fault, so this case must give the message about
    // size and not name a line.
    std::string huge = "PresetVersion: 1\nGain\n0.9\n";
    while (huge.size() <= BaltaroPresetFileManager::kMaxFileSize)
        huge += "Name\nA text of some length to fill the file\n";
    const std::string damaged = "the preset file is damaged: ";
    // Each case has Gain 0.9 before its fault: nothing of it may be applied.
    const Case cases[] = {
        {"not a number", "PresetVersion: 1\nGain\n0.9\nTiny\nabc\n",
         damaged + "line 5: the value of \"Tiny\", \"abc\", is not a number"},
        {"hexadecimal", "PresetVersion: 1\nGain\n0.9\nTiny\n0x10\n",
         damaged + "line 5: the value of \"Tiny\", \"0x10\", is not a number"},
        {"trailing characters", "PresetVersion: 1\nGain\n0.9\nTiny\n12abc\n",
         damaged + "line 5: the value of \"Tiny\", \"12abc\", is not a number"},
        {"huge line", "PresetVersion: 1\nGain\n0.9\n" + line + "\n0\n",
         damaged + "line 4: longer than 65536 bytes, which no preset's line is"},
        {"huge file", huge, "the preset file is larger than 1048576 bytes, which no unit's preset is"},
        {"NaN", "PresetVersion: 1\nGain\n0.9\nTiny\nnan\n",
         damaged + "line 5: the value of \"Tiny\", \"nan\", is not a finite number"},
        {"infinity", "PresetVersion: 1\nGain\n0.9\nTiny\n-inf\n",
         damaged + "line 5: the value of \"Tiny\", \"-inf\", is not a finite number"},
        {"out of float range", "PresetVersion: 1\nGain\n0.9\nTiny\n1e308\n",
         damaged + "line 5: the value of \"Tiny\", \"1e308\", is out of range"},
        {"odd line count", "PresetVersion: 1\nGain\n0.9\nName\n",
         damaged + "line 4: \"Name\" has no value line: the file ends"},
        {"no version number", "PresetVersion: one\nGain\n0.9\n",
         damaged + "its first line is not \"PresetVersion: 1\""},
        {"empty file", "", "the preset file is empty"},
        {"a long value quoted by its start", "PresetVersion: 1\nGain\n0.9\nTiny\n" + std::string(1000, 'a') + "\n",
         damaged + "line 5: the value of \"Tiny\", \"" + std::string(40, 'a') + "...\", is not a number"},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.what);
        // Drops the marker that an earlier case may have sent, so the loop at the end judges this
        // case alone.
        host.OnMessageThread([&] { host.sent.clear(); });
        EXPECT_EQ(Import(c.file), c.said);
        // Gain is 0.5 and not the 0.9 that comes before the fault, which shows that the file is
        // checked as a whole before the first value is written.
        EXPECT_FLOAT_EQ(host.Number(120), 0.5f);
        EXPECT_FLOAT_EQ(host.Number(111), 1e-05f);
        EXPECT_EQ(host.Text(130), "Studio A");
        EXPECT_FLOAT_EQ(host.Number(5), 0.f);
        EXPECT_EQ(host.suspended, 0);
        for (const Sent& sent : host.Sends())
            EXPECT_EQ(sent.id, 99u) << "only the end of the import reaches the device";
    }
    EXPECT_EQ(host.offThreadAccesses, 0);
}

// A name given again is applied once, with its last value: a file of repeats far past any
// unit's size of preset is one write per name, not one per line.
TEST_F(PresetFileManagerTest, RepeatedNamesAreAppliedOnceWithTheirLastValue)
{
    std::string file = "PresetVersion: 1\n";
    // Each round adds 24 bytes, so 20000 rounds make about 480000, well under the limit of
    // 1048576. The file is refused neither for its size nor for its line lengths.
    for (int i = 0; i < 20000; ++i)
        file += "Gain\n0.25\nName\nRepeated\n";
    // The last value for Gain differs from the 20000 before it, so a reader that kept the first
    // one would end at 0.25.
    file += "Gain\n0.75\n";
    ASSERT_LT(file.size(), BaltaroPresetFileManager::kMaxFileSize);
    // Cleared here so that only the import's visits to the message thread count. With 40001 pairs
    // in the file, fewer than 20 visits rule out one visit for each pair.
    host.roundTrips = 0;
    EXPECT_EQ(Import(file), "(no exception)");
    EXPECT_FLOAT_EQ(host.Number(120), 0.75f);
    EXPECT_EQ(host.Text(130), "Repeated");
    const std::vector<Sent> sent = host.Sends();
    ASSERT_EQ(sent.size(), 3u); // Gain, Name, the end marker
    EXPECT_EQ(sent[0].id, 120u);
    EXPECT_FLOAT_EQ(sent[0].value, 0.75f);
    EXPECT_EQ(sent[1].id, 130u);
    EXPECT_EQ(sent.back().id, 99u);
    EXPECT_LT(host.roundTrips, 20);
}

TEST_F(PresetFileManagerTest, UnknownNamesAreLookedUpInBulkAndCounted)
{
    // Nearly the largest file allowed, all but one name unknown: the names are looked up in
    // one visit to the message thread, not one per line, and such a file is another model's.
    std::string file = "PresetVersion: 1\n";
    size_t unknown = 0;
    // A pair takes at most 28 bytes here, so the margin of 64 leaves room for the last one and for
    // the Gain lines after the loop. The file stays below the limit and is judged by its names.
    while (file.size() < BaltaroPresetFileManager::kMaxFileSize - 64)
        file += "Other Model Param " + std::to_string(unknown++) + "\n0.5\n";
    file += "Gain\n0.25\n";
    host.roundTrips = 0;
    const auto start = std::chrono::steady_clock::now();
    // The total is one more than the unknown names because Gain, the last pair, is known. Despite
    // that known name nothing is applied, and Gain stays 0.5.
    EXPECT_EQ(Import(file), "the preset is another model's: " + std::to_string(unknown) + " of its " +
                                std::to_string(unknown + 1) + " names are unknown to this unit");
    // A generous bound, there to catch a lookup whose time grows out of hand with the number of
    // names and not to measure speed.
    EXPECT_LT(std::chrono::steady_clock::now() - start, std::chrono::seconds(20));
    EXPECT_LT(host.roundTrips, 10);
    EXPECT_FLOAT_EQ(host.Number(120), 0.5f);
    EXPECT_EQ(host.suspended, 0);

    // A few names this unit lacks beside its own are skipped and counted.
    ControllerTest::LogCapture log({"preset"});
    // One unknown name out of three is accepted, whereas two out of three are refused in the test
    // of another model's preset. The log capture starts after the refused import, so the line
    // checked below belongs to this one.
    EXPECT_EQ(Import("PresetVersion: 1\nGain\n0.25\nTiny\n0.5\nRetired Param\n0.5\n"), "(no exception)");
    EXPECT_FLOAT_EQ(host.Number(120), 0.25f);
    EXPECT_TRUE(log.Has("info", "Preset import skipped 1 names unknown to this device"));
}

// Another model's preset, by its extension or by its names, is refused in words before any of
// its values is applied, and the device updates resume.
TEST_F(PresetFileManagerTest, AnotherModelsPresetIsRefusedInWordsWithNothingApplied)
{
    // The check of the extension needs to know the unit's own. It comes before the one on names:
    // the first four files hold only Gain, which this unit knows, and are refused by extension
    // alone.
    manager.SetExtension("ql4p");
    const struct
    {
        const char* file;
        std::string content;
        // In the renamed file the extension fits and the names decide. Gain is known, while Mic
        // Gain 9 and BASE_Exportable count as unknown, which gives 2 of 3. A base parameter
        // therefore counts as unknown even when it exists and has the exportable flag.
        std::string said;
    } cases[] = {
        {"other.ql1p", "PresetVersion: 1\nGain\n0.9\n",
         "a .ql1p preset is another model's: this unit takes .ql4p presets"},
        {"OTHER.QL2P", "PresetVersion: 1\nGain\n0.9\n",
         "a .ql2p preset is another model's: this unit takes .ql4p presets"},
        {"rack.bttowerp", "PresetVersion: 1\nGain\n0.9\n",
         "a .bttowerp preset is another model's: this unit takes .ql4p presets"},
        {"other.btxrp", "PresetVersion: 1\nGain\n0.9\n",
         "a .btxrp preset is another model's: this unit takes .ql4p presets"},
        {"renamed.ql4p", "PresetVersion: 1\nGain\n0.9\nMic Gain 9\n0.9\nBASE_Exportable\n0.1\n",
         "the preset is another model's: 2 of its 3 names are unknown to this unit"},
        {"none.ql4p", "PresetVersion: 1\nMic Gain 9\n0.9\n",
         "the preset is another model's: 1 of its 1 names are unknown to this unit"},
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE(c.file);
        host.OnMessageThread([&] { host.sent.clear(); });
        EXPECT_EQ(ImportPath(folder.Write(c.file, c.content)), c.said);
        EXPECT_FLOAT_EQ(host.Number(120), 0.5f);
        EXPECT_EQ(host.suspended, 0);
        for (const Sent& sent : host.Sends())
            EXPECT_EQ(sent.id, 99u) << "only the end of the import reaches the device";
    }
    // This unit's own extension, in any case, loads.
    EXPECT_EQ(ImportPath(folder.Write("mine.QL4P", "PresetVersion: 1\nGain\n0.9\n")), "(no exception)");
    // Reads 0.9 now, so the upper-case extension was accepted and the value applied.
    EXPECT_FLOAT_EQ(host.Number(120), 0.9f);
}

// A first line that is not the format's, such as one that runs on into the first name (every
// pair after it shifted by one, so that no name is this unit's), is called damaged, not
// another model's, and nothing of it is applied.
TEST_F(PresetFileManagerTest, AFileWhoseFirstLineIsNotTheFormatsIsCalledDamaged)
{
    // Import writes its text to a .ql4p file, so the extension passes and the refusal must come
    // from the first line.
    manager.SetExtension("ql4p");
    const std::string damaged = "the preset file is damaged: its first line is not \"PresetVersion: 1\"";
    const struct
    {
        // With Gain run on into the first line, 0.9 would be read as a name and Tiny as its value.
        // Checking names first would then blame another model. Blanks after the number are
        // accepted elsewhere in these tests, but text there is not.
        const char* what;
        std::string content;
    } cases[] = {
        {"the first name run on", "PresetVersion: 1Gain\n0.9\nTiny\n0.5\nName\nLive\n"},
        {"the version run on with carriage returns", "PresetVersion: 1Gain\r\n0.9\r\nName\r\nLive\r\n"},
        {"another word", "PresetVerison: 1\nGain\n0.9\n"},
        {"text after the number", "PresetVersion: 1 Gain\n0.9\nGain\n0.9\n"},
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE(c.what);
        host.OnMessageThread([&] { host.sent.clear(); });
        EXPECT_EQ(Import(c.content), damaged);
        EXPECT_FLOAT_EQ(host.Number(120), 0.5f);
        EXPECT_EQ(host.Text(130), "Studio A");
        EXPECT_EQ(host.suspended, 0);
        for (const Sent& sent : host.Sends())
            EXPECT_EQ(sent.id, 99u) << "only the end of the import reaches the device";
    }
}

TEST_F(PresetFileManagerTest, ImportThatCannotStartStillResumesUpdates)
{
    // The file cannot even be opened, yet the caller has already suspended the updates, so this
    // early failure has to resume them too.
    EXPECT_EQ(ImportPath(folder / "missing.ql4p"), "Fail to import preset from file.");
    EXPECT_EQ(host.suspended, 0);
    EXPECT_EQ(ImportPath(""), "Fail to import preset from file."); // file chooser cancelled
    EXPECT_EQ(host.suspended, 0);

    // Takes away the marker parameter that an import needs at its end. The import must find this
    // out before it applies anything: Gain stays 0.5 and nothing is sent.
    host.OnMessageThread([&] { host.registry.baseParams.erase(99); });
    EXPECT_EQ(Import("PresetVersion: 1\nGain\n0.9\n"), "no parameter with name BASE_ImportFromFileSentinel");
    EXPECT_EQ(host.suspended, 0);
    EXPECT_TRUE(host.Sends().empty());
    EXPECT_FLOAT_EQ(host.Number(120), 0.5f);
}

TEST_F(PresetFileManagerTest, OnlyRegularFilesAreImported)
{
    const std::string fifo = folder / "fifo.ql4p";
    // Opening a named pipe for reading normally blocks until a writer appears. No writer ever
    // comes here, so an import that simply opened the path would hang.
    ASSERT_EQ(::mkfifo(fifo.c_str(), 0600), 0);
    for (const std::string& path : {fifo, folder.Path()})
    {
        SCOPED_TRACE(path);
        const auto start = std::chrono::steady_clock::now();
        // Runs on its own thread so that the test can notice a hang. The future from std::async
        // waits for its thread when destroyed, so a reader that is stuck must be freed before the
        // test can end.
        std::future<std::string> result = std::async(std::launch::async, [&] { return ImportPath(path); });
        if (result.wait_for(2s) != std::future_status::ready)
        {
            // Free the blocked reader so that the test ends.
            ::close(::open(fifo.c_str(), O_WRONLY | O_NONBLOCK));
            ADD_FAILURE() << "the import waited on the file";
        }
        EXPECT_EQ(result.get(), "Fail to import preset from file.");
        // The refusal has to come promptly, not after some wait for data. The second path, a
        // folder, has to fail in the same way.
        EXPECT_LT(std::chrono::steady_clock::now() - start, 1s);
        EXPECT_EQ(host.suspended, 0);
        EXPECT_TRUE(host.Sends().empty());
    }
}

TEST_F(PresetFileManagerTest, EndMarkerThatCannotBeQueuedStillResumesUpdates)
{
    // Makes sending to the device fail, so neither the value nor the end marker can be queued. The
    // import must still return Gain to 0.5, clear the importing state and resume the updates by
    // itself.
    host.failSends = true;
    EXPECT_EQ(Import("PresetVersion: 1\nGain\n0.9\n"), "Fail to import preset from file.");
    EXPECT_EQ(host.suspended, 0);
    EXPECT_FLOAT_EQ(host.Number(5), 0.f);
    EXPECT_FLOAT_EQ(host.Number(120), 0.5f);
}

TEST_F(PresetFileManagerTest, FailedExportLeavesThePreviousFile)
{
    const std::string path = folder.Write("kept.ql4p", "PresetVersion: 1\nGain\n0.1\n");
    // Writes beyond 16 bytes fail: the new file cannot be written in full.
    const auto previousHandler = std::signal(SIGXFSZ, SIG_IGN);
    // Kept to undo the limit after the export. The limit applies to the whole process, and later
    // tests that write files would fail under it.
    rlimit old{};
    ASSERT_EQ(getrlimit(RLIMIT_FSIZE, &old), 0);
    rlimit small = old;
    // Lowers only the soft limit. The hard limit stays as it was, so the old value can be set
    // again without special rights. With SIGXFSZ ignored, a write past 16 bytes returns an error
    // instead of ending the process.
    small.rlim_cur = 16;
    ASSERT_EQ(setrlimit(RLIMIT_FSIZE, &small), 0);
    // The result is kept in a string and checked after limit and signal handler are back, so that
    // the test's own output is not written under the limit.
    const std::string error = ErrorOf([&] { manager.Export(path); });
    setrlimit(RLIMIT_FSIZE, &old);
    std::signal(SIGXFSZ, previousHandler);

    EXPECT_EQ(error, "Fail to export preset to file.");
    EXPECT_EQ(ReadFile(path), "PresetVersion: 1\nGain\n0.1\n");
    // The default-constructed iterator marks the end of the folder, so this counts its entries.
    // The kept preset is the single one, and a partial new file would make 2.
    EXPECT_EQ(std::distance(std::filesystem::directory_iterator(folder.Path()), {}), 1); // no temporary left

    EXPECT_EQ(ErrorOf([&] { manager.Export(folder / "no/such/folder/out.ql4p"); }), "Fail to export preset to file.");
}

TEST_F(PresetFileManagerTest, JobsShowTheLoadingScreenAndReportFailures)
{
    std::promise<void> release;
    std::shared_future<void> released = release.get_future().share();
    std::vector<int> order;
    host.OnMessageThread([&] {
        manager.RunJob([&] {
            // Holds the first job until the test releases it. The time limit lets the job end by
            // itself should the release never come.
            released.wait_for(std::chrono::seconds(30));
            order.push_back(1);
        });
        // Returns while the first job still runs: the jobs wait for the message thread.
        manager.RunJob([&] {
            order.push_back(2);
            // Stands for a failed export. The exception must not leave the job's thread: its text
            // ends up in parameter 3, and the loading screen still goes away.
            throw std::runtime_error("Fail to export preset to file.");
        });
    });
    // The first job is still held, so the loading screen must be up. This is read before the
    // release, or the jobs could already be over.
    EXPECT_FLOAT_EQ(host.Number(2), 1.f);
    release.set_value();
    manager.WaitForLastJob();
    // The jobs ran one after the other in the order given. Reading the list without a lock is fine
    // here because WaitForLastJob has returned and no job writes to it any more.
    EXPECT_EQ(order, (std::vector<int>{1, 2}));
    EXPECT_FLOAT_EQ(host.Number(2), 0.f);
    // The text of the exception with two blanks in front, as the job runner stores it.
    EXPECT_EQ(host.Text(3), "  Fail to export preset to file.");

    host.OnMessageThread([&] {
        // Clears the earlier message, so the empty text found below shows that a successful job
        // adds none.
        host.registry.SetParamText(3, "", false);
        manager.RunJob([] {});
    });
    manager.WaitForLastJob();
    EXPECT_FLOAT_EQ(host.Number(2), 0.f);
    EXPECT_EQ(host.Text(3), "");

    // Anything thrown still takes the loading screen down.
    host.OnMessageThread([&] { manager.RunJob([] { throw 42; }); });
    manager.WaitForLastJob();
    EXPECT_FLOAT_EQ(host.Number(2), 0.f);
    // An int carries no text, so a fixed message takes its place.
    EXPECT_EQ(host.Text(3), "  Unexpected failure.");
    EXPECT_EQ(host.offThreadAccesses, 0);
}

} // namespace

namespace
{

// A queue of jobs: one refused at its turn is skipped, and a close while one runs drops every
// job queued behind it (each told so) and waits only for the running one, which ends whole.
TEST_F(PresetFileManagerTest, JobsRefusedAtTheirTurnOrQueuedAtTheCloseNeverRun)
{
    std::promise<void> release;
    std::shared_future<void> released = release.get_future().share();
    // Set from inside the job, so the test can wait until that job has really started before it
    // closes the manager.
    std::promise<void> running;
    // Atomic because the callbacks may run on another thread while the test thread reads the
    // counters.
    std::atomic<int> ran{0};
    std::atomic<int> dropped{0};
    std::atomic<bool> firstEnded{false};
    host.OnMessageThread([&] {
        // The second argument is asked when the job's turn comes, and false means that the job is
        // skipped. The third is called in place of a job that will not run.
        manager.RunJob([&] { ++ran; }, [] { return false; }, [&] { ++dropped; });
        manager.RunJob(
            [&] {
                running.set_value();
                released.wait_for(std::chrono::seconds(30));
                firstEnded = true;
            },
            [] { return true; }, [&] { ++dropped; });
        // Queued behind the held job without a condition. Together with the refused job, these 63
        // bring the expected count of dropped jobs to 64.
        for (int i = 0; i < 63; ++i)
            manager.RunJob([&] { ++ran; }, nullptr, [&] { ++dropped; });
    });
    // Closing before this point could find the held job still in the queue and drop it, and the
    // test would then no longer cover a close during a running job.
    ASSERT_EQ(running.get_future().wait_for(std::chrono::seconds(30)), std::future_status::ready)
        << "the job never started";
    EXPECT_EQ(dropped.load(), 1); // the refused one, at its turn
    // The close drops the queue at once, and then waits for the running job alone.
    std::thread closing([&] { manager.Close(); });
    // Close blocks on the running job, so it has a thread of its own, and this one polls until the
    // count reaches 64. The deadline turns a close that drops nothing into a failed check instead
    // of an endless loop.
    const auto until = std::chrono::steady_clock::now() + std::chrono::seconds(30);
    while (dropped.load() < 64 && std::chrono::steady_clock::now() < until)
        std::this_thread::sleep_for(std::chrono::milliseconds(1));
    // The job has not been released yet, so the 63 queued jobs were dropped while it was still
    // running and not after it.
    EXPECT_FALSE(firstEnded.load());
    // Must come before the join: Close waits for the job, and the job waits for this value.
    release.set_value();
    closing.join();
    EXPECT_TRUE(firstEnded.load()) << "the running job was cut";
    EXPECT_EQ(ran.load(), 0) << "a job ran that was refused or queued at the close";
    EXPECT_EQ(dropped.load(), 64);

    // Closed: a job given now is dropped at once.
    host.OnMessageThread([&] { manager.RunJob([&] { ++ran; }, nullptr, [&] { ++dropped; }); });
    // Still 0 after the late job, whose drop callback raises the count from 64 to 65. A caller
    // thus hears about a job that comes too late just as it does about a queued one.
    EXPECT_EQ(ran.load(), 0);
    EXPECT_EQ(dropped.load(), 65);
}

} // namespace
