#include "HttpClient.h"
#include "HttpHeaders.h"

#include "TestPki.h"
#include "UpdateTestSupport.h"
#include "WaitUntil.h"

#include <Poco/Exception.h>
#include <Poco/Net/HTTPServerRequest.h>
#include <Poco/Net/HTTPServerResponse.h>
#include <Poco/URI.h>

#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <memory>
#include <mutex>
#include <thread>
#include <sstream>

namespace
{

using namespace Tarvel::UpdateManager;
using UpdateTest::Pki;
using UpdateTest::RawServer;

const std::string kBody = [] {
    std::string body(1500, '\0');
    for (size_t i = 0; i < body.size(); ++i)
        body[i] = static_cast<char>('a' + i % 26);
    return body;
}();

// The local HTTPS server of these tests, with what it saw of the last request.
class HttpClientTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        server = std::make_unique<TestHttps::LocalServer>(
            &Pki::Get().localhost, [this](Poco::Net::HTTPServerRequest& request,
                                          Poco::Net::HTTPServerResponse& response) { Handle(request, response); });
    }

    void Handle(Poco::Net::HTTPServerRequest& request, Poco::Net::HTTPServerResponse& response)
    {
        {
            std::lock_guard<std::mutex> lock(mutex);
            lastRange = request.get("Range", "<none>");
            lastAuthorization = request.get("Authorization", "<none>");
            lastExtra = request.get("X-Extra", "<none>");
            lastUri = request.getURI();
            lastClientPort = request.clientAddress().port();
        }
        const Poco::URI uri(request.getURI());
        if (uri.getPath() == "/redirect")
        {
            response.setStatusAndReason(Poco::Net::HTTPResponse::HTTP_FOUND);
            response.set("Location", "https://user:secret@elsewhere.example/next?token=abc");
            response.setContentLength(5);
            response.send() << "moved";
            return;
        }
        if (uri.getPath() == "/disposition/file.bin")
            response.set("Content-Disposition", uri.getQueryParameters().at(0).second);
        ServeResource(request, response);
    }

    void ServeResource(Poco::Net::HTTPServerRequest& request, Poco::Net::HTTPServerResponse& response)
    {
        TestHttps::ServeResource(request, response, kBody);
    }

    // Reads the whole body into out; the number of chunks read.
    int ReadAll(HttpClient& client, std::ostream& out)
    {
        int chunks = 0;
        while (client.HasBytesToRead())
        {
            if (client.ReadChunk(out) <= 0)
                break;
            ++chunks;
        }
        return chunks;
    }

    UpdateTest::LogCapture log;
    std::unique_ptr<TestHttps::LocalServer> server;
    std::mutex mutex;
    std::string lastRange;
    std::string lastAuthorization;
    std::string lastExtra;
    std::string lastUri;
    uint16_t lastClientPort = 0;
};

TEST_F(HttpClientTest, WholeAndResumedDownloads)
{
    HttpClient client;
    client.SendRequest(server->BaseUrl() + "/dl/file.bin", {{"X-Extra", "1"}});
    ASSERT_TRUE(client.IsAccepted());
    EXPECT_EQ(lastRange, "<none>");
    EXPECT_EQ(lastExtra, "1");
    EXPECT_EQ(client.GetContentLength(), 1500);
    std::ostringstream whole;
    EXPECT_EQ(ReadAll(client, whole), 1); // 1500 bytes: one chunk
    EXPECT_EQ(client.GetResult(), HttpClient::ResultComplete);
    EXPECT_EQ(whole.str(), kBody);
    EXPECT_EQ(client.GetExtension(), ".bin");
    const uint16_t firstConnection = lastClientPort;

    // Resuming at 1000: the output already holds the first 1000 bytes.
    std::stringstream file;
    file << kBody.substr(0, 1000);
    client.SetStartPosition(1000);
    client.SendRequest(server->BaseUrl() + "/dl/file.bin", {{"Range", "bytes=1-"}});
    ASSERT_TRUE(client.IsAccepted());
    EXPECT_EQ(lastRange, "bytes=1000-");
    EXPECT_EQ(lastClientPort, firstConnection); // same scheme, host and port: the session is kept
    EXPECT_EQ(client.GetContentLength(), 500);
    EXPECT_EQ(client.GetProgress(), 0.0);
    ReadAll(client, file);
    EXPECT_EQ(client.GetResult(), HttpClient::ResultComplete);
    EXPECT_EQ(client.GetPosition(), 1500);
    EXPECT_DOUBLE_EQ(client.GetProgress(), 1.0);
    EXPECT_EQ(file.str(), kBody);
}

TEST_F(HttpClientTest, RangeNotSatisfiable)
{
    HttpClient client;
    client.SetStartPosition(1500); // the file is complete already
    client.SendRequest(server->BaseUrl() + "/file.bin", {});
    EXPECT_TRUE(client.IsAccepted());
    EXPECT_EQ(client.GetContentLength(), 0);
    std::ostringstream out;
    EXPECT_EQ(ReadAll(client, out), 0);
    EXPECT_EQ(client.GetResult(), HttpClient::ResultComplete);

    // The connection is usable for the next request.
    client.SetStartPosition(0);
    client.SendRequest(server->BaseUrl() + "/file.bin", {});
    ReadAll(client, out);
    EXPECT_EQ(out.str(), kBody);
}

TEST_F(HttpClientTest, MalformedAnswersEndAsErrors)
{
    const struct
    {
        const char* label;
        int64_t start;
        std::string answer;
        int32_t result;
        const char* logged;
    } cases[] = {
        {"416 short of the total", 1400,
         "HTTP/1.1 416 Range Not Satisfiable\r\nContent-Range: bytes */1500\r\nContent-Length: 0\r\n\r\n",
         HttpClient::ResultFailed, "Request /x.bin failed,\n  response:\nHTTP/1.1 416"},
        {"416 with a bad total", 1500,
         "HTTP/1.1 416 Range Not Satisfiable\r\nContent-Range: bytes */abc\r\nContent-Length: 0\r\n\r\n",
         HttpClient::ResultFailed, "Bad response header: Content-Range: bytes */abc"},
        {"416 without its range", 1500, "HTTP/1.1 416 Range Not Satisfiable\r\nContent-Length: 0\r\n\r\n",
         HttpClient::ResultNoConnection, "Error connecting to http://127.0.0.1:"},
        {"206 elsewhere", 1000,
         "HTTP/1.1 206 Partial Content\r\nContent-Range: bytes 0-1499/1500\r\nContent-Length: 1500\r\n\r\n" + kBody,
         HttpClient::ResultFailed, "Bad response header: Content-Range: bytes 0-1499/1500"},
        {"206 without its range", 1000, "HTTP/1.1 206 Partial Content\r\nContent-Length: 3\r\n\r\nabc",
         HttpClient::ResultFailed, "Bad response header: Content-Range: "},
        {"Content-Length not a number", 0, "HTTP/1.1 200 OK\r\nContent-Length: abc\r\n\r\nabc",
         HttpClient::ResultNoConnection, "Error connecting to "},
        {"negative Content-Length", 0, "HTTP/1.1 200 OK\r\nContent-Length: -5\r\n\r\nabc",
         HttpClient::ResultNoConnection, "Error connecting to "},
        {"404", 0, "HTTP/1.1 404 Not Found\r\nContent-Length: 4\r\n\r\ngone", HttpClient::ResultFailed,
         "404 Not Found\r\nContent-Length: 4\r\n\r\ngone"},
    };
    for (const auto& c : cases)
    {
        RawServer raw(c.answer);
        HttpClient client;
        client.SetStartPosition(c.start);
        EXPECT_NO_THROW(client.SendRequest(raw.BaseUrl() + "/x.bin", {})) << c.label;
        EXPECT_FALSE(client.IsAccepted()) << c.label;
        EXPECT_EQ(client.GetResult(), c.result) << c.label;
        EXPECT_TRUE(log.Contains(c.logged)) << c.label << "\n" << log.All();
    }
}

TEST_F(HttpClientTest, AnswerWithoutLengthEndsWithTheStream)
{
    RawServer raw("HTTP/1.1 200 OK\r\nConnection: close\r\n\r\n" + kBody);
    HttpClient client;
    // Without a scheme the URL is requested over plain HTTP.
    client.SendRequest("127.0.0.1:" + std::to_string(raw.Port()) + "/file.exe", {});
    ASSERT_TRUE(client.IsAccepted());
    EXPECT_EQ(client.GetContentLength(), -1);
    EXPECT_TRUE(log.Contains("ContentLength not found in response of request /file.exe"));
    std::ostringstream out;
    ReadAll(client, out);
    EXPECT_EQ(client.GetResult(), HttpClient::ResultComplete);
    EXPECT_EQ(out.str(), kBody);
    EXPECT_EQ(client.GetProgress(), 0.0);
}

TEST_F(HttpClientTest, InterruptedBody)
{
    RawServer raw("HTTP/1.1 200 OK\r\nContent-Length: 3000\r\n\r\n" + kBody);
    HttpClient client;
    client.SendRequest(raw.BaseUrl() + "/x", {});
    std::ostringstream out;
    ReadAll(client, out);
    EXPECT_EQ(client.GetResult(), HttpClient::ResultInterrupted);
    EXPECT_TRUE(log.Contains("HttpClient::HasBytesToRead: Error\n[LOG] ## mNbBytes = 1500"));
}

TEST_F(HttpClientTest, ContentDispositionNamesTheExtension)
{
    const struct
    {
        const char* value;
        const char* extension;
    } cases[] = {
        {"attachment; filename=setup.msi", ".msi"},
        {"attachment; filename=\"setup.msi\"", ".msi"},
        {"attachment; filename=\"My Setup.msi\"", ".bin"}, // cut at the blank: no "."
        {"attachment", ".bin"},
        {"inline;filename=a.tar.gz;size=3", ".gz"},
    };
    for (const auto& c : cases)
    {
        HttpClient client;
        std::string encoded;
        Poco::URI::encode(c.value, "&=;+ \"", encoded);
        client.SendRequest(server->BaseUrl() + "/disposition/file.bin?value=" + encoded, {});
        EXPECT_TRUE(client.IsAccepted());
        EXPECT_EQ(client.GetExtension(), c.extension) << c.value;
        EXPECT_EQ(ExtensionFromContentDisposition(c.value), std::string(c.extension) == ".bin" ? "" : c.extension);
    }
}

TEST_F(HttpClientTest, BasicCredentialsNeverReachTheLog)
{
    HttpClient client;
    const std::string url = server->BaseUrl();
    client.SendRequest("https://user:secret@" + url.substr(8) + "/file.bin?token=query-secret", {});
    EXPECT_TRUE(client.IsAccepted());
    EXPECT_EQ(lastAuthorization, "Basic dXNlcjpzZWNyZXQ="); // user:secret
    EXPECT_EQ(lastUri, "/file.bin?token=query-secret");
    client.SendRequest("https://user@" + url.substr(8) + "/file.bin", {});
    EXPECT_EQ(lastAuthorization, "Basic dXNlcjo="); // user:

    // A failed connection logs the address without its user information and query.
    Poco::Net::ServerSocket closed(Poco::Net::SocketAddress("127.0.0.1", 0));
    const std::string port = std::to_string(closed.address().port());
    closed.close();
    client.SendRequest("https://user:secret@127.0.0.1:" + port + "/a/b.bin?token=query-secret", {});
    EXPECT_EQ(client.GetResult(), HttpClient::ResultNoConnection);
    EXPECT_TRUE(log.Contains("Error connecting to https://127.0.0.1:" + port + "/a/b.bin: "));
    EXPECT_TRUE(log.Contains("Authenticate with user"));
    EXPECT_FALSE(log.Contains("secret")) << log.All();

    EXPECT_THROW(client.SendRequest("http://[bad", {}), Poco::SyntaxException);
}

TEST_F(HttpClientTest, RedirectIsNotAccepted)
{
    HttpClient client;
    client.SendRequest(server->BaseUrl() + "/redirect", {});
    EXPECT_FALSE(client.IsAccepted());
    EXPECT_EQ(client.GetResult(), HttpClient::ResultFailed);
    EXPECT_TRUE(log.Contains("Request /redirect redirected to https://elsewhere.example/next"));
    EXPECT_FALSE(log.Contains("secret"));
}

TEST_F(HttpClientTest, RefusedCertificates)
{
    const struct
    {
        const char* label;
        const TestHttps::Credentials* leaf;
        const char* logged;
    } cases[] = {
        {"expired", &Pki::Get().expired, "certificate has expired"},
        {"wrong host", &Pki::Get().wrongHost, "Error connecting to https://localhost:"},
        {"untrusted authority", &Pki::Get().untrusted, "unable to get local issuer certificate"},
    };
    for (const auto& c : cases)
    {
        TestHttps::LocalServer refused(
            c.leaf, [](Poco::Net::HTTPServerRequest& request, Poco::Net::HTTPServerResponse& response) {
                TestHttps::ServeResource(request, response, "never");
            });
        HttpClient client;
        client.SendRequest(refused.BaseUrl() + "/file.bin", {});
        EXPECT_FALSE(client.IsAccepted()) << c.label;
        EXPECT_EQ(client.GetResult(), HttpClient::ResultTlsFailed) << c.label;
        EXPECT_TRUE(log.Contains(c.logged)) << c.label << "\n" << log.All();
    }
    // The expired certificate's line shows its end of validity before now.
    EXPECT_TRUE(log.Contains("; notAfter: ")) << log.All();
}

// A service that drips its head a byte at a time never trips the per-receive time-out: the
// head limit cuts it, over HTTP and HTTPS, and a cancel from another thread cuts it at once
// and every later request of the client too. Each is said in words.
TEST_F(HttpClientTest, ADrippingHeadIsCutAtItsLimitOrByTheCancel)
{
    using namespace std::chrono_literals;
    for (const bool secure : {false, true})
    {
        for (const bool cancelled : {false, true})
        {
            SCOPED_TRACE(std::string(secure ? "https" : "http") + (cancelled ? ", cancelled" : ", head limit"));
            std::atomic<bool> dripping{false};
            TestHttps::LocalServer drip(
                secure ? &Pki::Get().localhost : nullptr,
                [&dripping](Poco::Net::HTTPServerRequest& request, Poco::Net::HTTPServerResponse&) {
                    dripping = true;
                    TestHttps::TrickleHead(request, 100ms, 200);
                });
            HttpClient client;
            client.SetHeadLimit(cancelled ? 60s : 1s);
            const auto cancel = std::make_shared<RequestCancel>();
            client.SetCancel(cancel);
            std::thread canceller;
            if (cancelled)
                canceller = std::thread([&] {
                    TestSupport::WaitUntil([&] { return dripping.load(); }, 30s);
                    cancel->Cancel();
                });
            client.SendRequest(drip.BaseUrl() + "/catalogue", {});
            if (canceller.joinable())
                canceller.join();
            EXPECT_FALSE(client.IsAccepted());
            EXPECT_EQ(client.GetResult(), HttpClient::ResultNoConnection);
            EXPECT_EQ(client.GetFailure(), cancelled ? "the request was cancelled" : "it did not answer within 1 s");
            if (cancelled)
            {
                client.SendRequest(server->BaseUrl() + "/file.bin", {});
                EXPECT_EQ(client.GetFailure(), "the request was cancelled");
            }
        }
    }
}

// A catalogue whose body drips is cut by the stall or the total limit, and the failure says so:
// never an empty cause that a caller would take for "the service does not know the product".
TEST_F(HttpClientTest, ADrippingCatalogueIsSaidAsCut)
{
    using namespace std::chrono_literals;
    const struct
    {
        const char* label;
        std::chrono::milliseconds stall;
        std::chrono::milliseconds total;
        const char* failure;
    } cases[] = {
        {"stall limit", 300ms, 60s, "its answer was cut: less than 8192 bytes came in 300 ms"},
        {"total limit", 60s, 600ms, "its answer was cut: it had not come whole when the request's time was up"},
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE(c.label);
        TestHttps::LocalServer dripping(&Pki::Get().localhost,
                                        [](Poco::Net::HTTPServerRequest&, Poco::Net::HTTPServerResponse& response) {
                                            const std::string body = "{\"products\": [" + std::string(200, ' ') + "]}";
                                            response.setContentLength64(static_cast<Poco::Int64>(body.size()));
                                            std::ostream& out = response.send();
                                            for (size_t sent = 0; sent < body.size() && out; ++sent)
                                            {
                                                out.write(body.data() + sent, 1);
                                                out.flush();
                                                std::this_thread::sleep_for(50ms);
                                            }
                                        });
        HttpClient client;
        client.SetTimeLimits(c.stall, c.total);
        boost::property_tree::ptree tree;
        EXPECT_FALSE(client.GetJson(dripping.BaseUrl() + "/catalogue", tree, {}));
        EXPECT_EQ(client.GetResult(), HttpClient::ResultInterrupted);
        EXPECT_EQ(client.GetFailure(), c.failure);
    }
}

// A download that pauses for 25 s, longer than a socket's usual timeout, but keeps the floor
// (8 KiB a minute) is read whole: only the stall limit cuts a body.
TEST_F(HttpClientTest, ABodyThatPausesButKeepsTheFloorIsReadWhole)
{
    using namespace std::chrono_literals;
    const std::string body(2 * HttpClient::kChunkSize, 'p');
    TestHttps::LocalServer pausing(
        &Pki::Get().localhost, [&](Poco::Net::HTTPServerRequest&, Poco::Net::HTTPServerResponse& response) {
            response.setContentLength64(static_cast<Poco::Int64>(body.size()));
            std::ostream& out = response.send();
            out.write(body.data(), static_cast<std::streamsize>(HttpClient::kChunkSize));
            out.flush();
            std::this_thread::sleep_for(25s);
            out.write(body.data() + HttpClient::kChunkSize, static_cast<std::streamsize>(HttpClient::kChunkSize));
            out.flush();
        });
    HttpClient client;
    client.SendRequest(pausing.BaseUrl() + "/file.bin", {});
    ASSERT_TRUE(client.IsAccepted());
    std::ostringstream whole;
    ReadAll(client, whole);
    EXPECT_EQ(client.GetResult(), HttpClient::ResultComplete) << client.GetFailure();
    EXPECT_EQ(whole.str().size(), body.size());
    EXPECT_TRUE(whole.str() == body);
}

TEST_F(HttpClientTest, JsonAnswers)
{
    HttpClient client;
    boost::property_tree::ptree tree;
    EXPECT_FALSE(client.GetJson(server->BaseUrl() + "/file.bin", tree, {}));
    EXPECT_TRUE(log.Contains("Invalid json format Response: "));

    RawServer big("HTTP/1.1 200 OK\r\nContent-Length: 5000000\r\n\r\n{}");
    EXPECT_FALSE(client.GetJson(big.BaseUrl() + "/big", tree, {}));
    EXPECT_TRUE(log.Contains("larger than 4 MiB"));

    RawServer unannounced("HTTP/1.1 200 OK\r\nConnection: close\r\n\r\n[\"" + std::string(4200000, 'x') + "\"]");
    EXPECT_FALSE(client.GetJson(unannounced.BaseUrl() + "/big", tree, {}));
    EXPECT_EQ(client.GetResult(), HttpClient::ResultFailed);

    RawServer good("HTTP/1.1 200 OK\r\nContent-Length: 13\r\n\r\n{\"a\": \"b\"}   ");
    ASSERT_TRUE(client.GetJson(good.BaseUrl() + "/ok", tree, {}));
    EXPECT_EQ(tree.get<std::string>("a"), "b");
}

// An answer far under the size cap whose nesting alone would overflow the reader's stack is
// no catalogue; the deepest nesting allowed still reads.
TEST_F(HttpClientTest, ADeepAnswerIsNoCatalogue)
{
    const auto answer = [](const std::string& body) {
        return "HTTP/1.1 200 OK\r\nContent-Length: " + std::to_string(body.size()) + "\r\n\r\n" + body;
    };
    HttpClient client;
    boost::property_tree::ptree tree;
    RawServer deep(answer("{\"resources\":" + std::string(100000, '[')));
    EXPECT_FALSE(client.GetJson(deep.BaseUrl() + "/deep", tree, {}));
    EXPECT_EQ(client.GetFailure(), "its answer is not a catalogue");
    EXPECT_TRUE(log.Contains("Invalid json format Response: nested deeper than 64 levels")) << log.All();

    const std::string deepest = "{\"resources\":" + std::string(63, '[') + std::string(63, ']') + "}";
    RawServer within(answer(deepest));
    ASSERT_TRUE(client.GetJson(within.BaseUrl() + "/within", tree, {})) << log.All();
    EXPECT_EQ(tree.size(), 1u);
}

} // namespace
