/*
 * Models the control side of the BT4: one array of 16-bit words holds the whole state, and a
 * static table says how the host may address each stretch of it. RequestIn and RequestOut split
 * the control value into a field code and an index, look the pair up with Resolve, then read or
 * change the words; a pair that does not resolve is stalled. Section reads and cell writes bypass
 * the table and go to the words directly. A host write to the clock word also leaves a request,
 * which TakeClockRequest hands out once.
 */
#include "Bt4Firmware.h"

#include "MemoryFirmware.h"
#include "Scenario.h"
#include "tusbaudio_sim.h"

#include <algorithm>
#include <array>

namespace qcsim
{

namespace
{

// The shape decides what an index means: index 20 of the WideBits field at code 164 is bit 4 of
// word 165, while index 20 of the Array at code 116 is the whole word 136.
enum class Shape : uint8_t
{
    Word,
    Bits,     // one flag per index in one word
    WideBits, // 24 flags over two words
    Array,    // element i is word code + i
    Text,     // 8 words, 16 bytes
    BitsWord, // read bit by bit, written as a whole word
};

// RequestOut treats ReadOnly and Unit alike, as anything but Host; reads do not look at the access
// at all.
enum class Access : uint8_t
{
    Host,     // the host writes it
    ReadOnly, // only the unit changes it; host writes are taken and ignored
    Unit,     // what the hardware senses (connectors, buttons, power); host writes ignored
};

// Only the first word of a field has `present` set. Word 19 is reached as code 16 with index 3;
// code 19 by itself stays absent and is stalled.
struct Field
{
    Shape shape = Shape::Word;
    uint8_t indices = 0; // valid indices; 0 for a word
    Access access = Access::Host;
    bool present = false;
};

// Field by its first word.
using FieldTable = std::array<Field, Bt4Firmware::kWords>;

FieldTable MakeFields()
{
    FieldTable t{};
    auto put = [&](uint32_t code, Shape shape, uint8_t indices, Access access = Access::Host) {
        t[code] = Field{shape, indices, access, true};
    };
    auto words = [&](uint32_t first, uint32_t last, Access access = Access::Host) {
        for (uint32_t c = first; c <= last; ++c)
            put(c, Shape::Word, 0, access);
    };
    put(3, Shape::Word, 0, Access::ReadOnly);
    for (uint32_t c = 4; c <= 15; ++c)
        put(c, Shape::Bits, 4);
    for (uint32_t c : {16u, 24u, 32u})
        put(c, Shape::Array, 8);
    words(40, 40);
    put(41, Shape::Array, 7);
    put(48, Shape::Bits, 4);
    put(49, Shape::Bits, 4);
    put(50, Shape::Array, 4, Access::Unit);
    put(54, Shape::Bits, 4);
    put(55, Shape::Array, 4);
    words(59, 59, Access::ReadOnly);
    words(60, 62);
    put(63, Shape::Bits, 4);
    put(64, Shape::Array, 8);
    words(72, 72, Access::Unit);
    words(73, 73);
    put(74, Shape::Bits, 4, Access::Unit);
    put(75, Shape::Array, 4);
    words(79, 79, Access::ReadOnly);
    put(80, Shape::Bits, 3);
    put(81, Shape::Array, 3);
    words(84, 86);
    put(87, Shape::Array, 2);
    words(89, 89);
    put(90, Shape::Bits, 2);
    put(91, Shape::Bits, 2);
    put(92, Shape::Array, 4);
    put(96, Shape::Bits, 4);
    put(97, Shape::Bits, 2);
    put(98, Shape::Array, 4);
    words(103, 103);
    put(104, Shape::Array, 3);
    words(107, 109);
    words(110, 110, Access::Unit);
    put(111, Shape::Array, 4);
    words(115, 115, Access::ReadOnly);
    // Three blocks of the same layout, 56 words each. For base 116 the array takes words 116-163,
    // the two wide flag fields 164-167, the flag words 168-170 and the read-only word 171, so the
    // next block starts at 172.
    for (uint32_t base : {116u, 172u, 228u})
    {
        put(base, Shape::Array, 48);
        put(base + 48, Shape::WideBits, 24);
        put(base + 50, Shape::WideBits, 24);
        for (uint32_t c = base + 52; c <= base + 54; ++c)
            put(c, Shape::Bits, 16);
        words(base + 55, base + 55, Access::ReadOnly);
    }
    put(284, Shape::Array, 3);
    put(287, Shape::Array, 4);
    put(291, Shape::Array, 4);
    words(295, 295, Access::ReadOnly);
    put(296, Shape::Array, 4);
    put(300, Shape::Bits, 4);
    words(301, 304);
    put(305, Shape::Array, 2);
    put(307, Shape::Array, 2);
    put(309, Shape::Array, 2);
    put(311, Shape::Array, 4);
    words(315, 315, Access::ReadOnly);
    put(316, Shape::Array, 4);
    put(320, Shape::Bits, 16);
    words(321, 322);
    put(323, Shape::BitsWord, 16);
    words(324, 326);
    words(327, 327, Access::ReadOnly);
    words(328, 335);
    put(336, Shape::Array, 1);
    put(337, Shape::Array, 4);
    words(341, 341, Access::ReadOnly);
    // Words 342 to 349, the last eight of the record.
    put(342, Shape::Text, 1);
    return t;
}

// Built on the first call and shared by all instances, since the layout does not depend on the
// configuration.
const FieldTable& Fields()
{
    static const FieldTable table = MakeFields();
    return table;
}

// The field at `code` and whether `index` addresses one of its elements.
const Field* Resolve(uint16_t code, uint16_t index)
{
    // The code has ten bits and can reach 1023, so it must be checked against kWords before it
    // indexes the table.
    if (code >= Bt4Firmware::kWords || !Fields()[code].present)
        return nullptr;
    const Field& f = Fields()[code];
    // A word accepts any index; the code that reads or writes it uses the code alone.
    if (f.shape == Shape::Word)
        return &f;
    if (f.shape == Shape::Text)
        return index == 0 ? &f : nullptr;
    return index < f.indices ? &f : nullptr;
}

// Sections of the record the unit sends on entity 76: first byte and length.
struct Section
{
    uint32_t offset;
    uint32_t length;
};
// Indexed by the control value. The first two sections meet at byte 230 and end at byte 700, which
// is 2 * kWords; words 0 to 2 come only with the third.
constexpr Section kSections[] = {{6, 224}, {230, 470}, {0, 700}};

constexpr uint32_t kTextBytes = 16;
constexpr uint16_t kGainBlocks[] = {16, 24, 32, 116, 172, 228};

} // namespace

// The clock word is set directly, so the starting clock does not count as a host request. The
// configured words are applied last and can replace both defaults.
Bt4Firmware::Bt4Firmware(const DeviceConfig& config, uint32_t clockPosition)
    : RecordFirmware(kWords, kMeters, config.meterSeed)
{
    m_words[kClockWord] = static_cast<uint16_t>(clockPosition);
    m_words[110] = 1; // power supply connected
    for (const auto& [word, value] : config.stateWords)
        SetWord(word, value);
}

// Two writes to the clock word before a call leave only the second; with no write since the last
// call the result is empty.
std::optional<uint32_t> Bt4Firmware::TakeClockRequest()
{
    auto request = m_clockRequest;
    m_clockRequest.reset();
    return request;
}

// Each stall comes before anything is put into the reply, so a refused request leaves it empty.
uint32_t Bt4Firmware::RequestIn(uint8_t request, uint8_t entity, uint16_t control, uint32_t length, double seconds,
                                std::vector<uint8_t>& reply) const
{
    reply.clear();
    if (request != kReqMemory || length == 0)
        return TSTATUS_REQUEST_STALLED;
    switch (entity)
    {
    case kMeterEntity:
        if (control != 0)
            return TSTATUS_REQUEST_STALLED;
        PutMeters(seconds, reply);
        break;
    case kStateEntity:
    {
        if (control >= std::size(kSections))
            return TSTATUS_REQUEST_STALLED;
        PutRecordBytes(kSections[control].offset, kSections[control].length, reply);
        break;
    }
    case kFieldEntity:
    {
        // Ten bits of code, six of index: 0x0C10 is code 16, index 3, and reads word 19.
        const auto code = static_cast<uint16_t>(control & 0x3FF);
        const auto index = static_cast<uint16_t>(control >> 10);
        const Field* f = Resolve(code, index);
        if (!f)
            return TSTATUS_REQUEST_STALLED;
        switch (f->shape)
        {
        case Shape::Word:
            PutWord(reply, m_words[code]);
            break;
        case Shape::Bits:
        case Shape::BitsWord:
            PutWord(reply, static_cast<uint16_t>((m_words[code] >> index) & 1u));
            break;
        case Shape::WideBits:
            PutWord(reply, static_cast<uint16_t>((m_words[code + index / 16u] >> (index % 16u)) & 1u));
            break;
        case Shape::Array:
            PutWord(reply, m_words[code + index]);
            break;
        case Shape::Text:
            for (uint32_t w = 0; w < kTextBytes / 2; ++w)
                PutWord(reply, m_words[code + w]);
            break;
        }
        break;
    }
    default:
        return TSTATUS_REQUEST_STALLED;
    }
    // The host may ask for less than there is and gets the first bytes. A request for more is not
    // padded.
    if (reply.size() > length)
        reply.resize(length);
    return TSTATUS_SUCCESS;
}

uint32_t Bt4Firmware::RequestOut(uint8_t request, uint8_t entity, uint16_t control, const uint8_t* data,
                                 uint32_t length)
{
    if (request != kReqMemory || length == 0)
        return TSTATUS_REQUEST_STALLED;
    const auto code = static_cast<uint16_t>(control & 0x3FF);
    const auto index = static_cast<uint16_t>(control >> 10);
    if (entity == kCellEntity)
    {
        // A cell is a pair of level words of one of the mixers' gain blocks.
        const bool low = code == 16 || code == 24 || code == 32;
        // The index counts words, and the pair is index and index + 1. In an 8-word block the last
        // valid index is 6: index 7 at code 16 would put the second level into word 24, the start
        // of the next block.
        if (std::find(std::begin(kGainBlocks), std::end(kGainBlocks), code) == std::end(kGainBlocks) || length != 4 ||
            index + 1u >= (low ? 8u : 48u))
            return TSTATUS_REQUEST_STALLED;
        m_words[code + index] = static_cast<uint16_t>(data[0] | (data[1] << 8));
        m_words[code + index + 1u] = static_cast<uint16_t>(data[2] | (data[3] << 8));
        return TSTATUS_SUCCESS;
    }
    if (entity != kFieldEntity)
        return TSTATUS_REQUEST_STALLED;
    const Field* f = Resolve(code, index);
    // Field and length are checked before the access, so an oversized write to a read-only field
    // still stalls.
    if (!f || length > (f->shape == Shape::Text ? kTextBytes : 2u))
        return TSTATUS_REQUEST_STALLED;
    if (f->access != Access::Host)
        return TSTATUS_SUCCESS;
    if (f->shape == Shape::Text)
    {
        // Only the bytes sent change: a short name leaves the end of the old one.
        for (uint32_t b = 0; b < length; ++b)
        {
            // Byte 3 lands in the high half of the second word; the mask keeps the other half.
            uint16_t& w = m_words[code + b / 2];
            const uint32_t shift = 8 * (b % 2);
            w = static_cast<uint16_t>((w & ~(0xFFu << shift)) | (static_cast<uint32_t>(data[b]) << shift));
        }
        return TSTATUS_SUCCESS;
    }
    // A single byte is a full value with a zero high byte: writing 0x05 over 0x1234 leaves 0x0005.
    const auto value = static_cast<uint16_t>(data[0] | (length > 1 ? data[1] << 8 : 0));
    auto setBit = [&](uint16_t& word, uint32_t bit) {
        word = value != 0 ? static_cast<uint16_t>(word | (1u << bit)) : static_cast<uint16_t>(word & ~(1u << bit));
    };
    switch (f->shape)
    {
    // A BitsWord takes the value whole whichever valid index was sent, so one write replaces all
    // 16 flags.
    case Shape::Word:
    case Shape::BitsWord:
        m_words[code] = value;
        break;
    case Shape::Bits:
        setBit(m_words[code], index);
        break;
    case Shape::WideBits:
        setBit(m_words[code + index / 16u], index % 16u);
        break;
    case Shape::Array:
        m_words[code + index] = value;
        break;
    case Shape::Text:
        break;
    }
    // The word already holds the new value; the request waits for TakeClockRequest. Zero is
    // recorded like any other value.
    if (code == kClockWord)
        m_clockRequest = value;
    return TSTATUS_SUCCESS;
}

} // namespace qcsim
