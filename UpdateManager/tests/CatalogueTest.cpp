/*
 * Tests how UpdateManager asks the update service for its catalogue and what it makes of the
 * answers. ProcessProductInfo sends one request per product type, the local server records the raw
 * path and headers and answers by path, and the tests compare those records with the stored
 * descriptions and the log. Further tests cover what may go into a path or header, how installed
 * component hashes are found on disk, and how download addresses become file paths. The records
 * are filled on server threads, so tests read them under the fixture's mutex, which must be free
 * while a request runs.
 */
#include "UpdateManager.h"

#include "Resources.h"
#include "TestPki.h"
#include "UpdateTestSupport.h"

#include <Poco/Net/HTTPServerRequest.h>
#include <Poco/Net/HTTPServerResponse.h>
#include <Poco/Net/ServerSocket.h>
#include <Poco/URI.h>

#include <gtest/gtest.h>

#include <unistd.h>

#include <mutex>

namespace
{

using namespace Tarvel::UpdateManager;
using UpdateTest::Pki;
using UpdateTest::WriteFile;

ProductInfo Info(const std::string& sku, const std::string& type)
{
    // getResources is what puts a product into the request; a test that wants a product left out
    // clears it.
    ProductInfo info;
    info.sku = sku;
    info.type = type;
    info.localVersion = "1.0";
    info.getResources = true;
    return info;
}

// An update service on the local server: answers by request path.
class CatalogueTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        server = std::make_unique<TestHttps::LocalServer>(
            &Pki::Get().localhost,
            [this](Poco::Net::HTTPServerRequest& request, Poco::Net::HTTPServerResponse& response) {
                std::string body = "{}";
                {
                    std::lock_guard<std::mutex> lock(mutex);
                    // The address is stored as it came over the wire, before any decoding, so the
                    // tests can see the escapes themselves.
                    paths.push_back(request.getURI());
                    headers.push_back(request.get("X-Update", "<none>"));
                    // Counts requests where text from a sku or header value broke out into a
                    // header of its own.
                    if (request.has("X-Injected"))
                        ++injected;
                    const auto found = answers.find(request.getURI());
                    if (found != answers.end())
                        body = found->second;
                }
                response.setContentType("application/json");
                response.setContentLength(static_cast<std::streamsize>(body.size()));
                response.send() << body;
            });
        // Made after the server, whose address it needs. Building it sends nothing: the first test
        // finds exactly its own two requests in the records.
        manager = std::make_unique<UpdateManager>("", server->BaseUrl(), "linux",
                                                  std::map<std::string, std::string>{{"X-Update", "yes"}});
        // Release notes and downloads both go below the test's temporary folder, so one test's
        // files do not show up in another's state.
        manager->SetReleaseNotesFolder((folder / "notes").string());
        manager->SetDownloadFolder(folder / "downloads");
    }

    UpdateTest::LogCapture log;
    UpdateTest::TempFolder folder;
    std::unique_ptr<TestHttps::LocalServer> server;
    std::unique_ptr<UpdateManager> manager;
    std::mutex mutex;
    std::map<std::string, std::string> answers;
    std::vector<std::string> paths;
    std::vector<std::string> headers;
    int injected = 0; // requests that carried a header no one set
};

TEST_F(CatalogueTest, OneRequestPerTypeFillsTheDescriptions)
{
    // Filled without the lock, since no request is under way yet. The firmware answer is broken on
    // purpose: it must not spoil the soft products asked for in the same call.
    answers["/api/resources/firmware/F/linux/latest"] = "not json";
    // The key holds both skus joined by ';', the form in which one request asks for several
    // products. The entries mix good ones with one known by product_id alone, one nobody asked for
    // and one with no identity.
    answers["/api/resources/soft/A;B/linux/latest"] = R"({"resources": [
        {"product_id": "B", "name": "n", "permalink": "https://h/b.exe", "version": "9.0", "resources_site_link": "s"},
        {"product_sku": "A", "name": "Product A", "permalink": "https://h/dl/a.exe", "version": "2.0",
         "resources_site_link": "s", "checksum": "abc"},
        {"product_sku": "B", "name": "Product B", "permalink": "https://h/dl/b.exe", "version": "3.1",
         "resources_site_link": "s"},
        {"product_sku": "C", "product_id": 77, "name": "c", "permalink": "p", "version": "1.0", "resources_site_link": "s"},
        {"name": "neither sku nor id"}
    ]})";
    manager->ProcessProductInfo({Info("A", "soft"), Info("B", "soft"), Info("F", "firmware"), [] {
                                     ProductInfo quiet = Info("Q", "soft");
                                     // Q stays a known product but must not appear in the request,
                                     // which therefore ends at A;B.
                                     quiet.getResources = false;
                                     return quiet;
                                 }()});

    std::lock_guard<std::mutex> lock(mutex);
    // The requests go out by type, firmware before soft, although the firmware product was passed
    // third.
    EXPECT_EQ(paths, (std::vector<std::string>{"/api/resources/firmware/F/linux/latest",
                                               "/api/resources/soft/A;B/linux/latest"}));
    EXPECT_EQ(headers, (std::vector<std::string>{"yes", "yes"}));
    EXPECT_EQ(manager->GetProduct(ProductKey{"A", "soft"}).description.version, "2.0");
    EXPECT_EQ(manager->GetProduct(ProductKey{"A", "soft"}).description.checksum, "abc");
    // B ends with 3.1 from the entry that carries its sku, not with 9.0 from the earlier entry
    // that names it by product_id.
    EXPECT_EQ(manager->GetProduct(ProductKey{"B", "soft"}).description.version, "3.1");
    EXPECT_EQ(manager->GetProduct(ProductKey{"B", "soft"}).description.name, "Product B");
    // The products whose answer was unreadable, or who were not asked about, keep an empty version
    // and can still be looked up.
    EXPECT_TRUE(manager->GetProduct(ProductKey{"F", "firmware"}).description.version.empty());
    EXPECT_TRUE(manager->GetProduct(ProductKey{"Q", "soft"}).description.version.empty());
    EXPECT_TRUE(
        log.Contains(" Could not get product information for F: invalid response (no response or invalid json format"));
    EXPECT_TRUE(log.Contains(" Could not get product information for B: invalid description data"));
    EXPECT_TRUE(log.Contains("Server gave an unknown sku/product_id: \n[LOG] ## sku = C\n[LOG] ## product_id = 77"));
    // A product is found by sku and type together: A exists as soft, so asking for it as firmware
    // throws.
    EXPECT_THROW(manager->GetProduct(ProductKey{"A", "firmware"}), std::out_of_range);
}

TEST_F(CatalogueTest, NoPlatformAndOnlyHttps)
{
    // With no platform the segment is dropped entirely, giving "A;B/latest" rather than an empty
    // segment between two slashes.
    UpdateManager noPlatform("", server->BaseUrl(), "", {});
    noPlatform.ProcessProductInfo({Info("A", "soft"), Info("B", "soft")});
    {
        std::lock_guard<std::mutex> lock(mutex);
        EXPECT_EQ(paths, (std::vector<std::string>{"/api/resources/soft/A;B/latest"}));
    }

    const std::string plain = "http://" + server->BaseUrl().substr(8);
    UpdateManager insecure("", plain, "", {});
    insecure.ProcessProductInfo({Info("A", "soft")});
    std::lock_guard<std::mutex> lock(mutex);
    // The one path is still the request from the first half; the http manager added none.
    EXPECT_EQ(paths.size(), 1u);
    EXPECT_TRUE(log.Contains("is not an https address: the catalogue is not asked."));
}

TEST_F(CatalogueTest, AConnectionFailureStopsTheRemainingTypes)
{
    // Port 0 lets the system pick a free port. Closing the socket again leaves an address where a
    // connection is refused at once, without a timeout.
    Poco::Net::ServerSocket closed(Poco::Net::SocketAddress("127.0.0.1", 0));
    const std::string url = "https://127.0.0.1:" + std::to_string(closed.address().port());
    closed.close();
    UpdateManager unreachable("", url, "linux", {});
    unreachable.ProcessProductInfo({Info("A", "soft"), Info("F", "firmware")});
    // Two types were due, yet one error is logged: after the first failed connection the second
    // type is not tried.
    EXPECT_EQ(log.Count(" Could not connect to resources server."), 1u);
    EXPECT_EQ(log.Count("Error connecting to "), 1u);
}

// A sku stays one piece of the request's path, whatever it holds: the service reads it back
// from that segment, and it cannot move the request, add a query or split the list of ids.
TEST_F(CatalogueTest, ASkuStaysOnePieceOfThePath)
{
    // The dots are escaped where the whole sku is "..", since such a segment would mean the parent
    // folder; in "ql4.fw-2_x~" they stay. A ';' becomes %3B so that one sku is not read as two,
    // and a literal "%41" becomes "%2541" so that it does not decode to "A".
    const struct
    {
        std::string sku;
        std::string part; // how it reaches the server
    } skus[] = {
        {"../../../admin/x?debug=1#", "..%2F..%2F..%2Fadmin%2Fx%3Fdebug%3D1%23"},
        {"..", "%2E%2E"},
        {"A;B", "A%3BB"},
        {"a b\r\nX-Injected: 1", "a%20b%0D%0AX-Injected%3A%201"},
        {"ql4.fw-2_x~", "ql4.fw-2_x~"},
        {"b\xc3\xaata%41", "b%C3%AAta%2541"},
    };
    for (const auto& c : skus)
    {
        UpdateManager plain("", server->BaseUrl(), "linux", {});
        plain.ProcessProductInfo({Info(c.sku, "soft")});
        // Taken after the call, not before: the handler needs the same mutex to answer, and the
        // call waits for that answer.
        std::lock_guard<std::mutex> lock(mutex);
        ASSERT_FALSE(paths.empty()) << c.sku;
        // The fixed ends of the path are "/api/resources/soft/" with 20 characters and
        // "/linux/latest" with 13. Cutting both off below leaves the sku's segment.
        EXPECT_EQ(paths.back(), "/api/resources/soft/" + c.part + "/linux/latest") << c.sku;
        // The server reads the sku back from that one segment.
        const std::string segment = paths.back().substr(20, paths.back().size() - 20 - 13);
        std::string decoded;
        Poco::URI::decode(segment, decoded);
        EXPECT_EQ(decoded, c.sku);
    }
}

// A header value (or name) that would end its line, adding a header or a request, is never
// sent, and neither is its request; a tab or UTF-8 in a value goes as it is.
TEST_F(CatalogueTest, AHeaderThatWouldEndItsLineIsNotSent)
{
    const struct
    {
        // A std::string with an explicit length keeps what follows a zero byte: 4 for "beta", 1
        // for the zero and 13 for the rest make 18. A plain literal would end at "beta" and test
        // nothing.
        std::string value;
        bool sent;
    } values[] = {
        {"beta\r\nX-Injected: 1", false},
        {"beta\nX-Injected: 1", false},
        {"beta\rX-Injected: 1", false},
        {"beta\r\n\r\nGET /smuggled HTTP/1.1\r\nX-Injected: 1\r\n", false},
        {std::string("beta\0X-Injected: 1", 18), false},
        {"beta\x7f", false},
        {"beta\tchannel", true},
        {"b\xc3\xaata", true},
    };
    for (const auto& c : values)
    {
        {
            // The inner block frees the mutex before the request, which the handler could not
            // record otherwise.
            std::lock_guard<std::mutex> lock(mutex);
            paths.clear();
            headers.clear();
        }
        UpdateManager channel("", server->BaseUrl(), "linux", {{"X-Update", c.value}});
        channel.ProcessProductInfo({Info("A", "soft")});
        std::lock_guard<std::mutex> lock(mutex);
        if (c.sent)
        {
            EXPECT_EQ(paths, std::vector<std::string>{"/api/resources/soft/A/linux/latest"});
            EXPECT_EQ(headers, std::vector<std::string>{c.value});
        }
        else
        {
            EXPECT_TRUE(paths.empty()) << c.value;
            // The reason names the header but not its value, and is kept for the caller as well as
            // logged.
            EXPECT_EQ(channel.GetCatalogueFailure(),
                      "no request was sent: the header X-Update holds a character a header cannot carry");
        }
    }
    UpdateManager badName("", server->BaseUrl(), "linux", {{"X-Update: yes\r\nX-Injected", "1"}});
    badName.ProcessProductInfo({Info("A", "soft")});
    std::lock_guard<std::mutex> lock(mutex);
    // This counter is not cleared between the rows, so it covers every request of the test.
    EXPECT_EQ(injected, 0);
    EXPECT_TRUE(log.Contains("refused: the header X-Update holds a character a header cannot carry"));
}

TEST_F(CatalogueTest, InstalledComponentInformation)
{
    const std::filesystem::path prefs = folder / "prefs";
    // The hash is the second line of the file. The trailing "\r\n" must be stripped, or the
    // comparison with the catalogue's hash would fail.
    WriteFile(prefs / "Install" / "own.info", "first line\nhash-own\r\n");
    const std::filesystem::path shared = UpdateManager::SharedInstallFolder();
    EXPECT_EQ(shared, std::filesystem::path(Tarvel::Resources::GetInstance()->GetProgramDataFolder()) / "Tarvel" /
                          "Shared" / "Install");
    WriteFile(shared / "common.info", "x\nhash-common");
    // The same kind exists in both folders with different hashes, which shows which folder is
    // searched first: the product's own.
    WriteFile(shared / "own.info", "x\nhash-shared-copy");

    Product product;
    product.description.sku = "A";
    product.description.type = "soft";
    product.description.prefsPath = prefs.string();
    // All four descriptions carry the hash "hash-own", so just the first matches what is installed
    // and counts as up to date.
    for (const char* kind : {"own", "common", "missing", "../escape"})
        product.description.components.push_back(
            ComponentDescription{std::string(kind) + "-name", std::string("https://h/c/") + kind + ".bin", "md5",
                                 "hash-own", "1.0", kind, 10, std::string(64, 'a')});
    manager->LoadComponentInfo(product);
    const auto& components = product.installer.mComponents;
    ASSERT_EQ(components.size(), 4u);
    EXPECT_EQ(components[0].installedHash, "hash-own");
    EXPECT_FALSE(components[0].shared);
    EXPECT_EQ(components[0].state, StatusUpToDate);
    EXPECT_EQ(components[0].path, folder / "downloads" / "own.bin");
    EXPECT_EQ(components[0].sha256, std::string(64, 'a'));
    EXPECT_EQ(components[1].installedHash, "hash-common");
    EXPECT_TRUE(components[1].shared);
    EXPECT_EQ(components[2].installedHash, "");
    EXPECT_FALSE(components[2].shared);
    EXPECT_EQ(components[3].installedHash, ""); // a kind is a file name, never a path

    // Without a prefs path the working folder is never searched.
    const std::filesystem::path previous = std::filesystem::current_path();
    // This file would be found as "missing" if an empty prefs path turned into the relative path
    // "Install/missing.info".
    WriteFile(folder / "cwd" / "Install" / "missing.info", "x\nfrom-cwd");
    std::filesystem::current_path(folder / "cwd");
    product.description.prefsPath.clear();
    manager->LoadComponentInfo(product);
    // The working folder belongs to the whole process, so later tests would inherit it if it were
    // not put back.
    std::filesystem::current_path(previous);
    EXPECT_EQ(product.installer.mComponents[2].installedHash, "");
    // With the product's own folder out of the search, the shared copy is used. The hash at index
    // 0 changes, so a second load replaces the list instead of adding to it.
    EXPECT_EQ(product.installer.mComponents[0].installedHash, "hash-shared-copy");
    EXPECT_TRUE(product.installer.mComponents[0].shared);
}

TEST_F(CatalogueTest, DownloadFilePaths)
{
    EXPECT_EQ(manager->GetDownloadFilePath("https://h/a/setup.exe"), folder / "downloads" / "setup.exe");
    EXPECT_EQ(manager->GetDownloadFilePath("setup.exe"), folder / "downloads" / "setup.exe");
    // An address whose last piece is ".." or empty names no file. The empty path says so, where
    // joining it would give the download folder itself or its parent.
    EXPECT_EQ(manager->GetDownloadFilePath("https://h/.."), std::filesystem::path());
    EXPECT_EQ(manager->GetDownloadFilePath("https://h/dir/"), std::filesystem::path());
    EXPECT_EQ(manager->ResolveProductKey(ProductKey{"A", "soft"}), (ProductKey{"A", "soft"}));
}

} // namespace
