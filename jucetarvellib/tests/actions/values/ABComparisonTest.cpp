// The A/B comparison: which parameters it compares, switching and duplicating states, and text
// values longer than the old fixed block.
#include <memory>

#include "ValueActionsSupport.h"
#include "core/actions/values/ABComparison.h"

namespace
{
using namespace ValueActionsTest;

// The sign bit makes this the lowest int32_t, -2147483648, so ids counted up from it stay far from
// the ids 0, 1 and 2 of the other range.
constexpr int32_t kInternal = static_cast<int32_t>(0x80000000u);

// The fixture holds five parameters in two id ranges, three of them the markers that the
// declaration has to name. Tests change the registry, call the action and then read the registry
// back, along with its list of writes.
class ABTest : public ValueActionTest
{
protected:
    ABTest()
    {
        // The live 0.3 and the default 0.5 differ on purpose: before onAllGUILoaded the other
        // state holds the default, afterwards it holds the live value.
        Param("Gain", 0, 0.3f);
        registry.At(0).defaultValue = 0.5f;
        Param("Name", 1, 0.0f);
        registry.At(1).maxTextLength = 6000;
        registry.At(1).text = std::string(6000, 'a');
        Param("LastVSTParam", 2, 0.0f);
        Param("LastInternalParam", kInternal, 0.0f);
        Param("ABView", kInternal + 1, 0.0f);
    }
    std::unique_ptr<ABComparison> Make()
    {
        Xml xml(R"(<abcomparison title="AB"><multiple_params param="LastVSTParam"/>)"
                R"(<multiple_params param="LastInternalParam"/><multiple_params param="ABView"/></abcomparison>)");
        return std::unique_ptr<ABComparison>(ABComparison::Create(xml.Root(), "AB", context));
    }
    void EditName(char c)
    {
        // The text is assigned directly, so Notify has to follow for the action to learn of the
        // edit.
        registry.At(1).text = std::string(6000, c);
        registry.Notify(1);
    }
};

TEST_F(ABTest, SwitchTakesAnEditAwayAndBringsItBack)
{
    auto ab = Make();
    // Both ranges, "ABView" last and never compared.
    EXPECT_EQ(ab->GetCurrentValues().size(), 3u);
    EXPECT_EQ(ab->GetCurrentValues().count(kInternal), 1u);
    EXPECT_EQ(ab->GetCurrentValues().count(kInternal + 1), 0u);
    EXPECT_EQ(ab->GetOtherValues().at(0), 0.5f);
    Recorder recorder;
    ASSERT_TRUE(recorder.Listen(ab.get(), "StartSwitchingStates", "Int"));
    ab->onAllGUILoaded();

    registry.writes.clear();
    ab->Switch();
    // Equal states: only the text is written again, at its own length.
    EXPECT_EQ(registry.writes, (std::vector<std::string>{"1 text"}));
    EXPECT_EQ(registry.At(1).text, std::string(6000, 'a'));

    // The edits belong to the state being left: the first switch shows 0.3 and the 'a' text again,
    // the second brings back 0.8 and 'b'.
    Set(0, 0.8f);
    EditName('b');
    ab->Switch();
    EXPECT_EQ(Value(0), 0.3f);
    EXPECT_EQ(registry.At(1).text, std::string(6000, 'a'));
    ab->Switch();
    EXPECT_EQ(Value(0), 0.8f);
    EXPECT_EQ(registry.At(1).text, std::string(6000, 'b'));
    // Three switches, each sending 1 at its start and 0 at its end.
    EXPECT_EQ(recorder.ints, (std::vector<int>{1, 0, 1, 0, 1, 0}));
}

TEST_F(ABTest, DuplicateMakesBothStatesTheLiveOne)
{
    auto ab = Make();
    ab->onAllGUILoaded();
    Set(0, 0.8f);
    EditName('b');
    ab->Duplicate();
    registry.writes.clear();
    ab->Switch();
    // Gain is missing from the writes because both states now hold 0.8; without the duplication
    // the switch would have gone back to 0.3.
    EXPECT_EQ(registry.writes, (std::vector<std::string>{"1 text"}));
    EXPECT_EQ(Value(0), 0.8f);
    EXPECT_EQ(registry.At(1).text, std::string(6000, 'b'));
}

TEST_F(ABTest, AHeldTextIsWrittenAtTheLiveLength)
{
    auto ab = Make();
    ab->onAllGUILoaded();
    EditName('b');
    registry.At(1).text = std::string(10, 'c'); // the live value shrank behind the action's back
    ab->Switch();
    // The state switched to holds 6000 letters, yet ten arrive: the length comes from the live
    // text at the time of the switch.
    EXPECT_EQ(registry.At(1).text, std::string(10, 'a'));
}

TEST_F(ABTest, RefusesADeclarationWithoutItsMarkers)
{
    Xml xml(R"(<abcomparison title="AB"><multiple_params param="LastVSTParam"/></abcomparison>)");
    // rfind with position 0 can match only at the start, so this checks the beginning of the
    // message. The delete frees the action should Create return instead of throwing.
    EXPECT_EQ(
        ErrorOf([&] {
            delete ABComparison::Create(xml.Root(), "AB", context);
        }).rfind("[AB Comparison] last VST, last Internal, AB View, and preset loading params must be defined.", 0),
        0u);
}

} // namespace
