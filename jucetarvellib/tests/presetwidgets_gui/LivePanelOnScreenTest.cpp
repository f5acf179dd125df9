// The live playlist panel in a real window (Xvfb) over an in-memory playlist: a real click on a
// song row shows that song (its row lit in the active colour) and selects its first preset, a
// real click on a preset row selects that preset, and the playlist menu button opens the menu
// whose chosen playlist is opened.
#include "PlaylistTestSupport.h"

#include "MessagePump.h"
#include "XServerPointer.h"
#include "language/description/SShared.h"
#include "rest/presetbrowser/playlists/PlaylistLivePanel.h"
#include "core/widgets/layout/ZoomableComponent.h"

#include <chrono>

using namespace std::chrono_literals;

namespace PresetWidgetsTest
{
namespace
{

// Red, green and blue without alpha, the form PixelAt is compared in; SetUp adds the opaque alpha
// byte to make the colour 0xFF2080F0.
constexpr uint32_t kActive = 0x2080F0u;

class LivePanelOnScreen : public DatabaseFixture
{
protected:
    void SetUp() override
    {
        DatabaseFixture::SetUp();
        ASSERT_TRUE(pointer.IsOpen()) << "no X server (run under xvfb-run)";
        controller->playlistController = &model;
        model.playlists = {{"One", 1}, {"Two", 2}};
        model.currentPlaylist = "One";
        panel = std::make_unique<PlaylistLivePanel>("Panel", manager);
        for (PlaylistLiveItemAttributes* look :
             {static_cast<PlaylistLiveItemAttributes*>(panel.get()), static_cast<PlaylistLiveItemAttributes*>(&live)})
        {
            look->itemHeight = 40;
            look->backgroundColourActive = juce::Colour(0xFF000000u | kActive);
            look->textColourActive = juce::Colours::white;
            look->textColourInactive = juce::Colours::grey;
        }
        songs.setBounds(0, 0, 300, 400);
        songs.addAndMakeVisible(*panel);
        // Only 10 pixels high at first, less than one 40-pixel row, and the same goes for live
        // below. JUCE sends a component no clicks outside its bounds, so both have to grow to
        // their rows before a second row can be hit.
        panel->setBounds(0, 0, 300, 10);
        presets.setBounds(320, 0, 300, 400);
        presets.addAndMakeVisible(live);
        live.setBounds(0, 0, 300, 10);
        menuButton.setBounds(650, 10, 80, 30);
        menuButton.SetText("Playlists");
        menuButton.GetBackground().SetColour(juce::Colours::darkgrey); // a button takes clicks where it paints
        for (juce::Component* part : {static_cast<juce::Component*>(&songs), static_cast<juce::Component*>(&presets),
                                      static_cast<juce::Component*>(&menuButton)})
            window.addAndMakeVisible(part);
        // The parts are found by name through this map, so all of them are entered before either
        // view receives the context or is initialised.
        context.components[PlaylistLivePanel::kViewportName] = &viewport;
        context.components[PlaylistLivePanel::kLiveComponentName] = &live;
        context.components[PlaylistLivePanel::kMenuButtonName] = &menuButton;
        context.components[PlaylistLiveComponent::kContentViewportName] = &content;
        panel->SetBuildContext(&context);
        live.SetBuildContext(&context);
        live.InitAfterAllGUILoaded();
        panel->InitAfterAllGUILoaded();
        // Loaded once both views are wired up, so that they can follow the change.
        model.Load(kTwoSongs);

        window.setOpaque(true);
        window.setBounds(40, 40, 760, 420);
        window.addToDesktop(juce::ComponentPeer::windowIsTemporary);
        window.setVisible(true);
        ASSERT_TRUE(TestSupport::WaitFor([this] { return window.isShowing() && window.getPeer() != nullptr; }));
        TestSupport::Settle(200);
    }
    void TearDown() override
    {
        window.removeFromDesktop();
        window.removeAllChildren();
        // The panel goes while the controller still points at the model, so its destructor does
        // not meet a cleared pointer.
        panel.reset();
        controller->playlistController = nullptr;
    }
    void ClickAt(juce::Point<int> screen)
    {
        pointer.Move(screen);
        TestSupport::Settle(80);
        pointer.Press(true);
        TestSupport::Settle(50);
        pointer.Press(false);
    }
    // A point near the left edge of the row, clear of its text.
    static juce::Point<int> Edge(juce::Component& row)
    {
        // The offset is the width minus 4, so a row 300 pixels wide is probed 296 pixels in and 4
        // down.
        return row.getScreenBounds().getTopLeft() + juce::Point<int>(row.getWidth() - 4, 4);
    }

    class BlackWindow : public juce::Component
    {
        void paint(juce::Graphics& g) override { g.fillAll(juce::Colours::black); }
    };

    TestSupport::XServerPointer pointer;
    // Declared before the views because members are destroyed in reverse order: live, which uses
    // the model and the context, goes before them.
    MemoryPlaylists model;
    DeclarativeUI::SShared context;
    BlackWindow window;
    juce::Component songs;
    juce::Component presets;
    // Both zoomables serve only the lookup by name; they are not added to the window.
    ZoomableComponent viewport{"Playlist Live Viewport", "Panel", "", false, false, false, false};
    ZoomableComponent content{"Playlist Content Viewport", "Live", "", false, false, false, false};
    PlaylistLiveComponent live{"Live Playlist Component"};
    Button menuButton{"Stage Choose Playlist Menu Button", false};
    std::unique_ptr<PlaylistLivePanel> panel;
};

TEST_F(LivePanelOnScreen, SongAndPresetRowsAreClicked)
{
    ASSERT_EQ(panel->GetSongItems().size(), 2u);
    juce::Component& verse = *panel->GetSongItems()[1];
    ClickAt(verse.getScreenBounds().getCentre());
    EXPECT_TRUE(TestSupport::PumpMessagesUntil([&] { return panel->GetCurrentSong() == 1; }, 10s));
    EXPECT_EQ(model.currentIndex, 4) << "the song's first preset";
    ASSERT_EQ(panel->GetSongItems().size(), 2u);
    // Fetched again rather than reusing verse, as the panel may have rebuilt its rows when the
    // song changed.
    juce::Component& lit = *panel->GetSongItems()[1];
    uint32_t seen = 0;
    EXPECT_TRUE(TestSupport::PumpMessagesUntil(
        [&] {
            seen = pointer.PixelAt(Edge(lit));
            return TestSupport::XServerPointer::Near(seen, kActive, 12);
        },
        10s))
        << std::hex << "the current song's row: 0x" << seen;

    ASSERT_EQ(live.GetPresetItems().size(), 2u);
    PresetLiveComponent& keys = *live.GetPresetItems()[1];
    pointer.Move(window.getScreenBounds().getBottomRight() - juce::Point<int>(5, 5));
    ClickAt(keys.getScreenBounds().getCentre());
    // The second live row is index 6 while the first was 4: currentIndex counts in the whole
    // playlist, not in the rows shown.
    EXPECT_TRUE(TestSupport::PumpMessagesUntil([&] { return model.currentIndex == 6; }, 10s));
    EXPECT_TRUE(keys.GetToggleState());
    EXPECT_FALSE(live.GetPresetItems()[0]->GetToggleState());
    // Takes the pointer off the row, so that the pixel shows the selected colour and not a hover
    // effect.
    pointer.Move(window.getScreenBounds().getBottomRight() - juce::Point<int>(5, 5));
    EXPECT_TRUE(TestSupport::PumpMessagesUntil(
        [&] {
            seen = pointer.PixelAt(Edge(keys));
            return TestSupport::XServerPointer::Near(seen, kActive, 12);
        },
        10s))
        << std::hex << "the current preset's row: 0x" << seen;
}

TEST_F(LivePanelOnScreen, MenuButtonOpensAnotherPlaylist)
{
    // Inside the menu's modal loop: the pointer rests on "Two", then the menu's Return chooses it.
    bool chose = false;
    int ticks = 0;
    // Runs every 10 ms, also inside the menu's modal loop, and looks for a desktop component other
    // than the test window with a child titled "Two". It captures locals by reference, so they
    // must outlive the last tick. After 1000 ticks it closes the menu, so a failure ends in the
    // checks below instead of a hang.
    std::function<void()> tick = [&] {
        if (chose || ++ticks > 1000)
        {
            if (!chose)
                juce::PopupMenu::dismissAllActiveMenus();
            return;
        }
        juce::Desktop& desktop = juce::Desktop::getInstance();
        for (int i = 0; i < desktop.getNumComponents(); ++i)
        {
            juce::Component* menu = desktop.getComponent(i);
            if (menu == nullptr || menu == &window || !menu->isShowing())
                continue;
            for (juce::Component* item : menu->getChildren())
                if (juce::AccessibilityHandler* h = item->getAccessibilityHandler();
                    h != nullptr && h->getTitle().toStdString() == "Two")
                {
                    pointer.Move(item->getScreenBounds().getCentre());
                    // Until tick 31 the pointer is only moved onto the item, which gives the menu
                    // time to highlight it; Return chooses the highlighted item.
                    if (ticks > 30)
                    {
                        // Set before the key is sent, because the key may close the menu. For the
                        // same reason the loop is left at once: menu and its children may no
                        // longer exist.
                        chose = true;
                        menu->keyPressed(juce::KeyPress(juce::KeyPress::returnKey));
                        return;
                    }
                }
        }
        juce::Timer::callAfterDelay(10, tick);
    };
    // Scheduled before the click, since the opened menu holds up this function until it closes.
    juce::Timer::callAfterDelay(10, tick);
    ClickAt(menuButton.getScreenBounds().getCentre());
    EXPECT_TRUE(TestSupport::PumpMessagesUntil([&] { return !model.opened.empty(); }, 20s));
    EXPECT_TRUE(chose);
    EXPECT_EQ(model.opened, std::vector<std::string>{"Two"});
    // Lets the menu's window disappear before TearDown takes the test window away.
    TestSupport::Settle(200);
}

} // namespace
} // namespace PresetWidgetsTest
