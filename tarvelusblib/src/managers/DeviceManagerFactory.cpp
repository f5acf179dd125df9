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
    case 0:
    case 1:
    case 2:
        return std::make_unique<LibusbDeviceManager>(config.kind, products, config.kind, config.hotplug,
                                                     config.vendorFilter);
    case 3:
    case 4:
        return std::make_unique<TUSBDeviceManager>(config.kind, products, config.classId);
    case 5:
        return std::make_unique<NullDeviceManager>(config.kind, kNoProducts);
    default:
        return nullptr;
    }
}

} // namespace Tarvel::USB
