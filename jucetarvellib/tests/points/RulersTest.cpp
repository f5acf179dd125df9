// The time and zoom rulers: zoom and scroll limits, drag thresholds, the slots, layouts by the
// parent, tick steps, creation errors, and the ticks they paint.
#include <gtest/gtest.h>

#include <cmath>

#include "BuilderTestSupport.h"
#include "language/description/XMLUtils.h"
#include "language/signals/Signals.h"
#include "rest/widgets/rulers/TimeRuler.h"
#include "rest/widgets/rulers/ZoomRuler.h"

namespace
{

using namespace BuilderTestSupport;
using Tarvel::JuceTarvelLib::TimeRuler;
using Tarvel::JuceTarvelLib::ZoomRuler;
using Tarvel::JuceTarvelLib::DeclarativeUI::SignalConnector;

const juce::ModifierKeys kRulersLeft = juce::ModifierKeys::leftButtonModifier;

// A ruler on a screen of its own, so that drags work without a display.
class ScreenRuler : public TimeRuler
{
public:
    using TimeRuler::TimeRuler;

protected:
    std::optional<juce::Rectangle<int>> DisplayAreaAt(juce::Point<int>) const override
    {
        // The answer is the same for any point asked about, and far larger than the 400 px window,
        // so its edges stay out of the way of the short drags below.
        return juce::Rectangle<int>(0, 0, 4000, 3000);
    }
};

// Members are destroyed in reverse order, so the ruler goes before the window that holds it as a
// child. A second call of Ruler() replaces the ruler and leaves references from the first call
// dangling.
class RulerTest : public BuilderTest
{
protected:
    // A 400 x 100 ruler of 10 time units with a 20 px strip, in a 400 px window.
    ScreenRuler& Ruler(float maxTime = 10.0f)
    {
        window.setSize(400, 100);
        ruler = std::make_unique<ScreenRuler>("r", maxTime, 20, 1.0f);
        window.addAndMakeVisible(ruler.get());
        ruler->setBounds(0, 0, 400, 100);
        ruler->UpdateAfterChildrenLoading();
        // Connected last, so that whatever the set-up steps above emit is not recorded and emitted
        // holds only what a test causes itself.
        ruler->zoomChangedSignal.connect(
            [this](double visible, double start) { emitted.emplace_back(visible, start); });
        return *ruler;
    }
    // A drag from the press point through the given steps (component coordinates at the press).
    void Drag(juce::Component& c, juce::Point<float> press, const std::vector<juce::Point<float>>& path)
    {
        // No mouseUp follows the path. The gesture stays open until Release, so a test can look at
        // the zoom between steps or send further drag events to the same gesture.
        c.mouseDown(MakeSyntheticMouseEvent(press, &c, press, kRulersLeft));
        for (const juce::Point<float>& p : path)
            c.mouseDrag(MakeSyntheticMouseEvent(p, &c, press, kRulersLeft));
    }
    void Release(juce::Component& c, juce::Point<float> press)
    {
        // The button goes up at the press point, not at the last drag point.
        c.mouseUp(MakeSyntheticMouseEvent(press, &c, press, kRulersLeft));
    }
    SmartComponent window{"window"};
    std::unique_ptr<ScreenRuler> ruler;
    std::vector<std::pair<double, double>> emitted;
};

TEST_F(RulerTest, DragThresholdZoomAndScroll)
{
    ScreenRuler& r = Ruler();
    // The press is at y = 75, well under the 20 px strip, so the 15 px move would pass the
    // threshold if the strip did not matter.
    Drag(r, {100, 150 / 2}, {{100, 90}});
    EXPECT_FLOAT_EQ(r.GetZoom(), 1.0f) << "a press below the strip starts nothing";
    Release(r, {100, 75});

    // The threshold is half the strip, 10 px. From y = 5 the steps reach 5 and 9 px, so the
    // gesture has not begun yet.
    Drag(r, {100, 5}, {{100, 10}, {100, 14}});
    EXPECT_FLOAT_EQ(r.GetZoom(), 1.0f) << "9 px is under half the strip";
    // Now 11 px from the press, past the threshold. This step only starts the zoom; later steps
    // are measured from y = 16.
    r.mouseDrag(MakeSyntheticMouseEvent({100, 16}, &r, {100, 5}, kRulersLeft));
    EXPECT_FLOAT_EQ(r.GetZoom(), 1.0f) << "the first zoom step has the factor 1";
    // From y = 16 to 66 is a step of 50 px, and 1 + 50 / 100 gives the factor 1.5.
    r.mouseDrag(MakeSyntheticMouseEvent({100, 66}, &r, {100, 5}, kRulersLeft));
    EXPECT_FLOAT_EQ(r.GetZoom(), 1.5f);
    EXPECT_EQ(r.getWidth(), 600);
    // The anchor at 100 px moves to 100 x 1.5 = 150 in the widened ruler, so the ruler has to
    // start at 100 - 150 = -50.
    EXPECT_EQ(r.getX(), -50) << "the time under the anchor keeps its place";
    Release(r, {100, 5});

    // Scroll limits at zoom 1.5: x stays within -200 ... 0.
    for (const auto& [dx, x] : std::vector<std::pair<int, int>>{{500, 0}, {-150, -150}, {-500, -200}})
    {
        // The rows build on each other: from -50 the first is stopped at 0, the second moves
        // freely to -150, and the third is stopped at 400 - 600 = -200.
        r.ScrollBy(dx);
        EXPECT_EQ(r.getX(), x) << dx;
    }
    // The first value of the signal is the visible fraction of the time range, the inverse of the
    // zoom.
    EXPECT_DOUBLE_EQ(emitted.back().first, 1.0 / 1.5);
    // At zoom 1 the ruler is as wide as its base width, so the scroll range shrinks to the single
    // position 0.
    r.ResetZoomTo(1.0f);
    r.ScrollBy(-30);
    EXPECT_EQ(r.getX(), 0) << "no scrolling at zoom 1";

    // A horizontal step scrolls and starts the gesture: the next vertical one zooms at once.
    Drag(r, {200, 5}, {{230, 5}, {230, 15}});
    // The 30 px sideways step already passed the 10 px threshold, so the 10 px downward step
    // counts in full as 1 + 10 / 100. Had it been the first step of the gesture, its factor would
    // have been 1.
    EXPECT_FLOAT_EQ(r.GetZoom(), 1.1f);
    Release(r, {200, 5});
}

TEST_F(RulerTest, SlotsAndLimits)
{
    ScreenRuler& r = Ruler();
    // (slot call, zoom, x)
    r.AutoZoom(0.5);
    // The result equals 1 / (0.5 x 1.05), so the view keeps a twentieth more than the requested
    // half.
    EXPECT_NEAR(r.GetZoom(), 1.905f, 0.001f);
    EXPECT_EQ(r.getX(), 0);
    // A fraction of 0 has no finite inverse; the ruler goes back to the full view instead of the
    // highest zoom.
    r.AutoZoom(0.0);
    EXPECT_FLOAT_EQ(r.GetZoom(), 1.0f);
    // NewZoom takes the visible fraction and the start, both as parts of the whole range. A
    // fraction of 2 would mean zoom 0.5, which is raised to the minimum of 1.
    r.NewZoom(2.0, 0.0);
    EXPECT_FLOAT_EQ(r.GetZoom(), 1.0f) << "a visible fraction above 1";
    r.NewZoom(0.25, 0.5);
    EXPECT_FLOAT_EQ(r.GetZoom(), 4.0f);
    // At zoom 4 the ruler is 1600 px wide, and a start of 0.5 puts 800 px of it left of the
    // window.
    EXPECT_EQ(r.getX(), -800);
    // This ruler passes on the window it was given, which is what lets several rulers be chained
    // by their signals.
    EXPECT_EQ(emitted.back(), std::make_pair(0.25, 0.5));
    // The inverse would be 1000, but the limit in force here is 256.
    r.NewZoom(1.0 / 1000.0, 0.0);
    EXPECT_FLOAT_EQ(r.GetZoom(), 256.0f);
    // Unlike in AutoZoom, a visible fraction of 0 ends at the maximum zoom.
    r.NewZoom(0.0, 1e30);
    EXPECT_FLOAT_EQ(r.GetZoom(), 256.0f);
    EXPECT_EQ(r.getX(), r.GetBaseWidth() - r.getWidth()) << "a start far beyond the end stops at the end";

    // The limit is derived from the time range: 10 units / 1 unit = 10.
    r.SetMinTimeInterval(1.0f);
    EXPECT_EQ(r.GetMaxZoom(), 10);
    r.NewZoom(0.125, 0.0);
    EXPECT_FLOAT_EQ(r.GetZoom(), 8.0f);
    // The shorter range lowers the limit to 4 / 1 = 4, and the current zoom of 8 is pulled down
    // with it at once.
    r.SetMaxTime(4.0f);
    EXPECT_EQ(r.GetMaxZoom(), 4);
    EXPECT_FLOAT_EQ(r.GetZoom(), 4.0f);

    r.SetMaxZoom(0);
    EXPECT_EQ(r.GetMaxZoom(), 1) << "a max zoom below 1 is taken as 1";
    // With a limit of 1 the factor 3 has no effect, and the ruler keeps its base width.
    r.ApplyZoomFactor(3.0f);
    EXPECT_EQ(r.getWidth(), r.GetBaseWidth());
}

TEST_F(RulerTest, ParentResizeKeepsZoomAndZeroHeightWaits)
{
    ScreenRuler& r = Ruler();
    r.NewZoom(0.5, 0.0);
    ASSERT_EQ(r.getWidth(), 800);
    // A size set from outside is taken as the new base width, not as the zoomed width. The ruler
    // then widens itself to 300 x 2 = 600, so its width differs from the one just given.
    r.setBounds(0, 0, 300, 100);
    EXPECT_EQ(r.GetBaseWidth(), 300);
    EXPECT_EQ(r.getWidth(), 600);
    EXPECT_FLOAT_EQ(r.GetZoom(), 2.0f);

    ScreenRuler flat("flat", 10.0f, 20, 1.0f);
    // With no height there is nothing to divide the 20 px strip by, so the fraction stands at 1
    // until a layout with a real height arrives.
    flat.setBounds(0, 0, 400, 0);
    flat.UpdateAfterChildrenLoading();
    EXPECT_FLOAT_EQ(flat.GetRulerFraction(), 1.0f);
    flat.setBounds(0, 0, 400, 50);
    // 20 / 50 = 0.4. The strip height in pixels stays fixed and the fraction follows from it.
    EXPECT_FLOAT_EQ(flat.GetRulerFraction(), 0.4f);
    EXPECT_EQ(flat.GetStripHeight(), 20);
}

TEST_F(RulerTest, TickStepsFromText)
{
    const std::vector<float> defaults{0.125f, 0.25f, 0.5f, 1, 5, 10, 20, 100, 500, 1000};
    // (text, steps)
    const std::pair<const char*, std::vector<float>> cases[] = {
        {"1, 2.5,10", {1, 2.5f, 10}},
        {"1,2.5, 10", {1, 2.5f, 10}},
        {"1;2.5;10", defaults},
        {"-1,2", defaults},
        {"", defaults},
        {"3", {3}},
    };
    for (const auto& [text, steps] : cases)
    {
        // A new ruler for each text, so that refused texts show the default steps and not those of
        // the row before.
        ScreenRuler r("r", 10.0f, 20, 1.0f);
        r.SetTickSteps(text);
        EXPECT_EQ(r.GetTickSteps(), steps) << text;
    }
    std::string longList;
    for (int i = 0; i < 100000; ++i)
        longList += "1, ";
    ScreenRuler many("many", 10.0f, 20, 1.0f);
    // The 2 completes the last comma, which makes 100,001 steps. Without it the text ends in a
    // separator and is refused as a whole.
    EXPECT_TRUE(many.SetTickSteps(longList + "2"));
    EXPECT_EQ(many.GetTickSteps().size(), 100001u);
    EXPECT_FALSE(many.SetTickSteps(longList)) << "a comma at the end";
    // (label width, px per unit, tick step, label step)
    const struct
    {
        float width, px, step, label;
    } choices[] = {{30, 100, 0.25f, 0.5f}, {30, 4, 5, 10}, {30, 0.01f, 1, 1}, {30, 0.02f, 1000, 1000}};
    // In these rows the tick step is the first one wider than half a label, and the label step the
    // first that holds a whole label. For 30 px labels at 4 px per unit, step 5 is 20 px and
    // passes 15, while step 10 is 40 px and passes 30. At 0.02 px only the tick step 1000 fits, at
    // 20 px, and labels share it. At 0.01 px no step fits and both fall back to 1.
    for (const auto& c : choices)
        EXPECT_EQ(TimeRuler::ChooseSteps(defaults, c.width, c.px), std::make_pair(c.step, c.label)) << c.px;
    // Zeros at the end are dropped, and a whole number has no decimal point.
    EXPECT_EQ(TimeRuler::LabelText(3), "3");
    EXPECT_EQ(TimeRuler::LabelText(2.75f), "2.75");
    EXPECT_EQ(TimeRuler::LabelText(0.125f), "0.125");
}

TEST_F(RulerTest, CreationErrors)
{
    // Fifty nines are about 1e50, beyond the float maximum of about 3.4e38, so the text is a valid
    // number that the conversion refuses as out of range.
    const std::string big(50, '9');
    // (attributes, error)
    const std::pair<std::string, std::string> cases[] = {
        {R"(ruler_height="20")", "Time Ruler - undefined max time value"},
        {R"(max_time="10")", "Time Ruler - undefined ruler height"},
        {R"(max_time="10" ruler_height="20" max-zoom-factor="4" min-time-interval="1")",
         "TimeRuler 'r': max-zoom-factor and min-time-interval are mutually exclusive."},
        {R"(max_time="ten" ruler_height="20")", "invalid stof argument"},
        {"max_time=\"" + big + "\" ruler_height=\"20\"", "stof argument out of range"},
        {"max_time=\"10\" ruler_height=\"20\" specific-zoom-levels=\"1," + big + "\"", "stof argument out of range"},
        {R"(max_time="10" ruler_height="20 +")", ""},
        {R"(max_time="10" ruler_height="20" display-mouse="maybe")", ""},
    };
    for (const auto& [attributes, error] : cases)
    {
        const std::string message =
            ElementError(R"(<timeruler title="r" x="0" y="0" w="400" h="100" )" + attributes + "/>");
        // An empty error means only that creation has to fail; the wording is left open. The other
        // rows fix the whole message, with the node and title added at the end.
        if (error.empty())
            EXPECT_NE(message, "(no exception)") << attributes;
        else
            EXPECT_EQ(message, error + "\n  in node timeruler titled \"r\"") << attributes;
    }
    // Here the error passes through a whole build, which adds the place in the description to the
    // message.
    const std::string full = FullErrorOf([&] {
        Build(R"(<ui><components x="0" y="0" w="800" h="600">
        <timeruler title="r" x="0" y="0" w="400" h="100" max_time="x" ruler_height="20"/></components></ui>)");
    });
    EXPECT_NE(full.find("in description file"), std::string::npos) << full;
    EXPECT_NE(full.find("main.xml"), std::string::npos) << full;
}

TEST_F(RulerTest, BuiltRulersChainOneWindow)
{
    ASSERT_TRUE(Build(R"(<ui><components x="0" y="0" w="800" h="600">
        <component title="box" x="0" y="0" w="400" h="100">
          <timeruler title="a" x="0" y="0" w="400" h="100" max_time="10" ruler_height="20"/>
        </component>
        <zoomruler title="z" x="0" y="200" w="400" h="30" max-value="10"/>
        <timeruler title="b" x="0" y="300" w="400" h="100" max_time="10" ruler_height="20" default_zoom="2"/>
        </components></ui>)"));
    auto* a = dynamic_cast<TimeRuler*>(builder->FindComponent("a"));
    auto* b = dynamic_cast<TimeRuler*>(builder->FindComponent("b"));
    auto* z = dynamic_cast<ZoomRuler*>(builder->FindComponent("z"));
    ASSERT_TRUE(a != nullptr && b != nullptr && z != nullptr);
    EXPECT_FLOAT_EQ(b->GetZoom(), 2.0f) << "the default zoom after loading";
    // Wired by name, as a description's connections are.
    ASSERT_TRUE(SignalConnector(a, b).ConnectSignalToSlot("ZoomChanged", "NewZoom"));
    ASSERT_TRUE(SignalConnector(z, a).ConnectSignalToSlot("ZoomChanged", "NewZoom"));
    z->NewZoom(0.25, 0.5);
    // NewZoom on a zoom ruler is silent, so the signal has to be sent explicitly to start the
    // chain.
    z->EmitZoomChanged();
    for (const TimeRuler* r : {a, b})
    {
        EXPECT_FLOAT_EQ(r->GetZoom(), 4.0f);
        EXPECT_EQ(r->getX(), -800) << "both show the third quarter";
    }
}

TEST_F(RulerTest, ZoomRulerPanAndZoom)
{
    ZoomRuler z("z");
    z.setBounds(0, 0, 400, 30);
    std::vector<std::pair<double, double>> windows;
    z.zoomChangedSignal.connect([&](double visible, double start) { windows.emplace_back(visible, start); });
    z.SetDisplayMouse(true);

    // The full window leaves no room to move in either direction, so a purely sideways drag
    // changes nothing.
    Drag(z, {100, 10}, {{50, 10}});
    EXPECT_EQ(std::make_pair(z.GetStart(), z.GetEnd()), std::make_pair(0.0, 1.0)) << "no pan at the full window";
    Drag(z, {200, 10}, {{200 + 20, 10 + 20}});
    EXPECT_LT(z.GetEnd() - z.GetStart(), 1.0) << "equal moves zoom";

    // Zooming far in stops at the minimum range; anchors at the edges keep that edge.
    z.ResetZoom();
    // The path goes down in steps of 50 px, with the press at the left edge as the anchor, so the
    // start has to stay exactly 0.
    Drag(z, {0, 0}, {{0, 50}, {0, 100}, {0, 150}, {0, 200}, {0, 250}, {0, 300}, {0, 350}, {0, 400}});
    EXPECT_DOUBLE_EQ(z.GetStart(), 0.0);
    z.ResetZoom();
    std::vector<juce::Point<float>> down;
    // Forty steps of 60 px at the right edge, enough to reach the minimum range of 1 / 512, where
    // further steps no longer narrow the window.
    for (int i = 1; i <= 40; ++i)
        down.emplace_back(400.0f, static_cast<float>(i * 60));
    Drag(z, {400, 0}, down);
    EXPECT_DOUBLE_EQ(z.GetEnd(), 1.0);
    EXPECT_NEAR(z.GetEnd() - z.GetStart(), 1.0 / 512.0, 1e-9);

    // Pans stop at both ends.
    Drag(z, {200, 0}, {{-5000, 0}});
    EXPECT_DOUBLE_EQ(z.GetEnd(), 1.0);
    z.NewZoom(0.25, 0.25);
    Drag(z, {200, 0}, {{-100000, 0}});
    EXPECT_DOUBLE_EQ(z.GetEnd(), 1.0);
    Drag(z, {0, 0}, {{100000, 0}});
    EXPECT_DOUBLE_EQ(z.GetStart(), 0.0);

    // A step of 100 px or more upward is ignored.
    const double width = z.GetEnd() - z.GetStart();
    // One step of 150 px upward, which would widen the window if it counted.
    Drag(z, {0, 200}, {{0, 50}});
    EXPECT_DOUBLE_EQ(z.GetEnd() - z.GetStart(), width);

    ZoomRuler fixed("f");
    fixed.setBounds(0, 0, 400, 30);
    // A factor of 0 leaves no room to zoom in, so the 80 px drag below keeps the full window.
    fixed.SetMaxZoomFactor(0);
    fixed.SetDisplayMouse(true);
    Drag(fixed, {200, 0}, {{200, 80}});
    EXPECT_EQ(std::make_pair(fixed.GetStart(), fixed.GetEnd()), std::make_pair(0.0, 1.0));

    windows.clear();
    z.NewZoom(0.25, 0.5);
    EXPECT_TRUE(windows.empty()) << "NewZoom does not emit";
}

TEST_F(RulerTest, ZoomRulerTicksOnlyInsideTheWindow)
{
    ZoomRuler z("z");
    z.SetBackgroundColour(juce::Colours::black);
    z.GetForeground().SetColour(juce::Colours::white);
    z.SetMaxValue(100.0f);
    const juce::Font font = z.GetTextDrawable().GetFont();
    // The widest label expected is measured with the ruler's own font, so the width chosen below
    // does not depend on which font is installed.
    const float L = std::ceil(font.getStringWidthFloat(Tarvel::JuceTarvelLib::SixDecimalText(100.25)));
    // px = L / 4: a tick step of 5 (2 px <= L < 10 px), every tick labelled.
    const int width = static_cast<int>(std::ceil(12.5f * L / 4.0f));
    // The window set next shows 0.125 x 100 = 12.5 units, so a width of 12.5 x L / 4 gives each
    // unit a quarter of a label.
    z.setBounds(0, 0, width, 40);
    z.NewZoom(0.125, 0.375);
    juce::Image image(juce::Image::ARGB, width, 40, true);
    {
        juce::Graphics g(image);
        z.PaintDrawables(g);
    }
    // Taken from the real width again, because rounding up to whole pixels made a unit slightly
    // wider than L / 4.
    const float px = static_cast<float>(width) / 12.5f;
    std::vector<int> lit;
    for (int x = 0; x < width; ++x)
        if (image.getPixelAt(x, 1).getBrightness() > 0.5f)
            lit.push_back(x);
    EXPECT_EQ(lit, (std::vector<int>{static_cast<int>(4.5f * px), static_cast<int>(9.5f * px)}));
}

} // namespace
