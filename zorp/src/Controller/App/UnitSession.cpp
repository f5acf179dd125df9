// The units plugged and unplugged, the choice of the one shown, and the message thread's half
// of its opening.
#include "Controller/App/UnitSession.h"

#include <algorithm>
#include <cmath>
#include <filesystem>
#include <iterator>
#include <stdexcept>
#include <utility>

#include <utf8.h>

#include "BaltaroLib/BTDevice.h"
#include "BaltaroLib/GenericUsbDevice.h"
#include "CLog.h"
#include "Controller/App/ControllerInternals.h"
#include "Controller/App/GuardedCall.h"
#include "Controller/App/IBaltaroView.h"
#include "Controller/App/IUnitSessionRouting.h"
#include "Controller/App/IUnitSessionRooms.h"
#include "Controller/App/MessageThreadCalls.h"
#include "Controller/MessageThreadCheck.h"
#include "Controller/ParameterSet.h"
#include "Controller/Presets/IPresetFileJobs.h"
#include "Controller/State/IDeviceStateController.h"

namespace Tarvel::Baltaro
{

using BaltaroLib::BTDevice;
using StateControllerPtr = std::shared_ptr<IDeviceStateController>;

namespace
{
constexpr int32_t kMakerVendorId = 0x1D5A;
constexpr uint8_t kMemRequest = 3;

USB::DeviceIdentifier SessionProductOf(const USB::DeviceIdentifier& id)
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

std::string ReadDeviceName(const USB::UniqueDeviceIdentifier& id, const std::shared_ptr<BTDevice>& dev)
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
    case Internal::kBt2ProductId:
        read = {70, 0x0905, 14, 0};
        break;
    case Internal::kBtxrProductId:
        read = {10, 0x6800, 16, 0};
        break;
    case Internal::kBt4ProductId:
        read = {79, 0x0156, 16, 60000};
        break;
    case Internal::kRackProductId:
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

bool NamesUnit(const USB::UniqueDeviceIdentifier& unit, const std::string& serial)
{
    return unit.serial == serial || unit.uid == serial;
}
} // namespace

// The session as the opening of a unit sees it.
class UnitSession::OpeningHost final : public IUnitOpeningHost
{
public:
    explicit OpeningHost(UnitSession& session)
        : s(session)
    {
    }

    std::optional<uint16_t> ReadCurrentFirmwareWord() override { return s.m_rooms->firmwareVersion.ReadVersionWord(); }
    void CallInGuiThread(std::function<void()> fn) override { s.m_calls.CallInGuiThread(std::move(fn)); }
    bool IsShutDown() const override { return s.m_host.IsShutDown(); }
    StateControllerPtr GetStateController() const override { return s.m_unit.StateController(); }
    void WriteShownMix(const StateControllerPtr& controller) override { s.WriteShownMix(controller); }
    void ShowFirmwareVersion(std::optional<uint16_t> word) override
    {
        s.m_rooms->firmwareVersion.ShowVersion(word, false);
    }
    void AnswerSwitchesAwaitingOpen() override { s.AnswerSwitchesAwaitingOpen(); }

private:
    UnitSession& s;
};

UnitSession::UnitSession(IUnitSessionHost& host, IUnitSessionDevices& devices, IMessageThreadCalls& calls,
                         ParameterSet& registry, IStateControllerFactory& factory)
    : m_host(host)
    , m_devices(devices)
    , m_calls(calls)
    , m_factory(factory)
    , m_registry(registry)
    , m_openingHost(std::make_unique<OpeningHost>(*this))
    , m_opening(*m_openingHost, m_worker)
{
}

bool UnitSession::IsOpenUnitConnected() const
{
    return BTDevice::IsConnected(GetDeviceRef());
}

UnitSession::~UnitSession()
{
    m_waitTimer.stopTimer();
}

void UnitSession::StopThreads()
{
    QC_ASSERT_MESSAGE_THREAD();
    m_waitTimer.stopTimer();
    m_switchRest.stopTimer();
    m_opening.StopOpeningThread();
    m_mixWriter.Stop();
}

void UnitSession::EndRetirement()
{
    QC_ASSERT_MESSAGE_THREAD();
    m_retirement.End();
    // The last of the worker's rooms has ended: so does the worker; a unit gone from now on
    // ends on this thread.
    m_worker.Stop();
}

// ---------------------------------------------------------------------------------------
// The current unit

IUnitReports& UnitSession::UnitReports()
{
    return m_rooms->reports;
}

void UnitSession::ReadFirmwareVersion(bool posted)
{
    m_rooms->firmwareVersion.ShowVersion(m_rooms->firmwareVersion.ReadVersionWord(), posted);
}

void UnitSession::RefreshDeviceSelection(const USB::UniqueDeviceIdentifier& selected)
{
    // The list reads every unit's name again and asks the view to rebuild its items.
    m_calls.CallInGuiThread([this, selected] { RefreshDeviceList(selected); });
}

bool UnitSession::IsSupported(const USB::UniqueDeviceIdentifier& id) const
{
    return m_devices.GetDeviceFolders().count(SessionProductOf(id)) != 0;
}

// ---------------------------------------------------------------------------------------
// The start

bool UnitSession::AreUnitsBeingRead() const
{
    return m_devices.IsFirstEnumerationRunning() || m_devices.UnitsBeingRead() > 0 || HasPlugsToHandle();
}

void UnitSession::AwaitStartUnit(const std::string& serial, bool reading)
{
    const std::vector<USB::UniqueDeviceIdentifier>& connected = m_devices.GetConnectedDevices();
    if (!serial.empty() && reading &&
        std::none_of(connected.begin(), connected.end(),
                     [&](const USB::UniqueDeviceIdentifier& unit) { return NamesUnit(unit, serial); }))
        m_awaitedAtStart = serial;
}

void UnitSession::Start(const LaunchOptions& options, bool showDriverDialog)
{
    QC_ASSERT_MESSAGE_THREAD();
    m_launchOptions = options;
    m_showDriverDialog = showDriverDialog;
    const bool listing = m_devices.IsFirstEnumerationRunning();
    m_devices.ClearConnectedDevices();
    SelectDevice(USB::UniqueDeviceIdentifier(), std::nullopt);
    m_awaitedAtStart.clear();
    AwaitStartUnit(options.serial, AreUnitsBeingRead());

    const std::vector<USB::UniqueDeviceIdentifier>& connected = m_devices.GetConnectedDevices();
    if (listing)
        TLOG("init", CLog::Notice, "The units are still being read; the window starts without them.");
    else if (connected.empty() && !options.serial.empty() && m_awaitedAtStart.empty())
        TLOG("init", CLog::Warning, Internal::IgnoredSerialText(options.serial));
    if (connected.empty())
    {
        const std::vector<USB::DeviceIdentifier>& models = m_devices.GetKnownModels();
        if (!models.empty())
        {
            const USB::DeviceIdentifier product = SessionProductOf(models.front());
            m_calls.CallInGuiThread([this, product] { LoadParamXml(product, false); });
        }
        return;
    }
    const USB::UniqueDeviceIdentifier chosen = SelectLastDevice(options);
    SelectDevice(chosen, std::nullopt);
    PostSelectDevice(chosen);
    for (const USB::UniqueDeviceIdentifier& other : std::vector<USB::UniqueDeviceIdentifier>(connected))
        if (!other.IsSameDevice(chosen))
            WriteMixOfUnitNotShown(other);
}

void UnitSession::JoinFirstEnumeration()
{
    QC_ASSERT_MESSAGE_THREAD();
    if (m_host.IsShutDown())
        return;
    try
    {
        if (!m_devices.TakeFirstEnumeration(m_showDriverDialog))
            return; // taken at the start already
    }
    catch (const std::exception& error)
    {
        TLOG("init", CLog::Error, "The units could not be listed: " << error.what());
        return;
    }
    m_devices.ClearConnectedDevices();
    SelectDevice(USB::UniqueDeviceIdentifier(), std::nullopt);
    const bool reading = AreUnitsBeingRead();
    const std::string& serial = m_launchOptions.serial;
    if (reading)
        AwaitStartUnit(serial, reading);
    else
        m_awaitedAtStart.clear();
    const std::vector<USB::UniqueDeviceIdentifier>& connected = m_devices.GetConnectedDevices();
    if (connected.empty())
    {
        // Units still being read come as plugs, each when its read has ended.
        if (!serial.empty() && !reading)
            TLOG("init", CLog::Warning, Internal::IgnoredSerialText(serial));
        return;
    }
    TLOG("init", CLog::Notice, "The units have been read.");
    // The unit the start would have chosen comes in as a plug of it: the window shows it,
    // the others are in the list.
    const USB::UniqueDeviceIdentifier chosen = SelectLastDevice(m_launchOptions);
    for (const USB::UniqueDeviceIdentifier& other : std::vector<USB::UniqueDeviceIdentifier>(connected))
        if (!other.IsSameDevice(chosen))
            WriteMixOfUnitNotShown(other);
    HandleDeviceConnectionChanged(chosen, true);
}

USB::UniqueDeviceIdentifier UnitSession::SelectLastDevice(const LaunchOptions& options)
{
    QC_ASSERT_MESSAGE_THREAD();
    const std::vector<USB::UniqueDeviceIdentifier>& connected = m_devices.GetConnectedDevices();
    if (!options.serial.empty())
    {
        // The agent names a unit by its serial, or by its uid when it has none.
        for (const USB::UniqueDeviceIdentifier& entry : connected)
            if (NamesUnit(entry, options.serial))
                return entry;
        // Not connected, or a unit of another make that this program does not open: the usual
        // choice below applies.
        TLOG("init", CLog::Warning, Internal::IgnoredSerialText(options.serial));
    }

    if (const std::optional<std::string> last = m_devices.LastConnectedDevice())
    {
        TLOG("init", CLog::Notice, "Last device serial number connected is " << *last);
        for (size_t i = 0; i < connected.size(); ++i)
        {
            if (connected[i].uid != *last)
                continue;
            TLOG("init", CLog::Notice, "Device found, use it as default");
            const uint32_t id = m_registry.GetParamByName("BASE_Device Selection").id;
            m_rooms->routing.UpdateParamFromDevice(
                id, IndexToValue(static_cast<int64_t>(i), static_cast<int64_t>(connected.size())), std::string(), true);
            return connected[i];
        }
    }
    TLOG("init", CLog::Notice, "Last connected device not found.");
    return connected.empty() ? USB::UniqueDeviceIdentifier() : connected.front();
}

// ---------------------------------------------------------------------------------------
// Hot-plug

void UnitSession::OnDeviceConnectionChanged(const USB::UniqueDeviceIdentifier& id, bool connected)
{
    // Everything that touches the lists, the registry or the state controller runs on the
    // message thread. An unplug waits there, so the state controller is gone before the
    // device manager drops the device.
    if (connected)
    {
        // Counted until the call is handled or dropped, whichever ends it.
        ++*m_plugsToHandle;
        const std::shared_ptr<void> counted(nullptr, [count = m_plugsToHandle](void*) { --*count; });
        m_calls.CallInGuiThread([this, id, counted] { HandleDeviceConnectionChanged(id, true); });
    }
    else
        m_calls.CallInGuiThreadAndWait([this, id] { HandleDeviceConnectionChanged(id, false); });
}

bool UnitSession::MayStillBeRead(const USB::UniqueDeviceIdentifier& id) const
{
    return HasPlugsToHandle() || m_devices.MayBeAmongUnitsRead(id);
}

void UnitSession::HandleDeviceConnectionChanged(const USB::UniqueDeviceIdentifier& id, bool connected)
{
    QC_ASSERT_MESSAGE_THREAD();
    if (!IsSupported(id))
        return;
    TLOG("usb", CLog::Info, "device connection changed, serial: " << id.uid);
    TLOG("usb", CLog::Info, (connected ? " is " : " was ") << "connected.");

    const USB::UniqueDeviceIdentifier current = GetCurrentDeviceIdentifier();
    // The unit named at the start comes after another, read sooner, was opened: it is the one
    // asked for.
    const bool awaited = connected && !m_awaitedAtStart.empty() && NamesUnit(id, m_awaitedAtStart);
    if (awaited)
        m_awaitedAtStart.clear();
    // While the shown unit is away, the window waits for it: a driver that starts again brings
    // the units back in any order, and another unit plugged meanwhile is not the user's choice.
    const bool waitsForAway = !m_awayUnit.uid.empty() && !id.IsSameDevice(m_awayUnit);
    const bool aboutCurrent =
        (current.uid.empty() && !waitsForAway) || id.IsSameDevice(current) || m_acceptNextDevice.load() || awaited;
    std::optional<USB::UniqueDeviceIdentifier> departing;
    if (!connected)
    {
        departing = id;
        m_mixWriter.Forget(id.uid);
    }
    SelectDevice(aboutCurrent ? id : USB::UniqueDeviceIdentifier(), departing);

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
                if (const StateControllerPtr controller = m_unit.StateController())
                    controller->PausePolling();
            }
            TLOG("usb", CLog::Info, "Plugging a new device, opening UI");
            PostSelectDevice(id);
        }
        m_acceptNextDevice = false;
        return;
    }

    if (aboutCurrent)
    {
        TLOG("usb", CLog::Info, " unplugging current device");
        // Its file presets go with it; another unit leaving takes nothing from the one shown.
        m_rooms->presetFiles.SetExtension(std::string());
        m_departedAsioDevice.reset();
        try
        {
            if (m_registry.GetParamByName("SetCurrentAsioDevice").value.GetNumber() >= 0.5f)
                m_departedAsioDevice = current;
        }
        catch (const std::out_of_range&)
        {
            // a map without the ASIO device's parameter
        }
        CloseUnit(UnitClosing::Gone);
        m_calls.CallInGuiThread([this] { ShowNoDevice(); });
        if (!current.uid.empty())
            m_awayUnit = current;
        SetCurrentDevice(USB::UniqueDeviceIdentifier());
    }
    else
    {
        TLOG("usb", CLog::Info,
             "A device has been disconnected that is supported... but was not the current device .... "
                 << id.ToString());
    }
}

void UnitSession::WriteMixOfUnitNotShown(const USB::UniqueDeviceIdentifier& id)
{
    QC_ASSERT_MESSAGE_THREAD();
    if (m_host.IsCommandLineSession() || m_host.IsShutDown() || id.IsSameDevice(GetCurrentDeviceIdentifier()))
        return;
    const std::shared_ptr<BTDevice> unit = m_devices.FindManagedDevice(id);
    if (!BTDevice::IsConnected(unit) || DriverLacksAsioAndMixer(unit))
        return;
    UnitMixWriter::Write write;
    try
    {
        write = m_host.MixOfUnitNotShown(id);
    }
    catch (const std::exception& error)
    {
        TLOG("parameters", CLog::Error, "No mix for the unit " << id.ToString() << ": " << error.what());
    }
    if (!write)
        return;
    TLOG("parameters", CLog::Info, "The mix of the unit " << id.serial << ", not shown, is written to its driver");
    m_mixWriter.Queue(id.uid, std::move(write));
}

void UnitSession::CloseUnit(UnitClosing how)
{
    QC_ASSERT_MESSAGE_THREAD();
    StateControllerPtr old = m_unit.ReplaceStateController(nullptr);
    if (how == UnitClosing::Gone)
    {
        // It lets go of the unit here, while the device manager still holds it; its end waits
        // for the meters' fall, which this thread is to paint, so it ends elsewhere.
        if (old && GetCurrentDevice())
            old->LetGoOfDevice();
        m_retirement.Retire(std::move(old));
    }
    else if (old)
    {
        // The views that showed its values are being replaced, or go: what it would still
        // report belongs to nobody.
        old->DropReports();
        old->PausePolling();
        old->DetachFromInterface();
        old.reset();
    }
    if (how != UnitClosing::KeepDevice)
        SetDevice({});
}

void UnitSession::InstallStateController(const std::weak_ptr<BTDevice>& dev)
{
    QC_ASSERT_MESSAGE_THREAD();
    if (!dev.lock())
        return;
    // The controller being replaced lets go of the device first, and leaves before its
    // successor is made: its teardown would otherwise clear the watches and stop the polling
    // that the new one starts on the same device, and a factory that throws leaves none.
    if (StateControllerPtr previous = m_unit.ReplaceStateController(nullptr))
        previous->ReleaseDevice();
    m_unit.ReplaceStateController(m_factory.Make(GetCurrentDeviceIdentifier(), dev, m_registry, *this));
}

// ---------------------------------------------------------------------------------------
// The selection list

USB::UniqueDeviceIdentifier UnitSession::SelectDevice(const USB::UniqueDeviceIdentifier& requested,
                                                      const std::optional<USB::UniqueDeviceIdentifier>& departing)
{
    QC_ASSERT_MESSAGE_THREAD();
    USB::UniqueDeviceIdentifier result = m_devices.ListDevices(requested, departing);
    if (GetCurrentDevice())
        result = GetCurrentDeviceIdentifier();
    RefreshDeviceList(result);
    // The firmware check rests while there is no unit: a unit opened wakes it.
    m_rooms->firmwareCheck.Wake();
    return result;
}

void UnitSession::RefreshDeviceList(const USB::UniqueDeviceIdentifier& selected)
{
    QC_ASSERT_MESSAGE_THREAD();
    const std::vector<USB::UniqueDeviceIdentifier>& connected = m_devices.GetConnectedDevices();
    const IUnitSessionDevices::DeviceFolderMap& folders = m_devices.GetDeviceFolders();
    std::vector<std::string> labels;
    int64_t selectedIndex = -1;
    for (size_t i = 0; i < connected.size(); ++i)
    {
        const USB::UniqueDeviceIdentifier& entry = connected[i];
        const auto folder = folders.find(SessionProductOf(entry));
        if (folder == folders.end())
        {
            TLOG("parameters", CLog::Error, "Attempt to add a device that is not supported.");
            return;
        }
        std::string label = std::filesystem::path(folder->second).stem().string() + " ";
        const std::string name = ReadDeviceName(entry, m_devices.FindManagedDevice(entry));
        if (!name.empty())
            label += "- " + name;
        else if (!entry.serial.empty())
            label += "- " + entry.serial;
        labels.push_back(label);
        if (selectedIndex < 0 && entry.IsSameDevice(selected))
            selectedIndex = static_cast<int64_t>(i);
    }

    USBParameter& selection = m_registry.GetParamByName("BASE_Device Selection");
    // The unit being updated restarts with its new firmware: until it is back the list keeps
    // naming it, rather than whichever unit took its place in a shorter list.
    const USB::UniqueDeviceIdentifier shown = m_awayUnit.uid.empty() ? GetCurrentDeviceIdentifier() : m_awayUnit;
    if (selectedIndex < 0 && m_rooms->firmware.IsRunning() && !shown.uid.empty() && !selection.items.empty())
    {
        TLOG("usb", CLog::Info, "The unit list keeps naming " << shown.serial << " while it is updated");
        return;
    }
    selection.items = labels;
    if (selectedIndex >= 0)
        m_rooms->routing.UpdateParamFromDevice(
            selection.id, IndexToValue(selectedIndex, static_cast<int64_t>(labels.size())), std::string(), true);

    m_calls.CallInGuiThread([this] {
        IBaltaroView* view = m_host.GetView();
        if (view == nullptr)
            return;
        view->FlashDeviceCombo();
        view->RequestDeviceSelectionItemsUpdate();
    });
}

void UnitSession::ChooseFromList(float value, size_t items)
{
    QC_ASSERT_MESSAGE_THREAD();
    const std::vector<USB::UniqueDeviceIdentifier>& connected = m_devices.GetConnectedDevices();
    const std::vector<USB::DeviceIdentifier>& models = m_devices.GetKnownModels();
    const auto index = static_cast<size_t>(ValueToIndex(value, static_cast<int64_t>(items)));
    if (index < connected.size())
    {
        USB::IDeviceManager* usb = m_devices.GetUsbDeviceManager();
        if (usb == nullptr)
            return;
        const USB::DfuState status = Internal::DfuStatus(*usb);
        if (status == USB::DfuState::InProgress || status == USB::DfuState::EnteringAppMode ||
            status == USB::DfuState::Finished)
            return;
        if (status == USB::DfuState::Failed)
            usb->EndDfu(false);
        const USB::UniqueDeviceIdentifier chosen = connected[index];
        if (BTDevice::IsConnected(GetDeviceRef()) && GetCurrentDeviceIdentifier().IsSameDevice(chosen))
            return;
        // Posted, never run at once: the choice comes from a widget of the interface that
        // the switch replaces, which must have returned first.
        m_calls.PostToGuiThread([this, chosen] {
            // The list may name a unit that has gone since it was shown: the open unit
            // then stays open, and the list is brought up to date by the removal.
            if (BTDevice::IsConnected(GetDeviceRef()) && !BTDevice::IsConnected(m_devices.FindManagedDevice(chosen)))
            {
                TLOG("parameters", CLog::Warning,
                     "The chosen device " << chosen.ToString() << " is gone; the open one stays");
                return;
            }
            OpenDeviceOrShowNone(chosen);
        });
    }
    else if (index - connected.size() < models.size())
    {
        m_awayUnit = {}; // a model's page chosen: the unit that left is no longer awaited
        const USB::DeviceIdentifier product = SessionProductOf(models[index - connected.size()]);
        if (const std::shared_ptr<BTDevice> open = GetCurrentDevice())
        {
            CloseUnit(UnitClosing::ForgetDevice);
            open->CallInterface([](const BTDevice::InterfacePtr& audio) { audio->Close(); });
        }
        m_calls.CallInGuiThread([this, product] {
            // The model's page replaces the interface: not under a dialog's loop.
            IBaltaroView* view = m_host.GetView();
            if (view != nullptr && view->IsDialogOpen())
                view->AfterDialogs([this, product] { LoadParamXml(product, false); });
            else
                LoadParamXml(product, false);
        });
    }
    else
    {
        TLOG("parameters", CLog::Error,
             "Device combobox gave invalid index " << index << " (mConnectedDevices.size(): " << connected.size()
                                                   << ")");
    }
}

bool UnitSession::SwitchDevice(const USB::UniqueDeviceIdentifier& id)
{
    QC_ASSERT_MESSAGE_THREAD();
    // Checked before anything of the open device is touched: it keeps running.
    if (!BTDevice::IsConnected(m_devices.FindManagedDevice(id)))
    {
        TLOG("parameters", CLog::Error, "Could not switch to the device " << id.ToString() << ": not connected");
        return false;
    }
    m_awaitedAtStart.clear(); // chosen since: the start's choice gives way
    OpenDeviceOrShowNone(id);
    RefreshDeviceList(id);
    return id.IsSameDevice(GetCurrentDeviceIdentifier());
}

// ---------------------------------------------------------------------------------------
// Opening

void UnitSession::PostRunQueued()
{
    m_calls.CallInGuiThread([this] { m_rooms->switches.RunQueued(); });
}

bool UnitSession::Switch(const USB::UniqueDeviceIdentifier& id)
{
    QC_ASSERT_MESSAGE_THREAD();
    bool switched = false;
    RunGuarded([&] { switched = SwitchDevice(id); }, "Failure switching the device");
    return switched;
}

void UnitSession::RunQueuedAfter(std::chrono::milliseconds pause)
{
    if (pause.count() > 0)
        m_switchRest.startTimer(static_cast<int>(pause.count()));
    else
        m_switchRest.stopTimer();
}

bool UnitSession::IsUpdatingFirmware() const
{
    return m_rooms && m_rooms->firmware.IsRunning();
}

void UnitSession::RunQueuedAfterDialogs()
{
    TLOG("init", CLog::Notice, "A switch to another unit waits for the open dialog to end");
    WhenInterfaceMayChange([this] { m_rooms->switches.RunQueued(); });
}

void UnitSession::MarkOpenPosted(const USB::UniqueDeviceIdentifier& id, bool posted)
{
    std::lock_guard<std::mutex> lock(m_opensPostedMutex);
    if (posted)
    {
        m_opensPosted.push_back(id);
        return;
    }
    const auto found = std::find_if(m_opensPosted.begin(), m_opensPosted.end(),
                                    [&](const USB::UniqueDeviceIdentifier& unit) { return unit.IsSameDevice(id); });
    if (found != m_opensPosted.end())
        m_opensPosted.erase(found);
}

void UnitSession::PostSelectDevice(const USB::UniqueDeviceIdentifier& id)
{
    MarkOpenPosted(id, true);
    m_calls.CallInGuiThread([this, id] {
        MarkOpenPosted(id, false);
        OpenDeviceOrShowNone(id);
    });
}

std::string UnitSession::GetModelName(const USB::UniqueDeviceIdentifier& id) const
{
    USB::DeviceIdentifier product;
    product.vid = id.vid;
    product.pid = id.pid;
    const IUnitSessionDevices::DeviceFolderMap& folders = m_devices.GetDeviceFolders();
    const auto folder = folders.find(product);
    if (folder == folders.end())
        return std::string();
    return std::filesystem::path(folder->second).stem().string();
}

bool UnitSession::CanWriteParam(uint32_t id) const
{
    const StateControllerPtr state = m_unit.StateController();
    return state != nullptr && state->CanWriteParam(id);
}

bool UnitSession::IsUnitBeingOpened(const USB::UniqueDeviceIdentifier& id) const
{
    QC_ASSERT_MESSAGE_THREAD();
    {
        std::lock_guard<std::mutex> lock(m_opensPostedMutex);
        if (std::any_of(m_opensPosted.begin(), m_opensPosted.end(),
                        [&](const USB::UniqueDeviceIdentifier& unit) { return unit.IsSameDevice(id); }))
            return true;
    }
    if (!id.IsSameDevice(GetCurrentDeviceIdentifier()) || m_unit.StateController() == nullptr ||
        !BTDevice::IsConnected(GetDeviceRef()))
        return false;
    // Not to be read while the kernel's driver or another program holds it: said at once.
    if (!m_rooms->hold.UnitHeldFromCommands(id).empty())
        return false;
    try
    {
        return m_registry.GetParamByName("IsInit").value.GetNumber() != 1.f;
    }
    catch (const std::out_of_range&)
    {
        return false; // a map without it: no state controller reads the unit
    }
}

bool UnitSession::IsOpen(const USB::UniqueDeviceIdentifier& id) const
{
    QC_ASSERT_MESSAGE_THREAD();
    return id.IsSameDevice(GetCurrentDeviceIdentifier()) && m_unit.StateController() != nullptr &&
           BTDevice::IsConnected(GetDeviceRef());
}

bool UnitSession::RegistryHoldsUnit(const USB::UniqueDeviceIdentifier& unit) const
{
    return m_registryDevice && m_registryDevice->IsSameDevice(unit);
}

void UnitSession::MarkUnitStateUnknown()
{
    QC_ASSERT_MESSAGE_THREAD();
    try
    {
        m_rooms->routing.UpdateParamFromDevice(m_registry.GetParamByName("IsInit").id, 0.0f, std::string(), true);
    }
    catch (const std::out_of_range&)
    {
        // a map without it: nothing says the state is known
    }
}

void UnitSession::OpenDeviceOrShowNone(const USB::UniqueDeviceIdentifier& id)
{
    QC_ASSERT_MESSAGE_THREAD();
    // A dialog or chooser of the window runs its own loop under the handler that opened it,
    // and a preset chosen there applies to the unit shown: the opening replaces the interface
    // that handler belongs to, so it waits for both to end.
    if (MustWaitToReplaceInterface())
    {
        TLOG("parameters", CLog::Info, "The device " << id.ToString() << " opens once the open dialog has ended");
        MarkOpenPosted(id, true);
        WhenInterfaceMayChange([this, id] {
            MarkOpenPosted(id, false);
            if (!m_host.IsShutDown())
                OpenDeviceOrShowNone(id);
        });
        return;
    }
    try
    {
        OpenDevice(id, true);
    }
    catch (const std::exception& error)
    {
        TLOG("parameters", CLog::Error, "Could not open the device " << id.ToString() << ": " << error.what());
        RunGuarded([this] { ShowNoDevice(); }, "Failure showing the no-device panel");
    }
}

bool UnitSession::MustWaitToReplaceInterface() const
{
    QC_ASSERT_MESSAGE_THREAD();
    const IBaltaroView* view = m_host.GetView();
    return (view != nullptr && view->IsDialogOpen()) || m_rooms->presetFiles.IsBusy();
}

void UnitSession::WhenInterfaceMayChange(std::function<void()> fn)
{
    QC_ASSERT_MESSAGE_THREAD();
    if (IBaltaroView* view = m_host.GetView(); view != nullptr && view->IsDialogOpen())
    {
        view->AfterDialogs([this, fn = std::move(fn)]() mutable { WhenInterfaceMayChange(std::move(fn)); });
        return;
    }
    if (m_rooms->presetFiles.IsBusy())
    {
        // A job waits for this thread now and then: looked at on a timer, never waited for.
        m_waitingForPresetJobs.push_back(std::move(fn));
        m_waitTimer.startTimer(50);
        return;
    }
    fn();
}

void UnitSession::PresetJobsLookedAt()
{
    QC_ASSERT_MESSAGE_THREAD();
    const bool shutDown = m_host.IsShutDown();
    if (!shutDown && m_rooms->presetFiles.IsBusy())
        return;
    m_waitTimer.stopTimer();
    for (std::function<void()>& waiting : std::exchange(m_waitingForPresetJobs, {}))
    {
        if (!m_host.IsShutDown())
            WhenInterfaceMayChange(std::move(waiting));
    }
}

bool UnitSession::OpenDevice(const USB::UniqueDeviceIdentifier& id, bool retry)
{
    QC_ASSERT_MESSAGE_THREAD();
    if (!m_devices.HasDeviceManager())
        return false;
    m_retirement.End();

    // Writes meant for the previous device are dropped, first: a mix being written stops and
    // leaves the driver's mixer to the tasks paused next.
    m_rooms->routing.DropQueued();
    if (const StateControllerPtr controller = m_unit.StateController())
    {
        controller->PausePolling();
        if (GetCurrentDevice())
            controller->DetachFromInterface();
    }

    // The device manager's own record: a request by text form (the message server) carries
    // no serial, and the preferences and labels need it.
    USB::UniqueDeviceIdentifier opened = id;
    std::shared_ptr<BTDevice> dev = m_devices.FindManagedDevice(id, &opened);
    if (const std::shared_ptr<BTDevice> leaving = GetCurrentDevice(); leaving && leaving != dev)
        m_rooms->hold.LeaveUnit(leaving);
    SetDevice(dev);
    if (!BTDevice::IsConnected(dev))
    {
        TLOG("parameters", CLog::Info, "Could not open the device " << id.ToString() << ": not ready yet");
        ShowNoDevice();
        return false;
    }
    // Its own controller writes the mix it shows from now on.
    m_mixWriter.Forget(id.uid);
    m_rooms->hold.OwnUnit(dev);
    dev.reset();
    m_awayUnit = {}; // a unit is shown: none is awaited any more

    const USB::UniqueDeviceIdentifier previous = GetCurrentDeviceIdentifier();
    SetCurrentDevice(opened);
    const std::string mapBefore = m_registry.deviceParamFile;
    // Another unit, of the same model or not, gets a page and a registry of its own: what the
    // registry, the page and its names hold belong to the unit they were made for.
    const bool sameUnit = RegistryHoldsUnit(opened);
    LoadParamXml(SessionProductOf(id), !sameUnit);
    // The unit opened last, plugged again, with its map kept: the registry holds its values.
    const bool sameValues = sameUnit && m_registry.deviceParamFile == mapBefore;
    m_registryDevice = opened;

    try
    {
        if (!Internal::IsDfuInProgress(m_devices.GetUsbDeviceManager()) && id.uid != previous.uid)
            m_rooms->firmwareVersion.ForgetShownVersion();
        // The command line may have loaded a preset into this unit meanwhile: a save takes
        // in what the file holds now, before the unit's stored values are applied.
        m_devices.SavePreferences();
        m_rooms->preferences.ApplyStoredPreferences(sameValues);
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

    m_rooms->routing.UpdateParamFromDevice(m_registry.GetParamByName("BASE_Show_Loading_Screen").id, 0.0f,
                                           std::string(), true);
    // A unit that re-enumerates during its update (a boot-mode retry) is still upgrading: the
    // flow's end clears the flag.
    if (!m_rooms->firmware.IsRunning())
        m_rooms->routing.UpdateParamFromDevice(m_registry.GetParamByName("Currently Upgrading").id, 0.0f, std::string(),
                                               true);

    if (const std::shared_ptr<BTDevice> listed = m_devices.FindManagedDevice(id))
        m_rooms->presetFiles.SetExtension(listed->GetPresetFileExtension());
    else
        TLOG("parameters", CLog::Info, "Could not set preset file extension");

    return BTDevice::IsConnected(GetDeviceRef());
}

void UnitSession::LoadParamXml(const USB::DeviceIdentifier& product, bool reload)
{
    QC_ASSERT_MESSAGE_THREAD();
    try
    {
        const std::string path =
            (std::filesystem::path(m_devices.GetDeviceFolders().at(SessionProductOf(product))) / "param.xml").string();
        FinishDeviceOpen(path, reload);
    }
    catch (const std::out_of_range& error)
    {
        TLOG("parameters", CLog::Error, error.what());
        TLOG("parameters", CLog::Error,
             "Couldn't load param file for device " << product.ToString() << ": not in supported devices.");
    }
}

void UnitSession::FinishDeviceOpen(const std::string& paramMapPath, bool reload)
{
    QC_ASSERT_MESSAGE_THREAD();
    // The window's whole-unit preset was the previous unit's.
    m_rooms->preset.Show(std::string());
    IBaltaroView* view = m_host.GetView();
    reload = reload || paramMapPath != m_registry.deviceParamFile;
    if (reload && view != nullptr)
        view->UnloadDeviceGUI();

    std::weak_ptr<BTDevice> dev = GetDeviceRef();
    LoadDeviceParameters(paramMapPath, reload, dev);

    const StateControllerPtr controller = m_unit.StateController();
    // The first read waits for the unit: where the model allows it, it runs on the opening
    // thread, and until it has ended the views show the unit's state as not known.
    const bool readElsewhere = controller && BTDevice::IsConnected(dev) && controller->CanReadAllOffTheMessageThread();
    if (BTDevice::IsConnected(dev))
    {
        m_rooms->routing.UpdateParamFromDevice(m_registry.GetParamByName("ASIO Enabled").id, 1.0f, std::string(), true);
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
            float position = m_registry.GetParamByName("BASE_Size").value.GetNumber();
            if (!(position >= 0.0f && position <= 1.0f))
                position = 0.0f;
            const auto index = static_cast<size_t>(std::trunc(static_cast<double>(sizes.size() - 1) * position));
            view->SetBaseResolution(sizes[index]);
        }
        view->LoadDeviceGUI(gui);
        for (const auto& [id, record] : m_registry.deviceParams)
            record.NotifyViews();
        m_rooms->preset.NotifyViews();
    }

    if (readElsewhere)
    {
        m_opening.QueueOpening(controller);
    }
    else
    {
        m_opening.ForgetOpening();
        if (controller)
        {
            controller->SetInitialized();
            WriteShownMix(controller);
        }
        ReadFirmwareVersion(true);
        AnswerSwitchesAwaitingOpen();
    }
    ShowNoDevice();
    m_rooms->firmware.SayOutcomeAfterOpen();

    if (view != nullptr && GetCurrentDeviceIdentifier().pid == Internal::kBt2ProductId)
        view->SetFirmwareWarningLabel(
            "Please make sure the Baltaro power supply is connected to the unit and your speakers are unplugged");
    else if (view != nullptr && DriverLacksAsioAndMixer(dev))
        view->SetFirmwareWarningLabel(kLinuxDriverNotice);
    m_rooms->hold.ShowUnitHold();
    if (BTDevice::IsConnected(dev))
        m_rooms->preset.SayLoadLeftUndone(GetCurrentDeviceIdentifier());
}

void UnitSession::WriteShownMix(const StateControllerPtr& controller)
{
    QC_ASSERT_MESSAGE_THREAD();
    // The driver's mixer of a unit just opened may hold anything, an empty mix after a driver
    // start among others: the mix shown is written whole, by the sender after the writes
    // queued before it (a slow unit keeps the window waiting no more than any write does). A
    // command writes only what it asks.
    if (controller && !m_host.IsCommandLineSession())
        m_rooms->routing.QueueMixWrite();
}

void UnitSession::AnswerSwitchesAwaitingOpen()
{
    QC_ASSERT_MESSAGE_THREAD();
    const USB::UniqueDeviceIdentifier current = GetCurrentDeviceIdentifier();
    m_rooms->switches.AnswerAwaitingOpen(IsOpen(current), current);
}

void UnitSession::LoadDeviceParameters(const std::string& paramMapPath, bool reload, std::weak_ptr<BTDevice>& dev)
{
    m_retirement.End();
    if (reload)
    {
        // The state controller keeps references into the records being replaced: it goes
        // first, and the map is swapped only while no request is in the sender's hands.
        CloseUnit(UnitClosing::KeepDevice);
        // A unit's first read still running holds the records being replaced: a switch made
        // during it waits for its end (one read of the unit, its time-outs bounded).
        m_opening.WaitForOpeningToLeaveTheRegistry();

        if (!m_rooms->routing.ReplaceDeviceMap(paramMapPath))
        {
            TLOG("parameters", CLog::Error,
                 "Condition failed  => isCorrect\nin file : " << std::filesystem::path(__FILE__).filename().string()
                                                              << ":" << __LINE__ << "\nLoad parameters failed for file "
                                                              << paramMapPath);
            TLOG("init", CLog::Error, "USB Parameters were not loaded");
        }
        m_rooms->preferences.ApplyStoredPreferences(false);
    }

    if (const std::shared_ptr<BTDevice> locked = dev.lock())
    {
        if (const StateControllerPtr controller = m_unit.StateController())
            controller->DetachFromInterface();
        if (Internal::IsDfuInProgress(m_devices.GetUsbDeviceManager()))
            return;
    }

    // What the registry holds is the previous controller's (the unit before it went away, say)
    // until the new one has read the unit: said now, on this thread, so that nothing queued
    // behind this opening takes the old values for the unit's.
    if (dev.lock())
        MarkUnitStateUnknown();
    InstallStateController(dev);

    if (const std::shared_ptr<BTDevice> locked = dev.lock())
    {
        const StateControllerPtr controller = m_unit.StateController();
        AttachStateController(locked, controller.get());
        if (m_departedAsioDevice && m_departedAsioDevice->IsSameDevice(GetCurrentDeviceIdentifier()))
        {
            m_departedAsioDevice.reset();
            if (!locked->SetPreferredAsioDevice())
                TLOG("usb", CLog::Warning, "The unit plugged again could not be made the ASIO device again");
        }
    }
}

void UnitSession::ShowNoDevice()
{
    QC_ASSERT_MESSAGE_THREAD();
    IBaltaroView* view = m_host.GetView();
    try
    {
        if (m_registry.GetParamByName("Currently Upgrading").value.GetNumber() > 0.0f)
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
    if (m_rooms->firmware.IsRestartingAfterUpdate())
    {
        view->ShowNoDevice(false, std::string());
        return;
    }
    const std::string name = m_registry.GetDeviceFolderName();
    std::string message = "Please connect your " + name;
    if (m_devices.GetDeviceFolders().size() >= 2)
        message += " or select another device.";
    const bool connected = BTDevice::IsConnected(GetDeviceRef());
    const bool away = !connected && name != "NoDevice";
    if (away)
        TLOG("init", CLog::Notice, "Away page: " << message);
    view->ShowNoDevice(away, message);
}

} // namespace Tarvel::Baltaro
