#pragma once

// The BT2's vocabulary: its parameter names by index, its packed 178-byte state record and
// the parameter lists the tables and the bit writes share. Pure functions, any thread.

#include <array>
#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>

namespace Tarvel::Baltaro::BT2
{

// The record the unit reports at entity 71, control word 0: packed, little-endian.
constexpr size_t kStateRecordSize = 178;
using StateRecord = std::array<uint8_t, kStateRecordSize>;

// State codes that a table, a handler or a decode names.
namespace Code
{
enum : uint8_t
{
    MasterLevelA = 4,
    MasterLevelB = 5,
    BalanceAB = 6,
    TalkbackGain = 9,
    PreGain1 = 10,
    PreGain2 = 11,
    DimLevel = 13,
    VolumeLink = 14,
    OutputSource = 16,
    OutputMono = 17,
    OutputDim = 18,
    OutputMute = 19,
    MasterDest = 21,
    PhoneToSpeakerB = 23,
    PhoneReAmping = 24,
    PhoneGroundLift = 25,
    PhonoLinePad = 27,
    PhonoLineInst = 28,
    MicPad = 33,
    MicPhase = 34,
    Phantom = 35,
    LinePad = 36,
    LinePhase = 37,
    LineOnJack = 38,
    DetectedInput1 = 41,
    DetectedInput2 = 42,
    PhonoLinePhono = 43,
    DigitalInOptical = 44,
    WordClockLoad = 45,
    PowerMode = 46,
    DigitalIn = 50,
    DigitalOut = 51,
    AdatEnabled = 52,
    DigitalOutRouting = 53,
    ClockSource = 54,
    TalkbackActive = 55,
    PhonoLineLink = 56,
    MixerGainLeft = 58,
    MixerGainRight = 59,
    MixOutputLevel = 60,
    MuteBits = 62,
    SoloBits = 63,
    LinkBits = 65,
    AssignMix = 66,
    TalkbackSpeaker = 68,
    TalkbackPhone1 = 69,
    TalkbackPhone2 = 70,
};
}

// Where a state code's field lies: the first element, its size (1, 2 or 4 bytes), whether
// it is signed, and for repeated fields how many elements there are and their distance.
struct FieldLayout
{
    uint8_t offset = 0;
    uint8_t size = 0; // 0: the code has no field
    bool isSigned = false;
    uint8_t count = 1;
    uint8_t stride = 0;
};

constexpr int kStateCodeCount = 76;
// The layout of a state code; size 0 for a code without a field (and outside 0..75).
FieldLayout GetBt2FieldLayout(int code);

// The field of a state code, at the index for repeated fields (ignored for the others):
// unsigned fields zero-extended, signed ones sign-extended. None for an index outside the
// field's repeat count, or a code without a field.
std::optional<int64_t> GetBt2StateValue(const uint8_t* record, int code, int index);

// The registry name of a BT2 parameter index (0 to 145); empty for any other index.
std::string GetBt2ParamName(int index);

// BT2 parameter indices of the lists the read tables and the bit writes share.
constexpr int kInputCount = 12;
using InputList = std::array<int, kInputCount>;
constexpr InputList kSoloList{0, 1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11};
constexpr InputList kMuteList{12, 13, 14, 15, 16, 17, 18, 19, 20, 21, 22, 23};
constexpr InputList kPanList{24, 25, 26, 27, 28, 29, 30, 31, 32, 33, 34, 35};
constexpr InputList kVolumeList{36, 37, 38, 39, 40, 41, 42, 43, 44, 45, 46, 47};
constexpr std::array<int, 3> kTalkbackList{56, 57, 58};
constexpr std::array<int, 6> kLinkList{60, 61, 62, 63, 64, 65};

// A few indices the controller names directly.
namespace Index
{
enum : int
{
    MasterLevelA = 48,
    MasterLevelB = 49,
    MixOutputLevel = 50,
    DimLevel = 51,
    BalanceAB = 52,
    PreGain1 = 53,
    PreGain2 = 54,
    TalkbackGain = 55,
    PowerMode = 93,
    DigitalIn = 98,
    DigitalOut = 99,
    ClockSource = 101,
    PllLocked = 102,
    DetectedInput1 = 111,
    ChannelMic1 = 113,
    ChannelLine1 = 115,
    ChannelInst1 = 117,
    NbAdatChannels = 119,
    DeviceName = 138,
    SerialNumber = 139,
    SampleRate = 140,
    ExternalSampleRate = 141,
    CurrentTest = 142,
    DiagnosticFailed = 144,
    DiagnosticFinished = 145,
};
}

} // namespace Tarvel::Baltaro::BT2
