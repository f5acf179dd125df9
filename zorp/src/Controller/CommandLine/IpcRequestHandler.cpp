#include "Controller/CommandLine/IpcRequestHandler.h"

#include "CLog.h"
#include "Controller/IPC/IPCConstants.h"
#include "Controller/IPC/SwitchDeviceCommand.h"
#include "Controller/IPC/VRNMessage.h"

#include <exception>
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

IpcRequestHandler::IpcRequestHandler(IDeviceSwitchTarget& target, std::chrono::milliseconds switchTimeLimit,
                                     IUnitCommandTarget* unitCommands)
    : m_target(target)
    , m_switchTimeLimit(switchTimeLimit)
    , m_unitCommands(unitCommands)
{
}

IPC::IMessageServer::RequestHandler IpcRequestHandler::MakeRequestHandler()
{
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
        HandleUnitCommand(*session, body, replyRequested);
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
        const USB::UniqueDeviceIdentifier& requested = command.device;
        // The switch runs on the message thread, which owns the device list and the registry.
        // A unit that is current already goes there too: it is named current while it is
        // still being opened, and only the message thread knows when that has ended.
        std::future<bool> switched = m_target.RequestDeviceSwitch(requested);
        bool done = false;
        if (switched.valid() && switched.wait_for(m_switchTimeLimit) == std::future_status::ready)
        {
            try
            {
                done = switched.get();
            }
            catch (const std::future_error&)
            {
                // The switch was dropped before it ran (no message thread any more).
            }
        }
        if (done)
            SendSuccess(*session, message.type);
        else
            SendError(*session, "switch_failed");
    }
    catch (...)
    {
        CLog::Log(LogCategory, CLog::Error, "Failed to reply. This will cause a timeout.");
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
    const auto deadline = std::chrono::steady_clock::now() + UnitCommandTimeLimit;
    UnitCommandAnswer answer;
    answer.served = false;
    if (m_unitCommands != nullptr)
    {
        std::future<UnitCommandAnswer> pending = m_unitCommands->RequestUnitCommand(command);
        bool answered = false;
        if (pending.valid() && pending.wait_until(deadline) == std::future_status::ready)
        {
            try
            {
                answer = pending.get();
                answered = true;
            }
            catch (const std::future_error&)
            {
                // Dropped before it ran: the controller is going away.
            }
        }
        if (!answered)
        {
            answer = UnitCommandAnswer{};
            answer.result =
                UnitCommandResult::Error(UnitCommandCode::NoAnswer, "the command was not carried out in time");
        }
        else if (answer.served && answer.writes)
        {
            if (answer.writes->WaitUntilDone(deadline))
                answer.result = answer.writes->Judge(std::move(answer.result));
            else
                answer.result =
                    UnitCommandResult::Error(UnitCommandCode::NoAnswer, "the unit did not take the values in time");
        }
    }
    session.SendReply(ToUnitCommandReplyJson(answer.result, answer.served, NowSeconds()));
}

} // namespace Tarvel::Baltaro
