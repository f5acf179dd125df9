#include "Controller/Quillet/QuilletController.h"

#include <charconv>
#include <chrono>
#include <cmath>
#include <filesystem>
#include <fstream>
#include <optional>
#include <string_view>
#include <thread>
#include <utility>

#include "BaltaroLib/QL1Device.h"
#include "BaltaroLib/QL2Device.h"
#include "BaltaroLib/QL4Device.h"
#include "CLog.h"
#include "Controller/App/ControllerInternals.h"
#include "Controller/State/QL1StateController.h"
#include "Controller/State/QL2StateController.h"
#include "Controller/State/Quillet4StateController.h"
#include "Controller/State/SoftwareMixerController.h"
#include "Resources.h"
#include "FwUpdate/TarvelUpdater.h"
#include "IUsbGenericIface.h"
#include "managers/IDeviceManager.h"

namespace Tarvel::Quillet
{

using Baltaro::ITarvelDialog;
using Baltaro::USBParameter;
using BaltaroLib::BTDevice;

namespace
{
using Model = QuilletController::Model;

// A product id's model (its ids are the model table's: each has its normal id and its
// initialisation id), and whether the unit awaits its initialisation.
struct Product
{
    Model model;
    bool awaitingInit;
    const BaltaroLib::UnitModel* row;
};

std::optional<Product> QuilletControllerFindProduct(int32_t productId)
{
    const BaltaroLib::UnitModel* row = BaltaroLib::FindUnitModel(productId);
    if (row == nullptr || row->family != BaltaroLib::UnitFamily::Quillet)
        return std::nullopt;
    constexpr std::pair<std::string_view, Model> kModels[] = {
        {BaltaroLib::UnitModelNamed("QL4").name, Model::QL4},
        {BaltaroLib::UnitModelNamed("QL1").name, Model::QL1},
        {BaltaroLib::UnitModelNamed("QL2").name, Model::QL2},
    };
    for (const auto& [name, model] : kModels)
        if (row->name == name)
            return Product{model, BaltaroLib::AwaitsInitialisation(productId), row};
    return std::nullopt;
}

constexpr const char* kInitializedNotice =
    "The Quillet have been initialized. Please unplug and plug the device manually to reboot it.";

USB::UniqueDeviceIdentifier IdentifierOf(const BTDevice& dev)
{
    return dev.CallInterface([](const BTDevice::InterfacePtr& audio) {
        const USB::DeviceRecord* record = audio->GetDeviceRecord();
        return record != nullptr ? record->identifier : USB::UniqueDeviceIdentifier();
    });
}

// The unit's USB product string; false when it cannot be read.
bool ReadProductString(const BTDevice& dev, std::string& product)
{
    std::string manufacturer;
    std::string serial;
    const USB::DeviceStatus status = dev.CallInterface([&](const BTDevice::InterfacePtr& audio) {
        const std::shared_ptr<USB::IUsbGenericIface> generic = audio->GetGenericInterface();
        if (!generic)
            return USB::DeviceStatus::InvalidDevice;
        return generic->GetDeviceStrings(manufacturer, product, serial);
    });
    return status == USB::DeviceStatus::Success;
}

// The initialisation command of each model: its device class and the value for parameter 13.
struct InitCommand
{
    bool (*isModelDevice)(const BTDevice&);
    uint8_t value;
};

template <typename Device>
bool IsDeviceOf(const BTDevice& dev)
{
    return dynamic_cast<const Device*>(&dev) != nullptr;
}

InitCommand InitCommandFor(Model model)
{
    switch (model)
    {
    case Model::QL1:
        return {&IsDeviceOf<BaltaroLib::QL1Device>, 2};
    case Model::QL2:
        return {&IsDeviceOf<BaltaroLib::QL2Device>, 2};
    case Model::QL4:
        break;
    }
    return {&IsDeviceOf<BaltaroLib::QL4Device>, 1};
}
} // namespace

QuilletController::QuilletController() = default;

QuilletController::~QuilletController()
{
    initDialog.reset();
    stopTimer(InitNoticeTimer);
    // Hot-plug calls, the state controller's threads, the check thread and the firmware
    // thread call into this object: all of them end here, while it is still whole, not once
    // the base destructors have begun. A firmware thread waiting for its unit to come back
    // gives up first, so that it can be joined at once.
    closing = true;
    guiCalls.Close();
    {
        std::lock_guard<std::mutex> lock(reconnectMutex);
    }
    reconnectCondition.notify_all();
    Shutdown();
}

// ---------------------------------------------------------------------------------------
// Names

const std::set<uint16_t>& QuilletController::GetProductIdSet() const
{
    return QuilletProductIds();
}

std::string QuilletController::GetDriverName() const
{
    return "Quillet Audio Driver";
}

std::string QuilletController::GetDriverSetupName() const
{
    return "Quillet_DriverSetup.exe";
}

std::string QuilletController::GetAppDisplayName()
{
    return "Quillet Console";
}

std::string QuilletController::GetAppShortName()
{
    return "qkdr";
}

std::string QuilletController::ManualFileFor(int32_t productId)
{
    const std::optional<Product> product = QuilletControllerFindProduct(productId);
    // Without a unit (or for another product) the settings menu keeps offering the QL2's.
    return std::string(product ? product->row->manual : BaltaroLib::UnitModelNamed("QL2").manual);
}

std::string QuilletController::GetManualFileName()
{
    return ManualFileFor(session.GetCurrentDeviceIdentifier().pid);
}

bool QuilletController::IsFirmwareFileValid(const std::string&)
{
    return true;
}

bool QuilletController::IsBootModeProduct(const std::string& product)
{
    return product.find("Boot 0 Mode") != std::string::npos;
}

// ---------------------------------------------------------------------------------------
// Start-up and settings

void QuilletController::OnStartupFinished()
{
    storedPreferences.ApplyStoredPreferences();
}

void QuilletController::OpenSettingsTab()
{
    if (view == nullptr)
        return;
    const USBParameter record = parameters.GetParamByName("SettingsTab");
    guiCalls.CallInGuiThread([this, id = record.id] { router.SetParamAndSend(id, 0.0f, true, false); });
    view->ClickPreferencesButton();
}

// ---------------------------------------------------------------------------------------
// State controllers and the initialisation of a new unit

Baltaro::BaltaroController::StateControllerPtr QuilletController::Make(const USB::UniqueDeviceIdentifier& id,
                                                                       const std::weak_ptr<BTDevice>& device,
                                                                       Baltaro::ParameterSet& registry,
                                                                       Baltaro::IStateControllerHost& host)
{
    const std::shared_ptr<BTDevice> locked = device.lock();
    if (!locked)
        return nullptr;

    std::string product;
    const bool bootMode = ReadProductString(*locked, product) && IsBootModeProduct(product);

    USB::IDeviceManager* usb = GetUsbDeviceManager();
    if (usb == nullptr || Baltaro::Internal::IsDfuInProgress(usb))
        return nullptr;

    const std::optional<Product> entry = QuilletControllerFindProduct(id.pid);
    if (!entry)
        return nullptr;
    if (entry->awaitingInit)
        ShowInitializationDialog(id, entry->model);
    else
        stopTimer(InitNoticeTimer);

    const std::weak_ptr<BTDevice> listed = FindManagedDevice(id);
    switch (entry->model)
    {
    case Model::QL4:
        return std::make_shared<QL4::Quillet4StateController>(&host, listed, &registry, bootMode);
    case Model::QL1:
        return std::make_shared<QL1::Quillet1StateController>(&host, listed, &registry, bootMode);
    case Model::QL2:
        return std::make_shared<QL2::Quillet2StateController>(&host, listed, &registry, bootMode);
    }
    return nullptr;
}

namespace
{

// A stored or preset value of a mix record, "SLS_" names only; others are no part of the mix.
void SetMixValue(Baltaro::ParameterSet& registry, const std::string& name, const std::string& text)
{
    if (name.rfind("SLS_", 0) != 0)
        return;
    float value = 0.0f;
    const auto read = std::from_chars(text.data(), text.data() + text.size(), value);
    if (read.ec != std::errc() || !std::isfinite(value))
        return;
    try
    {
        Baltaro::USBParameter& record = registry.GetParamByName(name);
        if (record.value.IsNumber())
            record.value.SetNumber(value);
    }
    catch (const std::out_of_range&)
    {
        // a name of another model's map
    }
}

// The factory default preset's values, as the window loads it for a unit without a mix.
void SetDefaultPresetValues(Baltaro::ParameterSet& registry)
{
    std::string folder;
    if (!Resources::GetInstance()->FindFile("preset", folder, false, true))
        return;
    std::ifstream preset(std::filesystem::path(folder) / "preset/Factory/Default.qlp");
    std::string line;
    if (!std::getline(preset, line)) // the version line
        return;
    for (std::string name, value; std::getline(preset, name) && std::getline(preset, value);)
    {
        if (!name.empty() && name.back() == '\r')
            name.pop_back();
        if (!value.empty() && value.back() == '\r')
            value.pop_back();
        SetMixValue(registry, name, value);
    }
}

} // namespace

Baltaro::UnitMixWriter::Write QuilletController::MixOfUnitNotShown(const USB::UniqueDeviceIdentifier& id)
{
    const std::optional<Product> entry = QuilletControllerFindProduct(id.pid);
    if (!entry || entry->awaitingInit || entry->model == Model::QL4)
        return {};
    USB::DeviceIdentifier product;
    product.vid = id.vid;
    product.pid = id.pid;
    const auto folder = deviceFolders.find(product);
    if (folder == deviceFolders.end())
        return {};
    auto registry = std::make_shared<Baltaro::ParameterSet>();
    if (!registry->LoadDeviceParamFile((std::filesystem::path(folder->second) / "param.xml").string()))
        return {};
    // The unit's own values, as its page would apply them; the default preset where it has no
    // preset of its own yet.
    const std::string prefix = "__" + id.serial + "__";
    bool named = false;
    for (const auto& [key, text] : GetPreferences().GetPrefs())
    {
        if (key.rfind(prefix, 0) != 0)
            continue;
        const std::string name = key.substr(prefix.size());
        if (name == "SLS_Preset_Name")
            named = !text.empty() && text.front() != '\0';
        else
            SetMixValue(*registry, name, text);
    }
    if (!named)
        SetDefaultPresetValues(*registry);
    const int32_t inputs = entry->model == Model::QL1 ? 1 : 2;
    // Rows: inputs, USB inputs, virtual inputs, outputs, virtual outputs (as the unit's own
    // state controller has them).
    auto mixer =
        std::make_shared<SoftwareMixerController>(nullptr, registry.get(), FindManagedDevice(id), inputs, 1, 3, 1, 3);
    return [registry, mixer](const std::function<bool()>& stopped) { mixer->WriteMix(stopped); };
}

void QuilletController::ShowInitializationDialog(const USB::UniqueDeviceIdentifier& id, Model model)
{
    // At most one: the previous dialog goes before the new one is made.
    initDialog.reset();
    if (!dialogFactory)
        return;
    initDialog = dialogFactory("Quillet Initialization", 400, 100, view, true);
    if (!initDialog)
        return;
    initDialog->SetModal(false);
    initDialog->SetMessage("A Quillet has been detected.\nPress OK in order to complete installation.", -1);
    initDialog->AddButton(
        "Ok", [this, id, model](ITarvelDialog* dialog) { return OnInitializationConfirmed(dialog, id, model); });
    initDialog->Show();
}

bool QuilletController::OnInitializationConfirmed(ITarvelDialog* dialog, const USB::UniqueDeviceIdentifier& id,
                                                  Model model)
{
    const std::shared_ptr<BTDevice> dev = FindManagedDevice(id);
    if (!dev)
    {
        if (dialog != nullptr)
            dialog->Hide();
        return false;
    }

    session.CloseUnit(Baltaro::UnitSession::UnitClosing::KeepDevice);
    session.AcceptNextDevice(true);

    const InitCommand command = InitCommandFor(model);
    bool written = false;
    if (command.isModelDevice(*dev))
    {
        // Parameter 13 is one byte wide: the low byte of the word goes out.
        const uint8_t data[2] = {command.value, 0};
        written = dev->SetParam(kInitCommandParam, 0, data, 0);
    }

    if (initDialog)
        initDialog->Hide();

    if (!written)
    {
        // The unit keeps its initialisation id and stays on the bus: nothing to announce.
        session.AcceptNextDevice(false);
        TLOG("usb", CLog::Error, "Initialisation command failed for device " << id.ToString());
        ReportInitializationFailure("The Quillet could not be initialized. Please try again.");
        // Opened again, so that it is polled and offers the initialisation once more. Always
        // posted: this runs inside a button handler of the dialog that the reopening replaces.
        guiCalls.PostToGuiThread([this, id] { session.PostSelectDevice(id); });
        return false;
    }

    startTimer(InitNoticeTimer, static_cast<int>(initNoticeDelay.count()));
    return true;
}

void QuilletController::ReportInitializationFailure(const std::string& message)
{
    try
    {
        const uint32_t text = parameters.GetParamByName("BASE_ErrorPopupMessage").id;
        const uint32_t show = parameters.GetParamByName("BASE_ShowErrorPopup").id;
        router.UpdateParamFromDevice(text, 0.0f, "  " + message, true);
        router.UpdateParamFromDevice(show, 0.0f, std::string(), true);
    }
    catch (const std::out_of_range& error)
    {
        TLOG("parameters", CLog::Error, error.what());
    }
}

void QuilletController::timerCallback(int timerId)
{
    if (timerId != InitNoticeTimer)
    {
        BaltaroController::timerCallback(timerId);
        return;
    }
    guiCalls.CallInGuiThread([this] {
        if (view != nullptr)
            view->ShowNoDevice(true, kInitializedNotice);
    });
    stopTimer(InitNoticeTimer);
}

// ---------------------------------------------------------------------------------------
// Internal parameters

void QuilletController::OnInternalParamChanged(const USBParameter& param, float value, const std::string& text)
{
    if ((param.flags & Baltaro::ParamFlags::SavedInPreset) != 0 && !storedPreferences.IsApplyingStoredPreferences())
    {
        const USBParameter& modified = parameters.GetParamByName("SLS_Preset_Modified");
        if (modified.value.GetNumber() < 0.5f)
            router.UpdateParamFromDevice(modified.id, 1.0f, std::string(), false);
        // The whole-unit preset holds the mix too: a change of the user's leaves it unsaved,
        // one a preset being loaded makes does not.
        if ((param.flags & Baltaro::ParamFlags::Exportable) != 0 && !router.IsImportUnderWay())
            unitPreset->MarkModified();
    }
    // The command line's session takes the stored mix into the registry only: the unit's mix is
    // the running console's (or the one left by the last), and a command writes what it asks.
    if (IsCommandLineSession() && storedPreferences.IsApplyingStoredPreferences())
        return;
    // Only what the unit's controller writes goes to it: the software mixer's preset
    // bookkeeping (its name, its factory and modified marks, the default preset's load) is
    // internal too and reaches no unit.
    if (const StateControllerPtr controller = session.Unit().StateController();
        controller && controller->CanWriteParam(param.id))
    {
        if (!controller->SetStateParam(param.id, value, text))
            controller->SetCommonParam(param.id, value, text);
    }
}

// ---------------------------------------------------------------------------------------
// Firmware update with the boot-mode retry

void QuilletController::OnDeviceConnectionChanged(const USB::UniqueDeviceIdentifier& id, bool connected)
{
    BaltaroController::OnDeviceConnectionChanged(id, connected);
    if (!connected)
        return;
    {
        std::lock_guard<std::mutex> lock(reconnectMutex);
        if (!awaitingReconnect)
            return;
        reconnectedDevice = id;
        awaitingReconnect = false;
    }
    reconnectCondition.notify_all();
}

void QuilletController::ExpectReconnect()
{
    std::lock_guard<std::mutex> lock(reconnectMutex);
    awaitingReconnect = true;
    // A unit recorded by an earlier update is not the one this update may retry on.
    reconnectedDevice = USB::UniqueDeviceIdentifier();
}

bool QuilletController::IsAwaitingReconnect() const
{
    std::lock_guard<std::mutex> lock(reconnectMutex);
    return awaitingReconnect;
}

USB::UniqueDeviceIdentifier QuilletController::GetReconnectedDevice() const
{
    std::lock_guard<std::mutex> lock(reconnectMutex);
    return reconnectedDevice;
}

USB::UniqueDeviceIdentifier QuilletController::WaitForReconnectedDevice()
{
    std::unique_lock<std::mutex> lock(reconnectMutex);
    reconnectCondition.wait_for(lock, reconnectWait, [this] { return !awaitingReconnect || closing.load(); });
    return reconnectedDevice;
}

void QuilletController::StartFirmwareUpdate(bool upgrade, const std::string& filePath, const std::string& version)
{
    auto task = std::make_unique<FirmwareTask>();
    if (!firmwareFlow.Prepare(upgrade, filePath, version, *task))
        return;

    if (const std::shared_ptr<BTDevice> dev = session.GetCurrentDevice())
    {
        task->device = IdentifierOf(*dev);
        dev->ClearWatches();
    }

    // A QL1 or QL2 running its boot firmware leaves the bus during the update.
    const StateControllerPtr controller = session.Unit().StateController();
    const std::optional<Product> entry = QuilletControllerFindProduct(task->device.pid);
    bool bootMode = false;
    if (entry && entry->model == Model::QL1)
    {
        const auto* ql1 = dynamic_cast<const QL1::Quillet1StateController*>(controller.get());
        bootMode = ql1 != nullptr && ql1->IsBoot0();
    }
    else if (entry && entry->model == Model::QL2)
    {
        const auto* ql2 = dynamic_cast<const QL2::Quillet2StateController*>(controller.get());
        bootMode = ql2 != nullptr && ql2->IsBoot0();
    }
    if (bootMode)
    {
        ExpectReconnect();
        guiCalls.CallInGuiThread([this, statusId = task->statusId] {
            parameters.SetParamText(statusId, "Update in progress. Do not disconnect the device", true);
        });
    }

    task->retry = bootMode;

    firmwareFlow.Launch([this, owned = std::move(task)]() mutable { FirmwareUpdateThread(std::move(owned)); });
    startTimer(UpgradeProgressTimer, 100);
}

FwUpdate::UpdateResult QuilletController::RunFirmwareUpdate(FwUpdate::TarvelUpdater& updater,
                                                            const USB::UniqueDeviceIdentifier& unit,
                                                            const std::string& filePath)
{
    return updater.UpdateFirmware(unit, filePath, GetUsbDeviceManager());
}

void QuilletController::FirmwareUpdateThread(std::unique_ptr<FirmwareTask> task)
{
    // Packages for every file, whatever its extension.
    FwUpdate::TarvelUpdater& firmwareUpdater = firmwareFlow.GetUpdater();
    firmwareUpdater.packageCheck = Baltaro::FirmwareUpdateFlow::CataloguePackageCheck(task->packageSha256);
    FwUpdate::UpdateResult result = RunFirmwareUpdate(firmwareUpdater, task->device, task->filePath);

    if (!result.success && task->retry)
    {
        if (USB::IDeviceManager* usb = GetUsbDeviceManager())
            usb->EndDfu(false);
        // The first attempt can end before the unit is back on the bus: retrying before it
        // is would only try an empty identifier.
        const USB::UniqueDeviceIdentifier reconnected = WaitForReconnectedDevice();
        if (!closing)
        {
            FwUpdate::TarvelUpdater retryUpdater;
            retryUpdater.packageCheck = firmwareUpdater.packageCheck;
            result = RunFirmwareUpdate(retryUpdater, reconnected, task->filePath);
        }
    }

    firmwareFlow.ReportEnd(result, task->upgrade, task->device, task->statusId, task->upgradingId, task->progressId);
    // Nothing progresses any more.
    stopTimer(UpgradeProgressTimer);
}

} // namespace Tarvel::Quillet
