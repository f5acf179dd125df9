/*
 * Carries the simulated driver's calls to a daemon over a local socket and copies the answers into
 * the caller's pointers. Send builds a request frame and Exchange moves it over a pooled
 * connection; driver calls turn a failed exchange into a status or default, while control calls
 * pass through Control and throw ControlError. A watch thread has its own connection and hands
 * plug notices to the callback. Both paths meet in the notice number: a reply names the last
 * notice sent, and the calling thread waits until the watch thread has delivered it. Where both
 * locks are needed, m_watchMutex is taken before m_mutex.
 */
#include "RemoteDriver.h"

#include "platform/RuntimeSocket.h"

#include <algorithm>
#include <cerrno>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>

#include <sys/random.h>
#include <sys/socket.h>
#include <sys/time.h>
#include <unistd.h>

namespace qcsim::daemon
{

namespace
{

// Set for good by WatchLoop on its own thread. Calls made there, by TakeStock or from inside the
// callback, must not wait for notices: this thread is the one that delivers them, so the wait
// would run its full length for nothing.
thread_local bool t_inWatchThread = false;

// The status driver calls return when the exchange fails, so to the caller a missing daemon looks
// like a missing unit.
constexpr uint32_t kNoDaemon = TSTATUS_NO_DEVICE;
// Bounds the waits on the watch thread. When it runs out the waiting call carries on with its
// result; the timeout is not reported as an error.
constexpr auto kNoticeWait = std::chrono::seconds(5);
// The longest a call waits for the daemon's answer (the slowest simulated flash takes a few
// seconds): a daemon that stopped answering fails the call, as a driver that lost its device.
// QC_SIM_ANSWER_LIMIT_MS shortens it for the tests.
long AnswerLimitMs()
{
    // Text that is no number parses as 0, and zero or negative values fall back to the default:
    // "250" gives 250 ms, "abc" and "-5" give 30000 ms. The variable is read again at each use.
    const char* text = std::getenv("QC_SIM_ANSWER_LIMIT_MS");
    const long value = text != nullptr ? std::strtol(text, nullptr, 10) : 0;
    return value > 0 ? value : 30000L;
}

// How often the watch thread tries to reach a daemon that went away.
constexpr auto kWatchRetry = std::chrono::milliseconds(100);
// Image bytes per frame, leaving room for the header and the length.
constexpr size_t kChunk = kMaxData - 64;

// Draws the number that names this driver's session. Every connection sends the same token in its
// Hello, which is how the daemon can tell that several sockets belong to one client. Without
// random bytes, the process id in the upper half is mixed with the clock.
uint64_t NewToken()
{
    uint64_t token = 0;
    if (::getrandom(&token, sizeof token, 0) != static_cast<ssize_t>(sizeof token))
        token = (static_cast<uint64_t>(::getpid()) << 32) ^
                static_cast<uint64_t>(std::chrono::steady_clock::now().time_since_epoch().count());
    return token;
}

// A null pointer gives an empty view whatever the size says, so nothing is read through it.
std::string_view View(const void* data, size_t size)
{
    return data ? std::string_view(static_cast<const char*>(data), size) : std::string_view();
}

// Sends a whole struct as raw bytes, so both ends must agree on its layout. A null record becomes
// an empty field, which Reader::Record takes as "no record".
template <class T>
std::string_view RecordView(const T* record)
{
    return View(record, sizeof(T));
}

// Reads into a local first, so the field is consumed even when out is null and the next read
// starts at the right place. An empty field leaves the caller's record unchanged.
template <class T>
void TakeRecord(Reader& r, T* out)
{
    T value;
    if (r.Record(&value, sizeof value) && out)
        *out = value;
}

// Copies a field of the reply into the caller's buffer, at most capacity bytes.
size_t TakeBytes(Reader& r, void* out, size_t capacity)
{
    // Bytes() consumes the whole field even if less is copied: a field of 10 bytes with capacity 4
    // copies 4, drops 6 and returns 4. The clipped count is returned for a null out as well.
    const std::string_view bytes = r.Bytes();
    const size_t n = std::min(bytes.size(), capacity);
    if (out && n > 0)
        std::memcpy(out, bytes.data(), n);
    return n;
}

// Turns a bytes field into an array of T, which must be trivially copyable. The count is rounded
// down, so 10 bytes read as int32_t give 2 items. Copying also avoids reading T in place, where
// the frame gives no alignment.
template <class T>
std::vector<T> Items(Reader& r)
{
    const std::string_view bytes = r.Bytes();
    std::vector<T> out(bytes.size() / sizeof(T));
    if (!out.empty())
        std::memcpy(out.data(), bytes.data(), out.size() * sizeof(T));
    return out;
}

// Callers write Set(p, reply.r.U32()): the argument is evaluated before the null test, so the
// reader moves past the value even when the caller did not want it. Moving the read inside the
// test would shift the fields after it.
void Set(uint32_t* out, uint32_t value)
{
    if (out)
        *out = value;
}

// Has and Value together send an optional in/out number: the flag keeps a null pointer apart from
// a pointer to 0, since Value gives 0 for both.
uint8_t Has(const void* p)
{
    return p ? 1 : 0;
}

uint32_t Value(const uint32_t* p)
{
    return p ? *p : 0;
}

// Reads errno, so it has to run right after the failed system call and before a close() that could
// change it.
std::string ErrnoText(const std::string& what)
{
    return what + ": " + std::strerror(errno);
}

// Sets how long a receive on the connection waits (0: for ever).
void LimitReceive(int fd, long ms)
{
    // Splits milliseconds for timeval: 1500 becomes 1 s and 500000 µs. The same limit applies to
    // sends, so a daemon that stops reading cannot hold a caller for ever either.
    const timeval limit{ms / 1000, (ms % 1000) * 1000};
    ::setsockopt(fd, SOL_SOCKET, SO_RCVTIMEO, &limit, sizeof limit);
    ::setsockopt(fd, SOL_SOCKET, SO_SNDTIMEO, &limit, sizeof limit);
}

// Why a receive gave nothing.
std::string NoAnswer(ssize_t n)
{
    // Expects the result of the receive that has just failed, with errno still untouched when n is
    // negative. Zero means the peer closed the connection.
    if (n == 0)
        return "the daemon closed the connection";
    // This is how an expired SO_RCVTIMEO or SO_SNDTIMEO shows up.
    if (errno == EAGAIN || errno == EWOULDBLOCK)
        return "no answer from the daemon within " + std::to_string(AnswerLimitMs()) + " ms";
    return ErrnoText("no answer from the daemon");
}

} // namespace

// Opens no connection; the first call does that. A non-empty unusable text makes each later
// Connect fail with that text as the reason.
RemoteDriver::RemoteDriver(std::string socketPath, std::string unusable)
    : m_path(std::move(socketPath))
    , m_unusable(std::move(unusable))
    , m_token(NewToken())
{
}

// Stops the watch thread before anything it uses goes away. The lock is released before the join
// because WatchLoop needs m_watchMutex to reach its exit.
RemoteDriver::~RemoteDriver()
{
    {
        std::lock_guard lock(m_watchMutex);
        m_callback = nullptr;
        m_stopWatching = true;
        // Wakes a ReadNotices blocked in recv, which has no time limit. The descriptor is shut
        // down rather than closed, so its number cannot be reused while the thread still reads
        // from it.
        if (m_watchFd >= 0)
            ::shutdown(m_watchFd, SHUT_RDWR);
    }
    // Ends the pause between two attempts to reach the daemon, in case the thread is there and not
    // in recv.
    m_watchStop.notify_all();
    if (m_watchThread.joinable())
        m_watchThread.join();
    if (m_watchFd >= 0)
        ::close(m_watchFd);
    for (const int fd : m_idle)
        ::close(fd);
}

// A kept connection counts as reachable; with none idle, a new one is opened and must complete its
// greeting. The connection goes to the pool for the next call. A failure is given to the caller
// alone: m_lastError and the printed messages stay as they are.
bool RemoteDriver::Reachable(std::string* error)
{
    std::string why;
    const int fd = TakeConnection(why);
    if (fd < 0)
    {
        if (error)
            *error = why;
        return false;
    }
    GiveBack(fd);
    return true;
}

// Opens a socket and completes the Hello exchange on it. Returns a descriptor the caller owns, or
// -1 with the reason in error and nothing left open.
int RemoteDriver::Connect(std::string& error)
{
    if (!m_unusable.empty())
    {
        error = m_unusable;
        return -1;
    }
    const int fd = Tarvel::Platform::ConnectSocket(m_path, error);
    if (fd < 0)
        return -1;
    // Set before the greeting, so that a daemon that accepts but stays silent cannot block the
    // caller beyond the limit.
    LimitReceive(fd, AnswerLimitMs());
    Writer hello(static_cast<uint16_t>(Call::Hello), 0);
    hello.U64(m_token);
    uint8_t buffer[kHeaderSize + 64];
    // A failed send gives -1 without trying to receive, so NoAnswer still finds the errno of the
    // send.
    const ssize_t n = ::send(fd, hello.Frame().data(), hello.Frame().size(), MSG_NOSIGNAL) < 0
                          ? -1
                          : ::recv(fd, buffer, sizeof buffer, 0);
    try
    {
        // The throw is caught a few lines below: it brings a missing, unreadable or unexpected
        // greeting to the one place that closes the socket.
        if (n <= 0)
            throw FrameError(NoAnswer(n));
        const Header h = ReadHeader(buffer, static_cast<size_t>(n));
        if (h.call != (static_cast<uint16_t>(Call::Hello) | kReplyBit))
            throw FrameError("the daemon did not greet back");
    }
    catch (const FrameError& e)
    {
        error = e.what();
        ::close(fd);
        return -1;
    }
    return fd;
}

// Hands out a connection for one caller's sole use, which keeps request and reply paired without a
// lock during the exchange. The most recently returned one goes first.
int RemoteDriver::TakeConnection(std::string& error)
{
    {
        std::lock_guard lock(m_mutex);
        if (!m_idle.empty())
        {
            const int fd = m_idle.back();
            m_idle.pop_back();
            return fd;
        }
    }
    // Runs after m_mutex is released: connecting and greeting can take as long as the answer
    // limit, and other threads must still reach the pool meanwhile.
    return Connect(error);
}

// Takes ownership of the descriptor. The connection must have no answer outstanding, or the next
// caller would read a reply meant for this one; after a failed receive Exchange closes it instead.
void RemoteDriver::GiveBack(int fd)
{
    std::lock_guard lock(m_mutex);
    m_idle.push_back(fd);
}

// Records why the daemon cannot be used, for Control to report, and drops the idle connections,
// which lead to the same daemon. Connections in use by other threads are not in m_idle and are
// left to them. Takes m_mutex, so the caller must not hold it.
void RemoteDriver::Down(const std::string& why)
{
    std::lock_guard lock(m_mutex);
    m_lastError = "no simulator daemon at " + m_path + ": " + why;
    for (const int fd : m_idle)
        ::close(fd);
    m_idle.clear();
    // The message is printed on the change to down, not for each failed call; Up clears the flag.
    if (!m_down)
        std::fprintf(stderr, "qcsim: %s; the simulated driver reports no device\n", m_lastError.c_str());
    m_down = true;
}

void RemoteDriver::Up()
{
    // Ends the usual call without touching the mutex. The flag is tested again under the lock, so
    // that of several threads succeeding at once a single one prints the message.
    if (!m_down)
        return;
    std::lock_guard lock(m_mutex);
    if (m_down)
        std::fprintf(stderr, "qcsim: the simulator daemon at %s answers again\n", m_path.c_str());
    m_down = false;
}

// Checks the argument types against the call's signature while compiling: SetMeter, "sui", accepts
// a string, a uint32_t and an int32_t in that order, and nothing is converted silently. On true,
// reply.r stands at the first result, past the notice number.
template <Call C, class... Args>
bool RemoteDriver::Send(Reply& reply, const Args&... args)
{
    static_assert(Matches<Args...>(Signature(C)), "the arguments do not match the call's signature");
    // Each request gets a new number, which Exchange compares with the one in the reply.
    Writer request(static_cast<uint16_t>(C), m_ids.fetch_add(1) + 1);
    (request.Put(args), ...);
    return Exchange(C, request, reply);
}

// Sends the request and reads its reply. Only a failed send is tried again, because the request
// was then not handed over; once it is sent, the daemon may already have acted on it, and
// repeating a Plug or a firmware chunk would act twice. From there, a failure closes the
// connection and ends the call.
bool RemoteDriver::Exchange(Call call, Writer& request, Reply& reply)
{
    const auto& frame = request.Frame();
    const uint32_t id = ReadHeader(frame.data(), frame.size()).id;
    std::string error;
    // A kept connection may belong to a daemon that went away: one more try on a fresh one.
    for (int attempt = 0; attempt < 2; ++attempt)
    {
        const int fd = TakeConnection(error);
        if (fd < 0)
            break;
        // A SOCK_SEQPACKET message goes out whole or not at all, so another length counts as
        // failure. MSG_NOSIGNAL turns a closed peer into an error instead of a SIGPIPE that would
        // end the process.
        if (::send(fd, frame.data(), frame.size(), MSG_NOSIGNAL) != static_cast<ssize_t>(frame.size()))
        {
            error = ErrnoText("cannot reach the daemon");
            ::close(fd);
            // The other idle connections probably lead to the same vanished daemon. With the pool
            // emptied, the second attempt finds nothing stale to take and connects anew.
            std::lock_guard lock(m_mutex);
            for (const int idle : m_idle)
                ::close(idle);
            m_idle.clear();
            continue;
        }
        // One receive buffer per thread: a frame-sized allocation per call would cost more
        // than the call.
        thread_local std::vector<uint8_t> received(kMaxFrame);
        // MSG_TRUNC makes recv return the message's real length even when the buffer is smaller;
        // without it an oversized answer would be cut to kMaxFrame and pass the size test below.
        ssize_t n = 0;
        do
            n = ::recv(fd, received.data(), received.size(), MSG_TRUNC);
        while (n < 0 && errno == EINTR);
        uint64_t watermark = 0;
        try
        {
            if (n <= 0)
                throw FrameError(NoAnswer(n));
            if (static_cast<size_t>(n) > kMaxFrame)
                throw FrameError("the daemon's answer is larger than a frame");
            // The results are read after this method returns, and the thread's receive buffer is
            // overwritten by the next call, so the reply keeps its own copy. reply.r points into
            // that copy and is valid as long as reply.frame is left unchanged.
            reply.frame.assign(received.begin(), received.begin() + n);
            const Header h = ReadHeader(reply.frame.data(), reply.frame.size());
            Reader r(reply.frame.data() + kHeaderSize, reply.frame.size() - kHeaderSize);
            // Tested before the call number, which could not match: kMalformed has no reply bit.
            // Its payload is a text with no notice number in front.
            if (h.call == kMalformed)
                throw FrameError("the daemon refused the call: " + r.Text());
            // A reply with another id or call means the stream is out of step, so nothing from
            // this connection can be used.
            if (h.call != (static_cast<uint16_t>(call) | kReplyBit) || h.id != id)
                throw FrameError("the daemon answered another call");
            // Must be read before r is handed over, so that the caller's first read gets the
            // call's own first result.
            watermark = r.U64();
            reply.r = r;
        }
        catch (const FrameError& e)
        {
            ::close(fd);
            // The connection has been closed, not pooled: the answer may still arrive late and
            // would then be taken for the reply to a later request.
            Down(e.what());
            return false;
        }
        // Returned before the wait below, so that a callback running on the watch thread can use
        // this connection for its own calls.
        GiveBack(fd);
        Up();
        // Covers a callback set while no daemon answered: the first call that gets through starts
        // the watch. The tests here are a shortcut; StartWatching checks again under the lock.
        if (m_wantsNotices && !m_watching && !t_inWatchThread)
        {
            std::lock_guard lock(m_watchMutex);
            StartWatching();
        }
        // Makes plug events appear in order to the caller: if a Plug reply names notice 7, the
        // call returns after the callback for notice 7 has finished, unless the wait times out or
        // the watch is lost.
        WaitForNotices(watermark);
        return true;
    }
    // Reached when no connection could be had or when both sends failed.
    Down(error);
    return false;
}

// Sends a control call and turns failure into an exception. Replies to these calls begin with an
// i32 code; when it is not QCSIM_OK, the reason follows as text. On return the reader stands at
// the call's results.
template <Call C, class... Args>
void RemoteDriver::Control(Reply& reply, const Args&... args)
{
    if (!Send<C>(reply, args...))
    {
        // m_lastError can be rewritten by another thread's Down, so it is copied into the
        // exception while the lock is held.
        std::lock_guard lock(m_mutex);
        throw ControlError(QCSIM_E_STATE, m_lastError);
    }
    if (const int32_t code = reply.r.I32(); code != QCSIM_OK)
        throw ControlError(code, reply.r.Text());
}

// ---- notices ----

void RemoteDriver::SetHotplugCallback(std::function<void(const HotplugEvent&)> callback)
{
    // An empty callback ends the announcements but leaves a running watch thread in place, which
    // keeps its list of units up to date for a later callback. If the daemon cannot be reached,
    // m_wantsNotices stays set and Exchange starts the watch later.
    std::unique_lock lock(m_watchMutex);
    m_wantsNotices = static_cast<bool>(callback);
    m_callback = std::move(callback);
    if (m_wantsNotices && !m_watching)
        StartWatching();
    // The units present now must be known before one of them can leave: a daemon that went
    // before the watch thread took stock would take them away unannounced.
    if (m_wantsNotices && m_watching && !t_inWatchThread)
        m_delivered.wait_for(lock, kNoticeWait, [&] { return m_stockTaken || !m_watching; });
}

// Opens the connection that carries notices. It stays out of the pool, because messages arriving
// unasked would be taken for replies there. On success the caller owns the descriptor, and seq
// holds the last notice number sent before this watch began.
int RemoteDriver::OpenWatch(uint64_t& seq, std::string& error)
{
    const int fd = Connect(error);
    if (fd < 0)
        return -1;
    Writer watch(static_cast<uint16_t>(Call::Watch), m_ids.fetch_add(1) + 1);
    uint8_t buffer[kHeaderSize + 64];
    ssize_t n = ::send(fd, watch.Frame().data(), watch.Frame().size(), MSG_NOSIGNAL);
    if (n > 0)
        n = ::recv(fd, buffer, sizeof buffer, 0);
    try
    {
        if (n <= 0)
            throw FrameError("the daemon does not send notices");
        const Header h = ReadHeader(buffer, static_cast<size_t>(n));
        Reader r(buffer + kHeaderSize, static_cast<size_t>(n) - kHeaderSize);
        if (h.call != (static_cast<uint16_t>(Call::Watch) | kReplyBit))
            throw FrameError("the daemon does not send notices");
        // Notices up to this number will not arrive on this connection, so they have to count as
        // delivered already.
        seq = r.U64();
        // Notices come when units come and go: the watch waits for them without a bound.
        LimitReceive(fd, 0);
    }
    catch (const FrameError& e)
    {
        error = e.what();
        ::close(fd);
        return -1;
    }
    return fd;
}

// The caller holds m_watchMutex. m_watchRunning means the thread exists, even while it looks for a
// daemon; m_watching means it has a connection. Returning m_watching here keeps a second thread
// from being started during a reconnect.
bool RemoteDriver::StartWatching()
{
    if (m_watchRunning)
        return m_watching; // the watch thread connects again by itself
    // Assigning to a std::thread that is still joinable terminates the program, so a finished
    // thread is joined first.
    if (m_watchThread.joinable())
        m_watchThread.join();
    std::string error;
    uint64_t seq = 0;
    const int fd = OpenWatch(seq, error);
    if (fd < 0)
    {
        Down(error);
        return false;
    }
    // The state is complete before the thread starts. Without the starting number, a call whose
    // reply names an older notice would wait out kNoticeWait for something that is not coming.
    m_deliveredSeq = seq;
    m_watchFd = fd;
    m_watching = true;
    m_watchRunning = true;
    m_stockTaken = false;
    m_watchThread = std::thread([this, fd] { WatchLoop(fd); });
    return true;
}

// Runs on the watch thread. The callback is copied under the lock and called without it, so it may
// call the driver again, even SetHotplugCallback, without blocking on m_watchMutex.
void RemoteDriver::Announce(const HotplugEvent& event)
{
    std::function<void(const HotplugEvent&)> callback;
    {
        std::lock_guard lock(m_watchMutex);
        callback = m_callback;
    }
    if (callback)
        callback(event);
}

// Adds the plugged units to m_present, the list of what has to be reported as gone if the daemon
// disappears. The watch thread alone touches that list, so it needs no lock. For the first daemon
// announce is false: its units are noted but not reported as arrivals.
void RemoteDriver::TakeStock(bool announce)
{
    std::vector<qcsim_device_info> devices;
    try
    {
        // An ordinary pooled call; t_inWatchThread keeps it from waiting for notices.
        devices = Devices();
    }
    catch (const ControlError&)
    {
        return; // gone again: the watch connection ends too
    }
    for (const qcsim_device_info& device : devices)
    {
        if (!device.plugged)
            continue;
        HotplugEvent event;
        event.path = VirtualDriver::DevicePath(device.vendor_id, device.product_id, device.serial);
        event.vendorId = device.vendor_id;
        event.productId = device.product_id;
        event.arrived = true;
        // emplace reports true for a path that was not in the list, so a unit already known is not
        // announced here.
        if (m_present.emplace(event.path, std::make_pair(event.vendorId, event.productId)).second && announce)
            Announce(event);
    }
}

// Delivers notices until the connection ends or something other than a well-formed notice arrives.
// Either way it just returns, and WatchLoop treats that as the daemon having gone.
void RemoteDriver::ReadNotices(int fd)
{
    std::vector<uint8_t> buffer(kMaxFrame);
    for (;;)
    {
        const ssize_t n = ::recv(fd, buffer.data(), buffer.size(), 0);
        if (n <= 0)
            break;
        HotplugEvent event;
        uint64_t seq = 0;
        try
        {
            const Header h = ReadHeader(buffer.data(), static_cast<size_t>(n));
            if (h.call != kNotice)
                break;
            Reader r(buffer.data() + kHeaderSize, static_cast<size_t>(n) - kHeaderSize);
            seq = r.U64();
            event.path = r.Text();
            event.vendorId = r.U16();
            event.productId = r.U16();
            event.arrived = r.U8() != 0;
            // Bytes left over make the notice malformed, and it is dropped before it can change
            // the list or reach the callback.
            r.End();
        }
        catch (const FrameError&)
        {
            break;
        }
        // The list is updated before the callback runs, so it is right for the next event whatever
        // the callback does.
        if (event.arrived)
            m_present[event.path] = {event.vendorId, event.productId};
        else
            m_present.erase(event.path);
        Announce(event);
        {
            // Comes after Announce on purpose: calls waiting on this number resume once the
            // callback has returned. Storing it earlier would let them return while the event was
            // still being handled.
            std::lock_guard lock(m_watchMutex);
            m_deliveredSeq = seq;
        }
        m_delivered.notify_all();
    }
}

// Reads the notices of the daemon; when the daemon goes, its units leave with it and the
// thread connects again, announcing the units of the daemon that then answers, the way a
// restarted USB stack unplugs and replugs every unit: handles of the old daemon mean nothing
// to a new one, so the driver's user must open its unit again.
void RemoteDriver::WatchLoop(int fd)
{
    // Each pass of the loop serves one daemon: take stock, read notices until it goes, report its
    // units gone, connect again. The thread ends only when m_stopWatching is set.
    t_inWatchThread = true;
    bool again = false;
    for (;;)
    {
        // The watch is already open when the units are listed, so one plugged in between cannot be
        // missed: its notice waits in the socket.
        TakeStock(again);
        {
            std::lock_guard lock(m_watchMutex);
            // Releases SetHotplugCallback, which holds its caller back until the units present are
            // known. It is set even if the listing failed.
            m_stockTaken = true;
        }
        m_delivered.notify_all();
        ReadNotices(fd);
        {
            std::lock_guard lock(m_watchMutex);
            // Cleared and closed in one locked step, so the destructor sees either an open
            // descriptor to shut down or -1, not a number that may already belong to another file.
            m_watching = false;
            ::close(m_watchFd);
            m_watchFd = -1;
        }
        // Wakes calls waiting for a notice of the lost daemon; m_watching being false ends their
        // wait.
        m_delivered.notify_all();
        // The daemon sends no departures for itself, so they are made up here from the list.
        // Waiting calls have been released before, and clearing the list lets the next TakeStock
        // see each unit as new.
        for (const auto& [path, ids] : m_present)
            Announce(HotplugEvent{path, ids.first, ids.second, false});
        m_present.clear();

        fd = -1;
        while (fd < 0)
        {
            {
                std::unique_lock lock(m_watchMutex);
                // Doubles as the pause between attempts: false after 100 ms means try again, true
                // means the driver is being destroyed.
                if (m_watchStop.wait_for(lock, kWatchRetry, [&] { return m_stopWatching; }))
                {
                    m_watchRunning = false;
                    return;
                }
            }
            std::string error;
            uint64_t seq = 0;
            const int opened = OpenWatch(seq, error);
            if (opened < 0)
                continue;
            // Connecting ran without the lock, so the destructor may have started meanwhile. It
            // knows only the descriptor in m_watchFd and could not wake a read on this one, so the
            // flag is tested again before the connection is put to use.
            std::lock_guard lock(m_watchMutex);
            if (m_stopWatching)
            {
                ::close(opened);
                m_watchRunning = false;
                return;
            }
            // Another daemon has its own count of notices. Replacing the number, even by a smaller
            // one, keeps it comparable with the replies of the daemon that now answers.
            m_deliveredSeq = seq;
            m_watchFd = opened;
            m_watching = true;
            fd = opened;
        }
        // From the second daemon on, TakeStock announces what it finds, so the callback sees the
        // arrivals that follow the departures above.
        again = true;
    }
}

// Returns at once on the watch thread or without a watch; otherwise it ends when the number is
// reached, the watch is lost or kNoticeWait has passed.
void RemoteDriver::WaitForNotices(uint64_t watermark)
{
    if (t_inWatchThread || !m_watching)
        return;
    std::unique_lock lock(m_watchMutex);
    m_delivered.wait_for(lock, kNoticeWait, [&] { return m_deliveredSeq >= watermark || !m_watching; });
}

// ---- driver calls ----

uint32_t RemoteDriver::GetApiVersion()
{
    // The major version goes in the upper 16 bits: 5 and 12 would give 0x0005000C. The fallback
    // has the same form as a real answer.
    Reply reply;
    if (!Send<Call::GetApiVersion>(reply))
        return (TUSBAUDIO_API_VERSION_MJ << 16) | TUSBAUDIO_API_VERSION_MN;
    return reply.r.U32();
}

uint32_t RemoteDriver::CheckApiVersion(uint32_t major, uint32_t minor)
{
    Reply reply;
    if (!Send<Call::CheckApiVersion>(reply, major, minor))
        // Without a daemon the library still loads; it just finds no device.
        return major == TUSBAUDIO_API_VERSION_MJ && minor <= TUSBAUDIO_API_VERSION_MN ? TSTATUS_SUCCESS
                                                                                      : TSTATUS_VERSION_MISMATCH;
    return reply.r.U32();
}

uint32_t RemoteDriver::EnumerateDevices()
{
    Reply reply;
    return Send<Call::EnumerateDevices>(reply) ? reply.r.U32() : kNoDaemon;
}

uint32_t RemoteDriver::GetDeviceCount()
{
    Reply reply;
    return Send<Call::GetDeviceCount>(reply) ? reply.r.U32() : 0;
}

// The handle's old value travels with the request, and the value in the reply is written back
// whatever the status is. Results are read in the order the daemon wrote them, so status and
// handle cannot be swapped.
uint32_t RemoteDriver::OpenDeviceByIndex(uint32_t index, uint32_t* handle)
{
    Reply reply;
    if (!Send<Call::OpenDeviceByIndex>(reply, index, Has(handle), Value(handle)))
        return kNoDaemon;
    const uint32_t st = reply.r.U32();
    Set(handle, reply.r.U32());
    return st;
}

uint32_t RemoteDriver::CloseDevice(uint32_t handle)
{
    Reply reply;
    return Send<Call::CloseDevice>(reply, handle) ? reply.r.U32() : kNoDaemon;
}

uint32_t RemoteDriver::GetDeviceProperties(uint32_t handle, TUsbAudioDeviceProperties* properties)
{
    Reply reply;
    if (!Send<Call::GetDeviceProperties>(reply, handle, RecordView(properties)))
        return kNoDaemon;
    const uint32_t st = reply.r.U32();
    TakeRecord(reply.r, properties);
    return st;
}

// size counts char16_t units while the field counts bytes: 128 units allow 256 bytes. Widening to
// size_t comes before the multiplication, so a large size does not wrap in 32 bits.
uint32_t RemoteDriver::GetDeviceInstanceIdString(uint32_t handle, char16_t* buffer, uint32_t size)
{
    Reply reply;
    if (!Send<Call::GetDeviceInstanceIdString>(reply, handle, Has(buffer), size))
        return kNoDaemon;
    const uint32_t st = reply.r.U32();
    TakeBytes(reply.r, buffer, size_t{size} * sizeof(char16_t));
    return st;
}

// Affects the daemon's side alone; the callback set with SetHotplugCallback stays in place.
uint32_t RemoteDriver::UnregisterPnpNotification()
{
    Reply reply;
    return Send<Call::UnregisterPnpNotification>(reply) ? reply.r.U32() : kNoDaemon;
}

uint32_t RemoteDriver::AudioControlRequest(bool in, uint32_t handle, uint8_t entity, uint8_t request, uint8_t selector,
                                           uint8_t channel, void* data, uint32_t length, uint32_t* transferred,
                                           uint32_t timeoutMs)
{
    // Refused before a frame is built, because Writer throws FrameError past kMaxFrame. kMaxData
    // is 65536 - 1024 = 64512, which leaves room for the header and the other arguments.
    if (length > kMaxData)
        return TSTATUS_INVALID_LENGTH;
    Reply reply;
    // A read request carries no data, just the length and whether there is a buffer. The
    // uint8_t{in} below is needed because Letter has no letter for bool, and the signature check
    // would reject it.
    const std::string_view out = in ? std::string_view() : View(data, length);
    if (!Send<Call::AudioControlRequest>(reply, uint8_t{in}, handle, entity, request, selector, channel, Has(data),
                                         length, timeoutMs, Has(transferred), Value(transferred), out))
        return kNoDaemon;
    const uint32_t st = reply.r.U32();
    Set(transferred, reply.r.U32());
    TakeBytes(reply.r, data, length);
    return st;
}

// wIndex stands before wValue here and in the request. Both are u16, so the signature check cannot
// notice if they are exchanged.
uint32_t RemoteDriver::ClassVendorRequest(bool in, uint32_t handle, uint8_t recipient, uint8_t classRequest,
                                          uint8_t request, uint16_t wIndex, uint16_t wValue, uint32_t length,
                                          void* data, uint32_t* transferred, uint32_t timeoutMs)
{
    if (length > kMaxData)
        return TSTATUS_INVALID_LENGTH;
    Reply reply;
    const std::string_view out = in ? std::string_view() : View(data, length);
    if (!Send<Call::ClassVendorRequest>(reply, uint8_t{in}, handle, recipient, classRequest, request, wIndex, wValue,
                                        Has(data), length, timeoutMs, Has(transferred), Value(transferred), out))
        return kNoDaemon;
    const uint32_t st = reply.r.U32();
    Set(transferred, reply.r.U32());
    TakeBytes(reply.r, data, length);
    return st;
}

uint32_t RemoteDriver::GetUsbConfigDescriptor(uint32_t handle, void* buffer, uint32_t size, uint32_t* returned)
{
    Reply reply;
    if (!Send<Call::GetUsbConfigDescriptor>(reply, handle, Has(buffer), size, Has(returned), Value(returned)))
        return kNoDaemon;
    const uint32_t st = reply.r.U32();
    Set(returned, reply.r.U32());
    TakeBytes(reply.r, buffer, size);
    return st;
}

uint32_t RemoteDriver::GetUsbStringDescriptorString(uint32_t handle, uint8_t index, uint16_t language, char16_t* buffer,
                                                    uint32_t size)
{
    Reply reply;
    if (!Send<Call::GetUsbStringDescriptorString>(reply, handle, index, language, Has(buffer), size))
        return kNoDaemon;
    const uint32_t st = reply.r.U32();
    TakeBytes(reply.r, buffer, size_t{size} * sizeof(char16_t));
    return st;
}

// maxCount counts entries, not bytes, so it is multiplied by the entry size for the copy. list and
// count are optional independently of each other.
uint32_t RemoteDriver::GetSupportedClockSources(uint32_t handle, uint32_t maxCount, TUsbAudioClockSource* list,
                                                uint32_t* count)
{
    Reply reply;
    if (!Send<Call::GetSupportedClockSources>(reply, handle, maxCount, Has(list), Has(count), Value(count)))
        return kNoDaemon;
    const uint32_t st = reply.r.U32();
    Set(count, reply.r.U32());
    TakeBytes(reply.r, list, size_t{maxCount} * sizeof(TUsbAudioClockSource));
    return st;
}

uint32_t RemoteDriver::GetCurrentClockSource(uint32_t handle, TUsbAudioClockSource* clock)
{
    Reply reply;
    if (!Send<Call::GetCurrentClockSource>(reply, handle, RecordView(clock)))
        return kNoDaemon;
    const uint32_t st = reply.r.U32();
    TakeRecord(reply.r, clock);
    return st;
}

uint32_t RemoteDriver::SetCurrentClockSource(uint32_t handle, uint32_t clockId)
{
    Reply reply;
    return Send<Call::SetCurrentClockSource>(reply, handle, clockId) ? reply.r.U32() : kNoDaemon;
}

uint32_t RemoteDriver::GetSupportedSampleRates(uint32_t handle, uint32_t maxCount, uint32_t* rates, uint32_t* count)
{
    Reply reply;
    if (!Send<Call::GetSupportedSampleRates>(reply, handle, maxCount, Has(rates), Has(count), Value(count)))
        return kNoDaemon;
    const uint32_t st = reply.r.U32();
    Set(count, reply.r.U32());
    TakeBytes(reply.r, rates, size_t{maxCount} * sizeof(uint32_t));
    return st;
}

uint32_t RemoteDriver::SetSampleRate(uint32_t handle, uint32_t rate)
{
    Reply reply;
    return Send<Call::SetSampleRate>(reply, handle, rate) ? reply.r.U32() : kNoDaemon;
}

// The caller's record goes out with the request as well as coming back, so what it contains on
// entry reaches the daemon.
uint32_t RemoteDriver::GetCurrentStreamFormat(uint32_t handle, uint32_t direction, TUsbAudioStreamFormat* format)
{
    Reply reply;
    if (!Send<Call::GetCurrentStreamFormat>(reply, handle, direction, RecordView(format)))
        return kNoDaemon;
    const uint32_t st = reply.r.U32();
    TakeRecord(reply.r, format);
    return st;
}

uint32_t RemoteDriver::SetCurrentStreamFormat(uint32_t handle, uint32_t direction, uint32_t value)
{
    Reply reply;
    return Send<Call::SetCurrentStreamFormat>(reply, handle, direction, value) ? reply.r.U32() : kNoDaemon;
}

uint32_t RemoteDriver::GetStreamFormatSelectionMode(uint32_t handle, uint32_t* mode)
{
    Reply reply;
    if (!Send<Call::GetStreamFormatSelectionMode>(reply, handle, Has(mode), Value(mode)))
        return kNoDaemon;
    const uint32_t st = reply.r.U32();
    Set(mode, reply.r.U32());
    return st;
}

uint32_t RemoteDriver::GetUnitHold(uint32_t handle, uint32_t* hold)
{
    Reply reply;
    if (!Send<Call::GetUnitHold>(reply, handle, Has(hold), Value(hold)))
        return kNoDaemon;
    const uint32_t st = reply.r.U32();
    Set(hold, reply.r.U32());
    return st;
}

uint32_t RemoteDriver::TakeControl(uint32_t handle)
{
    Reply reply;
    return Send<Call::TakeControl>(reply, handle) ? reply.r.U32() : kNoDaemon;
}

uint32_t RemoteDriver::GiveAudioBack(uint32_t handle)
{
    Reply reply;
    return Send<Call::GiveAudioBack>(reply, handle) ? reply.r.U32() : kNoDaemon;
}

uint32_t RemoteDriver::GetASIOInstanceInfo(uint32_t instance, TUsbAudioAsioInstanceInfo* info)
{
    Reply reply;
    if (!Send<Call::GetASIOInstanceInfo>(reply, instance, RecordView(info)))
        return kNoDaemon;
    const uint32_t st = reply.r.U32();
    TakeRecord(reply.r, info);
    return st;
}

uint32_t RemoteDriver::SetASIOBufferPreferredSize(uint32_t instance, uint32_t instanceId, uint32_t size, uint32_t flags)
{
    Reply reply;
    return Send<Call::SetASIOBufferPreferredSize>(reply, instance, instanceId, size, flags) ? reply.r.U32() : kNoDaemon;
}

uint32_t RemoteDriver::SetPreferredASIODevice(uint32_t handle, uint32_t flags)
{
    Reply reply;
    return Send<Call::SetPreferredASIODevice>(reply, handle, flags) ? reply.r.U32() : kNoDaemon;
}

// The block travels both ways: its contents on entry form part of the request, and the reply is
// copied over it, at most size bytes.
uint32_t RemoteDriver::GetDspProperty(uint32_t handle, void* block, uint32_t size)
{
    if (size > kMaxData)
        return TSTATUS_INVALID_LENGTH;
    Reply reply;
    if (!Send<Call::GetDspProperty>(reply, handle, Has(block), size, View(block, size)))
        return kNoDaemon;
    const uint32_t st = reply.r.U32();
    TakeBytes(reply.r, block, size);
    return st;
}

uint32_t RemoteDriver::SetDspProperty(uint32_t handle, const void* block, uint32_t size)
{
    if (size > kMaxData)
        return TSTATUS_INVALID_LENGTH;
    Reply reply;
    if (!Send<Call::SetDspProperty>(reply, handle, Has(block), size, View(block, size)))
        return kNoDaemon;
    return reply.r.U32();
}

// Each optional pointer has its own flag in the request. The reply has fixed places for status,
// kind, count and data, so kind and count are read from it even when their pointers are null.
uint32_t RemoteDriver::ReadDeviceNotification(uint32_t handle, uint32_t* kind, void* buffer, uint32_t size,
                                              uint32_t* count)
{
    Reply reply;
    if (!Send<Call::ReadDeviceNotification>(reply, handle, Has(kind), Value(kind), Has(buffer), size, Has(count),
                                            Value(count)))
        return kNoDaemon;
    const uint32_t st = reply.r.U32();
    Set(kind, reply.r.U32());
    Set(count, reply.r.U32());
    TakeBytes(reply.r, buffer, size);
    return st;
}

// The file is read in this process and its bytes are sent ahead in chunks; the final call then
// passes the path and the read status, so a failed read is still reported through the daemon.
uint32_t RemoteDriver::LoadFirmwareImageFromFile(const char16_t* path, uint32_t flags)
{
    std::vector<uint8_t> image;
    const uint32_t readStatus = VirtualDriver::ReadFirmwareFile(path, image);
    // The daemon reads as far as the driver does: one unit past its limit is enough to refuse.
    size_t units = 0;
    // Stops at 4097 units when no terminator is found, which also bounds how far a path is read. A
    // null path gives 0 units and an empty field, with Has telling it from an empty path.
    while (path && units <= 4096 && path[units] != u'\0')
        ++units;
    // The daemon appends chunks to one pending image, so two loads at the same time would mix
    // their bytes. The lock covers everything from the first chunk to the load itself.
    std::lock_guard imageLock(m_imageMutex);
    Reply reply;
    // A chunk is at most 64448 bytes, so an image of 150000 bytes goes as 64448, 64448 and 21104.
    // An empty image sends no chunk.
    for (size_t at = 0; at < image.size(); at += kChunk)
    {
        const std::string_view chunk = View(image.data() + at, std::min(kChunk, image.size() - at));
        if (!Send<Call::FirmwareChunk>(reply, chunk))
            return kNoDaemon;
    }
    if (!Send<Call::LoadFirmwareImage>(reply, Has(path), View(path, units * sizeof(char16_t)), readStatus, flags))
        return kNoDaemon;
    return reply.r.U32();
}

uint32_t RemoteDriver::GetFirmwareImageSize(uint32_t* size, uint32_t flags)
{
    Reply reply;
    if (!Send<Call::GetFirmwareImageSize>(reply, flags, Has(size), Value(size)))
        return kNoDaemon;
    const uint32_t st = reply.r.U32();
    Set(size, reply.r.U32());
    return st;
}

// The first reply brings the status, the count to report, the image's length and its first bytes;
// FirmwareFetch brings the rest by offset. The lock spans all of it, because a fetch refers to the
// image the last GetFirmwareImage read.
uint32_t RemoteDriver::GetFirmwareImage(void* buffer, uint32_t size, uint32_t* copied, uint32_t flags)
{
    std::lock_guard imageLock(m_imageMutex);
    Reply reply;
    if (!Send<Call::GetFirmwareImage>(reply, Has(buffer), size, flags, Has(copied), Value(copied)))
        return kNoDaemon;
    const uint32_t st = reply.r.U32();
    const uint32_t copiedNow = reply.r.U32();
    // Limited to the caller's buffer, so neither the first copy nor the fetches can write past
    // size bytes.
    const size_t total = std::min<size_t>(reply.r.U32(), size);
    auto* out = static_cast<uint8_t*>(buffer);
    size_t at = TakeBytes(reply.r, out, total);
    while (at < total)
    {
        Reply more;
        if (!Send<Call::FirmwareFetch>(more, static_cast<uint32_t>(at)))
            return kNoDaemon;
        const size_t n = TakeBytes(more.r, out + at, total - at);
        // An empty answer ends the loop, which would otherwise ask for the same offset for ever.
        if (n == 0)
            break;
        at += n;
    }
    // Written after the bytes have been fetched: if a fetch fails, the method returns earlier and
    // *copied keeps its old value.
    Set(copied, copiedNow);
    return st;
}

uint32_t RemoteDriver::StartDfuDownload(uint32_t index, uint32_t image, uint32_t flags)
{
    Reply reply;
    return Send<Call::StartDfuDownload>(reply, index, image, flags) ? reply.r.U32() : kNoDaemon;
}

uint32_t RemoteDriver::StartDfuUpload(uint32_t index, uint32_t image, uint32_t flags)
{
    Reply reply;
    return Send<Call::StartDfuUpload>(reply, index, image, flags) ? reply.r.U32() : kNoDaemon;
}

uint32_t RemoteDriver::GetDfuStatus(uint32_t* state, uint32_t* done, uint32_t* total, uint32_t* error)
{
    Reply reply;
    if (!Send<Call::GetDfuStatus>(reply, Has(state), Value(state), Has(done), Value(done), Has(total), Value(total),
                                  Has(error), Value(error)))
        return kNoDaemon;
    const uint32_t st = reply.r.U32();
    // The list order is the order of the values in the reply. A null pointer still uses up its
    // value.
    for (uint32_t* out : {state, done, total, error})
        Set(out, reply.r.U32());
    return st;
}

uint32_t RemoteDriver::EndDfuProc()
{
    Reply reply;
    return Send<Call::EndDfuProc>(reply) ? reply.r.U32() : kNoDaemon;
}

// ---- control ----

void RemoteDriver::ResetFromText(const std::string& json)
{
    Reply reply;
    Control<Call::Reset>(reply, uint8_t{0}, json);
}

// Sends the path alone; the file is not opened here.
void RemoteDriver::ResetFromFile(const std::string& path)
{
    Reply reply;
    Control<Call::Reset>(reply, uint8_t{1}, path);
}

void RemoteDriver::ResetToStart()
{
    Reply reply;
    // The signature wants a text in every mode, so an empty one fills the place.
    Control<Call::Reset>(reply, uint8_t{2}, std::string_view());
}

std::vector<qcsim_device_info> RemoteDriver::Devices()
{
    Reply reply;
    Control<Call::Devices>(reply);
    return Items<qcsim_device_info>(reply.r);
}

qcsim_device_info RemoteDriver::FindDevice(const std::string& serial)
{
    Reply reply;
    Control<Call::DeviceFind>(reply, serial);
    // Zeroed first, because an empty field in the reply leaves the struct untouched.
    qcsim_device_info info{};
    reply.r.Record(&info, sizeof info);
    return info;
}

void RemoteDriver::AddDevice(const std::string& deviceJson)
{
    Reply reply;
    Control<Call::AddDevice>(reply, deviceJson);
}

void RemoteDriver::Plug(const std::string& serial)
{
    Reply reply;
    Control<Call::Plug>(reply, serial);
}

void RemoteDriver::Unplug(const std::string& serial)
{
    Reply reply;
    Control<Call::Unplug>(reply, serial);
}

void RemoteDriver::PlugCompanion(const std::string& serial)
{
    Reply reply;
    Control<Call::PlugCompanion>(reply, serial);
}

void RemoteDriver::UnplugCompanion(const std::string& serial)
{
    Reply reply;
    Control<Call::UnplugCompanion>(reply, serial);
}

// Joins the serials into one field, each closed by a zero byte: "A1" and "B2" become the 6 bytes
// A1\0B2\0. A serial that contains a zero byte would therefore read as two.
void RemoteDriver::Renumber(const std::vector<std::string>& serials)
{
    std::string all;
    for (const auto& s : serials)
        all += s + '\0';
    Reply reply;
    Control<Call::Renumber>(reply, all);
}

void RemoteDriver::PressButton(const std::string& serial)
{
    Reply reply;
    Control<Call::PressButton>(reply, serial);
}

void RemoteDriver::SetStateWord(const std::string& serial, uint32_t word, uint16_t value)
{
    Reply reply;
    Control<Call::SetStateWord>(reply, serial, word, value);
}

uint16_t RemoteDriver::GetStateWord(const std::string& serial, uint32_t word)
{
    Reply reply;
    Control<Call::GetStateWord>(reply, serial, word);
    return reply.r.U16();
}

std::vector<uint16_t> RemoteDriver::StateWords(const std::string& serial)
{
    Reply reply;
    Control<Call::StateWords>(reply, serial);
    return Items<uint16_t>(reply.r);
}

std::vector<int32_t> RemoteDriver::Meters(const std::string& serial)
{
    Reply reply;
    Control<Call::Meters>(reply, serial);
    return Items<int32_t>(reply.r);
}

void RemoteDriver::SetMeter(const std::string& serial, uint32_t index, int32_t raw)
{
    Reply reply;
    Control<Call::SetMeter>(reply, serial, index, raw);
}

// The index is signed here and unsigned in SetMeter, as the letters in the two signatures require.
void RemoteDriver::ReleaseMeter(const std::string& serial, int32_t index)
{
    Reply reply;
    Control<Call::ReleaseMeter>(reply, serial, index);
}

void RemoteDriver::SetControl(const std::string& serial, uint8_t entity, uint8_t selector, uint8_t channel,
                              int32_t value)
{
    Reply reply;
    Control<Call::SetControl>(reply, serial, entity, selector, channel, value);
}

void RemoteDriver::PushNotification(const std::string& serial, uint32_t kind, const uint8_t* data, uint32_t size)
{
    // Control calls report a size over the limit by exception, where the driver calls return a
    // status. Null data is sent as an empty field whatever size says.
    if (size > kMaxData)
        throw ControlError(QCSIM_E_ARGUMENT, "notification too large");
    Reply reply;
    Control<Call::PushNotification>(reply, serial, kind, View(data, size));
}

void RemoteDriver::SetMemory(const std::string& serial, uint8_t entity, uint16_t control, const uint8_t* data,
                             uint32_t size)
{
    if (size > kMaxData)
        throw ControlError(QCSIM_E_ARGUMENT, "memory block too large");
    Reply reply;
    Control<Call::SetMemory>(reply, serial, entity, control, View(data, size));
}

std::vector<uint8_t> RemoteDriver::GetMemory(const std::string& serial, uint8_t entity, uint16_t control, uint32_t size)
{
    // Nothing large is sent here; the limit is for the reply, which has to fit one frame too.
    if (size > kMaxData)
        throw ControlError(QCSIM_E_ARGUMENT, "memory block too large");
    Reply reply;
    Control<Call::GetMemory>(reply, serial, entity, control, size);
    return Items<uint8_t>(reply.r);
}

void RemoteDriver::SetBlockValue(const std::string& serial, uint8_t block, uint16_t index, uint16_t sub, uint16_t value)
{
    Reply reply;
    Control<Call::SetBlockValue>(reply, serial, block, index, sub, value);
}

uint16_t RemoteDriver::GetBlockValue(const std::string& serial, uint8_t block, uint16_t index, uint16_t sub)
{
    Reply reply;
    Control<Call::GetBlockValue>(reply, serial, block, index, sub);
    return reply.r.U16();
}

std::vector<uint16_t> RemoteDriver::GetBlock(const std::string& serial, uint8_t block)
{
    Reply reply;
    Control<Call::GetBlock>(reply, serial, block);
    return Items<uint16_t>(reply.r);
}

// present is turned into a uint8_t to match the letter b. width and height have the same type, so
// the signature check does not guard their order.
void RemoteDriver::SetScreen(const std::string& serial, const ScreenConfig& screen)
{
    Reply reply;
    Control<Call::SetScreen>(reply, serial, uint8_t{screen.present}, screen.width, screen.height, screen.format);
}

// Fetches the screen's settings and, when bytes is given, its image piece by piece. The length
// received so far is the next offset: with a total of 100000 and a first piece of 60000, the
// second request starts at 60000. With a null bytes, a single request is made and its piece is
// discarded.
ScreenConfig RemoteDriver::GetScreen(const std::string& serial, std::vector<uint8_t>* bytes)
{
    ScreenConfig screen;
    std::vector<uint8_t> image;
    size_t total = 0;
    do
    {
        Reply reply;
        Control<Call::GetScreen>(reply, serial, static_cast<uint32_t>(image.size()));
        // Each reply repeats the settings and the total, so the values returned are those of the
        // last one.
        screen.present = reply.r.U8() != 0;
        screen.width = reply.r.U16();
        screen.height = reply.r.U16();
        screen.format = reply.r.U8();
        total = reply.r.U32();
        const std::string_view chunk = reply.r.Bytes();
        // Ends the loop when there is no image or it stops short of the total; without this it
        // would repeat the same offset for ever.
        if (chunk.empty())
            break;
        // chunk points into this pass's Reply, which is destroyed at the end of the pass, so its
        // bytes are copied now.
        image.insert(image.end(), chunk.begin(), chunk.end());
    } while (bytes && image.size() < total);
    // Assigned after the loop, so an exception halfway leaves the caller's vector as it was.
    if (bytes)
        *bytes = std::move(image);
    return screen;
}

void RemoteDriver::AddFault(const FaultRule& rule)
{
    Reply reply;
    // The order follows the signature "ssiuiuu". serial and call are both texts, so the check
    // while compiling would not notice them exchanged.
    Control<Call::AddFault>(reply, rule.serial, rule.call, rule.request, rule.status, rule.shortLength, rule.latencyMs,
                            rule.count);
}

void RemoteDriver::AddDfuScript(const DfuScript& script)
{
    Reply reply;
    Control<Call::AddDfuScript>(reply, script.serial, int32_t{script.kind}, script.value);
}

void RemoteDriver::ClearFaults()
{
    Reply reply;
    Control<Call::ClearFaults>(reply);
}

void RemoteDriver::SetLatency(const LatencyConfig& latency)
{
    Reply reply;
    Control<Call::SetLatency>(reply, latency.callUs, latency.transferUs, latency.perKibUs);
}

// Asks for the log's state, which brings the epoch along with the count. A changed epoch means the
// cached entries belong to another log, so they are dropped. LogEntry serves cached entries
// without asking the daemon, so this call is what notices such a change.
size_t RemoteDriver::LogCount()
{
    Reply reply;
    Control<Call::LogState>(reply);
    const size_t count = reply.r.U32();
    const uint64_t epoch = reply.r.U64();
    std::lock_guard lock(m_logMutex);
    if (epoch != m_logEpoch)
    {
        m_logEpoch = epoch;
        m_logBatch.clear();
    }
    return count;
}

// Gives one entry, from the cache if possible, and otherwise fetches a batch that starts at index.
// Reading in ascending order thus costs one request per batch instead of one per entry. False
// means there is no entry at that index.
bool RemoteDriver::LogEntry(size_t index, LogRecord& out)
{
    // The request carries the index as 32 bits; a larger one would wrap and return a different
    // entry.
    if (index > UINT32_MAX)
        return false;
    {
        std::lock_guard lock(m_logMutex);
        // The cache covers m_logFirst up to m_logFirst + size: with 256 entries from 256 on, index
        // 300 is slot 44 and index 512 needs a fetch. Testing >= first keeps the subtraction from
        // wrapping.
        if (index >= m_logFirst && index - m_logFirst < m_logBatch.size())
        {
            out = m_logBatch[index - m_logFirst];
            return true;
        }
    }
    // The request runs without m_logMutex, so a slow daemon does not block threads that find their
    // entry in the cache.
    Reply reply;
    Control<Call::LogRange>(reply, static_cast<uint32_t>(index), kLogRangeMost, kMaxData);
    const uint64_t epoch = reply.r.U64();
    std::vector<LogRecord> batch(reply.r.U32());
    for (LogRecord& record : batch)
    {
        reply.r.Record(&record.entry, sizeof record.entry);
        record.data = Items<uint8_t>(reply.r);
    }
    // Replaces the cache as a whole, so epoch, first index and entries belong together. If two
    // threads fetched at once, the later one's batch stays, and both return the right entry since
    // each takes it from its own batch under the lock.
    std::lock_guard lock(m_logMutex);
    m_logEpoch = epoch;
    m_logFirst = index;
    m_logBatch = std::move(batch);
    // An empty batch means the index is past the end of the log.
    if (m_logBatch.empty())
        return false;
    out = m_logBatch.front();
    return true;
}

// Reads until LogEntry finds nothing instead of asking for the count first, so entries added
// meanwhile are included. With full batches of 256, a log of 600 takes requests at 0, 256 and 512
// and an empty one at 600.
std::vector<LogRecord> RemoteDriver::Log()
{
    std::vector<LogRecord> out;
    for (size_t i = 0;; ++i)
    {
        LogRecord record;
        if (!LogEntry(i, record))
            return out;
        out.push_back(std::move(record));
    }
}

// The daemon's log is cleared first; if that throws, the cached entries stay. Without emptying the
// cache, LogEntry would go on returning entries that no longer exist.
void RemoteDriver::ClearLog()
{
    Reply reply;
    Control<Call::LogClear>(reply);
    std::lock_guard lock(m_logMutex);
    m_logBatch.clear();
}

} // namespace qcsim::daemon
