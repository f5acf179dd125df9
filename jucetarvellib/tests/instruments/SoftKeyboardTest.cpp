// The self-drawn keyboard: key layout, shading, presses, drags, the start offset and the
// layout without white keys.
#include <gtest/gtest.h>

#include <memory>

#include "InstrumentTestSupport.h"
#include "rest/widgets/keyboards/SoftKeyboard.h"

namespace
{
using namespace InstrumentTest;
using Tarvel::JuceTarvelLib::SoftKeyboard;
using Tarvel::JuceTarvelLib::TarvelImageManager;

// About 1/127, so velocity 127 comes out near 1.0. Most of the histories below are compared for
// exact float equality, so a more coarsely rounded constant would make them fail.
constexpr float kVel = 0.007874016f;

// Each key picture has its own flat colour, so one pixel tells both the kind of key and its state:
// red and white for a white key down and up, blue and black for a black key.
class SoftKeyboardTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        TarvelImageManager::DestroyInstance();
        WriteFile(resources.Resources() / "wp.png", Png(20, 100, juce::Colours::red));
        WriteFile(resources.Resources() / "wr.png", Png(20, 100, juce::Colours::white));
        WriteFile(resources.Resources() / "bp.png", Png(10, 60, juce::Colours::blue));
        WriteFile(resources.Resources() / "br.png", Png(10, 60, juce::Colours::black));
    }
    void TearDown() override { TarvelImageManager::DestroyInstance(); }

    // Adds the caller's attributes to the fixed ones. The bounds are set before
    // UpdateAfterChildrenLoading because the key extents come from the width. The first key uses
    // parameter 1, so note 60 + i belongs to parameter 1 + i.
    std::unique_ptr<SoftKeyboard> Make(const std::string& attributes, int width = 280)
    {
        XmlFixture xml("<soft-keyboard param=\"1\" white-margin=\"0\" white-pressed=\"wp.png\" "
                       "white-released=\"wr.png\" black-pressed=\"bp.png\" black-released=\"br.png\" " +
                       attributes + "/>");
        xml.context.parameterControllerGenerator = &generator;
        auto keyboard = SoftKeyboard::Create(*xml.node, "soft", xml.context);
        keyboard->setBounds(0, 0, width, 100);
        keyboard->UpdateAfterChildrenLoading();
        return keyboard;
    }
    // Draws into a cleared image of the keyboard's size by calling PaintDrawables directly, so no
    // window is needed.
    static juce::Image Paint(SoftKeyboard& k)
    {
        juce::Image image(juce::Image::ARGB, k.getWidth(), k.getHeight(), true);
        juce::Graphics g(image);
        k.PaintDrawables(g);
        return image;
    }

    ScopedResources resources{"soft"};
    FakeRegistry registry;
    FakeGenerator generator{registry};
};

TEST_F(SoftKeyboardTest, OctaveLayoutAndPaint)
{
    // The octave from 60 has seven white keys, so a width of 280 gives each 40 pixels. Indices 0,
    // 2 and 11 are white.
    auto k = Make("nb-keys=\"12\" first-midi-note=\"60\"");
    const auto& e = k->GetKeyExtents();
    EXPECT_EQ(k->GetWhiteCount(), 7);
    EXPECT_EQ(e[0], (std::pair{0, 40}));
    EXPECT_EQ(e[2], (std::pair{40, 80}));
    EXPECT_EQ(e[11], (std::pair{240, 280}));
    // The black picture is scaled by the same factor as the white one, from 20 to 40 wide. Six
    // tenths of the key lies left of the border at 40, so it covers 28 to 48.
    const int b = 20; // trunc(10 * 40 / 20)
    EXPECT_EQ(e[1], (std::pair{40 - static_cast<int>(0.6f * b), 40 - static_cast<int>(0.6f * b) + b}));
    EXPECT_EQ(k->GetBlackKeyHeight(), 60);

    registry.At(3).value = 0.5f; // note 62 pressed from elsewhere
    registry.Notify(3);
    EXPECT_TRUE(k->IsShownPressed(2));
    const juce::Image image = Paint(*k);
    // Row 90 lies below the black keys, which end at 60, so it shows the white keys alone. The
    // pixel at 35,30 is inside the black key from 28 to 48.
    EXPECT_EQ(image.getPixelAt(60, 90), juce::Colours::red) << "pressed white";
    EXPECT_EQ(image.getPixelAt(20, 90), juce::Colours::white);
    EXPECT_EQ(image.getPixelAt(35, 30), juce::Colours::black) << "black key over the whites";
}

TEST_F(SoftKeyboardTest, PressesGiveVelocitiesAndInactiveKeysAreShaded)
{
    auto k = Make("nb-keys=\"12\" first-midi-note=\"60\" first-active-midi-note=\"64\"");
    const auto shading = k->GetShading();
    ASSERT_TRUE(shading.has_value());
    EXPECT_EQ(*shading, juce::Rectangle<int>(0, 0, 80, 100)) << "white keys 60 and 62";
    const juce::Image image = Paint(*k);
    // The shading halves white, 255, to about 127, while x 100 falls on note 64, the first active
    // key.
    EXPECT_NEAR(image.getPixelAt(20, 90).getRed(), 127, 1) << "half black over white";
    EXPECT_EQ(image.getPixelAt(100, 90), juce::Colours::white);

    for (int x : {20, 35, 60, 75}) // 60, 61, 62, 63: ignored
    {
        k->mouseDown(At(*k, static_cast<float>(x), 10));
        k->mouseUp(At(*k, static_cast<float>(x), 10));
    }
    EXPECT_TRUE(registry.history.empty());
    // White keys are 100 high and black ones 60, and velocity follows 127 * y / height cut to a
    // whole number: y 50 of 100 gives 63.5, so 63. At y 0 it is 1, since 0 is what a release
    // writes. Row 60 still counts as the black key.
    struct Case
    {
        float x, y;
        int32_t id;
        float value;
    } cases[] = {{100, 0, 5, 1 * kVel},
                 {100, 99, 5, 125 * kVel},
                 {100, 50, 5, 63 * kVel},
                 {155, 60, 7, 127 * kVel},
                 {155, 30, 7, 63 * kVel}};
    for (const Case& c : cases)
    {
        registry.history.clear();
        k->mouseDown(At(*k, c.x, c.y));
        k->mouseUp(At(*k, c.x, c.y));
        const std::vector<std::pair<int32_t, float>> expected{{c.id, c.value}, {c.id, 0.0f}};
        EXPECT_EQ(registry.history, expected) << c.x << "," << c.y;
    }
}

TEST_F(SoftKeyboardTest, StartOffsetShiftsTheParameters)
{
    // Twelve keys are shown but 24 parameters are handled, which leaves room to shift by an
    // octave. With offset 12, key 0 uses parameter 1 + 12 = 13, and parameter 24 lands on key 11.
    auto k = Make("nb-keys=\"12\" nb-keys-handled=\"24\" first-midi-note=\"60\"");
    k->SetStartNoteOffset(12);
    EXPECT_EQ(k->GetStartNoteOffset(), 12);
    k->mouseDown(At(*k, 5, 99));
    EXPECT_EQ(registry.history, (std::vector<std::pair<int32_t, float>>{{13, 125 * kVel}}));
    EXPECT_TRUE(k->IsShownPressed(0)) << "the key follows its parameter";
    k->mouseUp(At(*k, 5, 99));
    registry.At(24).value = 1.0f;
    registry.Notify(24);
    EXPECT_TRUE(k->IsShownPressed(11));
}

// Sliding to another key releases the old one before pressing the new one. Leaving the keys at x
// 300, past the width of 280, releases the held key, and neither the next drag nor the mouse up
// may write a second release.
TEST_F(SoftKeyboardTest, DragToTheBackgroundReleasesOnce)
{
    auto k = Make("nb-keys=\"12\" first-midi-note=\"60\"");
    k->mouseDown(At(*k, 20, 99));
    k->mouseDrag(At(*k, 60, 99, {20, 99}));  // onto 62
    k->mouseDrag(At(*k, 300, 50, {20, 99})); // outside: released
    k->mouseDrag(At(*k, 320, 50, {20, 99})); // still outside: nothing
    k->mouseUp(At(*k, 320, 50, {20, 99}));
    const std::vector<std::pair<int32_t, float>> expected{{1, 125 * kVel}, {1, 0.0f}, {3, 125 * kVel}, {3, 0.0f}};
    EXPECT_EQ(registry.history, expected);
}

TEST_F(SoftKeyboardTest, NoWhiteKeyOrNoWidthLaysOutNothing)
{
    // Note 61 alone is a black key, so there is no white key to take a width from. The second case
    // has white keys but no width to share out. Both leave the extents at zero, and a press finds
    // no key.
    for (const auto& [attributes, width] : {std::pair{std::string("nb-keys=\"1\" first-midi-note=\"61\""), 280},
                                            std::pair{std::string("nb-keys=\"12\" first-midi-note=\"60\""), 0}})
    {
        auto k = Make(attributes, width);
        for (const auto& extent : k->GetKeyExtents())
            EXPECT_EQ(extent, (std::pair{0, 0})) << attributes;
        k->mouseDown(At(*k, 10, 10));
        EXPECT_TRUE(registry.history.empty());
        // An image of zero width has no pixels to draw on, so that case is not painted.
        if (width > 0)
            Paint(*k);
    }
    EXPECT_NE(SliderErrorOf([&] { Make("first-midi-note=\"60\""); }).find("Attribute (nb-keys) required not defined"),
              std::string::npos);
    EXPECT_NE(SliderErrorOf([&] { Make("nb-keys=\"x\" first-midi-note=\"60\""); }).find("invalid stoi argument"),
              std::string::npos);
}

} // namespace
