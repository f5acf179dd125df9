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
std::string FileNameOf(const std::string& path)
{
    const size_t separator = path.find_last_of("/\\");
    return separator == std::string::npos ? path : path.substr(separator + 1);
}
} // namespace

std::string BaltaroController::GetFirmwareFileWildcard()
{
    if (!session.Unit().StateController())
        return std::string();
    const std::shared_ptr<BTDevice> dev = session.GetCurrentDevice();
    return dev ? dev->GetFirmwareFileWildcard() : std::string();
}

bool BaltaroController::IsFirmwareFileValid(const std::string& filePath)
{
    if (!session.GetCurrentDevice())
        return false;
    switch (session.GetCurrentDeviceIdentifier().pid)
    {
    case kBt2ProductId:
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

void BaltaroController::UpgradeToLatestFirmware(const ProductKey& key)
{
    IUpdateManager* updateManager = softwareUpdate.GetUpdateManager();
    if (updateManager == nullptr)
        return;
    try
    {
        const ProductRecord product = updateManager->GetProduct(key);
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
        StartFirmwareUpdate(true, product.downloadedFile,
                            FirmwareCatalogueCheck::NormalizeFirmwareVersion(product.version));
        firmwareFlow.SetNextPackageSha256(std::string());
    }
    catch (const std::out_of_range& error)
    {
        TLOG("parameters", CLog::Error, "Can't upgrade to latest firmware: " << error.what());
    }
}

// The controller as the firmware update sees it: the controller's own, the virtual calls a
// derived controller makes its own (the file pattern and check, the start of an update, the
// settings tab), the dialog factory, the view and the timers its timerCallback runs.
class BaltaroController::FirmwareUpdateHost final : public IFirmwareUpdateHost
{
public:
    explicit FirmwareUpdateHost(BaltaroController& controller)
        : c(controller)
    {
    }

    std::string GetFirmwareFilePattern() override { return c.GetFirmwareFileWildcard(); }
    bool IsFirmwareFileAccepted(const std::string& path) override { return c.IsFirmwareFileValid(path); }
    IBaltaroView* GetFirmwareView() const override { return c.view; }
    std::unique_ptr<ITarvelDialog> MakeFirmwareDialog(const std::string& title, int width, int height) override
    {
        return c.dialogFactory ? c.dialogFactory(title, width, height, c.view, false) : nullptr;
    }
    void StartConfirmedFirmwareUpdate(const std::string& path, const std::string& version) override
    {
        c.StartFirmwareUpdate(true, path, version);
    }
    void SetFirmwareProgressTimer(bool running) override
    {
        if (running)
            c.startTimer(UpgradeProgressTimer, 100);
        else
            c.stopTimer(UpgradeProgressTimer);
    }
    void StartFirmwareRestartGrace(std::chrono::milliseconds grace) override
    {
        c.startTimer(RestartGraceTimer, static_cast<int>(grace.count()));
    }
    void OpenFirmwareSettings() override { c.OpenSettingsTab(); }

private:
    BaltaroController& c;
};

std::unique_ptr<IFirmwareUpdateHost> BaltaroController::MakeFirmwareUpdateHost()
{
    return std::make_unique<FirmwareUpdateHost>(*this);
}

} // namespace Tarvel::Baltaro
