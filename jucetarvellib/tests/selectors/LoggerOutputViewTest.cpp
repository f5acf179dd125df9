// The log view: its line colours and its attachment to the logger, headless.
#include <gtest/gtest.h>
#include "JuceText.h"

#include <algorithm>
#include <sstream>

#include "CLog.h"
#include "rest/widgets/displays/LoggerOutputView.h"

namespace
{
using Tarvel::JuceTarvelLib::LoggerOutputView;

// The token type of each line of a text, as the editor colours them.
std::vector<int> Tokens(const std::string& text)
{
    juce::CodeDocument document;
    document.replaceAllContent(Tarvel::ToJuceString(text));
    LoggerOutputView::CodeTok tokeniser;
    juce::CodeDocument::Iterator source(document);
    std::vector<int> types;
    // One token per line ending with a line feed (the document adds an empty last line).
    const auto lines = static_cast<size_t>(std::count(text.begin(), text.end(), '\n'));
    while (!source.isEOF() && types.size() < lines)
        types.push_back(tokeniser.readNextToken(source));
    return types;
}

void LoggerOutputViewLog(int level, const std::string& text)
{
    std::ostringstream message;
    message << text;
    CLog::GetInstance()->Write("gui", level, message);
}

TEST(LoggerOutputViewTest, LinesTakeTheLevelTheyName)
{
    CLog* log = CLog::GetInstance();
    const std::string warning = log->FormatTextLine("gui", CLog::Warning, "first line");
    const std::string info = log->FormatTextLine("gui", CLog::Info, "an error was found");
    EXPECT_EQ(Tokens(warning + "  continued\n" + info + "plain\n"),
              (std::vector<int>{CLog::Warning, CLog::Warning, CLog::Error, CLog::Error}))
        << "a line naming no level keeps the last one; error beats info";
    EXPECT_EQ(Tokens("nothing\n"), std::vector<int>{CLog::Debug});
    EXPECT_EQ(LoggerOutputView::CodeTok().getDefaultColourScheme().types[CLog::Warning].colour,
              juce::Colour(0xFFFFA500u));
}

TEST(LoggerOutputViewTest, OnlyTheLastViewReceivesLinesAndItsEndDetaches)
{
    auto first = std::make_unique<LoggerOutputView>("log1");
    first->AttachToLogger();
    auto second = std::make_unique<LoggerOutputView>("log2");
    second->AttachToLogger();
    LoggerOutputViewLog(CLog::Info, "to the second");
    first->FlushPending();
    second->FlushPending();
    EXPECT_TRUE(first->GetDocument().getAllContent().isEmpty());
    EXPECT_TRUE(second->GetDocument().getAllContent().contains("to the second"));
    // The first view's end leaves the second attached.
    first.reset();
    LoggerOutputViewLog(CLog::Info, "still there");
    second->FlushPending();
    EXPECT_TRUE(second->GetDocument().getAllContent().contains("still there"));
    second.reset();
    LoggerOutputViewLog(CLog::Info, "to nobody"); // must not reach the destroyed view
}

} // namespace
