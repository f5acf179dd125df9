#pragma once

#include "Controller/CommandLine/IUnitSwitchRequests.h"
#include "Controller/CommandLine/UnitCommand.h"
#include "Controller/CommandLine/UnitWriteTally.h"
#include "DeviceIdentifier.h"
#include "Controller/IPC/IMessageServer.h"

#include <atomic>
#include <chrono>
#include <future>
#include <memory>
#include <string>

namespace Tarvel::Baltaro
{

// The answer to a command of the command line: served is false when the unit it names is
// not the one held open here (the command line then opens the unit itself). With writes,
// the answer goes once the writes the command queued have their outcome, and says success
// only when the unit took every one (UnitWriteTally::Judge).
struct UnitCommandAnswer
{
    bool served = true;
    std::shared_ptr<UnitWriteTally> writes;
    UnitCommandResult result;
};

// The start of one command of the message server, decided once: the owner starts it (and then
// carries it out and answers it), or the handler gives it up (and answers that nothing of it was
// done). Its time is the command's: after it, it is never started. Any thread.
class UnitCommandStart
{
public:
    explicit UnitCommandStart(std::chrono::steady_clock::time_point startBy)
        : m_startBy(startBy)
    {
    }
    // The owner, just before the first thing the command does: true when it may go on (it is
    // started for good); false when it was given up, or its time has passed (it is given up now).
    bool Start();
    // True when the command is given up (now or before); false when it has started.
    bool GiveUp();
    std::chrono::steady_clock::time_point StartBy() const { return m_startBy; }

private:
    enum : int
    {
        Waiting,
        Started,
        GivenUp
    };
    const std::chrono::steady_clock::time_point m_startBy;
    std::atomic<int> m_state{Waiting};
};

// How long before its answer's bound a command's writes not sent yet are stopped: the write in
// hand has its time-out within it.
inline constexpr std::chrono::milliseconds UnitCommandStopMargin{1500};

// The final result of a command with writes, by the answer's bound: judged once the writes have
// their outcome; at the bound less the margin the writes not sent are stopped (the answer then
// says how many the unit took and that the rest were not sent), and a write still in hand at
// the bound is said to be unanswered. Nothing of the command is written after it returns,
// but for a write in hand then.
UnitCommandResult FinalResult(UnitWriteTally& writes, UnitCommandResult result,
                              std::chrono::steady_clock::time_point answerBy);

// What the request handler needs of the controller for the command line's commands.
class IUnitCommandTarget
{
public:
    virtual ~IUnitCommandTarget() = default;
    // Posts the command to the message thread; the answer comes when it has been carried
    // out (a preset's file job included), or broken when the controller is going away. The
    // command is started only through start: one given up is never carried out, and its
    // answer may never come.
    virtual std::future<UnitCommandAnswer> RequestUnitCommand(const UnitCommand& command,
                                                              std::shared_ptr<UnitCommandStart> start) = 0;
};

// Answers the requests of the message server: the switch command of the agent client, and
// the unit commands of the command line.
class IpcRequestHandler
{
public:
    // The client whose switch command is served.
    static constexpr const char* AgentClientName = "ZorpAgentClient";
    // How long a switch may take before it is answered "switch_failed": opening a unit and
    // building its interface, on a loaded machine and behind a switch already running.
    static constexpr std::chrono::milliseconds SwitchTimeLimit{10000};

    // The switches are posted to the message thread (the controller's DeviceSwitchQueue): a
    // result is true once the unit is the current one; false when it is not on the bus (the
    // open unit is left as it is), when it could not be opened, when it had not begun by the
    // deadline (it is then never run, so that an asker told it failed finds nothing done
    // later), or when the controller is going away. Without a unit command target, every unit
    // command is answered "not served".
    IpcRequestHandler(IUnitCommandSwitches& switches, const IUnitsStillRead& reads,
                      std::chrono::milliseconds switchTimeLimit = SwitchTimeLimit,
                      IUnitCommandTarget* unitCommands = nullptr);

    // Runs on the server's thread and waits for nothing there: a switch is answered when the
    // switches answer it (or at its time limit, by a call on the server's thread), and a unit
    // command, which waits for the message thread and the unit, runs on a thread of its own.
    // Nothing thrown leaves it.
    void OnIpcRequest(const std::shared_ptr<IPC::IMessageServer::Session>& session, const std::string& body,
                      bool replyRequested);

    // The handler to give the server's Start, whose thread runs the switches' later steps; this
    // object must outlive the server's thread.
    IPC::IMessageServer::RequestHandler MakeRequestHandler(IPC::IMessageServer& server);

private:
    struct PendingSwitch;

    void HandleRequest(const std::shared_ptr<IPC::IMessageServer::Session>& session, const std::string& body,
                       bool replyRequested);
    // Asks for the switch once its unit is no longer being read, or its time is up.
    void AskWhenRead(const std::shared_ptr<PendingSwitch>& pending);

    // On the unit command's own thread; nothing thrown leaves it.
    void OnUnitCommand(IPC::IMessageServer::Session& session, const std::string& body, bool replyRequested);
    void HandleUnitCommand(IPC::IMessageServer::Session& session, const std::string& body, bool replyRequested);

    IUnitCommandSwitches& m_switches;
    const IUnitsStillRead& m_reads;
    std::chrono::milliseconds m_switchTimeLimit;
    IUnitCommandTarget* m_unitCommands;
    IPC::IMessageServer* m_server = nullptr; // set by MakeRequestHandler
};

} // namespace Tarvel::Baltaro
