#include "BaltaroLib/BTManager.h"

#include "BaltaroLib/BT2Device.h"
#include "BaltaroLib/BT4Device.h"
#include "BaltaroLib/BTSSDevice.h"
#include "BaltaroLib/BTX8Device.h"
#include "BaltaroLib/BTXRDevice.h"
#include "BaltaroLib/QL1Device.h"
#include "BaltaroLib/QL2Device.h"
#include "BaltaroLib/QL4Device.h"

#include <CLog.h>

#include <algorithm>
#include <array>
#include <condition_variable>
#include <iterator>
#include <mutex>
#include <stdexcept>
#include <thread>

namespace Tarvel::BaltaroLib
{

using USB::UniqueDeviceIdentifier;

// Everything the notifying threads and the readers share, under one mutex that is never
// held while a listener runs or a device is released. Ready notifications keep it alive,
// so a rack model that outlives its manager finds it closed instead of freed.
struct BTManager::Shared
{
    mutable std::mutex mutex;
    std::condition_variable changed; // a call ended, or an announcement finished
    std::set<UniqueDeviceIdentifier> plugged;
    std::vector<DeviceEntry> devices;
    std::vector<Listener*> listeners;
    // One entry per notice or announcement in progress, by thread: what RemoveListener
    // and the destructor wait for (except on their own thread).
    std::vector<std::thread::id> busy;
    // Uids of units whose arrival a search thread is announcing right now: their unplug is
    // told only afterwards, so that listeners never hear "gone" before "here".
    std::multiset<std::string> announcing;
    // Every rack model made, for stopping their searches before the device manager goes.
    std::vector<std::weak_ptr<BTSSDevice>> racks;
    bool closed = false;
    // Uids of the units Init listed from the device manager's list: an arrival told for one
    // of them (it was read on a thread of its own) is the same unit, recorded already.
    std::set<std::string> listedByInit;
    // While Init waits for the units' reads: it lists those read by then itself, in the device
    // manager's order, which does not depend on which read ended first.
    bool initialising = false;

    // Records the entry (under the mutex).
    void Record(const UniqueDeviceIdentifier& identifier, const std::shared_ptr<BTDevice>& device)
    {
        devices.push_back(DeviceEntry{identifier, device});
        plugged.insert(identifier);
        if (auto rack = std::dynamic_pointer_cast<BTSSDevice>(device))
        {
            racks.erase(std::remove_if(racks.begin(), racks.end(),
                                       [](const std::weak_ptr<BTSSDevice>& weak) { return weak.expired(); }),
                        racks.end());
            racks.push_back(rack);
        }
    }

    // Marks the calling thread busy with the manager for its lifetime; false when the
    // manager is closing, and then nothing may be done.
    class Busy
    {
    public:
        explicit Busy(Shared& shared)
            : m_shared(shared)
        {
            std::lock_guard<std::mutex> lock(m_shared.mutex);
            m_entered = !m_shared.closed;
            if (m_entered)
                m_shared.busy.push_back(std::this_thread::get_id());
        }
        ~Busy()
        {
            if (!m_entered)
                return;
            {
                std::lock_guard<std::mutex> lock(m_shared.mutex);
                m_shared.busy.erase(std::find(m_shared.busy.begin(), m_shared.busy.end(), std::this_thread::get_id()));
            }
            m_shared.changed.notify_all();
        }
        Busy(const Busy&) = delete;
        Busy& operator=(const Busy&) = delete;

        explicit operator bool() const { return m_entered; }

    private:
        Shared& m_shared;
        bool m_entered = false;
    };

    bool BusyElsewhere() const
    {
        const std::thread::id self = std::this_thread::get_id();
        return std::any_of(busy.begin(), busy.end(), [&](const std::thread::id& id) { return id != self; });
    }

    bool IsPlugged(const std::string& uid) const
    {
        return std::any_of(plugged.begin(), plugged.end(),
                           [&](const UniqueDeviceIdentifier& entry) { return entry.uid == uid; });
    }

    bool IsListed(const BTDevice* device) const
    {
        return std::any_of(devices.begin(), devices.end(),
                           [&](const DeviceEntry& entry) { return entry.device.get() == device; });
    }

    bool IsListening(Listener* listener) const
    {
        return std::find(listeners.begin(), listeners.end(), listener) != listeners.end();
    }

    // Tells every listener still registered, in order, without holding the mutex.
    // Of the listeners in "only" when given (those registered when the change was recorded:
    // a later one found the unit in the lists already).
    void Tell(const UniqueDeviceIdentifier& device, bool pluggedIn, const std::vector<Listener*>* only = nullptr)
    {
        std::vector<Listener*> snapshot;
        {
            std::lock_guard<std::mutex> lock(mutex);
            snapshot = only != nullptr ? *only : listeners;
        }
        for (Listener* listener : snapshot)
        {
            {
                // Removed meanwhile: its remover may already have let it go.
                std::lock_guard<std::mutex> lock(mutex);
                if (!IsListening(listener))
                    continue;
            }
            // One listener's failure must neither end the notifying thread nor keep the
            // others from hearing of the change.
            try
            {
                listener->OnDeviceConnectionChanged(device, pluggedIn);
            }
            catch (const std::exception& error)
            {
                TLOG("usb", CLog::Error, "Device listener failed for " << device.ToString() << ": " << error.what());
            }
        }
    }
};

namespace
{

// The class id is an ASCII GUID in practice; anything else is kept as UTF-8.
std::string BTManagerToUtf8(const std::wstring& text)
{
    std::string result;
    result.reserve(text.size());
    for (const wchar_t unit : text)
    {
        uint32_t code = static_cast<uint32_t>(unit);
        if (code > 0x10FFFF || (code >= 0xD800 && code <= 0xDFFF))
            code = 0xFFFD;
        if (code < 0x80)
        {
            result += static_cast<char>(code);
        }
        else if (code < 0x800)
        {
            result += static_cast<char>(0xC0 | (code >> 6));
            result += static_cast<char>(0x80 | (code & 0x3F));
        }
        else if (code < 0x10000)
        {
            result += static_cast<char>(0xE0 | (code >> 12));
            result += static_cast<char>(0x80 | ((code >> 6) & 0x3F));
            result += static_cast<char>(0x80 | (code & 0x3F));
        }
        else
        {
            result += static_cast<char>(0xF0 | (code >> 18));
            result += static_cast<char>(0x80 | ((code >> 12) & 0x3F));
            result += static_cast<char>(0x80 | ((code >> 6) & 0x3F));
            result += static_cast<char>(0x80 | (code & 0x3F));
        }
    }
    return result;
}

// The kind handed on to the device construction: the BTXR and the rack model's companion
// are opened as audio interfaces whatever they announce.
int32_t ProductKind(uint16_t pid)
{
    return pid == BTXRDevice::kProductId || pid == BTManager::kCompanionProductId
               ? static_cast<int32_t>(USB::InterfaceKind::Audio)
               : USB::kNoProductKind;
}

template <size_t N>
bool IsOneOf(int32_t pid, const std::array<uint16_t, N>& ids)
{
    return std::find(ids.begin(), ids.end(), pid) != ids.end();
}

} // namespace

BTManager::BTManager()
    : m_shared(std::make_shared<Shared>())
{
}

BTManager::~BTManager()
{
    {
        std::unique_lock<std::mutex> lock(m_shared->mutex);
        m_shared->closed = true;
        m_shared->listeners.clear();
        m_shared->changed.wait(lock, [&] { return !m_shared->BusyElsewhere(); });
    }
    // Released outside the lock: a rack model waits for its search thread.
    std::vector<DeviceEntry> devices;
    {
        std::lock_guard<std::mutex> lock(m_shared->mutex);
        devices.swap(m_shared->devices);
        m_shared->plugged.clear();
    }
    std::vector<std::weak_ptr<BTSSDevice>> racks;
    {
        std::lock_guard<std::mutex> lock(m_shared->mutex);
        racks.swap(m_shared->racks);
    }
    devices.clear();
    // A rack model that a holder keeps (listed or not) searches through the device manager:
    // its search ends first.
    for (const auto& weak : racks)
    {
        if (const auto rack = weak.lock())
            rack->StopCompanionSearch();
    }
    m_deviceManager.reset();
}

std::unique_ptr<USB::IDeviceManager> BTManager::MakeDeviceManager(const USB::DeviceManagerConfig& config)
{
    return USB::CreateDeviceManager(config);
}

void BTManager::Init(const std::set<uint16_t>& productIds, const std::wstring& classId)
{
    std::vector<USB::ProductEntry> products;
    for (const uint16_t pid : productIds)
        products.push_back(USB::ProductEntry{pid, std::string(), ProductKind(pid)});

    USB::DeviceManagerConfig config;
    config.kind = USB::DriverManagerAudio;
    config.products = &products;
    config.hotplug = true;
    config.classId = BTManagerToUtf8(classId.empty() ? std::wstring(kDefaultClassId) : classId);
    config.vendorFilter = true;
    config.readUnitsApart = true;

    {
        std::lock_guard<std::mutex> lock(m_shared->mutex);
        m_shared->initialising = true;
    }
    std::unique_ptr<USB::IDeviceManager> manager;
    try
    {
        manager = MakeDeviceManager(config);
        if (!manager)
            throw std::runtime_error("No device manager for the driver");
    }
    catch (const std::runtime_error& error)
    {
        CLog::Log("usb", CLog::Error, "Cannot load Thesycon Audio driver");
        throw DriverNotFoundException(error.what());
    }
    m_deviceManager = std::move(manager);
    m_deviceManager->AddListener(this);
    // The units that answer promptly are all listed here, so that the start chooses among them
    // as ever; a slower one comes as a plug when its own read has ended. Woken by the last read's
    // end: the window waits for this list.
    m_deviceManager->WaitForUnitsRead(std::chrono::steady_clock::now() + kStartReadWait);
    {
        // Listed by the device manager already: taken by the loop below.
        std::lock_guard<std::mutex> lock(m_shared->mutex);
        m_shared->initialising = false;
    }

    for (const UniqueDeviceIdentifier& identifier : m_deviceManager->GetDevices())
    {
        std::shared_ptr<BTDevice> device = CreateDevice(identifier);
        if (!device)
            continue;
        std::lock_guard<std::mutex> lock(m_shared->mutex);
        // A notice that arrived meanwhile may have recorded the unit already.
        const bool recorded =
            std::any_of(m_shared->devices.begin(), m_shared->devices.end(),
                        [&](const DeviceEntry& entry) { return entry.identifier.IsSameDevice(identifier); });
        if (recorded)
            continue;
        m_shared->Record(identifier, device);
        m_shared->listedByInit.insert(identifier.uid);
    }
}

size_t BTManager::UnitsBeingRead() const
{
    return m_deviceManager ? m_deviceManager->UnitsBeingRead() : 0;
}

void BTManager::AddListener(Listener* listener)
{
    std::lock_guard<std::mutex> lock(m_shared->mutex);
    if (!m_shared->closed)
        m_shared->listeners.push_back(listener);
}

void BTManager::RemoveListener(Listener* listener)
{
    std::unique_lock<std::mutex> lock(m_shared->mutex);
    auto& listeners = m_shared->listeners;
    listeners.erase(std::remove(listeners.begin(), listeners.end(), listener), listeners.end());
    m_shared->changed.wait(lock, [&] { return !m_shared->BusyElsewhere(); });
}

std::set<UniqueDeviceIdentifier> BTManager::GetPluggedDevices() const
{
    std::lock_guard<std::mutex> lock(m_shared->mutex);
    return m_shared->plugged;
}

std::vector<BTManager::DeviceEntry> BTManager::GetDeviceList() const
{
    std::lock_guard<std::mutex> lock(m_shared->mutex);
    return m_shared->devices;
}

std::unique_ptr<BTDevice> BTManager::CreateDevice(const UniqueDeviceIdentifier& identifier)
{
    const int32_t pid = identifier.pid;
    if (pid == kCompanionProductId)
    {
        CLog::Log("usb", CLog::Notice, "BT Peltavox Communication interface detected.");
        std::shared_ptr<BTSSDevice> rack;
        {
            std::lock_guard<std::mutex> lock(m_shared->mutex);
            for (const DeviceEntry& entry : m_shared->devices)
            {
                if (entry.identifier.pid != BTSSDevice::kProductId || entry.identifier.serial != identifier.serial)
                    continue;
                rack = std::dynamic_pointer_cast<BTSSDevice>(entry.device);
                if (rack)
                    break;
            }
        }
        if (rack && rack->IsSearchStopped())
            rack->StartCompanionSearch();
        return nullptr;
    }

    if (FindUnitModel(pid) == nullptr)
    {
        TLOG("usb", CLog::Error, "Could not use device with PID " << std::dec << pid);
        throw std::runtime_error("Trying to construct a device which is not supported");
    }

    BTDevice::InterfacePtr audio;
    const bool opened = m_openOnly.empty() || identifier.serial == m_openOnly || identifier.uid == m_openOnly;
    if (m_deviceManager && opened)
        audio = m_deviceManager->GetAudioInterface(identifier).lock();

    if (pid == BT2Device::kProductId)
        return std::make_unique<BT2Device>(audio);
    if (pid == BT4Device::kProductId)
        return std::make_unique<BT4Device>(audio);
    if (pid == BTXRDevice::kProductId)
        return std::make_unique<BTXRDevice>(audio);
    if (pid == BTSSDevice::kProductId)
        return std::make_unique<BTSSDevice>(audio, m_deviceManager.get());
    if (IsOneOf(pid, QL4Device::kProductIds))
        return std::make_unique<QL4Device>(audio);
    if (IsOneOf(pid, QL1Device::kProductIds))
        return std::make_unique<QL1Device>(audio);
    if (IsOneOf(pid, QL2Device::kProductIds))
        return std::make_unique<QL2Device>(audio);
    if (IsOneOf(pid, BTX8Device::kProductIds))
        return std::make_unique<BTX8Device>(audio);
    // A row of the model table with no facade yet.
    TLOG("usb", CLog::Error, "No device facade for PID " << std::dec << pid);
    throw std::runtime_error("Trying to construct a device which is not supported");
}

void BTManager::OnDeviceChanged(const UniqueDeviceIdentifier& identifier, bool plugged)
{
    const std::shared_ptr<Shared> shared = m_shared;
    const Shared::Busy busy(*shared);
    if (!busy)
        return;

    if (plugged)
    {
        {
            std::lock_guard<std::mutex> lock(shared->mutex);
            if (shared->initialising)
                return; // listed by Init's loop, which comes after
        }
        std::shared_ptr<BTDevice> device;
        try
        {
            device = CreateDevice(identifier);
        }
        catch (const std::exception& error)
        {
            // Left unrecorded: nobody could use it.
            TLOG("usb", CLog::Error, "Device " << identifier.ToString() << " not taken: " << error.what());
            return;
        }
        std::vector<Listener*> told;
        {
            std::lock_guard<std::mutex> lock(shared->mutex);
            const bool recorded =
                std::any_of(shared->devices.begin(), shared->devices.end(),
                            [&](const DeviceEntry& entry) { return entry.identifier.IsSameDevice(identifier); });
            if (shared->listedByInit.erase(identifier.uid) != 0 && recorded)
                return; // listed by Init, whose lists every listener reads
            shared->Record(identifier, device);
            told = shared->listeners;
        }
        if (!device)
            return;
        // A unit that is not ready yet is announced by whoever makes it ready; the check
        // and the store are one step, so the announcement is made exactly once.
        // The device is named by address only, to find its entry: the notification lives
        // in the device and must not keep it alive.
        const BTDevice* const listed = device.get();
        const bool stored = device->StoreReadyNotification([shared, identifier, listed] {
            const Shared::Busy announcing(*shared);
            if (!announcing)
                return;
            {
                std::lock_guard<std::mutex> lock(shared->mutex);
                // Gone before it became ready (its unplug has been told already), or an
                // object that a holder kept after its unit went.
                if (!shared->IsPlugged(identifier.uid) || !shared->IsListed(listed))
                    return;
                shared->announcing.insert(identifier.uid);
            }
            shared->Tell(identifier, true);
            {
                std::lock_guard<std::mutex> lock(shared->mutex);
                shared->announcing.erase(shared->announcing.find(identifier.uid));
            }
            shared->changed.notify_all();
        });
        if (!stored)
            shared->Tell(identifier, true, &told);
        return;
    }

    {
        std::unique_lock<std::mutex> lock(shared->mutex);
        shared->listedByInit.erase(identifier.uid);
        auto& set = shared->plugged;
        const auto found = std::find_if(
            set.begin(), set.end(), [&](const UniqueDeviceIdentifier& entry) { return entry.uid == identifier.uid; });
        if (found != set.end())
            set.erase(found);
        // An arrival being announced on a search thread is told first.
        shared->changed.wait(lock, [&] { return shared->announcing.count(identifier.uid) == 0; });
    }
    shared->Tell(identifier, false);

    // Released outside the lock: a rack model waits for its search thread.
    std::vector<DeviceEntry> removed;
    {
        std::lock_guard<std::mutex> lock(shared->mutex);
        auto& devices = shared->devices;
        const auto keep = std::stable_partition(devices.begin(), devices.end(), [&](const DeviceEntry& entry) {
            return !entry.identifier.IsSameDevice(identifier);
        });
        std::move(keep, devices.end(), std::back_inserter(removed));
        devices.erase(keep, devices.end());
    }
    removed.clear();
}

} // namespace Tarvel::BaltaroLib
