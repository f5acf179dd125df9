/*
 * Keeps the parameter registry in step with a BT4 unit. Poller tasks only queue keyed jobs, and
 * one worker thread runs them and does the transfers. A state block goes into the current record,
 * and the read-back compares that with the previous record and posts the fields that differ;
 * meters, clock and rate have paths of their own. ReadAll has to fill both records before
 * SetInitialized, since from then on unchanged fields are skipped. The records, jobs, meters,
 * clock changes and hold timers each have their own mutex.
 */
#include "Controller/State/Baltaro4StateController.h"

#include <algorithm>
#include <cmath>
#include <cstring>
#include <exception>
#include <system_error>
#include <utility>

#include "BaltaroLib/BTDevice.h"
#include "CLog.h"
#include "Controller/DeviceParameterNames.h"
#include "Controller/MessageThreadCheck.h"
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

constexpr uint8_t kMeterEntity = 75;
constexpr uint8_t kStateEntity = 76;
constexpr uint32_t kStateBlockTimeoutMs = 1000;
constexpr uint32_t kReadAllTimeoutMs = 500;
// Each meter is a four-byte number, see MeterAt.
constexpr size_t kMeterBytes = Baltaro4StateController::kMeterCount * 4;
// Smaller moves than this are not posted, which spares the views a stream of changes nobody could
// see.
constexpr float kBT4StateMeterChange = 0.0001f;

// Sections of the record by block selector: first byte and length.
struct Section
{
    size_t offset;
    size_t length;
};
// The selector is the position in this table. Block 0 covers bytes 6 to 229, block 1 bytes 230 to
// 699, and block 2 the whole record, which is the only one to bring the first six bytes.
constexpr Section kSections[] = {{6, 224}, {230, 470}, {0, 700}};

// Names looked up while the controller runs (besides those of its parameter table): checked
// by the constructor so that a map lacking one fails there.
const char* const kRunTimeNames[] = {"IsInit",
                                     "Suspend Links",
                                     "Unsuspend Links",
                                     "ADAT Enabled",
                                     "SPDIF Enabled",
                                     "SPDIF Type",
                                     "Digital Coax Format",
                                     "Clock Locked",
                                     "Reset Clock Locked",
                                     "Clock Source",
                                     "Loopback Source",
                                     "Level Ignore Update Time",
                                     "BASE_Show_Loading_Screen",
                                     "Current Mixer",
                                     "Speakers Trim Level",
                                     "Analog Output 1 Level",
                                     "Analog Output 2 Level",
                                     "Input 5/6 Link",
                                     "Input 7/8 Link",
                                     "Input 5/6 Commutation State",
                                     "Input 7/8 Commutation State",
                                     "Input 5/6 PAD Visibility",
                                     "Input 7/8 PAD Visibility",
                                     "Input 5/6 Link State",
                                     "Input 7/8 Link State",
                                     "Talkback Level",
                                     "Speakers Dim Level",
                                     "Output Ground Lift Pref"};
// The constructor checks these for the first four inputs; for the other four it checks only the
// type, and a gain state instead.
const char* const kInputTemplates[] = {"Input CHANNEL_IDX Mic", "Input CHANNEL_IDX Jack", "Input CHANNEL_IDX Type",
                                       "Input CHANNEL_IDX Inst"};

// Meter names by meter index: template and number.
std::pair<const char*, int> MeterName(size_t i)
{
    // Numbers count from 1 within each group: meter 27 is odd, so a right side, and (27 - 24) / 2
    // + 1 = 2 makes it mixer 2. The SPDIF inputs have their number in the name and return 0, which
    // the constructor turns into -1 for none.
    const int n = static_cast<int>(i);
    if (i < 8)
        return {"Input Analog CHANNEL_IDX Vu", n + 1};
    if (i == 8)
        return {"Input SPDIF 1 Vu", 0};
    if (i == 9)
        return {"Input SPDIF 2 Vu", 0};
    if (i < 18)
        return {"Input ADAT CHANNEL_IDX Vu", n - 9};
    if (i < 24)
        return {"Input USB CHANNEL_IDX Vu", n - 17};
    if (i < 30)
        return {i % 2 == 0 ? "Mixer CHANNEL_IDX Output Main Vu L" : "Mixer CHANNEL_IDX Output Main Vu R",
                (n - 24) / 2 + 1};
    if (i < 36)
        return {i % 2 == 0 ? "Analog Output CHANNEL_IDX Vu L" : "Analog Output CHANNEL_IDX Vu R", (n - 30) / 2 + 1};
    if (i < 38)
        return {"Analog Output Aux CHANNEL_IDX Vu", n - 35};
    if (i < 40)
        return {"SPDIF Output CHANNEL_IDX Vu", n - 37};
    return {"ADAT Output CHANNEL_IDX Vu", n - 39};
}

// Puts the number together from its bytes, lowest first, so the result does not depend on the byte
// order of the host.
int32_t MeterAt(const uint8_t* bytes, size_t i)
{
    uint32_t v = 0;
    for (size_t b = 0; b < 4; ++b)
        v |= static_cast<uint32_t>(bytes[4 * i + b]) << (8 * b);
    return static_cast<int32_t>(v);
}

} // namespace

Baltaro4StateController::Baltaro4StateController(IStateControllerHost* controller, ParameterSet* registry,
                                                 DeviceRef device)
    : IDeviceStateController(registry, controller, std::move(device))
    , poller(std::make_unique<VindlePoller>())
{
    // The table, the names and the meter ids are all resolved before Start() and the worker
    // thread, so that neither can meet an unfilled id and a missing name fails before a thread
    // exists.
    table.Build([this](const std::string& nameTemplate, int index, int channel, int mixer) {
        return ExpandName(nameTemplate, index, channel, mixer).id;
    });
    for (const char* name : kRunTimeNames)
        IdOf(name);
    for (int i = 0; i < 8; ++i)
    {
        for (const char* nameTemplate : kInputTemplates)
        {
            if (i < 4 || std::string(nameTemplate) == "Input CHANNEL_IDX Type")
                ExpandName(nameTemplate, i, -1, -1);
        }
        if (i >= 4)
            ExpandName("Input CHANNEL_IDX Gain State", i, -1, -1);
    }
    for (size_t i = 0; i < kMeterCount; ++i)
    {
        const auto [nameTemplate, number] = MeterName(i);
        // ExpandName counts from 0, MeterName from 1.
        meterIds[i] = ExpandName(nameTemplate, number - 1, -1, -1).id;
    }
    talkbackVuId = IdOf("Talkback Vu");
    loopbackVuIds = {ExpandName("Loopback CHANNEL_IDX Vu", 0, -1, -1).id,
                     ExpandName("Loopback CHANNEL_IDX Vu", 1, -1, -1).id};

    Start();

    // Set before the thread is made: RunJobs ends as soon as it reads false, so a worker that
    // started quickly would otherwise stop at once.
    workerRunning = true;
    try
    {
        worker = std::thread(&Baltaro4StateController::RunJobs, this);
    }
    catch (const std::system_error&)
    {
        // The destructor does not run after a constructor has thrown, so the flag is put back
        // here.
        workerRunning = false;
        throw std::system_error(std::make_error_code(std::errc::resource_unavailable_try_again), "BT4 worker thread");
    }
}

// Takes things down in the order in which they feed each other: the poller first, so that no timer
// queues another job, then the worker, and last the hold timers.
Baltaro4StateController::~Baltaro4StateController()
{
    // Meters that were not 0 go to 0.
    UpdateMeters(std::vector<uint8_t>(kMeterBytes, 0));
    DetachFromInterface();
    initialised = false;
    poller.reset();
    // The worker sees this after its current job, so the join below can take as long as that
    // transfer. Jobs still queued are not run.
    workerRunning = false;
    if (worker.joinable())
    {
        if (worker.get_id() == std::this_thread::get_id())
        {
            // A job must not delete its controller; joining here would never return.
            TLOG("internal", CLog::Error,
                 std::system_error(std::make_error_code(std::errc::resource_deadlock_would_occur)).what());
            worker.detach();
        }
        else
        {
            worker.join();
        }
    }
    // StartHold and timerCallback take the same mutex, so neither can be halfway through while the
    // timers are stopped.
    std::lock_guard<std::mutex> lock(holdTimerMutex);
    stopTimer(kOutputHoldTimer);
    stopTimer(kMixerHoldTimer);
}

// ---------------------------------------------------------------------------------------
// Polling and the worker

void Baltaro4StateController::RegisterPollingTasks(const DevicePtr& device)
{
    // Each task has a fixed key, 0 to 4. If the worker is behind, the next tick replaces the
    // waiting job, so reads do not pile up behind a slow unit.
    poller->AddTask(statePeriod, [this, device] { PostJob(0, [this, device] { return ReadStateBlock(device); }); });
    poller->AddTask(meterPeriod, [this, device] { PostJob(1, [this, device] { return ReadMeters(device); }); });
    poller->AddTask(clockPeriod, [this, device] {
        PostJob(2, [this, device] {
            const uint8_t clock = device->GetCurrentClockSource();
            // Clock 0 stands for a failed reading and is not passed on. The empty source list and
            // the rate 0 in the next tasks are treated the same way.
            if (clock != 0)
                OnCurrentClockChanged(0, BTDevice::kClockEntity, clock);
            return clock != 0;
        });
    });
    poller->AddTask(clockPeriod, [this, device] {
        PostJob(3, [this, device] {
            std::vector<std::string> names = device->GetClockSources();
            if (names.empty())
                return false;
            OnClockListChanged(0, BTDevice::kClockEntity, std::move(names));
            return true;
        });
    });
    poller->AddTask(ratePeriod, [this, device] {
        PostJob(4, [this, device] {
            const uint32_t rate = device->GetSampleRate();
            if (rate != 0)
                OnSampleRateChanged(0, BTDevice::kClockEntity, rate);
            return rate != 0;
        });
    });
}

// The key decides what replaces what: one job per key waits at most. Three slider moves before the
// worker's next turn leave a single transfer, the last one.
void Baltaro4StateController::PostJob(int key, Job job)
{
    std::lock_guard<std::mutex> lock(jobsMutex);
    jobs[key] = std::move(job);
}

// Runs one job per turn and then pauses. The job's result is not looked at; a failed read is made
// up for by the next poll.
void Baltaro4StateController::RunJobs()
{
    while (workerRunning)
    {
        // The job leaves the table before it runs, so a transfer that stalls never blocks
        // the timers and the sender thread that post the next ones.
        Job job;
        {
            std::lock_guard<std::mutex> lock(jobsMutex);
            if (!jobs.empty())
            {
                // The map is ordered, so the lowest key goes first: waiting polls run before
                // writes queued under higher parameter ids.
                job = std::move(jobs.begin()->second);
                jobs.erase(jobs.begin());
            }
        }
        if (job)
        {
            // An exception that left the thread function would end the program, so a failing job
            // is logged and the loop goes on.
            try
            {
                job();
            }
            catch (const std::exception& error)
            {
                TLOG("internal", CLog::Error, "BT4 job failed: " << error.what());
            }
        }
        std::this_thread::sleep_for(kWorkerPause);
    }
}

// The periodic read asks for block 0 only. Block 1 and the whole record come in through
// OnMemoryBlockChanged or ReadAll.
bool Baltaro4StateController::ReadStateBlock(const DevicePtr& device)
{
    std::vector<uint8_t> buffer(kSections[0].length, 0);
    uint32_t transferred = 0;
    const DeviceStatus status = device->CallInterface([&](const BTDevice::InterfacePtr& audio) {
        return audio->ClassRequestIn(0, kStateEntity, 0, static_cast<uint16_t>(buffer.size()), buffer.data(),
                                     transferred, kStateBlockTimeoutMs, AudioInterface::kRequestMem);
    });
    if (status != DeviceStatus::Success)
        return false;
    // Cut to what really arrived, so that ApplyStateBlock can tell a short block and ignore it
    // instead of taking the zeros as state.
    buffer.resize(std::min<size_t>(transferred, buffer.size()));
    ApplyStateBlock(0, buffer);
    return true;
}

bool Baltaro4StateController::ReadMeters(const DevicePtr& device)
{
    std::vector<uint8_t> buffer(kMeterBytes, 0);
    uint32_t transferred = 0;
    const DeviceStatus status = device->CallInterface([&](const BTDevice::InterfacePtr& audio) {
        return audio->ClassRequestIn(0, kMeterEntity, 0, static_cast<uint16_t>(buffer.size()), buffer.data(),
                                     transferred, kStateBlockTimeoutMs, AudioInterface::kRequestMem);
    });
    if (status != DeviceStatus::Success)
        return false;
    // After a short read the meters that did not arrive keep their last bytes, as UpdateMeters
    // copies only what it is given.
    buffer.resize(std::min<size_t>(transferred, buffer.size()));
    UpdateMeters(buffer);
    return true;
}

// Takes a block into the current record, posts what changed, and only then moves the previous
// record on. The read-back compares the two records, so updating both at once would hide each
// change.
void Baltaro4StateController::ApplyStateBlock(uint16_t selector, const std::vector<uint8_t>& bytes)
{
    if (selector >= std::size(kSections))
        return;
    const Section section = kSections[selector];
    // A short block would leave part of the section unknown: ignored, the next poll repeats it.
    if (bytes.size() < section.length)
        return;
    {
        std::lock_guard<std::mutex> lock(recordMutex);
        uint8_t* target = current.bytes.data() + section.offset;
        // An unchanged block ends here, without walking through the fields.
        if (std::equal(bytes.begin(), bytes.begin() + static_cast<std::ptrdiff_t>(section.length), target))
            return;
        std::copy_n(bytes.begin(), section.length, target);
    }
    // Runs with recordMutex released, because the read-back methods lock it themselves and a
    // std::mutex must not be locked twice by one thread.
    switch (selector)
    {
    case 0:
        RunReadBack({&table.block0Fields});
        break;
    case 1:
        RunReadBack({&table.block1Fields});
        break;
    default:
        RunReadBack({&table.block1Fields, &table.block0Fields});
        break;
    }
    std::lock_guard<std::mutex> lock(recordMutex);
    // Copied from the current record rather than from the block, so a Store made during the
    // read-back is carried over too.
    std::copy_n(current.bytes.begin() + static_cast<std::ptrdiff_t>(section.offset), section.length,
                previous.bytes.begin() + static_cast<std::ptrdiff_t>(section.offset));
}

// Works through the field lists in the order given. The mixer cells follow for any block, and each
// cell checks for itself whether it changed.
void Baltaro4StateController::RunReadBack(const std::vector<const std::vector<ReadBackEntry>*>& lists)
{
    for (const auto* list : lists)
        for (const ReadBackEntry& entry : *list)
            ReadBackField(entry);
    for (const MixerCellEntry& entry : table.mixerCells)
        ReadBackMixerCell(entry);
}

// Posts one field if its bytes differ between the two records. Until initialised is set, each
// field is posted, changed or not, so the registry starts out complete.
void Baltaro4StateController::ReadBackField(const ReadBackEntry& entry)
{
    const auto cell = static_cast<uint16_t>(entry.subIndex != -1 ? entry.subIndex : entry.index);
    const auto code = static_cast<uint16_t>(entry.code);
    size_t valueSize = 2;
    if (entry.id != -1)
    {
        const size_t bytes = Registry().GetParamById(static_cast<uint32_t>(entry.id)).value.GetByteSize();
        // Values of up to 4 bytes are numbers, and those take two bytes in the record. Longer ones
        // are texts, compared and posted at full size, which must not exceed kStateTextBytes, the
        // size of both buffers.
        valueSize = bytes < 5 ? 2 : bytes;
    }
    std::array<uint8_t, kStateTextBytes> before{};
    std::array<uint8_t, kStateTextBytes> now{};
    {
        std::lock_guard<std::mutex> lock(recordMutex);
        // Both copies are taken under one lock, so the comparison cannot mix states from before
        // and after a Store.
        GetBt4StateValue(&previous, code, cell, before.data());
        GetBt4StateValue(&current, code, cell, now.data());
    }
    if (initialised && std::equal(now.begin(), now.begin() + static_cast<std::ptrdiff_t>(valueSize), before.begin()))
        return;
    if (entry.id == -1)
    {
        DecodeCompositeField(entry);
        return;
    }
    const auto id = static_cast<uint32_t>(entry.id);
    if (valueSize > 2)
    {
        UnitReports().UpdateParamFromDevice(
            id, 0.0f, std::string(now.begin(), now.begin() + static_cast<std::ptrdiff_t>(valueSize)), true);
        return;
    }
    // Low byte first: 34 12 becomes 0x1234. The levels below need the same bits read as a signed
    // word.
    const uint16_t w = static_cast<uint16_t>(now[0] | (now[1] << 8));
    const auto s = static_cast<int16_t>(w);
    double value = w;
    // These codes hold a gain word that is turned into dB within the field's own range. Other
    // codes hold the plain number.
    switch (code)
    {
    case 284:
    case 307:
        value = RoundToTenth(WordDb(s, -127.0, 12.0));
        break;
    case 329:
        value = RoundToTenth(WordDb(s, -12.0, 12.0));
        break;
    case 296:
        value = RoundToTenth(WordDb(s, 0.0, 24.0));
        break;
    default:
        break;
    }
    PostScaled(id, static_cast<float>(value));
}

void Baltaro4StateController::ReadBackMixerCell(const MixerCellEntry& entry)
{
    // A cell counts as changed when either of its words changed: a pan move may change the
    // right word alone.
    const auto code = static_cast<uint16_t>(entry.code);
    bool changed = false;
    {
        std::lock_guard<std::mutex> lock(recordMutex);
        for (int side = 0; side < 2; ++side)
        {
            const auto cell = static_cast<uint16_t>(entry.cell + side);
            uint16_t before = 0;
            uint16_t now = 0;
            GetBt4StateValue(&previous, code, cell, &before);
            GetBt4StateValue(&current, code, cell, &now);
            changed = changed || before != now;
        }
    }
    // During the hold the user's move wins over what the unit reports, even if the cell changed.
    if ((!initialised || changed) && !mixerHold)
        DecodeMixerCell(entry);
}

// Posts the meters that moved and derives the talkback and loopback meters from them. It takes
// recordMutex, through Current, while holding meterMutex, so code that already holds recordMutex
// must not call it.
void Baltaro4StateController::UpdateMeters(const std::vector<uint8_t>& bytes)
{
    const DeviceReportBatch batch(UnitReports());
    std::lock_guard<std::mutex> lock(meterMutex);
    std::memcpy(meterBuffer.data(), bytes.data(), std::min(bytes.size(), kMeterBytes));
    const auto* raw = reinterpret_cast<const uint8_t*>(meterBuffer.data());
    for (size_t i = 0; i < kMeterCount; ++i)
    {
        // The low byte is dropped and the rest scaled by 2^-23: 0x40000000 becomes 0x400000, which
        // is 0.5.
        const float level = static_cast<float>(MeterAt(raw, i) >> 8) * std::ldexp(1.0f, -23);
        // Compared with the level last posted, not last read, so a slow drift still shows once it
        // has added up.
        if (std::fabs(level - meterLevels[i]) > kBT4StateMeterChange)
        {
            meterLevels[i] = level;
            Post(meterIds[i], level);
        }
        // The talkback meter copies meter 7, so it is handled right after that one has its new
        // level.
        if (i != 7)
            continue;
        if (Current(72, 0) == 1)
        {
            const USBParameter& talkback = Registry().GetParamById(talkbackVuId);
            const bool isFloat = talkback.value.IsNumber();
            if (!isFloat)
                CLog::LogConditionFailed(false, "mType == kType_Float", __LINE__, __FILE__, "internal");
            Post(talkbackVuId, isFloat ? meterLevels[7] : 0.0f);
        }
        else if (Registry().GetParamById(talkbackVuId).value.GetNumber() != 0.0f)
        {
            // Posted once when talkback ends; after that the value is already 0 and the branch is
            // not taken.
            Post(talkbackVuId, 0.0f);
        }
    }
    // Stays at 0 above 48000 and for a source other than 1 to 3.
    std::array<float, 2> loopback{};
    if (sampleRate <= 48000.0f)
    {
        const float source = ScaledOf("Loopback Source");
        if (source == 1.0f || source == 2.0f || source == 3.0f)
        {
            // The main output meters of the mixers start at 24, two for each: source 2 reads 26
            // and 27.
            const size_t left = 24 + 2 * (static_cast<size_t>(source) - 1);
            loopback = {meterLevels[left], meterLevels[left + 1]};
        }
    }
    for (size_t n = 0; n < 2; ++n)
    {
        if (std::fabs(Registry().GetParamById(loopbackVuIds[n]).value.GetNumber() - loopback[n]) > kBT4StateMeterChange)
            Post(loopbackVuIds[n], loopback[n]);
    }
}

// ---------------------------------------------------------------------------------------
// Records and reports

uint16_t Baltaro4StateController::Current(uint16_t code, uint16_t index)
{
    // Returns a copy taken under recordMutex, so it must not be called with that mutex held.
    uint16_t value = 0;
    std::lock_guard<std::mutex> lock(recordMutex);
    GetBt4StateValue(&current, code, index, &value);
    return value;
}

uint16_t Baltaro4StateController::Previous(uint16_t code, uint16_t index)
{
    uint16_t value = 0;
    std::lock_guard<std::mutex> lock(recordMutex);
    GetBt4StateValue(&previous, code, index, &value);
    return value;
}

// Changes the current record only. The previous one keeps the old value, so the next read-back to
// run still sees the field as changed.
void Baltaro4StateController::Store(uint16_t code, uint16_t index, uint16_t value)
{
    std::lock_guard<std::mutex> lock(recordMutex);
    SetBt4StateValue(code, index, &value, &current);
}

// Gives the registry's own record, not a copy. Index and channel count from 0, and -1 stands for
// none.
USBParameter& Baltaro4StateController::ExpandName(const std::string& nameTemplate, int index, int channel, int mixer)
{
    return GetParamByName(DeviceParameterNames::ExpandBt4Name(nameTemplate, index, channel, mixer));
}

uint32_t Baltaro4StateController::IdOf(const std::string& name)
{
    return GetParamByName(name).id;
}

// Takes the normalised value; PostScaled is for values in the parameter's own unit, such as dB.
void Baltaro4StateController::Post(uint32_t id, float value)
{
    UnitReports().UpdateParamFromDevice(id, value, std::string(), true);
}

void Baltaro4StateController::Post(const std::string& name, float value)
{
    Post(IdOf(name), value);
}

void Baltaro4StateController::PostScaled(uint32_t id, float scaled)
{
    Post(id, Registry().GetParamById(id).ToNormalized(scaled));
}

// The reverse of PostScaled: the registry's normalised value in the parameter's own unit.
float Baltaro4StateController::ScaledOf(uint32_t id)
{
    const USBParameter& record = Registry().GetParamById(id);
    return record.ToScaled(record.value.GetNumber());
}

float Baltaro4StateController::ScaledOf(const std::string& name)
{
    return ScaledOf(IdOf(name));
}

// ---------------------------------------------------------------------------------------
// Start-up

void Baltaro4StateController::ReadAll()
{
    QC_ASSERT_MESSAGE_THREAD();
    Post("IsInit", 0.0f);
    // The link handling is suspended while the whole state is posted and resumed at the end, on
    // the failure paths as well.
    GetParamByName("Suspend Links").NotifyViews();
    if (const DevicePtr device = LockDevice())
    {
        std::vector<uint8_t> buffer(Record::kBytes, 0);
        uint32_t transferred = 0;
        const DeviceStatus status = device->CallInterface([&](const BTDevice::InterfacePtr& audio) {
            return audio->ClassRequestIn(0, kStateEntity, 2, static_cast<uint16_t>(buffer.size()), buffer.data(),
                                         transferred, kReadAllTimeoutMs, AudioInterface::kRequestMem);
        });
        // The record is read in one piece, and anything shorter is dropped, which leaves the
        // current record as it was.
        if (status == DeviceStatus::Success && transferred >= buffer.size())
        {
            {
                std::lock_guard<std::mutex> lock(recordMutex);
                std::copy(buffer.begin(), buffer.end(), current.bytes.begin());
            }
            // Before the first SetInitialized this posts each listed field. A later call posts
            // only what differs from the previous record.
            RunReadBack({&table.block1Fields, &table.block0Fields});
        }
    }
    else
    {
        TLOG("BTDevice", CLog::Warning, "BTDevice is expired");
    }
    {
        std::lock_guard<std::mutex> lock(recordMutex);
        // Done after a failed read too, so that both records agree and later comparisons start
        // from a known point.
        previous = current;
    }
    GetParamByName("Unsuspend Links").NotifyViews();
}

// Ends the start-up that ReadAll began: settles the digital output flags, reports IsInit and
// switches the read-back to changes only.
bool Baltaro4StateController::SetInitialized()
{
    QC_ASSERT_MESSAGE_THREAD();
    const bool adat = GetParamByName("ADAT Enabled").value.GetNumber() > 0.0f;
    const bool spdif = GetParamByName("SPDIF Enabled").value.GetNumber() > 0.0f;
    // The views see a change and end at 0.
    if (adat && !spdif)
    {
        SetSpdifEnabled(true);
        SetSpdifEnabled(false);
    }
    else if (!adat && spdif)
    {
        SetAdatEnabled(true);
        SetAdatEnabled(false);
    }
    GetParamByName("SPDIF Type").NotifyViews();
    UpdateAdatAvailability();
    Post("IsInit", 1.0f);
    // Set last, so the fields are still posted unconditionally while the steps above run.
    initialised = true;
    return true;
}

// ---------------------------------------------------------------------------------------
// Listener calls

void Baltaro4StateController::OnControlValueChanged(uint8_t iface, uint8_t unit, uint16_t control, uint8_t channel,
                                                    int32_t value)
{
    // The registry and its views belong to the message thread: the value goes there.
    ParameterSet* registry = &Registry();
    // The closure holds the registry and the host but not this controller, so it does not depend
    // on the controller still being there when it runs. The two it holds must outlive it.
    IUnitReports* host = &UnitReports();
    host->CallInGuiThread([registry, host, iface, unit, control, channel, value] {
        const USBParameter& record = registry->GetAudioControlParam(iface, unit, control, channel);
        if (record.id == 0 || record.name.empty())
            return;
        const float normalised = record.ToNormalized(static_cast<float>(value));
        // A value the registry already has is not set again, which would notify the views and send
        // it once more for nothing.
        if (normalised != record.value.GetNumber())
            host->SetParamAndSend(record.id, normalised, true, true);
    });
}

void Baltaro4StateController::OnClockListChanged(uint8_t, uint8_t, std::vector<std::string> names)
{
    USBParameter& record = Registry().GetClockParam();
    if (record.id != 0 && !record.name.empty())
        UnitReports().UpdateClockSourceItems(record, names);
}

void Baltaro4StateController::OnCurrentClockChanged(uint8_t, uint8_t, uint8_t value)
{
    // Only tried, never waited for: SetClockSource can hold this mutex for seconds, and waiting
    // would stall the worker and each job behind this one.
    std::unique_lock<std::mutex> lock(clockMutex, std::try_to_lock);
    if (!lock.owns_lock())
        return; // a clock-source change is in progress; the next poll repeats the report
    // Only the id: the record's item list changes on the message thread.
    const USBParameter& record = Registry().GetClockParam();
    const int clock = value & 0xFF;
    if (record.id == 0 || record.name.empty() || clock == currentClock)
        return;
    // -1 means that no clock has been reported yet, so the first report is not logged as a change.
    if (currentClock != -1)
        TLOG("gui", CLog::Error, "Clock Change from " << currentClock.load() << " to " << clock);
    // Both calls below read currentClock, so it has to be set first.
    currentClock = clock;
    UpdateClockLocked();
    UpdateClockParam(record.id);
}

void Baltaro4StateController::OnSampleRateChanged(uint8_t iface, uint8_t unit, uint32_t rate)
{
    const USBParameter& record = Registry().GetSampleRateParam(iface, unit);
    const auto r = static_cast<float>(rate);
    // A sampleRate of 0 means no rate has been reported yet: the first report is always posted,
    // even if the registry happens to show the same rate.
    if (sampleRate != 0.0f && r == record.ToScaled(record.value.GetNumber()))
        return;
    Post(record.id, record.ToNormalized(r));
    sampleRate = r;
    UpdateAdatAvailability();
}

void Baltaro4StateController::OnMemoryBlockChanged(const USB::UniqueDeviceIdentifier&, uint8_t, uint8_t entity,
                                                   uint16_t selector, const std::vector<uint8_t>& bytes)
{
    // Blocks reported by the unit take the same two paths as polled ones, so both sources follow
    // the same rules. Other entities are ignored.
    if (entity == kMeterEntity)
        UpdateMeters(bytes);
    else if (entity == kStateEntity)
        ApplyStateBlock(selector, bytes);
}

// ---------------------------------------------------------------------------------------
// Clock, rate and digital outputs

void Baltaro4StateController::UpdateClockLocked()
{
    // Locked when the clock the unit is set to is the one it runs on: word 103 counts from 1, so
    // clock 2 matches the word 3.
    Post("Clock Locked", Current(103, 0) == currentClock + 1 ? 1.0f : 0.0f);
}

// If the word and the running clock agree, the parameter is set to that clock, unless it already
// shows it. If not, it shows the clock asked for: word 3 with clock 0 running shows 2.
void Baltaro4StateController::UpdateClockParam(uint32_t clockId)
{
    // Both values are read here and copied into the closure, which may run later, when they have
    // changed again.
    const int requested = Current(103, 0);
    const int clock = currentClock;
    // The clock record's items are replaced on the message thread whenever the driver's
    // list changes: its value is converted there.
    ParameterSet* registry = &Registry();
    IUnitReports* host = &UnitReports();
    host->CallInGuiThread([registry, host, clockId, requested, clock] {
        const USBParameter& record = registry->GetParamById(clockId);
        if (requested == clock + 1)
        {
            if (record.ToScaled(record.value.GetNumber()) != static_cast<float>(clock))
            {
                TLOG("parameters", CLog::Error, "Set Param Clock Current");
                host->UpdateParamFromDevice(clockId, record.ToNormalized(static_cast<float>(clock)), std::string(),
                                            true);
            }
        }
        else
        {
            TLOG("parameters", CLog::Error, "Set Param Clock Last");
            host->UpdateParamFromDevice(clockId, record.ToNormalized(static_cast<float>(requested - 1)), std::string(),
                                        true);
        }
    });
}

void Baltaro4StateController::UpdateAdatAvailability()
{
    // Needs both: the optical port not taken by S/PDIF, which is word 322 at 2, and a rate of at
    // most 96000. At 192000 ADAT is off for any port setting.
    Post("ADAT Enabled", Current(322, 0) != 2 && sampleRate <= 96000.0f ? 1.0f : 0.0f);
}

void Baltaro4StateController::SetAdatEnabled(bool on)
{
    Post("ADAT Enabled", on ? 1.0f : 0.0f);
}

void Baltaro4StateController::SetSpdifEnabled(bool on)
{
    Post("SPDIF Enabled", on ? 1.0f : 0.0f);
}

// ---------------------------------------------------------------------------------------
// Hold windows

void Baltaro4StateController::StartHold(int timerId, std::atomic<bool>& hold)
{
    const auto ms = static_cast<int>(ScaledOf("Level Ignore Update Time"));
    std::lock_guard<std::mutex> lock(holdTimerMutex);
    // Stopping the timer first starts the window afresh, so the hold lasts until the set time
    // after the last move, not the first.
    stopTimer(timerId);
    hold = true;
    // At least 1 ms, so a setting of 0 still gives the timer a real interval to end the hold with.
    startTimer(timerId, std::max(ms, 1));
}

// Ends the hold that belongs to the timer.
void Baltaro4StateController::timerCallback(int timerId)
{
    QC_ASSERT_MESSAGE_THREAD();
    std::lock_guard<std::mutex> lock(holdTimerMutex);
    if (timerId == kOutputHoldTimer)
        outputHold = false;
    else if (timerId == kMixerHoldTimer)
        mixerHold = false;
    // The timer would otherwise keep firing; each hold needs it once, and StartHold starts it
    // again.
    stopTimer(timerId);
}

} // namespace Tarvel::Baltaro::BT4
