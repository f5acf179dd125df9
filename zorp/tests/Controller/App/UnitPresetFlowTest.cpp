// The whole-unit preset through a host of its own: the preset buttons and what they refuse,
// the pair of files a save writes, and a side file that is not the unit's or not the preset's.
#include "Controller/App/UnitPresetFlow.h"
#include "OpenUnitForTests.h"

#include "Controller/App/IParameterRouting.h"
#include "Controller/App/MessageThreadCalls.h"
#include "Controller/App/OpenUnit.h"
#include "Controller/CommandLine/UnitWriteTally.h"
#include "DevicelessStateController.h"

#include <atomic>
#include <chrono>
#include <filesystem>
#include <functional>
#include <memory>
#include <stdexcept>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include <sys/stat.h>

#include "Controller/Presets/BaltaroPresetFileManager.h"
#include "FakePresetHost.h"
#include "NullView.h"
#include "TestSupport.h"

namespace Tarvel::Baltaro
{
namespace
{

using ControllerTest::ReadFile;
using ControllerTest::TempFolder;
using PresetTest::FakePresetHost;

constexpr BaltaroPresetFileManager::Timings kFast{std::chrono::milliseconds(0), std::chrono::milliseconds(0)};
constexpr uint32_t kGain = 120;
constexpr uint32_t kUnitPresetName = 20;
constexpr uint32_t kUnitPresetModified = 21;

// A window whose chooser answers what the test says.
class ChooserView : public ControllerTest::NullView
{
public:
    std::string ChoosePresetFile(const std::string&, const std::string&, bool) override { return chosen; }
    void ShowFailure(const std::string&, const std::string& text) override { failures.push_back(text); }

    std::string chosen;
    std::vector<std::string> failures;
};

// The extras of a unit: names written to and taken from the side file.
class Names : public IUnitPresetExtras
{
public:
    std::string SaveUnitPresetExtras(const std::string&) override { return saved; }
    std::string LoadUnitPresetExtras(const std::string&, const std::string& text) override
    {
        loaded.push_back(text);
        return std::string();
    }
    std::string CheckUnitPresetExtras(const std::string&, const std::string&) override { return refusal; }

    std::string saved;
    std::string refusal;
    std::vector<std::string> loaded;
};

// The test's thread stands in for the message thread where the flow asks for it; what the
// flow posts runs on the preset host's own message thread, which owns the registry.
// The open unit's state controller: it is there, and writes nothing.
class IdleUnit : public StateTest::DevicelessStateController
{
public:
    IdleUnit()
        : DevicelessStateController(nullptr, nullptr)
    {
    }
    bool SetStateParam(uint32_t, float, const std::string&) override { return false; }
};

class PresetHost : public IUnitPresetHost, public IMessageThreadCalls, public IUnitLeftNotice
{
public:
    explicit PresetHost(FakePresetHost& presets)
        : m_presets(presets)
        , files(&presets, kFast)
    {
        files.SetExtension("ql4p");
    }

    bool IsClosing() const override { return closing; }
    void CallInGuiThread(std::function<void()> fn) override { m_presets.OnMessageThread(fn); }
    bool CallInGuiThreadAndWait(std::function<void()> fn) override
    {
        if (closing)
            return false;
        m_presets.OnMessageThread(fn);
        return true;
    }
    void PostToGuiThread(std::function<void()> fn) override { m_presets.OnMessageThread(fn); }
    IBaltaroView* GetView() const override { return view; }
    bool SayIfUnitLeft(const USB::UniqueDeviceIdentifier&, const std::string&) override { return unitLeft; }

private:
    FakePresetHost& m_presets;

public:
    // The import's mark is the fake preset host's, which its sender clears at the end marker.
    class Marking : public IParameterRouting
    {
    public:
        explicit Marking(FakePresetHost& presets)
            : m_presets(presets)
        {
        }
        ParameterSet& Registry() override { return m_presets.registry; }
        void SetParamAndSend(uint32_t, float, bool) override {}
        void SetParamAndSend(uint32_t, const std::string&, bool) override {}
        void BeginGesture(uint32_t) override {}
        void EndGesture(uint32_t) override {}
        void BeginImport() override { m_presets.suspended.store(1); }
        void EndImport() override { m_presets.suspended.store(0); }
        bool IsImportUnderWay() const override { return m_presets.suspended.load() != 0; }
        std::shared_ptr<UnitWriteTally> OpenWriteTally(std::string subject, bool preset) override
        {
            return std::make_shared<UnitWriteTally>(std::move(subject), preset);
        }
        void CloseWriteTally(const std::shared_ptr<UnitWriteTally>&) override {}

    private:
        FakePresetHost& m_presets;
    } routing{m_presets};

public:
    BaltaroPresetFileManager files;
    IBaltaroView* view = nullptr;
    bool unitLeft = false;
    std::atomic<bool> closing{false};
};

class UnitPresetFlowTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        presets.AddBaseParams();
        presets.AddText(kUnitPresetName, "BASE_Unit Preset Name", "UNIT PRESET", 0);
        presets.AddNumber(kUnitPresetModified, "BASE_Unit Preset Modified", 0.f, 0);
        presets.AddNumber(kGain, "Gain", 0.5f);
        presets.registry.RebuildNameIndex();
        host.view = &view;
        USB::UniqueDeviceIdentifier unit;
        unit.serial = "QL4X000001";
        OpenUnitForTests::SetIdentifier(openUnit, unit);
        OpenUnitForTests::ReplaceStateController(openUnit, std::make_shared<IdleUnit>());
        flow.SetExtras(names);
    }

    // What the registry says of the whole-unit preset: its name and whether it is modified.
    std::string Shown() { return presets.Text(kUnitPresetName); }
    float Modified() { return presets.Number(kUnitPresetModified); }

    FakePresetHost presets;
    PresetHost host{presets};
    ChooserView view;
    std::shared_ptr<Names> names = std::make_shared<Names>();
    OpenUnit openUnit;
    UnitPresetFlow flow{host, presets.registry, openUnit, host, host.files, host.routing, host};
    TempFolder folder;
};

TEST_F(UnitPresetFlowTest, TheSaveButtonWritesThePairWithTheModelsExtension)
{
    names->saved = R"({"names": ["Vocal"]})";
    view.chosen = folder / "studio";
    flow.RunButton(false);
    host.files.WaitForLastJob();
    const std::string preset = folder / "studio.ql4p";
    EXPECT_NE(ReadFile(preset).find("Gain\n0.5\n"), std::string::npos) << ReadFile(preset);
    // The side file carries the names and the token of the preset it was written with.
    const std::string side = ReadFile(folder / "studio.names.json");
    EXPECT_NE(side.find("Vocal"), std::string::npos) << side;
    EXPECT_NE(side.find("preset_sha256"), std::string::npos) << side;
    EXPECT_EQ(Shown(), "studio");
    EXPECT_EQ(flow.GetPath(), preset);
    EXPECT_TRUE(view.failures.empty());
}

TEST_F(UnitPresetFlowTest, TheButtonsDoNothingWithoutAUnitAFileOrWhenTheUnitLeft)
{
    struct Case
    {
        const char* what;
        std::function<void()> arrange;
    };
    const std::vector<Case> cases = {
        {"no window", [&] { host.view = nullptr; }},
        {"no state controller", [&] { OpenUnitForTests::ReplaceStateController(openUnit, nullptr); }},
        {"no preset format", [&] { host.files.SetExtension(std::string()); }},
        {"the chooser cancelled", [&] { view.chosen.clear(); }},
        {"the unit left meanwhile", [&] { host.unitLeft = true; }},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.what);
        host.view = &view;
        OpenUnitForTests::ReplaceStateController(openUnit, std::make_shared<IdleUnit>());
        host.files.SetExtension("ql4p");
        host.unitLeft = false;
        view.chosen = folder / "studio.ql4p";
        c.arrange();
        for (const bool load : {false, true})
        {
            flow.RunButton(load);
            host.files.WaitForLastJob();
            EXPECT_EQ(presets.suspended.load(), 0) << "a load held the unit's reports back";
        }
        EXPECT_FALSE(std::filesystem::exists(folder / "studio.ql4p"));
        EXPECT_EQ(Shown(), "UNIT PRESET");
    }
}

// A load whose job the preset files drop (they have closed: the program is quitting) ends the
// import it began: the unit's reports are not held back for good.
TEST_F(UnitPresetFlowTest, ALoadWhoseJobIsDroppedEndsItsImport)
{
    view.chosen = folder / "studio.ql4p";
    host.files.Close();
    flow.RunButton(true);
    EXPECT_EQ(presets.suspended.load(), 0) << "a dropped load held the unit's reports back";
    EXPECT_EQ(Shown(), "UNIT PRESET");
}

TEST_F(UnitPresetFlowTest, ASaveWhileTheProgramClosesWritesNothing)
{
    host.closing = true;
    try
    {
        flow.Export(folder / "studio.ql4p");
        ADD_FAILURE() << "the save went on";
    }
    catch (const PresetExportError& error)
    {
        EXPECT_EQ(error.Reason(), "the program is closing");
    }
    EXPECT_FALSE(std::filesystem::exists(folder / "studio.ql4p"));
    EXPECT_FALSE(std::filesystem::exists(folder / "studio.names.json"));
}

TEST_F(UnitPresetFlowTest, AnotherModelsSideFileRefusesTheLoadBeforeAnythingIsApplied)
{
    names->saved = R"({"names": ["Vocal"]})";
    const std::string path = folder / "studio.ql4p";
    flow.Export(path);
    presets.OnMessageThread([&] { presets.registry.SetParamValue(kGain, 0.9f, false); });
    names->refusal = "the names are a QL2's";
    presets.suspended.store(1); // as the load button holds the reports back
    EXPECT_THROW(flow.Import(path), UnitPresetRefused);
    EXPECT_EQ(presets.suspended.load(), 0);
    EXPECT_FLOAT_EQ(presets.Number(kGain), 0.9f);
    EXPECT_TRUE(names->loaded.empty());
}

TEST_F(UnitPresetFlowTest, ASideFileOfAnotherPresetLoadsTheValuesAndNotTheNames)
{
    names->saved = R"({"names": ["Vocal"]})";
    const std::string path = folder / "studio.ql4p";
    flow.Export(path);
    // The preset file changed after its side file was written (a save cut short beside it).
    folder.Write("studio.ql4p", "PresetVersion: 1\nGain\n0.25\n");
    presets.suspended.store(1);
    const std::string note = flow.Import(path);
    EXPECT_NE(note.find("belongs to another preset"), std::string::npos) << note;
    EXPECT_FLOAT_EQ(presets.Number(kGain), 0.25f);
    EXPECT_TRUE(names->loaded.empty());

    // The pair as saved: the names come back with the values.
    flow.Export(path);
    presets.suspended.store(1);
    EXPECT_EQ(flow.Import(path), "");
    ASSERT_EQ(names->loaded.size(), 1u);
    EXPECT_NE(names->loaded.front().find("Vocal"), std::string::npos);
}

// A side file that is there but is no file of names (a FIFO, a link to /dev/zero, a folder) is
// said; the values load all the same, and a preset without one loads in silence.
TEST_F(UnitPresetFlowTest, ASideFileThatIsNoFileIsSaid)
{
    const std::string path = folder / "studio.ql4p";
    const std::string side = UnitPresetSideFilePath(path);
    const struct
    {
        const char* label;
        std::function<void()> make;
        bool said;
    } cases[] = {
        {"none", [] {}, false},
        {"a FIFO", [&] { ASSERT_EQ(::mkfifo(side.c_str(), 0600), 0); }, true},
        {"a link to /dev/zero", [&] { std::filesystem::create_symlink("/dev/zero", side); }, true},
        {"a folder", [&] { std::filesystem::create_directory(side); }, true},
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE(c.label);
        flow.Export(path);
        std::filesystem::remove_all(side);
        c.make();
        presets.suspended.store(1);
        const std::string note = flow.Import(path);
        EXPECT_EQ(note, c.said ? "the channel names could not be restored: " + side + " is not a regular file" : "");
        EXPECT_TRUE(names->loaded.empty());
        std::filesystem::remove_all(side);
    }
}

TEST_F(UnitPresetFlowTest, OnlyAShownPresetIsMarkedModified)
{
    flow.MarkModified();
    EXPECT_EQ(Modified(), 0.f);
    presets.OnMessageThread([&] { flow.Show(folder / "studio.ql4p"); });
    presets.OnMessageThread([&] { flow.MarkModified(); });
    EXPECT_EQ(Modified(), 1.f);
    EXPECT_EQ(Shown(), "studio");
}

} // namespace
} // namespace Tarvel::Baltaro
