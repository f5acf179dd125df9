#pragma once

#include <algorithm>
#include <array>
#include <atomic>
#include <cmath>
#include <cstdint>
#include <exception>
#include <functional>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "BaltaroLib/BTDevice.h"
#include "CLog.h"
#include "Controller/ParameterSet.h"
#include "Controller/State/HandOverFilter.h"
#include "Controller/State/IDeviceStateController.h"
#include "Controller/State/IStateControllerHost.h"
#include "Controller/State/LevelPanEncoding.h"
#include "Controller/State/MixChannelState.h"
#include "Controller/State/SParamHandler.h"
#include "Controller/State/SoftwareMixerController.h"
#include "WriteOutcome.h"

namespace Tarvel::Quillet
{

// The buffer sizes the driver offers at a sample rate (three groups of rates), or null for
// a rate outside the groups.
const std::vector<std::string>* BufferSizeListFor(uint32_t sampleRate);

// The state controller of the small interfaces, over the model's firmware state record,
// its parameter enumeration, its index enumeration and its device class (QL4Device,
// QL1Device, QL2Device).
//
// Reads the whole record on a schedule and runs the on-change callback of every handler
// whose fields changed; runs the setters of the handlers bound to a written parameter;
// follows the sample rate and the driver buffer size; owns the driver-side software mixer
// of the models that have one.
//
// Threads and the state copies: the polling thread reads the device into a local record,
// then, under the record lock, moves current to previous, stores the new record and picks
// the handlers that changed; their callbacks run after the lock is released and read
// fields through CurrentValue, which locks again. Setters that store into current
// (StoreCurrentValue) take the record lock for the store only. The mix-channel setters also
// hold mixerLock for the whole of a pair's writes, and their callbacks only try it; a state
// read holds mixerLock from the block read through its callbacks, so that it never sees half
// a pair. Lock order: mixerLock, then the record lock; the record lock is never held while
// calling out.
//
// The unit's state is unknown until a whole record has been read: the registry holds the
// map's defaults, not the unit's values. Until then no setter runs (SetStateParam writes
// nothing and answers false) and "IsInit" stays 0, so that the views show the state as not
// known and take nothing they show for the unit's. The first record read reports every
// handler, as a forced read does, and then, once the application has called SetInitialized,
// "IsInit" = 1 after those values. ReadAll is that read when the unit answers at once;
// otherwise the state task's first successful read is.
//
// A model constructor builds its handlers (and mixer), then calls Start().
template <typename State, typename ParamEnum, typename IndexEnum, typename Device>
class QuilletStateControllerBase : public Baltaro::IDeviceStateController
{
public:
    using Handler = Baltaro::SParamHandler<State, ParamEnum, 0, nullptr>;
    using Field = typename Handler::Field;
    using Record = Baltaro::USBParameter;
    using DeviceType = Device;

    static constexpr uint8_t kStateRequest = 0xB2;
    static constexpr uint8_t kMeterRequest = 0xC2;
    static constexpr uint32_t kRequestTimeoutMs = 1000;
    static constexpr uint8_t kClockInterface = 0;
    static constexpr uint8_t kClockUnit = 40;

    // "Buffer Size" is looked up here: a map without it fails at once (std::out_of_range).
    QuilletStateControllerBase(Baltaro::IStateControllerHost* controller, DeviceRef device,
                               Baltaro::ParameterSet* registry, bool boot0)
        : IDeviceStateController(registry, controller, std::move(device))
        , m_boot0(boot0)
    {
        m_bufferSize = &GetParamByName("Buffer Size");
    }

    ~QuilletStateControllerBase() override
    {
        // No task may run once the members below start to go.
        StopScheduler();
        if (const DevicePtr device = HasReleasedDevice() ? nullptr : LockDevice())
            device->StopPolling();
        m_mixer.reset();
    }

    void OnControlValueChanged(uint8_t, uint8_t, uint16_t, uint8_t, int32_t) override {}
    void OnClockListChanged(uint8_t, uint8_t, std::vector<std::string>) override {}
    void OnCurrentClockChanged(uint8_t, uint8_t, uint8_t) override {}
    void OnMemoryBlockChanged(const USB::UniqueDeviceIdentifier&, uint8_t, uint8_t, uint16_t,
                              const std::vector<uint8_t>&) override
    {
    }

    // Reports a new sample rate (the first one always) and installs the buffer sizes the
    // rate offers. Also called by the models' sample-rate task.
    void OnSampleRateChanged(uint8_t iface, uint8_t unit, uint32_t rate) override
    {
        std::lock_guard<std::mutex> lock(m_rateLock);
        // Read in place: a copy would read the record's views, which the message thread binds
        // and unbinds meanwhile.
        const Record& record = Registry().GetSampleRateParam(iface, unit);
        if (record.name.empty())
            return; // no sample-rate record for that clock: the registry has logged it
        if (m_sampleRate != 0 && static_cast<float>(rate) == record.ToScaled(record.value.GetNumber()))
            return;
        Report(record.id, record.ToNormalized(static_cast<float>(rate)));
        m_sampleRate = rate;

        if (const std::vector<std::string>* sizes = BufferSizeListFor(rate))
        {
            // The item lists belong to the message thread, where the views read them.
            Baltaro::ParameterSet* registry = &Registry();
            this->CallInGuiThreadWhileOpen([registry, items = *sizes] { registry->SetBufferSizeList(items); });
        }
        // Unchanged, so that the views redraw it with the new items.
        Report(m_bufferSize->id, m_bufferSize->value.GetNumber());
        m_bufferSizeHandOver.Forget(); // the sizes the rate offers changed
    }

    // A buffer-size write the driver may have refused: the next size read is compared again.
    bool SetParam(uint32_t id, float value, const std::string& text) override
    {
        const bool written = IDeviceStateController::SetParam(id, value, text);
        if (id == m_bufferSize->id)
            m_bufferSizeHandOver.Forget();
        return written;
    }

    // A buffer size the driver reports; ignored when the current rate does not offer it.
    // Compared on the message thread: the record's item list changes there with the rate. A
    // size the same as the last one handed over waits for a buffer-size write, a new rate or
    // every kBufferSizeRecheckPolls-th poll, which puts right a record changed some other way.
    void OnBufferSizeRead(uint32_t size)
    {
        if (!m_bufferSizeHandOver.Passes(size))
            return;
        uint32_t rate = 0;
        {
            std::lock_guard<std::mutex> lock(m_rateLock);
            rate = m_sampleRate;
        }
        Baltaro::ParameterSet* registry = &Registry();
        Baltaro::IUnitReports* host = &UnitReports();
        this->CallInGuiThreadWhileOpen([registry, host, id = m_bufferSize->id, size, rate] {
            const Record& bufferSize = registry->GetParamById(id);
            if (static_cast<float>(size) == bufferSize.ToScaled(bufferSize.value.GetNumber()))
                return;
            if (const std::vector<std::string>* sizes = BufferSizeListFor(rate))
            {
                if (std::find(sizes->begin(), sizes->end(), std::to_string(size)) == sizes->end())
                    return;
            }
            host->UpdateParamFromDevice(id, bufferSize.ToNormalized(static_cast<float>(size)), std::string(), true);
        });
    }

    // "IsInit" = 0, then one forced state read, so every handler reports once, in handler
    // order. A registry without "IsInit" throws std::out_of_range before the read.
    void ReadAll() override
    {
        Report(GetParamByName("IsInit").id, 0.0f);
        ReadState(true);
    }
    // The state task makes the same read on the scheduler's thread.
    bool CanReadAllOffTheMessageThread() const override { return true; }
    // The driver answers the rate without the unit (it follows the audio server then).
    void PollWhileHeld() override { PollSampleRate(); }

    // Lets the tasks run. "IsInit" = 1 only when the unit's state is known; otherwise the
    // first full read reports it after the unit's values. A registry without "IsInit"
    // throws std::out_of_range before polling starts.
    bool SetInitialized() override
    {
        GetParamByName("IsInit"); // a map without it is refused before polling starts
        bool known = false;
        {
            std::lock_guard<std::mutex> lock(m_knownLock);
            m_initialisedAsked = true;
            known = m_stateKnown.load();
        }
        bool running = false;
        if (known)
        {
            running = IDeviceStateController::SetInitialized();
        }
        else
        {
            TLOG("state", CLog::Warning,
                 "The unit's state could not be read yet: it is read again before anything is written");
            RunTasks();
            running = true;
        }
        if (m_mixer)
            m_mixer->LoadDefaultPresetIfEmpty();
        return running;
    }

    // Once the unit's state has been read: one that has not answered yet (a slow unit, say)
    // gets its mix after its first whole read, so that the writes do not pile up in front of
    // the reads.
    void WriteShownMix(const std::function<bool()>& stopped) override
    {
        if (!m_mixer)
            return;
        {
            std::lock_guard<std::mutex> lock(m_knownLock);
            if (!m_stateKnown.load())
            {
                m_mixAwaitsState = true;
                return;
            }
        }
        m_mixer->WriteMix(stopped);
    }

    // Whether a whole state record has been read from the unit. Any thread.
    bool IsStateKnown() const { return m_stateKnown.load(); }

    // A parameter no handler writes (one only read from the unit) never reaches it.
    bool CanWriteParam(uint32_t id) const override
    {
        if (m_mixer && m_mixer->Handles(id))
            return true;
        for (const Handler& handler : m_handlers)
            if (handler.RefersTo(id))
                return true;
        const auto found = Registry().deviceParams.find(id);
        return found != Registry().deviceParams.end() && IsCommonParamName(found->second.name);
    }

    // The software mixer first, then every handler bound to the id, in handler order. The
    // setters read the new value from the registry, which the application set first.
    bool SetStateParam(uint32_t id, float value, const std::string& /*text*/) override
    {
        if (m_mixer && m_mixer->SetParam(id, value))
            return true;
        std::vector<Handler*> bound;
        for (Handler& handler : m_handlers)
        {
            if (handler.RefersTo(id))
                bound.push_back(&handler);
        }
        if (bound.empty())
        {
            TLOG("parameters", CLog::Warning, "ParamId " << id << " is not recorded as a StateParam.");
            return false;
        }
        // What the registry holds before the first full read is the map's default, never the
        // unit's value: it is not written.
        if (!m_stateKnown.load())
        {
            TLOG("parameters", CLog::Warning,
                 "ParamId " << id << " is not written: the unit's state has not been read yet.");
            return false;
        }
        // A setter stores what it writes into the current copy first; when the unit refused
        // every write outright, that is put back, so that the copy stays the unit's (see
        // ShowUnitValue). One taken in part is read again at the next poll.
        const State before = CurrentState();
        std::vector<LevelPanMemory> memoriesBefore(bound.size());
        {
            std::lock_guard<std::recursive_mutex> pairs(m_mixerLock);
            m_pairMemories.resize(m_handlers.size());
            for (size_t i = 0; i < bound.size(); ++i)
                memoriesBefore[i] = m_pairMemories[static_cast<size_t>(bound[i] - m_handlers.data())];
        }
        // A read waits for the writes and for what a refusal puts back: between the two it
        // would take the unit's words and then be told to report them once more.
        std::lock_guard<std::recursive_mutex> whole(m_mixerLock);
        const USB::WriteOutcome outcome;
        for (Handler* handler : bound)
            handler->setter(*handler);
        if (outcome.Written() == 0 && outcome.Failed() > 0 && outcome.Failed() != outcome.Short())
        {
            for (size_t i = 0; i < bound.size(); ++i)
            {
                Handler& handler = *bound[i];
                {
                    std::lock_guard<std::mutex> lock(m_recordLock);
                    for (const auto& [key, field] : handler.fields)
                        handler.Write(field, m_current, handler.Read(field, before));
                }
                m_pairMemories[static_cast<size_t>(&handler - m_handlers.data())] = memoriesBefore[i];
                RereadOnNextPoll(handler);
            }
        }
        return true;
    }

    // The handlers bound to the id report the current copy: the unit's words, as last read or
    // written. Nothing before the unit's state is known.
    void ShowUnitValue(uint32_t id) override
    {
        if (!m_stateKnown.load())
            return;
        for (Handler& handler : m_handlers)
            if (handler.RefersTo(id))
                handler.onChange(handler);
    }

    // One state poll: with force, every handler reports; otherwise those whose fields
    // changed. The first record read while the state is unknown reports every handler too,
    // then makes the state known (and reports "IsInit" = 1 when SetInitialized was called).
    // A device that is gone, of another model, or that fails the request changes nothing.
    void ReadState(bool force)
    {
        const DevicePtr device = LockDevice();
        auto* model = dynamic_cast<Device*>(device.get());
        if (model == nullptr)
            return;
        // Never between the two words of a pair being written: a block read there holds one
        // new and one old word, a level and pan that nobody set, which the views would take
        // (and pass on to the other strips of a group). The setter holds the lock for one pair.
        std::lock_guard<std::recursive_mutex> pairs(m_mixerLock);
        State fresh{};
        if (!ReadStateBlock(*model, fresh))
            return;
        const bool firstRecord = !m_stateKnown.load();
        force = force || firstRecord;

        std::vector<Handler*> changed;
        {
            std::lock_guard<std::mutex> lock(m_recordLock);
            m_previous = m_current;
            m_current = fresh;
            m_reread.resize(m_handlers.size(), false);
            for (size_t i = 0; i < m_handlers.size(); ++i)
            {
                Handler& handler = m_handlers[i];
                if (force || m_reread[i] || handler.HasChanged(m_current, m_previous))
                    changed.push_back(&handler);
            }
            std::fill(m_reread.begin(), m_reread.end(), false);
        }
        for (Handler* handler : changed)
            handler->onChange(*handler);
        if (firstRecord)
            MarkStateKnown();
        else if (force)
            MarkStateKnownAgain();
    }

    // A field of the current copy.
    uint16_t CurrentValue(const Handler& handler, const Field& field) const
    {
        std::lock_guard<std::mutex> lock(m_recordLock);
        return handler.Read(field, m_current);
    }

    // Stores a field into the current copy (a setter that writes the device itself, so the
    // next poll finds the device matching).
    void StoreCurrentValue(const Handler& handler, const Field& field, uint16_t value)
    {
        std::lock_guard<std::mutex> lock(m_recordLock);
        handler.Write(field, m_current, value);
    }

    // Writes one word of the handler to the unit. Written, the current copy holds it, so that
    // the next poll compares against what the unit now has; not written, the next poll
    // reports the handler whatever it finds, so the registry shows the unit's real word.
    bool WriteHandlerWord(const Handler& handler, const Field& field, uint16_t value)
    {
        const bool written =
            WriteDeviceWord(static_cast<uint16_t>(field.index), static_cast<uint16_t>(field.sub), value, 0);
        if (written)
            StoreCurrentValue(handler, field, value);
        else
            RereadOnNextPoll(handler);
        return written;
    }

    // The next state poll runs the handler's on-change callback even when its words look
    // unchanged (a write failed, and a read may have overlapped it).
    void RereadOnNextPoll(const Handler& handler)
    {
        std::lock_guard<std::mutex> lock(m_recordLock);
        m_reread.resize(m_handlers.size(), false);
        const auto index = static_cast<size_t>(&handler - m_handlers.data());
        if (index < m_reread.size())
            m_reread[index] = true;
    }

    State CurrentState() const
    {
        std::lock_guard<std::mutex> lock(m_recordLock);
        return m_current;
    }

    // The upper 24 bits of a meter as a fraction of full scale. The multiplier is the float
    // one step above 2^-23 (1/8388607), not 2^-23 itself.
    static float MeterValue(int32_t raw) { return static_cast<float>(raw >> 8) * 1.192093e-7f; }

    std::recursive_mutex& MixerLock() { return m_mixerLock; }
    bool IsBoot0() const { return m_boot0; }
    const std::vector<Handler>& Handlers() const { return m_handlers; }
    SoftwareMixerController* Mixer() const { return m_mixer.get(); }

    // The device requests of the small interfaces. The reply must fill the block.
    static bool ReadStateBlock(Device& device, State& out)
    {
        const uint32_t length = 2u * device.StateWordCount();
        if (length > sizeof(State))
        {
            TLOG("state", CLog::Error, "State block of " << length << " bytes does not fit the state record");
            return false;
        }
        return ReadBlock(device, kStateRequest, reinterpret_cast<uint8_t*>(&out), length);
    }

    static bool ReadMeterBlock(Device& device, std::vector<int32_t>& meters)
    {
        meters.assign(device.MeterCount(), 0);
        std::vector<uint8_t> bytes(4 * meters.size(), 0);
        if (!ReadBlock(device, kMeterRequest, bytes.data(), static_cast<uint32_t>(bytes.size())))
            return false;
        for (size_t i = 0; i < meters.size(); ++i)
        {
            const uint32_t raw = static_cast<uint32_t>(bytes[4 * i]) | (static_cast<uint32_t>(bytes[4 * i + 1]) << 8) |
                                 (static_cast<uint32_t>(bytes[4 * i + 2]) << 16) |
                                 (static_cast<uint32_t>(bytes[4 * i + 3]) << 24);
            meters[i] = static_cast<int32_t>(raw);
        }
        return true;
    }

protected:
    void RegisterPollingTasks(const DevicePtr& device) override { device->WatchSampleRate(); }

    // Task bodies the models register.
    void PollState() { ReadState(false); }

    void PollSampleRate()
    {
        const DevicePtr device = LockDevice();
        if (!device)
            return;
        const uint32_t rate = device->GetSampleRate();
        if (rate != 0)
            OnSampleRateChanged(kClockInterface, kClockUnit, rate);
    }

    void PollBufferSize()
    {
        const DevicePtr device = LockDevice();
        if (!device)
            return;
        uint32_t size = 0;
        const USB::DeviceStatus status =
            device->CallInterface([&size](const BaltaroLib::BTDevice::InterfacePtr& audio) {
                return audio->GetAsioBufferSize(kAsioEntity, kAsioBufferSize, size,
                                                BaltaroLib::BTDevice::kParamTimeoutMs);
            });
        if (status == USB::DeviceStatus::Success)
            OnBufferSizeRead(size);
    }

    // How a model schedules its tasks. The state is read every 250 ms, the sample rate and
    // the buffer size every 50 ms, the meters at the model's own period.
    struct PollingPlan
    {
        int64_t meterPeriodMs = 50;
        bool metersInBootMode = false; // false: a unit in boot mode gets no meter task
        bool watchRateFirst = true;    // the sample-rate watch before the tasks, else after them
    };

    // Registers state, meters, sample rate and buffer size, in that order, and the
    // sample-rate watch.
    void RegisterTasks(const DevicePtr& device, const PollingPlan& plan, std::function<void()> meterTask)
    {
        if (plan.watchRateFirst)
            device->WatchSampleRate();
        AddPollingTask([this] { PollState(); }, 250);
        if (plan.metersInBootMode || !m_boot0)
            AddPollingTask(std::move(meterTask), plan.meterPeriodMs);
        AddPollingTask([this] { PollSampleRate(); }, 50);
        AddPollingTask([this] { PollBufferSize(); }, 50);
        if (!plan.watchRateFirst)
            device->WatchSampleRate();
    }

    // One meter poll: reads the model's block and, when the read gave all N meters, hands it
    // to send; then, read or not, the software mixer's meters. A device that is gone or of
    // another model skips both.
    template <size_t N, typename Send>
    void PollMeters(Send&& send)
    {
        const DevicePtr device = LockDevice();
        auto* model = dynamic_cast<Device*>(device.get());
        if (model == nullptr)
            return;
        std::vector<int32_t> read;
        const Baltaro::DeviceReportBatch batch(UnitReports());
        if (ReadMeterBlock(*model, read) && read.size() == N)
        {
            // Silence after silence changes no meter, whatever the routing: a silent unit posts
            // nothing to the message thread.
            const bool silent = std::all_of(read.begin(), read.end(), [](int32_t raw) { return raw == 0; });
            if (!silent || !m_lastMetersSilent)
            {
                std::array<int32_t, N> block{};
                std::copy(read.begin(), read.end(), block.begin());
                send(block);
            }
            m_lastMetersSilent = silent;
        }
        if (m_mixer)
            m_mixer->UpdateMeters();
    }

    // Reports one meter for the registry parameter of that name; an unknown name throws
    // std::out_of_range.
    void SendMeterValue(const std::string& name, int32_t raw) { ReportMeter(GetParamByName(name).id, MeterValue(raw)); }

    // Runs one poll's meter sends. The first failure (a name the registry lacks) ends that
    // poll's sends with a warning; the next poll tries again.
    template <typename Sends>
    static void SendMetersGuarded(Sends&& sends)
    {
        try
        {
            sends();
        }
        catch (const std::exception& e)
        {
            TLOG("param", CLog::Warning, e.what());
        }
    }

    // Handlers shared by the small interfaces, added in the order the models list them.

    // A switch: reports 0 or 1; writes the truncated normalised value.
    void AddOnOffHandler(Record& record, ParamEnum index, int32_t sub)
    {
        m_handlers.emplace_back(
            record, index, sub, kDefault, [this](Handler& h) { OnOffChanged(h); },
            [this](Handler& h) { OnOffWrite(h); });
    }

    // A level word (dB × 256); silenceWord picks 0x8000 rather than 0 for -inf dB.
    void AddLevelHandler(Record& record, ParamEnum index, int32_t sub, bool silenceWord)
    {
        m_handlers.emplace_back(
            record, index, sub, kDefault, [this](Handler& h) { LevelChanged(h); },
            [this, silenceWord](Handler& h) { LevelWrite(h, silenceWord); });
    }

    // A mono mix channel: left and right words from a level and a pan parameter.
    void AddLevelPanHandler(Record& level, Record& pan, ParamEnum leftIndex, ParamEnum rightIndex, int32_t channel,
                            const Record& leftTypedBy, const Record& rightTypedBy)
    {
        Handler handler([this](Handler& h) { WithMixAccess(h, &LevelPanOnChange); },
                        [this](Handler& h) { WithMixAccess(h, &LevelPanSetter); });
        handler.AddField("LevelLeft", leftIndex, channel, leftTypedBy);
        handler.AddField("LevelRight", rightIndex, channel, rightTypedBy);
        handler.AddParam("Level", level);
        handler.AddParam("Pan", pan);
        m_handlers.push_back(std::move(handler));
    }

    // A stereo pair whose two words carry one level.
    void AddReplicatedLevelHandler(Record& record, ParamEnum index, int32_t sub, ParamEnum replicaIndex,
                                   int32_t replicaSub, const Record& replicaTypedBy)
    {
        Handler handler(
            record, index, sub, kDefault, [this](Handler& h) { WithMixAccess(h, &ReplicatedLevelOnChange); },
            [this](Handler& h) { WithMixAccess(h, &ReplicatedLevelSetter); });
        handler.AddField(kReplicated, replicaIndex, replicaSub, replicaTypedBy);
        m_handlers.push_back(std::move(handler));
    }

    // A stereo pair of switches driven by one parameter.
    void AddReplicatedOnOffHandler(Record& record, ParamEnum index, int32_t sub, ParamEnum replicaIndex,
                                   int32_t replicaSub, const Record& replicaTypedBy)
    {
        Handler handler(
            record, index, sub, kDefault, [this](Handler& h) { WithMixAccess(h, &ReplicatedOnOffOnChange); },
            [this](Handler& h) { WithMixAccess(h, &ReplicatedOnOffSetter); });
        handler.AddField(kReplicated, replicaIndex, replicaSub, replicaTypedBy);
        m_handlers.push_back(std::move(handler));
    }

    // Any other handler a model builds itself.
    void AddHandler(Handler handler) { m_handlers.push_back(std::move(handler)); }

    void SetMixer(std::unique_ptr<SoftwareMixerController> mixer) { m_mixer = std::move(mixer); }

    static inline const std::string kDefault = "default";
    static inline const std::string kReplicated = "replicated";

private:
    // The mix-channel callbacks' view of one handler of this controller.
    class MixAccess final : public IMixChannelAccess
    {
    public:
        MixAccess(QuilletStateControllerBase& owner, Handler& handler)
            : m_owner(owner)
            , m_handler(handler)
        {
        }

        std::recursive_mutex& MixerLock() override { return m_owner.m_mixerLock; }
        uint16_t ReadField(std::string_view key) override { return m_owner.CurrentValue(m_handler, FieldOf(key)); }
        void StoreField(std::string_view key, uint16_t value) override
        {
            m_owner.StoreCurrentValue(m_handler, FieldOf(key), value);
        }
        int32_t FieldSub(std::string_view key) override { return FieldOf(key).sub; }
        std::optional<bool> WriteField(std::string_view key, uint16_t value) override
        {
            const DevicePtr device = m_owner.LockDevice();
            if (!device)
                return std::nullopt;
            const Field& field = FieldOf(key);
            const bool written = WriteWord(*device, field, value);
            if (!written)
                m_owner.RereadOnNextPoll(m_handler);
            return written;
        }
        uint32_t ParamId(std::string_view key) override { return ParamOf(key).id; }
        float ParamNormalized(std::string_view key) override { return ParamOf(key).value.GetNumber(); }
        float ParamToScaled(std::string_view key, float normalised) override
        {
            return ParamOf(key).ToScaled(normalised);
        }
        float ParamToNormalized(std::string_view key, float scaled) override
        {
            return ParamOf(key).ToNormalized(scaled);
        }
        float ParamMappingMin(std::string_view key) override { return ParamOf(key).mapping.min; }
        float ParamMappingMax(std::string_view key) override { return ParamOf(key).mapping.max; }
        void Report(uint32_t parameterId, float normalised) override { m_owner.Report(parameterId, normalised); }
        // Called with the mixer lock held, which guards the memories.
        LevelPanMemory* Memory() override
        {
            const auto index = static_cast<size_t>(&m_handler - m_owner.m_handlers.data());
            if (index >= m_owner.m_handlers.size())
                return nullptr;
            m_owner.m_pairMemories.resize(m_owner.m_handlers.size());
            return &m_owner.m_pairMemories[index];
        }
        void RereadNextPoll() override { m_owner.RereadOnNextPoll(m_handler); }

    private:
        const Field& FieldOf(std::string_view key) const { return m_handler.fields.at(std::string(key)); }
        const Record& ParamOf(std::string_view key) const { return *m_handler.params.at(std::string(key)); }

        QuilletStateControllerBase& m_owner;
        Handler& m_handler;
    };

    using MixCallback = void (*)(IMixChannelAccess&);

    // After the first full read's reports: the state is known from here on, and "IsInit" = 1
    // follows those reports when the application has asked for it already.
    void MarkStateKnown()
    {
        bool reportInit = false;
        bool writeMix = false;
        {
            std::lock_guard<std::mutex> lock(m_knownLock);
            if (m_stateKnown.load())
                return;
            m_stateKnown.store(true);
            reportInit = m_initialisedAsked;
            writeMix = std::exchange(m_mixAwaitsState, false);
        }
        if (reportInit)
        {
            TLOG("state", CLog::Info, "The unit's state has been read");
            Report(GetParamByName("IsInit").id, 1.0f);
        }
        if (writeMix && m_mixer)
            m_mixer->WriteMix([this] { return HasReleasedDevice() || ReportsDropped(); });
    }

    // A forced read of a state known already (ReadAll, when control of the unit is taken
    // again): "IsInit", set to 0 for the read, is 1 again after its reports.
    void MarkStateKnownAgain()
    {
        bool reportInit = false;
        {
            std::lock_guard<std::mutex> lock(m_knownLock);
            reportInit = m_initialisedAsked;
        }
        if (reportInit)
            Report(GetParamByName("IsInit").id, 1.0f);
    }

    void WithMixAccess(Handler& handler, MixCallback callback)
    {
        MixAccess access(*this, handler);
        callback(access);
    }

    static bool WriteWord(BaltaroLib::BTDevice& device, const Field& field, uint16_t value)
    {
        const uint8_t bytes[2] = {static_cast<uint8_t>(value & 0xFF), static_cast<uint8_t>(value >> 8)};
        return device.SetParam(static_cast<uint16_t>(field.index), static_cast<uint16_t>(field.sub), bytes, 0);
    }

    static bool ReadBlock(Device& device, uint8_t request, uint8_t* data, uint32_t length)
    {
        uint32_t transferred = 0;
        const USB::DeviceStatus status = device.CallInterface([&](const BaltaroLib::BTDevice::InterfacePtr& audio) {
            return audio->ClassRequestIn(0, 0, 0, static_cast<uint16_t>(length), data, transferred, kRequestTimeoutMs,
                                         request);
        });
        // A short reply would leave part of the block at zero, which would read as changes.
        return status == USB::DeviceStatus::Success && transferred == length;
    }

    // Truncated toward zero, low 16 bits; values outside the integer range give 0.
    static uint16_t TruncatedLow16(float value)
    {
        if (!(std::fabs(value) < 2147483648.0f))
            return 0;
        return static_cast<uint16_t>(static_cast<int32_t>(value));
    }

    void OnOffChanged(Handler& handler)
    {
        const Field& field = handler.fields.at(kDefault);
        SetBoolParam(handler.params.at(kDefault)->id, CurrentValue(handler, field));
    }

    void OnOffWrite(Handler& handler)
    {
        const Field& field = handler.fields.at(kDefault);
        WriteHandlerWord(handler, field, TruncatedLow16(handler.params.at(kDefault)->value.GetNumber()));
    }

    void LevelChanged(Handler& handler)
    {
        const Field& field = handler.fields.at(kDefault);
        const Record& record = *handler.params.at(kDefault);
        const auto raw = static_cast<int16_t>(CurrentValue(handler, field));
        float db = static_cast<float>(raw) / 256.0f;
        db = std::max(db, 4.0f * record.mapping.min);
        db = std::min(db, record.mapping.max);
        Report(record.id, record.ToNormalized(db));
    }

    void LevelWrite(Handler& handler, bool silenceWord)
    {
        const Field& field = handler.fields.at(kDefault);
        const std::string bytes = EncodeLevelWord(*handler.params.at(kDefault), silenceWord);
        if (bytes.size() >= 2)
            WriteHandlerWord(
                handler, field,
                static_cast<uint16_t>(static_cast<uint8_t>(bytes[0]) | (static_cast<uint8_t>(bytes[1]) << 8)));
    }

    State m_current{};
    State m_previous{};
    std::vector<Handler> m_handlers;
    std::vector<bool> m_reread; // per handler, under m_recordLock: report at the next poll
    uint32_t m_sampleRate = 0;  // under m_rateLock
    const bool m_boot0;
    std::recursive_mutex m_mixerLock;
    std::vector<LevelPanMemory> m_pairMemories; // per handler, under m_mixerLock
    std::unique_ptr<SoftwareMixerController> m_mixer;

    mutable std::mutex m_recordLock; // m_current and m_previous
    // A whole record has been read (set after its reports); and the application has called
    // SetInitialized. Changed together under m_knownLock, which is never held calling out.
    std::atomic<bool> m_stateKnown{false};
    bool m_initialisedAsked = false;
    // The application asked for the mix to be written before the state was known (under
    // m_knownLock).
    bool m_mixAwaitsState = false;
    std::mutex m_knownLock;
    // The rate and buffer-size logic runs on the polling thread and on the interface's poll
    // thread, and replaces the buffer-size items.
    std::mutex m_rateLock;
    Record* m_bufferSize = nullptr;
    // The buffer sizes read that go to the message thread (polling thread).
    static constexpr uint32_t kBufferSizeRecheckPolls = 20;
    Baltaro::HandOverFilter m_bufferSizeHandOver{kBufferSizeRecheckPolls};
    // The last meter block polled was all silence; polling thread only.
    bool m_lastMetersSilent = false;
};

} // namespace Tarvel::Quillet
