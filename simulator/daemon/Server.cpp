/*
 * Answers the simulator daemon's clients over a local socket by passing each request to the one
 * VirtualDriver they share. Run accepts connections and gives each a thread in Serve, which reads
 * a frame, has Answer run the driver or control call and sends the reply, one request at a time.
 * Connections that present the same token in their Hello share a Session, which records the
 * handles that client opened. Plug events go from the driver's callback through Broadcast to the
 * watching connections, and each reply carries the number of the last notice sent, so a client can
 * order the two. Listen must succeed before Run.
 */
#include "Server.h"

#include "platform/RuntimeSocket.h"

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <filesystem>

#include <fcntl.h>
#include <poll.h>
#include <sys/file.h>
#include <sys/socket.h>
#include <unistd.h>

namespace qcsim::daemon
{

namespace
{

// Counts connections, not clients. Each one costs a thread and a receive buffer of kMaxFrame
// bytes, so this also bounds the threads.
constexpr size_t kMaxConnections = 256;
// The client whose call this thread is answering; null when the daemon acts itself.
thread_local const Server::Session* t_client = nullptr;
// Lies in the socket's folder, so the lock covers the folder rather than a single socket name.
constexpr const char* kLockName = "qcsim.lock";

// An out argument the client may leave null: present, and its value before the call.
struct Opt
{
    bool has = false;
    uint32_t v = 0;
    uint32_t* Ptr() { return has ? &v : nullptr; }
};

// Uses two neighbouring fields, the flag at i and the value at i + 1: OptAt(r, 3) takes fields 3
// and 4, and the next free field is 5.
Opt OptAt(const Request& r, size_t i)
{
    return Opt{r.B(i) != 0, r.U(i + 1)};
}

// A record the client passes by pointer (empty: null), with its contents before the call.
template <class T>
struct Rec
{
    // The size must match exactly because the bytes are copied over the struct as they are. A
    // client built with another layout of T is refused here instead of having its fields misread.
    explicit Rec(const std::string& bytes)
    {
        if (bytes.empty())
            return;
        if (bytes.size() != sizeof(T))
            throw FrameError("record of " + std::to_string(bytes.size()) + " bytes where " + std::to_string(sizeof(T)) +
                             " belong");
        std::memcpy(&v, bytes.data(), sizeof(T));
        has = true;
    }
    T* Ptr() { return has ? &v : nullptr; }
    // A null record goes back as zero bytes, the same form in which it came in.
    void Write(Writer& w) const { w.Bytes(&v, has ? sizeof(T) : 0); }
    bool has = false;
    T v{};
};

// Checks a length the client states before anything is allocated for it. It refuses rather than
// shortens, since a shortened transfer would be a different call from the one the client made.
uint32_t Length(uint32_t length)
{
    if (length > kMaxData)
        throw FrameError("a call carries at most " + std::to_string(kMaxData) + " bytes");
    return length;
}

// The data a request sends along: exactly `length` bytes when the client gave any.
std::vector<uint8_t> Data(const Request& r, size_t flag, size_t length, size_t bytes)
{
    // Starts as zeros, so a client that only wants data back can send the flag and the length
    // without any bytes and the driver still gets a buffer of the full size.
    std::vector<uint8_t> data(Length(r.U(length)));
    if (r.B(flag) && !r.S(bytes).empty())
    {
        // The driver is later told the stated length, so bytes of another length would leave part
        // of the buffer unset or run past its end.
        if (r.S(bytes).size() != data.size())
            throw FrameError("data does not have its stated length");
        std::memcpy(data.data(), r.S(bytes).data(), data.size());
    }
    return data;
}

// UTF-16 units up to and including the terminating zero.
void WriteText16(Writer& w, const std::vector<char16_t>& buffer, bool present)
{
    if (!present)
    {
        w.Bytes(nullptr, 0);
        return;
    }
    // With "AB" and a zero in a buffer of 64 units, units is 3 and 6 bytes are sent; what follows
    // the zero stays here. A buffer without a zero is sent whole.
    const auto end = std::find(buffer.begin(), buffer.end(), u'\0');
    const size_t units = end == buffer.end() ? buffer.size() : static_cast<size_t>(end - buffer.begin()) + 1;
    w.Bytes(buffer.data(), units * sizeof(char16_t));
}

// Reads errno, so it belongs directly after the failed call, before another one can change it.
std::string ServerErrnoText(const std::string& what)
{
    return what + ": " + std::strerror(errno);
}

} // namespace

Server::Server(VirtualDriver& driver, Scenario restartScenario, uid_t ownUid)
    : m_driver(driver)
    , m_restartScenario(std::move(restartScenario))
    , m_ownUid(ownUid)
{
    // The callback holds the watcher list itself and not the server, so a broadcast touches
    // nothing else of this object.
    m_driver.SetHotplugCallback([watch = m_watch](const HotplugEvent& e) { watch->Broadcast(e); });
    // Another client's handle is answered as an unknown one, and logged as such.
    m_driver.SetHandleGuard([this](uint32_t handle) {
        const Session* client = t_client;
        // With no client set, the daemon acts for itself and may use any handle. Leave depends on
        // this when it closes the handles of a client that has gone.
        return !client || Owns(*client, handle);
    });
}

Server::~Server()
{
    // Both callbacks are taken out of the driver first: the driver is only referenced here and may
    // live on, while the guard points to this object.
    m_driver.SetHotplugCallback(nullptr);
    m_driver.SetHandleGuard(nullptr);
    // The connection threads use the driver, the sessions and the watchers, so they are joined
    // before the members go.
    Reap(true);
    if (m_listenFd >= 0)
    {
        ::close(m_listenFd);
        Tarvel::Platform::RemoveSocketFile(m_path, m_inode);
    }
    // Closing the descriptor releases the lock. It comes last, after the socket file has been
    // dealt with, so a daemon that then gets the lock does not overlap with this one's tidying up.
    if (m_lockFd >= 0)
        ::close(m_lockFd);
}

bool Server::PeerAllowed(int fd, uid_t ownUid)
{
    return Tarvel::Platform::IsPeerAllowed(fd, ownUid);
}

bool Server::Listen(const std::string& path, std::string& error)
{
    const std::string folder = std::filesystem::path(path).parent_path().string();
    if (!Tarvel::Platform::PreparePrivateFolder(folder, ::geteuid(), error))
        return false;
    // Held for the daemon's life: a second daemon on the folder stops here.
    const std::string lockPath = folder + "/" + kLockName;
    // O_NOFOLLOW refuses a symbolic link in place of the lock file, and O_CLOEXEC keeps a started
    // program from inheriting the descriptor and with it the lock.
    m_lockFd = ::open(lockPath.c_str(), O_RDWR | O_CREAT | O_CLOEXEC | O_NOFOLLOW, 0600);
    if (m_lockFd < 0)
    {
        error = ServerErrnoText("cannot open " + lockPath);
        return false;
    }
    // LOCK_NB makes a taken lock an immediate error instead of a wait. The lock belongs to the
    // open file, so the kernel drops it when the daemon dies, and a lock file left behind does not
    // block the next start.
    if (::flock(m_lockFd, LOCK_EX | LOCK_NB) != 0)
    {
        char pid[32] = {};
        // One byte less than the array is read, and the text is built from the count n, so the
        // file needs no terminating zero. An empty file only leaves the pid out of the message.
        const ssize_t n = ::pread(m_lockFd, pid, sizeof pid - 1, 0);
        error = "another simulator daemon already serves " + folder;
        if (n > 0)
            error += " (pid " + std::string(pid, static_cast<size_t>(n)) + ")";
        ::close(m_lockFd);
        m_lockFd = -1;
        return false;
    }
    const std::string pid = std::to_string(::getpid());
    // The file is emptied before the write because a shorter pid would leave the end of the old
    // one: 987 written over 12345 would read 98745.
    if (::ftruncate(m_lockFd, 0) != 0 || ::pwrite(m_lockFd, pid.data(), pid.size(), 0) < 0)
    {
        // Only the message of a second daemon loses its pid.
    }
    switch (Tarvel::Platform::OpenListeningSocket(path, m_listenFd, m_inode, error))
    {
    case Tarvel::Platform::ListenResult::Listening:
        // Set only once the socket listens; the destructor passes it on as the name of the socket
        // file to remove.
        m_path = path;
        return true;
    case Tarvel::Platform::ListenResult::NameTaken:
        error = "another program serves " + path;
        return false;
    default:
        return false;
    }
}

void Server::Run(int stopFd)
{
    for (;;)
    {
        // Made anew in each round, so revents is zero when poll is interrupted by a signal and the
        // round then passes without an accept.
        pollfd fds[2] = {{stopFd, POLLIN, 0}, {m_listenFd, POLLIN, 0}};
        // The timeout of 1000 ms is there for Reap: threads of closed connections are joined
        // within about a second even when nobody connects.
        if (::poll(fds, 2, 1000) < 0 && errno != EINTR)
            break;
        // Any event counts, not just readable data, so closing the other end of a pipe stops the
        // daemon as well as writing to it.
        if (fds[0].revents != 0)
            break;
        // Runs before the limit is checked below, so connections that have ended do not count
        // against a new one.
        Reap(false);
        if ((fds[1].revents & POLLIN) == 0)
            continue;
        const int fd = ::accept4(m_listenFd, nullptr, nullptr, SOCK_CLOEXEC);
        if (fd < 0)
            continue;
        // The peer is checked before any of its bytes are read. A refused client gets no frame,
        // just the closed connection.
        if (!PeerAllowed(fd, m_ownUid) || m_connections.size() >= kMaxConnections)
        {
            ::close(fd);
            continue;
        }
        // A client that stops reading can hold its thread in send for five seconds at most. The
        // send then fails or comes up short, and Serve ends the connection.
        const timeval sendLimit{5, 0};
        ::setsockopt(fd, SOL_SOCKET, SO_SNDTIMEO, &sendLimit, sizeof sendLimit);
        // The thread keeps a reference to this element, so elements must stay at their address
        // while others are added or erased. The fd is stored before the thread starts, because
        // Serve reads it first.
        auto& c = m_connections.emplace_back();
        c.fd = fd;
        c.thread = std::thread([this, &c] { Serve(c); });
    }
    Reap(true);
}

// Joins connection threads and drops their entries: the finished ones, or with all set every one.
// It changes m_connections without a lock, so it must not run at the same time as another Reap or
// an accept.
void Server::Reap(bool all)
{
    for (auto it = m_connections.begin(); it != m_connections.end();)
    {
        // A thread normally sits in recv until its client sends something. The shutdown makes that
        // recv return, without which the join below could wait for as long as the client stays
        // connected.
        if (const int fd = it->fd; all && fd >= 0)
            ::shutdown(fd, SHUT_RDWR);
        if (all || it->done)
        {
            // For a thread that has set done, the wait is short: closing its descriptor is all it
            // has left to do.
            it->thread.join();
            it = m_connections.erase(it);
        }
        else
        {
            ++it;
        }
    }
}

// Counts clients rather than connections: four connections with one token are one session.
size_t Server::SessionCount() const
{
    std::lock_guard lock(m_mutex);
    return m_sessions.size();
}

// Makes a session that is not entered in m_sessions, for requests given to Answer directly. It
// counts as one connection, so a single Leave ends it and closes its handles.
std::shared_ptr<Server::Session> Server::NewSession()
{
    auto session = std::make_shared<Session>();
    session->connections = 1;
    return session;
}

// The life of one connection, on its own thread. The session stays empty until a valid Hello, and
// every way out of the loop leads to the same tidying up below it.
void Server::Serve(Connection& connection)
{
    const int fd = connection.fd;
    std::vector<uint8_t> buffer(kMaxFrame);
    std::shared_ptr<Session> session;
    bool watching = false;
    for (;;)
    {
        // MSG_TRUNC makes recv return the full length of a message even when the buffer took less
        // of it, which is how the size check below notices an oversized frame. Zero means that the
        // client closed.
        const ssize_t n = ::recv(fd, buffer.data(), buffer.size(), MSG_TRUNC);
        if (n <= 0)
            break;
        if (watching)
            break; // a watching connection only listens
        std::vector<uint8_t> reply;
        try
        {
            if (static_cast<size_t>(n) > buffer.size())
                throw FrameError("frame larger than " + std::to_string(kMaxFrame) + " bytes");
            const Request request = ReadRequest(buffer.data(), static_cast<size_t>(n));
            if (!session)
            {
                if (request.call != Call::Hello)
                    throw FrameError("the first frame must be Hello");
                std::lock_guard lock(m_mutex);
                // A token not seen before creates an empty entry here, which is filled under the
                // same lock, so two first connections of one client cannot end up with two
                // sessions.
                auto& s = m_sessions[request.Q(0)];
                if (!s)
                {
                    s = std::make_shared<Session>();
                    s->token = request.Q(0);
                }
                // Raised under the lock that covers the lookup; otherwise Leave could see the
                // count reach zero in between and drop a session this connection is about to use.
                ++s->connections;
                session = s;
            }
            else if (request.call == Call::Hello)
            {
                throw FrameError("Hello sent twice");
            }
            if (request.call == Call::Watch)
            {
                Writer w(static_cast<uint16_t>(static_cast<uint16_t>(request.call) | kReplyBit), request.id);
                // Broadcast does not wait for a slow watcher but drops it, so the send buffer is
                // what carries a watcher through a burst of notices. The size asked for is 1048576
                // bytes, and it is set before the connection joins the list.
                const int big = 1 << 20;
                ::setsockopt(fd, SOL_SOCKET, SO_SNDBUF, &big, sizeof big);
                // The reply tells the client the last notice that was sent before it began to
                // watch.
                w.U64(StartWatching(fd));
                watching = true;
                reply = w.Frame();
            }
            else
            {
                reply = Answer(request, *session);
            }
        }
        catch (const std::exception& e)
        {
            // Malformed frames and exceptions out of a driver call end up here: the client gets
            // the reason as text, then the connection ends. Failures of control calls do not,
            // since DispatchControl turns them into ordinary replies.
            Writer w(kMalformed, 0);
            w.Text(e.what());
            ::send(fd, w.Frame().data(), w.Frame().size(), MSG_NOSIGNAL | MSG_DONTWAIT);
            break;
        }
        if (::send(fd, reply.data(), reply.size(), MSG_NOSIGNAL) != static_cast<ssize_t>(reply.size()))
            break;
    }
    // Must come before the close: the kernel may give the same number to a new connection, which
    // would then receive notices it never asked for.
    if (watching)
        StopWatching(fd);
    ::shutdown(fd, SHUT_RDWR);
    if (session)
        Leave(session);
    // Cleared before the close, so that a Reap looking afterwards finds -1 and not a number that
    // may already belong to another connection. The entry itself stays valid, because Reap joins
    // this thread before it erases it.
    connection.fd = -1;
    connection.done = true;
    ::close(fd);
}

// Takes one connection off the session; the last one to go removes the session and closes its
// handles. A client that connects with the same token afterwards starts with a new, empty session.
void Server::Leave(const std::shared_ptr<Session>& session)
{
    std::set<uint32_t> handles;
    {
        std::lock_guard lock(m_mutex);
        if (--session->connections > 0)
            return;
        // The handles are moved out under the lock and closed after it is released, so m_mutex is
        // not held across the driver calls.
        handles.swap(session->handles);
        const auto it = m_sessions.find(session->token);
        // The comparison matters for a session from NewSession, which is not in the map: it must
        // not remove an entry that merely has the same token.
        if (it != m_sessions.end() && it->second == session)
            m_sessions.erase(it);
    }
    // The client is gone: what it held is free for the others.
    for (const uint32_t h : handles)
        m_driver.CloseDevice(h);
}

bool Server::Owns(const Session& session, uint32_t handle) const
{
    std::lock_guard lock(m_mutex);
    return session.handles.count(handle) != 0;
}

void Server::Adopt(Session& session, uint32_t handle)
{
    std::lock_guard lock(m_mutex);
    session.handles.insert(handle);
}

void Server::Forget(Session& session, uint32_t handle)
{
    std::lock_guard lock(m_mutex);
    session.handles.erase(handle);
}

// Adding the connection and reading the number happen under the lock Broadcast holds throughout.
// So notices up to the returned number were not sent to this connection, and the next one will be.
uint64_t Server::StartWatching(int fd)
{
    std::lock_guard lock(m_watch->mutex);
    m_watch->fds.push_back(fd);
    return m_watch->sentSeq.load();
}

// Finds nothing when Broadcast has already dropped the connection, which is fine.
void Server::StopWatching(int fd)
{
    std::lock_guard lock(m_watch->mutex);
    auto& fds = m_watch->fds;
    fds.erase(std::remove(fds.begin(), fds.end(), fd), fds.end());
}

// Numbers the event and sends it to each watcher under the lock, so all watchers see the same
// order. The number also rises when nobody watches.
void Server::Watchers::Broadcast(const HotplugEvent& event)
{
    std::lock_guard lock(mutex);
    const uint64_t seq = sentSeq.load() + 1;
    Writer w(kNotice, 0);
    w.U64(seq);
    w.Text(event.path);
    w.U16(event.vendorId);
    w.U16(event.productId);
    w.U8(event.arrived ? 1 : 0);
    const auto& frame = w.Frame();
    for (auto it = fds.begin(); it != fds.end();)
    {
        if (::send(*it, frame.data(), frame.size(), MSG_NOSIGNAL | MSG_DONTWAIT) == static_cast<ssize_t>(frame.size()))
        {
            ++it;
            continue;
        }
        // A watcher that does not keep up would miss notices: it is dropped and hears why
        // from the closed connection.
        ::shutdown(*it, SHUT_RDWR);
        // Only the list entry goes here. The descriptor belongs to Serve, whose recv returns after
        // the shutdown and which then closes it.
        it = fds.erase(it);
    }
    // Raised after the sends: when a reply carries number 5, notice 5 is already queued for every
    // watcher still on the list, so waiting for it cannot be in vain.
    sentSeq = seq;
}

std::vector<uint8_t> Server::Answer(const uint8_t* frame, size_t size, Session& session)
{
    return Answer(ReadRequest(frame, size), session);
}

std::vector<uint8_t> Server::Answer(const Request& request, Session& session)
{
    // Marks this thread as acting for the session as long as the call runs. The destructor clears
    // the mark also when the call throws, so the CloseDevice calls in Leave are not taken for the
    // client's own.
    struct Client
    {
        explicit Client(const Session& s) { t_client = &s; }
        ~Client() { t_client = nullptr; }
    } client(session);
    Writer reply(static_cast<uint16_t>(static_cast<uint16_t>(request.call) | kReplyBit), request.id);
    // Holds the place at the start of the body; the value is written over it after the call, so
    // that notices sent during the call are counted.
    reply.U64(0); // the notice number, once the call is done
    // Depends on the order of the enumerators: control calls must stand from Reset on, driver
    // calls before it.
    if (request.call >= Call::Reset)
        DispatchControl(request, session, reply);
    else
        Dispatch(request, session, reply);
    reply.PatchU64(0, m_watch->sentSeq.load());
    return reply.Frame();
}

// Driver calls mostly reply with the driver's status and then the out values, whatever the status.
// Buffer sizes a client names are limited here, either cut down or refused, so that the reply fits
// a frame.
void Server::Dispatch(const Request& r, Session& session, Writer& reply)
{
    VirtualDriver& d = m_driver;
    switch (r.call)
    {
    case Call::Hello:
    case Call::Watch:
        break;
    case Call::GetApiVersion:
        reply.U32(d.GetApiVersion());
        break;
    case Call::CheckApiVersion:
        reply.U32(d.CheckApiVersion(r.U(0), r.U(1)));
        break;
    case Call::EnumerateDevices:
        reply.U32(d.EnumerateDevices());
        break;
    case Call::GetDeviceCount:
        reply.U32(d.GetDeviceCount());
        break;
    case Call::OpenDeviceByIndex:
    {
        Opt handle = OptAt(r, 1);
        const uint32_t st = d.OpenDeviceByIndex(r.U(0), handle.Ptr());
        // The handle is recorded as soon as it exists, since the guard refuses a handle its
        // session does not hold. Without an out argument there is no number to record.
        if (st == TSTATUS_SUCCESS && handle.has)
            Adopt(session, handle.v);
        reply.U32(st);
        reply.U32(handle.v);
        break;
    }
    case Call::CloseDevice:
    {
        const uint32_t st = d.CloseDevice(r.U(0));
        // Forgotten only after a successful close; after a failed one the handle stays with the
        // session, and Leave tries again.
        if (st == TSTATUS_SUCCESS)
            Forget(session, r.U(0));
        reply.U32(st);
        break;
    }
    case Call::GetDeviceProperties:
    {
        Rec<TUsbAudioDeviceProperties> rec(r.S(1));
        reply.U32(d.GetDeviceProperties(r.U(0), rec.Ptr()));
        rec.Write(reply);
        break;
    }
    case Call::GetDeviceInstanceIdString:
    case Call::GetUsbStringDescriptorString:
    {
        const bool id = r.call == Call::GetDeviceInstanceIdString;
        const bool has = r.B(id ? 1 : 3) != 0;
        // The size counts UTF-16 units of two bytes each, hence half of kMaxData.
        const uint32_t size = std::min<uint32_t>(r.U(id ? 2 : 4), kMaxData / 2);
        // At least one unit, so that a buffer of size 0 still has an address and the driver can
        // tell it from a null one.
        std::vector<char16_t> buffer(std::max<uint32_t>(size, 1), u'\0');
        char16_t* p = has ? buffer.data() : nullptr;
        const uint32_t st = id ? d.GetDeviceInstanceIdString(r.U(0), p, size)
                               : d.GetUsbStringDescriptorString(r.U(0), r.B(1), r.W(2), p, size);
        reply.U32(st);
        WriteText16(reply, buffer, has && st == TSTATUS_SUCCESS);
        break;
    }
    case Call::UnregisterPnpNotification:
        reply.U32(d.UnregisterPnpNotification());
        break;
    case Call::AudioControlRequest:
    case Call::ClassVendorRequest:
    {
        const bool audio = r.call == Call::AudioControlRequest;
        // For an audio request the flag is field 6, the length 7, the timeout 8, the transferred
        // count 9 and 10 and the data 11. A class or vendor request has one field more in front,
        // so each moves up by one.
        const size_t at = audio ? 6 : 7; // hasData, length, timeout, transferred, data follow
        const bool in = r.B(0) != 0;
        const bool has = r.B(at) != 0;
        std::vector<uint8_t> data = Data(r, at, at + 1, at + 5);
        Opt transferred = OptAt(r, at + 3);
        void* p = has ? data.data() : nullptr;
        const uint32_t length = r.U(at + 1);
        const uint32_t st = audio ? d.AudioControlRequest(in, r.U(1), r.B(2), r.B(3), r.B(4), r.B(5), p, length,
                                                          transferred.Ptr(), r.U(at + 2))
                                  : d.ClassVendorRequest(in, r.U(1), r.B(2), r.B(3), r.B(4), r.W(5), r.W(6), length, p,
                                                         transferred.Ptr(), r.U(at + 2));
        reply.U32(st);
        reply.U32(transferred.v);
        // Only an IN request with a buffer returns data. With a length of 64 and 18 transferred,
        // 18 bytes go back; without a count, all 64. The minimum keeps a count above the length
        // from reading past the buffer.
        const size_t back = !in || !has ? 0 : transferred.has ? std::min<size_t>(transferred.v, length) : length;
        reply.Bytes(data.data(), back);
        break;
    }
    case Call::GetUsbConfigDescriptor:
    {
        const bool has = r.B(1) != 0;
        const uint32_t size = std::min<uint32_t>(r.U(2), kMaxData);
        std::vector<uint8_t> buffer(std::max<uint32_t>(size, 1));
        Opt returned = OptAt(r, 3);
        const uint32_t st = d.GetUsbConfigDescriptor(r.U(0), has ? buffer.data() : nullptr, size, returned.Ptr());
        reply.U32(st);
        reply.U32(returned.v);
        // A descriptor may be longer than the buffer: with size 9 and 200 reported, 9 bytes are
        // sent, while the reply still tells 200.
        const size_t back = has && st == TSTATUS_SUCCESS ? (returned.has ? std::min(returned.v, size) : size) : 0;
        reply.Bytes(buffer.data(), back);
        break;
    }
    case Call::GetSupportedClockSources:
    case Call::GetSupportedSampleRates:
    {
        const bool clocks = r.call == Call::GetSupportedClockSources;
        const size_t each = clocks ? sizeof(TUsbAudioClockSource) : sizeof(uint32_t);
        // The limit is in entries, so it depends on the entry size: the full list must fit in
        // kMaxData bytes.
        const uint32_t max = std::min<uint32_t>(r.U(1), static_cast<uint32_t>(kMaxData / each));
        const bool has = r.B(2) != 0;
        Opt count = OptAt(r, 3);
        // Only the list of the call at hand gets its full size; the other has a single unused
        // element.
        std::vector<TUsbAudioClockSource> list(clocks ? std::max<uint32_t>(max, 1) : 1);
        std::vector<uint32_t> rates(clocks ? 1 : std::max<uint32_t>(max, 1));
        const uint32_t st = clocks ? d.GetSupportedClockSources(r.U(0), max, has ? list.data() : nullptr, count.Ptr())
                                   : d.GetSupportedSampleRates(r.U(0), max, has ? rates.data() : nullptr, count.Ptr());
        reply.U32(st);
        reply.U32(count.v);
        // Without a count nobody knows how many entries were filled in, so none are sent.
        const size_t n = has && count.has && st == TSTATUS_SUCCESS ? std::min(count.v, max) : 0;
        reply.Bytes(clocks ? static_cast<const void*>(list.data()) : rates.data(), n * each);
        break;
    }
    case Call::GetCurrentClockSource:
    {
        Rec<TUsbAudioClockSource> rec(r.S(1));
        reply.U32(d.GetCurrentClockSource(r.U(0), rec.Ptr()));
        rec.Write(reply);
        break;
    }
    case Call::SetCurrentClockSource:
        reply.U32(d.SetCurrentClockSource(r.U(0), r.U(1)));
        break;
    case Call::SetSampleRate:
        reply.U32(d.SetSampleRate(r.U(0), r.U(1)));
        break;
    case Call::GetCurrentStreamFormat:
    {
        Rec<TUsbAudioStreamFormat> rec(r.S(2));
        reply.U32(d.GetCurrentStreamFormat(r.U(0), r.U(1), rec.Ptr()));
        rec.Write(reply);
        break;
    }
    case Call::SetCurrentStreamFormat:
        reply.U32(d.SetCurrentStreamFormat(r.U(0), r.U(1), r.U(2)));
        break;
    case Call::GetStreamFormatSelectionMode:
    {
        Opt mode = OptAt(r, 1);
        reply.U32(d.GetStreamFormatSelectionMode(r.U(0), mode.Ptr()));
        reply.U32(mode.v);
        break;
    }
    case Call::GetASIOInstanceInfo:
    {
        Rec<TUsbAudioAsioInstanceInfo> rec(r.S(1));
        reply.U32(d.GetASIOInstanceInfo(r.U(0), rec.Ptr()));
        rec.Write(reply);
        break;
    }
    case Call::SetASIOBufferPreferredSize:
        reply.U32(d.SetASIOBufferPreferredSize(r.U(0), r.U(1), r.U(2), r.U(3)));
        break;
    case Call::SetPreferredASIODevice:
        reply.U32(d.SetPreferredASIODevice(r.U(0), r.U(1)));
        break;
    case Call::GetDspProperty:
    case Call::SetDspProperty:
    {
        const bool has = r.B(1) != 0;
        // The block's contents are taken in for both calls, so a Get also hands the driver what
        // the client's block held. Only a Get sends the block back.
        std::vector<uint8_t> block = Data(r, 1, 2, 3);
        const uint32_t st = r.call == Call::GetDspProperty
                                ? d.GetDspProperty(r.U(0), has ? block.data() : nullptr, r.U(2))
                                : d.SetDspProperty(r.U(0), has ? block.data() : nullptr, r.U(2));
        reply.U32(st);
        reply.Bytes(block.data(), has && r.call == Call::GetDspProperty ? block.size() : 0);
        break;
    }
    case Call::ReadDeviceNotification:
    {
        Opt kind = OptAt(r, 1);
        const bool has = r.B(3) != 0;
        const uint32_t size = std::min<uint32_t>(r.U(4), kMaxData);
        std::vector<uint8_t> buffer(std::max<uint32_t>(size, 1));
        Opt count = OptAt(r, 5);
        const uint32_t st =
            d.ReadDeviceNotification(r.U(0), kind.Ptr(), has ? buffer.data() : nullptr, size, count.Ptr());
        reply.U32(st);
        reply.U32(kind.v);
        reply.U32(count.v);
        reply.Bytes(buffer.data(), has && count.has && st == TSTATUS_SUCCESS ? std::min(count.v, size) : 0);
        break;
    }
    case Call::FirmwareChunk:
    {
        std::lock_guard lock(session.transferMutex);
        // Written as a subtraction so that the sum cannot overflow. It cannot go below zero
        // either, because this check keeps the upload at or under kMaxImageSize.
        if (r.S(0).size() > VirtualDriver::kMaxImageSize - session.upload.size())
            throw FrameError("firmware image larger than the driver takes");
        session.upload.insert(session.upload.end(), r.S(0).begin(), r.S(0).end());
        reply.U32(TSTATUS_SUCCESS);
        break;
    }
    case Call::LoadFirmwareImage:
    {
        const std::string& bytes = r.S(1);
        if (bytes.size() % 2 != 0)
            throw FrameError("a UTF-16 path of an odd number of bytes");
        std::u16string path(bytes.size() / 2, u'\0');
        std::memcpy(path.data(), bytes.data(), bytes.size());
        std::vector<uint8_t> image;
        {
            std::lock_guard lock(session.transferMutex);
            // Takes the collected chunks and leaves an empty upload, so the next image starts
            // afresh whether or not the driver accepts this one. The lock is not needed for the
            // load itself.
            image.swap(session.upload);
        }
        reply.U32(d.LoadFirmwareImage(r.B(0) ? path.c_str() : nullptr, r.U(3), r.U(2), std::move(image)));
        break;
    }
    case Call::GetFirmwareImageSize:
    {
        Opt size = OptAt(r, 1);
        reply.U32(d.GetFirmwareImageSize(size.Ptr(), r.U(0)));
        reply.U32(size.v);
        break;
    }
    case Call::GetFirmwareImage:
    {
        const bool has = r.B(0) != 0;
        const uint32_t size = std::min(r.U(1), VirtualDriver::kMaxImageSize);
        Opt copied = OptAt(r, 3);
        std::lock_guard lock(session.transferMutex);
        // The image stays in the session, because one reply carries at most kMaxData bytes of it;
        // FirmwareFetch serves the rest from this copy.
        session.download.assign(std::max<uint32_t>(size, 1), 0);
        const uint32_t st = d.GetFirmwareImage(has ? session.download.data() : nullptr, size, copied.Ptr(), r.U(2));
        // After a failure the copy is emptied, so a later fetch does not return an earlier image.
        session.download.resize(has && st == TSTATUS_SUCCESS ? (copied.has ? std::min(copied.v, size) : size) : 0);
        reply.U32(st);
        reply.U32(copied.v);
        reply.U32(static_cast<uint32_t>(session.download.size()));
        reply.Bytes(session.download.data(), std::min<size_t>(session.download.size(), kMaxData));
        break;
    }
    case Call::FirmwareFetch:
    {
        std::lock_guard lock(session.transferMutex);
        // For an image of kMaxData + 100 bytes, the first reply brings kMaxData, a fetch from
        // there the last 100, and a fetch from the end or beyond it none.
        const size_t from = std::min<size_t>(r.U(0), session.download.size());
        reply.Bytes(session.download.data() + from, std::min<size_t>(session.download.size() - from, kMaxData));
        break;
    }
    case Call::StartDfuDownload:
        reply.U32(d.StartDfuDownload(r.U(0), r.U(1), r.U(2)));
        break;
    case Call::StartDfuUpload:
        reply.U32(d.StartDfuUpload(r.U(0), r.U(1), r.U(2)));
        break;
    case Call::GetDfuStatus:
    {
        Opt state = OptAt(r, 0), done = OptAt(r, 2), total = OptAt(r, 4), error = OptAt(r, 6);
        reply.U32(d.GetDfuStatus(state.Ptr(), done.Ptr(), total.Ptr(), error.Ptr()));
        for (const Opt& o : {state, done, total, error})
            reply.U32(o.v);
        break;
    }
    case Call::EndDfuProc:
        reply.U32(d.EndDfuProc());
        break;
    case Call::GetUnitHold:
    {
        // The daemon's clients share its units: an "exclusive" unit is nobody's own here.
        Opt hold = OptAt(r, 1);
        reply.U32(d.GetUnitHold(r.U(0), hold.Ptr(), true));
        reply.U32(hold.v);
        break;
    }
    case Call::TakeControl:
        reply.U32(d.TakeControl(r.U(0)));
        break;
    case Call::GiveAudioBack:
        reply.U32(d.GiveAudioBack(r.U(0)));
        break;
    default:
        // Leaves through Answer to Serve, which reports it and ends the connection.
        throw FrameError(std::string("no driver call ") + CallName(r.call));
    }
}

// Control calls reply with a code, followed by the results on success or by a message on failure.
// An error of the call itself leaves the connection open.
void Server::DispatchControl(const Request& r, Session&, Writer& reply)
{
    VirtualDriver& d = m_driver;
    // Results go after the code; they are only sent when the call succeeded.
    Writer results(0, 0);
    try
    {
        switch (r.call)
        {
        case Call::Reset:
        {
            if (r.B(0) == 0)
                d.Reset(ParseScenario(r.S(1)));
            else if (r.B(0) == 1)
                d.Reset(LoadScenarioFile(r.S(1)));
            else
                d.Reset(m_restartScenario);
            // The driver dropped every handle.
            std::lock_guard lock(m_mutex);
            // Every client's handles are cleared, not just the caller's. A number left behind
            // would let its old owner through the guard once the driver gives that number to
            // someone else.
            for (auto& [token, s] : m_sessions)
                s->handles.clear();
            break;
        }
        case Call::Devices:
        {
            const auto list = d.Devices();
            // Cut to whole records, so the client can divide the length by the record size.
            results.Bytes(list.data(),
                          std::min(list.size(), kMaxData / sizeof(qcsim_device_info)) * sizeof(qcsim_device_info));
            break;
        }
        case Call::DeviceFind:
        {
            const auto info = d.FindDevice(r.S(0));
            results.Bytes(&info, sizeof info);
            break;
        }
        case Call::AddDevice:
            d.AddDevice(r.S(0));
            break;
        case Call::Plug:
            d.Plug(r.S(0));
            break;
        case Call::Unplug:
            d.Unplug(r.S(0));
            break;
        case Call::PlugCompanion:
            d.PlugCompanion(r.S(0));
            break;
        case Call::UnplugCompanion:
            d.UnplugCompanion(r.S(0));
            break;
        case Call::Renumber:
        {
            std::vector<std::string> serials;
            const std::string& all = r.S(0);
            // Each serial ends with a zero byte: "A1" and "B2" arrive as 6 bytes, the zeros are
            // found at 2 and 5, and the loop stops at 6. An empty string gives an empty list.
            for (size_t at = 0; at < all.size();)
            {
                const size_t end = all.find('\0', at);
                if (end == std::string::npos)
                    throw FrameError("serial list without its last zero byte");
                serials.push_back(all.substr(at, end - at));
                at = end + 1;
            }
            d.Renumber(serials);
            break;
        }
        case Call::PressButton:
            d.PressButton(r.S(0));
            break;
        case Call::SetStateWord:
            d.SetStateWord(r.S(0), r.U(1), r.W(2));
            break;
        case Call::GetStateWord:
            results.U16(d.GetStateWord(r.S(0), r.U(1)));
            break;
        case Call::StateWords:
        {
            const auto words = d.StateWords(r.S(0));
            results.Bytes(words.data(), words.size() * sizeof(uint16_t));
            break;
        }
        case Call::Meters:
        {
            const auto meters = d.Meters(r.S(0));
            results.Bytes(meters.data(), meters.size() * sizeof(int32_t));
            break;
        }
        case Call::SetMeter:
            d.SetMeter(r.S(0), r.U(1), r.I(2));
            break;
        case Call::ReleaseMeter:
            d.ReleaseMeter(r.S(0), r.I(1));
            break;
        case Call::SetControl:
            d.SetControl(r.S(0), r.B(1), r.B(2), r.B(3), r.I(4));
            break;
        case Call::PushNotification:
            d.PushNotification(r.S(0), r.U(1), reinterpret_cast<const uint8_t*>(r.S(2).data()),
                               static_cast<uint32_t>(r.S(2).size()));
            break;
        case Call::SetMemory:
            d.SetMemory(r.S(0), r.B(1), r.W(2), reinterpret_cast<const uint8_t*>(r.S(3).data()),
                        static_cast<uint32_t>(r.S(3).size()));
            break;
        case Call::GetMemory:
        {
            const auto bytes = d.GetMemory(r.S(0), r.B(1), r.W(2), Length(r.U(3)));
            results.Bytes(bytes.data(), bytes.size());
            break;
        }
        case Call::SetBlockValue:
            d.SetBlockValue(r.S(0), r.B(1), r.W(2), r.W(3), r.W(4));
            break;
        case Call::GetBlockValue:
            results.U16(d.GetBlockValue(r.S(0), r.B(1), r.W(2), r.W(3)));
            break;
        case Call::GetBlock:
        {
            const auto words = d.GetBlock(r.S(0), r.B(1));
            results.Bytes(words.data(), std::min(words.size() * sizeof(uint16_t), size_t{kMaxData}));
            break;
        }
        case Call::SetScreen:
            d.SetScreen(r.S(0), ScreenConfig{r.B(1) != 0, r.W(2), r.W(3), r.B(4)});
            break;
        case Call::GetScreen:
        {
            std::vector<uint8_t> bytes;
            const ScreenConfig screen = d.GetScreen(r.S(0), &bytes);
            // Larger screens are fetched in pieces: the client names an offset and learns the
            // total size from each reply. An offset at or past the end gives no bytes.
            const size_t from = std::min<size_t>(r.U(1), bytes.size());
            results.U8(screen.present ? 1 : 0);
            results.U16(screen.width);
            results.U16(screen.height);
            results.U8(screen.format);
            results.U32(static_cast<uint32_t>(bytes.size()));
            results.Bytes(bytes.data() + from, std::min<size_t>(bytes.size() - from, kMaxData));
            break;
        }
        case Call::AddFault:
            d.AddFault(FaultRule{r.S(0), r.S(1), r.I(2), r.U(3), r.I(4), r.U(5), r.U(6)});
            break;
        case Call::AddDfuScript:
            d.AddDfuScript(DfuScript{r.S(0), r.I(1), r.U(2)});
            break;
        case Call::ClearFaults:
            d.ClearFaults();
            break;
        case Call::SetLatency:
            d.SetLatency(LatencyConfig{r.U(0), r.U(1), r.U(2)});
            break;
        case Call::LogCount:
            results.U32(static_cast<uint32_t>(d.LogCount()));
            break;
        case Call::LogGet:
        {
            LogRecord record;
            const bool found = d.LogEntry(r.U(0), record);
            results.U8(found ? 1 : 0);
            results.Bytes(&record.entry, found ? sizeof record.entry : 0);
            // The entry and its data share one limit, so the room for the data is what the entry
            // leaves of kMaxData.
            const size_t limit = std::min<size_t>(r.U(1), kMaxData - sizeof record.entry);
            results.Bytes(record.data.data(), found ? std::min(record.data.size(), limit) : 0);
            break;
        }
        case Call::LogClear:
            d.ClearLog();
            break;
        case Call::LogState:
        {
            size_t count = 0;
            // Count and epoch come from one call, so the client knows to which epoch the count
            // belongs.
            const uint64_t epoch = d.LogState(count);
            results.U32(static_cast<uint32_t>(count));
            results.U64(epoch);
            break;
        }
        case Call::LogRange:
        {
            // What the reply holds besides the entries: its header, the notice number, the
            // status and these counts.
            constexpr size_t kAround = 64;
            std::vector<LogRecord> records;
            // Leaves room for the entry, so that a single record with its data cut to this limit
            // does not exceed kMaxData.
            const size_t limit = std::min<size_t>(r.U(2), kMaxData - sizeof(qcsim_log_entry));
            const uint64_t epoch =
                d.LogRange(r.U(0), std::min<uint32_t>(r.U(1), kLogRangeMost), limit, kMaxData - kAround, records);
            results.U64(epoch);
            // May be less than was asked for, since the number of entries and their total size are
            // both limited; a client goes on from the entry after the last one it got.
            results.U32(static_cast<uint32_t>(records.size()));
            for (const LogRecord& record : records)
            {
                results.Bytes(&record.entry, sizeof record.entry);
                results.Bytes(record.data.data(), record.data.size());
            }
            break;
        }
        default:
            throw FrameError(std::string("no control call ") + CallName(r.call));
        }
    }
    catch (const FrameError&)
    {
        // Passed on before the general handler below can catch it: a malformed request has to end
        // the connection in Serve and not be answered as a failed call.
        throw;
    }
    catch (const ControlError& e)
    {
        reply.I32(e.Code());
        reply.Text(e.what());
        return;
    }
    catch (const ScenarioError& e)
    {
        reply.I32(QCSIM_E_SCENARIO);
        reply.Text(e.what());
        return;
    }
    catch (const std::exception& e)
    {
        // Any other exception becomes a state error with its message, so it costs the client this
        // call but not the connection.
        reply.I32(QCSIM_E_STATE);
        reply.Text(e.what());
        return;
    }
    reply.I32(QCSIM_OK);
    const auto& frame = results.Frame();
    // The results were collected in a writer with a header of its own, which is skipped here. A
    // call without results sends just the code.
    if (frame.size() > kHeaderSize)
        reply.Raw(frame.data() + kHeaderSize, frame.size() - kHeaderSize);
}

} // namespace qcsim::daemon
