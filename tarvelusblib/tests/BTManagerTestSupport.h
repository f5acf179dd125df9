/*
 * Lets tests script USB units and read back exactly which requests the code under test sent,
 * without hardware. A test lists a unit in the manager under its uid and keeps the returned
 * interface, while the code under test reaches the same object through a weak pointer. Requests
 * are answered from public fields that the test may change between calls, and the log keeps them
 * in order of arrival. The interface and the manager each have their own mutex, and the manager's
 * is released before listeners are told. A derived manager passes its prepared fake to the base
 * class through the factory override and keeps a plain pointer to it for the test.
 */
#pragma once

// Stand-ins for the application device manager's and the rack model's tests: an audio
// interface that records what reaches it, and a device manager that lists scripted units
// and hands out those interfaces. Both may be used from any thread.

#include "AudioInterface.h"
#include "BaltaroLib/BTManager.h"
#include "managers/IDeviceManager.h"

#include <map>
#include <mutex>
#include <set>
#include <string>
#include <vector>

namespace btmtest
{

using Tarvel::USB::DeviceStatus;
using Tarvel::USB::UniqueDeviceIdentifier;

// Builds the uid from the product id and serial, so equal arguments give equal uids and name the
// same unit in FakeDeviceManager. MakeId(0xAF20, "BTSS01") gives the uid
// USB\VID_1D5A&PID_AF20\BTSS01. The locationId keeps its default.
inline UniqueDeviceIdentifier MakeId(int32_t pid, const std::string& serial)
{
    UniqueDeviceIdentifier id;
    id.vid = 0x1D5A;
    id.pid = pid;
    id.serial = serial;
    char ids[48];
    std::snprintf(ids, sizeof ids, "USB\\VID_1D5A&PID_%04X\\", static_cast<unsigned>(pid));
    id.uid = ids + serial;
    return id;
}

// Answers rate, format and vendor requests from its fields and logs every call that
// changes something, in the form "rate 48000 500", "format 0 1", "vendor-in 0x90 3 0 2".
class FakeAudio : public Tarvel::USB::AudioInterface
{
public:
    // Bases are constructed before members, so the base receives only the address of m_record
    // here. The record's contents are filled in by the body.
    explicit FakeAudio(const UniqueDeviceIdentifier& identifier)
        : AudioInterface(&m_record)
    {
        m_record.identifier = identifier;
        m_record.handle.store(1);
    }
    // Stops polling while the fields and m_record still exist; they are already destroyed when the
    // base destructor runs.
    ~FakeAudio() override { StopPolling(); }

    DeviceStatus Open(const Tarvel::USB::InterfaceContext&) override { return DeviceStatus::Success; }
    void Close() override {}

    // Requests answered with Fail leave their output arguments untouched and add nothing to the
    // log.
    DeviceStatus GetClockSources(uint8_t, uint8_t, std::vector<std::string>&) override { return Fail(); }
    DeviceStatus GetCurrentClockSource(uint8_t, uint8_t, uint8_t&, uint32_t) override { return Fail(); }
    DeviceStatus SetCurrentClockSource(uint8_t, uint8_t, uint8_t, uint32_t) override { return Fail(); }
    DeviceStatus GetSupportedSampleRates(uint8_t, uint8_t, std::vector<uint32_t>&) override { return Fail(); }
    // Reads of the rate are not logged, so a test can compare the whole log with just the changes
    // it expects.
    DeviceStatus GetCurrentSampleRate(uint8_t, uint8_t, uint32_t& current, uint32_t) override
    {
        std::lock_guard<std::mutex> lock(mutex);
        current = rate;
        return DeviceStatus::Success;
    }
    // The request is logged before its outcome is decided, so a refused change shows up too. The
    // entry ends with the entity: 48000 with timeout 700 on entity 40 gives "rate 48000 700 @40".
    // The stored rate moves only when setStatus is Success.
    DeviceStatus SetSampleRate(uint8_t, uint8_t entity, uint32_t newRate, uint32_t timeoutMs) override
    {
        std::lock_guard<std::mutex> lock(mutex);
        calls.push_back("rate " + std::to_string(newRate) + " " + std::to_string(timeoutMs) + " @" +
                        std::to_string(entity));
        if (setStatus == DeviceStatus::Success)
            rate = newRate;
        return setStatus;
    }
    // The format is written to formatId even when formatReadStatus is a failure, so a caller must
    // go by the status and not by the value.
    DeviceStatus GetCurrentStreamFormat(uint8_t, uint8_t, uint32_t, uint32_t& formatId) override
    {
        std::lock_guard<std::mutex> lock(mutex);
        formatId = format;
        return formatReadStatus;
    }
    // Both directions share one stored format: after "format 0 2" a read for direction 1 also
    // returns 2. A refused change is logged but leaves the format as it was.
    DeviceStatus SetCurrentStreamFormat(uint8_t, uint8_t, uint32_t direction, uint32_t formatId) override
    {
        std::lock_guard<std::mutex> lock(mutex);
        calls.push_back("format " + std::to_string(direction) + " " + std::to_string(formatId));
        if (formatSetStatus == DeviceStatus::Success)
            format = formatId;
        return formatSetStatus;
    }
    DeviceStatus GetStreamFormatSelectionMode(uint8_t, uint8_t, uint32_t&) override { return Fail(); }
    DeviceStatus GetAsioMinBufferSize(uint8_t, uint8_t, uint32_t&) override { return Fail(); }
    DeviceStatus GetAsioMaxBufferSize(uint8_t, uint8_t, uint32_t&) override { return Fail(); }
    DeviceStatus GetAsioBufferSize(uint8_t, uint8_t, uint32_t&, uint32_t) override { return Fail(); }
    DeviceStatus SetAsioBufferSize(uint8_t, uint8_t, uint32_t) override { return Fail(); }
    DeviceStatus GetAsioSafeMode(uint8_t, uint8_t, uint32_t&, uint32_t) override { return Fail(); }
    DeviceStatus SetAsioSafeMode(uint8_t, uint8_t, uint32_t) override { return Fail(); }

    DeviceStatus VendorRequestIn(uint8_t, uint8_t request, uint16_t wValue, uint16_t wIndex, uint16_t length,
                                 uint8_t* data, uint32_t& transferred, uint32_t) override
    {
        std::lock_guard<std::mutex> lock(mutex);
        calls.push_back(Vendor("vendor-in", request, wValue, wIndex, length));
        // Never writes past the caller's length. A replyLength below it produces a short transfer
        // that still returns vendorStatus, so success alone does not mean a full reply.
        const uint32_t count = std::min<uint32_t>(length, replyLength);
        // Repeats the reply word low byte first: 0x1234 fills the buffer with 0x34, 0x12, 0x34 and
        // so on. With a count of 1 only 0x34 is written.
        for (uint32_t i = 0; i < count; ++i)
            data[i] = static_cast<uint8_t>(reply >> (8 * (i % 2)));
        transferred = count;
        return vendorStatus;
    }
    // Logs the length but not the payload, so a test can check where a value was sent but not the
    // value itself. The full length is reported as transferred whatever vendorStatus says.
    DeviceStatus VendorRequestOut(uint8_t, uint8_t request, uint16_t wValue, uint16_t wIndex, uint16_t length, uint8_t*,
                                  uint32_t& transferred, uint32_t) override
    {
        std::lock_guard<std::mutex> lock(mutex);
        calls.push_back(Vendor("vendor-out", request, wValue, wIndex, length));
        transferred = length;
        return vendorStatus;
    }

    // The mixer calls do nothing and leave no log entry; gains and levels read as 0.
    void SetCrosspointGain(uint32_t, uint32_t, double) override {}
    double GetCrosspointGain(uint32_t, uint32_t) override { return 0; }
    void SetDestinationGain(uint32_t, double) override {}
    int16_t GetDestinationLevel(uint32_t) override { return 0; }
    int16_t GetSourceLevel(uint32_t) override { return 0; }
    void RefreshLevels() override {}

    // Returns a copy made under the lock, so the result stays stable while other threads go on
    // logging.
    std::vector<std::string> Calls()
    {
        std::lock_guard<std::mutex> lock(mutex);
        return calls;
    }
    void ClearCalls()
    {
        std::lock_guard<std::mutex> lock(mutex);
        calls.clear();
    }

    // Public so that a test can change several fields as one step. It is not recursive: release it
    // before calling Calls, ClearCalls or a request that locks it, or the thread blocks on itself.
    std::mutex mutex; // guards the fields below
    uint32_t rate = 48000;
    uint32_t format = 1;
    DeviceStatus setStatus = DeviceStatus::Success;
    DeviceStatus formatReadStatus = DeviceStatus::Success;
    DeviceStatus formatSetStatus = DeviceStatus::Success;
    DeviceStatus vendorStatus = DeviceStatus::Success;
    uint16_t reply = 0;
    uint32_t replyLength = 2;
    std::vector<std::string> calls;

private:
    static DeviceStatus Fail() { return DeviceStatus::NotSupported; }
    // The request is printed as two hex digits and the rest in decimal, so 0x90, 3, 0, 2 becomes
    // "vendor-in 0x90 3 0 2". It touches no fields, so it can run while the caller holds the
    // mutex.
    static std::string Vendor(const char* what, uint8_t request, uint16_t wValue, uint16_t wIndex, uint16_t length)
    {
        char text[64];
        std::snprintf(text, sizeof text, "%s 0x%02X %u %u %u", what, static_cast<unsigned>(request),
                      static_cast<unsigned>(wValue), static_cast<unsigned>(wIndex), static_cast<unsigned>(length));
        return text;
    }

    Tarvel::USB::DeviceRecord m_record;
};

// Lists the units plugged with Plug and hands out their FakeAudio; Plug and Unplug also
// tell the listeners, on the calling thread, as the hot-plug thread would.
class FakeDeviceManager : public Tarvel::USB::IDeviceManager
{
public:
    explicit FakeDeviceManager(const std::vector<Tarvel::USB::ProductEntry>& products = {})
        : IDeviceManager(3, products)
    {
    }

    // Listed (and its interface made) without telling anybody.
    std::shared_ptr<FakeAudio> Add(const UniqueDeviceIdentifier& id)
    {
        // A second Add with the same uid replaces the entry. The earlier interface then lives only
        // as long as somebody else holds it.
        auto audio = std::make_shared<FakeAudio>(id);
        std::lock_guard<std::mutex> lock(m_mutex);
        m_units[id.uid] = Unit{id, audio};
        return audio;
    }
    // Drops the manager's share of the interface. Weak pointers handed out earlier expire only
    // once the test lets go of its own shared pointer as well. An unlisted id is ignored.
    void Remove(const UniqueDeviceIdentifier& id)
    {
        std::lock_guard<std::mutex> lock(m_mutex);
        m_units.erase(id.uid);
    }
    // The unit is listed before the listeners hear of it, and Add has released m_mutex by then. A
    // listener can therefore call GetDevices or GetAudioInterface from the notification without
    // blocking.
    std::shared_ptr<FakeAudio> Plug(const UniqueDeviceIdentifier& id)
    {
        auto audio = Add(id);
        NotifyListeners(id, true);
        return audio;
    }
    // Removes first, so a listener asking HasDevice during the notification gets false. Listeners
    // are told even if the unit was not listed.
    void Unplug(const UniqueDeviceIdentifier& id)
    {
        Remove(id);
        NotifyListeners(id, false);
    }
    // Null when the unit is not listed; GetAudioInterface turns that into an empty weak pointer.
    std::shared_ptr<FakeAudio> Audio(const UniqueDeviceIdentifier& id)
    {
        std::lock_guard<std::mutex> lock(m_mutex);
        const auto found = m_units.find(id.uid);
        return found != m_units.end() ? found->second.audio : nullptr;
    }

    void OnHotplugEvent(UniqueDeviceIdentifier&, bool) override {}
    int32_t GetDeviceCount() override
    {
        std::lock_guard<std::mutex> lock(m_mutex);
        return static_cast<int32_t>(m_units.size());
    }
    // The set is ordered by the identifier's own comparison, which ignores the uid, whereas
    // m_units is keyed by uid. Units differing only in uid would merge here yet count separately
    // in GetDeviceCount. MakeId avoids this by deriving the uid from the product id and serial.
    std::set<UniqueDeviceIdentifier> GetDevices() override
    {
        std::lock_guard<std::mutex> lock(m_mutex);
        std::set<UniqueDeviceIdentifier> devices;
        for (const auto& entry : m_units)
            devices.insert(entry.second.id);
        return devices;
    }
    bool HasDevice(const UniqueDeviceIdentifier& device) override
    {
        std::lock_guard<std::mutex> lock(m_mutex);
        return m_units.count(device.uid) != 0;
    }
    // The shared pointer from Audio ends with this call, so the weak result stays usable through
    // the share in m_units or the test's own.
    std::weak_ptr<Tarvel::USB::AudioInterface> GetAudioInterface(const UniqueDeviceIdentifier& device) override
    {
        return Audio(device);
    }
    std::weak_ptr<Tarvel::USB::DfuInterface> GetDfuInterface(const UniqueDeviceIdentifier&) override { return {}; }
    std::weak_ptr<Tarvel::USB::BulkInterface> GetBulkInterface(const UniqueDeviceIdentifier&) override { return {}; }
    std::weak_ptr<Tarvel::USB::LoaderInterface> GetLoaderInterface(const UniqueDeviceIdentifier&) override
    {
        return {};
    }
    DeviceStatus SelectDfuDevice(const UniqueDeviceIdentifier&) override { return DeviceStatus::InvalidDevice; }
    DeviceStatus StartDfuDownload(uint32_t, uint8_t) override { return DeviceStatus::InvalidDevice; }
    DeviceStatus StartDfuUpload() override { return DeviceStatus::InvalidDevice; }
    DeviceStatus GetDfuProgress(Tarvel::USB::DfuProgress&) override { return DeviceStatus::InvalidDevice; }
    DeviceStatus EndDfu(bool) override { return DeviceStatus::InvalidDevice; }
    bool HasDfuDevice() override { return false; }
    // Reports success without changing the list; only Add and Remove do that.
    bool EnumerateDevices() override { return true; }

private:
    struct Unit
    {
        UniqueDeviceIdentifier id;
        std::shared_ptr<FakeAudio> audio;
    };
    // Guards m_units. It is not recursive, so methods holding it must not call one another.
    std::mutex m_mutex;
    std::map<std::string, Unit> m_units;
};

// A BTManager over a FakeDeviceManager (made by the test before Init and handed over),
// recording the configuration it was asked for.
class TestableManager : public Tarvel::BaltaroLib::BTManager
{
public:
    // Must be declared before fake, whose initializer reads it. MakeDeviceManager empties it, so
    // another call needs a new manager put here, and fake pointed at that one.
    std::unique_ptr<FakeDeviceManager> next = std::make_unique<FakeDeviceManager>();
    // Does not own the manager; valid only while next or whoever received the manager keeps it
    // alive.
    FakeDeviceManager* fake = next.get();
    std::string classId;
    std::vector<Tarvel::USB::ProductEntry> products;
    int32_t kind = -1;
    std::string failure; // thrown as std::runtime_error when set

protected:
    std::unique_ptr<Tarvel::USB::IDeviceManager>
    MakeDeviceManager(const Tarvel::USB::DeviceManagerConfig& config) override
    {
        // The configuration is recorded before the possible throw, so a test can inspect it after
        // a failed start too.
        classId = config.classId;
        kind = config.kind;
        if (config.products != nullptr)
            products = *config.products;
        // Throws before next is moved out, so the fake stays in place and a later attempt can
        // succeed once failure is cleared.
        if (!failure.empty())
            throw std::runtime_error(failure);
        return std::move(next);
    }
};

} // namespace btmtest
