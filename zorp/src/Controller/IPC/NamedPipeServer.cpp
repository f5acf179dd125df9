#include "NamedPipeServer.h"

#include "CLog.h"
#include "IPCConstants.h"
#include "IpcFrame.h"
#include "RuntimeSocket.h"

#include <algorithm>
#include <cerrno>
#include <poll.h>
#include <sys/socket.h>
#include <exception>
#include <system_error>
#include <thread>

#include <poll.h>
#include <sys/eventfd.h>
#include <pthread.h>
#include <sys/socket.h>
#include <unistd.h>

namespace Tarvel::IPC
{
namespace
{

constexpr const char* NamedPipeServerLogCategory = "internal";
constexpr int TickMilliseconds = 50;
// Polled entries that are no session.
constexpr size_t WakeSlot = SIZE_MAX;
constexpr size_t ListenSlot = SIZE_MAX - 1;

// Runs a handler call; nothing it throws may end the server thread.
template <typename Call>
void CallHandlerSafely(Call&& call)
{
    try
    {
        call();
    }
    catch (const std::exception& e)
    {
        TLOG(NamedPipeServerLogCategory, CLog::Error, "Message handler failed: " << e.what());
    }
    catch (...)
    {
        TLOG(NamedPipeServerLogCategory, CLog::Error, "Message handler failed");
    }
}

} // namespace

// ---- session ----

NamedPipeSession::NamedPipeSession(int64_t id, std::string serverName, std::shared_ptr<std::mutex> lock)
    : m_id(id)
    , m_serverName(std::move(serverName))
    , m_lock(std::move(lock))
{
}

NamedPipeSession::~NamedPipeSession()
{
    Close();
}

bool NamedPipeSession::SendReply(const std::string& text)
{
    std::lock_guard<std::mutex> guard(*m_lock);
    if (!m_replyRequested || m_fd < 0)
        return false;
    m_replyRequested = false;
    m_writeBuffer = MakeReplyFrame(m_serverName, text);
    m_state = State::Writing;
    ContinueIO(false);
    return true;
}

void NamedPipeSession::Attach(int fd)
{
    m_fd = fd;
    m_ioPending = false;
    m_state = State::Reading;
    m_lastActive = std::chrono::steady_clock::now();
}

bool NamedPipeSession::IsIdle() const
{
    return m_fd >= 0 && !m_handling && !m_ioPending && m_assembly.empty() &&
           (m_state == State::Reading || m_state == State::Idle);
}

void NamedPipeSession::Close()
{
    if (m_fd >= 0)
        ::close(m_fd);
    m_fd = -1;
    m_ioPending = false;
    m_state = State::Closed;
    m_assembly.clear();
    m_writeBuffer.clear();
}

bool NamedPipeSession::CompleteRead(std::vector<char>& readBuffer, std::string& body, bool& replyRequested)
{
    iovec part{readBuffer.data(), readBuffer.size()};
    msghdr message{};
    message.msg_iov = &part;
    message.msg_iovlen = 1;
    const ssize_t count = ::recvmsg(m_fd, &message, MSG_DONTWAIT);
    if (count < 0)
    {
        if (errno != EAGAIN && errno != EWOULDBLOCK && errno != EINTR)
            Close();
        return false;
    }
    if (count == 0)
    {
        Close(); // the client went away (or sent an empty message)
        return false;
    }
    if ((message.msg_flags & MSG_TRUNC) != 0)
    {
        TLOG(NamedPipeServerLogCategory, CLog::Warning,
             "Message of client session " << m_id << " is longer than " << MaxFrameSize << " bytes; connection closed");
        Close();
        return false;
    }
    m_state = State::Reading;
    m_lastActive = std::chrono::steady_clock::now();
    m_assembly.append(readBuffer.data(), static_cast<size_t>(count));
    return ProcessMessage(body, replyRequested);
}

bool NamedPipeSession::ProcessMessage(std::string& body, bool& replyRequested)
{
    m_clientName.clear();
    m_replyRequested = false;
    // A name of kilobytes is no client's: such a request is answered as an error at once,
    // rather than handled as an unknown client's, whose unasked-for reply never comes.
    const size_t headerLine = std::min(m_assembly.find('\n'), m_assembly.size());
    if (headerLine > MaxHeaderLineSize)
    {
        TLOG(NamedPipeServerLogCategory, CLog::Warning,
             "Message header of client session " << m_id << " is longer than " << MaxHeaderLineSize
                                                 << " bytes; answered with an error, connection closed");
        m_assembly.clear();
        const std::string reply = MakeReplyFrame(
            m_serverName, std::string("{\"") + Baltaro::MessageKeys::Type + "\": \"" +
                              Baltaro::MessageKeys::ErrorReplyType + "\", \"" + Baltaro::MessageKeys::Status +
                              "\": \"" + Baltaro::MessageKeys::StatusError + "\", \"" +
                              Baltaro::MessageKeys::ErrorText + "\": \"header_too_long\"}");
        [[maybe_unused]] const ssize_t sent = ::send(m_fd, reply.data(), reply.size(), MSG_NOSIGNAL | MSG_DONTWAIT);
        Close();
        return false;
    }
    ParsedRequest request;
    const bool good = ParseRequestFrame(m_assembly, request);
    m_assembly.clear();
    if (!good)
    {
        TLOG(NamedPipeServerLogCategory, CLog::Warning,
             "Malformed message header from client session " << m_id << "; connection closed");
        Close();
        return false;
    }
    m_clientName = std::move(request.clientName);
    m_replyRequested = request.replyRequested;
    body = std::move(request.body);
    replyRequested = m_replyRequested;
    return true;
}

void NamedPipeSession::ContinueIO(bool mayClose)
{
    if (m_state != State::Writing || m_fd < 0)
        return;
    const ssize_t sent = ::send(m_fd, m_writeBuffer.data(), m_writeBuffer.size(), MSG_NOSIGNAL | MSG_DONTWAIT);
    if (sent >= 0 && static_cast<size_t>(sent) == m_writeBuffer.size())
    {
        m_ioPending = false;
        m_state = State::Idle;
        m_writeBuffer.clear();
        m_lastActive = std::chrono::steady_clock::now();
    }
    else if (sent < 0 && (errno == EAGAIN || errno == EWOULDBLOCK || errno == EINTR))
    {
        m_ioPending = true;
    }
    else if (mayClose)
    {
        Close();
    }
    else
    {
        m_ioPending = true; // the server thread's poll sees the error and closes
    }
}

// Only for an Idle session. A request that arrived meanwhile stays in the socket and is
// read after the notification went out, so it can never be lost to it.
void NamedPipeSession::StartNotification(const std::string& text)
{
    m_state = State::Writing;
    m_writeBuffer = MakeNotificationFrame(m_serverName, text);
    ContinueIO();
}

// ---- server ----

NamedPipeServer::NamedPipeServer(std::string name)
    : IMessageServer(std::move(name))
    , m_ownUid(::geteuid())
{
    m_sessions.reserve(5);
    // For the object's whole life: any thread may wake the server thread, even while it stops.
    m_wakeFd = ::eventfd(0, EFD_NONBLOCK | EFD_CLOEXEC);
}

NamedPipeServer::~NamedPipeServer()
{
    Stop();
    if (m_wakeFd >= 0)
        ::close(m_wakeFd);
}

void NamedPipeServer::SetThreadName(const std::string& name)
{
    std::lock_guard<std::mutex> lifecycle(m_lifecycleMutex);
    if (IsRunning())
        return;
    m_threadName = name;
}

bool NamedPipeServer::Start(RequestHandler handler)
{
    std::lock_guard<std::mutex> lifecycle(m_lifecycleMutex);
    if (IsRunning())
        return true;
    {
        std::lock_guard<std::mutex> guard(m_sessionMutex);
        m_sessions.clear();
        m_running = false;
        m_pendingListeners = 2;
    }
    m_stopRequested = false;
    m_handler = std::move(handler);
    m_sessionCounter = 0;
    {
        std::lock_guard<std::mutex> start(m_startMutex);
        m_runEnded = false;
    }
    m_worker = std::async(std::launch::async, [this] {
        // Also when it ends early (an exception): the start waits no longer.
        struct Ended
        {
            NamedPipeServer& server;
            ~Ended()
            {
                {
                    std::lock_guard<std::mutex> start(server.m_startMutex);
                    server.m_runEnded = true;
                }
                server.m_startCondition.notify_all();
            }
        } ended{*this};
        Run();
    });
    m_workerValid = true;
    // Until the thread has its listeners, or has ended early: told, not polled (a poll's
    // period is a wait on every start).
    std::unique_lock<std::mutex> start(m_startMutex);
    m_startCondition.wait(start, [this] { return m_running || m_runEnded; });
    return m_running;
}

bool NamedPipeServer::IsRunning() const
{
    return m_workerValid;
}

bool NamedPipeServer::Stop()
{
    std::lock_guard<std::mutex> lifecycle(m_lifecycleMutex);
    m_stopRequested = true;
    Wake();
    if (m_workerValid)
    {
        try
        {
            m_worker.get();
        }
        catch (...)
        {
        }
        m_workerValid = false;
    }
    return m_running.exchange(false);
}

void NamedPipeServer::SendNotification(const std::shared_ptr<Session>& session, const std::string& text)
{
    if (!IsRunning() || !session)
        return;
    {
        std::lock_guard<std::mutex> guard(m_notificationMutex);
        m_notifications.emplace_back(session, text);
    }
    Wake();
}

bool NamedPipeServer::HasPendingNotifications()
{
    std::lock_guard<std::mutex> guard(m_notificationMutex);
    return !m_notifications.empty();
}

bool NamedPipeServer::IsAcceptingClients()
{
    std::lock_guard<std::mutex> guard(m_sessionMutex);
    if (m_listenFd < 0)
        return false; // another server owns the name, or the socket could not be made
    if (m_pendingListeners > 0)
        return true;
    return std::any_of(m_sessions.begin(), m_sessions.end(), [](const auto& session) {
        return session && session->GetState() == NamedPipeSession::State::Connecting;
    });
}

uint32_t NamedPipeServer::GetClientCount()
{
    std::lock_guard<std::mutex> guard(m_sessionMutex);
    uint32_t count = 0;
    for (const auto& session : m_sessions)
    {
        if (!session)
            continue;
        const auto state = session->GetState();
        if (state == NamedPipeSession::State::Reading || state == NamedPipeSession::State::Writing ||
            state == NamedPipeSession::State::Idle)
            ++count;
    }
    return count;
}

void NamedPipeServer::PostLocalMessage(const std::string& source, const std::string& message)
{
    if (!IsRunning())
        return;
    {
        std::lock_guard<std::mutex> guard(m_localMessageMutex);
        m_localMessages.emplace_back(source, message);
    }
    Wake();
}

void NamedPipeServer::SayStarted()
{
    {
        std::lock_guard<std::mutex> start(m_startMutex);
        m_running = true;
    }
    m_startCondition.notify_all();
}

void NamedPipeServer::Run()
{
    if (!m_threadName.empty())
        pthread_setname_np(pthread_self(), m_threadName.substr(0, 15).c_str()); // the kernel keeps 15 bytes
    m_readBuffer.resize(MaxFrameSize);
    m_listenProblemLogged = false;
    TryListen();

    const int32_t initial = m_pendingListeners;
    for (int32_t i = 0; i < initial; ++i)
        AddListener();
    SayStarted();

    while (!m_stopRequested)
    {
        if (m_listenFd < 0 && std::chrono::steady_clock::now() >= m_nextListenAttempt)
            TryListen();
        int32_t wanted = 0;
        {
            std::lock_guard<std::mutex> guard(m_sessionMutex);
            wanted = m_pendingListeners;
        }
        for (int32_t i = 0; i < wanted; ++i)
            AddListener();
        DeliverNotifications();
        DeliverLocalMessages();
        WaitAndServe();
        RunDueCalls();
    }

    ServeTheConnectedAtStop();
    // A request in progress still replies through its open session.
    WaitForHeldRequests();
    {
        std::lock_guard<std::mutex> guard(m_callMutex);
        m_calls.clear();
    }
    DeliverNotifications();
    ReleaseSessions();
    CloseListener();
}

// A request handed to the handler, until the handler and every holder (HoldRequest) have let it
// go, which ends it (the connection is read again).
class NamedPipeRequest
{
public:
    NamedPipeRequest(NamedPipeServer& server, std::shared_ptr<NamedPipeSession> session)
        : m_server(server)
        , m_session(std::move(session))
    {
    }
    // The server lives until the held count is 0 (its stop waits for it), so the wake is
    // written under the lock that count is read under.
    ~NamedPipeRequest()
    {
        std::lock_guard<std::mutex> guard(*m_session->m_lock);
        m_session->m_handling = false;
        m_server.Wake();
        --m_server.m_heldRequests;
    }
    NamedPipeRequest(const NamedPipeRequest&) = delete;
    NamedPipeRequest& operator=(const NamedPipeRequest&) = delete;

private:
    NamedPipeServer& m_server;
    const std::shared_ptr<NamedPipeSession> m_session;
};

std::shared_ptr<void> NamedPipeSession::HoldRequest()
{
    std::lock_guard<std::mutex> guard(*m_lock);
    return m_request.lock();
}

void NamedPipeServer::Dispatch(const std::shared_ptr<NamedPipeSession>& session, std::string body, bool replyRequested)
{
    auto request = std::make_shared<NamedPipeRequest>(*this, session);
    {
        std::lock_guard<std::mutex> guard(m_sessionMutex);
        ++m_heldRequests;
        session->m_request = request;
    }
    if (m_handler)
        CallHandlerSafely([&] { m_handler(session, body, replyRequested); });
}

void NamedPipeServer::RunAt(std::chrono::steady_clock::time_point time, std::function<void()> call)
{
    {
        std::lock_guard<std::mutex> guard(m_callMutex);
        m_calls.emplace(time, std::move(call));
    }
    Wake();
}

std::chrono::steady_clock::time_point NamedPipeServer::RunDueCalls()
{
    for (;;)
    {
        std::function<void()> call;
        {
            std::lock_guard<std::mutex> guard(m_callMutex);
            if (m_calls.empty())
                return std::chrono::steady_clock::time_point::max();
            const auto first = m_calls.begin();
            if (first->first > std::chrono::steady_clock::now())
                return first->first;
            call = std::move(first->second);
            m_calls.erase(first);
        }
        CallHandlerSafely(call);
    }
}

void NamedPipeServer::WaitForHeldRequests()
{
    for (;;)
    {
        const auto next = RunDueCalls();
        {
            std::lock_guard<std::mutex> guard(m_sessionMutex);
            if (m_heldRequests == 0)
                return;
        }
        int wait = -1;
        if (next != std::chrono::steady_clock::time_point::max())
            wait = static_cast<int>(std::clamp<int64_t>(
                std::chrono::ceil<std::chrono::milliseconds>(next - std::chrono::steady_clock::now()).count(), 0,
                60000));
        pollfd woken{m_wakeFd, POLLIN, 0};
        if (m_wakeFd >= 0 && ::poll(&woken, 1, wait) > 0)
        {
            uint64_t count = 0;
            [[maybe_unused]] const ssize_t read = ::read(m_wakeFd, &count, sizeof(count));
        }
        else if (m_wakeFd < 0)
            std::this_thread::sleep_for(std::chrono::milliseconds(TickMilliseconds));
    }
}

void NamedPipeServer::Wake()
{
    if (m_wakeFd < 0)
        return;
    const uint64_t one = 1;
    [[maybe_unused]] const ssize_t written = ::write(m_wakeFd, &one, sizeof(one));
}

void NamedPipeServer::TryListen()
{
    std::string error;
    ListenResult result = ListenResult::Failed;
    int fd = -1;
    std::string warning;
    if (m_socketPath.empty() && !GetSocketPath(m_name, m_socketPath, &warning))
        error = "no usable socket path for the server name \"" + m_name + "\"";
    else
        result = OpenListeningSocket(m_socketPath, fd, m_boundInode, error);
    if (!warning.empty())
        TLOG(NamedPipeServerLogCategory, CLog::Warning, warning);

    if (result == ListenResult::NameTaken && m_claimsSocket && ClaimSocket())
    {
        // The holder has closed its socket before it answered: the name is free for us now.
        result = OpenListeningSocket(m_socketPath, fd, m_boundInode, error);
        if (result == ListenResult::Listening)
            TLOG(NamedPipeServerLogCategory, CLog::Info, "The running agent handed the message socket over");
    }
    if (result == ListenResult::Listening)
    {
        std::lock_guard<std::mutex> guard(m_sessionMutex);
        m_listenFd = fd;
        TLOG(NamedPipeServerLogCategory, CLog::Info, "Message server listening on " << m_socketPath);
        return;
    }
    // Logged once at its level; the retries every few seconds only in the debug log.
    const int level = m_listenProblemLogged ? CLog::Debug : CLog::Warning;
    m_listenProblemLogged = true;
    if (result == ListenResult::Refused)
    {
        // Another user's folder stays another user's: nothing is served from it, ever.
        TLOG(NamedPipeServerLogCategory, CLog::Error, "Message server not started: " << error);
        m_nextListenAttempt = std::chrono::steady_clock::time_point::max();
        return;
    }
    if (result == ListenResult::NameTaken)
        TLOG(NamedPipeServerLogCategory, level,
             "Another running program serves " << m_socketPath << "; trying again every "
                                               << m_listenRetryInterval.count() << " ms");
    else
        TLOG(NamedPipeServerLogCategory, level, "Message server cannot listen: " << error);
    m_nextListenAttempt = std::chrono::steady_clock::now() + m_listenRetryInterval;
}

bool NamedPipeServer::ClaimSocket()
{
    std::string why;
    bool absent = false;
    if (!CheckPrivateSocket(m_socketPath, m_ownUid, why, absent))
        return false;
    std::string error;
    const int fd = ConnectSocket(m_socketPath, error);
    if (fd < 0)
        return false;
    uid_t peer = 0;
    bool yielded = false;
    const std::string frame = std::string(SourceKeyword) + ":" + m_name + "\n" + ReplyKeyword + ":" + ReplyOn + "\n" +
                              MessageKeyword + ":" + SocketClaim;
    if (GetPeerUid(fd, peer) && peer == m_ownUid &&
        ::send(fd, frame.data(), frame.size(), MSG_NOSIGNAL) == static_cast<ssize_t>(frame.size()))
    {
        // A holder answers from its server thread at once; a hung one is not waited for long.
        const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(2);
        std::vector<char> buffer(MaxFrameSize + 1);
        while (std::chrono::steady_clock::now() < deadline)
        {
            pollfd entry{fd, POLLIN, 0};
            const int ready = ::poll(&entry, 1, 100);
            if (ready < 0 && errno != EINTR)
                break;
            if (ready <= 0)
                continue;
            const ssize_t count = ::recv(fd, buffer.data(), buffer.size(), 0);
            if (count < 0 && errno == EINTR)
                continue;
            ParsedRequest reply;
            yielded = count > 0 && ParseRequestFrame(std::string(buffer.data(), static_cast<size_t>(count)), reply) &&
                      reply.body == SocketYielded;
            break;
        }
    }
    ::close(fd);
    return yielded;
}

void NamedPipeServer::AnswerClaim(const std::shared_ptr<NamedPipeSession>& session)
{
    bool yield = false;
    {
        std::lock_guard<std::mutex> guard(m_sessionMutex);
        yield = m_yieldsSocket && m_listenFd >= 0;
    }
    if (yield)
    {
        // Closed (and the file removed) before the answer, so that the claimant finds the name
        // free; taken again at the next attempt once the claimant has ended.
        CloseListener();
        m_nextListenAttempt = std::chrono::steady_clock::now() + m_listenRetryInterval;
        m_listenProblemLogged = true;
        TLOG(NamedPipeServerLogCategory, CLog::Info,
             "Message socket handed to " << session->GetClientName() << "; taken again when it ends");
    }
    session->SendReply(yield ? SocketYielded : SocketKept);
}

void NamedPipeServer::CloseListener()
{
    std::lock_guard<std::mutex> guard(m_sessionMutex);
    if (m_listenFd < 0)
        return;
    ::close(m_listenFd);
    m_listenFd = -1;
    RemoveSocketFile(m_socketPath, m_boundInode);
}

void NamedPipeServer::AddListener()
{
    std::lock_guard<std::mutex> guard(m_sessionMutex);
    if (m_listenFd < 0)
        return;
    std::shared_ptr<NamedPipeSession>* slot = nullptr;
    for (auto& session : m_sessions)
    {
        if (!session || session->GetState() == NamedPipeSession::State::Closed)
        {
            slot = &session;
            break;
        }
    }
    if (slot == nullptr)
    {
        if (m_sessions.size() >= MaxSessions)
            return;
        slot = &m_sessions.emplace_back();
    }
    *slot = std::make_shared<NamedPipeSession>(++m_sessionCounter, m_name, m_sessionLock);
    (*slot)->Listen();
    if ((*slot)->GetState() == NamedPipeSession::State::Connecting)
        --m_pendingListeners;
}

// Called with the session lock held.
void NamedPipeServer::AcceptClient()
{
    const int fd = ::accept4(m_listenFd, nullptr, nullptr, SOCK_NONBLOCK | SOCK_CLOEXEC);
    if (fd < 0)
        return;
    if (!IsPeerAllowed(fd, m_ownUid))
    {
        uid_t peer = 0;
        const bool known = GetPeerUid(fd, peer);
        TLOG(NamedPipeServerLogCategory, CLog::Warning,
             "Message server refused a client of another user (uid " << (known ? std::to_string(peer) : "unknown")
                                                                     << ")");
        ::close(fd);
        return;
    }
    for (auto& session : m_sessions)
    {
        if (session && session->GetState() == NamedPipeSession::State::Connecting)
        {
            session->Attach(fd);
            ++m_pendingListeners;
            return;
        }
    }
    // Every slot is taken: the connection idle the longest makes room, so that connections
    // held open without a word never lock the clients out.
    std::shared_ptr<NamedPipeSession>* longest = nullptr;
    for (auto& session : m_sessions)
        if (session && session->IsIdle() && (longest == nullptr || session->m_lastActive < (*longest)->m_lastActive))
            longest = &session;
    if (longest != nullptr)
    {
        TLOG(NamedPipeServerLogCategory, CLog::Warning,
             "Message server has " << MaxSessions << " clients; idle client session " << (*longest)->GetId()
                                   << " is closed for a new one");
        (*longest)->Close();
        *longest = std::make_shared<NamedPipeSession>(++m_sessionCounter, m_name, m_sessionLock);
        (*longest)->Attach(fd);
        return;
    }
    TLOG(NamedPipeServerLogCategory, CLog::Warning,
         "Message server has " << MaxSessions << " busy clients; a further client is refused");
    ::close(fd);
}

// Called with the session lock held.
void NamedPipeServer::CloseIdleSessions()
{
    const auto now = std::chrono::steady_clock::now();
    for (auto& session : m_sessions)
        if (session && session->IsIdle() && now - session->m_lastActive >= m_idleLimit)
        {
            TLOG(NamedPipeServerLogCategory, CLog::Info,
                 "Client session " << session->GetId() << " was idle too long; connection closed");
            session->Close();
        }
}

// A pass comes with every event on the polled descriptors and with every wake (a stop, a local
// message, a notification, a handler's end). Without one it comes after a tick only for what is
// tried again: a notification to a busy session, a listener that found no free slot; and at the
// next attempt to listen. A server with nothing to do sleeps.
int NamedPipeServer::WaitMilliseconds()
{
    if (m_stopRequested)
        return 0;
    {
        std::lock_guard<std::mutex> guard(m_notificationMutex);
        if (!m_notifications.empty())
            return TickMilliseconds;
    }
    int wait = -1;
    {
        std::lock_guard<std::mutex> guard(m_sessionMutex);
        if (m_pendingListeners > 0 && m_listenFd >= 0)
            return TickMilliseconds;
        // Until the next idle connection is due to close.
        const auto now = std::chrono::steady_clock::now();
        for (const auto& session : m_sessions)
            if (session && session->IsIdle())
            {
                const auto left =
                    std::chrono::duration_cast<std::chrono::milliseconds>(session->m_lastActive + m_idleLimit - now);
                const int due = static_cast<int>(std::clamp<int64_t>(left.count() + 1, 0, 60000));
                wait = wait < 0 ? due : std::min(wait, due);
            }
    }
    {
        std::lock_guard<std::mutex> guard(m_callMutex);
        if (!m_calls.empty())
        {
            const auto left =
                std::chrono::ceil<std::chrono::milliseconds>(m_calls.begin()->first - std::chrono::steady_clock::now());
            const int due = static_cast<int>(std::clamp<int64_t>(left.count(), 0, 60000));
            wait = wait < 0 ? due : std::min(wait, due);
        }
    }
    if (m_listenFd < 0 && m_nextListenAttempt != std::chrono::steady_clock::time_point::max())
    {
        const auto left = std::chrono::duration_cast<std::chrono::milliseconds>(m_nextListenAttempt -
                                                                                std::chrono::steady_clock::now());
        const int due = static_cast<int>(std::clamp<int64_t>(left.count() + 1, 0, m_listenRetryInterval.count() + 1));
        return wait < 0 ? due : std::min(wait, due);
    }
    return wait;
}

void NamedPipeServer::WaitAndServe()
{
    std::vector<pollfd> polled;
    std::vector<size_t> slotOf; // slot index of each polled entry; the listener has none
    {
        std::lock_guard<std::mutex> guard(m_sessionMutex);
        CloseIdleSessions();
        if (m_wakeFd >= 0)
        {
            polled.push_back({m_wakeFd, POLLIN, 0});
            slotOf.push_back(WakeSlot);
        }
        if (m_listenFd >= 0)
        {
            polled.push_back({m_listenFd, POLLIN, 0});
            slotOf.push_back(ListenSlot);
        }
        for (size_t i = 0; i < m_sessions.size(); ++i)
        {
            const auto& session = m_sessions[i];
            if (!session || session->m_fd < 0)
                continue;
            const auto state = session->GetState();
            if ((state == NamedPipeSession::State::Reading || state == NamedPipeSession::State::Idle) &&
                session->m_handling)
                continue; // its handler still runs; the next request is read after it
            if (state == NamedPipeSession::State::Reading || state == NamedPipeSession::State::Idle)
                polled.push_back({session->m_fd, POLLIN, 0});
            else if (state == NamedPipeSession::State::Writing)
                polled.push_back({session->m_fd, POLLOUT, 0});
            else
                continue;
            slotOf.push_back(i);
        }
    }
    // Only this thread opens and closes the polled descriptors, so they stay valid unlocked.
    if (::poll(polled.data(), polled.size(), WaitMilliseconds()) <= 0)
        return; // the tick passed, or a signal came

    std::vector<Request> requests;
    std::vector<std::shared_ptr<NamedPipeSession>> claims; // answered here, by the server itself
    {
        std::lock_guard<std::mutex> guard(m_sessionMutex);
        for (size_t k = 0; k < polled.size(); ++k)
        {
            if (polled[k].revents == 0)
                continue;
            if (slotOf[k] == WakeSlot)
            {
                uint64_t count = 0;
                [[maybe_unused]] const ssize_t read = ::read(m_wakeFd, &count, sizeof(count));
                continue;
            }
            if (slotOf[k] == ListenSlot)
            {
                AcceptClient();
                continue;
            }
            const auto session = m_sessions[slotOf[k]];
            if (!session || session->m_fd != polled[k].fd)
                continue;
            const auto state = session->GetState();
            Request request{session, {}, false};
            if ((state == NamedPipeSession::State::Reading || state == NamedPipeSession::State::Idle) &&
                session->CompleteRead(m_readBuffer, request.body, request.replyRequested))
            {
                if (request.replyRequested && request.body == SocketClaim)
                    claims.push_back(session);
                else
                {
                    session->m_handling = true;
                    requests.push_back(std::move(request));
                }
            }
            else if (session->GetState() != NamedPipeSession::State::Closed)
                session->ContinueIO();
        }
    }
    // The handlers run without the session lock; none waits (one answered later keeps its
    // session), so a slow request holds up neither the other connections nor Stop, the client
    // count or the notifications; each replies through its session.
    for (const auto& claim : claims)
        AnswerClaim(claim);
    for (Request& request : requests)
        Dispatch(request.session, std::move(request.body), request.replyRequested);
}

// At a stop the socket's file goes first, so that no one new connects. The clients still in
// the listen queue are taken in, and every connection is closed for sending: a request that
// arrived is read and handled, and a client that had not sent its request yet fails to send it,
// as to a server that has gone, rather than sending it into a connection that is then closed
// unread.
void NamedPipeServer::ServeTheConnectedAtStop()
{
    {
        std::lock_guard<std::mutex> guard(m_sessionMutex);
        if (m_listenFd >= 0)
            RemoveSocketFile(m_socketPath, m_boundInode);
    }
    for (size_t taken = 0; taken < MaxSessions; ++taken)
    {
        int32_t wanted = 0;
        {
            std::lock_guard<std::mutex> guard(m_sessionMutex);
            wanted = m_pendingListeners;
        }
        for (int32_t i = 0; i < wanted; ++i)
            AddListener();
        std::lock_guard<std::mutex> guard(m_sessionMutex);
        pollfd queued{m_listenFd, POLLIN, 0};
        if (m_listenFd < 0 || ::poll(&queued, 1, 0) <= 0)
            break;
        AcceptClient();
    }
    std::vector<Request> requests;
    {
        std::lock_guard<std::mutex> guard(m_sessionMutex);
        for (const auto& session : m_sessions)
        {
            if (!session || session->m_fd < 0 || session->m_handling)
                continue;
            const auto state = session->GetState();
            if (state == NamedPipeSession::State::Writing)
            {
                session->ContinueIO(true);
                continue;
            }
            if (state != NamedPipeSession::State::Reading && state != NamedPipeSession::State::Idle)
                continue;
            ::shutdown(session->m_fd, SHUT_RD);
            Request request{session, {}, false};
            // A claim of the socket is not answered: the claimant finds it free.
            if (session->CompleteRead(m_readBuffer, request.body, request.replyRequested) &&
                !(request.replyRequested && request.body == SocketClaim))
            {
                session->m_handling = true;
                requests.push_back(std::move(request));
            }
        }
    }
    for (Request& request : requests)
        Dispatch(request.session, std::move(request.body), request.replyRequested);
}

void NamedPipeServer::DeliverNotifications()
{
    std::lock_guard<std::mutex> sessionGuard(m_sessionMutex);
    std::lock_guard<std::mutex> guard(m_notificationMutex);
    for (auto entry = m_notifications.begin(); entry != m_notifications.end();)
    {
        const auto session = std::dynamic_pointer_cast<NamedPipeSession>(entry->first.lock());
        const bool known = session && session->IsRemote() &&
                           std::find(m_sessions.begin(), m_sessions.end(), session) != m_sessions.end();
        if (!known || session->GetState() == NamedPipeSession::State::Closed)
        {
            entry = m_notifications.erase(entry);
        }
        else if (session->GetState() == NamedPipeSession::State::Idle)
        {
            session->StartNotification(entry->second);
            entry = m_notifications.erase(entry);
        }
        else
        {
            ++entry; // busy: a later pass
        }
    }
}

void NamedPipeServer::DeliverLocalMessages()
{
    std::deque<std::pair<std::string, std::string>> messages;
    {
        std::lock_guard<std::mutex> guard(m_localMessageMutex);
        messages.swap(m_localMessages);
    }
    for (const auto& entry : messages)
    {
        if (m_handler)
            CallHandlerSafely(
                [&] { m_handler(std::make_shared<IMessageServer::DummySession>(entry.first), entry.second, false); });
    }
}

void NamedPipeServer::ReleaseSessions()
{
    std::lock_guard<std::mutex> guard(m_sessionMutex);
    for (auto& session : m_sessions)
    {
        if (session)
            session->Close();
    }
    m_sessions.clear();
}

} // namespace Tarvel::IPC
