#include "managers/DeviceManagerFactory.h"

#include "managers/LibusbDeviceManager.h"
#include "managers/NullDeviceManager.h"
#include "managers/TUSBDeviceManager.h"

namespace Tarvel::USB
{

std::unique_ptr<IDeviceManager> CreateDeviceManager(const DeviceManagerConfig& config)
{
    static const std::vector<ProductEntry> kNoProducts;
    const std::vector<ProductEntry>& products = config.products != nullptr ? *config.products : kNoProducts;
    switch (config.kind)
    {
    case LibusbManagerNewBinding:
    case LibusbManagerNullBinding:
    case LibusbManagerKeepBinding:
        return std::make_unique<LibusbDeviceManager>(config.kind, products, config.kind, config.hotplug,
                                                     config.vendorFilter);
    case DriverManagerAudio:
    case DriverManagerMidi:
        return std::make_unique<TUSBDeviceManager>(config.kind, products, config.classId, config.readUnitsApart);
    case NoDeviceManager:
        return std::make_unique<NullDeviceManager>(config.kind, kNoProducts);
    default:
        return nullptr;
    }
}

} // namespace Tarvel::USB
