#include "libusb_wrapper/TUSBDfuInterface.h"

#include "driver/TUsbAudioApiDll.h"
#include "driver/TUsbInterface.h"

#include <CLog.h>
#include <platform/AtomicFile.h>

#include <utf8.h>

#include <vector>

namespace Tarvel::USB
{

TUSBDfuInterface::TUSBDfuInterface(DeviceRecord* record)
    : DfuInterface(record)
{
}

TUSBDfuInterface::~TUSBDfuInterface() = default;

std::shared_ptr<TUsbInterface> TUSBDfuInterface::GetDriverInterface() const
{
    return std::dynamic_pointer_cast<TUsbInterface>(GetGenericInterface());
}

DeviceStatus TUSBDfuInterface::Open(const InterfaceContext& context)
{
    if (GetGenericInterface() == nullptr)
        SetGenericInterface(std::make_shared<TUsbInterface>(m_record, context));
    return DeviceStatus::Success;
}

void TUSBDfuInterface::Close() {}

DeviceStatus TUSBDfuInterface::EnterDfuMode(bool&)
{
    return DeviceStatus::GenericFailure;
}

std::string TUSBDfuInterface::GetInputFile() const
{
    return std::string();
}

std::string TUSBDfuInterface::GetOutputFile() const
{
    return std::string();
}

DeviceStatus TUSBDfuInterface::SetInputFile(const std::u16string& path)
{
    if (path.empty() || path.find(u'\0') != std::u16string::npos)
        return DeviceStatus::InvalidParameter;
    std::shared_ptr<TUsbInterface> driver = GetDriverInterface();
    if (driver == nullptr || driver->GetApi() == nullptr)
        return DriverCodeToDeviceStatus(kDriverCodeNotSupported);
    return DriverCodeToDeviceStatus(
        driver->GetApi()->Call(&TUsbAudioApiFunctions::LoadFirmwareImageFromFile, path.c_str(), 0u));
}

DeviceStatus TUSBDfuInterface::SetInputFile(const std::string& path)
{
    std::u16string wide;
    try
    {
        utf8::utf8to16(path.begin(), path.end(), std::back_inserter(wide));
    }
    catch (const utf8::exception&)
    {
        return DeviceStatus::InvalidParameter;
    }
    return SetInputFile(wide);
}

DeviceStatus TUSBDfuInterface::SaveOutputFile(const std::string& path)
{
    std::shared_ptr<TUsbInterface> driver = GetDriverInterface();
    const TUsbAudioApiDll* api = driver != nullptr ? driver->GetApi() : nullptr;
    if (api == nullptr)
        return DriverCodeToDeviceStatus(kDriverCodeNotSupported);
    uint32_t size = 0;
    uint32_t code = api->Call(&TUsbAudioApiFunctions::GetFirmwareImageSize, &size, 1u);
    if (code != 0)
        return DriverCodeToDeviceStatus(code);
    std::vector<uint8_t> image(size, 0);
    uint32_t copied = 0;
    code = api->Call(&TUsbAudioApiFunctions::GetFirmwareImage, static_cast<void*>(image.data()), size, &copied, 0u);
    if (code != 0)
        return DriverCodeToDeviceStatus(code);
    if (copied != size)
        return DeviceStatus::GenericFailure;
    std::string error;
    if (!Tarvel::Platform::WriteFileAtomically(
            path, std::string_view(reinterpret_cast<const char*>(image.data()), image.size()), &error))
    {
        TLOG("dfu", CLog::Error, "Failed to write output data file. " << error);
        return DeviceStatus::GenericFailure;
    }
    return DeviceStatus::Success;
}

DeviceStatus TUSBDfuInterface::EndDfu(uint16_t)
{
    return DeviceStatus::NotSupported;
}

DeviceStatus TUSBDfuInterface::GetProgress(uint16_t, DfuProgress&)
{
    return DeviceStatus::NotSupported;
}

DeviceStatus TUSBDfuInterface::Upload(const std::string&)
{
    return DeviceStatus::NotSupported;
}

DeviceStatus TUSBDfuInterface::Download(const std::string&, uint16_t)
{
    return DeviceStatus::NotSupported;
}

DeviceStatus TUSBDfuInterface::FindDfuInterface(uint16_t&, bool&)
{
    return DeviceStatus::NotSupported;
}

} // namespace Tarvel::USB
