#pragma once

#include "DeviceIdentifier.h"
#include "IMessageServer.h"

#include <chrono>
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
    // Posts the opening of the device to the message thread.
    virtual void PostSelectDevice(const USB::UniqueDeviceIdentifier& id) = 0;
    virtual void RefreshDeviceList(const USB::UniqueDeviceIdentifier& id) = 0;
};

// Answers the requests of the message server: the switch command of the agent client.
class IpcRequestHandler
{
public:
    // The only client served.
    static constexpr const char* AgentClientName = "ZorpAgentClient";
    // A switch is confirmed by up to this many checks, one per interval.
    static constexpr int SwitchChecks = 5;

    explicit IpcRequestHandler(IDeviceSwitchTarget& target,
                               std::chrono::milliseconds checkInterval = std::chrono::milliseconds(100));

    // Runs on the server's thread; nothing thrown leaves it.
    void OnIpcRequest(const std::shared_ptr<IPC::IMessageServer::Session>& session, const std::string& body,
                      bool replyRequested);

    // The handler to give the server's Start; this object must outlive the server's thread.
    IPC::IMessageServer::RequestHandler MakeRequestHandler();

private:
    void HandleRequest(const std::shared_ptr<IPC::IMessageServer::Session>& session, const std::string& body,
                       bool replyRequested);

    IDeviceSwitchTarget& m_target;
    std::chrono::milliseconds m_checkInterval;
};

} // namespace Tarvel::Baltaro
