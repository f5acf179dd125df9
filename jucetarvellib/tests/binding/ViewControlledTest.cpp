// The bound view: entries, look-ups, switching, and the getters and setters over controllers.
#include <gmock/gmock.h>

#include <functional>

#include "BindingTestSupport.h"

namespace BindingTest
{
using ::testing::ElementsAre;
using ::testing::HasSubstr;
using ::testing::StartsWith;

// Drives a RecordingView over parameters held in a FakeRegistry, with a FakeGenerator handing out
// the controllers. A test usually prepares a parameter through registry.At(id), calls the view,
// then reads the outcome from the other side: the registry's values, writes and attached views,
// the generator's created and released ids, the view's refreshes and hooks, or the captured log.
// Refused calls go through ErrorOf, which yields the error text, and StartsWith leaves whatever
// follows the opening bracket unchecked. Views are locals of the tests, so they are gone before
// the registry and generator they use.
class ViewControlledTest : public ::testing::Test
{
protected:
    FakeRegistry registry;
    // Built from registry, so it has to stay declared after it: members are initialised in
    // declaration order and destroyed in reverse.
    FakeGenerator generator{registry};
};

TEST_F(ViewControlledTest, EntriesOfIdsWithAGap)
{
    // The -1 keeps its place as entry 1 but gets no controller, so the indices of later ids do not
    // shift. A new view has its first entry active and the others inactive.
    RecordingView view(&generator, {12, -1, 7});
    ASSERT_EQ(view.GetParamCount(), 3u);
    const auto& entries = view.GetEntries();
    EXPECT_TRUE(entries[0].active);
    EXPECT_FALSE(entries[1].active);
    EXPECT_FALSE(entries[2].active);
    EXPECT_EQ(entries[1].controller, nullptr);
    EXPECT_EQ(entries[1].paramId, -1);
    EXPECT_NE(entries[2].controller, nullptr);
    EXPECT_TRUE(view.HasController());
    // Ids are recorded in entry order, and the gap asks the generator for nothing.
    EXPECT_THAT(generator.created, ElementsAre(12, 7));
    // Names come from the active entries, so P7 is absent although entry 2 has a controller.
    EXPECT_THAT(view.GetParamNames(), ElementsAre("P12"));

    // Only -1 entries: no controller at all.
    RecordingView empty(&generator, {-1});
    EXPECT_FALSE(empty.HasController());
}

TEST_F(ViewControlledTest, InitErrorsNameTheComponent)
{
    SmartComponent component("Knob");
    EXPECT_THAT(ErrorOf([&] { RecordingView view(nullptr, {3}, &component); }),
                StartsWith("Init failed, ParameterController Generator is null for component Knob("));
    // A view whose construction failed left no pointer in its component.
    EXPECT_EQ(component.GetViewControlled(), nullptr);
    // An empty id list is accepted by the constructor, and the view still attaches itself to the
    // component. Handing an empty list to Init is what raises the error below.
    RecordingView view(&generator, {}, &component);
    EXPECT_EQ(component.GetViewControlled(), &view);
    EXPECT_THAT(ErrorOf([&] { view.Init({}); }), StartsWith("Init failed, no param id defined for componentKnob("));
}

TEST_F(ViewControlledTest, ControllerFollowsTheCurrentEntryOnceSwitched)
{
    RecordingView view(&generator, {12, 13, 14});
    // Before the first SwitchParam the current id falls back to the first entry, and a look-up by
    // id honours the id it is given.
    EXPECT_EQ(view.CurrentParamId(), 12);
    EXPECT_EQ(view.GetParameterController(view.CurrentParamId()).GetParamId(), 12);
    EXPECT_EQ(view.GetParameterController(14).GetParamId(), 14);

    view.SwitchParam(1);
    EXPECT_EQ(view.GetCurrentIndex(), 1);
    EXPECT_EQ(view.CurrentParamId(), 13);
    // After a switch the id asked for no longer selects: 12 and 14 are bound, 99 is not, and all
    // three give the controller of current entry 13.
    for (const int32_t id : {12, 14, 99})
        EXPECT_EQ(view.GetParameterController(id).GetParamId(), 13) << id;
    EXPECT_THAT(view.GetParamNames(), ElementsAre("P13"));
}

TEST_F(ViewControlledTest, SwitchingRefreshesAndClamps)
{
    BindingLog log;
    RecordingView view(&generator, {20, 21});
    // The first switch refreshes once, even though entry 0 was already active. Clearing the list
    // after each step keeps every expectation to the calls of one switch.
    view.SwitchParam(0);
    EXPECT_THAT(view.refreshes, ElementsAre(20));
    view.refreshes.clear();

    // Once switching has started a valid index refreshes twice.
    view.SwitchParam(1);
    EXPECT_THAT(view.refreshes, ElementsAre(21, 21));
    view.refreshes.clear();

    // Past the end: the last entry becomes current and none stays active.
    view.SwitchParam(5);
    // Index 5 on two entries is clamped to 1, and the single refresh is for id 21.
    EXPECT_EQ(view.GetCurrentIndex(), 1);
    EXPECT_FALSE(view.GetEntries()[0].active);
    EXPECT_FALSE(view.GetEntries()[1].active);
    EXPECT_THAT(view.refreshes, ElementsAre(21));

    // Before the start: entry 0 becomes current, still none is active.
    view.SwitchParam(-3);
    EXPECT_EQ(view.GetCurrentIndex(), 0);
    EXPECT_FALSE(view.GetEntries()[0].active);
    // Clamping is silent: neither 5 nor -3 leaves a line in the log, unlike a failed look-up by
    // index.
    EXPECT_TRUE(log.Errors().empty());
}

TEST_F(ViewControlledTest, SetParamActiveMovesTheCurrentEntryAfterSwitching)
{
    RecordingView view(&generator, {30, 31, 32});
    // The first argument is the entry index, not the parameter id; the second is the active flag.
    view.SetParamActive(2, 1);
    EXPECT_EQ(view.GetCurrentIndex(), -1); // never switched: marks only
    EXPECT_TRUE(view.refreshes.empty());

    view.SwitchParam(2);
    view.refreshes.clear();
    // With switching started, the same call also makes entry 0 current and refreshes its id, 30.
    view.SetParamActive(0, 1);
    EXPECT_EQ(view.GetCurrentIndex(), 0);
    EXPECT_THAT(view.refreshes, ElementsAre(30));
}

TEST_F(ViewControlledTest, LookUpMissesLogALocatedLine)
{
    BindingLog log;
    RecordingView view(&generator, {40, 41});
    // With two entries, index 2 is the first one past the end. A miss answers -1 and logs a line
    // instead of raising an error.
    EXPECT_EQ(view.GetParamIdFromIdx(2), -1);
    EXPECT_EQ(view.GetParamIdFromIdx(-4), -1);
    // The id is printed as unsigned 32-bit in the log, so -1 appears as 4294967295, while the
    // index line above keeps its sign as -4.
    EXPECT_EQ(view.GetParamIdxFromId(-1), -1);
    // Look-ups that succeed log nothing, which is why three lines are expected for five calls.
    EXPECT_EQ(view.GetParamIdFromIdx(size_t{1}), 41);
    EXPECT_EQ(view.GetParamIdxFromId(41), 1);
    EXPECT_THAT(log.Errors(),
                ElementsAre("gui/error: IViewControlledParams.cpp: [GetParamIdFromIdx] Cannot find index 2 on the "
                            "parameter controller list (size:2)",
                            "gui/error: IViewControlledParams.cpp: [GetParamIdFromIdx] Cannot find index -4 on the "
                            "parameter controller list (size:2)",
                            "gui/error: IViewControlledParams.cpp: [GetParamIdxFromId] Cannot find param id "
                            "4294967295 on the parameter controller list (size:2)"));
}

TEST_F(ViewControlledTest, ControllerErrors)
{
    RecordingView none(&generator, {});
    EXPECT_THAT(ErrorOf([&] { none.GetParameterController(-1); }),
                StartsWith("An IViewControlled does not have its IParameterController param_id 4294967295("));
    // Entry 0 is itself bound to -1, yet looking up -1 must still fail rather than match that
    // empty entry.
    RecordingView view(&generator, {-1, 5});
    EXPECT_THAT(ErrorOf([&] { view.GetParameterController(-1); }),
                StartsWith("An IViewControlled does not have its IParameterController param_id 4294967295("));
    EXPECT_THAT(ErrorOf([&] { view.GetParameterController(6); }),
                StartsWith("An IViewControlled does not have its IParameterController param_id 6("));
    // By index there are two distinct errors: 2 lies past the two entries, while 0 is in range but
    // holds no controller.
    EXPECT_THAT(ErrorOf([&] { view.GetParameterControllerAt(2); }),
                StartsWith("IViewControlled: out of range ParameterController index 2("));
    EXPECT_THAT(ErrorOf([&] { view.GetParameterControllerAt(0); }),
                StartsWith("IViewControlled: does not have a IParameterController at index 0("));
    EXPECT_EQ(view.GetParameterControllerAt(1).GetParamId(), 5);
}

// -1 is what a failed look-up answers: it finds no entry, before or after switching, and a
// write through it is refused and changes no parameter.
TEST_F(ViewControlledTest, IdMinusOneFindsNothingAndItsWritesAreRefused)
{
    RecordingView view(&generator, {12, -1, 7});
    registry.At(12).value = 0.25f;
    registry.At(7).value = 0.75f;
    // Each refused call must raise the same missing-controller error, whichever setter was used.
    const auto refused = [&](const std::function<void()>& write) {
        EXPECT_THAT(ErrorOf(write),
                    StartsWith("An IViewControlled does not have its IParameterController param_id 4294967295("));
    };
    // Round 0 runs on a view that was never switched; the SwitchParam at the end of the body puts
    // round 1 in the switched state. That second state matters because there other ids are
    // answered with the current controller, and -1 must not be.
    for (int round = 0; round < 2; ++round)
    {
        SCOPED_TRACE(round == 0 ? "never switched" : "switched");
        refused([&] { view.GetParameterController(-1); });
        refused([&] { view.SetParamValue(-1, 1.f, true); });
        refused([&] { view.SetParamValueFromText(-1, "x", true); });
        refused([&] { view.SetParamTextValue(-1, "x", true); });
        refused([&] { view.SetParamValueIndex(-1, 1, true); });
        // Exact comparison is fine here, since 0.25 and 0.75 have exact float representations and
        // nothing should have written them.
        EXPECT_EQ(registry.At(12).value, 0.25f);
        EXPECT_EQ(registry.At(7).value, 0.75f);
        view.SwitchParam(2);
    }
    EXPECT_EQ(view.CurrentParamId(), 7);
    // Being switched does not help when the current entry is empty: its id is -1, so the look-up
    // is refused like any other -1.
    view.SwitchParam(1); // the empty entry: the view shows nothing
    EXPECT_EQ(view.CurrentParamId(), -1);
    refused([&] { view.GetParameterController(view.CurrentParamId()); });
}

TEST_F(ViewControlledTest, TextValueIsPaddedOrCutToTheParameterSize)
{
    RecordingView view(&generator, {50});
    registry.At(50).maxTextLength = 8;
    view.SetParamTextValue(50, "abc", false);
    // Three characters are padded with five NULs to reach 8. The explicit length is needed because
    // building the string from the literal alone would stop at the first NUL.
    EXPECT_EQ(registry.At(50).text, std::string("abc\0\0\0\0\0", 8));
    view.SetParamTextValue(50, "abcdefghijkl", false);
    // Twelve characters are cut to the first eight, with no place kept for a terminator.
    EXPECT_EQ(registry.At(50).text, "abcdefgh");
}

TEST_F(ViewControlledTest, ValueIndexToNormalisedValue)
{
    RecordingView view(&generator, {60});
    // The value is index / (items - 1): with 5 items, index 2 gives 2/4 = 0.5 and index 4 gives
    // 4/4 = 1. One item would divide by zero, so it gets 0 as well.
    struct Case
    {
        size_t items;
        int32_t index;
        float expected;
    };
    // A parameter without items gets 0, never -index (outside 0..1).
    for (const Case& c : {Case{5, 2, 0.5f}, Case{5, 4, 1.0f}, Case{1, 3, 0.0f}, Case{0, 1, 0.0f}})
    {
        registry.At(60).items.assign(c.items, "x");
        // Starting from 0.9 shows that an expected 0 was really written and is not a leftover.
        registry.At(60).value = 0.9f;
        view.SetParamValueIndex(60, c.index, false);
        EXPECT_FLOAT_EQ(registry.At(60).value, c.expected) << c.items << " items, index " << c.index;
    }
}

TEST_F(ViewControlledTest, SetParamIdsSwitchesToThePreviousFirstId)
{
    BindingLog log;
    RecordingView view(&generator, {70, 71});
    // The first id before the call was 70. It now sits at index 1, so the view moves there instead
    // of staying at index 0.
    view.SetParamIds({72, 70});
    // Both old controllers are given back with id -1, including the one for 70, which is bound
    // again afterwards.
    EXPECT_THAT(generator.released, ElementsAre(-1, -1));
    EXPECT_EQ(view.GetCurrentIndex(), 1);
    EXPECT_TRUE(log.Errors().empty());

    // The old first id is gone: entry 0, after the located line.
    view.SetParamIds({80, 81});
    // The first id is now 72, which {80, 81} lacks, so the look-up logs its miss and the view
    // falls back to entry 0.
    EXPECT_EQ(view.GetCurrentIndex(), 0);
    EXPECT_TRUE(view.GetEntries()[0].active);
    EXPECT_THAT(log.Errors(), ElementsAre(HasSubstr("[GetParamIdxFromId] Cannot find param id 72 on the parameter "
                                                    "controller list (size:2)")));
    // The released controllers no longer report to the view.
    EXPECT_TRUE(registry.At(70).views.empty());
    EXPECT_EQ(registry.At(80).views.size(), 1u);
}

TEST_F(ViewControlledTest, SetParamIdReplacesOrRetargets)
{
    RecordingView view(&generator, {90, -1});
    view.SetParamId(1, 91); // no controller yet: created
    view.SetParamId(0, 92); // handed to the generator
    view.SetParamId(5, 93); // past the end: nothing
    EXPECT_THAT(generator.created, ElementsAre(90, 91));
    // The list records the id passed along with an existing controller. Filling the empty entry 1
    // therefore adds nothing here, and retargeting entry 0 adds 92.
    EXPECT_THAT(generator.released, ElementsAre(92));
    EXPECT_EQ(view.GetParameterControllerAt(0).GetParamId(), 92);
    EXPECT_EQ(view.GetParameterControllerAt(1).GetParamId(), 91);
    EXPECT_EQ(view.GetParamIdxFromId(92), 0);
    EXPECT_EQ(view.GetParameterController(91).GetParamId(), 91);

    // Setting -1 empties the entry but keeps its slot, and parameter 91 loses its view.
    view.SetParamId(1, -1);
    EXPECT_EQ(view.GetEntries()[1].controller, nullptr);
    EXPECT_TRUE(registry.At(91).views.empty());
}

TEST_F(ViewControlledTest, GroupSettersWriteTheActiveEntries)
{
    RecordingView view(&generator, {100, 101, 102});
    // Entries 0 and 2 are now active and entry 1 is not, which separates the setters that respect
    // the flag from the one that does not.
    view.SetParamActive(2, 1);
    registry.At(100).defaultValue = 0.25f;
    registry.At(101).defaultValue = 0.75f;
    view.SetAllParamsValue(0.5f, false);
    view.SetAllParamsFromText("t", false);
    // Resetting also reaches the inactive entry: 101=0.75 is written although the two setters
    // before skipped it.
    view.ResetAllParams(false);
    EXPECT_THAT(registry.writes,
                ElementsAre("100=0.50", "102=0.50", "100 text", "102 text", "100=0.25", "101=0.75", "102=0.50"));
    // Values are gathered from active entries, so 101's 0.75 is left out; asking for its text by
    // id still works.
    EXPECT_THAT(view.GetParamValues(), ElementsAre(0.25f, 0.5f));
    EXPECT_EQ(view.GetParamNormalizedText(101), "0.750000");
}

TEST_F(ViewControlledTest, NotificationReachesTheViewThroughItsController)
{
    RecordingView view(&generator, {110});
    RecordingView other(&generator, {110});
    view.SetParamValue(110, 0.3f, true);
    // The last argument decides on notification: this write refreshes neither view, so each list
    // holds just the one entry from the write above. Both views are notified because they share
    // parameter 110.
    view.SetParamValue(view.CurrentParamId(), 0.4f, false);
    EXPECT_THAT(view.refreshes, ElementsAre(110));
    EXPECT_THAT(other.refreshes, ElementsAre(110));
}

TEST_F(ViewControlledTest, DiscreteCounts)
{
    SmartComponent component("Selector");
    RecordingView view(&generator, {120}, &component);
    RecordingView loose(&generator, {121});
    EXPECT_THAT(ErrorOf([&] { view.GetDiscreteValueCount(120); }),
                StartsWith("IViewControlled - The parameter P120(attached to Selector) should be discrete but isn't, "
                           "maybe you forgot to assign an item list for this parameter.("));
    // Three items make the parameter discrete with a count of 3; without items the count is an
    // error, not 0.
    registry.At(120).items = {"a", "b", "c"};
    EXPECT_EQ(view.CheckDiscreteValueCount(120, 3), 3);
    EXPECT_THAT(ErrorOf([&] { view.CheckDiscreteValueCount(120, -1); }),
                StartsWith("IViewControlled - The parameter P120(attached to Selector) have 3 discrete values but "
                           "this not match to the component nb values (4294967295)("));
    // A view built without a component reports None in place of the component title.
    EXPECT_THAT(ErrorOf([&] { loose.GetDiscreteValueCount(121); }), HasSubstr("(attached to None)"));
}

TEST_F(ViewControlledTest, ReapplyCallsTheHookAndRefreshesInIdOrder)
{
    RecordingView view(&generator, {9, -1, 3, 9});
    view.ReapplyParamIds();
    // Hooks receive the entry index and id in entry order, skipping the gap at index 1. The
    // refreshes below are sorted by id instead, with 9 repeated for its two entries.
    EXPECT_THAT(view.hooks, ElementsAre(std::pair(0, 9), std::pair(2, 3), std::pair(3, 9)));
    EXPECT_THAT(view.refreshes, ElementsAre(3, 9, 9));
    // An id bound twice is found at its first entry.
    EXPECT_EQ(view.GetParamIdxFromId(9), 0);
    // An empty entry is no parameter to find.
    EXPECT_EQ(view.GetParamIdxFromId(-1), -1);
}

TEST_F(ViewControlledTest, TooltipTextsAndInfo)
{
    RecordingView view(&generator, {130});
    registry.At(130).value = 0.5f;
    // Read before SetTooltipName, so this is the text supplied by the parameter.
    EXPECT_EQ(view.GetTooltipText(130), "Param 130");
    view.SetTooltipName("Drive");
    view.SetTooltipColour(0xFF112233u);
    std::vector<ParamTooltipInfo> lines;
    view.AppendParameterInfo(lines);
    view.AppendTooltipInfo(lines);
    ASSERT_EQ(lines.size(), 2u);
    EXPECT_EQ(lines[0].paramId, 130);
    EXPECT_EQ(lines[0].title, "Drive");
    EXPECT_EQ(lines[0].text, "v0.50");
    EXPECT_EQ(lines[0].colour, 0xFF112233u);
    EXPECT_EQ(lines[0].valueText, "0.500000");
    EXPECT_EQ(lines[0].name, "P130");
    // The tooltip line belongs to no single parameter: its id is -1, its text is the parameter
    // name, and the colour set on the view does not reach it.
    EXPECT_EQ(lines[1].paramId, -1);
    EXPECT_EQ(lines[1].text, "P130");
    EXPECT_EQ(lines[1].colour, kTooltipColourUnset);
}

TEST_F(ViewControlledTest, DestructionReleasesTheComponentAndTheControllers)
{
    SmartComponent component("Fader");
    {
        // The inner scope ends the view while the component is alive, so both sides of the
        // detachment can be checked afterwards.
        RecordingView view(&generator, {140}, &component);
        EXPECT_EQ(component.GetViewControlled(), &view);
        EXPECT_EQ(registry.At(140).views.size(), 1u);
    }
    EXPECT_EQ(component.GetViewControlled(), nullptr);
    EXPECT_TRUE(registry.At(140).views.empty());

    // A view that outlives its component does not touch it.
    auto doomed = std::make_unique<SmartComponent>("Doomed");
    auto view = std::make_unique<RecordingView>(&generator, std::vector<int32_t>{141}, doomed.get());
    doomed.reset();
    // Nothing is asserted here: the view's destructor must simply run without using the component
    // pointer, which dangles by now.
    view.reset();
}

} // namespace BindingTest
