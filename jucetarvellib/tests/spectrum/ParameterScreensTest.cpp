// The small parameter screens: the reverb box, the modulation curve, the ribbon, the
// dispersion panel, the play cursor, the pad's path, the rhythmic pattern, the small file list
// and the laid-out text.

#include <filesystem>
#include <fstream>
#include <tuple>
#include <unistd.h>

#include "StreamTestSupport.h"
#include "core/component/SmartComponent.h"
#include "rest/widgets/displays/CircularBandsViewer.h"
#include "rest/widgets/displays/DistortionScreen.h"
#include "rest/widgets/displays/ReverbScreen.h"
#include "rest/widgets/displays/SynthScreens.h"
#include "rest/widgets/pads/ModulationCurve.h"
#include "rest/widgets/pads/Ribbon.h"
#include "rest/widgets/pads/XYPad.h"
#include "rest/widgets/pads/XYParameterPin.h"

using namespace StreamTest;

namespace
{
// The generator refers to the registry, so their order must stay. Widgets are declared after the
// fakes in the tests and so go first.
struct Fakes
{
    SliderTest::FakeRegistry registry;
    SliderTest::FakeGenerator generator{registry};
};

// Equal points make a press. Different ones make a drag that began at the second point.
juce::MouseEvent At(juce::Component& c, juce::Point<float> p, juce::Point<float> down)
{
    return DeclarativeUI::MakeSyntheticMouseEvent(p, &c, down, juce::ModifierKeys::leftButtonModifier);
}
} // namespace

TEST(ParameterScreens, ReverbBoxSizeAndFill)
{
    Fakes fakes;
    // Id 1 sets the size of the box and id 2 its fill.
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
    // An exact 128 also shows that a single layer of fill lies here. Two layers of that alpha
    // would add up to about 192.
    EXPECT_EQ(image.getPixelAt(20, 95).getAlpha(), 128) << "inside the front rectangle only";
    EXPECT_GT(image.getPixelAt(0, 50).getAlpha(), 128) << "the outline over the fill";
}

TEST(ParameterScreens, ModulationCurvePicksAndDragsItsPoints)
{
    Fakes fakes;
    for (const int id : {1, 2, 3, 4})
        fakes.registry.At(id).value = 0.5f;
    // Id 1 is the level of the start point and id 2 the position of the middle one, as the writes
    // below show.
    ModulationCurve curve("mod", &fakes.generator, {1, 2, 3, 4});
    curve.setBounds(0, 0, 220, 240);
    curve.UpdateViewFromModel(-1);
    // Value (0, 0.5) is the start point; (0.5, 0.5) the middle.
    const auto pixel = [&](float vx, float vy) {
        return juce::Point<float>((vx + 0.055f) / 1.1f * 220.0f, (1.1f - vy) / 1.2f * 240.0f);
    };
    // This is 4 pixels right of the start point and 10 above it, near enough to pick it without
    // hitting it exactly.
    const juce::Point<float> startPress = pixel(0.02f, 0.55f);
    curve.mouseDown(At(curve, startPress, startPress));
    EXPECT_EQ(curve.GetActivePoint(), ModulationCurve::Start);
    EXPECT_NEAR(fakes.registry.At(1).value, 0.55f, 1e-4f) << "the point jumps to the pointer";
    curve.mouseDrag(At(curve, pixel(0.02f, 2.0f), startPress));
    EXPECT_FLOAT_EQ(fakes.registry.At(1).value, 1.0f) << "levels stop at 1";
    curve.mouseUp(At(curve, pixel(0.02f, 2.0f), startPress));
    EXPECT_EQ(curve.GetActivePoint(), ModulationCurve::None);
    // The press, the drag and the release form one gesture, on the start point's level alone.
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
    // The middle point was left at position 1, so it is 100 pixels to the right of this press and
    // 90 above it.
    const juce::Point<float> far = pixel(0.5f, 0.05f);
    curve.mouseDown(At(curve, far, far));
    EXPECT_EQ(curve.GetActivePoint(), ModulationCurve::None);
    EXPECT_EQ(fakes.registry.writes, writes);
}

TEST(ParameterScreens, RibbonBendsFromThePressAndSpringsBack)
{
    Fakes fakes;
    // The centre value is what the ribbon springs back to.
    fakes.registry.At(1).value = 0.5f;
    Ribbon ribbon("ribbon", &fakes.generator, 1);
    ribbon.setBounds(0, 0, 201, 20);
    // A press within 2 % of the left edge is a press at 0: sliding to the right edge writes 1.
    const juce::Point<float> press{3.0f, 10.0f};
    ribbon.mouseDown(At(ribbon, press, press));
    EXPECT_EQ(ribbon.GetPressX(), 0);
    EXPECT_TRUE(ribbon.IsShown());
    ribbon.mouseDrag(At(ribbon, {300.0f, 10.0f}, press));
    // A distance of 400 pixels would be the whole range, so 200 pixels from the press add 0.5 to
    // the centre value. The pointer at 300 is held at the last column.
    EXPECT_FLOAT_EQ(fakes.registry.At(1).value, 1.0f);
    ribbon.mouseUp(At(ribbon, {300.0f, 10.0f}, press));
    EXPECT_FLOAT_EQ(fakes.registry.At(1).value, 0.5f) << "springs back";
    EXPECT_TRUE(ribbon.isTimerRunning());
    EXPECT_EQ(ribbon.getTimerInterval(), Ribbon::kHideDelayMs);
    EXPECT_TRUE(ribbon.IsShown()) << "kept at the press point until the timer";
    // Called directly, so the test need not wait for the delay or run a message loop.
    ribbon.timerCallback();
    EXPECT_FALSE(ribbon.IsShown());

    // A press at the right edge slid to the left edge passes slightly less than 0 on.
    const juce::Point<float> right{199.0f, 10.0f};
    ribbon.mouseDown(At(ribbon, right, right));
    EXPECT_EQ(ribbon.GetPressX(), 201);
    ribbon.mouseDrag(At(ribbon, {-50.0f, 10.0f}, right));
    // The press snapped to 201, one more than the last column, so the slide to 0 gives 0.5 - 201 /
    // 400 = -0.0025. The value is passed on without being held at 0.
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
    // The steepness is not a straight line, which would give 3.75 at 0.55. The last two pairs show
    // that drives outside 0 to 1 are held at the ends.
    const std::pair<float, float> steepness[] = {
        {0.0f, 1.0f}, {0.55f, 2.8f}, {1.0f, 6.0f}, {-0.5f, 1.0f}, {2.0f, 6.0f}};
    for (const auto& [drive, k] : steepness)
        EXPECT_NEAR(DistortionScreen::Steepness(drive), k, 1e-5f) << drive;

    Fakes fakes;
    fakes.registry.At(1).value = 0.55f;
    DistortionScreen screen("dist", &fakes.generator, 1);
    // The constructor has already read the parameter, with no update call in between.
    EXPECT_FLOAT_EQ(screen.drive, 0.55f);
    screen.setBounds(0, 0, 100, 63);
    // The middle column lies at (H - t) / 2 + t whatever the drive: tanh(0) = 0.
    for (const float drive : {0.0f, 0.55f, 1.0f})
    {
        screen.drive = drive;
        const juce::Path curve = screen.CurvePath();
        juce::Path::Iterator element(curve);
        // Starts at a row no curve reaches, so the check fails if the path has no point at column
        // 50. The exact comparison works because the columns are whole numbers.
        float middle = -1.0f;
        while (element.next())
            if (element.x1 == 50.0f)
                middle = element.y1;
        // With a height of 63 this is row 33.
        EXPECT_FLOAT_EQ(middle, (63.0f - 3.0f) * 0.5f + 3.0f) << drive;
    }
    screen.setBounds(0, 0, 0, 63);
    EXPECT_TRUE(screen.CurvePath().isEmpty()) << "no width, no curve";
}

TEST(ParameterScreens, CircularBandsCurveAndLevels)
{
    Fakes fakes;
    // Four parameters are given whatever the band count says, so the refusal below comes from the
    // attribute alone.
    const auto element = [](const std::string& bands) {
        std::string xml = "<circular-bands-view nb-bands=\"" + bands + "\">";
        for (int j = 0; j < 4; ++j)
            xml += "<multiple_params param=\"" + std::to_string(1 + j) + "\" title=\"Band" + std::to_string(j) + "\"/>";
        return xml + "</circular-bands-view>";
    };
    // A fraction is not rounded up: 3.9 is still fewer than 4.
    Element refused(element("3.9"));
    EXPECT_EQ(ErrorOf([&] { CircularBandsViewer::Create(refused.Node(), "bands", refused.context, &fakes.generator); }),
              "bands: You must have at least 4 bands");
    Element four(element("4"));
    auto viewer = CircularBandsViewer::Create(four.Node(), "bands", four.context, &fakes.generator);
    viewer->setBounds(0, 0, 300, 200);
    viewer->UpdateChildrenLayout();
    // The layout only marks the curve as out of date. The points and the level change in
    // RebuildCurve, so the tests call it before reading them.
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
    // The level is not the mean of the bands: four values of 0.5 give 0.875.
    EXPECT_FLOAT_EQ(viewer->GetLevel(), 0.875f);
    // A cubic ease would give 1 - 0.25³ / 2, about 0.9922, which is within the tolerance.
    EXPECT_NEAR(CircularBandsViewer::EaseInOut(0.875f), 0.992f, 0.001f);
    EXPECT_EQ(CircularBandsViewer::AlphaOf(0.8f), 204);
    EXPECT_EQ(CircularBandsViewer::AlphaOf(0.1f), 26) << "25.5 to the even neighbour";
}

namespace
{
// A 220 x 120 pad with a 20 x 20 pin; parameters 1 (X), 2 (Y) and, when asked, 3 (lock).
struct Pad
{
    explicit Pad(bool lock, const std::string& attributes = {})
        : element("<xypad " + attributes + R"(><multiple_params param="1" title="XYPad X"/>
            <multiple_params param="2" title="XYPad Y"/>)" +
                  (lock ? std::string(R"(<multiple_params param="3" title="XYPad Lock"/>)") : std::string()) +
                  "</xypad>")
    {
        pad = XYPad::Create(element.Node(), "pad", element.context, &fakes.generator);
        // Less the 20 pixel pin, the pad leaves 200 by 100 pixels of travel, and the values are
        // measured over that.
        pad->setBounds(0, 0, 220, 120);
        // The name matters: the pad looks for a child called after itself with " Pin" added. The
        // second component lies on top of the pin, as a child of it.
        auto* pin = new DeclarativeUI::SmartComponent("pad Pin");
        pin->setBounds(0, 0, 20, 20);
        pad->addAndMakeVisible(pin);
        pad->AddSmartChild(pin);
        auto* overlay = new DeclarativeUI::SmartComponent("pad Pin Hover");
        overlay->setBounds(0, 0, 20, 20);
        pin->addAndMakeVisible(overlay);
        pin->AddSmartChild(overlay);
        // Must come after the pin was added, since this call looks for it and throws when there is
        // none.
        pad->UpdateAfterChildrenLoading();
    }
    juce::MouseEvent Event(juce::Point<float> p, juce::Point<float> down)
    {
        return DeclarativeUI::MakeSyntheticMouseEvent(p, pad.get(), down, juce::ModifierKeys::leftButtonModifier);
    }
    Fakes fakes;
    Element element;
    std::unique_ptr<XYPad> pad;
};
} // namespace

TEST(ParameterScreens, XYPadFollowsThePointerWithinItsEdges)
{
    Pad p(false);
    // The pin's centre goes under the pointer, so its corner is at (100, 50). Over the travel of
    // 200 by 100 that is 0.5 on both axes.
    const juce::Point<float> press{110.0f, 60.0f};
    p.pad->mouseDown(p.Event(press, press));
    EXPECT_FLOAT_EQ(p.fakes.registry.At(1).value, 0.5f);
    EXPECT_FLOAT_EQ(p.fakes.registry.At(2).value, 0.5f);
    EXPECT_EQ(p.pad->GetPin()->getBounds().getCentre(), juce::Point<int>(110, 60)) << "the pin's centre under it";
    // The pointer leaves the pad on both axes at once, so each value must be held at its own end.
    // Y is turned round, because pixels count downwards.
    p.pad->mouseDrag(p.Event({500.0f, -40.0f}, press));
    EXPECT_FLOAT_EQ(p.fakes.registry.At(1).value, 1.0f);
    EXPECT_FLOAT_EQ(p.fakes.registry.At(2).value, 1.0f) << "the top is 1";
    p.pad->mouseDrag(p.Event({-5.0f, 500.0f}, press));
    EXPECT_FLOAT_EQ(p.fakes.registry.At(1).value, 0.0f);
    EXPECT_FLOAT_EQ(p.fakes.registry.At(2).value, 0.0f) << "the bottom is 0";
    EXPECT_EQ(p.pad->GetPin()->getPosition(), juce::Point<int>(0, 100)) << "bottom-left";
    p.pad->mouseUp(p.Event({-5.0f, 500.0f}, press));
    EXPECT_TRUE(p.pad->GetPin()->isVisible()) << "no lock parameter: the pin stays";

    // The pin is placed back from the values: a discrete parameter snaps it.
    p.fakes.registry.At(1).items = {"a", "b", "c"};
    p.fakes.registry.At(1).value = 0.5f;
    p.pad->UpdateViewFromModel(1);
    EXPECT_EQ(p.pad->GetPin()->getX(), 100);

    // Without jump to mouse a press off the pin does not move it.
    Pad still(false, R"(jump-to-mouse="0")");
    still.pad->mouseDown(still.Event({200.0f, 10.0f}, {200.0f, 10.0f}));
    // The drag is sent as well, because a press that was ignored must not let the following move
    // take hold of the pin.
    still.pad->mouseDrag(still.Event({150.0f, 30.0f}, {200.0f, 10.0f}));
    EXPECT_EQ(still.fakes.registry.writes, 0);
}

TEST(ParameterScreens, XYPadLockHidesThePinUntilPressed)
{
    Pad p(true, R"(force-lock="0")");
    EXPECT_FALSE(p.pad->GetPin()->isVisible()) << "hidden at load with the lock at 0";
    p.pad->mouseDown(p.Event({50.0f, 50.0f}, {50.0f, 50.0f}));
    EXPECT_TRUE(p.pad->GetPin()->isVisible());
    p.pad->mouseUp(p.Event({50.0f, 50.0f}, {50.0f, 50.0f}));
    EXPECT_FALSE(p.pad->GetPin()->isVisible()) << "hidden again on release";
    p.fakes.registry.At(3).value = 1.0f;
    // The change of the lock has to be announced before the pin shows again. The release after it
    // checks that the pin is no longer hidden.
    p.pad->UpdateViewFromModel(3);
    EXPECT_TRUE(p.pad->GetPin()->isVisible());
    p.pad->mouseUp(p.Event({50.0f, 50.0f}, {50.0f, 50.0f}));
    EXPECT_TRUE(p.pad->GetPin()->isVisible()) << "a non-zero lock keeps it";

    Fakes fakes;
    Element one(R"(<xypad><multiple_params param="1" title="XYPad X"/></xypad>)");
    EXPECT_EQ(ErrorOf([&] { XYPad::Create(one.Node(), "pad", one.context, &fakes.generator); }),
              "XYPad pad: needs to have at least X and Y params.");
    // Text that is no number makes creation throw instead of falling back to a default.
    Element bad(R"(<xypad force-lock="on"><multiple_params param="1" title="XYPad X"/>
        <multiple_params param="2" title="XYPad Y"/></xypad>)");
    EXPECT_THROW(XYPad::Create(bad.Node(), "pad", bad.context, &fakes.generator), std::invalid_argument);
    Element noPin(
        R"(<xypad><multiple_params param="1" title="XYPad X"/><multiple_params param="2" title="XYPad Y"/></xypad>)");
    // A pad without a pin can still be created, because children are added later. The check waits
    // until they have been loaded.
    auto lonely = XYPad::Create(noPin.Node(), "pad", noPin.context, &fakes.generator);
    EXPECT_EQ(ErrorOf([&] { lonely->UpdateAfterChildrenLoading(); }),
              "XYPad pad: needs to have a Pin smartcomponent called \"pad Pin\" inside it.");
}

TEST(ParameterScreens, XYParameterPinGlidesAndResets)
{
    Fakes fakes;
    // The clock counts nanoseconds and is moved by the test, so the glide does not depend on real
    // time.
    int64_t now = 0;
    Element element(R"(<xyparameterpin time-ms="200"><multiple_params param="1"/><multiple_params param="2"/>
        </xyparameterpin>)");
    DeclarativeUI::SmartComponent parent("parent");
    parent.setBounds(0, 0, 220, 120);
    auto pin = XYParameterPin::Create(element.Node(), "pin", element.context, &fakes.generator, [&] { return now; });
    pin->setSize(20, 20);
    parent.addAndMakeVisible(pin.get());
    // The layout places the pin at once, without a glide. Its travel is the parent's size less its
    // own, 200 by 100 pixels.
    pin->UpdateChildrenLayout();
    EXPECT_EQ(pin->getPosition(), juce::Point<int>(0, 100)) << "(0, 0) is the bottom-left";

    // A change from elsewhere glides over 200 ms: ten steps of 20 ms, linearly.
    fakes.registry.At(1).value = 1.0f;
    fakes.registry.At(2).value = 1.0f;
    // Only the first parameter is announced, yet the glide heads for the values of both, as the
    // end position shows.
    pin->UpdateViewFromModel(1);
    EXPECT_TRUE(pin->IsGliding());
    std::vector<int> xs;
    // The loop ends early if the glide does. Ten recorded steps and a finished glide afterwards
    // together fix its length at 200 ms.
    for (int step = 1; step <= 10 && pin->IsGliding(); ++step)
    {
        now += 20'000'000;
        pin->GlideStep();
        xs.push_back(pin->getX());
    }
    ASSERT_EQ(xs.size(), 10u);
    // Each 20 ms step is a tenth of the 200 pixels. Truncating to whole pixels can leave the pin
    // one short.
    for (size_t k = 0; k < xs.size(); ++k)
        EXPECT_NEAR(xs[k], 20 * static_cast<int>(k + 1), 1) << "step " << k << ", truncated";
    EXPECT_EQ(pin->getPosition(), juce::Point<int>(200, 0)) << "(1, 1) is the top-right";
    EXPECT_FALSE(pin->IsGliding());

    // A double click restores both defaults, unless an assignment mode is on.
    fakes.registry.At(1).defaultValue = 0.25f;
    fakes.registry.At(2).defaultValue = 0.75f;
    const juce::MouseEvent click = DeclarativeUI::MakeSyntheticMouseEvent({5.0f, 5.0f}, pin.get(), {5.0f, 5.0f},
                                                                          juce::ModifierKeys::leftButtonModifier);
    // The flag is set on the first parameter's entry, and the double click must then leave the
    // value at 1. The entries are handed out as const, hence the cast.
    const_cast<MidiAssignable&>(pin->GetEntries()[0].assignable).SetDisplayFlag(2, true);
    pin->mouseDoubleClick(click);
    EXPECT_EQ(fakes.registry.At(1).value, 1.0f);
    const_cast<MidiAssignable&>(pin->GetEntries()[0].assignable).SetDisplayFlag(2, false);
    pin->mouseDoubleClick(click);
    EXPECT_EQ(fakes.registry.At(1).value, 0.25f);
    EXPECT_EQ(fakes.registry.At(2).value, 0.75f);
    // 0.25 * 200 = 50 from the left and (1 - 0.75) * 100 = 25 from the top. No GlideStep is needed
    // here.
    EXPECT_EQ(pin->getPosition(), juce::Point<int>(50, 25)) << "placed at once";
    parent.removeChildComponent(pin.get());

    Element bad(R"(<xyparameterpin time-ms="soon"><multiple_params param="1"/><multiple_params param="2"/>
        </xyparameterpin>)");
    EXPECT_THROW(XYParameterPin::Create(bad.Node(), "pin", bad.context, &fakes.generator), std::invalid_argument);
}

TEST(ParameterScreens, DispersionPeaksAtItsCentreAndFollowsItsAmount)
{
    Fakes fakes;
    fakes.registry.At(1).value = 0.0f;
    fakes.registry.At(2).value = 0.25f;
    // The first id is the amount and the second the centre.
    DispersionPanel panel("dispersion", &fakes.generator, {1, 2});
    // No amount, a flat line low on the screen.
    EXPECT_FLOAT_EQ(panel.CurveAt(0.25f, panel.Values()), panel.CurveAt(0.9f, panel.Values()));
    fakes.registry.At(1).value = 1.0f;
    panel.UpdateViewFromModel(1);
    // Taken after the update, in the order of the ids. The earlier calls asked for the values
    // afresh.
    const std::vector<float> values = panel.Values();
    ASSERT_EQ(values.size(), 2u);
    // The delay is highest at the centre, and falls away on both sides.
    EXPECT_NEAR(panel.CurveAt(0.25f, values), 0.9f, 1e-4f);
    EXPECT_LT(panel.CurveAt(0.6f, values), panel.CurveAt(0.3f, values));
    EXPECT_LT(panel.CurveAt(0.0f, values), panel.CurveAt(0.2f, values));
    // Drawn one point per column inside its height; a parameter missing counts as its middle.
    panel.setBounds(0, 0, 120, 60);
    const juce::Rectangle<float> bounds = panel.CurvePath().getBounds();
    // 120 columns with one point in each span 119 pixels from the first to the last.
    EXPECT_NEAR(bounds.getWidth(), 119.0f, 0.5f);
    EXPECT_GE(bounds.getY(), 0.0f);
    EXPECT_LE(bounds.getBottom(), 60.0f);
    // The index is past the end of an empty list, which must give the middle value and not read
    // outside it.
    EXPECT_FLOAT_EQ(ParameterCurveScreen::ValueAt({}, 2), 0.5f);
}

TEST(ParameterScreens, CursorPathPatternAndLaidOutText)
{
    Fakes fakes;
    // The cursor's line runs from the left edge to the right one, its width inside.
    Cursor cursor("cursor", &fakes.generator, 1);
    // The width is taken off the travel: 104 - 4 leaves 100 pixels, so the value 0.5 puts the
    // line's left edge at 50.
    cursor.lineWidth = 4.0f;
    cursor.setBounds(0, 0, 104, 20);
    for (const auto& [value, x] : {std::pair{0.0f, 0}, std::pair{0.5f, 50}, std::pair{1.0f, 100}})
    {
        fakes.registry.At(1).value = value;
        cursor.UpdateViewFromModel(1);
        EXPECT_EQ(cursor.LineX(), x) << value;
    }

    // The path keeps its last points, one per change of place.
    fakes.registry.At(1).value = 0.0f;
    fakes.registry.At(2).value = 0.0f;
    JoystickPath path("path", &fakes.generator, {1, 2}, 3);
    // The second 0.25 is no change of place. Three distinct places follow the start at 0, so with
    // room for three points the start has dropped out.
    for (const float value : {0.25f, 0.25f, 0.5f, 0.75f})
    {
        fakes.registry.At(1).value = value;
        path.UpdateViewFromModel(1);
    }
    ASSERT_EQ(path.Points().size(), 3u);
    EXPECT_FLOAT_EQ(path.Points().front().x, 0.25f);
    EXPECT_FLOAT_EQ(path.Points().back().x, 0.75f);

    // The pattern's steps share the width, gaps between them: four steps over 62 px with a gap of 2
    // are 14 px each, 16 apart.
    RhythmicPatternEditor pattern("pattern", &fakes.generator, {1, 2, 3, 4});
    pattern.setBounds(0, 0, 62, 10);
    for (const auto& [x, step] : {std::pair{0, 0}, std::pair{13, 0}, std::pair{14, -1}, std::pair{16, 1},
                                  std::pair{61, 3}, std::pair{62, -1}, std::pair{-1, -1}})
        EXPECT_EQ(pattern.StepAt(x), step) << x;
    fakes.registry.At(3).value = 1.0f;
    // Steps count from 0 and ids from 1 here, so id 3 is step 2. It reads as on without an update
    // call.
    EXPECT_TRUE(pattern.IsOn(2));
    EXPECT_FALSE(pattern.IsOn(3));

    // A text wider than its component breaks into lines.
    TextLayout text("text", "one two three four five six seven eight nine ten", juce::Colours::white, 14.0f);
    text.setBounds(0, 0, 1000, 100);
    EXPECT_EQ(text.LineCount(), 1);
    text.setBounds(0, 0, 60, 100);
    // The exact number of lines depends on the font of the machine, so only a lower bound is
    // checked.
    EXPECT_GT(text.LineCount(), 2);
}

TEST(ParameterScreens, SmallFileListListsItsFolderFilesByExtension)
{
    namespace fs = std::filesystem;
    // The process id keeps test runs at the same time out of each other's folders.
    const fs::path folder = fs::temp_directory_path() / ("qc-minifiles-" + std::to_string(::getpid()));
    // A folder whose name ends in a listed extension, to show that the name alone is not enough.
    // The call also creates the parent folder.
    fs::create_directories(folder / "sub.wav");
    for (const char* file : {"b.WAV", "a.flac", "c.txt", "d"})
        std::ofstream(folder / file) << "x";
    MiniFileBrowser list("list", folder.string(), {".wav", ".flac"}, 20, juce::Colours::white, juce::Colours::grey);
    ASSERT_EQ(list.Files().size(), 2u) << "files with a listed extension, whatever their case; no folders";
    // The files were created in the opposite order, so the list must have sorted them.
    EXPECT_EQ(fs::path(list.Files()[0]).filename(), "a.flac");
    EXPECT_EQ(fs::path(list.Files()[1]).filename(), "b.WAV");
    list.Select(1);
    EXPECT_EQ(list.Selected(), 1);
    list.Select(2);
    EXPECT_EQ(list.Selected(), -1) << "past the last row";

    // A paint of part of the list draws the rows it reaches, the one it starts inside too.
    for (int i = 0; i < 6; ++i)
        std::ofstream(folder / ("row" + std::to_string(i) + ".wav")) << "x";
    // Files added later are not seen until the list is refreshed. Six more make eight, which fill
    // 160 pixels at 20 each.
    list.Refresh();
    ASSERT_EQ(list.Files().size(), 8u);
    list.setBounds(0, 0, 100, 160);
    // The clip from 50 to 70 starts inside row 2, which covers 40 to 60, and ends inside row 3,
    // from 60 to 80. Each is probed within the clip, at 55 and 65. The last case paints everything
    // and probes row 7, from 140 to 160.
    for (const auto& [selected, clipTop, clipBottom, y] :
         {std::tuple{2, 50, 70, 55}, std::tuple{3, 50, 70, 65}, std::tuple{7, 0, 160, 155}})
    {
        list.Select(selected);
        juce::Image image(juce::Image::ARGB, 100, 160, true);
        juce::Graphics g(image);
        g.reduceClipRegion(0, clipTop, 100, clipBottom - clipTop);
        list.paintEntireComponent(g, false);
        EXPECT_EQ(image.getPixelAt(2, y), juce::Colours::grey) << "row " << selected << " painted picked";
    }
    // With an error code the removal does not throw, so a failed cleanup does not fail the test.
    std::error_code ignored;
    fs::remove_all(folder, ignored);
}
