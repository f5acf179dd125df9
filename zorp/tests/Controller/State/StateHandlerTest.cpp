// Field accessors and the change test of the state-block handlers.
#include "Controller/State/SParamHandler.h"

#include "StateTestSupport.h"

#include <gtest/gtest.h>

#include <array>
#include <cstring>

using Tarvel::Baltaro::ParamValueType;
using Tarvel::Baltaro::SParamHandler;
using Tarvel::Baltaro::USBParameter;

namespace
{

// Stands in for a device state block: sixteen bytes seen as eight 16-bit words. The handlers under
// test find their fields in it by word number, so the tests can set up and check single words
// directly.
struct StateHandlerRecord
{
    uint16_t words[8];
};

// The values are word numbers, not byte offsets: Second starts at words[2], which is bytes 4 and
// 5.
enum class P : uint16_t
{
    First = 0,
    Second = 2,
    Third = 4,
};

// Indexed by the enum's value to give the base word: First (0) starts at word 5 and Second (2) at
// word 3. Third (4) lies past the three entries, so it is used with the plain handler alone.
constexpr uint16_t kShift[] = {5, 1, 3};

// Sets just what the accessors depend on; the default size of 2 bytes is one word. The id keeps
// its default unless a test assigns one.
USBParameter Typed(ParamValueType kind, int32_t dataSize = 2, const std::string& name = "p")
{
    USBParameter record;
    record.valueType = kind;
    record.dataSize = dataSize;
    record.name = name;
    return record;
}

using Handler = SParamHandler<StateHandlerRecord, P>;
using ShiftedHandler = SParamHandler<StateHandlerRecord, P, 1, kShift>;

} // namespace

TEST(StateField, BitAndWordFieldsAddressTheirWordAndKeepTheOthers)
{
    USBParameter bits = Typed(ParamValueType::Bitfield);
    USBParameter word = Typed(ParamValueType::Value);
    // The sub-index counts bits for a bitfield and words for the other kinds. Bit 17 from word 0
    // is word 1, bit 1, so 0x8001 becomes 0x8003; with the shift table, bit 18 from word 5 is word
    // 6, bit 2, giving 0x8005.
    const struct
    {
        const char* what;
        USBParameter* record;
        P index;
        int32_t sub;
        bool shifted;
        size_t wordIndex;
        uint16_t written; // the word after writing 1 over 0x8001
    } cases[] = {
        {"bit 1 of word base + 1", &bits, P::First, 17, false, 1, 0x8003},
        {"bit 0 of the base word", &bits, P::Second, 0, false, 2, 0x8001},
        {"word base + 3", &word, P::First, 3, false, 3, 0x0001},
        {"shifted bit 2 of word shift + 1", &bits, P::First, 18, true, 6, 0x8005},
        {"shifted word shift + 1", &word, P::Second, 1, true, 4, 0x0001},
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE(c.what);
        StateHandlerRecord state{};
        // With both end bits set beforehand, a bit write must show them kept and a word write must
        // show them replaced.
        state.words[c.wordIndex] = 0x8001;
        USBParameter& record = *c.record;
        Handler plain(record, c.index, c.sub, "default", nullptr, nullptr);
        ShiftedHandler shifted(record, c.index, c.sub, "default", nullptr, nullptr);
        // The field entry has to come from the same handler that does the access, so the choice
        // between plain and shifted is made for both together.
        auto write = [&](uint16_t value) {
            if (c.shifted)
                shifted.Write(shifted.fields.at("default"), state, value);
            else
                plain.Write(plain.fields.at("default"), state, value);
        };
        auto read = [&] {
            return c.shifted ? shifted.Read(shifted.fields.at("default"), state)
                             : plain.Read(plain.fields.at("default"), state);
        };

        write(1);
        EXPECT_EQ(state.words[c.wordIndex], c.written);
        EXPECT_EQ(read(), 1);
        // The other seven words started at zero, so an access to a wrong word shows up here.
        for (size_t w = 0; w < 8; ++w)
        {
            if (w != c.wordIndex)
            {
                EXPECT_EQ(state.words[w], 0) << "word " << w;
            }
        }
    }

    // Bits: 2 sets a clear bit, 0 clears it, the neighbours stay.
    StateHandlerRecord state{};
    state.words[1] = 0x0005;
    // Sub-index 17 is again word 1, bit 1. Any non-zero value counts as set, so writing 2 turns
    // 0x0005 into 0x0007, and writing 0 turns it back.
    Handler bit(bits, P::First, 17, "default", nullptr, nullptr);
    const auto& field = bit.fields.at("default");
    bit.Write(field, state, 2);
    EXPECT_EQ(state.words[1], 0x0007);
    bit.Write(field, state, 0);
    EXPECT_EQ(state.words[1], 0x0005);
}

TEST(StateField, OutsideTheRecordReadsZeroAndStoresNothing)
{
    USBParameter bits = Typed(ParamValueType::Bitfield);
    USBParameter word = Typed(ParamValueType::Level);
    StateHandlerRecord state{};
    // Filling with ones makes both mistakes visible: a stray read would not give 0, and a stray
    // write of 0 would change the bytes.
    std::memset(&state, 0xFF, sizeof(state));
    const StateHandlerRecord before = state;

    // The bit index 128 is eight words on from word 4, which is word 12. The word field below
    // lands on word 8, the first one past the end.
    Handler farBit(bits, P::Third, 16 * 8, "default", nullptr, nullptr);
    Handler farWord(word, P::Third, 4, "default", nullptr, nullptr);
    for (Handler* handler : {&farBit, &farWord})
    {
        const auto& field = handler->fields.at("default");
        EXPECT_EQ(handler->Read(field, state), 0);
        handler->Write(field, state, 0);
        EXPECT_EQ(std::memcmp(&state, &before, sizeof(state)), 0);
    }
}

TEST(StateField, ArrayKindGetsTheDummyAccessors)
{
    // Capture must begin before the handler is built, because the accessors are chosen, and the
    // two lines logged, in the constructor.
    StateTest::LogLines log({"state"});
    USBParameter array = Typed(ParamValueType::Array, 4, "Some_Array");
    Handler handler(array, P::Second, 0, "default", nullptr, nullptr);
    EXPECT_EQ(log.Count("GetValFromState function cannot be deduced for param Some_Array", "state"), 1u);
    EXPECT_EQ(log.Count("SetValFromState function cannot be deduced for param Some_Array", "state"), 1u);

    StateHandlerRecord current{};
    StateHandlerRecord previous{};
    current.words[2] = 7;
    const auto& field = handler.fields.at("default");
    EXPECT_EQ(handler.Read(field, current), 0);
    handler.Write(field, current, 9);
    EXPECT_EQ(current.words[2], 7);
    // Word 2 does differ, but the dummy reader gives 0 for both states, so an array field can't
    // report a change.
    EXPECT_FALSE(handler.HasChanged(current, previous));
    // Read and HasChanged both go through the dummy reader, so the number of lines is left open;
    // the single Write gives exactly one.
    EXPECT_GE(log.Count("Using dummy GetValFromState for param.", "state"), 1u);
    EXPECT_EQ(log.Count("Using dummy SetValFromState for param.", "state"), 1u);
}

TEST(SParamHandler, TextFieldsCompareTheirBytesThenTheirWord)
{
    USBParameter text = Typed(ParamValueType::String, 6);
    Handler handler(text, P::Second, 0, "default", nullptr, nullptr); // bytes 4 to 9
    const struct
    {
        const char* what;
        size_t byte;
        bool changed;
    } cases[] = {
        {"the field's word", 4, true},     {"a later byte of the text", 8, true},
        {"the text's last byte", 9, true}, {"the byte behind the text", 10, false},
        {"a byte before it", 3, false},
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE(c.what);
        StateHandlerRecord previous{};
        StateHandlerRecord current{};
        // One byte is the sole difference between the two records, so the result tells whether
        // that byte belongs to the compared range of 4 to 9.
        reinterpret_cast<unsigned char*>(&current)[c.byte] = 0x41;
        EXPECT_EQ(handler.HasChanged(current, previous), c.changed);
    }

    // A text running past the record compares what is there.
    USBParameter longText = Typed(ParamValueType::String, 64);
    // The text starts at byte 8 and would end at byte 72, but the record has 16 bytes. The compare
    // is cut to bytes 8 to 15, and words[7] is the last two of them.
    Handler tail(longText, P::Third, 0, "default", nullptr, nullptr);
    StateHandlerRecord previous{};
    StateHandlerRecord current{};
    current.words[7] = 1;
    EXPECT_TRUE(tail.HasChanged(current, previous));
}

TEST(SParamHandler, MultiFieldHandlerWatchesEveryFieldAndRefersToItsParams)
{
    USBParameter level = Typed(ParamValueType::Level);
    level.id = 101;
    USBParameter pan = Typed(ParamValueType::Value);
    pan.id = 102;
    USBParameter typing = Typed(ParamValueType::Level);
    typing.id = 103;

    Handler handler(nullptr, nullptr);
    // The typing record lends the field its value type without becoming a parameter of the
    // handler. The fields sit at words 0 + 1 and 2 + 1.
    handler.AddField("LevelLeft", P::First, 1, typing);
    handler.AddField("LevelRight", P::Second, 1, typing);
    handler.AddParam("Level", level);
    handler.AddParam("Pan", pan);

    EXPECT_TRUE(handler.RefersTo(101));
    EXPECT_TRUE(handler.RefersTo(102));
    EXPECT_FALSE(handler.RefersTo(103)) << "a typing record is not one of the handler's params";

    // A parameter the callbacks only read stays readable but runs no setter of this handler.
    USBParameter instrument = Typed(ParamValueType::Bitfield);
    instrument.id = 104;
    handler.AddReadParam("Instrument", instrument);
    // The handler keeps the address of the record, not a copy, so a record must outlive the
    // handlers that refer to it.
    EXPECT_EQ(handler.params.at("Instrument"), &instrument);
    EXPECT_FALSE(handler.RefersTo(104));

    StateHandlerRecord previous{};
    StateHandlerRecord current{};
    EXPECT_FALSE(handler.HasChanged(current, previous));
    current.words[3] = 0xC400; // LevelRight
    EXPECT_TRUE(handler.HasChanged(current, previous));
    // Going back to equal states first leaves word 0 as the one difference for the next check.
    current = previous;
    current.words[0] = 1; // not a field of the handler
    EXPECT_FALSE(handler.HasChanged(current, previous));

    // The states still differ in word 0 here, so the result comes from having no fields to
    // compare.
    Handler empty(nullptr, nullptr);
    EXPECT_FALSE(empty.HasChanged(current, previous));
}
