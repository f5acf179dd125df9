// The gallery's developer pages driven as a developer drives them, under Xvfb and openbox: the
// debug tools opened over a page and acting on its components, and the widget editor's
// catalogue and advanced editor previewing templates live; checked on screen.
#include <fstream>
#include <sstream>
#include <cstdlib>
#include <string>
#include <tuple>
#include <vector>

#include "GalleryProgramFixture.h"

namespace
{

using namespace GalleryProgram;

// The widget editor's own colours (resources/gui_xml/gui-widget-editor-generated.xml).
constexpr long kEditorGround = 0x1B1B20, kEditorButton = 0x2E3033;
constexpr long kLamp = 0x40C060;

class GalleryToolPagesTest : public GalleryProgramTest
{
protected:
    // The debug tools select by Alt-click, which openbox's own configuration takes for moving
    // windows (as several window managers do): the suite's openbox moves them with the Super
    // key instead, as GNOME's does.
    static void SetUpTestSuite()
    {
        setenv("HOME", fs::temp_directory_path().c_str(), 1);
        const std::string tag = std::to_string(getpid());
        const fs::path config = fs::temp_directory_path() / ("qc-gallery-tools-openbox-" + tag + ".xml");
        std::stringstream text;
        text << std::ifstream("/etc/xdg/openbox/rc.xml").rdbuf();
        std::string rc = text.str();
        for (const char* button : {"Left", "Middle", "Right"})
            for (size_t at = 0; (at = rc.find(std::string("\"A-") + button + "\"", at)) != std::string::npos;)
                rc.replace(at + 1, 1, "W");
        std::ofstream(config) << rc;
        const fs::path log = fs::temp_directory_path() / ("qc-gallery-tools-openbox-" + tag + ".log");
        manager = StartWindowManager(log.string(), "", 60s, {"--config-file", config.string()}).release();
        ASSERT_NE(manager, nullptr) << ReadText(log.string());
    }

    // The start page's lower buttons, 24 px high, below the twelve families' rows.
    void OpenLowerPage(int centreY)
    {
        ASSERT_TRUE(Shows(kPageX + 30, 80, kBackground)) << Seen(kPageX + 30, 80);
        x.Click(window, 120, centreY);
        ASSERT_TRUE(Shows(kPageX + 30, 80, kPanel)) << Seen(kPageX + 30, 80) << Output();
    }

    // The window of that title, once it is mapped and painted in its ground colour at the pixel.
    Window WaitForWindow(const char* title, int px, int py, long colour)
    {
        Window found = 0;
        WaitUntil(
            [&] {
                const std::vector<Window> windows = x.FindWindows(title);
                found = windows.empty() ? 0 : windows.front();
                return found != 0 && x.PixelAt(found, px, py) == colour;
            },
            30s);
        return found;
    }

    // Opens the tools page and its debug tool window over it.
    Window OpenDebugTools()
    {
        OpenLowerPage(687);
        // "Open the debug tools", at 16, 16 of the page's first panel.
        x.Click(window, kPageX + 24 + 16 + 100, 64 + 16 + 18);
        // The tool window's ground, beside its log-level editor.
        const Window tools = WaitForWindow("Debug Tool Window", 490, 620, 0x1B1B20);
        EXPECT_NE(tools, 0u) << x.Describe("Debug Tool Window", 490, 620) << Output();
        return tools;
    }
};

bool Reddish(long pixel)
{
    return ((pixel >> 16) & 0xFF) >= 0x90 && ((pixel >> 8) & 0xFF) < 0x70 && (pixel & 0xFF) < 0x70;
}

TEST_F(GalleryToolPagesTest, DebugToolsSelectAndMoveAPageComponentAndRebuildThePage)
{
    const Window tools = OpenDebugTools();
    ASSERT_NE(tools, 0u);
    // The lamp, 120 x 120 at 16, 48 of the subjects' panel (at 24, 200 of the page).
    const int lampX = kPageX + 24 + 16, lampY = 200 + 48, middleY = lampY + 60;
    ASSERT_TRUE(Shows(lampX + 60, middleY, kLamp)) << Seen(lampX + 60, middleY);
    // An Alt-click selects it: outlined in red over a red tint.
    x.HoldKey("Alt_L", true);
    x.Click(window, lampX + 60, middleY);
    x.HoldKey("Alt_L", false);
    EXPECT_TRUE(WaitUntil([&] { return Reddish(x.PixelAt(window, lampX + 1, middleY)); }, 20s))
        << Seen(lampX + 1, middleY) << Output();
    EXPECT_TRUE(WaitUntil([&] { return x.PixelAt(window, lampX + 60, middleY) != kLamp; }, 20s))
        << Seen(lampX + 60, middleY);

    // A Shift-drag moves the selected component 100 px right within its panel.
    x.HoldKey("Shift_L", true);
    x.Drag(window, lampX + 60, middleY, lampX + 160, middleY, 12);
    x.HoldKey("Shift_L", false);
    EXPECT_TRUE(Shows(lampX + 20, middleY, kPanel)) << Seen(lampX + 20, middleY);
    EXPECT_TRUE(WaitUntil([&] { return Reddish(x.PixelAt(window, lampX + 101, middleY)); }, 20s))
        << Seen(lampX + 101, middleY);

    // "Rebuild" (the first button along the tool window's bottom, clear of the gallery's
    // window) builds the page again from its description: the lamp is back in its place,
    // unselected, and the tool window opens again over the new page.
    // A rebuild is the same done twice: on a loaded machine a click that the window manager
    // did not pass on (the tool window not yet raised) is made again. Each click is given a
    // minute, so that a program starved by its neighbours is not clicked again mid-rebuild.
    bool rebuilt = false;
    for (int attempt = 0; attempt < 3 && !rebuilt; ++attempt)
    {
        // The drag raised the gallery's window: a click on the tool window's free left edge
        // brings it back in front first.
        x.Click(tools, 10, 620);
        x.Click(tools, 100, 647);
        // (Its left edge may lie under the tool window, which comes back in front.)
        rebuilt = Shows(lampX + 60, middleY, kLamp, 60s);
    }
    EXPECT_TRUE(rebuilt) << Seen(lampX + 60, middleY) << x.Describe("Debug Tool Window", 100, 647) << Output();
    EXPECT_TRUE(Shows(lampX + 110, middleY, kLamp)) << Seen(lampX + 110, middleY);
    EXPECT_NE(WaitForWindow("Debug Tool Window", 490, 620, 0x1B1B20), 0u)
        << x.Describe("Debug Tool Window", 490, 620) << Output();
}

TEST_F(GalleryToolPagesTest, WidgetEditorPreviewsTemplatesLiveAndAnEditedAttribute)
{
    const Window tools = OpenDebugTools();
    ASSERT_NE(tools, 0u);
    // The tool window opens beside the gallery's, partly under it: a click on its free left
    // edge raises it; then its "Widget Editor" button, the third along its bottom.
    // The catalogue's two category cards (505 px square from 200, 70), each previewing its
    // first template: the Buttons card shows the "Push" button (140 x 40) at its centre.
    const int cardX = 200 + 252, cardY = 70 + 252, pushX = cardX - 55, pushY = cardY + 12;
    // On a loaded machine the window manager may raise the tool window only after the second
    // click, which then lands on the gallery's window: the clicks are made again only when no
    // editor came of them at all.
    Window editor = 0;
    for (int attempt = 0; attempt < 3 && editor == 0; ++attempt)
    {
        x.Click(tools, 10, 620);
        x.Click(tools, 400, 647);
        editor = WaitForWindow("Widget Editor", pushX, pushY, kEditorButton);
    }
    ASSERT_NE(editor, 0u) << x.Describe("Widget Editor", pushX, pushY) << Output();

    // The Buttons card opens its templates (and the Back button comes); the Push card opens
    // the advanced editor, whose preview (520 x 674 from 730, 54) builds it at its centre.
    x.Click(editor, cardX, 200);
    ASSERT_TRUE(WaitUntil([&] { return x.PixelAt(editor, 215, 30) == kEditorButton; }, 20s))
        << "no Back button: pixel " << x.PixelAt(editor, 215, 30);
    x.Click(editor, cardX, 200);
    const int previewX = 730 + 260, previewY = 54 + 337;
    const int insidePush = previewX - 55, outsidePush = previewX - 180, rowY = previewY + 12;
    ASSERT_TRUE(WaitUntil([&] { return x.PixelAt(editor, insidePush, rowY) == kEditorButton; }, 20s))
        << "no preview: pixel " << x.PixelAt(editor, insidePush, rowY) << Output();
    EXPECT_EQ(x.PixelAt(editor, outsidePush, rowY), kEditorGround);

    // The component's text, w="140" turned into w="440" by keys, previews wider on Return.
    // The code box shows its one line at its middle (330 px high from 54).
    x.Click(editor, 190 + 200, 54 + 165);
    x.Key(editor, "Home");
    for (int i = 0; i < 37; ++i)
        x.Key(editor, "Right");
    for (const char* key : {"BackSpace", "4", "Return"})
        x.Key(editor, key);
    EXPECT_TRUE(WaitUntil([&] { return x.PixelAt(editor, outsidePush, rowY) == kEditorButton; }, 20s))
        << "the edit did not preview: pixel " << x.PixelAt(editor, outsidePush, rowY) << Output();
}

// The tutorial page's "Edit the tour" opens the tutorial editor on the gallery's tour: a step
// added with "New Step" and given the page's tile by a click in component selection is saved
// into the gallery's own copy of the tour, and the tour plays it.
TEST_F(GalleryToolPagesTest, TutorialEditorAddsAStepThatTheTourPlaysBack)
{
    constexpr int tutorialRow = 11;
    Open(tutorialRow);
    const int tileY = 64 + 44 + 150, familiesX = kPageX + 24 + 16 + 80, pageTileX = kPageX + 24 + 192 + 150;
    const int panelX = kPageX + 380 + 8, panelY = 380 + 100, nextX = kPageX + 380 + 16 + 200, buttonsY = 380 + 248 + 18;
    x.Click(window, kPageX + 24 + 536 + 80, 64 + 6 + 15);
    // The editor (1200 x 960) lists the tour's five steps, the first current.
    // The editor (1200 x 960) shows the tour's steps and its green "New Step" button.
    Window editor = 0;
    const auto green = [](long pixel) { return ((pixel >> 8) & 0xFF) > 0x60 && ((pixel >> 16) & 0xFF) < 0x40; };
    ASSERT_TRUE(WaitUntil(
        [&] {
            const std::vector<Window> found = x.FindWindows("Tutorial Editor");
            editor = found.empty() ? 0 : found.front();
            return editor != 0 && green(x.PixelAt(editor, 30, 945));
        },
        30s))
        << x.Describe("Tutorial Editor", 30, 945) << Output();

    // "New Step" adds a step after the current one; "Component Selection" makes clicks on the
    // page pick components for it.
    x.Click(editor, 76, 945);
    x.Click(editor, 1000, 945);
    // The editor's window covers the gallery's: it goes down, its toolbar still on the screen.
    x.Move(editor, 0, 1000);
    ASSERT_TRUE(WaitUntil(
        [&] {
            int left = 0, top = 0;
            return x.Origin(editor, left, top) && top >= 990;
        },
        20s));
    x.Click(window, pageTileX, tileY);
    // "Save", at the right end of the editor's toolbar.
    x.Click(editor, 360, 15);
    const fs::path saved = root / "data/Tarvel/Gallery/Tutorials/1_Gallery_Tour.xml";
    ASSERT_TRUE(WaitUntil(
        [&] { return ReadText(saved.string()).find("Tour Page") != ReadText(saved.string()).rfind("Tour Page"); }, 20s))
        << ReadText(saved.string()) << Output();
    // The shipped tour is left as it was.
    const fs::path shipped =
        fs::path(QC_GALLERY_PROGRAM).parent_path() / "resources/gallery/gui_xml/tutorials/1_Gallery_Tour.xml";
    EXPECT_EQ(ReadText(shipped.string()).find("No Title"), std::string::npos);
    EXPECT_NE(ReadText(saved.string()).find("No Title"), std::string::npos) << ReadText(saved.string());

    // Component selection off again, so that the page shows the tour alone.
    x.Move(editor, 200, 95);
    ASSERT_TRUE(WaitUntil(
        [&] {
            int left = 0, top = 0;
            return x.Origin(editor, left, top) && top < 200;
        },
        20s));
    x.Click(editor, 1000, 945);
    x.Move(editor, 0, 1000);
    ASSERT_TRUE(WaitUntil(
        [&] {
            int left = 0, top = 0;
            return x.Origin(editor, left, top) && top >= 990;
        },
        20s));

    // The tour from its list: its second step is now the new one, which lights the page's tile
    // alone (the shipped second step lights the families').
    ASSERT_TRUE(Shows(panelX, panelY, kBackground)) << Seen(panelX, panelY);
    x.Click(window, kPageX + 24 + 60, 431);
    ASSERT_TRUE(Shows(panelX, panelY, kPanel)) << Seen(panelX, panelY);
    x.Click(window, nextX, buttonsY);
    EXPECT_TRUE(Shows(pageTileX, tileY, kButton)) << Seen(pageTileX, tileY);
    EXPECT_TRUE(WaitUntil([&] { return x.PixelAt(window, familiesX, tileY) != kButton; }, 20s))
        << Seen(familiesX, tileY);
}

// The controls page's status widgets follow Macro 1, which a drag on its value text raises: the
// progress bar fills, the status bar and the circular one draw their progress and the label
// shows the value; the spinner turns meanwhile.
TEST_F(GalleryToolPagesTest, ControlsPageStatusWidgetsFollowTheirParameter)
{
    Open(0);
    const int panelX = kPageX + 24, panelY = 560;
    const int progressX = panelX + 136, progressY = panelY + 58, statusY = panelY + 98;
    ASSERT_TRUE(Shows(progressX + 20, progressY, kButton)) << Seen(progressX + 20, progressY);
    EXPECT_TRUE(Shows(panelX + 470, panelY + 68, kOn)) << Seen(panelX + 470, panelY + 68);
    const std::vector<long> statusBefore = x.Pixels(window, progressX, statusY - 10, 200, 20);
    const std::vector<long> circleBefore = x.Pixels(window, panelX + 360, panelY + 40, 64, 64);
    const std::vector<long> labelBefore = x.Pixels(window, panelX + 16, panelY + 84, 100, 28);

    x.Drag(window, panelX + 66, panelY + 58, panelX + 66, panelY - 2, 12);
    ASSERT_TRUE(WaitUntil(
        [&] {
            const std::string value = LastTraced("Macro 1");
            return !value.empty() && std::strtof(value.c_str(), nullptr) > 10.0f;
        },
        20s))
        << Output();
    EXPECT_TRUE(Shows(progressX + 10, progressY, kOn)) << Seen(progressX + 10, progressY);
    EXPECT_TRUE(Shows(progressX + 190, progressY, kButton)) << Seen(progressX + 190, progressY);
    for (const auto& [name, px, py, width, height, before] :
         {std::tuple{"status bar", progressX, statusY - 10, 200, 20, &statusBefore},
          std::tuple{"circular status bar", panelX + 360, panelY + 40, 64, 64, &circleBefore},
          std::tuple{"parameter label", panelX + 16, panelY + 84, 100, 28, &labelBefore}})
        EXPECT_TRUE(WaitUntil([&] { return x.Pixels(window, px, py, width, height) != *before; }, 20s))
            << "the " << name << " did not change";
}

} // namespace
