/*
 * Runs the logger from configuration files and checks the settings read, the text on standard
 * output and the log files on disk. The fixture points the home and XDG folders into a temporary
 * folder and swaps the buffer of std::cout for a string stream. Conf writes a configuration, Init
 * passes it to InitLog under the logger's mutex, and TakeCaptured hands over what was printed
 * since the last call. The logger is one shared instance, so a test that wants a further start
 * destroys it first, which also closes its file and gives standard output back.
 */
#include "BasicTools.h"
#include "CLog.h"
#include "BasicToolsTestSupport.h"

#include <gtest/gtest.h>

#include <atomic>
#include <cstdlib>
#include <deque>
#include <ctime>
#include <filesystem>
#include <fstream>
#include <iostream>
#include <map>
#include <optional>
#include <regex>
#include <set>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

namespace fs = std::filesystem;

namespace
{
using CategoryMap = std::map<std::string, int, std::less<>>;

// A file that is missing or cannot be opened gives an empty string, the same as an empty file.
// Binary mode leaves line ends as they are on disk.
std::string ReadFile(const fs::path& path)
{
    std::ifstream in(path, std::ios::binary);
    std::ostringstream text;
    text << in.rdbuf();
    return text.str();
}

// Old content is replaced, and the stream closes on return, so the logger can read the file right
// after the call.
void LogConfigurationWriteFile(const fs::path& path, const std::string& content)
{
    std::ofstream out(path, std::ios::binary | std::ios::trunc);
    out << content;
}

// A newline at the end adds no empty line: "a\nb\n" and "a\nb" both give two lines.
std::vector<std::string> SplitLines(const std::string& text)
{
    std::vector<std::string> lines;
    std::istringstream in(text);
    for (std::string line; std::getline(in, line);)
        lines.push_back(line);
    return lines;
}

using TestSupport::ScopedEnv;

// Local time in UTC for the lifetime of the object.
class ScopedUtc
{
public:
    // Members are initialised before this body runs, so TZ is already UTC when tzset reads it.
    ScopedUtc() { ::tzset(); }
    ~ScopedUtc()
    {
        // The variable has to be restored before tzset. Left to the member's own destruction it
        // would come back after this body, and the C library would stay on UTC.
        m_env.reset();
        ::tzset();
    }

private:
    // The optional lets the destructor end the setting early; in_place builds it where it stands,
    // as a ScopedEnv cannot be copied.
    std::optional<ScopedEnv> m_env{std::in_place, "TZ", "UTC"};
};

// A temporary home with XDG folders and a Desktop, standard output captured, and no
// logger before or after each test (destroying it gives standard output back).
class LogConfigurationTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        // The environment comes first, because the Desktop lookup below has to resolve inside the
        // temporary folder.
        m_root = m_temp.Path();
        m_env.emplace_back("HOME", m_root.string());
        m_env.emplace_back("XDG_CONFIG_HOME", (m_root / "config").string());
        m_env.emplace_back("XDG_STATE_HOME", (m_root / "state").string());
        m_env.emplace_back("XDG_DATA_HOME", (m_root / "data").string());

        std::string desktop;
        ASSERT_TRUE(GetKnownFolderPath(KnownFolder::Desktop, desktop));
        m_desktop = desktop;
        // rfind from position 0 can match only at the start, so this is a prefix test. It stops
        // the test before a folder outside the temporary one is created.
        ASSERT_EQ(m_desktop.string().rfind(m_root.string(), 0), 0u) << "Desktop outside the test folder";
        fs::create_directories(m_desktop);

        // A logger left from earlier gives standard output back when destroyed, so it has to go
        // before the buffer is swapped, not after.
        CLog::DestroyInstance();
        m_previous = std::cout.rdbuf(m_captured.rdbuf());
    }

    void TearDown() override
    {
        // The logger goes while the captured stream is still in place; then std::cout gets its own
        // buffer back, before m_captured is destroyed. The four variables have different names, so
        // the order in which they are restored does not matter.
        CLog::DestroyInstance();
        std::cout.rdbuf(m_previous);
        m_env.clear();
    }

    // Each call overwrites the same log.conf, so a path from an earlier call then leads to the new
    // content. A test that needs two configurations at once writes the second itself.
    fs::path Conf(const std::string& content)
    {
        const fs::path path = m_root / "log.conf";
        LogConfigurationWriteFile(path, content);
        return path;
    }

    // InitLog is called with the logger's mutex held by the caller. Setting the terminal flag
    // keeps the result the same whether the tests run in a terminal or not.
    void Init(const fs::path& conf, const std::string& override = "")
    {
        CLog* log = CLog::GetInstance();
        log->SetStdoutIsTerminalForTesting(false);
        std::lock_guard<std::mutex> lock(log->GetMutex());
        log->InitLog(conf.string(), override);
    }

    // Taking the text also empties the stream, so a following comparison with "" shows that
    // nothing was printed in between.
    std::string TakeCaptured()
    {
        std::string text = m_captured.str();
        m_captured.str("");
        return text;
    }

    TestSupport::TempFolder m_temp{"logconf"}; // removed after TearDown has closed the log
    fs::path m_root;
    fs::path m_desktop;
    std::deque<ScopedEnv> m_env; // a deque never moves what it holds
    std::ostringstream m_captured;
    std::streambuf* m_previous = nullptr;
};

// Each case is read on its own by ReadConfiguration, without setting up the log. The defaults of
// Case are the settings an empty file gives, so an entry names only what differs from them.
TEST_F(LogConfigurationTest, ReadingTheFile)
{
    // The entries use designated initialisers, which must follow the order of declaration; a new
    // field belongs where the entries can name it in turn.
    struct Case
    {
        const char* name;
        std::string conf;
        std::string printed = "";
        CategoryMap categories = {};
        int rotation = 0;
        bool extended = true;
        bool console = false;
        bool colours = true;
        bool csv = false;
        std::string outputFile = "";
    };
    // The path has 309 characters; together with the line of 400 it shows that reading is not
    // bound to a short line buffer.
    const std::string longPath = "/" + std::string(300, 'p') + "/app.log";
    // Setting lines and category lines follow opposite rules: the last OutputFile wins, but the
    // first level of a category stays. A LogRotate above 0 turns the extended name off in either
    // order. DebugAllFlag acts on the categories after it, so "usb error", the flag, "gui info"
    // give Error and Debug. The value 4294967297 would become 1 if cut to 32 bits and so switch
    // the flag on; the case expects it to stay off.
    const std::vector<Case> cases = {
        {.name = "defaults", .conf = ""},
        {.name = "all keys",
         .conf = "OutputFile app.log\nExtendedFilename 0\nLogInRelease 1\nLogOutputColors 0\nCsvFormat 1\n"
                 "usb debug\n",
         .printed = "## OutputFile : app.log\n## ExtendedFilename : 0\n## LogInRelease : 1\n"
                    "## LogOutputColors : 0\n## CsvFormat : 1\n",
         .categories = {{"usb", CLog::Debug}},
         .extended = false,
         .console = true,
         .colours = false,
         .csv = true,
         .outputFile = "app.log"},
        {.name = "rotation before extended name",
         .conf = "LogRotate 3\nExtendedFilename 1\n",
         .printed = "## LogRotate : 3\n## ExtendedFilename : 1\n",
         .rotation = 3,
         .extended = false},
        {.name = "extended name before rotation",
         .conf = "ExtendedFilename 1\nLogRotate 3\n",
         .printed = "## ExtendedFilename : 1\n## LogRotate : 3\n",
         .rotation = 3,
         .extended = false},
        {.name = "zero rotation leaves the extended name alone",
         .conf = "ExtendedFilename 0\nLogRotate 0\n",
         .printed = "## ExtendedFilename : 0\n## LogRotate : 0\n",
         .extended = false},
        {.name = "last setting line wins",
         .conf = "LogInRelease 1\nLogInRelease 0\nOutputFile a.log\nOutputFile b.log\n",
         .printed = "## LogInRelease : 1\n## LogInRelease : 0\n## OutputFile : a.log\n## OutputFile : b.log\n",
         .outputFile = "b.log"},
        {.name = "debug-all flag before a category",
         .conf = "DebugAllFlag 1\nusb error\nstate nonsense\n",
         .printed = "## DebugAllFlag : 1\n",
         .categories = {{"usb", CLog::Debug}, {"state", CLog::Debug}}},
        {.name = "debug-all flag after a category",
         .conf = "usb error\nDebugAllFlag 1\ngui info\n",
         .printed = "## DebugAllFlag : 1\n",
         .categories = {{"usb", CLog::Error}, {"gui", CLog::Debug}}},
        {.name = "debug-all flag out of range or not a number",
         .conf = "DebugAllFlag 4294967297\nusb error\nDebugAllFlag x\ngui info\n",
         .printed = "## DebugAllFlag : 4294967297\n## DebugAllFlag : x\n",
         .categories = {{"usb", CLog::Error}, {"gui", CLog::Info}}},
        {.name = "first level of a category stays",
         .conf = "usb info\nusb debug\nusb bogus\n",
         .printed = "Log level bogus not existing.\n",
         .categories = {{"usb", CLog::Info}}},
        {.name = "one or three tokens",
         .conf = "usb\nusb info now\n",
         .printed = "## WARNING : this line is ignored as not well-formed usb\n"
                    "## WARNING : this line is ignored as not well-formed usb info now\n"},
        {.name = "comments",
         .conf = "# usb debug\n//usb debug\n\n \t \n   # indented comment\n",
         .printed = "## WARNING : this line is ignored as not well-formed    # indented comment\n"},
        {.name = "performance lines",
         .conf = "PERF_ONE\nPERF_two 1\nPERF_ a b c\nPERFX debug\n",
         .categories = {{"PERFX", CLog::Debug}}},
        {.name = "wrong-case key is a category",
         .conf = "outputfile x.log\n",
         .printed = "Log level x.log not existing.\n",
         .categories = {{"outputfile", CLog::Error}}},
        {.name = "carriage returns",
         .conf = "LogInRelease 1\r\nusb debug\r\n\r\ngui\r\n",
         .printed = "## LogInRelease : 1\n## WARNING : this line is ignored as not well-formed gui\n",
         .categories = {{"usb", CLog::Debug}},
         .console = true},
        {.name = "tabs and blank runs",
         .conf = "\t usb \t\t info  \nLogRotate\t2\n",
         .printed = "## LogRotate : 2\n",
         .categories = {{"usb", CLog::Info}},
         .rotation = 2,
         .extended = false},
        {.name = "integers read like atoi",
         .conf = "LogInRelease 2x\nCsvFormat -1\nLogOutputColors abc\nLogRotate +4\n",
         .printed = "## LogInRelease : 2x\n## CsvFormat : -1\n## LogOutputColors : abc\n## LogRotate : +4\n",
         .rotation = 4,
         .extended = false,
         .console = true,
         .colours = false},
        {.name = "long lines are read whole and reading goes on",
         .conf = "OutputFile " + longPath + "\nusb notice\n" + std::string(400, 'x') + "\ngui debug",
         .printed = "## OutputFile : " + longPath + "\n## WARNING : this line is ignored as not well-formed " +
                    std::string(400, 'x') + "\n",
         .categories = {{"usb", CLog::Notice}, {"gui", CLog::Debug}},
         .outputFile = longPath},
    };

    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.name);
        const CLog::Settings s = CLog::ReadConfiguration(Conf(c.conf).string());
        std::string announced;
        for (const std::string& announcement : s.announcements)
            announced += announcement;
        // Some text may be printed during reading and some returned as announcements. Joining the
        // two keeps the table independent of which way a line takes, and taking the captured text
        // clears it for the next case.
        EXPECT_EQ(TakeCaptured() + announced, c.printed);
        EXPECT_EQ(s.categoryLevels, c.categories);
        EXPECT_EQ(s.rotationCount, c.rotation);
        EXPECT_EQ(s.extendedFileName, c.extended);
        EXPECT_EQ(s.consoleLogging, c.console);
        EXPECT_EQ(s.colours, c.colours);
        EXPECT_EQ(s.csvFormat, c.csv);
        EXPECT_EQ(s.outputFileName, c.outputFile);
        // Naming an output file does not redirect anything yet; reading the configuration leaves
        // that to InitLog.
        EXPECT_FALSE(s.redirected);
    }
}

// The shipped configuration keeps standard output quiet and logs to rotated files in the
// program's state folder, the settings read at the top of the file.
TEST_F(LogConfigurationTest, ShippedConfigurationLogsToTheStateFolderQuietly)
{
    const char* source = std::getenv("QC_SOURCE_DIR");
    if (source == nullptr)
        GTEST_SKIP() << "QC_SOURCE_DIR not set";
    const fs::path conf = fs::path(source) / "resources/log.conf";
    const CLog::Settings s = CLog::ReadConfiguration(conf.string());
    EXPECT_FALSE(s.consoleLogging);
    EXPECT_EQ(s.outputFileName, "quillet-console.log");
    EXPECT_GT(s.rotationCount, 0);
    // Only the start-up notices (the window scale, the driver library) and the window's own
    // (what it meets while it runs) below warnings.
    EXPECT_EQ(s.categoryLevels,
              (std::map<std::string, int, std::less<>>{{"init", CLog::Notice}, {"window", CLog::Notice}}));

    const fs::path folder = m_root / "state/Tarvel/Quillet Console";
    // The folder has to be set before Init, since the bare file name of the configuration is
    // resolved against it when the file is opened.
    CLog::GetInstance()->SetLogFolder(folder.string());
    Init(conf);
    CLog::Log("init", CLog::Warning, "a line");
    // The path is asked for while the logger exists; the instance that knows it is destroyed
    // before the file is read.
    const std::string path = CLog::GetInstance()->GetOpenFilePath();
    EXPECT_EQ(fs::path(path).parent_path(), folder);
    CLog::DestroyInstance();
    // With LogInRelease 0 even the notice about the redirection stays off standard output.
    EXPECT_EQ(TakeCaptured(), "");
    const std::string content = ReadFile(path);
    // The settings lines are written to the log file instead.
    EXPECT_NE(content.find("## LogInRelease : 0\n"), std::string::npos) << content;
    EXPECT_NE(content.find("a line"), std::string::npos) << content;
}

// A console left running fills no disk: past its size a file goes on in the next rotation
// file, and one without rotation starts again.
TEST_F(LogConfigurationTest, AFullLogFileGoesOnInTheNextOne)
{
    for (const bool rotating : {true, false})
    {
        SCOPED_TRACE(rotating ? "rotating" : "one file");
        CLog::DestroyInstance();
        const fs::path folder = m_root / (rotating ? "rotating" : "single");
        CLog* log = CLog::GetInstance();
        log->SetLogFolder(folder.string());
        // A line takes about 95 bytes: 47 for the columns, 47 or 48 for the message and a newline.
        // A hundred of them make some 9500 bytes, more than three files of 2000 hold, so the
        // rotation comes round to files it has already used.
        log->SetMaxFileBytes(2000);
        Init(Conf(std::string(rotating ? "LogRotate 3\n" : "ExtendedFilename 0\n") + "OutputFile app.log\n"));
        const std::string first = log->GetOpenFilePath();
        for (int i = 0; i < 100; ++i)
            CLog::Log("usb", CLog::Error, "line " + std::to_string(i) + " " + std::string(40, 'x'));
        const std::string last = log->GetOpenFilePath();
        CLog::DestroyInstance();
        // With rotation the open file has changed by the last line; without it the same path is
        // started again.
        EXPECT_EQ(first != last, rotating) << first << " " << last;
        uintmax_t total = 0;
        for (const auto& entry : fs::directory_iterator(folder))
        {
            // The 200 bytes over the limit leave room for more than one whole line of this test.
            EXPECT_LE(entry.file_size(), 2200u) << entry.path();
            total += entry.file_size();
        }
        // The rotating folder may hold three log files and the small counter file, for which the
        // 16 bytes are allowed.
        EXPECT_LE(total, rotating ? 3 * 2200u + 16 : 2200u);
        // Starting a file again may drop old lines, but the newest one has to be there.
        EXPECT_NE(ReadFile(last).find("line 99 "), std::string::npos);
    }
}

TEST_F(LogConfigurationTest, MissingOrEmptyConfiguration)
{
    // A missing file is no error here: the result is the defaults.
    const CLog::Settings s = CLog::ReadConfiguration((m_root / "absent.conf").string());
    EXPECT_TRUE(s.categoryLevels.empty());
    EXPECT_TRUE(s.extendedFileName);
    EXPECT_FALSE(s.consoleLogging);

    Init("");
    EXPECT_EQ(TakeCaptured(), "#### Log conf file empty.\n");
    EXPECT_FALSE(CLog::GetInstance()->IsEnabled("usb", CLog::Assert));

    CLog::DestroyInstance();
    Init(m_root / "absent.conf");
    EXPECT_EQ(TakeCaptured(), "Conf file " + (m_root / "absent.conf").string() + " not found.\n");
    EXPECT_FALSE(CLog::GetInstance()->IsEnabled("usb", CLog::Assert));

    // The override is still applied, with the default time-stamped name.
    CLog::DestroyInstance();
    const std::string over = (m_root / "over.log").string();
    Init(m_root / "absent.conf", over);
    CLog* log = CLog::GetInstance();
    // The stamp goes behind the whole name, extension included, as in
    // "over.log_2026_Dec_16_01-48-09". Taking the start time from the logger itself keeps the
    // expected name right even if a second passes meanwhile.
    const std::string expected = over + "_" + CLog::FileNameTimeStamp(log->GetStartTime());
    EXPECT_TRUE(log->IsRedirected());
    EXPECT_TRUE(fs::exists(expected)) << expected;
    EXPECT_EQ(TakeCaptured(), "Conf file " + (m_root / "absent.conf").string() + " not found.\n");
}

TEST_F(LogConfigurationTest, ConsoleLoggingWithoutFile)
{
    Init(Conf("LogInRelease 1\nusb info\n"));
    CLog* log = CLog::GetInstance();
    EXPECT_TRUE(log->IsConsoleLogging());
    EXPECT_FALSE(log->IsRedirected());
    EXPECT_EQ(TakeCaptured(), "## LogInRelease : 1\n");
    // The level is set for usb alone, so the same level stays off for gui.
    EXPECT_TRUE(log->IsEnabled("usb", CLog::Info));
    EXPECT_FALSE(log->IsEnabled("gui", CLog::Info));

    // An output file that cannot be opened is not reported and changes nothing.
    CLog::DestroyInstance();
    // The parent folders do not exist, so opening fails and the log stays on the console.
    Init(Conf("LogInRelease 1\nOutputFile " + (m_root / "no/such/folder/app.log").string() + "\n"));
    EXPECT_FALSE(CLog::GetInstance()->IsRedirected());
    EXPECT_EQ(TakeCaptured(),
              "## LogInRelease : 1\n## OutputFile : " + (m_root / "no/such/folder/app.log").string() + "\n");
    // No category is configured here, yet an Error line of usb is printed.
    CLog::Log("usb", CLog::Error, "still on the console");
    EXPECT_NE(TakeCaptured().find("still on the console"), std::string::npos);
}

TEST_F(LogConfigurationTest, RedirectedLinesGoToTheFileOnly)
{
    const fs::path file = m_root / "app.log";
    Init(Conf("LogInRelease 1\nExtendedFilename 0\nOutputFile " + file.string() + "\nusb info\n"));
    CLog* log = CLog::GetInstance();
    EXPECT_TRUE(log->IsRedirected());
    // The notice is the one line that reaches the console; the settings read go into the file,
    // below its own first line.
    EXPECT_EQ(TakeCaptured(), "#### Redirect stdout to file " + file.string() + "\n");
    const std::string settingsRead =
        "## LogInRelease : 1\n## ExtendedFilename : 0\n## OutputFile : " + file.string() + "\n";

    struct Collector : CLog::Output
    {
        void WriteLine(const std::string& line) override { lines.push_back(line); }
        std::vector<std::string> lines;
    } collector;
    log->SetOutput(&collector);
    // Times count 10000 units to the millisecond, so start plus 50 * 10000 prints as 50, and the
    // thread number 42 prints as T42.
    log->SetTimeSources([log] { return log->GetStartTime() + 50 * 10000; }, [] { return 42; });
    log->SetStdoutIsTerminalForTesting(true); // even then, no colour reaches the file

    CLog::Log("usb", CLog::Warning, "to the file");
    CLog::Log("usb", CLog::Debug, "filtered");
    // The collector is a local object, so the logger must let go of its address before the test
    // ends.
    log->SetOutput(nullptr);

    const std::string line = "| 50        | T42    | usb         | warning | to the file\n";
    // The file is read while the logger still has it open, so a line must have reached the disk by
    // the time Log returns. The Debug line is missing because usb is set to info.
    EXPECT_EQ(ReadFile(file), "#### Stdout redirected to file " + file.string() + "\n" + settingsRead + line);
    ASSERT_EQ(collector.lines.size(), 1u);
    EXPECT_EQ(collector.lines[0], line);

    // Destroying the logger gives standard output back.
    CLog::DestroyInstance();
    std::cout << "after";
    EXPECT_EQ(TakeCaptured(), "after");
    EXPECT_EQ(ReadFile(file), "#### Stdout redirected to file " + file.string() + "\n" + settingsRead + line);
}

TEST_F(LogConfigurationTest, BareNameGoesToTheLogFolderAndBackslashesSeparate)
{
    Init(Conf("ExtendedFilename 0\nOutputFile app.log\n"));
    EXPECT_TRUE(CLog::GetInstance()->IsRedirected());
    // Nothing in the test creates this folder; the logger makes it below XDG_STATE_HOME.
    EXPECT_TRUE(fs::exists(m_root / "state/Tarvel/app.log"));
    EXPECT_FALSE(fs::exists(m_desktop / "app.log"));

    CLog::DestroyInstance();
    // The new instance starts with the default folder again, so its own folder is set before Init.
    CLog::GetInstance()->SetLogFolder((m_root / "state/Tarvel/Quillet Console").string());
    Init(Conf("ExtendedFilename 0\nOutputFile app.log\n"));
    EXPECT_TRUE(fs::exists(m_root / "state/Tarvel/Quillet Console/app.log"));

    CLog::DestroyInstance();
    fs::create_directories(m_root / "sub");
    // The configured path ends in "\sub\b.log"; were the backslashes kept as characters, the file
    // would get one long name instead of landing in sub.
    Init(Conf("ExtendedFilename 0\nOutputFile " + m_root.string() + "\\sub\\b.log\n"));
    EXPECT_TRUE(CLog::GetInstance()->IsRedirected());
    EXPECT_TRUE(fs::exists(m_root / "sub" / "b.log"));
}

TEST_F(LogConfigurationTest, RotationOverSuccessiveStarts)
{
    struct Case
    {
        std::string outputFile; // relative to the test folder, or bare
        fs::path counter;
        std::vector<fs::path> files;
    };
    fs::create_directories(m_root / "logs");
    // The dot in the folder name must not count as the start of an extension: "logs.d/app" becomes
    // "logs.d/app_0".
    fs::create_directories(m_root / "logs.d");
    const std::vector<Case> cases = {
        {(m_root / "logs/app.log").string(),
         m_root / "logs/app_N.log",
         {m_root / "logs/app_0.log", m_root / "logs/app_1.log", m_root / "logs/app_2.log", m_root / "logs/app_0.log"}},
        {(m_root / "logs.d/app").string(),
         m_root / "logs.d/app_N",
         {m_root / "logs.d/app_0", m_root / "logs.d/app_1", m_root / "logs.d/app_2", m_root / "logs.d/app_0"}},
        {"bare.log",
         m_root / "state/Tarvel/bare_N.log",
         {m_root / "state/Tarvel/bare_0.log", m_root / "state/Tarvel/bare_1.log", m_root / "state/Tarvel/bare_2.log",
          m_root / "state/Tarvel/bare_0.log"}},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.outputFile);
        // The extended name is asked for, but rotation overrides it, so the files carry a number
        // and no time stamp.
        const fs::path conf = Conf("LogRotate 3\nExtendedFilename 1\nOutputFile " + c.outputFile + "\n");
        for (size_t run = 0; run < c.files.size(); ++run)
        {
            CLog::DestroyInstance();
            Init(conf);
            CLog::Log("rotation", CLog::Error, "run " + std::to_string(run));
            CLog::DestroyInstance();

            // The counter file holds the number in use, not the next one. Without a counter the
            // first start takes 0, then come 1 and 2, and the fourth start, run 3, returns to 0.
            EXPECT_EQ(ReadFile(c.counter), std::to_string(run % 3));
            const std::string content = ReadFile(c.files[run]);
            // Each start truncates the file it takes over.
            EXPECT_EQ(content.rfind("#### Stdout redirected to file " + c.files[run].string() + "\n", 0), 0u);
            EXPECT_NE(content.find("run " + std::to_string(run) + "\n"), std::string::npos);
            // Run 3 takes over app_0, where run 0 wrote; finding "run 0" there would mean the old
            // content had been kept.
            EXPECT_EQ(content.find("run 0\n") != std::string::npos, run == 0) << content;
        }
    }

    // A counter that is not a number restarts at 0; no leftovers of the counter's rewrite.
    LogConfigurationWriteFile(m_root / "logs/app_N.log", "garbage");
    Init(Conf("LogRotate 3\nOutputFile " + (m_root / "logs/app.log").string() + "\n"));
    CLog::DestroyInstance();
    // Had the unreadable counter been taken as 0 and then advanced, this would be 1.
    EXPECT_EQ(ReadFile(m_root / "logs/app_N.log"), "0");
    size_t entries = 0;
    for ([[maybe_unused]] const auto& entry : fs::directory_iterator(m_root / "logs"))
        ++entries;
    EXPECT_EQ(entries, 4u); // app_0, app_1, app_2 and the counter
}

// The file work done ahead (a start does it while it waits on the display) is the InitLog's:
// the counter advances once, the file is opened once, and nothing logs before InitLog. An
// InitLog of another configuration, or with a file of its own, leaves what was prepared.
TEST_F(LogConfigurationTest, ALogPreparedAheadIsTakenByItsInitLogOnly)
{
    fs::create_directories(m_root / "logs");
    // A counter of 0 makes 1 the next number, and the old text in app_1 lets the test see that
    // preparing empties the file.
    LogConfigurationWriteFile(m_root / "logs/app_N.log", "0");
    LogConfigurationWriteFile(m_root / "logs/app_1.log", "the run before the last\n");
    const fs::path conf = Conf("LogRotate 3\nOutputFile " + (m_root / "logs/app.log").string() + "\n");
    CLog* log = CLog::GetInstance();
    log->SetStdoutIsTerminalForTesting(false);
    log->PrepareLog(conf.string());
    EXPECT_EQ(ReadFile(m_root / "logs/app_N.log"), "1");
    EXPECT_EQ(ReadFile(m_root / "logs/app_1.log"), "");
    EXPECT_FALSE(log->IsRedirected());
    // The file is already open at this point, but a line logged now goes neither to the console
    // nor, as checked below, into the file.
    CLog::Log("prepare", CLog::Error, "before the log is set up");
    EXPECT_EQ(TakeCaptured(), "");

    Init(conf);
    CLog::Log("prepare", CLog::Error, "once it is");
    EXPECT_EQ(log->GetOpenFilePath(), (m_root / "logs/app_1.log").string());
    CLog::DestroyInstance();
    // The counter still says 1 and app_2 does not exist: InitLog took the prepared file and did
    // not advance a second time.
    EXPECT_EQ(ReadFile(m_root / "logs/app_N.log"), "1");
    const std::string content = ReadFile(m_root / "logs/app_1.log");
    EXPECT_EQ(content.rfind("#### Stdout redirected to file " + (m_root / "logs/app_1.log").string() + "\n", 0), 0u)
        << content;
    EXPECT_NE(content.find("once it is"), std::string::npos) << content;
    EXPECT_EQ(content.find("before the log is set up"), std::string::npos) << content;
    EXPECT_FALSE(fs::exists(m_root / "logs/app_2.log"));

    struct Case
    {
        const char* what;
        std::string configuration; // of the InitLog
        std::string override;
        fs::path opened;
    };
    // Conf would overwrite log.conf, which has to stay as it is for the PrepareLog calls below, so
    // this configuration gets its own name.
    const fs::path other = m_root / "other.conf";
    LogConfigurationWriteFile(other, "ExtendedFilename 0\nOutputFile " + (m_root / "other.log").string() + "\n");
    // In the second case the configuration matches, but the override names another file. LogRotate
    // 3 still applies to it, and as own.log has no counter yet, its first file is own_0.log.
    for (const Case& c :
         {Case{"another configuration", other.string(), "", m_root / "other.log"},
          Case{"a file of its own", conf.string(), (m_root / "own.log").string(), m_root / "own_0.log"}})
    {
        SCOPED_TRACE(c.what);
        CLog::DestroyInstance();
        CLog* fresh = CLog::GetInstance();
        fresh->SetStdoutIsTerminalForTesting(false);
        fresh->PrepareLog(conf.string());
        {
            std::lock_guard<std::mutex> lock(fresh->GetMutex());
            fresh->InitLog(c.configuration, c.override);
        }
        CLog::Log("prepare", CLog::Error, std::string("after ") + c.what);
        EXPECT_EQ(fresh->GetOpenFilePath(), c.opened.string());
        CLog::DestroyInstance();
        EXPECT_NE(ReadFile(c.opened).find(std::string("after ") + c.what), std::string::npos);
    }
}

TEST_F(LogConfigurationTest, ExtendedFileNameFromTheStartTime)
{
    // The stamp is in local time, so the zone has to be fixed before the first one is made.
    ScopedUtc utc;

    std::tm tm{};
    tm.tm_year = 2026 - 1900;
    // Months count from 0, so 11 is December.
    tm.tm_mon = 11;
    tm.tm_mday = 16;
    tm.tm_hour = 1;
    tm.tm_min = 48;
    tm.tm_sec = 9;
    // Times count 10000000 units to the second. The added 1234567 is about an eighth of a second,
    // which the stamp has to drop.
    const int64_t dec16 = static_cast<int64_t>(::timegm(&tm)) * 10000000 + 1234567;
    tm.tm_mday = 6;
    const int64_t dec6 = static_cast<int64_t>(::timegm(&tm)) * 10000000;

    EXPECT_EQ(CLog::FileNameTimeStamp(dec16), "2026_Dec_16_01-48-09");
    // A day below 10 is filled up with an underscore, so the stamps of both dates have the same
    // length.
    EXPECT_EQ(CLog::FileNameTimeStamp(dec6), "2026_Dec__6_01-48-09");

    CLog* log = CLog::GetInstance();
    // The name is built when the file is opened, so the start time has to be set before Init.
    log->SetStartTime(dec16);
    Init(Conf("OutputFile " + (m_root / "app.log").string() + "\n"));
    EXPECT_TRUE(log->IsRedirected());
    EXPECT_TRUE(fs::exists(m_root / "app.log_2026_Dec_16_01-48-09"));
}

// Lines of many threads, while InitLog switches from the console to the file, are never
// cut or mixed, and none is lost.
TEST_F(LogConfigurationTest, ManyThreadsWriteWholeLines)
{
    // Each thread has its own letter from a to h and a one-digit number; the patterns below match
    // just these, so more than eight threads need wider patterns.
    constexpr int kThreads = 8;
    constexpr int kLines = 400;
    const fs::path file = m_root / "threads.log";
    const fs::path conf = Conf("LogInRelease 1\nExtendedFilename 0\nCsvFormat 0\nOutputFile " + file.string() + "\n");

    CLog* log = CLog::GetInstance();
    log->SetStdoutIsTerminalForTesting(false);
    // Console logging is on before InitLog, so lines written ahead of the switch land in the
    // captured text and can be counted.
    log->SetConsoleLoggingForTesting(true);

    std::atomic<int> started{0};
    std::vector<std::thread> threads;
    for (int t = 0; t < kThreads; ++t)
    {
        // The thread number is captured by value, since the loop changes its own t while the
        // threads run.
        threads.emplace_back([t, &started] {
            const std::string category = "worker" + std::to_string(t);
            started.fetch_add(1);
            for (int i = 0; i < kLines; ++i)
            {
                // A line repeats its thread three times, in the category, the number and the
                // letter: thread 2 writes worker2, "thread 2" and forty c. A mix of two lines
                // shows as a disagreement.
                TLOG(category, CLog::Error, "thread " << t << " line " << i << " " << std::string(40, 'a' + t));
                if (i == kLines / 4)
                    CLog::GetInstance()->SetCategoryLevel(category, CLog::Debug);
            }
        });
    }
    // InitLog waits until the eight threads have started, so that the switch can fall among their
    // lines.
    while (started.load() < kThreads)
        std::this_thread::yield();
    {
        std::lock_guard<std::mutex> lock(log->GetMutex());
        log->InitLog(conf.string(), "");
    }
    // The threads use the instance to the end, so they are joined before it is destroyed.
    for (std::thread& thread : threads)
        thread.join();
    CLog::DestroyInstance();

    const std::regex logLine(R"(\| \d+ +\| T\d+ +\| worker(\d) +\| error   \| thread (\d) line (\d+) ([a-h]{40}))");
    const std::regex levelLine(R"(\[LOG\] Setting category worker\d to level debug)");
    std::set<std::pair<int, int>> seen;
    int levelLines = 0;
    // Lines from before the switch are in the captured text and later ones in the file; only
    // together can they be complete.
    for (const std::string& line : SplitLines(TakeCaptured() + ReadFile(file)))
    {
        std::smatch m;
        if (std::regex_match(line, m, logLine))
        {
            const int t = std::stoi(m[2].str());
            EXPECT_EQ(m[1].str(), m[2].str()) << line;
            EXPECT_EQ(m[4].str(), std::string(40, 'a' + t)) << line;
            // emplace reports false for a pair already present, so a line written both to the
            // console and to the file is found.
            EXPECT_TRUE(seen.emplace(t, std::stoi(m[3].str())).second) << "twice: " << line.substr(0, 120);
        }
        else if (std::regex_match(line, levelLine))
        {
            ++levelLines;
        }
        else
        {
            // What remains must be the logger's own notices and settings lines, which begin with
            // "#"; a torn piece of a log line fails here.
            EXPECT_EQ(line.rfind("#", 0), 0u) << "not a whole line: " << line.substr(0, 120);
        }
    }
    // Eight threads with 400 lines give 3200 different pairs, so a single lost line changes the
    // size.
    EXPECT_EQ(seen.size(), size_t(kThreads * kLines));
    EXPECT_EQ(levelLines, kThreads);
}
} // namespace
