/*
 * Models the control side of the BTXR: a word record like the BT4's, plus the rules the unit
 * applies to host writes. A table gives each field its shape, its section mark and whether the
 * unit owns it, and BtxrFirmwareResolve finds the field for reads and writes alike. RequestOut
 * makes its checks first, then changes the words and sets the mark last, so a stalled or ignored
 * write changes nothing. A device mode write also raises a flag, which TakeRestart hands out and
 * clears.
 */
#include "BtxrFirmware.h"

#include "MemoryFirmware.h"
#include "Scenario.h"
#include "tusbaudio_sim.h"

#include <array>

namespace qcsim
{

namespace
{

enum class BtxrFirmwareShape : uint8_t
{
    Word,
    Bits,  // one flag per index
    Array, // element i is word code + i
    Text,  // 8 words, 16 bytes
};

// The defaults describe an absent field. Mark word 0 can stand for "none" because the marks are
// words 3, 31 and 97.
struct BtxrFirmwareField
{
    BtxrFirmwareShape shape = BtxrFirmwareShape::Word;
    uint8_t indices = 0;  // valid indices of bits and arrays
    uint8_t markWord = 0; // the section mark a write sets (0: none)
    uint8_t markValue = 0;
    bool unit = false; // only the unit changes it; host writes are taken and ignored
    bool present = false;
};

using BtxrFirmwareFieldTable = std::array<BtxrFirmwareField, BtxrFirmware::kWords>;

// In the mixer the mark value also tells the kind of change: 1 and 2 for the two 24-word arrays, 4
// for the other marked fields. The mark words are plain fields without a mark of their own, so a
// host can write 0 to one and it stays 0 until the next marked write in that section.
BtxrFirmwareFieldTable BtxrFirmwareMakeFields()
{
    BtxrFirmwareFieldTable t{};
    // `unit` is false for each field put here, so the connector field has to be flagged after its
    // put, not before.
    auto put = [&](uint32_t code, BtxrFirmwareShape shape, uint8_t indices, uint8_t mark = 0, uint8_t value = 0) {
        t[code] = BtxrFirmwareField{shape, indices, mark, value, false, true};
    };
    // Inputs and output routing (section mark word 3).
    put(3, BtxrFirmwareShape::Word, 0);
    put(4, BtxrFirmwareShape::Array, 8, 3, 1);
    put(12, BtxrFirmwareShape::Bits, 8, 3, 1);
    put(13, BtxrFirmwareShape::Bits, 2, 3, 1);
    put(14, BtxrFirmwareShape::Bits, 8, 3, 1);
    for (uint32_t c = 15; c <= 18; ++c)
        put(c, BtxrFirmwareShape::Word, 0, 3, 1);
    put(19, BtxrFirmwareShape::Bits, 8);
    put(20, BtxrFirmwareShape::Bits, 2);
    put(21, BtxrFirmwareShape::Array, 10);
    t[21].unit = true;
    // Mixer (mark word 31).
    put(31, BtxrFirmwareShape::Word, 0);
    put(32, BtxrFirmwareShape::Array, 24, 31, 1);
    put(56, BtxrFirmwareShape::Array, 24, 31, 2);
    put(80, BtxrFirmwareShape::Bits, 16, 31, 4);
    put(81, BtxrFirmwareShape::Bits, 8, 31, 4);
    put(82, BtxrFirmwareShape::Bits, 16, 31, 4);
    put(83, BtxrFirmwareShape::Bits, 8, 31, 4);
    put(84, BtxrFirmwareShape::Bits, 16);
    put(85, BtxrFirmwareShape::Word, 0, 31, 4);
    put(86, BtxrFirmwareShape::Bits, 8, 31, 4);
    put(87, BtxrFirmwareShape::Bits, 16, 31, 4);
    put(88, BtxrFirmwareShape::Bits, 12, 31, 4);
    put(89, BtxrFirmwareShape::Array, 8);
    // Device settings (mark word 97).
    put(97, BtxrFirmwareShape::Word, 0);
    for (uint32_t c = 98; c <= 103; ++c)
        put(c, BtxrFirmwareShape::Word, 0, 97, 1);
    // Words 104 to 111; 112 and 113 are single words, and the second text starts at 114.
    put(104, BtxrFirmwareShape::Text, 1, 97, 1);
    put(112, BtxrFirmwareShape::Word, 0, 97, 1);
    put(113, BtxrFirmwareShape::Word, 0, 97, 1);
    put(114, BtxrFirmwareShape::Text, 1, 97, 1);
    put(122, BtxrFirmwareShape::Array, 4, 97, 1);
    put(126, BtxrFirmwareShape::Array, 4, 97, 1);
    put(130, BtxrFirmwareShape::Word, 0, 97, 1);
    put(131, BtxrFirmwareShape::Word, 0, 97, 1);
    put(132, BtxrFirmwareShape::Word, 0);
    return t;
}

const BtxrFirmwareFieldTable& BtxrFirmwareFields()
{
    static const BtxrFirmwareFieldTable table = BtxrFirmwareMakeFields();
    return table;
}

// Returns nullptr for a code that starts no field or an index outside it, which both callers turn
// into a stall. The code is bounded first, as its eight bits reach 255 and the table ends at 132.
const BtxrFirmwareField* BtxrFirmwareResolve(uint16_t code, uint16_t index)
{
    if (code >= BtxrFirmware::kWords || !BtxrFirmwareFields()[code].present)
        return nullptr;
    const BtxrFirmwareField& f = BtxrFirmwareFields()[code];
    if (f.shape == BtxrFirmwareShape::Word)
        return &f;
    if (f.shape == BtxrFirmwareShape::Text)
        return index == 0 ? &f : nullptr;
    return index < f.indices ? &f : nullptr;
}

struct BtxrFirmwareSection
{
    uint32_t offset;
    uint32_t length;
};
// Byte 6 is word 3 and byte 62 is word 31, so the first two sections each begin with a mark word.
// 62 + 204 = 266 is the end of the record.
constexpr BtxrFirmwareSection kBtxrFirmwareSections[] = {{6, 56}, {62, 204}, {0, 2 * BtxrFirmware::kWords}};

constexpr uint32_t kBtxrFirmwareTextBytes = 16;

// Connector kinds: 0 nothing, 1 microphone, 2 jack; inputs 1 and 2 have a second connector.
// The pad of the microphone preamp needs a microphone, line pad and instrument a jack, the
// phase switch anything plugged.
bool ConnectorTakes(const std::vector<uint16_t>& words, uint16_t code, uint16_t input)
{
    // Indices 0 to 7 of the input switches map to words 21 to 28; inputs 0 and 1 have their second
    // connector in words 29 and 30.
    const uint16_t kind = words[21u + input];
    const bool second = input <= 1;
    const uint16_t kind2 = second ? words[29u + input] : 0;
    // One fitting connector is enough. With word 21 at 0 and word 29 at 1, input 0 takes codes 4
    // and 14 but refuses 12 and 13.
    switch (code)
    {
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

BtxrFirmware::BtxrFirmware(const DeviceConfig& config)
    : RecordFirmware(kWords, kMeters, config.meterSeed)
{
    // Every output pair starts on the main mix (one bit set).
    for (uint32_t w = 122; w <= 129; ++w)
        m_words[w] = 1;
    // Comes after the defaults so that a scenario can change the routing. It can also plug in
    // connectors, which the host cannot write.
    for (const auto& [word, value] : config.stateWords)
        SetWord(word, value);
}

// Several device mode writes before a call count as one restart.
bool BtxrFirmware::TakeRestart()
{
    const bool restart = m_restart;
    m_restart = false;
    return restart;
}

uint32_t BtxrFirmware::RequestIn(uint8_t request, uint8_t entity, uint16_t control, uint32_t length, double seconds,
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
        if (control >= std::size(kBtxrFirmwareSections))
            return TSTATUS_REQUEST_STALLED;
        PutRecordBytes(kBtxrFirmwareSections[control].offset, kBtxrFirmwareSections[control].length, reply);
        break;
    }
    case kFieldEntity:
    {
        // Code in the high byte, index in the low one, unlike the BT4: 0x0402 is code 4, index 2,
        // and reads word 6.
        const auto code = static_cast<uint16_t>(control >> 8);
        const auto index = static_cast<uint16_t>(control & 0xFF);
        const BtxrFirmwareField* f = BtxrFirmwareResolve(code, index);
        if (!f)
            return TSTATUS_REQUEST_STALLED;
        switch (f->shape)
        {
        case BtxrFirmwareShape::Word:
            PutWord(reply, m_words[code]);
            break;
        case BtxrFirmwareShape::Bits:
            PutWord(reply, static_cast<uint16_t>((m_words[code] >> index) & 1u));
            break;
        case BtxrFirmwareShape::Array:
            PutWord(reply, m_words[code + index]);
            break;
        case BtxrFirmwareShape::Text:
            // A text comes back as its own 16 bytes, even if a longer write ran on into the words
            // after it.
            for (uint32_t w = 0; w < kBtxrFirmwareTextBytes / 2; ++w)
                PutWord(reply, m_words[code + w]);
            break;
        }
        break;
    }
    default:
        return TSTATUS_REQUEST_STALLED;
    }
    if (reply.size() > length)
        reply.resize(length);
    return TSTATUS_SUCCESS;
}

uint32_t BtxrFirmware::RequestOut(uint8_t request, uint8_t entity, uint16_t control, const uint8_t* data,
                                  uint32_t length)
{
    if (request != kReqMemory || length == 0 || entity != kFieldEntity)
        return TSTATUS_REQUEST_STALLED;
    const auto code = static_cast<uint16_t>(control >> 8);
    const auto index = static_cast<uint16_t>(control & 0xFF);
    const BtxrFirmwareField* f = BtxrFirmwareResolve(code, index);
    if (!f)
        return TSTATUS_REQUEST_STALLED;
    if (f->shape == BtxrFirmwareShape::Text)
    {
        // The unit stores what it is sent from the field's first byte on: a text longer than
        // the field runs into the settings after it.
        if (length > 2 * (kWords - code))
            return TSTATUS_REQUEST_STALLED;
        // Twenty bytes sent to code 104 fill words 104 to 111 and go on into 112 and 113. The
        // bound is the end of the record: 58 bytes from code 104, 38 from 114. Bytes not sent keep
        // their old value.
        for (uint32_t b = 0; b < length; ++b)
        {
            uint16_t& w = m_words[code + b / 2];
            const uint32_t shift = 8 * (b % 2);
            w = static_cast<uint16_t>((w & ~(0xFFu << shift)) | (static_cast<uint32_t>(data[b]) << shift));
        }
    }
    else
    {
        if (length > 2)
            return TSTATUS_REQUEST_STALLED;
        // The length is checked before this, so more than two bytes stall even for a field the
        // unit owns.
        if (f->unit)
            return TSTATUS_SUCCESS;
        // The value plays no part in this check, so clearing a switch is refused as well when no
        // connector fits.
        if (!ConnectorTakes(m_words, code, index))
            return TSTATUS_REQUEST_STALLED;
        const auto value = static_cast<uint16_t>(data[0] | (length > 1 ? data[1] << 8 : 0));
        switch (f->shape)
        {
        case BtxrFirmwareShape::Bits:
            m_words[code] = value != 0 ? static_cast<uint16_t>(m_words[code] | (1u << index))
                                       : static_cast<uint16_t>(m_words[code] & ~(1u << index));
            break;
        case BtxrFirmwareShape::Array:
            m_words[code + index] = value;
            break;
        // Only single words come here; texts took the other branch.
        default:
            m_words[code] = value;
            break;
        }
        // Phones Source 2: the phones take the speakers' mono setting.
        if (code == 16 && value == 2)
            m_words[18] = m_words[17];
        // Any value counts, also the mode already set. The word is stored at once, while the
        // restart waits for TakeRestart.
        if (code == kDeviceModeWord)
            m_restart = true;
    }
    // The mark is replaced, not added to: a write to code 32 followed by one to code 56 leaves 2
    // in word 31.
    if (f->markWord != 0)
        m_words[f->markWord] = f->markValue;
    return TSTATUS_SUCCESS;
}

} // namespace qcsim
