// The gallery's saves on a full disk: its data and configuration folders on a file system of
// their own (a tmpfs in a mount namespace of the gallery's own, holding a copy of what the
// fixture's first start wrote), filled to its last page while the gallery runs. What cannot
// be written neither ends the gallery nor passes for done: the window says why.
#include <algorithm>
#include <csignal>
#include <fstream>
#include <functional>
#include <iterator>
#include <string>
#include <vector>

#include <unistd.h>

#include "GalleryProgramFixture.h"

namespace GalleryFullDisk
{

using namespace GalleryProgram;

constexpr int kPresetsRow = 9, kStoreRow = 12;
// The store page (resources/gallery/store.xml): its first tile, the install button of the pack
// page a tile opens, and the colour of its texts.
constexpr int kTileX = kPageX + 24 + 16 + 680 / 3 - 40, kTileY = 64 + 56;
constexpr int kInstallX = kPageX + 24 + 16 + 12 + 70, kInstallY = 64 + 132 + 12 + 170 + 17;
constexpr long kField = 0x2A2E35, kGo = 0x40C060, kText = 0xE6E8EB;
// The preset page (resources/gallery/presets.xml): the toolbar's "SAVE..." button, whose menu
// opens at the pointer with "Save Preset As..." second, and the save popup centred in the
// window with its name field first.
constexpr int kSaveMenuX = kPageX + 24 + 528 + 50, kSaveMenuY = 444 + 20;
constexpr int kSaveItemY = 12, kSaveAsItemY = 32, kPlainItemY = 100;
constexpr int kNameX = 392, kNameY = 224, kNameH = 26, kAuthorX = 500, kAuthorY = 277;

class GalleryFullDiskTest : public GalleryProgramTest
{
protected:
    // Ends the gallery the fixture started (which wrote the generated folders) and starts it
    // again over copies of its data and configuration folders, each on a tmpfs of its own.
    void RestartOnDisksOfItsOwn()
    {
        gallery.reset();
        ASSERT_TRUE(WaitUntil([&] { return x.FindWindows(kGalleryTitle).empty(); }, 20s));
        std::vector<std::string> line{"/usr/bin/unshare"};
        if (::geteuid() != 0)
            line.push_back("--map-root-user");
        line.insert(line.end(),
                    {"--mount", "--propagation", "private", "/bin/sh", "-c",
                     "for folder in \"$0\" \"$1\"; do"
                     " rm -rf \"$folder.kept\" && cp -a \"$folder\" \"$folder.kept\" &&"
                     " mount -t tmpfs -o size=32m tmpfs \"$folder\" && cp -a \"$folder.kept/.\" \"$folder/\" &&"
                     " rm -rf \"$folder.kept\" || exit 97;"
                     " done; shift; exec \"$@\"",
                     (root / "data").string(), (root / "config").string(), QC_GALLERY_PROGRAM, "--trace-parameters"});
        gallery = std::make_unique<Child>(line, (root / "gallery.log").string());
        ASSERT_TRUE(gallery->Started());
        ASSERT_TRUE(WaitForGalleryWindow()) << gallery->Report() << Output();
    }

    // The path as the gallery sees it, on its own file systems.
    fs::path AsItSees(const fs::path& path) const
    {
        return fs::path("/proc") / std::to_string(gallery->Pid()) / "root" / path.relative_path();
    }

    // Fills both of the gallery's file systems to their last page, through its own view of
    // them.
    void FillTheDisks()
    {
        for (const char* folder : {"data", "config"})
        {
            const fs::path filler = AsItSees(root / folder) / ".filler";
            std::ofstream out(filler, std::ios::binary);
            ASSERT_TRUE(out.is_open()) << filler;
            const std::string block(1 << 16, '\0');
            while (out.write(block.data(), static_cast<std::streamsize>(block.size())))
                out.flush();
        }
    }

    // The gallery's log, where each reason it shows is written too.
    std::string Log()
    {
        std::string text;
        for (const fs::directory_entry& entry : fs::recursive_directory_iterator(root / "state"))
            if (entry.is_regular_file() && entry.path().extension() == ".log")
                text += ReadText(entry.path().string());
        return text;
    }
};

// Each save path the gallery reaches, driven as a user drives it once the disk is full: what
// the window shows, and the reason the log gives for it.
TEST_F(GalleryFullDiskTest, EachSaveOnAFullDiskSaysWhyInTheWindow)
{
    struct Path
    {
        const char* name;
        std::function<void()> before;        // the user's steps before the disk fills
        std::function<void()> drive;         // the user's steps on the full disk
        std::function<bool()> said;          // the window shows the failure
        const char* reason;                  // in the log's line of it
        const char* cause;                   // the full disk, as that line says it
        std::function<void()> after = [] {}; // what else holds then
    };
    // The files of the preset library's folder, as the gallery sees it (a bank's folder made
    // for a save that failed holds none).
    const auto presetFiles = [&] {
        std::vector<std::string> files;
        const fs::path presets = AsItSees(root / "data/Tarvel/Gallery/Presets");
        std::error_code error; // the gallery gone, it sees nothing
        for (auto entry = fs::recursive_directory_iterator(presets, error); !error && entry != fs::end(entry);
             entry.increment(error))
            if (!entry->is_directory(error))
                files.push_back(entry->path().lexically_relative(presets).string());
        std::sort(files.begin(), files.end());
        return files;
    };
    std::vector<std::string> presetsBefore;
    const std::vector<Path> paths{
        {"a preset saved under a new name",
         [&] {
             Open(kPresetsRow);
             // The library listed (its first row's name).
             ASSERT_TRUE(
                 WaitUntil([&] { return x.CountPixels(window, kPageX + 40, 148, 200, 22, {kText}) > 20; }, 20s));
             presetsBefore = presetFiles();
         },
         [&] {
             // The menu's keys: Down to its first item, Down to "Save Preset As...", Return.
             const Window menu = x.ClickForMenu(window, kSaveMenuX, kSaveMenuY, x.OverrideRedirectWindows(),
                                                XServer::MenuOpensOn::Press);
             ASSERT_NE(menu, 0u) << Output();
             for (const int itemY : {kSaveItemY, kSaveAsItemY})
             {
                 x.Key(window, "Down");
                 ASSERT_TRUE(
                     WaitUntil([&] { return x.PixelAt(menu, 4, itemY) != x.PixelAt(menu, 4, kPlainItemY); }, 20s));
             }
             x.Key(window, "Return");
             // The popup gives its name field the keys once it has settled: its caret shows.
             ASSERT_TRUE(WaitUntil(
                 [&] { return x.HasFocus(window) && x.CountPixels(window, kNameX, kNameY, 30, kNameH, {kText}) > 0; },
                 20s))
                 << Output();
             ASSERT_TRUE(x.TypeText("Mine"));
             // The author's name, which a save needs, clicked into and typed.
             x.Click(window, kAuthorX, kAuthorY);
             ASSERT_TRUE(WaitUntil(
                 [&] { return x.CountPixels(window, kAuthorX - 108, kAuthorY - 13, 30, kNameH, {kText}) > 0; }, 20s));
             ASSERT_TRUE(x.TypeText("Me"));
             x.Key(window, "Return");
         },
         // The message popup, centred in the window, its message under its title.
         [&] { return x.CountPixels(window, 440, 290, 360, 60, {kText}) > 20; }, "could not save preset",
         "No space left on device",
         // Nothing of it left in the library's folder, not even in part.
         [&] {
             const std::vector<std::string> after = presetFiles();
             std::vector<std::string> added;
             std::set_difference(after.begin(), after.end(), presetsBefore.begin(), presetsBefore.end(),
                                 std::back_inserter(added));
             EXPECT_EQ(added, std::vector<std::string>{});
         }},
        {"the preset library opened", [] {}, [&] { x.Click(window, 120, 64 + 44 * kPresetsRow + 18); },
         // The error panel, black in the window's middle, over the darkened page, with the
         // reason under its title: the library's folder and the full disk take a second line
         // (the builder's own "The preset Browser Controller hasn't been created yet" one).
         [&] {
             return x.PixelAt(window, 500, 480) == 0x000000 && x.CountPixels(window, 312, 284, 375, 16, {0xFFFFFF}) > 0;
         },
         "The preset library could not be opened: its database in", "database or disk is full"},
        {"a store install",
         [&] {
             Open(kStoreRow);
             // The first tile's pack page, with its install button.
             ASSERT_TRUE(WaitUntil([&] { return x.PixelAt(window, kTileX, kTileY + 6) == kField; }, 20s));
             x.Click(window, kTileX, kTileY + 14);
             ASSERT_TRUE(Shows(kInstallX, kInstallY - 12, kGo)) << Seen(kInstallX, kInstallY - 12);
         },
         [&] { x.Click(window, kInstallX, kInstallY); },
         // The store's message popup, the file not written and the full disk on its third line.
         [&] { return x.CountPixels(window, 440, 354, 360, 14, {kText}) > 20; }, "could not be installed",
         "No space left on device"},
    };
    for (const Path& path : paths)
    {
        SCOPED_TRACE(path.name);
        ASSERT_NO_FATAL_FAILURE(RestartOnDisksOfItsOwn());
        ASSERT_NO_FATAL_FAILURE(path.before());
        ASSERT_NO_FATAL_FAILURE(FillTheDisks());
        ASSERT_NO_FATAL_FAILURE(path.drive());
        EXPECT_TRUE(WaitUntil(path.said, 20s)) << Output();
        EXPECT_TRUE(WaitUntil([&] { return Log().find(path.reason) != std::string::npos; }, 20s)) << Log();
        EXPECT_NE(Log().find(path.cause), std::string::npos) << "the reason is not the full disk\n" << Log();
        path.after();
        // Still running, it ends as asked, cleanly.
        gallery->Signal(SIGTERM);
        EXPECT_EQ(gallery->ExitCode(60s), 0) << Output();
        for (const fs::directory_entry& entry : fs::recursive_directory_iterator(root / "state"))
            if (entry.is_regular_file())
                fs::remove(entry.path());
    }
}

} // namespace GalleryFullDisk
