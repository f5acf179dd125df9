// The eight-positions keyboard over key folders written at test time: positions that follow the
// key and its lower neighbours, the alpha hit test, the scaled drag and the black-key ratio.
#include <gtest/gtest.h>

#include <memory>

#include "InstrumentTestSupport.h"
#include "rest/widgets/keyboards/EightPositionsKeyboard.h"

namespace
{
using namespace InstrumentTest;
using Tarvel::JuceTarvelLib::EightPositionsKeyboard;
using Tarvel::JuceTarvelLib::EightPositionsKeyboardKey;
using Tarvel::JuceTarvelLib::TarvelImageManager;

// Each test writes its key pictures first and calls Make afterwards, because the names and sizes
// on disk decide which keys exist and where they lie. The keys are then driven by mouse events or
// by parameter changes in the registry.
class EightPositionsTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        // The image manager is one shared instance, and the tests write different pictures under
        // the same paths, so it is dropped before and after each test to keep its state from
        // crossing over.
        TarvelImageManager::DestroyInstance();
        WriteFile(resources.Resources() / "eight" / "info.txt", std::string("keys"));
    }
    void TearDown() override { TarvelImageManager::DestroyInstance(); }

    // Positions 1 to count of a key, each picture w x h of a colour telling the position.
    void Key(int note, int x, int w, int h, int count = 8, const std::string& prefix = "")
    {
        // The position number becomes the red value, which lets ShownPosition read back which
        // picture a key displays. Key(60, 0, 40, 100, 2) writes pos_1_x_0.png and pos_2_x_0.png
        // into key_60, with red 1 and red 2.
        for (int n = 1; n <= count; ++n)
            WriteFile(resources.Resources() / "eight" / ("key_" + std::to_string(note)) /
                          (prefix + "pos_" + std::to_string(n) + "_x_" + std::to_string(x) + ".png"),
                      Png(w, h, juce::Colour(static_cast<uint8_t>(n), 0, 0)));
    }
    std::unique_ptr<EightPositionsKeyboard> Make(const std::string& attributes, int width)
    {
        XmlFixture xml("<eight-positions-keyboard img-path=\"eight\" param=\"1\" " + attributes + "/>");
        // The generator has to be in the context before Create receives it, as it ties the keys to
        // the registry the tests inspect.
        xml.context.parameterControllerGenerator = &generator;
        auto keyboard = EightPositionsKeyboard::Create(*xml.node, "eight", xml.context);
        // The keyboard is always 100 high here, so on a full-height key a mouse y reads as a
        // percentage of the press depth.
        keyboard->setBounds(0, 0, width, 100);
        keyboard->setVisible(true);
        keyboard->UpdateAfterChildrenLoading();
        keyboard->InitAsynchronouslyAtTheEnd();
        return keyboard;
    }
    static EightPositionsKeyboardKey& Upper(EightPositionsKeyboard& k, int note)
    {
        return *k.GetKeys().at(note).upperKey;
    }
    // The red channel of the shown picture is its position number.
    static int ShownPosition(EightPositionsKeyboardKey& key) { return key.GetPicture().getPixelAt(0, 0).getRed(); }

    ScopedResources resources{"eight"};
    FakeRegistry registry;
    // It holds on to the registry, so the registry is declared first and destroyed last of the
    // two.
    FakeGenerator generator{registry};
};

TEST_F(EightPositionsTest, PressedKeyShowsPositionTwo)
{
    Key(60, 0, 40, 100, 2);
    auto k = Make("midi-first=\"60\" nb-keys=\"1\"", 40);
    EightPositionsKeyboardKey& key = Upper(*k, 60);
    EXPECT_EQ(key.getName(), "eight_60_Upper");
    EXPECT_EQ(key.PositionPaths().size(), 2u);
    EXPECT_EQ(ShownPosition(key), 1);
    key.mouseDown(At(key, 10, 50));
    // A press at y 50 of 100 gives 0.5 * 127 = 63.5, cut to velocity 63, and the factor is 1/127,
    // so the parameter gets about 0.496.
    EXPECT_NEAR(registry.At(1).value, 63 * 0.007874016f, 1e-6);
    EXPECT_EQ(ShownPosition(key), 2);
    key.mouseUp(At(key, 10, 50));
    EXPECT_EQ(registry.At(1).value, 0.0f);
    EXPECT_EQ(ShownPosition(key), 1);
}

TEST_F(EightPositionsTest, LowerNeighboursMoveThePosition)
{
    Key(60, 0, 40, 100);
    Key(61, 30, 20, 60);
    Key(62, 40, 40, 100);
    // One lower picture is enough to give key 60 a lower part. Key 62 gets none, so its lowerKey
    // stays null.
    Key(60, 0, 40, 100, 1, "lower_");
    auto k = Make("midi-first=\"60\" nb-keys=\"3\"", 80);
    EXPECT_NE(k->GetKeys().at(60).lowerKey, nullptr);
    EXPECT_EQ(k->GetKeys().at(62).lowerKey, nullptr) << "no lower picture 1";
    // The value is set before Notify, which announces the change by parameter id. This presses the
    // key from the parameter side, with no mouse involved.
    registry.At(1).value = 1.0f;
    registry.Notify(1); // 60 pressed
    // The position is a sum: 1 for the key itself, 2 for the next lower key and 4 for the one
    // below that. It counts from 0 while the pictures count from 1, so position 4 shows picture 5.
    EXPECT_EQ(Upper(*k, 62).GetPosition(), 4);
    EXPECT_EQ(ShownPosition(Upper(*k, 62)), 5);
    registry.At(2).value = 1.0f;
    registry.Notify(2); // 61 pressed
    // Both lower neighbours are down: 4 for key 60 plus 2 for key 61.
    EXPECT_EQ(Upper(*k, 62).GetPosition(), 6);
    registry.At(1).value = 0.0f;
    registry.Notify(1);
    EXPECT_EQ(Upper(*k, 62).GetPosition(), 2);
    // Key 61 is still held and its lower neighbour 60 is released, which leaves its own 1.
    EXPECT_EQ(Upper(*k, 61).GetPosition(), 1);
}

TEST_F(EightPositionsTest, AlphaHitTestOnThePicture)
{
    Key(60, 0, 400, 100, 1);
    juce::Image picture(juce::Image::ARGB, 400, 100, true);
    // The two neighbouring pixels differ in alpha alone, 0x3f = 63 and 0x40 = 64, and so sit on
    // either side of the hit threshold.
    picture.setPixelAt(200, 50, juce::Colour(0x3fff0000u));
    picture.setPixelAt(201, 50, juce::Colour(0x40ff0000u));
    juce::MemoryOutputStream out;
    juce::PNGImageFormat().writeImageToStream(picture, out);
    const auto* data = static_cast<const uint8_t*>(out.getData());
    // This overwrites the opaque picture written by Key under the same name, so the folder still
    // holds a single position 1.
    WriteFile(resources.Resources() / "eight" / "key_60" / "pos_1_x_0.png", Bytes(data, data + out.getDataSize()));
    auto k = Make("midi-first=\"60\" nb-keys=\"1\"", 400);
    EightPositionsKeyboardKey& key = Upper(*k, 60);
    key.setSize(100, 100);
    // The key is now a quarter of the picture's width, so x 50 is looked up at picture x 50 * 400
    // / 100 = 200.
    EXPECT_FALSE(key.hitTest(50, 50)) << "alpha 63";
    key.setSize(400, 100);
    EXPECT_TRUE(key.hitTest(201, 50)) << "alpha 64";
    EXPECT_FALSE(key.hitTest(200, 50));
}

TEST_F(EightPositionsTest, DragIsScaledToTheKeyboard)
{
    Key(60, 0, 500, 100, 2);
    Key(61, 500, 500, 100, 2);
    auto k = Make("midi-first=\"60\" nb-keys=\"2\"", 500);
    EXPECT_EQ(k->GetTotalWidth(), 1000);
    EXPECT_FLOAT_EQ(k->GetFitScale(), 0.5f);
    EightPositionsKeyboardKey& k60 = Upper(*k, 60);
    k60.mouseDown(At(k60, 300, 50));
    // Events stay with the key that took the press, so x is in key 60's picture coordinates, 700 *
    // 0.5 = 350. Key 61 starts at 500 * 0.5 = 250 on the keyboard.
    k60.mouseDrag(At(k60, 700, 50, {300, 50})); // keyboard x 350: key 61
    k60.mouseUp(At(k60, 700, 50, {300, 50}));
    const float v = 63 * 0.007874016f;
    const std::vector<std::pair<int32_t, float>> expected{{1, v}, {1, 0.0f}, {2, v}, {2, 0.0f}};
    EXPECT_EQ(registry.history, expected);
}

TEST_F(EightPositionsTest, BlackKeyRatioMeasuredOnce)
{
    Key(60, 0, 40, 100, 1);
    // Black key picture: opaque rows 0..49, transparent below.
    juce::Image picture(juce::Image::ARGB, 20, 100, true);
    // Half of the 100 rows become opaque, which is where the ratio 0.5 comes from.
    for (int y = 0; y < 50; ++y)
        for (int x = 0; x < 20; ++x)
            picture.setPixelAt(x, y, juce::Colours::black);
    juce::MemoryOutputStream out;
    juce::PNGImageFormat().writeImageToStream(picture, out);
    const auto* data = static_cast<const uint8_t*>(out.getData());
    WriteFile(resources.Resources() / "eight" / "key_61" / "pos_1_x_30.png", Bytes(data, data + out.getDataSize()));
    auto k = Make("midi-first=\"60\" nb-keys=\"2\"", 50);
    EightPositionsKeyboardKey& black = Upper(*k, 61);
    black.mouseDown(At(black, 5, 25));
    EXPECT_FLOAT_EQ(k->GetBlackKeyRatio(), 0.5f);
    // Measured against the full height, 0.25 * 127 would give 31. Dividing by the ratio first
    // gives 0.5 and therefore 63.
    EXPECT_NEAR(registry.At(2).value, 63 * 0.007874016f, 1e-6) << "0.25 / 0.5";
    black.mouseUp(At(black, 5, 25));
}

TEST_F(EightPositionsTest, BadNamesAndPositionsAreRefused)
{
    for (const std::string name : {"pos_9_x_0", "pos_0_x_0", "lower_pos_12_x_0", "position_1_x_0"})
    {
        // The folder is emptied each round, otherwise the bad file of the previous round would
        // still be there and could raise the error instead.
        std::filesystem::remove_all(resources.Resources() / "eight" / "key_60");
        // A valid position 1 is present, so the extra file is the one thing that can be refused.
        Key(60, 0, 40, 100, 1);
        WriteFile(resources.Resources() / "eight" / "key_60" / (name + ".png"), Png(2, 2));
        const std::string error = SliderErrorOf([&] { Make("midi-first=\"60\" nb-keys=\"1\"", 40); });
        // rfind with start 0 returns 0 exactly when the error begins with this text, so whatever
        // follows it is left open.
        EXPECT_EQ(error.rfind("EightPositionsKeyboard bitmap name not well formed : "
                              "key_up_MIDI_bounds_POSXSTART_POSXEND ",
                              0),
                  0u)
            << name << ": " << error;
    }
}

} // namespace
