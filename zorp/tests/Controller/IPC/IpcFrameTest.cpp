/*
 * Pins down the text protocol of the IPC pipe from both ends: tables of raw frames go through the
 * request parser, which must fill a client name, a reply flag and a body or refuse the frame, and
 * the frames a server builds are compared character for character.
 */
#include "Controller/IPC/IpcFrame.h"

#include <gtest/gtest.h>

using Tarvel::IPC::ParsedRequest;
using Tarvel::IPC::ParseRequestFrame;

TEST(IpcFrame, ParsesHeadersAndRebuildsTheBody)
{
    struct Case
    {
        std::string frame;
        std::string client;
        bool reply;
        std::string body;
    };
    // Newlines at either end of the body are dropped while those inside stay: "a\n\nb\n" gives
    // "a\n\nb". The last frame needs its explicit length of 20 (9 for the source line, 8 for
    // "message:", 3 for the body), or the string would end at the NUL.
    const Case cases[] = {
        {"source:ZorpAgentClient\nreply:1\nmessage:{}", "ZorpAgentClient", true, "{}"},
        {"source:C\nmessage:", "C", false, ""},
        {"source:C\nreply:0\nmessage:x", "C", false, "x"},
        {"source:C\nreply:1\nnotif:x", "C", true, "x"},
        {"source:\nmessage:x", "", false, "x"},
        {"sourceXC\nmessage:x", "C", false, "x"}, // any one character after the keyword
        {"source:C\nmessage:a\n\nb\n", "C", false, "a\n\nb"},
        {"source:C\nmessage:\nx", "C", false, "x"},
        {"source:C\nmessage:a:b\n", "C", false, "a:b"},
        {std::string("source:C\nmessage:a\0b", 20), "C", false, std::string("a\0b", 3)},
    };
    for (const Case& c : cases)
    {
        ParsedRequest parsed;
        ASSERT_TRUE(ParseRequestFrame(c.frame, parsed)) << c.frame;
        EXPECT_EQ(parsed.clientName, c.client) << c.frame;
        EXPECT_EQ(parsed.replyRequested, c.reply) << c.frame;
        EXPECT_EQ(parsed.body, c.body) << c.frame;
    }
}

TEST(IpcFrame, RejectsBadHeaders)
{
    // The order and number of the headers count too: a second reply line is refused, as is a frame
    // that ends before its message line.
    const std::string frames[] = {
        "source:C\nreply:2\nmessage:x",
        "source:C\nreply: 1\nmessage:x",
        "sourcE:C\nmessage:x",
        "source\nmessage:x", // six characters only
        "source:C\nmessages:x",
        "source:C\nreply:1\nreply:1\nmessage:x",
        "source:C\n",
        "",
        "source:C\nreply",
    };
    for (const std::string& frame : frames)
    {
        ParsedRequest parsed;
        EXPECT_FALSE(ParseRequestFrame(frame, parsed)) << frame;
    }
}

TEST(IpcFrame, ServerFrames)
{
    EXPECT_EQ(Tarvel::IPC::MakeReplyFrame("ZorpServer", "{}"), "source:ZorpServer\nmessage:{}");
    EXPECT_EQ(Tarvel::IPC::MakeNotificationFrame("ZorpServer", "n"), "source:ZorpServer\nnotif:n");
}
