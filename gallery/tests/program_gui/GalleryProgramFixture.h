#pragma once

// The gallery under Xvfb and openbox, for the program tests of its pages: a gallery of its own
// for each test over fresh user folders, one window manager for the suite, and the pointer,
// screen and trace helpers the page tests share.
#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <initializer_list>
#include <memory>
#include <string>
#include <unistd.h>
#include <vector>

#include "ProgramSupport.h"

namespace GalleryProgram
{

using namespace ProgramSupport;
namespace fs = std::filesystem;

constexpr const char* kGalleryTitle = "Tarvel Gallery";
// The colours of the descriptions (resources/gallery/).
constexpr long kSide = 0x1E2126, kBackground = 0x15171A, kPanel = 0x1E2126, kButton = 0x2A2E35, kOn = 0x3FA7D6,
               kTrack = 0x0B0C0E, kLevel = 0x3FA7D6, kLit = 0x40C060, kPageA = 0x3FA7D6, kPageB = 0xE0A030,
               kPageC = 0x40C060, kFooter = 0x8A9099;
// The page area starts right of the families' column.
constexpr int kPageX = 240;
// The middle of a page's "MORE" button, which opens the page that follows it, in the page.
constexpr int kMoreX = 676, kMoreY = 32;

class GalleryProgramTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        ASSERT_TRUE(x.Open()) << "no X server (run under xvfb-run)";
        root = MakePrivateFolder("qc-gallery");
        ASSERT_FALSE(root.empty());
        for (const char* folder : {"data", "config", "state"})
            fs::create_directories(root / folder);
        UseUserFolders(root);
        ASSERT_NE(manager, nullptr);
        ASSERT_NO_FATAL_FAILURE(StartGallery({"--trace-parameters"}));
    }

    // Starts the gallery with these arguments and waits until its families' column is painted.
    void StartGallery(const std::vector<std::string>& arguments)
    {
        std::vector<std::string> line{QC_GALLERY_PROGRAM};
        line.insert(line.end(), arguments.begin(), arguments.end());
        gallery = std::make_unique<Child>(line, (root / "gallery.log").string());
        ASSERT_TRUE(gallery->Started());
        ASSERT_TRUE(WaitForGalleryWindow()) << x.Describe(kGalleryTitle, 4, 600) << gallery->Report() << Output();
    }

    // Waits until the gallery's window shows with its families' column painted; window is it.
    bool WaitForGalleryWindow()
    {
        return WaitUntil(
            [&] {
                const std::vector<Window> found = x.FindWindows(kGalleryTitle);
                window = found.empty() ? 0 : found.front();
                return window != 0 && x.PixelAt(window, 4, 600) == kSide;
            },
            60s);
    }

    void TearDown() override
    {
        gallery.reset();
        // The next test finds its own window, not this one's on its way out.
        EXPECT_TRUE(WaitUntil([&] { return x.FindWindows(kGalleryTitle).empty(); }, 20s));
        std::error_code ignored;
        fs::remove_all(root, ignored);
    }

    // One window manager for the suite: one stopping while the next test's window opens could
    // leave that window unframed.
    static void SetUpTestSuite()
    {
        // An earlier suite's test may have left HOME at its removed folder.
        setenv("HOME", fs::temp_directory_path().c_str(), 1);
        const fs::path log = fs::temp_directory_path() / ("qc-gallery-openbox-" + std::to_string(getpid()) + ".log");
        manager = StartWindowManager(log.string()).release();
        ASSERT_NE(manager, nullptr) << "no window manager\n" << ReadText(log.string());
    }
    static void TearDownTestSuite()
    {
        delete manager;
        manager = nullptr;
    }

    std::string Output() const { return ReadText((root / "gallery.log").string()); }

    // Whether the pixel of the window shows the colour within the bound.
    bool Shows(int px, int py, long colour, std::chrono::milliseconds limit = 20s)
    {
        return WaitUntil([&] { return x.PixelAt(window, px, py) == colour; }, limit);
    }
    std::string Seen(int px, int py) { return "pixel " + std::to_string(x.PixelAt(window, px, py)); }

    // Clicks the start page's button of the family and waits for its page: the page's first
    // panel (at 24, 64 of the page) covers the welcome text's background.
    void Open(int row)
    {
        ASSERT_TRUE(Shows(kPageX + 30, 80, kBackground)) << Seen(kPageX + 30, 80);
        x.Click(window, 120, 64 + 44 * row + 18);
        ASSERT_TRUE(Shows(kPageX + 30, 80, kPanel)) << Seen(kPageX + 30, 80) << Output();
    }

    // From a family's page, opens the pages that follow it one after the other by each page's
    // "MORE" button (at the right of its title row), waiting for each to open.
    void OpenFollowing(std::initializer_list<const char*> ids)
    {
        for (const char* id : ids)
        {
            const std::string opened = "page " + std::string(id) + " opened\n";
            x.Click(window, kPageX + kMoreX, kMoreY);
            ASSERT_TRUE(WaitUntil([&] { return Output().find(opened) != std::string::npos; }, 20s))
                << "no " << id << " page\n"
                << Output();
        }
    }

    // The value text of the parameter's last traced change; empty before any.
    std::string LastTraced(const std::string& name)
    {
        const std::string text = Output();
        const std::string key = "parameter " + name + " = ";
        const size_t at = text.rfind(key);
        if (at == std::string::npos)
            return {};
        const size_t end = text.find('\n', at);
        return text.substr(at + key.size(), end == std::string::npos ? std::string::npos : end - at - key.size());
    }
    bool Traces(const std::string& name, const std::string& value)
    {
        return WaitUntil([&] { return LastTraced(name) == value; }, 20s);
    }

    XServer x;
    fs::path root;
    static inline Child* manager = nullptr;
    std::unique_ptr<Child> gallery;
    Window window = 0;
};

} // namespace GalleryProgram
