#include "Controller/State/Bt2StateRecord.h"

namespace Tarvel::Baltaro::BT2
{

namespace
{

constexpr FieldLayout U8(uint8_t offset, uint8_t count = 1, uint8_t stride = 0)
{
    return FieldLayout{offset, 1, false, count, stride};
}
constexpr FieldLayout U16(uint8_t offset)
{
    return FieldLayout{offset, 2, false, 1, 0};
}
constexpr FieldLayout S16(uint8_t offset, uint8_t count = 1, uint8_t stride = 0)
{
    return FieldLayout{offset, 2, true, count, stride};
}
constexpr FieldLayout U32(uint8_t offset)
{
    return FieldLayout{offset, 4, false, 1, 0};
}
constexpr FieldLayout None()
{
    return FieldLayout{};
}

// Indexed by state code. The two analog channels repeat every 9 bytes, the two phono/line
// sides every 4, the three outputs (main, phone 1, phone 2) every 5 and the twelve mixer
// gains every 2; the bytes 4, 59 + 9n, 156-161 and 166 have no code.
constexpr std::array<FieldLayout, kStateCodeCount> kLayout{
    U16(0),          // 0
    U8(2),           // 1
    U8(3),           // 2
    U16(35),         // 3
    S16(37),         // 4 master level A
    S16(39),         // 5 master level B
    S16(41),         // 6 balance A/B
    S16(43),         // 7
    S16(45),         // 8
    S16(47),         // 9 talkback gain
    S16(49),         // 10 phono/line pre-gain 1
    S16(51),         // 11 phono/line pre-gain 2
    U16(53),         // 12
    S16(55),         // 13 dim level
    U8(57),          // 14 volume link
    U8(89, 3, 5),    // 15
    U8(90, 3, 5),    // 16 output source
    U8(91, 3, 5),    // 17 output mono
    U8(93, 3, 5),    // 18 output dim
    U8(92, 3, 5),    // 19 output mute
    U8(84),          // 20
    U8(85),          // 21 master destination
    None(),          // 22
    U8(86),          // 23 phone 2 to speaker B
    U8(87),          // 24 phone 2 re-amping
    U8(88),          // 25 phone 2 ground lift
    U8(76, 2, 4),    // 26
    U8(77, 2, 4),    // 27 phono/line pad
    U8(78, 2, 4),    // 28 phono/line inst
    None(),          // 29
    U8(79, 2, 4),    // 30
    U8(58, 2, 9),    // 31
    None(),          // 32
    U8(60, 2, 9),    // 33 mic pad
    U8(61, 2, 9),    // 34 mic phase invert
    U8(62, 2, 9),    // 35 phantom
    U8(63, 2, 9),    // 36 line pad
    U8(64, 2, 9),    // 37 line phase invert
    U8(65, 2, 9),    // 38 line on jack
    U8(66, 2, 9),    // 39
    U16(17),         // 40
    U8(19),          // 41 detected input, channel 1
    U8(20),          // 42 detected input, channel 2
    U8(21),          // 43 phono
    U8(22),          // 44 digital input on the optical port
    U8(23),          // 45 word clock load
    U8(24),          // 46 power mode
    U8(25),          // 47
    U8(26),          // 48
    U8(27),          // 49
    U8(28),          // 50 digital in
    U8(29),          // 51 digital out
    U8(30),          // 52 ADAT enabled
    U8(31),          // 53 digital out routing
    U8(32),          // 54 clock source
    U8(33),          // 55 talkback active
    U8(34),          // 56 phono/line link
    U16(104),        // 57
    S16(106, 12, 2), // 58 mixer gain left
    S16(130, 12, 2), // 59 mixer gain right
    S16(154),        // 60 mix output level
    None(),          // 61
    U16(162),        // 62 mute bits
    U16(164),        // 63 solo bits
    None(),          // 64
    U16(167),        // 65 link bits
    U8(169, 3, 1),   // 66 mix assignments
    U8(172),         // 67
    U8(173),         // 68 talkback to speaker
    U8(174),         // 69 talkback to phone 1
    U8(175),         // 70 talkback to phone 2
    U8(176),         // 71
    U8(177),         // 72
    U32(5),          // 73
    U32(9),          // 74
    U32(13),         // 75
};

} // namespace

FieldLayout GetBt2FieldLayout(int code)
{
    if (code < 0 || code >= kStateCodeCount)
        return None();
    return kLayout[static_cast<size_t>(code)];
}

std::optional<int64_t> GetBt2StateValue(const uint8_t* record, int code, int index)
{
    const FieldLayout field = GetBt2FieldLayout(code);
    if (field.size == 0)
        return std::nullopt;
    size_t offset = field.offset;
    if (field.count > 1)
    {
        if (index < 0 || index >= field.count)
            return std::nullopt;
        offset += static_cast<size_t>(index) * field.stride;
    }
    const uint8_t* at = record + offset;
    switch (field.size)
    {
    case 1:
        return at[0];
    case 2:
    {
        const auto word = static_cast<uint16_t>(at[0] | (at[1] << 8));
        return field.isSigned ? static_cast<int64_t>(static_cast<int16_t>(word)) : static_cast<int64_t>(word);
    }
    default:
        return static_cast<int64_t>(static_cast<uint32_t>(at[0]) | (static_cast<uint32_t>(at[1]) << 8) |
                                    (static_cast<uint32_t>(at[2]) << 16) | (static_cast<uint32_t>(at[3]) << 24));
    }
}

std::string GetBt2ParamName(int index)
{
    static const char* const kNamed[] = {
        // 48 to 119
        "Master LEVEL A", "Master LEVEL B", "Level Mix Output", "Master DIM LEVEL", "Balance AB", "Phono/Line PREGAIN1",
        "Phono/Line PREGAIN2", "Talkback Gain", "Talkback Speaker", "Talkback Phone1", "Talkback Phone2",
        "Talkback Active", "In 1/2 Link", "In 3/4 Link", "In 5/6 Link", "In 7/8 Link", "In 9/10 Link", "In 11/12 Link",
        "Channel 1 PHANTOM", "Channel 1 MIC PHASE INVERT", "Channel 1 MIC PAD", "Channel 1 LINE PHASE INVERT",
        "Channel 1 LINE PAD", "Channel 1 LINE ON JACK", "Channel 2 PHANTOM", "Channel 2 MIC PHASE INVERT",
        "Channel 2 MIC PAD", "Channel 2 LINE PHASE INVERT", "Channel 2 LINE PAD", "Channel 2 LINE ON JACK",
        "Phone 1 SOURCE", "Phone 1 MONO", "Phone 2 SOURCE", "Phone 2 MONO", "Phono/Line LINK", "Phono/Line PHONO",
        "Phono/Line INST", "Phono/Line PAD1", "Phono/Line PAD2", "Master SOURCE", "Master MONO", "Master DEST",
        "Master DIM", "Master MUTE", "Volume Link", "Power Mode", "ADAT Enabled", "Assign Mix to MAIN",
        "Assign Mix to CUE1", "Assign Mix to CUE2", "Digital In", "Digital Out", "Digital Out Routing", "Clock Source",
        "PLL Locked", "WordClock Load", "Master LEVEL A", "Master LEVEL B", "Phono/Line PREGAIN1",
        "Phono/Line PREGAIN2", "Phone 2 TO SPEAKER B", "Phone 2 RE-AMPING", "Phone 2 GROUNDLIFT", "Detected Input 1",
        "Detected Input 2", "Channel 1 MIC", "Channel 2 MIC", "Channel 1 LINE", "Channel 2 LINE", "Channel 1 INST",
        "Channel 2 INST", "Nb ADAT Channels",
        // 120 to 145
        "In 1 Vu", "In 2 Vu", "In 3 Vu", "In 4 Vu", "Talkback 1 Vu", "Talkback 2 Vu", "In 5 Vu", "In 6 Vu", "In 7 Vu",
        "In 8 Vu", "In 9 Vu", "In 10 Vu", "In 11 Vu", "In 12 Vu", "Out Left Vu", "Out Right Vu", "Mix Output Left Vu",
        "Mix Output Right Vu", "Device Name", "Serial Number", "Sample Rate", "External Sample Rate", "Current Test",
        "Test Buttons", "Diagnostic Failed", "Diagnostic Finished"};
    constexpr int kFirstNamed = 48;
    constexpr int kNamedCount = static_cast<int>(sizeof(kNamed) / sizeof(kNamed[0]));
    static_assert(kFirstNamed + kNamedCount == 146, "the names run to index 145");

    if (index < 0 || index >= kFirstNamed + kNamedCount)
        return std::string();
    if (index >= kFirstNamed)
        return kNamed[index - kFirstNamed];
    static const char* const kInputKinds[] = {"Solo", "Mute", "Pan", "Volume"};
    return "In " + std::to_string(index % kInputCount + 1) + " " + kInputKinds[index / kInputCount];
}

} // namespace Tarvel::Baltaro::BT2
