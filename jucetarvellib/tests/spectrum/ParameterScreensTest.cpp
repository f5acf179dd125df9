// The small parameter screens: the reverb box, the modulation curve and the ribbon.

#include "StreamTestSupport.h"
#include "component/SmartComponent.h"
#include "widgets/displays/CircularBandsViewer.h"
#include "widgets/displays/DistortionScreen.h"
#include "widgets/displays/ReverbScreen.h"
#include "widgets/pads/ModulationCurve.h"
#include "widgets/pads/Ribbon.h"

using namespace StreamTest;

namespace
{
struct Fakes
{
    SliderTest::FakeRegistry registry;
    SliderTest::FakeGenerator generator{registry};
};

juce::MouseEvent At(juce::Component& c, juce::Point<float> p, juce::Point<float> down)
{
    return DeclarativeUI::MakeSyntheticMouseEvent(p, &c, down, juce::ModifierKeys::leftButtonModifier);
}
} // namespace

TEST(ParameterScreens, ReverbBoxSizeAndFill)
{
    Fakes fakes;
    ReverbScreen screen("reverb", &fakes.generator, {1, 2}, juce::Colour(0xFFFF0000u));
    screen.setBounds(0, 0, 200, 100);
    screen.UpdateViewFromModel(-1);
    // Size 0: half the widget, centred.
    juce::Rectangle<float> box = screen.BoxPath().getBounds();
    EXPECT_NEAR(box.getX(), 50.0f, 0.5f);
    EXPECT_NEAR(box.getY(), 25.0f, 0.5f);
    EXPECT_NEAR(box.getRight(), 150.0f, 0.5f);
    EXPECT_NEAR(box.getBottom(), 75.0f, 0.5f);
    fakes.registry.At(1).value = 1.0f;
    screen.UpdateViewFromModel(1);
    box = screen.BoxPath().getBounds();
    EXPECT_NEAR(box.getX(), 0.0f, 0.5f);
    EXPECT_NEAR(box.getRight(), 200.0f, 0.5f) << "size 1 fills the widget";

    EXPECT_EQ(ReverbScreen::FillAlpha(0.0f), 0);
    EXPECT_EQ(ReverbScreen::FillAlpha(1.0f), 128);
    // Painted: the fill inside the front rectangle at alpha 128, the outline opaque.
    fakes.registry.At(2).value = 1.0f;
    screen.UpdateViewFromModel(2);
    juce::Image image(juce::Image::ARGB, 200, 100, true);
    juce::Graphics g(image);
    screen.PaintDrawables(g);
    EXPECT_EQ(image.getPixelAt(20, 95).getAlpha(), 128) << "inside the front rectangle only";
    EXPECT_GT(image.getPixelAt(0, 50).getAlpha(), 128) << "the outline over the fill";
}

TEST(ParameterScreens, ModulationCurvePicksAndDragsItsPoints)
{
    Fakes fakes;
    for (const int id : {1, 2, 3, 4})
        fakes.registry.At(id).value = 0.5f;
    ModulationCurve curve("mod", &fakes.generator, {1, 2, 3, 4});
    curve.setBounds(0, 0, 220, 240);
    curve.UpdateViewFromModel(-1);
    // Value (0, 0.5) is the start point; (0.5, 0.5) the middle.
    const auto pixel = [&](float vx, float vy) {
        return juce::Point<float>((vx + 0.055f) / 1.1f * 220.0f, (1.1f - vy) / 1.2f * 240.0f);
    };
    const juce::Point<float> startPress = pixel(0.02f, 0.55f);
    curve.mouseDown(At(curve, startPress, startPress));
    EXPECT_EQ(curve.GetActivePoint(), ModulationCurve::Start);
    EXPECT_NEAR(fakes.registry.At(1).value, 0.55f, 1e-4f) << "the point jumps to the pointer";
    curve.mouseDrag(At(curve, pixel(0.02f, 2.0f), startPress));
    EXPECT_FLOAT_EQ(fakes.registry.At(1).value, 1.0f) << "levels stop at 1";
    curve.mouseUp(At(curve, pixel(0.02f, 2.0f), startPress));
    EXPECT_EQ(curve.GetActivePoint(), ModulationCurve::None);
    EXPECT_EQ(fakes.registry.gestures, (std::vector<std::string>{"begin 1", "end 1"}));

    // The middle point dragged beyond the right edge stops at position 1.
    const juce::Point<float> middle = pixel(0.5f, 0.5f);
    curve.mouseDown(At(curve, middle, middle));
    EXPECT_EQ(curve.GetActivePoint(), ModulationCurve::Middle);
    curve.mouseDrag(At(curve, pixel(3.0f, 0.5f), middle));
    EXPECT_FLOAT_EQ(fakes.registry.At(2).value, 1.0f);
    curve.mouseUp(At(curve, pixel(3.0f, 0.5f), middle));

    // Farther than the pick radius from every point: nothing is written.
    const int writes = fakes.registry.writes;
    const juce::Point<float> far = pixel(0.5f, 0.05f);
    curve.mouseDown(At(curve, far, far));
    EXPECT_EQ(curve.GetActivePoint(), ModulationCurve::None);
    EXPECT_EQ(fakes.registry.writes, writes);
}

TEST(ParameterScreens, RibbonBendsFromThePressAndSpringsBack)
{
    Fakes fakes;
    fakes.registry.At(1).value = 0.5f;
    Ribbon ribbon("ribbon", &fakes.generator, 1);
    ribbon.setBounds(0, 0, 201, 20);
    // A press within 2 % of the left edge is a press at 0: sliding to the right edge writes 1.
    const juce::Point<float> press{3.0f, 10.0f};
    ribbon.mouseDown(At(ribbon, press, press));
    EXPECT_EQ(ribbon.GetPressX(), 0);
    EXPECT_TRUE(ribbon.IsShown());
    ribbon.mouseDrag(At(ribbon, {300.0f, 10.0f}, press));
    EXPECT_FLOAT_EQ(fakes.registry.At(1).value, 1.0f);
    ribbon.mouseUp(At(ribbon, {300.0f, 10.0f}, press));
    EXPECT_FLOAT_EQ(fakes.registry.At(1).value, 0.5f) << "springs back";
    EXPECT_TRUE(ribbon.isTimerRunning());
    EXPECT_EQ(ribbon.getTimerInterval(), Ribbon::kHideDelayMs);
    EXPECT_TRUE(ribbon.IsShown()) << "kept at the press point until the timer";
    ribbon.timerCallback();
    EXPECT_FALSE(ribbon.IsShown());

    // A press at the right edge slid to the left edge passes slightly less than 0 on.
    const juce::Point<float> right{199.0f, 10.0f};
    ribbon.mouseDown(At(ribbon, right, right));
    EXPECT_EQ(ribbon.GetPressX(), 201);
    ribbon.mouseDrag(At(ribbon, {-50.0f, 10.0f}, right));
    EXPECT_FLOAT_EQ(fakes.registry.At(1).value, -1.0f / 400.0f);
    ribbon.mouseUp(At(ribbon, {-50.0f, 10.0f}, right));

    // A change from elsewhere shows the marker at the value's place.
    ribbon.timerCallback();
    fakes.registry.At(1).value = 1.0f;
    ribbon.UpdateViewFromModel(1);
    EXPECT_TRUE(ribbon.IsShown());
    EXPECT_EQ(ribbon.MarkerLeft(), 200) << "W - 1 - image width, without an image";
}

TEST(ParameterScreens, DistortionCurveSteepnessAndCentre)
{
    const std::pair<float, float> steepness[] = {
        {0.0f, 1.0f}, {0.55f, 2.8f}, {1.0f, 6.0f}, {-0.5f, 1.0f}, {2.0f, 6.0f}};
    for (const auto& [drive, k] : steepness)
        EXPECT_NEAR(DistortionScreen::Steepness(drive), k, 1e-5f) << drive;

    Fakes fakes;
    fakes.registry.At(1).value = 0.55f;
    DistortionScreen screen("dist", &fakes.generator, 1);
    EXPECT_FLOAT_EQ(screen.drive, 0.55f);
    screen.setBounds(0, 0, 100, 63);
    // The middle column lies at (H - t) / 2 + t whatever the drive: tanh(0) = 0.
    for (const float drive : {0.0f, 0.55f, 1.0f})
    {
        screen.drive = drive;
        const juce::Path curve = screen.CurvePath();
        juce::Path::Iterator element(curve);
        float middle = -1.0f;
        while (element.next())
            if (element.x1 == 50.0f)
                middle = element.y1;
        EXPECT_FLOAT_EQ(middle, (63.0f - 3.0f) * 0.5f + 3.0f) << drive;
    }
    screen.setBounds(0, 0, 0, 63);
    EXPECT_TRUE(screen.CurvePath().isEmpty()) << "no width, no curve";
}

TEST(ParameterScreens, CircularBandsCurveAndLevels)
{
    Fakes fakes;
    const auto element = [](const std::string& bands) {
        std::string xml = "<circular-bands-view nb-bands=\"" + bands + "\">";
        for (int j = 0; j < 4; ++j)
            xml += "<multiple_params param=\"" + std::to_string(1 + j) + "\" title=\"Band" + std::to_string(j) + "\"/>";
        return xml + "</circular-bands-view>";
    };
    Element refused(element("3.9"));
    EXPECT_EQ(ErrorOf([&] { CircularBandsViewer::Create(refused.Node(), "bands", refused.context, &fakes.generator); }),
              "bands: You must have at least 4 bands");
    Element four(element("4"));
    auto viewer = CircularBandsViewer::Create(four.Node(), "bands", four.context, &fakes.generator);
    viewer->setBounds(0, 0, 300, 200);
    viewer->UpdateChildrenLayout();
    EXPECT_TRUE(viewer->IsDirty());
    viewer->RebuildCurve();
    // All bands at 0: a circle of radius 0.035 m around the centre, fully transparent.
    ASSERT_EQ(viewer->GetCurvePoints().size(), 81u);
    for (const juce::Point<float>& p : viewer->GetCurvePoints())
        EXPECT_NEAR(p.getDistanceFrom({150.0f, 100.0f}), 0.035f * 200.0f, 0.01f);
    EXPECT_EQ(viewer->GetLevel(), 0.0f);
    for (int id = 1; id <= 4; ++id)
        fakes.registry.At(id).value = 0.5f;
    viewer->RebuildCurve();
    EXPECT_FLOAT_EQ(viewer->GetLevel(), 0.875f);
    EXPECT_NEAR(CircularBandsViewer::EaseInOut(0.875f), 0.992f, 0.001f);
    EXPECT_EQ(CircularBandsViewer::AlphaOf(0.8f), 204);
    EXPECT_EQ(CircularBandsViewer::AlphaOf(0.1f), 26) << "25.5 to the even neighbour";
}
