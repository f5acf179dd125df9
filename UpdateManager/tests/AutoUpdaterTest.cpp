/*
 * Runs the update check and the updater's launch against a local HTTPS server that plays the
 * update service. A test sets the catalogue text with Answer, builds an AutoUpdater on the
 * server's address, and reads the outcome from return values, the captured log and the header the
 * server saw. The handler runs on the server's own threads, so the answer and the seen header are
 * shared under one mutex. The launch test forks, because a successful launch does not return to
 * its caller.
 */
#include "AutoUpdater.h"

#include "TestPki.h"
#include "UpdateTestSupport.h"

#include <Poco/Net/HTTPServerRequest.h>
#include <Poco/Net/HTTPServerResponse.h>

#include <gtest/gtest.h>

#include <mutex>

#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

namespace
{

using namespace Tarvel::UpdateManager;
using UpdateTest::Pki;
using UpdateTest::ReadFile;
using UpdateTest::WriteFile;

class AutoUpdaterTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        server = std::make_unique<TestHttps::LocalServer>(
            &Pki::Get().localhost,
            [this](Poco::Net::HTTPServerRequest& request, Poco::Net::HTTPServerResponse& response) {
                // Any path but the one below gets this empty object, so a wrongly built address
                // shows up as no update.
                std::string body = "{}";
                {
                    std::lock_guard<std::mutex> lock(mutex);
                    affinitySeen = request.get("X-Channel", "<none>");
                    if (request.getURI() == "/api/resources/soft/qc/linux/latest")
                        body = answer;
                }
                response.setContentLength(static_cast<std::streamsize>(body.size()));
                response.send() << body;
            });
    }

    void Answer(const std::string& version, const std::string& platformMax)
    {
        std::lock_guard<std::mutex> lock(mutex);
        answer = R"({"resources": [{"product_sku": "qc", "name": "Quillet Console", "version": ")" + version +
                 R"(", "resources_site_link": "s", "permalink": "https://h/qc.run", "platform_max_version": ")" +
                 platformMax + R"("}]})";
    }

    UpdateTest::LogCapture log;
    UpdateTest::TempFolder folder;
    std::unique_ptr<TestHttps::LocalServer> server;
    std::mutex mutex;
    std::string answer = "{}";
    std::string affinitySeen;
};

TEST_F(AutoUpdaterTest, OffersOnlyANewerVersionThatSuitsThisSystem)
{
    struct Case
    {
        const char* latest;
        const char* platformMax;
        bool available;
    };
    // Against 1.3.1.1122, the text 1.3.2 packs as parts 1, 3, 2, 0: the third part decides, 2 over
    // 1, and the missing fourth counts as 0. "x.y" packs to 0, below any real version.
    const Case cases[] = {
        {"1.3.1.1122", "", false}, // equal
        {"1.3.2", "", true},       // newer
        {"x.y", "", false},        // unreadable
        {"1.3.2", "1.0", false},   // this system is past the platform maximum
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.latest + std::string(" ") + c.platformMax);
        Answer(c.latest, c.platformMax);
        const AutoUpdater check("Quillet Console", "qc", folder.Path().string(), "1.3.1.1122", server->BaseUrl(), "",
                                "");
        EXPECT_EQ(check.IsUpdateAvailable(), c.available);
    }
    EXPECT_TRUE(log.Contains("Latest Available version:1.3.2"));

    // A product the service does not know: no update, the folder is still kept.
    {
        std::lock_guard<std::mutex> lock(mutex);
        answer = "{}";
    }
    // The last two arguments are the header's value and then its name. The handler reads
    // X-Channel, so "beta" must arrive there.
    const AutoUpdater unknown("Quillet Console", "qc", "/opt/qc", "1.0", server->BaseUrl(), "beta", "X-Channel");
    EXPECT_FALSE(unknown.IsUpdateAvailable());
    EXPECT_EQ(unknown.GetProgramFolder(), "/opt/qc/");
    std::lock_guard<std::mutex> lock(mutex);
    EXPECT_EQ(affinitySeen, "beta");
}

// The console's check against a service whose answer nests 100,000 deep: no update, and no
// overflowed stack.
TEST_F(AutoUpdaterTest, ADeepCatalogueIsNoUpdate)
{
    {
        std::lock_guard<std::mutex> lock(mutex);
        // The brackets are never closed, so the text is invalid as well as deep. The logged depth
        // message shows that the nesting limit ended the parse, not the missing end.
        answer = "{\"resources\":" + std::string(100000, '[');
    }
    const AutoUpdater check("Quillet Console", "qc", folder.Path().string(), "1.3.1.1122", server->BaseUrl(), "", "");
    EXPECT_FALSE(check.IsUpdateAvailable());
    EXPECT_TRUE(log.Contains("nested deeper than 64 levels"));
}

TEST_F(AutoUpdaterTest, AMissingUpdaterStartsNothing)
{
    // A newer version is on offer, so a lack of updates cannot account for the refusal below.
    Answer("2.0", "");
    AutoUpdater check("Quillet Console", "qc", folder.Path().string(), "1.0", server->BaseUrl(), "", "");
    std::vector<std::string> arguments{"--keep"};
    EXPECT_FALSE(check.LaunchAutoUpdate("/opt/qc/quillet-console", arguments));
    // The caller's list is emptied even though the launch fails, so a caller cannot reuse it
    // afterwards.
    EXPECT_TRUE(arguments.empty());
    EXPECT_TRUE(log.Contains("Updater tool not found."));
    EXPECT_TRUE(log.Contains("Aborting Auto Update."));
}

TEST_F(AutoUpdaterTest, LaunchReplacesTheProcessByAPrivateCopyOfTheUpdater)
{
    Answer("2.0", "");
    const std::filesystem::path record = folder / "argv";
    WriteFile(folder / AutoUpdater::kUpdaterName,
              "#!/bin/sh\n{ printf '%s\\n' \"$0\" \"$@\"; stat -c %a \"$(dirname \"$0\")\"; } > \"" + record.string() +
                  ".tmp\"\nmv \"" + record.string() + ".tmp\" \"" + record.string() + "\"\n");
    ::chmod((folder / AutoUpdater::kUpdaterName).c_str(), 0700);
    AutoUpdater check("Quillet Console", "qc", folder.Path().string(), "1.0", server->BaseUrl(), "beta", "X-Channel");
    // Copied first, since the address is still needed after the server is gone.
    const std::string base = server->BaseUrl();
    server.reset(); // the child must not share the server's threads

    const pid_t child = ::fork();
    ASSERT_GE(child, 0);
    if (child == 0)
    {
        std::vector<std::string> arguments{"--serial", "a b"};
        // On success this call does not come back. Exit code 9 marks a failed start, and _exit
        // keeps the child from running the parent's test teardown.
        check.LaunchAutoUpdate("/opt/Quillet Console/quillet-console", arguments);
        ::_exit(9); // only reached when the updater did not start
    }
    int status = 0;
    ASSERT_EQ(::waitpid(child, &status, 0), child);
    ASSERT_TRUE(WIFEXITED(status));
    EXPECT_EQ(WEXITSTATUS(status), 0);
    // The child's exit is not taken as proof that the script has finished: the record is awaited
    // for up to 1000 times 10 ms, about 10 seconds.
    for (int i = 0; i < 1000 && !std::filesystem::exists(record); ++i)
        ::usleep(10000);
    const std::string runs = ReadFile(record);
    const std::string executable = runs.substr(0, runs.find('\n'));
    EXPECT_NE(executable, (folder / AutoUpdater::kUpdaterName).string()); // a copy, not the original
    // Everything after "--" is the program to start again and its arguments. "a b" on one line
    // shows that it stayed a single argument, and the closing 700 that the copy's folder is open
    // to its owner alone.
    EXPECT_EQ(runs, executable + "\n--product-sku\nqc\n--server\n" + base +
                        "\n--affinity\nbeta\n--\n/opt/Quillet Console/quillet-console\n--serial\na b\n700\n");
    // The copy's private folder lies outside the fixture's own folder variable, so the test
    // removes it by the path the script reported.
    std::filesystem::remove_all(std::filesystem::path(executable).parent_path());
}

} // namespace
