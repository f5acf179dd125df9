// Parameter groups built from descriptions: the group dispatcher's clicks, outlines, clearing
// and emptiness reports, and the linked groups in copy and offset modes.
#include "BehaviourFixture.h"

#include "core/actions/groups/GroupDispatcher.h"
#include "core/graphics/StrokeDrawable.h"

namespace
{

using namespace BehaviourTest;

// Each test builds a dispatcher through MakeDispatcher, drives it through its slots, clicks or
// registry changes, and then reads the recorded calls, parameter writes and outlines. Both logs
// are emptied before the step under test, so an expectation covers that step alone.
class Groups : public BehaviourFixture
{
protected:
    void SetUp() override
    {
        BehaviourFixture::SetUp();
        // Five items give group g the normalised value g / 4, so group 2 is 0.5 and 0 stands for
        // no group. The expected values in the tests rest on this count.
        for (int32_t id = 1; id <= 4; ++id)
            registry.At(id).items = {"0", "1", "2", "3", "4"};
    }
    // Node Ei binds parameter i and holds the single component Ci, so one number links parameter,
    // node and box. Returns null when the action is missing, which the callers assert on before
    // use.
    GroupDispatcher* MakeDispatcher()
    {
        std::string components, nodes;
        for (int i = 1; i <= 4; ++i)
        {
            const std::string n = std::to_string(i);
            components += R"(<box title="C)" + n + R"(" x="0" y="0" w="10" h="10"/>)";
            nodes += R"(<node name="E)" + n + R"(" param=")" + n + R"("><component name="C)" + n + R"("/></node>)";
        }
        EXPECT_TRUE(Build(
            components + R"(<rec title="Log" x="0" y="0" w="1" h="1"/><rec title="Full" x="0" y="0" w="1" h="1"/>)",
            R"(<group_dispatcher title="G">)" + nodes + "</group_dispatcher>"));
        GroupDispatcher* g = Action<GroupDispatcher>("G");
        if (g != nullptr)
        {
            // Both signals end in the same slot of "Log" and look alike there, as "Log.Int(n)".
            // "GroupIsNonEmpty" goes to "Full" instead, so the full and the empty reports can be
            // told apart.
            for (const char* signal : {"SelectGroup", "GroupIsEmpty"})
                SignalConnector(g, Rec("Log")).ConnectSignalToSlot(signal, "Int");
            SignalConnector(g, Rec("Full")).ConnectSignalToSlot("GroupIsNonEmpty", "Int");
            SignalConnector(g, Rec("Log")).ConnectSignalToSlot("GroupChanged", "IntInt");
        }
        // Calls recorded while building and connecting are dropped, so a test starts from an empty
        // log.
        TakeCalls();
        return g;
    }
    // Storing the value alone tells no listener, so the notification has to follow it. Tests that
    // want a silent change write to registry.At(id).value directly.
    void Set(int32_t id, float value)
    {
        registry.At(id).value = value;
        registry.Notify(id);
    }
    StrokeDrawable& Outline(const char* name) { return Component(name)->GetBorder(); }
    juce::MouseEvent Event(juce::Component& c)
    {
        return juce::MouseEvent(juce::Desktop::getInstance().getMainMouseSource(), {2.f, 2.f}, {}, 0.f, 0.f, 0.f, 0.f,
                                0.f, &c, &c, juce::Time(0), {2.f, 2.f}, juce::Time(0), 1, false);
    }
};

TEST_F(Groups, ClicksToggleTheCurrentGroupAndOutlinesFollow)
{
    GroupDispatcher* g = MakeDispatcher();
    ASSERT_NE(g, nullptr);
    // Edit mode comes first: the elements are enabled in it and disabled again when it is left, as
    // the end of the test shows.
    Call<void(int)>(*g, "EditModeChanged", 1);
    Call<void(int)>(*g, "CurrentGroupNumberChanged", 2);
    EXPECT_TRUE(Component("C1")->isEnabled());
    // Drops earlier writes, so the next check sees what the click alone wrote.
    registry.TakeWrites();
    g->onSmartComponentClicked(Component("C1"), Event(*Component("C1")));
    // The current group 2 out of the values 0 to 4 is written as 2 / 4 = 0.5.
    EXPECT_EQ(registry.TakeWrites(), std::vector<std::string>{"1=0.5!"});
    EXPECT_EQ(Outline("C1").GetColour(), juce::Colour(0xFFEC9CF9u));
    // A negative dash length is what a grouped element's solid outline reports, against 2 for the
    // dashed one below.
    EXPECT_LT(Outline("C1").GetDashLength(), 0.0f);
    // Clicking it again takes it out of any group: white and dashed in edit mode.
    g->onSmartComponentClicked(Component("C1"), Event(*Component("C1")));
    EXPECT_EQ(registry.TakeWrites(), std::vector<std::string>{"1=0!"});
    EXPECT_EQ(Outline("C1").GetColour(), juce::Colour(0xFFFFFFFFu));
    EXPECT_FLOAT_EQ(Outline("C1").GetDashLength(), 2.0f);
    // Leaving edit mode disables the elements and greys the ungrouped outlines.
    Call<void(int)>(*g, "EditModeChanged", 0);
    EXPECT_FALSE(Component("C1")->isEnabled());
    EXPECT_EQ(Outline("C1").GetColour(), juce::Colour(0xFF5E5E62u));
}

TEST_F(Groups, ClearingAndEmptinessReports)
{
    GroupDispatcher* g = MakeDispatcher();
    ASSERT_NE(g, nullptr);
    // With five values 0.25 is 0.25 * 4 = 1. These three values are stored without a notification,
    // so the refresh below has to read them from the registry.
    registry.At(2).value = 0.25f; // group 1
    registry.At(3).value = 0.25f; // group 1
    registry.At(4).value = 1.0f;  // group 4
    Call<void()>(*g, "RefreshEmptyness");
    // One report for each group from 1 to 4, in order: 1 and 4 have members, 2 and 3 have none.
    // Group 0 gets no report, as it means ungrouped.
    EXPECT_EQ(TakeCalls(), (std::vector<std::string>{"Full.Int(1)", "Log.Int(2)", "Log.Int(3)", "Full.Int(4)"}));
    registry.At(1).value = 0.75f; // group 3
    registry.Notify(1);
    TakeCalls();
    Call<void(int)>(*g, "ClearGroupInt", 3);
    // Clearing may report more than the two calls of interest, so just the end of the log is
    // compared. The size is asserted first because end() - 2 needs two entries.
    const std::vector<std::string> taken = TakeCalls();
    ASSERT_GE(taken.size(), 2u);
    EXPECT_EQ(std::vector<std::string>(taken.end() - 2, taken.end()),
              (std::vector<std::string>{"Log.Int(3)", "Log.Int(0)"}));
    // 0.75 stood for group 3. Clearing that group sends its member back to value 0, which is no
    // group.
    EXPECT_FLOAT_EQ(registry.At(1).value, 0.0f);
    Call<void(int)>(*g, "RefreshGroup", 3);
    // "GroupChanged" is the one signal connected to "IntInt", so this entry can come from nothing
    // else.
    EXPECT_EQ(TakeCalls(), std::vector<std::string>{"Log.IntInt(3,4)"});
}

TEST_F(Groups, DeclarationErrors)
{
    // Six items are one more than the accepted five, which the third case needs. Parameters 1 to 4
    // have exactly five and pass.
    registry.At(5).items = {"0", "1", "2", "3", "4", "5"};
    const struct
    {
        std::string action;
        std::string message;
    } cases[] = {
        {R"(<group_dispatcher title="G"><node name="E"/></group_dispatcher>)",
         "[Group Dispatcher] G : The node E does not have a parameter "},
        {R"(<group_dispatcher title="G"><node name="E" param="1"><component name="Nope"/></node></group_dispatcher>)",
         "[Group Dispatcher] G : Child component Nope of node E does not exist."},
        {R"(<group_dispatcher title="G"><node name="E" param="5"/></group_dispatcher>)",
         "[Group Dispatcher] G : The group parameter of node E has more than 5 values."},
    };
    for (const auto& c : cases)
    {
        // No components are built, so "Nope" cannot be found. The message is searched for within
        // the error, which may hold further text around it.
        const std::string error = BuildError("", c.action);
        EXPECT_NE(error.find(c.message), std::string::npos) << c.action << "\n" << error;
    }
}

TEST_F(Groups, LinkedParametersCopyOrMoveByTheSameAmount)
{
    // Three different values, so a copy from one parameter to another is visible at once.
    registry.At(10).value = 0.1f;
    registry.At(11).value = 0.2f;
    registry.At(12).value = 0.9f;
    ASSERT_TRUE(Build("", R"(<view_linked_group title="L"><multiple_params param="10"/><multiple_params param="11"/>
        <multiple_params param="12"/></view_linked_group>)"));
    ViewLinkedGroup* copy = Action<ViewLinkedGroup>("L");
    ASSERT_NE(copy, nullptr);
    // Link group 0 never propagates.
    Set(10, 0.4f);
    EXPECT_FLOAT_EQ(registry.At(11).value, 0.2f);
    // The first argument is the position in the list of linked parameters, the second the link
    // group. Parameters 10 and 11 join group 1, while 12 stays in group 0.
    Call<void(int, int)>(*copy, "ChangeGroupValue", 0, 1);
    Call<void(int, int)>(*copy, "ChangeGroupValue", 1, 1);
    Set(10, 0.3f);
    // In the default mode the linked parameter takes the very value, 0.3, whatever it held before.
    // Parameter 12 keeps 0.9 because it is in no link group.
    EXPECT_FLOAT_EQ(registry.At(11).value, 0.3f);
    EXPECT_FLOAT_EQ(registry.At(12).value, 0.9f);
    // While links are suspended a change stays with its own parameter: 10 moves to 0.6 and 11
    // keeps 0.3.
    Call<void(int)>(*copy, "SuspendLinks", 1);
    Set(10, 0.6f);
    EXPECT_FLOAT_EQ(registry.At(11).value, 0.3f);

    // Offset: references keep values past the range, so the spacing comes back.
    Reset();
    // The spacing to keep is 0.8 - 0.5 = 0.3.
    registry.At(10).value = 0.5f;
    registry.At(11).value = 0.8f;
    ASSERT_TRUE(Build("", R"(<view_linked_group title="O" mode="offset"><multiple_params param="10"/>
        <multiple_params param="11"/></view_linked_group>)"));
    ViewLinkedGroup* offset = Action<ViewLinkedGroup>("O");
    ASSERT_NE(offset, nullptr);
    Call<void(int, int)>(*offset, "ChangeGroupValue", 0, 1);
    Call<void(int, int)>(*offset, "ChangeGroupValue", 1, 1);
    // a is written to parameter 10, b is what parameter 11 must then hold, and reference is the
    // unclamped value kept for 11. At a = 0.9 the reference is 0.9 + 0.3 = 1.2 while the parameter
    // stops at 1. Back at 0.5 it is 0.8 again, which a reference clamped to 1 would miss by 0.2.
    // The steps build on each other, so their order matters.
    const struct
    {
        float a, b, reference;
    } steps[] = {{0.7f, 1.0f, 1.0f}, {0.9f, 1.0f, 1.2f}, {0.5f, 0.8f, 0.8f}};
    for (const auto& step : steps)
    {
        Set(10, step.a);
        // The offsets are sums of floats, so both checks allow a small rounding error.
        EXPECT_NEAR(registry.At(11).value, step.b, 1e-5) << step.a;
        EXPECT_NEAR(offset->GetReferences()[1].reference, step.reference, 1e-5) << step.a;
    }
}

} // namespace
