#include "ProgramXProxy.h"

#include <cerrno>
#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>

#include <fcntl.h>
#include <poll.h>
#include <sys/eventfd.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/un.h>
#include <unistd.h>

namespace ProgramSupport
{

namespace
{

constexpr uint16_t kCreateWindow = 1;
constexpr uint16_t kInputOutput = 1;

// A client's side of the X protocol, read just far enough to tell its requests apart: the
// connection setup (byte order, then the lengths of the authorisation's name and data, each
// padded to 4 bytes), then requests, whose length in 4-byte units is at bytes 2-3, or, when
// that is 0 (BIG-REQUESTS), in the 4 bytes that follow.
class RequestStream
{
public:
    // Takes the next bytes the client sent; how many CreateWindow requests of class
    // InputOutput they complete the fixed part of.
    int Take(const char* data, size_t size)
    {
        int shownWindows = 0;
        while (size > 0)
        {
            if (skip > 0)
            {
                const size_t passed = skip < size ? static_cast<size_t>(skip) : size;
                skip -= passed;
                data += passed;
                size -= passed;
                continue;
            }
            head.push_back(*data++);
            --size;
            uint64_t total = 0;
            if (!setUp)
            {
                if (head.size() < 12)
                    continue;
                bigEndian = head[0] == 'B';
                total = 12 + Padded(Card16(6)) + Padded(Card16(8));
                setUp = true;
            }
            else
            {
                if (head.size() < 4)
                    continue;
                const bool big = Card16(2) == 0;
                const size_t lengthEnd = big ? 8 : 4;
                if (head.size() < lengthEnd)
                    continue;
                total = 4 * uint64_t{big ? Card32(4) : Card16(2)};
                // CreateWindow: depth, length, id, parent, x, y, width, height, border, class.
                const size_t classAt = 22 + (big ? 4 : 0);
                if (static_cast<uint8_t>(head[0]) == kCreateWindow && total >= classAt + 2)
                {
                    if (head.size() < classAt + 2)
                        continue;
                    shownWindows += Card16(classAt) == kInputOutput ? 1 : 0;
                }
            }
            skip = total > head.size() ? total - head.size() : 0;
            head.clear();
        }
        return shownWindows;
    }

private:
    static uint64_t Padded(uint64_t n) { return (n + 3) / 4 * 4; }
    uint16_t Card16(size_t at) const
    {
        const auto b0 = static_cast<uint8_t>(head[at]);
        const auto b1 = static_cast<uint8_t>(head[at + 1]);
        return static_cast<uint16_t>(bigEndian ? (b0 << 8) | b1 : (b1 << 8) | b0);
    }
    uint32_t Card32(size_t at) const
    {
        const uint32_t low = Card16(at);
        const uint32_t high = Card16(at + 2);
        return bigEndian ? (low << 16) | high : (high << 16) | low;
    }

    std::string head;  // the current unit's bytes read so far, up to what tells it apart
    uint64_t skip = 0; // the current unit's bytes still to pass over
    bool setUp = false;
    bool bigEndian = false;
};

bool SendAll(int socket, const char* data, size_t size)
{
    while (size > 0)
    {
        const ssize_t sent = send(socket, data, size, MSG_NOSIGNAL);
        if (sent < 0 && errno == EINTR)
            continue;
        if (sent <= 0)
            return false;
        data += sent;
        size -= static_cast<size_t>(sent);
    }
    return true;
}

// The local socket of the X server a display name such as ":12" or ":12.0" names; empty for
// another kind of name.
std::string ServerSocket(const char* display)
{
    if (display == nullptr || display[0] != ':')
        return std::string();
    const std::string number(display + 1, std::strcspn(display + 1, "."));
    if (number.empty() || number.find_first_not_of("0123456789") != std::string::npos)
        return std::string();
    return "/tmp/.X11-unix/X" + number;
}

} // namespace

struct XProxy::Connection
{
    int client = -1;
    int server = -1;
    std::atomic<bool> held{false};
    std::thread up;
    std::thread down;
};

XProxy::XProxy()
{
    server = ServerSocket(std::getenv("DISPLAY"));
    wake = eventfd(0, EFD_CLOEXEC);
    if (server.empty() || wake < 0)
        return;
    // Far above the numbers that tools/xvfb_run.sh gives its servers. An X server takes a
    // number only where no live process holds its lock file, and that script skips a number
    // with a lock file as well.
    for (int number = 700; number < 1700 && listener < 0; ++number)
    {
        const std::string socketPath = "/tmp/.X11-unix/X" + std::to_string(number);
        struct stat status;
        if (stat(socketPath.c_str(), &status) == 0)
            continue;
        const std::string lock = "/tmp/.X" + std::to_string(number) + "-lock";
        const int file = open(lock.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0444);
        if (file < 0)
            continue;
        char pid[16];
        const int length = std::snprintf(pid, sizeof pid, "%10d\n", static_cast<int>(getpid()));
        const bool written = write(file, pid, static_cast<size_t>(length)) == length;
        close(file);
        const int socket = ::socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0);
        sockaddr_un address{};
        address.sun_family = AF_UNIX;
        // Abstract: the address begins with a zero byte, and its length says where it ends.
        std::memcpy(address.sun_path + 1, socketPath.data(), socketPath.size());
        const auto size = static_cast<socklen_t>(offsetof(sockaddr_un, sun_path) + 1 + socketPath.size());
        if (written && socket >= 0 && bind(socket, reinterpret_cast<sockaddr*>(&address), size) == 0 &&
            listen(socket, 16) == 0)
        {
            listener = socket;
            lockFile = lock;
            name = ":" + std::to_string(number);
            break;
        }
        if (socket >= 0)
            close(socket);
        unlink(lock.c_str());
    }
    if (listener >= 0)
        acceptor = std::thread([this] { Accept(); });
}

XProxy::~XProxy()
{
    Cut();
    if (acceptor.joinable())
        acceptor.join();
    for (const auto& connection : connections)
    {
        connection->up.join();
        connection->down.join();
        close(connection->client);
        close(connection->server);
    }
    if (listener >= 0)
        close(listener);
    if (wake >= 0)
        close(wake);
    if (!lockFile.empty())
        unlink(lockFile.c_str());
}

void XProxy::Cut()
{
    std::lock_guard<std::mutex> lock(mutex);
    cut = true;
    if (wake >= 0)
    {
        const uint64_t one = 1;
        [[maybe_unused]] const ssize_t written = write(wake, &one, sizeof one);
    }
    for (const auto& connection : connections)
    {
        shutdown(connection->client, SHUT_RDWR);
        shutdown(connection->server, SHUT_RDWR);
    }
}

void XProxy::Accept()
{
    for (;;)
    {
        pollfd waits[] = {{listener, POLLIN, 0}, {wake, POLLIN, 0}};
        if (poll(waits, 2, -1) < 0 && errno != EINTR)
            return;
        if (waits[1].revents != 0)
            return;
        if (waits[0].revents == 0)
            continue;
        const int client = accept4(listener, nullptr, nullptr, SOCK_CLOEXEC);
        if (client < 0)
            continue;
        const int upstream = ::socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0);
        sockaddr_un address{};
        address.sun_family = AF_UNIX;
        std::memcpy(address.sun_path, server.c_str(), server.size() + 1);
        if (upstream < 0 || connect(upstream, reinterpret_cast<sockaddr*>(&address), sizeof address) != 0)
        {
            close(client);
            if (upstream >= 0)
                close(upstream);
            continue;
        }
        std::lock_guard<std::mutex> lock(mutex);
        if (cut)
        {
            close(client);
            close(upstream);
            return;
        }
        auto connection = std::make_unique<Connection>();
        connection->client = client;
        connection->server = upstream;
        Connection& made = *connection;
        made.up = std::thread([this, &made] { FromClient(made); });
        made.down = std::thread([this, &made] { FromServer(made); });
        connections.push_back(std::move(connection));
    }
}

void XProxy::FromClient(Connection& connection)
{
    RequestStream requests;
    char buffer[65536];
    for (;;)
    {
        const ssize_t got = recv(connection.client, buffer, sizeof buffer, 0);
        if (got < 0 && errno == EINTR)
            continue;
        if (got <= 0)
            break;
        // Held before the request goes: the server's answer to what follows it must not pass.
        if (requests.Take(buffer, static_cast<size_t>(got)) > 0 && armed && !holding.exchange(true))
            connection.held = true;
        if (!SendAll(connection.server, buffer, static_cast<size_t>(got)))
            break;
    }
    shutdown(connection.server, SHUT_RDWR);
    shutdown(connection.client, SHUT_RDWR);
}

void XProxy::FromServer(Connection& connection)
{
    char buffer[65536];
    for (;;)
    {
        const ssize_t got = recv(connection.server, buffer, sizeof buffer, 0);
        if (got < 0 && errno == EINTR)
            continue;
        if (got <= 0)
            break;
        // What a held client is sent is read and dropped: the server never waits on it.
        if (!connection.held && !SendAll(connection.client, buffer, static_cast<size_t>(got)))
            break;
    }
    shutdown(connection.client, SHUT_RDWR);
    shutdown(connection.server, SHUT_RDWR);
}

} // namespace ProgramSupport
