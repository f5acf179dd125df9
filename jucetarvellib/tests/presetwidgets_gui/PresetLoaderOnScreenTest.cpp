// A preset loader in a real window (Xvfb): the X server's pointer clicks it, its bank menu opens
// modally, the pointer walks the sub-menus to a preset and Return picks it, which the loader then
// announces; a disabled loader shows its disable colour on the screen. (A button press faked
// through the X server while the menu's modal loop runs inside the loader's own press stalls
// JUCE's Linux event loop, so the last step is the menu's key.)
#include "PresetWidgetsTestSupport.h"

#include "MessagePump.h"
#include "MenuWalker.h"
#include "XServerPointer.h"
#include "rest/presetwidgets/PresetLoaderComponent.h"

#include <chrono>
#include <memory>

using namespace std::chrono_literals;

namespace PresetWidgetsTest
{
namespace
{

class LoaderOnScreen : public DatabaseFixture
{
protected:
    void SetUp() override
    {
        DatabaseFixture::SetUp();
        ASSERT_TRUE(pointer.IsOpen()) << "no X server (run under xvfb-run)";
        AddPreset("Alpha", 1, 2);
        AddPreset("Beta", 1, 2);
        window.setOpaque(true);
        window.setBounds(60, 60, 300, 200);
        loader = std::make_unique<PresetLoaderComponent>("loader", &manager, 2, true);
        loader->setBounds(20, 20, 160, 30);
        window.addAndMakeVisible(*loader);
        window.addToDesktop(juce::ComponentPeer::windowIsTemporary);
        window.setVisible(true);
        ASSERT_TRUE(TestSupport::WaitFor([this] { return window.isShowing() && window.getPeer() != nullptr; }));
        TestSupport::Settle(200);
    }
    void TearDown() override
    {
        window.removeAllChildren();
        window.removeFromDesktop();
        loader.reset();
    }

    class BlackWindow : public juce::Component
    {
        void paint(juce::Graphics& g) override { g.fillAll(juce::Colours::black); }
    };

    TestSupport::XServerPointer pointer;
    BlackWindow window;
    std::unique_ptr<PresetLoaderComponent> loader;
};

TEST_F(LoaderOnScreen, RealClickOpensTheMenuAndAChosenPresetIsAnnounced)
{
    SignalLog log;
    log.Listen(*loader, "ComponentChanged", "text");
    MenuWalker walker(pointer, window, {"All Packs", "All Presets", "Beta"});
    pointer.Move(loader->getScreenBounds().getCentre());
    TestSupport::Settle(100);
    pointer.Press(true);
    TestSupport::Settle(100);
    pointer.Press(false);
    EXPECT_TRUE(TestSupport::PumpMessagesUntil([&] { return !log.events.empty(); }, 20s));
    EXPECT_TRUE(walker.Done());
    EXPECT_EQ(log.events, std::vector<std::string>{"loader"});
    EXPECT_EQ(loader->GetShownText(), "Beta");
    // The menu is gone once the choice is made.
    EXPECT_TRUE(TestSupport::PumpMessagesUntil([&] { return MenuWindows(&window).empty(); }, 10s));
}

TEST_F(LoaderOnScreen, DisabledLoaderShowsItsDisableColour)
{
    loader->SetDisableColour(juce::Colour(0xFFCC2211));
    loader->setEnabled(false);
    const juce::Point<int> centre = loader->getScreenBounds().getCentre();
    uint32_t seen = 0;
    EXPECT_TRUE(TestSupport::PumpMessagesUntil(
        [&] {
            seen = pointer.PixelAt(centre);
            return TestSupport::XServerPointer::Near(seen, 0xCC2211u, 3);
        },
        10s))
        << std::hex << "screen 0x" << seen;
    loader->setEnabled(true);
    EXPECT_TRUE(TestSupport::PumpMessagesUntil(
        [&] {
            seen = pointer.PixelAt(centre);
            return TestSupport::XServerPointer::Near(seen, 0x000000u, 3);
        },
        10s))
        << std::hex << "screen 0x" << seen;
}

} // namespace
} // namespace PresetWidgetsTest
