// Firmware flows of the device controller: version read-out, firmware checks and updates.
#include "Controller/App/BaltaroController.h"

#include <algorithm>
#include <boost/property_tree/json_parser.hpp>
#include <chrono>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <thread>

#include "BaltaroLib/BTDevice.h"
#include "CLog.h"
#include "JsonNesting.h"
#include "HttpHeaders.h"
#include "UpdateSettings.h"
#include "Controller/App/ControllerInternals.h"
#include "Controller/MessageThreadCheck.h"
#include "FwUpdate/FirmwarePackage.h"
#include "FwUpdate/IUpdater.h"
#include "FwUpdate/PackageArchive.h"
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
// A unit restarting with its new firmware is back within this, or shown as gone.
constexpr auto kFirmwareRestartGrace = std::chrono::milliseconds(20000);

constexpr const char* kInvalidFileText = "The firmware file is invalid for the curent device.";

// High byte, then the two nibbles of the low byte: 0x0123 reads "1.2.3".
std::string VersionText(uint16_t word)
{
    return std::to_string(word >> 8) + "." + std::to_string((word >> 4) & 0xF) + "." + std::to_string(word & 0xF);
}

bool IsBlank(const std::string& text)
{
    return std::all_of(text.begin(), text.end(), [](char c) { return c == ' ' || c == '\t'; });
}

std::string FileNameOf(const std::string& path)
{
    const size_t separator = path.find_last_of("/\\");
    return separator == std::string::npos ? path : path.substr(separator + 1);
}

std::string ExtensionOf(const std::string& path)
{
    const std::string name = FileNameOf(path);
    const size_t dot = name.rfind('.');
    return dot == std::string::npos ? std::string() : name.substr(dot);
}

// The unit a package's description names for its images ("productid" at its root); -1 when it
// names none or cannot be read (the package's own checks say why).
int32_t PackageRootProductId(const std::string& path)
{
    try
    {
        std::ifstream in(path, std::ios::binary);
        FwUpdate::PackageArchive archive(in);
        const FwUpdate::PackageEntry* info = archive.Find("info.json");
        if (info == nullptr)
            return -1;
        const std::string json = archive.Read(*info);
        // The reader recurses once per level.
        if (!JsonNestingWithin(json, kJsonReadersMaxNesting))
            return -1;
        std::istringstream text(json);
        FwUpdate::JsonValue tree;
        boost::property_tree::read_json(text, tree);
        const boost::optional<std::string> root = tree.get_optional<std::string>("productid");
        return root ? FwUpdate::ParseProductId(*root) : -1;
    }
    catch (const std::exception&)
    {
        return -1;
    }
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

bool BaltaroController::PrepareFirmwareUpdate(bool upgrade, const std::string& filePath, const std::string& version,
                                              FirmwareUpdateTask& task)
{
    std::string& chosenPath = task.filePath;
    uint32_t& statusId = task.statusId;
    uint32_t& progressId = task.progressId;
    uint32_t& upgradingId = task.upgradingId;
    task.upgrade = upgrade;
    if (!GetStateController())
        return false;

    std::string wildcard = GetFirmwareFileWildcard();
    if (IsBlank(wildcard))
        wildcard = "*";

    if (!filePath.empty())
    {
        chosenPath = filePath;
    }
    else
    {
        const std::string title = "Select your Firmware File";
        // The view owns the file dialog; without one there is nobody to ask.
        if (view != nullptr)
            chosenPath = view->ChooseFirmwareFile(title, wildcard, !upgrade);
        if (chosenPath.empty())
        {
            TLOG("usb", CLog::Notice, "User cancelled firmware upgrade.");
            return false;
        }
    }

    try
    {
        statusId = parameters.GetParamByName("Upgrade Status").id;
        progressId = parameters.GetParamByName("Upgrade Progress").id;
        upgradingId = parameters.GetParamByName("Currently Upgrading").id;
    }
    catch (const std::out_of_range& error)
    {
        TLOG("parameters", CLog::Error, "Firmware update impossible: " << error.what());
        return false;
    }

    if (wildcard == "*.bin" && !IsFirmwareFileValid(chosenPath))
    {
        TLOG("usb", CLog::Error, kInvalidFileText);
        if (view != nullptr)
            SetParamTextInGuiThread(statusId, kInvalidFileText);
        return false;
    }

    if (!BTDevice::IsConnected(GetDeviceRef()))
    {
        if (view != nullptr)
            SetParamTextInGuiThread(statusId, std::string("Firmware ") + (upgrade ? "upgrade" : "upload") +
                                                  " failed: Device is not opened.");
        TLOG("usb", CLog::Error, "Firmware " << (upgrade ? "download" : "upload") << " failed: Device is not opened. ");
        return false;
    }

    task.packageSha256 = nextPackageSha256;
    firmwareFlowRunning = true;
    if (view != nullptr)
        view->ShowUpgradeStatusBar(true);
    if (view != nullptr && firmwareFailureShown)
    {
        view->SetFirmwareWarningLabel(std::string());
        firmwareFailureShown = false;
    }
    UpdateParamFromDevice(upgradingId, 1.0f, std::string(), true);
    UpdateParamFromDevice(progressId, 0.0f, std::string(), true);
    SetParamTextInGuiThread(statusId,
                            version.empty() ? std::string("Upgrading firmware") : "Upgrading to firmware " + version);
    return true;
}

void BaltaroController::StartFirmwareUpdate(bool upgrade, const std::string& filePath, const std::string& version)
{
    FirmwareUpdateTask task;
    if (!PrepareFirmwareUpdate(upgrade, filePath, version, task))
        return;

    if (const std::shared_ptr<BTDevice> dev = GetCurrentDevice())
    {
        task.device = GetCurrentDeviceIdentifier();
        // No polling may disturb the update.
        dev->ClearWatches();
    }

    if (firmwareThread.joinable())
        firmwareThread.join();
    // Started before the thread, whose end stops it: an update that ends at once leaves no
    // timer behind.
    startTimer(UpgradeProgressTimer, 100);
    try
    {
        firmwareThread = std::thread([this, task] { FirmwareUpdateThread(task); });
    }
    catch (...)
    {
        stopTimer(UpgradeProgressTimer);
        firmwareFlowRunning = false;
        throw;
    }
}

FwUpdate::PackageCheck BaltaroController::CataloguePackageCheck(const std::string& sha256)
{
    if (sha256.empty())
        return {};
    return [sha256](std::istream& in) {
        const std::string refusal = ChecksumRefusal(VerifyStreamSha256(in, sha256));
        return FwUpdate::UpdateResult{refusal.empty(), refusal};
    };
}

void BaltaroController::FirmwareUpdateThread(FirmwareUpdateTask task)
{
    FwUpdate::UpdateResult result;
    try
    {
        USB::IDeviceManager* usb = GetUsbDeviceManager();
        if (!task.upgrade)
        {
            // The image read back goes into the file the user named.
            std::error_code error;
            const bool existed = std::filesystem::exists(task.filePath, error);
            if (!existed)
                std::ofstream(task.filePath, std::ios::binary);
            const std::unique_ptr<FwUpdate::IUpdater> updater = FwUpdate::CreateUpdater(
                FwUpdate::UpdateMethod::Dfu, static_cast<uint16_t>(task.device.pid), firmwareUpdater.GetProgression());
            FwUpdate::DfuUpdateParameters dfu;
            dfu.manager = usb;
            dfu.device = task.device;
            dfu.file = task.filePath;
            dfu.count = 1;
            dfu.last = true;
            dfu.download = false;
            result = usb != nullptr ? updater->Update(dfu) : FwUpdate::UpdateResult{false, "Undefined DeviceManager"};
            if (!result.success && !existed)
                std::filesystem::remove(task.filePath, error);
        }
        else if (ExtensionOf(task.filePath) == ".bin")
        {
            result = firmwareUpdater.UpdateFromImageFile(task.device, task.filePath, usb);
        }
        else
        {
            firmwareUpdater.packageCheck = CataloguePackageCheck(task.packageSha256);
            result = firmwareUpdater.UpdateFirmware(task.device, task.filePath, usb);
        }
    }
    catch (const std::exception& error)
    {
        result = {false, error.what()};
    }

    // Stopped through the message thread, before the last values: no later tick can
    // overwrite them.
    CallInGuiThread([this] { stopTimer(UpgradeProgressTimer); });
    ReportFirmwareUpdateEnd(result, task.upgrade, task.device, task.statusId, task.upgradingId, task.progressId);
}

void BaltaroController::ReportFirmwareUpdateEnd(const FwUpdate::UpdateResult& result, bool upgrade,
                                                const USB::UniqueDeviceIdentifier& unit, uint32_t statusId,
                                                uint32_t upgradingId, uint32_t progressId)
{
    firmwareFlowRunning = false;
    if (result.success)
    {
        UpdateParamFromDevice(progressId, 1.0f, std::string(), true);
        SetParamTextInGuiThread(statusId, "Success");
        UpdateParamFromDevice(upgradingId, 0.0f, std::string(), true);
        CallInGuiThread([this, unit] {
            firmwareSuccessUnit = unit;
            // The panel says the restart; the unit counts as gone only if it is not back in time.
            firmwareRestartUntil = std::chrono::steady_clock::now() + kFirmwareRestartGrace;
            startTimer(RestartGraceTimer, static_cast<int>(kFirmwareRestartGrace.count()));
            ShowNoDevice();
        });
    }
    else
    {
        TLOG("usb", CLog::Error,
             "Firmware " << (upgrade ? "download" : "upload") << " failed for device " << unit.ToString() << ". ("
                         << result.message << ")");
        CallInGuiThread([this] { firmwareFailedAt = std::chrono::steady_clock::now(); });
        SetParamTextInGuiThread(statusId, "Failed, please restart your device.");
        UpdateParamFromDevice(upgradingId, 0.0f, std::string(), true);
        // What stopped it, in words, beside the status, naming the unit as the user knows it.
        std::string message = result.message;
        const std::string technical = "device " + unit.ToString();
        for (size_t at = message.find(technical); at != std::string::npos; at = message.find(technical, at))
            message.replace(at, technical.size(), UnitAsKnown(unit));
        CallInGuiThread([this, message, unit] {
            const bool gone =
                !BTDevice::IsConnected(GetDeviceRef()) || !GetCurrentDeviceIdentifier().IsSameDevice(unit);
            const std::string reason = gone ? "The update stopped: " + UnitAsKnown(unit) + " was disconnected."
                                       : message.empty() ? std::string("The update stopped.")
                                                         : "The update stopped: " + message;
            TLOG("usb", CLog::Warning, reason);
            if (view != nullptr && view->SetFirmwareWarningLabel(reason))
                firmwareFailureShown = true;
            // A unit that went during the update is shown as gone, not as a mixer that answers
            // nothing.
            ShowNoDevice();
        });
    }
}

void BaltaroController::HandleFirmwareActionParam(const USBParameter& param, float value)
{
    if (value != 0.0f)
        return;
    const ProductKey key{parameters.usbIds.sku, kFirmwareComponent};
    if (param.name == "Firmware Upgrade")
        UpgradeFromChosenFile();
    else if (param.name == "Firmware Upload")
        StartFirmwareUpdate(false, std::string(), std::string());
    else if (param.name == "Download Latest Firmware")
        DownloadLatestFirmware(key);
    else if (param.name == "Upgrade Latest Firmware")
        UpgradeToLatestFirmware(key);
    else
        TLOG("parameters", CLog::Error, "Could not send parameter to device: " << param.name);
}

void BaltaroController::UpgradeFromChosenFile()
{
    QC_ASSERT_MESSAGE_THREAD();
    if (!GetStateController() || view == nullptr)
        return;
    std::string wildcard = GetFirmwareFileWildcard();
    if (IsBlank(wildcard))
        wildcard = "*";
    const std::string path = view->ChooseFirmwareFile("Select your Firmware File", wildcard, false);
    if (path.empty())
    {
        TLOG("usb", CLog::Notice, "User cancelled firmware upgrade.");
        return;
    }
    uint32_t statusId = 0;
    try
    {
        statusId = parameters.GetParamByName("Upgrade Status").id;
    }
    catch (const std::out_of_range& error)
    {
        TLOG("parameters", CLog::Error, "Firmware update impossible: " << error.what());
        return;
    }
    if (firmwareFlowRunning)
    {
        parameters.SetParamText(statusId, "A firmware update is running already.", true);
        return;
    }

    // Only a regular file: a FIFO or a device would hold whoever reads it for good.
    std::error_code fileStatus;
    if (!std::filesystem::is_regular_file(path, fileStatus))
    {
        const std::string text = "Firmware file refused: it is not a regular file.";
        TLOG("usb", CLog::Error, text << " (" << path << ")");
        parameters.SetParamText(statusId, text, true);
        return;
    }

    // A package is read and checked before anything reaches the unit: its archive, its
    // description, that it is made for this unit, every image in it. The update reads and
    // checks it once more, from the bytes it flashes.
    std::string version;
    if (ExtensionOf(path) != ".bin")
    {
        FwUpdate::FirmwarePackage package;
        const FwUpdate::UpdateResult checked = FwUpdate::LoadPackage(GetCurrentDeviceIdentifier().pid, package, path);
        if (!checked.success || package.images.empty())
        {
            const std::string text =
                "Firmware file refused: " +
                (checked.success ? std::string("it holds no image for this unit.") : checked.message);
            TLOG("usb", CLog::Error, text << " (" << path << ")");
            parameters.SetParamText(statusId, text, true);
            return;
        }
        // Images without a product of their own would be taken for any unit: a package that
        // names another unit is not flashed here.
        const int32_t named = PackageRootProductId(path);
        if (named != -1 && named != GetCurrentDeviceIdentifier().pid)
        {
            // The unit as the user knows it; the product id only when it is none of ours.
            USB::UniqueDeviceIdentifier other = GetCurrentDeviceIdentifier();
            other.pid = static_cast<decltype(other.pid)>(named);
            const std::string model = GetModelName(other);
            std::ostringstream text;
            if (!model.empty())
                text << "Firmware file refused: it is made for another unit, the " << model << ".";
            else
                text << "Firmware file refused: it is made for another unit (product 0x" << std::hex << std::uppercase
                     << named << ").";
            TLOG("usb", CLog::Error, text.str() << " (" << path << ")");
            parameters.SetParamText(statusId, text.str(), true);
            return;
        }
        version = package.version;
    }
    else if (wildcard == "*.bin" && !IsFirmwareFileValid(path))
    {
        TLOG("usb", CLog::Error, kInvalidFileText);
        parameters.SetParamText(statusId, kInvalidFileText, true);
        return;
    }

    std::unique_ptr<ITarvelDialog> dialog =
        dialogFactory ? dialogFactory("Firmware Update", 600, 160, view, false) : nullptr;
    if (!dialog)
    {
        // Nobody can confirm: nothing is flashed.
        TLOG("usb", CLog::Notice, "No confirmation of the firmware update could be asked: nothing is flashed.");
        return;
    }
    dialog->SetMessage("Update the firmware of this unit" + (version.empty() ? std::string() : " to " + version) +
                           " from " + FileNameOf(path) +
                           " ? Do not unplug the unit until it is back with its new firmware.",
                       -1);
    dialog->AddButton("Update", HidingButton([this, path, version](ITarvelDialog*) {
                          StartFirmwareUpdate(true, path, version);
                          return true;
                      }));
    dialog->AddButton("Cancel", HidingButton([](ITarvelDialog*) {
                          TLOG("usb", CLog::Notice, "User cancelled firmware upgrade.");
                          return true;
                      }));
    dialog->Show();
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
        nextPackageSha256 = product.sha256;
        StartFirmwareUpdate(true, product.downloadedFile, NormalizeFirmwareVersion(product.version));
        nextPackageSha256.clear();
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
    dialog->AddButton("Update",
                      HidingButton([this](ITarvelDialog* clicked) { return OnFirmwareUpdateChosen(clicked); }));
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
    dialog->AddButton("Update",
                      HidingButton([this](ITarvelDialog* clicked) { return OnFirmwareUpdateChosen(clicked); }));
    dialog->AddButton("Cancel", CloseButton());
    dialog->Show();
}

bool BaltaroController::OnFirmwareUpdateChosen(ITarvelDialog*)
{
    OpenSettingsTab();
    try
    {
        const uint32_t id = parameters.GetParamByName("Download Latest Firmware").id;
        CallInGuiThread([this, id] { SetParamValueAndSend(id, 0.0f, false); });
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
