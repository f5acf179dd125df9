// The console's command line: options anywhere, the last serial, nothing ever an error.
#include <gtest/gtest.h>

#include <string>

#include "gui/app/CommandLine.h"

namespace
{

using Tarvel::Baltaro::LaunchOptions;
using Tarvel::Baltaro::ParseCommandLine;

struct Case
{
    const char* commandLine;
    const char* serial;
    bool openSettings;
};

TEST(CommandLine, OptionsFoundAnywhere)
{
    const Case cases[] = {
        {"", "", false},
        {"--settings", "", true},
        {"--serial QL4X240117 --settings", "QL4X240117", true},
        {"--settings --serial QL4X240117", "QL4X240117", true},
        {"--serial A --serial B", "B", false}, // the last one counts
        {"--serial", "", false},               // the blank is part of the option
        {"--serial ", "", false},              // present, but nothing after it
        {"--serial A B", "A", false},          // a serial ends at a blank
        {"--serial  A", "", false},            // exactly one blank
        {"--serial\tA", "", false},            // a tab is not the blank
        {"--serial A\t--settings", "A", true}, // a tab ends the serial
        {"x--serial Ay", "Ay", false},         // plain substrings
        {"--settingsmore", "", true},
        {"--disable-auto-update", "", false},
        {"/usr/bin/quillet-console --serial {0x1d5a:0xaf70:QL4}", "{0x1d5a:0xaf70:QL4}", false},
        {"--settings\n", "", false}, // a line end: nothing matches
        {"--serial A\r--settings", "", false},
    };
    for (const Case& c : cases)
    {
        const LaunchOptions options = ParseCommandLine(c.commandLine);
        EXPECT_EQ(options.serial, c.serial) << '"' << c.commandLine << '"';
        EXPECT_EQ(options.openSettings, c.openSettings) << '"' << c.commandLine << '"';
    }
    EXPECT_TRUE(ParseCommandLine("--disable-auto-update").disableAutoUpdate);
    EXPECT_FALSE(ParseCommandLine("--settings").disableAutoUpdate);
}

TEST(CommandLine, LongCommandLineIsParsed)
{
    // Longer than a recursive matcher's stack allows.
    const std::string commandLine = std::string(4 << 20, 'x') + " --serial QL1X240001 --settings";
    const LaunchOptions options = ParseCommandLine(commandLine);
    EXPECT_EQ(options.serial, "QL1X240001");
    EXPECT_TRUE(options.openSettings);
}

} // namespace
