// The command line's commands: what the arguments read as, and the command's way through the
// message server (the command line's own client against the server and its request handler)
// to a controller stand-in and back.
#include "Controller/CommandLine/UnitCommand.h"
#include "Controller/CommandLine/UnitCommandClient.h"
#include "Controller/App/UnitCommandRunner.h"
#include "Controller/CommandLine/IpcRequestHandler.h"
#include "Controller/IPC/NamedPipeServer.h"
#include "Controller/USBParameter.h"
#include "IpcTestSupport.h"

#include <gtest/gtest.h>

#include <limits>

#include <atomic>
#include <filesystem>
#include <functional>
#include <future>

using namespace Tarvel;
using namespace Tarvel::Baltaro;

namespace
{

// A row that must be refused lists UnitAction::List and empty strings only to fill the struct. The
// loop leaves such a row once it has seen an error text, so those fields are never compared.
TEST(UnitCommandLine, ArgumentsReadAsOneCommand)
{
    struct Case
    {
        std::vector<std::string> arguments;
        bool good;
        UnitAction action;
        std::string name, value, serial;
    };
    // The split is at the first "=", so "Mixer 1 Channel 0 Level=-6=x" gives the value "-6=x" and
    // "Name=" gives an empty value, which is allowed. An empty name is not, as "=1" and the empty
    // argument after "--get" show. "--serial" may stand before or after the command, but only once
    // and only beside a command.
    const Case cases[] = {
        {{"--list"}, true, UnitAction::List, "", "", ""},
        {{"--serial", "QL4X1", "--list-params"}, true, UnitAction::ListParams, "", "", "QL4X1"},
        {{"--get", "MainMixBusLevel", "--serial", "S"}, true, UnitAction::Get, "MainMixBusLevel", "", "S"},
        // The value keeps whatever follows the first "=".
        {{"--set", "Mixer 1 Channel 0 Level=-6=x"}, true, UnitAction::Set, "Mixer 1 Channel 0 Level", "-6=x", ""},
        {{"--set", "Name="}, true, UnitAction::Set, "Name", "", ""},
        {{"--toggle", "MainMixChanMute_0"}, true, UnitAction::Toggle, "MainMixChanMute_0", "", ""},
        {{"--set", "=1"}, false, UnitAction::List, "", "", ""},
        {{"--set", "NoValue"}, false, UnitAction::List, "", "", ""},
        {{"--get"}, false, UnitAction::List, "", "", ""},
        {{"--get", ""}, false, UnitAction::List, "", "", ""},
        {{"--list", "--get", "X"}, false, UnitAction::List, "", "", ""},
        {{"--list", "--serial"}, false, UnitAction::List, "", "", ""},
        {{"--list", "--serial", "A", "--serial", "B"}, false, UnitAction::List, "", "", ""},
        {{"--list", "extra"}, false, UnitAction::List, "", "", ""},
        {{"--serial", "A"}, false, UnitAction::List, "", "", ""},
    };
    for (const Case& entry : cases)
    {
        // The second word is added only when there is one, as rows such as {"--list"} have no
        // arguments[1].
        SCOPED_TRACE(entry.arguments.front() + (entry.arguments.size() > 1 ? " " + entry.arguments[1] : ""));
        UnitCommand command;
        std::string error;
        // The parser's result is asserted, not just expected: the fields below mean nothing when a
        // row was read the wrong way round.
        ASSERT_EQ(ParseUnitCommandLine(entry.arguments, command, error), entry.good) << error;
        if (!entry.good)
        {
            EXPECT_FALSE(error.empty());
            continue;
        }
        EXPECT_EQ(command.action, entry.action);
        EXPECT_EQ(command.name, entry.name);
        EXPECT_EQ(command.value, entry.value);
        EXPECT_EQ(command.serial, entry.serial);
    }
    // Only the commands make a command line: "--serial" alone opens the window on that unit.
    EXPECT_FALSE(IsUnitCommandLine({"--serial", "QL4X1"}));
    EXPECT_FALSE(IsUnitCommandLine({"--settings"}));
    // One command among the arguments is enough, whatever stands before it.
    EXPECT_TRUE(IsUnitCommandLine({"--settings", "--toggle", "X"}));

    // A relative preset file is the working folder's, as the console has another.
    UnitCommand command;
    std::string error;
    // The path is also normalised: "sub/.." drops out, so the expected file is studio.ql4p
    // directly in the current folder. The test creates no folder named sub.
    ASSERT_TRUE(ParseUnitCommandLine({"--preset-save", "sub/../studio.ql4p"}, command, error));
    EXPECT_EQ(command.file, (std::filesystem::current_path() / "studio.ql4p").string());
}

// Several parameters make several commands of one kind; "+=" and "-=" are steps; --json asks
// for JSON, and the list of parameters then comes with details. Each reaches the server as
// it was read.
TEST(UnitCommandLine, SeveralParametersStepsAndJson)
{
    // The first... fields and relative describe commands.front() only. Later commands are checked
    // by their number and by the trip through JSON below.
    struct Case
    {
        std::vector<std::string> arguments;
        bool good;
        size_t commands;
        bool json;
        std::string firstName, firstValue;
        bool relative;
    };
    // A step carries its sign in the value: "Level+=3" gives "3", "Level-=3" gives "-3", and
    // "Level-=-2.5" turns the minus round to "2.5". "--set" and "--toggle" may be mixed, since
    // both change parameters, but "--get" joins with neither. "--json" alone is refused because it
    // names no command.
    const Case cases[] = {
        {{"--get", "A", "--get", "B", "--serial", "S"}, true, 2, false, "A", "", false},
        {{"--set", "Level+=3"}, true, 1, false, "Level", "3", true},
        {{"--set", "Level-=3"}, true, 1, false, "Level", "-3", true},
        {{"--set", "Level-=-2.5", "--set", "Mute=On"}, true, 2, false, "Level", "2.5", true},
        {{"--json", "--list-params"}, true, 1, true, "", "", false},
        // Words that are not UTF-8 reach the console as the same bytes.
        {{"--get", "A\xe9", "--serial", "QL4X\xe9"}, true, 1, false, "A\xe9", "", false},
        {{"--preset-load", "/tmp/\xff\xfe.ql4p"}, true, 1, false, "", "", false},
        {{"--toggle", "A", "--toggle", "B"}, true, 2, false, "A", "", false},
        {{"--toggle", "A", "--set", "B=1", "--toggle", "C"}, true, 3, false, "A", "", false},
        {{"--get", "A", "--set", "B=1"}, false, 0, false, "", "", false},
        {{"--toggle", "A", "--get", "B"}, false, 0, false, "", "", false},
        {{"--list", "--list"}, false, 0, false, "", "", false},
        {{"--json"}, false, 0, false, "", "", false},
    };
    for (const Case& entry : cases)
    {
        std::string line;
        for (const std::string& argument : entry.arguments)
            line += argument + " ";
        SCOPED_TRACE(line);
        std::vector<UnitCommand> commands;
        bool json = false;
        std::string error;
        ASSERT_EQ(ParseUnitCommandLine(entry.arguments, commands, json, error), entry.good) << error;
        if (!entry.good)
            continue;
        ASSERT_EQ(commands.size(), entry.commands);
        EXPECT_EQ(json, entry.json);
        EXPECT_EQ(commands.front().name, entry.firstName);
        EXPECT_EQ(commands.front().value, entry.firstValue);
        EXPECT_EQ(commands.front().relative, entry.relative);
        // One expected field serves both json and details, because the only good row with "--json"
        // is the one with "--list-params".
        EXPECT_EQ(commands.front().details, entry.json);
        // Each command is written as JSON and read again, which must give the same fields. The
        // rows with \xe9 and \xff\xfe test this hardest, as those bytes are not valid UTF-8 and
        // must still come back unchanged.
        for (const UnitCommand& command : commands)
        {
            UnitCommand back;
            ASSERT_TRUE(ParseUnitCommandJson(ToUnitCommandJson(command, 1), back));
            EXPECT_EQ(back.name, command.name);
            EXPECT_EQ(back.value, command.value);
            EXPECT_EQ(back.relative, command.relative);
            EXPECT_EQ(back.details, command.details);
            EXPECT_EQ(back.serial, command.serial);
            EXPECT_EQ(back.file, command.file);
        }
    }
}

TEST(UnitCommandLine, ValuesFitTheParameter)
{
    // The level is the continuous case: a number from -60 to 6, with no list of items. The
    // mapping's bounds are what refuse "-61" and "6.5".
    USBParameter level;
    level.internal = true;
    level.valueType = ParamValueType::Level;
    level.mapping.min = -60.f;
    level.mapping.max = 6.f;
    // The items here are words, so a bare number can only be a position: "1" reads as "On", and
    // "2" is refused because the positions end at 1.
    USBParameter mute;
    mute.internal = true;
    mute.discrete = true;
    mute.valueType = ParamValueType::Bitfield;
    mute.items = {"Off", "On"};
    // A list whose items are numbers: a bare number is a value, never a position.
    USBParameter bufferSize;
    bufferSize.internal = true;
    bufferSize.discrete = true;
    bufferSize.valueType = ParamValueType::Bitfield;
    bufferSize.items = {"8", "16", "32", "64", "128", "256", "512", "1024", "2048"};
    // The copy takes over every setting of bufferSize, so only the items need replacing.
    USBParameter rate = bufferSize;
    rate.items = {"44100", "48000", "88200", "96000", "176400", "192000"};

    struct Case
    {
        // Points at one of the parameters above, which live as long as the table does.
        const USBParameter* param;
        std::string text;
        bool good;
        std::string shown; // the value read back
    };
    // Positions count from zero and need a "#" when the items are numbers: "#3" is the fourth
    // buffer size, 64, while a bare "3" is refused as no item has that value. "#9" is past the
    // nine items, whose last position is 8. "64.0" matches 64 as a number, but "44" does not match
    // 44100 by its beginning. For the level, "6.004" is taken and shows as "6".
    const Case cases[] = {
        {&level, "-6", true, "-6"},      {&level, "6", true, "6"},          {&level, "-60", true, "-60"},
        {&level, "6.004", true, "6"},    {&level, "6.5", false, ""},        {&level, "-61", false, ""},
        {&level, "loud", false, ""},     {&level, "-6dB", false, ""},       {&level, "nan", false, ""},
        {&level, "", false, ""},         {&mute, "on", true, "On"},         {&mute, "OFF", true, "Off"},
        {&mute, "1", true, "On"},        {&mute, "2", false, ""},           {&mute, "0.5", false, ""},
        {&mute, "Maybe", false, ""},     {&mute, "#1", true, "On"},         {&mute, "#0", true, "Off"},
        {&mute, "#2", false, ""},        {&mute, "-1", false, ""},          {&mute, "+1", false, ""},
        {&bufferSize, "64", true, "64"}, {&bufferSize, "64.0", true, "64"}, {&bufferSize, "3", false, ""},
        {&bufferSize, "#3", true, "64"}, {&bufferSize, "#9", false, ""},    {&bufferSize, "#", false, ""},
        {&bufferSize, "# 3", false, ""}, {&bufferSize, "#3.0", false, ""},  {&bufferSize, "0", false, ""},
        {&rate, "5", false, ""},         {&rate, "48000", true, "48000"},   {&rate, "#5", true, "192000"},
        {&rate, "44", false, ""},
    };
    for (const Case& entry : cases)
    {
        SCOPED_TRACE(entry.text);
        float normalised = -1.f;
        ASSERT_EQ(ParseUnitCommandValue(*entry.param, entry.text, normalised), entry.good);
        if (!entry.good)
            continue;
        // The value is set on a copy, since several rows share one parameter. Formatting it again
        // checks the whole way from text to normalised number and back to text.
        USBParameter read = *entry.param;
        read.value.SetNumber(normalised);
        EXPECT_EQ(FormatUnitCommandValue(read), entry.shown);
    }
}

// A controller stand-in that answers every command with the lines it is given, or says it
// does not hold the unit.
class FakeUnitCommands : public IUnitCommandTarget
{
public:
    // Records the command, starts it and returns a future that is already ready. Start() has to
    // return true here, so a test in which the target is asked too late, or without a start
    // object, fails on this expectation.
    std::future<UnitCommandAnswer> RequestUnitCommand(const UnitCommand& command,
                                                      std::shared_ptr<UnitCommandStart> start) override
    {
        received = command;
        EXPECT_TRUE(start && start->Start());
        std::promise<UnitCommandAnswer> promise;
        promise.set_value(answer);
        return promise.get_future();
    }

    // Holds the last command asked for. Tests that must prove the target was not asked set it to
    // an empty command first and then look for an empty name.
    UnitCommand received;
    // Copied into the promise at each request, so a test can change it between two sends and the
    // next answer follows.
    UnitCommandAnswer answer;
};

// Fills both switching roles that the request handler's constructor asks for. Every switch is
// answered with false at once, and no unit counts as still being read, so nothing in these tests
// waits for a switch.
class NoSwitches : public IUnitCommandSwitches, public IUnitsStillRead
{
public:
    std::future<bool> Request(const USB::UniqueDeviceIdentifier&, std::chrono::steady_clock::time_point,
                              std::function<void(bool)> answered) override
    {
        std::promise<bool> promise;
        promise.set_value(false);
        // The callback gets the same false as the future, before the function returns. It is
        // checked first because calling an empty std::function throws.
        if (answered)
            answered(false);
        return promise.get_future();
    }
    bool MayStillBeRead(const USB::UniqueDeviceIdentifier&) const override { return false; }
};

// Runs a real server and request handler on a socket in a runtime folder of the test's own. The
// members are destroyed in reverse order, so the server goes before the handler that it calls, and
// the runtime folder goes last.
class UnitCommandServer : public ::testing::Test
{
protected:
    // Call this at most once per test, after filling in the target's first answer. A null target
    // is allowed and gives a server that serves no unit commands.
    void Start(IUnitCommandTarget* target)
    {
        // The same object is passed twice, once for each of the two interfaces that NoSwitches
        // implements.
        handler = std::make_unique<IpcRequestHandler>(switches, switches, IpcRequestHandler::SwitchTimeLimit, target);
        ASSERT_TRUE(server.Start(handler->MakeRequestHandler(server)));
        // Tries new connections until one succeeds. Without this wait the first command of a test
        // could come before the socket accepts clients and be reported as NoServer.
        ASSERT_TRUE(IpcTest::WaitFor([&] {
            IpcTest::Client probe(runtime.SocketPath("ZorpServer"));
            return probe.Connected();
        }));
    }
    // Stops the server while the handler and the switches still exist.
    void TearDown() override { server.Stop(); }

    IpcTest::ScopedRuntimeFolder runtime;
    NoSwitches switches;
    std::unique_ptr<IpcRequestHandler> handler;
    IPC::NamedPipeServer server{"ZorpServer"};
};

TEST_F(UnitCommandServer, TheCommandAndItsAnswerCrossTheServer)
{
    FakeUnitCommands target;
    // The quotes and the accented letter check that the lines are escaped on the way out and read
    // back unchanged.
    target.answer.result.lines = {"MainMixChanMute_0=On", "a line with \"quotes\" and é"};
    Start(&target);

    UnitCommand command;
    command.action = UnitAction::Set;
    command.name = "Mixer 1 Channel 0 Level";
    command.value = "-6";
    command.serial = "QL4X240117";
    UnitCommandResult result;
    ASSERT_EQ(SendUnitCommand(command, std::chrono::seconds(10), result), UnitCommandDelivery::Answered);
    EXPECT_EQ(result.code, 0);
    EXPECT_EQ(result.lines, target.answer.result.lines);
    EXPECT_EQ(target.received.action, UnitAction::Set);
    EXPECT_EQ(target.received.name, command.name);
    EXPECT_EQ(target.received.value, "-6");
    EXPECT_EQ(target.received.serial, command.serial);

    // An error keeps its code and text.
    target.answer.result = UnitCommandResult::Error(UnitCommandCode::UnknownName, "the unit has no parameter X");
    // The result object still holds the two lines of the first answer, so the check for empty
    // lines below also proves that a send clears what was there before.
    ASSERT_EQ(SendUnitCommand(command, std::chrono::seconds(10), result), UnitCommandDelivery::Answered);
    EXPECT_EQ(result.code, UnitCommandCode::UnknownName);
    EXPECT_EQ(result.error, "the unit has no parameter X");
    EXPECT_TRUE(result.lines.empty());

    // The unit is not open there: the command line is told to open it itself.
    target.answer = UnitCommandAnswer{};
    // NotServed is its own outcome: the server was reached and replied, but it does not hold the
    // unit.
    target.answer.served = false;
    EXPECT_EQ(SendUnitCommand(command, std::chrono::seconds(10), result), UnitCommandDelivery::NotServed);
}

// Only a socket of the user's own, in a private folder of the user's own, is asked: behind a
// link, or in a folder open to others, it may be anyone's. What is asked keeps no control
// character of the answer for the terminal.
TEST_F(UnitCommandServer, OnlyAPrivateSocketIsAskedAndItsAnswerPrintsNoControls)
{
    namespace fs = std::filesystem;
    FakeUnitCommands target;
    // The escape and bell bytes of a title sequence each become one "?", which leaves
    // "?]0;title?-6". The bytes \xc2\x9b are a single control character in UTF-8, U+009B, and so
    // give one "?", not two. The literal is split after \x9b because the "2" that follows would
    // otherwise be read as part of the hex escape.
    target.answer.result.lines = {"Level=\x1b]0;title\x07-6",
                                  "C1 \xc2\x9b"
                                  "2J end",
                                  "é stays"};
    Start(&target);
    const fs::path socket = runtime.SocketPath("ZorpServer");
    const fs::path folder = socket.parent_path();
    UnitCommand command;
    command.action = UnitAction::Get;
    command.name = "Level";
    UnitCommandResult result;
    ASSERT_EQ(SendUnitCommand(command, std::chrono::seconds(10), result), UnitCommandDelivery::Answered);
    EXPECT_EQ(result.lines, (std::vector<std::string>{"Level=?]0;title?-6", "C1 ?2J end", "é stays"}));

    const struct
    {
        // Each row changes the file system with make and puts it back with undo. The rows share
        // one running server, so each of them relies on the undo before it.
        const char* what;
        std::function<void()> make, undo;
        const char* said;
    } cases[] = {
        {"the folder is a link",
         [&] {
             // The link leads to the real folder, so the old socket path still reaches the live
             // server. The refusal therefore comes from the link and not from a missing socket.
             fs::rename(folder, folder.string() + ".real");
             fs::create_directory_symlink(folder.string() + ".real", folder);
         },
         [&] {
             fs::remove(folder);
             fs::rename(folder.string() + ".real", folder);
         },
         "is a link"},
        {"the folder is open to others", [&] { fs::permissions(folder, fs::perms::all); },
         [&] { fs::permissions(folder, fs::perms::owner_all); }, "is open to other users (mode 0777)"},
        {"the socket is a link",
         [&] {
             fs::rename(socket, socket.string() + ".real");
             fs::create_symlink(socket.string() + ".real", socket);
         },
         [&] {
             fs::remove(socket);
             fs::rename(socket.string() + ".real", socket);
         },
         "is a link"},
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE(c.what);
        c.make();
        // Emptied so that a name found below can only come from this row's send.
        target.received = UnitCommand{};
        // Expectations are used from here to the end of the loop, not assertions, so that undo
        // runs even after a failure.
        EXPECT_EQ(SendUnitCommand(command, std::chrono::seconds(10), result), UnitCommandDelivery::Failed);
        EXPECT_NE(result.error.find(c.said), std::string::npos) << result.error;
        EXPECT_TRUE(target.received.name.empty()) << "the server was asked";
        c.undo();
    }
    // With everything put back the same command is answered again, which ties the failures above
    // to the three changes.
    EXPECT_EQ(SendUnitCommand(command, std::chrono::seconds(10), result), UnitCommandDelivery::Answered);
}

// The answer waits for the outcome of the command's writes, and says success only when the
// unit took each of them; otherwise what was and was not written, with status 1.
TEST_F(UnitCommandServer, AnAnswerWaitsForTheWritesAndSaysWhichTheUnitTook)
{
    FakeUnitCommands target;
    Start(&target);
    struct Case
    {
        bool preset;
        // An empty name stands for a write that is not one of the preset's values. It holds the
        // answer back like the others but is left out of the counts.
        std::vector<std::pair<std::string, bool>> writes; // name, taken
        int code;
        std::string said; // the lines, or the error
    };
    // In the partly loaded preset four writes are made, A, B, C and the unnamed one. The text
    // counts the three with names: A was taken, so it says "1 of its 3 values" and lists the two
    // others, B and C. A command with no writes at all is an error too, as nothing reached the
    // unit.
    const Case cases[] = {
        {false, {{"MainMixChanMute_0", true}}, 0, "MainMixChanMute_0=On"},
        {false, {{"MainMixChanMute_0", false}}, 1, "MainMixChanMute_0=On was not written: the unit did not take it"},
        {false, {}, 1, "MainMixChanMute_0=On was not written: it did not reach the unit"},
        {true, {{"A", true}, {"B", true}, {"", true}}, 0, "MainMixChanMute_0=On"},
        {true,
         {{"A", true}, {"B", false}, {"C", false}, {"", true}},
         1,
         "the preset /p.ql4p was loaded only in part: the unit took 1 of its 3 values; not written (2): B, C"},
        {true,
         {{"A", false}, {"", true}},
         1,
         "the preset /p.ql4p was not loaded: the unit took none of its 1 values; not written (1): A"},
    };
    for (const Case& entry : cases)
    {
        SCOPED_TRACE(entry.said);
        // The text given here begins the error message when a write fails. The flag chooses
        // between the wording for a single value and the one for a preset.
        auto writes = std::make_shared<UnitWriteTally>(entry.preset ? "the preset /p.ql4p" : "MainMixChanMute_0=On",
                                                       entry.preset);
        std::vector<std::unique_ptr<UnitWriteTicket>> tickets;
        // The tickets are made before Close() and kept in the vector, so the writes stay open
        // until the loop below finishes them.
        for (const auto& [name, taken] : entry.writes)
            tickets.push_back(std::make_unique<UnitWriteTicket>(std::vector{writes}, name));
        writes->Close();
        target.answer = UnitCommandAnswer{};
        target.answer.writes = writes;
        // These lines are the answer for success. When a write was not taken, the tally's error is
        // reported in their place.
        target.answer.result.lines = {"MainMixChanMute_0=On"};

        UnitCommand command;
        command.action = UnitAction::Toggle;
        command.name = "MainMixChanMute_0";
        UnitCommandResult result;
        // SendUnitCommand blocks until the answer comes, and that answer needs the tickets
        // finished on this thread, so it must run on another one. With std::launch::async the wait
        // below can return timeout; a deferred call would return deferred. The 20 seconds leave
        // ample room beyond the 300 milliseconds waited here.
        auto sent =
            std::async(std::launch::async, [&] { return SendUnitCommand(command, std::chrono::seconds(20), result); });
        // With no tickets there is nothing to hold the answer back, so that row has no wait to
        // check.
        if (!entry.writes.empty())
        {
            EXPECT_EQ(sent.wait_for(std::chrono::milliseconds(300)), std::future_status::timeout)
                << "answered before the writes ended";
        }
        for (size_t i = 0; i < tickets.size(); ++i)
            tickets[i]->Finish(entry.writes[i].second);
        // result is written by the other thread, so it may be read only after get() has returned.
        ASSERT_EQ(sent.get(), UnitCommandDelivery::Answered);
        EXPECT_EQ(result.code, entry.code);
        if (entry.code == 0)
            EXPECT_EQ(result.lines, std::vector<std::string>{entry.said});
        else
            EXPECT_EQ(result.error, entry.said);
    }
}

TEST_F(UnitCommandServer, WithoutATargetOrAServerTheCommandLineOpensTheUnit)
{
    UnitCommand command;
    UnitCommandResult result;
    // Nothing has been started yet, so this is NoServer. After Start(nullptr) the server does
    // reply, and the outcome changes to NotServed.
    EXPECT_EQ(SendUnitCommand(command, std::chrono::seconds(10), result), UnitCommandDelivery::NoServer);
    Start(nullptr);
    EXPECT_EQ(SendUnitCommand(command, std::chrono::seconds(10), result), UnitCommandDelivery::NotServed);

    // The agent's switch is still the agent's alone, and the command line's client sends only
    // its own type.
    IpcTest::Client client(runtime.SocketPath("ZorpServer"));
    // The frame is written by hand because it pairs the command line's client name with a message
    // type that belongs to another client. The server has to refuse that pair.
    const std::string reply = client.Ask(IpcTest::RequestFrame(
        UnitCommandClientName, R"({"type": "switch_device", "timestamp": 1, "payload": {"device": "x"}})"));
    EXPECT_NE(reply.find("invalid_message"), std::string::npos) << reply;
}

} // namespace

namespace
{

// Requests that are refused before the controller hears of them, each with its answer: a
// preset file that the server's working folder would resolve, and a command whose time to
// start had passed on its arrival (a server that was stopped meanwhile).
TEST_F(UnitCommandServer, ARelativeFileOrACommandPastItsTimeIsAnsweredAndNotCarriedOut)
{
    FakeUnitCommands target;
    Start(&target);
    // One second ago on the steady clock, in milliseconds. start_by is compared with that clock,
    // so a time taken from the system clock would not do here.
    const int64_t past =
        std::chrono::duration_cast<std::chrono::milliseconds>(std::chrono::steady_clock::now().time_since_epoch())
            .count() -
        1000;
    const struct
    {
        // Null marks the row whose payload is put together in the loop, as it contains the time
        // computed above.
        const char* payload;
        int code;
        const char* error;
    } cases[] = {
        {R"({"action": "preset_save", "file": "studio.ql4p"})", UnitCommandCode::Usage,
         "the preset file is not an absolute path: studio.ql4p"},
        {R"({"action": "preset_load", "file": "../studio.ql4p"})", UnitCommandCode::Usage,
         "the preset file is not an absolute path: ../studio.ql4p"},
        {nullptr, UnitCommandCode::NoAnswer, "the command was not carried out: it was not started in time"},
    };
    for (const auto& entry : cases)
    {
        const std::string payload =
            entry.payload != nullptr
                ? std::string(entry.payload)
                : R"({"action": "set", "name": "Level", "value": "-6", "start_by": ")" + std::to_string(past) + R"("})";
        SCOPED_TRACE(payload);
        target.received = UnitCommand{};
        IpcTest::Client client(runtime.SocketPath("ZorpServer"));
        const std::string reply = client.Ask(IpcTest::RequestFrame(
            UnitCommandClientName, R"({"type": "unit_command", "timestamp": 1, "payload": )" + payload + "}"));
        // The reply's JSON follows the marker "message:", whose eight characters are skipped
        // below.
        const size_t body = reply.find("message:");
        ASSERT_NE(body, std::string::npos) << reply;
        UnitCommandResult result;
        bool served = false;
        ASSERT_TRUE(ParseUnitCommandReplyJson(reply.substr(body + 8), result, served)) << reply;
        // A refusal still counts as served. Otherwise the command line would take it as a unit
        // that is not open there, and go on to open the unit itself.
        EXPECT_TRUE(served);
        EXPECT_EQ(result.code, entry.code);
        EXPECT_EQ(result.error, entry.error);
        // Both fields are checked because the preset rows carry only a file and the set row only a
        // name.
        EXPECT_TRUE(target.received.name.empty() && target.received.file.empty()) << "the controller was asked";
    }
}

// A time to start beyond the server's own bound is not believed, however far: the command is
// carried out, also for a time at the end of the range (which would overflow the clock).
TEST_F(UnitCommandServer, AStartTimeBeyondTheBoundIsTheBound)
{
    FakeUnitCommands target;
    target.answer.result.lines = {"Level=-6"};
    Start(&target);
    const int64_t now =
        std::chrono::duration_cast<std::chrono::milliseconds>(std::chrono::steady_clock::now().time_since_epoch())
            .count();
    // The first time is ten minutes ahead, 600000 milliseconds. The other two lie at the end of
    // the 64-bit range, where turning milliseconds into a finer clock unit multiplies past what
    // the type can hold.
    for (const int64_t startBy :
         {now + 600000, std::numeric_limits<int64_t>::max() - 1000, std::numeric_limits<int64_t>::max()})
    {
        SCOPED_TRACE(startBy);
        target.received = UnitCommand{};
        IpcTest::Client client(runtime.SocketPath("ZorpServer"));
        const std::string reply = client.Ask(IpcTest::RequestFrame(
            UnitCommandClientName, R"({"type": "unit_command", "timestamp": 1, "payload": )"
                                   R"({"action": "set", "name": "Level", "value": "-6", "start_by": ")" +
                                       std::to_string(startBy) + R"("}})"));
        const size_t body = reply.find("message:");
        ASSERT_NE(body, std::string::npos) << reply;
        UnitCommandResult result;
        bool served = false;
        ASSERT_TRUE(ParseUnitCommandReplyJson(reply.substr(body + 8), result, served)) << reply;
        EXPECT_EQ(result.code, UnitCommandCode::Success) << result.error;
        // The name was emptied before the request, so finding it here proves that the command
        // reached the target and was not just answered.
        EXPECT_EQ(target.received.name, "Level") << "not carried out";
    }
}

} // namespace
