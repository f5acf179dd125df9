// Firmware of the device controller: version read-out, firmware checks, the firmware actions
// (the update itself is FirmwareUpdateFlow's).
#include "Controller/App/BaltaroController.h"

#include <algorithm>
#include <chrono>

#include "BaltaroLib/BTDevice.h"
#include "CLog.h"
#include "HttpHeaders.h"
#include "UpdateSettings.h"
#include "Controller/App/ControllerInternals.h"
#include "Controller/MessageThreadCheck.h"
#include "IUsbGenericIface.h"
#include "UsbDescriptors.h"
#include "managers/IDeviceManager.h"
#include "stlutils/StlUtils.h"

namespace Tarvel::Baltaro
{

using BaltaroLib::BTDevice;
using namespace Internal;

namespace
{
constexpr uint16_t kLastProductionFirmware = 0x0111;

// High byte, then the two nibbles of the low byte: 0x0123 reads "1.2.3".
std::string VersionText(uint16_t word)
{
    return std::to_string(word >> 8) + "." + std::to_string((word >> 4) & 0xF) + "." + std::to_string(word & 0xF);
}

std::string FileNameOf(const std::string& path)
{
    const size_t separator = path.find_last_of("/\\");
    return separator == std::string::npos ? path : path.substr(separator + 1);
}
} // namespace

void BaltaroController::ReadFirmwareVersion(bool postToMessageThread)
{
    ShowFirmwareVersion(ReadFirmwareWord(GetCurrentDevice()), postToMessageThread);
}

std::optional<uint16_t> BaltaroController::ReadFirmwareWord(const std::shared_ptr<BTDevice>& dev)
{
    if (!dev)
        return std::nullopt;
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
    if (status != USB::DeviceStatus::Success)
        return std::nullopt;
    return word;
}

void BaltaroController::ShowFirmwareVersion(std::optional<uint16_t> word, bool postToMessageThread)
{
    std::string text;
    if (word)
    {
        text = VersionText(*word);
        if (GetCurrentDeviceIdentifier().pid == kRackProductId && *word <= kLastProductionFirmware)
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
    if (!GetStateController())
        return std::string();
    const std::shared_ptr<BTDevice> dev = GetCurrentDevice();
    return dev ? dev->GetFirmwareFileWildcard() : std::string();
}

bool BaltaroController::IsFirmwareFileValid(const std::string& filePath)
{
    if (!GetCurrentDevice())
        return false;
    switch (GetCurrentDeviceIdentifier().pid)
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

bool BaltaroController::IsFirmwareUnitConnected() const
{
    return BTDevice::IsConnected(GetDeviceRef());
}

void BaltaroController::SetFirmwareProgressTimer(bool running)
{
    if (running)
        startTimer(UpgradeProgressTimer, 100);
    else
        stopTimer(UpgradeProgressTimer);
}

void BaltaroController::HandleFirmwareActionParam(const USBParameter& param, float value)
{
    if (value != 0.0f)
        return;
    const ProductKey key{parameters.usbIds.sku, kFirmwareComponent};
    if (param.name == "Firmware Upgrade")
        firmwareFlow.UpgradeFromChosenFile();
    else if (param.name == "Firmware Upload")
        StartFirmwareUpdate(false, std::string(), std::string());
    else if (param.name == "Download Latest Firmware")
        DownloadLatestFirmware(key);
    else if (param.name == "Upgrade Latest Firmware")
        UpgradeToLatestFirmware(key);
    else
        TLOG("parameters", CLog::Error, "Could not send parameter to device: " << param.name);
}

void BaltaroController::UpgradeToLatestFirmware(const ProductKey& key)
{
    if (!updateManager)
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
        StartFirmwareUpdate(true, product.downloadedFile, NormalizeFirmwareVersion(product.version));
        firmwareFlow.SetNextPackageSha256(std::string());
    }
    catch (const std::out_of_range& error)
    {
        TLOG("parameters", CLog::Error, "Can't upgrade to latest firmware: " << error.what());
    }
}

void BaltaroController::AnswerFirmwareCatalogueRequest()
{
    struct Snapshot
    {
        bool valid = false;
        std::string version;
        std::string sku;
    } before;
    CallInGuiThreadAndWait([this, &before] {
        try
        {
            before.version = parameters.GetParamByName("Firmware Version").GetText();
            before.sku = parameters.usbIds.sku;
            before.valid = !before.sku.empty();
        }
        catch (const std::out_of_range& error)
        {
            TLOG("parameters", CLog::Error, "Can't ask for the latest firmware: " << error.what());
        }
    });
    if (!before.valid || !updateManager)
        return;
    const ProductKey key{before.sku, kFirmwareComponent};
    try
    {
        updateManager->RefreshProduct(ProductDescription{key, before.version + ".65535"});
    }
    catch (const std::exception& error)
    {
        TLOG("update", CLog::Error, "Firmware catalogue request failed: " << error.what());
    }
    // What the service answered now: a catalogue read before does not stand for it.
    const bool known = updateManager->LastCatalogueAnswered() && CatalogueHasVersion(*updateManager, key);
    CallInGuiThread([this, key, known] {
        if (known)
        {
            DownloadLatestFirmware(key, true);
            return;
        }
        const std::string text = "The update service at " + Tarvel::UpdateManager::UrlForLog(updateServer) +
                                 " cannot be reached, or it has no firmware for this unit.";
        TLOG("update", CLog::Error, text);
        try
        {
            parameters.SetParamText(parameters.GetParamByName("Upgrade Status").id, text, true);
            unreachableStatus = text;
        }
        catch (const std::out_of_range& error)
        {
            TLOG("parameters", CLog::Error, error.what());
        }
    });
}

bool BaltaroController::CanCheckFirmware()
{
    USB::IDeviceManager* usb = GetUsbDeviceManager();
    return usb != nullptr && !IsDfuInProgress(usb) && BTDevice::IsConnected(GetDeviceRef());
}

void BaltaroController::AskFirmwareCatalogue()
{
    firmwareCheck.AskCatalogue();
}

bool BaltaroController::CheckFirmwareOnce()
{
    // What the check needs is read on the message thread, which owns the registry, under
    // the queue lock; the lock is not held during the catalogue request.
    struct Snapshot
    {
        bool valid = false;
        std::string version;
        std::string minimum;
        std::string sku;
        std::string deviceUid;
    } before;
    const bool read = CallInGuiThreadAndWait([this, &before] {
        std::lock_guard<std::mutex> lock(paramQueueMutex);
        try
        {
            before.version = parameters.GetParamByName("Firmware Version").GetText();
            before.minimum = parameters.GetParamByName("Minimum Firmware Version").GetText();
            before.sku = parameters.usbIds.sku;
            before.deviceUid = GetCurrentDeviceIdentifier().uid;
            before.valid = true;
        }
        catch (const std::out_of_range& error)
        {
            TLOG("parameters", CLog::Error, "Can't check the firmware: " << error.what());
        }
    });
    if (!read)
        return false;
    if (!before.valid)
        return true;
    if (before.version.empty() || before.version == "Unknown")
        return false;
    // Without a server or a product in the catalogue there is nothing to ask.
    if (before.sku.empty() || updateServer.empty() || !updateManager)
        return true;

    const std::string installed = before.version + ".65535";
    const ProductKey key{before.sku, kFirmwareComponent};
    ProductRecord product;
    try
    {
        updateManager->RefreshProduct(ProductDescription{key, installed});
        product = updateManager->GetProduct(key);
    }
    catch (const std::out_of_range& error)
    {
        TLOG("parameters", CLog::Error, "Can't get latest firmware version: " << error.what());
        return true;
    }
    catch (const std::exception& error)
    {
        TLOG("update", CLog::Error, "Firmware check failed: " << error.what());
        return true;
    }

    const bool answered = updateManager->LastCatalogueAnswered();
    std::function<void()> dialog;
    CallInGuiThreadAndWait([&] {
        bool newer = false;
        std::string latest;
        std::string shown;
        uint32_t shownId = 0;
        uint32_t latestId = 0;
        {
            std::lock_guard<std::mutex> lock(paramQueueMutex);
            // Another device opened meanwhile: the answer is not about it.
            if (GetCurrentDeviceIdentifier().uid != before.deviceUid)
                return;
            try
            {
                shownId = parameters.GetParamByName("Last Shown Firmware Version").id;
                latestId = parameters.GetParamByName("Latest Firmware").id;
                shown = lastShownFirmware.empty() ? parameters.GetParamById(shownId).GetText() : lastShownFirmware;
            }
            catch (const std::out_of_range& error)
            {
                TLOG("parameters", CLog::Error, "Can't check the firmware: " << error.what());
                return;
            }
        }

        latest = NormalizeFirmwareVersion(product.version);
        newer = IsVersionLess(before.version, latest);
        // The service reached again: the words of UPDATE that it could not be are replaced.
        if (answered && !unreachableStatus.empty())
        {
            try
            {
                const uint32_t statusId = parameters.GetParamByName("Upgrade Status").id;
                if (parameters.GetParamById(statusId).GetText() == unreachableStatus)
                {
                    const std::string text =
                        "The update service answered: " +
                        (newer ? "firmware " + latest + " is available." : std::string("the firmware is up to date."));
                    TLOG("usb", CLog::Notice, text);
                    parameters.SetParamText(statusId, text, true);
                }
            }
            catch (const std::out_of_range& error)
            {
                TLOG("parameters", CLog::Error, error.what());
            }
            unreachableStatus.clear();
        }
        const bool outOfDate = IsVersionLess(before.version, before.minimum);
        if (!latest.empty() && IsVersionLess(shown, latest))
        {
            parameters.SetParamText(shownId, latest, true);
            lastShownFirmware = latest;
            if (newer && outOfDate)
                dialog = [this, installed] { ShowFirmwareOutOfDateDialog(installed); };
            else if (newer)
                dialog = [this, latest] { ShowNewFirmwareDialog(latest); };
        }
        parameters.SetParamText(latestId, latest, true);
        if (view != nullptr)
            view->UpdateFirmwareButtons(product.state, newer);
    });
    // Posted: the check does not wait for the user.
    if (dialog)
        CallInGuiThread(std::move(dialog));
    return true;
}

std::string BaltaroController::NormalizeFirmwareVersion(const std::string& text)
{
    std::vector<std::string> parts;
    size_t start = 0;
    for (;;)
    {
        const size_t dot = text.find('.', start);
        parts.push_back(text.substr(start, dot == std::string::npos ? std::string::npos : dot - start));
        if (dot == std::string::npos)
            break;
        start = dot + 1;
    }
    if (parts.size() >= 3)
        return stlutils::join(".", parts.begin(), parts.begin() + 3);
    TLOG("update", CLog::Error, "Error in firmware revision found on the server: " << text);
    return text;
}

void BaltaroController::ShowNewFirmwareDialog(const std::string& latest)
{
    if (!dialogFactory)
        return;
    std::unique_ptr<ITarvelDialog> dialog = dialogFactory("New Firmware Available", 600, 130, view, false);
    if (!dialog)
        return;
    dialog->SetMessage(
        "A new firmware version (" + latest + ") is available for this device. Would you like to update it ?", -1);
    // Asked about the unit shown now; it may leave while the question is open.
    dialog->AddButton("Update", HidingButton([this, unit = GetCurrentDeviceIdentifier()](ITarvelDialog* clicked) {
                          return firmwareFlow.SayIfUnitLeft(unit, "its firmware was not updated.") ||
                                 OnFirmwareUpdateChosen(clicked);
                      }));
    dialog->AddButton("Remind me later", CloseButton());
    dialog->AddButton("Skip this version",
                      HidingButton([this](ITarvelDialog* clicked) { return OnSkipFirmwareVersionChosen(clicked); }));
    dialog->Show();
}

void BaltaroController::ShowFirmwareOutOfDateDialog(const std::string& current)
{
    if (!dialogFactory)
        return;
    std::unique_ptr<ITarvelDialog> dialog = dialogFactory("New Firmware Available", 600, 130, view, false);
    if (!dialog)
        return;
    dialog->SetMessage("This firmware version" + (current.empty() ? std::string(" ") : " (" + current + ") ") +
                           "is out of date. Please update it.",
                       -1);
    // Asked about the unit shown now; it may leave while the question is open.
    dialog->AddButton("Update", HidingButton([this, unit = GetCurrentDeviceIdentifier()](ITarvelDialog* clicked) {
                          return firmwareFlow.SayIfUnitLeft(unit, "its firmware was not updated.") ||
                                 OnFirmwareUpdateChosen(clicked);
                      }));
    dialog->AddButton("Cancel", CloseButton());
    dialog->Show();
}

bool BaltaroController::OnFirmwareUpdateChosen(ITarvelDialog*)
{
    OpenSettingsTab();
    try
    {
        const uint32_t id = parameters.GetParamByName("Download Latest Firmware").id;
        CallInGuiThread([this, id] { SetParamAndSend(id, 0.0f, true); });
    }
    catch (const std::out_of_range& error)
    {
        TLOG("parameters", CLog::Error, error.what());
    }
    return true;
}

bool BaltaroController::OnSkipFirmwareVersionChosen(ITarvelDialog*)
{
    try
    {
        const USBParameter& shown = parameters.GetParamByName("Last Shown Firmware Version");
        SaveParamToPreferences(shown, shown.GetText());
    }
    catch (const std::out_of_range& error)
    {
        TLOG("parameters", CLog::Error, error.what());
    }
    return true;
}

} // namespace Tarvel::Baltaro
