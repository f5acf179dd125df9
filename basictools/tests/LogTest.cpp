/*
 * Checks the logger singleton through what it prints and hands out: which levels pass, how text
 * and CSV lines are laid out, when colours appear, and how the level and path helpers behave. Each
 * LogTest case gets a new CLog, with std::cout redirected into a string buffer and the clock and
 * thread id read from fixture members. A test changes those members or the logger's settings, logs
 * through the static calls, then compares the captured text exactly. The helper tests at the end
 * run without the fixture.
 */
#include "CLog.h"

#include <gtest/gtest.h>

#include <iostream>
#include <sstream>
#include <string>
#include <vector>

namespace
{
// Time zero for the logger. The clock counts 10,000 units per printed millisecond, so with 1234
// elapsed it returns 1,012,340,000 and the line shows 1234.
constexpr int64_t kStart = 1'000'000'000;

// A fresh logger with standard output captured and a fixed clock and thread id.
class LogTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        // Settings and categories live in the singleton, so an instance left by an earlier test
        // would carry them into this one.
        CLog::DestroyInstance();
        // std::cout outlives the fixture, so its own buffer is kept here for TearDown to put back.
        m_previous = std::cout.rdbuf(m_captured.rdbuf());
        m_log = CLog::GetInstance();
        m_log->SetStartTime(kStart);
        // Both callbacks read the members at call time, so a test can move the clock or change
        // thread between two lines. They hold a pointer to the fixture, which therefore has to
        // outlive their last use.
        m_log->SetTimeSources([this] { return kStart + m_elapsedMs * 10000; }, [this] { return m_threadId; });
        // Pins the terminal answer; otherwise the escape sequences in the output could depend on
        // where the tests run.
        m_log->SetStdoutIsTerminalForTesting(false);
    }

    void TearDown() override
    {
        // The logger goes first, while its callbacks still have a fixture to read. std::cout then
        // lets go of m_captured before that member is destroyed.
        CLog::DestroyInstance();
        std::cout.rdbuf(m_previous);
    }

    std::string TakeCaptured()
    {
        // Reads and empties the buffer, so each call returns only what was printed since the
        // previous one.
        std::string text = m_captured.str();
        m_captured.str("");
        return text;
    }

    CLog* m_log = nullptr;
    int64_t m_elapsedMs = 1234;
    uint64_t m_threadId = 5678;
    std::ostringstream m_captured;
    std::streambuf* m_previous = nullptr;
};

// Keeps a copy of every line, line feed included, in order of arrival. The logger is given its
// address, so it must stay alive while attached.
struct Collector : CLog::Output
{
    void WriteLine(const std::string& line) override { lines.push_back(line); }
    std::vector<std::string> lines;
};

TEST_F(LogTest, NothingIsEnabledBeforeConfigurationAndNoCategoryIsAdded)
{
    // Even Assert, the highest level, is refused here, and asking leaves the category table empty.
    for (int level = CLog::Debug; level <= CLog::Assert; ++level)
    {
        EXPECT_FALSE(m_log->IsEnabled("usb", level));
        EXPECT_FALSE(m_log->IsEnabled("gui", level));
    }
    EXPECT_TRUE(m_log->GetCategoryLevels().empty());

    CLog::Log("usb", CLog::Assert, "lost");
    CLog::LogError("usb", "lost");
    EXPECT_EQ(TakeCaptured(), "");
}

TEST_F(LogTest, UnknownCategoryIsAddedAtWarning)
{
    m_log->SetConsoleLoggingForTesting(true);

    // The query itself registers usb. It answers false because Info lies below the default
    // Warning, yet the entry exists afterwards.
    EXPECT_FALSE(m_log->IsEnabled("usb", CLog::Info));
    EXPECT_EQ(m_log->GetCategoryLevels(), (std::map<std::string, int, std::less<>>{{"usb", CLog::Warning}}));
    EXPECT_TRUE(m_log->IsEnabled("usb", CLog::Warning));
    EXPECT_TRUE(m_log->IsEnabled("usb", CLog::Assert));

    // A text view need not be terminated: only its own characters name the category.
    const char buffer[] = "usbxyz";
    EXPECT_TRUE(m_log->IsEnabled(std::string_view(buffer, 3), CLog::Error));
    // A lookup of usbxyz would have added a second entry.
    EXPECT_EQ(m_log->GetCategoryLevels().size(), 1u);

    m_log->SetCategoryLevel("usb", CLog::Debug);
    // The capture holds this announcement alone, which also shows that registering the category
    // printed nothing.
    EXPECT_EQ(TakeCaptured(), "[LOG] Setting category usb to level debug\n");
    EXPECT_TRUE(m_log->IsEnabled("usb", CLog::Debug));
}

TEST_F(LogTest, TextLineLayout)
{
    struct Case
    {
        int64_t ms;
        uint64_t threadId;
        std::string category;
        int level;
        std::string message;
        std::string expected;
    };
    // Minimum column widths are 9 for the time, 6 for the thread with its T, 11 for the category
    // and 7 for the level, padded on the right. So 1234 gets five spaces before the separator,
    // while warning fills its column exactly.
    const std::vector<Case> cases = {
        {1234, 5678, "init", CLog::Notice, "App Initialise.",
         "| 1234      | T5678  | init        | notice  | App Initialise.\n"},
        {0, 1, "usb", CLog::Warning, "", "| 0         | T1     | usb         | warning | \n"},
        // Wider values widen their own column in that line only; nothing is cut.
        {1234, 5678, "usb.update.progression", CLog::Except, "x",
         "| 1234      | T5678  | usb.update.progression | except  | x\n"},
        {1234, 12345678, "init", CLog::Assert, "x", "| 1234      | T12345678 | init        | assert  | x\n"},
        {12345678901, 5, "gui", CLog::Info, "x", "| 12345678901 | T5     | gui         | info    | x\n"},
        // The message is written unchanged, line feeds and quotes included.
        {7, 8, "gui", CLog::Error, "first\nsecond \"q\"",
         "| 7         | T8     | gui         | error   | first\nsecond \"q\"\n"},
    };
    for (const Case& c : cases)
    {
        m_elapsedMs = c.ms;
        m_threadId = c.threadId;
        EXPECT_EQ(m_log->FormatTextLine(c.category, c.level, c.message), c.expected) << c.category << " " << c.ms;
    }
}

TEST_F(LogTest, CsvLineLayout)
{
    struct Case
    {
        std::string category;
        int level;
        std::string message;
        std::string expected;
    };
    // The message is put in quotes and each quote inside it is doubled, so a message of one quote
    // becomes four: opening, two for the character, closing. Line feeds stay as they are inside
    // the quotes.
    const std::vector<Case> cases = {
        {"init", CLog::Notice, "App Initialise.", "1234,5678,init,notice,\"App Initialise.\"\n"},
        {"usb", CLog::Error, "say \"hi\"", "1234,5678,usb,error,\"say \"\"hi\"\"\"\n"},
        {"usb", CLog::Debug, "\"", "1234,5678,usb,debug,\"\"\"\"\n"},
        {"a,b", CLog::Info, "one, two\nthree", "1234,5678,a,b,info,\"one, two\nthree\"\n"},
        {"gui", CLog::Warning, "", "1234,5678,gui,warning,\"\"\n"},
    };
    for (const Case& c : cases)
        EXPECT_EQ(m_log->FormatCsvLine(c.category, c.level, c.message), c.expected) << c.message;

    // Write picks the CSV form when asked.
    m_log->SetConsoleLoggingForTesting(true);
    m_log->SetCsvFormatForTesting(true);
    CLog::Log("usb", CLog::Error, "x");
    EXPECT_EQ(TakeCaptured(), "1234,5678,usb,error,\"x\"\n");
}

TEST_F(LogTest, ColoursOnlyOnATerminalAndWhenAsked)
{
    const std::string esc = "\x1b";
    const std::string line = "| 1234      | T5678  | usb         | ";
    m_log->SetConsoleLoggingForTesting(true);
    m_log->SetCategoryLevel("usb", CLog::Debug);
    // Discards the announcement printed by SetCategoryLevel, which would otherwise precede the
    // first expected line.
    TakeCaptured();

    m_log->SetStdoutIsTerminalForTesting(true);
    CLog::Log("usb", CLog::Warning, "w");
    // The colour sequence opens before the line and the reset comes after its line feed; the text
    // between equals the plain form.
    EXPECT_EQ(TakeCaptured(), esc + "[1;33m" + line + "warning | w\n" + esc + "[0m");
    CLog::Log("usb", CLog::Error, "e");
    EXPECT_EQ(TakeCaptured(), esc + "[1;31m" + line + "error   | e\n" + esc + "[0m");
    // No colour of its own, but the reset still follows every line.
    CLog::Log("usb", CLog::Info, "i");
    EXPECT_EQ(TakeCaptured(), line + "info    | i\n" + esc + "[0m");
    CLog::Log("usb", CLog::Assert, "a");
    EXPECT_EQ(TakeCaptured(), line + "assert  | a\n" + esc + "[0m");

    m_log->SetColoursForTesting(false);
    CLog::Log("usb", CLog::Warning, "w");
    EXPECT_EQ(TakeCaptured(), line + "warning | w\n");

    // Colours asked for, but standard output is a pipe or a file.
    m_log->SetColoursForTesting(true);
    m_log->SetStdoutIsTerminalForTesting(false);
    CLog::Log("usb", CLog::Error, "e");
    EXPECT_EQ(TakeCaptured(), line + "error   | e\n");
}

TEST_F(LogTest, AttachedOutputReceivesEveryLineUntilDetached)
{
    Collector collector;
    m_log->SetConsoleLoggingForTesting(true);
    m_log->SetStdoutIsTerminalForTesting(true);
    m_log->SetOutput(&collector);

    // Log joins its arguments without a separator. The category is first seen here and starts at
    // Warning, so the Info call is dropped: four calls, three lines.
    CLog::Log("state", CLog::Error, "value ", "42");
    CLog::LogError(std::string("state"), std::string("bad"));
    CLog::Log("state", CLog::Info, "below warning");
    TLOG("state", CLog::Warning, "n=" << 3);

    // The attached output gets the plain line, never a colour sequence.
    ASSERT_EQ(collector.lines.size(), 3u);
    // The ASSERT above ends the test on a wrong count, so these indexes stay within the vector.
    EXPECT_EQ(collector.lines[0], "| 1234      | T5678  | state       | error   | value 42\n");
    EXPECT_EQ(collector.lines[1], "| 1234      | T5678  | state       | error   | bad\n");
    EXPECT_EQ(collector.lines[2], "| 1234      | T5678  | state       | warning | n=3\n");

    // The collector is a local that is gone before TearDown runs, so it is detached here.
    m_log->SetOutput(nullptr);
    CLog::LogError("state", "after");
    EXPECT_EQ(collector.lines.size(), 3u);
}

TEST_F(LogTest, TlogBuildsNoTextWhenDisabled)
{
    int built = 0;
    // Counts how often the message expression is evaluated. TLOG is a macro and can test the level
    // first; a function call would build its argument in any case.
    auto expensive = [&built] {
        ++built;
        return std::string("text");
    };
    TLOG("usb", CLog::Assert, expensive());
    EXPECT_EQ(built, 0);

    m_log->SetConsoleLoggingForTesting(true);
    TLOG("usb", CLog::Info, expensive());
    EXPECT_EQ(built, 0);
    TLOG("usb", CLog::Error, expensive());
    EXPECT_EQ(built, 1);
}

TEST_F(LogTest, LogConditionFailed)
{
    m_log->SetConsoleLoggingForTesting(true);
    // A condition that holds returns before the category lookup: gui is not even registered,
    // although logging is on.
    CLog::LogConditionFailed(true, "isGuiValid", 12, "MainView.cpp", "gui.xml");
    EXPECT_EQ(TakeCaptured(), "");
    EXPECT_TRUE(m_log->GetCategoryLevels().empty());

    CLog::LogConditionFailed(false, "isGuiValid", 12, "MainView.cpp", "/res/gui.xml");
    // One entry spread over three physical lines; only the first carries the columns.
    EXPECT_EQ(TakeCaptured(), "| 1234      | T5678  | gui         | error   | Condition failed  => isGuiValid\n"
                              "in file : MainView.cpp:12\n"
                              "Build ui failed for file /res/gui.xml\n");
}

TEST(LogHelpers, FileNameFromPath)
{
    // The second argument is a set of separators, and the last occurrence of either one counts, so
    // mixed paths work. A path ending in a separator gives an empty string, not null.
    EXPECT_STREQ(GetFileNameFromPath("/src/basictools/CLog.cpp", "/\\"), "CLog.cpp");
    EXPECT_STREQ(GetFileNameFromPath("C:\\src\\x/CLog.cpp", "/\\"), "CLog.cpp");
    EXPECT_STREQ(GetFileNameFromPath("CLog.cpp", "/\\"), "CLog.cpp");
    EXPECT_STREQ(GetFileNameFromPath("dir/", "/\\"), "");
}

TEST(LogHelpers, LevelNames)
{
    // Indexed by level number, so the order must follow the enum and a new level needs a name
    // here, or the loop reads past the array.
    const char* names[] = {"debug", "info", "notice", "warning", "error", "except", "assert"};
    std::ostringstream captured;
    std::streambuf* previous = std::cout.rdbuf(captured.rdbuf());
    for (int level = 0; level < CLog::LevelCount; ++level)
    {
        EXPECT_STREQ(CLog::LevelName(level), names[level]);
        EXPECT_EQ(CLog::LevelFromName(names[level]), level);
    }
    EXPECT_EQ(captured.str(), "");
    // Matching is case-sensitive. An unknown or empty name falls back to Error and prints one
    // line, which the last check compares.
    EXPECT_EQ(CLog::LevelFromName("Debug"), CLog::Error);
    EXPECT_EQ(CLog::LevelFromName(""), CLog::Error);
    // Must happen before captured goes out of scope, or std::cout would keep a pointer to a
    // destroyed buffer.
    std::cout.rdbuf(previous);
    EXPECT_EQ(captured.str(), "Log level Debug not existing.\nLog level  not existing.\n");
}
} // namespace
