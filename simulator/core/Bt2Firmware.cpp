/*
 * Answers memory requests for the model's own entities from one packed state record plus a few
 * values kept beside it. The constructor builds a map from entity and control word to the record
 * bytes behind each setting, then applies the configured memory through the same write path used
 * later. Block composes every read and Write takes every change; the host reaches them through
 * RequestIn and RequestOut, the unit's own side through Get and Set. Since settings have no
 * storage but the record, a write to one shows at once in a read of the whole record, and the
 * reverse. An exact-size flag separates host writes from the unit's, which may be shorter and
 * reach more blocks.
 */
#include "Bt2Firmware.h"

#include "tusbaudio_sim.h"

#include <algorithm>

namespace qcsim
{

namespace
{

constexpr uint8_t kBt2ReqMemory = 0x03;
constexpr uint16_t kTalkbackControl = 0x0103;
// First of three consecutive record bytes; bit n of the talkback control maps to byte 173 + n, so
// the three fields must stay adjacent and in this order.
constexpr uint8_t kTalkbackOffset = 173; // speaker, phone 1, phone 2
constexpr uint16_t kNameControl = 0x0905;
constexpr uint16_t kSerialControl = 0x0605;
constexpr uint16_t kClockStatusControl = 0x0100;
constexpr uint16_t kOpenRequestControl = 0x0000;
// Same control word as the clock status, on another entity: a control word means nothing without
// its entity, which is why the settings map is keyed by both.
constexpr uint16_t kButtonsControl = 0x0100;
constexpr uint8_t kPllLocked = 0x01;
constexpr uint8_t kRateValid = 0x02;

// Gives a block of exactly the given size: longer text is cut, shorter text is padded with zeros.
// Text that fills the block has no closing zero byte, so a 20-character name in a 14-byte block
// keeps 14 characters and no terminator.
std::vector<uint8_t> Bt2FirmwareFixedText(const std::string& text, uint32_t size)
{
    std::vector<uint8_t> out(size, 0);
    std::copy_n(text.begin(), std::min<size_t>(text.size(), size), out.begin());
    return out;
}

} // namespace

// Element n of a repeated field lies at offset + n * stride: "source [output]" (90, count 3,
// stride 5) is at 90, 95 and 100. Single fields have stride 0. The settings in the constructor
// repeat these offsets on their own, so moving a field means changing both places. Some record
// bytes, such as 4 and 59, belong to no entry.
const std::vector<Bt2Firmware::Field>& Bt2Firmware::Fields()
{
    // Named by the parameters they hold; "code N" where no parameter reads the field.
    static const std::vector<Field> fields{
        {"code 0", 0, 2, false, 1, 0},
        {"code 1", 2, 1, false, 1, 0},
        {"code 2", 3, 1, false, 1, 0},
        {"code 73", 5, 4, false, 1, 0},
        {"code 74", 9, 4, false, 1, 0},
        {"code 75", 13, 4, false, 1, 0},
        {"code 40", 17, 2, false, 1, 0},
        {"detected input 1", 19, 1, false, 1, 0},
        {"detected input 2", 20, 1, false, 1, 0},
        {"phono", 21, 1, false, 1, 0},
        {"digital in optical", 22, 1, false, 1, 0},
        {"word clock load", 23, 1, false, 1, 0},
        {"power mode", 24, 1, false, 1, 0},
        {"code 47", 25, 1, false, 1, 0},
        {"code 48", 26, 1, false, 1, 0},
        {"code 49", 27, 1, false, 1, 0},
        {"digital in", 28, 1, false, 1, 0},
        {"digital out", 29, 1, false, 1, 0},
        {"adat enabled", 30, 1, false, 1, 0},
        {"digital out routing", 31, 1, false, 1, 0},
        {"clock source", 32, 1, false, 1, 0},
        {"talkback active", 33, 1, false, 1, 0},
        {"phono/line link", 34, 1, false, 1, 0},
        {"code 3", 35, 2, false, 1, 0},
        {"master level a", 37, 2, true, 1, 0},
        {"master level b", 39, 2, true, 1, 0},
        {"balance a/b", 41, 2, true, 1, 0},
        {"code 7", 43, 2, true, 1, 0},
        {"code 8", 45, 2, true, 1, 0},
        {"talkback gain", 47, 2, true, 1, 0},
        {"pre-gain 1", 49, 2, true, 1, 0},
        {"pre-gain 2", 51, 2, true, 1, 0},
        {"code 12", 53, 2, false, 1, 0},
        {"dim level", 55, 2, true, 1, 0},
        {"volume link", 57, 1, false, 1, 0},
        {"code 31 [channel]", 58, 1, false, 2, 9},
        {"mic pad [channel]", 60, 1, false, 2, 9},
        {"mic phase invert [channel]", 61, 1, false, 2, 9},
        {"phantom [channel]", 62, 1, false, 2, 9},
        {"line pad [channel]", 63, 1, false, 2, 9},
        {"line phase invert [channel]", 64, 1, false, 2, 9},
        {"line on jack [channel]", 65, 1, false, 2, 9},
        {"code 39 [channel]", 66, 1, false, 2, 9},
        {"code 26 [side]", 76, 1, false, 2, 4},
        {"phono/line pad [side]", 77, 1, false, 2, 4},
        {"phono/line inst [side]", 78, 1, false, 2, 4},
        {"code 30 [side]", 79, 1, false, 2, 4},
        {"code 20", 84, 1, false, 1, 0},
        {"master destination", 85, 1, false, 1, 0},
        {"phone 2 to speaker b", 86, 1, false, 1, 0},
        {"phone 2 re-amping", 87, 1, false, 1, 0},
        {"phone 2 ground lift", 88, 1, false, 1, 0},
        {"code 15 [output]", 89, 1, false, 3, 5},
        {"source [output]", 90, 1, false, 3, 5},
        {"mono [output]", 91, 1, false, 3, 5},
        {"mute [output]", 92, 1, false, 3, 5},
        {"dim [output]", 93, 1, false, 3, 5},
        {"code 57", 104, 2, false, 1, 0},
        {"mixer gain left [input]", 106, 2, true, 12, 2},
        {"mixer gain right [input]", 130, 2, true, 12, 2},
        {"mix output level", 154, 2, true, 1, 0},
        {"mute bits", 162, 2, false, 1, 0},
        {"solo bits", 164, 2, false, 1, 0},
        {"link bits", 167, 2, false, 1, 0},
        {"assign mix [main, cue 1, cue 2]", 169, 1, false, 3, 1},
        {"code 67", 172, 1, false, 1, 0},
        {"talkback speaker", 173, 1, false, 1, 0},
        {"talkback phone 1", 174, 1, false, 1, 0},
        {"talkback phone 2", 175, 1, false, 1, 0},
        {"code 71", 176, 1, false, 1, 0},
        {"code 72", 177, 1, false, 1, 0},
    };
    return fields;
}

Bt2Firmware::Bt2Firmware(const DeviceConfig& config)
    : m_name(Bt2FirmwareFixedText(config.product, kNameSize))
    , m_serial(Bt2FirmwareFixedText(config.serial, kSerialSize))
    , m_meters(config.meterSeed)
{
    // The helpers build segments as record offset, data offset, length. This one ties a one-byte
    // setting to one record byte.
    const auto byte = [](uint8_t offset) { return std::vector<Segment>{{offset, 0, 1}}; };
    // Both segments take data byte 0, so one written byte lands in two record fields.
    const auto pair = [](uint8_t a, uint8_t b) { return std::vector<Segment>{{a, 0, 1}, {b, 0, 1}}; };
    // The two bytes are copied as they come, so the record keeps the byte order the host sent.
    const auto word = [](uint8_t offset) { return std::vector<Segment>{{offset, 0, 2}}; };
    // Assignment through the key means a control word registered twice keeps only the later
    // definition.
    const auto settings = [&](uint8_t entity, uint16_t control, uint8_t size, std::vector<Segment> segments) {
        m_settings[{entity, control}] = Setting{size, std::move(segments)};
    };

    // Entity 70: one byte per switch (phase invert and pad words serve the mic and the line
    // path of a channel), 8.8 dB words for the levels.
    const std::pair<uint16_t, std::vector<Segment>> switches[] = {
        {0x0001, byte(62)},
        {0x0101, pair(61, 64)},
        {0x0201, pair(60, 63)},
        {0x0301, byte(65)},
        {0x0501, byte(71)},
        {0x0601, pair(70, 73)},
        {0x0701, pair(69, 72)},
        {0x0801, byte(74)},
        {0x0100, byte(85)},
        {0x0200, byte(90)},
        {0x0300, byte(91)},
        {0x0400, byte(93)},
        {0x0500, byte(92)},
        {0x0600, byte(95)},
        {0x0700, byte(96)},
        {0x0800, byte(100)},
        {0x0900, byte(101)},
        {0x0A00, byte(86)},
        {0x0B00, byte(87)},
        {0x0C00, byte(88)},
        {0x0E00, byte(57)},
        {0x0004, byte(34)},
        {0x0104, byte(21)},
        {0x0204, byte(78)},
        {0x0404, byte(77)},
        {0x0704, byte(81)},
        {0x0205, byte(23)},
        {0x0A05, byte(30)},
        {0x0B05, byte(31)},
        // Digital ports: the input's port and whether it is the optical one, the output, the
        // clock source and the power mode.
        {0x0005, byte(28)},
        {0x0305, byte(22)},
        {0x0105, byte(29)},
        {0x0C05, byte(32)},
        {0x0705, byte(24)},
    };
    // The second channel's offsets are the first's plus 9 (phantom 62 and 71), and the outputs are
    // 5 apart (source 90, 95 and 100), matching the strides in the field table.
    for (const auto& [control, segments] : switches)
        settings(kSettingsEntity, control, 1, segments);
    const std::pair<uint16_t, uint8_t> levels[] = {{0x0000, 37}, {0x0D00, 55}, {0x0F00, 41},
                                                   {0x0003, 47}, {0x0304, 49}, {0x0604, 51}};
    for (const auto& [control, offset] : levels)
        settings(kSettingsEntity, control, 2, word(offset));
    // No segments here: the flag makes Block and Write convert between the bits and the three
    // record bytes themselves.
    m_settings[{kSettingsEntity, kTalkbackControl}] = Setting{1, {}, true};

    // Entity 76: the mixer. Input i's gains at control word i (left, then right).
    for (uint8_t i = 0; i < 12; ++i)
        settings(kMixerEntity, i, 4,
                 {{static_cast<uint8_t>(106 + 2 * i), 0, 2}, {static_cast<uint8_t>(130 + 2 * i), 2, 2}});
    // The mix output level sits outside the input gains, which take control words 0 to 11. Input
    // 11, for example, has its gains at record bytes 128 and 152, just below this word at 154.
    settings(kMixerEntity, 0x01FF, 2, word(154));
    settings(kMixerEntity, 0x0200, 2, word(162));
    settings(kMixerEntity, 0x0300, 2, word(164));
    settings(kMixerEntity, 0x0400, 2, word(167));
    for (uint8_t n = 0; n < 3; ++n)
        settings(kMixerEntity, static_cast<uint16_t>(0x0500 + n), 1, byte(static_cast<uint8_t>(169 + n)));

    // Must come last: Set finds a setting only once the map is filled. Entries apply in order, so
    // a later one for the same bytes wins, and one for the name or serial block replaces the text
    // taken from the configuration. Entries for other entities are passed over.
    for (const auto& v : config.memory)
        if (Holds(v.entity, v.control))
            Set(v.entity, v.control, v.bytes.data(), static_cast<uint32_t>(v.bytes.size()));
}

// Tells only that the entity belongs to this class; a control word on it may still be unknown and
// stall.
bool Bt2Firmware::HoldsEntity(uint8_t entity)
{
    switch (entity)
    {
    case kSettingsEntity:
    case kStateEntity:
    case kPanelEntity:
    case kMixerEntity:
    case kMeterEntity:
    case kStatusEntity:
    case kAdatEntity:
        return true;
    default:
        return false;
    }
}

bool Bt2Firmware::Holds(uint8_t entity, uint16_t control)
{
    // This entity is shared with the generic memory, so just two of its control words are claimed
    // here.
    if (entity == kStatusEntity)
        return control == kClockStatusControl || control == kOpenRequestControl;
    return HoldsEntity(entity);
}

// The map changes only in the constructor, so the returned pointer stays good for the object's
// life. Null means the control word is no record setting, and the callers go on to the separate
// blocks.
const Bt2Firmware::Setting* Bt2Firmware::FindSetting(uint8_t entity, uint16_t control) const
{
    const auto it = m_settings.find({entity, control});
    return it == m_settings.end() ? nullptr : &it->second;
}

// Builds the full block for a read, whatever length the host asked for, and changes no state. No
// value means the unit has no such control, which RequestIn turns into a stall.
std::optional<std::vector<uint8_t>> Bt2Firmware::Block(uint8_t entity, uint16_t control, const Clock& clock,
                                                       double seconds) const
{
    // Settings come first, so the switch below needs to handle only what lies outside the map. The
    // mixer has no case there: an unknown control word on it falls to the default.
    if (const Setting* setting = FindSetting(entity, control))
    {
        std::vector<uint8_t> out(setting->size, 0);
        if (setting->spreadBits)
        {
            // Any nonzero record byte counts as on. Bytes 1, 0, 1 at 173 to 175 read back as 5.
            for (uint8_t bit = 0; bit < 3; ++bit)
                out[0] |= static_cast<uint8_t>((m_record[kTalkbackOffset + bit] ? 1 : 0) << bit);
        }
        // Where two segments share a data byte, the later one decides what is read. The two record
        // bytes differ only after a write to the whole record; the line path's byte is then the
        // one reported.
        for (const Segment& s : setting->segments)
            std::copy_n(m_record.begin() + s.recordOffset, s.length, out.begin() + s.dataOffset);
        return out;
    }
    switch (entity)
    {
    case kSettingsEntity:
        if (control == kNameControl)
            return m_name;
        if (control == kSerialControl)
            return m_serial;
        return std::nullopt;
    case kStateEntity:
        if (control != 0)
            return std::nullopt;
        return std::vector<uint8_t>(m_record.begin(), m_record.end());
    case kPanelEntity:
        if (control == 0x0000)
            return std::vector<uint8_t>{m_test};
        if (control == kButtonsControl)
            return std::vector<uint8_t>(m_buttons.begin(), m_buttons.end());
        return std::nullopt;
    case kMeterEntity:
    {
        if (control != 0)
            return std::nullopt;
        // Pinned meters win over the moving ones regardless of time, and nothing in this class
        // unpins them.
        if (m_pinnedMeters)
            return m_pinnedMeters;
        std::vector<uint8_t> out;
        for (uint32_t k = 0; k < kMeterWords; ++k)
        {
            // The fraction is cut and the word goes out low byte first: an amplitude of 0.5 gives
            // 16383, sent as FF 3F.
            const auto w = static_cast<uint16_t>(m_meters.Amplitude(k, seconds) * 32767.0);
            out.push_back(static_cast<uint8_t>(w & 0xFF));
            out.push_back(static_cast<uint8_t>(w >> 8));
        }
        return out;
    }
    case kStatusEntity:
        // Reading does not clear the count. It is one byte wide, so it wraps from 255 to 0.
        if (control == kOpenRequestControl)
            return std::vector<uint8_t>{m_openRequests};
        if (control == kClockStatusControl)
        {
            // Both flags rise and fall together with the clock's validity, while the rate is
            // reported either way.
            const uint8_t flags = clock.valid ? (kPllLocked | kRateValid) : 0;
            // Seven bytes, the rate first with its low byte leading: a valid 48000 Hz clock reads
            // 80 BB 00 00 00 03 00.
            return std::vector<uint8_t>{static_cast<uint8_t>(clock.rate),
                                        static_cast<uint8_t>(clock.rate >> 8),
                                        static_cast<uint8_t>(clock.rate >> 16),
                                        static_cast<uint8_t>(clock.rate >> 24),
                                        0,
                                        flags,
                                        0};
        }
        return std::nullopt;
    case kAdatEntity:
        if (control != 0)
            return std::nullopt;
        return std::vector<uint8_t>{m_adatMode};
    default:
        return std::nullopt;
    }
}

uint32_t Bt2Firmware::RequestIn(uint8_t request, uint8_t entity, uint16_t control, uint32_t length, const Clock& clock,
                                double seconds, std::vector<uint8_t>& reply) const
{
    // Cleared before any check, so a stalled request leaves no bytes of an earlier reply.
    reply.clear();
    if (request != kBt2ReqMemory || length == 0)
        return TSTATUS_REQUEST_STALLED;
    auto block = Block(entity, control, clock, seconds);
    if (!block)
        return TSTATUS_REQUEST_STALLED;
    // Only ever shortens: 4 bytes asked of the clock status give just the rate, while 64 asked
    // give the 7 there are.
    block->resize(std::min<size_t>(length, block->size()));
    reply = std::move(*block);
    return TSTATUS_SUCCESS;
}

// Shared by host and unit writes. The checks come before the copies, so a refused write leaves the
// state untouched.
bool Bt2Firmware::Write(uint8_t entity, uint16_t control, const uint8_t* data, uint32_t size, bool exactSize)
{
    // Also guards the reads of data[0] below.
    if (size == 0)
        return false;
    if (const Setting* setting = FindSetting(entity, control))
    {
        if (exactSize ? size != setting->size : size > setting->size)
            return false;
        if (setting->spreadBits)
        {
            // Only the low three bits count and each becomes 0 or 1: a written 5 turns on the
            // speaker and phone 2 and turns off phone 1.
            for (uint8_t bit = 0; bit < 3; ++bit)
                m_record[kTalkbackOffset + bit] = (data[0] >> bit) & 1;
        }
        // A short write from the unit's side changes just the bytes it covers. Three bytes for a
        // mixer input set the whole left gain and the first byte of the right one; without the
        // offset check the remaining length would underflow.
        for (const Segment& s : setting->segments)
            if (s.dataOffset < size)
                std::copy_n(data + s.dataOffset, std::min<uint32_t>(s.length, size - s.dataOffset),
                            m_record.begin() + s.recordOffset);
        return true;
    }
    // Takes any size up to the block's, even from the host, and clears the old text first so that
    // no tail of a longer one remains.
    const auto text = [&](std::vector<uint8_t>& block) {
        if (size > block.size())
            return false;
        std::fill(block.begin(), block.end(), 0);
        std::copy_n(data, size, block.begin());
        return true;
    };
    if (entity == kSettingsEntity && control == kNameControl)
        return text(m_name);
    if (entity == kPanelEntity && control == 0x0000 && size == 1)
    {
        m_test = data[0];
        return true;
    }
    if (entity == kAdatEntity && control == 0x0000 && size == 1)
    {
        m_adatMode = data[0];
        return true;
    }
    // The order matters: blocks the host may write are handled above this line, and a block moved
    // across it changes who can write it.
    if (exactSize)
        return false; // what follows is the unit's own
    if (entity == kSettingsEntity && control == kSerialControl)
        return text(m_serial);
    // Unlike the texts, a short write here keeps the rest of the record. It goes past the settings
    // map, so it can also change bytes that no setting covers.
    if (entity == kStateEntity && control == 0 && size <= kRecordSize)
    {
        std::copy_n(data, size, m_record.begin());
        return true;
    }
    if (entity == kPanelEntity && control == kButtonsControl && size <= m_buttons.size())
    {
        std::copy_n(data, size, m_buttons.begin());
        return true;
    }
    if (entity == kMeterEntity && control == 0 && size <= 2 * kMeterWords)
    {
        // The given bytes are copied and padded with zeros to the full 44, so a read has the same
        // size whether the meters are pinned or moving.
        m_pinnedMeters = std::vector<uint8_t>(data, data + size);
        m_pinnedMeters->resize(2 * kMeterWords, 0);
        return true;
    }
    if (entity == kStatusEntity && control == kOpenRequestControl && size == 1)
    {
        m_openRequests = data[0];
        return true;
    }
    // The clock status ends here too, as it is derived from the clock passed to each read and has
    // no storage.
    return false;
}

uint32_t Bt2Firmware::RequestOut(uint8_t request, uint8_t entity, uint16_t control, const uint8_t* data,
                                 uint32_t length)
{
    // A wrong request code, an unknown control, a wrong size and a read-only block all give the
    // host the same stall.
    if (request != kBt2ReqMemory || !Write(entity, control, data, length, true))
        return TSTATUS_REQUEST_STALLED;
    return TSTATUS_SUCCESS;
}

bool Bt2Firmware::Set(uint8_t entity, uint16_t control, const uint8_t* data, uint32_t size)
{
    return Write(entity, control, data, size, false);
}

// Returns the whole block, without the request code check and the cut to a requested length that
// RequestIn applies.
std::optional<std::vector<uint8_t>> Bt2Firmware::Get(uint8_t entity, uint16_t control, const Clock& clock,
                                                     double seconds) const
{
    return Block(entity, control, clock, seconds);
}

} // namespace qcsim
