#include "Controller/State/Quillet4StateController.h"

#include <algorithm>
#include <atomic>
#include <chrono>
#include <cmath>
#include <cstdlib>
#include <iterator>
#include <system_error>

#include "CLog.h"
#include "Controller/State/IStateControllerHost.h"

namespace Tarvel::Quillet::QL4
{

using namespace Ql4Fw;

namespace
{

// QC_METER_FADE_STEP_MS stretches the steps for the program tests, which look at the window
// while the meters fall.
int64_t FadeStepAtStart()
{
    const char* stretched = std::getenv("QC_METER_FADE_STEP_MS");
    if (stretched != nullptr)
    {
        char* end = nullptr;
        const long long ms = std::strtoll(stretched, &end, 10);
        if (end != stretched && *end == '\0' && ms > 0 && ms <= 60000)
            return ms * 1000;
    }
    return Quillet4StateController::kFadeStep.count();
}

std::atomic<int64_t> g_fadeStepUs{FadeStepAtStart()};

// The fade waits in slices no longer than this, so that a drop of its reports ends it soon.
constexpr std::chrono::microseconds kFadeSlice{10000};

uint16_t Quillet4StateControllerTruncatedWord(float value)
{
    if (!(std::fabs(value) < 2147483648.0f))
        return 0;
    return static_cast<uint16_t>(static_cast<int32_t>(value));
}

const std::string kInstrument = "Instrument";
const std::string kInputIcon = "InputIcon";
const std::string k48V = "48V";

// Icon of an input: instrument first, then phantom power, else none.
float IconNumber(bool instrument, bool phantom)
{
    return instrument ? 1.0f : (phantom ? 2.0f : 0.0f);
}

} // namespace

Quillet4StateController::Quillet4StateController(Baltaro::IStateControllerHost* controller, DeviceRef device,
                                                 Baltaro::ParameterSet* registry, bool boot0)
    : Base(controller, std::move(device), registry, boot0)
{
    auto p = [this](const std::string& name) -> Record& { return GetParamByName(name); };

    AddInstrumentHandler(0);
    AddInstrumentHandler(1);
    AddOnOffHandler(p("Input_INST_2"), INPUT_INST, 2);
    AddOnOffHandler(p("Input_INST_3"), INPUT_INST, 3);
    AddOnOffHandler(p("Input_3_4_Link"), INPUT_3_4_LINK, 0);
    AddPhantomHandler();

    struct Switch
    {
        const char* prefix;
        ql4_state_param_e index;
    };
    static constexpr Switch kSwitches[] = {
        {"MainMixChanMute_", MAINMIXCHANMUTE}, {"Cue1MixChanMute_", CUE1MIXCHANMUTE},
        {"Cue2MixChanMute_", CUE2MIXCHANMUTE}, {"MainMixChanSolo_", MAINMIXCHANSOLO},
        {"Cue1MixChanSolo_", CUE1MIXCHANSOLO}, {"Cue2MixChanSolo_", CUE2MIXCHANSOLO},
        {"MainMixChanShow_", MAINMIXCHANSHOW}, {"Cue1MixChanShow_", CUE1MIXCHANSHOW},
        {"Cue2MixChanShow_", CUE2MIXCHANSHOW},
    };
    static constexpr Switch kStereoShows[] = {
        {"MainMixChanStereoShow_", MAINMIXCHANSTEREOSHOW},
        {"Cue1MixChanStereoShow_", CUE1MIXCHANSTEREOSHOW},
        {"Cue2MixChanStereoShow_", CUE2MIXCHANSTEREOSHOW},
    };
    for (int32_t n = 0; n < 8; ++n)
    {
        const std::string suffix = std::to_string(n);
        for (const Switch& s : kSwitches)
            AddOnOffHandler(p(s.prefix + suffix), s.index, n);
        if (n < 4)
        {
            for (const Switch& s : kStereoShows)
                AddOnOffHandler(p(s.prefix + suffix), s.index, n);
        }
    }
    for (int32_t n = 8; n < 10; ++n)
    {
        AddOnOffHandler(p("Cue2MixChanMute_" + std::to_string(n)), CUE2MIXCHANMUTE, n);
        AddOnOffHandler(p("Cue2MixChanSolo_" + std::to_string(n)), CUE2MIXCHANSOLO, n);
    }

    AddLevelHandler(p("DigitalTrim_0"), DIGITALTRIM, 2, false);
    AddLevelHandler(p("DigitalTrim_1"), DIGITALTRIM, 3, false);
    AddLevelHandler(p("MainMixBusLevel"), MAINMIXBUSLEVEL, 0, true);
    AddLevelHandler(p("Cue1MixBusLevel"), CUE1MIXBUSLEVEL, 0, true);
    AddLevelHandler(p("Cue2MixBusLevel"), CUE2MIXBUSLEVEL, 0, true);

    AddSelectorHandler(p("AudioRoutingLoopbackOutput"), AUDIOROUTINGLOOPBACKOUTPUT);
    AddDirectOutputHandler(p("DirectOutputUsb12"), AUDIOROUTINGMAINOUTPUT, 0, 1);
    AddDirectOutputHandler(p("DirectOutputUsb34"), AUDIOROUTINGALTOUTPUT, 2, 3);

    struct Mix
    {
        int32_t number;
        const char* name;
        ql4_state_param_e left;
        ql4_state_param_e right;
    };
    static constexpr Mix kMixes[] = {
        {1, "MainMix", MAINMIXCHANLEVELLEFT, MAINMIXCHANLEVELRIGHT},
        {2, "Cue1Mix", CUE1MIXCHANLEVELLEFT, CUE1MIXCHANLEVELRIGHT},
        {3, "Cue2Mix", CUE2MIXCHANLEVELLEFT, CUE2MIXCHANLEVELRIGHT},
    };
    auto addChannel = [&](const Mix& mix, int32_t n) {
        const std::string channel = "Mixer " + std::to_string(mix.number) + " Channel " + std::to_string(n);
        AddLevelPanHandler(p(channel + " Level"), p(channel + " Pan"), mix.left, mix.right, n,
                           p(std::string(mix.name) + "ChanLevelLeft_" + std::to_string(n)),
                           p(std::string(mix.name) + "ChanLevelRight_" + std::to_string(n)));
    };
    for (int32_t n = 0; n < 8; ++n)
    {
        for (const Mix& mix : kMixes)
            addChannel(mix, n);
    }
    addChannel(kMixes[2], 8);
    addChannel(kMixes[2], 9);

    AddSelectorHandler(p("LedIntensity"), LEDINTENSITY);

    // A map without "IsInit" is refused here already, not at the first ReadAll.
    p("IsInit");
    Start();
}

Quillet4StateController::~Quillet4StateController()
{
    StopRestFade();
    // Let the meter widgets fall back to silence rather than freeze at the last reading. The
    // polling thread sends the fade once its tasks have stopped, and the destroying thread
    // waits for its end. Meters that are being replaced (a switch, a successor) get none, and
    // a drop of the reports during the fade ends it.
    if (ReportsDropped())
    {
        StopScheduler();
        return;
    }
    StopScheduler([this] {
        const MeterBlock zeros{};
        const std::chrono::microseconds step(g_fadeStepUs.load());
        for (int i = 0; i < kFadeSteps && !ReportsDropped(); ++i)
        {
            ProcessMeters(zeros);
            for (std::chrono::microseconds slept{0}; slept < step && !ReportsDropped(); slept += kFadeSlice)
                SchedulerSleep(std::min(kFadeSlice, step - slept));
        }
    });
}

void Quillet4StateController::SetFadeStepForTesting(std::chrono::microseconds step)
{
    g_fadeStepUs.store(step.count());
}

void Quillet4StateController::RegisterPollingTasks(const DevicePtr& device)
{
    // The boot-mode flag does not drop this model's meter task.
    RegisterTasks(device, PollingPlan{40, true, false}, [this] { ReadMeters(); });
}

void Quillet4StateController::AddInstrumentHandler(int32_t input)
{
    const std::string n = std::to_string(input);
    Record& instrument = GetParamByName("Input_INST_" + n);
    Record& icon = GetParamByName("Input_ICON_" + n);
    Handler handler(
        [this, input](Handler& h) {
            SetBoolParam(h.params.at(kInstrument)->id, CurrentValue(h, h.fields.at(kInstrument)));
            IconsFromRecord(h, input);
        },
        [this, input](Handler& h) {
            WriteHandlerWord(h, h.fields.at(kInstrument),
                             Quillet4StateControllerTruncatedWord(h.params.at(kInstrument)->value.GetNumber()));
            IconsFromRegistry(h, input);
        });
    handler.AddField(kInstrument, INPUT_INST, input, instrument);
    handler.AddParam(kInstrument, instrument);
    handler.AddParam(kInputIcon, icon);
    AddHandler(std::move(handler));
}

void Quillet4StateController::AddPhantomHandler()
{
    Record& phantom = GetParamByName("Input_48V");
    Handler handler(
        [this](Handler& h) {
            SetBoolParam(h.params.at(k48V)->id, CurrentValue(h, h.fields.at(k48V)));
            IconsFromRecord(h, 0);
            IconsFromRecord(h, 1);
        },
        [this](Handler& h) {
            WriteHandlerWord(h, h.fields.at(k48V),
                             Quillet4StateControllerTruncatedWord(h.params.at(k48V)->value.GetNumber()));
            IconsFromRegistry(h, 0);
            IconsFromRegistry(h, 1);
        });
    handler.AddField(k48V, INPUT_48V, 0, phantom);
    handler.AddParam(k48V, phantom);
    // The icons follow both switches, but an INST change is the instrument handler's to
    // write: it must not write the unchanged 48V word a second time.
    handler.AddReadParam("InputIcon1", GetParamByName("Input_ICON_0"));
    handler.AddReadParam("InputIcon2", GetParamByName("Input_ICON_1"));
    handler.AddReadParam("Instrument1", GetParamByName("Input_INST_0"));
    handler.AddReadParam("Instrument2", GetParamByName("Input_INST_1"));
    AddHandler(std::move(handler));
}

void Quillet4StateController::SendIcon(const Record& icon, bool instrument, bool phantom)
{
    Report(icon.id, icon.ToNormalized(IconNumber(instrument, phantom)));
}

// From an on-change callback: the registry does not hold this poll's values yet, so both
// switches come from the current record, read the way their registry parameters type them.
void Quillet4StateController::IconsFromRecord(Handler&, int32_t input)
{
    const std::string n = std::to_string(input);
    const Field instrument(INPUT_INST, input, GetParamByName("Input_INST_" + n));
    const Field phantom(INPUT_48V, 0, GetParamByName("Input_48V"));
    const ql4_state_t state = CurrentState();
    const bool instrumentOn = instrument.get(state, instrument.index, instrument.sub, nullptr) > 0;
    const bool phantomOn = phantom.get(state, phantom.index, phantom.sub, nullptr) > 0;
    SendIcon(GetParamByName("Input_ICON_" + n), instrumentOn, phantomOn);
}

// From a setter: the application has already set both switches in the registry.
void Quillet4StateController::IconsFromRegistry(Handler&, int32_t input)
{
    const std::string n = std::to_string(input);
    const bool instrumentOn = GetParamByName("Input_INST_" + n).value.GetNumber() > 0;
    const bool phantomOn = GetParamByName("Input_48V").value.GetNumber() > 0;
    SendIcon(GetParamByName("Input_ICON_" + n), instrumentOn, phantomOn);
}

void Quillet4StateController::AddSelectorHandler(Record& record, ql4_state_param_e index)
{
    AddHandler(Handler(
        record, index, 0, kDefault,
        [this](Handler& h) {
            const Record& r = *h.params.at(kDefault);
            Report(r.id, r.ToNormalized(static_cast<float>(CurrentValue(h, h.fields.at(kDefault)))));
        },
        [this](Handler& h) {
            const Record& r = *h.params.at(kDefault);
            WriteHandlerWord(h, h.fields.at(kDefault),
                             Quillet4StateControllerTruncatedWord(r.ToScaled(r.value.GetNumber())));
        }));
}

void Quillet4StateController::AddDirectOutputHandler(Record& record, ql4_state_param_e index, uint16_t onValue,
                                                     uint16_t offValue)
{
    AddHandler(Handler(
        record, index, 0, kDefault,
        [this, onValue](Handler& h) {
            const bool direct = CurrentValue(h, h.fields.at(kDefault)) == onValue;
            Report(h.params.at(kDefault)->id, direct ? 1.0f : 0.0f);
        },
        [this, onValue, offValue](Handler& h) {
            const bool direct = h.params.at(kDefault)->value.GetNumber() > 0;
            WriteHandlerWord(h, h.fields.at(kDefault), direct ? onValue : offValue);
        }));
}

void Quillet4StateController::ReadMeters()
{
    PollMeters<kMeterCount>([this](const MeterBlock& block) {
        m_metersShown = true;
        // Read as the rest began: the fade has the last word.
        if (!m_metersResting)
            ProcessMeters(block);
    });
}

void Quillet4StateController::OnRestChanged(bool rest)
{
    m_metersResting = rest;
    StopRestFade();
    // Meters that never showed the unit's signal (a held unit's first rest) have nothing to
    // fall from.
    if (!rest || !m_metersShown.exchange(false) || ReportsDropped())
        return;
    {
        const std::lock_guard<std::mutex> lock(m_restFadeLock);
        m_restFadeStop = false;
    }
    try
    {
        m_restFade = std::thread([this] {
            const MeterBlock zeros{};
            const std::chrono::microseconds step(g_fadeStepUs.load());
            std::unique_lock<std::mutex> lock(m_restFadeLock);
            for (int i = 0; i < kFadeSteps && !m_restFadeStop && !ReportsDropped(); ++i)
            {
                lock.unlock();
                {
                    const Baltaro::DeviceReportBatch batch(UnitReports());
                    ProcessMeters(zeros);
                }
                lock.lock();
                m_restFadeWake.wait_for(lock, step, [this] { return m_restFadeStop; });
            }
        });
    }
    catch (const std::system_error& error)
    {
        // One step of silence from here, which the meters fall to by themselves; a report
        // in flight may still land after it.
        TLOG("param", CLog::Warning, "No thread for the meters' fade: " << error.what());
        ProcessMeters(MeterBlock{});
    }
}

void Quillet4StateController::StopRestFade()
{
    if (!m_restFade.joinable())
        return;
    {
        const std::lock_guard<std::mutex> lock(m_restFadeLock);
        m_restFadeStop = true;
    }
    m_restFadeWake.notify_all();
    m_restFade.join();
}

void Quillet4StateController::SendMeter(const std::string& name, size_t index, const MeterBlock& meters)
{
    SendMeterValue(name, meters.at(index));
}

void Quillet4StateController::MeterPair(const MeterNames& pair, size_t left, size_t right, const MeterBlock& meters)
{
    SendMeter(pair.left, left, meters);
    SendMeter(pair.right, right, meters);
}

void Quillet4StateController::ProcessMeters(const MeterBlock& meters)
{
    // The names are made once: the meters are reported 25 times a second while they move.
    static const std::array<std::string, 10> kInputs = [] {
        std::array<std::string, 10> names;
        for (size_t i = 0; i < names.size(); ++i)
            names[i] = "Input_VU_" + std::to_string(i);
        return names;
    }();
    static const MeterNames kMixers[] = {{"Mixer_VU_1_LEFT", "Mixer_VU_1_RIGHT"},
                                         {"Mixer_VU_2_LEFT", "Mixer_VU_2_RIGHT"},
                                         {"Mixer_VU_3_LEFT", "Mixer_VU_3_RIGHT"}};
    static const MeterNames kOutputs[] = {{"Output_VU_1_LEFT", "Output_VU_1_RIGHT"},
                                          {"Output_VU_2_LEFT", "Output_VU_2_RIGHT"},
                                          {"Output_VU_3_LEFT", "Output_VU_3_RIGHT"}};
    static const std::string kRoutes[] = {"DirectOutputUsb12", "DirectOutputUsb34", "AudioRoutingLoopbackOutput"};
    SendMetersGuarded([&] {
        for (size_t i = 0; i < kInputs.size(); ++i)
            SendMeter(kInputs[i], i, meters);
        for (size_t j = 1; j <= 3; ++j)
            MeterPair(kMixers[j - 1], 10 + 2 * (j - 1), 11 + 2 * (j - 1), meters);

        auto scaled = [this](const std::string& name) {
            const Record& r = GetParamByName(name);
            return r.ToScaled(r.value.GetNumber());
        };
        struct Pair
        {
            size_t left;
            size_t right;
        };
        const float r1 = scaled(kRoutes[0]);
        const Pair out1 = r1 == 0.0f ? Pair{10, 11} : (r1 == 1.0f ? Pair{4, 5} : Pair{0, 0});
        MeterPair(kOutputs[0], out1.left, out1.right, meters);
        const float r2 = scaled(kRoutes[1]);
        const Pair out2 = r2 == 0.0f ? Pair{12, 13} : (r2 == 1.0f ? Pair{6, 7} : Pair{0, 0});
        MeterPair(kOutputs[1], out2.left, out2.right, meters);

        // The loopback meter shows the source the loopback takes, in the order of its items:
        // the USB playback pairs (meters 4 to 9), the three mixes (10 to 15) and the outputs.
        const float r3 = scaled(kRoutes[2]);
        const Pair sources[] = {{4, 5}, {10, 11}, {6, 7}, {12, 13}, {8, 9}, {14, 15}, out1, out2};
        const auto source = static_cast<int>(r3);
        if (source >= 0 && static_cast<float>(source) == r3 && source < static_cast<int>(std::size(sources)))
            MeterPair(kOutputs[2], sources[source].left, sources[source].right, meters);
    });
}

} // namespace Tarvel::Quillet::QL4
