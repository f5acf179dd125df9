// The framework's composed feature sets driven as a user drives them: real mouse events through
// the composed slider, so that the order in which the mixins meet decides the outcome. One
// table or typed suite per family; the views that change an outcome are tried where they do.
#include <gtest/gtest.h>

#include <array>
#include <cstring>

#include "ImageFixtures.h"
#include "core/binding/IParameterData.h"
#include "FeatureTestSupport.h"
#include "core/graphics/TarvelImageManager.h"
#include "core/widgets/sliders/composed/SliderFeatureSets.h"
#include "core/widgets/sliders/composed/Sliders.h"
#include "core/widgets/sliders/views/ImageSlider.h"
#include "core/widgets/sliders/views/SoftBar.h"
#include "core/widgets/sliders/views/SoftKnob.h"
#include "core/widgets/sliders/views/TextSlider.h"

namespace
{
using namespace SliderTest;

class ComposedSets : public FeatureFixture
{
protected:
    void TearDown() override { juce::ModifierKeys::currentModifiers = juce::ModifierKeys(); }

    template <class View, class S>
    std::unique_ptr<ComposerOf<View, S>> Build(const std::string& element, int w = 20, int h = 100)
    {
        XmlFixture xml(element);
        xml.context.parameterControllerGenerator = &regions;
        auto slider = ComposerOf<View, S>::Create(*xml.node, "comp", nullptr, xml.context);
        slider->setBounds(0, 0, w, h);
        return slider;
    }
    // The error of building a node of a "type" through the framework's factory.
    std::string FactoryError(const std::string& element)
    {
        XmlFixture xml(element);
        xml.context.parameterControllerGenerator = &regions;
        return SliderErrorOf(
            [&] { std::unique_ptr<ISlider>(CreateSliderComposer(*xml.node, "comp", nullptr, xml.context)); });
    }

    // A gesture on a vertical slider: press at y, drags to further y, release where it ends.
    struct Gesture
    {
        juce::Component& c;
        juce::ModifierKeys mods;
        float x = 10.f;
        float down = 50.f;
        float at = 50.f;
        juce::MouseEvent Make(float y, bool dragged) const
        {
            return juce::MouseEvent(juce::Desktop::getInstance().getMainMouseSource(), {x, y}, mods, 0.f, 0.f, 0.f, 0.f,
                                    0.f, &c, &c, juce::Time(0), {x, down}, juce::Time(0), 1, dragged);
        }
        Gesture& Press(float y)
        {
            down = at = y;
            c.mouseDown(Make(y, false));
            return *this;
        }
        // Moves by pixels: positive is down, which lowers a vertical slider (0.004 per pixel).
        Gesture& By(float pixels)
        {
            at += pixels;
            c.mouseDrag(Make(at, true));
            return *this;
        }
        Gesture& Release()
        {
            c.mouseUp(Make(at, at != down));
            return *this;
        }
    };
    Gesture On(juce::Component& c, juce::ModifierKeys mods = {}) { return Gesture{c, mods}; }
    // One wheel step (positive is up); each step carries its own time, as real ones do.
    void Wheel(juce::Component& c, float dy)
    {
        const juce::Time time(++m_wheelTime);
        c.mouseWheelMove(juce::MouseEvent(juce::Desktop::getInstance().getMainMouseSource(), {10.f, 50.f}, {}, 0.f, 0.f,
                                          0.f, 0.f, 0.f, &c, &c, time, {10.f, 50.f}, time, 1, false),
                         juce::MouseWheelDetails{0.f, dy, false, false, false});
    }
    static juce::ModifierKeys Mods(int flags) { return juce::ModifierKeys(flags); }

    std::pair<float, float> Region() const { return regions.Read(); }

    RegionGenerator regions{registry};

private:
    juce::int64 m_wheelTime = 1000;
};

// ---- switch sets ----

template <class S>
class SwitchSets : public ComposedSets
{
protected:
    // Main 1, switch 9; one magnet at 0.5 keeps the ends linear in the magnetic sets.
    auto Make(const std::string& attributes = {})
    {
        return this->template Build<ISlider, S>(R"(<slider param="1" fader-size="10" jump-to-mouse="false" )" +
                                                attributes +
                                                R"(><multiple_params param="9" title="Switch"/>
            <magnet-values norm-values="0.5"/></slider>)");
    }
};
using SwitchSetTypes = ::testing::Types<Switch, MagneticSwitch, MagneticFaderSwitch>;
TYPED_TEST_SUITE(SwitchSets, SwitchSetTypes);

TYPED_TEST(SwitchSets, PushPastTheMinimumEngagesAndPullingBackLeaves)
{
    this->registry.At(1).value = 0.3f;
    auto slider = this->Make();
    auto g = this->On(*slider);
    g.Press(10.f).By(75.f); // 0.3 down to 0
    EXPECT_FLOAT_EQ(this->registry.At(1).value, 0.f);
    g.By(30.f); // 0.12 past the end: not yet
    EXPECT_EQ(this->registry.At(9).value, 0.f);
    EXPECT_EQ(slider->mViewPaintMode, 0);
    g.By(10.f); // 0.16 counted from the last change of the value
    EXPECT_EQ(this->registry.At(9).value, 1.f);
    EXPECT_EQ(slider->mViewPaintMode, 1);
    g.By(20.f); // pushing on while on moves nothing
    EXPECT_EQ(this->registry.At(1).value, 0.f);
    g.By(-30.f); // back by 0.04 from where it engaged: still on
    EXPECT_EQ(this->registry.At(9).value, 1.f);
    g.By(-30.f); // back by 0.16: off, the value only moves from the next event on
    EXPECT_EQ(this->registry.At(9).value, 0.f);
    EXPECT_EQ(slider->mViewPaintMode, 0);
    EXPECT_EQ(this->registry.At(1).value, 0.f);
    g.By(-25.f);
    EXPECT_NEAR(this->registry.At(1).value, 0.1f, 1e-5);
    g.Release();
    EXPECT_EQ(this->registry.gestures.back(), "end 1");
}

TYPED_TEST(SwitchSets, OnStateMaximumEndClicksAndNotifications)
{
    struct Case
    {
        const char* attributes;
        float start;
        float push;       // pixels past the end that engage
        float onWritten;  // switch value written on engaging
        float offWritten; // and on leaving
        float endValue;   // where a notification at the on value puts the main value
    };
    const Case cases[] = {
        {"", 0.f, 40.f, 1.f, 0.f, 0.f},
        {R"(switch-on-state="0.5")", 0.f, 40.f, 0.5f, 1.f, 0.f},
        {R"(switch-on-max="true")", 1.f, -40.f, 1.f, 0.f, 1.f},
        {R"(switch-sensitivity="0")", 0.f, 1.f, 1.f, 0.f, 0.f},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.attributes);
        this->registry.At(1).value = c.start;
        this->registry.At(9).value = 0.f;
        auto slider = this->Make(c.attributes);
        auto g = this->On(*slider);
        g.Press(50.f).By(c.push);
        EXPECT_EQ(this->registry.At(9).value, c.onWritten);
        EXPECT_EQ(slider->mViewPaintMode, 1);
        g.By(-c.push);
        EXPECT_EQ(this->registry.At(9).value, c.offWritten);
        EXPECT_EQ(slider->mViewPaintMode, 0);
        EXPECT_EQ(this->registry.At(1).value, c.start);
        g.Release();

        // A click without movement while on writes the off value and shows the view again, at
        // either end (at a maximum end the end value would read as on).
        g.Press(50.f).By(c.push).Release();
        this->On(*slider).Press(50.f).Release();
        EXPECT_EQ(this->registry.At(9).value, c.offWritten);
        EXPECT_EQ(slider->mViewPaintMode, 0);

        // The switch turned on from elsewhere moves the main value to the switch's end.
        this->registry.At(1).value = 0.4f;
        this->Set(9, c.onWritten);
        EXPECT_EQ(this->registry.At(1).value, c.endValue);
        EXPECT_EQ(slider->mViewPaintMode, 1);
        this->Set(9, c.offWritten);
        EXPECT_EQ(slider->mViewPaintMode, 0);
    }
}

TYPED_TEST(SwitchSets, DoubleClickLeavesTheSwitchThenTheSliderResets)
{
    this->registry.At(1).value = 0.f;
    this->registry.At(1).defaultValue = 0.5f;
    auto slider = this->Make();
    this->On(*slider).Press(50.f).By(50.f).Release();
    ASSERT_EQ(this->registry.At(9).value, 1.f);
    slider->mouseDoubleClick(this->Event(*slider));
    EXPECT_EQ(this->registry.At(9).value, 0.f);
    EXPECT_EQ(this->registry.At(1).value, 0.5f);
}

TYPED_TEST(SwitchSets, TooltipShowsEachTextInItsOwnState)
{
    this->registry.At(1).value = 0.f;
    this->registry.At(9).name = "Mute";
    auto both = this->Make(R"(tooltip-on="On" tooltip-off="Off")");
    auto onOnly = this->Make(R"(tooltip-on="On")");
    const auto lines = [](ISlider& s) {
        std::vector<DeclarativeUI::ParamTooltipInfo> out;
        s.FillTooltip(out);
        return out;
    };
    // The switch line stands in for the view's line of the main parameter.
    ASSERT_EQ(lines(*both).size(), 1u);
    EXPECT_EQ(lines(*both)[0].text, "Off");
    EXPECT_EQ(lines(*both)[0].paramId, 9);
    ASSERT_EQ(lines(*onOnly).size(), 1u);
    EXPECT_EQ(lines(*onOnly)[0].paramId, 1);
    this->Set(9, 1.f);
    EXPECT_EQ(lines(*both)[0].text, "On");
    EXPECT_EQ(lines(*both)[0].title, "Mute");
    EXPECT_EQ(lines(*onOnly)[0].text, "On");

    // The switch line takes the place of the last line only.
    std::vector<DeclarativeUI::ParamTooltipInfo> two{{}, {}};
    two[0].text = "kept";
    static_cast<WithSwitch&>(*both).FillTooltip(two);
    ASSERT_EQ(two.size(), 2u);
    EXPECT_EQ(two[0].text, "kept");
    EXPECT_EQ(two[1].text, "On");
}

TYPED_TEST(SwitchSets, ATakenGestureOnTheSwitchItselfIsAPlainDrag)
{
    this->registry.At(9).value = 0.5f;
    auto slider = this->Make();
    int32_t id = 9;
    EXPECT_FALSE(slider->HandleMouseEvent(ISlider::Drag, this->Event(*slider), id));
    EXPECT_FLOAT_EQ(slider->ComputeDragValue(0.5f, 0.1f, 9).value, 0.6f);
}

TEST_F(ComposedSets, MagneticSwitchPushesAreJudgedOnTheZonesAnswer)
{
    // Value 0 held by a magnet at 0: a move up that stays in the magnet's dead zone leaves the
    // candidate at the end, so it counts as a push there; without magnets the value moves.
    const std::string node = R"(<slider param="1" switch-sensitivity="0.05">
        <multiple_params param="9" title="Switch"/><zone val="0" size="0.2"/><zone val-to="1"/></slider>)";
    registry.At(1).value = 0.f;
    auto magnetic = Build<ISlider, MagneticSwitch>(node);
    On(*magnetic).Press(50.f).By(-20.f).Release();
    EXPECT_EQ(registry.At(1).value, 0.f);
    EXPECT_EQ(registry.At(9).value, 1.f);

    Set(9, 0.f);
    registry.At(1).value = 0.f;
    auto plain = Build<ISlider, Switch>(node);
    On(*plain).Press(50.f).By(-20.f).Release();
    EXPECT_NEAR(registry.At(1).value, 0.08f, 1e-5);
    EXPECT_EQ(registry.At(9).value, 0.f);
}

TEST_F(ComposedSets, WheelStepsReachTheSwitchOnlyWhenTheMagnetsDeclineThem)
{
    const std::string node = R"(<slider param="1" use-wheel="true"><multiple_params param="9" title="Switch"/>
        <magnet-values norm-values="0.5"/></slider>)";
    const auto steps = [&](ISlider& slider) {
        slider.mouseEnter(Event(slider));
        Wheel(slider, -0.25f);
        Wheel(slider, -0.25f);
    };
    // Without magnets a step down at the minimum engages the switch.
    registry.At(1).value = 0.f;
    auto plain = Build<ISlider, Switch>(node);
    steps(*plain);
    EXPECT_EQ(registry.At(9).value, 1.f);
    EXPECT_EQ(plain->mViewPaintMode, 1);

    // At the end of a range zone the magnets take the step (and hold the value): no switch.
    Set(9, 0.f);
    registry.At(1).value = 0.f;
    auto magnetic = Build<ISlider, MagneticSwitch>(node);
    steps(*magnetic);
    EXPECT_EQ(registry.At(9).value, 0.f);
    EXPECT_EQ(registry.At(1).value, 0.f);
    // Inside a range zone they decline: the slider's own wheel drag moves the value.
    Set(1, 0.3f);
    steps(*magnetic);
    EXPECT_NEAR(registry.At(1).value, 0.26f, 1e-5);
    EXPECT_EQ(registry.At(9).value, 0.f);
}

// ---- discretised and mapped-sensitivity sets ----

TEST_F(ComposedSets, DiscretisedDragsLandOnTheGrid)
{
    struct Case
    {
        const char* steps;
        float from, to; // mapped range of parameter 1
        float base, delta, expected;
    };
    const Case cases[] = {
        {"5", 0.f, 1.f, 0.1f, 0.2f, 0.25f},
        {"5", 0.f, 1.f, 0.3f, 0.f, 0.3f},    // no movement keeps the anchor, on the grid or not
        {"1", 0.f, 1.f, 0.3f, 0.12f, 0.42f}, // below 2 steps: a plain drag
        {"", 0.f, 1.f, 0.3f, 0.12f, 0.42f},
        // 1..10 in 4 steps: the grid counts from mapped 0, so 1, 3, 6, 9 and never 10.
        {"4", 1.f, 10.f, 0.f, 0.05f, 0.f},
        {"4", 1.f, 10.f, 0.f, 0.2f, 2.f / 9.f},
        {"4", 1.f, 10.f, 0.f, 0.5f, 5.f / 9.f},
        {"4", 1.f, 10.f, 0.f, 1.f, 8.f / 9.f},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(std::string(c.steps) + " " + std::to_string(c.base + c.delta));
        registry.At(1).mapping.min = c.from;
        registry.At(1).mapping.max = c.to;
        const std::string steps = *c.steps ? std::string(" steps=\"") + c.steps + "\"" : std::string();
        auto plain = Build<ISlider, Discretized>("<slider param=\"1\"" + steps + "/>");
        EXPECT_NEAR(plain->ComputeDragValue(c.base, c.delta, 1).value, c.expected, 1e-5);
        // The same grid after the mapped sensitivity and after the modulation display.
        auto mapped = Build<ISlider, DiscretizedMappedSensitivity>("<slider param=\"1\"" + steps + "/>");
        EXPECT_NEAR(mapped->ComputeDragValue(c.base, c.delta, 1).value, c.expected, 1e-5);
        auto modulated = Build<ISlider, ModulationDiscretized>(
            "<slider param=\"1\"" + steps + R"(><multiple_params param="7" title="mod-amount"/></slider>)");
        EXPECT_NEAR(modulated->ComputeDragValue(c.base, c.delta, 1).value, c.expected, 1e-5);
    }
}

TEST_F(ComposedSets, StepsSlotAndModifierMasks)
{
    auto slider = Build<ISlider, Discretized>(R"(<slider param="1" steps="5"/>)");
    CallSlot<void(int)>(*slider, "SetNbDiscretizationSteps", 8);
    EXPECT_NEAR(slider->ComputeDragValue(0.f, 0.2f, 1).value, 1.f / 7.f, 1e-5);
    CallSlot<void(int)>(*slider, "SetNbDiscretizationSteps", 0);
    EXPECT_FLOAT_EQ(slider->ComputeDragValue(0.f, 0.2f, 1).value, 0.2f);

    const int shift = juce::ModifierKeys::shiftModifier, alt = juce::ModifierKeys::altModifier;
    struct Case
    {
        const char* mask;
        int held;
        bool snaps;
    };
    const Case cases[] = {
        {"shift", 0, false},     {"shift", shift, true},     {"shift+alt", alt, true},
        {"shift+alt", 0, false}, {"shift+alt+any", 0, true}, {"ctrl", shift, false},
    };
    for (const Case& c : cases)
    {
        auto masked = Build<ISlider, Discretized>(
            std::string(R"(<slider param="1" steps="5" apply-discretization-only-on=")") + c.mask + "\"/>");
        juce::ModifierKeys::currentModifiers = Mods(c.held);
        EXPECT_FLOAT_EQ(masked->ComputeDragValue(0.f, 0.2f, 1).value, c.snaps ? 0.25f : 0.2f)
            << c.mask << " " << c.held;
    }
}

TEST_F(ComposedSets, MagnetZonesAndStepsMeetInSetOrder)
{
    // Steps come before the magnets in the four-mixin set: with ctrl they decide, without it
    // the zones do.
    registry.At(1).value = 0.4f;
    auto four = Build<ISlider, MagneticModulationHighlightDiscretized>(
        R"(<slider param="1" steps="4" apply-discretization-only-on="ctrl">
        <multiple_params param="7" title="mod-amount"/><multiple_params param="5" title="highlighted-region"/>
        <magnet-values norm-values="0.5"/></slider>)");
    EXPECT_FLOAT_EQ(four->ComputeDragValue(0.4f, 0.15f, 1).value, 0.5f); // held by the magnet
    juce::ModifierKeys::currentModifiers = Mods(juce::ModifierKeys::ctrlModifier);
    EXPECT_NEAR(four->ComputeDragValue(0.4f, 0.15f, 1).value, 2.f / 3.f, 1e-5);
    juce::ModifierKeys::currentModifiers = {};

    // Magnets come first in the magnetic discretised set: the displayed parameter follows the
    // zones; another parameter of the slider gets the grid.
    auto magnetic = Build<ISlider, MagneticDiscretized>(
        R"(<slider param="1" steps="5"><multiple_params param="2" title="other"/><magnet-values norm-values="0.5"/></slider>)");
    EXPECT_FLOAT_EQ(magnetic->ComputeDragValue(0.4f, 0.15f, 1).value, 0.5f);
    EXPECT_FLOAT_EQ(magnetic->ComputeDragValue(0.4f, 0.23f, 1).value, 0.53f);
    EXPECT_FLOAT_EQ(magnetic->ComputeDragValue(0.4f, 0.23f, 2).value, 0.75f);
}

TEST_F(ComposedSets, MappedSensitivityFollowsTheValueAndCtrlDividesBySixteen)
{
    for (const char* fine : {"true", "false"})
    {
        SCOPED_TRACE(fine);
        auto slider = Build<ISlider, DiscretizedMappedSensitivity>(
            std::string(R"(<slider param="1" min-sensitivity="0.001" max-sensitivity="0.01" fine-tune=")") + fine +
            "\"/>");
        const auto ctrl = Mods(juce::ModifierKeys::ctrlModifier);
        registry.At(1).value = 0.f;
        const float bottom = slider->GetEffectiveSensitivity(Event(*slider), 1);
        registry.At(1).value = 1.f;
        const float top = slider->GetEffectiveSensitivity(Event(*slider), 1);
        EXPECT_FLOAT_EQ(top, 10.f * bottom);
        EXPECT_FLOAT_EQ(slider->GetEffectiveSensitivity(Event(*slider, ctrl), 1), top / 16.f);
    }
}

// ---- mouse-notifying, random and sum sets ----

TEST_F(ComposedSets, MouseUpCopiesOnceAtReleaseAndDoubleClickCopiesTheDefault)
{
    registry.At(1).value = 0.2f;
    registry.At(1).defaultValue = 0.6f;
    registry.At(2).value = 0.1f;
    auto slider = Build<ISlider, MouseUpNotifier>(
        R"(<slider param="1" automatic-reset-ms="100"><multiple_params param="2" title="secondary"/></slider>)");
    auto g = On(*slider);
    g.Press(50.f).By(-50.f).By(-75.f); // 0.2 up to 0.7
    EXPECT_NEAR(registry.At(1).value, 0.7f, 1e-5);
    EXPECT_EQ(registry.At(2).value, 0.1f);
    const int before = registry.writes;
    g.Release();
    EXPECT_EQ(registry.writes, before + 1);
    EXPECT_NEAR(registry.At(2).value, 0.7f, 1e-5);
    EXPECT_FALSE(slider->GetResetTimer().isTimerRunning());
    EXPECT_EQ(registry.gestures.back(), "end 1");

    slider->mouseDoubleClick(Event(*slider));
    EXPECT_EQ(registry.At(2).value, 0.6f);
    EXPECT_EQ(registry.At(1).value, 0.6f);
}

TEST_F(ComposedSets, MouseDownParamIsOneWhilePressedOnEveryOrientation)
{
    for (const char* reverse : {"false", "true"})
    {
        SCOPED_TRACE(reverse);
        registry.At(2).value = 0.3f;
        registry.At(8).value = 0.5f;
        auto slider = Build<ISlider, MouseDownParam>(std::string(R"(<slider param="1" reverse=")") + reverse +
                                                     R"("><multiple_params param="2" title="other"/>
            <multiple_params param="8" title="mouse-down-param"/></slider>)");
        auto g = On(*slider);
        g.Press(50.f);
        EXPECT_EQ(registry.At(8).value, 1.f);
        g.By(10.f);
        EXPECT_EQ(registry.At(8).value, 1.f);
        g.Release();
        EXPECT_EQ(registry.At(8).value, 0.f);
        EXPECT_EQ(registry.At(2).value, 0.3f);
    }
}

TEST_F(ComposedSets, SumsInBothDirections)
{
    struct Case
    {
        const char* type;
        float base;
        int32_t changed;
        float value;
        int32_t written;
        float expected;
    };
    // 1 is the slider (the result), 2 the base, 3 the offset.
    const Case cases[] = {
        {"positive", 0.3f, 1, 0.8f, 3, 0.5f}, {"positive", 0.3f, 3, 0.6f, 1, 0.9f},
        {"positive", 0.3f, 3, 0.9f, 1, 1.f}, // clamped
        {"", 0.3f, 3, 0.5f, 1, 0.3f},        // bipolar: 0.5 is no offset
        {"", 0.3f, 3, 0.f, 1, 0.f},           {"", 0.3f, 3, 1.f, 1, 1.f},
        {"", 0.3f, 1, 0.7f, 3, 0.7f},         {"negative", 0.5f, 3, 0.2f, 1, 0.3f},
        {"negative", 0.5f, 1, 0.1f, 3, 0.4f}, // the offset written back undoes the forward rule
        {"negative", 0.5f, 2, 0.6f, 3, 0.6f}, // a new base keeps the result: offset = base - result
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(std::string(c.type) + " " + std::to_string(c.changed) + "=" + std::to_string(c.value));
        registry.At(1).value = 0.f;
        registry.At(2).value = c.base;
        registry.At(3).value = 0.f;
        const std::string type = *c.type ? std::string(" sum-offset-type=\"") + c.type + "\"" : std::string();
        auto slider = Build<ISlider, ParameterSum>("<slider param=\"1\"" + type +
                                                   R"(><multiple_params param="2" title="sum-base"/>
            <multiple_params param="3" title="sum-offset"/></slider>)");
        Set(c.changed, c.value);
        EXPECT_NEAR(registry.At(c.written).value, c.expected, 1e-5);
    }

    // Dragged by the mouse: the offset follows the slider.
    registry.At(1).value = 0.6f;
    registry.At(2).value = 0.3f;
    auto dragged = Build<ISlider, ParameterSum>(R"(<slider param="1" sum-offset-type="positive">
        <multiple_params param="2" title="sum-base"/><multiple_params param="3" title="sum-offset"/></slider>)");
    On(*dragged).Press(50.f).By(-50.f).Release();
    EXPECT_NEAR(registry.At(3).value, 0.5f, 1e-5);
}

TEST_F(ComposedSets, RandomRangeIsDrawnOnlyWithColourAmountAndNoLock)
{
    registry.At(1).value = 0.5f;
    const std::string node = R"(<slider param="1" fader-size="10" rand-color="0xFFFF0000" show-random-background="1">
        <multiple_params param="3" title="rand-amount"/><multiple_params param="4" title="rand-lock"/></slider>)";
    const auto red = [&](ISlider& s) { return PixelAt(s, 10, 70) == juce::Colour(0xFFFF0000u); };
    for (auto* slider : {static_cast<ISlider*>(Build<ISlider, RandomFader>(node).release()),
                         static_cast<ISlider*>(Build<ISlider, MagneticRandomFader>(
                                                   R"(<slider param="1" fader-size="10" rand-color="0xFFFF0000">
            <multiple_params param="3" title="rand-amount"/><multiple_params param="4" title="rand-lock"/>
            <magnet-values norm-values="0.5"/></slider>)")
                                                   .release())})
    {
        std::unique_ptr<ISlider> owned(slider);
        SCOPED_TRACE(std::string(slider->GetFeatureSetName()));
        EXPECT_FALSE(red(*slider)); // amount 0
        Set(3, 0.4f);
        EXPECT_TRUE(red(*slider));
        Set(4, 1.f);
        EXPECT_FALSE(red(*slider)); // locked
        Set(4, 0.f);
        EXPECT_TRUE(red(*slider));
        Set(3, 0.f);
    }
    auto plain = Build<ISlider, RandomFader>(R"(<slider param="1" fader-size="10"/>)");
    Set(1, 0.5f);
    EXPECT_FALSE(red(*plain));
    // The random fader lists no fader attributes.
    EXPECT_EQ(plain->GetAttributeDescriptors().descriptors.count("fader-size"), 0u);
    EXPECT_EQ(plain->GetAttributeDescriptors().descriptors.count("type"), 1u);
}

// ---- highlight sets ----

template <class S>
class HighlightSets : public ComposedSets
{
protected:
    // Main 1, region 5, edit 6; the modulation and magnet entries for the sets that need them.
    auto Make(const std::string& view = {})
    {
        regions.Write(0.2f, 0.6f);
        auto slider = this->template Build<ISlider, S>(R"(<slider param="1" )" + view + R"(>
            <multiple_params param="5" title="highlighted-region"/><multiple_params param="6" title="highlight-edit"/>
            <multiple_params param="7" title="mod-amount"/><magnet-values norm-values="0.5"/></slider>)");
        this->registry.Notify(5);
        this->Set(6, 1.f);
        return slider;
    }
};
using HighlightSetTypes = ::testing::Types<Highlight, ModulationHighlight, ModulationHighlightDiscretized,
                                           MagneticModulationHighlight, MagneticModulationHighlightDiscretized>;
TYPED_TEST_SUITE(HighlightSets, HighlightSetTypes);

TYPED_TEST(HighlightSets, DragsEditTheBoundsKeepingAGapOfFivePercent)
{
    const auto shift = this->Mods(juce::ModifierKeys::shiftModifier);
    const auto right = this->Mods(juce::ModifierKeys::rightButtonModifier);
    struct Case
    {
        juce::ModifierKeys mods;
        float pixels;
        float from, to;
    };
    const Case cases[] = {
        {{}, 95.f, 0.17f, 0.22f},    // the end down to 0.22 pushes the start
        {{}, 145.f, 0.f, 0.05f},     // the end down to 0.02
        {{}, -50.f, 0.2f, 0.8f},     // the end alone
        {shift, -195.f, 0.95f, 1.f}, // the start up to 0.98
        {right, -50.f, 0.4f, 0.6f},  // the start alone
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.pixels);
        this->registry.At(1).value = 0.5f;
        auto slider = this->Make();
        this->On(*slider, c.mods).Press(200.f).By(c.pixels).Release();
        EXPECT_NEAR(this->Region().first, c.from, 1e-4);
        EXPECT_NEAR(this->Region().second, c.to, 1e-4);
        EXPECT_EQ(this->registry.At(1).value, 0.5f);
    }
}

TYPED_TEST(HighlightSets, DefaultRegionsHasHighlightAndRemoval)
{
    this->registry.At(1).value = 0.8f;
    auto slider = this->Make();
    slider->mouseDoubleClick(this->Event(*slider));
    EXPECT_EQ(this->Region(), (std::pair{0.95f, 1.f}));
    EXPECT_EQ(this->registry.At(1).value, 0.8f); // no reset

    std::vector<int> emitted;
    slider->mHasHighlightSignal.connect([&](int v) { emitted.push_back(v); });
    this->Set(6, 0.f);
    this->Set(6, 1.f);
    EXPECT_EQ(emitted, (std::vector<int>{0, 1}));

    this->template CallSlot<void()>(*slider, "RemoveHighlight");
    EXPECT_EQ(this->Region(), (std::pair{-1.f, -1.f}));
    EXPECT_FALSE(slider->HasRegion());
    // Without a region the mouse drags the value again.
    this->On(*slider).Press(50.f).By(-25.f).Release();
    EXPECT_NEAR(this->registry.At(1).value, 0.9f, 1e-5);

    Highlightable& h = *slider;
    EXPECT_EQ(h.GetRegionParamId(), 5);
    h.CreateDefaultRegion();
    EXPECT_NEAR(this->Region().first, 0.9f, 1e-5);
    EXPECT_EQ(this->Region().second, 1.f);
    h.RemoveRegion();
    this->registry.At(1).value = 0.3f;
    h.CreateDefaultRegion();
    EXPECT_EQ(this->Region(), (std::pair{0.3f, 0.55f}));
}

TYPED_TEST(HighlightSets, NotEditingOrABadBlockLeavesTheValueToTheMouse)
{
    this->registry.At(1).value = 0.5f;
    auto slider = this->Make();
    this->Set(6, 0.f);
    this->On(*slider).Press(50.f).By(-25.f).Release();
    EXPECT_NEAR(this->registry.At(1).value, 0.6f, 1e-5);
    EXPECT_EQ(this->Region(), (std::pair{0.2f, 0.6f}));

    // A region block of another length than 8 bytes is no region, not a read past its end.
    this->Set(6, 1.f);
    this->regions.block.resize(4);
    this->registry.Notify(5);
    EXPECT_FALSE(slider->HasRegion());
    this->On(*slider).Press(50.f).By(-25.f).Release();
    EXPECT_NEAR(this->registry.At(1).value, 0.7f, 1e-5);
}

TEST_F(ComposedSets, WheelDragsEditTheRegionEndInTheNonMagneticSets)
{
    const auto check = [&](auto set) {
        using S = decltype(set);
        SCOPED_TRACE(S::Name);
        regions.Write(0.2f, 0.6f);
        registry.At(1).value = 0.5f;
        auto slider = Build<ISlider, S>(R"(<slider param="1" use-wheel="true">
            <multiple_params param="5" title="highlighted-region"/><multiple_params param="6" title="highlight-edit"/>
            <multiple_params param="7" title="mod-amount"/></slider>)");
        registry.Notify(5);
        Set(6, 1.f);
        slider->mouseEnter(Event(*slider));
        Wheel(*slider, 0.25f);
        Wheel(*slider, 0.25f);
        EXPECT_NEAR(Region().second, 0.64f, 1e-4);
        EXPECT_EQ(Region().first, 0.2f);
        EXPECT_EQ(registry.At(1).value, 0.5f);
    };
    check(Highlight{});
    check(ModulationHighlight{});
    check(ModulationHighlightDiscretized{});
}

TEST_F(ComposedSets, RegionCreationNeedsEightBytes)
{
    regions.block.resize(4);
    EXPECT_EQ(
        FactoryError(
            R"(<slider type="highlight" param="1"><multiple_params param="5" title="highlighted-region"/></slider>)"),
        "WithHighlightedRegion: highlighted-region parameter must be a data of size 8. (min value & max "
        "value)comp");
}

// A knob with a centre: with "features-intercept-center" off, a move over the centre that a
// mixin answered with another parameter keeps the next press for the knob's own drag.
TEST_F(ComposedSets, KnobCentreKeepsThePressUnlessFeaturesInterceptIt)
{
    for (const bool intercept : {false, true})
    {
        SCOPED_TRACE(intercept);
        registry.At(1).value = 0.5f;
        regions.Write(0.2f, 0.6f);
        auto knob = Build<SoftKnob, Highlight>(
            std::string(R"(<slider param="1" center-color="0xFF808080" features-intercept-center=")") +
                (intercept ? "true" : "false") + R"(">
            <multiple_params param="5" title="highlighted-region"/><multiple_params param="6" title="highlight-edit"/></slider>)",
            100, 100);
        registry.Notify(5);
        Set(6, 1.f);
        knob->mouseMove(Event(*knob, {}, {50.f, 50.f}));
        auto g = On(*knob);
        g.Press(50.f).By(-25.f).Release();
        if (intercept)
        {
            EXPECT_EQ(registry.At(1).value, 0.5f);
            EXPECT_NEAR(Region().second, 0.7f, 1e-4);
        }
        else
        {
            EXPECT_GT(registry.At(1).value, 0.5f);
            EXPECT_EQ(Region(), (std::pair{0.2f, 0.6f}));
        }
    }
}

// The region is edited alike on every view, but only the bars and knobs draw it.
TEST_F(ComposedSets, ImageViewEditsTheRegionWithoutDrawingIt)
{
    TarvelImageManager::DestroyInstance();
    GraphicsTest::ScopedResources images("composed-sets");
    for (int k = 1; k <= 5; ++k)
        GraphicsTest::WriteFile(images.Resources() / ("dial_" + std::to_string(k) + ".png"),
                                GraphicsTest::Png(4, 4, juce::Colour(static_cast<uint8_t>(k), 0, 0)));
    const std::string entries = R"(<multiple_params param="5" title="highlighted-region"/>
        <multiple_params param="6" title="highlight-edit"/>)";
    const auto showsYellow = [](juce::Component& c) {
        juce::Image image(juce::Image::ARGB, c.getWidth(), c.getHeight(), true);
        {
            juce::Graphics g(image);
            c.paintEntireComponent(g, false);
        }
        for (int y = 0; y < image.getHeight(); ++y)
            for (int x = 0; x < image.getWidth(); ++x)
                if (image.getPixelAt(x, y) == juce::Colour(0xFFFFFF00u))
                    return true;
        return false;
    };
    const auto edit = [&](ISlider& slider) {
        regions.Write(0.2f, 0.6f);
        registry.Notify(5);
        Set(6, 1.f);
        On(slider).Press(50.f).By(-25.f).Release();
        EXPECT_NEAR(Region().second, 0.7f, 1e-4) << slider.GetViewName();
    };
    registry.At(1).value = 0.5f;
    auto image =
        Build<ImageSlider, Highlight>(R"(<slider param="1" image="dial_.png" image-nb="5">)" + entries + "</slider>");
    edit(*image);
    EXPECT_FALSE(showsYellow(*image));
    auto bar = Build<SoftBar, Highlight>(R"(<slider param="1">)" + entries + "</slider>");
    edit(*bar);
    EXPECT_TRUE(showsYellow(*bar));
    image.reset();
    TarvelImageManager::DestroyInstance();
}

// A text view keeps a press on its value text for itself: no feature sees that gesture, while a
// press elsewhere on the view reaches them.
TEST_F(ComposedSets, TextViewPressOnItsTextReachesNoFeature)
{
    registry.At(1).value = 0.5f;
    registry.At(8).value = 0.f;
    auto held = Build<TextSlider, MouseDownParam>(
        R"(<slider param="1"><multiple_params param="8" title="mouse-down-param"/></slider>)", 200, 20);
    const auto text = held->GetTextDrawable().GetTextBounds(held->GetTextDrawable().GetDisplayText(), false);
    ASSERT_FALSE(text.isEmpty());
    ASSERT_FALSE(text.contains(juce::Point<float>(2.f, 10.f)));
    auto g = On(*held);
    g.x = 2.f;
    g.Press(10.f);
    EXPECT_EQ(registry.At(8).value, 1.f);
    g.Release();
    EXPECT_EQ(registry.At(8).value, 0.f);
    g.x = text.getCentreX();
    g.Press(10.f);
    EXPECT_EQ(registry.At(8).value, 0.f);
    g.Release();

    // The region of a highlight set likewise: edited from a press off the text, left alone by
    // a press on it, which drags the value instead.
    regions.Write(0.2f, 0.6f);
    auto region =
        Build<TextSlider, Highlight>(R"(<slider param="1"><multiple_params param="5" title="highlighted-region"/>
        <multiple_params param="6" title="highlight-edit"/></slider>)",
                                     200, 20);
    registry.Notify(5);
    Set(6, 1.f);
    auto r = On(*region);
    r.x = text.getCentreX();
    r.Press(10.f).By(-25.f).Release();
    EXPECT_EQ(Region(), (std::pair{0.2f, 0.6f}));
    EXPECT_GT(registry.At(1).value, 0.5f);
    r.x = 2.f;
    r.Press(10.f).By(-25.f).Release();
    EXPECT_NEAR(Region().second, 0.7f, 1e-4);
}

// ---- constrained sets ----

TEST_F(ComposedSets, ConstrainedDragsStopAtTheBounds)
{
    const std::string entries = R"(<multiple_params param="2" title="constrain-upper"/>
        <multiple_params param="3" title="constrain-lower"/>)";
    struct Case
    {
        const char* attributes;
        float upper, lower;
        float base, delta, expected;
    };
    const Case cases[] = {
        {R"(constrain-upper-margin="0.05")", 0.8f, 0.f, 0.5f, 0.4f, 0.75f},
        {R"(constrain-lower-margin="0.1")", 0.5f, 0.6f, 0.3f, 0.1f, 0.7f}, // crossed bounds
        {R"(reverse="true")", 0.3f, 1.f, 0.5f, 0.4f, 0.7f},                // upper read as 1 - 0.3
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.attributes);
        for (int set = 0; set < 2; ++set)
        {
            std::unique_ptr<ISlider> slider;
            const std::string node =
                std::string(R"(<slider param="1" fader-size="10" )") + c.attributes + ">" + entries + "</slider>";
            if (set == 0)
                slider = Build<ISlider, Constrained>(node);
            else
                slider = Build<ISlider, ConstrainedFader>(node);
            Set(2, c.upper);
            Set(3, c.lower);
            EXPECT_NEAR(slider->ComputeDragValue(c.base, c.delta, 1).value, c.expected, 1e-5);
            EXPECT_NEAR(slider->ComputeDragValue(c.base, c.delta, 2).value, c.base + c.delta, 1e-5);
        }
    }
    // Before any bound is notified only [0, 1] limits.
    auto fresh = Build<ISlider, ConstrainedFader>(R"(<slider param="1" fader-size="10">)" + entries + "</slider>");
    EXPECT_FLOAT_EQ(fresh->ComputeDragValue(0.5f, 0.4f, 1).value, 0.9f);

    // The magnets decide before the constrainer: a magnet outside the bounds keeps the value.
    auto magnetic = Build<ISlider, MagneticConstrainedFader>(R"(<slider param="1" fader-size="10">)" + entries +
                                                             R"(<magnet-values norm-values="0.9"/></slider>)");
    Set(2, 0.5f);
    EXPECT_FLOAT_EQ(magnetic->ComputeDragValue(0.8f, 0.15f, 1).value, 0.9f);

    // A jump to the pointer above the upper bound: stopped there without magnets, the zones'
    // value with them.
    registry.At(1).value = 0.3f;
    auto jumping = Build<ISlider, ConstrainedFader>(R"(<slider param="1" fader-size="10">)" + entries + "</slider>");
    Set(2, 0.8f);
    On(*jumping).Press(5.f).Release();
    EXPECT_FLOAT_EQ(registry.At(1).value, 0.8f);
    registry.At(1).value = 0.3f;
    On(*magnetic).Press(5.f).Release();
    EXPECT_NEAR(registry.At(1).value, 0.95f, 1e-5);
}

// ---- magnetic feedback sets ----

TEST_F(ComposedSets, MagneticFeedbackSetsMapTheDisplayedParameterOnly)
{
    registry.At(1).value = 0.5f;
    const std::string zones = R"(<multiple_params param="2" title="other"/><magnet-values norm-values="0.5"/>)";
    auto feedback = Build<ISlider, MagneticFeedback>(R"(<slider param="1">)" + zones + "</slider>");
    auto hidden = Build<ISlider, MagneticHiddenAndVaryingFeedback>(R"(<slider param="1" hide-component-mode="true">)" +
                                                                   zones + "</slider>");
    for (ISlider* slider : {static_cast<ISlider*>(feedback.get()), static_cast<ISlider*>(hidden.get())})
    {
        EXPECT_FLOAT_EQ(slider->ComputeDragValue(0.4f, 0.15f, 1).value, 0.5f);
        EXPECT_FLOAT_EQ(slider->ComputeDragValue(0.4f, 0.15f, 2).value, 0.55f);
    }
    // At the default the hiding set is wholly transparent, feedback included; away, opaque.
    EXPECT_EQ(hidden->getAlpha(), 0.f);
    Set(2, 0.9f);
    EXPECT_EQ(hidden->getAlpha(), 0.f);
    Set(1, 0.7f);
    EXPECT_EQ(hidden->getAlpha(), 1.f);
}

// ---- auto-fade ----

TEST_F(ComposedSets, AutoFadeTimingsHidingAndInstantFades)
{
    int64_t now = 0;
    using Faded = ComposerOf<ISlider, AutoFade>;
    const auto make = [&](const std::string& element) {
        XmlFixture xml(element);
        ISliderAttribute a;
        ReadSliderAttributes(*xml.node, xml.context, "comp", a);
        auto slider = std::make_unique<Faded>("comp", a, &generator, std::vector<int32_t>{1});
        slider->SetClock([&] { return now; });
        slider->WithAutoFade::Init(*xml.node, "comp", xml.context);
        slider->UpdateViewFromModel(1);
        return slider;
    };
    const auto tick = [&](Faded& s, int64_t ms) {
        now += ms * 1000000;
        s.GetFadeTimer()->timerCallback();
    };

    auto defaults = make(R"(<slider param="1" fade-in-time-ms="300"/>)");
    EXPECT_EQ(defaults->GetFadeTimer()->mIdleMs, 300); // the idle time follows the fade-in
    EXPECT_EQ(defaults->GetFadeTimer()->mFadeOutMs, 100);

    registry.At(1).value = 0.f;
    auto hiding = make(R"(<slider param="1" fade-in-time-ms="100" idle-time-ms="50" fade-out-time-ms="100"
                                hide-when-transparent="1"/>)");
    hiding->setVisible(false);
    Set(1, 0.2f);
    EXPECT_TRUE(hiding->isVisible()); // shown as the fade-in starts
    tick(*hiding, 101);
    EXPECT_EQ(hiding->getAlpha(), 1.f);
    CallSlot<void(int)>(*hiding, "SetForceFadeIn", 1);
    tick(*hiding, 500);
    EXPECT_EQ(hiding->getAlpha(), 1.f); // forced: no fade-out past the idle time
    CallSlot<void(int)>(*hiding, "SetForceFadeIn", 0);
    tick(*hiding, 60); // idle over: the fade-out starts
    tick(*hiding, 101);
    EXPECT_EQ(hiding->getAlpha(), 0.f);
    EXPECT_FALSE(hiding->isVisible());
    EXPECT_FALSE(hiding->GetFadeTimer()->isTimerRunning());

    // 0 ms everywhere: each step is immediate and the alpha is always a number.
    auto instant = make(R"(<slider param="1" fade-in-time-ms="0" idle-time-ms="0" fade-out-time-ms="0"/>)");
    for (const float v : {0.3f, 0.4f})
    {
        Set(1, v);
        for (int i = 0; i < 3; ++i)
        {
            tick(*instant, 0);
            EXPECT_FALSE(std::isnan(instant->getAlpha()));
        }
    }
    EXPECT_EQ(instant->getAlpha(), 0.f);
    for (auto* s : {defaults.get(), hiding.get(), instant.get()})
        s->GetFadeTimer()->stopTimer();
}

// ---- creation errors of every family ----

TEST_F(ComposedSets, MissingEntriesAndZonesFailCreationWithTheirTexts)
{
    const std::pair<const char*, const char*> cases[] = {
        {R"(type="switch")", "Can't find switch parameter for component comp"},
        {R"(type="magneticswitch")", "(comp) WithMagnetism: need at least one <zone>."},
        {R"(type="magneticfeedback")", "(comp) WithMagnetism: need at least one <zone>."},
        {R"(type="magnetichiddenandvaryingfeedback")", "(comp) WithMagnetism: need at least one <zone>."},
        {R"(type="highlight")", "WithHighlightedRegion: Can't find highlighted-region parameter for component comp"},
        {R"(type="parametersum")",
         "(comp) WithParamSum misses multiple-param with title \"sum-base\" or \"sum-offset\""},
        {R"(type="mousedownparam")",
         "(comp) WithMouseDownParam requires a multiple-param with title \"mouse-down-param\" "},
        {R"(type="mouseupnotifier")", "(comp) WithNotifyOnMouseUp requires a multiple-param with title \"secondary\" "},
        {R"(type="modulationdiscretized")",
         "(comp) : WithModulationDisplay requires a multiple-param with title \"mod-amount\" "},
        {R"(type="constrainedfader" fader-size="10")",
         "(comp) WithParamConstrainer requires at least a multiple-param with title \"constrain-upper\" or "
         "\"constrain-lower\""},
    };
    for (const auto& [attributes, message] : cases)
        EXPECT_EQ(FactoryError(std::string("<slider param=\"1\" ") + attributes + "/>"), message) << attributes;

    EXPECT_EQ(FactoryError(R"(<slider type="parametersum" param="1" sum-offset-type="Bipolar">
        <multiple_params param="2" title="sum-base"/><multiple_params param="3" title="sum-offset"/></slider>)"),
              "(comp) WithParamSum invalid offset type Bipolar");
    EXPECT_EQ(FactoryError(R"(<slider type="magneticswitch" param="1" switch-on-min="1" switch-on-max="1">
        <multiple_params param="9" title="Switch"/><zone val="0.5" size="0.1"/></slider>)"),
              "Can't have both switch-on-min & switch-on-max in Switch Slider comp");
    // A magnetic feedback slider without a feedback entry builds.
    EXPECT_EQ(FactoryError(R"(<slider type="magneticfeedback" param="1"><zone val="0.5" size="0.1"/></slider>)"),
              "<no error>");
}

} // namespace
