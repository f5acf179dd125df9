#pragma once

#include <cstddef>

// Names and keywords shared by the message server, its clients and the message classes.
// Client and server must agree on every text here.
namespace Tarvel::IPC
{

// Full pipe name = prefix + server name; on Linux it is the socket's file name inside the
// per-user runtime folder (see RuntimeSocket.h).
inline constexpr const char* PipeNamePrefix = "Tarvel.";
// The name of the controller's server (console and agent alike).
inline constexpr const char* ControllerServerName = "ZorpServer";

// Frame keywords.
inline constexpr const char* SourceKeyword = "source";
inline constexpr const char* ReplyKeyword = "reply";
inline constexpr const char* ReplyOn = "1";
inline constexpr const char* ReplyOff = "0";
inline constexpr const char* MessageKeyword = "message";
inline constexpr const char* NotificationKeyword = "notif";

// The hand-over of the socket (see NamedPipeServer::SetClaimsSocket): the claim a starting
// server sends to the holder, and the holder's two answers.
inline constexpr const char* SocketClaim = "claim_message_socket";
inline constexpr const char* SocketYielded = "message_socket_yielded";
inline constexpr const char* SocketKept = "message_socket_kept";

// Largest frame accepted from a client, header included. Anything longer closes the
// connection: the server never buffers more than this per message.
inline constexpr size_t MaxFrameSize = 64 * 1024;

// Longest header line (the source line with the client's name) of a request: a longer one is
// answered with an error and the connection closed at once.
inline constexpr size_t MaxHeaderLineSize = 1024;

// Connections served at once (listeners included); further clients are refused.
inline constexpr size_t MaxSessions = 256;

} // namespace Tarvel::IPC

// JSON key names, the switch command and its status values.
namespace Tarvel::Baltaro::MessageKeys
{

inline constexpr const char* Type = "type";
inline constexpr const char* Time = "timestamp";
inline constexpr const char* Payload = "payload";
inline constexpr const char* Device = "device";
inline constexpr const char* Status = "status";
inline constexpr const char* ErrorText = "error";
inline constexpr const char* Result = "result";

inline constexpr const char* SwitchDeviceCommand = "switch_device";
inline constexpr const char* StatusSuccess = "success";
inline constexpr const char* StatusError = "error";

// The type of every error reply.
inline constexpr const char* ErrorReplyType = "error";

} // namespace Tarvel::Baltaro::MessageKeys
