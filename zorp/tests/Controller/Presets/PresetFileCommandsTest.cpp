// The preset parameters in a preset file: written in one pass, read back as one transaction,
// reset to their defaults.
#include <gtest/gtest.h>

#include <cerrno>
#include <string>
#include <vector>

#include "TestSupport.h"
#include "Controller/Presets/BaltaroPresetFileManager.h"
#include "Controller/Presets/PresetFileCommands.h"
#include "FakePresetHost.h"
#include "platform/AtomicFile.h"

namespace
{

using namespace Tarvel::Baltaro;
using ControllerTest::ReadFile;
using ControllerTest::TempFolder;
using PresetTest::FakePresetHost;

constexpr uint32_t kPreset = ParamFlags::SavedInPreset;

class PresetFileCommandsTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        // Ids 101 to 103 are the preset parameters. The other two must keep their values in each
        // import: 10 is a base parameter despite its flag, and 104 has a different flag.
        host.AddNumber(10, "BASE_Volume", 0.3f, kPreset); // base parameter: never in a preset
        host.AddNumber(101, "Mute", 0.f, kPreset);
        host.AddNumber(102, "Level", 0.5f, kPreset);
        host.AddText(103, "Label", "Mix A", kPreset);
        host.AddNumber(104, "Other", 0.25f, ParamFlags::Exportable);
    }

    // Runs on the registry's thread, as the toolbar calls it; the error's text or "".
    std::string Run(const std::function<void()>& action)
    {
        // The exception is caught inside the call on the message thread and carried out as text.
        // OnMessageThread has to finish before the return, since the lambda writes to this local
        // string.
        std::string error;
        host.OnMessageThread([&] {
            try
            {
                action();
            }
            catch (const std::exception& e)
            {
                error = e.what();
            }
        });
        return error;
    }
    // Writes the text to a file and imports it on the message thread, giving "" when the import
    // succeeds.
    std::string Import(const std::string& content)
    {
        const std::string path = folder.Write("in.preset", content);
        return Run([&] { ImportPresetFile(host, path); });
    }

    FakePresetHost host;
    TempFolder folder;
};

TEST_F(PresetFileCommandsTest, ImportCases)
{
    constexpr const char* kFail = "Fail to import preset from file.";
    struct Case
    {
        const char* what;
        std::string file;
        std::string error;
        float mute, level;
        std::string label;
        size_t writes; // values sent to the unit, restores included
    };
    // A bad value is skipped, while a broken structure undoes the whole import. An unknown name is
    // dropped together with its value line, or the next value would be read as a name.
    const std::vector<Case> cases = {
        {"LF", "PresetVersion: 1\nMute\n1\nLevel\n0.75\nLabel\nMix B\n", "", 1, 0.75f, "Mix B", 3},
        {"CR LF reads as LF", "PresetVersion: 1\r\nMute\r\n1\r\nLevel\r\n0.75\r\nLabel\r\nMix B\r\n", "", 1, 0.75f,
         "Mix B", 3},
        {"unknown and non-preset names keep the pairs aligned",
         "PresetVersion: 1\nNowhere\n0.9\nOther\n0.9\nBASE_Volume\n0.9\nLevel\n0.75\n", "", 0, 0.75f, "Mix A", 1},
        {"leading number taken", "PresetVersion: 1\nLevel\n0.25abc\n", "", 0, 0.25f, "Mix A", 1},
        {"no number, nan, inf, outside 0..1 skipped",
         "PresetVersion: 1\nLevel\nabc\nLevel\nnan\nLevel\ninf\nLevel\n1.5\nLevel\n-0.5\nMute\n1\n", "", 1, 0.5f,
         "Mix A", 1},
        {"ends after a name line", "PresetVersion: 1\nMute\n1\nLevel", "", 1, 0.5f, "Mix A", 1},
        {"no final line feed", "PresetVersion: 1\nLabel\nMix C", "", 0, 0.5f, "Mix C", 1},
        {"empty file", "", "", 0, 0.5f, "Mix A", 0},
        {"CR LF with an empty line restores", "PresetVersion: 1\r\nMute\r\n1\r\nLevel\r\n0.75\r\n\nLabel\r\nX\r\n",
         kFail, 0, 0.5f, "Mix A", 4},
        {"unreadable version", "PresetVersion: one\nMute\n1\n", kFail, 0, 0.5f, "Mix A", 0},
        {"line past the limit restores",
         "PresetVersion: 1\nMute\n1\nLabel\n" + std::string(BaltaroPresetFileManager::kMaxLineSize + 1, 'x') + "\n",
         kFail, 0, 0.5f, "Mix A", 2},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.what);
        FakePresetHost& h = host;
        // The cases run on one host, so each starts from Mute 0, Level 0.5 and Mix A, with an
        // empty send list. Otherwise an import equal to the last one would send nothing.
        h.OnMessageThread([&] {
            h.UpdateParamFromDevice(101, 0.f, "", true);
            h.UpdateParamFromDevice(102, 0.5f, "", true);
            h.UpdateParamFromDevice(103, 0.f, "Mix A", true);
            h.sent.clear();
        });
        EXPECT_EQ(Import(c.file), c.error);
        EXPECT_EQ(host.Number(101), c.mute);
        EXPECT_EQ(host.Number(102), c.level);
        EXPECT_EQ(host.Text(103), c.label);
        EXPECT_EQ(host.Number(104), 0.25f);
        EXPECT_EQ(host.Number(10), 0.3f);
        // Counts restores as well. In the case with the empty line, Mute and Level are sent and
        // then both are sent back, which makes 4. The overlong line comes after Mute alone, which
        // makes 2.
        EXPECT_EQ(host.Sends().size(), c.writes);
    }
    EXPECT_EQ(host.offThreadAccesses, 0);
}

TEST_F(PresetFileCommandsTest, FileTooLargeOrMissingFailsUnchanged)
{
    // Each pair is valid, so only the size can cause the failure. Had any pair been applied, Mute
    // would read 1 instead of 0 below.
    std::string big = "PresetVersion: 1\n";
    while (big.size() <= BaltaroPresetFileManager::kMaxFileSize)
        big += "Mute\n1\n";
    EXPECT_EQ(Import(big), "Fail to import preset from file.");
    EXPECT_EQ(Run([&] { ImportPresetFile(host, folder / "missing"); }), "Fail to import preset from file.");
    EXPECT_EQ(host.Number(101), 0.f);
    EXPECT_TRUE(host.Sends().empty());
}

TEST_F(PresetFileCommandsTest, ExportWritesPresetParametersByIdAndReadsBackUnchanged)
{
    // Id 100 puts this parameter ahead of Mute in the file. One third has no exact decimal form
    // and is written with seven digits, as 0.3333333.
    host.AddNumber(100, "Third", 1.f / 3.f, kPreset | ParamFlags::CascadeUpdate);
    const std::string path = folder / "out.preset";
    EXPECT_EQ(Run([&] { ExportPresetFile(host, path); }), "");
    EXPECT_EQ(ReadFile(path), "PresetVersion: 1\nThird\n0.3333333\nMute\n0\nLevel\n0.5\nLabel\nMix A\n");

    host.OnMessageThread([&] { host.UpdateParamFromDevice(100, 1.f / 3.f, "", true); });
    EXPECT_EQ(Run([&] { ImportPresetFile(host, path); }), "");
    // 0.3333333 is not 1/3: the one value the text cannot hold exactly.
    ASSERT_EQ(host.Sends().size(), 1u);
    // The first import replaces 1/3 by the value of the text 0.3333333. From then on registry and
    // file agree, so the second import sends nothing.
    EXPECT_EQ(host.Sends()[0].id, 100u);

    host.OnMessageThread([&] { host.sent.clear(); });
    EXPECT_EQ(Run([&] { ImportPresetFile(host, path); }), "");
    EXPECT_TRUE(host.Sends().empty());
}

TEST_F(PresetFileCommandsTest, ExportWithoutPresetParametersWritesTheVersionOnly)
{
    FakePresetHost bare;
    bare.AddNumber(104, "Other", 0.25f, ParamFlags::Exportable);
    const std::string path = folder / "bare.preset";
    // Called without the Run helper, which is tied to the host of the fixture and not to this one.
    bare.OnMessageThread([&] { ExportPresetFile(bare, path); });
    EXPECT_EQ(ReadFile(path), "PresetVersion: 1\n");
}

TEST_F(PresetFileCommandsTest, FailedExportWriteKeepsThePreviousFile)
{
    const std::string path = folder.Write("out.preset", "PresetVersion: 1\nMute\n1\n");
    // Simulates a full disk for the atomic write. It is cleared before the second export, so that
    // one fails because of its missing folder and not because of this setting.
    Tarvel::Platform::SetAtomicWriteFaultForTesting(ENOSPC);
    const std::string error = Run([&] { ExportPresetFile(host, path); });
    Tarvel::Platform::SetAtomicWriteFaultForTesting(0);
    EXPECT_EQ(error, "Fail to export preset to file.");
    EXPECT_EQ(ReadFile(path), "PresetVersion: 1\nMute\n1\n");
    EXPECT_EQ(Run([&] { ExportPresetFile(host, folder / "no/such/folder/out.preset"); }),
              "Fail to export preset to file.");
}

TEST_F(PresetFileCommandsTest, ResetSetsDefaultsAndRestoreFollowsTheRegistry)
{
    host.OnMessageThread([&] {
        ParamMap& params = host.registry.deviceParams;
        params[101].defaultNormValue = 1.f;
        params[102].defaultNormValue = 0.5f; // already there: not sent
        // Eight bytes are the seven letters of Default and the terminating zero.
        params[103].defaultValue.SetBytes("Default", 8);
        params[104].defaultNormValue = 1.f; // not a preset parameter
        ResetPresetParameters(host);
    });
    EXPECT_EQ(host.Number(101), 1.f);
    EXPECT_EQ(host.Text(103), "Default");
    EXPECT_EQ(host.Number(104), 0.25f);
    const auto sends = host.Sends();
    // Only 101 and 103 go out: 102 already has its default, and 104 differs from its default but
    // lacks the preset flag. They are sent in ascending order of id.
    ASSERT_EQ(sends.size(), 2u);
    EXPECT_EQ(sends[0].id, 101u);
    EXPECT_EQ(sends[1].text, "Default");
}

} // namespace
