// The drawbar wave drawer: slider placement in perspective, the pointer picking the nearest
// slider, Ctrl holding the first one, unbound rows and the refused counts.
#include "BarsFixture.h"

#include "rest/widgets/bars/BrezzoWaveDrawer.h"

namespace
{
using namespace BarsTest;

// The fixture writes its own image files, builds the drawer from a declaration and sends it mouse
// events made by hand. Slider i belongs to parameter i + 1, so slider 4 is read through id 5.
class BrezzoWaveDrawerTest : public BarsFixture
{
protected:
    void SetUp() override
    {
        // The base has to be set up first, because the images go into its folder.
        BarsFixture::SetUp();
        // The strip "bar.png" kept as one file per frame: bar1.png, bar2.png ...
        for (int i = 0; i <= 9; ++i)
        {
            // The image is 40 high in a drawer 100 high, which leaves 60 for the slider's travel:
            // y is 0 at value 1, 30 at 0.5 and 60 at 0.
            juce::Image image(juce::Image::ARGB, 10, 40, true);
            image.clear(image.getBounds(), juce::Colours::white);
            juce::File file((folder.Path() / ("bar" + (i == 0 ? std::string() : std::to_string(i)) + ".png")).string());
            // A JUCE file stream appends to an existing file, so an old image has to be deleted
            // first.
            file.deleteFile();
            juce::FileOutputStream out(file);
            juce::PNGImageFormat().writeImageToStream(image, out);
        }
    }
    void TearDown() override
    {
        // The modifiers are global to the process. Clearing them here keeps a held Ctrl out of
        // later tests even when an assertion ends a test early.
        juce::ModifierKeys::currentModifiers = juce::ModifierKeys();
        BarsFixture::TearDown();
    }
    BrezzoWaveDrawer* Make(int sliders, int params)
    {
        // The values are set before the build, so the sliders start at half height.
        AddParams(1, params, 0.5f);
        if (!Build(R"(<brezzo-wavedrawer title="Bars" x="0" y="0" w="300" h="100" image="bar.png" nb-sliders=")" +
                       std::to_string(sliders) + "\">" + Params(1, params) + "</brezzo-wavedrawer>",
                   ""))
            return nullptr;
        return dynamic_cast<BrezzoWaveDrawer*>(Component("Bars"));
    }
    static juce::MouseEvent E(BrezzoWaveDrawer& d, float x, float y) { return EventOn(d, {x, y}, {x, y}); }
};

TEST_F(BrezzoWaveDrawerTest, SlidersSitInPerspective)
{
    BrezzoWaveDrawer* drawer = Make(9, 9);
    ASSERT_NE(drawer, nullptr);
    std::vector<int> xs;
    for (int i = 0; i < 9; ++i)
        xs.push_back(drawer->GetSliderX(i));
    // The step is 98 / 3, about 32.67, and each position is rounded from the exact product: 32.67
    // gives 33 and 65.33 gives 65. Adding a rounded step of 33 would drift to 264 at the end.
    EXPECT_EQ(xs, (std::vector<int>{0, 33, 65, 98, 131, 163, 196, 229, 261}));
    registry.At(5).value = 0.0f;
    // The value was assigned directly, so the drawer needs the notification to move its slider.
    registry.Notify(5);
    EXPECT_EQ(drawer->GetSlider(4)->getBounds(), juce::Rectangle<int>(132, 60, 10, 40)) << "bottom, 1.5 % right";
    registry.At(5).value = 1.0f;
    registry.Notify(5);
    EXPECT_EQ(drawer->GetSlider(4)->getBounds(), juce::Rectangle<int>(131, 0, 10, 40));
}

TEST_F(BrezzoWaveDrawerTest, PointerSetsTheNearestSliderAndCtrlHoldsIt)
{
    BrezzoWaveDrawer* drawer = Make(9, 9);
    ASSERT_NE(drawer, nullptr);
    drawer->mouseDown(E(*drawer, 131, -5));
    EXPECT_FLOAT_EQ(registry.At(5).value, 1.f) << "above the top";
    // Without Ctrl the drag takes up whichever slider is nearest, so moving to x 163 sets slider
    // 5, while slider 4 keeps its value.
    drawer->mouseDrag(E(*drawer, 163, 150));
    EXPECT_FLOAT_EQ(registry.At(6).value, 0.f) << "below the bottom";
    drawer->mouseUp(E(*drawer, 163, 150));

    // The events made by E carry the left button alone, so Ctrl has to be set in the global
    // modifiers.
    juce::ModifierKeys::currentModifiers = juce::ModifierKeys(juce::ModifierKeys::ctrlModifier);
    drawer->mouseDown(E(*drawer, 33, 50));
    // The pointer passes over the other sliders at y 25. The value uses the full height, 1 - 25 /
    // 100 = 0.75, and not the slider's travel of 60.
    for (float x = 60; x <= 260; x += 40)
        drawer->mouseDrag(E(*drawer, x, 25));
    drawer->mouseUp(E(*drawer, 260, 25));
    EXPECT_FLOAT_EQ(registry.At(2).value, 0.75f) << "the first slider grabbed follows";
    // Ids 5 and 6 are left out because the first part of the test already changed them.
    for (const int id : {3, 4, 7, 8, 9})
        EXPECT_FLOAT_EQ(registry.At(id).value, 0.5f) << id;
    // Releasing the button does not drop the held slider; the next press without Ctrl does.
    EXPECT_EQ(drawer->GetHeldSlider(), 1);
    juce::ModifierKeys::currentModifiers = juce::ModifierKeys();
    drawer->mouseDown(E(*drawer, 261, 0));
    EXPECT_EQ(drawer->GetHeldSlider(), -1);
    EXPECT_FLOAT_EQ(registry.At(9).value, 1.f);
}

TEST_F(BrezzoWaveDrawerTest, UnboundRowsIgnoreTheMouseAndCountsAreChecked)
{
    // Eight sliders for nine parameters do not match, so the row is shown but not bound.
    BrezzoWaveDrawer* drawer = Make(8, 9);
    ASSERT_NE(drawer, nullptr);
    EXPECT_TRUE(drawer->IsUnbound());
    EXPECT_EQ(drawer->GetSlider(0)->getY(), 30) << "half height";
    // A press at the top of slider 0 would set 1.0 in a bound row; here the parameter keeps 0.5.
    drawer->mouseDown(E(*drawer, 5, 0));
    EXPECT_FLOAT_EQ(registry.At(1).value, 0.5f);
    Reset();
    EXPECT_NE(
        BuildError(R"(<brezzo-wavedrawer title="B" image="bar.png" nb-sliders="0"/>)", "").find("must be at least 1"),
        std::string::npos);
    EXPECT_NE(BuildError(R"(<brezzo-wavedrawer title="B" nb-sliders="3"/>)", "")
                  .find("Attribute (image) required not defined"),
              std::string::npos);
    EXPECT_NE(BuildError(R"(<brezzo-wavedrawer title="B" image="bar.png"/>)", "")
                  .find("Attribute (nb-sliders) required not defined"),
              std::string::npos);
    // Both required attributes are present, so this error comes from looking for the image file.
    EXPECT_NE(
        BuildError(R"(<brezzo-wavedrawer title="B" x="0" y="0" w="100" h="50" image="none.png" nb-sliders="1"/>)", "")
            .find("Can't find image none.png[1] for brezzo-wavedrawer B"),
        std::string::npos);
}

} // namespace
