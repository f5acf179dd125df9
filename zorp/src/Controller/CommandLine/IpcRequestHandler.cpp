#include "Controller/CommandLine/IpcRequestHandler.h"

#include "CLog.h"
#include "Controller/IPC/IPCConstants.h"
#include "Controller/IPC/SwitchDeviceCommand.h"
#include "Controller/IPC/VRNMessage.h"

#include <algorithm>
#include <exception>
#include <filesystem>
#include <mutex>
#include <system_error>
#include <thread>

namespace pt = boost::property_tree;

namespace Tarvel::Baltaro
{
namespace
{

constexpr const char* LogCategory = "internal";

int64_t NowSeconds()
{
    return std::chrono::duration_cast<std::chrono::seconds>(std::chrono::system_clock::now().time_since_epoch())
        .count();
}

void SendError(IPC::IMessageServer::Session& session, const std::string& text)
{
    session.SendReply(ToJsonText(VRNReply(MessageKeys::ErrorReplyType, text, NowSeconds())));
}

void SendSuccess(IPC::IMessageServer::Session& session, const std::string& type)
{
    VRNReply reply(type, std::string(), NowSeconds());
    reply.status = MessageKeys::StatusSuccess;
    session.SendReply(ToJsonText(reply));
}

// Reports a failed request: the log line, and the error reply when one was asked for.
void Refuse(IPC::IMessageServer::Session& session, bool replyRequested, const std::string& logText,
            const std::string& errorText)
{
    CLog::Log(LogCategory, CLog::Error, logText);
    if (replyRequested)
        SendError(session, errorText);
}

} // namespace

IpcRequestHandler::IpcRequestHandler(IUnitCommandSwitches& switches, const IUnitsStillRead& reads,
                                     std::chrono::milliseconds switchTimeLimit, IUnitCommandTarget* unitCommands)
    : m_switches(switches)
    , m_reads(reads)
    , m_switchTimeLimit(switchTimeLimit)
    , m_unitCommands(unitCommands)
{
}

// A switch asked for and not answered yet: answered once, by the switches or at its time.
struct IpcRequestHandler::PendingSwitch
{
    std::shared_ptr<IPC::IMessageServer::Session> session; // let go once answered
    std::shared_ptr<void> hold;                            // the request, kept open till then
    std::string type;
    USB::UniqueDeviceIdentifier unit;
    std::chrono::steady_clock::time_point deadline;
    std::mutex lock;

    void Answer(bool switched)
    {
        std::shared_ptr<IPC::IMessageServer::Session> answered;
        std::shared_ptr<void> held;
        {
            std::lock_guard<std::mutex> guard(lock);
            answered.swap(session);
            held.swap(hold);
        }
        if (!answered)
            return;
        try
        {
            if (switched)
                SendSuccess(*answered, type);
            else
                SendError(*answered, "switch_failed");
        }
        catch (...)
        {
            CLog::Log(LogCategory, CLog::Error, "Failed to reply. This will cause a timeout.");
        }
    }
};

IPC::IMessageServer::RequestHandler IpcRequestHandler::MakeRequestHandler(IPC::IMessageServer& server)
{
    m_server = &server;
    return [this](const std::shared_ptr<IPC::IMessageServer::Session>& session, const std::string& body,
                  bool replyRequested) { OnIpcRequest(session, body, replyRequested); };
}

void IpcRequestHandler::OnIpcRequest(const std::shared_ptr<IPC::IMessageServer::Session>& session,
                                     const std::string& body, bool replyRequested)
{
    try
    {
        HandleRequest(session, body, replyRequested);
    }
    catch (const std::exception& e)
    {
        CLog::Log(LogCategory, CLog::Error,
                  std::string("Exception while processing interprocess message !!!!\n") + e.what());
    }
    catch (...)
    {
        CLog::Log(LogCategory, CLog::Error, "Exception while processing interprocess message !!!!");
    }
}

void IpcRequestHandler::HandleRequest(const std::shared_ptr<IPC::IMessageServer::Session>& session,
                                      const std::string& body, bool replyRequested)
{
    if (!session)
        return;
    const std::string client = session->GetClientName();
    if (client == UnitCommandClientName)
    {
        // It waits for the message thread and the unit's answers, for seconds: on a thread of its
        // own, which keeps the request until it has replied.
        const auto command = [this, session, body, replyRequested, hold = session->HoldRequest()] {
            OnUnitCommand(*session, body, replyRequested);
        };
        try
        {
            std::thread(command).detach();
        }
        catch (const std::system_error&)
        {
            command();
        }
        return;
    }
    if (client != AgentClientName)
    {
        Refuse(*session, replyRequested, "Client is unknown: " + client, "unknown_client");
        return;
    }
    pt::ptree tree;
    if (!ParseJsonText(body, tree))
    {
        Refuse(*session, replyRequested, "Received message is unparseable.", "unparseable_message");
        return;
    }
    const VRNMessage message(tree);
    if (!message.valid)
    {
        Refuse(*session, replyRequested, "Received message is invalid.", "invalid_message");
        return;
    }
    if (message.type != MessageKeys::SwitchDeviceCommand)
    {
        Refuse(*session, replyRequested, "Command is unknown: " + message.type, "unknown_command");
        return;
    }

    try
    {
        const SwitchDeviceCommand command(tree);
        // Without a device that was named and read there is nothing to switch to.
        if (!command.valid || !command.deviceRead)
        {
            Refuse(*session, replyRequested, "Received message is invalid.", "invalid_message");
            return;
        }
        // The switch runs on the message thread, which owns the device list and the registry.
        // A unit that is current already goes there too: it is named current while it is
        // still being opened, and only the message thread knows when that has ended.
        // A unit still being read at the start is waited for within the switch's time.
        auto pending = std::make_shared<PendingSwitch>();
        pending->session = session;
        pending->hold = session->HoldRequest();
        pending->type = message.type;
        pending->unit = command.device;
        pending->deadline = std::chrono::steady_clock::now() + m_switchTimeLimit;
        AskWhenRead(pending);
    }
    catch (...)
    {
        CLog::Log(LogCategory, CLog::Error, "Failed to reply. This will cause a timeout.");
    }
}

void IpcRequestHandler::AskWhenRead(const std::shared_ptr<PendingSwitch>& pending)
{
    const auto now = std::chrono::steady_clock::now();
    if (m_server != nullptr && m_reads.MayStillBeRead(pending->unit) && now < pending->deadline)
    {
        m_server->RunAt(std::min(now + std::chrono::milliseconds(20), pending->deadline),
                        [this, pending] { AskWhenRead(pending); });
        return;
    }
    // Not answered by its time, it is refused then; the switch itself is dropped if it has not
    // begun by then.
    if (m_server != nullptr)
        m_server->RunAt(pending->deadline, [pending] { pending->Answer(false); });
    std::future<bool> switched =
        m_switches.Request(pending->unit, pending->deadline, [pending](bool done) { pending->Answer(done); });
    if (!switched.valid())
        pending->Answer(false);
}

bool UnitCommandStart::Start()
{
    int expected = Waiting;
    if (std::chrono::steady_clock::now() > m_startBy)
    {
        m_state.compare_exchange_strong(expected, GivenUp);
        return false;
    }
    return m_state.compare_exchange_strong(expected, Started) || expected == Started;
}

bool UnitCommandStart::GiveUp()
{
    int expected = Waiting;
    return m_state.compare_exchange_strong(expected, GivenUp) || expected == GivenUp;
}

UnitCommandResult FinalResult(UnitWriteTally& writes, UnitCommandResult result,
                              std::chrono::steady_clock::time_point answerBy)
{
    // Before the bound the writes not sent yet are stopped, so that the one in hand has the
    // rest of the time for its outcome, and nothing is written after the answer.
    const auto stopAt = answerBy - UnitCommandStopMargin;
    if (!writes.WaitUntilDone(stopAt))
    {
        writes.Stop();
        if (!writes.WaitUntilDone(answerBy))
            return writes.JudgeUnfinished(std::move(result));
    }
    return writes.Judge(std::move(result));
}

void IpcRequestHandler::OnUnitCommand(IPC::IMessageServer::Session& session, const std::string& body,
                                      bool replyRequested)
{
    try
    {
        HandleUnitCommand(session, body, replyRequested);
    }
    catch (const std::exception& e)
    {
        CLog::Log(LogCategory, CLog::Error,
                  std::string("Exception while processing interprocess message !!!!\n") + e.what());
    }
    catch (...)
    {
        CLog::Log(LogCategory, CLog::Error, "Exception while processing interprocess message !!!!");
    }
}

// The command line's client sends its own type only; the agent's switch stays the agent's.
void IpcRequestHandler::HandleUnitCommand(IPC::IMessageServer::Session& session, const std::string& body,
                                          bool replyRequested)
{
    UnitCommand command;
    if (!ParseUnitCommandJson(body, command))
    {
        Refuse(session, replyRequested, "Received unit command is invalid.", "invalid_message");
        return;
    }
    if (!replyRequested)
        return; // a command is only carried out for someone who waits for its result
    const auto reply = [&session](const UnitCommandAnswer& answer) {
        session.SendReply(ToUnitCommandReplyJson(answer.result, answer.served, NowSeconds()));
    };
    const auto refused = [&reply](int code, const std::string& text) {
        UnitCommandAnswer answer;
        answer.result = UnitCommandResult::Error(code, text);
        reply(answer);
    };
    // This process has a working folder of its own: a relative file would name another file
    // than the client's (the command line sends its files absolute).
    if ((command.action == UnitAction::PresetLoad || command.action == UnitAction::PresetSave) &&
        !std::filesystem::path(command.file).is_absolute())
    {
        refused(UnitCommandCode::Usage, "the preset file is not an absolute path: " + command.file);
        return;
    }
    if (m_unitCommands == nullptr)
    {
        UnitCommandAnswer answer;
        answer.served = false;
        reply(answer);
        return;
    }

    // The bounds count from the client's send when it gave its time (a time beyond the bound is
    // not believed), else from the arrival.
    const auto now = std::chrono::steady_clock::now();
    auto startBy = now + UnitCommandStartLimit;
    if (command.startBy > 0)
    {
        // Compared in milliseconds first: a time near the end of the range would overflow the
        // clock's nanoseconds and read as the past.
        const int64_t boundMs =
            std::chrono::duration_cast<std::chrono::milliseconds>(startBy.time_since_epoch()).count();
        if (command.startBy < boundMs)
            startBy =
                std::chrono::steady_clock::time_point(std::chrono::duration_cast<std::chrono::steady_clock::duration>(
                    std::chrono::milliseconds(command.startBy)));
    }
    const auto answerBy = startBy + (UnitCommandAnswerLimit - UnitCommandStartLimit);
    const char* const notInTime = "the command was not carried out: it was not started in time";
    if (now > startBy)
    {
        refused(UnitCommandCode::NoAnswer, notInTime);
        return;
    }

    const auto start = std::make_shared<UnitCommandStart>(startBy);
    std::future<UnitCommandAnswer> pending = m_unitCommands->RequestUnitCommand(command, start);
    UnitCommandAnswer answer;
    bool answered = false;
    bool broken = false;
    const auto take = [&](std::chrono::steady_clock::time_point until) {
        if (!pending.valid() || pending.wait_until(until) != std::future_status::ready)
            return false;
        try
        {
            answer = pending.get();
            answered = true;
        }
        catch (const std::future_error&)
        {
            // Dropped before it ran: the controller is going away.
            broken = start->GiveUp();
        }
        return true;
    };
    // Until its time it may start; then it is given up unless it has started, and a started
    // one is waited for, so that a failure answered is one that did nothing.
    if (!take(startBy) && !start->GiveUp())
        take(answerBy);
    if (!answered)
    {
        if (broken)
            refused(UnitCommandCode::NoAnswer, "the command was not carried out: the program is closing");
        else if (start->GiveUp())
            refused(UnitCommandCode::NoAnswer, notInTime);
        else
            refused(UnitCommandCode::NoAnswer,
                    "the command was started but did not end in time: it may still take effect");
        return;
    }
    if (answer.served && answer.writes)
        answer.result = FinalResult(*answer.writes, std::move(answer.result), answerBy);
    reply(answer);
}

} // namespace Tarvel::Baltaro
