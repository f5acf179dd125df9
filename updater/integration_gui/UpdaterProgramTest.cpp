// The updater program as the console starts it: a private copy run with the argument vector
// the console builds, against a local HTTPS update service whose authority only the test's
// SSL_CERT_FILE names, with an installer and a product that record how they were started.
// Its window is found by its title on the X server and probed by its pixels.
#include "AutoUpdater.h"
#include "LocalHttpsServer.h"
#include "SSLContextInitializer.h"
#include "WaitUntil.h"

#include <Poco/DigestEngine.h>
#include <Poco/Exception.h>
#include <Poco/MD5Engine.h>
#include <Poco/Net/HTTPServerRequest.h>
#include <Poco/Net/HTTPServerResponse.h>
#include <Poco/Net/ServerSocket.h>
#include <Poco/SHA2Engine.h>
#include <Poco/URI.h>

#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <clocale>
#include <condition_variable>
#include <csignal>
#include <cstring>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <functional>
#include <memory>
#include <mutex>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

#include <sys/stat.h>
#include <unistd.h>

#include "MallocChecks.h"
#include "ProgramChild.h"
#include "ProgramSession.h"
#include "ProgramStartSweep.h"
#include "ProgramXProxy.h"
// Last: Xlib's macros (None, Status, Bool) must not reach the headers above.
#include "ProgramXServer.h"

extern char** environ;

namespace
{

using namespace std::chrono_literals;
using ProgramSupport::Child;
using ProgramSupport::MallocChecks;
using ProgramSupport::XProxy;
using ProgramSupport::XServer;
using TestSupport::ReadText;
using TestSupport::WaitUntil;
namespace fs = std::filesystem;
namespace Lib = Tarvel::UpdateManager;
using Arguments = std::vector<std::string>;

constexpr const char* kSku = "qc";
constexpr const char* kInstallerName = "quillet-console-setup.run";

template <typename Engine>
std::string Digest(Engine engine, const std::string& data)
{
    engine.update(data);
    return Poco::DigestEngine::digestToHex(engine.digest());
}

void WriteFile(const fs::path& path, const std::string& content,
               fs::perms permissions = fs::perms::owner_read | fs::perms::owner_write)
{
    fs::create_directories(path.parent_path());
    std::ofstream(path, std::ios::binary) << content;
    fs::permissions(path, permissions);
}

// A script that writes each of its arguments, between brackets, one a line, into record.
std::string RecordingScript(const fs::path& record, const std::string& padding = std::string())
{
    return "#!/bin/sh\n{ for a in \"$@\"; do printf '[%s]\\n' \"$a\"; done; } > \"" + record.string() +
           ".tmp\"\nmv \"" + record.string() + ".tmp\" \"" + record.string() + "\"\nexit 0\n" + padding;
}

std::string Bracketed(const Arguments& arguments)
{
    std::string text;
    for (const auto& argument : arguments)
        text += "[" + argument + "]\n";
    return text;
}

// The updater as the console starts it: its standard output in output, its errors beside it
// (".err"), both started empty, with the default SIGPIPE action.
Child::Options UpdaterFiles(const fs::path& output, char* const* environment = nullptr)
{
    return Child::Options{.output = output.string(),
                          .errors = output.string() + ".err",
                          .truncate = true,
                          .environment = environment,
                          .defaultSigpipe = true};
}

// The updater's window; 0 while there is none.
Window AutoUpdateWindow(XServer& x)
{
    const std::vector<Window> found = x.FindWindows("Auto Update");
    return found.empty() ? 0 : found.front();
}

// Where the panel (500 x 120) lies in the window: below a one-pixel border and the 46-pixel
// title bar.
constexpr int kPanelX = 1;
constexpr int kPanelY = 1 + 46;
constexpr long kButton = 0x47464d;
constexpr long kButtonHovered = 0x7b7a7f;
constexpr long kWindowBackground = 0xf7f7f7;
constexpr long kBarBackground = 0xeeeeee;
constexpr long kBarFill = 0x00bcfa;

enum class Serve
{
    Normal,
    DropEveryBody,      // announces the rest of the file, sends half of it, hangs up
    HeadOnly,           // announces the file, sends none of it, hangs up
    Stall,              // sends half of the file, then nothing until released
    Pause,              // sends half of the file, waits until released, then the rest
    Endless,            // announces 10^12 bytes and sends until the client hangs up
    EndlessUnannounced, // announces no length (chunked) and sends until the client hangs up
};

class UpdaterProgramTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        root = ProgramSupport::MakePrivateFolder("updater-program");
        ASSERT_FALSE(root.empty());
        for (const char* folder : {"home/Downloads", "config", "data", "state", "run"})
            fs::create_directories(root / folder);
        fs::permissions(root / "run", fs::perms::owner_all);
        ProgramSupport::UseUserFolders(root, root / "home");
        ::setenv("XDG_RUNTIME_DIR", (root / "run").c_str(), 1);
        // A service that drips its head is cut after 2 s rather than 30.
        ::setenv("QC_HTTP_HEAD_LIMIT_MS", "2000", 1);

        // The program trusts the test's authority through SSL_CERT_FILE only; this process
        // (whose console check builds the argument vector) adds it in memory.
        static const TestHttps::Credentials authority = TestHttps::MakeAuthority("Updater Test Authority");
        static const TestHttps::Credentials leaf = [] {
            Poco::Tarvel::AddTrustedAuthority(authority.certificatePem);
            return TestHttps::MakeLeaf(authority, "localhost", {"localhost"});
        }();
        WriteFile(root / "authority.pem", authority.certificatePem);
        ::setenv("SSL_CERT_FILE", (root / "authority.pem").c_str(), 1);

        installer = RecordingScript(root / "installer.args", "# " + std::string(400000, 'x') + "\n");
        // The product lies in a folder whose name has a blank.
        product = root / "Program Folder" / "quillet-console";
        WriteFile(product, RecordingScript(root / "product.args"), fs::perms::owner_all);
        server = std::make_unique<TestHttps::LocalServer>(
            &leaf, [this](Poco::Net::HTTPServerRequest& request, Poco::Net::HTTPServerResponse& response) {
                Handle(request, response);
            });
        SetCatalogue(Digest(Poco::SHA2Engine(Poco::SHA2Engine::SHA_256), installer));
    }

    void TearDown() override
    {
        ReleaseStalls();
        server.reset();
        std::error_code ignored;
        fs::remove_all(root, ignored);
    }

    // sha256 empty: the catalogue gives none. unknown: the catalogue does not know the product.
    void SetCatalogue(const std::string& sha256, bool unknown = false)
    {
        std::string entry =
            R"({"resources": [{"product_sku": ")" + std::string(kSku) +
            R"(", "name": "Quillet Console", "version": "2.0.0", "resources_site_link": "s", "permalink": ")" +
            server->BaseUrl() + "/dl/" + installerName + R"(", "checksum": ")" + Digest(Poco::MD5Engine(), installer) +
            R"(", "size": )" + std::to_string(installer.size());
        if (!sha256.empty())
            entry += R"(, "sha256": ")" + sha256 + "\"";
        entry += "}]}";
        std::lock_guard<std::mutex> lock(mutex);
        catalogue = unknown ? std::string(R"({"resources": []})") : entry;
    }

    void Handle(Poco::Net::HTTPServerRequest& request, Poco::Net::HTTPServerResponse& response)
    {
        const std::string path = Poco::URI(request.getURI()).getPath();
        std::unique_lock<std::mutex> lock(mutex);
        targets.push_back(request.getURI());
        if (request.has("X-Injected"))
            ++injected;
        if (path == std::string("/api/resources/soft/") + kSku + "/linux/latest")
        {
            channels.push_back(request.get("X-Channel", "<none>"));
            if (catalogueAsked)
                catalogueAsked();
            const std::string body = catalogue;
            const int status = catalogueStatus;
            const bool drip = dripCatalogue;
            lock.unlock();
            if (drip)
                TestHttps::TrickleHead(request, 200ms, 600);
            response.setStatus(static_cast<Poco::Net::HTTPResponse::HTTPStatus>(status));
            response.setContentLength(static_cast<std::streamsize>(body.size()));
            response.send() << body;
            return;
        }
        if (path != "/dl/" + installerName)
        {
            lock.unlock();
            response.setStatusAndReason(Poco::Net::HTTPResponse::HTTP_NOT_FOUND);
            response.setContentLength(0);
            response.send();
            return;
        }
        ranges.push_back(request.get("Range", "<none>"));
        const Serve how = serve;
        lock.unlock();
        if (how == Serve::Normal)
        {
            TestHttps::ServeResource(request, response, installer);
            return;
        }
        if (how == Serve::HeadOnly)
        {
            response.setContentLength64(static_cast<Poco::Int64>(installer.size()));
            response.send().flush();
            throw Poco::IOException("dropped on purpose");
        }
        if (how == Serve::Stall)
        {
            response.setContentLength64(static_cast<Poco::Int64>(installer.size()));
            std::ostream& out = response.send();
            out.write(installer.data(), static_cast<std::streamsize>(installer.size() / 2));
            out.flush();
            std::unique_lock<std::mutex> waiting(mutex);
            released.wait_for(waiting, 120s, [this] { return stallsReleased; });
            throw Poco::IOException("released");
        }
        if (how == Serve::Pause)
        {
            response.setContentLength64(static_cast<Poco::Int64>(installer.size()));
            std::ostream& out = response.send();
            const size_t half = installer.size() / 2;
            out.write(installer.data(), static_cast<std::streamsize>(half));
            out.flush();
            {
                std::unique_lock<std::mutex> waiting(mutex);
                released.wait_for(waiting, 120s, [this] { return stallsReleased; });
            }
            out.write(installer.data() + half, static_cast<std::streamsize>(installer.size() - half));
            out.flush();
            return;
        }
        if (how == Serve::Endless || how == Serve::EndlessUnannounced)
        {
            if (how == Serve::Endless)
                response.setContentLength64(1000000000000LL);
            else
                response.setChunkedTransferEncoding(true);
            std::ostream& out = response.send();
            const std::string chunk(65536, 'x');
            while (out.write(chunk.data(), static_cast<std::streamsize>(chunk.size())) && out.flush())
            {
            }
            throw Poco::IOException("the client hung up");
        }
        size_t start = 0;
        const std::string range = request.get("Range", "");
        if (range.rfind("bytes=", 0) == 0)
        {
            start = std::stoul(range.substr(6));
            response.setStatusAndReason(Poco::Net::HTTPResponse::HTTP_PARTIAL_CONTENT);
            response.set("Content-Range", "bytes " + std::to_string(start) + "-" +
                                              std::to_string(installer.size() - 1) + "/" +
                                              std::to_string(installer.size()));
        }
        response.setContentLength64(static_cast<Poco::Int64>(installer.size() - start));
        std::ostream& out = response.send();
        out.write(installer.data() + start, static_cast<std::streamsize>((installer.size() - start) / 2));
        out.flush();
        throw Poco::IOException("dropped on purpose");
    }

    // The argument vector the console's software update starts the updater with, for a
    // private copy of the program, and that copy's folder.
    Arguments ConsoleHandOver(fs::path& copyFolder, const std::string& affinity = std::string())
    {
        Lib::AutoUpdater check("Quillet Console", kSku, product.parent_path().string(), "1.0", server->BaseUrl(),
                               affinity, "");
        EXPECT_TRUE(check.IsUpdateAvailable());
        std::string folder;
        EXPECT_TRUE(check.FindUpdaterTool(QC_UPDATER_PROGRAM, QC_UPDATER_PROGRAM, folder));
        copyFolder = folder;
        return check.UpdaterArguments((copyFolder / Lib::AutoUpdater::kUpdaterName).string(), product.string(),
                                      relaunch);
    }

    void ReleaseStalls()
    {
        {
            std::lock_guard<std::mutex> lock(mutex);
            stallsReleased = true;
        }
        released.notify_all();
    }

    std::vector<std::string> Ranges()
    {
        std::lock_guard<std::mutex> lock(mutex);
        return ranges;
    }

    fs::path root;
    fs::path product;
    std::string installer;
    std::unique_ptr<TestHttps::LocalServer> server;
    std::mutex mutex;
    std::string catalogue;
    Serve serve = Serve::Normal;
    std::string installerName = kInstallerName; // the download's name in the catalogue
    std::condition_variable released;
    bool stallsReleased = false;
    std::vector<std::string> ranges;
    std::vector<std::string> channels; // the X-Channel header of each catalogue request
    std::vector<std::string> targets;  // the request target of every request, as sent
    int injected = 0;                  // requests that carried a header no one set
    int catalogueStatus = 200;
    bool dripCatalogue = false;           // the catalogue's head comes a byte at a time, never whole
    std::function<void()> catalogueAsked; // run as the catalogue is asked for, before the answer
    // What the console would give after "--": blanks, an empty word and quotes included.
    const Arguments relaunch{"--serial", "QL4X 240117", "", "\"quoted\"", "--server"};
    fs::path Download() const { return root / "home/Downloads" / installerName; }
    fs::path Output() const { return root / "updater.out"; }

    // Runs the updater to its end: it exits with 0 and starts the product again.
    void RunUntilTheProductStarts(const Arguments& arguments)
    {
        XServer x;
        ASSERT_TRUE(x.Open());
        Child updater(arguments, UpdaterFiles(Output()));
        ASSERT_TRUE(updater.Started());
        EXPECT_EQ(updater.ExitCode(60s), 0) << ReadText(Output());
        ASSERT_TRUE(WaitUntil([&] { return fs::exists(root / "product.args"); }, 20s)) << ReadText(Output());
    }

    // The product was started again told not to update, and no installer ran.
    void ExpectTheProductToldNotToUpdate()
    {
        Arguments expected = relaunch;
        expected.emplace_back("--disable-auto-update");
        EXPECT_EQ(ReadText((root / "product.args").string()), Bracketed(expected));
        EXPECT_FALSE(fs::exists(root / "installer.args"));
    }

    // The console's hand-over to a private copy, its sku and affinity replaced by these
    // (the console's own check, with the plain values, is forgotten).
    Arguments HostileHandOver(fs::path& copyFolder, const std::string& sku, const std::string& affinity)
    {
        const Arguments given = ConsoleHandOver(copyFolder);
        Arguments arguments{given.front(), "--product-sku", sku, "--server", server->BaseUrl()};
        if (!affinity.empty())
            arguments.insert(arguments.end(), {"--affinity", affinity});
        arguments.insert(arguments.end(), std::find(given.begin(), given.end(), "--"), given.end());
        ForgetTheRun();
        return arguments;
    }

    void ForgetTheRun()
    {
        std::error_code ignored;
        fs::remove(root / "product.args", ignored);
        std::lock_guard<std::mutex> lock(mutex);
        catalogueAsked = nullptr;
        targets.clear();
        ranges.clear();
        channels.clear();
        injected = 0;
    }
};

TEST_F(UpdaterProgramTest, InstallsSilentlyAndStartsTheProductWithExactlyItsArguments)
{
    fs::path copyFolder;
    Arguments arguments = ConsoleHandOver(copyFolder, "beta");
    ASSERT_EQ(arguments.front(), (copyFolder / "quillet-updater").string());
    // No server on the command line: the user's settings give it, and the affinity's header.
    const auto serverOption = std::find(arguments.begin(), arguments.end(), "--server");
    ASSERT_NE(serverOption, arguments.end());
    *std::next(serverOption) = "";
    WriteFile(root / "config/Tarvel/Quillet Console/update.json",
              R"({"server": ")" + server->BaseUrl() + R"(", "headerName": "X-Channel"})");

    RunUntilTheProductStarts(arguments);
    if (HasFatalFailure())
        return;

    EXPECT_EQ(ReadText((root / "installer.args").string()), Bracketed({"/VERYSILENT", "/NORESTART"}));
    EXPECT_EQ(ReadText((root / "product.args").string()), Bracketed(relaunch));
    EXPECT_EQ(ReadText(Output().string()), "") << "a done update says nothing";
    EXPECT_FALSE(fs::exists(Download()));
    EXPECT_FALSE(fs::exists(Download().string() + ".confirm"));
    EXPECT_FALSE(fs::exists(copyFolder)); // the private copy is gone
    EXPECT_EQ(Ranges(), std::vector<std::string>{"<none>"});
    std::lock_guard<std::mutex> lock(mutex);
    ASSERT_GE(channels.size(), 2u);
    EXPECT_EQ(channels.front(), "<none>"); // the console's own check, without a header name
    EXPECT_EQ(channels.back(), "beta");
}

// "Install failed.": both buttons up, the bar gone from between them. The window is looked up
// afresh each time: JUCE replaces it by a new X window when it stops being always on top.
bool InstallFailedShown(XServer& x)
{
    const Window window = AutoUpdateWindow(x);
    return window != 0 &&
           x.CountPixels(window, kPanelX + 75, kPanelY + 70, 100, 20, {kButton, kButtonHovered}) > 1000 &&
           x.CountPixels(window, kPanelX + 325, kPanelY + 70, 100, 20, {kButton, kButtonHovered}) > 1000 &&
           x.CountPixels(window, kPanelX + 200, kPanelY + 60, 100, 30, {kWindowBackground}) == 3000 &&
           x.CountPixels(window, kPanelX + 30, kPanelY + 60, 440, 30, {kBarBackground, kBarFill}) == 0;
}

// An installer that fails, silently and again shown: "Install failed." with both buttons.
TEST_F(UpdaterProgramTest, AFailingInstallerLeavesTheWindowOfferingBothButtons)
{
    installer = "#!/bin/sh\necho run >> \"" + (root / "installer.runs").string() + "\"\nexit 1\n";
    SetCatalogue(Digest(Poco::SHA2Engine(Poco::SHA2Engine::SHA_256), installer));
    fs::path copyFolder;
    const Arguments arguments = ConsoleHandOver(copyFolder);
    const auto runs = [&] { return ReadText((root / "installer.runs").string()); };

    XServer x;
    ASSERT_TRUE(x.Open());
    Child updater(arguments, UpdaterFiles(Output()));
    ASSERT_TRUE(updater.Started());
    ASSERT_TRUE(WaitUntil([&] { return InstallFailedShown(x); }, 30s)) << ReadText(Output());
    EXPECT_EQ(runs(), "run\nrun\n"); // silent, then shown

    // "Launch Installer" runs it once more; it fails again and the buttons stay.
    x.Click(AutoUpdateWindow(x), kPanelX + 125, kPanelY + 80);
    ASSERT_TRUE(WaitUntil([&] { return runs() == "run\nrun\nrun\n"; }, 20s)) << runs();
    EXPECT_TRUE(WaitUntil([&] { return InstallFailedShown(x); }, 10s));

    // "Quit": the program ends and the product starts again, told not to update.
    x.Click(AutoUpdateWindow(x), kPanelX + 375, kPanelY + 80);
    EXPECT_EQ(updater.ExitCode(20s), 0) << ReadText(Output());
    ASSERT_TRUE(WaitUntil([&] { return fs::exists(root / "product.args"); }, 20s)) << ReadText(Output());
    ExpectTheProductToldNotToUpdate();
    EXPECT_FALSE(fs::exists(copyFolder));
    EXPECT_TRUE(fs::is_empty(root / "home/Downloads"));
}

// A refusal shown without a download: Quit alone, where the bar and "Launch Installer" would be.
bool RefusalShown(XServer& x)
{
    const Window window = AutoUpdateWindow(x);
    return window != 0 &&
           x.CountPixels(window, kPanelX + 325, kPanelY + 70, 100, 20, {kButton, kButtonHovered}) > 1000 &&
           x.CountPixels(window, kPanelX + 75, kPanelY + 60, 100, 30, {kWindowBackground}) == 3000 &&
           x.CountPixels(window, kPanelX + 30, kPanelY + 60, 440, 30, {kBarBackground, kBarFill}) == 0;
}

// Nothing the catalogue names runs without its SHA-256: with none given nothing is downloaded,
// the window says so and offers Quit alone.
TEST_F(UpdaterProgramTest, ACatalogueWithoutSha256DownloadsNothingAndOffersQuit)
{
    SetCatalogue(std::string());
    fs::path copyFolder;
    const Arguments arguments = ConsoleHandOver(copyFolder);

    XServer x;
    ASSERT_TRUE(x.Open());
    Child updater(arguments, UpdaterFiles(Output()));
    ASSERT_TRUE(updater.Started());
    ASSERT_TRUE(WaitUntil([&] { return RefusalShown(x); }, 30s)) << ReadText(Output());
    // A failure, said on standard error as every other.
    const std::string errors = ReadText(Output().string() + ".err");
    EXPECT_NE(errors.find("Error: the update service gives no SHA-256 for the installer of qc"), std::string::npos)
        << errors;
    EXPECT_TRUE(Ranges().empty()) << "nothing is downloaded";

    x.Click(AutoUpdateWindow(x), kPanelX + 375, kPanelY + 80);
    EXPECT_EQ(updater.ExitCode(20s), 0) << ReadText(Output());
    ASSERT_TRUE(WaitUntil([&] { return fs::exists(root / "product.args"); }, 20s)) << ReadText(Output());
    ExpectTheProductToldNotToUpdate();
    EXPECT_FALSE(fs::exists(copyFolder));
    EXPECT_TRUE(fs::is_empty(root / "home/Downloads"));
}

TEST_F(UpdaterProgramTest, TheTitleBarsCrossTurnsGreyUnderThePointerAndEndsAsQuitDoes)
{
    SetCatalogue(std::string());
    fs::path copyFolder;
    const Arguments arguments = ConsoleHandOver(copyFolder);

    XServer x;
    ASSERT_TRUE(x.Open());
    Child updater(arguments, UpdaterFiles(Output()));
    ASSERT_TRUE(updater.Started());
    ASSERT_TRUE(WaitUntil([&] { return RefusalShown(x); }, 30s)) << ReadText(Output());
    const Window window = AutoUpdateWindow(x);

    // The close button: 41 pixels wide, a quarter of that from the title bar's right end.
    constexpr int kCloseX = 1 + 500 - 41 - 10;
    constexpr long kBlack = 0x000000;
    constexpr long kGrey = 0x5f5f5f;
    EXPECT_GT(x.CountPixels(window, kCloseX, 1, 41, 46, {kBlack}), 20);
    x.Hover(window, kCloseX + 20, 1 + 23);
    EXPECT_TRUE(WaitUntil([&] { return x.CountPixels(window, kCloseX, 1, 41, 46, {kGrey}) > 20; }, 5s));
    EXPECT_EQ(x.CountPixels(window, kCloseX, 1, 41, 46, {kBlack}), 0);

    x.Click(window, kCloseX + 20, 1 + 23);
    EXPECT_EQ(updater.ExitCode(20s), 0) << ReadText(Output());
    ASSERT_TRUE(WaitUntil([&] { return fs::exists(root / "product.args"); }, 20s)) << ReadText(Output());
    ExpectTheProductToldNotToUpdate();
    EXPECT_FALSE(fs::exists(copyFolder));
}

TEST_F(UpdaterProgramTest, AWrongChecksumRunsNothingAndTheProductStartsToldNotToUpdate)
{
    SetCatalogue(std::string(64, 'a'));
    fs::path copyFolder;
    const Arguments arguments = ConsoleHandOver(copyFolder);

    RunUntilTheProductStarts(arguments);
    if (HasFatalFailure())
        return;
    ExpectTheProductToldNotToUpdate();
    EXPECT_FALSE(fs::exists(Download())); // the refused file is not kept
    EXPECT_NE(ReadText(Output().string() + ".err")
                  .find("Error: the update of " + std::string(kSku) +
                        " failed: the download's SHA-256 is not the one the update service gives; the product starts "
                        "again without updating.\n"),
              std::string::npos)
        << ReadText(Output().string() + ".err");
}

// A download whose body does not end is refused when its announced length is past the
// catalogue's size, and cut as it grows past that size when no length is announced: the part
// is removed, the refusal said, and the product starts again told not to update.
TEST_F(UpdaterProgramTest, AnEndlessDownloadIsCutRemovedAndSaid)
{
    const struct
    {
        Serve how;
        std::string said;
    } cases[] = {
        {Serve::Endless, "the download was refused: the service announced 1000000000000 bytes for a file of " +
                             std::to_string(installer.size())},
        {Serve::EndlessUnannounced, "the download was cut: it grew past " + std::to_string(installer.size()) +
                                        " bytes, the size the update service gives"},
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE(c.said);
        {
            std::lock_guard<std::mutex> lock(mutex);
            serve = c.how;
        }
        fs::path copyFolder;
        const Arguments arguments = ConsoleHandOver(copyFolder);
        ForgetTheRun();
        RunUntilTheProductStarts(arguments);
        if (HasFatalFailure())
            return;
        ExpectTheProductToldNotToUpdate();
        EXPECT_FALSE(fs::exists(Download()));
        const std::string errors = ReadText(Output().string() + ".err");
        EXPECT_NE(errors.find("Error: the update of " + std::string(kSku) + " failed: " + c.said +
                              "; the product starts again without updating.\n"),
                  std::string::npos)
            << errors;
    }
}

// A catalogue's size past what any file can have (2^64 - 1) is no file of unknown size: the
// download is refused before its first byte, saying so, and nothing installs.
TEST_F(UpdaterProgramTest, ACatalogueSizePastAnyDiskIsRefusedBeforeTheFirstByte)
{
    SetCatalogue(Digest(Poco::SHA2Engine(Poco::SHA2Engine::SHA_256), installer));
    {
        std::lock_guard<std::mutex> lock(mutex);
        const std::string given = R"("size": )" + std::to_string(installer.size());
        catalogue.replace(catalogue.find(given), given.size(), R"("size": 18446744073709551615)");
    }
    fs::path copyFolder;
    const Arguments arguments = ConsoleHandOver(copyFolder);
    ForgetTheRun();
    RunUntilTheProductStarts(arguments);
    if (HasFatalFailure())
        return;
    ExpectTheProductToldNotToUpdate();
    EXPECT_FALSE(fs::exists(Download()));
    const std::string errors = ReadText(Output().string() + ".err");
    EXPECT_NE(errors.find("Error: the update of " + std::string(kSku) +
                          " failed: the download was refused: the update service gives it a size past what a "
                          "file can have"),
              std::string::npos)
        << errors;
}

// Without a display the updater says so and asks nothing of the service, and the product
// starts again told not to update.
TEST_F(UpdaterProgramTest, WithoutADisplayTheUpdaterSaysSoAndStartsTheProduct)
{
    std::vector<std::string> variables;
    for (char** variable = environ; *variable != nullptr; ++variable)
        if (std::string(*variable).rfind("DISPLAY=", 0) != 0)
            variables.emplace_back(*variable);
    std::vector<char*> environment;
    for (std::string& variable : variables)
        environment.push_back(variable.data());
    environment.push_back(nullptr);
    fs::path copyFolder;
    const Arguments arguments = ConsoleHandOver(copyFolder);
    ForgetTheRun();

    Child updater(arguments, UpdaterFiles(Output(), environment.data()));
    ASSERT_TRUE(updater.Started());
    EXPECT_EQ(updater.ExitCode(60s), 0) << ReadText(Output().string() + ".err");
    ASSERT_TRUE(WaitUntil([&] { return fs::exists(root / "product.args"); }, 20s)) << ReadText(Output());
    ExpectTheProductToldNotToUpdate();
    EXPECT_EQ(ProgramSupport::WithoutJuceBanner(ReadText(Output().string() + ".err")),
              "Error: no X display is reachable: DISPLAY is not set: the product starts again without updating.\n");
    EXPECT_FALSE(fs::exists(Download()));
    std::lock_guard<std::mutex> lock(mutex);
    EXPECT_TRUE(targets.empty()) << "the service was asked";
}

TEST_F(UpdaterProgramTest, ABrokenDownloadIsResumedFiveTimesThenTheProductStartsToldNotToUpdate)
{
    {
        std::lock_guard<std::mutex> lock(mutex);
        serve = Serve::DropEveryBody;
    }
    fs::path copyFolder;
    const Arguments arguments = ConsoleHandOver(copyFolder);

    RunUntilTheProductStarts(arguments);
    if (HasFatalFailure())
        return;
    ExpectTheProductToldNotToUpdate();
    const std::vector<std::string> requests = Ranges();
    ASSERT_EQ(requests.size(), 6u); // the first download and five resumptions
    EXPECT_EQ(requests.front(), "<none>");
    // Each resumption asks for the rest from where the part it holds ends (less the overlap it
    // reads again), never from byte 0: a download started again is no resumption.
    for (size_t i = 1; i < requests.size(); ++i)
    {
        ASSERT_EQ(requests[i].rfind("bytes=", 0), 0u) << requests[i];
        EXPECT_GT(std::stoll(requests[i].substr(6)), 0) << requests[i];
    }
    EXPECT_FALSE(fs::exists(Download())); // the next run starts afresh: the part is of no use
}

TEST_F(UpdaterProgramTest, ADownloadWithoutABodyLeavesNoEmptyInstallerInDownloads)
{
    {
        std::lock_guard<std::mutex> lock(mutex);
        serve = Serve::HeadOnly;
    }
    fs::path copyFolder;
    const Arguments arguments = ConsoleHandOver(copyFolder);

    RunUntilTheProductStarts(arguments);
    if (HasFatalFailure())
        return;
    ExpectTheProductToldNotToUpdate();
    EXPECT_EQ(Ranges().size(), 6u) << ReadText(Output());
    EXPECT_TRUE(fs::is_empty(root / "home/Downloads"));
}

// The first Xvfb display number a "-displayfd 1" log names; empty while there is none.
std::string DisplayNumber(const std::string& log)
{
    std::string line;
    for (const char c : log)
    {
        if (c != '\n')
        {
            line += c;
            continue;
        }
        if (!line.empty() && line.find_first_not_of("0123456789") == std::string::npos)
            return line;
        line.clear();
    }
    return std::string();
}

// A run that ends while its download is half done leaves nothing in Downloads: a partial file
// there would be taken for the installer. It ends by the title bar's close button, or with its
// display gone: the server ending under the shown window, or the connection lost as the window
// is being made, before the program's start is over and while the download runs.
TEST_F(UpdaterProgramTest, ARunEndedMidDownloadLeavesNoPartOfTheInstallerInDownloads)
{
    {
        std::lock_guard<std::mutex> lock(mutex);
        serve = Serve::Stall;
    }
    // Part of what the server sent is on disk (the rest may wait in the file's buffer).
    const auto partDownloaded = [&] {
        std::error_code error;
        const auto size = fs::file_size(Download(), error);
        return !error && size > 0 && size < installer.size();
    };
    enum class End
    {
        CloseButton,
        ServerEnds,
        LostAsTheWindowIsMade,
    };
    const struct
    {
        End how;
        const char* name;
    } ends[] = {
        {End::CloseButton, "the close button"},
        {End::ServerEnds, "the display goes away"},
        {End::LostAsTheWindowIsMade, "the display is lost as the window is made"},
    };
    for (const auto& end : ends)
    {
        SCOPED_TRACE(end.name);
        ForgetTheRun();
        fs::path copyFolder;
        const Arguments arguments = ConsoleHandOver(copyFolder);
        std::unique_ptr<Child> display;
        const std::string previousDisplay = std::getenv("DISPLAY") != nullptr ? std::getenv("DISPLAY") : "";
        struct RestoreDisplay
        {
            std::string value;
            ~RestoreDisplay() { setenv("DISPLAY", value.c_str(), 1); }
        } restore{previousDisplay};
        if (end.how == End::ServerEnds)
        {
            display = std::make_unique<Child>(
                Arguments{"/usr/bin/Xvfb", "-displayfd", "1", "-screen", "0", "1024x768x24", "-nolisten", "tcp"},
                (root / "xvfb.log").string());
            ASSERT_TRUE(display->Started());
            std::string number;
            ASSERT_TRUE(WaitUntil(
                [&] { return !(number = DisplayNumber(ReadText((root / "xvfb.log").string()))).empty(); }, 20s))
                << ReadText((root / "xvfb.log").string());
            setenv("DISPLAY", (":" + number).c_str(), 1);
        }
        // This process's own connection, to the server itself, goes before the server does.
        auto x = std::make_unique<XServer>();
        ASSERT_TRUE(x->Open());
        std::unique_ptr<XProxy> proxy;
        if (end.how == End::LostAsTheWindowIsMade)
        {
            proxy = std::make_unique<XProxy>();
            ASSERT_TRUE(proxy->Open());
            // The catalogue is asked for once the window object is made, and the window is
            // made again as it shows, after the download has started.
            std::lock_guard<std::mutex> lock(mutex);
            catalogueAsked = [held = proxy.get()] { held->HoldAtNextShownWindow(); };
            setenv("DISPLAY", proxy->Name().c_str(), 1);
        }
        Child updater(arguments, UpdaterFiles(Output()));
        ASSERT_TRUE(updater.Started());
        if (proxy)
        {
            // The updater waits on the server inside the making of its window, its start not
            // over, while the download goes on.
            ASSERT_TRUE(WaitUntil([&] { return proxy->Holding() && partDownloaded(); }, 30s))
                << (proxy->Holding() ? "" : "no window was made after the catalogue was asked for\n")
                << updater.Report() << ReadText(Output());
            proxy->Cut();
        }
        else
            ASSERT_TRUE(WaitUntil([&] { return AutoUpdateWindow(*x) != 0 && partDownloaded(); }, 30s))
                << ReadText(Output());
        if (end.how == End::CloseButton)
        {
            constexpr int kCloseX = 1 + 500 - 41 - 10;
            x->Click(AutoUpdateWindow(*x), kCloseX + 20, 1 + 23);
            EXPECT_EQ(updater.ExitCode(60s), 0) << ReadText(Output());
            ASSERT_TRUE(WaitUntil([&] { return fs::exists(root / "product.args"); }, 20s)) << ReadText(Output());
            ExpectTheProductToldNotToUpdate();
        }
        else
        {
            x.reset();
            display.reset(); // the X server ends
            EXPECT_EQ(updater.ExitCode(60s), 1) << ReadText(Output());
            EXPECT_NE(ReadText(Output().string() + ".err").find("the connection to the X display was lost"),
                      std::string::npos)
                << ReadText(Output().string() + ".err");
        }
        EXPECT_TRUE(fs::is_empty(root / "home/Downloads"));
        EXPECT_FALSE(fs::exists(copyFolder));
    }
}

// Every way an update cannot even start ends with the product started again, told not to
// update, before any window shows: the user is never left with nothing running.
TEST_F(UpdaterProgramTest, AnUpdateThatCannotStartStartsTheProductToldNotToUpdate)
{
    Poco::Net::ServerSocket closed(Poco::Net::SocketAddress("127.0.0.1", 0));
    const std::string unreachable = "https://localhost:" + std::to_string(closed.address().port());
    const std::string http = "http://127.0.0.1:" + std::to_string(closed.address().port());
    closed.close();
    const std::string sha256 = Digest(Poco::SHA2Engine(Poco::SHA2Engine::SHA_256), installer);
    const auto noUpdate = [&](const std::string& address, const std::string& cause) {
        return "Error: the update service at " + address + " gave no update of " + kSku + " (" + cause +
               "): the product starts again without updating.\n";
    };
    const struct
    {
        const char* label;
        std::function<void()> fail;
        std::string server; // empty: the test's; "none": no --server, and none in update.json
        std::string said;   // on standard error, each with its own cause
    } cases[] = {
        {"the service does not know the product", [&] { SetCatalogue(sha256, true); }, "",
         noUpdate(server->BaseUrl(), "it does not know the product")},
        {"the catalogue answers 500",
         [&] {
             std::lock_guard<std::mutex> lock(mutex);
             catalogueStatus = 500;
         },
         "", noUpdate(server->BaseUrl(), "it answered HTTP 500")},
        {"the catalogue is no JSON",
         [&] {
             std::lock_guard<std::mutex> lock(mutex);
             catalogue = "not json";
         },
         "", noUpdate(server->BaseUrl(), "its answer is not a catalogue")},
        {"the catalogue nests 100,000 deep",
         [&] {
             std::lock_guard<std::mutex> lock(mutex);
             catalogue = "{\"resources\":" + std::string(100000, '[');
         },
         "", noUpdate(server->BaseUrl(), "its answer is not a catalogue")},
        {"the catalogue's head drips a byte at a time",
         [&] {
             std::lock_guard<std::mutex> lock(mutex);
             dripCatalogue = true;
         },
         "", noUpdate(server->BaseUrl(), "it did not answer within 2 s")},
        {"the service refuses the connection", [] {}, unreachable,
         "Error: the update service at " + unreachable + " gave no update of " + kSku +
             " (it cannot be reached: Connection refused"},
        {"the host is unknown", [] {}, "https://nosuch.invalid",
         std::string("Error: the update service at https://nosuch.invalid gave no update of ") + kSku +
             " (it cannot be reached: Host not found"},
        {"an http address", [] {}, http, noUpdate(http, "its address is not an https address")},
        {"not a url", [] {}, "not a url", noUpdate("not a url", "its address is not an https address")},
        {"the first download is refused",
         [&] {
             std::lock_guard<std::mutex> lock(mutex);
             const size_t at = catalogue.find("\"permalink\": \"https://");
             catalogue.replace(at + 14, 8, "http://");
         },
         "",
         std::string("Error: the download of the update of ") + kSku +
             " was refused: the product starts again without updating.\n"},
        {"no service is set", [] {}, "none",
         "Error: no update service is set: give --server URL or set \"server\" in " +
             (root / "config/Tarvel/Quillet Console/update.json").string() + ". Nothing is updated.\n"},
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE(c.label);
        SetCatalogue(sha256);
        {
            std::lock_guard<std::mutex> lock(mutex);
            catalogueStatus = 200;
            dripCatalogue = false;
        }
        fs::path copyFolder;
        Arguments arguments = ConsoleHandOver(copyFolder);
        ForgetTheRun();
        c.fail();
        const auto serverOption = std::find(arguments.begin(), arguments.end(), "--server");
        if (c.server == "none")
            arguments.erase(serverOption, serverOption + 2);
        else if (!c.server.empty())
            *std::next(serverOption) = c.server;

        Child updater(arguments, UpdaterFiles(Output()));
        ASSERT_TRUE(updater.Started());
        EXPECT_EQ(updater.ExitCode(60s), 0) << ReadText(Output());
        ASSERT_TRUE(WaitUntil([&] { return fs::exists(root / "product.args"); }, 20s)) << ReadText(Output());
        const std::string errors = ReadText(Output().string() + ".err");
        EXPECT_NE(errors.find(c.said), std::string::npos) << errors;
        EXPECT_EQ(errors.find("Error: "), errors.rfind("Error: ")) << "one sentence\n" << errors;
        ExpectTheProductToldNotToUpdate();
        EXPECT_TRUE(Ranges().empty());
        EXPECT_FALSE(fs::exists(copyFolder));
    }
}

// Outside values given to the updater stay what they are in its requests: an affinity that
// would add a header or a request is not sent at all, a sku stays one piece of the path.
// Either way the update cannot go on, and the product starts again told not to update.
TEST_F(UpdaterProgramTest, HostileArgumentsDoNotReshapeTheRequests)
{
    WriteFile(root / "config/Tarvel/Quillet Console/update.json",
              R"({"server": ")" + server->BaseUrl() + R"(", "headerName": "X-Channel"})");
    const struct
    {
        std::string sku;
        std::string affinity;
        std::vector<std::string> targets; // what reaches the server
    } cases[] = {
        {kSku, "beta\r\nX-Injected: 1", {}},
        {kSku, "beta\nX-Injected: 1", {}},
        {kSku, "beta\r\n\r\nGET /smuggled HTTP/1.1\r\nX-Injected: 1", {}},
        {"../../../admin/x?debug=1#", "", {"/api/resources/soft/..%2F..%2F..%2Fadmin%2Fx%3Fdebug%3D1%23/linux/latest"}},
        {"qc/../qc", "", {"/api/resources/soft/qc%2F..%2Fqc/linux/latest"}},
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE(c.sku + " " + c.affinity);
        fs::path copyFolder;
        const Arguments arguments = HostileHandOver(copyFolder, c.sku, c.affinity);
        Child updater(arguments, UpdaterFiles(Output()));
        ASSERT_TRUE(updater.Started());
        EXPECT_EQ(updater.ExitCode(60s), 0) << ReadText(Output());
        ASSERT_TRUE(WaitUntil([&] { return fs::exists(root / "product.args"); }, 20s)) << ReadText(Output());
        ExpectTheProductToldNotToUpdate();
        std::lock_guard<std::mutex> lock(mutex);
        EXPECT_EQ(targets, c.targets);
        EXPECT_EQ(injected, 0);
        EXPECT_FALSE(fs::exists(copyFolder));
    }
}

// The updater keeps no log: what of its settings it cannot use is said on standard output. A
// settings file that is no JSON object (with no --server: the run cannot ask anything), and an
// affinity no header name can carry.
TEST_F(UpdaterProgramTest, SettingsItCannotUseAreSaid)
{
    const fs::path settings = root / "config/Tarvel/Quillet Console/update.json";
    const struct
    {
        const char* label;
        std::string file;
        bool serverGiven;
        std::string said;
    } cases[] = {
        {"a settings file that is no JSON object", "{not json", false,
         "Update settings file " + settings.string() + " is not a JSON object; ignored\n"},
        {"an affinity with no header name", R"({"server": "https://127.0.0.1:1/"})", true,
         "No header name is set for the update affinity (\"headerName\" of update.json): it is not sent\n"},
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE(c.label);
        WriteFile(settings, c.file);
        fs::path copyFolder;
        Arguments arguments = HostileHandOver(copyFolder, kSku, "beta");
        if (!c.serverGiven)
        {
            const auto serverOption = std::find(arguments.begin(), arguments.end(), "--server");
            arguments.erase(serverOption, serverOption + 2);
        }
        Child updater(arguments, UpdaterFiles(Output()));
        ASSERT_TRUE(updater.Started());
        EXPECT_EQ(updater.ExitCode(60s), 0) << ReadText(Output());
        ASSERT_TRUE(WaitUntil([&] { return fs::exists(root / "product.args"); }, 20s)) << ReadText(Output());
        const std::string output = ReadText(Output());
        EXPECT_NE(output.find(c.said), std::string::npos) << output;
        EXPECT_EQ(output.find(c.said), output.rfind(c.said)) << "said once\n" << output;
        if (!c.serverGiven)
            ExpectTheProductToldNotToUpdate();
    }
    fs::remove(settings);
}

// Bytes that are not UTF-8 in the values the console hands over reach the updater's window
// checked: under glibc's heap checks each run ends by itself, nothing written past a block. An
// odd affinity still updates; a product the service does not know is started again told not to
// update.
TEST_F(UpdaterProgramTest, ValuesThatAreNotUtf8EndTheRunCleanly)
{
    WriteFile(root / "config/Tarvel/Quillet Console/update.json", R"({"server": ")" + server->BaseUrl() + R"("})");
    const MallocChecks checks;
    // JUCE counts "\xe0\xc2" as the string's end, then copies every byte: long enough to pass the
    // slack of the block.
    const std::string malformed = "\xe0\xc2" + std::string(48, 'A') + "\xff\xfe\xf0\x9f";
    const struct
    {
        const char* label;
        std::string sku;
        std::string affinity;
        bool installs;
    } cases[] = {
        {"the affinity", kSku, malformed, true},
        {"the sku", malformed, "", false},
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE(c.label);
        std::error_code ignored;
        fs::remove(root / "installer.args", ignored);
        fs::path copyFolder;
        const Arguments arguments = HostileHandOver(copyFolder, c.sku, c.affinity);
        Child updater(arguments, UpdaterFiles(Output()));
        ASSERT_TRUE(updater.Started());
        EXPECT_EQ(updater.ExitCode(60s), 0) << ReadText(Output());
        ASSERT_TRUE(WaitUntil([&] { return fs::exists(root / "product.args"); }, 20s)) << ReadText(Output());
        if (c.installs)
        {
            EXPECT_EQ(ReadText((root / "installer.args").string()), Bracketed({"/VERYSILENT", "/NORESTART"}));
            EXPECT_EQ(ReadText((root / "product.args").string()), Bracketed(relaunch));
        }
        else
        {
            ExpectTheProductToldNotToUpdate();
        }
    }
}

// A download that cannot be kept is said as what happened to it, never as a wrong checksum or a
// cut transfer, and a huge name from outside is said by its start and length.
TEST_F(UpdaterProgramTest, ADownloadThatCannotBeKeptIsSaidAsItIs)
{
    const std::string sha256 = Digest(Poco::SHA2Engine(Poco::SHA2Engine::SHA_256), installer);
    const auto partDownloaded = [&] {
        std::error_code error;
        const auto size = fs::file_size(Download(), error);
        return !error && size > 0 && size < installer.size();
    };
    const struct
    {
        const char* label;
        std::string name;
        Serve how;
        std::string sku;
        std::string said;
    } cases[] = {
        {"a name longer than a file name can be", std::string(5000, 'n') + ".run", Serve::Normal, kSku,
         "the download could not be made as " + (root / "home/Downloads").string()},
        {"the download renamed while it is made", kInstallerName, Serve::Pause, kSku,
         "failed: the download was moved or removed from " + Download().string() + " before it was checked"},
        {"a product name of 120,000 bytes", kInstallerName, Serve::Normal, std::string(120000, 'q'), "(120000 bytes)"},
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE(c.label);
        {
            std::lock_guard<std::mutex> lock(mutex);
            serve = c.how;
            installerName = c.name;
            stallsReleased = false;
        }
        SetCatalogue(sha256);
        fs::path copyFolder;
        const Arguments arguments = HostileHandOver(copyFolder, c.sku, std::string());
        XServer x;
        ASSERT_TRUE(x.Open());
        Child updater(arguments, UpdaterFiles(Output()));
        ASSERT_TRUE(updater.Started());
        if (c.how == Serve::Pause)
        {
            ASSERT_TRUE(WaitUntil(partDownloaded, 30s)) << ReadText(Output());
            fs::rename(Download(), Download().string() + " (1)");
            ReleaseStalls();
        }
        EXPECT_EQ(updater.ExitCode(60s), 0) << ReadText(Output());
        ASSERT_TRUE(WaitUntil([&] { return fs::exists(root / "product.args"); }, 20s)) << ReadText(Output());
        ExpectTheProductToldNotToUpdate();
        const std::string errors = ReadText(Output().string() + ".err");
        EXPECT_NE(errors.find(c.said), std::string::npos) << errors.substr(0, 2000);
        EXPECT_EQ(errors.find("SHA-256"), std::string::npos) << errors.substr(0, 2000);
        EXPECT_EQ(errors.find("did not complete"), std::string::npos) << errors.substr(0, 2000);
        // The updater's own words stay short, whatever the name's length (a debug build's
        // toolkit adds lines of its own).
        std::istringstream lines(errors);
        for (std::string line; std::getline(lines, line);)
        {
            if (line.rfind("Error: ", 0) == 0)
            {
                EXPECT_LT(line.size(), 600u) << line.substr(0, 600);
            }
        }
        EXPECT_TRUE(fs::is_empty(root / "home/Downloads")) << fs::directory_iterator(root / "home/Downloads")->path();
    }
}

// Only the folder the console made for the run is removed: a folder of the user's with such
// a name, the program in it, outlives the run.
TEST_F(UpdaterProgramTest, AUsersFolderOfThePrivateFoldersNameSurvives)
{
    const fs::path own = root / "home" / "quillet-updater-mine01";
    fs::create_directories(own);
    fs::copy_file(QC_UPDATER_PROGRAM, own / "quillet-updater");
    WriteFile(own / "notes.txt", "mine");
    fs::permissions(own, fs::perms::owner_all);
    fs::path copyFolder;
    Arguments arguments = ConsoleHandOver(copyFolder);
    arguments.front() = (own / "quillet-updater").string();
    SetCatalogue(std::string(), true);

    Child updater(arguments, UpdaterFiles(Output()));
    ASSERT_TRUE(updater.Started());
    EXPECT_EQ(updater.ExitCode(60s), 0) << ReadText(Output());
    ASSERT_TRUE(WaitUntil([&] { return fs::exists(root / "product.args"); }, 20s)) << ReadText(Output());
    EXPECT_TRUE(fs::exists(own / "quillet-updater"));
    EXPECT_EQ(ReadText((own / "notes.txt").string()), "mine");
}

TEST_F(UpdaterProgramTest, ABadCommandLineGetsTheUsageWithoutADisplay)
{
    const std::string kUsage =
        "Usage: quillet-updater --product-sku SKU [--server URL] [--affinity AFFINITY] [-- RELAUNCH_ARG "
        "[RELAUNCH_ARG ...]]\nExample: quillet-updater --product-sku myproduct --affinity staging -- "
        "\"/opt/Tarvel/My Product/my-product\" myarg1 myarg2\n";
    // No display at all: the usage needs none.
    std::vector<std::string> variables;
    for (char** variable = environ; *variable != nullptr; ++variable)
        if (std::string(*variable).rfind("DISPLAY=", 0) != 0)
            variables.emplace_back(*variable);
    std::vector<char*> environment;
    for (std::string& variable : variables)
        environment.push_back(variable.data());
    environment.push_back(nullptr);

    for (const Arguments& arguments : {Arguments{QC_UPDATER_PROGRAM}, Arguments{QC_UPDATER_PROGRAM, "--product-sku"},
                                       Arguments{QC_UPDATER_PROGRAM, "--product-sku", kSku, "--server"}})
    {
        Child updater(arguments, UpdaterFiles(Output(), environment.data()));
        ASSERT_TRUE(updater.Started());
        EXPECT_EQ(updater.ExitCode(20s), 1);
        EXPECT_EQ(ReadText(Output().string()), kUsage);
    }
    // Asked for, the usage is no error, whatever else the line holds before "--".
    for (const Arguments& arguments :
         {Arguments{QC_UPDATER_PROGRAM, "--help"}, Arguments{QC_UPDATER_PROGRAM, "-h"},
          Arguments{QC_UPDATER_PROGRAM, "--product-sku", kSku, "--help", "--", "/bin/true"}})
    {
        SCOPED_TRACE(::testing::PrintToString(arguments));
        Child updater(arguments, UpdaterFiles(Output(), environment.data()));
        ASSERT_TRUE(updater.Started());
        EXPECT_EQ(updater.ExitCode(20s), 0);
        EXPECT_EQ(ReadText(Output().string()), kUsage);
    }
}

} // namespace

int main(int argc, char** argv)
{
    std::setlocale(LC_NUMERIC, "C");
    // A client that hung up must not end the test's server.
    std::signal(SIGPIPE, SIG_IGN);
    ::testing::InitGoogleTest(&argc, argv);
    return RUN_ALL_TESTS();
}

// A relaunch program given by a relative path could never be started: it is refused in words
// before the service is asked, and nothing is fetched or run. Without any relaunch command an
// update that cannot start says that nothing is updated, not that the product starts again.
TEST_F(UpdaterProgramTest, ARelativeRelaunchPathIsRefusedAndNoRelaunchSaysNothingStarts)
{
    const std::string sha256 = Digest(Poco::SHA2Engine(Poco::SHA2Engine::SHA_256), installer);
    SetCatalogue(sha256);
    fs::path copyFolder;
    Arguments arguments = ConsoleHandOver(copyFolder);
    ForgetTheRun();
    const auto dashes = std::find(arguments.begin(), arguments.end(), "--");
    ASSERT_NE(dashes, arguments.end());
    *std::next(dashes) = "build/bin/quillet-console";
    {
        Child updater(arguments, UpdaterFiles(Output()));
        ASSERT_TRUE(updater.Started());
        EXPECT_EQ(updater.ExitCode(60s), 1) << ReadText(Output().string() + ".err");
    }
    EXPECT_NE(ReadText(Output().string() + ".err")
                  .find("Error: the program to start again, \"build/bin/quillet-console\", is not an absolute path. "
                        "Nothing is updated.\n"),
              std::string::npos)
        << ReadText(Output().string() + ".err");
    {
        std::lock_guard<std::mutex> lock(mutex);
        EXPECT_TRUE(targets.empty()) << targets.front();
    }
    EXPECT_FALSE(fs::exists(Download()));
    EXPECT_FALSE(fs::exists(root / "installer.args"));

    arguments = ConsoleHandOver(copyFolder);
    ForgetTheRun();
    arguments.erase(std::find(arguments.begin(), arguments.end(), "--"), arguments.end());
    SetCatalogue(sha256, true);
    Child updater(arguments, UpdaterFiles(Output()));
    ASSERT_TRUE(updater.Started());
    EXPECT_EQ(updater.ExitCode(60s), 1) << ReadText(Output().string() + ".err"); // nothing to start
    const std::string errors = ReadText(Output().string() + ".err");
    EXPECT_NE(errors.find("(it does not know the product): nothing is updated.\n"), std::string::npos) << errors;
    EXPECT_EQ(errors.find("starts again"), std::string::npos) << errors;
    EXPECT_FALSE(fs::exists(root / "product.args"));

    // A product that is not there to start again is said, not left to the exit status alone.
    SetCatalogue(sha256);
    arguments = ConsoleHandOver(copyFolder);
    ForgetTheRun();
    const std::string gone = (root / "gone/quillet-console").string();
    *std::next(std::find(arguments.begin(), arguments.end(), "--")) = gone;
    {
        Child again(arguments, UpdaterFiles(Output()));
        ASSERT_TRUE(again.Started());
        EXPECT_EQ(again.ExitCode(60s), 1) << ReadText(Output().string() + ".err");
    }
    const std::string said = ReadText(Output().string() + ".err");
    EXPECT_NE(said.find("Error: the product could not be started again: \"" + gone + "\": "), std::string::npos)
        << said;
}

namespace
{

// Every file of the user's folders the updater opens for reading as it starts (strace sees
// them, those not there included; its private copy left out) made a FIFO without a writer, a
// link to /dev/zero and an unreadable file, one at a time: each start shows its window (here
// the refusal of a catalogue without a SHA-256, which waits for Quit) or ends with a line saying
// why, and SIGTERM ends it.
TEST_F(UpdaterProgramTest, EachFileItReadsAtStartMadeSpecialLeavesAStartThatEnds)
{
    using namespace ProgramSupport;
    SetCatalogue(std::string());
    XServer x;
    ASSERT_TRUE(x.Open());
    const fs::path trace = root / "start.trace";
    fs::path copyFolder;
    {
        const Arguments arguments = ConsoleHandOver(copyFolder);
        Child traced(TracedCommand(arguments, trace.string()), UpdaterFiles(Output()));
        ASSERT_TRUE(WaitUntil([&] { return AutoUpdateWindow(x) != 0; }, 60s)) << ReadText(Output().string() + ".err");
        ASSERT_EQ(::kill(TracedProgram(trace.string()), SIGTERM), 0);
        ASSERT_NE(traced.WaitFor(60s), -1) << "the traced updater did not end";
        ASSERT_TRUE(WaitUntil([&] { return AutoUpdateWindow(x) == 0; }, 20s));
    }
    const std::vector<std::string> reads = TracedReads(trace.string(), root, {copyFolder, root / "Program Folder"});
    ASSERT_FALSE(reads.empty()) << ReadText(trace.string());
    for (const std::string& path : reads)
        for (const Special kind : kSpecials)
        {
            SCOPED_TRACE(path + " " + SpecialName(kind));
            // Handed over before the file is made special: the hand-over reads in this process.
            const Arguments arguments = ConsoleHandOver(copyFolder);
            const SpecialFile special(path, kind, root / "kept-file");
            ASSERT_TRUE(special.made);
            Child updater(SweepCommand(arguments, kind), UpdaterFiles(Output()));
            const std::string errors = Output().string() + ".err";
            JudgeSweptStart(
                updater, path, ProductFile(path, root), [&] { return AutoUpdateWindow(x) != 0; },
                [&] { return ReadText(errors); }, "Error: ", 240s, false);
            // The next start finds its own window, not this one's on its way out.
            ASSERT_TRUE(WaitUntil([&] { return AutoUpdateWindow(x) == 0; }, 20s));
        }
}

} // namespace
