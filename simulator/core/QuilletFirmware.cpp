/*
 * Simulates the small interfaces as one vector of 16-bit words, described per model by a table of
 * named parameters. A host's field request reaches that vector through Resolve, which turns a
 * parameter and sub-index into a word and, for switches, a bit. SetWord and PressButton change the
 * same words from the unit's side. The meters are computed on demand from these words and the
 * generated signals, so a changed level or mute shows in the next meter read unless that meter is
 * pinned. The initialisation command takes its own path: RequestOut latches it and TakeInitCommand
 * hands it over once.
 */
#include "QuilletFirmware.h"

#include "tusbaudio_sim.h"

#include <algorithm>
#include <cstring>
#include <stdexcept>
#include <utility>

namespace qcsim
{

namespace
{

// Spans are derived from the next parameter's first word.
std::vector<ParamDef> Spans(std::vector<ParamDef> params, uint16_t wordCount)
{
    // The table must be in ascending order of first word, or the subtraction wraps. In the small
    // models INPUT_VU starts at 2 and its successor at 4, so it spans 2 words; the last entry runs
    // to the end of the record, 23 - 22 = 1.
    for (size_t i = 0; i < params.size(); ++i)
    {
        const uint32_t next = i + 1 < params.size() ? params[i + 1].id : wordCount;
        params[i].words = static_cast<uint8_t>(next - params[i].id);
    }
    return params;
}

ModelDef MakeQl4()
{
    // The third value, the span, is left at 0 here and filled in by Spans. Inserting or moving an
    // entry therefore changes the span of the one before it, and the fixed word numbers in
    // DefaultState and Ql4Meters have to follow.
    std::vector<ParamDef> p = {
        {"INPUT_INST", 0, 0, true},
        {"INPUT_TYPE", 1, 0, false},
        {"INPUT_VU", 2, 0, false},
        {"INPUT_48V", 3, 0, false},
        {"OUTPUT_DIRECTMONO", 4, 0, false},
        {"LOOPBACK", 5, 0, false},
        {"INPUT_3_4_LINK", 6, 0, false},
        {"ABUTTON", 7, 0, false},
        {"LEDINTENSITY", 8, 0, false},
        {"MAINMIXCHANLEVELLEFT", 9, 0, false},
        {"MAINMIXCHANLEVELRIGHT", 19, 0, false},
        {"CUE1MIXCHANLEVELLEFT", 29, 0, false},
        {"CUE1MIXCHANLEVELRIGHT", 39, 0, false},
        {"CUE2MIXCHANLEVELLEFT", 49, 0, false},
        {"CUE2MIXCHANLEVELRIGHT", 59, 0, false},
        {"MAINMIXBUSLEVEL", 69, 0, false},
        {"CUE1MIXBUSLEVEL", 70, 0, false},
        {"CUE2MIXBUSLEVEL", 71, 0, false},
        {"DIGITALTRIM", 72, 0, false},
        {"MAINMIXCHANMUTE", 76, 0, true},
        {"CUE1MIXCHANMUTE", 77, 0, true},
        {"CUE2MIXCHANMUTE", 78, 0, true},
        {"MAINMIXCHANSOLO", 79, 0, true},
        {"CUE1MIXCHANSOLO", 80, 0, true},
        {"CUE2MIXCHANSOLO", 81, 0, true},
        {"MAINMIXCHANSHOW", 82, 0, true},
        {"CUE1MIXCHANSHOW", 83, 0, true},
        {"CUE2MIXCHANSHOW", 84, 0, true},
        {"MAINMIXCHANSTEREOSHOW", 85, 0, true},
        {"CUE1MIXCHANSTEREOSHOW", 86, 0, true},
        {"CUE2MIXCHANSTEREOSHOW", 87, 0, true},
        {"AUDIOROUTINGMAINOUTPUT", 88, 0, false},
        {"AUDIOROUTINGALTOUTPUT", 89, 0, false},
        {"AUDIOROUTINGLOOPBACKOUTPUT", 90, 0, false},
        {"RFU1", 91, 0, false},
        {"RFU2", 92, 0, false},
        {"RFU3", 93, 0, false},
        {"STATECONFIG", 94, 0, false},
    };
    // Word 7, the ABUTTON parameter, is the one PressButton counts up; the 1 before it is the
    // initialisation command value.
    return ModelDef{Model::QL4, "QL4", 0xAF70, 95, 16, Spans(std::move(p), 95), 1, 7, "Quillet 4"};
}

// One layout serves both QL1 and QL2; the second input's words exist on the QL1 too, but
// LoopbackMeters feeds no signal into that channel.
std::vector<ParamDef> SmallParams()
{
    return {
        {"INPUT_INST", 0, 0, true},
        {"INPUT_TYPE", 1, 0, false},
        {"INPUT_VU", 2, 0, false},
        {"INPUT_48V", 4, 0, false},
        {"OUTPUT_DIRECTMONO", 5, 0, false},
        {"LOOPBACKMIX_CHANLEVELLEFT", 6, 0, false},
        {"LOOPBACKMIX_CHANLEVELRIGHT", 12, 0, false},
        {"LOOPBACKMIX_INPUTMUTE", 18, 0, true},
        {"LOOPBACK", 19, 0, false},
        {"LOOPBACKMIX_TO_USBIN1_2", 20, 0, false},
        {"LOOPBACKMIX_TO_SPEAKERS_PHONES", 21, 0, false},
        {"LOOPBACKMIX_OUTPUTLEVEL", 22, 0, false},
    };
}

// LevelWordToGain turns this word into a gain of exactly 0 instead of reading it as -128 dB.
constexpr uint16_t kSilence = 0x8000;
// 0 dB at the centre: each side 3.01 dB down, the word the console writes for that setting
// (and for a stereo pair at 0 dB), so a fresh unit reads back as 0 dB.
constexpr uint16_t kCentre0Db = 0xFCFE;

// A unit fresh from the factory: switches off, levels and trims at 0 dB, the inputs (and on
// the small models the first USB playback pair) in the mix that reaches the main outputs,
// every other mix channel silent.
std::vector<uint16_t> DefaultState(const ModelDef& def)
{
    // Zero means off for a switch but 0 dB for a level word, so bus levels and trims need no
    // further setting.
    std::vector<uint16_t> s(def.stateWords, 0);
    if (def.model == Model::QL4)
    {
        // Words 9 to 68 are six runs of ten: left and right for each of the three mixes. The bus
        // levels begin at 69 and must stay out of this fill.
        std::fill(s.begin() + 9, s.begin() + 69, kSilence); // every mix channel silent...
        for (int n = 0; n < 4; ++n)
        { // ...but inputs 1-4 centred in the main mix
            s[9 + n] = kCentre0Db;
            s[19 + n] = kCentre0Db;
        }
        s[8] = 2;       // LED intensity: medium
        s[82] = 0x00FF; // the eight channels of each mix shown
        s[83] = 0x00FF;
        s[84] = 0x00FF;
        s[88] = 1; // outputs 1-2 from the main mix
        s[89] = 3; // outputs 3-4 from cue 1
        s[90] = 4; // loopback from USB 5-6
        s[94] = 1; // state layout version
    }
    else
    {
        for (int c = 0; c < 6; ++c)
        {
            s[6 + c] = kSilence;
            s[12 + c] = kSilence;
        }
        s[6] = s[12] = kCentre0Db; // input 1 centred
        if (def.model == Model::QL2)
            s[7] = s[13] = kCentre0Db;
        s[6 + 2] = kCentre0Db;  // USB playback 1-2 at 0 dB: left to left...
        s[12 + 3] = kCentre0Db; // ...right to right
        s[20] = 1;              // loopback mix to USB inputs 1-2
    }
    return s;
}

void QuilletFirmwarePutLe(std::vector<uint8_t>& out, uint32_t value, int bytes)
{
    // Bytes above the requested count are dropped, so a one-byte read of the word 0x1234 answers
    // 0x34.
    for (int i = 0; i < bytes; ++i)
        out.push_back(static_cast<uint8_t>(value >> (8 * i)));
}

} // namespace

const ParamDef* ModelDef::FindParam(uint8_t id) const
{
    // Matches the first word of a parameter and not words inside its span: on the QL4, 9 finds
    // MAINMIXCHANLEVELLEFT while 10 finds nothing and has to be addressed as 9 with sub-index 1.
    for (const auto& p : params)
        if (p.id == id)
            return &p;
    return nullptr;
}

const ParamDef* ModelDef::FindParam(std::string_view paramName) const
{
    for (const auto& p : params)
        if (paramName == p.name)
            return &p;
    return nullptr;
}

bool IsQuillet(Model model)
{
    return model == Model::QL4 || model == Model::QL1 || model == Model::QL2;
}

const ModelDef& GetModelDef(Model model)
{
    // The tables are built on the first call and live until the program ends, which lets
    // QuilletFirmware keep a reference to one instead of a copy.
    static const ModelDef ql4 = MakeQl4();
    static const ModelDef ql1{Model::QL1, "QL1", 0xAF80, 23, 4, Spans(SmallParams(), 23), 2, -1, "Quillet 1"};
    static const ModelDef ql2{Model::QL2, "QL2", 0xAF90, 23, 4, Spans(SmallParams(), 23), 2, -1, "Quillet 2"};
    switch (model)
    {
    case Model::QL1:
        return ql1;
    case Model::QL2:
        return ql2;
    case Model::QL4:
        return ql4;
    default:
        break;
    }
    throw std::logic_error("not a Quillet model");
}

// DefaultState reads m_def, so m_def has to stay declared before m_state: members are initialised
// in the order of their declaration, whatever the order of this list.
QuilletFirmware::QuilletFirmware(Model model, const std::map<uint32_t, uint16_t>& stateOverrides, uint32_t meterSeed,
                                 bool bootMode)
    : m_def(GetModelDef(model))
    , m_bootMode(bootMode)
    , m_state(DefaultState(m_def))
    , m_generator(meterSeed)
{
    // Overrides go on top of the factory state; SetWord refuses a word outside the record, and
    // such an entry has no effect.
    for (const auto& [word, value] : stateOverrides)
        SetWord(word, value);
}

std::optional<QuilletFirmware::Field> QuilletFirmware::Resolve(uint16_t wValue) const
{
    // The high byte picks the parameter and the low byte the sub-index. On the QL4, 0x4C03 is
    // parameter 76, a bit set, and gives word 76, bit 3; 0x0904 is parameter 9 and gives word 13
    // as a whole.
    const auto* p = m_def.FindParam(static_cast<uint8_t>(wValue >> 8));
    if (!p)
        return std::nullopt;
    const uint32_t sub = wValue & 0xFF;
    if (p->bitset)
    {
        if (sub >= 16u * p->words)
            return std::nullopt;
        return Field{p->id + sub / 16, static_cast<int>(sub % 16)};
    }
    if (sub >= p->words)
        return std::nullopt;
    return Field{p->id + sub, -1};
}

uint32_t QuilletFirmware::RequestIn(uint8_t request, uint16_t wValue, uint32_t length, double seconds,
                                    std::vector<uint8_t>& reply)
{
    // Cleared before any check, so a stalled request leaves the caller an empty reply and no bytes
    // of an earlier one.
    reply.clear();
    switch (request)
    {
    case kReqStateRead:
        if (wValue != 0)
            return TSTATUS_REQUEST_STALLED;
        for (uint16_t w : m_state)
            QuilletFirmwarePutLe(reply, w, 2);
        break;
    case kReqMeterRead:
        if (wValue != 0 || m_bootMode)
            return TSTATUS_REQUEST_STALLED;
        for (int32_t m : Meters(seconds))
            QuilletFirmwarePutLe(reply, static_cast<uint32_t>(m), 4);
        break;
    case kReqFieldRead:
    {
        if (length == 0 || length > 2)
            return TSTATUS_REQUEST_STALLED;
        // Handled before Resolve, which would stall it: in these tables 13 lies inside a level
        // parameter's span and starts none. The reply is the last byte written, 0 before the first
        // write.
        if ((wValue >> 8) == kInitCommandParam)
        {
            if (wValue & 0xFF)
                return TSTATUS_REQUEST_STALLED;
            QuilletFirmwarePutLe(reply, m_lastInitValue, static_cast<int>(length));
            break;
        }
        const auto f = Resolve(wValue);
        if (!f)
            return TSTATUS_REQUEST_STALLED;
        const uint16_t word = m_state[f->word];
        QuilletFirmwarePutLe(reply, f->bit < 0 ? word : (word >> f->bit) & 1u, static_cast<int>(length));
        break;
    }
    case kReqMem:
        if (wValue != kTextControlWord)
            return TSTATUS_REQUEST_STALLED;
        reply.assign(m_text.begin(), m_text.end());
        break;
    default:
        return TSTATUS_REQUEST_STALLED;
    }
    // A device never sends more than the host asked for.
    if (reply.size() > length)
        reply.resize(length);
    return TSTATUS_SUCCESS;
}

uint32_t QuilletFirmware::RequestOut(uint8_t request, uint16_t wValue, const uint8_t* data, uint32_t length)
{
    if (request == kReqMem)
    {
        // A write has to carry the full 16 bytes, while a read may ask for fewer and gets the
        // beginning of the text.
        if (wValue != kTextControlWord || length != m_text.size())
            return TSTATUS_REQUEST_STALLED;
        std::memcpy(m_text.data(), data, m_text.size());
        return TSTATUS_SUCCESS;
    }
    if (request != kReqFieldWrite || length == 0 || length > 2)
        return TSTATUS_REQUEST_STALLED;
    const uint16_t value = length == 1 ? data[0] : static_cast<uint16_t>(data[0] | (data[1] << 8));
    if ((wValue >> 8) == kInitCommandParam)
    {
        if (wValue & 0xFF)
            return TSTATUS_REQUEST_STALLED;
        // Just the low byte counts, so a two-byte 0x0101 also matches the QL4's command value 1.
        m_lastInitValue = static_cast<uint8_t>(value);
        // The flag is set but not cleared here: a later write of another value does not cancel a
        // command that TakeInitCommand has yet to collect.
        if (m_lastInitValue == m_def.initCommandValue)
            m_initCommand = true;
        return TSTATUS_SUCCESS;
    }
    const auto f = Resolve(wValue);
    if (!f)
        return TSTATUS_REQUEST_STALLED;
    uint16_t& word = m_state[f->word];
    if (f->bit < 0)
        word = value;
    else if (value != 0)
        word = static_cast<uint16_t>(word | (1u << f->bit));
    else
        word = static_cast<uint16_t>(word & ~(1u << f->bit));
    return TSTATUS_SUCCESS;
}

bool QuilletFirmware::TakeInitCommand()
{
    return std::exchange(m_initCommand, false);
}

bool QuilletFirmware::SetWord(uint32_t word, uint16_t value)
{
    if (word >= m_state.size())
        return false;
    m_state[word] = value;
    return true;
}

void QuilletFirmware::PressButton()
{
    // The word is a press counter that wraps from 65535 to 0; models with a button word of -1
    // ignore the call.
    if (m_def.buttonWord >= 0)
        ++m_state[static_cast<size_t>(m_def.buttonWord)];
}

void QuilletFirmware::ReleaseMeter(int32_t index)
{
    // A negative index releases all pins at once; an index without a pin changes nothing.
    if (index < 0)
        m_pinned.clear();
    else
        m_pinned.erase(static_cast<uint32_t>(index));
}

std::vector<int32_t> QuilletFirmware::Meters(double seconds) const
{
    auto meters = m_def.model == Model::QL4 ? Ql4Meters(seconds) : LoopbackMeters(seconds);
    // Pins replace the finished values, so pinning a source meter leaves the mix meters on the
    // generated signal. A pin beyond the model's meter count is kept but not shown.
    for (const auto& [index, raw] : m_pinned)
        if (index < meters.size())
            meters[index] = raw;
    return meters;
}

// Meters 0-9: the mixer's ten sources; 10-15: left and right of the main, cue 1 and cue 2
// mixes, computed from the state record as the hardware mixer would.
std::vector<int32_t> QuilletFirmware::Ql4Meters(double seconds) const
{
    std::array<double, 10> in{};
    for (uint32_t c = 0; c < in.size(); ++c)
        in[c] = m_generator.Amplitude(c, seconds);

    std::vector<int32_t> meters(16, 0);
    for (size_t c = 0; c < in.size(); ++c)
        meters[c] = AmplitudeToMeterWord(in[c]);

    struct Mix
    {
        uint32_t left, right, bus, mute, solo, channels;
    };
    // The numbers are the first words of the mix's parameters, then its channel count. Main and
    // cue 1 sum eight channels and cue 2 all ten.
    const Mix mixes[3] = {{9, 19, 69, 76, 79, 8}, {29, 39, 70, 77, 80, 8}, {49, 59, 71, 78, 81, 10}};
    for (int m = 0; m < 3; ++m)
    {
        const Mix& mix = mixes[m];
        const uint16_t mutes = m_state[mix.mute];
        // Solo bits above the mix's channels must be dropped. With 0x0200 in an eight-channel mix
        // the mask 0x00FF leaves 0; unmasked, the value would count as an active solo that no
        // channel matches, and the mix would fall silent.
        const uint16_t solos = m_state[mix.solo] & ((1u << mix.channels) - 1);
        double l = 0, r = 0;
        for (uint32_t n = 0; n < mix.channels; ++n)
        {
            // Mute is tested first, so a channel that is both muted and soloed stays silent.
            if ((mutes >> n) & 1u)
                continue;
            if (solos && !((solos >> n) & 1u))
                continue;
            l += in[n] * LevelWordToGain(m_state[mix.left + n]);
            r += in[n] * LevelWordToGain(m_state[mix.right + n]);
        }
        const double bus = LevelWordToGain(m_state[mix.bus]);
        // The sum can pass full scale, so it is held at 1.0. Mix 0 fills meters 10 and 11, mix 2
        // fills 14 and 15.
        meters[10 + 2 * m] = AmplitudeToMeterWord(std::min(1.0, l * bus));
        meters[11 + 2 * m] = AmplitudeToMeterWord(std::min(1.0, r * bus));
    }
    return meters;
}

// QL1 and QL2: meters 0 and 1 are the inputs (QL1 has one), 2 and 3 the loopback mix, fed by
// the inputs (channels 0, 1) and two USB playback pairs (channels 2-5).
std::vector<int32_t> QuilletFirmware::LoopbackMeters(double seconds) const
{
    const int inputs = m_def.model == Model::QL2 ? 2 : 1;
    std::array<double, 6> src{};
    // On the QL1 channel 1 has no input behind it and is held at 0, so raising its level words
    // adds nothing to the mix.
    for (uint32_t c = 0; c < src.size(); ++c)
        src[c] = (c < 2 && static_cast<int>(c) >= inputs) ? 0.0 : m_generator.Amplitude(c, seconds);

    std::vector<int32_t> meters(4, 0);
    meters[0] = AmplitudeToMeterWord(src[0]);
    if (inputs > 1)
        meters[1] = AmplitudeToMeterWord(src[1]);
    double l = 0, r = 0;
    const uint16_t mutes = m_state[18];
    for (uint32_t c = 0; c < src.size(); ++c)
    {
        if ((mutes >> c) & 1u)
            continue;
        // Left levels are words 6 to 11 and right levels 12 to 17, one per source; word 18 holds
        // the mutes and word 22 the output level.
        l += src[c] * LevelWordToGain(m_state[6 + c]);
        r += src[c] * LevelWordToGain(m_state[12 + c]);
    }
    const double out = LevelWordToGain(m_state[22]);
    meters[2] = AmplitudeToMeterWord(std::min(1.0, l * out));
    meters[3] = AmplitudeToMeterWord(std::min(1.0, r * out));
    return meters;
}

} // namespace qcsim
