// The update client reading 64 MiB over TLS from a local server into a null stream, against
// a bare Poco HTTPS session copying the same body (the floor). Both keep their connection.
#include "RatioReporter.h"

#include "HttpClient.h"
#include "LocalHttpsServer.h"
#include "SSLContextInitializer.h"

#include <Poco/Net/HTTPRequest.h>
#include <Poco/Net/HTTPResponse.h>
#include <Poco/Net/HTTPSClientSession.h>
#include <Poco/Net/SSLManager.h>
#include <Poco/NullStream.h>
#include <Poco/StreamCopier.h>

#include <benchmark/benchmark.h>

#include <csignal>
#include <cstdio>
#include <memory>

namespace
{

// 67,108,864 bytes, which the server sends as 1024 blocks of 64 KiB.
constexpr int64_t kBodySize = 64ll * 1024 * 1024;

// Sets up the certificates and the server that both benchmarks download from. One instance is
// meant to exist, through Shared(), because the leaf certificate is static and stays tied to the
// first authority.
struct Fixture
{
    std::unique_ptr<TestHttps::LocalServer> server;
    std::string url;

    Fixture()
    {
        const TestHttps::Credentials authority = TestHttps::MakeAuthority("Bench Authority");
        // The server is given the address of this object, so it is static to remain valid after
        // the constructor returns.
        static const TestHttps::Credentials leaf = TestHttps::MakeLeaf(authority, "localhost", {"localhost"});
        Poco::Tarvel::AddTrustedAuthority(authority.certificatePem);
        server = std::make_unique<TestHttps::LocalServer>(
            &leaf, [](Poco::Net::HTTPServerRequest&, Poco::Net::HTTPServerResponse& response) {
                static const std::string block(64 * 1024, 'q');
                // The length goes into the headers, so it has to be set before send() writes them.
                // It also tells the client where the body ends while the connection stays open.
                response.setContentLength64(kBodySize);
                std::ostream& out = response.send();
                // Stops early if the stream fails, for instance when the client has gone. The
                // block size must divide kBodySize, or the last write would run past the announced
                // length.
                for (int64_t sent = 0; sent < kBodySize && out; sent += static_cast<int64_t>(block.size()))
                    out.write(block.data(), static_cast<std::streamsize>(block.size()));
            });
        url = server->BaseUrl() + "/payload.bin";
    }
};

// main calls this once before the benchmarks, which keeps making certificates and starting the
// server out of the timings.
Fixture& Shared()
{
    static Fixture fixture;
    return fixture;
}

void HttpClientRead(benchmark::State& state)
{
    Tarvel::UpdateManager::HttpClient client;
    Poco::NullOutputStream sink;
    for (auto _ : state)
    {
        client.SendRequest(Shared().url, {});
        // A result of zero or less from ReadChunk leaves the loop even if bytes are still
        // expected, so a broken transfer cannot spin here; the check of GetResult then tells it
        // from a complete one.
        while (client.HasBytesToRead())
            if (client.ReadChunk(sink) <= 0)
                break;
        if (client.GetResult() != Tarvel::UpdateManager::HttpClient::ResultComplete)
            state.SkipWithError("the download did not complete");
    }
    state.SetBytesProcessed(state.iterations() * kBodySize);
}

void PocoSessionCopy(benchmark::State& state)
{
    Poco::Net::HTTPSClientSession session("localhost", Shared().server->Port(),
                                          Poco::Net::SSLManager::instance().defaultClientContext());
    // Without keep-alive each iteration would also pay for a new connection and TLS handshake.
    session.setKeepAlive(true);
    Poco::NullOutputStream sink;
    for (auto _ : state)
    {
        Poco::Net::HTTPRequest request(Poco::Net::HTTPRequest::HTTP_GET, "/payload.bin",
                                       Poco::Net::HTTPMessage::HTTP_1_1);
        session.sendRequest(request);
        Poco::Net::HTTPResponse response;
        std::istream& body = session.receiveResponse(response);
        // The body has to be read to its end before the session can carry the next request, and
        // the returned count shows whether all of it came.
        if (Poco::StreamCopier::copyStream64(body, sink) != static_cast<Poco::UInt64>(kBodySize))
            state.SkipWithError("the copy did not complete");
    }
    state.SetBytesProcessed(state.iterations() * kBodySize);
}

} // namespace

int main(int argc, char** argv)
{
    // Writing to a socket whose peer has closed raises SIGPIPE, which would end the process;
    // ignored, it becomes an ordinary write error.
    std::signal(SIGPIPE, SIG_IGN);
    // Comes before Shared(), whose fixture adds its authority to the trusted ones.
    Poco::Tarvel::EnsureClientContext();
    Shared();
    // The fixed count becomes part of the reported name, so the "/iterations:8" in the lookups
    // below must change along with it.
    benchmark::RegisterBenchmark("update_client/64MiB_tls", HttpClientRead)
        ->Unit(benchmark::kMillisecond)
        ->Iterations(8);
    benchmark::RegisterBenchmark("poco_session/64MiB_tls", PocoSessionCopy)
        ->Unit(benchmark::kMillisecond)
        ->Iterations(8);

    benchmark::Initialize(&argc, argv);
    RatioReporter reporter;
    benchmark::RunSpecifiedBenchmarks(&reporter);
    benchmark::Shutdown();

    // Ratio > 1: the update client is slower than the bare session (goal: within 1.2).
    if (const auto ratio =
            reporter.Ratio("update_client/64MiB_tls/iterations:8", "poco_session/64MiB_tls/iterations:8"))
        std::printf("ratio update client / bare Poco HTTPS session, 64 MiB over TLS: %6.2f  (%.1f ms vs %.1f ms)\n",
                    *ratio, reporter.times.at("update_client/64MiB_tls/iterations:8"),
                    reporter.times.at("poco_session/64MiB_tls/iterations:8"));
    return 0;
}
