/*
 * Feeds word lists to ParseUpdaterCommandLine and compares the fields of the result, with no state
 * shared between the tests. The words after "--" come back as relaunchArguments. From there they
 * go through AddRelaunchFlag, which may append a word, and then ShouldRelaunch, in that order
 * because the flag alone can turn an empty list into one to start. One test carries such a list on
 * to ReplaceProcess to see it refused.
 */
#include "UpdaterCommandLine.h"

#include "platform/ProcessLauncher.h"

#include <gtest/gtest.h>

#include <sstream>

namespace
{

using namespace Tarvel::Updater;
using Arguments = std::vector<std::string>;

TEST(UpdaterCommandLineTest, WithoutASkuOrWithAnOptionLackingItsValueItIsInvalid)
{
    // In the fourth and fifth lists the sku is good, yet an option at the end without its value
    // still spoils the whole line. In the last one "--" comes first, so the sku words belong to
    // the relaunch command and no sku is left.
    for (const Arguments& arguments :
         {Arguments{}, Arguments{"--product-sku"}, Arguments{"--product-sku", ""},
          Arguments{"--product-sku", "qc", "--server"}, Arguments{"--product-sku", "qc", "--affinity"},
          Arguments{"--server", "https://s"}, Arguments{"--", "--product-sku", "qc"}})
    {
        SCOPED_TRACE(::testing::PrintToString(arguments));
        EXPECT_FALSE(ParseUpdaterCommandLine(arguments).valid);
    }
}

TEST(UpdaterCommandLineTest, TheUsageIsTwoLines)
{
    std::ostringstream out;
    WriteUsage(out);
    // Adjacent literals join, so these four pieces make two lines; the first break falls inside
    // the usage line, before "...]]".
    EXPECT_EQ(
        out.str(),
        "Usage: quillet-updater --product-sku SKU [--server URL] [--affinity AFFINITY] [-- RELAUNCH_ARG [RELAUNCH_ARG "
        "...]]\n"
        "Example: quillet-updater --product-sku myproduct --affinity staging -- \"/opt/Tarvel/My Product/my-product\" "
        "myarg1 myarg2\n");
}

TEST(UpdaterCommandLineTest, HelpAndVersionAreAskedForOnlyBeforeTheRelaunchCommand)
{
    // Rows such as a lone "--help" carry no sku, so this table compares just the two flags and
    // leaves valid alone.
    const struct
    {
        Arguments arguments;
        bool help;
        bool version;
    } cases[] = {
        {{"--help"}, true, false},
        {{"-h"}, true, false},
        {{"--product-sku", "qc", "--help"}, true, false},
        {{"--product-sku", "--help"}, false, false}, // the sku's value
        {{"--product-sku", "qc", "--", "/opt/qc/quillet-console", "--help"}, false, false},
        {{"--version"}, false, true},
        {{"-V"}, false, true},
        {{"--product-sku", "qc", "--", "/opt/qc/quillet-console", "-V"}, false, false},
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE(::testing::PrintToString(c.arguments));
        const UpdaterCommandLine line = ParseUpdaterCommandLine(c.arguments);
        EXPECT_EQ(line.help, c.help);
        EXPECT_EQ(line.version, c.version);
    }
}

TEST(UpdaterCommandLineTest, AllOptions)
{
    const UpdaterCommandLine line = ParseUpdaterCommandLine({"--product-sku", "qc", "--server", "https://updates.test",
                                                             "--affinity", "beta", "--", "/opt/qc/quillet-console"});
    ASSERT_TRUE(line.valid);
    EXPECT_EQ(line.sku, "qc");
    EXPECT_EQ(line.server, "https://updates.test");
    EXPECT_EQ(line.affinity, "beta");
    // The separator itself is not handed on: the list starts with the program path.
    EXPECT_EQ(line.relaunchArguments, Arguments{"/opt/qc/quillet-console"});
}

TEST(UpdaterCommandLineTest, ARepeatedOptionReplacesTheEarlierValue)
{
    const UpdaterCommandLine line = ParseUpdaterCommandLine({"--product-sku", "A", "--product-sku", "B"});
    ASSERT_TRUE(line.valid);
    EXPECT_EQ(line.sku, "B");
}

TEST(UpdaterCommandLineTest, AStrayWordIsIgnoredAndAValueMayLookLikeAnOption)
{
    // "--server" takes the next word whatever it looks like. "--affinity" is therefore used up as
    // its value, does not count as an option lacking one, and leaves the affinity empty.
    const UpdaterCommandLine line = ParseUpdaterCommandLine({"--product-sku", "qc", "stray", "--server", "--affinity"});
    ASSERT_TRUE(line.valid);
    EXPECT_EQ(line.server, "--affinity");
    EXPECT_EQ(line.affinity, "");
    EXPECT_TRUE(line.relaunchArguments.empty());
}

TEST(UpdaterCommandLineTest, NothingAfterTheSeparatorMeansNoRelaunch)
{
    // Unlike an option at the end of the line, a trailing "--" needs nothing after it.
    const UpdaterCommandLine line = ParseUpdaterCommandLine({"--product-sku", "qc", "--"});
    ASSERT_TRUE(line.valid);
    EXPECT_TRUE(line.relaunchArguments.empty());
    // Completed: nothing is added, so there is nothing to start.
    Arguments relaunch = line.relaunchArguments;
    AddRelaunchFlag(relaunch, true);
    EXPECT_FALSE(ShouldRelaunch(relaunch));
}

TEST(UpdaterCommandLineTest, WordsAfterTheSeparatorAreKeptVerbatim)
{
    // Each word here is one that joining and splitting again, or a second round of parsing, would
    // damage: a space, an empty word, quotes, an option with its value, and another "--", which is
    // kept because the first one already ended the options.
    const Arguments after{"/opt/My Folder/quillet-console",
                          "",
                          "\"already quoted\"",
                          "a \"b\" c",
                          "--server",
                          "https://other.test",
                          "--"};
    Arguments arguments{"--product-sku", "qc", "--"};
    arguments.insert(arguments.end(), after.begin(), after.end());
    const UpdaterCommandLine line = ParseUpdaterCommandLine(arguments);
    ASSERT_TRUE(line.valid);
    EXPECT_EQ(line.relaunchArguments, after);
    EXPECT_EQ(line.server, ""); // option words lose their meaning after "--"
}

TEST(UpdaterCommandLineTest, UnlessTheInstallCompletedTheProductIsToldNotToUpdate)
{
    Arguments relaunch{"/opt/qc/quillet-console", "--serial", "QL4X240117"};
    // Both calls work on the same list, so the order matters: the completed case must leave it
    // untouched before the other appends its word at the end.
    AddRelaunchFlag(relaunch, true);
    EXPECT_EQ(relaunch, (Arguments{"/opt/qc/quillet-console", "--serial", "QL4X240117"}));
    AddRelaunchFlag(relaunch, false);
    EXPECT_EQ(relaunch, (Arguments{"/opt/qc/quillet-console", "--serial", "QL4X240117", "--disable-auto-update"}));
    EXPECT_TRUE(ShouldRelaunch(relaunch));
}

TEST(UpdaterCommandLineTest, AFailureWithoutRelaunchArgumentsStartsNothing)
{
    Arguments relaunch;
    AddRelaunchFlag(relaunch, false);
    // ASSERT rather than EXPECT: front() below is undefined on an empty list, so the test must
    // stop here if the flag was not added.
    ASSERT_TRUE(ShouldRelaunch(relaunch));
    // "--disable-auto-update" is then the program path: not absolute, so never started (the
    // program ends with 1).
    std::string error;
    EXPECT_FALSE(Tarvel::Platform::ReplaceProcess(relaunch.front(), relaunch, &error));
    // Checking the reason keeps a refusal for some other cause, such as a file that does not
    // exist, from passing.
    EXPECT_NE(error.find("not an absolute path"), std::string::npos);
}

} // namespace
