// A pack downloaded over HTTPS from a local server (strict TLS, an authority made at run time)
// by a test download hook, unpacked with its entry names checked, then installed.
#include "SoundStoreTestSupport.h"

#include "HttpClient.h"
#include "SSLContextInitializer.h"
#include "TestPki.h"
#include "ZipFile.h"
#include "rest/presetbrowser/playlists/PlaylistController.h"
#include "rest/soundstore/SoundStore.h"

#include <Poco/URI.h>

#include <csignal>
#include <sstream>

namespace SoundStoreTest
{
namespace
{

// Builds the archive on disk because ZipFile is written to a path here, then returns its bytes and
// removes the file. The map gives the entries in name order, whatever order the caller lists them
// in.
std::string PackArchive(const std::map<std::string, std::string>& entries)
{
    Tarvel::zip::ZipFile zip;
    for (const auto& [name, content] : entries)
    {
        std::istringstream in(content);
        EXPECT_TRUE(zip.AddFile(name, in));
    }
    // The process id keeps test processes that run side by side off each other's file. Calls
    // within one process share the name, which works because each call removes the file before it
    // returns.
    const fs::path file = fs::temp_directory_path() / ("store-pack-" + std::to_string(::getpid()) + ".zip");
    EXPECT_TRUE(zip.WriteToFile(file.string()));
    std::ifstream in(file, std::ios::binary);
    std::string bytes((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    fs::remove(file);
    return bytes;
}

// The hook a test product installs: fetch the pack's archive, then unpack it into the
// destination. A refused certificate or an unsafe entry name downloads nothing.
bool FetchAndUnpack(const std::string& url, const fs::path& scratch, const std::string& destination)
{
    Tarvel::UpdateManager::HttpClient client;
    client.SendRequest(url, {});
    std::ostringstream body;
    // ReadChunk appends to body, so the loop needs no statements of its own. A result of zero or
    // less ends it even while HasBytesToRead still says yes.
    while (client.HasBytesToRead() && client.ReadChunk(body) > 0)
    {
    }
    // Checked before the scratch file is written, so a transfer that did not complete leaves
    // nothing on disk.
    if (client.GetResult() != Tarvel::UpdateManager::HttpClient::ResultComplete)
        return false;
    // The unnamed stream is destroyed at the end of this statement, which flushes and closes the
    // file before the unpacking opens it.
    std::ofstream(scratch, std::ios::binary) << body.str();
    std::string first;
    std::string reason;
    return UnpackPlaylistArchive(scratch, destination, {}, first, reason);
}

// Serves one archive from memory at /packs/103.zip and answers 404 for other paths. Tests set
// manager.download to fetch from this server.
class StoreDownload : public StoreFixture
{
protected:
    void SetUp() override
    {
        StoreFixture::SetUp();
        // Writing to a connection the peer has closed would otherwise end the whole test process.
        // The setting is process-wide and TearDown does not undo it.
        std::signal(SIGPIPE, SIG_IGN);
        UpdateTest::Pki::Get();
        // Filled before the server is made, since the request handler reads it through this.
        archive = PackArchive({{"Presets/Zeta.json", R"({"version":"2"})"},
                               {"Presets/New Synth/Zeta/p1", "one"},
                               {"Shared/Zeta/s.txt", "shared"}});
        server = std::make_unique<TestHttps::LocalServer>(
            &UpdateTest::Pki::Get().localhost,
            [this](Poco::Net::HTTPServerRequest& request, Poco::Net::HTTPServerResponse& response) {
                if (Poco::URI(request.getURI()).getPath() == "/packs/103.zip")
                    TestHttps::ServeResource(request, response, archive);
                else
                {
                    response.setStatusAndReason(Poco::Net::HTTPResponse::HTTP_NOT_FOUND);
                    // A length of zero tells the client that no body follows.
                    response.setContentLength(0);
                    response.send();
                }
            });
        page = std::make_unique<SoundStore>("Store", *store);
        store->AttachStore(page.get());
        store->LoadPacks();
    }
    void TearDown() override
    {
        // The page was built on *store, so it goes before the base class tears down its own part.
        page.reset();
        server.reset();
        StoreFixture::TearDown();
    }

    // Declared before the server: members are destroyed in reverse order, so the TLS set-up
    // outlives it.
    Poco::Tarvel::SSLContextInitializer ssl;
    std::string archive;
    std::unique_ptr<TestHttps::LocalServer> server;
    std::unique_ptr<SoundStore> page;
};

TEST_F(StoreDownload, OverLocalHttpsThenInstall)
{
    manager.download = [this](int32_t id, const std::string& destination) {
        return FetchAndUnpack(server->BaseUrl() + "/packs/" + std::to_string(id) + ".zip", folder.Path() / "dl.zip",
                              destination);
    };
    // With nothing unpacked yet, this call only downloads. The recorded request is the id, a space
    // and then nothing; a request for samples alone would read "103 samples".
    store->InstallPack(103, "Zeta");
    EXPECT_EQ(manager.requests, std::vector<std::string>{"103 "});
    EXPECT_TRUE(store->IsPackExtracted("Zeta"));
    // The download's end: the status clears and the installation goes on.
    store->SetDownloadStatus(103, 0);
    // The same call again now finds the unpacked pack and installs it, which also reports the
    // event.
    store->InstallPack(103, "Zeta");
    EXPECT_TRUE(fs::exists(presetsRoot / "Zeta.json"));
    EXPECT_TRUE(fs::exists(presetsRoot / "New Synth" / "Zeta" / "p1"));
    EXPECT_TRUE(fs::exists(folder.Path() / "Shared" / "Zeta" / "s.txt"));
    EXPECT_EQ(manager.events, std::vector<std::string>{"Store/Install Pack/Zeta"});

    // Another host name than the certificate's: nothing is fetched.
    fs::remove_all(store->temporaryFolder / "Zeta");
    // The address reaches the same server, but its certificate is made out to localhost. The
    // earlier download was removed first, so an extracted pack below could only come from this
    // attempt.
    manager.download = [this](int32_t id, const std::string& destination) {
        return FetchAndUnpack(server->BaseUrl("127.0.0.1") + "/packs/" + std::to_string(id) + ".zip",
                              folder.Path() / "dl.zip", destination);
    };
    // Zero retries: the refused download ends at once with status 0 and no timer left to wait for.
    store->DownloadPack(103, "Zeta", 0);
    EXPECT_FALSE(store->IsPackExtracted("Zeta"));
    EXPECT_EQ(store->GetDownloadStatus(103), 0);
}

} // namespace
} // namespace SoundStoreTest
