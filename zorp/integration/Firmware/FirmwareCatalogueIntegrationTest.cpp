// The firmware flow of the controller through its real update manager: the catalogue and the
// package come from a local HTTPS server, the package is flashed to a virtual QL4 only when
// its SHA-256 from the catalogue matches.
#include "FirmwareTestSupport.h"
#include "FirmwarePackageSupport.h"
#include "TestSupport.h"

#include <Poco/DigestEngine.h>
#include <Poco/MD5Engine.h>
#include <Poco/Net/HTTPServerRequest.h>
#include <Poco/Net/HTTPServerResponse.h>
#include <Poco/SHA2Engine.h>

#include <filesystem>
#include <fstream>
#include <mutex>
#include <sstream>

#include <gtest/gtest.h>
#include <qcsim_control.h>

#include "BaltaroLib/BTDevice.h"
#include "BaltaroLib/QL4Device.h"
#include "Controller/State/Quillet4StateController.h"
#include "LocalHttpsServer.h"
#include "Resources.h"
#include "SSLContextInitializer.h"
#include "UpdateModule/UpdateManagerAdapter.h"
#include "platform/DriverRegistry.h"

using namespace FirmwareTest;
using namespace std::chrono_literals;
using Tarvel::BaltaroLib::BTDevice;

namespace
{

// Drives the whole controller against a local HTTPS server and the simulated driver, so a request
// crosses the catalogue download, the checksum check and the flash. SetUp builds the folder tree,
// resets the simulator, reads the package into memory and starts the server, and only then writes
// the server's address into the configuration. DownloadLatest fills in the catalogue, starts the
// controller and asks for the firmware. The tests differ in the SHA-256 they hand to it, and pump
// messages until "Upgrade Status" tells the outcome. The catalogue text is shared with the
// server's handler and guarded by a mutex.
const std::string kSource = QC_DEFAULT_SOURCE_DIR;
constexpr const char* kFirmwareCatalogueIntegrationSerial = "QL4X240117";

// The serial has to agree with the constant above, by which the tests ask for the unit's revision.
// 0x0120 is the revision that a refused package must leave in place.
const char* const kScenario = R"({
    "reenumerate_delay_ms": 0,
    "dfu": {"init_ms": 10, "enter_ms": 20, "bytes_per_ms": 64, "leave_ms": 30},
    "devices": [{"model": "QL4", "serial": "QL4X240117", "revision": "0x0120"}]
})";

class Ql4Controller : public BaltaroController
{
public:
    // Shutdown is called here, while this class's overrides can still be reached: once this body
    // has ended, a virtual call would go to the base class.
    ~Ql4Controller() override { Shutdown(); }
    const std::set<uint16_t>& GetProductIdSet() const override { return QuilletProductIds(); }
    StateControllerPtr Make(const Tarvel::USB::UniqueDeviceIdentifier&, const std::weak_ptr<BTDevice>& dev,
                            ParameterSet& registry, Tarvel::Baltaro::IStateControllerHost& host) override
    {
        // A device that has already gone locks to null, and the cast of null is null, so a
        // vanished unit and a unit of another model both end without a state controller.
        if (!std::dynamic_pointer_cast<Tarvel::BaltaroLib::QL4Device>(dev.lock()))
            return nullptr;
        return std::make_shared<Tarvel::Quillet::QL4::Quillet4StateController>(&host, dev, &registry, false);
    }
    std::string Text(const std::string& name) { return parameters.GetParamByName(name).GetText(); }
    uint32_t Id(const std::string& name) { return parameters.GetParamByName(name).id; }
    bool Opened() { return session.Unit().StateController() && BTDevice::IsConnected(session.GetDeviceRef()); }
};

// The static is built once, on the first call, so the authority is added to the trusted ones a
// single time however many tests run. It must be trusted before a client connects, and the leaf
// names "localhost" because a client compares the host it asked for with the certificate. The
// reference stays valid until the program ends, so the server may keep its address.
const TestHttps::Credentials& LocalhostCertificate()
{
    static const TestHttps::Credentials leaf = [] {
        const TestHttps::Credentials authority = TestHttps::MakeAuthority("Firmware Test Authority");
        Poco::Tarvel::AddTrustedAuthority(authority.certificatePem);
        return TestHttps::MakeLeaf(authority, "localhost", {"localhost"});
    }();
    return leaf;
}

// The engine is taken by value because update and digest change it; callers pass a fresh one for
// each digest.
template <typename Engine>
std::string Digest(Engine engine, const std::string& data)
{
    engine.update(data);
    return Poco::DigestEngine::digestToHex(engine.digest());
}

class FirmwareThroughTheCatalogue : public ::testing::Test
{
protected:
    void SetUp() override
    {
        // The update manager of the update module, linked into this program (which has no
        // module beside it).
        Tarvel::Baltaro::SetUpdateManagerFactory(
            [](const std::string& scanner, const std::string& address, const std::string& affinity) {
                return std::make_unique<Tarvel::Baltaro::UpdateManagerAdapter>(scanner, address, affinity);
            });
        std::filesystem::create_directories(folder / "runtime");
        // The call replaces the mode by default, so the folder ends at 0700, the owner-only access
        // that the XDG base directory specification requires of a runtime directory.
        std::filesystem::permissions(folder / "runtime", std::filesystem::perms::owner_all);
        std::filesystem::create_directories(folder / "home");
        std::filesystem::copy(kSource + "/resources", folder / "resources", std::filesystem::copy_options::recursive);
        // The resources folder belongs to a process-wide singleton, so the old one is kept for
        // TearDown; otherwise later tests would look into this test's temporary folder.
        previousResources = Tarvel::Resources::GetInstance()->GetResourcesFolder();
        Tarvel::Resources::GetInstance()->SetResourcesFolder(folder / "resources/");
        ASSERT_EQ(qcsim_reset(kScenario), QCSIM_OK) << qcsim_last_error();

        // The package is read back in binary, so the size and the digests in the catalogue are
        // taken from the very bytes the server sends.
        std::ifstream in(FirmwarePackage::Write(folder / "package.ql4", "0xAF70", "1.3.5", 0x0135), std::ios::binary);
        std::ostringstream bytes;
        bytes << in.rdbuf();
        package = bytes.str();
        // The handler captures the fixture, so the server has to end before the package, the mutex
        // and the catalogue do.
        server = std::make_unique<TestHttps::LocalServer>(
            &LocalhostCertificate(),
            [this](Poco::Net::HTTPServerRequest& request, Poco::Net::HTTPServerResponse& response) {
                // Only the package has a path of its own; a request for anything else is answered
                // with the catalogue.
                if (request.getURI() == "/dl/ql4_1.3.5.ql4")
                {
                    TestHttps::ServeResource(request, response, package);
                    return;
                }
                std::string body;
                {
                    // The text is copied under the lock and sent after it is released, so a slow
                    // client cannot hold up the test's thread.
                    std::lock_guard<std::mutex> lock(mutex);
                    body = catalogue;
                }
                response.setContentLength(static_cast<std::streamsize>(body.size()));
                response.send() << body;
            });
        // Written last because the address is known only once the server exists, yet before any
        // controller starts and reads it.
        folder.Write("config/Tarvel/Quillet Console/update.json", R"({"server": ")" + server->BaseUrl() + R"("})");
    }

    void TearDown() override
    {
        // The controller goes first, as it still uses the server, the factory and the resources
        // folder; each of them is taken away only after it.
        controller.reset();
        server.reset();
        Tarvel::Baltaro::SetUpdateManagerFactory(nullptr);
        Tarvel::Resources::GetInstance()->SetResourcesFolder(previousResources);
        qcsim_clear_faults();
    }

    // Starts the controller against a catalogue naming the package with this SHA-256, and
    // asks for the latest firmware as the user's "Update" would.
    void DownloadLatest(const std::string& sha256)
    {
        {
            std::lock_guard<std::mutex> lock(mutex);
            // The MD5 and the size are right in both tests, so a refusal can come only from the
            // SHA-256. When that is empty the field is left out altogether, not sent as an empty
            // string.
            catalogue =
                R"({"resources": [{"product_sku": "QL4", "name": "QL4", "version": "1.3.5", "resources_site_link": "s",
                "permalink": ")" +
                server->BaseUrl() + R"(/dl/ql4_1.3.5.ql4", "checksum": ")" + Digest(Poco::MD5Engine(), package) +
                R"(", "size": )" + std::to_string(package.size()) +
                (sha256.empty() ? "" : R"(, "sha256": ")" + sha256 + "\"") + "}]}";
        }
        controller = std::make_unique<Ql4Controller>();
        controller->SetView(&view);
        controller->SetDialogFactory(dialogs.Factory());
        controller->Init(LaunchOptions{}, true, false);
        // Both conditions are needed before the request: an open unit to update, and a catalogue
        // that has been read, so that 1.3.5 is known as the latest version.
        ASSERT_TRUE(PumpUntil([&] { return controller->Opened() && controller->Text("Latest Firmware") == "1.3.5"; }))
            << "the catalogue was not read";
        controller->Router().SendParamToDevice(controller->Id("Download Latest Firmware"), 0.0f, "", false);
    }

    MessageThread messageThread;
    // Declared ahead of the environment entries, whose initialisers take their paths from it;
    // being destroyed in reverse order, they also end before it.
    ControllerTest::TempFolder folder;
    ScopedEnv home{"HOME", folder / "home"};
    ScopedEnv config{"XDG_CONFIG_HOME", folder / "config"};
    ScopedEnv runtime{"XDG_RUNTIME_DIR", folder / "runtime"};
    ScopedEnv driver{Tarvel::Platform::kDriverLibraryEnvironmentVariable, QC_TUSBAUDIO_SIM};
    FakeView view;
    DialogRecorder dialogs;
    std::string previousResources;
    std::string package;
    // Guards the catalogue alone; the package is complete before the server starts and does not
    // change afterwards.
    std::mutex mutex;
    std::string catalogue;
    std::unique_ptr<TestHttps::LocalServer> server;
    std::unique_ptr<Ql4Controller> controller;
};

} // namespace

TEST_F(FirmwareThroughTheCatalogue, APackageWhoseSha256MatchesIsFlashed)
{
    DownloadLatest(Digest(Poco::SHA2Engine(Poco::SHA2Engine::SHA_256), package));
    ASSERT_TRUE(PumpUntil([&] { return controller->Text("Upgrade Status") == "Success"; }, 60s))
        << controller->Text("Upgrade Status");
    // The unit reports its new revision once it is back.
    EXPECT_TRUE(
        PumpUntil([&] { return FirmwarePackage::Revision(kFirmwareCatalogueIntegrationSerial) == 0x0135; }, 30s))
        << FirmwarePackage::Revision(kFirmwareCatalogueIntegrationSerial);
    // The download keeps the last part of its link as its name and lands in Downloads under HOME,
    // which is why the fixture points HOME at its own folder.
    EXPECT_TRUE(std::filesystem::exists(std::filesystem::path(folder / "home") / "Downloads" / "ql4_1.3.5.ql4"));
}

TEST_F(FirmwareThroughTheCatalogue, APackageWithoutSha256IsRefused)
{
    DownloadLatest("");
    const std::string refusal = "Firmware package refused: the catalogue gives no checksum for it.";
    ASSERT_TRUE(PumpUntil([&] { return controller->Text("Upgrade Status") == refusal; }, 30s))
        << controller->Text("Upgrade Status");
    // Gives a flash started in spite of the refusal some time to show itself before the revision
    // is read.
    Pump(200ms);
    EXPECT_EQ(FirmwarePackage::Revision(kFirmwareCatalogueIntegrationSerial), 0x0120);
}
