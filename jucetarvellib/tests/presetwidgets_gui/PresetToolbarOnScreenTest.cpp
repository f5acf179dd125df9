// The preset toolbar in a real window (Xvfb): the preset name drawn on its button, real clicks
// on next and previous with the debounced load, the favourite toggle, the settings menu opened
// by a real click and walked to "Zoom In", the preset menu of the simple toolbar, the save
// items, and the sound-design window's place on the screen.
#include "PresetToolbarTestSupport.h"

#include "MessagePump.h"
#include "rest/presetbrowser/views/PresetBrowser.h"
#include "MenuWalker.h"
#include "XServerPointer.h"

#include <chrono>
#include <memory>

using namespace std::chrono_literals;

namespace PresetWidgetsTest
{
namespace
{

class ToolbarOnScreen : public ToolbarFixture
{
protected:
    void SetUp() override
    {
        ToolbarFixture::SetUp();
        ASSERT_TRUE(pointer.IsOpen()) << "no X server (run under xvfb-run)";
    }
    void TearDown() override
    {
        root.removeFromDesktop();
        ToolbarFixture::TearDown();
    }

    template <class T = BrowserToolbarPreset>
    T* Show(const std::string& tag = "browser_toolbar_preset")
    {
        T* toolbar = Build<T>({}, ToolbarButtons(), tag);
        if (toolbar == nullptr)
            return nullptr;
        root.setOpaque(true);
        root.setTopLeftPosition(60, 60);
        root.addToDesktop(juce::ComponentPeer::windowIsTemporary);
        root.setVisible(true);
        EXPECT_TRUE(TestSupport::WaitFor([this] { return root.isShowing() && root.getPeer() != nullptr; }));
        root.toFront(true);
        TestSupport::Settle(200);
        // A first click on the bare ground: windows of earlier tests leave the pointer's state
        // (hover, click count) behind.
        pointer.Move(root.getScreenBounds().getTopLeft() + juce::Point<int>(600, 400));
        TestSupport::Settle(50);
        pointer.Press(true);
        pointer.Press(false);
        TestSupport::Settle(450);
        return toolbar;
    }

    void Click(juce::Component& component)
    {
        pointer.Move(component.getScreenBounds().getCentre());
        TestSupport::Settle(50);
        pointer.Press(true);
        TestSupport::Settle(30);
        pointer.Press(false);
    }

    // Screen pixels of the button near the text colour (white) and the fill at its corner.
    std::pair<int, uint32_t> TextPixels(juce::Component& button)
    {
        const juce::Rectangle<int> area = button.getScreenBounds();
        int white = 0;
        for (int y = area.getY() + 2; y < area.getBottom() - 2; ++y)
            for (int x = area.getX() + 2; x < area.getRight() - 2; ++x)
                if (TestSupport::XServerPointer::Near(pointer.PixelAt({x, y}), 0xFFFFFFu, 40))
                    ++white;
        return {white, pointer.PixelAt(area.getTopLeft() + juce::Point<int>(1, 1))};
    }

    TestSupport::XServerPointer pointer;
};

TEST_F(ToolbarOnScreen, TheNameIsDrawnAndThreeQuickNextClicksLoadOnlyTheThird)
{
    BrowserToolbarPreset* toolbar = Show();
    ASSERT_NE(toolbar, nullptr);
    Button& name = *toolbar->GetPresetButton();
    ASSERT_EQ(name.GetTextDrawable().GetText(), "Lead");
    // The name in white on the button's fill.
    std::pair<int, uint32_t> probe;
    EXPECT_TRUE(TestSupport::WaitFor([&] {
        probe = TextPixels(name);
        return probe.first > 20 && TestSupport::XServerPointer::Near(probe.second, 0x203040u, 4);
    })) << probe.first
        << std::hex << " fill 0x" << probe.second;

    for (const char* preset : {"One", "Two", "Three"})
        controller->AddStep(preset, (folder.Path() / preset).string());
    Button& next = *toolbar->GetNextButton();
    // The X server may take longer than the default 10 ms to hand over three clicks on a loaded
    // machine: the delay is widened so that the clicks count as one quick series.
    toolbar->SetPresetLoadDelay(300);
    const juce::Point<int> centre = next.getScreenBounds().getCentre();
    pointer.Move(centre);
    TestSupport::WaitFor([&] { return next.isMouseOver(); });
    TestSupport::Settle(50);
    for (int i = 0; i < 3; ++i)
    {
        pointer.Move(centre + juce::Point<int>(i - 1, 0));
        TestSupport::Settle(15);
        pointer.Press(true);
        TestSupport::Settle(5);
        pointer.Press(false);
        TestSupport::Settle(5);
    }
    EXPECT_TRUE(TestSupport::WaitFor([&] { return !controller->loadCalls.empty(); }));
    TestSupport::Settle(100);
    ASSERT_EQ(controller->loadCalls.size(), 1u);
    EXPECT_EQ(controller->loadCalls[0],
              (ToolbarController::Load{true, 0, (folder.Path() / "Three").string(), 3, false}));
    EXPECT_EQ(name.GetTextDrawable().GetText(), "Three");

    // Previous steps back and loads after the delay.
    Click(*toolbar->GetPreviousButton());
    EXPECT_TRUE(TestSupport::WaitFor([&] { return controller->loadCalls.size() == 2; }));
    EXPECT_EQ(controller->loadCalls[1].path, (folder.Path() / "Two").string());
}

TEST_F(ToolbarOnScreen, FavouriteClickReachesTheController)
{
    BrowserToolbarPreset* toolbar = Show();
    ASSERT_NE(toolbar, nullptr);
    // The liked state goes to the controller only with a browser view.
    PresetBrowser view;
    controller->browserView = &view;
    toolbar->InitAfterAllGUILoaded();
    // A liked preset needs its row: the current preset's file.
    const std::string path = controller->GetPresetFilePath(manager.GetCurrentEditedPreset().mId, true);
    Run("INSERT INTO Preset_Id (name, type_v2, instrument_key, sound_designer, pack, file_path, time_last_save, mode) "
        "VALUES ('Lead', 1, 3, 1, 2, '" +
        path + "', '1', 0)");
    Click(*toolbar->GetFavoriteButton());
    EXPECT_TRUE(TestSupport::WaitFor([&] { return !controller->likedStates.empty(); }));
    ASSERT_EQ(controller->likedStates.size(), 1u);
    EXPECT_TRUE(controller->likedStates[0].second);
    EXPECT_TRUE(toolbar->GetFavoriteButton()->GetToggleState());
    controller->browserView = nullptr;
}

TEST_F(ToolbarOnScreen, RealClickOpensTheSettingsMenuAndZoomInIsEmitted)
{
    BrowserToolbarPreset* toolbar = Show();
    ASSERT_NE(toolbar, nullptr);
    toolbar->menuShower = nullptr; // the real menu
    SignalLog log;
    log.Listen(*toolbar, "ZoomIn", "none");
    MenuWalker walker(pointer, root, {"Resize Window", "Zoom In"});
    Click(*toolbar->GetSettingsButton());
    EXPECT_TRUE(TestSupport::PumpMessagesUntil([&] { return !log.events.empty(); }, 20s));
    EXPECT_TRUE(walker.Done());
    EXPECT_GE(walker.WindowsSeen(), 2); // the menu and its "Resize Window" sub-menu were on screen
    EXPECT_EQ(log.events, std::vector<std::string>{"-"});
    EXPECT_TRUE(TestSupport::PumpMessagesUntil([&] { return MenuWindows(&root).empty(); }, 10s));
    EXPECT_FALSE(toolbar->GetSettingsButton()->GetToggleState());
}

TEST_F(ToolbarOnScreen, SaveItemsThroughTheMenu)
{
    BrowserToolbarPreset* toolbar = Show();
    ASSERT_NE(toolbar, nullptr);
    // "Save Preset As..." opens the save popup, "Save Preset" emits "Save" with 1.
    SignalLog log;
    log.Listen(*toolbar, "Save", "number");
    pick = {"Save Preset As..."};
    Click(*toolbar->GetSettingsButton());
    EXPECT_TRUE(TestSupport::WaitFor([&] { return savePopup->shown == 1; }));
    EXPECT_TRUE(savePopup->isVisible());
    savePopup->setVisible(false);
    TestSupport::Settle(50);
    pick = {"Save Preset"};
    Click(*toolbar->GetSettingsButton());
    EXPECT_TRUE(TestSupport::WaitFor([&] { return !log.events.empty(); }));
    EXPECT_EQ(log.events, std::vector<std::string>{"1"});
}

TEST_F(ToolbarOnScreen, SimpleToolbarNameClickFiltersByBank)
{
    Run("INSERT INTO Preset_Id (name, type_v2, subtype_v2, instrument_key, sound_designer, pack, file_path, "
        "time_last_save, mode) VALUES ('P', 1, 1, 0, 1, 2, 'p', '1', 0)");
    auto* toolbar = dynamic_cast<SimpleBrowserToolbarPreset*>(Show("simple_browser_toolbar_preset"));
    ASSERT_NE(toolbar, nullptr);
    pick = {"Banks", "Bank B"};
    Click(*toolbar->GetPresetButton());
    EXPECT_TRUE(TestSupport::WaitFor([&] { return toolbar->GetFilterMode() == 1; }));
    EXPECT_EQ(controller->searchFilters.packs.GetSelectedItems(), std::vector<std::string>{"Bank B"});
}

// A stand-in for the sound-design window: only its place is under test.
class WindowToolbar : public BrowserToolbarPreset
{
public:
    using BrowserToolbarPreset::BrowserToolbarPreset;
    std::unique_ptr<juce::DocumentWindow> CreateSoundDesignWindow(int, int) override
    {
        return std::make_unique<juce::DocumentWindow>("Sound Design Manager", juce::Colours::grey,
                                                      juce::DocumentWindow::allButtons, true);
    }
};

TEST_F(ToolbarOnScreen, SoundDesignWindowStandsWhereTheDisplaySays)
{
    WindowToolbar toolbar("W", &manager, false, 0, 1);
    toolbar.userArea = [] { return std::optional<juce::Rectangle<int>>({0, 0, 1920, 1080}); };
    toolbar.OpenSoundDesignWindow();
    ASSERT_NE(toolbar.GetSoundDesignWindow(), nullptr);
    EXPECT_EQ(toolbar.GetSoundDesignWindow()->getBounds(), juce::Rectangle<int>(600, 68, 720, 945));
    EXPECT_TRUE(toolbar.GetSoundDesignWindow()->isVisible());
    // A second opening replaces the window.
    toolbar.OpenSoundDesignWindow();
    ASSERT_NE(toolbar.GetSoundDesignWindow(), nullptr);
    EXPECT_EQ(toolbar.GetSoundDesignWindow()->getBounds(), juce::Rectangle<int>(600, 68, 720, 945));
}

class EditorHost : public IToolbarHost
{
public:
    std::vector<Skin> GetSkins() const override { return {}; }
    std::string GetCurrentSkin() const override { return {}; }
    void SetSkin(const Skin&) override {}
    std::vector<std::string> GetResolutions() const override { return {}; }
    std::string GetCurrentResolution() const override { return {}; }
    void SetResolution(const std::string&) override {}
    bool IsModeEnabled(const std::string&) const override { return false; }
    void OpenDebugWindow() override {}
    bool ReloadInterface() override { return false; }
    std::unique_ptr<juce::Component> CreateTutorialEditor(bool) override
    {
        ++created;
        return std::make_unique<juce::Component>();
    }
    void ForgetTutorialEditor() override {}
    int created = 0;
};

TEST_F(ToolbarOnScreen, TutorialEditorWindowOpensOnce)
{
    BrowserToolbarPreset toolbar("E", &manager, false, 0, 1);
    EditorHost host;
    toolbar.SetHost(&host);
    toolbar.userArea = [] { return std::optional<juce::Rectangle<int>>({0, 0, 1920, 1080}); };
    toolbar.OpenTutorialEditorWindow();
    ASSERT_NE(toolbar.GetTutorialEditorWindow(), nullptr);
    EXPECT_EQ(toolbar.GetTutorialEditorWindow()->getBounds(), juce::Rectangle<int>(240, 68, 1440, 864));
    toolbar.OpenTutorialEditorWindow();
    EXPECT_EQ(host.created, 1);
}

} // namespace
} // namespace PresetWidgetsTest
