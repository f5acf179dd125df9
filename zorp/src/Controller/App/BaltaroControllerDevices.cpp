// Device hot-plug, selection and opening.
#include "Controller/App/BaltaroController.h"

#include <algorithm>
#include <charconv>
#include <cmath>
#include <filesystem>
#include <iterator>
#include <stdexcept>
#include <utility>

#include <utf8.h>

#include "BaltaroLib/GenericUsbDevice.h"
#include "CLog.h"
#include "Controller/App/CallInGuiThreadMessage.h"
#include "Controller/App/ControllerInternals.h"
#include "Controller/MessageThreadCheck.h"
#include "Controller/State/Baltaro4StateController.h"
#include "Controller/State/BaltaroXrStateController.h"
#include "Controller/State/BtTower/BaltaroTowerStateController.h"
#include "Controller/State/Baltaro2StateController.h"

namespace Tarvel::Baltaro
{

using BaltaroLib::BTDevice;
using namespace Internal;

namespace
{
constexpr int32_t kMakerVendorId = 0x1D5A;
constexpr uint8_t kMemRequest = 3;

USB::DeviceIdentifier ProductOf(const USB::DeviceIdentifier& id)
{
    USB::DeviceIdentifier product;
    product.vid = id.vid;
    product.pid = id.pid;
    return product;
}

// Names come from the unit: the part before the first zero byte, as valid UTF-8.
std::string CleanDeviceName(const uint8_t* data, size_t length)
{
    std::string raw(reinterpret_cast<const char*>(data), length);
    raw = raw.substr(0, raw.find('\0'));
    std::string valid;
    utf8::replace_invalid(raw.begin(), raw.end(), std::back_inserter(valid));
    return valid;
}

// The USB driver for Linux has no ASIO and no software mixer of its own: it answers
// "not supported" where the vendor's driver answers the ASIO record.
bool DriverLacksAsioAndMixer(const std::weak_ptr<BTDevice>& dev)
{
    const std::shared_ptr<BTDevice> open = dev.lock();
    if (!open)
        return false;
    uint32_t size = 0;
    const USB::DeviceStatus status = open->CallInterface([&size](const BTDevice::InterfacePtr& audio) {
        return audio->IsDriverInterface() ? audio->GetAsioBufferSize(0, 0, size, BTDevice::kParamTimeoutMs)
                                          : USB::DeviceStatus::Success;
    });
    return status == USB::DeviceStatus::NotSupported;
}

constexpr const char* kLinuxDriverNotice =
    "Not available with the Linux USB driver: ASIO buffer size and safe mode, the ASIO device choice and the "
    "driver's software mixer. The sample rate follows the audio server while it plays through the unit.";

void AttachStateController(const std::shared_ptr<BTDevice>& dev, IDeviceStateController* controller)
{
    if (!dev || controller == nullptr)
        return;
    dev->CallInterface([controller](const BTDevice::InterfacePtr& audio) { audio->AddListener(controller); });
}
} // namespace

void BaltaroController::OnDeviceConnectionChanged(const USB::UniqueDeviceIdentifier& id, bool connected)
{
    // Everything that touches the lists, the registry or the state controller runs on the
    // message thread. An unplug waits there, so the state controller is gone before the
    // device manager drops the device.
    if (connected)
    {
        // Counted until the call is handled or dropped, whichever ends it.
        ++*plugsToHandle;
        const std::shared_ptr<void> counted(nullptr, [count = plugsToHandle](void*) { --*count; });
        CallInGuiThread([this, id, counted] { HandleDeviceConnectionChanged(id, true); });
    }
    else
        CallInGuiThreadAndWait([this, id] { HandleDeviceConnectionChanged(id, false); });
}

bool BaltaroController::MayStillBeRead(const USB::UniqueDeviceIdentifier& id) const
{
    return plugsToHandle->load() > 0 || MayBeAmongUnitsRead(id);
}

void BaltaroController::HandleDeviceConnectionChanged(const USB::UniqueDeviceIdentifier& id, bool connected)
{
    QC_ASSERT_MESSAGE_THREAD();
    if (deviceFolders.count(ProductOf(id)) == 0)
        return;
    TLOG("usb", CLog::Info, "device connection changed, serial: " << id.uid);
    TLOG("usb", CLog::Info, (connected ? " is " : " was ") << "connected.");

    const USB::UniqueDeviceIdentifier current = GetCurrentDeviceIdentifier();
    // The unit named at the start comes after another, read sooner, was opened: it is the one
    // asked for.
    const bool awaited =
        connected && !awaitedAtStart.empty() && (id.serial == awaitedAtStart || id.uid == awaitedAtStart);
    if (awaited)
        awaitedAtStart.clear();
    // While the shown unit is away, the window waits for it: a driver that starts again brings
    // the units back in any order, and another unit plugged meanwhile is not the user's choice.
    const bool waitsForAway = !awayUnit.uid.empty() && !id.IsSameDevice(awayUnit);
    const bool aboutCurrent =
        (current.uid.empty() && !waitsForAway) || id.IsSameDevice(current) || acceptNextDevice.load() || awaited;
    if (!connected)
    {
        departingDevice = id;
        mixWriter.Forget(id.uid);
    }
    try
    {
        SelectDevice(aboutCurrent ? id : USB::UniqueDeviceIdentifier());
    }
    catch (...)
    {
        departingDevice.reset();
        throw;
    }
    departingDevice.reset();

    if (connected)
    {
        TLOG("usb", CLog::Info, "Plugging a device" << id.ToString());
        if (!aboutCurrent)
            WriteMixOfUnitNotShown(id);
        if (aboutCurrent)
        {
            if (const std::shared_ptr<BTDevice> open = GetCurrentDevice())
            {
                if (id.IsSameDevice(current))
                    open->StopPolling();
                if (const StateControllerPtr controller = GetStateController())
                    controller->PausePolling();
            }
            TLOG("usb", CLog::Info, "Plugging a new device, opening UI");
            PostSelectDevice(id);
        }
        acceptNextDevice = false;
        return;
    }

    if (aboutCurrent)
    {
        TLOG("usb", CLog::Info, " unplugging current device");
        // Its file presets go with it; another unit leaving takes nothing from the one shown.
        SetPresetFileExtension(std::string());
        departedAsioDevice.reset();
        try
        {
            if (parameters.GetParamByName("SetCurrentAsioDevice").value.GetNumber() >= 0.5f)
                departedAsioDevice = current;
        }
        catch (const std::out_of_range&)
        {
            // a map without the ASIO device's parameter
        }
        CloseCurrentStateController();
        CallInGuiThread([this] { ShowNoDevice(); });
        if (!current.uid.empty())
            awayUnit = current;
        SetCurrentDevice(USB::UniqueDeviceIdentifier());
    }
    else
    {
        TLOG("usb", CLog::Info,
             "A device has been disconnected that is supported... but was not the current device .... "
                 << id.ToString());
    }
}

void BaltaroController::WriteMixOfUnitNotShown(const USB::UniqueDeviceIdentifier& id)
{
    QC_ASSERT_MESSAGE_THREAD();
    if (commandLineSession || shutDown || id.IsSameDevice(GetCurrentDeviceIdentifier()))
        return;
    const std::shared_ptr<BTDevice> unit = FindManagedDevice(id);
    if (!BTDevice::IsConnected(unit) || DriverLacksAsioAndMixer(unit))
        return;
    UnitMixWriter::Write write;
    try
    {
        write = MixOfUnitNotShown(id);
    }
    catch (const std::exception& error)
    {
        TLOG("parameters", CLog::Error, "No mix for the unit " << id.ToString() << ": " << error.what());
    }
    if (!write)
        return;
    TLOG("parameters", CLog::Info, "The mix of the unit " << id.serial << ", not shown, is written to its driver");
    mixWriter.Queue(id.uid, std::move(write));
}

void BaltaroController::CloseCurrentStateController()
{
    QC_ASSERT_MESSAGE_THREAD();
    StateControllerPtr old = ReplaceStateController(nullptr);
    // It lets go of the unit here, while the device manager still holds it; its end waits for
    // the meters' fall, which this thread is to paint, so it ends elsewhere.
    if (old && GetCurrentDevice())
        old->LetGoOfDevice();
    retirement.Retire(std::move(old));
    SetDevice({});
}

USB::UniqueDeviceIdentifier BaltaroController::SelectDevice(const USB::UniqueDeviceIdentifier& requested)
{
    QC_ASSERT_MESSAGE_THREAD();
    USB::UniqueDeviceIdentifier result = BaltaroControllerBase::SelectDevice(requested);
    if (GetCurrentDevice())
        result = GetCurrentDeviceIdentifier();
    RefreshDeviceList(result);
    // The firmware check rests while there is no unit: a unit opened wakes it.
    firmwareCheck.Wake();
    return result;
}

void BaltaroController::CreateStateController(std::weak_ptr<BTDevice>& dev, ParameterSet& registry)
{
    if (!dev.lock())
        return;
    // The controller being replaced lets go of the device first: its teardown would
    // otherwise clear the watches and stop the polling that the new one starts.
    if (const StateControllerPtr previous = GetStateController())
        previous->ReleaseDevice();
    // Gone before the new one is made, so that a constructor that throws leaves none.
    ReplaceStateController(nullptr);

    StateControllerPtr next;
    switch (GetCurrentDeviceIdentifier().pid)
    {
    case kBt2ProductId:
        next = std::make_shared<BT2::Baltaro2StateController>(&registry, this, dev);
        break;
    case kBt4ProductId:
    case kBtxrProductId:
    case BtTower::BaltaroTowerStateController::kProductId:
        try
        {
            const uint16_t pid = GetCurrentDeviceIdentifier().pid;
            if (pid == kBt4ProductId)
                next = std::make_shared<BT4::Baltaro4StateController>(this, &registry, dev);
            else if (pid == kBtxrProductId)
                next = std::make_shared<BTXR::BaltaroXrStateController>(this, &registry, dev);
            else
                next = std::make_shared<BtTower::BaltaroTowerStateController>(this, dev, &registry);
        }
        catch (const std::out_of_range& error)
        {
            // A map that lacks a name the model needs: the unit stays without state controller.
            TLOG("parameters", CLog::Error, "No state controller for the device: " << error.what());
        }
        break;
    default:
        return;
    }
    ReplaceStateController(std::move(next));
}

std::unique_ptr<ITarvelDialog> BaltaroController::MakeDialog(const std::string& title, int width, int height)
{
    if (!dialogFactory)
        return nullptr;
    return dialogFactory(title, width, height, view, false);
}

std::shared_ptr<BTDevice> BaltaroController::FindManagedDevice(const USB::UniqueDeviceIdentifier& id) const
{
    QC_ASSERT_MESSAGE_THREAD();
    if (!deviceManager)
        return nullptr;
    for (const BaltaroLib::BTManager::DeviceEntry& entry : deviceManager->GetDeviceList())
    {
        if (entry.identifier.IsSameDevice(id))
            return entry.device;
    }
    return nullptr;
}

std::string BaltaroController::ReadDeviceName(const USB::UniqueDeviceIdentifier& id,
                                              const std::shared_ptr<BTDevice>& dev)
{
    if (!dev || id.vid != kMakerVendorId)
        return std::string();

    struct NameRead
    {
        uint8_t unit;
        uint16_t value;
        uint16_t length;
        uint32_t last;
    };
    NameRead read{};
    switch (id.pid)
    {
    case kBt2ProductId:
        read = {70, 0x0905, 14, 0};
        break;
    case kBtxrProductId:
        read = {10, 0x6800, 16, 0};
        break;
    case kBt4ProductId:
        read = {79, 0x0156, 16, 60000};
        break;
    case kRackProductId:
    {
        auto generic = std::dynamic_pointer_cast<BaltaroLib::GenericUsbDevice>(dev);
        uint8_t buffer[12] = {};
        uint32_t transferred = 0;
        if (!generic || !generic->VendorRequestIn(155, 7, 0, sizeof(buffer), buffer, &transferred))
            return std::string();
        return CleanDeviceName(buffer, std::min<size_t>(transferred, sizeof(buffer)));
    }
    default:
        return std::string();
    }

    std::vector<uint8_t> buffer(read.length, 0);
    uint32_t transferred = 0;
    const USB::DeviceStatus status = dev->CallInterface([&](const BTDevice::InterfacePtr& audio) {
        return audio->ClassRequestIn(0, read.unit, read.value, read.length, buffer.data(), transferred, read.last,
                                     kMemRequest);
    });
    if (status != USB::DeviceStatus::Success)
        return std::string();
    return CleanDeviceName(buffer.data(), std::min<size_t>(transferred, buffer.size()));
}

std::string BaltaroController::DeviceLabel(const USB::UniqueDeviceIdentifier& id, const std::shared_ptr<BTDevice>& dev)
{
    std::string label = std::filesystem::path(deviceFolders.at(ProductOf(id))).stem().string() + " ";
    const std::string name = ReadDeviceName(id, dev);
    if (!name.empty())
        label += "- " + name;
    else if (!id.serial.empty())
        label += "- " + id.serial;
    return label;
}

void BaltaroController::RefreshDeviceList(const USB::UniqueDeviceIdentifier& selected)
{
    QC_ASSERT_MESSAGE_THREAD();
    std::vector<std::string> labels;
    int64_t selectedIndex = -1;
    for (size_t i = 0; i < connectedDevices.size(); ++i)
    {
        const USB::UniqueDeviceIdentifier& entry = connectedDevices[i];
        if (deviceFolders.count(ProductOf(entry)) == 0)
        {
            TLOG("parameters", CLog::Error, "Attempt to add a device that is not supported.");
            return;
        }
        labels.push_back(DeviceLabel(entry, FindManagedDevice(entry)));
        if (selectedIndex < 0 && entry.IsSameDevice(selected))
            selectedIndex = static_cast<int64_t>(i);
    }

    USBParameter& selection = parameters.GetParamByName("BASE_Device Selection");
    // The unit being updated restarts with its new firmware: until it is back the list keeps
    // naming it, rather than whichever unit took its place in a shorter list.
    const USB::UniqueDeviceIdentifier& shown = awayUnit.uid.empty() ? GetCurrentDeviceIdentifier() : awayUnit;
    if (selectedIndex < 0 && firmwareFlow.IsRunning() && !shown.uid.empty() && !selection.items.empty())
    {
        TLOG("usb", CLog::Info, "The unit list keeps naming " << shown.serial << " while it is updated");
        return;
    }
    selection.items = labels;
    if (selectedIndex >= 0)
        UpdateParamFromDevice(selection.id, IndexToValue(selectedIndex, static_cast<int64_t>(labels.size())),
                              std::string(), true);

    CallInGuiThread([this] {
        if (view == nullptr)
            return;
        view->FlashDeviceCombo();
        view->RequestDeviceSelectionItemsUpdate();
    });
}

bool BaltaroController::SwitchDevice(const USB::UniqueDeviceIdentifier& id)
{
    QC_ASSERT_MESSAGE_THREAD();
    // Checked before anything of the open device is touched: it keeps running.
    if (!BTDevice::IsConnected(FindManagedDevice(id)))
    {
        TLOG("parameters", CLog::Error, "Could not switch to the device " << id.ToString() << ": not connected");
        return false;
    }
    awaitedAtStart.clear(); // chosen since: the start's choice gives way
    OpenDeviceOrShowNone(id);
    RefreshDeviceList(id);
    return id.IsSameDevice(GetCurrentDeviceIdentifier());
}

USB::UniqueDeviceIdentifier BaltaroController::SelectLastDevice(const LaunchOptions& options)
{
    QC_ASSERT_MESSAGE_THREAD();
    if (!options.serial.empty())
    {
        for (const USB::UniqueDeviceIdentifier& entry : connectedDevices)
        {
            // The agent names a unit by its serial, or by its uid when it has none.
            if (entry.serial == options.serial || entry.uid == options.serial)
                return entry;
        }
        // Not connected, or a unit of another make that this program does not open: the usual
        // choice below applies.
        TLOG("init", CLog::Warning, IgnoredSerialText(options.serial));
    }

    const PreferenceEntries entries = preferences->GetPrefs();
    const auto last = std::find_if(entries.begin(), entries.end(),
                                   [](const auto& entry) { return entry.first == "LastConnectedDevice"; });
    if (last != entries.end())
    {
        TLOG("init", CLog::Notice, "Last device serial number connected is " << last->second);
        for (size_t i = 0; i < connectedDevices.size(); ++i)
        {
            if (connectedDevices[i].uid != last->second)
                continue;
            TLOG("init", CLog::Notice, "Device found, use it as default");
            const uint32_t id = parameters.GetParamByName("BASE_Device Selection").id;
            UpdateParamFromDevice(id,
                                  IndexToValue(static_cast<int64_t>(i), static_cast<int64_t>(connectedDevices.size())),
                                  std::string(), true);
            return connectedDevices[i];
        }
    }
    TLOG("init", CLog::Notice, "Last connected device not found.");
    return connectedDevices.empty() ? USB::UniqueDeviceIdentifier() : connectedDevices.front();
}

void BaltaroController::HandleBaseParam(uint32_t id, float value)
{
    QC_ASSERT_MESSAGE_THREAD();
    const USBParameter record = parameters.GetParamByIdOrDefault(id);
    // The window's whole-unit preset buttons act on their release, as the firmware buttons.
    if (record.name == "BASE_Unit Preset Load" || record.name == "BASE_Unit Preset Save")
    {
        if (value == 0.f)
            unitPreset->RunButton(record.name == "BASE_Unit Preset Load");
        return;
    }
    if (record.name == "BASE_Device Selection")
    {
        const auto count = static_cast<int64_t>(record.items.size());
        const auto index = static_cast<size_t>(ValueToIndex(value, count));
        if (index < connectedDevices.size())
        {
            USB::IDeviceManager* usb = GetUsbDeviceManager();
            if (usb == nullptr)
                return;
            const USB::DfuState status = DfuStatus(*usb);
            if (status == USB::DfuState::InProgress || status == USB::DfuState::EnteringAppMode ||
                status == USB::DfuState::Finished)
                return;
            if (status == USB::DfuState::Failed)
                usb->EndDfu(false);
            const USB::UniqueDeviceIdentifier chosen = connectedDevices[index];
            if (BTDevice::IsConnected(GetDeviceRef()) && GetCurrentDeviceIdentifier().IsSameDevice(chosen))
                return;
            // Posted, never run at once: the choice comes from a widget of the interface that
            // the switch replaces, which must have returned first.
            postMessage(new CallInGuiThreadMessage([this, chosen] {
                // The list may name a unit that has gone since it was shown: the open unit
                // then stays open, and the list is brought up to date by the removal.
                if (BTDevice::IsConnected(GetDeviceRef()) && !BTDevice::IsConnected(FindManagedDevice(chosen)))
                {
                    TLOG("parameters", CLog::Warning,
                         "The chosen device " << chosen.ToString() << " is gone; the open one stays");
                    return;
                }
                OpenDeviceOrShowNone(chosen);
            }));
        }
        else if (index - connectedDevices.size() < knownModels.size())
        {
            awayUnit = {}; // a model's page chosen: the unit that left is no longer awaited
            const USB::DeviceIdentifier product = ProductOf(knownModels[index - connectedDevices.size()]);
            if (const std::shared_ptr<BTDevice> open = GetCurrentDevice())
            {
                StateControllerPtr old = ReplaceStateController(nullptr);
                if (old)
                {
                    old->DropReports();
                    old->DetachFromInterface();
                }
                open->CallInterface([](const BTDevice::InterfacePtr& audio) { audio->Close(); });
                old.reset();
                SetDevice({});
            }
            CallInGuiThread([this, product] {
                // The model's page replaces the interface: not under a dialog's loop.
                if (view != nullptr && view->IsDialogOpen())
                    view->AfterDialogs([this, product] { LoadParamXml(product, false); });
                else
                    LoadParamXml(product, false);
            });
        }
        else
        {
            TLOG("parameters", CLog::Error,
                 "Device combobox gave invalid index "
                     << index << " (mConnectedDevices.size(): " << connectedDevices.size() << ")");
        }
        return;
    }
    if (record.name == "BASE_Size")
    {
        if (view == nullptr)
            return;
        const float position = (value >= 0.0f && value <= 1.0f) ? value : 0.0f;
        const std::vector<std::string> sizes = view->GetBaseSizes();
        if (!sizes.empty())
        {
            const auto index = static_cast<size_t>(std::trunc(static_cast<double>(sizes.size() - 1) * position));
            if (sizes[index] != view->GetCurrentBaseSize())
                view->SetBaseResolution(sizes[index]);
        }
        SaveParamToPreferences(record, FixedText(value));
        return;
    }
    TLOG("parameters", CLog::Error, "Unknown base parameter " << record.name << " (id " << id << ")");
}

bool BaltaroController::OpenDevice(const USB::UniqueDeviceIdentifier& id, bool retry)
{
    QC_ASSERT_MESSAGE_THREAD();
    if (!deviceManager)
        return false;
    retirement.End();

    // Writes meant for the previous device are dropped, first: a mix being written stops and
    // leaves the driver's mixer to the tasks paused next.
    router.DropQueued();
    if (const StateControllerPtr controller = GetStateController())
    {
        controller->PausePolling();
        if (GetCurrentDevice())
            controller->DetachFromInterface();
    }

    std::shared_ptr<BTDevice> dev = FindManagedDevice(id);
    if (const std::shared_ptr<BTDevice> leaving = GetCurrentDevice(); leaving && leaving != dev)
        LeaveUnit(leaving);
    SetDevice(dev);
    if (!BTDevice::IsConnected(dev))
    {
        TLOG("parameters", CLog::Info, "Could not open the device " << id.ToString() << ": not ready yet");
        ShowNoDevice();
        return false;
    }
    // Its own controller writes the mix it shows from now on.
    mixWriter.Forget(id.uid);
    OwnUnit(dev);
    dev.reset();
    awayUnit = {}; // a unit is shown: none is awaited any more

    const USB::UniqueDeviceIdentifier previous = GetCurrentDeviceIdentifier();
    // The device manager's own record: a request by text form (the message server) carries
    // no serial, and the preferences and labels need it.
    USB::UniqueDeviceIdentifier opened = id;
    for (const BaltaroLib::BTManager::DeviceEntry& entry : deviceManager->GetDeviceList())
    {
        if (entry.identifier.IsSameDevice(id))
        {
            opened = entry.identifier;
            break;
        }
    }
    SetCurrentDevice(opened);
    const std::string mapBefore = parameters.deviceParamFile;
    LoadParamXml(ProductOf(id), false);
    // The unit opened last, plugged again, with its map kept: the registry holds its values.
    const bool sameValues =
        registryDevice && registryDevice->IsSameDevice(opened) && parameters.deviceParamFile == mapBefore;
    registryDevice = opened;

    try
    {
        if (!IsDfuInProgress(GetUsbDeviceManager()) && id.uid != previous.uid)
        {
            firmwareCatalogue->ForgetShownVersion();
            const uint32_t shown = parameters.GetParamByName("Last Shown Firmware Version").id;
            CallInGuiThread([this, shown] { parameters.SetParamText(shown, "0.0.0", true); });
        }
        // The command line may have loaded a preset into this unit meanwhile: a save takes
        // in what the file holds now, before the unit's stored values are applied.
        preferences->Save();
        ApplyStoredPreferences(sameValues);
    }
    catch (const std::out_of_range&)
    {
        TLOG("parameters", CLog::Error,
             "Could load param file for device " << id.ToString() << ": not in supported devices.");
        ShowNoDevice();
        return false;
    }

    if (!BTDevice::IsConnected(GetDeviceRef()) && retry)
        OpenDevice(id, false);

    UpdateParamFromDevice(parameters.GetParamByName("BASE_Show_Loading_Screen").id, 0.0f, std::string(), true);
    // A unit that re-enumerates during its update (a boot-mode retry) is still upgrading: the
    // flow's end clears the flag.
    if (!firmwareFlow.IsRunning())
        UpdateParamFromDevice(parameters.GetParamByName("Currently Upgrading").id, 0.0f, std::string(), true);

    if (const std::shared_ptr<BTDevice> listed = FindManagedDevice(id))
        SetPresetFileExtension(listed->GetPresetFileExtension());
    else
        TLOG("parameters", CLog::Info, "Could not set preset file extension");

    return BTDevice::IsConnected(GetDeviceRef());
}

void BaltaroController::LoadParamXml(const USB::DeviceIdentifier& product, bool reload)
{
    QC_ASSERT_MESSAGE_THREAD();
    try
    {
        const std::string path = (std::filesystem::path(deviceFolders.at(ProductOf(product))) / "param.xml").string();
        FinishDeviceOpen(path, reload);
    }
    catch (const std::out_of_range& error)
    {
        TLOG("parameters", CLog::Error, error.what());
        TLOG("parameters", CLog::Error,
             "Couldn't load param file for device " << product.ToString() << ": not in supported devices.");
    }
}

void BaltaroController::FinishDeviceOpen(const std::string& paramMapPath, bool reload)
{
    QC_ASSERT_MESSAGE_THREAD();
    // The window's whole-unit preset was the previous unit's.
    unitPreset->Show(std::string());
    reload = reload || paramMapPath != parameters.deviceParamFile || unitHold->TakeFreshMapForHeldUnit();
    if (reload && view != nullptr)
        view->UnloadDeviceGUI();

    std::weak_ptr<BTDevice> dev = GetDeviceRef();
    LoadDeviceParameters(paramMapPath, reload, dev);

    const StateControllerPtr controller = GetStateController();
    // The first read waits for the unit: where the model allows it, it runs on the opening
    // thread, and until it has ended the views show the unit's state as not known.
    const bool readElsewhere = controller && BTDevice::IsConnected(dev) && controller->CanReadAllOffTheMessageThread();
    if (BTDevice::IsConnected(dev))
    {
        UpdateParamFromDevice(parameters.GetParamByName("ASIO Enabled").id, 1.0f, std::string(), true);
        if (controller && !readElsewhere)
            controller->ReadAll();
    }

    if (reload && view != nullptr)
    {
        const std::filesystem::path map(paramMapPath);
        const std::string gui = (map.parent_path() / ("gui" + map.extension().string())).string();
        const std::vector<std::string> sizes = view->GetBaseSizes();
        if (!sizes.empty())
        {
            float position = parameters.GetParamByName("BASE_Size").value.GetNumber();
            if (!(position >= 0.0f && position <= 1.0f))
                position = 0.0f;
            const auto index = static_cast<size_t>(std::trunc(static_cast<double>(sizes.size() - 1) * position));
            view->SetBaseResolution(sizes[index]);
        }
        view->LoadDeviceGUI(gui);
        for (const auto& [id, record] : parameters.deviceParams)
            record.NotifyViews();
        unitPreset->NotifyViews();
    }

    if (readElsewhere)
    {
        unitOpening->QueueOpening(controller);
    }
    else
    {
        unitOpening->ForgetOpening();
        if (controller)
        {
            controller->SetInitialized();
            WriteShownMix(controller);
        }
        ReadFirmwareVersion(true);
        AnswerSwitchesAwaitingOpen();
    }
    ShowNoDevice();
    firmwareFlow.SayOutcomeAfterOpen();

    if (view != nullptr && GetCurrentDeviceIdentifier().pid == kBt2ProductId)
        view->SetFirmwareWarningLabel(
            "Please make sure the Baltaro power supply is connected to the unit and your speakers are unplugged");
    else if (view != nullptr && DriverLacksAsioAndMixer(dev))
        view->SetFirmwareWarningLabel(kLinuxDriverNotice);
    ShowUnitHold();
}

// The controller as the opening of a unit sees it.
class BaltaroController::UnitOpeningHost final : public IUnitOpeningHost
{
public:
    explicit UnitOpeningHost(BaltaroController& controller)
        : c(controller)
    {
    }

    std::optional<uint16_t> ReadCurrentFirmwareWord() override { return c.ReadFirmwareWord(c.GetCurrentDevice()); }
    void CallInGuiThread(std::function<void()> fn) override { c.CallInGuiThread(std::move(fn)); }

    bool IsShutDown() const override { return c.shutDown; }
    StateControllerPtr GetStateController() const override { return c.GetStateController(); }
    void WriteShownMix(const StateControllerPtr& controller) override { c.WriteShownMix(controller); }
    void ShowFirmwareVersion(std::optional<uint16_t> word) override { c.ShowFirmwareVersion(word, false); }
    void AnswerSwitchesAwaitingOpen() override { c.AnswerSwitchesAwaitingOpen(); }

private:
    BaltaroController& c;
};

std::unique_ptr<IUnitOpeningHost> BaltaroController::MakeUnitOpeningHost()
{
    return std::make_unique<UnitOpeningHost>(*this);
}

void BaltaroController::WriteShownMix(const StateControllerPtr& controller)
{
    QC_ASSERT_MESSAGE_THREAD();
    // The driver's mixer of a unit just opened may hold anything, an empty mix after a driver
    // start among others: the mix shown is written whole, by the sender after the writes
    // queued before it (a slow unit keeps the window waiting no more than any write does). A
    // command writes only what it asks.
    if (controller && !commandLineSession)
        router.QueueMixWrite();
}

void BaltaroController::AnswerSwitchesAwaitingOpen()
{
    QC_ASSERT_MESSAGE_THREAD();
    const USB::UniqueDeviceIdentifier current = GetCurrentDeviceIdentifier();
    switches.AnswerAwaitingOpen(IsOpen(current), current);
}

void BaltaroController::LoadDeviceParameters(const std::string& paramMapPath, bool reload, std::weak_ptr<BTDevice>& dev)
{
    retirement.End();
    if (reload)
    {
        // The state controller keeps references into the records being replaced: it goes
        // first, and the map is swapped only while no request is in the sender's hands.
        StateControllerPtr old = ReplaceStateController(nullptr);
        if (old)
        {
            // Its views and map are being replaced: what it would still report belongs to
            // nobody.
            old->DropReports();
            old->PausePolling();
            old->DetachFromInterface();
        }
        old.reset();
        // A unit's first read still running holds the records being replaced: a switch made
        // during it waits for its end (one read of the unit, its time-outs bounded).
        unitOpening->WaitForOpeningToLeaveTheRegistry();

        bool loaded = false;
        router.WithNoRequestInHand([&] { loaded = parameters.LoadDeviceParamFile(paramMapPath); });
        if (!loaded)
        {
            TLOG("parameters", CLog::Error,
                 "Condition failed  => isCorrect\nin file : " << std::filesystem::path(__FILE__).filename().string()
                                                              << ":" << __LINE__ << "\nLoad parameters failed for file "
                                                              << paramMapPath);
            TLOG("init", CLog::Error, "USB Parameters were not loaded");
        }
        ApplyStoredPreferences();
    }

    if (const std::shared_ptr<BTDevice> locked = dev.lock())
    {
        if (const StateControllerPtr controller = GetStateController())
            controller->DetachFromInterface();
        if (IsDfuInProgress(GetUsbDeviceManager()))
            return;
    }

    // What the registry holds is the previous controller's (the unit before it went away, say)
    // until the new one has read the unit: said now, on this thread, so that nothing queued
    // behind this opening takes the old values for the unit's.
    if (dev.lock())
        MarkUnitStateUnknown();
    CreateStateController(dev, parameters);

    if (const std::shared_ptr<BTDevice> locked = dev.lock())
    {
        const StateControllerPtr controller = GetStateController();
        AttachStateController(locked, controller.get());
        if (departedAsioDevice && departedAsioDevice->IsSameDevice(GetCurrentDeviceIdentifier()))
        {
            departedAsioDevice.reset();
            if (!locked->SetPreferredAsioDevice())
                TLOG("usb", CLog::Warning, "The unit plugged again could not be made the ASIO device again");
        }
    }
}

void BaltaroController::ShowNoDevice()
{
    QC_ASSERT_MESSAGE_THREAD();
    try
    {
        if (parameters.GetParamByName("Currently Upgrading").value.GetNumber() > 0.0f)
        {
            if (view != nullptr)
                view->ShowNoDevice(false, std::string());
            return;
        }
    }
    catch (const std::out_of_range& error)
    {
        TLOG("parameters", CLog::Error, error.what());
    }
    if (view == nullptr)
        return;
    // Gone to restart with the firmware it has just been given: the firmware panel says so,
    // and the unit is not shown as gone unless it stays away.
    if (firmwareFlow.IsRestartingAfterUpdate())
    {
        view->ShowNoDevice(false, std::string());
        return;
    }
    const std::string name = parameters.GetDeviceFolderName();
    std::string message = "Please connect your " + name;
    if (deviceFolders.size() >= 2)
        message += " or select another device.";
    const bool connected = BTDevice::IsConnected(GetDeviceRef());
    const bool away = !connected && name != "NoDevice";
    if (away)
        TLOG("init", CLog::Notice, "Away page: " << message);
    view->ShowNoDevice(away, message);
}

} // namespace Tarvel::Baltaro
