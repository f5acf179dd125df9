/*
 * Turns the text of one message into its client name, reply flag and body, and builds the frames
 * sent back. Parsing runs a single Reader forward through the frame, changing the delimiter as it
 * goes from header to body, so the order of the reads is the grammar.
 */
#include "IpcFrame.h"

#include "IPCConstants.h"

namespace Tarvel::IPC
{
namespace
{

// getline over a string: the text up to delimiter (or the end); false at the end.
class Reader
{
public:
    explicit Reader(const std::string& text)
        : m_text(text)
    {
    }
    // A delimiter at the very end yields no empty last piece: "a\n" gives "a", then false.
    bool Next(char delimiter, std::string& out)
    {
        out.clear();
        if (m_position >= m_text.size())
            return false;
        const size_t end = m_text.find(delimiter, m_position);
        if (end == std::string::npos)
        {
            out.assign(m_text, m_position, std::string::npos);
            m_position = m_text.size();
        }
        else
        {
            out.assign(m_text, m_position, end - m_position);
            m_position = end + 1;
        }
        return true;
    }

private:
    // Held by reference, so the text must outlive the reader.
    const std::string& m_text;
    size_t m_position = 0;
};

} // namespace

bool ParseRequestFrame(const std::string& frame, ParsedRequest& out)
{
    out = ParsedRequest();
    Reader reader(frame);

    std::string line;
    reader.Next('\n', line);
    const std::string source = SourceKeyword;
    // The extra character is the separator, which keeps the substr below in range; "source:"
    // passes with an empty name.
    if (line.size() < source.size() + 1 || line.compare(0, source.size(), source) != 0)
        return false;
    out.clientName = line.substr(source.size() + 1);

    std::string token;
    reader.Next(':', token);
    if (token == ReplyKeyword)
    {
        std::string value;
        reader.Next('\n', value);
        if (value == ReplyOn)
            out.replyRequested = true;
        else if (value != ReplyOff)
            return false;
        // Without a reply line the token already holds the message keyword, so only this branch
        // reads another.
        reader.Next(':', token);
    }
    if (token != MessageKeyword && token != NotificationKeyword)
        return false;

    while (reader.Next('\n', line))
    {
        // "a\n\nb\n" is rebuilt as "a\n\nb".
        if (!out.body.empty())
            out.body += '\n';
        out.body += line;
    }
    return true;
}

std::string MakeReplyFrame(const std::string& serverName, const std::string& text)
{
    // Carries no reply line, which ParseRequestFrame accepts, so a claiming server can parse this
    // answer with it.
    return std::string(SourceKeyword) + ":" + serverName + "\n" + MessageKeyword + ":" + text;
}

std::string MakeNotificationFrame(const std::string& serverName, const std::string& text)
{
    return std::string(SourceKeyword) + ":" + serverName + "\n" + NotificationKeyword + ":" + text;
}

} // namespace Tarvel::IPC
