// A plain socket client of the message server, and a private runtime folder for a test.
#pragma once

#include "TestSupport.h"

#include <chrono>
#include <cstdlib>
#include <cstring>
#include <optional>
#include <string>
#include <thread>

#include <poll.h>
#include <sys/socket.h>
#include <sys/un.h>
#include <unistd.h>

namespace IpcTest
{

#if defined(__SANITIZE_THREAD__)
#define QC_IPC_TEST_TSAN 1
#elif defined(__has_feature)
#if __has_feature(thread_sanitizer)
#define QC_IPC_TEST_TSAN 1
#endif
#endif

// How soon a quick request is answered while others are served: 100 ms, ten times that
// under ThreadSanitizer, which slows every thread start and lock.
#ifdef QC_IPC_TEST_TSAN
inline constexpr std::chrono::milliseconds QuickReplyLimit{1000};
#else
inline constexpr std::chrono::milliseconds QuickReplyLimit{100};
#endif

// Points XDG_RUNTIME_DIR at a fresh folder for the lifetime of the object.
class ScopedRuntimeFolder
{
public:
    ScopedRuntimeFolder()
    {
        if (const char* old = std::getenv("XDG_RUNTIME_DIR"))
            m_old = old;
        ::setenv("XDG_RUNTIME_DIR", m_folder.Path().c_str(), 1);
    }
    ~ScopedRuntimeFolder()
    {
        if (m_old)
            ::setenv("XDG_RUNTIME_DIR", m_old->c_str(), 1);
        else
            ::unsetenv("XDG_RUNTIME_DIR");
    }
    ScopedRuntimeFolder(const ScopedRuntimeFolder&) = delete;
    ScopedRuntimeFolder& operator=(const ScopedRuntimeFolder&) = delete;

    const std::string& Path() const { return m_folder.Path(); }
    std::string SocketPath(const std::string& serverName) const { return Path() + "/Tarvel/Tarvel." + serverName; }

private:
    ControllerTest::TempFolder m_folder;
    std::optional<std::string> m_old;
};

// "source:<client>\n[reply:<0|1>\n]message:<body>"
inline std::string RequestFrame(const std::string& client, const std::string& body, std::optional<bool> reply = true)
{
    std::string frame = "source:" + client + "\n";
    if (reply)
        frame += std::string("reply:") + (*reply ? "1" : "0") + "\n";
    return frame + "message:" + body;
}

class Client
{
public:
    explicit Client(const std::string& path)
    {
        m_fd = ::socket(AF_UNIX, SOCK_SEQPACKET | SOCK_CLOEXEC, 0);
        sockaddr_un address{};
        address.sun_family = AF_UNIX;
        std::strncpy(address.sun_path, path.c_str(), sizeof(address.sun_path) - 1);
        if (m_fd >= 0 && ::connect(m_fd, reinterpret_cast<sockaddr*>(&address), sizeof(address)) != 0)
        {
            ::close(m_fd);
            m_fd = -1;
        }
    }
    ~Client()
    {
        if (m_fd >= 0)
            ::close(m_fd);
    }
    Client(const Client&) = delete;
    Client& operator=(const Client&) = delete;

    bool Connected() const { return m_fd >= 0; }
    bool Send(const std::string& frame)
    {
        return m_fd >= 0 &&
               ::send(m_fd, frame.data(), frame.size(), MSG_NOSIGNAL) == static_cast<ssize_t>(frame.size());
    }

    enum class Outcome
    {
        Message,
        Closed,
        TimedOut,
    };
    // One message, the end of the connection, or nothing within the time.
    Outcome Receive(std::string& out, int timeoutMs = 3000)
    {
        out.clear();
        pollfd entry{m_fd, POLLIN, 0};
        if (m_fd < 0 || ::poll(&entry, 1, timeoutMs) <= 0)
            return Outcome::TimedOut;
        std::string buffer(256 * 1024, '\0');
        const ssize_t count = ::recv(m_fd, buffer.data(), buffer.size(), 0);
        if (count <= 0)
            return Outcome::Closed;
        out.assign(buffer.data(), static_cast<size_t>(count));
        return Outcome::Message;
    }
    // The message, or "<closed>" / "<timeout>".
    std::string Receive(int timeoutMs = 3000)
    {
        std::string text;
        switch (Receive(text, timeoutMs))
        {
        case Outcome::Message:
            return text;
        case Outcome::Closed:
            return "<closed>";
        case Outcome::TimedOut:
            break;
        }
        return "<timeout>";
    }
    std::string Ask(const std::string& frame, int timeoutMs = 3000)
    {
        return Send(frame) ? Receive(timeoutMs) : "<send failed>";
    }

private:
    int m_fd = -1;
};

// Polls a condition until it holds or the time is up.
template <typename Condition>
bool WaitFor(Condition condition, std::chrono::milliseconds limit = std::chrono::milliseconds(3000))
{
    const auto end = std::chrono::steady_clock::now() + limit;
    while (!condition())
    {
        if (std::chrono::steady_clock::now() >= end)
            return false;
        std::this_thread::sleep_for(std::chrono::milliseconds(2));
    }
    return true;
}

} // namespace IpcTest
