#include "Controller/CommandLine/UnitCommandClient.h"

#include <cerrno>
#include <ctime>
#include <vector>

#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

#include "Controller/IPC/IPCConstants.h"
#include "Controller/IPC/IpcFrame.h"
#include "Controller/IPC/RuntimeSocket.h"

namespace Tarvel::Baltaro
{
namespace
{

class UnitCommandClientSocket
{
public:
    explicit UnitCommandClientSocket(int descriptor)
        : fd(descriptor)
    {
    }
    ~UnitCommandClientSocket()
    {
        if (fd >= 0)
            ::close(fd);
    }
    UnitCommandClientSocket(const UnitCommandClientSocket&) = delete;
    UnitCommandClientSocket& operator=(const UnitCommandClientSocket&) = delete;

    const int fd;
};

UnitCommandDelivery UnitCommandClientFailure(UnitCommandResult& result, int code, const std::string& text)
{
    result = UnitCommandResult::Error(code, text);
    return UnitCommandDelivery::Failed;
}

} // namespace

std::string WithoutControlCharacters(const std::string& text)
{
    std::string out;
    out.reserve(text.size());
    for (size_t i = 0; i < text.size(); ++i)
    {
        const auto byte = static_cast<unsigned char>(text[i]);
        // C0 controls and DEL, and the C1 controls (U+0080 to U+009F, "\xC2\x80" to "\xC2\x9F"
        // in UTF-8), which terminals also obey.
        if (byte < 0x20 || byte == 0x7F)
            out += '?';
        else if (byte == 0xC2 && i + 1 < text.size() && static_cast<unsigned char>(text[i + 1]) >= 0x80 &&
                 static_cast<unsigned char>(text[i + 1]) <= 0x9F)
        {
            out += '?';
            ++i;
        }
        else
            out += text[i];
    }
    return out;
}

UnitCommandDelivery SendUnitCommand(const UnitCommand& command, std::chrono::milliseconds limit,
                                    UnitCommandResult& result)
{
    std::string path;
    if (!IPC::GetSocketPath(IPC::ControllerServerName, path))
        return UnitCommandDelivery::NoServer;
    // Only a socket the user's own server made is asked: one behind a link, or in a folder
    // others can reach, may be anyone's, whatever the peer's uid says.
    std::string why;
    bool absent = false;
    if (!Platform::CheckPrivateSocket(path, ::geteuid(), why, absent))
    {
        if (absent)
            return UnitCommandDelivery::NoServer;
        return UnitCommandClientFailure(result, UnitCommandCode::Failed, "the message socket is not used: " + why);
    }
    std::string error;
    const UnitCommandClientSocket socket(Platform::ConnectSocket(path, error));
    if (socket.fd < 0)
        return UnitCommandDelivery::NoServer; // no file, or a stale one nobody listens on
    uid_t peer = 0;
    if (!IPC::GetPeerUid(socket.fd, peer) || peer != ::geteuid())
        return UnitCommandClientFailure(result, UnitCommandCode::Failed,
                                        "the message socket " + path + " is served by another user");

    // The owner's bound counts from here: a server stopped or busy meanwhile does not start the
    // command later than the time it carries.
    const auto sentAt = std::chrono::steady_clock::now();
    UnitCommand timed = command;
    timed.startBy =
        std::chrono::duration_cast<std::chrono::milliseconds>((sentAt + UnitCommandStartLimit).time_since_epoch())
            .count();
    const std::string frame = std::string(IPC::SourceKeyword) + ":" + UnitCommandClientName + "\n" + IPC::ReplyKeyword +
                              ":" + IPC::ReplyOn + "\n" + IPC::MessageKeyword + ":" +
                              ToUnitCommandJson(timed, static_cast<int64_t>(std::time(nullptr)));
    if (frame.size() > IPC::MaxFrameSize)
        return UnitCommandClientFailure(result, UnitCommandCode::Usage, "the command is too long");
    if (::send(socket.fd, frame.data(), frame.size(), MSG_NOSIGNAL) != static_cast<ssize_t>(frame.size()))
        return UnitCommandDelivery::NoServer; // the server went away between connect and send

    const auto deadline = sentAt + limit;
    std::vector<char> buffer(IPC::MaxFrameSize + 1);
    for (;;)
    {
        const auto left =
            std::chrono::duration_cast<std::chrono::milliseconds>(deadline - std::chrono::steady_clock::now());
        if (left.count() <= 0)
            return UnitCommandClientFailure(result, UnitCommandCode::NoAnswer,
                                            "no answer from the running console or agent");
        pollfd entry{socket.fd, POLLIN, 0};
        const int ready = ::poll(&entry, 1, static_cast<int>(std::min<int64_t>(left.count(), 1000)));
        if (ready < 0 && errno != EINTR)
            return UnitCommandClientFailure(result, UnitCommandCode::NoAnswer, "the message socket failed");
        if (ready <= 0)
            continue;
        const ssize_t count = ::recv(socket.fd, buffer.data(), buffer.size(), 0);
        if (count < 0 && errno == EINTR)
            continue;
        if (count <= 0)
            return UnitCommandClientFailure(result, UnitCommandCode::NoAnswer,
                                            "the running console or agent closed the connection without an answer");
        IPC::ParsedRequest reply;
        if (!IPC::ParseRequestFrame(std::string(buffer.data(), static_cast<size_t>(count)), reply))
            return UnitCommandClientFailure(result, UnitCommandCode::Failed, "unreadable answer");
        bool served = true;
        UnitCommandResult answer;
        if (!ParseUnitCommandReplyJson(reply.body, answer, served))
        {
            // A server that does not know the command (an older console) answers with an error
            // of its own: the command line then opens the unit itself.
            return UnitCommandDelivery::NotServed;
        }
        if (!served)
            return UnitCommandDelivery::NotServed;
        // The answer goes to a terminal: no control character of the server's reaches it.
        for (std::string& line : answer.lines)
            line = WithoutControlCharacters(line);
        answer.error = WithoutControlCharacters(answer.error);
        result = std::move(answer);
        return UnitCommandDelivery::Answered;
    }
}

} // namespace Tarvel::Baltaro
