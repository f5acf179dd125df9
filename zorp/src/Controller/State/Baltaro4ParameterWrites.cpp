// The BT4 controller's parameter writes: registry values to bytes of the unit's parameter
// memory, sent at once on the sender thread or queued on the worker.
#include "Controller/State/Baltaro4StateController.h"

#include <algorithm>
#include <cmath>
#include <future>
#include <stdexcept>
#include <utility>

#include "BaltaroLib/BTDevice.h"
#include "CLog.h"
#include "Controller/ParameterSet.h"
#include "Controller/State/Baltaro4Levels.h"
#include "Controller/State/IStateControllerHost.h"

namespace Tarvel::Baltaro::BT4
{

using BaltaroLib::BTDevice;
using USB::AudioInterface;
using USB::DeviceStatus;

namespace
{

// Mixer cells go to an entity of their own; the other writes in these handlers use kFieldEntity.
constexpr uint8_t kCellEntity = 81;
// DirectWrite singles out this field: it is sent at once with the longer name timeout, while other
// direct writes are queued.
constexpr uint16_t kBT4WritesNameCode = 342;
constexpr uint32_t kBT4WritesTimeoutMs = 500;
constexpr uint32_t kNameTimeoutMs = 10000;
constexpr uint32_t kRateTimeoutMs = 10000;

// The low 16 bits as two bytes, low byte first: 300 (0x012C) becomes 2C 01. Higher bits are
// dropped.
std::vector<uint8_t> SmallValue(uint32_t v)
{
    return {static_cast<uint8_t>(v & 0xFF), static_cast<uint8_t>((v >> 8) & 0xFF)};
}

// Signed words as byte pairs, low byte first, in the order given: -2 is 0xFFFE and becomes FE FF.
// Two words therefore fill two neighbouring cells in one transfer.
std::vector<uint8_t> Words(std::initializer_list<int16_t> words)
{
    std::vector<uint8_t> out;
    for (const int16_t w : words)
    {
        const auto u = static_cast<uint16_t>(w);
        out.push_back(static_cast<uint8_t>(u & 0xFF));
        out.push_back(static_cast<uint8_t>(u >> 8));
    }
    return out;
}

// The same choice as ReadBackField makes when it reads a field back. The two must agree, or Store
// would change a different word of the record from the one compared later.
uint16_t Cell(const FieldAddress& a)
{
    return static_cast<uint16_t>(a.subIndex != -1 ? a.subIndex : a.index);
}

// The fraction is cut off first, so 0.5 gives 0 and 1.0 gives 1. The step through a signed integer
// is needed because converting a negative float straight to an unsigned type is undefined.
uint32_t LowestBit(float value)
{
    return static_cast<uint32_t>(static_cast<int64_t>(value)) & 1u;
}

// Rate groups: the stream format that carries a rate.
int RateGroup(float rate)
{
    // The comparisons are exact, so a rate that is slightly off falls through to 0, which
    // SetSampleRate treats as unsupported.
    if (rate == 44100.0f || rate == 48000.0f)
        return 1;
    if (rate == 88200.0f || rate == 96000.0f)
        return 2;
    if (rate == 176400.0f || rate == 192000.0f)
        return 3;
    return 0;
}

// One row per level field that WriteLevel sends: the name template to read the dB value from, and
// the two limits handed to LevelWordOfDb with it.
struct LevelField
{
    uint16_t code;
    const char* name;
    double minimum;
    bool minimumMeansOff;
};
// WriteLevel uses the row it finds without testing for a miss, so a code sent there by RunHandler
// must have a row here.
constexpr LevelField kLevelFields[] = {{284, "Mixer MIXER_IDX Output Level", -61.0, true},
                                       {296, "Input CHANNEL_IDX Gain", 0.0, false},
                                       {302, "Talkback Level", -127.0, false},
                                       {307, "Analog Output Aux CHANNEL_IDX Level", -61.0, true},
                                       {329, "Speakers Trim Level", -12.0, false}};

// The default covers code 334, so a new source field needs its own case or it would read the
// loopback parameter.
const char* SourceName(int32_t code)
{
    switch (code)
    {
    case 81:
        return "Analog Output CHANNEL_IDX Source";
    case 305:
        return "Analog Output Aux CHANNEL_IDX Source";
    case 316:
        return "ADAT Output STEREO_IDX Source";
    case 321:
        return "SPDIF Output Source";
    default:
        return "Loopback Source";
    }
}

// This list has to match the cases of RunHandler. SetStateParam passes over an address whose code
// is missing here, so a new case has no effect until its code is added.
bool HasHandler(int32_t code)
{
    static constexpr int32_t kCodes[] = {4,   6,  7,  16, 24,  32,  116, 172, 228, 61,  62,  73,  81,  305, 316, 321,
                                         334, 87, 90, 91, 284, 296, 302, 307, 329, 301, 322, 324, 328, 330, 333};
    return std::find(std::begin(kCodes), std::end(kCodes), code) != std::end(kCodes);
}

} // namespace

// Looks an id up as a direct write first, then as a handled one, and last tests for the sample
// rate by name. The sample rate path returns false whatever happened: SetSampleRate shows a
// failure by posting the former rate instead.
bool Baltaro4StateController::SetStateParam(uint32_t id, float value, const std::string& text)
{
    if (const auto direct = table.directWrites.find(id); direct != table.directWrites.end())
        return DirectWrite(id, direct->second, value, text);
    if (const auto handled = table.handledWrites.find(id); handled != table.handledWrites.end())
    {
        // The first address with a known handler ends the search, so one change runs one handler
        // even when the parameter has several addresses.
        for (const FieldAddress& address : handled->second)
        {
            if (address.entity == kFieldEntity && HasHandler(address.code))
                return RunHandler(id, address, value);
        }
    }
    const USBParameter& record = Registry().GetParamById(id);
    if (record.name == "Sample Rate")
        SetSampleRate(record, value);
    return false;
}

// Sends one field at once, on the calling thread, and blocks for up to timeoutMs. It does not
// touch the local record; callers that need the new value there use Store themselves.
bool Baltaro4StateController::WriteField(uint8_t entity, uint16_t code, int32_t subIndex,
                                         const std::vector<uint8_t>& payload, uint32_t timeoutMs)
{
    const DevicePtr device = LockDevice();
    if (!device)
        return false;
    // The code fills the low 10 bits and the sub-index the 6 above: code 87 with sub-index 1 gives
    // 1024 + 87 = 1111. A sub-index of -1 is sent as 0. Codes must stay below 1024 and sub-indices
    // below 64 to fit.
    const auto wValue = static_cast<uint16_t>((static_cast<uint32_t>(std::max(subIndex, 0)) << 10) | code);
    std::vector<uint8_t> data = payload;
    uint32_t transferred = 0;
    const DeviceStatus status = device->CallInterface([&](const BTDevice::InterfacePtr& audio) {
        return audio->ClassRequestOut(0, entity, wValue, static_cast<uint16_t>(data.size()), data.data(), transferred,
                                      timeoutMs, AudioInterface::kRequestMem);
    });
    // A transfer that reports success but moved fewer bytes than the payload counts as failed.
    return status == DeviceStatus::Success && transferred == data.size();
}

// Queues the write for the worker. A later write with the same key replaces one that has not run
// yet, so a fast slider sends its newest value rather than each step. True means queued, not sent.
bool Baltaro4StateController::PostFieldWrite(uint32_t key, uint8_t entity, uint16_t code, int32_t subIndex,
                                             std::vector<uint8_t> payload)
{
    // The job owns its payload, since it runs after this call has returned. A failed transfer is
    // only logged; the caller never learns of it.
    PostJob(static_cast<int>(key), [this, key, entity, code, subIndex, payload = std::move(payload)] {
        const bool sent = WriteField(entity, code, subIndex, payload, kBT4WritesTimeoutMs);
        if (!sent)
            TLOG("param", CLog::Error,
                 "Could not send parameter " << key << " (code " << code << ", sub-index " << subIndex << ")");
        return sent;
    });
    return true;
}

// Chooses the bytes for a parameter without a handler. Names and other texts come first, then the
// position in an item list, then plain on or off.
std::vector<uint8_t> Baltaro4StateController::DirectPayload(const USBParameter& record, float value,
                                                            const std::string& text, bool isName)
{
    // Tested before the text itself, so that an empty name still goes out as a name and does not
    // fall through to the numeric cases.
    if (isName)
        return StateTextPayload(text);
    if (!text.empty())
        return {text.begin(), text.end()};
    uint32_t v = value != 0.0f ? 1u : 0u;
    if (!record.items.empty())
    {
        // The normalised value picks an item: with 4 items, 0.5 gives 2. The value 1.0 gives 4,
        // one past the last, and is clamped to 3.
        const auto n = static_cast<int64_t>(record.items.size());
        v = static_cast<uint32_t>(std::clamp<int64_t>(static_cast<int64_t>(static_cast<float>(n) * value), 0, n - 1));
    }
    else if (record.discrete)
    {
        v = 0;
    }
    return {static_cast<uint8_t>(v), 0};
}

// Direct writes leave the local record as it is; only the handlers below call Store.
bool Baltaro4StateController::DirectWrite(uint32_t id, const FieldAddress& address, float value,
                                          const std::string& text)
{
    std::vector<uint8_t> payload =
        DirectPayload(Registry().GetParamById(id), value, text, address.code == kBT4WritesNameCode);

    if (address.code == kBT4WritesNameCode)
    {
        // Sent without the queue because the next step depends on its result: the connection
        // change is reported only for a name the unit has taken.
        const bool written = WriteField(kFieldEntity, kBT4WritesNameCode, address.subIndex, payload, kNameTimeoutMs);
        // The unit is opened again under its new name.
        if (written)
            Host().OnDeviceConnectionChanged(Host().GetCurrentDeviceIdentifier(), true);
        return written;
    }
    return PostFieldWrite(id, kFieldEntity, static_cast<uint16_t>(address.code), address.subIndex, std::move(payload));
}

// Only the cases 87 and 328 use the value passed in. The other handlers read what they need from
// the registry, so the record must already hold the new value when this is called. Several cases
// return true once the write is queued, whatever becomes of it.
bool Baltaro4StateController::RunHandler(uint32_t id, const FieldAddress& a, float value)
{
    const auto code = static_cast<uint16_t>(a.code);
    switch (a.code)
    {
    case 4:
    case 6:
    {
        // One three-way range parameter drives both fields: 0 clears pad and boost, 1 sets the
        // pad, 2 sets the boost. A value that is none of these sends nothing.
        const float range = ScaledOf(ExpandName("Input CHANNEL_IDX Range Mic", a.index, a.subIndex, -1).id);
        if (range == 0.0f)
            return WritePadBoost(0, 0, a.index);
        if (range == 1.0f)
            return WritePadBoost(1, 0, a.index);
        if (range == 2.0f)
            return WritePadBoost(0, 1, a.index);
        return false;
    }
    case 7:
        return WriteInstrument(a);
    case 16:
    case 24:
    case 32:
        // While the hold lasts, ReadBackMixerCell decodes no cell, so a block read from the unit
        // in the meantime does not pull the control back under the user's hand.
        if (WriteMixerCell(a))
            StartHold(kMixerHoldTimer, mixerHold);
        return true;
    case 116:
    case 172:
    case 228:
        WriteMixerCell(a);
        return true;
    case 61:
        return WriteRoutingBits(61, {"Talkback Routing SPK", "Talkback Routing Phones 1", "Talkback Routing Phones 2",
                                     "Talkback Routing ADAT 1-2"});
    case 62:
        return WriteCommutation56();
    case 73:
        return WriteCommutation78();
    case 81:
    case 305:
    case 316:
    case 321:
    case 334:
        return WriteSource(a);
    case 87:
        if (WriteAnalogOutputLevel(id, a, value))
            StartHold(kOutputHoldTimer, outputHold);
        return true;
    case 90:
        return WriteReamp(a);
    case 91:
        return WriteGroundLift();
    case 284:
    case 296:
    case 302:
    case 307:
    case 329:
    {
        // When the speakers link word is 0, output 2 is output 1 plus the trim, so a new trim also
        // calls for a new level of output 2. The other levels need no such step.
        const bool queued = WriteLevel(id, a);
        if (code == 329 && queued && Current(328, 0) == 0)
            FollowSpeakerB();
        return true;
    }
    case 301:
        return WriteInputLinks(a);
    case 322:
        return WriteSpdifType(a);
    case 324:
        return SetClockSource();
    case 328:
        return WriteSpeakersLink(value);
    case 330:
        return WriteDimLevel(a);
    case 333:
        return WriteRoutingBits(
            333, {"Listen PFL Routing SPK", "Listen PFL Routing Phones 1", "Listen PFL Routing Phones 2"});
    default:
        return false;
    }
}

// Sends only the fields that differ from the local record, pad before boost. Going from boost to
// pad sends pad 1, then boost 0; going from pad to boost sends pad 0, then boost 1.
bool Baltaro4StateController::WritePadBoost(uint16_t pad, uint16_t boost, int input)
{
    const auto i = static_cast<uint16_t>(input);
    // Both values are taken before the Store calls below. The copy in b therefore still shows the
    // old boost after the local clear, and the write that turns it off in the unit still goes out.
    const uint16_t p = Current(4, i);
    const uint16_t b = Current(6, i);
    // Pad and boost exclude each other: setting one clears the other locally.
    if (p != pad)
    {
        if (pad == 1)
            Store(6, i, 0);
        if (!WriteField(kFieldEntity, 4, input, SmallValue(pad), kBT4WritesTimeoutMs))
        {
            // The boost is left untouched here, so that it is not changed on top of a pad in an
            // unknown state.
            TLOG("internal", CLog::Error, "Could not send MIC PAD.");
            return false;
        }
    }
    if (b != boost)
    {
        if (boost == 1)
            Store(4, i, 0);
        if (!WriteField(kFieldEntity, 6, input, SmallValue(boost), kBT4WritesTimeoutMs))
        {
            TLOG("internal", CLog::Error, "Could not send MIC BOOST.");
            return false;
        }
    }
    return true;
}

// Writes the instrument switch, then posts the input type to match. With the switch on and the
// write accepted, the type is 1.0; otherwise it follows word 50 of the input: 1 gives 2/3, 2 gives
// 1/3 and anything else 0.
bool Baltaro4StateController::WriteInstrument(const FieldAddress& a)
{
    const auto v = static_cast<uint32_t>(ScaledOf(ExpandName("Input CHANNEL_IDX Inst", a.index, a.subIndex, -1).id));
    const bool written = WriteField(kFieldEntity, 7, a.subIndex, SmallValue(v), kBT4WritesTimeoutMs);
    const uint32_t typeId = ExpandName("Input CHANNEL_IDX Type", a.index, a.subIndex, -1).id;
    if (written && v == 1)
    {
        Post(typeId, 1.0f);
    }
    else
    {
        const uint16_t plugged = Current(50, static_cast<uint16_t>(a.index));
        Post(typeId, plugged == 1 ? 2.0f / 3.0f : plugged == 2 ? 1.0f / 3.0f : 0.0f);
    }
    return written;
}

// A commutation other than 0 needs inputs 5 and 6 linked, so a missing link is set first in the
// record, the registry and the unit. Only the commutation write decides the result.
bool Baltaro4StateController::WriteCommutation56()
{
    const auto v = static_cast<uint16_t>(ScaledOf("Input 5/6 Commutation State"));
    const uint16_t links = Current(301, 0);
    if (v != 0 && (links & 1u) == 0)
    {
        // Bit 0 is the 5/6 link and bit 1 the 7/8 link, as in WriteInputLinks. Adding the bit
        // keeps the other pair: 2 becomes 3.
        const auto linked = static_cast<uint16_t>(links | 1u);
        Store(301, 0, linked);
        Post("Input 5/6 Link", 1.0f);
        WriteField(kFieldEntity, 301, 0, SmallValue(linked), kBT4WritesTimeoutMs);
    }
    // Stored before UpdateInput56States runs, because that reads the commutation back from the
    // record.
    Store(62, 0, v);
    const bool written = WriteField(kFieldEntity, 62, 0, SmallValue(v), kBT4WritesTimeoutMs);
    if (written)
        UpdateInput56States();
    return written;
}

// Like the 5/6 pair but without the link step. The Store has to come before UpdateInput78States
// here too.
bool Baltaro4StateController::WriteCommutation78()
{
    const auto v = static_cast<uint16_t>(ScaledOf("Input 7/8 Commutation State"));
    Store(73, 0, v);
    const bool written = WriteField(kFieldEntity, 73, 0, SmallValue(v), kBT4WritesTimeoutMs);
    if (written)
        UpdateInput78States();
    return written;
}

bool Baltaro4StateController::WriteSource(const FieldAddress& a)
{
    const auto v = static_cast<uint16_t>(ScaledOf(ExpandName(SourceName(a.code), a.index, a.subIndex, -1).id));
    // With the word already in the current record, a state block that brings the same bytes back
    // shows no difference and causes no read-back.
    Store(static_cast<uint16_t>(a.code), Cell(a), v);
    return WriteField(kFieldEntity, static_cast<uint16_t>(a.code), a.subIndex, SmallValue(v), kBT4WritesTimeoutMs);
}

// Turns the level in dB into the field's word, stores it and queues it under the parameter's id,
// so quick moves collapse into the newest one.
bool Baltaro4StateController::WriteLevel(uint32_t id, const FieldAddress& a)
{
    const LevelField* field = std::find_if(std::begin(kLevelFields), std::end(kLevelFields),
                                           [&](const LevelField& f) { return f.code == a.code; });
    const double dB = ScaledOf(ExpandName(field->name, a.index, a.subIndex, a.mixer).id);
    const int16_t word = LevelWordOfDb(dB, field->minimum, field->minimumMeansOff);
    Store(field->code, Cell(a), static_cast<uint16_t>(word));
    return PostFieldWrite(id, kFieldEntity, field->code, a.subIndex, Words({word}));
}

// Sends an analog output level and, while the speakers link word is 0, lets output 2 follow it.
bool Baltaro4StateController::WriteAnalogOutputLevel(uint32_t id, const FieldAddress& a, float value)
{
    // A value of 0 is the bottom of the control and goes out as the silent word without any
    // conversion. The -76 dB is kept for SetSpeakerBLevel.
    double dB = -76.0;
    int16_t word = kSilentWord;
    if (value != 0.0f)
    {
        dB = ScaledOf(ExpandName("Analog Output CHANNEL_IDX Level", a.index, a.subIndex, -1).id);
        // dB to linear gain: -20 dB gives 10^-1 = 0.1. At -76 dB or below the gain is 0 rather
        // than the tiny number the formula would give.
        word = GainWord(dB > -76.0 ? std::pow(10.0f, 0.05f * static_cast<float>(dB)) : 0.0f);
    }
    Store(87, Cell(a), static_cast<uint16_t>(word));
    PostFieldWrite(id, kFieldEntity, 87, a.subIndex, Words({word}));
    if (Current(328, 0) == 0)
        SetSpeakerBLevel(dB);
    return true;
}

// For changes of the trim or the link, where output 1 itself did not move: its level is read from
// the registry.
void Baltaro4StateController::FollowSpeakerB()
{
    SetSpeakerBLevel(ScaledOf("Analog Output 1 Level"));
}

void Baltaro4StateController::SetSpeakerBLevel(double dB)
{
    // The sum is held between -76 and 0 dB: -10 with a trim of -12 gives -22, while -70 with -12
    // would be -82 and becomes -76. The clamp returns exactly -76.0 there, so the equality test on
    // the next line holds.
    const double e = std::clamp(dB + ScaledOf("Speakers Trim Level"), -76.0, 0.0);
    const int16_t word = e == -76.0 ? kSilentWord : GainWord(std::pow(10.0f, 0.05f * static_cast<float>(e)));
    Store(87, 1, static_cast<uint16_t>(word));
    const uint32_t id = IdOf("Analog Output 2 Level");
    // The posted level is worked out from the word, so the registry shows what the unit is told,
    // rounded to a tenth, and not the unrounded sum.
    PostScaled(id, static_cast<float>(RoundToTenth(WordDb(word, -76.0, 0.0))));
    PostFieldWrite(id, kFieldEntity, 87, 1, Words({word}));
}

// Level and pan are sent together because each gain word depends on both. Either parameter leads
// here and both words are worked out again from the registry.
bool Baltaro4StateController::WriteMixerCell(const FieldAddress& a)
{
    const USBParameter& panRecord =
        ExpandName("Mixer MIXER_IDX CHANNEL_TYPE CHANNEL_IDX Pan", a.index, a.subIndex, a.mixer);
    // The pan goes in as the registry's normalised number, unlike the level, which is scaled to
    // dB.
    const float pan = panRecord.value.GetNumber();
    const uint32_t levelId =
        ExpandName("Mixer MIXER_IDX CHANNEL_TYPE CHANNEL_IDX Level", a.index, a.subIndex, a.mixer).id;
    const double dB = ScaledOf(levelId);
    const CellWords words = MixerCellWords(dB, pan);
    // Two words per channel, left then right: channel 5 uses cells 10 and 11. The write starts at
    // the left cell and its four bytes cover both.
    const auto cell = static_cast<uint16_t>(2 * a.subIndex);
    const auto code = static_cast<uint16_t>(a.code);
    Store(code, cell, static_cast<uint16_t>(words.left));
    Store(code, static_cast<uint16_t>(cell + 1), static_cast<uint16_t>(words.right));
    // Level and pan of one cell share the level's key: the newest pair is sent.
    PostFieldWrite(levelId, kCellEntity, code, cell, Words({words.left, words.right}));
    TLOG("gui", CLog::Info, "Update channel " << a.subIndex << " dB " << dB << " pan " << pan);
    return true;
}

bool Baltaro4StateController::WriteReamp(const FieldAddress& a)
{
    const auto v =
        static_cast<uint16_t>(ScaledOf(ExpandName("Analog Output Aux CHANNEL_IDX Reamp", a.index, a.subIndex, -1).id));
    bool written = WriteField(kFieldEntity, 90, a.subIndex, SmallValue(v), kBT4WritesTimeoutMs);
    if (written && v == 1)
    {
        // Reamping starts its aux output at -30 dB.
        const int16_t word = LevelWordOfDb(-30.0, -61.0, true);
        // The level is stored and sent only after the reamp switch was accepted; the result is
        // then that of this second write.
        Store(307, Cell(a), static_cast<uint16_t>(word));
        written = WriteField(kFieldEntity, 307, a.subIndex, Words({word}), kBT4WritesTimeoutMs);
    }
    return written;
}

// One preference is written to two sub-indices in turn. Each is stored only once the unit has
// taken it, so after a failure the record still tells which of them changed.
bool Baltaro4StateController::WriteGroundLift()
{
    const uint16_t v = GetParamByName("Output Ground Lift Pref").value.GetNumber() > 0.0f ? 1 : 0;
    bool written = WriteField(kFieldEntity, 91, 0, SmallValue(v), kBT4WritesTimeoutMs);
    if (written)
    {
        Store(91, 0, v);
        written = WriteField(kFieldEntity, 91, 1, SmallValue(v), kBT4WritesTimeoutMs);
        if (written)
            Store(91, 1, v);
    }
    return written;
}

bool Baltaro4StateController::WriteInputLinks(const FieldAddress& a)
{
    // The whole word is rebuilt from both links, so changing one keeps the other: only 7/8 linked
    // gives 2, both give 3.
    const auto v = static_cast<uint16_t>(LowestBit(GetParamByName("Input 7/8 Link").value.GetNumber()) * 2 +
                                         LowestBit(GetParamByName("Input 5/6 Link").value.GetNumber()));
    Store(301, 0, v);
    return WriteField(kFieldEntity, 301, a.subIndex, SmallValue(v), kBT4WritesTimeoutMs);
}

// Folds two parameters into one word: 0 or 1 for the coax format, 2 for optical. S/PDIF is posted
// as disabled only for coax with the first format.
bool Baltaro4StateController::WriteSpdifType(const FieldAddress& a)
{
    // Two items each: anything from the middle up counts as the second.
    const bool optical = GetParamByName("SPDIF Type").value.GetNumber() >= 0.5f;
    const bool coax = GetParamByName("Digital Coax Format").value.GetNumber() >= 0.5f;
    uint16_t v = 0;
    if (optical)
    {
        Post("Digital Coax Format", 1.0f);
        v = 2;
        SetSpdifEnabled(true);
    }
    else
    {
        v = coax ? 1 : 0;
        SetSpdifEnabled(coax);
    }
    // UpdateAdatAvailability reads this word from the record, so it has to be stored before that
    // call.
    Store(322, 0, v);
    const bool written = WriteField(kFieldEntity, 322, a.subIndex, SmallValue(v), kBT4WritesTimeoutMs);
    UpdateAdatAvailability(); // ADAT shares the optical port with S/PDIF
    return written;
}

bool Baltaro4StateController::WriteSpeakersLink(float value)
{
    // The fraction is cut off: 1.0 gives 1, and a value from 0 up to just below 1 gives 0.
    const auto v = static_cast<uint16_t>(value);
    Store(328, 0, v);
    const bool written = WriteField(kFieldEntity, 328, 0, SmallValue(v), kBT4WritesTimeoutMs);
    if (written)
        FollowSpeakerB();
    return written;
}

bool Baltaro4StateController::WriteDimLevel(const FieldAddress& a)
{
    // The parameter holds a position in kDimLevels, not a level. at() throws for a position past
    // the end of the table.
    const auto i = static_cast<size_t>(ScaledOf("Speakers Dim Level"));
    const double dB = kDimLevels.at(i);
    const int16_t word = GainWord(std::pow(10.0f, 0.05f * static_cast<float>(dB)));
    Store(330, 0, static_cast<uint16_t>(word));
    return WriteField(kFieldEntity, 330, a.subIndex, Words({word}), kBT4WritesTimeoutMs);
}

// The order of the names is the order of the bits: with the first and third on, the value is 1 + 4
// = 5. Only the low byte is sent, which leaves room for eight names.
bool Baltaro4StateController::WriteRoutingBits(uint16_t code, const std::vector<const char*>& names)
{
    uint32_t bits = 0;
    for (size_t bit = 0; bit < names.size(); ++bit)
        bits |= LowestBit(GetParamByName(names[bit]).value.GetNumber()) << bit;
    return WriteField(kFieldEntity, code, 0, {static_cast<uint8_t>(bits), 0}, kBT4WritesTimeoutMs);
}

bool Baltaro4StateController::SetClockSource()
{
    // Held until the end, through the waits too. OnCurrentClockChanged only tries this lock, so
    // polled clock values are dropped while the unit is between two sources.
    std::lock_guard<std::mutex> lock(clockMutex);
    auto clock = static_cast<uint8_t>(ScaledOf("Clock Source"));
    Post("BASE_Show_Loading_Screen", 1.0f);
    bool selected = false;
    if (const DevicePtr device = LockDevice())
    {
        selected = device->SetCurrentClockSource(clock, kRateTimeoutMs);
        TLOG("parameters", CLog::Error, "SetClock " << static_cast<int>(clock));
    }
    if (!selected)
    {
        // The unit then works on that source itself; the clock word is read back.
        std::this_thread::sleep_for(std::chrono::milliseconds(500));
        // Read again after the pause, since the user may have chosen another source in the
        // meantime.
        clock = static_cast<uint8_t>(ScaledOf("Clock Source"));
        Post("Reset Clock Locked", 0.0f);
        // Word 103 holds the clock number plus one: clock 2 is written as 3. UpdateClockLocked and
        // UpdateClockParam count the same way.
        WriteField(kFieldEntity, 103, 0, SmallValue(clock + 1u), kBT4WritesTimeoutMs);
    }
    std::future<void> settle = std::async(std::launch::async, [this, id = IdOf("Clock Source")] {
        std::this_thread::sleep_for(std::chrono::milliseconds(400));
        UpdateClockParam(id);
    });
    Post("BASE_Show_Loading_Screen", 0.0f);
    // The task uses this controller, so the method does not return before it has ended.
    settle.wait();
    return selected;
}

void Baltaro4StateController::SetSampleRate(const USBParameter& record, float value)
{
    const float rate = record.ToScaled(value);
    const int group = RateGroup(rate);
    // Rejected before the loading screen goes up; otherwise this return would leave it showing.
    if (group == 0)
    {
        TLOG("param", CLog::Error, "Couldn't find the StreamFormat for SampleRate: " << rate);
        return;
    }
    Post("BASE_Show_Loading_Screen", 1.0f);
    const float before = sampleRate;
    bool result = false;
    if (const DevicePtr device = LockDevice())
    {
        // A lower rate goes before the stream format, a higher one after it: the unit never
        // runs a rate its format cannot carry.
        if (rate < before)
            result = device->SetSampleRate(static_cast<uint32_t>(rate), kRateTimeoutMs);
        uint32_t format = 0;
        const DeviceStatus status = device->CallInterface(
            [&](const BTDevice::InterfacePtr& audio) { return audio->GetCurrentStreamFormat(0, 0, 0, format); });
        // Rates of one group share a format: 44100 to 48000 skips this step, 48000 to 96000 does
        // not. The second SetStreamFormat call is made only if the first succeeded.
        if (status == DeviceStatus::Success && format != static_cast<uint32_t>(group))
        {
            result = device->SetStreamFormat(0, static_cast<uint32_t>(group));
            if (result)
                result = device->SetStreamFormat(1, static_cast<uint32_t>(group));
        }
        if (rate > before)
            result = device->SetSampleRate(static_cast<uint32_t>(rate), kRateTimeoutMs);
    }
    Post("BASE_Show_Loading_Screen", 0.0f);
    if (!result)
    {
        // The registry already shows the rate asked for, so the former one is posted back.
        Post(record.id, record.ToNormalized(before));
        TLOG("param", CLog::Error, "Couldn't set sample rate: " << rate);
        return;
    }
    // Set before the ADAT update, which depends on the rate.
    sampleRate = ScaledOf(record.id);
    UpdateAdatAvailability();
}

// Posts what the controls of an input pair may show; nothing here is sent to the unit. Without
// commutation the gain states follow the two words: 1 and 0 show the pad and switch the link off,
// 1 and 1 allow a link, 0 and 0 turn everything off.
void Baltaro4StateController::UpdatePairStates(uint16_t commutation, uint16_t first, uint16_t second, int firstInput,
                                               const std::string& pair, bool bothOffWhenCommuted)
{
    const std::string gainFirst = "Input " + std::to_string(firstInput) + " Gain State";
    const std::string gainSecond = "Input " + std::to_string(firstInput + 1) + " Gain State";
    const std::string padVisibility = "Input " + pair + " PAD Visibility";
    const std::string linkState = "Input " + pair + " Link State";
    const std::string link = "Input " + pair + " Link";
    if (commutation == 0)
    {
        Post(gainFirst, first);
        Post(gainSecond, second);
        if (first == 0 && second == 0)
        {
            Post(padVisibility, 0.0f);
            Post(linkState, 0.0f);
            Post(link, 0.0f);
            return;
        }
        Post(padVisibility, 1.0f);
        if (first == 1 && second == 1)
        {
            Post(linkState, 1.0f);
        }
        else
        {
            Post(linkState, 0.0f);
            Post(link, 0.0f);
        }
        return;
    }
    if (bothOffWhenCommuted)
    {
        // In this mode only commutation 1 is acted on; other values leave the posted states as
        // they were.
        if (commutation != 1)
            return;
        Post(gainFirst, 0.0f);
        Post(gainSecond, 0.0f);
        Post(padVisibility, 0.0f);
        Post(linkState, 0.0f);
        return;
    }
    if (commutation != 1 && commutation != 2)
        return;
    Post(gainFirst, 1.0f);
    Post(gainSecond, 1.0f);
    Post(padVisibility, 0.0f);
    Post(linkState, 1.0f);
}

void Baltaro4StateController::UpdateInput56States()
{
    // Word 74 has a cell per input: 0 and 1 belong to inputs 5 and 6, 2 and 3 to inputs 7 and 8.
    UpdatePairStates(Current(62, 0), Current(74, 0), Current(74, 1), 5, "5/6", false);
}

void Baltaro4StateController::UpdateInput78States()
{
    UpdatePairStates(Current(73, 0), Current(74, 2), Current(74, 3), 7, "7/8", true);
}

} // namespace Tarvel::Baltaro::BT4
