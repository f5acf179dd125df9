#pragma once

// A device manager and DFU interface whose DFU procedure follows a script, recording what
// the updaters ask of them; a sleep inhibitor that only counts.

#include "DeviceRecord.h"
#include "libusb_wrapper/DfuInterface.h"
#include "managers/IDeviceManager.h"
#include "platform/SleepInhibitor.h"

#include <atomic>
#include <chrono>
#include <deque>
#include <functional>
#include <memory>
#include <mutex>
#include <set>
#include <string>
#include <vector>

namespace FwTest
{

using Tarvel::USB::DeviceStatus;
using Tarvel::USB::DfuProgress;
using Tarvel::USB::DfuState;
using Tarvel::USB::UniqueDeviceIdentifier;

class FakeDfuInterface : public Tarvel::USB::DfuInterface
{
public:
    explicit FakeDfuInterface(Tarvel::USB::DeviceRecord* record)
        : DfuInterface(record)
    {
    }

    DeviceStatus Open(const Tarvel::USB::InterfaceContext&) override { return DeviceStatus::Success; }
    void Close() override {}
    DeviceStatus EnterDfuMode(bool& already) override
    {
        already = true;
        return DeviceStatus::Success;
    }
    std::string GetInputFile() const override { return input; }
    std::string GetOutputFile() const override { return {}; }
    DeviceStatus SetInputFile(const std::u16string&) override { return DeviceStatus::NotSupported; }
    DeviceStatus SetInputFile(const std::string& path) override
    {
        input = path;
        loaded.push_back(path);
        return loadStatus;
    }
    DeviceStatus SaveOutputFile(const std::string& path) override
    {
        saved.push_back(path);
        return saveStatus;
    }
    DeviceStatus EndDfu(uint16_t) override { return DeviceStatus::Success; }
    DeviceStatus GetProgress(uint16_t, DfuProgress&) override { return DeviceStatus::Success; }
    DeviceStatus Upload(const std::string&) override { return DeviceStatus::Success; }
    DeviceStatus Download(const std::string&, uint16_t) override { return DeviceStatus::Success; }
    DeviceStatus FindDfuInterface(uint16_t& index, bool& inDfu) override
    {
        index = 0;
        inDfu = true;
        return DeviceStatus::Success;
    }

    std::string input;
    std::vector<std::string> loaded;
    std::vector<std::string> saved;
    DeviceStatus loadStatus = DeviceStatus::Success;
    DeviceStatus saveStatus = DeviceStatus::Success;
};

struct ProgressStep
{
    DfuState state;
    uint32_t transferred = 0;
    uint32_t total = 100;
    uint8_t dfuStatus = 0;
    DeviceStatus status = DeviceStatus::Success;
    int repeat = 1;
};

// Every StartDfuDownload/StartDfuUpload restarts the script (or the next script of the queue).
class FakeManager : public Tarvel::USB::IDeviceManager
{
public:
    FakeManager()
        : IDeviceManager(3, {})
    {
        dfu = std::make_shared<FakeDfuInterface>(&record);
    }

    void OnHotplugEvent(UniqueDeviceIdentifier&, bool) override {}
    int32_t GetDeviceCount() override { return static_cast<int32_t>(devices.size()); }
    std::set<UniqueDeviceIdentifier> GetDevices() override
    {
        return present ? devices : std::set<UniqueDeviceIdentifier>{};
    }
    bool HasDevice(const UniqueDeviceIdentifier& device) override
    {
        if (!present)
            return false;
        for (const UniqueDeviceIdentifier& listed : devices)
        {
            if (listed.IsSameDevice(device))
                return true;
        }
        return false;
    }
    bool ResolveIdentifier(UniqueDeviceIdentifier& device) override
    {
        ++resolveCalls;
        if (resolve)
            return resolve(device);
        return IDeviceManager::ResolveIdentifier(device);
    }
    std::weak_ptr<Tarvel::USB::AudioInterface> GetAudioInterface(const UniqueDeviceIdentifier&) override { return {}; }
    std::weak_ptr<Tarvel::USB::DfuInterface> GetDfuInterface(const UniqueDeviceIdentifier& device) override
    {
        calls.push_back("interface " + device.uid);
        if (!present)
            return {};
        return dfu;
    }
    std::weak_ptr<Tarvel::USB::BulkInterface> GetBulkInterface(const UniqueDeviceIdentifier&) override { return {}; }
    std::weak_ptr<Tarvel::USB::LoaderInterface> GetLoaderInterface(const UniqueDeviceIdentifier&) override
    {
        return {};
    }
    DeviceStatus SelectDfuDevice(const UniqueDeviceIdentifier& device) override
    {
        calls.push_back("select " + device.uid);
        return selectStatus;
    }
    DeviceStatus StartDfuDownload(uint32_t image, uint8_t option) override
    {
        calls.push_back("download " + std::to_string(image) + " " + std::to_string(option));
        NextScript();
        return startStatus;
    }
    DeviceStatus StartDfuUpload() override
    {
        calls.push_back("upload");
        NextScript();
        return startStatus;
    }
    DeviceStatus GetDfuProgress(DfuProgress& progress) override
    {
        ++progressQueries;
        while (!current.empty() && current.front().repeat <= 0)
            current.pop_front();
        if (current.empty())
            return DeviceStatus::GenericFailure;
        ProgressStep& step = current.front();
        if (current.size() > 1 || step.repeat > 1)
            --step.repeat;
        progress.state = step.state;
        progress.transferred = step.transferred;
        progress.total = step.total;
        progress.dfuStatus = step.dfuStatus;
        return step.status;
    }
    DeviceStatus EndDfu(bool release) override
    {
        calls.push_back(std::string("end ") + (release ? "1" : "0"));
        if (onEndDfu)
            onEndDfu(release);
        return DeviceStatus::Success;
    }
    bool HasDfuDevice() override { return true; }
    bool EnumerateDevices() override { return true; }

    // A transfer of 100 bytes in four steps that ends well.
    static std::vector<ProgressStep> GoodTransfer()
    {
        return {{DfuState::Initializing, 0, 0},  {DfuState::EnteringDfuMode, 0, 0}, {DfuState::InProgress, 0, 100},
                {DfuState::InProgress, 50, 100}, {DfuState::InProgress, 100, 100},  {DfuState::Finished, 100, 100}};
    }

    size_t CountCalls(const std::string& prefix) const
    {
        size_t count = 0;
        for (const std::string& call : calls)
            count += call.rfind(prefix, 0) == 0 ? 1 : 0;
        return count;
    }

    Tarvel::USB::DeviceRecord record;
    std::shared_ptr<FakeDfuInterface> dfu;
    std::set<UniqueDeviceIdentifier> devices;
    bool present = true;
    std::function<bool(UniqueDeviceIdentifier&)> resolve;
    std::function<void(bool)> onEndDfu;
    int resolveCalls = 0;
    std::vector<std::string> calls;
    DeviceStatus selectStatus = DeviceStatus::Success;
    DeviceStatus startStatus = DeviceStatus::Success;
    std::deque<std::vector<ProgressStep>> scripts; // one per transfer; the last one stays
    std::deque<ProgressStep> current;
    int progressQueries = 0;

private:
    void NextScript()
    {
        if (scripts.empty())
            return;
        current.assign(scripts.front().begin(), scripts.front().end());
        if (scripts.size() > 1)
            scripts.pop_front();
    }
};

inline UniqueDeviceIdentifier FwDeviceId(int32_t pid, const std::string& uid, const std::string& serial = "S1")
{
    UniqueDeviceIdentifier device;
    device.vid = 0x1D5A;
    device.pid = pid;
    device.uid = uid;
    device.serial = serial;
    return device;
}

// Waits that take no time: only their sum is kept.
struct CountingSleep
{
    std::shared_ptr<std::atomic<int64_t>> total = std::make_shared<std::atomic<int64_t>>(0);
    std::function<void(std::chrono::milliseconds)> hook;
    void operator()(std::chrono::milliseconds duration) const
    {
        total->fetch_add(duration.count());
        if (hook)
            hook(duration);
    }
};

class FakeInhibitor : public Tarvel::Platform::SleepInhibitor
{
public:
    struct Counts
    {
        std::atomic<int> keepAwake{0};
        std::atomic<int> release{0};
        std::atomic<bool> held{false};
    };
    explicit FakeInhibitor(std::shared_ptr<Counts> counts, bool works = true)
        : SleepInhibitor("/nonexistent")
        , m_counts(std::move(counts))
        , m_works(works)
    {
    }
    bool KeepAwake() override
    {
        ++m_counts->keepAwake;
        m_counts->held = m_works;
        return m_works;
    }
    void Release() override
    {
        ++m_counts->release;
        m_counts->held = false;
    }

private:
    std::shared_ptr<Counts> m_counts;
    bool m_works;
};

} // namespace FwTest
