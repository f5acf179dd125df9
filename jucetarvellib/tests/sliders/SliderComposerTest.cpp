// The composition rules of a view with two features, and the bar view painted headless.
#include <gtest/gtest.h>

#include <limits>
#include <memory>
#include <tuple>

#include "FakeParameters.h"
#include "SliderTestSupport.h"
#include "core/binding/MidiAssignable.h"
#include "core/widgets/sliders/composed/SliderComposer.h"
#include "core/widgets/sliders/views/SoftBar.h"

namespace
{
using namespace SliderTest;

// Two test features recording what the composer asks them.
struct SliderComposerLog
{
    // Entries stand in call order, and tests compare the whole list, so an extra or missing call
    // fails as well.
    std::vector<std::string> calls;
};
// The composer creates the features itself, so they reach the log through this global. The hooks
// use it without a null check: it must be set before a composed slider is built and stay set while
// hooks can run.
SliderComposerLog* g_log = nullptr;

// By default it declines every decision: its sensitivity, drag value and anchor are the "no
// opinion" values. Tests change one field at a time to make it decide.
class WithFirst : public SliderFeature
{
public:
    void Paint(juce::Graphics&) { g_log->calls.push_back("paint first"); }
    // Refuses the right quarter of the 20-pixel slider, so a refusal can be told apart from a
    // point outside the bounds.
    bool HitTest(int x, int) { return x < 15; }
    bool HandleMouseEvent(int32_t kind, const juce::MouseEvent&, int32_t& id)
    {
        g_log->calls.push_back("mouse first " + std::to_string(kind));
        id = 7; // redirects, does not consume
        return false;
    }
    float GetSensitivity(const juce::MouseEvent&, int32_t) { return sensitivity; }
    DragValue ComputeDragValue(float, float, int32_t) { return {dragValue, false}; }
    juce::Point<int> GetPopupAnchor() const override { return anchor; }
    void OnParamValueChanged(int32_t id) { g_log->calls.push_back("changed first " + std::to_string(id)); }
    // Static, so the table of descriptors can be filled without a feature object.
    static void AddAttributeDescriptors(AttributeTable& t) { t.AddConstant("first", AttributeValue(1)); }

    float sensitivity = 1000.f;
    float dragValue = -1.f;
    juce::Point<int> anchor = SmartComponent::NoPopupAnchor;
};

// Has no hit test, value-change hook or descriptors of its own, so composing it also shows that a
// feature need not declare each hook.
class WithSecond : public SliderFeature
{
public:
    void Paint(juce::Graphics&) { g_log->calls.push_back("paint second"); }
    bool HandleMouseEvent(int32_t kind, const juce::MouseEvent&, int32_t& id)
    {
        // Logs the id it receives, which makes a redirect by the feature before it visible.
        g_log->calls.push_back("mouse second " + std::to_string(kind) + " id " + std::to_string(id));
        return consume;
    }
    float GetSensitivity(const juce::MouseEvent&, int32_t) { return 0.5f; }
    // Answers with half the base and the handled flag set, a result that plain anchor plus delta
    // would not give.
    DragValue ComputeDragValue(float base, float, int32_t) { return {base / 2.f, true}; }
    juce::Point<int> GetPopupAnchor() const override { return anchor; }

    bool consume = false;
    juce::Point<int> anchor = SmartComponent::NoPopupAnchor;
};

// Carries the name that the composed slider reports as its feature set.
struct TwoFeatures
{
    static constexpr std::string_view Name = "two";
};
using Composed = SliderComposer<SoftBar, TwoFeatures, WithFirst, WithSecond>;

class ComposerTest : public ::testing::Test
{
protected:
    // The log is installed before the slider is made, so a hook called during construction would
    // find it. The tests compare against full lists without clearing first, which means
    // construction must log nothing.
    ComposerTest()
    {
        g_log = &log;
        slider = std::make_unique<Composed>("bar", ISliderAttribute{}, &generator, std::vector<int32_t>{1});
        slider->setBounds(0, 0, 20, 100);
    }
    // Runs before the members are destroyed, so the slider dies with the pointer already null: its
    // destruction must not reach a logging hook.
    ~ComposerTest() override { g_log = nullptr; }

    SliderComposerLog log;
    FakeRegistry registry;
    FakeGenerator generator{registry};
    // Declared last and so destroyed first, while the generator and registry it was built on still
    // exist.
    std::unique_ptr<Composed> slider;
};

TEST_F(ComposerTest, PaintOrderAndHitTest)
{
    juce::Image image(juce::Image::ARGB, 20, 100, true);
    juce::Graphics g(image);
    slider->PaintDrawables(g);
    EXPECT_EQ(log.calls, (std::vector<std::string>{"paint first", "paint second"}));
    EXPECT_TRUE(slider->hitTest(10, 50));
    // x = 16 lies inside the 20-pixel width, so it is the first feature that turns the point down.
    EXPECT_FALSE(slider->hitTest(16, 50));
    EXPECT_EQ(slider->GetViewName(), "softbar");
    EXPECT_EQ(slider->GetFeatureSetName(), "two");
    const AttributeTable& table = slider->GetAttributeDescriptors();
    EXPECT_EQ(table.typeName, "softbar");
    // The single table has to merge several sources: "first" comes from a feature and "bipolar" is
    // an attribute of the bar view.
    EXPECT_NE(table.descriptors.find("type"), table.descriptors.end());
    EXPECT_NE(table.descriptors.find("first"), table.descriptors.end());
    EXPECT_NE(table.descriptors.find("bipolar"), table.descriptors.end());
}

TEST_F(ComposerTest, MouseEventsPassTheRedirectedIdUntilOneConsumes)
{
    const juce::MouseEvent e = MakeSyntheticMouseEvent({5.f, 5.f}, slider.get(), {}, {});
    int32_t id = 1;
    EXPECT_FALSE(slider->HandleMouseEvent(ISlider::Drag, e, id));
    // Drag is kind 2. The second feature sees id 7, not the caller's 1, because the id is passed
    // on by reference.
    EXPECT_EQ(log.calls, (std::vector<std::string>{"mouse first 2", "mouse second 2 id 7"}));
    // The redirect reaches the caller too, even though nobody consumed the event.
    EXPECT_EQ(id, 7);
    static_cast<WithSecond&>(*slider).consume = true;
    EXPECT_TRUE(slider->HandleMouseEvent(ISlider::Drag, e, id));
}

TEST_F(ComposerTest, FirstOpinionWinsAndLastAnchorWins)
{
    const juce::MouseEvent e = MakeSyntheticMouseEvent({5.f, 5.f}, slider.get(), {}, {});
    auto& first = static_cast<WithFirst&>(*slider);
    auto& second = static_cast<WithSecond&>(*slider);
    EXPECT_EQ(slider->GetSensitivity(e, 1), 0.5f); // the first declines with 1000
    first.sensitivity = -1000.f;
    // A large negative answer is an opinion: only the positive 1000 means declining, so the sign
    // must not be dropped in the comparison.
    EXPECT_EQ(slider->GetSensitivity(e, 1), -1000.f);

    // The first feature declines with -1, so the second one answers with 0.8 / 2 = 0.4 and its own
    // handled flag.
    const DragValue passed = slider->ComputeDragValue(0.8f, 0.1f, 1);
    EXPECT_EQ(passed.value, 0.4f);
    EXPECT_TRUE(passed.handled);
    first.dragValue = 0.3f;
    // Once the first feature gives a value, the second one's 0.4 no longer counts.
    EXPECT_EQ(slider->ComputeDragValue(0.8f, 0.1f, 1).value, 0.3f);

    EXPECT_EQ(slider->GetPopupAnchor(), SmartComponent::NoPopupAnchor);
    first.anchor = {3, 4};
    EXPECT_EQ(slider->GetPopupAnchor(), juce::Point<int>(3, 4));
    second.anchor = {5, 6};
    // Anchors go the other way round from sensitivity and drag values: with two given, the later
    // feature wins.
    EXPECT_EQ(slider->GetPopupAnchor(), juce::Point<int>(5, 6));
}

TEST_F(ComposerTest, ModelChangesReachTheFeaturesAfterTheView)
{
    registry.At(1).value = 0.4f;
    registry.Notify(1);
    EXPECT_FLOAT_EQ(slider->mLastShownValue, 0.4f);
    EXPECT_EQ(log.calls, (std::vector<std::string>{"changed first 1"}));
}

// The bar painted headless: probes inside and outside the value bar.
class BarPaint : public ::testing::Test
{
protected:
    // Runs the loading steps by hand in place of the creator. The slider attributes are read first
    // because the constructor takes them, and the view's own attributes are loaded before the
    // final update. The XML fixture ends with this call while the bar lives on.
    std::unique_ptr<SliderComposer<SoftBar, NoFeature, WithNoFeature>> Make(const std::string& element, int w, int h)
    {
        XmlFixture xml(element);
        ISliderAttribute a;
        ReadSliderAttributes(*xml.node, xml.context, "bar", a);
        auto bar = std::make_unique<SliderComposer<SoftBar, NoFeature, WithNoFeature>>("bar", a, &generator,
                                                                                       std::vector<int32_t>{1});
        bar->setBounds(0, 0, w, h);
        bar->TDrawable::InitFromXML(*xml.node, xml.context.GetNodeStyle(xml.node), xml.context, "", false);
        bar->LoadViewAttributes(*xml.node, xml.context);
        MidiAssignable::Init(*bar, nullptr, bar.get());
        bar->UpdateAfterChildrenLoading();
        return bar;
    }
    // The image starts fully transparent, so alpha 0 at a probe means nothing was painted there.
    juce::Image Paint(ISlider& slider)
    {
        juce::Image image(juce::Image::ARGB, slider.getWidth(), slider.getHeight(), true);
        juce::Graphics g(image);
        slider.PaintDrawables(g);
        return image;
    }

    FakeRegistry registry;
    FakeGenerator generator{registry};
};

TEST_F(BarPaint, MarginBipolarAndReversedBarsWithPixelProbes)
{
    registry.At(1).value = 0.75f;
    auto bipolar = Make(R"(<softbar horizontal="true" bipolar="true" margin-width="10" bg-color="0xff000000"
                                    fg-color="0xffff0000"/>)",
                        100, 20);
    // The margin of 10 is shared by both sides: the bar starts at x 5 and is 100 - 10 = 90 wide.
    ExpectRect(bipolar->GetGeometry().Bar(), {5.f, 0.f, 90.f, 20.f});
    const juce::Image image = Paint(*bipolar);
    // The bar's centre is 5 + 45 = 50 and the value 0.75 lies at 5 + 67.5 = 72.5, so the red part
    // runs from 50 to 72.5 and covers x 60.
    EXPECT_EQ(image.getPixelAt(60, 10).getARGB(), 0xffff0000u); // from the centre towards 0.75
    EXPECT_EQ(image.getPixelAt(40, 10).getARGB(), 0xff000000u); // the other half: background
    EXPECT_EQ(image.getPixelAt(2, 10).getAlpha(), 0);           // inside the margin

    registry.At(1).value = 0.3f;
    // The inner width of 60 is centred in 100 pixels, so the bar spans x 20 to 80. Drawing in
    // reverse fills from the value to the far end, here 38 to 80.
    auto reversed = Make(R"(<softbar horizontal="true" inner-width="60" reverse-bar-drawing="true"
                                     fg-color="0xff00ff00"/>)",
                         100, 20);
    const juce::Image second = Paint(*reversed);
    EXPECT_EQ(second.getPixelAt(20 + 20, 10).getARGB(), 0xff00ff00u); // 0.3 of 60 starts at x 38
    // x 35 is inside the bar but before the value. No background colour is given, so it stays
    // transparent.
    EXPECT_EQ(second.getPixelAt(20 + 15, 10).getAlpha(), 0);
    EXPECT_EQ(second.getPixelAt(85, 10).getAlpha(), 0); // outside the 60-pixel bar
}

TEST_F(BarPaint, LoadErrorsNameTheSlider)
{
    // The two attributes are two ways to set the same width, so giving both is refused instead of
    // letting one win.
    EXPECT_EQ(SliderErrorOf([&] { Make(R"(<softbar inner-width="10" margin-width="2"/>)", 100, 20); }),
              "Can't have both margin-width and inner-width for slider bar");
    EXPECT_EQ(SliderErrorOf([&] { Make(R"(<softbar bar-drop-shadow-position="sides"/>)", 100, 20); }),
              "bar: unknown shadow position : 'sides'");
}

} // namespace

namespace
{
// Goes through the real creator, which has to do parsing, construction, binding and the first
// refresh in one call.
TEST(ComposerCreate, BuildsBindsAndShowsTheFirstParameter)
{
    FakeRegistry registry;
    FakeGenerator generator{registry};
    registry.At(3).value = 0.25f;
    XmlFixture xml(R"(<softbar param="3" horizontal="true" bipolar="true"/>)");
    // The creator takes the controller source from the context, so it has to be set before Create
    // is called.
    xml.context.parameterControllerGenerator = &generator;
    auto slider = SliderComposer<SoftBar, NoFeature, WithNoFeature>::Create(*xml.node, "fader", nullptr, xml.context);
    ASSERT_NE(slider, nullptr);
    EXPECT_EQ(slider->GetActiveParamId(), 3);
    EXPECT_TRUE(slider->IsHorizontal());
    EXPECT_TRUE(slider->mBipolar);
    // Nobody sent a notification: creation itself must fetch the model's value.
    EXPECT_FLOAT_EQ(slider->mLastShownValue, 0.25f);

    XmlFixture bad(R"(<softbar param="3" drag-release-pos="left"/>)");
    bad.context.parameterControllerGenerator = &generator;
    // The message starts with the name passed to Create, which is how an author finds the faulty
    // element.
    EXPECT_EQ(SliderErrorOf([&] {
                  SliderComposer<SoftBar, NoFeature, WithNoFeature>::Create(*bad.node, "fader", nullptr, bad.context);
              }),
              "fader: unknown drag-release-pos : 'left'");
}
} // namespace

namespace
{
using namespace SliderTest;

// A bar whose feature gate the test sets, and whose own handlers it records.
class GatedBar : public SoftBar
{
public:
    using SoftBar::SoftBar;
    // Tells the composer whether mouse events go to the features before the view.
    bool FeaturesTakeMouse() const override { return gate; }
    // Logs and never consumes, so an event that reaches the view is reported as unhandled.
    bool HandleMouseEvent(int32_t kind, const juce::MouseEvent&, int32_t&) override
    {
        calls.push_back("view mouse " + std::to_string(kind));
        return false;
    }
    bool hitTest(int, int) override { return viewHit; }
    bool gate = true;
    bool viewHit = true;
    std::vector<std::string> calls;
};

// A tracer with every hook, its answers set by the test; it writes into its view's log.
template <int N>
class WithTracer : public SliderFeature
{
public:
    // The cast holds only when GatedBar is the composer's view. Writing into the view's list keeps
    // view and feature calls in one sequence.
    std::vector<std::string>& Calls() { return static_cast<GatedBar*>(GetSlider())->calls; }
    bool HitTest(int, int)
    {
        Calls().push_back("hit " + std::to_string(N));
        return hit;
    }
    void Paint(juce::Graphics&) { Calls().push_back("paint " + std::to_string(N)); }
    bool HandleMouseEvent(int32_t kind, const juce::MouseEvent&, int32_t&)
    {
        Calls().push_back("mouse " + std::to_string(N) + " " + std::to_string(kind));
        return consume;
    }
    bool HandleMouseWheel(const juce::MouseEvent&, const juce::MouseWheelDetails&, int32_t&)
    {
        Calls().push_back("wheel " + std::to_string(N));
        return consume;
    }
    float GetSensitivity(const juce::MouseEvent&, int32_t) { return sensitivity; }
    DragValue ComputeDragValue(float, float, int32_t) { return drag; }
    juce::Point<int> GetPopupAnchor() const override { return anchor; }
    // Appends lines and leaves their flags untouched, so a flag seen by a test was set by the
    // composer.
    void FillTooltip(std::vector<ParamTooltipInfo>& lines)
    {
        for (const int32_t id : tooltipIds)
        {
            ParamTooltipInfo line;
            line.paramId = id;
            line.title = "line " + std::to_string(N);
            lines.push_back(line);
        }
    }

    // The defaults accept hits, consume nothing and decline every decision, so a test changes just
    // the answer it is about.
    bool hit = true;
    bool consume = false;
    float sensitivity = 1000.f;
    DragValue drag{-1.f, false};
    juce::Point<int> anchor = SmartComponent::NoPopupAnchor;
    std::vector<int32_t> tooltipIds;
};

struct Traced
{
    static constexpr std::string_view Name = "traced";
};
using TracedSlider = SliderComposer<GatedBar, Traced, WithTracer<1>, WithTracer<2>>;
using SingleTraced = SliderComposer<GatedBar, Traced, WithTracer<1>>;

// Holds one slider with two tracers and one with a single tracer, so the chain of features is also
// tried at length one.
class Composition : public ::testing::Test
{
protected:
    Composition()
    {
        slider->setBounds(0, 0, 20, 100);
        single->setBounds(0, 0, 20, 100);
    }
    // The number in the template makes the two tracers different base types, so this conversion is
    // unambiguous.
    WithTracer<1>& First() { return *slider; }
    WithTracer<2>& Second() { return *slider; }
    juce::MouseEvent Event() { return MakeSyntheticMouseEvent({5.f, 5.f}, slider.get(), {}, {}); }

    FakeRegistry registry;
    FakeGenerator generator{registry};
    std::unique_ptr<TracedSlider> slider =
        std::make_unique<TracedSlider>("traced", ISliderAttribute{}, &generator, std::vector<int32_t>{1});
    std::unique_ptr<SingleTraced> single =
        std::make_unique<SingleTraced>("single", ISliderAttribute{}, &generator, std::vector<int32_t>{1});
};

TEST_F(Composition, NaNAndSentinelsHandTheDecisionOn)
{
    // NaN compares unequal to everything, itself included, so a check against the sentinel alone
    // would take it for an answer.
    const float nan = std::numeric_limits<float>::quiet_NaN();
    const juce::MouseEvent e = Event();
    // Sensitivity: NaN and 1000 decline; any other answer, negative ones too, wins unchanged.
    const std::tuple<float, float, float> sensitivities[] = {
        {nan, 0.5f, 0.5f},        {1000.f, nan, 1000.f},  {nan, nan, 1000.f},
        {-1000.f, 0.5f, -1000.f}, {-0.25f, 0.5f, -0.25f}, {0.f, 0.5f, 0.f},
    };
    // With both declining, the caller gets 1000 back, never NaN. In the last row 0 wins over 0.5:
    // zero is an answer, not an unset value.
    for (const auto& [first, second, expected] : sensitivities)
    {
        First().sensitivity = first;
        Second().sensitivity = second;
        EXPECT_EQ(slider->GetSensitivity(e, 1), expected) << first << " " << second;
    }
    // Drag values: -1 and NaN decline; the first other value wins with its flag; else anchor + delta.
    const std::tuple<float, float, DragValue> drags[] = {
        {nan, 0.3f, {0.3f, true}}, {-1.f, nan, {0.9f, false}},   {nan, nan, {0.9f, false}},
        {0.f, 0.3f, {0.f, true}},  {-0.5f, 0.3f, {-0.5f, true}},
    };
    // When both decline, the result is 0.8 + 0.1 = 0.9. Both features set the handled flag, yet
    // false is expected, so a declined value must not pass on its flag. -0.5 comes through without
    // being clamped.
    for (const auto& [first, second, expected] : drags)
    {
        First().drag = {first, true};
        Second().drag = {second, true};
        const DragValue d = slider->ComputeDragValue(0.8f, 0.1f, 1);
        EXPECT_FLOAT_EQ(d.value, expected.value) << first << " " << second;
        EXPECT_EQ(d.handled, expected.handled) << first << " " << second;
    }
    // One feature that declines leads to the same fallback: 0.4 plus a delta of 0.
    EXPECT_FLOAT_EQ(single->ComputeDragValue(0.4f, 0.f, 1).value, 0.4f);
}

TEST_F(Composition, HitTestIsAndOfAllUnlessAlphaHitTestIsOff)
{
    slider->viewHit = false;
    EXPECT_FALSE(slider->hitTest(1, 1));
    EXPECT_EQ(slider->calls, (std::vector<std::string>{"hit 1", "hit 2"})); // asked although already false
    slider->viewHit = true;
    Second().hit = false;
    // View and first tracer accept the point, so one refusal is enough to veto it.
    EXPECT_FALSE(slider->hitTest(1, 1));
    Second().hit = true;
    EXPECT_TRUE(slider->hitTest(1, 1));

    slider->calls.clear();
    slider->viewHit = false;
    // Sets the switch through the descriptor's setter, the same table that names the attribute in
    // XML.
    slider->GetAttributeDescriptors().descriptors.at("alpha-hit-test").setter(*slider, AttributeValue(false));
    EXPECT_TRUE(slider->hitTest(1, 1));
    // With the switch off the answer is true without asking anyone, even though the view would
    // refuse here.
    EXPECT_TRUE(slider->calls.empty());
}

TEST_F(Composition, MouseEventsFirstConsumerWinsAndTheViewGatesFeatures)
{
    const juce::MouseEvent e = Event();
    int32_t id = 1;
    EXPECT_FALSE(slider->HandleMouseEvent(ISlider::ButtonDown, e, id));
    // The view's own handler comes last, after both features have let the event through.
    EXPECT_EQ(slider->calls, (std::vector<std::string>{"mouse 1 0", "mouse 2 0", "view mouse 0"}));

    slider->calls.clear();
    First().consume = true;
    EXPECT_TRUE(slider->HandleMouseEvent(ISlider::ButtonDown, e, id));
    // The consumer ends the chain: neither the second feature nor the view hears of the event.
    EXPECT_EQ(slider->calls, (std::vector<std::string>{"mouse 1 0"}));

    // Closed gate: only the view's own handler; the wheel still asks the features.
    slider->calls.clear();
    slider->gate = false;
    EXPECT_FALSE(slider->HandleMouseEvent(ISlider::Move, e, id));
    EXPECT_EQ(slider->calls, (std::vector<std::string>{"view mouse 6"}));
    slider->calls.clear();
    First().consume = false;
    EXPECT_FALSE(slider->HandleMouseWheel(e, {}, id));
    EXPECT_EQ(slider->calls, (std::vector<std::string>{"wheel 1", "wheel 2"}));
    Second().consume = true;
    // The second tracer consumes after the first has declined, so the result has to be true
    // wherever in the chain the consumer stands.
    EXPECT_TRUE(slider->HandleMouseWheel(e, {}, id));
}

TEST_F(Composition, PaintSkipsOnlyTheViewWhileTheSwitchHidesIt)
{
    juce::Image image(juce::Image::ARGB, 20, 100, true);
    juce::Graphics g(image);
    // Mode 1 hides the drawing of the view alone; the features must still paint, and in their
    // order.
    slider->mViewPaintMode = 1;
    slider->PaintDrawables(g);
    EXPECT_EQ(slider->calls, (std::vector<std::string>{"paint 1", "paint 2"}));
}

TEST_F(Composition, LastAnchorWinsElseThePopupPosition)
{
    EXPECT_EQ(slider->GetPopupAnchor(), SmartComponent::NoPopupAnchor);
    XmlFixture xml(R"(<softbar x="0" y="0" w="20" h="100" popup-position="12,34"/>)");
    slider->GetSmartComponentAttribute(*xml.node, xml.context);
    // With no feature giving an anchor, the position from the XML is used.
    EXPECT_EQ(slider->GetPopupAnchor(), juce::Point<int>(12, 34));

    First().anchor = {2147483647, 10}; // one coordinate given is an anchor
    EXPECT_EQ(slider->GetPopupAnchor(), juce::Point<int>(2147483647, 10));
    Second().anchor = {5, 6};
    EXPECT_EQ(slider->GetPopupAnchor(), juce::Point<int>(5, 6));
    First().anchor = {7, 8}; // the later mixin still wins
    EXPECT_EQ(slider->GetPopupAnchor(), juce::Point<int>(5, 6));
}

TEST_F(Composition, TooltipFlagsOnlyTheFirstLineOfTheHoveredParameter)
{
    // Parameter 7 gets a line from both tracers, so the duplicate can show whether more than one
    // line is flagged.
    First().tooltipIds = {7, 8};
    Second().tooltipIds = {7};
    // Collects title and flag of the tracer lines into a fresh vector on each call, so the
    // expected lists hold whatever line the view adds.
    const auto flags = [&] {
        std::vector<ParamTooltipInfo> lines;
        slider->FillTooltip(lines);
        std::vector<std::pair<std::string, int32_t>> out;
        for (const auto& line : lines)
            if (line.title.starts_with("line")) // not the view's own line
                out.emplace_back(line.title, line.flags);
        return out;
    };
    using Lines = std::vector<std::pair<std::string, int32_t>>;
    // No hovered parameter has been set yet, so no line is flagged.
    EXPECT_EQ(flags(), (Lines{{"line 1", 0}, {"line 1", 0}, {"line 2", 0}}));
    slider->mMouseParamId = 7;
    // Both first and third line belong to parameter 7, but the flag goes to the first match only.
    // Moving to 8 must also take it off that line, as the lists are built anew.
    EXPECT_EQ(flags(), (Lines{{"line 1", 1}, {"line 1", 0}, {"line 2", 0}}));
    slider->mMouseParamId = 8;
    EXPECT_EQ(flags(), (Lines{{"line 1", 0}, {"line 1", 1}, {"line 2", 0}}));
}

} // namespace
