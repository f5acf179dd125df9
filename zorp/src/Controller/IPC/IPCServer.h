#pragma once

#include "IMessageServer.h"

#include <memory>

namespace Tarvel::IPC
{

class NamedPipeServer;

// The server the controller holds: forwards everything to its implementation and stops
// it when destroyed.
// Threads: as IMessageServer: the owner starts and stops it, the handler runs on the server's own thread.
class IPCServer : public IMessageServer
{
public:
    explicit IPCServer(std::string name);
    ~IPCServer() override;

    void SetThreadName(const std::string& name) override;
    bool Start(RequestHandler handler) override;
    bool IsRunning() const override;
    bool Stop() override;
    void SendNotification(const std::shared_ptr<Session>& session, const std::string& text) override;
    bool HasPendingNotifications() override;
    bool IsAcceptingClients() override;
    uint32_t GetClientCount() override;
    void PostLocalMessage(const std::string& source, const std::string& message) override;
    void RunAt(std::chrono::steady_clock::time_point time, std::function<void()> call) override;

    // See NamedPipeServer::SetClaimsSocket; set before Start.
    void SetClaimsSocket(bool claims);
    void SetYieldsSocket(bool yields);

private:
    std::unique_ptr<NamedPipeServer> m_impl;
};

} // namespace Tarvel::IPC
