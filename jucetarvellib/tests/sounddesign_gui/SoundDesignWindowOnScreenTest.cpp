// The sound-design window in a real window (Xvfb) over a fixture bank: its toolbar, pages and
// information bar on the screen; a pack chosen, validated, and a real click on a finding's
// "Fix" renames the preset's file, the finding's group goes and the bar turns green.
#include "SoundDesignTestSupport.h"

#include "MessagePump.h"
#include "XServerPointer.h"
#include "rest/sounddesign/BottomInfoBar.h"
#include "rest/sounddesign/GroupPresetToValidate.h"
#include "rest/sounddesign/SoundDesignerWindow.h"
#include "rest/sounddesign/Tab.h"
#include "rest/sounddesign/TabExport.h"
#include "rest/sounddesign/TabPresetValidator.h"
#include "rest/sounddesign/ToolbarSoundDesigner.h"

#include <chrono>

using namespace std::chrono_literals;

namespace SoundDesignTest
{
namespace
{

// Null means that no error group has this code, which the tests also use as a condition to wait
// on. The page owns the group, so the pointer must not be kept once the groups may have been
// rebuilt.
GroupPresetToValidate* GroupOfCode(TabPresetValidator& page, int code)
{
    for (const auto& group : page.GetErrorsContainer().groups)
        if (group->GetCode() == code)
            return group.get();
    return nullptr;
}

// The fixture's presets are of instrument 5: the window's controller takes them from there.
class Window : public SoundDesignerWindow
{
public:
    using SoundDesignerWindow::SoundDesignerWindow;

protected:
    // C++ does not dispatch to this override while the base constructor runs. The tests construct
    // the window first and call Build as a separate step.
    std::unique_ptr<SoundDesignerModeController> CreateController() override
    {
        return std::make_unique<SoundDesignerModeController>(GetPresetManager(), 5);
    }
};

// Expects the colour as 0xRRGGBB. 0x008000 passes with green at 128; black fails, and so does the
// page's 0x27272d, where green is 39 and red is too high. The loose limits let darker greens
// through as well.
bool Greenish(uint32_t rgb)
{
    const auto r = static_cast<int>((rgb >> 16) & 0xff);
    const auto g = static_cast<int>((rgb >> 8) & 0xff);
    const auto b = static_cast<int>(rgb & 0xff);
    return g > 40 && r < 30 && b < 30;
}

TEST_F(Fixture, FixClickedOnScreenRenamesThePreset)
{
    TestSupport::XServerPointer pointer;
    ASSERT_TRUE(pointer.IsOpen()) << "no X server (run under xvfb-run)";
    const std::string oldPath = Store(MakePreset("My_Patch"));
    // Only the path is worked out here; no such file is stored. Its later appearance therefore
    // proves the rename from underscore to space.
    const std::string newPath = PathOf(MakePreset("My Patch").mId);
    sounddesign.reset(); // the window brings its own controller

    Window window(&manager, true, 1600.0f, 1200.0f);
    window.Build();
    window.setBounds(100, 100, 700, 800);
    window.setVisible(true);
    // Screen positions and pixels mean something only once the window has a native peer, so
    // nothing is measured before this.
    ASSERT_TRUE(TestSupport::WaitFor([&window] { return window.isShowing() && window.getPeer() != nullptr; }));
    ToolbarSoundDesigner& toolbar = *window.GetToolbar();
    BottomInfoBar& bar = *window.GetInfoBar();
    auto* page = dynamic_cast<TabPresetValidator*>(window.GetTabs()->getTabContentComponent(0));
    ASSERT_NE(page, nullptr);

    // Toolbar, page and bar on the screen before anything runs.
    const juce::Rectangle<int> button = toolbar.GetValidateButton().getScreenBounds();
    const juce::Rectangle<int> pageArea = page->getScreenBounds();
    const juce::Rectangle<int> barArea = bar.getScreenBounds();
    // Painting happens some time after the window is shown, so the colours are polled with a
    // tolerance instead of being read once.
    ASSERT_TRUE(TestSupport::WaitFor([&] {
        return TestSupport::XServerPointer::Near(pointer.PixelAt(button.getCentre().withY(button.getY() + 3)), 0x008000,
                                                 40) &&
               TestSupport::XServerPointer::Near(pointer.PixelAt(pageArea.getTopLeft() + juce::Point<int>(50, 50)),
                                                 0x27272d, 6) &&
               TestSupport::XServerPointer::Near(pointer.PixelAt(barArea.getTopLeft() + juce::Point<int>(5, 2)),
                                                 0x000000, 6);
    }));

    ComboBoxSoundDesigner& packs = toolbar.GetPackBox();
    packs.RefreshItems();
    // The synchronous notification runs the box's listeners before the call returns. Choosing the
    // pack is all the test does to get it validated; it never presses the validate button.
    packs.setSelectedId(1, juce::sendNotificationSync);
    ASSERT_TRUE(TestSupport::WaitFor([page] { return GroupOfCode(*page, 4) != nullptr; }))
        << window.GetController()->GetStatusText();
    GroupPresetToValidate* group = GroupOfCode(*page, 4);
    auto* row = dynamic_cast<LinePresetToValidate*>(group->GetList().getComponentForRowNumber(0));
    ASSERT_NE(row, nullptr);
    ASSERT_TRUE(row->GetFixButton().isShowing());
    // The group can appear while the task still counts as running, and a fix is turned away in
    // that state. Clicking without this wait could leave the file unrenamed.
    ASSERT_TRUE(TestSupport::WaitFor([&window] { return window.GetController()->taskState == Idle; }));

    // The move, press and release are separated by short pauses, so the window can handle each
    // event before the next arrives.
    pointer.Move(row->GetFixButton().getScreenBounds().getCentre());
    TestSupport::Settle(50);
    pointer.Press(true);
    TestSupport::Settle(20);
    pointer.Press(false);
    // The group must go as well as the file. From here on group and row may point to destroyed
    // components, so they are not used again.
    ASSERT_TRUE(TestSupport::WaitFor([&] {
        return std::filesystem::exists(newPath) && !std::filesystem::exists(oldPath) &&
               GroupOfCode(*page, 4) == nullptr;
    }));
    EXPECT_EQ(window.GetController()->GetStatusText(), "Fixed My Patch");
    // The same spot was checked to be black before the run, so a green pixel here shows a change
    // and not the bar's resting colour.
    const juce::Point<int> probe = bar.getScreenBounds().getTopLeft() + juce::Point<int>(5, 2);
    EXPECT_TRUE(TestSupport::PumpMessagesUntil([&] { return Greenish(pointer.PixelAt(probe)); }, 10s))
        << std::hex << pointer.PixelAt(probe);
}

TEST_F(Fixture, ExportPageClickWritesThePresetList)
{
    TestSupport::XServerPointer pointer;
    ASSERT_TRUE(pointer.IsOpen()) << "no X server (run under xvfb-run)";
    Store(MakePreset("Alpha"));
    const std::filesystem::path out = folder.Path() / "chosen";
    std::filesystem::create_directories(out);
    // Set before the window and its controller are made, so the export finds its folder there and
    // needs no file dialog, which a test could not answer.
    manager.preferences["SoundDesign_export_folder_path"] = out.string();
    sounddesign.reset();

    Window window(&manager, true, 1600.0f, 1200.0f);
    window.Build();
    window.setBounds(100, 100, 700, 800);
    window.setVisible(true);
    window.GetController()->LoadPack("Test Pack");
    // Only the current tab's page is showing, so without this switch the button would have no
    // place on the screen to click.
    window.GetTabs()->setCurrentTabIndex(2);
    auto* page = dynamic_cast<TabExport*>(window.GetTabs()->getTabContentComponent(2));
    ASSERT_NE(page, nullptr);
    ASSERT_TRUE(TestSupport::WaitFor([page] { return page->csvButton.isShowing(); }));
    const juce::Rectangle<int> button = page->csvButton.getScreenBounds();
    // Waiting for the button's own colour, six pixels in from its left edge, makes sure it is
    // drawn before the pointer presses it.
    ASSERT_TRUE(TestSupport::WaitFor([&] {
        return TestSupport::XServerPointer::Near(pointer.PixelAt({button.getX() + 6, button.getCentreY()}), 0x47464d,
                                                 10);
    })) << std::hex
        << pointer.PixelAt({button.getX() + 6, button.getCentreY()});

    pointer.Move(button.getCentre());
    TestSupport::Settle(50);
    pointer.Press(true);
    TestSupport::Settle(20);
    pointer.Press(false);
    const std::filesystem::path written = out / "Test Pack.csv";
    // The status text is the sign that the export has ended; reading the file earlier could find
    // it missing or half written.
    ASSERT_TRUE(TestSupport::WaitFor(
        [&] { return window.GetController()->GetStatusText() == "Successfully exported to CSV"; }));
    const std::string text = ReadText(written.string());
    // Searching backwards from position 0 can match only at the start, so this is a prefix test.
    // It covers the column line and the first three fields of the row.
    EXPECT_EQ(text.rfind("Preset,Designer,Bank,Instrument,Type,Subtype,Artist,Comment,Styles\nAlpha,Ann,Test Pack,", 0),
              0u)
        << text;

    // The in-app package, once the information bar has ended the first task.
    ASSERT_TRUE(TestSupport::WaitFor([&] { return window.GetController()->taskState == Idle; }));
    ASSERT_TRUE(page->inAppButton.isShowing());
    pointer.Move(page->inAppButton.getScreenBounds().getCentre());
    TestSupport::Settle(50);
    pointer.Press(true);
    TestSupport::Settle(20);
    pointer.Press(false);
    ASSERT_TRUE(TestSupport::WaitFor([&] {
        return window.GetController()->GetStatusText() == "Successfully exported Test Pack to InApp";
    })) << window.GetController()->GetStatusText();
    bool zipped = false;
    // One archive of any name is enough. If the folder is missing, the iterator throws and the
    // test fails here.
    for (const auto& entry : std::filesystem::directory_iterator(out / "Test Pack_InApp"))
        zipped = zipped || entry.path().extension() == ".zip";
    EXPECT_TRUE(zipped);
}

} // namespace
} // namespace SoundDesignTest
