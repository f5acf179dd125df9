// The configuration record: exclusivity, placeholders, ignore entries and the reverse table.

#include <gtest/gtest.h>

#include <string>
#include <utility>
#include <vector>

#include "core/midi/MidiAssignmentConfig.h"

namespace
{

using Tarvel::JuceTarvelLib::MidiAssignmentConfig;
using Tarvel::JuceTarvelLib::ParamControllerRef;

// The parameter's slots as "cc/channel" texts, in reverse-table order.
std::vector<std::string> Slots(const MidiAssignmentConfig& config, int32_t paramId)
{
    // The leading kind number keeps slots of different tables apart: a plain CC prints 0, while
    // AssignRPN with a true last argument gives 2, so CC 20 on channel 0 reads "0:20/0". Channels
    // count from zero.
    std::vector<std::string> out;
    for (const ParamControllerRef& ref : config.GetRefsOfParam(paramId))
        out.push_back(std::to_string(ref.kind) + ":" + std::to_string(ref.controller) + "/" +
                      std::to_string(ref.channel));
    return out;
}

using Strings = std::vector<std::string>;

TEST(MidiAssignmentConfig, SecondBindingTakesTheParameterUnlessOneSideIsNonExclusive)
{
    struct Case
    {
        const char* name;
        bool firstNonExclusive;
        bool firstEditable;
        Strings slots;
        int32_t firstParam; // -1 for a kept placeholder, -2 for an erased entry
    };
    // CC 10 and then CC 20 are bound to parameter 5. With no flags the first entry is erased; a
    // non-exclusive first entry stays, so both slots drive the parameter; an editable one stays in
    // the table but holds -1 and leaves the reverse table.
    const Case cases[] = {
        {"exclusive", false, false, {"0:20/0"}, -2},
        {"non-exclusive first", true, false, {"0:10/0", "0:20/0"}, 5},
        {"editable first", false, true, {"0:20/0"}, -1},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.name);
        MidiAssignmentConfig config;
        config.AssignCC(10, 0, 5, false, false);
        // Both flags sit on the entry of CC 10, so they have to be set after it exists and before
        // the second AssignCC, which decides by them what becomes of that entry.
        config.SetCCNonExclusive(10, 0, c.firstNonExclusive);
        config.SetCCEditable(10, 0, c.firstEditable);
        config.AssignCC(20, 0, 5, false, false);
        EXPECT_EQ(Slots(config, 5), c.slots);
        // GetCCParam returns -1 for a placeholder and for an erased entry alike; only IsCCAssigned
        // tells the two apart.
        EXPECT_EQ(config.IsCCAssigned(10, 0), c.firstParam != -2);
        EXPECT_EQ(config.GetCCParam(10, 0), c.firstParam == -2 ? -1 : c.firstParam);
    }
}

TEST(MidiAssignmentConfig, NonExclusiveNewTargetKeepsTheOldBinding)
{
    MidiAssignmentConfig config;
    config.AssignCC(10, 0, 5, false, false);
    // CC 20 needs an entry before it can carry the flag, hence the detour over parameter 9. The
    // flag outlives the rebinding to 5, and the reverse entry of 9 has to go with it.
    config.AssignCC(20, 0, 9, false, false);
    config.SetCCNonExclusive(20, 0, true);
    config.AssignCC(20, 0, 5, false, false);
    EXPECT_EQ(Slots(config, 5), (Strings{"0:10/0", "0:20/0"}));
    EXPECT_TRUE(Slots(config, 9).empty());
}

TEST(MidiAssignmentConfig, IgnoreEntrySurvivesUnbindAndABindOverItLeavesNoStaleReverseEntry)
{
    MidiAssignmentConfig config;
    // The true fourth argument makes this an ignore entry, which UnassignCC leaves in place with
    // parameter 3 still in it.
    config.AssignCC(7, 1, 3, true, false);
    config.UnassignCC(7, 1);
    EXPECT_EQ(config.GetCCParam(7, 1), 3);
    EXPECT_EQ(Slots(config, 3), Strings{"0:7/1"});

    config.AssignCC(7, 1, 4, false, false);
    EXPECT_EQ(config.GetCCParam(7, 1), 4);
    EXPECT_TRUE(Slots(config, 3).empty());
    EXPECT_EQ(Slots(config, 4), Strings{"0:7/1"});
}

// An ignored controller bound to no parameter, then bound to one: "no parameter" keeps no
// reverse entry that would name the slot after it drives the parameter.
TEST(MidiAssignmentConfig, AnIgnoredSlotOfNoParameterLeavesNoReverseEntry)
{
    for (const bool rpn : {false, true})
    {
        MidiAssignmentConfig config;
        if (rpn)
        {
            config.AssignRPN(1, 1, -1, false, true);
            config.AssignRPN(1, 1, 2, false, true);
        }
        else
        {
            config.AssignCC(1, 1, -1, true, false);
            config.AssignCC(1, 1, 2, false, false);
            EXPECT_EQ(config.GetCCParam(1, 1), 2);
        }
        EXPECT_TRUE(Slots(config, -1).empty()) << rpn;
        // Counting the whole table also catches an entry filed under -1, which would make the size
        // 2.
        EXPECT_EQ(config.GetReverseTable().size(), 1u) << rpn;
        EXPECT_EQ(Slots(config, 2).size(), 1u) << rpn;
    }
}

TEST(MidiAssignmentConfig, CopyEditableFromMovesReverseEntries)
{
    MidiAssignmentConfig factory;
    factory.AssignCC(1, 0, 10, false, false);
    factory.SetCCEditable(1, 0, true);
    factory.AssignCC(2, 0, 11, false, false);
    factory.SetCCEditable(2, 0, true);
    factory.AssignRPN(300, 2, 12, false, true);
    factory.SetRPNEditable(300, 2, true, true);

    // The user's copy fills two of the three editable slots, CC 1 and number 300, and has nothing
    // for CC 2.
    MidiAssignmentConfig user;
    user.AssignCC(1, 0, 20, false, false);
    user.SetCCMinMax(1, 0, 0.25f, 0.75f);
    user.AssignRPN(300, 2, 21, false, true);

    factory.CopyEditableFrom(user);
    EXPECT_EQ(factory.GetCCParam(1, 0), 20);
    // Ranges are held in steps of 1/127: 0.25 * 127 = 31.75, which rounds to 32.
    EXPECT_FLOAT_EQ(factory.GetCCMin(1, 0), 32.0f / 127.0f);
    EXPECT_EQ(factory.GetCCParam(2, 0), -1); // not in the user's copy: a placeholder again
    EXPECT_TRUE(Slots(factory, 10).empty());
    EXPECT_TRUE(Slots(factory, 11).empty());
    EXPECT_TRUE(Slots(factory, 12).empty());
    EXPECT_EQ(Slots(factory, 20), Strings{"0:1/0"});
    EXPECT_EQ(Slots(factory, 21), Strings{"2:300/2"});
}

TEST(MidiAssignmentConfig, RangesAreStoredAsSevenAndFourteenBitValues)
{
    MidiAssignmentConfig config;
    config.AssignCC(7, 0, 1, false, false);
    // 0.5 * 127 = 63.5 is stored as 64, and 2.0 is limited to 1.
    config.SetCCMinMax(7, 0, 0.5f, 2.0f);
    EXPECT_FLOAT_EQ(config.GetCCMin(7, 0), 64.0f / 127.0f);
    EXPECT_FLOAT_EQ(config.GetCCMax(7, 0), 1.0f);
    EXPECT_TRUE(config.GetCCAssignmentInfo(7, 0).assigned);
    EXPECT_FALSE(config.GetCCAssignmentInfo(8, 0).assigned);
    EXPECT_FLOAT_EQ(config.GetCCAssignmentInfo(8, 0).max, 1.0f);

    config.AssignRPN(5, 0, 2, false, false);
    // The RPN scale has 16383 steps: 0.5 * 16383 = 8191.5 becomes 8192, and the negative maximum
    // is limited to 0.
    config.SetRPNMinMax(5, 0, 0.5f, -1.0f, false);
    const auto [min, max] = config.GetRPNMinMax(5, 0, false);
    EXPECT_FLOAT_EQ(min, 8192.0f / 16383.0f);
    EXPECT_FLOAT_EQ(max, 0.0f);
}

TEST(MidiAssignmentConfig, NamesAreCutAtAWholeCharacter)
{
    // The name has 126 + 4 = 130 bytes. A cut at 127 would keep the first byte of a two-byte
    // character, so the cut moves back to 126; plain one-byte letters use the full 127.
    std::string name(126, 'a');
    name += "\xC3\xA9\xC3\xA9"; // two two-byte characters over the 127-byte limit
    EXPECT_EQ(MidiAssignmentConfig::CutName(name), std::string(126, 'a'));
    EXPECT_EQ(MidiAssignmentConfig::CutName(std::string(200, 'b')).size(), 127u);
}

TEST(MidiAssignmentConfig, ControllerIndexOfTheLastSlot)
{
    // The index is channel * 130 + controller: 15 * 130 + 129 = 2079, and channel 1 starts at 130.
    EXPECT_EQ(MidiAssignmentConfig::GetControllerIndex(129, 15), 2079);
    EXPECT_EQ(MidiAssignmentConfig::GetControllerIndex(0, 1), 130);
}

} // namespace
