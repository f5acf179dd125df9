// The linked parameter dispatcher and the linked views: how linked parameters follow a master
// or each other, the link's switching, and what their declarations refuse.
#include <memory>

#include "ValueActionsSupport.h"
#include "core/actions/values/LinkedComponentParamDispatcher.h"
#include "core/actions/values/ViewLinked.h"
#include "core/binding/ParametersAttributes.h"

namespace
{
using namespace ValueActionsTest;

// ---- Dispatcher -------------------------------------------------------------------------------

class DispatcherTest : public ValueActionTest
{
protected:
    // Each name is the prefix "Gain_", a number counted from 1 and the suffix "_L", so a count of
    // 3 reaches ids 11 to 13. The indexes given to SetStatus start at 0: index 1 is id 12.
    DispatcherTest()
    {
        Param("Gain_1_L", 11, 0.5f);
        Param("Gain_2_L", 12, 0.3f);
        Param("Gain_3_L", 13, 0.95f);
    }
    std::unique_ptr<LinkedComponentParamDispatcher> Make(const std::string& extra)
    {
        Xml xml(R"(<linkedcompparamdispatcher title="D" param_prefix="Gain_" param_suffix="_L" params_count="3" )" +
                extra + "/>");
        return std::unique_ptr<LinkedComponentParamDispatcher>(
            LinkedComponentParamDispatcher::Create(xml.Root(), "D", context));
    }
};

TEST_F(DispatcherTest, LinkedParametersFollowTheMasterByMode)
{
    // The default mode adds the master's change of +0.1: 0.3 becomes 0.4, and 0.95 would be 1.05
    // but stops at 1.0. The absolute mode copies 0.6. With these numbers keep_diff gives the same
    // as the default.
    struct Case
    {
        std::string attributes;
        float master;
        float second;
        float third;
    };
    // Master 0.5 -> 0.6, linked at 0.3 and 0.95 (the third clamps in the relative mode).
    const std::vector<Case> cases{
        {"", 0.6f, 0.4f, 1.0f},
        {R"(absolute_link="1")", 0.6f, 0.6f, 0.6f},
        {R"(keep_diff="1")", 0.6f, 0.4f, 1.0f},
    };
    for (const Case& c : cases)
    {
        // The previous case moved both linked values, so they are put back before the next
        // dispatcher is made.
        registry.At(12).value = 0.3f;
        registry.At(13).value = 0.95f;
        auto d = Make(c.attributes);
        EXPECT_EQ(d->GetEntries()[1].paramId, 12);
        // The call must not become the new reference either: the later move to 0.6 still counts as
        // +0.1 from 0.5.
        d->ParamChanged(11, 0.6f); // no master yet: nothing
        EXPECT_EQ(Value(12), 0.3f);
        // Status 3 makes an entry the master and 1 links it; 0, used in the next test, releases
        // it.
        d->SetStatus(0, 3);
        d->SetStatus(1, 1);
        d->SetStatus(2, 1);
        // ParamChanged is called directly, so the registry still has 0.3 for id 12 and the next
        // step starts from there.
        d->ParamChanged(12, 0.9f); // not the master
        d->ParamChanged(11, c.master);
        EXPECT_NEAR(Value(12), c.second, 1e-6f) << c.attributes;
        EXPECT_NEAR(Value(13), c.third, 1e-6f) << c.attributes;
    }
}

TEST_F(DispatcherTest, KeepDifferenceFollowsAHandMoveAndSignalModeWritesNothing)
{
    auto keep = Make(R"(keep_diff="1")");
    keep->SetStatus(0, 3);
    keep->SetStatus(1, 1);
    // The difference is taken anew after the hand move: 0.7 - 0.3 = 0.4. With the first difference
    // of 0.2 the result would be 0.5.
    Set(12, 0.2f); // moved by hand: 0.3 below the master now
    keep->ParamChanged(11, 0.7f);
    EXPECT_NEAR(Value(12), 0.4f, 1e-6f);
    // Once released, the second parameter keeps its 0.4 while the master drops to 0.1.
    keep->SetStatus(1, 0);
    keep->ParamChanged(11, 0.1f);
    EXPECT_NEAR(Value(12), 0.4f, 1e-6f);

    // The first dispatcher wrote to the registry, so its writes are cleared before the check that
    // signal mode makes none.
    registry.writes.clear();
    auto signalling = Make(R"(update-mode="signal")");
    Recorder recorder;
    ASSERT_TRUE(recorder.Listen(signalling.get(), "lcpd_updateparam", "IntFloat"));
    signalling->SetStatus(0, 3);
    signalling->SetStatus(1, 1);
    signalling->SetStatus(2, 1);
    registry.At(13).value = 1.0f;
    signalling->ParamChanged(11, 0.8f); // +0.3: the third stays at 1.0 and is not sent
    EXPECT_TRUE(registry.writes.empty());
    // The second goes from 0.4 to 0.7 and is sent as an id and value pair. The listener has to
    // apply it, since the registry is left alone.
    ASSERT_EQ(recorder.floats.size(), 1u);
    EXPECT_EQ(recorder.floats[0].first, 12);
    EXPECT_NEAR(recorder.floats[0].second, 0.7f, 1e-6f);

    Xml missing(R"(<linkedcompparamdispatcher title="D" params_count="3"/>)");
    EXPECT_EQ(ErrorOf([&] {
                  delete LinkedComponentParamDispatcher::Create(missing.Root(), "D", context);
              }).rfind("[LINKED COMPONENT PARAM DISPATCHER] Missing attribute param_prefix", 0),
              0u);
}

// ---- Linked views -----------------------------------------------------------------------------

class ViewLinkedTest : public ValueActionTest
{
protected:
    ViewLinkedTest()
    {
        Param("A", 21, 0.2f);
        Param("B", 22, 0.5f);
        Param("C", 23, 0.8f);
        Param("Link", 24, 1.0f);
    }
    // Each letter of params names one parameter, so "AB" makes a group of two. The controlled tag
    // goes through its own Create; the plain one is handed attributes that are read here first.
    std::unique_ptr<ViewLinked> Make(const std::string& attributes, const std::string& tag = "view_linked",
                                     const std::string& params = "ABC")
    {
        std::string text = "<" + tag + R"( title="L" )" + attributes + ">";
        for (const char p : params)
            text += R"(<multiple_params param=")" + std::string(1, p) + R"("/>)";
        text += "</" + tag + ">";
        Xml xml(text);
        if (tag == "view_linked_controlled")
            return std::unique_ptr<ViewLinked>(ViewLinkedControlled::Create(xml.Root(), "L", context));
        const ParametersAttributes attributesRead = GetParametersAttributes(xml.Root(), "L", context, "param");
        return std::unique_ptr<ViewLinked>(ViewLinked::CreateVL(xml.Root(), "L", context, attributesRead));
    }
    std::vector<float> Values() { return {Value(21), Value(22), Value(23)}; }
};

TEST_F(ViewLinkedTest, ModesPropagateOnceThroughTheGroup)
{
    BindingLog log;
    CLog::GetInstance()->SetCategoryLevel("gui", CLog::Info);
    auto notified = Make("");
    // Lines logged while the link was made are thrown away, so the count below covers the one
    // change.
    log.Take();
    Set(22, 0.7f);
    EXPECT_EQ(Values(), (std::vector<float>{0.7f, 0.7f, 0.7f}));
    size_t updates = 0;
    for (const std::string& line : log.Take())
        updates += line.find("Update view for param 22, (idx:1) on component L") != std::string::npos ? 1 : 0;
    // The link writes the other two parameters itself, and those writes must not come back as a
    // second update for parameter 22.
    EXPECT_EQ(updates, 1u);
    // The old link has to be gone before the next mode is tried, or both would react to the same
    // parameters.
    notified.reset();

    registry.At(21).value = 0.2f;
    registry.At(23).value = 0.8f;
    // The mode keeps the values in rising order by moving those in the way. Raising the second to
    // 0.9 lifts the third from 0.8 and leaves the first; lowering it to 0.1 pulls the first down
    // from 0.2 and leaves the third.
    auto increasing = Make(R"(mode="increasing")");
    Set(22, 0.9f);
    EXPECT_EQ(Values(), (std::vector<float>{0.2f, 0.9f, 0.9f}));
    Set(22, 0.1f);
    EXPECT_EQ(Values(), (std::vector<float>{0.1f, 0.1f, 0.9f}));
    increasing.reset();

    // The items are set before the link is made, because the discrete mode refuses parameters
    // without them.
    registry.At(21).items = {"0", "1", "2", "3"};
    registry.At(22).items = {"0", "1", "2", "3"};
    registry.At(23).items = {"0", "1", "2", "3"};
    registry.At(21).value = 0.0f;
    registry.At(23).value = 0.0f;
    auto discrete = Make(R"(mode="discrete-increasing")");
    Set(22, 0.5f); // index 2: the third goes to 2 / 4
    EXPECT_EQ(Values(), (std::vector<float>{0.0f, 0.5f, 0.5f}));
}

TEST_F(ViewLinkedTest, AffinityResetOnUnlinkAndCondition)
{
    registry.At(21).value = 0.2f;
    registry.At(22).value = 0.6f;
    registry.At(21).defaultValue = 0.1f;
    registry.At(22).defaultValue = 0.4f;
    // The reset index counts from 0, so 1 means the second parameter, whose default is 0.4. The
    // idx of 3 is the link's own number: it is sent with "IsLinkedAlready" and compared in
    // CheckLink.
    auto link =
        Make(R"(link-affinity="max" rst-on-unlink="1" ignore-updates-condition="1" idx="3")", "view_linked", "AB");
    Recorder recorder;
    ASSERT_TRUE(recorder.Listen(link.get(), "IsLinkedAlready", "Int"));
    registry.writes.clear();
    link->ToggleLinkedViewActive(0);
    // Only the second returns to its default, quietly.
    EXPECT_EQ(registry.writes, (std::vector<std::string>{"22=0.40"}));
    EXPECT_FALSE(link->IsLinkedActive());
    // While unlinked, the first moves alone to 0.3.
    Set(21, 0.3f);
    EXPECT_EQ(Value(22), 0.4f);
    // Linking again brings both to the larger of 0.3 and 0.4, so it is the first that moves.
    link->ToggleLinkedViewActive(1);
    EXPECT_EQ(Value(21), 0.4f);
    EXPECT_EQ(recorder.ints, (std::vector<int>{3, 3}));

    // Index 2 is not this link's number, so the condition is ignored and 0.9 still passes to the
    // second.
    link->CheckLink(2, 1);
    Set(21, 0.9f);
    EXPECT_EQ(Value(22), 0.9f);
    // With its own index the condition holds updates back: the second stays at 0.9 while the first
    // goes to 0.1. The call with 0 lets later changes through again.
    link->CheckLink(3, 1);
    Set(21, 0.1f);
    EXPECT_EQ(Value(22), 0.9f);
    link->CheckLink(3, 0);
    Set(21, 0.2f);
    EXPECT_EQ(Value(22), 0.2f);
}

TEST_F(ViewLinkedTest, ControlledLinkAndRefusedDeclarations)
{
    registry.At(21).value = 0.2f;
    registry.At(22).value = 0.6f;
    auto link = Make(R"(param="Link" link-affinity="min")", "view_linked_controlled", "AB");
    // The controlling parameter is not a member of the group it switches.
    EXPECT_EQ(link->GetLinkedIds(), (std::vector<int32_t>{21, 22}));
    Set(24, 0.0f);
    EXPECT_FALSE(link->IsLinkedActive());
    Set(21, 0.9f);
    EXPECT_EQ(Value(22), 0.6f);
    // The first moved to 0.9 while unlinked. Linking with "min" takes the smaller of 0.9 and 0.6,
    // so the first comes down and the second stays.
    Set(24, 1.0f);
    EXPECT_TRUE(link->IsLinkedActive());
    EXPECT_EQ(Value(21), 0.6f);
    EXPECT_EQ(Value(22), 0.6f);

    // Each declaration has two parameters, so a reset index of 2 is one past the last. These
    // parameters have no items, which is what the discrete mode refuses.
    const std::vector<std::pair<std::string, std::string>> refused{
        {R"(rst-on-unlink="2")", "[ViewLinked] Resettable idx bigger than param list size."},
        {R"(mode="sideways")", "Unknown mode sideways for ViewLinked"},
        {R"(link-affinity="first")", "Unknown affinity first for ViewLinked"},
        {R"(ignore-updates-condition="1")",
         "[ViewLinked] L have ignore-updates-condition attribute set to 1 but no idx is set. "},
        {R"(mode="discrete-increasing")", "Trying to use the discrete inscreasing mode with non discrete parameters"},
    };
    // The attributes are copied in the capture because a structured binding cannot be captured
    // directly before C++20.
    for (const auto& [attributes, message] : refused)
        EXPECT_EQ(ErrorOf([&, attributes = attributes] { Make(attributes, "view_linked", "AB"); }).rfind(message, 0),
                  0u)
            << attributes;
    EXPECT_EQ(ErrorOf([&] { Make("", "view_linked_controlled", "AB"); }), "ViewLinkedControlled requires a paramId");
}

} // namespace
