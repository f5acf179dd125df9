// A command of the command line, carried out over rooms of its own: which unit it is for,
// when it is left to the command line, and what it refuses before anything is written.
#include "Controller/App/IParameterRouting.h"
#include "Controller/App/UnitCommandRunner.h"

#include <chrono>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <future>
#include <memory>
#include <optional>
#include <stdexcept>
#include <string>
#include <utility>
#include <vector>

#include <unistd.h>

#include <gtest/gtest.h>
#include <juce_events/juce_events.h>

#include "Controller/ParameterSet.h"

namespace Tarvel::Baltaro
{
namespace
{

// The limits here decide the cases further down: Level runs from -60 to 6, so "6" is the top of
// the range and "7" lies outside it, while Mute has the two items a toggle needs. The tests look
// ids up by name, since the map gives none as a number.
constexpr const char* kMap = R"(<rootnode><internal>
<param name="IsInit" valtype="value" send-to-device="0" paramid="next"/>
<param name="Mute" valtype="value" paramid="next"><item text="Off"/><item text="On"/></param>
<param name="Level" valtype="level" unit="dB" mapping-min="-60" mapping-max="6" paramid="next"/>
</internal></rootnode>
)";

// Both fields come from the serial, so "QL4X000001" gives the uid "uid-QL4X000001" on each call. A
// test can therefore rebuild the connected units and still have one of them match the open one.
USB::UniqueDeviceIdentifier Connected(const std::string& serial)
{
    USB::UniqueDeviceIdentifier unit;
    unit.uid = "uid-" + serial;
    unit.serial = serial;
    return unit;
}

// The test's thread is the message thread. The registry holds the small map, the unit read.
// One object is every room but the routing.
class CommandHost : public IUnitCommandHost,
                    public IUnitCommandUnits,
                    public IUnitCommandHold,
                    public IUnitCommandSwitches,
                    public IUnitCommandPreset
{
public:
    CommandHost()
    {
        // One file a process: ctest runs the suite's tests side by side, each removing its own.
        const std::filesystem::path map =
            std::filesystem::temp_directory_path() / ("qc-unit-command-map-" + std::to_string(::getpid()) + ".xml");
        // The stream is a temporary: it is flushed and closed at the end of this statement, before
        // the load below reads the file.
        std::ofstream(map) << kMap;
        // The result is kept for SetUp to check, because a gtest ASSERT cannot be used in a
        // constructor.
        loaded = registry.LoadDeviceParamFile(map.string());
        std::filesystem::remove(map);
        if (loaded)
            registry.deviceParams[registry.GetParamByName("IsInit").id].value.SetNumber(1.f); // the unit was read
    }

    const std::vector<USB::UniqueDeviceIdentifier>& GetConnectedDevices() const override { return units; }
    // Independent of the list of connected units, so a test can open one unit and connect another.
    USB::UniqueDeviceIdentifier GetCurrentDeviceIdentifier() const override { return open; }
    std::string GetModelName(const USB::UniqueDeviceIdentifier&) const override { return "QL4"; }
    bool ServesUnitCommands() const override { return true; }
    bool IsCommandLineSession() const override { return commandLine; }
    bool IsClosing() const override { return false; }
    IBaltaroView* GetView() const override { return nullptr; }
    // Refuses at once by both ways a caller may listen: the callback runs before the return, and
    // the future is ready when handed back. An empty callback must be skipped, as calling it would
    // throw.
    std::future<bool> Request(const USB::UniqueDeviceIdentifier&, std::chrono::steady_clock::time_point,
                              std::function<void(bool)> answered) override
    {
        std::promise<bool> refused;
        refused.set_value(false);
        if (answered)
            answered(false);
        return refused.get_future();
    }
    std::string UnitHeldFromCommands(const USB::UniqueDeviceIdentifier&) const override { return std::string(); }
    bool HasStateController() const override { return true; }
    bool CanWriteParam(uint32_t) const override { return true; }
    bool IsUpdatingFirmware() const override { return false; }
    // Runs none of the three callbacks. The throw makes a command that strays into a preset job
    // fail its test instead of passing unnoticed.
    void RunPresetJob(std::function<void()>, std::function<bool()>, std::function<void()>) override
    {
        throw std::logic_error("no preset job in this test");
    }
    void Export(const std::string&) override {}
    std::string Import(const std::string&) override { return std::string(); }

    // Runs the command; the answer it gave (none: it gave none, or more than one).
    std::optional<UnitCommandAnswer> Run(UnitCommand command)
    {
        // A list and not a single value, so that a second answer is counted instead of overwriting
        // the first.
        std::vector<UnitCommandAnswer> answers;
        // The callback holds a reference to the local list, so it must not be called after Run
        // returns. The count is read straight away: an answer has to come within this call.
        RunUnitCommand(UnitCommandRooms{*this, *this, *this, *this, *this, routing}, command,
                       [&](UnitCommandAnswer answer) { answers.push_back(std::move(answer)); });
        if (answers.size() != 1)
            return std::nullopt;
        return answers.front();
    }

    bool loaded = false;
    ParameterSet registry;
    // By default the one connected unit is also the open one, so a test that changes neither has
    // its command served.
    std::vector<USB::UniqueDeviceIdentifier> units{Connected("QL4X000001")};
    USB::UniqueDeviceIdentifier open = Connected("QL4X000001");
    bool commandLine = true;
    std::vector<std::pair<uint32_t, float>> sent;

    // The way of the values: what is set is recorded as sent.
    class Recording : public IParameterRouting
    {
    public:
        // Only stores the reference, which is why the host may pass itself while it is still being
        // built. The reference stays with that host, so a copied host would record into the first
        // one.
        explicit Recording(CommandHost& host)
            : m_host(host)
        {
        }
        ParameterSet& Registry() override { return m_host.registry; }
        // The value goes into the list and not into the registry: after a recorded set, the
        // registry still holds what the test put there.
        void SetParamAndSend(uint32_t id, float value, bool) override { m_host.sent.emplace_back(id, value); }
        // Text values leave no trace in the list of what was sent.
        void SetParamAndSend(uint32_t, const std::string&, bool) override {}
        void BeginGesture(uint32_t) override {}
        void EndGesture(uint32_t) override {}
        void BeginImport() override {}
        void EndImport() override {}
        bool IsImportUnderWay() const override { return false; }
        std::shared_ptr<UnitWriteTally> OpenWriteTally(std::string subject, bool preset) override
        {
            return std::make_shared<UnitWriteTally>(std::move(subject), preset);
        }
        void CloseWriteTally(const std::shared_ptr<UnitWriteTally>&) override {}

    private:
        CommandHost& m_host;
    } routing{*this};
};

// The serial is left unset; a test that names a unit fills it in afterwards.
UnitCommand Command(UnitAction action, const std::string& name = std::string(),
                    const std::string& value = std::string())
{
    UnitCommand command;
    command.action = action;
    command.name = name;
    command.value = value;
    return command;
}

class UnitCommandRunnerTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        // Creates JUCE's message manager on first use, which makes the calling thread the message
        // thread.
        juce::MessageManager::getInstance();
        // A fatal failure here keeps the test body from running over an empty registry.
        ASSERT_TRUE(host.loaded);
    }
    CommandHost host;
};

TEST_F(UnitCommandRunnerTest, TheUnitIsTheOneNamedOrTheOnlyOne)
{
    struct Case
    {
        const char* what;
        std::vector<std::string> connected;
        std::string serial;
        int code;
        std::vector<std::string> lines;
    };
    const std::vector<Case> cases = {
        {"none connected", {}, "", UnitCommandCode::NoUnit, {}},
        {"the serial names none", {"QL4X000001"}, "QL4X000009", UnitCommandCode::NoUnit, {}},
        {"several, none named", {"QL4X000001", "QL4X000002"}, "", UnitCommandCode::AmbiguousUnit, {}},
        {"several, the open one named",
         {"QL4X000002", "QL4X000001"},
         "QL4X000001",
         UnitCommandCode::Success,
         {"Mute=Off"}},
        {"the only one", {"QL4X000001"}, "", UnitCommandCode::Success, {"Mute=Off"}},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.what);
        // The host is shared by all the cases of the loop, so the units of the case before must
        // go.
        host.units.clear();
        for (const std::string& serial : c.connected)
            host.units.push_back(Connected(serial));
        UnitCommand get = Command(UnitAction::Get, "Mute");
        get.serial = c.serial;
        const auto answer = host.Run(get);
        ASSERT_TRUE(answer.has_value());
        // Holds for the refusals too: no unit and an ambiguous unit are answered here, not left to
        // the command line.
        EXPECT_TRUE(answer->served);
        EXPECT_EQ(answer->result.code, c.code) << answer->result.error;
        EXPECT_EQ(answer->result.lines, c.lines);
    }
}

TEST_F(UnitCommandRunnerTest, ListNamesEveryUnitConnected)
{
    host.units = {Connected("QL4X000001"), Connected("QL4X000002")};
    const auto answer = host.Run(Command(UnitAction::List));
    ASSERT_TRUE(answer.has_value());
    EXPECT_EQ(answer->result.code, UnitCommandCode::Success);
    // Each line is the model, a space and the serial, in the order of connection. The second unit
    // is listed though it is not the open one.
    EXPECT_EQ(answer->result.lines, (std::vector<std::string>{"QL4 QL4X000001", "QL4 QL4X000002"}));
}

TEST_F(UnitCommandRunnerTest, AUnitNotOpenHereIsLeftToTheCommandLine)
{
    // QL4X000001 stays the only unit connected, so the command finds its unit, but that is not the
    // one open here.
    host.open = Connected("QL4X000002");
    const auto answer = host.Run(Command(UnitAction::Get, "Mute"));
    ASSERT_TRUE(answer.has_value());
    EXPECT_FALSE(answer->served);
    EXPECT_TRUE(host.sent.empty());
}

TEST_F(UnitCommandRunnerTest, SetAndToggleWriteTheValueAndRefuseWhatDoesNotFit)
{
    const uint32_t mute = host.registry.GetParamByName("Mute").id;
    const uint32_t level = host.registry.GetParamByName("Level").id;
    // The values expected are the ones sent, not the ones typed: Level "6" is sent as (6 + 60) /
    // 66 = 1, and "on" finds the item "On" despite the lower case.
    struct Case
    {
        UnitCommand command;
        int code;
        std::vector<std::pair<uint32_t, float>> sent;
    };
    const std::vector<Case> cases = {
        {Command(UnitAction::Set, "Mute", "on"), UnitCommandCode::Success, {{mute, 1.f}}},
        {Command(UnitAction::Toggle, "Mute"), UnitCommandCode::Success, {{mute, 1.f}}},
        {Command(UnitAction::Set, "Level", "6"), UnitCommandCode::Success, {{level, 1.f}}},
        {Command(UnitAction::Set, "Mute", "Maybe"), UnitCommandCode::BadValue, {}},
        {Command(UnitAction::Set, "Level", "7"), UnitCommandCode::BadValue, {}},
        {Command(UnitAction::Toggle, "Level"), UnitCommandCode::BadValue, {}},
        {Command(UnitAction::Get, "Mutes"), UnitCommandCode::UnknownName, {}},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.command.name + " " + c.command.value);
        host.sent.clear();
        // Mute starts from Off in each case, so the toggle must send 1 whatever ran before it.
        host.registry.deviceParams[mute].value.SetNumber(0.f);
        const auto answer = host.Run(c.command);
        ASSERT_TRUE(answer.has_value());
        EXPECT_TRUE(answer->served);
        EXPECT_EQ(answer->result.code, c.code) << answer->result.error;
        // Compares the whole list: a refused command must have sent nothing, and a successful one
        // exactly one value.
        EXPECT_EQ(host.sent, c.sent);
    }
}

} // namespace
} // namespace Tarvel::Baltaro
