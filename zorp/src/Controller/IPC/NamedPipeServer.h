#pragma once

#include "IMessageServer.h"

#include <atomic>
#include <chrono>
#include <condition_variable>
#include <deque>
#include <functional>
#include <map>
#include <future>
#include <list>
#include <memory>
#include <mutex>
#include <string>
#include <utility>
#include <vector>

#include <sys/types.h>

namespace Tarvel::IPC
{

class NamedPipeServer;
class NamedPipeRequest;

// One connection slot of the server: waiting for a client (Connecting), then serving it.
// Every member but the id is touched only under the server's session lock, which the
// session shares so that a handler (called without it) can reply from any thread.
class NamedPipeSession : public IMessageServer::Session, public std::enable_shared_from_this<NamedPipeSession>
{
public:
    enum class State
    {
        Connecting = 0,
        Reading = 1,
        Writing = 2,
        Idle = 3,
        Closed = 4,
    };

    NamedPipeSession(int64_t id, std::string serverName, std::shared_ptr<std::mutex> lock);
    ~NamedPipeSession() override;
    NamedPipeSession(const NamedPipeSession&) = delete;
    NamedPipeSession& operator=(const NamedPipeSession&) = delete;

    // Writes the reply frame at once; what the socket cannot take yet the server thread
    // writes when there is room.
    bool SendReply(const std::string& text) override;
    bool IsRemote() const override { return true; }
    std::string GetClientName() const override { return m_clientName; }
    int64_t GetId() const override { return m_id; }
    std::shared_ptr<void> HoldRequest() override;

    State GetState() const { return m_state; }

private:
    // Connected, with no request being read or handled and nothing left to write.
    bool IsIdle() const;

    friend class NamedPipeServer;
    friend class NamedPipeRequest;

    void Listen() { m_state = State::Connecting; }
    void Attach(int fd);
    void Close();
    // The socket is readable: take one message. True when it is a request for the handler,
    // whose body and reply flag are returned.
    bool CompleteRead(std::vector<char>& readBuffer, std::string& body, bool& replyRequested);
    // Starts (or retries) the write of a queued frame. Only the server thread closes the
    // connection on a failed write (it owns the polled descriptors); another thread leaves
    // the failure for the server thread's next poll.
    void ContinueIO(bool mayClose = true);
    bool ProcessMessage(std::string& body, bool& replyRequested);
    void StartNotification(const std::string& text);

    const int64_t m_id;
    const std::string m_serverName;
    std::string m_clientName;
    const std::shared_ptr<std::mutex> m_lock;
    int m_fd = -1;
    bool m_ioPending = false;      // a write waits for room in the socket
    bool m_handling = false;       // a request of this session is being handled
    std::weak_ptr<void> m_request; // that request, while it is
    State m_state = State::Closed;
    std::string m_assembly;
    bool m_replyRequested = false;
    std::string m_writeBuffer;
    std::chrono::steady_clock::time_point m_lastActive; // the connection, or its last request or reply
};

// The message server on a per-user AF_UNIX SOCK_SEQPACKET socket (see RuntimeSocket.h).
// One thread serves every connection with poll() and a 50 ms tick, and calls the handler for
// each request itself: it starts no thread. A handler that answers later holds the request
// (HoldRequest) and returns, so a slow request holds up only its own connection (a session sends
// its next request after the reply, and is not read again until the request is let go).
class NamedPipeServer : public IMessageServer
{
public:
    explicit NamedPipeServer(std::string name);
    ~NamedPipeServer() override;

    void SetThreadName(const std::string& name) override;
    bool Start(RequestHandler handler) override;
    bool IsRunning() const override;
    // Every client connected by the time it stops has its request handled (a handler of a
    // closing program says so): none is left without an answer to a request it sent. Those
    // that come later no longer find the socket.
    bool Stop() override;
    void SendNotification(const std::shared_ptr<Session>& session, const std::string& text) override;
    bool HasPendingNotifications() override;
    bool IsAcceptingClients() override;
    uint32_t GetClientCount() override;
    void PostLocalMessage(const std::string& source, const std::string& message) override;
    void RunAt(std::chrono::steady_clock::time_point time, std::function<void()> call) override;

    // How long to wait before trying again to own the socket while another live server
    // holds it. Set before Start.
    void SetListenRetryInterval(std::chrono::milliseconds interval) { m_listenRetryInterval = interval; }
    // How long a connection may stay idle (no request, no reply) before it is closed. Set
    // before Start. When every slot is taken, the longest idle connection is closed for a new
    // client at once, so that held connections never lock the clients out.
    void SetIdleLimit(std::chrono::milliseconds limit) { m_idleLimit = limit; }
    // The hand-over of the socket between a holder that only stands in (the agent) and the
    // program it stands in for (the console). A server that finds the socket held asks the
    // holder for it when it claims (SetClaimsSocket); a holder that yields
    // (SetYieldsSocket) closes its socket for the claimant at once and takes it again when
    // the claimant has ended. A holder that does not yield keeps it and the claimant goes on
    // waiting. Both set before Start; the claim is made only to a socket of the user's own.
    void SetClaimsSocket(bool claims) { m_claimsSocket = claims; }
    void SetYieldsSocket(bool yields) { m_yieldsSocket = yields; }

private:
    // A request read whole, to go to the handler.
    struct Request
    {
        std::shared_ptr<NamedPipeSession> session;
        std::string body;
        bool replyRequested = false;
    };

    void Run();
    void TryListen();
    // Asks the live holder of the socket to yield it; true when it did.
    bool ClaimSocket();
    // The holder's side: yields the socket when this server yields, and says so to the claimant.
    void AnswerClaim(const std::shared_ptr<NamedPipeSession>& session);
    void CloseListener();
    void AddListener();
    void AcceptClient();
    void CloseIdleSessions();
    int WaitMilliseconds();
    void WaitAndServe();
    void ServeTheConnectedAtStop();
    void DeliverNotifications();
    void DeliverLocalMessages();
    void ReleaseSessions();
    void Dispatch(const std::shared_ptr<NamedPipeSession>& session, std::string body, bool replyRequested);
    // Runs the calls of RunAt that are due; the time of the next one (max() when none).
    std::chrono::steady_clock::time_point RunDueCalls();
    // At a stop: until every request's session has been let go, runs the calls that come due.
    void WaitForHeldRequests();
    void Wake();

    friend class NamedPipeRequest;

    std::string m_threadName;
    RequestHandler m_handler;
    std::vector<std::shared_ptr<NamedPipeSession>> m_sessions;
    // The session lock, shared with the sessions. Never held while a handler runs.
    const std::shared_ptr<std::mutex> m_sessionLock = std::make_shared<std::mutex>();
    std::mutex& m_sessionMutex = *m_sessionLock;
    int32_t m_pendingListeners = 2;
    std::list<std::pair<std::weak_ptr<Session>, std::string>> m_notifications;
    std::mutex m_notificationMutex;
    std::deque<std::pair<std::string, std::string>> m_localMessages;
    std::mutex m_localMessageMutex;
    std::atomic<bool> m_stopRequested{false};
    std::future<void> m_worker;
    std::atomic<bool> m_workerValid{false};
    std::atomic<bool> m_running{false};
    // The worker says it has its listeners, or has ended, to the start that waits for it.
    std::mutex m_startMutex;
    std::condition_variable m_startCondition;
    bool m_runEnded = false; // under m_startMutex
    void SayStarted();
    int64_t m_sessionCounter = 0;

    std::mutex m_lifecycleMutex; // Start, Stop and SetThreadName
    const uid_t m_ownUid;
    std::chrono::milliseconds m_listenRetryInterval{3000};
    bool m_claimsSocket = false;
    bool m_yieldsSocket = false;
    std::chrono::milliseconds m_idleLimit{30000};
    // Owned by the server thread; m_listenFd is changed under the session lock.
    int m_listenFd = -1;
    std::string m_socketPath;
    ino_t m_boundInode = 0;
    std::chrono::steady_clock::time_point m_nextListenAttempt;
    bool m_listenProblemLogged = false;
    std::vector<char> m_readBuffer;
    // Requests handed to the handler whose session has not been let go yet (under the session
    // lock).
    size_t m_heldRequests = 0;
    // The calls of RunAt, by their time.
    std::multimap<std::chrono::steady_clock::time_point, std::function<void()>> m_calls;
    std::mutex m_callMutex;
    // Written when a handler call ends, so that the server polls its session again at once.
    int m_wakeFd = -1;
};

} // namespace Tarvel::IPC
