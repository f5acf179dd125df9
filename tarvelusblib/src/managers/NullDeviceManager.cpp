#include "managers/NullDeviceManager.h"

namespace Tarvel::USB
{

NullDeviceManager::NullDeviceManager(int32_t kind, const std::vector<ProductEntry>& products)
    : IDeviceManager(kind, products)
{
}

NullDeviceManager::~NullDeviceManager() = default;

void NullDeviceManager::OnHotplugEvent(UniqueDeviceIdentifier&, bool) {}

int32_t NullDeviceManager::GetDeviceCount()
{
    return 0;
}

std::set<UniqueDeviceIdentifier> NullDeviceManager::GetDevices()
{
    return {};
}

bool NullDeviceManager::HasDevice(const UniqueDeviceIdentifier&)
{
    return false;
}

bool NullDeviceManager::ResolveIdentifier(UniqueDeviceIdentifier&)
{
    return false;
}

std::weak_ptr<AudioInterface> NullDeviceManager::GetAudioInterface(const UniqueDeviceIdentifier&)
{
    return {};
}

std::weak_ptr<DfuInterface> NullDeviceManager::GetDfuInterface(const UniqueDeviceIdentifier&)
{
    return {};
}

std::weak_ptr<BulkInterface> NullDeviceManager::GetBulkInterface(const UniqueDeviceIdentifier&)
{
    return {};
}

std::weak_ptr<LoaderInterface> NullDeviceManager::GetLoaderInterface(const UniqueDeviceIdentifier&)
{
    return {};
}

DeviceStatus NullDeviceManager::SelectDfuDevice(const UniqueDeviceIdentifier&)
{
    return DeviceStatus::Success;
}

DeviceStatus NullDeviceManager::StartDfuDownload(uint32_t, uint8_t)
{
    return DeviceStatus::Success;
}

DeviceStatus NullDeviceManager::StartDfuUpload()
{
    return DeviceStatus::Success;
}

DeviceStatus NullDeviceManager::GetDfuProgress(DfuProgress&)
{
    return DeviceStatus::Success;
}

DeviceStatus NullDeviceManager::EndDfu(bool)
{
    return DeviceStatus::Success;
}

bool NullDeviceManager::HasDfuDevice()
{
    return true;
}

bool NullDeviceManager::EnumerateDevices()
{
    return true;
}

} // namespace Tarvel::USB
