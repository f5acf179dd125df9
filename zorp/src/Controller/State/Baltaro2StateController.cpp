/*
 * Turns the raw bytes a Baltaro 2 unit hands over (state record, meters, clock status, buttons,
 * name and serial) into normalised parameter reports, and builds the tables that give each
 * writable parameter its address. BuildTables resolves parameter indices to ids once, before
 * Start. A full read then evaluates both read tables by force; later records arrive through
 * OnMemoryBlockChanged and pass only through the polled table, where changed values are reported.
 * The last evaluated record, m_previous, is guarded by m_recordMutex, and m_recordGeneration tells
 * the poll thread when a full read has replaced it. Work on the registry's lists and clock is
 * passed on to the message thread.
 */
#include "Controller/State/Baltaro2StateController.h"

#include <algorithm>
#include <cmath>
#include <numbers>
#include <cstring>
#include <stdexcept>

#include "BaltaroLib/BTDevice.h"
#include "CLog.h"
#include "Controller/Interfaces/IUpdateManager.h"
#include "Controller/ParameterSet.h"
#include "Controller/State/IStateControllerHost.h"
#include "Controller/State/LevelToPosition.h"

namespace Tarvel::Baltaro::BT2
{

using BaltaroLib::BTDevice;

namespace
{

// The level range of a state code, in dB.
struct LevelRange
{
    float lo;
    float hi;
};

// An empty result means the code is not a level, and NormalizeStateValue then tries its other
// rules. The bounds must agree with those the write handlers get in BuildTables; otherwise a level
// written at one position would be read back at another.
std::optional<LevelRange> LevelRangeOf(int code)
{
    switch (code)
    {
    case Code::MasterLevelA:
    case Code::MasterLevelB:
        // -128 dB is also the lowest level a signed word of 1/256 dB steps can hold: -32768 / 256
        // = -128.
        return LevelRange{-128.0f, 0.0f};
    case Code::BalanceAB:
        return LevelRange{-12.0f, 12.0f};
    case Code::TalkbackGain:
    case Code::MixOutputLevel:
        return LevelRange{-64.0f, 0.0f};
    case Code::PreGain1:
    case Code::PreGain2:
        return LevelRange{0.0f, 20.0f};
    case Code::DimLevel:
        return LevelRange{-30.0f, -10.0f};
    case Code::MixerGainLeft:
    case Code::MixerGainRight:
        return LevelRange{-64.0f, 12.0f};
    default:
        return std::nullopt;
    }
}

// Asked last by NormalizeStateValue, so it only decides about codes that are neither a level, a
// three-valued switch nor a digital input or output. A rejected code is logged and read as 0.
bool IsRejectedCode(int code)
{
    switch (code)
    {
    case 7:
    case 8:
    case 12:
    case 15:
    case 20:
    case 22:
    case 26:
    case 31:
    case 40:
    case 47:
    case 57:
    case 61:
    case 64:
    case 67:
        return true;
    default:
        // Whatever the list above does not name is accepted from 4 to 72, both included.
        return code < 4 || code > 72;
    }
}

// Three-valued switches: 0, 0.5, 1.
bool IsHalfStepCode(int code)
{
    switch (code)
    {
    case 16:
    case 29:
    case 32:
    case 33:
    case 41:
    case 42:
    case 52:
    case 53:
        return true;
    default:
        return false;
    }
}

// Low byte first: the bytes 0x34, 0x12 give 0x1234. There is no bounds check, so the caller must
// know that offset + 1 lies inside the block.
uint16_t Word16(const std::vector<uint8_t>& bytes, size_t offset)
{
    return static_cast<uint16_t>(bytes[offset] | (bytes[offset + 1] << 8));
}

// The front-panel buttons by bit of the button word; bits 9, 10 and 20 to 23 are not buttons.
constexpr const char* kButtonNames[] = {"PHONES_1_SRC", "PHONES_1_MONO", "PHONES_2_MONO", "PHONES_2_SRC", "CH_1_INST",
                                        "CH_1_20DB",    "CH_1_PHASE",    "CH_1_48V",      "TALKBACK",     nullptr,
                                        nullptr,        "SPEAKER_AB",    "MAIN_MUTE",     "MAIN_DIM",     "MAIN_MONO",
                                        "MAIN_SRC",     "CH_2_INST",     "CH_2_20DB",     "CH_2_PHASE",   "CH_2_48V"};

} // namespace

// ---------------------------------------------------------------------------------------
// Encodings

float PositionToLevel(float x, float lo, float hi)
{
    // Linear in dB and not clamped: 0.5 between -64 and 0 gives -32, and a position outside 0 to 1
    // lands outside the range.
    return lo + x * (hi - lo);
}

// The unit's levels are signed words of 1/256 dB. The fraction is cut towards zero, not rounded:
// -10.3 dB is -2636.8 steps and becomes -2636.
int16_t LevelToWord(double levelDb)
{
    // NaN and both infinities become the lowest word, so even a positive infinity gives the
    // quietest level. NaN would pass through the clamp below, and casting it to an integer is
    // undefined.
    if (!std::isfinite(levelDb))
        return -32768;
    // The clamp has to come before the cast, which is undefined for values the word cannot hold:
    // 130 dB would be 33280 and is held at 32767.
    const double word = std::trunc(std::clamp(levelDb * 256.0, -32768.0, 32767.0));
    return static_cast<int16_t>(word);
}

// Calculated in double because LevelToWord truncates: a small float error just below a whole step
// would cost that step. Position 0.25 between -64 and 12 is -45 dB, which gives the word -11520.
int16_t PositionToLevelWord(float x, float lo, float hi)
{
    return LevelToWord(static_cast<double>(lo) + static_cast<double>(x) * (static_cast<double>(hi) - lo));
}

// Low byte first, the order in which Word16 reads. The word -11520 is 0xD300 as unsigned and goes
// out as 0x00, 0xD3.
std::array<uint8_t, 2> EncodeLevelBytes(float x, float lo, float hi)
{
    const auto word = static_cast<uint16_t>(PositionToLevelWord(x, lo, hi));
    return {static_cast<uint8_t>(word & 0xFF), static_cast<uint8_t>(word >> 8)};
}

// Gives exactly size bytes, with zeros after a shorter text. A text that fills the field has no
// zero at its end, so a reader must go by the field size.
std::vector<uint8_t> FitText(const std::string& text, size_t size)
{
    size_t length = std::min(size, text.size());
    // A cut inside a multi-byte character drops the whole character.
    if (length < text.size())
    {
        // text[length] is the first byte cut off. While it is a UTF-8 continuation byte (binary
        // 10xxxxxx) the cut lies inside a character, so it moves back to that character's lead
        // byte. A two-byte character in a field of one byte is dropped entirely and leaves a zero.
        while (length > 0 && (static_cast<uint8_t>(text[length]) & 0xC0) == 0x80)
            --length;
    }
    std::vector<uint8_t> out(size, 0);
    std::memcpy(out.data(), text.data(), length);
    return out;
}

// The rate is cut to tenths of a kHz, not rounded, and a zero tenth is left out: 44100 gives
// "(44.1kHz)", 48000 gives "(48kHz)" and 47999 gives "(47.9kHz)".
std::string ExternalRateText(uint32_t rate, bool valid)
{
    if (!valid)
        return "(not valid)";
    std::string text = "(" + std::to_string(rate / 1000);
    const uint32_t tenths = (rate % 1000) / 100;
    if (tenths != 0)
        text += "." + std::to_string(tenths);
    return text + "kHz)";
}

float MeterWordToValue(uint16_t word)
{
    // 91..346 is stretched onto 20..346; quieter words read as silence.
    int32_t mapped = word;
    // The factor below is 326 / 255, the ratio of the two spans, so the stretched part meets the
    // unchanged words at 346. Word 90 gives 0, word 91 gives 20 and word 345 gives 344.
    if (word < 91)
        mapped = 0;
    else if (word < 346)
        mapped = static_cast<int32_t>(static_cast<float>(word - 91) * 1.2784314f + 20.0f);
    // Full scale is 32768: word 16384 reads as 0.5, and the words above 32768 are held at 1.
    return std::clamp(static_cast<float>(mapped) / 32768.0f, 0.0f, 1.0f);
}

// ---------------------------------------------------------------------------------------
// Construction

Baltaro2StateController::Baltaro2StateController(ParameterSet* registry, IStateControllerHost* controller,
                                                 DeviceRef device)
    : IDeviceStateController(registry, controller, std::move(device))
{
    // The tables come first: the device callbacks go through them without a lock, so they must be
    // complete before any callback can arrive.
    BuildTables();
    Start();
}

Baltaro2StateController::~Baltaro2StateController()
{
    // No listener call may come in while the members go.
    DetachFromInterface();
    m_initialised = false;
    // Stopped while the members still exist, since a timer that fired later would work on an
    // object already partly destroyed.
    stopTimer(kDigitalInTimer);
    stopTimer(kDigitalOutTimer);
    stopTimer(kPowerModeTimer);
}

// Unlike OptionalId, this lets std::out_of_range escape. It is used for parameters the map must
// have, so a map without one of them makes the construction fail instead of leaving a gap in the
// tables.
uint32_t Baltaro2StateController::IdOf(int index)
{
    return GetParamByName(GetBt2ParamName(index)).id;
}

// For parameters that a map may lack. The empty id can be handed on as it is: ReportValue and
// ReportText skip it, and ValueOf reads it as 0.
std::optional<uint32_t> Baltaro2StateController::OptionalId(const std::string& name)
{
    try
    {
        return GetParamByName(name).id;
    }
    catch (const std::out_of_range&)
    {
        return std::nullopt;
    }
}

void Baltaro2StateController::BuildTables()
{
    // Ties a parameter to a code of the state record. The element picks one channel, output or
    // input of a code that has several; -1 stands for a code without elements.
    const auto entry = [this](int index, uint8_t code, int8_t element = -1) {
        return ReadEntry{IdOf(index), code, element};
    };
    // An entry without an id has no parameter that takes its value directly. EvaluateEntry chooses
    // the work by the code instead, for one value that feeds several parameters.
    const auto special = [](uint8_t code, int8_t element = -1) { return ReadEntry{std::nullopt, code, element}; };

    // Polled: channel switches, outputs, clock, master levels, talkback, then the specials.
    for (int8_t channel = 0; channel < 2; ++channel)
    {
        // Each channel has six consecutive parameters: 66 to 71 for channel 0 and 72 to 77 for
        // channel 1.
        const int first = 66 + 6 * channel;
        for (const auto& [offset, code] :
             {std::pair{0, Code::Phantom}, std::pair{1, Code::MicPhase}, std::pair{2, Code::MicPad},
              std::pair{3, Code::LinePhase}, std::pair{4, Code::LinePad}, std::pair{5, Code::LineOnJack}})
            m_polledTable.push_back(entry(first + offset, code, channel));
    }
    m_polledTable.push_back(entry(78, Code::OutputSource, 1));
    m_polledTable.push_back(entry(79, Code::OutputMono, 1));
    m_polledTable.push_back(entry(80, Code::OutputSource, 2));
    m_polledTable.push_back(entry(81, Code::OutputMono, 2));
    m_polledTable.push_back(entry(87, Code::OutputSource, 0));
    m_polledTable.push_back(entry(88, Code::OutputMono, 0));
    m_polledTable.push_back(entry(89, Code::MasterDest));
    m_polledTable.push_back(entry(90, Code::OutputDim, 0));
    m_polledTable.push_back(entry(91, Code::OutputMute, 0));
    m_polledTable.push_back(entry(Index::ClockSource, Code::ClockSource));
    m_polledTable.push_back(entry(Index::MasterLevelA, Code::MasterLevelA));
    m_polledTable.push_back(entry(Index::MasterLevelB, Code::MasterLevelB));
    m_polledTable.push_back(entry(59, Code::TalkbackActive));
    m_polledTable.push_back(special(Code::DetectedInput1));
    m_polledTable.push_back(special(Code::DetectedInput2));
    // This code is in the table a second time on purpose. The entries above report the switch
    // itself (71 and 77); these work out again whether the channel counts as line or inst, which
    // depends on the same switch.
    m_polledTable.push_back(special(Code::LineOnJack, 0));
    m_polledTable.push_back(special(Code::LineOnJack, 1));
    // One word holds the bits of all inputs, so a change of a single bit reports every input's
    // parameter again.
    m_polledTable.push_back(special(Code::MuteBits));
    m_polledTable.push_back(special(Code::SoloBits));

    // Initial: the settings the unit does not change by itself.
    m_initialTable = {
        entry(82, Code::PhonoLineLink),
        entry(83, Code::PhonoLinePhono),
        entry(84, Code::PhonoLineInst, 0),
        entry(85, Code::PhonoLinePad, 0),
        entry(86, Code::PhonoLinePad, 1),
        entry(92, Code::VolumeLink),
        entry(Index::PowerMode, Code::PowerMode),
        entry(94, Code::AdatEnabled),
        entry(95, Code::AssignMix, 0),
        entry(96, Code::AssignMix, 1),
        entry(97, Code::AssignMix, 2),
        entry(Index::DigitalIn, Code::DigitalIn),
        entry(Index::DigitalOut, Code::DigitalOut),
        entry(100, Code::DigitalOutRouting),
        entry(103, Code::WordClockLoad),
        entry(Index::BalanceAB, Code::BalanceAB),
        entry(Index::TalkbackGain, Code::TalkbackGain),
        entry(Index::PreGain1, Code::PreGain1),
        entry(Index::PreGain2, Code::PreGain2),
        entry(Index::MixOutputLevel, Code::MixOutputLevel),
        entry(Index::DimLevel, Code::DimLevel),
        entry(56, Code::TalkbackSpeaker),
        entry(57, Code::TalkbackPhone1),
        entry(58, Code::TalkbackPhone2),
        entry(108, Code::PhoneToSpeakerB),
        entry(109, Code::PhoneReAmping),
        entry(110, Code::PhoneGroundLift),
        special(Code::LinkBits),
    };
    // Pan and volume of an input come from its left and right gain together, so the entry of
    // either side leads to ReadInputGains, which reads both. These entries are in the initial
    // table only: later state records do not move pan and volume.
    for (int8_t input = 0; input < kInputCount; ++input)
    {
        m_initialTable.push_back(special(Code::MixerGainLeft, input));
        m_initialTable.push_back(special(Code::MixerGainRight, input));
    }

    // Meters: a parameter the map lacks is left out.
    const auto meter = [this](int index, uint8_t word) {
        // The meter starts from the value the registry holds now, so the first block reports only
        // the meters that differ from it.
        if (const std::optional<uint32_t> id = OptionalId(GetBt2ParamName(index)))
            m_meters.push_back(MeterEntry{*id, word, ValueOf(id)});
    };
    for (int n = 0; n < 4; ++n)
        meter(120 + n, static_cast<uint8_t>(n));
    meter(124, 4);
    meter(125, 5);
    for (int n = 0; n < 8; ++n)
        meter(126 + n, static_cast<uint8_t>(6 + n));
    meter(134, 14);
    meter(135, 15);
    // The word numbers jump from 15 to 20 here. Word 21 takes bytes 42 and 43, so kMeterBlockSize
    // must be at least 44: OnMeters checks the block against that size only.
    meter(136, 20);
    meter(137, 21);

    // The place in each list is both the input number and the bit number in the solo and mute
    // words, because SendBitParams pairs bit i with id i. Reordering a list would move switches to
    // other inputs.
    for (int i = 0; i < kInputCount; ++i)
    {
        m_soloIds[static_cast<size_t>(i)] = IdOf(kSoloList[static_cast<size_t>(i)]);
        m_muteIds[static_cast<size_t>(i)] = IdOf(kMuteList[static_cast<size_t>(i)]);
        m_panIds[static_cast<size_t>(i)] = IdOf(kPanList[static_cast<size_t>(i)]);
        m_volumeIds[static_cast<size_t>(i)] = IdOf(kVolumeList[static_cast<size_t>(i)]);
    }
    for (size_t i = 0; i < m_linkIds.size(); ++i)
        m_linkIds[i] = IdOf(kLinkList[i]);
    for (size_t i = 0; i < m_talkbackIds.size(); ++i)
        m_talkbackIds[i] = IdOf(kTalkbackList[i]);

    // Direct writes: one byte (or a text) at a control word; the first entry of an id wins.
    const auto direct = [this](int index, uint8_t entity, uint16_t control) {
        m_directWrites.emplace(IdOf(index), Address{entity, control});
    };
    // Some controls serve two parameters: the mic and line phase of a channel (67 and 69) share
    // one word, and so do the mic and line pad (68 and 70). The second channel does the same with
    // 73 and 75, 74 and 76. The state record still has separate codes for them.
    const std::pair<int, uint16_t> settings[] = {{66, 0x0001},
                                                 {67, 0x0101},
                                                 {69, 0x0101},
                                                 {68, 0x0201},
                                                 {70, 0x0201},
                                                 {71, 0x0301},
                                                 {72, 0x0501},
                                                 {73, 0x0601},
                                                 {75, 0x0601},
                                                 {74, 0x0701},
                                                 {76, 0x0701},
                                                 {77, 0x0801},
                                                 {89, 0x0100},
                                                 {87, 0x0200},
                                                 {88, 0x0300},
                                                 {90, 0x0400},
                                                 {91, 0x0500},
                                                 {78, 0x0600},
                                                 {79, 0x0700},
                                                 {80, 0x0800},
                                                 {81, 0x0900},
                                                 {108, 0x0A00},
                                                 {109, 0x0B00},
                                                 {110, 0x0C00},
                                                 {92, 0x0E00},
                                                 {82, 0x0004},
                                                 {83, 0x0104},
                                                 {84, 0x0204},
                                                 {85, 0x0404},
                                                 {86, 0x0704},
                                                 {103, 0x0205},
                                                 {Index::SerialNumber, kSerialControl},
                                                 {Index::DeviceName, kNameControl},
                                                 {94, 0x0A05},
                                                 {100, 0x0B05}};
    for (const auto& [index, control] : settings)
        direct(index, kSettingsEntity, control);
    direct(95, kMixerEntity, 0x0500);
    direct(96, kMixerEntity, 0x0501);
    direct(97, kMixerEntity, 0x0502);

    // Write handlers.
    const auto handler = [this](int index, Write kind, Address address = {}, float lo = 0.0f, float hi = 0.0f,
                                int input = 0) {
        // As with the direct writes, emplace keeps the first handler of an id. The bounds matter
        // for levels and the input number for pan and volume; the other kinds leave the defaults.
        m_writeHandlers.emplace(IdOf(index), WriteHandler{kind, address, lo, hi, input});
    };
    // Both master levels go to the one control word of the unit's master level.
    handler(Index::MasterLevelA, Write::Level, {kSettingsEntity, 0x0000}, -128.0f, 0.0f);
    handler(Index::MasterLevelB, Write::Level, {kSettingsEntity, 0x0000}, -128.0f, 0.0f);
    // The bounds here and in the lines below repeat those of LevelRangeOf and have to be changed
    // together with them.
    handler(Index::DimLevel, Write::Level, {kSettingsEntity, 0x0D00}, -30.0f, -10.0f);
    handler(Index::BalanceAB, Write::Level, {kSettingsEntity, 0x0F00}, -12.0f, 12.0f);
    handler(Index::TalkbackGain, Write::Level, {kSettingsEntity, 0x0003}, -64.0f, 0.0f);
    handler(Index::PreGain1, Write::Level, {kSettingsEntity, 0x0304}, 0.0f, 20.0f);
    handler(Index::PreGain2, Write::Level, {kSettingsEntity, 0x0604}, 0.0f, 20.0f);
    handler(Index::MixOutputLevel, Write::Level, {kMixerEntity, 0x01FF}, -64.0f, 0.0f);
    for (const int index : kTalkbackList)
        handler(index, Write::TalkbackBits);
    for (int i = 0; i < kInputCount; ++i)
    {
        handler(kSoloList[static_cast<size_t>(i)], Write::SoloBits);
        handler(kMuteList[static_cast<size_t>(i)], Write::MuteBits);
        // Pan and volume carry the input number and share one kind of write, since neither alone
        // determines the left and right gain.
        handler(kPanList[static_cast<size_t>(i)], Write::InputGains, {}, 0.0f, 0.0f, i);
        handler(kVolumeList[static_cast<size_t>(i)], Write::InputGains, {}, 0.0f, 0.0f, i);
    }
    for (const int index : kLinkList)
        handler(index, Write::LinkBits);
    handler(Index::DigitalIn, Write::DigitalIn);
    handler(Index::DigitalOut, Write::DigitalOut);
    handler(Index::ClockSource, Write::ClockSource);
    handler(Index::PowerMode, Write::PowerMode);
    handler(Index::CurrentTest, Write::Test);
    handler(Index::DiagnosticFailed, Write::Test);
    handler(Index::DiagnosticFinished, Write::Test);

    // Parameters the handlers name.
    m_digitalIn = IdOf(Index::DigitalIn);
    m_digitalOut = IdOf(Index::DigitalOut);
    m_clockSource = IdOf(Index::ClockSource);
    m_powerMode = IdOf(Index::PowerMode);
    m_currentTest = IdOf(Index::CurrentTest);
    m_diagnosticFailed = IdOf(Index::DiagnosticFailed);
    m_diagnosticFinished = IdOf(Index::DiagnosticFinished);
    m_deviceName = IdOf(Index::DeviceName);
    m_serialNumber = IdOf(Index::SerialNumber);
    // From here on the parameters may be absent from the map; their reports are then skipped
    // without an error.
    m_nbAdatChannels = OptionalId(GetBt2ParamName(Index::NbAdatChannels));
    m_pllLocked = OptionalId(GetBt2ParamName(Index::PllLocked));
    m_externalRate = OptionalId(GetBt2ParamName(Index::ExternalSampleRate));
    m_openRequest = OptionalId("OPEN_ZORP");
    for (size_t c = 0; c < 2; ++c)
    {
        const int channel = static_cast<int>(c);
        // Relies on the second channel's index following the first directly, here and for the mic,
        // line and inst indices below.
        m_detectedInput[c] = OptionalId(GetBt2ParamName(Index::DetectedInput1 + channel));
        m_lineOnJack[c] = OptionalId(GetBt2ParamName(71 + 6 * channel));
        m_mic[c] = OptionalId(GetBt2ParamName(Index::ChannelMic1 + channel));
        m_line[c] = OptionalId(GetBt2ParamName(Index::ChannelLine1 + channel));
        m_inst[c] = OptionalId(GetBt2ParamName(Index::ChannelInst1 + channel));
    }
}

// Every block watched here needs its branch in OnMemoryBlockChanged, which sorts by entity and
// control. The sizes asked for are the ones the handlers demand: the state, meter, clock and
// button handlers drop a shorter block.
void Baltaro2StateController::RegisterPollingTasks(const DevicePtr& device)
{
    device->WatchControl(kStateEntity, 0x0000, static_cast<uint16_t>(kStateRecordSize), 4);
    device->WatchControl(kMeterEntity, 0x0000, static_cast<uint16_t>(kMeterBlockSize), 1);
    device->WatchControl(kSettingsEntity, kNameControl, static_cast<uint16_t>(kNameSize), 32);
    device->WatchControl(kSettingsEntity, kSerialControl, static_cast<uint16_t>(kSerialSize), 32);
    device->WatchControl(kStatusEntity, kClockStatusControl, static_cast<uint16_t>(kClockStatusSize), 8);
    device->WatchSampleRate();
    device->WatchControl(kPanelEntity, kButtonsControl, static_cast<uint16_t>(kButtonsSize), 8);
    device->WatchControl(kStatusEntity, kOpenRequestControl, 1, 8);
}

// ---------------------------------------------------------------------------------------
// Reports

void Baltaro2StateController::ReportValue(std::optional<uint32_t> id, float value)
{
    // Callers pass optional ids straight in, so a parameter the map lacks needs no check at the
    // place of the report.
    if (!id)
        return;
    try
    {
        UnitReports().UpdateParamFromDevice(*id, value, std::string(), true);
    }
    catch (const std::out_of_range&)
    {
        // A parameter the registry lacks is skipped.
    }
}

void Baltaro2StateController::ReportText(std::optional<uint32_t> id, const std::string& text)
{
    if (!id)
        return;
    try
    {
        // The number is a placeholder of 0; the text carries the value.
        UnitReports().UpdateParamFromDevice(*id, 0.0f, text, true);
    }
    catch (const std::out_of_range&)
    {
    }
}

// Looks the name up on each call, which suits the rare button and version reports. A name the map
// lacks is passed over.
void Baltaro2StateController::ReportByName(const std::string& name, float value)
{
    ReportValue(OptionalId(name), value);
}

// A missing parameter reads as 0, so a caller cannot tell it from a parameter that stands at 0.
float Baltaro2StateController::ValueOf(std::optional<uint32_t> id) const
{
    if (!id)
        return 0.0f;
    try
    {
        return Registry().GetParamById(*id).value.GetNumber();
    }
    catch (const std::out_of_range&)
    {
        return 0.0f;
    }
}

int Baltaro2StateController::PositionOf(std::optional<uint32_t> id, int steps) const
{
    // steps is the number of intervals, one less than the number of positions: a four-position
    // choice at 0.66666668 with 3 steps gives 2. Rounding is needed because a third is not exact
    // in float, and truncation could fall to the position below.
    return static_cast<int>(std::lround(static_cast<double>(ValueOf(id)) * steps));
}

// ---------------------------------------------------------------------------------------
// The state record

float Baltaro2StateController::NormalizeStateValue(int code, int64_t raw, const uint8_t* record)
{
    // The order of the tests matters: levels, three-valued switches and the two digital ports are
    // taken out first, then the rejected codes, and what remains is passed on as it is.
    if (const std::optional<LevelRange> range = LevelRangeOf(code))
    {
        // The raw word counts 1/256 dB and may lie below the range of its parameter: -32768 is
        // -128 dB, which a mixer gain holds at -64.
        const float level = std::clamp(static_cast<float>(raw) / 256.0f, range->lo, range->hi);
        return LevelToPosition(level, range->lo, range->hi);
    }
    // Raw 0, 1 and 2 become 0, 0.5 and 1.
    if (IsHalfStepCode(code))
        return static_cast<float>(raw) * 0.5f;
    if (code == Code::DigitalIn)
    {
        // Four positions, a third apart. Raw 1 is position 3; any raw value other than 0 and 1
        // stays at position 0.
        int index = 0;
        if (raw == 1)
        {
            index = 3;
            m_adatMode = true;
        }
        else if (raw == 0)
        {
            // Raw 0 covers two positions, so the optical flag of the same record decides: set
            // gives position 2 (about 0.667), not set or absent gives position 1 (about 0.333).
            index = GetBt2StateValue(record, Code::DigitalInOptical, -1).value_or(0) != 0 ? 2 : 1;
        }
        // Not just a conversion: the position is also remembered as the one the unit has applied.
        m_appliedDigitalIn = index;
        return static_cast<float>(index) * 0.33333334f;
    }
    if (code == Code::DigitalOut)
    {
        // Three positions, shifted by one against the raw value: raw 0 gives 0.5, raw 1 gives 1,
        // and anything else gives 0.
        int index = 0;
        if (raw == 0)
        {
            index = 1;
        }
        else if (raw == 1)
        {
            index = 2;
            m_adatMode = true;
        }
        m_appliedDigitalOut = index;
        return static_cast<float>(index) * 0.5f;
    }
    if (IsRejectedCode(code))
    {
        TLOG("param", CLog::Error, "Could not normalize param " << code);
        return 0.0f;
    }
    // Plain switches are 0 or 1 already.
    return static_cast<float>(raw);
}

void Baltaro2StateController::EvaluateEntry(const ReadEntry& entry, const uint8_t* oldRecord, const uint8_t* newRecord,
                                            bool force)
{
    const std::optional<int64_t> oldValue = GetBt2StateValue(oldRecord, entry.code, entry.index);
    const std::optional<int64_t> newValue = GetBt2StateValue(newRecord, entry.code, entry.index);
    // The raw values are compared, so an unchanged code costs no conversion and no report. Until
    // the first full evaluation everything passes, because the old record does not yet describe
    // the unit.
    if (!force && m_initialised && oldValue == newValue)
        return;
    // A value the record does not have counts as 0. Entries without an id also pass through here,
    // but their cases below work from the record or the raw word.
    const float value = NormalizeStateValue(entry.code, newValue.value_or(0), newRecord);
    if (entry.id)
    {
        ReportValue(entry.id, value);
        return;
    }
    switch (entry.code)
    {
    case Code::LineOnJack:
        // The table counts channels from 0, UpdateInputType from 1.
        UpdateInputType(entry.index + 1, newRecord);
        break;
    case Code::DetectedInput1:
        UpdateInputType(1, newRecord);
        break;
    case Code::DetectedInput2:
        UpdateInputType(2, newRecord);
        break;
    case Code::MixerGainLeft:
    case Code::MixerGainRight:
        ReadInputGains(entry.index, newRecord);
        break;
    case Code::MuteBits:
        SendBitParams(m_muteIds, newValue.value_or(0));
        break;
    case Code::SoloBits:
        SendBitParams(m_soloIds, newValue.value_or(0));
        break;
    case Code::LinkBits:
        SendBitParams(m_linkIds, newValue.value_or(0));
        break;
    default:
        break;
    }
}

void Baltaro2StateController::UpdateInputType(int channel, const uint8_t* record)
{
    if (channel < 1 || channel > 2)
        return;
    const auto c = static_cast<size_t>(channel - 1);
    // Relies on the code of the second channel following that of the first directly.
    const int64_t detected = GetBt2StateValue(record, Code::DetectedInput1 + channel - 1, -1).value_or(0);
    ReportValue(m_detectedInput[c], static_cast<float>(detected) * 0.5f);
    float mic = 0.0f;
    float line = 0.0f;
    float inst = 0.0f;
    // Detected 1 is mic. Detected 2 is the jack, where the switch decides: 1 gives inst, 0 gives
    // line. Any other value leaves all three at 0.
    if (detected == 1)
    {
        mic = 1.0f;
    }
    else if (detected == 2)
    {
        const auto jack = static_cast<float>(GetBt2StateValue(record, Code::LineOnJack, channel - 1).value_or(0));
        ReportValue(m_lineOnJack[c], jack);
        if (jack > 0.5f)
            inst = 1.0f;
        else
            line = 1.0f;
    }
    // All three are reported each time, including the zeros, so that the former type goes out when
    // another comes on.
    ReportValue(m_mic[c], mic);
    ReportValue(m_line[c], line);
    ReportValue(m_inst[c], inst);
}

void Baltaro2StateController::ReadInputGains(int input, const uint8_t* record)
{
    if (input < 0 || input >= kInputCount)
        return;
    const auto gainDb = [&](int code) {
        // A missing gain counts as 0 dB, since the raw value falls back to 0.
        return std::clamp(static_cast<double>(GetBt2StateValue(record, code, input).value_or(0)) / 256.0, -256.0, 12.0);
    };
    // A power of ten is above zero even at the lowest gain, so the division by left below and the
    // logarithm at the end stay defined.
    const double left = std::pow(10.0, gainDb(Code::MixerGainLeft) / 20.0);
    const double right = std::pow(10.0, gainDb(Code::MixerGainRight) / 20.0);
    // Undoes a constant-power pan, where left is gain * cos(a), right is gain * sin(a) and a is
    // pan * pi / 2. The ratio of the sides is tan(a), which gives pan from 0 (left) to 1 (right).
    // Equal sides of -3 dB give pan 0.5 and a gain of about 0 dB.
    const double pan = std::atan(right / left) * 2.0 / std::numbers::pi;
    const double gain = left / std::cos(pan * std::numbers::pi / 2.0);
    const auto i = static_cast<size_t>(input);
    ReportValue(m_panIds[i], static_cast<float>(pan));
    ReportValue(m_volumeIds[i], LevelToPosition(static_cast<float>(20.0 * std::log10(gain)), -64.0f, 12.0f));
}

void Baltaro2StateController::SendBitParams(std::span<const uint32_t> ids, int64_t word)
{
    // Bit i belongs to ids[i]: the word 5 (binary 101) sets the first and third parameter and
    // clears the others. Bits beyond the list are ignored.
    for (size_t i = 0; i < ids.size(); ++i)
        ReportValue(ids[i], ((word >> i) & 1) != 0 ? 1.0f : 0.0f);
}

void Baltaro2StateController::EvaluateTable(const std::vector<ReadEntry>& table, const uint8_t* oldRecord,
                                            const uint8_t* newRecord, bool force)
{
    for (const ReadEntry& entry : table)
        EvaluateEntry(entry, oldRecord, newRecord, force);
}

void Baltaro2StateController::EvaluateFirstRecord(const StateRecord& record)
{
    // The old record is copied so that the lock is not held while the reports go out.
    StateRecord old;
    {
        std::lock_guard<std::mutex> lock(m_recordMutex);
        old = m_previous;
    }
    EvaluateTable(m_initialTable, old.data(), record.data(), true);
    EvaluateTable(m_polledTable, old.data(), record.data(), true);
    {
        std::lock_guard<std::mutex> lock(m_recordMutex);
        m_previous = record;
    }
    // Raised after m_previous is replaced. It voids OnStateRecord's lock-free shortcut, which
    // would otherwise skip a record equal to the last one it saw even though this evaluation has
    // put another in between.
    ++m_recordGeneration;
    // Set last: OnSampleRateChanged takes it as the sign that the registry holds the unit's solo
    // and mute bits.
    m_initialised = true;
}

void Baltaro2StateController::ReadAll()
{
    const DevicePtr device = LockDevice();
    if (!device)
        return;

    StateRecord record{};
    uint32_t transferred = 0;
    const bool read = device->ReadMemory(kStateEntity, 0x0000, static_cast<uint16_t>(kStateRecordSize), record.data(),
                                         &transferred, kReadTimeoutMs);
    // A transfer that ended early counts as failed, since the rest of the buffer would read as
    // zeros.
    if (read && transferred >= kStateRecordSize)
    {
        m_readAllPending = false;
        EvaluateFirstRecord(record);
    }
    else
    {
        // Nothing is known of the unit yet: its first record from the watch stands in.
        TLOG("state", CLog::Warning, "Cannot read the state of the device: waiting for its next state record.");
        // OnStateRecord sees this flag and evaluates the next record in full, initial table
        // included.
        m_readAllPending = true;
    }

    // The version must be read before the rule is applied, because the rule takes its text from
    // the registry. This part also runs when the state could not be read.
    Host().ReadFirmwareVersion(false);
    ApplyFirmwareVersionRule();
    ReportValue(m_currentTest, 0.0f);
    ResetButtonParams();
}

void Baltaro2StateController::ApplyFirmwareVersionRule()
{
    std::string text;
    try
    {
        text = Registry().GetParamByName("Firmware Version").GetText();
    }
    catch (const std::out_of_range&)
    {
        return;
    }
    // The arrays compare number by number from the left, so 1.1.10 is not under 1.1.2, as it would
    // be in a comparison of texts.
    std::array<int, 3> device{0, 0, 0};
    std::array<int, 3> rule{0, 0, 0};
    ParseVersionNumbers(text, device);
    ParseVersionNumbers("1.1.2", rule);
    if (device < rule)
        ReportByName("FW Version 1.1.1 or under", 1.0f);
}

void Baltaro2StateController::OnStateRecord(const std::vector<uint8_t>& bytes)
{
    if (bytes.size() < kStateRecordSize)
        return;
    // The plain load keeps the usual case cheap; the exchange makes sure that a pending first
    // record is taken once only.
    if (m_readAllPending.load(std::memory_order_relaxed) && m_readAllPending.exchange(false))
    {
        StateRecord first;
        std::copy_n(bytes.begin(), kStateRecordSize, first.begin());
        EvaluateFirstRecord(first);
        return;
    }
    // The record every 200 ms is mostly the one before: one compare, no lock.
    const uint64_t generation = m_recordGeneration.load(std::memory_order_acquire);
    // The generation belongs to the comparison: equal bytes prove nothing if a full read has
    // replaced m_previous since. The seen record needs no lock, as only this method on the poll
    // thread uses it.
    if (m_haveSeenRecord && generation == m_seenGeneration &&
        std::memcmp(bytes.data(), m_seenRecord.data(), kStateRecordSize) == 0)
        return;
    StateRecord record;
    std::copy_n(bytes.begin(), kStateRecordSize, record.begin());
    m_seenRecord = record;
    m_seenGeneration = generation;
    m_haveSeenRecord = true;

    StateRecord old;
    {
        std::lock_guard<std::mutex> lock(m_recordMutex);
        // The record may be new to this method yet already evaluated by a full read. Comparing and
        // replacing under one lock keeps the old and the new record a matching pair.
        if (record == m_previous)
            return;
        old = m_previous;
        m_previous = record;
    }
    // Runs after the lock is released. Settings in the initial table are not looked at here, so a
    // change of theirs in a later record brings no report.
    EvaluateTable(m_polledTable, old.data(), record.data(), false);
}

// ---------------------------------------------------------------------------------------
// Listener callbacks (poll thread)

void Baltaro2StateController::OnMemoryBlockChanged(const USB::UniqueDeviceIdentifier&, uint8_t, uint8_t entity,
                                                   uint16_t control, const std::vector<uint8_t>& bytes)
{
    switch (entity)
    {
    case kSettingsEntity:
        if (control == kNameControl)
            ReportText(m_deviceName, std::string(bytes.begin(), bytes.end()));
        else if (control == kSerialControl)
            ReportText(m_serialNumber, std::string(bytes.begin(), bytes.end()));
        break;
    case kStateEntity:
        OnStateRecord(bytes);
        break;
    case kPanelEntity:
        if (control == kButtonsControl)
            OnButtons(bytes);
        break;
    case kMeterEntity:
        if (control == 0x0000)
            OnMeters(bytes);
        break;
    case kStatusEntity:
        if (control == kClockStatusControl)
            OnClockStatus(bytes);
        else if (control == kOpenRequestControl)
            OnOpenRequest(bytes);
        break;
    default:
        break;
    }
}

void Baltaro2StateController::OnMeters(const std::vector<uint8_t>& bytes)
{
    if (bytes.size() < kMeterBlockSize)
        return;
    // Equal words give equal values: an unchanged block moves no meter.
    if (m_haveSeenMeters && std::memcmp(bytes.data(), m_seenMeters.data(), kMeterBlockSize) == 0)
        return;
    std::copy_n(bytes.begin(), kMeterBlockSize, m_seenMeters.begin());
    m_haveSeenMeters = true;
    const DeviceReportBatch batch(UnitReports());
    for (MeterEntry& meter : m_meters)
    {
        // Word n starts at byte 2n.
        const float value = MeterWordToValue(Word16(bytes, 2u * meter.word));
        // One step of the meter word is 1 / 32768, about 0.00003, which is more than this limit:
        // no real step is lost.
        if (std::fabs(value - meter.last) <= 0.00001f)
            continue;
        // Moves only together with a report, so small differences add up against the last reported
        // value instead of being lost one by one.
        meter.last = value;
        ReportValue(meter.id, value);
    }
}

void Baltaro2StateController::OnClockStatus(const std::vector<uint8_t>& bytes)
{
    if (bytes.size() < kClockStatusSize)
        return;
    // Low byte first: 0x44, 0xAC, 0, 0 is 44100. Each byte is widened before the shift, since a
    // byte promoted to int could run into the sign bit when shifted by 24.
    const uint32_t rate = static_cast<uint32_t>(bytes[0]) | (static_cast<uint32_t>(bytes[1]) << 8) |
                          (static_cast<uint32_t>(bytes[2]) << 16) | (static_cast<uint32_t>(bytes[3]) << 24);
    // Bit 0 says that the clock is locked, bit 1 that the measured rate is valid. With bit 1 clear
    // the rate is not shown, whatever the first four bytes hold.
    const uint8_t flags = bytes[5];
    ReportValue(m_pllLocked, (flags & 1) != 0 ? 1.0f : 0.0f);
    ReportText(m_externalRate, ExternalRateText(rate, (flags & 2) != 0));
}

void Baltaro2StateController::OnButtons(const std::vector<uint8_t>& bytes)
{
    // Buttons are reported only while the push-button test runs.
    if (bytes.size() < kButtonsSize || !m_pushButtonTest)
        return;
    const uint32_t bits = static_cast<uint32_t>(bytes[0]) | (static_cast<uint32_t>(bytes[1]) << 8) |
                          (static_cast<uint32_t>(bytes[2]) << 16);
    if (bits == m_lastButtonBits)
        return;
    m_lastButtonBits = bits;
    // A pressed button stays at 1 until the next reset.
    for (size_t bit = 0; bit < std::size(kButtonNames); ++bit)
    {
        // The word 0x000880 has bits 7 and 11 set and reports CH_1_48V and SPEAKER_AB. Released
        // buttons are not reported.
        if (kButtonNames[bit] != nullptr && (bits & (1u << bit)) != 0)
            ReportByName(kButtonNames[bit], 1.0f);
    }
}

void Baltaro2StateController::OnOpenRequest(const std::vector<uint8_t>& bytes)
{
    // The request lies in the change of the byte, not in its value: a repeated value is the same
    // request seen again.
    if (bytes.empty() || bytes[0] == m_lastOpenRequest)
        return;
    m_lastOpenRequest = bytes[0];
    ReportValue(m_openRequest, 1.0f);
}

void Baltaro2StateController::ResetButtonParams()
{
    for (const char* name : kButtonNames)
    {
        if (name != nullptr)
            ReportByName(name, 0.0f);
    }
    // The open request stays at 1 in the same way as a pressed button, so it is put back here too.
    ReportValue(m_openRequest, 0.0f);
}

void Baltaro2StateController::OnSampleRateChanged(uint8_t iface, uint8_t unit, uint32_t rate)
{
    // Read in place: a copy would read the record's views, which the message thread binds and
    // unbinds meanwhile.
    const USBParameter& record = Registry().GetSampleRateParam(iface, unit);
    const DevicePtr device = LockDevice();
    if (!device)
    {
        TLOG("BTDevice", CLog::Warning, "BTDevice is expired");
        return;
    }
    // When the unit cannot give its rates, the method ends here and the ADAT channel count is left
    // as it was.
    std::vector<uint32_t> rates;
    if (!device->GetSupportedSampleRates(static_cast<uint8_t>(record.address.interfaceId),
                                         static_cast<uint8_t>(record.address.entityId), rates))
        return;

    // Until a list is handed over nothing writes the record's; after it, the message thread
    // writes the record's when it takes the list, and the list handed over is read instead.
    const auto handed = m_handedRateItems.find({iface, unit});
    const bool wasHanded = handed != m_handedRateItems.end();
    const std::vector<std::string>& known = wasHanded ? handed->second : record.items;
    // A list of the same length counts as the known one, and only the position of the rate is then
    // reported.
    if (known.size() == rates.size())
    {
        if (rate == 0)
            return;
        // After a hand-over the record may still hold its old items until the message thread takes
        // the new ones, so the position is worked out from the list that was handed over.
        const float value = wasHanded ? USBParameter::SampleRatePosition(known, static_cast<float>(rate))
                                      : record.ToNormalized(static_cast<float>(rate));
        if (value != record.value.GetNumber())
            ReportValue(record.id, value);
    }
    else
    {
        std::vector<std::string> items(rates.size());
        for (size_t i = 0; i < rates.size(); ++i)
            items[i] = std::to_string(rates[i]);
        // An id of 0 or an empty name marks a record that stands for no parameter; an empty list
        // would leave no position to report.
        if (record.id == 0 || record.name.empty() || items.empty())
            return;
        // The item lists belong to the message thread, where the views read them. Only the
        // items change: the record's views are the ones bound when the change arrives.
        m_handedRateItems[{iface, unit}] = items;
        ParameterSet* registry = &Registry();
        // The list is captured by value, because the call may run after this method has returned.
        UnitReports().CallInGuiThread(
            [registry, iface, unit, items] { registry->SetSampleRateItems(iface, unit, items); });
        if (rate == 0)
            return;
        // Worked out from the new items for the same reason: the registry may not have them yet.
        ReportValue(record.id, USBParameter::SampleRatePosition(items, static_cast<float>(rate)));
    }

    // Below 88.2 kHz the optical port carries eight ADAT channels, above it four.
    const float adatChannels = rate < 88200 ? 1.0f : 0.0f;
    // Changes within one group, such as 44100 to 48000, end here; 48000 to 96000 goes from 1 to 0
    // and carries on.
    if (adatChannels == m_lastAdatChannels.load())
        return;
    m_lastAdatChannels = adatChannels;
    ReportValue(m_nbAdatChannels, adatChannels);
    // The active inputs follow; before the first full read the registry does not hold the
    // unit's solo and mute bits yet, so nothing is sent then.
    if (m_initialised)
    {
        SendSoloBits();
        SendMuteBits();
    }
}

void Baltaro2StateController::OnControlValueChanged(uint8_t iface, uint8_t unit, uint16_t control, uint8_t channel,
                                                    int32_t value)
{
    // The registry belongs to the message thread: compared and set there.
    ParameterSet* registry = &Registry();
    IUnitReports* host = &UnitReports();
    // The call may run later on another thread, so the values are copied. The registry and the
    // host are captured as pointers and must still exist when it runs.
    host->CallInGuiThread([registry, host, iface, unit, control, channel, value] {
        const USBParameter& record = registry->GetAudioControlParam(iface, unit, control, channel);
        if (record.id == 0 || record.name.empty())
            return;
        const float normalised = record.ToNormalized(static_cast<float>(value));
        // A value the registry already holds is not sent again, so a change that came from this
        // side does not come back as a new one.
        if (normalised != record.value.GetNumber())
            host->SetParamAndSend(record.id, normalised, true, true);
    });
}

void Baltaro2StateController::OnCurrentClockChanged(uint8_t, uint8_t, uint8_t index)
{
    ParameterSet* registry = &Registry();
    IUnitReports* host = &UnitReports();
    host->CallInGuiThread([registry, host, index] {
        const USBParameter& record = registry->GetClockParam();
        if (record.id == 0 || record.name.empty())
            return;
        // Compared as a whole clock index, not as a normalised float, so a rounding difference in
        // the position does not pass for a change of clock.
        if (static_cast<int64_t>(record.ToScaled(record.value.GetNumber())) == index)
            return;
        host->SetParamAndSend(record.id, record.ToNormalized(static_cast<float>(index)), true, true);
    });
}

} // namespace Tarvel::Baltaro::BT2
