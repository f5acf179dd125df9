#pragma once

#include "DeviceIdentifier.h"
#include "IMessageServer.h"

#include <chrono>
#include <future>
#include <memory>
#include <string>

namespace Tarvel::Baltaro
{

// What the request handler needs of the controller.
class IDeviceSwitchTarget
{
public:
    virtual ~IDeviceSwitchTarget() = default;
    // A copy of the current device, taken so that it never overlaps the message thread's
    // changes to it.
    virtual USB::UniqueDeviceIdentifier GetCurrentDeviceIdentifier() const = 0;
    // Posts the whole switch to the device (its opening and the device list's refresh) to
    // the message thread. The result is true once the device is the current one; false when
    // it is not on the bus (the open device is left as it is), when it could not be opened,
    // or when the controller is going away.
    virtual std::future<bool> RequestDeviceSwitch(const USB::UniqueDeviceIdentifier& id) = 0;
};

// Answers the requests of the message server: the switch command of the agent client.
class IpcRequestHandler
{
public:
    // The only client served.
    static constexpr const char* AgentClientName = "ZorpAgentClient";
    // How long a switch may take before it is answered "switch_failed": opening a unit and
    // building its interface, on a loaded machine and behind a switch already running.
    static constexpr std::chrono::milliseconds SwitchTimeLimit{10000};

    explicit IpcRequestHandler(IDeviceSwitchTarget& target,
                               std::chrono::milliseconds switchTimeLimit = SwitchTimeLimit);

    // Runs on the server's thread; nothing thrown leaves it.
    void OnIpcRequest(const std::shared_ptr<IPC::IMessageServer::Session>& session, const std::string& body,
                      bool replyRequested);

    // The handler to give the server's Start; this object must outlive the server's thread.
    IPC::IMessageServer::RequestHandler MakeRequestHandler();

private:
    void HandleRequest(const std::shared_ptr<IPC::IMessageServer::Session>& session, const std::string& body,
                       bool replyRequested);

    IDeviceSwitchTarget& m_target;
    std::chrono::milliseconds m_switchTimeLimit;
};

} // namespace Tarvel::Baltaro
