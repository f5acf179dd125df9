/*
 * Reads and writes single settings inside raw BT4 and BTXR state records, driven by two field
 * tables built at compile time. A table has one entry per 16-bit word, and only the first word of
 * a field carries a shape, so a code that lands inside an array or a text names nothing. The
 * accessors check the code range, look up the entry and let its shape decide which bit, word or
 * text bytes are touched. The BTXR setter also consults connector kinds and writes mark words,
 * both kept in the record itself.
 */
#include "Controller/State/BaltaroFirmwareState.h"

#include <algorithm>
#include <cstring>

namespace Tarvel::Baltaro
{

namespace
{

// A new shape needs a look at IndexInField, ReadElement and WriteElement: the default branch of
// the first checks the index against the field's count, while the defaults of the other two treat
// the field as one whole word.
enum class Shape : uint8_t
{
    None,     // not the first word of a field
    Word,     // the whole word; the index is not looked at
    Bits,     // one flag per index
    WideBits, // 24 flags over two words: 0-15 the first, 16-23 bits 0-7 of the second
    Array,    // element i is word code + i
    Text,     // 8 words copied as they are
    BitsWord, // read bit by bit, written as a whole word
};

struct Field
{
    Shape shape = Shape::None;
    uint8_t indices = 0; // valid indexes of bits and arrays
    // BT4: only the device changes it. BTXR: unused.
    bool readOnly = false;
    // BTXR.
    uint8_t markWord = 0; // 0: no mark
    // Replaces the content of the mark word instead of being OR-ed into it, so the mark word shows
    // the group of the latest marked write.
    uint8_t markValue = 0;
    bool wholeWordRead = false;
    bool wholeWordWrite = false;
};

template <size_t N>
struct FieldTable
{
    std::array<Field, N> fields{};

    // Touches the entry of the first word only, and leaves flags and marks already set on that
    // code in place.
    constexpr void Put(size_t code, Shape shape, uint8_t indices = 0)
    {
        fields[code].shape = shape;
        fields[code].indices = indices;
    }
    // Both ends are included: Words(60, 62) makes three separate one-word fields.
    constexpr void Words(size_t first, size_t last)
    {
        for (size_t c = first; c <= last; ++c)
            Put(c, Shape::Word);
    }
};

constexpr FieldTable<350> MakeBt4Fields()
{
    FieldTable<350> t;
    constexpr size_t readOnly[] = {3, 59, 79, 115, 171, 227, 283, 295, 315, 327, 341};
    for (const size_t c : readOnly)
    {
        t.Put(c, Shape::Word);
        t.fields[c].readOnly = true;
    }
    for (size_t c = 4; c <= 15; ++c)
        t.Put(c, Shape::Bits, 4);
    t.Put(16, Shape::Array, 8);
    t.Put(24, Shape::Array, 8);
    t.Put(32, Shape::Array, 8);
    t.Words(40, 40);
    t.Put(41, Shape::Array, 7);
    t.Put(48, Shape::Bits, 4);
    t.Put(49, Shape::Bits, 4);
    t.Put(50, Shape::Array, 4);
    t.Put(54, Shape::Bits, 4);
    t.Put(55, Shape::Array, 4);
    t.Words(60, 62);
    t.Put(63, Shape::Bits, 4);
    t.Put(64, Shape::Array, 8);
    t.Words(72, 73);
    t.Put(74, Shape::Bits, 4);
    t.Put(75, Shape::Array, 4);
    t.Put(80, Shape::Bits, 3);
    t.Put(81, Shape::Array, 3);
    t.Words(84, 86);
    t.Put(87, Shape::Array, 2);
    t.Words(89, 89);
    t.Put(90, Shape::Bits, 2);
    t.Put(91, Shape::Bits, 2);
    t.Put(92, Shape::Array, 4);
    t.Put(96, Shape::Bits, 4);
    t.Put(97, Shape::Bits, 2);
    t.Put(98, Shape::Array, 4);
    t.Words(103, 103);
    t.Put(104, Shape::Array, 3);
    t.Words(107, 110);
    t.Put(111, Shape::Array, 4);
    // Three mixer blocks of the same make-up; their last word is read-only (above).
    for (const size_t base : {size_t{116}, size_t{172}, size_t{228}})
    {
        // For base 116 the array covers words 116-163, the two flag groups 164-165 and 166-167,
        // and the three flag words 168-170; the read-only word 171 closes the block and the next
        // one starts at 172.
        t.Put(base, Shape::Array, 48);
        t.Put(base + 48, Shape::WideBits, 24);
        t.Put(base + 50, Shape::WideBits, 24);
        for (size_t c = base + 52; c <= base + 54; ++c)
            t.Put(c, Shape::Bits, 16);
    }
    t.Put(284, Shape::Array, 3);
    t.Put(287, Shape::Array, 4);
    t.Put(291, Shape::Array, 4);
    t.Put(296, Shape::Array, 4);
    t.Put(300, Shape::Bits, 4);
    t.Words(301, 304);
    t.Put(305, Shape::Array, 2);
    t.Put(307, Shape::Array, 2);
    t.Put(309, Shape::Array, 2);
    t.Put(311, Shape::Array, 4);
    t.Put(316, Shape::Array, 4);
    t.Put(320, Shape::Bits, 16);
    t.Words(321, 322);
    t.Put(323, Shape::BitsWord, 16);
    t.Words(324, 326);
    t.Words(328, 335);
    t.Put(336, Shape::Array, 1);
    t.Put(337, Shape::Array, 4);
    // Takes words 342-349, the last eight of the 350-word record.
    t.Put(342, Shape::Text);
    return t;
}

constexpr FieldTable<133> MakeBtxrFields()
{
    FieldTable<133> t;
    // A range may run over words inside an array, such as 5-11. They keep Shape::None, and the
    // setter turns them away before it looks at their mark.
    auto mark = [&t](size_t first, size_t last, uint8_t word, uint8_t value) {
        for (size_t c = first; c <= last; ++c)
        {
            t.fields[c].markWord = word;
            t.fields[c].markValue = value;
        }
    };
    // Input section (mark word 3).
    t.Words(3, 3);
    t.Put(4, Shape::Array, 8);
    t.Put(12, Shape::Bits, 8);
    t.Put(13, Shape::Bits, 2);
    t.Put(14, Shape::Bits, 8);
    // Only reading takes the whole word here. Writes go bit by bit, which takes each of them
    // through the connector check.
    t.fields[14].wholeWordRead = true;
    t.Words(15, 18);
    t.Put(19, Shape::Bits, 8);
    t.Put(20, Shape::Bits, 2);
    // One array holds two sets of connector kinds: words 21-28 for the eight inputs, then 29 and
    // 30 for the second connectors of inputs 1 and 2. InputGuardPasses relies on this layout.
    t.Put(21, Shape::Array, 10);
    mark(4, 18, 3, 1);
    // Mixer section (mark word 31).
    t.Words(31, 31);
    t.Put(32, Shape::Array, 24);
    t.Put(56, Shape::Array, 24);
    t.Put(80, Shape::Bits, 16);
    t.Put(81, Shape::Bits, 8);
    t.Put(82, Shape::Bits, 16);
    t.Put(83, Shape::Bits, 8);
    // Codes 80-83 take the whole word in both directions. Codes 86-88 below take it for writing
    // only, so a whole-word read of them returns 0.
    for (size_t c = 80; c <= 83; ++c)
        t.fields[c].wholeWordRead = t.fields[c].wholeWordWrite = true;
    t.Put(84, Shape::Bits, 16);
    t.Words(85, 85);
    t.Put(86, Shape::Bits, 8);
    t.Put(87, Shape::Bits, 16);
    t.Put(88, Shape::Bits, 12);
    for (size_t c = 86; c <= 88; ++c)
        t.fields[c].wholeWordWrite = true;
    t.Put(89, Shape::Array, 8);
    // Three groups share word 31. Writing code 56 at index 3 stores word 59 and then sets word 31
    // to 2; codes 84 and 89 leave word 31 alone.
    mark(32, 32, 31, 1);
    mark(56, 56, 31, 2);
    mark(80, 83, 31, 4);
    mark(85, 88, 31, 4);
    // Settings section (mark word 97).
    t.Words(97, 103);
    t.Put(104, Shape::Text);
    t.Words(112, 113);
    t.Put(114, Shape::Text);
    t.Put(122, Shape::Array, 4);
    t.Put(126, Shape::Array, 4);
    t.Words(130, 132);
    mark(98, 104, 97, 1);
    mark(112, 114, 97, 1);
    mark(122, 122, 97, 1);
    mark(126, 126, 97, 1);
    mark(130, 131, 97, 1);
    return t;
}

// Evaluated by the compiler, so a code beyond the end of a table in the lists above breaks the
// build instead of writing past the array.
constexpr FieldTable<350> kBt4Fields = MakeBt4Fields();
constexpr FieldTable<133> kBtxrFields = MakeBtxrFields();

uint16_t LoadCell(const void* cell)
{
    uint16_t value = 0;
    // memcpy lets the caller's cell have any alignment.
    std::memcpy(&value, cell, sizeof value);
    return value;
}

void StoreCell(void* cell, uint16_t value)
{
    std::memcpy(cell, &value, sizeof value);
}

// The index is one of the field's elements (a word and a text take any, 0 being the one).
bool IndexInField(const Field& f, uint16_t index)
{
    switch (f.shape)
    {
    case Shape::Word:
        return true;
    case Shape::Text:
        return index == 0;
    default:
        return index < f.indices;
    }
}

template <size_t N>
uint16_t ReadElement(const FirmwareRecord<N>& record, const Field& f, uint16_t code, uint16_t index)
{
    switch (f.shape)
    {
    case Shape::Bits:
    case Shape::BitsWord:
        return static_cast<uint16_t>((record.Word(code) >> index) & 1u);
    case Shape::WideBits:
        // Flag 18 of the field at 164 is bit 2 of word 165: 18 / 16 = 1 and 18 % 16 = 2.
        return static_cast<uint16_t>((record.Word(code + index / 16u) >> (index % 16u)) & 1u);
    case Shape::Array:
        return record.Word(code + index);
    default:
        return record.Word(code);
    }
}

template <size_t N>
void WriteElement(FirmwareRecord<N>& record, const Field& f, uint16_t code, uint16_t index, const void* value)
{
    if (f.shape == Shape::Text)
    {
        // Two bytes per word: the text at code 104 starts at byte 208.
        std::memcpy(record.bytes.data() + 2 * code, value, kStateTextBytes);
        return;
    }
    const uint16_t v = LoadCell(value);
    // Reads the word, changes one bit and writes it back, so the other flags in it survive. Any
    // non-zero value sets the bit, not just 1.
    auto setBit = [&](size_t word, unsigned bit) {
        const uint16_t old = record.Word(word);
        record.SetWord(word,
                       v != 0 ? static_cast<uint16_t>(old | (1u << bit)) : static_cast<uint16_t>(old & ~(1u << bit)));
    };
    switch (f.shape)
    {
    case Shape::Bits:
        setBit(code, index);
        break;
    case Shape::WideBits:
        setBit(code + index / 16u, index % 16u);
        break;
    case Shape::Array:
        record.SetWord(code + index, v);
        break;
    default: // a word, and the field read as bits but written whole
        record.SetWord(code, v);
        break;
    }
}

// BTXR: whether the input's connector takes the write (codes 4, 12, 13 and 14). Connector
// kinds: 0 nothing, 1 microphone, 2 jack; inputs 1 and 2 have a second connector.
bool InputGuardPasses(const BtxrFw::btxr_state_t& state, uint16_t code, uint16_t input)
{
    const uint16_t kind = state.Word(21u + input);
    const bool second = input <= 1;
    const uint16_t kind2 = second ? state.Word(29u + input) : 0;
    switch (code)
    {
    // Either connector is enough: input 0 with first kind 0 and second kind 1 passes for code 4
    // but fails for code 12.
    case 4:
        return kind == 1 || (second && kind2 == 1);
    case 12:
    case 13:
        return kind == 2 || (second && kind2 == 2);
    case 14:
        return kind != 0 || (second && kind2 != 0);
    default:
        return true;
    }
}

} // namespace

std::vector<uint8_t> StateTextPayload(const std::string& text)
{
    size_t length = std::min(text.size(), kStateTextBytes);
    // Only a text that was really cut needs the step back. With 15 ASCII letters and a two-byte
    // character, length starts at 16, where the continuation byte sits, and drops to 15, so the
    // lead byte goes too and one zero pads the end. A text of exactly 16 bytes is kept whole.
    if (length < text.size())
    {
        // Step back over continuation bytes to the start of the character that was cut.
        while (length > 0 && (static_cast<uint8_t>(text[length]) & 0xC0) == 0x80)
            --length;
    }
    std::vector<uint8_t> payload(kStateTextBytes, 0);
    std::copy_n(text.begin(), length, payload.begin());
    return payload;
}

bool GetBt4StateValue(const Bt4Fw::bt4_state_t* state, uint16_t code, uint16_t index, void* out)
{
    if (code < 3 || code > 342)
        return true;
    const Field& f = kBt4Fields.fields[code];
    if (f.shape == Shape::None)
        return true;
    // A text is read whatever the index is, whereas SetBt4StateValue accepts it at index 0 only.
    if (!IndexInField(f, index) && f.shape != Shape::Text)
        return false;
    if (f.shape == Shape::Text)
        std::memcpy(out, state->bytes.data() + 2 * code, kStateTextBytes);
    else
        StoreCell(out, ReadElement(*state, f, code, index));
    return true;
}

void SetBt4StateValue(uint16_t code, uint16_t index, const void* value, Bt4Fw::bt4_state_t* state)
{
    if (code < 4 || code > 342)
        return;
    const Field& f = kBt4Fields.fields[code];
    if (f.shape == Shape::None || f.readOnly || !IndexInField(f, index))
        return;
    WriteElement(*state, f, code, index, value);
}

uint8_t GetBtxrStateValue(const BtxrFw::btxr_state_t* state, uint16_t code, uint16_t index, void* out)
{
    if (code < 3 || code > 132)
        return 0;
    const Field& f = kBtxrFields.fields[code];
    if (f.shape == Shape::None)
        return 0;
    // Has to come before the index check: 0xCAFE is larger than any field's index count and would
    // be refused there.
    if (f.wholeWordRead && index == kWholeWordIndex)
    {
        StoreCell(out, state->Word(code));
        return 1;
    }
    if (f.shape == Shape::Text)
    {
        std::memcpy(out, state->bytes.data() + 2 * code, kStateTextBytes);
        return static_cast<uint8_t>(kStateTextBytes);
    }
    if (!IndexInField(f, index))
        return 0;
    StoreCell(out, ReadElement(*state, f, code, index));
    return 2;
}

bool SetBtxrStateValue(BtxrFw::btxr_state_t* state, uint16_t code, uint16_t index, const void* value)
{
    if (code < 3 || code > 132)
        return false;
    const Field& f = kBtxrFields.fields[code];
    if (f.shape == Shape::None)
        return false;
    // This path does not pass through InputGuardPasses; the fields that allow it, 80-83 and 86-88,
    // have no connector condition.
    if (f.wholeWordWrite && index == kWholeWordIndex)
    {
        state->SetWord(code, LoadCell(value));
    }
    else
    {
        if (!IndexInField(f, index) || !InputGuardPasses(*state, code, index))
            return false;
        WriteElement(*state, f, code, index, value);
        // Phones Source 2 takes over the speakers' mono setting.
        if (code == 16 && LoadCell(value) == 2)
            state->SetWord(18, state->Word(17));
    }
    // Reached by whole-word and single writes alike. The mark words have no mark of their own, so
    // a value stored directly in one of them stays as given.
    if (f.markWord != 0)
        state->SetWord(f.markWord, f.markValue);
    return code != 3 && code != 31 && code != 97;
}

} // namespace Tarvel::Baltaro
