#pragma once

#include <string>

// The framing of the message server: one socket message per request, reply or notification.
//   request:      "source:<client>\n" ["reply:1\n" | "reply:0\n"] ("message:" | "notif:") <body>
//   reply:        "source:<server>\nmessage:<text>"
//   notification: "source:<server>\nnotif:<text>"
namespace Tarvel::IPC
{

// Threads: free of shared state; any thread (the server's, a client's).
struct ParsedRequest
{
    std::string clientName;
    bool replyRequested = false;
    std::string body;
};

// False for a bad header (the connection is then closed without an answer). The body is
// rebuilt line by line: leading empty lines and one trailing line feed are dropped.
bool ParseRequestFrame(const std::string& frame, ParsedRequest& out);

std::string MakeReplyFrame(const std::string& serverName, const std::string& text);
std::string MakeNotificationFrame(const std::string& serverName, const std::string& text);

} // namespace Tarvel::IPC
