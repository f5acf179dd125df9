// The picture keyboard over key images written at test time: names, counts, positions,
// velocities, the glissando and the spacing.
#include <gtest/gtest.h>

#include <memory>

#include "CException.h"
#include "InstrumentTestSupport.h"
#include "core/graphics/gl/OpenGLRenderContext.h"
#include "rest/widgets/keyboards/Keyboard.h"

namespace
{
using namespace InstrumentTest;
using Tarvel::JuceTarvelLib::Keyboard;
using Tarvel::JuceTarvelLib::KeyboardKey;
using Tarvel::JuceTarvelLib::TarvelImageManager;

// Make only creates the keyboard, which is enough to check errors in names and counts. Placed also
// lays it out and initialises it, which the tests with mouse events need.
class KeyboardTest : public ::testing::Test
{
protected:
    void SetUp() override { TarvelImageManager::DestroyInstance(); }
    void TearDown() override { TarvelImageManager::DestroyInstance(); }

    // Up and down images of a key, w x h pixels, at POSXSTART x.
    void Key(int note, int x, int w, int h = 100, const std::string& part = "")
    {
        // The end in the name is computed from the width, so name and picture agree: Key(61, 25,
        // 10) writes key_up_61_bounds_25_35.png and its down twin. A part such as "_top" is added
        // after the end.
        for (const char* state : {"up", "down"})
            WriteFile(resources.Resources() / "keys" /
                          ("key_" + std::string(state) + "_" + std::to_string(note) + "_bounds_" + std::to_string(x) +
                           "_" + std::to_string(x + w) + part + ".png"),
                      Png(w, h, juce::Colours::white));
    }
    std::unique_ptr<Keyboard> Make(const std::string& attributes)
    {
        XmlFixture xml("<keyboard img-path=\"keys\" param=\"1\" " + attributes + "/>");
        xml.context.parameterControllerGenerator = &generator;
        return Keyboard::Create(*xml.node, "kbd", xml.context);
    }
    std::unique_ptr<Keyboard> Placed(const std::string& attributes, int width)
    {
        auto keyboard = Make(attributes);
        keyboard->setBounds(0, 0, width, 100);
        keyboard->setVisible(true);
        // Bounds and visibility are set before this call, so the layout works with the final
        // width.
        keyboard->InitAsynchronouslyAtTheEnd();
        return keyboard;
    }
    // A key without split pictures is held in top as well, so this works for both kinds.
    static KeyboardKey& KeyOf(Keyboard& k, int note) { return *k.GetKeys().at(note).top; }

    ScopedResources resources{"kbd"};
    FakeRegistry registry;
    // Constructed from the registry, which therefore has to be declared before it.
    FakeGenerator generator{registry};
};

TEST_F(KeyboardTest, OneKeyBoundToItsParameterAndCountsChecked)
{
    Key(60, 0, 30);
    // With this key counted, nb-keys="1" would be refused as a mismatch, so a successful creation
    // shows that it was left out.
    Key(40, 0, 30);                                                         // below midi-first: ignored
    // A name with too few pieces is skipped without an error, unlike the names in the next test,
    // which have enough pieces but a wrong one.
    WriteFile(resources.Resources() / "keys" / "key_up_60.png", Png(2, 2)); // too few pieces
    auto keyboard = Placed("midi-first=\"60\" nb-keys=\"1\"", 30);
    ASSERT_EQ(keyboard->GetKeys().size(), 1u);
    KeyboardKey& key = KeyOf(*keyboard, 60);
    EXPECT_EQ(key.getName(), "kbd_60");
    EXPECT_EQ(key.CurrentParamId(), 1);
    EXPECT_EQ(key.getBounds(), juce::Rectangle<int>(0, 0, 30, 100));

    // The up and down pictures of note 60 count as one key, hence the 1 in the message.
    EXPECT_EQ(SliderErrorOf([&] { Make("midi-first=\"60\" nb-keys=\"2\""); }),
              "Nb keys in xml (2) is different of nb resources files (1)");
    EXPECT_NE(SliderErrorOf([&] { Make("nb-keys=\"1\""); }).find("Attribute (midi-first) required not defined"),
              std::string::npos);
}

TEST_F(KeyboardTest, BadNamesAreRefusedWithTheirMessage)
{
    // The first three names have six pieces with one of them wrong. The last has a seventh piece
    // that is not a known part, which leads to the message ending in _top.
    struct Case
    {
        std::string file;
        std::string message;
    } cases[] = {
        {"keyz_up_60_bounds_0_30", "Keyboard bitmap name not well formed : key_up_MIDI_bounds_POSXSTART_POSXEND "},
        {"key_up_60_bound_0_30", "Keyboard bitmap name not well formed : key_up_MIDI_bounds_POSXSTART_POSXEND "},
        {"key_held_60_bounds_0_30", "Keyboard bitmap name not well formed : key_up_MIDI_bounds_POSXSTART_POSXEND "},
        {"key_up_60_bounds_0_30_middle",
         "Keyboard bitmap name not well formed : key_up_MIDI_bounds_POSXSTART_POSXEND_top "},
    };
    for (const Case& c : cases)
    {
        // A bad file left from the previous round would raise its own error, so the folder is
        // rebuilt for each case.
        std::filesystem::remove_all(resources.Resources() / "keys");
        Key(60, 0, 30);
        WriteFile(resources.Resources() / "keys" / (c.file + ".png"), Png(2, 2));
        const std::string error = SliderErrorOf([&] { Make("midi-first=\"60\" nb-keys=\"1\""); });
        EXPECT_EQ(error.rfind(c.message, 0), 0u) << c.file << ": " << error;
        EXPECT_NE(error.find(c.file + ".png"), std::string::npos) << c.file;
    }
}

TEST_F(KeyboardTest, ScaledStartAndDiscreteParameterRefused)
{
    Key(60, 101, 30);
    auto keyboard = Make("midi-first=\"60\" nb-keys=\"1\" scale-keys-pos-x=\"0.5\"");
    // 101 * 0.5 = 50.5 is cut to 50. That start also becomes the origin, which is subtracted from
    // the key's place, so the key ends up at x 0.
    EXPECT_EQ(keyboard->GetKeys().at(60).upX, 50);
    keyboard->setBounds(0, 0, 30, 100);
    keyboard->InitAsynchronouslyAtTheEnd();
    EXPECT_EQ(keyboard->GetOriginX(), 50);
    EXPECT_EQ(KeyOf(*keyboard, 60).getX(), 0);

    // Giving the parameter a list of items makes it discrete. Creation still succeeds, and the
    // refusal comes with the initialisation, when the key meets its parameter.
    registry.At(1).items = {"off", "on"};
    auto discrete = Make("midi-first=\"60\" nb-keys=\"1\"");
    EXPECT_NE(SliderErrorOf([&] { discrete->InitAsynchronouslyAtTheEnd(); }).find("Do not use a discrete parameter"),
              std::string::npos);
}

TEST_F(KeyboardTest, VelocityFollowsThePressHeight)
{
    Key(60, 0, 30);
    Key(61, 20, 20);
    auto keyboard = Placed("midi-first=\"60\" nb-keys=\"2\"", 40);
    struct Case
    {
        int note;
        float y;
        // Velocity is depth * 127 cut to an integer, but at least 1, since 0 is the value of a
        // released key. A black key reaches full velocity at half the height, so y 25 on key 61
        // gives the same 63 as y 50 on key 60.
        float value;
    } cases[] = {{60, 0, 1 / 127.f}, {60, 100, 1.0f}, {60, 50, 63 / 127.f}, {61, 50, 1.0f}, {61, 25, 63 / 127.f}};
    for (const Case& c : cases)
    {
        // Parameters run upwards from param="1" at midi-first 60, so note 60 is parameter 1 and
        // note 61 is parameter 2.
        KeyboardKey& key = KeyOf(*keyboard, c.note);
        key.mouseDown(At(key, 5, c.y));
        EXPECT_NEAR(registry.At(c.note - 59).value, c.value, 1e-6) << c.note << " at " << c.y;
        EXPECT_TRUE(key.GetToggleState());
        key.mouseUp(At(key, 5, c.y));
        EXPECT_EQ(registry.At(c.note - 59).value, 0.0f);
        EXPECT_FALSE(key.GetToggleState());
    }
    EXPECT_EQ(registry.At(1).value, 0.0f);
    // The second flag decides whether the halved height applies: 25 of 50 gives 63.5, cut to 63,
    // while 25 of 100 gives 31.75, cut to 31.
    EXPECT_EQ(keyboard->ComputeVelocity(true, false, 25, 100), 63);
    EXPECT_EQ(keyboard->ComputeVelocity(true, true, 25, 100), 31);
}

TEST_F(KeyboardTest, GlissandoReleasesBeforeItPresses)
{
    Key(60, 0, 30);
    Key(61, 25, 10);
    Key(62, 30, 30);
    auto keyboard = Placed("midi-first=\"60\" nb-keys=\"3\"", 60);
    KeyboardKey& k60 = KeyOf(*keyboard, 60);
    k60.mouseDown(At(k60, 10, 50));
    // The pointer jumps from x 10 to x 45 and key 61, at 25 to 35, never sounds: a drag looks at
    // the point it reaches, not at the path in between.
    k60.mouseDrag(At(k60, 45, 50, {10, 50})); // over 62
    k60.mouseDrag(At(k60, 50, 50, {10, 50})); // still 62: nothing new
    k60.mouseDrag(At(k60, 10, 50, {10, 50})); // back on 60
    k60.mouseUp(At(k60, 10, 50, {10, 50}));
    const float v = 63 * 0.007874016f;
    // Parameter 1 is key 60 and parameter 3 is key 62. At each change of key the 0 of the old key
    // comes before the velocity of the new one, and the second drag on 62 adds nothing.
    const std::vector<std::pair<int32_t, float>> expected{{1, v}, {1, 0.0f}, {3, v}, {3, 0.0f}, {1, v}, {1, 0.0f}};
    EXPECT_EQ(registry.history, expected);
    EXPECT_TRUE(keyboard->GetHeldNotes().empty());
}

// A key moved by a transform is found where it shows, and where its bounds lie again once
// the transform is gone (the keyboard keeps track of its transformed keys).
TEST_F(KeyboardTest, GlissandoFindsKeysWhereTheirTransformsPutThem)
{
    Key(60, 0, 30);
    Key(61, 30, 30);
    auto keyboard = Placed("midi-first=\"60\" nb-keys=\"2\"", 90);
    KeyboardKey& k60 = KeyOf(*keyboard, 60);
    KeyboardKey& k61 = KeyOf(*keyboard, 61);
    const float v = 63 * 0.007874016f;
    k60.mouseDown(At(k60, 10, 50));
    // This drag makes the keyboard look up a key before any transform exists, so the later drags
    // show that it notices the change.
    k60.mouseDrag(At(k60, 20, 50, {10, 50})); // still 60
    registry.history.clear();
    k61.setTransform(juce::AffineTransform::translation(30.0f, 0.0f)); // 61 shows over 60 to 90
    k60.mouseDrag(At(k60, 45, 50, {10, 50}));                          // 61's bounds, nothing shown there
    // Over an empty spot the held key is neither released nor pressed again.
    EXPECT_TRUE(registry.history.empty());
    k60.mouseDrag(At(k60, 75, 50, {10, 50}));
    EXPECT_EQ(registry.history, (std::vector<std::pair<int32_t, float>>{{1, 0.0f}, {2, v}}));
    k61.setTransform({});
    registry.history.clear();
    // Without its transform, key 61 is back at 30 to 60, so x 75 hits no key and adds nothing to
    // the history.
    k60.mouseDrag(At(k60, 75, 50, {10, 50})); // nothing there now: 61 stays held
    k60.mouseDrag(At(k60, 10, 50, {10, 50}));
    k60.mouseDrag(At(k60, 45, 50, {10, 50}));
    // The last two drags give two entries each: 61 off and 60 on at x 10, then 60 off and 61 on at
    // x 45.
    EXPECT_EQ(registry.history, (std::vector<std::pair<int32_t, float>>{{2, 0.0f}, {1, v}, {1, 0.0f}, {2, v}}));
    k60.mouseUp(At(k60, 45, 50, {10, 50}));
    EXPECT_TRUE(keyboard->GetHeldNotes().empty());
}

TEST_F(KeyboardTest, SplitKeysMoveOnlyPastTheScaledMargin)
{
    for (const char* part : {"_top", "_bottom"})
    {
        Key(60, 0, 30, 100, part);
        Key(62, 30, 30, 100, part);
    }
    // Key 61 has plain pictures between two split neighbours, so its bottom stays null although
    // the keyboard as a whole counts as split.
    Key(61, 25, 10);
    auto keyboard = Make("midi-first=\"60\" nb-keys=\"3\" drag-margin=\"10\"");
    Tarvel::JuceTarvelLib::DeclarativeUI::OpenGLRenderContext context;
    context.renderScale = 1.5f;
    // The scale has to be known before the initialisation, since both the key places and the drag
    // margin depend on it.
    keyboard->SetRenderContext(&context);
    keyboard->setBounds(0, 0, 90, 100);
    keyboard->setVisible(true);
    keyboard->InitAsynchronouslyAtTheEnd();
    ASSERT_TRUE(keyboard->HasSplitKeys());
    ASSERT_NE(keyboard->GetKeys().at(60).bottom, nullptr);
    EXPECT_EQ(keyboard->GetKeys().at(61).bottom, nullptr);
    KeyboardKey& k60 = KeyOf(*keyboard, 60);
    // The layout scales the keys' places by 1.5: 61 spans 38 to 48, 62 starts at 45 (its full-height
    // bottom part is stacked in front of 61).
    ASSERT_EQ(KeyOf(*keyboard, 61).getX(), 38);
    k60.mouseDown(At(k60, 29, 50));
    registry.history.clear();
    // The margin is 10 * 1.5 = 15 pixels and has to be exceeded: 44 - 29 = 15 keeps key 60 held,
    // while 46 - 29 = 17 in the next drag lets it go.
    k60.mouseDrag(At(k60, 44, 50, {29, 50})); // over 61, 15 pixels on: not past the margin
    EXPECT_TRUE(registry.history.empty());
    k60.mouseDrag(At(k60, 46, 50, {29, 50})); // over 62, 17 pixels on
    const float v = 63 * 0.007874016f;
    EXPECT_EQ(registry.history, (std::vector<std::pair<int32_t, float>>{{1, 0.0f}, {3, v}}));
    // The release is sent to key 60, where the press began, yet it is key 62 that is let go.
    k60.mouseUp(At(k60, 46, 50, {29, 50}));
    EXPECT_EQ(registry.At(3).value, 0.0f);
    EXPECT_TRUE(keyboard->GetHeldNotes().empty());
}

TEST_F(KeyboardTest, AdjustSpacingEqualisesWhiteGaps)
{
    // Gaps 4 (60-62) and 2 (62-64).
    Key(60, 0, 20);
    Key(62, 24, 20);
    Key(64, 46, 20);
    Key(61, 15, 10);
    Key(63, 40, 10);
    // The smallest gap in the pictures, 2, is used for both white gaps. In the second round
    // minimal-spacing is larger than that, so both gaps become 6.
    for (const auto& [attributes, gap] : {std::pair{std::string("adjust-spacing=\"1\""), 2},
                                          std::pair{std::string("adjust-spacing=\"1\" minimal-spacing=\"6\""), 6}})
    {
        auto keyboard = Placed("midi-first=\"60\" nb-keys=\"5\" " + attributes, 66);
        const auto& keys = keyboard->GetKeys();
        // The gap is taken from the laid-out width instead of the 20 pixels of the picture, so the
        // check does not depend on the width the layout chooses.
        EXPECT_EQ(keys.at(62).xReleased - (keys.at(60).xReleased + keys.at(60).wReleased), gap) << attributes;
        EXPECT_EQ(keys.at(64).xReleased - (keys.at(62).xReleased + keys.at(62).wReleased), gap) << attributes;
        EXPECT_EQ(KeyOf(*keyboard, 60).getWidth(), keys.at(60).wReleased);
    }
}

} // namespace
