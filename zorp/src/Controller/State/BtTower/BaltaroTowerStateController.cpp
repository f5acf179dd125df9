/*
 * Polls the unit for its state blocks, sample rate, clock and meters, and passes what it finds to
 * the registry through the host's report object. Sample rate and clock source run both ways: a
 * change at the unit goes to the registry, while a registry value that differs from a steady unit
 * is sent to the unit. Other parameters are derived from packed detect, MIDI activity and MIDI
 * jack fields. Hold marks are shared with the timer that clears them. On destruction the waiting
 * callbacks are released first, then the scheduler ends, then the timer.
 */
#include "Controller/State/BtTower/BaltaroTowerStateController.h"

#include <algorithm>
#include <cmath>

#include "BaltaroLib/BTSSDevice.h"
#include "CLog.h"
#include "Controller/Interfaces/IUpdateManager.h"
#include "Controller/ParameterSet.h"
#include "Controller/State/BtTower/BtTowerValueAccess.h"
#include "Controller/State/IStateControllerHost.h"

namespace Tarvel::Baltaro::BtTower
{

namespace VA = ValueAccess;

// ---- Hold marks ----

bool HoldMarks::IsHeld(uint32_t id) const
{
    std::lock_guard<std::mutex> lock(m_mutex);
    const auto it = m_marks.find(id);
    // Deadlines are not looked at here: an expired mark counts as held until the timer releases
    // it. An id without a mark is not held.
    return it != m_marks.end() && it->second.held.load();
}

// A repeated hold replaces the deadline of the existing mark, so the newest call decides when it
// ends.
void HoldMarks::Hold(uint32_t id, Clock::time_point until)
{
    std::lock_guard<std::mutex> lock(m_mutex);
    Mark& mark = m_marks[id];
    mark.until = until;
    mark.held.store(true);
}

// The result tells the timer whether it may stop: true also for an id without a mark, false while
// a later deadline is pending.
bool HoldMarks::ReleaseIfDue(uint32_t id, Clock::time_point now)
{
    std::lock_guard<std::mutex> lock(m_mutex);
    const auto it = m_marks.find(id);
    if (it == m_marks.end())
        return true;
    // A write made while this timer was firing restarted it: that hold still runs.
    if (now < it->second.until)
        return false;
    it->second.held.store(false);
    return true;
}

BaltaroTowerFaderTimer::~BaltaroTowerFaderTimer()
{
    Shutdown();
}

// The callback mutex spans both the release and the stop. Otherwise a Restart could slip in
// between, and this stop would cancel the new timer and leave its mark held.
void BaltaroTowerFaderTimer::timerCallback(int timerId)
{
    std::lock_guard<std::mutex> lock(m_callbackMutex);
    if (m_stopped)
        return;
    // A timer a few milliseconds early still ends its hold.
    const auto now = HoldMarks::Clock::now() + std::chrono::milliseconds(2);
    if (m_marks.ReleaseIfDue(static_cast<uint32_t>(timerId), now))
        stopTimer(timerId);
}

void BaltaroTowerFaderTimer::Restart(int timerId, int milliseconds)
{
    std::lock_guard<std::mutex> lock(m_callbackMutex);
    if (m_stopped)
        return;
    stopTimer(timerId);
    // At least 1 ms, so that a hold time of 0 still gets a timer to release the mark already set.
    startTimer(timerId, std::max(milliseconds, 1));
    m_started.insert(timerId);
}

// Runs twice when the controller goes, once directly and once from the timer's own destructor; the
// second pass finds no ids left. Taking the mutex waits for a callback in progress, and the flag
// makes later callbacks and restarts return at once.
void BaltaroTowerFaderTimer::Shutdown()
{
    std::lock_guard<std::mutex> lock(m_callbackMutex);
    m_stopped = true;
    for (const int timerId : m_started)
        stopTimer(timerId);
    m_started.clear();
}

// ---- Construction ----

BaltaroTowerStateController::BaltaroTowerStateController(IStateControllerHost* controller, DeviceRef device,
                                                         ParameterSet* registry)
    : GenericMultistateController(registry, controller, std::move(device))
    , faderTimer(std::make_unique<BaltaroTowerFaderTimer>(holdMarks))
{
    BuildLookupMaps();
    BuildBindings();
    CacheCommandRecords();
    // The index is the word's position in the meter reply, which PublishMeters relies on.
    for (size_t i = 0; i < meterIds.size(); ++i)
        meterIds[i] = GetParamByName(BtTowerMeterName(i)).id;
    AddStateHandler(&volatilesBlock);
    AddStateHandler(&settingsBlock);
    AddStateHandler(&namesBlock);
    AddStateHandler(&globalsBlock);
    // Last, so that whatever it sets running finds the maps, meter ids and block handlers in
    // place.
    Start();
}

BaltaroTowerStateController::~BaltaroTowerStateController()
{
    // A callback waiting for the message thread gives up: the message thread may be the one
    // destroying this controller, waiting for the scheduler thread below.
    {
        // Set under the mutex, so that a waiter cannot test the flag, miss the notification and
        // then go to sleep.
        std::lock_guard<std::mutex> lock(waitGate->mutex);
        waitGate->stopping = true;
    }
    waitGate->changed.notify_all();
    // The tasks use the blocks and the marks: they end before any member goes.
    StopScheduler();
    faderTimer->Shutdown();
}

void BaltaroTowerStateController::RegisterPollingTasks(const DevicePtr&)
{
    // The callbacks' waits for the message thread depend on the thread they run on.
    AddPollingTask(
        [this] {
            NoteSchedulerThread();
            RunUpdateCycle();
        },
        kUpdatePeriodMs);
    AddPollingTask([this] { PollSampleRate(); }, kSlowPeriodMs);
    AddPollingTask([this] { PollClockSource(); }, kSlowPeriodMs);
    AddPollingTask([this] { PollClockSourceNames(); }, kSlowPeriodMs);
    AddPollingTask([this] { ReadMeters(); }, kMeterPeriodMs);
}

void BaltaroTowerStateController::ReadAll()
{
    for (const uint8_t block :
         {BtTowerFw::kVolatilesBlock, BtTowerFw::kStateBlock, BtTowerFw::kNamesBlock, BtTowerFw::kGlobalsBlock})
        ReadStateBlock(block, true);
}

// ---- Meters ----

std::string BtTowerMeterName(size_t word)
{
    const auto n = static_cast<int>(word);
    if (n < 32)
        return "Input " + std::to_string(n) + " Vu";
    if (n < 40)
        return "Analog Output " + std::to_string(n - 32) + " Vu";
    switch (n)
    {
    case 40:
        return "Speakers Left Vu";
    case 41:
        return "Speakers Right Vu";
    case 42:
        return "Phones Left Vu";
    case 43:
        return "Phones Right Vu";
    default:
        break;
    }
    if (n < 60)
        return "ADAT Output " + std::to_string(n - 44) + " Vu";
    if (n == 60)
        return "Mixer Output Main Vu L";
    if (n == 61)
        return "Mixer Output Main Vu R";
    if (n < 66)
        return "Mixer Aux Bus " + std::to_string(n - 62) + " Vu";
    if (n == 66)
        return "Mixer Output Cue Vu L";
    if (n == 67)
        return "Mixer Output Cue Vu R";
    // The inputs come in two runs. This one continues the numbering of words 0 to 31: word 68 is
    // Input 32 and word 99 is Input 63.
    if (n < 100)
        return "Input " + std::to_string(32 + n - 68) + " Vu";
    if (n == 100)
        return "Loopback Left Vu";
    if (n == 101)
        return "Loopback Right Vu";
    return "Immersive Channel " + std::to_string(n - 102) + " Vu";
}

void BaltaroTowerStateController::ReadMeters()
{
    // No device and a device of another class both give null here, and the pass is skipped.
    const auto device = std::dynamic_pointer_cast<BaltaroLib::BTSSDevice>(LockDevice());
    if (!device)
        return;
    std::array<uint8_t, 2 * kMeterWords> reply{};
    uint32_t transferred = 0;
    if (!device->VendorRequestIn(kMetersRequest, 0, 0, static_cast<uint16_t>(reply.size()), reply.data(), &transferred))
        return;
    // A short reply leaves the rest of the words 0.
    std::array<uint16_t, kMeterWords> words{};
    // Counts whole words only: 5 bytes received give 2 words, and the odd byte is dropped.
    const size_t received = std::min<size_t>(transferred, reply.size()) / 2;
    for (size_t i = 0; i < received; ++i)
        words[i] = static_cast<uint16_t>(reply[2 * i] | (reply[2 * i + 1] << 8));
    PublishMeters(words);
}

void BaltaroTowerStateController::PublishMeters(const std::array<uint16_t, kMeterWords>& words)
{
    const DeviceReportBatch batch(UnitReports());
    // Each word is posted on every pass, changed or not; 32767 becomes 1.0.
    for (size_t i = 0; i < kMeterWords; ++i)
        UnitReports().UpdateParamFromDevice(meterIds[i], static_cast<float>(words[i]) / 32767.0f, std::string(), true);
}

// ---- Sample rate and clock ----

void BaltaroTowerStateController::PollSampleRate()
{
    const DevicePtr device = LockDevice();
    if (!device)
        return;
    const auto rate = static_cast<float>(device->GetSampleRate());
    // 0: the driver does not know the rate now; nothing to follow or to correct.
    if (rate <= 0.0f)
        return;
    USBParameter& record = Registry().GetSampleRateParam(0, BaltaroLib::BTDevice::kClockEntity);
    // On the first pass, or when the unit's rate has moved, the unit wins and the registry
    // follows. Only a registry value that differs while the unit's rate is unchanged counts as a
    // request.
    if (lastSampleRate == 0.0f || rate != lastSampleRate)
    {
        PostAlways(record, record.ToNormalized(rate));
        lastSampleRate = rate;
        UpdateSampleRateGroup(static_cast<int>(rate));
        return;
    }
    const float wanted = record.ToScaled(record.value.GetNumber());
    if (wanted == lastSampleRate || wanted <= 0.0f)
        return;
    device->SetSampleRate(static_cast<uint32_t>(wanted), BaltaroLib::BTDevice::kParamTimeoutMs);
    // Remembers the requested rate without checking that the unit took it. If 96000 was asked for
    // and the unit still reports 48000, the next pass sees 48000 differ from 96000 and reports
    // 48000 back to the registry.
    lastSampleRate = wanted;
    UpdateSampleRateGroup(static_cast<int>(wanted));
}

// Rates outside the six listed leave the group and the show flags as they are. The starting limits
// 64 and 32 lie beyond both loops, so 44100 and 48000 hide nothing; at 96000 channels 24 to 31 and
// stereo pairs 12 to 15 are hidden.
void BaltaroTowerStateController::UpdateSampleRateGroup(int rate)
{
    int group = -1;
    int firstHidden = 64;
    int firstHiddenStereo = 32;
    switch (rate)
    {
    case 44100:
    case 48000:
        group = 0;
        break;
    case 88200:
    case 96000:
        group = 1;
        firstHidden = 24;
        firstHiddenStereo = 12;
        break;
    case 176400:
    case 192000:
        group = 2;
        firstHidden = 8;
        firstHiddenStereo = 4;
        break;
    default:
        return;
    }
    PostNormalized("SampleRateGroup", static_cast<float>(group));
    // Only hidden here: the show flags are block fields and the unit shows them again.
    for (int n = firstHidden; n < 32; ++n)
        PostAlways(GetParamByName("MainMixChanShow_" + std::to_string(n)), 0.0f);
    for (int n = firstHiddenStereo; n < 16; ++n)
        PostAlways(GetParamByName("MainMixChanStereoShow_" + std::to_string(n)), 0.0f);
}

void BaltaroTowerStateController::PollClockSource()
{
    const DevicePtr device = LockDevice();
    if (!device)
        return;
    USBParameter& clock = Registry().GetClockParam();
    if (clock.name.empty())
        return;
    const auto current = static_cast<float>(device->GetCurrentClockSource());
    // -1 means that no source has been read yet. As with the sample rate, a change at the unit
    // takes precedence over the registry.
    if (lastClockSource == -1.0f || current != lastClockSource)
    {
        PostAlways(clock, clock.ToNormalized(current));
        lastClockSource = current;
        return;
    }
    // The range test below keeps the value within the single byte that the device call takes.
    const float wanted = std::trunc(clock.ToScaled(clock.value.GetNumber()));
    if (wanted == lastClockSource || wanted < 0.0f || wanted > 255.0f)
        return;
    device->SetCurrentClockSource(static_cast<uint8_t>(wanted), BaltaroLib::BTDevice::kParamTimeoutMs);
    lastClockSource = wanted;
}

void BaltaroTowerStateController::AppendClockFrequency(std::string& name, const USBParameter& frequency)
{
    const float index = std::trunc(frequency.ToScaled(frequency.value.GetNumber()));
    // Written as a negation so that NaN is rejected too. A rejected index leaves the name
    // untouched.
    if (!(index >= 0.0f) || index >= static_cast<float>(frequency.items.size()))
        return;
    // Cuts an existing bracket first, so the text is replaced and not stacked: "Name (x)" with
    // item "y" becomes "Name (y)".
    if (const size_t bracket = name.find('('); bracket != std::string::npos)
        name.resize(bracket);
    name += "(" + frequency.items[static_cast<size_t>(index)] + ")";
}

void BaltaroTowerStateController::PollClockSourceNames()
{
    const DevicePtr device = LockDevice();
    if (!device)
        return;
    std::vector<std::string> names = device->GetClockSources();
    if (names.empty())
        return;
    USBParameter& clock = Registry().GetClockParam();
    if (clock.name.empty())
        return;
    static const char* const kFrequencies[] = {"ClockFreqInternal", "ClockFreqADAT", "ClockFreqWCLK"};
    // Names and frequencies are paired by position; a fourth or later clock source keeps its name
    // unchanged.
    for (size_t i = 0; i < names.size() && i < std::size(kFrequencies); ++i)
        AppendClockFrequency(names[i], GetParamByName(kFrequencies[i]));
    UnitReports().SetClockSourceItems(clock, names);
}

// ---- Hold marks ----

void BaltaroTowerStateController::MarkHeld(uint32_t id)
{
    // Read once, so that the deadline and the timer use the same time. The mark must be set before
    // the timer starts: a timer that fired first would stop itself and leave the new hold with
    // nothing to end it.
    const int milliseconds = holdTimeMs.load();
    holdMarks.Hold(id, HoldMarks::Clock::now() + std::chrono::milliseconds(milliseconds));
    faderTimer->Restart(static_cast<int>(id), milliseconds);
}

// ---- Posting ----

void BaltaroTowerStateController::PostDeviceValue(const USBParameter& record, float value)
{
    // Looks the value up again by id instead of using the one in the record passed in. NaN needs
    // its own test because it never compares equal.
    const float current = Registry().GetParamByIdOrDefault(record.id).value.GetNumber();
    if (value == current || std::isnan(value) || std::isnan(current))
        return;
    UnitReports().UpdateParamFromDevice(record.id, value, std::string(), true);
}

void BaltaroTowerStateController::PostAlways(const USBParameter& record, float value)
{
    UnitReports().UpdateParamFromDevice(record.id, value, std::string(), true);
}

// Here n is a value in the parameter's own scale, and the normalising happens inside. PostAlways,
// in contrast, takes a value that is already normalised.
void BaltaroTowerStateController::PostNormalized(const std::string& name, float n)
{
    const USBParameter& record = GetParamByName(name);
    PostAlways(record, record.ToNormalized(n));
}

float BaltaroTowerStateController::ValueOf(const std::string& name)
{
    return GetParamByName(name).value.GetNumber();
}

float BaltaroTowerStateController::ScaledOf(const std::string& name)
{
    const USBParameter& record = GetParamByName(name);
    return record.ToScaled(record.value.GetNumber());
}

// ---- Derived values ----

void BaltaroTowerStateController::OnDetectsStatusChanged(uint16_t word)
{
    // Bits 0-1 hold front input 0, bits 2 and 3 the two re-amp outputs, bit 4 input 23 and bits
    // 5-6 front input 1. For example, 0x2A gives 2 for input 0, re-amp 1 detected and 1 for input
    // 1.
    PostNormalized("FrontInput0_Detect", static_cast<float>(word & 0x3));
    PostAlways(GetParamByName("OutReamp0_Detect"), static_cast<float>((word >> 2) & 1));
    PostAlways(GetParamByName("OutReamp1_Detect"), static_cast<float>((word >> 3) & 1));
    PostAlways(GetParamByName("FrontInput23_Detect"), static_cast<float>((word >> 4) & 1));
    PostNormalized("FrontInput1_Detect", static_cast<float>((word >> 5) & 0x3));
    // Reads the detect parameters from the registry, not from the word, so it stands after the
    // posts.
    UpdateCurrentInputTypes();
}

int BaltaroTowerStateController::DetectedInputType(const std::string& force, const std::string& detect)
{
    // A forced rear input counts as nothing detected at the front.
    if (ValueOf(force) > 0.0f)
        return 0;
    return static_cast<int>(std::trunc(ScaledOf(detect)));
}

// Packs type and link into one number, 2 * type + link. Two linked inputs of type 2 with equal 48V
// settings give 5 for both types and for the link parameter. Inputs of types 1 and 2 give 4 and 2
// in their own places, with link 0.
void BaltaroTowerStateController::UpdateCurrentInputTypes()
{
    const int a = DetectedInputType("ForceRearInput_0", "FrontInput0_Detect");
    const int b = DetectedInputType("ForceRearInput_1", "FrontInput1_Detect");
    float link = 0.0f;
    if (a == b)
    {
        // The back link is the default; types 1 and 2 replace it with the front line or front mic
        // link.
        link = ValueOf("InputLinkBack_0");
        if (a == 1)
            link = ValueOf("InputLinkFrontLine");
        else if (a == 2)
            link = ValueOf("InputLinkFrontMic");
        // Differing 48V settings give the link parameter the same normalised 1.0 as differing
        // types do, yet the type values below still carry the link bit.
        if (a == 2 && ValueOf("Act48VFrontMic_0") != ValueOf("Act48VFrontMic_1"))
            PostAlways(GetParamByName("CurrentInputLink_12"), 1.0f);
        else
            PostNormalized("CurrentInputLink_12", static_cast<float>(2 * a) + link);
    }
    else
    {
        PostAlways(GetParamByName("CurrentInputLink_12"), 1.0f);
    }
    PostNormalized("CurrentInputType_0", static_cast<float>(2 * a) + link);
    PostNormalized("CurrentInputType_1", static_cast<float>(2 * b) + link);
    PostNormalized("CurrentInputType_23",
                   static_cast<float>(DetectedInputType("ForceRearInput_2", "FrontInput23_Detect")));
}

void BaltaroTowerStateController::OnMidiActivityChanged(uint16_t word)
{
    for (const auto& [bit, name] : midiActivityBits)
        PostNormalized(name, static_cast<float>((word >> bit) & 1));
}

bool BaltaroTowerStateController::IsFirmwareOlderThanMidiSourceField()
{
    // An unknown version counts as not older, so element 8 is not derived until the firmware text
    // is there.
    const std::string version = GetParamByName("Firmware Version").value.GetText();
    return !version.empty() && IsVersionLess(version, minMidiSourceFirmware);
}

// Maps elements 4 to 7 to selectors 3, 0, 1 and 2, and element 8 to selector 4 on older firmware
// only. Other elements return before the jack arrays are indexed.
void BaltaroTowerStateController::OnMidiSourceJackChanged(int32_t element)
{
    int selector = -1;
    switch (element)
    {
    case 4:
        selector = 3;
        break;
    case 5:
        selector = 0;
        break;
    case 6:
        selector = 1;
        break;
    case 7:
        selector = 2;
        break;
    case 8:
        if (IsFirmwareOlderThanMidiSourceField())
            selector = 4;
        break;
    default:
        break;
    }
    if (selector < 0)
        return;
    const auto e = static_cast<size_t>(element);
    const uint16_t din = dinJacks[e] != nullptr ? settingsBlock.ReadField(*dinJacks[e]) : 0;
    const uint16_t usbHost = usbHostJacks[e] != nullptr ? settingsBlock.ReadField(*usbHostJacks[e]) : 0;
    // The USB host flag weighs 2 and the DIN flag 1, so both set gives 3. WriteMidiSource splits
    // the number the same way and must change with it.
    PostNormalized("MidiSource_" + std::to_string(selector), static_cast<float>(2 * usbHost + din));
    if (element == 8)
        PostAlways(GetParamByName("MidiMixCtlEnabled"), din != 0 || usbHost != 0 ? 1.0f : 0.0f);
}

void BaltaroTowerStateController::WriteMidiSource(const USBParameter& selector, int32_t element)
{
    const auto s = static_cast<int64_t>(std::trunc(selector.ToScaled(selector.value.GetNumber())));
    const auto e = static_cast<uint16_t>(element);
    // Selector 2 writes DIN 0 and USB host 1; selector 3 writes 1 to both.
    WriteStateValue(BtTowerFw::kStateBlock, BtTowerFw::iMIDISOURCEDINJACK1, e, static_cast<uint16_t>(s % 2));
    WriteStateValue(BtTowerFw::kStateBlock, BtTowerFw::iMIDISOURCEUSBHOSTJACK1, e, static_cast<uint16_t>(s / 2));
    if (element == 8)
        PostAlways(GetParamByName("MidiMixCtlEnabled"), s != 0 ? 1.0f : 0.0f);
}

} // namespace Tarvel::Baltaro::BtTower
