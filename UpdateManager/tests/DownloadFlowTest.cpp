/*
 * Drives whole downloads through UpdateManager and, for cases the catalogue cannot produce,
 * through BackgroundDownloader alone. In the flow tests one local server gives both the catalogue
 * and the file, and the Serve mode decides how the file's body is sent. LaunchDownload starts the
 * work in the background, and the product's state moves on when SwitchProductState is called, so
 * the tests step the manager in a loop with a deadline. The mode, the catalogue text and the
 * recorded Range headers are shared with the server's threads under a mutex. Results are judged by
 * state, by the file's bytes and by the log.
 */
#include "BackgroundDownloader.h"
#include "UpdateManager.h"

#include "TestPki.h"
#include "UpdateTestSupport.h"
#include "WaitUntil.h"

#include <Poco/DigestEngine.h>
#include <Poco/Exception.h>
#include <Poco/MD5Engine.h>
#include <Poco/Net/HTTPServerRequest.h>
#include <Poco/Net/HTTPServerResponse.h>
#include <Poco/SHA2Engine.h>
#include <Poco/URI.h>

#include <gtest/gtest.h>

#include <chrono>
#include <limits>
#include <condition_variable>
#include <mutex>
#include <thread>

namespace
{

using namespace Tarvel::UpdateManager;
using UpdateTest::Pki;
using UpdateTest::ReadFile;
using UpdateTest::WriteFile;

// 100000 bytes from a fixed seed, the same on every run. The content has no simple repetition, so
// a piece written at a wrong offset changes the file, which a body of equal bytes would hide.
const std::string kPayload = [] {
    std::string body(100000, '\0');
    uint32_t x = 12345;
    for (char& c : body)
    {
        // The unsigned product wraps modulo 2^32, which is well defined. The top byte is used
        // because the low bits of such a generator repeat after short periods.
        x = x * 1103515245u + 12345u;
        c = static_cast<char>(x >> 24);
    }
    return body;
}();

// The engine is taken by value, so each digest starts from a fresh state and nothing carries over
// between calls.
template <typename Engine>
std::string Digest(Engine engine, const std::string& data)
{
    engine.update(data);
    return Poco::DigestEngine::digestToHex(engine.digest());
}
std::string Md5(const std::string& data)
{
    return Digest(Poco::MD5Engine(), data);
}
std::string Sha256(const std::string& data)
{
    return Digest(Poco::SHA2Engine(Poco::SHA2Engine::SHA_256), data);
}

enum class Serve
{
    Normal,
    DropHalf,    // announces the whole length, sends half, hangs up
    IgnoreRange, // always 200 with the whole file
    Slow,        // one chunk every 20 ms
};

// Counts the events a manager sends out. One progress event may raise either counter or neither,
// since ordinary progress carries no end flag.
class Recorder : public Tarvel::IEventListener<DownloadProgressEvent>,
                 public Tarvel::IEventListener<ProductChangedEvent>
{
public:
    void OnEvent(const DownloadProgressEvent& event) override
    {
        if (event.complete)
            ++completed;
        if (event.interrupted)
            ++interrupted;
    }
    void OnEvent(const ProductChangedEvent&) override { ++changed; }
    int completed = 0;
    int interrupted = 0;
    int changed = 0;
};

// The update service and its file server on one local HTTPS server.
class DownloadFlowTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        server = std::make_unique<TestHttps::LocalServer>(
            &Pki::Get().localhost, [this](Poco::Net::HTTPServerRequest& request,
                                          Poco::Net::HTTPServerResponse& response) { Handle(request, response); });
        // The order matters: the entry needs the server's address, and MakeManager asks for the
        // catalogue at once, so the text must be there before it.
        catalogue = CatalogueEntry(Md5(kPayload), Sha256(kPayload));
        manager = MakeManager();
    }

    std::string CatalogueEntry(const std::string& md5, const std::string& sha256) const
    {
        // The size is written out as 100000 and must stay equal to the payload's length, as the
        // downloader checks what arrives against it.
        return R"({"resources": [{"product_sku": "QL4", "name": "QL4 firmware", "version": "2.0.0", "resources_site_link": "s",
            "permalink": ")" +
               server->BaseUrl() + R"(/dl/ql4.fw", "checksum": ")" + md5 + R"(", "sha256": ")" + sha256 +
               R"(", "size": 100000}]})";
    }

    // Builds a manager that knows nothing but the catalogue and what lies in the download folder.
    // Calling it again within a test therefore acts like a restart of the program.
    std::unique_ptr<UpdateManager> MakeManager()
    {
        auto made =
            std::make_unique<UpdateManager>("", server->BaseUrl(), "linux", std::map<std::string, std::string>{});
        made->SetReleaseNotesFolder((folder / "notes").string());
        made->SetDownloadFolder(folder / "downloads");
        ProductInfo info;
        info.sku = "QL4";
        info.type = kProductTypeFirmware;
        // Below 2.0.0 in spite of the largest possible fourth part: the first part decides, 1
        // against 2.
        info.localVersion = "1.0.0.65535";
        info.getResources = true;
        made->RefreshProduct(info);
        return made;
    }

    void Handle(Poco::Net::HTTPServerRequest& request, Poco::Net::HTTPServerResponse& response)
    {
        // Any query is dropped, so the comparison sees the bare path.
        const std::string path = Poco::URI(request.getURI()).getPath();
        Serve how;
        {
            std::lock_guard<std::mutex> lock(mutex);
            // The mode is copied under the lock and the body is sent without it. A slow body would
            // otherwise block SetServe and Ranges for as long as it runs.
            how = serve;
            if (path == "/dl/ql4.fw")
                ranges.push_back(request.get("Range", "<none>"));
        }
        if (path != "/dl/ql4.fw")
        {
            std::string body;
            {
                std::lock_guard<std::mutex> lock(mutex);
                body = catalogue;
            }
            response.setContentLength(static_cast<std::streamsize>(body.size()));
            response.send() << body;
            return;
        }
        switch (how)
        {
        case Serve::Normal:
            TestHttps::ServeResource(request, response, kPayload);
            return;
        case Serve::IgnoreRange:
            // A 200 answer with the full length, even if a range was asked for: HTTP allows a
            // server to ignore the Range header.
            response.setContentLength64(static_cast<Poco::Int64>(kPayload.size()));
            response.send().write(kPayload.data(), static_cast<std::streamsize>(kPayload.size()));
            return;
        case Serve::DropHalf:
        {
            response.setContentLength64(static_cast<Poco::Int64>(kPayload.size()));
            std::ostream& out = response.send();
            out.write(kPayload.data(), 50000);
            // Without the flush the first half could still sit in the stream's buffer when the
            // exception ends the answer, and the client would have nothing to keep.
            out.flush();
            throw Poco::IOException("dropped on purpose");
        }
        case Serve::Slow:
        {
            response.setContentLength64(static_cast<Poco::Int64>(kPayload.size()));
            std::ostream& out = response.send();
            // 100000 bytes in pieces of 8192 make 13 writes, the last of 1696 bytes, so the body
            // takes at least 260 ms. The test on the stream ends the loop early once the client
            // has hung up.
            for (size_t sent = 0; sent < kPayload.size() && out; sent += 8192)
            {
                out.write(kPayload.data() + sent,
                          static_cast<std::streamsize>(std::min<size_t>(8192, kPayload.size() - sent)));
                out.flush();
                std::this_thread::sleep_for(std::chrono::milliseconds(20));
            }
            return;
        }
        }
    }

    int State() { return manager->GetProduct(key).installer.GetState(); }

    // Steps the manager as its owner's timer would, until the state is one of the wanted ones.
    int StepUntil(std::initializer_list<int> wanted)
    {
        const auto until = std::chrono::steady_clock::now() + std::chrono::seconds(20);
        while (std::chrono::steady_clock::now() < until)
        {
            // Each round steps first and looks afterwards, as the state would not move by looking
            // alone.
            manager->SwitchProductState();
            for (int state : wanted)
                if (State() == state)
                    return state;
            std::this_thread::sleep_for(std::chrono::milliseconds(5));
        }
        // After 20 seconds the state reached is returned as it is, so the caller's assertion shows
        // where the download got stuck.
        return State();
    }

    void SetServe(Serve how)
    {
        std::lock_guard<std::mutex> lock(mutex);
        serve = how;
    }
    std::vector<std::string> Ranges()
    {
        // Returns a copy made under the lock, which the caller can compare while the server goes
        // on recording.
        std::lock_guard<std::mutex> lock(mutex);
        return ranges;
    }

    UpdateTest::LogCapture log;
    UpdateTest::TempFolder folder;
    std::unique_ptr<TestHttps::LocalServer> server;
    std::mutex mutex;
    Serve serve = Serve::Normal;
    std::string catalogue;
    std::vector<std::string> ranges;
    std::unique_ptr<UpdateManager> manager;
    const ProductKey key{"QL4", kProductTypeFirmware};
    std::filesystem::path File() const { return folder / "downloads" / "ql4.fw"; }
};

TEST_F(DownloadFlowTest, DownloadsToInstallerAvailableAndANewManagerFindsIt)
{
    Recorder recorder;
    manager->AddListener<DownloadProgressEvent>(&recorder);
    manager->AddListener<ProductChangedEvent>(&recorder);
    ASSERT_EQ(State(), StatusUpdateNeeded);
    ASSERT_TRUE(manager->LaunchDownload(key, 0, "", ""));
    // The launch itself sets this state; no step has run yet.
    EXPECT_EQ(State(), StatusDownloadInProgress);
    ASSERT_EQ(StepUntil({StatusInstallerAvailable, StatusDownloadError}), StatusInstallerAvailable) << log.All();
    EXPECT_EQ(ReadFile(File()), kPayload);
    // One request without a range: nothing was on disk, so the file was fetched in one go from the
    // start.
    EXPECT_EQ(Ranges(), std::vector<std::string>{"<none>"});
    EXPECT_EQ(recorder.completed, 1);
    EXPECT_GE(recorder.changed, 1);
    EXPECT_TRUE(log.Contains("switch from download in progress to installer available"));
    // A second launch is refused while the file is there.
    EXPECT_FALSE(manager->LaunchDownload(key, 0, "", ""));
    // The recorder is a local variable and dies before the fixture's manager would, so it has to
    // be taken off the list first.
    manager->RemoveListener<DownloadProgressEvent>(&recorder);
    manager->RemoveListener<ProductChangedEvent>(&recorder);

    // The new manager took no part in the download. It can know of the finished installer just
    // from what the first one left in the folder.
    manager = MakeManager();
    EXPECT_EQ(State(), StatusInstallerAvailable);
}

TEST_F(DownloadFlowTest, ADropMidBodyIsInterruptedAndResumesBeforeTheEnd)
{
    SetServe(Serve::DropHalf);
    ASSERT_TRUE(manager->LaunchDownload(key, 0, "", ""));
    ASSERT_EQ(StepUntil({StatusDownloadInterrupted, StatusDownloadError}), StatusDownloadInterrupted) << log.All();
    const auto kept = static_cast<int64_t>(std::filesystem::file_size(File()));
    // The half that arrived must be longer than the overlap. Otherwise the next launch would start
    // over without a range, and the check of the Range header below would be about the wrong case.
    ASSERT_GT(kept, BackgroundDownloader::kResumeOverlap);

    SetServe(Serve::Normal);
    ASSERT_TRUE(manager->LaunchDownload(key, 0, "", ""));
    ASSERT_EQ(StepUntil({StatusInstallerAvailable, StatusDownloadError}), StatusInstallerAvailable) << log.All();
    // The resume starts the overlap's length before the end of what is held and asks for all the
    // rest, so the last bytes held are fetched a second time.
    EXPECT_EQ(Ranges().back(), "bytes=" + std::to_string(kept - BackgroundDownloader::kResumeOverlap) + "-");
    EXPECT_EQ(ReadFile(File()), kPayload);
}

TEST_F(DownloadFlowTest, AWholeFileAnswerToARangeIsWrittenFromTheStart)
{
    // What a broken-off transfer left: the first 40000 bytes, damaged at the front.
    std::string partial = kPayload.substr(0, 40000);
    // An XOR with a value other than 0 always changes the byte. If the whole-file answer were
    // written at the resume offset, this damaged first byte would survive and the comparison at
    // the end would fail.
    partial[0] = static_cast<char>(partial[0] ^ 0x55);
    WriteFile(File(), partial);
    // The file was put there behind the manager's back. Refreshing with the unchanged description
    // makes it look at the disk again, and a part without its end reads as paused.
    manager->RefreshProduct(manager->GetProduct(key).description);
    ASSERT_EQ(State(), StatusDownloadPaused);

    SetServe(Serve::IgnoreRange);
    ASSERT_TRUE(manager->LaunchDownload(key, 0, "", ""));
    ASSERT_EQ(StepUntil({StatusInstallerAvailable, StatusDownloadError}), StatusInstallerAvailable) << log.All();
    // Shows that a range really was asked for; without it the server's full answer would be the
    // ordinary case.
    EXPECT_NE(Ranges().back(), "<none>");
    EXPECT_EQ(ReadFile(File()), kPayload);
}

// A part no longer than the overlap a resume reads again is fetched again from its first byte,
// and the log says so: a "resume" that sends no range would be a false account of it.
TEST_F(DownloadFlowTest, APartWithinTheOverlapIsFetchedAgainAndSaidSo)
{
    WriteFile(File(), kPayload.substr(0, 20000));
    manager->RefreshProduct(manager->GetProduct(key).description);
    ASSERT_EQ(State(), StatusDownloadPaused);

    ASSERT_TRUE(manager->LaunchDownload(key, 0, "", ""));
    ASSERT_EQ(StepUntil({StatusInstallerAvailable, StatusDownloadError}), StatusInstallerAvailable) << log.All();
    // The product was paused with 20000 bytes held, yet the request carries no range: going back
    // by the overlap would reach past the file's start.
    EXPECT_EQ(Ranges(), std::vector<std::string>{"<none>"});
    EXPECT_EQ(ReadFile(File()), kPayload);
    EXPECT_EQ(log.All().find("Download (resume)"), std::string::npos) << log.All();
    EXPECT_NE(log.All().find("Download (restart): the part held (20000 bytes)"), std::string::npos) << log.All();
}

TEST_F(DownloadFlowTest, StopPausesAndCancelRemovesTheFiles)
{
    SetServe(Serve::Slow);
    ASSERT_TRUE(manager->LaunchDownload(key, 0, "", ""));
    const auto until = std::chrono::steady_clock::now() + std::chrono::seconds(10);
    // Stopping before any byte has arrived would leave nothing to pause on. The existence test
    // comes first because file_size throws for a missing file.
    while (!std::filesystem::exists(File()) || std::filesystem::file_size(File()) == 0)
    {
        ASSERT_LT(std::chrono::steady_clock::now(), until);
        std::this_thread::sleep_for(std::chrono::milliseconds(5));
    }
    ASSERT_TRUE(manager->StopDownload(key));
    EXPECT_EQ(State(), StatusDownloadInProgress); // until the next step reads the paused task
    manager->SwitchProductState();
    EXPECT_EQ(State(), StatusDownloadPaused);
    // Shows that the stop came in mid-transfer; a finished file would make the pause meaningless.
    EXPECT_LT(std::filesystem::file_size(File()), kPayload.size());

    ASSERT_TRUE(manager->CancelDownload(key));
    EXPECT_FALSE(std::filesystem::exists(File()));
    EXPECT_FALSE(std::filesystem::exists(ConfirmPath(File())));
    // Unlike the stop, the cancel takes effect at once: no step runs between the call and this
    // state.
    EXPECT_EQ(State(), StatusUpdateNeeded);
}

TEST_F(DownloadFlowTest, AFileWithTheWrongDigestIsRemoved)
{
    // Each row gives one right and one wrong digest, so a check satisfied by either of the two
    // would let a row through. Both have to match.
    for (const auto& [md5, sha256] :
         {std::pair{Md5("other"), Sha256(kPayload)}, std::pair{Md5(kPayload), Sha256("other")}})
    {
        {
            std::lock_guard<std::mutex> lock(mutex);
            catalogue = CatalogueEntry(md5, sha256);
        }
        // A fresh manager is needed to read the changed catalogue. The first row's file is gone by
        // then, so the second row starts from an empty place.
        manager = MakeManager();
        ASSERT_TRUE(manager->LaunchDownload(key, 0, "", ""));
        EXPECT_EQ(StepUntil({StatusInstallerAvailable, StatusDownloadError}), StatusDownloadError);
        EXPECT_FALSE(std::filesystem::exists(File()));
    }
}

TEST_F(DownloadFlowTest, OnlyHttpsAddressesAreFetched)
{
    {
        std::lock_guard<std::mutex> lock(mutex);
        catalogue =
            R"({"resources": [{"product_sku": "QL4", "name": "n", "version": "2.0.0", "resources_site_link": "s",
            "permalink": "http://localhost:1/dl/ql4.fw", "checksum": "x", "sha256": "y", "size": 1}]})";
    }
    manager = MakeManager();
    ASSERT_EQ(State(), StatusUpdateNeeded);
    EXPECT_FALSE(manager->LaunchDownload(key, 0, "", ""));
    // The refusal sets the error state directly, again without a step. Before the launch the
    // product still counted as needing an update, so the address is judged at launch and not when
    // the catalogue is read.
    EXPECT_EQ(State(), StatusDownloadError);
}

// The downloader alone, for what the catalogue flow cannot reach.
class DownloaderTest : public ::testing::Test
{
protected:
    int32_t WaitForEnd(BackgroundDownloader& downloader)
    {
        const auto until = std::chrono::steady_clock::now() + std::chrono::seconds(20);
        // Idle counts as not finished, so a download that has not got going yet is not taken for
        // one that has ended. On a timeout the current status is returned and fails the caller's
        // comparison.
        while ((downloader.GetStatus() == BackgroundDownloader::StatusIdle ||
                downloader.GetStatus() == BackgroundDownloader::StatusDownloading) &&
               std::chrono::steady_clock::now() < until)
            std::this_thread::sleep_for(std::chrono::milliseconds(5));
        return downloader.GetStatus();
    }

    UpdateTest::LogCapture log;
    UpdateTest::TempFolder folder;
};

TEST_F(DownloaderTest, EndsAtOnceWhereNothingCanBeFetched)
{
    BackgroundDownloader downloader;
    // Every item was fetched meanwhile by another product.
    downloader.AddSkipHash("h1");
    downloader.AddSkipHash("h2");
    // The sixth field is the hash that the skip list is compared with. Both items match, so
    // neither address is contacted.
    downloader.StartList({DownloadMessage{"https://localhost:1/a", (folder / "a").string(), "", 1, 0, "h1", ""},
                          DownloadMessage{"https://localhost:1/b", (folder / "b").string(), "", 1, 0, "h2", ""}});
    // Checked without waiting: a list with nothing left to fetch is complete as soon as StartList
    // returns.
    EXPECT_EQ(downloader.GetStatus(), BackgroundDownloader::StatusComplete);

    // Nothing here speaks ftp: the download fails instead of waiting for good.
    downloader.Start(DownloadMessage{"FTP://host/file", (folder / "f").string(), "", 1, 0, "", ""}, true);
    EXPECT_EQ(WaitForEnd(downloader), BackgroundDownloader::StatusFailed);
}

TEST_F(DownloaderTest, ACutBodyWithoutLengthFailsAgainstTheCatalogueSize)
{
    // With no Content-Length the closing of the connection marks the body's end, so HTTP alone
    // sees 60000 bytes as a whole answer. The catalogue's size of 100000 is what exposes the cut,
    // and the result is a failure, not a part to resume.
    UpdateTest::RawServer raw("HTTP/1.1 200 OK\r\nConnection: close\r\n\r\n" + kPayload.substr(0, 60000));
    BackgroundDownloader downloader;
    const std::string file = (folder / "cut.bin").string();
    downloader.Start(DownloadMessage{raw.BaseUrl() + "/cut.bin", file, "", 100000, 0, "", ""}, true);
    EXPECT_EQ(WaitForEnd(downloader), BackgroundDownloader::StatusFailed) << log.All();
    EXPECT_FALSE(std::filesystem::exists(file));
}

// A server that keeps sending, too slowly, must not keep the download going for good: the
// stall limit (less than a chunk in its time) and the total limit end it as interrupted,
// with what arrived kept for the resume (and no empty file when no chunk arrived whole).
TEST_F(DownloaderTest, ASlowServerEndsInterruptedWithinTheLimits)
{
    using namespace std::chrono_literals;
    // Each row leaves one limit far away so that the other must act. One byte every 50 ms gives
    // about 6 bytes in the 300 ms stall time, far less than a chunk. Pieces of 8192 bytes keep the
    // stall limit quiet, but the body needs at least 600 ms against a total of 300 ms.
    const struct
    {
        const char* label;
        size_t piece;                    // bytes the server sends at a time
        std::chrono::milliseconds stall; // the downloader's limits
        std::chrono::milliseconds total;
    } cases[] = {
        {"one byte at a time", 1, 300ms, 60s},
        {"steady chunks past the total limit", 8192, 5s, 300ms},
    };
    for (const auto& c : cases)
    {
        TestHttps::LocalServer dripping(
            &Pki::Get().localhost, [&c](Poco::Net::HTTPServerRequest&, Poco::Net::HTTPServerResponse& response) {
                response.setContentLength64(static_cast<Poco::Int64>(kPayload.size()));
                std::ostream& out = response.send();
                // At most 200 pieces are sent, about 10 seconds at 50 ms each. That is well past
                // the 3 seconds allowed below, so a download that simply waited for the server to
                // finish would be noticed.
                for (size_t sent = 0; sent < kPayload.size() && sent < 200 * c.piece && out; sent += c.piece)
                {
                    out.write(kPayload.data() + sent, static_cast<std::streamsize>(c.piece));
                    out.flush();
                    std::this_thread::sleep_for(50ms);
                }
            });
        BackgroundDownloader downloader;
        // Set before Start, so that the limits hold for the transfer from its beginning.
        downloader.SetTimeLimits(c.stall, c.total);
        const std::string file = (folder / "drip.bin").string();
        const auto start = std::chrono::steady_clock::now();
        downloader.Start(DownloadMessage{dripping.BaseUrl() + "/drip.bin", file, "", 100000, 0, "", ""}, true);
        EXPECT_EQ(WaitForEnd(downloader), BackgroundDownloader::StatusInterrupted) << c.label << "\n" << log.All();
        EXPECT_LT(std::chrono::steady_clock::now() - start, 3s) << c.label;
        std::error_code error;
        // The overload with an error code is used because a missing file is a valid outcome here;
        // the other one would throw.
        const auto size = std::filesystem::file_size(file, error);
        // When a piece fills a chunk, something must have been kept. With smaller pieces no chunk
        // may have come whole, so either no file or a file with content is right, but not an empty
        // one.
        if (c.piece >= HttpClient::kChunkSize)
            EXPECT_GT(size, 0u) << c.label << " " << error.message();
        else
            EXPECT_TRUE(error || size > 0) << c.label;
        // Both rows use the same name, and a part left by the first would turn the second into a
        // resume.
        std::filesystem::remove(file, error);
    }
}

// An accepted answer makes the file only with its first bytes: while they are awaited, a
// program ended then (a SIGKILL) would leave an empty file in the folder. The bytes come, and
// the file holds them whole.
TEST_F(DownloaderTest, TheFileIsMadeWithItsFirstBytes)
{
    // Declared before the server so that they outlive it: its handler uses all three by reference.
    std::mutex mutex;
    std::condition_variable changed;
    bool go = false;
    TestHttps::LocalServer waiting(&Pki::Get().localhost,
                                   [&](Poco::Net::HTTPServerRequest&, Poco::Net::HTTPServerResponse& response) {
                                       response.setContentLength64(static_cast<Poco::Int64>(kPayload.size()));
                                       std::ostream& out = response.send();
                                       // Sends the head on its own, so the client can accept the
                                       // answer while no byte of the body exists yet.
                                       out.flush();
                                       std::unique_lock<std::mutex> lock(mutex);
                                       // The predicate covers a wake-up without cause and a signal
                                       // given before the wait began. The 30 seconds free the
                                       // handler when the test gives up early and go is never set.
                                       changed.wait_for(lock, std::chrono::seconds(30), [&] { return go; });
                                       lock.unlock();
                                       out.write(kPayload.data(), static_cast<std::streamsize>(kPayload.size()));
                                   });
    BackgroundDownloader downloader;
    const std::string file = (folder / "later.bin").string();
    downloader.Start(DownloadMessage{waiting.BaseUrl() + "/later.bin", file, "", 100000, 0, "", ""}, true);
    // The head is in: the answer was accepted, and the body is awaited.
    ASSERT_TRUE(TestSupport::WaitUntil([&] { return log.Contains("setup http client"); }, std::chrono::seconds(20)))
        << log.All();
    EXPECT_FALSE(std::filesystem::exists(file)) << "an empty file waits for the bytes";
    {
        const std::lock_guard<std::mutex> lock(mutex);
        // Changed under the mutex, so the handler cannot check the old value and then miss the
        // notification.
        go = true;
    }
    changed.notify_all();
    EXPECT_EQ(WaitForEnd(downloader), BackgroundDownloader::StatusComplete) << log.All();
    std::error_code error;
    EXPECT_EQ(std::filesystem::file_size(file, error), kPayload.size()) << error.message();
}

// A refused answer leaves no file behind, and a refused certificate is an error: trying it
// again as a resume would meet the same certificate. An accepted answer whose body never
// comes is interrupted, and leaves no empty file either. A failure says why.
TEST_F(DownloaderTest, FailedDownloadsLeaveNoFile)
{
    // Both servers share this handler and differ in their certificate alone, so the expired row
    // fails for that reason and not for its answer.
    const TestHttps::Handler answer = [](Poco::Net::HTTPServerRequest& request,
                                         Poco::Net::HTTPServerResponse& response) {
        if (request.getURI() == "/moved.bin")
        {
            response.redirect("https://elsewhere.example/next", Poco::Net::HTTPResponse::HTTP_FOUND);
            return;
        }
        if (request.getURI() == "/missing.bin")
        {
            response.setStatusAndReason(Poco::Net::HTTPResponse::HTTP_NOT_FOUND);
            response.setContentLength(9);
            response.send() << "not found";
            return;
        }
        TestHttps::ServeResource(request, response, kPayload);
    };
    TestHttps::LocalServer good(&Pki::Get().localhost, answer);
    TestHttps::LocalServer expired(&Pki::Get().expired, answer);
    // Announces 100000 bytes and sends none of them, so the answer is accepted and the body then
    // breaks off at 0 bytes.
    UpdateTest::RawServer headOnly("HTTP/1.1 200 OK\r\nContent-Length: 100000\r\n\r\n");
    // The first three rows end as failed with a reason. The last ends as interrupted with an empty
    // reason, because a later try may still succeed.
    const struct
    {
        const char* label;
        std::string url;
        int32_t status;
        std::string said;
    } cases[] = {
        {"redirect", good.BaseUrl() + "/moved.bin", BackgroundDownloader::StatusFailed,
         "the download's server redirected it (HTTP 302), which is not followed"},
        {"not found", good.BaseUrl() + "/missing.bin", BackgroundDownloader::StatusFailed,
         "the download's server answered HTTP 404"},
        {"expired certificate", expired.BaseUrl() + "/file.bin", BackgroundDownloader::StatusFailed,
         "the secure connection to the download's server failed"},
        {"no body after the head", headOnly.BaseUrl() + "/file.bin", BackgroundDownloader::StatusInterrupted, ""},
    };
    for (const auto& c : cases)
    {
        BackgroundDownloader downloader;
        const std::string file = (folder / "failed.bin").string();
        downloader.Start(DownloadMessage{c.url, file, "", 100000, 0, "", ""}, true);
        EXPECT_EQ(WaitForEnd(downloader), c.status) << c.label << "\n" << log.All();
        EXPECT_FALSE(std::filesystem::exists(file)) << c.label;
        EXPECT_EQ(downloader.GetFailure(), c.said) << c.label;
    }
    // A catalogue size past what a file can have (kept as the largest one) is refused as such,
    // not as a file of 2^63 - 1 bytes that the disk has no room for.
    BackgroundDownloader downloader;
    const std::string file = (folder / "huge.bin").string();
    // The address is one the server would answer with the payload, so the size alone is the ground
    // for the refusal.
    downloader.Start(
        DownloadMessage{good.BaseUrl() + "/file.bin", file, "", std::numeric_limits<int64_t>::max(), 0, "", ""}, true);
    EXPECT_EQ(WaitForEnd(downloader), BackgroundDownloader::StatusFailed) << log.All();
    EXPECT_FALSE(std::filesystem::exists(file));
    EXPECT_EQ(downloader.GetFailure(),
              "the download was refused: the update service gives it a size past what a file can have");
}

} // namespace

namespace
{

// A product installed component by component, one of whose components another product has
// fetched meanwhile: the downloader skips it, and each confirmation must still describe its
// own file.
TEST_F(DownloadFlowTest, ConfirmationsFollowTheirFilesWhenAComponentIsSkipped)
{
    {
        std::lock_guard<std::mutex> lock(mutex);
        // Component b points at ql4.fw, the path that the handler serves and records. Component a
        // has the deliberately different checksum "x" and size 1, so its data would be recognised
        // in b's confirmation.
        catalogue =
            R"({"resources": [{"product_sku": "S", "name": "Suite", "version": "2.0", "resources_site_link": "s",
            "permalink": ")" +
            server->BaseUrl() + R"(/dl/suite.zip", "checksum": "c", "sha256": "d", "size": 1,
            "components": [
              {"name": "a", "kind": "ka", "hash": "hA", "permalink": ")" +
            server->BaseUrl() + R"(/dl/a.bin",
               "checksum": "x", "size": 1},
              {"name": "b", "kind": "kb", "hash": "hB", "permalink": ")" +
            server->BaseUrl() + R"(/dl/ql4.fw",
               "checksum": ")" +
            Md5(kPayload) + R"(", "size": 100000}]}]})";
    }
    manager = std::make_unique<UpdateManager>("", server->BaseUrl(), "linux", std::map<std::string, std::string>{});
    manager->SetReleaseNotesFolder((folder / "notes").string());
    manager->SetDownloadFolder(folder / "downloads");
    std::filesystem::create_directories(folder / "downloads");
    ProductInfo info;
    info.sku = "S";
    info.type = kProductTypeSoft;
    info.localVersion = "1.0";
    info.getResources = true;
    // The refresh loads the catalogue entry with its components; the product and its downloader
    // can be used from here on.
    manager->RefreshProduct(info);
    const ProductKey suite{"S", kProductTypeSoft};
    Product& product = manager->GetProduct(suite);
    ASSERT_EQ(product.installer.mComponents.size(), 2u) << log.All();
    // Makes sure the product is fetched component by component. Otherwise the launch would be for
    // suite.zip, and no component would be skipped.
    ASSERT_TRUE(product.installer.IsPatchInstall());

    // Has to come before the launch, so that component a is already marked when the list of
    // downloads is worked through.
    product.downloader->AddSkipHash("hA");
    ASSERT_TRUE(manager->LaunchDownload(suite, 0, "", ""));
    const auto until = std::chrono::steady_clock::now() + std::chrono::seconds(20);
    while (manager->GetProduct(suite).installer.GetState() == StatusDownloadInProgress &&
           std::chrono::steady_clock::now() < until)
    {
        manager->SwitchProductState();
        std::this_thread::sleep_for(std::chrono::milliseconds(5));
    }
    ASSERT_EQ(manager->GetProduct(suite).installer.GetState(), StatusInstallerAvailable) << log.All();

    ConfirmContent content;
    std::string error;
    ASSERT_TRUE(ParseConfirmText(ReadFile(ConfirmPath(File())), content, error)) << error;
    // With a skipped, b is the first file to finish but the second in the product's list. Matching
    // by position would give it a's values, "x" and 1; matching by file gives b's own checksum and
    // 100000.
    EXPECT_EQ(content.checksum, Md5(kPayload));
    EXPECT_EQ(content.size, 100000);
    // A skipped component gets no confirmation from this product, and neither does the full
    // installer, which a component-wise install does not fetch.
    EXPECT_FALSE(std::filesystem::exists(ConfirmPath(folder / "downloads" / "a.bin")));
    EXPECT_FALSE(std::filesystem::exists(ConfirmPath(folder / "downloads" / "suite.zip")));
    EXPECT_EQ(Ranges(), std::vector<std::string>{"<none>"}); // only b was fetched
}

} // namespace
