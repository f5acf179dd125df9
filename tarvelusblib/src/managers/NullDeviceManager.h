#pragma once

#include "managers/IDeviceManager.h"

namespace Tarvel::USB
{

// A manager that finds nothing and never registers for hot-plug events. Its DFU
// operations report success without doing anything.
// Threads: as IDeviceManager (OnHotplugEvent on the hot-plug thread, the rest on the callers'
// threads); it finds nothing.
class NullDeviceManager : public IDeviceManager
{
public:
    NullDeviceManager(int32_t kind, const std::vector<ProductEntry>& products);
    ~NullDeviceManager() override;

    void OnHotplugEvent(UniqueDeviceIdentifier& device, bool arrived) override;
    int32_t GetDeviceCount() override;
    std::set<UniqueDeviceIdentifier> GetDevices() override;
    bool HasDevice(const UniqueDeviceIdentifier& device) override;
    bool ResolveIdentifier(UniqueDeviceIdentifier& device) override;
    std::weak_ptr<AudioInterface> GetAudioInterface(const UniqueDeviceIdentifier& device) override;
    std::weak_ptr<DfuInterface> GetDfuInterface(const UniqueDeviceIdentifier& device) override;
    std::weak_ptr<BulkInterface> GetBulkInterface(const UniqueDeviceIdentifier& device) override;
    std::weak_ptr<LoaderInterface> GetLoaderInterface(const UniqueDeviceIdentifier& device) override;
    DeviceStatus SelectDfuDevice(const UniqueDeviceIdentifier& device) override;
    DeviceStatus StartDfuDownload(uint32_t image, uint8_t option) override;
    DeviceStatus StartDfuUpload() override;
    DeviceStatus GetDfuProgress(DfuProgress& progress) override;
    DeviceStatus EndDfu(bool release) override;
    bool HasDfuDevice() override;
    bool EnumerateDevices() override;
};

} // namespace Tarvel::USB
