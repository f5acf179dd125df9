// The state-block handler over the rack model's four block layouts: where fields sit, how
// update entries and full reads reach the bindings, and how writes are routed to them.
#include "MultistateTestSupport.h"

#include "CException.h"
#include "Controller/State/BtTower/BtTowerNames.h"

#include <gtest/gtest.h>

#include <atomic>
#include <cstring>
#include <stdexcept>
#include <thread>
#include <vector>

using namespace MultistateTest;
using Tarvel::Baltaro::StateUpdateEntry;

namespace
{

// Every test gets its own registry, host and controller, so bindings, block contents and recorded
// events don't carry over from one test to the next.
class MultistateHandler : public ::testing::Test
{
protected:
    Tarvel::Baltaro::ParameterSet registry;
    StateTest::RecordingHost host;
    // Takes pointers to the two members above, so it has to stay declared after them: members are
    // built in declaration order and destroyed in reverse, which keeps the host and registry alive
    // for as long as the controller.
    Controller controller{&host, &registry};

    template <class Block>
    std::vector<uint8_t> Bytes(const Block& block)
    {
        // ReadStateBuffer gets a bare pointer, so the buffer must already have the block's full
        // size.
        std::vector<uint8_t> out(block.GetStateSize());
        block.ReadStateBuffer(out.data());
        return out;
    }

    // Takes a byte offset, not a word index, and joins the two bytes low byte first. An offset
    // whose word runs past the block makes at() throw instead of reading beyond the copy.
    template <class Block>
    uint16_t WordAt(const Block& block, size_t byte)
    {
        const auto bytes = Bytes(block);
        return static_cast<uint16_t>(bytes.at(byte) | (bytes.at(byte + 1) << 8));
    }

    // A full block whose words are all `fill`, stored as if read from the device.
    template <class Block>
    void Store(Block& block, const std::vector<uint8_t>& bytes)
    {
        // The copy has to be taken before the write, because NotifyChanged(0) compares the block
        // with it. In the other order the copy would equal the new contents and no change would be
        // found. The write receives only a pointer, so the vector must hold the whole block.
        block.SaveCurrentAsPrevious();
        block.WriteStateBuffer(bytes.data());
    }
};

} // namespace

TEST_F(MultistateHandler, BlockSizesAndIdsAreTheFirmwares)
{
    // Sizes are in bytes: 1672 is 836 words, the bound the refusal test below works against. Other
    // tests size their full-read buffers with the literals 312 and 1672, so those must follow if a
    // size here changes.
    const struct
    {
        const Tarvel::Baltaro::IStateHandler* block;
        uint8_t id;
        uint16_t size;
    } cases[] = {{&controller.volatiles, 0, 136},
                 {&controller.settings, 1, 1672},
                 {&controller.names, 2, 912},
                 {&controller.globals, 3, 312}};
    for (const auto& c : cases)
    {
        EXPECT_EQ(c.block->GetStateId(), c.id);
        EXPECT_EQ(c.block->GetStateSize(), c.size);
    }
}

// An update entry written through a binding lands at the byte the device's layout gives.
TEST_F(MultistateHandler, FieldsSitWhereTheFirmwarePutsThem)
{
    // Each field is bound before its entry is applied, because an entry without a matching binding
    // leaves the block unchanged.
    controller.Bind(0, "ImmersiveChannelTest_3", ParamValueType::Bitfield, Fw::iIMMERSIVECHANNELTEST, 3);
    controller.Bind(0, "ClippingStates_101", ParamValueType::Bitfield, Fw::iCLIPPINGSTATES, 101);
    controller.Bind(1, "HpfBackLine_15", ParamValueType::Bitfield, Fw::iHPFBACKLINE, 15);
    controller.Bind(1, "MainMixLevelChannel_63", ParamValueType::Level, Fw::iMAINMIXLEVELCHANNEL, 63);
    controller.Bind(1, "MainMixMuteChannel_63", ParamValueType::Bitfield, Fw::iMAINMIXMUTECHANNEL, 63);
    controller.Bind(1, "ImpedanceWordClock", ParamValueType::Value, Fw::iIMPEDANCEWORDCLOCK, 0);
    controller.Bind(3, "MIDIMIXCTLSTRIPAUX4_7", ParamValueType::Value, Fw::iMIDIMIXCTLSTRIPAUX4, 7);
    controller.Bind(3, "PresetName8", ParamValueType::String, Fw::iPRESETNAME8, 0, 12);
    controller.Bind(2, "ADATOutName16", ParamValueType::String, Fw::iADATOUTNAME16, 0, 12);

    // For Value and Level the sub-index counts words, for Bitfield it counts bits and the entry
    // carries 0 or 1. ClippingStates 101 is word 6 of its field, bit 5 (6 * 16 + 5), so block word
    // 21 reads 0x0020. MainMixLevelChannel 63 is simply the 64th word of its field. In a name,
    // 0x4241 stores the characters A then B, low byte first.
    const struct
    {
        Tarvel::Baltaro::IStateHandler* block;
        StateUpdateEntry entry;
        size_t byte;
        uint16_t word;
    } cases[] = {
        {&controller.volatiles, {Fw::iIMMERSIVECHANNELTEST, 3, 1}, 132, 0x0008},
        {&controller.volatiles, {Fw::iCLIPPINGSTATES, 101, 1}, 2 * 21, 0x0020},
        {&controller.settings, {Fw::iHPFBACKLINE, 15, 1}, 1668, 0x8000},
        {&controller.settings, {Fw::iMAINMIXLEVELCHANNEL, 63, 0xF000}, 2 * 127, 0xF000},
        {&controller.settings, {Fw::iMAINMIXMUTECHANNEL, 63, 1}, 2 * 195, 0x8000},
        {&controller.settings, {Fw::iIMPEDANCEWORDCLOCK, 0, 7}, 0, 7},
        {&controller.globals, {Fw::iMIDIMIXCTLSTRIPAUX4, 7, 0x1234}, 2 * 139, 0x1234},
        {&controller.globals, {Fw::iPRESETNAME8, 0, 0x4241}, 2 * 68, 0x4241},
        {&controller.names, {Fw::iADATOUTNAME16, 0, 0x4241}, 708, 0x4241},
    };
    for (const auto& c : cases)
    {
        c.block->ApplyUpdate(c.entry);
        std::vector<uint8_t> bytes(c.block->GetStateSize());
        c.block->ReadStateBuffer(bytes.data());
        // Compares the whole word, so a bit written to the right word but the wrong position
        // fails, as does a neighbouring bit set along with it.
        EXPECT_EQ(bytes.at(c.byte) | (bytes.at(c.byte + 1) << 8), c.word)
            << "block " << int(c.block->GetStateId()) << " index " << c.entry.index;
    }
    // The four blocks report into one event list, so this also checks that each entry caused
    // exactly one notification, in the order applied.
    EXPECT_EQ(Changed(controller.Events()),
              (std::vector<std::string>{"ImmersiveChannelTest_3", "ClippingStates_101", "HpfBackLine_15",
                                        "MainMixLevelChannel_63", "MainMixMuteChannel_63", "ImpedanceWordClock",
                                        "MIDIMIXCTLSTRIPAUX4_7", "PresetName8", "ADATOutName16"}));
    // ADATOutName16 spans words 354 to 359 and the names are 6 words apart.
    EXPECT_EQ(Fw::btss_names_state_param_shift[Fw::iADATOUTNAME16], 354);
    EXPECT_EQ(Fw::btss_names_state_param_shift[Fw::iIMMERSIVECHANNELNAME1], 360);
    // These tables count words, so PresetName1 starts at byte 52, which the full-read test writes
    // to. PresetName8 is 7 names of 6 words later: 26 + 42 = 68, as in the table above.
    EXPECT_EQ(Fw::btss_globals_state_param_shift[Fw::iPRESETNAME1], 26);
    EXPECT_EQ(Fw::btss_globals_state_param_shift[Fw::iDEVICENAME], 17);
}

// The reserved words of the globals block travel with a full read and nothing reaches them.
TEST_F(MultistateHandler, ReservedGlobalsWordsAreCarriedButNeverBound)
{
    // One real binding in the block gives a misrouted reserved entry something to reach, so the
    // empty event list below means more than that nothing was bound.
    controller.Bind(3, "LevelSpeakers", ParamValueType::Level, Fw::iLEVELSPEAKERS, 0);
    std::vector<uint8_t> bytes(312, 0);
    for (size_t i = 26; i < 34; ++i)
        bytes[i] = static_cast<uint8_t>(i);
    // Storing alone sends no events; they come from NotifyChanged or ApplyUpdate. The pattern
    // fills bytes 26 to 33, words 13 to 16, one for each sub-index tried next, and DeviceName
    // follows at word 17.
    Store(controller.globals, bytes);
    for (uint16_t sub = 0; sub < 4; ++sub)
        controller.globals.ApplyUpdate({Fw::iGLOBALSRESERVED, sub, 0xFFFF});
    EXPECT_EQ(Bytes(controller.globals), bytes);
    EXPECT_TRUE(controller.Events().empty());
}

TEST_F(MultistateHandler, UpdateEntriesReachOnlyTheBoundElement)
{
    // Subs 17 and 1 are both bit 1, but of different words, so a handler that matched on the bit
    // position alone would notify the wrong one.
    controller.Bind(1, "PhaseBackLine_17", ParamValueType::Bitfield, Fw::iPHASEBACKLINE, 17);
    controller.Bind(1, "PhaseBackLine_1", ParamValueType::Bitfield, Fw::iPHASEBACKLINE, 1);
    controller.Bind(2, "AnalogInName1", ParamValueType::String, Fw::iANALOGINNAME1, 0, 12);
    const size_t phaseByte = 2 * Fw::btss_state_param_shift[Fw::iPHASEBACKLINE];

    // Sub 17: bit 1 of the field's second word; only its own handler hears of it.
    controller.settings.ApplyUpdate({Fw::iPHASEBACKLINE, 17, 1});
    EXPECT_EQ(WordAt(controller.settings, phaseByte + 2), 0x0002);
    EXPECT_EQ(WordAt(controller.settings, phaseByte), 0);
    EXPECT_EQ(Changed(controller.Events()), std::vector<std::string>{"PhaseBackLine_17"});

    // Sub 16 is bound by nobody: nothing changes, nobody is told.
    controller.ClearEvents();
    // The snapshot covers the whole block, so a stray write anywhere in it is caught. The last two
    // entries carry indexes that no binding uses, and must be ignored without a throw.
    const auto before = Bytes(controller.settings);
    controller.settings.ApplyUpdate({Fw::iPHASEBACKLINE, 16, 1});
    controller.settings.ApplyUpdate({Fw::iBTSS_MAX_PARAM_VALUE, 0, 1});
    controller.settings.ApplyUpdate({0xFFFF, 0xFFFF, 1});
    EXPECT_EQ(Bytes(controller.settings), before);

    // A name is bound at its first word: its other words travel in no entry.
    const auto names = Bytes(controller.names);
    controller.names.ApplyUpdate({Fw::iANALOGINNAME1, 1, 0x4141});
    EXPECT_EQ(Bytes(controller.names), names);
    EXPECT_TRUE(controller.Events().empty());

    // A bit that already has the value leaves the word alone, and still notifies.
    controller.settings.ApplyUpdate({Fw::iPHASEBACKLINE, 17, 1});
    EXPECT_EQ(WordAt(controller.settings, phaseByte + 2), 0x0002);
    // ASSERT rather than EXPECT, because the next lines index the first event. Its value is the
    // bit, 1, not the word, 0x0002.
    ASSERT_EQ(controller.Events().size(), 1u);
    EXPECT_EQ(controller.Events()[0].name, "PhaseBackLine_17");
    EXPECT_EQ(controller.Events()[0].value, 1);
}

TEST_F(MultistateHandler, FullReadNotifiesEveryBindingWhenForcedElseTheChangedOnes)
{
    controller.Bind(3, "PresetName1", ParamValueType::String, Fw::iPRESETNAME1, 0, 12);
    controller.Bind(3, "PresetName2", ParamValueType::String, Fw::iPRESETNAME2, 0, 12);
    controller.Bind(3, "CurrentPreset", ParamValueType::Value, Fw::iCURRENTPRESET, 0);
    controller.Bind(3, "PresetHasChanged", ParamValueType::Value, Fw::iPRESETHASCHANGED, 0);

    std::vector<uint8_t> bytes(312, 0);
    // The literal has 11 characters and its closing zero makes 12, the full length of a name.
    std::memcpy(&bytes[52], "Live\0\0\0\0\0\0\0", 12);
    Store(controller.globals, bytes);
    // Nonzero forces a report from each binding, even PresetName2, whose bytes are still zero.
    controller.globals.NotifyChanged(1);
    EXPECT_EQ(Changed(controller.Events()),
              (std::vector<std::string>{"PresetName1", "PresetName2", "CurrentPreset", "PresetHasChanged"}));
    EXPECT_EQ(controller.Events()[0].text, "Live");

    // Unforced: only what differs from the copy taken before the read. A name that differs
    // only after its first zero byte counts as changed too.
    controller.ClearEvents();
    // Byte 8 of the name lies behind the zero at byte 4, so the visible text is still "Live". Byte
    // 48 is word 24, the CurrentPreset field.
    bytes[52 + 8] = 'x';
    bytes[48] = 3;
    Store(controller.globals, bytes);
    controller.globals.NotifyChanged(0);
    // Events follow registration order, not position in the block: CurrentPreset sits before
    // PresetName1 but is reported after it.
    EXPECT_EQ(Changed(controller.Events()), (std::vector<std::string>{"PresetName1", "CurrentPreset"}));

    controller.ClearEvents();
    // Storing the same bytes again moves the comparison copy forward to the previous read, so the
    // two changes already reported aren't reported twice.
    Store(controller.globals, bytes);
    controller.globals.NotifyChanged(0);
    EXPECT_TRUE(controller.Events().empty());
}

TEST_F(MultistateHandler, SetParamRunsEverySetterOfTheParameter)
{
    std::vector<std::string> sent;
    auto setter = [&](const std::string& name) { sent.push_back(name); };
    // Both "Twice" bindings share one registry record although they point at different fields, so
    // a single id leads to two setters. "Other" shows that an unrelated setter stays quiet.
    USBParameter& twice = controller.Bind(1, "Twice", ParamValueType::Value, Fw::iDIMVALSPEAKERS, 0, 2, setter);
    controller.Bind(1, "Twice", ParamValueType::Value, Fw::iDIMVALPHONES, 0, 2, setter);
    controller.Bind(1, "Other", ParamValueType::Value, Fw::iALTSPKTRIM, 0, 2, setter);

    // No binding: false, nothing run, no throw.
    EXPECT_FALSE(controller.settings.SetParam(99999));
    EXPECT_FALSE(controller.SetStateParam(99999, 0.f, {}));
    // The output argument must keep its old value when the lookup fails, so the starting value is
    // something other than zero.
    uint16_t value = 7;
    EXPECT_FALSE(controller.settings.GetParamValue(99999, value));
    EXPECT_EQ(value, 7);
    EXPECT_TRUE(sent.empty());

    // Two bindings: both, in registration order.
    EXPECT_TRUE(controller.SetStateParam(twice.id, 0.f, {}));
    EXPECT_EQ(sent, (std::vector<std::string>{"Twice", "Twice"}));

    // A record held under a second role reaches that handler's setter.
    sent.clear();
    USBParameter& companion = controller.Record("Companion");
    Settings::ParamHandler both(controller.Record("Main"), Fw::iMONOSPEAKERS, 0, "default", {},
                                [&](Settings::ParamHandler&) { sent.push_back("Main"); });
    // The second role has to be added before the handler is moved into the block, since the local
    // object is moved from afterwards.
    both.AddParam("companion", companion);
    controller.settings.AddParamHandler(std::move(both));
    EXPECT_TRUE(controller.settings.SetParam(companion.id));
    EXPECT_EQ(sent, std::vector<std::string>{"Main"});
}

TEST_F(MultistateHandler, AThrowingSetterStopsTheRest)
{
    std::vector<std::string> sent;
    USBParameter& record = controller.Bind(1, "Trim", ParamValueType::Value, Fw::iALTSPKTRIM, 0, 2,
                                           [&](const std::string&) { throw std::runtime_error("device gone"); });
    controller.Bind(1, "Trim", ParamValueType::Value, Fw::iDIMVALPHONES, 0, 2,
                    [&](const std::string& name) { sent.push_back(name); });
    // The exception is caught inside SetParam and turned into false, the same result as for an id
    // without a binding. The second setter, on the same record, is skipped.
    EXPECT_FALSE(controller.settings.SetParam(record.id));
    EXPECT_TRUE(sent.empty());
}

TEST_F(MultistateHandler, BindingsOutsideTheBlockAreRefusedByName)
{
    // HpfBackLine starts at word 834, so sub 2 as a Level and bit 32 as a Bitfield (32 / 16 = 2)
    // both land on word 836, one past the last, 835. ImmersiveChannelName16 starts at word 360 +
    // 15 * 6 = 450, byte 900: 12 bytes end exactly at 912, 14 do not fit.
    const struct
    {
        uint8_t block;
        ParamValueType kind;
        uint16_t index;
        int32_t sub;
        int32_t size;
    } cases[] = {
        {1, ParamValueType::Level, Fw::iHPFBACKLINE, 2, 2},                  // word 836 of 836
        {1, ParamValueType::Bitfield, Fw::iHPFBACKLINE, 32, 2},              // bit of word 836
        {0, ParamValueType::Bitfield, Fw::iIMMERSIVECHANNELTEST, -1, 2},     // negative sub-index
        {2, ParamValueType::String, Fw::iIMMERSIVECHANNELNAME16, 0, 14},     // 2 bytes past the end
        {3, ParamValueType::Value, Fw::iBTSS_GLOBALS_MAX_PARAM_VALUE, 0, 2}, // no such field
    };
    int n = 0;
    for (const auto& c : cases)
    {
        // A separate name for each case lets the catch below check that the message names the
        // binding that was refused.
        const std::string name = "Outside" + std::to_string(n++);
        try
        {
            controller.Bind(c.block, name, c.kind, c.index, c.sub, c.size);
            ADD_FAILURE() << name << " was accepted";
        }
        catch (const Tarvel::CException& error)
        {
            EXPECT_NE(std::string(error.what()).find(name), std::string::npos) << error.what();
        }
    }
    // The last word and bit of a block are fine.
    controller.Bind(1, "Last", ParamValueType::Bitfield, Fw::iHPFBACKLINE, 31);
    controller.Bind(2, "LastName", ParamValueType::String, Fw::iIMMERSIVECHANNELNAME16, 0, 12);
}

// Setters on the sender thread read the block while the scheduler thread applies updates
// and full reads to it.
TEST_F(MultistateHandler, SettersReadTheBlockWhileUpdatesApply)
{
    // Counts the reads that gave a possible value: 0 from a full read, or 0x100 and up from an
    // update. Anything from 1 to 0xFF mixes the two, for example the low byte of 0x0123 with the
    // high byte of a zeroed word.
    std::atomic<uint32_t> reads{0};
    USBParameter& level = controller.Bind(
        1, "MainMixLevelChannel_0", ParamValueType::Level, Fw::iMAINMIXLEVELCHANNEL, 0, 2, [&](const std::string&) {
            uint16_t value = 0;
            // Finds the record by name, because the reference level is not yet bound while Bind's
            // arguments are being built. The setter reads the block from within SetParam, so a
            // lock held there must allow this.
            controller.settings.GetParamValue(controller.Record("MainMixLevelChannel_0").id, value);
            reads += value == 0 || value >= 0x100 ? 1 : 0;
        });
    // Switched off before the second thread starts, as the updates would otherwise record an event
    // each.
    controller.SetRecording(false);
    std::atomic<bool> done{false};
    std::thread scheduler([&] {
        std::vector<uint8_t> bytes(1672, 0);
        for (uint16_t i = 0; i < 2000; ++i)
        {
            controller.settings.ApplyUpdate({Fw::iMAINMIXLEVELCHANNEL, 0, static_cast<uint16_t>(0x100 + i)});
            if (i % 100 == 0)
            {
                // Same order as a device read: save, write, notify. The buffer is all zero, so
                // each of these 20 rounds takes the word from an update's value back to 0.
                controller.settings.SaveCurrentAsPrevious();
                controller.settings.WriteStateBuffer(bytes.data());
                controller.settings.NotifyChanged(0);
            }
        }
        done = true;
    });
    uint32_t calls = 0;
    // Runs until the writer has finished and at least 100 calls were made, so a writer that ends
    // early still leaves a useful number of reads.
    while (!done.load() || calls < 100)
    {
        EXPECT_TRUE(controller.SetStateParam(level.id, 0.f, {}));
        ++calls;
    }
    // The thread uses locals by reference, so it must end before they go out of scope.
    scheduler.join();
    // Equality needs each call to have run the setter exactly once, before returning, and each
    // read to have given a possible value.
    EXPECT_EQ(reads.load(), calls);
}

// The names block's fields are found by enumerator name in the device's table.
TEST(RackNames, ChannelNamesAreFoundInBindingOrder)
{
    const auto fields = Tarvel::Baltaro::BtTower::ChannelNameFields();
    // ASSERT, because the fixed positions below would otherwise read past a shorter list.
    ASSERT_EQ(fields.size(), 76u);
    EXPECT_EQ(fields[0].parameter, "AnalogInName1");
    EXPECT_EQ(fields[0].index, Fw::iANALOGINNAME1);
    EXPECT_EQ(fields[1].parameter, "ADATInName1");
    EXPECT_EQ(fields[3].parameter, "ImmersiveChannelName1");
    EXPECT_EQ(fields[3].index, Fw::iIMMERSIVECHANNELNAME1);
    EXPECT_EQ(fields[62].parameter, "ADATOutName16");
    // A place in the list is not the field's index: place 62 holds index 59, and the last place,
    // 75, holds index 27. Code that walks this list must use the index member to address the
    // block.
    EXPECT_EQ(fields[62].index, 59);
    EXPECT_EQ(fields[64].parameter, "AnalogOutName1");
    EXPECT_EQ(fields[64].index, Fw::iANALOGOUTNAME1);
    EXPECT_EQ(fields.back().parameter, "AnalogOutName12");
    EXPECT_EQ(fields.back().index, 27);
}
