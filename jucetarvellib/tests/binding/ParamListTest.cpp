// Role-ordered parameter lists and the MIDI-learn hooks of a bound view.
#include <gmock/gmock.h>

#include "BindingTestSupport.h"
#include "core/binding/IViewControlledWithParamList.h"

namespace BindingTest
{
using ::testing::ElementsAre;
using ::testing::StartsWith;

// Gives the view an empty refresh, as these tests look at its entries and hooks and not at what it
// draws.
class RoleView : public IViewControlledWithParamList
{
public:
    using IViewControlledWithParamList::IViewControlledWithParamList;
    void UpdateViewFromModel(int32_t) override {}
};

class ParamListTest : public ::testing::Test
{
protected:
    // Pairs names[i] with ids[i], for a widget whose own role order is Level, Pan, Mute.
    ParamListSpec Spec(std::vector<std::string> names, std::vector<int32_t> ids)
    {
        ParametersAttributes attributes;
        attributes.paramNames = std::move(names);
        attributes.paramIds = std::move(ids);
        attributes.controllerGenerator = &generator;
        return ParamListSpec::WithParamNames(ParamListSpec(std::move(attributes)), {"Level", "Pan", "Mute"});
    }

    FakeRegistry registry;
    FakeGenerator generator{registry};
    SmartComponent component{"Strip"};
};

TEST_F(ParamListTest, GivenRolesTakeTheWidgetsOrder)
{
    RoleView view(&generator, &component, Spec({"Pan", "Level"}, {7, 3}));
    // Pan=7 and Level=3 are sorted into role order, and Mute, which was not given, holds its place
    // with -1. That empty entry has no controller, and the generator is asked for 3 and 7 alone.
    EXPECT_THAT(view.paramList, ElementsAre(3, 7, -1));
    ASSERT_EQ(view.GetParamCount(), 3u);
    EXPECT_EQ(view.GetEntries()[2].controller, nullptr);
    EXPECT_THAT(generator.created, ElementsAre(3, 7));
    view.CheckParam(0);
    // Index 2 is a known role without a parameter, while index 7 lies past the three roles, so the
    // two calls fail with different messages.
    EXPECT_THAT(ErrorOf([&] { view.CheckParam(2); }), StartsWith("Strip: Missing required parameter .("));
    EXPECT_THAT(ErrorOf([&] { view.RequireParam("Owner", 7); }), StartsWith("Owner: no parameter role at index 7("));

    // The slot's hook keeps the list in step; past the end nothing changes.
    view.SetParamIdForIndex(2, 9);
    view.SetParamIdForIndex(5, 9);
    EXPECT_THAT(view.paramList, ElementsAre(3, 7, 9));
}

TEST_F(ParamListTest, MatchingErrors)
{
    const std::vector<std::string> expected = {"Level", "Pan", "Mute"};
    // A name given twice keeps its last id.
    EXPECT_THAT(RoleView::MatchParamNames(&component, 3, expected, {1, 2}, {"Pan", "Pan"}), ElementsAre(-1, 2, -1));
    EXPECT_THAT(ErrorOf([&] { RoleView::MatchParamNames(&component, 3, expected, {1}, {"Gain"}); }),
                StartsWith("Strip : unsupported parameter Gain("));
    // Three role names against a count of 2. Without a component the message opens with the class
    // name instead of a title.
    EXPECT_THAT(ErrorOf([&] { RoleView::MatchParamNames(nullptr, 2, expected, {}, {}); }),
                StartsWith("IViewControlledWithParamList : param count and param name incompatible("));
    // One name and no ids: a name needs an id at its own position.
    EXPECT_THAT(ErrorOf([&] { RoleView::MatchParamNames(&component, 3, expected, {}, {"Pan"}); }),
                StartsWith("Strip : parameter Pan has no id("));
    // Letter case matters.
    EXPECT_THAT(ErrorOf([&] { RoleView(&generator, &component, Spec({"level"}, {3})); }),
                StartsWith("Strip : unsupported parameter level("));
    // The constructor that threw must not leave the component pointing at a view that was never
    // finished.
    EXPECT_EQ(component.GetViewControlled(), nullptr);
}

// Parameter 3 takes MIDI and parameter 7 does not, while the empty Mute entry gives Init nothing
// to bind.
TEST_F(ParamListTest, MidiInitBindsEntriesWithControllers)
{
    registry.At(3).acceptsMidi = true;
    RoleView view(&generator, &component, Spec({"Level", "Pan"}, {3, 7}));
    // A null component is refused only where there is a controller to bind.
    const std::string error = ErrorOf([&] { MidiAssignable::Init(view, nullptr, nullptr); });
    // The message ends with the place it was raised at. What follows the last colon is copied from
    // the error itself, so the check does not depend on that part.
    EXPECT_EQ(error, "Cannot have a parent null(Tarvel::JuceTarvelLib::MidiAssignable::Init:" +
                         error.substr(error.rfind(':') + 1));
    // All three entries are empty here, so the null component is never needed.
    RoleView unbound(&generator, &component, Spec({}, {}));
    EXPECT_NO_THROW(MidiAssignable::Init(unbound, nullptr, nullptr));

    MidiAssignable::Init(view, nullptr, &component);
    const MidiAssignable& level = view.GetMidiAssignable(3);
    EXPECT_EQ(level.GetComponent(), &component);
    EXPECT_TRUE(level.IsAssignable());
    EXPECT_TRUE(level.HasCapability(2));
    EXPECT_FALSE(view.GetMidiAssignable(7).IsAssignable());
    // The link runs both ways: the view finds the hook by id, and the controller points at that
    // same object.
    EXPECT_EQ(view.GetParameterController(3).GetMidiAssignable(), &level);
    // An id no entry carries answers the first entry's hook; -1 finds no entry, not even the
    // empty Mute entry.
    EXPECT_EQ(&view.GetMidiAssignable(99), &level);
    EXPECT_EQ(&view.GetMidiAssignable(-1), &level);

    // With an empty list there is no first entry to fall back on, so the lookup throws.
    RecordingView none(&generator, {}, &component);
    EXPECT_THAT(ErrorOf([&] { none.GetMidiAssignable(1); }),
                StartsWith("Calling GetMidiAssignable on IViewControlled \"Strip\" with no parameters.("));
}

// The hook is a member of the entry, so its address changes whenever the entries are moved to new
// storage, and a pointer kept in a controller would then be stale. The list grows from 1 to 9 and
// then to 18 entries to force such moves.
TEST_F(ParamListTest, ControllersPointAtTheirHookAfterEntriesMove)
{
    RecordingView view(&generator, {1}, &component);
    MidiAssignable::Init(view, nullptr, &component);
    // Growing the entries moves them; every controller must still point at its own hook.
    view.Init({2, 3, 4, 5, 6, 7, 8, 9});
    MidiAssignable::Init(view, nullptr, &component);
    view.Init({10, 11, 12, 13, 14, 15, 16, 17, 18});
    // Ids 1 to 9 were bound before the last growth and must follow their entries. Ids 10 to 18
    // were added after the last MidiAssignable::Init, so their controllers have no hook yet.
    for (const auto& entry : view.GetEntries())
        EXPECT_EQ(entry.controller->GetMidiAssignable(), entry.paramId <= 9 ? &entry.assignable : nullptr)
            << entry.paramId;
}

} // namespace BindingTest
