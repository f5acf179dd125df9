// The configuration store: factory copies, slot limits, fallback switches, listeners and
// deletion of the current configuration.

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "core/midi/BasicMidiAssignmentManager.h"

namespace
{

using namespace Tarvel::JuceTarvelLib;

// Checks the configuration store through its public calls alone: a test builds a fresh manager,
// stores named configurations in it, edits slots and compares names, bindings and the listener's
// log. RecordingListener turns the callbacks, except the reserved one, into short strings in call
// order, so a single vector comparison shows which ones came, how often and in what order. Tests
// that register a listener remove it at the end. It is a local declared after the manager and so
// is destroyed first.
class RecordingListener : public MidiConfigManager::IListener
{
public:
    void OnMidiConfigChanged() override { calls.push_back("config"); }
    void OnMidiLearnParamSelected(int32_t, bool) override { calls.push_back("learn"); }
    // Logs parameter, controller and channel, for example "assign 5 20/3". The range and flag
    // arguments are dropped, so the expected strings don't depend on them.
    void OnMidiAssignmentChanged(int32_t paramId, int32_t controller, int32_t channel, float, float, bool) override
    {
        calls.push_back("assign " + std::to_string(paramId) + " " + std::to_string(controller) + "/" +
                        std::to_string(channel));
    }
    void OnMidiRangeChanged(int32_t, int32_t, float, float, bool) override { calls.push_back("range"); }
    void OnMidiRelativeChanged(int32_t, bool) override { calls.push_back("relative"); }
    void OnMidiReserved() override {}
    void OnFallbackMidiConfigChanged() override { calls.push_back("fallback"); }

    std::vector<std::string> calls;
};

// Name and factory flag are set inside the configuration itself. StoreMidiConfig() takes the same
// pair again as its key, so the tests pass matching values in both places.
MidiAssignmentConfig Named(const std::string& name, bool factory)
{
    MidiAssignmentConfig config;
    config.SetName(name);
    config.SetFactory(factory);
    return config;
}

TEST(MidiConfigManager, EditingFactoryGenericBesideAUserGenericMakesGeneric1)
{
    BasicMidiAssignmentManager manager;
    MidiAssignmentConfig factory = Named("Generic", true);
    MidiAssignmentConfig user = Named("Generic", false);
    manager.StoreMidiConfig({"Generic", true}, factory, false);
    // Both entries are called "Generic" and differ only in the factory flag. The pair is the key,
    // so the second store doesn't replace the first.
    manager.StoreMidiConfig({"Generic", false}, user, false);
    manager.SetCurrentMidiConfigName({"Generic", true});

    // Editing a factory configuration moves the manager to a user copy. The plain name "Generic"
    // is already taken by a user entry, so the copy gets the suffix _1.
    ASSERT_TRUE(manager.SetMIDICCAssigned(42, 7, 0, false));
    EXPECT_EQ(manager.GetCurrentMidiConfigName(), "Generic_1");
    MidiAssignmentConfig& current = manager.GetCurrentMidiConfig(false);
    EXPECT_FALSE(current.IsFactory());
    EXPECT_TRUE(current.IsModified());
    // Puts the modified copy into the store, where the next line looks it up as a user
    // configuration.
    manager.StoreCurrentMidiConfigIfModified(false);
    EXPECT_TRUE(manager.HasMidiConfig({"Generic_1", false}));
    EXPECT_EQ(manager.GetMidiConfig({"Generic", true}).GetCCParam(7, 0), -1); // the factory copy is untouched
}

TEST(MidiConfigManager, SlotLimits)
{
    BasicMidiAssignmentManager manager;
    RecordingListener listener;
    manager.AddListener(&listener);
    // The highest valid slot: 130 controllers (0 to 129) on 16 channels (0 to 15) give 2080 slots,
    // so the last index is 2079.
    EXPECT_TRUE(manager.SetMIDICCAssigned(1, 129, 15, false));
    EXPECT_EQ(MidiAssignmentConfig::GetControllerIndex(129, 15), 2079);
    EXPECT_EQ(manager.GetCurrentMidiConfig(false).GetCCParam(129, 15), 1);
    EXPECT_FALSE(manager.SetMIDICCAssigned(2, 130, 0, false));
    EXPECT_FALSE(manager.SetMIDICCAssigned(2, 0, 16, false));
    // With slots laid out in rows of 130 per channel, controller 130 on channel 0 would share an
    // index with controller 0 on channel 1 (130 + 0 = 0 + 130). This slot must still read -1 after
    // the rejected calls.
    EXPECT_EQ(manager.GetCurrentMidiConfig(false).GetCCParam(0, 1), -1);
    // The two rejected calls must not reach the listener, so the log holds the accepted one only.
    EXPECT_EQ(listener.calls, std::vector<std::string>{"assign 1 129/15"});
    manager.RemoveListener(&listener);
}

TEST(MidiConfigManager, RemovingAnUnboundParameterReturnsFalseSilently)
{
    BasicMidiAssignmentManager manager;
    RecordingListener listener;
    manager.AddListener(&listener);
    // Controller -1 asks for the parameter's binding to be removed. Parameter 9 has none yet, so
    // the call reports false.
    EXPECT_FALSE(manager.SetMIDICCAssigned(9, -1, 0, false));
    EXPECT_TRUE(listener.calls.empty());

    // A bound one: its exclusive slot goes, its non-exclusive one stays.
    manager.SetMIDICCAssigned(9, 10, 0, false);
    // Marks 10/0 as non-exclusive, so binding 11/0 to the same parameter adds a second slot
    // instead of moving the first.
    manager.SetMIDICCNonExclusive(true, 10, 0, false);
    manager.SetMIDICCAssigned(9, 11, 0, false);
    listener.calls.clear();
    EXPECT_TRUE(manager.SetMIDICCAssigned(9, -1, 0, false));
    // A removal is reported from the slot's side: slot 11/0 now holds parameter -1. The kept slot
    // 10/0 produces no entry.
    EXPECT_EQ(listener.calls, std::vector<std::string>{"assign -1 11/0"});
    using Pairs = std::vector<MidiConfigManager::SlotPair>;
    EXPECT_EQ(manager.GetCCAssignmentsOfParam(9, false, false), (Pairs{{10, 0}}));
    manager.RemoveListener(&listener);
}

TEST(MidiConfigManager, FallbackSwitchedAwayAndBackKeepsItsEdits)
{
    BasicMidiAssignmentManager manager;
    RecordingListener listener;
    manager.AddListener(&listener);
    MidiAssignmentConfig keys = Named("Tarvel Keys", true);
    MidiAssignmentConfig pads = Named("Tarvel Pads", true);
    manager.StoreMidiConfig({"Tarvel Keys", true}, keys, true);
    manager.StoreMidiConfig({"Tarvel Pads", true}, pads, true);

    manager.SetCurrentFallbackMidiConfigName("Tarvel Keys");
    // The last argument directs the edit to the fallback configuration instead of the current one.
    // Here the edited factory entry keeps its name, as the later name check shows.
    manager.SetMIDICCAssigned(5, 20, 3, true);
    manager.SetCurrentFallbackMidiConfigName("Tarvel Pads");
    // The edit belongs to "Tarvel Keys" alone and must not follow the switch to the other
    // fallback.
    EXPECT_EQ(manager.GetCurrentMidiConfig(true).GetCCParam(20, 3), -1);
    manager.SetCurrentFallbackMidiConfigName("Tarvel Keys");
    EXPECT_EQ(manager.GetCurrentMidiConfig(true).GetCCParam(20, 3), 5);
    EXPECT_EQ(manager.GetCurrentFallbackMidiConfigName(), "Tarvel Keys");

    // An unknown name isn't ignored: it leaves no fallback selected, and listeners are still told.
    manager.SetCurrentFallbackMidiConfigName("Unknown");
    EXPECT_EQ(manager.GetCurrentFallbackMidiConfigName(), "");
    // Four switches give four "fallback" entries, the unknown name included, and the single edit
    // falls between the first two.
    const std::vector<std::string> expected{"fallback", "assign 5 20/3", "fallback", "fallback", "fallback"};
    EXPECT_EQ(listener.calls, expected);
    manager.RemoveListener(&listener);
}

TEST(MidiConfigManager, DeletingTheCurrentConfigurationLeavesNoneOfItsBindingsCurrent)
{
    BasicMidiAssignmentManager manager;
    MidiAssignmentConfig mine = Named("Mine", false);
    // AssignCC() takes controller, channel, then parameter, whereas SetMIDICCAssigned() takes the
    // parameter first: this binds controller 7 on channel 0 to parameter 12.
    mine.AssignCC(7, 0, 12, false, false);
    manager.StoreMidiConfig({"Mine", false}, mine, false);
    manager.SetCurrentMidiConfigName({"Mine", false});
    // Proves that the binding was current before the deletion. Without this the emptiness checks
    // below could pass for the wrong reason.
    ASSERT_EQ(manager.GetCCAssignmentsOfParam(12, false, false).size(), 1u);

    // No factory file is loaded, so "Empty" is not listed either.
    manager.DeleteMidiConfig({"Mine", false});
    EXPECT_EQ(manager.GetCurrentMidiConfigName(), "Empty");
    EXPECT_EQ(manager.GetCurrentMidiConfig(false).GetName(), "Empty");
    EXPECT_TRUE(manager.GetCCAssignmentsOfParam(12, false, false).empty());
    // Asks by slot as well as by parameter, so that neither direction of the lookup keeps a
    // leftover.
    EXPECT_FALSE(manager.GetCurrentMidiConfig(false).IsCCAssigned(7, 0));
    EXPECT_EQ(manager.GetMidiConfigCount(), 0);
}

TEST(MidiConfigManager, ControllerModelsAndFamilies)
{
    BasicMidiAssignmentManager manager;
    EXPECT_EQ(manager.GetMidiControllerIndex("Generic 9 Knobs + 9 Faders"), 2);
    // An unknown model gives index 0, just as an unknown family gives 0 below.
    EXPECT_EQ(manager.GetMidiControllerIndex("Nobody"), 0);
    EXPECT_EQ(manager.GetMidiControllerFamily("Tarvel Pads Pro"), 2);
    EXPECT_EQ(manager.GetMidiControllerFamily("Other"), 0);
    // The channel count comes first, then the controller count, matching the limits tested in
    // SlotLimits.
    EXPECT_TRUE(manager.CheckMidiAssignmentConfigSizes(16, 130));
}

} // namespace
