// Firmware of the device controller: the firmware actions (the check against the catalogue and
// the version read-out are FirmwareCatalogueCheck's, the update itself FirmwareUpdateFlow's).
#include "Controller/App/BaltaroController.h"

#include <algorithm>
#include <chrono>
#include <functional>
#include <memory>
#include <mutex>
#include <string>
#include <utility>

#include "BaltaroLib/BTDevice.h"
#include "CLog.h"
#include "UpdateSettings.h"
#include "Controller/App/ControllerInternals.h"
#include "Controller/MessageThreadCheck.h"
#include "IUsbGenericIface.h"
#include "UsbDescriptors.h"
#include "managers/IDeviceManager.h"

namespace Tarvel::Baltaro
{

using BaltaroLib::BTDevice;
using namespace Internal;

namespace
{
// Accepts both separators, so "fw/baltaro_1.bin" and "fw\baltaro_1.bin" both give "baltaro_1.bin".
// A path without a separator comes back whole, one ending in a separator gives an empty name.
std::string FileNameOf(const std::string& path)
{
    const size_t separator = path.find_last_of("/\\");
    return separator == std::string::npos ? path : path.substr(separator + 1);
}
} // namespace

// Empty when the unit has no state controller, even if a device is open, and when there is no
// current device.
std::string BaltaroController::GetFirmwareFileWildcard()
{
    if (!session.Unit().StateController())
        return std::string();
    const std::shared_ptr<BTDevice> dev = session.GetCurrentDevice();
    return dev ? dev->GetFirmwareFileWildcard() : std::string();
}

// Judges by the open unit's model and, for one model, the file's name; the file itself is not
// opened here. Without a current device no file is valid.
bool BaltaroController::IsFirmwareFileValid(const std::string& filePath)
{
    if (!session.GetCurrentDevice())
        return false;
    switch (session.GetCurrentDeviceIdentifier().pid)
    {
    case kBt2ProductId:
        // Searching backwards from position 0 tests the prefix only: "baltaro_12.bin" passes,
        // while "old_baltaro_12.bin" yields npos and fails. The match is case-sensitive.
        return FileNameOf(filePath).rfind("baltaro_", 0) == 0;
    case kBt4ProductId:
    case kBtxrProductId:
        return true;
    default:
        return false;
    }
}

void BaltaroController::StartFirmwareUpdate(bool upgrade, const std::string& filePath, const std::string& version)
{
    firmwareFlow.Start(upgrade, filePath, version);
}

void BaltaroController::HandleFirmwareAction(const USBParameter& param, float value)
{
    // These parameters are buttons that act on release, so the press is dropped here and one click
    // starts one action.
    if (value != 0.0f)
        return;
    const ProductKey key{parameters.usbIds.sku, kFirmwareComponent};
    if (param.name == "Firmware Upgrade")
        firmwareFlow.UpgradeFromChosenFile();
    else if (param.name == "Firmware Upload")
        StartFirmwareUpdate(false, std::string(), std::string());
    else if (param.name == "Download Latest Firmware")
        latestFirmware->Start(key, false);
    else if (param.name == "Upgrade Latest Firmware")
        UpgradeToLatestFirmware(key);
    else
        TLOG("parameters", CLog::Error, "Could not send parameter to device: " << param.name);
}

// Flashes the file already downloaded for this key; nothing is downloaded here. Without an update
// manager it returns silently.
void BaltaroController::UpgradeToLatestFirmware(const ProductKey& key)
{
    IUpdateManager* updateManager = softwareUpdate.GetUpdateManager();
    if (updateManager == nullptr)
        return;
    try
    {
        const ProductRecord product = updateManager->GetProduct(key);
        // An empty text means the checksum was accepted; otherwise the text is the reason, which
        // goes both to the log and to the "Upgrade Status" parameter.
        const std::string refusal = ChecksumRefusal(VerifyFileSha256(product.downloadedFile, product.sha256));
        if (!refusal.empty())
        {
            TLOG("usb", CLog::Error, refusal << " (" << product.downloadedFile << ")");
            if (view != nullptr)
                view->ShowUpgradeStatusBar(true);
            parameters.SetParamText(parameters.GetParamByName("Upgrade Status").id, refusal, true);
            return;
        }
        // Checked again by the unpacking, on the bytes it flashes: the file may change meanwhile.
        firmwareFlow.SetNextPackageSha256(product.sha256);
        // The expected checksum has to be set before this call.
        StartFirmwareUpdate(true, product.downloadedFile,
                            FirmwareCatalogueCheck::NormalizeFirmwareVersion(product.version));
        // Cleared once the start returns, so that a later update from a file the user chose is not
        // held to this product's checksum.
        firmwareFlow.SetNextPackageSha256(std::string());
    }
    catch (const std::out_of_range& error)
    {
        // Reached by an std::out_of_range from any lookup in the block; the failure is only
        // logged, and the status bar is left as it was.
        TLOG("parameters", CLog::Error, "Can't upgrade to latest firmware: " << error.what());
    }
}

void BaltaroController::SetFirmwareProgressTimer(bool running)
{
    if (running)
        startTimer(UpgradeProgressTimer, 100);
    else
        stopTimer(UpgradeProgressTimer);
}

void BaltaroController::StartFirmwareRestartGrace(std::chrono::milliseconds grace)
{
    // The parameter's type fixes the unit: a caller passing 5 s arrives here with a count of 5000.
    startTimer(RestartGraceTimer, static_cast<int>(grace.count()));
}

} // namespace Tarvel::Baltaro
