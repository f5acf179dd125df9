/*
 * Writes small settings files into a temporary folder and checks what LoadUpdateSettings makes of
 * them. Input it cannot use leaves the fields empty and does not throw, so callers see a bad file
 * much like a missing one.
 */
#include "UpdateSettings.h"

#include "UpdateTestSupport.h"

#include <gtest/gtest.h>

#include <cstdlib>

namespace
{

using namespace Tarvel::UpdateManager;
using UpdateTest::WriteFile;

TEST(UpdateSettingsTest, ReadsTheTextsOfTheSettingsFile)
{
    UpdateTest::LogCapture log;
    UpdateTest::TempFolder folder;
    // "other" is a member the settings do not know, and a number besides; it must not disturb the
    // rest.
    WriteFile(folder / kUpdateSettingsFileName,
              R"({"server": "https://updates.test", "headerName": "X-Channel", "headerValue": "v",
                  "alternativeServer1": "https://a1.test", "alternativeServer2": "https://a2.test",
                  "checkHeaderValue": "c", "other": 1})");
    const UpdateSettings settings = LoadUpdateSettings(folder.Path().string());
    EXPECT_EQ(settings.server, "https://updates.test");
    EXPECT_EQ(settings.headerName, "X-Channel");
    EXPECT_EQ(settings.headerValue, "v");
    EXPECT_EQ(settings.alternativeServer1, "https://a1.test");
    EXPECT_EQ(settings.alternativeServer2, "https://a2.test");
    EXPECT_EQ(settings.checkHeaderValue, "c");
}

TEST(UpdateSettingsTest, AMalformedOrMissingFileCountsAsEmpty)
{
    UpdateTest::LogCapture log;
    UpdateTest::TempFolder folder;
    EXPECT_EQ(LoadUpdateSettings(folder.Path().string()).server, "");
    EXPECT_EQ(LoadUpdateSettings("").server, "");

    WriteFile(folder / kUpdateSettingsFileName, "{\"server\": ");
    EXPECT_EQ(LoadUpdateSettings(folder.Path().string()).server, "");
    EXPECT_TRUE(log.Contains("is not a JSON object; ignored"));

    // A member of the wrong type costs only itself: the number 42 is dropped with a log line, and
    // headerName is still read.
    WriteFile(folder / kUpdateSettingsFileName, R"({"server": 42, "headerName": "X-Channel"})");
    const UpdateSettings settings = LoadUpdateSettings(folder.Path().string());
    EXPECT_EQ(settings.server, "");
    EXPECT_EQ(settings.headerName, "X-Channel");
    EXPECT_TRUE(log.Contains("Update setting server of "));
}

TEST(UpdateSettingsTest, TheFolderIsTheProductsUnderTheConfigurationFolder)
{
    // Building a std::string from a null pointer is undefined, so XDG_CONFIG_HOME must be set; the
    // test start-up does that before the tests run.
    EXPECT_EQ(UpdateSettingsFolder(), std::string(std::getenv("XDG_CONFIG_HOME")) + "/Tarvel/Quillet Console");
}

} // namespace
