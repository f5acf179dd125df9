// The helpers of the scale selector and the step-sequence editor.
#include <gtest/gtest.h>

#include "FakeParameters.h"
#include "core/widgets/sliders/views/SliderWidgetHelpers.h"
#include "core/widgets/sliders/views/SoftBar.h"
#include "core/widgets/sliders/views/SoftKnob.h"

namespace
{
using namespace SliderTest;

// The copies put the widget's own role names in front and append the caller's names, so "own"
// moves to index 2 for scales and index 4 for the trance gate. The ids, parameter names and
// generator pass through unchanged.
TEST(SliderWidgetHelpers, ParamListCopiesPutTheWidgetsRolesFirst)
{
    FakeRegistry registry;
    FakeGenerator generator{registry};
    ParamListSpec spec;
    spec.expectedNames = {"own"};
    spec.paramNames = {"a", "b"};
    spec.paramIds = {3, 4};
    spec.generator = &generator;
    const ParamListSpec scales = CopyScalesParamListSpec(spec);
    EXPECT_EQ(scales.expectedNames, (std::vector<std::string>{"user-scale-data", "scale-preset", "own"}));
    EXPECT_EQ(scales.paramNames, spec.paramNames);
    EXPECT_EQ(scales.paramIds, spec.paramIds);
    EXPECT_EQ(scales.generator, &generator);
    EXPECT_EQ(CopyTranceGateParamListSpec(spec).expectedNames,
              (std::vector<std::string>{"steps", "ties", "nb-steps", "current-step", "own"}));
    EXPECT_EQ(spec.expectedNames, std::vector<std::string>{"own"}); // the original is untouched
}

TEST(SliderWidgetHelpers, CollectSoftBarsDepthFirstInChildOrder)
{
    FakeRegistry registry;
    FakeGenerator generator{registry};
    const auto bar = [&](const char* name) {
        // The bars are owned by the test: addChildComponent takes no ownership, and the component
        // tree only points at them.
        return std::make_unique<SoftBar>(name, ISliderAttribute{}, &generator, std::vector<int32_t>{1});
    };
    juce::Component root, group, empty;
    auto first = bar("first"), nested = bar("nested"), inner = bar("inner"), last = bar("last");
    // The knob is a slider but not a SoftBar, so the walk must skip it and still go on to
    // "nested", its next sibling in the plain group.
    SoftKnob knob("knob", ISliderAttribute{}, &generator, {1});
    // addChildComponent leaves the children hidden, so the walk has to find bars whatever their
    // visibility.
    root.addChildComponent(*first);
    root.addChildComponent(group);
    group.addChildComponent(knob);
    group.addChildComponent(*nested);
    nested->addChildComponent(*inner); // a bar's own children come right after it
    root.addChildComponent(*last);

    // The list starts with an entry to show that the walk appends: a component without bars leaves
    // earlier results in place, which is why the list is cleared before the next call.
    std::vector<SoftBar*> bars{last.get()};
    CollectSoftBars(empty, bars);
    EXPECT_EQ(bars, std::vector<SoftBar*>{last.get()});
    bars.clear();
    CollectSoftBars(root, bars);
    EXPECT_EQ(bars, (std::vector<SoftBar*>{first.get(), nested.get(), inner.get(), last.get()}));
}

} // namespace
