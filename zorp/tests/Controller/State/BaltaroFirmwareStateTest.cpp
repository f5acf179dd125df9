// The BT4 and BTXR state accessors: each field shape, the fields only the device changes,
// the BTXR's input guards, whole-word indexes and section marks.
#include "Controller/State/BaltaroFirmwareState.h"

#include <gtest/gtest.h>

#include <cstring>
#include <map>
#include <string>

using namespace Tarvel::Baltaro;

namespace
{

// Preloaded into the output before a getter runs, so finding it afterwards shows that the getter
// wrote nothing.
constexpr uint16_t kUntouched = 0xBEEF;

template <class Record>
Record With(const std::map<int, uint16_t>& words)
{
    // Words not listed keep what the default constructor gives them, and ExpectWords relies on
    // that being 0. The words go in through SetWord, so a case can start from values that the
    // accessors under test would refuse.
    Record record;
    for (const auto& [word, value] : words)
        record.SetWord(static_cast<size_t>(word), value);
    return record;
}

template <class Record>
void ExpectWords(const Record& record, const std::map<int, uint16_t>& words, const std::string& what)
{
    // Walks the whole record, not just the listed words, so a stray write anywhere fails. A word
    // missing from the map has to be 0, which means a case must also list the starting words it
    // expects to survive.
    for (size_t w = 0; w < Record::kWords; ++w)
    {
        const auto it = words.find(static_cast<int>(w));
        EXPECT_EQ(record.Word(w), it == words.end() ? 0 : it->second) << what << ", word " << w;
    }
}

} // namespace

TEST(Bt4StateAccess, GetterReadsEachShapeAndLeavesNonFieldsAlone)
{
    // Word 4 is 0x0005, so its bits 0 and 2 read 1 and bit 1 reads 0. Code 164 runs on into word
    // 165: index 23 is bit 23 - 16 = 7 there, set in 0x0081, and index 24 is already outside.
    const auto state = With<Bt4Fw::bt4_state_t>({{3, 0x0303},
                                                 {4, 0x0005},
                                                 {17, 0x1717},
                                                 {164, 0x8001},
                                                 {165, 0x0081},
                                                 {311, 311},
                                                 {312, 312},
                                                 {313, 313},
                                                 {323, 0x0020},
                                                 {337, 0x0337},
                                                 {102, 0x0102}});
    // The result and the output are checked apart because true does not prove a write. A code that
    // starts no field returns true and leaves the output alone, while an index outside a field
    // returns false.
    const struct
    {
        uint16_t code, index;
        bool result;
        uint16_t value;
    } cases[] = {
        {17, 0, true, kUntouched},  // inside the array of code 16
        {102, 0, true, kUntouched}, // belongs to no field
        {2, 0, true, kUntouched},
        {343, 0, true, kUntouched},
        {3, 9, true, 0x0303}, // a word: the index is not looked at
        {4, 0, true, 1},
        {4, 1, true, 0},
        {4, 2, true, 1},
        {4, 4, false, kUntouched},
        {164, 15, true, 1},
        {164, 16, true, 1}, // bit 0 of word 165
        {164, 22, true, 0},
        {164, 23, true, 1},
        {164, 24, false, kUntouched},
        {311, 2, true, 313},
        {311, 4, false, kUntouched},
        {337, 0, true, 0x0337},
        {323, 5, true, 1},
        {323, 0, true, 0},
    };
    for (const auto& c : cases)
    {
        uint16_t out = kUntouched;
        EXPECT_EQ(GetBt4StateValue(&state, c.code, c.index, &out), c.result) << c.code << "/" << c.index;
        EXPECT_EQ(out, c.value) << c.code << "/" << c.index;
    }
}

TEST(Bt4StateAccess, SetterStoresOnlyItsFieldAndIgnoresDeviceFields)
{
    // The expected map is the entire record after one write to a fresh one, so an empty map means
    // that nothing was stored. A bit field keeps only whether the value is nonzero: 7 written to
    // code 164, index 16, leaves 0x0001 in word 165.
    const struct
    {
        const char* what;
        uint16_t code, index, value;
        std::map<int, uint16_t> after;
    } cases[] = {
        {"bit", 49, 2, 1, {{49, 0x0004}}},
        {"wide bit in the second word", 164, 16, 7, {{165, 0x0001}}},
        {"array element", 311, 2, 7, {{313, 7}}},
        {"read as bits, stored whole", 323, 5, 1, {{323, 1}}},
        {"read-only", 3, 0, 9, {}},
        {"read-only", 59, 0, 9, {}},
        {"not a first word", 17, 0, 9, {}},
        {"index outside", 4, 4, 1, {}},
        {"outside the record's fields", 343, 0, 1, {}},
    };
    for (const auto& c : cases)
    {
        Bt4Fw::bt4_state_t state;
        SetBt4StateValue(c.code, c.index, &c.value, &state);
        ExpectWords(state, c.after, c.what);
    }

    // Written whole, read bit by bit.
    Bt4Fw::bt4_state_t state;
    // The write stores the whole word 1 whatever the index, so it is bit 0 that reads back as 1,
    // and bit 5, the index written, reads 0.
    const uint16_t one = 1;
    SetBt4StateValue(323, 5, &one, &state);
    uint16_t out = 0;
    GetBt4StateValue(&state, 323, 0, &out);
    EXPECT_EQ(out, 1);
    GetBt4StateValue(&state, 323, 5, &out);
    EXPECT_EQ(out, 0);

    // The name: 16 bytes both ways, no terminator.
    const char name[16] = {'B', 'a', 'l', 't', 'a', 'r', 'o', ' ', 'F', 'o', 'u', 'r', ' ', 'X', 'Y', 'Z'};
    // Two characters share a word, the first in the low byte, so the name fills words 342 to 349
    // and the last one holds 'Y' and 'Z' as 0x5A59.
    SetBt4StateValue(342, 0, name, &state);
    char back[16] = {};
    EXPECT_TRUE(GetBt4StateValue(&state, 342, 3, back)); // a text ignores the index
    EXPECT_EQ(std::memcmp(back, name, 16), 0);
    EXPECT_EQ(state.Word(349), static_cast<uint16_t>('Y' | ('Z' << 8)));
}

TEST(BtxrStateAccess, SetterGuardsMarksAndWholeWords)
{
    // A successful write may also set a bit in a mark word: word 3 for the inputs, word 31 for the
    // mixer (1 left gains, 2 right gains, 4 for code 87) and word 97 for settings. A guarded write
    // returns false and must leave the starting words as they were. False alone does not prove
    // that, since the write to code 31 returns false and still stores 7.
    const struct
    {
        const char* what;
        std::map<int, uint16_t> before;
        uint16_t code, index, value;
        bool result;
        std::map<int, uint16_t> after;
    } cases[] = {
        {"mic guard: a jack is plugged", {{23, 2}}, 4, 2, 5, false, {{23, 2}}},
        {"mic guard: a microphone", {{23, 1}}, 4, 2, 5, true, {{23, 1}, {6, 5}, {3, 1}}},
        {"jack guard through the second connector", {{22, 0}, {30, 2}}, 12, 1, 1, true, {{30, 2}, {12, 2}, {3, 1}}},
        {"instrument of input 3: no such bit", {{23, 2}}, 13, 2, 1, false, {{23, 2}}},
        {"connected guard", {}, 14, 0, 1, false, {}},
        {"phones from the speakers take their mono", {{17, 1}}, 16, 0, 2, true, {{16, 2}, {17, 1}, {18, 1}, {3, 1}}},
        {"phantom: no mark", {}, 19, 3, 1, true, {{19, 8}}},
        {"left gains", {}, 32, 3, 0xFF00, true, {{35, 0xFF00}, {31, 1}}},
        {"right gains", {}, 56, 0, 5, true, {{56, 5}, {31, 2}}},
        {"whole word of a shown set", {}, 87, kWholeWordIndex, 0x00FF, true, {{87, 0x00FF}, {31, 4}}},
        {"no whole word on code 14", {{21, 1}}, 14, kWholeWordIndex, 1, false, {{21, 1}}},
        {"the mixer mark itself", {}, 31, 0, 7, false, {{31, 7}}},
        {"a settings word", {}, 131, 0, 3, true, {{131, 3}, {97, 1}}},
        {"unmarked word", {}, 132, 0, 3, true, {{132, 3}}},
        {"array 89 has 8 elements", {}, 89, 8, 1, false, {}},
        {"not a first word", {}, 5, 0, 1, false, {}},
    };
    for (const auto& c : cases)
    {
        auto state = With<BtxrFw::btxr_state_t>(c.before);
        EXPECT_EQ(SetBtxrStateValue(&state, c.code, c.index, &c.value), c.result) << c.what;
        ExpectWords(state, c.after, c.what);
    }

    // A name: exactly 16 bytes over words 104-111, then the settings mark.
    BtxrFw::btxr_state_t state;
    // The array initialiser pads the eight letters with zeros, so all 16 bytes the setter takes
    // are defined. Word 112 is checked because it is the first one past the name.
    const char name[16] = "Studio A";
    EXPECT_TRUE(SetBtxrStateValue(&state, 104, 0, name));
    EXPECT_EQ(state.Word(104), static_cast<uint16_t>('S' | ('t' << 8)));
    EXPECT_EQ(state.Word(112), 0);
    EXPECT_EQ(state.Word(97), 1);
}

TEST(BtxrStateAccess, GetterResultsBySize)
{
    const auto state = With<BtxrFw::btxr_state_t>({{14, 0x00A5}, {80, 0x0102}, {89, 9}, {96, 6}, {104, 0x6241}});
    // The result tells the kind of read: 1 for a whole word, 2 for a single element or bit, 16 for
    // a name, and 0 for a refusal that leaves the output alone. Code 89, index 7, is word 96,
    // hence the 6.
    const struct
    {
        uint16_t code, index;
        uint8_t result;
        uint16_t value;
    } cases[] = {
        {14, kWholeWordIndex, 1, 0x00A5},
        {14, 0, 2, 1},
        {14, 1, 2, 0},
        {80, kWholeWordIndex, 1, 0x0102},
        {80, 1, 2, 1},
        {89, 7, 2, 6},
        {89, 8, 0, kUntouched},
        {90, 0, 0, kUntouched},
        {86, kWholeWordIndex, 0, kUntouched}, // whole words are written there, not read
        {133, 0, 0, kUntouched},
    };
    for (const auto& c : cases)
    {
        uint16_t out = kUntouched;
        EXPECT_EQ(GetBtxrStateValue(&state, c.code, c.index, &out), c.result) << c.code << "/" << c.index;
        EXPECT_EQ(out, c.value) << c.code << "/" << c.index;
    }
    char name[16] = {};
    EXPECT_EQ(GetBtxrStateValue(&state, 104, 0, name), 16);
    // Word 104 is 0x6241, and its low byte comes first: 0x41 is 'A', 0x62 is 'b'.
    EXPECT_EQ(std::string(name, 2), "Ab");
}
