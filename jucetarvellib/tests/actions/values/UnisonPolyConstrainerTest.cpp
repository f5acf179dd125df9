// The unison-poly constrainer: the limit of the poly voices under unison, the greyed items, the
// remembered value, and the declarations it refuses.
#include <memory>

#include "ValueActionsSupport.h"
#include "core/actions/values/UnisonPolyConstrainer.h"

namespace
{
using namespace ValueActionsTest;

// The items carry voice counts as text, and the limit is worked out from those numbers and not
// from item positions. Tests move a parameter and then compare the action's counts, the registry
// and the "DisableItem" signals.
class UnisonTest : public ValueActionTest
{
protected:
    UnisonTest()
    {
        Param("PolyMode", 1, 1.0f);
        Param("Unison", 2, 0.0f, {"1", "2", "3", "4"});
        // The list jumps from 8 to 16 and 32, so a position and its voice count differ: position 8
        // is 16 voices.
        Param("PolyVoices", 3, 0.0f, {"1", "2", "3", "4", "5", "6", "7", "8", "16", "32"});
        Param("UnisonOn", 4, 0.0f);
    }
    std::unique_ptr<UnisonPolyConstrainer> Make(const std::string& extra = {})
    {
        Xml xml(R"(<unisonpolyconstrainer title="U" )" + extra +
                R"(>)"
                R"(<multiple_params param="PolyMode"/><multiple_params param="Unison"/>)"
                R"(<multiple_params param="PolyVoices"/><multiple_params param="UnisonOn"/>)"
                R"(</unisonpolyconstrainer>)");
        return std::unique_ptr<UnisonPolyConstrainer>(UnisonPolyConstrainer::Create(xml.Root(), "U", context));
    }
    // The disabled flag of each item from the last round of "DisableItem".
    static std::vector<int> LastFlags(const Recorder& recorder, size_t count)
    {
        // At least count pairs must have been recorded. With fewer, the unsigned start wraps to a
        // huge number, the loop does not run and the result is empty.
        std::vector<int> flags;
        for (size_t i = recorder.pairs.size() - count; i < recorder.pairs.size(); ++i)
            flags.push_back(recorder.pairs[i].second);
        return flags;
    }
};

TEST_F(UnisonTest, UnisonLowersThePolyVoicesAndGivesThemBack)
{
    auto action = Make();
    Recorder recorder;
    ASSERT_TRUE(recorder.Listen(action.get(), "DisableItem", "IntInt"));
    Set(3, 8.0f / 9.0f); // 16 voices
    EXPECT_EQ(action->GetPolyVoices(), 16);

    registry.writes.clear();
    Set(2, 1.0f); // unison 4: at most 32 / 4 = 8 voices
    EXPECT_EQ(action->GetPolyVoices(), 8);
    // The 16 chosen before the limit is remembered apart from the 8 in force, which lets the value
    // return later.
    EXPECT_EQ(action->GetSavedPolyVoices(), 16);
    EXPECT_EQ(registry.writes, (std::vector<std::string>{"3=0.77"}));
    // The first eight items, 1 to 8 voices, stay usable; 16 and 32 exceed the limit and are
    // greyed.
    EXPECT_EQ(LastFlags(recorder, 10), (std::vector<int>{0, 0, 0, 0, 0, 0, 0, 0, 1, 1}));

    // The limit is 32 / 1 = 32 again, so the remembered 16 fits and no item stays greyed.
    Set(2, 0.0f); // unison 1 again
    EXPECT_EQ(action->GetPolyVoices(), 16);
    EXPECT_NEAR(Value(3), 8.0f / 9.0f, 1e-6f);
    EXPECT_EQ(LastFlags(recorder, 10), std::vector<int>(10, 0));
}

TEST_F(UnisonTest, ListAndModeAttributes)
{
    auto action = Make(R"(poly-voices="16,4,1,8" invert-poly-mode="1")");
    // The attribute replaces the parameter's own items, and its values are put in rising order
    // whatever the order written.
    EXPECT_EQ(action->GetPolyVoiceValues(), (std::vector<int32_t>{1, 4, 8, 16}));
    Recorder recorder;
    recorder.Listen(action.get(), "DisableItem", "IntInt");
    // Inverted: 0.25 counts as poly mode on, so a poly change applies the limit.
    Set(1, 0.25f);
    // One round sends one signal for each of the four listed values.
    EXPECT_EQ(recorder.pairs.size(), 4u);
    // Inverted, 0.75 counts as poly mode off. Neither this change nor the following poly change
    // starts a new round, so the count stays at 4.
    Set(1, 0.75f);
    Set(3, 1.0f);
    EXPECT_EQ(recorder.pairs.size(), 4u);
}

TEST_F(UnisonTest, RefusesItemsItCannotDivideByAndMissingParameters)
{
    // The unison count is a divisor, so an item of 0 is refused when the action is made.
    registry.At(2).items = {"0", "2"};
    EXPECT_EQ(ErrorOf([&] { Make(); }).rfind("[UnisonPolyConstrainer] Unison voices must be above 0: 0", 0), 0u);
    registry.At(2).items = {"1", "two"};
    EXPECT_EQ(ErrorOf([&] { Make(); }).rfind("[UnisonPolyConstrainer] Error converting unison voices", 0), 0u);

    Xml three(R"(<unisonpolyconstrainer title="U"><multiple_params param="PolyMode"/>)"
              R"(<multiple_params param="Unison"/><multiple_params param="PolyVoices"/></unisonpolyconstrainer>)");
    // Valid items are restored so that the refusal comes from the missing fourth parameter.
    registry.At(2).items = {"1", "2"};
    EXPECT_EQ(ErrorOf([&] {
                  delete UnisonPolyConstrainer::Create(three.Root(), "U", context);
              }).rfind("[UnisonPolyConstrainer] Poly mode, unison voices, poly voices and unison parameters", 0),
              0u);
}

} // namespace
