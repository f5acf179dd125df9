// A picture keyboard in a real window (Xvfb): a real press and glissando with the X server's
// pointer over three white keys; the screen shows the sounding key's down picture and the
// parameters are released before the next key is pressed.
#include <gtest/gtest.h>

#include <chrono>

#include "ImageFixtures.h"
#include "SliderTestSupport.h"
#include "FakeParameters.h"
#include "MessagePump.h"
#include "XServerPointer.h"
#include "core/graphics/TarvelImageManager.h"
#include "rest/widgets/keyboards/Keyboard.h"

namespace
{
using namespace SliderTest;
using namespace GraphicsTest;
using namespace std::chrono_literals;
using Tarvel::JuceTarvelLib::Keyboard;
using Tarvel::JuceTarvelLib::TarvelImageManager;

// A black key: opaque on its upper half, transparent below (so the white keys take the clicks
// there).
Bytes BlackKey(juce::Colour colour)
{
    // The image starts cleared, so rows 50 to 99 stay transparent.
    juce::Image image(juce::Image::ARGB, 10, 100, true);
    for (int y = 0; y < 50; ++y)
        for (int x = 0; x < 10; ++x)
            image.setPixelAt(x, y, colour);
    juce::MemoryOutputStream out;
    juce::PNGImageFormat().writeImageToStream(image, out);
    const auto* data = static_cast<const uint8_t*>(out.getData());
    // Copies the encoded bytes, because the stream that owns them ends with this function.
    return Bytes(data, data + out.getDataSize());
}

// Puts five picture keys, notes 60 to 64, in a real window. Parameters run from 1 to 5 in the same
// order, so the white keys 60, 62 and 64 are parameters 1, 3 and 5.
class KeyboardOnScreen : public ::testing::Test
{
protected:
    void SetUp() override
    {
        ASSERT_TRUE(pointer.IsOpen()) << "no X server (run under xvfb-run)";
        TarvelImageManager::DestroyInstance();
        const auto folder = resources.Resources() / "keys";
        // The file name carries the note and its left and right edges, as in
        // key_up_60_bounds_0_40.png. Three white keys of 40 fill the width of 120.
        for (const auto& [note, x] : {std::pair{60, 0}, {62, 40}, {64, 80}})
        {
            const std::string bounds =
                std::to_string(note) + "_bounds_" + std::to_string(x) + "_" + std::to_string(x + 40);
            WriteFile(folder / ("key_up_" + bounds + ".png"), Png(40, 100, juce::Colours::white));
            WriteFile(folder / ("key_down_" + bounds + ".png"), Png(40, 100, juce::Colour(0xFFFF0000u)));
        }
        // The black keys are 10 wide and lie across the borders between white keys: 61 covers 35
        // to 45 around the border at 40, and 63 covers 75 to 85 around 80.
        for (const auto& [note, x] : {std::pair{61, 35}, {63, 75}})
        {
            const std::string bounds =
                std::to_string(note) + "_bounds_" + std::to_string(x) + "_" + std::to_string(x + 10);
            WriteFile(folder / ("key_up_" + bounds + ".png"), BlackKey(juce::Colours::black));
            WriteFile(folder / ("key_down_" + bounds + ".png"), BlackKey(juce::Colour(0xFF0000FFu)));
        }
        XmlFixture xml(R"(<keyboard img-path="keys" param="1" midi-first="60" nb-keys="5"/>)");
        xml.context.parameterControllerGenerator = &generator;
        keyboard = Keyboard::Create(*xml.node, "kbd", xml.context);
        keyboard->setBounds(0, 0, 120, 100);
        window.setBounds(80, 80, 120, 100);
        window.addAndMakeVisible(*keyboard);
        // Called by hand once the keyboard has its bounds and its parent, and before the window
        // goes on the desktop.
        keyboard->InitAsynchronouslyAtTheEnd();
        window.addToDesktop(juce::ComponentPeer::windowIsTemporary);
        window.setVisible(true);
        ASSERT_TRUE(TestSupport::PumpMessagesUntil([this] { return keyboard->isShowing(); }, 10s));
    }
    void TearDown() override
    {
        window.removeAllChildren();
        window.removeFromDesktop();
        keyboard.reset();
        TarvelImageManager::DestroyInstance();
    }
    juce::Point<int> Screen(int x, int y) const { return keyboard->localPointToGlobal(juce::Point<int>(x, y)); }
    // Polls the screen until the pixel has exactly this colour, since a repaint follows a
    // parameter change with a delay. The flat pictures make an exact match possible. A mismatch
    // costs the full ten seconds.
    bool Shows(int x, int y, uint32_t rgb)
    {
        return TestSupport::PumpMessagesUntil([&] { return pointer.PixelAt(Screen(x, y)) == rgb; }, 10s);
    }
    // Accepts a value above zero as held, because the exact number depends on where the key was
    // pressed.
    bool Holds(int32_t id)
    {
        return TestSupport::PumpMessagesUntil([&] { return registry.At(id).value > 0.0f; }, 10s);
    }

    ScopedResources resources{"kbdgui"};
    FakeRegistry registry;
    FakeGenerator generator{registry};
    std::unique_ptr<Keyboard> keyboard;
    juce::Component window{"window"};
    TestSupport::XServerPointer pointer;
};

TEST_F(KeyboardOnScreen, RealGlissandoOverThreeKeys)
{
    EXPECT_TRUE(Shows(20, 80, 0xFFFFFFu)) << "white key up";
    // This point lies in both 61 and 62, in the opaque upper half of the black key, so black shows
    // that 61 is drawn in front.
    EXPECT_TRUE(Shows(42, 20, 0x000000u)) << "black key 61 in front of 62";
    pointer.Move(Screen(20, 80));
    TestSupport::Settle(50);
    pointer.Press(true);
    ASSERT_TRUE(Holds(1)) << "press on 60";
    EXPECT_TRUE(Shows(20, 80, 0xFF0000u)) << "60 shows its down picture";
    // Row 80 is in the transparent half of the black keys, so the pointer meets 60 up to x 39,
    // then 62 up to 79, then 64. Small steps with a pause keep 62 from being jumped over.
    for (int x = 25; x <= 100; x += 5)
    {
        pointer.Move(Screen(x, 80));
        TestSupport::Settle(20);
    }
    EXPECT_TRUE(Holds(5)) << "glissando reached 64";
    pointer.Press(false);
    // Waits for the release to be written, so that the history read below is complete.
    EXPECT_TRUE(TestSupport::PumpMessagesUntil([&] { return registry.At(5).value == 0.0f; }, 10s));
    EXPECT_TRUE(Shows(100, 80, 0xFFFFFFu)) << "64 back up";

    // Every key is released before the next is pressed: 60, 62, 64 in turn, no two at once.
    std::vector<int32_t> pressed;
    // Counts the keys held: a value above zero adds one and a zero takes one away. Pressing 62
    // before releasing 60 would bring it to 2.
    int down = 0;
    for (const auto& [id, value] : registry.history)
    {
        down += value > 0.0f ? 1 : -1;
        EXPECT_LE(down, 1) << "two keys held at once";
        if (value > 0.0f)
            pressed.push_back(id);
    }
    // Back at zero, presses and releases balance, and no key is left sounding.
    EXPECT_EQ(down, 0);
    // Parameters 2 and 4 are absent, so the black keys crossed on the way did not sound.
    EXPECT_EQ(pressed, (std::vector<int32_t>{1, 3, 5}));
    // 127 * 80 / 100 is 101.6, cut to 101, which gives a value of about 0.795.
    EXPECT_NEAR(registry.history.front().second, 101 * 0.007874016f, 1e-6) << "velocity from y 80 of 100";
}

} // namespace
