#pragma once

#include <chrono>
#include <cstdint>
#include <functional>
#include <memory>
#include <string>

namespace Tarvel::IPC
{

// A local message server: clients on this machine send framed text requests, one handler
// answers them on the server's own thread, and the server can push notifications.
class IMessageServer
{
public:
    // One client connection as the handler sees it.
    class Session
    {
    public:
        virtual ~Session() = default;
        // Queues the reply to the request being handled; false (nothing sent) when the
        // request asked for none or a reply was already queued for it.
        virtual bool SendReply(const std::string& text) = 0;
        virtual bool IsRemote() const = 0;
        virtual std::string GetClientName() const = 0;
        virtual int64_t GetId() const = 0;
        // Called by the handler of a request: keeps the request open after the handler returns,
        // until the holder lets it go, for a handler that answers later. The server reads the
        // connection's next request after that, and a stop waits for it. Null where the request
        // needs no holding (a local message, or after the request has ended).
        virtual std::shared_ptr<void> HoldRequest() { return nullptr; }
    };

    // The sender of a local message: it cannot be answered.
    class DummySession : public Session
    {
    public:
        explicit DummySession(std::string clientName)
            : m_clientName(std::move(clientName))
        {
        }
        bool SendReply(const std::string&) override { return false; }
        bool IsRemote() const override { return false; }
        std::string GetClientName() const override { return m_clientName; }
        int64_t GetId() const override { return -1; }

    private:
        std::string m_clientName;
    };

    // (session, message body, reply requested). Runs on the server's thread, which serves every
    // connection: it must not wait, nor call Stop. A request answered later is held
    // (Session::HoldRequest) until it has replied.
    using RequestHandler = std::function<void(const std::shared_ptr<Session>&, const std::string&, bool)>;

    explicit IMessageServer(std::string name)
        : m_name(std::move(name))
    {
    }
    virtual ~IMessageServer() = default;
    IMessageServer(const IMessageServer&) = delete;
    IMessageServer& operator=(const IMessageServer&) = delete;

    virtual void SetThreadName(const std::string& name) = 0;
    virtual bool Start(RequestHandler handler) = 0;
    virtual bool IsRunning() const = 0;
    virtual bool Stop() = 0;
    virtual void SendNotification(const std::shared_ptr<Session>& session, const std::string& text) = 0;
    virtual bool HasPendingNotifications() = 0;
    virtual bool IsAcceptingClients() = 0;
    virtual uint32_t GetClientCount() = 0;
    virtual void PostLocalMessage(const std::string& source, const std::string& message) = 0;
    // Runs the call on the server's thread at the time (a handler's later step). A stop runs
    // them as they come due until every request has been let go, and drops the rest. Any thread.
    virtual void RunAt(std::chrono::steady_clock::time_point time, std::function<void()> call) = 0;

    const std::string& GetName() const { return m_name; }

protected:
    std::string m_name;
};

} // namespace Tarvel::IPC
