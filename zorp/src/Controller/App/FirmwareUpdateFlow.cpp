#include "Controller/App/FirmwareUpdateFlow.h"

#include <algorithm>
#include <cctype>
#include <boost/property_tree/json_parser.hpp>
#include <filesystem>
#include <fstream>
#include <sstream>

#include "BaltaroLib/BTDevice.h"
#include "CLog.h"
#include "JsonNesting.h"
#include "UpdateSettings.h"
#include "Controller/App/ControllerInternals.h"
#include "Controller/App/IBaltaroView.h"
#include "Controller/MessageThreadCheck.h"
#include "Controller/ParameterSet.h"
#include "FwUpdate/IUpdater.h"
#include "FwUpdate/PackageArchive.h"
#include "managers/IDeviceManager.h"

namespace Tarvel::Baltaro
{

using BaltaroLib::BTDevice;
using namespace Internal;

namespace
{
constexpr const char* kInvalidFileText = "The firmware file is invalid for the curent device.";
constexpr const char* kNotUpdatedText = "its firmware was not updated.";

bool IsBlank(const std::string& text)
{
    return std::all_of(text.begin(), text.end(), [](char c) { return c == ' ' || c == '\t'; });
}

std::string FileNameOfPath(const std::string& path)
{
    const size_t separator = path.find_last_of("/\\");
    return separator == std::string::npos ? path : path.substr(separator + 1);
}

std::string ExtensionOfPath(const std::string& path)
{
    const std::string name = FileNameOfPath(path);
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

FirmwareUpdateFlow::FirmwareUpdateFlow(IFirmwareUpdateHost& host, ParameterSet& parameters, const OpenUnit& unit,
                                       IUnitReports& reports, IFirmwareUpdateSession& session,
                                       const IUsbDeviceManagerSource& usb)
    : m_host(host)
    , m_parameters(parameters)
    , m_unit(unit)
    , m_reports(reports)
    , m_session(session)
    , m_usb(usb)
{
}

FirmwareUpdateFlow::~FirmwareUpdateFlow()
{
    Join();
}

std::string FirmwareUpdateFlow::ChosenFilePattern()
{
    std::string wildcard = m_host.GetFirmwareFileWildcard();
    if (IsBlank(wildcard))
        wildcard = "*";
    return wildcard;
}

bool FirmwareUpdateFlow::Prepare(bool upgrade, const std::string& filePath, const std::string& version,
                                 FirmwareUpdateTask& task)
{
    std::string& chosenPath = task.filePath;
    uint32_t& statusId = task.statusId;
    uint32_t& progressId = task.progressId;
    uint32_t& upgradingId = task.upgradingId;
    task.upgrade = upgrade;
    if (m_unit.StateController() == nullptr)
        return false;

    const std::string wildcard = ChosenFilePattern();
    IBaltaroView* view = m_host.GetView();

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
        statusId = m_parameters.GetParamByName("Upgrade Status").id;
        progressId = m_parameters.GetParamByName("Upgrade Progress").id;
        upgradingId = m_parameters.GetParamByName("Currently Upgrading").id;
    }
    catch (const std::out_of_range& error)
    {
        TLOG("parameters", CLog::Error, "Firmware update impossible: " << error.what());
        return false;
    }

    if (wildcard == "*.bin" && !m_host.IsFirmwareFileValid(chosenPath))
    {
        TLOG("usb", CLog::Error, kInvalidFileText);
        if (view != nullptr)
            m_reports.SetParamTextInGuiThread(statusId, kInvalidFileText);
        return false;
    }

    if (!m_session.IsOpenUnitConnected())
    {
        if (view != nullptr)
            m_reports.SetParamTextInGuiThread(statusId, std::string("Firmware ") + (upgrade ? "upgrade" : "upload") +
                                                            " failed: Device is not opened.");
        TLOG("usb", CLog::Error, "Firmware " << (upgrade ? "download" : "upload") << " failed: Device is not opened. ");
        return false;
    }

    task.packageSha256 = m_nextPackageSha256;
    m_running = true;
    m_pulledUnit.reset();
    if (view != nullptr)
        view->ShowUpgradeStatusBar(true);
    if (view != nullptr && m_failureShown)
    {
        view->SetFirmwareWarningLabel(std::string());
        m_failureShown = false;
    }
    m_reports.UpdateParamFromDevice(upgradingId, 1.0f, std::string(), true);
    m_reports.UpdateParamFromDevice(progressId, 0.0f, std::string(), true);
    m_reports.SetParamTextInGuiThread(statusId, version.empty() ? std::string("Upgrading firmware")
                                                                : "Upgrading to firmware " + version);
    return true;
}

void FirmwareUpdateFlow::Start(bool upgrade, const std::string& filePath, const std::string& version)
{
    FirmwareUpdateTask task;
    if (!Prepare(upgrade, filePath, version, task))
        return;

    if (const std::shared_ptr<BTDevice> dev = m_unit.Device())
    {
        task.device = m_unit.Identifier();
        // No polling may disturb the update.
        dev->ClearWatches();
    }

    Join();
    // Started before the thread, whose end stops it: an update that ends at once leaves no
    // timer behind.
    m_host.SetFirmwareProgressTimer(true);
    try
    {
        m_thread = std::thread([this, task] { Run(task); });
    }
    catch (...)
    {
        m_host.SetFirmwareProgressTimer(false);
        m_running = false;
        throw;
    }
}

void FirmwareUpdateFlow::Join()
{
    if (m_thread.joinable())
        m_thread.join();
}

FwUpdate::PackageCheck FirmwareUpdateFlow::CataloguePackageCheck(const std::string& sha256)
{
    if (sha256.empty())
        return {};
    return [sha256](std::istream& in) {
        const std::string refusal = ChecksumRefusal(VerifyStreamSha256(in, sha256));
        return FwUpdate::UpdateResult{refusal.empty(), refusal};
    };
}

void FirmwareUpdateFlow::Run(FirmwareUpdateTask task)
{
    FwUpdate::UpdateResult result;
    try
    {
        USB::IDeviceManager* usb = m_usb.GetUsbDeviceManager();
        if (!task.upgrade)
        {
            // The image read back goes into the file the user named.
            std::error_code error;
            const bool existed = std::filesystem::exists(task.filePath, error);
            if (!existed)
                std::ofstream(task.filePath, std::ios::binary);
            const std::unique_ptr<FwUpdate::IUpdater> updater = FwUpdate::CreateUpdater(
                FwUpdate::UpdateMethod::Dfu, static_cast<uint16_t>(task.device.pid), m_updater.GetProgression());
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
        else if (ExtensionOfPath(task.filePath) == ".bin")
        {
            result = m_updater.UpdateFromImageFile(task.device, task.filePath, usb);
        }
        else
        {
            m_updater.packageCheck = CataloguePackageCheck(task.packageSha256);
            result = m_updater.UpdateFirmware(task.device, task.filePath, usb);
        }
    }
    catch (const std::exception& error)
    {
        result = {false, error.what()};
    }

    // Stopped through the message thread, before the last values: no later tick can
    // overwrite them.
    m_reports.CallInGuiThread([this] { m_host.SetFirmwareProgressTimer(false); });
    ReportEnd(result, task.upgrade, task.device, task.statusId, task.upgradingId, task.progressId);
}

void FirmwareUpdateFlow::ReportEnd(const FwUpdate::UpdateResult& result, bool upgrade,
                                   const USB::UniqueDeviceIdentifier& unit, uint32_t statusId, uint32_t upgradingId,
                                   uint32_t progressId)
{
    m_running = false;
    if (result.success)
    {
        m_reports.UpdateParamFromDevice(progressId, 1.0f, std::string(), true);
        m_reports.SetParamTextInGuiThread(statusId, "Success");
        m_reports.UpdateParamFromDevice(upgradingId, 0.0f, std::string(), true);
        m_reports.CallInGuiThread([this, unit] {
            m_successUnit = unit;
            // The panel says the restart; the unit counts as gone only if it is not back in time.
            m_restartUntil = std::chrono::steady_clock::now() + kRestartGrace;
            m_host.StartFirmwareRestartGrace(kRestartGrace);
            m_session.ShowNoDevice();
        });
    }
    else
    {
        TLOG("usb", CLog::Error,
             "Firmware " << (upgrade ? "download" : "upload") << " failed for device " << unit.ToString() << ". ("
                         << result.message << ")");
        m_reports.CallInGuiThread([this] { m_failedAt = std::chrono::steady_clock::now(); });
        // What stopped it, in words, beside the status, naming the unit as the user knows it.
        std::string message = result.message;
        const std::string technical = "device " + unit.ToString();
        for (size_t at = message.find(technical); at != std::string::npos; at = message.find(technical, at))
            message.replace(at, technical.size(), UnitAsKnown(unit));
        m_reports.CallInGuiThread([this, message, unit, statusId, upgradingId, unitLeft = result.unitLeft] {
            const bool gone = !m_session.IsOpenUnitConnected() || !m_unit.Identifier().IsSameDevice(unit);
            // A unit pulled during the transfer has nothing to restart for; one that is away
            // restarting after a refused flash has.
            m_parameters.SetParamText(statusId,
                                      gone && unitLeft ? "The update did not happen: the unit keeps its firmware."
                                                       : "Failed, please restart your device.",
                                      true);
            // Lowered in the same message as the status is set: the window never shows an update
            // that neither runs nor has ended.
            m_reports.UpdateParamFromDevice(upgradingId, 0.0f, std::string(), true);
            const std::string reason = gone ? "The update stopped: " + UnitAsKnown(unit) + " was disconnected."
                                       : message.empty() ? std::string("The update stopped.")
                                                         : "The update stopped: " + message;
            TLOG("usb", CLog::Warning, reason);
            IBaltaroView* view = m_host.GetView();
            if (view != nullptr && view->SetFirmwareWarningLabel(reason))
                m_failureShown = true;
            // A unit that went during the update is shown as gone, not as a mixer that answers
            // nothing; the page says what became of the update, and so do the settings once the
            // unit is back.
            m_session.ShowNoDevice();
            if (gone)
            {
                m_pulledUnit = unit;
                if (view != nullptr)
                {
                    view->ShowUpgradeStatusBar(false);
                    view->SetAwayNote("The update did not happen: " + UnitAsKnown(unit) +
                                      " was disconnected and keeps its firmware.");
                }
            }
        });
    }
}

void FirmwareUpdateFlow::UpgradeFromChosenFile()
{
    QC_ASSERT_MESSAGE_THREAD();
    IBaltaroView* view = m_host.GetView();
    if (m_unit.StateController() == nullptr || view == nullptr)
        return;
    const std::string wildcard = ChosenFilePattern();
    // The chooser and the question run the message loop: the unit may leave meanwhile.
    const USB::UniqueDeviceIdentifier unit = m_unit.Identifier();
    const std::string path = view->ChooseFirmwareFile("Select your Firmware File", wildcard, false);
    if (path.empty())
    {
        TLOG("usb", CLog::Notice, "User cancelled firmware upgrade.");
        return;
    }
    if (SayIfUnitLeft(unit, kNotUpdatedText))
        return;
    uint32_t statusId = 0;
    try
    {
        statusId = m_parameters.GetParamByName("Upgrade Status").id;
    }
    catch (const std::out_of_range& error)
    {
        TLOG("parameters", CLog::Error, "Firmware update impossible: " << error.what());
        return;
    }
    if (m_running)
    {
        m_parameters.SetParamText(statusId, "A firmware update is running already.", true);
        return;
    }

    // Only a regular file: a FIFO or a device would hold whoever reads it for good.
    std::error_code fileStatus;
    if (!std::filesystem::is_regular_file(path, fileStatus))
    {
        const std::string text = "Firmware file refused: it is not a regular file.";
        TLOG("usb", CLog::Error, text << " (" << path << ")");
        m_parameters.SetParamText(statusId, text, true);
        return;
    }

    // A package is read and checked before anything reaches the unit: its archive, its
    // description, that it is made for this unit, every image in it. The update reads and
    // checks it once more, from the bytes it flashes.
    std::string version;
    if (ExtensionOfPath(path) != ".bin")
    {
        FwUpdate::FirmwarePackage package;
        const FwUpdate::UpdateResult checked = FwUpdate::LoadPackage(unit.pid, package, path);
        if (!checked.success || package.images.empty())
        {
            const std::string text =
                "Firmware file refused: " +
                (checked.success ? std::string("it holds no image for this unit.") : checked.message);
            TLOG("usb", CLog::Error, text << " (" << path << ")");
            m_parameters.SetParamText(statusId, text, true);
            return;
        }
        // Images without a product of their own would be taken for any unit: a package that
        // names another unit is not flashed here.
        const int32_t named = PackageRootProductId(path);
        if (named != -1 && named != unit.pid)
        {
            // The unit as the user knows it; the product id only when it is none of ours.
            USB::UniqueDeviceIdentifier other = unit;
            other.pid = static_cast<decltype(other.pid)>(named);
            const std::string model = m_session.GetModelName(other);
            std::ostringstream text;
            if (!model.empty())
                text << "Firmware file refused: it is made for another unit, the " << model << ".";
            else
                text << "Firmware file refused: it is made for another unit (product 0x" << std::hex << std::uppercase
                     << named << ").";
            TLOG("usb", CLog::Error, text.str() << " (" << path << ")");
            m_parameters.SetParamText(statusId, text.str(), true);
            return;
        }
        version = package.version;
    }
    else if (wildcard == "*.bin" && !m_host.IsFirmwareFileValid(path))
    {
        TLOG("usb", CLog::Error, kInvalidFileText);
        m_parameters.SetParamText(statusId, kInvalidFileText, true);
        return;
    }

    std::unique_ptr<ITarvelDialog> dialog = m_host.MakeDialog("Firmware Update", 600, 160);
    if (!dialog)
    {
        // Nobody can confirm: nothing is flashed.
        TLOG("usb", CLog::Notice, "No confirmation of the firmware update could be asked: nothing is flashed.");
        return;
    }
    dialog->SetMessage("Update the firmware of this unit" + (version.empty() ? std::string() : " to " + version) +
                           " from " + FileNameOfPath(path) +
                           " ? Do not unplug the unit until it is back with its new firmware.",
                       -1);
    dialog->AddButton("Update", HidingButton([this, path, version, unit](ITarvelDialog*) {
                          if (!SayIfUnitLeft(unit, kNotUpdatedText))
                              m_host.StartFirmwareUpdate(true, path, version);
                          return true;
                      }));
    dialog->AddButton("Cancel", HidingButton([](ITarvelDialog*) {
                          TLOG("usb", CLog::Notice, "User cancelled firmware upgrade.");
                          return true;
                      }));
    dialog->Show();
}

void FirmwareUpdateFlow::ShowProgress()
{
    try
    {
        const FwUpdate::Progression* progression = m_updater.GetProgression();
        const float progress = progression != nullptr ? std::clamp(progression->GetOverall(), 0.0f, 1.0f) : 0.0f;
        m_reports.UpdateParamFromDevice(m_parameters.GetParamByName("Upgrade Progress").id, progress, std::string(),
                                        true);
    }
    catch (const std::out_of_range& error)
    {
        TLOG("parameters", CLog::Error, error.what());
    }
}

bool FirmwareUpdateFlow::IsRestartingAfterUpdate() const
{
    return m_successUnit && std::chrono::steady_clock::now() < m_restartUntil;
}

void FirmwareUpdateFlow::SayOutcomeAfterOpen()
{
    QC_ASSERT_MESSAGE_THREAD();
    if (m_running || !m_session.IsOpenUnitConnected())
        return;
    try
    {
        const uint32_t statusId = m_parameters.GetParamByName("Upgrade Status").id;
        const USB::UniqueDeviceIdentifier opened = m_unit.Identifier();
        if (m_successUnit && m_successUnit->IsSameDevice(opened))
        {
            // Back with its new firmware: said once, where the update was started.
            m_successUnit.reset();
            m_parameters.SetParamText(statusId, "Success", true);
            m_host.OpenSettingsTab();
            return;
        }
        // The restart that follows a failed update keeps its words up.
        const bool pulled = m_pulledUnit && m_pulledUnit->IsSameDevice(opened);
        if (pulled)
            m_pulledUnit.reset();
        if (std::chrono::steady_clock::now() - m_failedAt < m_failureWordsHold)
            return;
        if (pulled)
        {
            // Back later from a pulled cable, with the firmware it had: said once.
            const std::string text = "The update did not happen: the unit keeps its firmware.";
            TLOG("usb", CLog::Notice, text);
            m_parameters.SetParamText(statusId, text, true);
            return;
        }
        // An outcome of before (another unit's, or this one's before a replug) no longer holds.
        m_successUnit.reset();
        m_parameters.SetParamText(statusId, std::string(), true);
        IBaltaroView* view = m_host.GetView();
        if (view != nullptr && m_failureShown)
        {
            view->SetFirmwareWarningLabel(std::string());
            m_failureShown = false;
        }
    }
    catch (const std::out_of_range& error)
    {
        TLOG("parameters", CLog::Error, error.what());
    }
}

bool FirmwareUpdateFlow::SayIfUnitLeft(const USB::UniqueDeviceIdentifier& unit, const std::string& dropped)
{
    QC_ASSERT_MESSAGE_THREAD();
    if (m_session.IsOpenUnitConnected() && m_unit.Identifier().IsSameDevice(unit))
        return false;
    std::string text = UnitAsKnown(unit) + " left: " + dropped;
    text[0] = static_cast<char>(std::toupper(static_cast<unsigned char>(text[0])));
    TLOG("usb", CLog::Warning, text);
    if (IBaltaroView* view = m_host.GetView())
        view->SetAwayNote(text);
    return true;
}

std::string FirmwareUpdateFlow::UnitAsKnown(const USB::UniqueDeviceIdentifier& unit) const
{
    const std::string model = m_session.GetModelName(unit);
    if (model.empty())
        return "device " + unit.ToString();
    return "the " + model + (unit.serial.empty() ? std::string() : " " + unit.serial);
}

} // namespace Tarvel::Baltaro
