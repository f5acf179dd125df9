// The signals and slots a bound view offers through its component's tables.
#include <boost/signals2/signal.hpp>
#include <gmock/gmock.h>

#include "BindingTestSupport.h"

namespace BindingTest
{
using ::testing::ElementsAre;
using ::testing::IsEmpty;

class ViewControlledSlotsTest : public ::testing::Test
{
protected:
    // The slot of that name from the component's table, called with args.
    template <class Sig, class... Args>
    void Call(const std::string& name, Args... args)
    {
        // Runs the slot the way a connection would, through the table and not through the view.
        // The cast needs the exact signature, so Sig must be spelled as the slot was stored, const
        // reference included; any other type throws.
        SignalSlotEntry slot;
        ASSERT_TRUE(component.GetSlot(name, slot)) << name;
        boost::any_cast<std::function<Sig>>(slot.value)(args...);
    }

    FakeRegistry registry;
    FakeGenerator generator{registry};
    // Outlives the views, which are local to each test, so the table can still be asked after a
    // view is gone.
    SmartComponent component{"Strip"};
};

// What counts is the component the view was built with. Passing one to the call does not help, and
// even the known names are refused.
TEST_F(ViewControlledSlotsTest, ViewWithoutComponentRegistersNothing)
{
    RecordingView view(&generator, {1});
    for (const char* name : {"ParameterValueChanged", "SwitchParam", "SetParamValue", "Unknown"})
    {
        EXPECT_FALSE(view.RegisterSignalImpl(&component, name)) << name;
        EXPECT_FALSE(view.RegisterSlotImpl(&component, name)) << name;
    }
}

TEST_F(ViewControlledSlotsTest, NamesAreExact)
{
    RecordingView view(&generator, {1}, &component);
    // A name has to match in full and in letter case; a different first letter or one extra
    // character is enough to be refused.
    EXPECT_FALSE(view.RegisterSignalImpl(nullptr, "parameterValueChanged"));
    EXPECT_FALSE(view.RegisterSignalImpl(nullptr, "ParameterValueChangedX"));
    EXPECT_FALSE(view.RegisterSlotImpl(nullptr, "switchparam"));
    for (const char* name : {"SwitchParam", "ResetParam", "SetParamValue", "Parameter_NotifyAll",
                             "Parameter_NotifyFirst", "Parameter_NotifyIdx", "SetParamIdForIndex",
                             "UnselectControllerForAssignment", "SelectControllerForAssignment"})
        EXPECT_NO_THROW(component.GetSlotType(name)) << name;
    // The type tells which signature a connection must have. Parameter_NotifyIdx takes the index
    // and an on/off value, both as int.
    EXPECT_EQ(component.GetSlotType("Parameter_NotifyIdx"), e_void_int_int);
    EXPECT_EQ(component.GetSlotType("ResetParam"), e_void_string);
    EXPECT_EQ(component.GetSlotType("SetParamValue"), e_void_double);
    EXPECT_EQ(component.GetSignalType("ParameterValueChangedWithParamId"), e_void_int_float);
    EXPECT_EQ(component.GetSignalType("DiscreteParameterValueChanged"), e_void_int);
}

TEST_F(ViewControlledSlotsTest, SignalsReachConnectionsAndASecondRequestKeepsThem)
{
    RecordingView view(&generator, {1}, &component);
    std::vector<double> received;
    SignalSlotEntry entry;
    // Asking the component's table for the name is what makes the view create the signal.
    ASSERT_TRUE(component.GetSignal("ParameterValueChanged", entry));
    boost::signals2::scoped_connection connection =
        boost::any_cast<boost::signals2::signal<void(double)>*>(entry.value)->connect([&](double v) {
            received.push_back(v);
        });

    // Asking again must not replace the signal the table points at.
    EXPECT_TRUE(view.RegisterSignalImpl(&component, "ParameterValueChanged"));
    // Exactly one value must arrive, through the connection made before the second request.
    view.EmitParameterValueChanged(0.25);
    EXPECT_THAT(received, ElementsAre(0.25));

    SignalSlotEntry again;
    ASSERT_TRUE(component.GetSignal("ParameterValueChanged", again));
    // Both entries hold the same address, so connections made through either of them reach one
    // signal.
    EXPECT_EQ(boost::any_cast<boost::signals2::signal<void(double)>*>(again.value),
              boost::any_cast<boost::signals2::signal<void(double)>*>(entry.value));
    // Not asked for: emitting does nothing.
    view.EmitDiscreteParameterValueChanged(3);
}

// Each entry carries an active mark, and the value slots write to the marked entries only. At the
// start the first entry alone is marked.
TEST_F(ViewControlledSlotsTest, ValueSlotsWriteActiveEntries)
{
    RecordingView view(&generator, {1, 2, 3}, &component);
    registry.At(1).defaultValue = 0.75f;
    // Differs from the default of parameter 1, to show that each entry's own default is not what
    // ResetParam writes.
    registry.At(2).defaultValue = 0.1f;

    Call<void(double)>("SetParamValue", 0.25);
    EXPECT_THAT(registry.writes, ElementsAre("1=0.25"));
    registry.writes.clear();

    Call<void()>("Parameter_NotifyAll");
    Call<void(double)>("SetParamValue", 0.5);
    EXPECT_THAT(registry.writes, ElementsAre("1=0.50", "2=0.50", "3=0.50"));
    registry.writes.clear();

    // The first parameter's default goes to every active entry, with notification.
    view.refreshes.clear();
    // The string argument has no effect on what is written.
    Call<void(const std::string&)>("ResetParam", std::string("whatever"));
    EXPECT_THAT(registry.writes, ElementsAre("1=0.75", "2=0.75", "3=0.75"));
    EXPECT_THAT(view.refreshes, ElementsAre(1, 2, 3));
    registry.writes.clear();

    // Marks the first entry only, then index 2 is switched on and index 0 off. That leaves index
    // 2, which is parameter 3, as the only one to be written.
    Call<void()>("Parameter_NotifyFirst");
    Call<void(int, int)>("Parameter_NotifyIdx", 2, 1);
    Call<void(int, int)>("Parameter_NotifyIdx", 0, 0);
    Call<void(double)>("SetParamValue", 1.0);
    EXPECT_THAT(registry.writes, ElementsAre("3=1.00"));
    // Marks only: the view was never switched.
    EXPECT_EQ(view.GetCurrentIndex(), -1);
}

TEST_F(ViewControlledSlotsTest, SwitchAndRetargetSlots)
{
    RecordingView view(&generator, {1, 2}, &component);
    Call<void(int)>("SwitchParam", 1);
    EXPECT_EQ(view.GetCurrentIndex(), 1);
    // The switch may have refreshed the view already, so the list is emptied to see the retarget
    // alone.
    view.refreshes.clear();

    Call<void(int, int)>("SetParamIdForIndex", 0, 7);
    EXPECT_EQ(view.GetEntries()[0].paramId, 7);
    // The hook receives the index and the new id, and the refresh then runs for the new id.
    EXPECT_THAT(view.hooks, ElementsAre(std::pair(0, 7)));
    EXPECT_THAT(view.refreshes, ElementsAre(7));

    // Past the end, or before the start: the entries stay, the hook and the refresh still run.
    Call<void(int, int)>("SetParamIdForIndex", 5, 9);
    Call<void(int, int)>("SetParamIdForIndex", -1, 8);
    EXPECT_THAT(view.hooks, ElementsAre(std::pair(0, 7), std::pair(5, 9), std::pair(-1, 8)));
    EXPECT_THAT(view.refreshes, ElementsAre(7, 9, 8));
    EXPECT_EQ(view.GetParamCount(), 2u);

    // An id of -1 takes the controller away. Only when both entries have lost theirs does the view
    // report that it has none.
    Call<void(int, int)>("SetParamIdForIndex", 0, -1);
    Call<void(int, int)>("SetParamIdForIndex", 1, -1);
    EXPECT_FALSE(view.HasController());
}

// The entry with id -1 has no controller and is skipped. Selection does not look at the active
// marks, so parameter 3 is reached although only the first entry is active.
TEST_F(ViewControlledSlotsTest, AssignmentSelectionReachesEveryController)
{
    RecordingView view(&generator, {1, -1, 3}, &component);
    Call<void()>("SelectControllerForAssignment");
    Call<void()>("UnselectControllerForAssignment");
    EXPECT_THAT(registry.writes, ElementsAre("1 select", "3 select", "1 unselect", "3 unselect"));
}

// A caller may hold its copy of a slot longer than the view lives, so the stored function has to
// notice that the view is gone and must not reach into it.
TEST_F(ViewControlledSlotsTest, SlotsOutlivingTheirViewDoNothing)
{
    auto view = std::make_unique<RecordingView>(&generator, std::vector<int32_t>{1}, &component);
    SignalSlotEntry slot;
    ASSERT_TRUE(component.GetSlot("SetParamValue", slot));
    view.reset();
    boost::any_cast<std::function<void(double)>>(slot.value)(0.5);
    EXPECT_THAT(registry.writes, IsEmpty());
}

} // namespace BindingTest
