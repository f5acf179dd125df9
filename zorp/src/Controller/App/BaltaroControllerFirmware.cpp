// Firmware flows of the device controller: version read-out, firmware checks and updates.
#include "Controller/App/BaltaroController.h"

#include <chrono>
#include <thread>

#include "BaltaroLib/BTDevice.h"
#include "CLog.h"
#include "IUsbGenericIface.h"
#include "UsbDescriptors.h"

namespace Tarvel::Baltaro
{

using BaltaroLib::BTDevice;

namespace
{
constexpr uint16_t kRackProductId = 0xAF20;
constexpr uint16_t kLastProductionFirmware = 0x0111;

// High byte, then the two nibbles of the low byte: 0x0123 reads "1.2.3".
std::string VersionText(uint16_t word)
{
    return std::to_string(word >> 8) + "." + std::to_string((word >> 4) & 0xF) + "." + std::to_string(word & 0xF);
}
} // namespace

void BaltaroController::ReadFirmwareVersion(bool postToMessageThread)
{
    std::string text;
    const std::shared_ptr<BTDevice> dev = GetCurrentDevice();
    if (dev)
    {
        uint16_t word = 0;
        const USB::DeviceStatus status = dev->CallInterface([&word](const BTDevice::InterfacePtr& audio) {
            const std::shared_ptr<USB::IUsbGenericIface> generic = audio->GetGenericInterface();
            if (!generic)
                return USB::DeviceStatus::InvalidDevice;
            USB::DeviceDescriptor descriptor;
            const USB::DeviceStatus read = generic->GetDeviceDescriptor(descriptor);
            word = descriptor.bcdDevice;
            return read;
        });
        if (status == USB::DeviceStatus::Success)
        {
            text = VersionText(word);
            if (GetCurrentDeviceIdentifier().pid == kRackProductId && word <= kLastProductionFirmware)
            {
                try
                {
                    const uint32_t id = parameters.GetParamByName("Production Firmware").id;
                    if (postToMessageThread)
                        UpdateParamFromDevice(id, 1.0f, std::string(), true);
                    else
                        parameters.SetParamValue(id, 1.0f, true);
                }
                catch (const std::out_of_range& error)
                {
                    TLOG("parameters", CLog::Error, error.what());
                }
            }
        }
    }

    try
    {
        const uint32_t id = parameters.GetParamByName("Firmware Version").id;
        if (postToMessageThread)
            SetParamTextInGuiThread(id, text);
        else
            parameters.SetParamText(id, text, true);
    }
    catch (const std::out_of_range& error)
    {
        TLOG("parameters", CLog::Error, error.what());
    }
}

std::string BaltaroController::GetFirmwareFileWildcard()
{
    return std::string();
}

void BaltaroController::StartFirmwareUpdate(bool upgrade, const std::string& filePath, const std::string& version)
{
    uint32_t statusId = 0;
    uint32_t progressId = 0;
    uint32_t upgradingId = 0;
    std::string chosenPath;
    if (!PrepareFirmwareUpdate(upgrade, filePath, version, statusId, progressId, upgradingId, chosenPath))
        return;
}

bool BaltaroController::IsFirmwareFileValid(const std::string&)
{
    return false;
}

bool BaltaroController::PrepareFirmwareUpdate(bool, const std::string&, const std::string&, uint32_t&, uint32_t&,
                                              uint32_t&, std::string&)
{
    return false;
}

void BaltaroController::FirmwareUpdateThread(FirmwareUpdateTask)
{
}

void BaltaroController::HandleFirmwareActionParam(const USBParameter& param, float value)
{
    if (value != 0.0f)
        return;
    TLOG("parameters", CLog::Error, "Could not send parameter to device: " << param.name);
}

void BaltaroController::DownloadLatestFirmware(const ProductKey&)
{
}

void BaltaroController::UpgradeToLatestFirmware(const ProductKey&)
{
}

void BaltaroController::UpdateFirmwareDownloadProgress()
{
}

void BaltaroController::RunFirmwareCheckLoop()
{
    while (!stopThreads.load())
        std::this_thread::sleep_for(std::chrono::milliseconds(200));
}

std::string BaltaroController::NormalizeFirmwareVersion(const std::string& text)
{
    return text;
}

void BaltaroController::ShowNewFirmwareDialog(const std::string&)
{
}

void BaltaroController::ShowFirmwareOutOfDateDialog(const std::string&)
{
}

bool BaltaroController::OnFirmwareUpdateChosen(ITarvelDialog*)
{
    return true;
}

bool BaltaroController::OnSkipFirmwareVersionChosen(ITarvelDialog*)
{
    return true;
}

} // namespace Tarvel::Baltaro
