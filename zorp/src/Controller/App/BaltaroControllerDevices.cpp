// The controller's side of the unit session: its host, the state controllers of the larger
// models and the window's base parameters.
#include "Controller/App/BaltaroController.h"

#include <cmath>
#include <stdexcept>
#include <utility>

#include "CLog.h"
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

// The controller as the unit session sees it.
class BaltaroController::UnitSessionHost final : public IUnitSessionHost
{
public:
    explicit UnitSessionHost(BaltaroController& controller)
        : c(controller)
    {
    }

    bool IsShutDown() const override { return c.shutDown; }
    bool IsCommandLineSession() const override { return c.commandLineSession; }
    IBaltaroView* GetView() const override { return c.view; }

    const std::vector<USB::UniqueDeviceIdentifier>& GetConnectedDevices() const override { return c.connectedDevices; }
    const std::vector<USB::DeviceIdentifier>& GetKnownModels() const override { return c.knownModels; }
    const DeviceFolderMap& GetDeviceFolders() const override { return c.deviceFolders; }
    std::shared_ptr<BTDevice> FindManagedDevice(const USB::UniqueDeviceIdentifier& id,
                                                USB::UniqueDeviceIdentifier* listed) const override
    {
        return c.FindManagedDevice(id, listed);
    }
    bool HasDeviceManager() const override { return c.deviceManager != nullptr; }
    USB::IDeviceManager* GetUsbDeviceManager() const override { return c.GetUsbDeviceManager(); }
    USB::UniqueDeviceIdentifier ListDevices(const USB::UniqueDeviceIdentifier& requested,
                                            const std::optional<USB::UniqueDeviceIdentifier>& departing) override
    {
        // The device manager still lists a unit being unplugged: the lists leave it out.
        c.departingDevice = departing;
        try
        {
            const USB::UniqueDeviceIdentifier selected = c.BaltaroControllerBase::SelectDevice(requested);
            c.departingDevice.reset();
            return selected;
        }
        catch (...)
        {
            c.departingDevice.reset();
            throw;
        }
    }
    void ClearConnectedDevices() override { c.connectedDevices.clear(); }
    bool IsFirstEnumerationRunning() const override { return c.IsFirstEnumerationRunning(); }
    bool TakeFirstEnumeration(bool showDriverDialog) override { return c.TakeFirstEnumeration(showDriverDialog); }
    size_t UnitsBeingRead() const override { return c.deviceManager ? c.deviceManager->UnitsBeingRead() : 0; }
    bool MayBeAmongUnitsRead(const USB::UniqueDeviceIdentifier& id) const override { return c.MayBeAmongUnitsRead(id); }

    void CreateStateController(std::weak_ptr<BTDevice>& dev) override { c.CreateStateController(dev, c.parameters); }

    std::optional<std::string> LastConnectedDevice() const override
    {
        for (const auto& [key, value] : c.preferences->GetPrefs())
            if (key == "LastConnectedDevice")
                return value;
        return std::nullopt;
    }
    void ApplyStoredPreferences(bool keepUnchanged) override { c.ApplyStoredPreferences(keepUnchanged); }
    void SavePreferences() override { c.preferences->Save(); }
    UnitMixWriter::Write MixOfUnitNotShown(const USB::UniqueDeviceIdentifier& id) override
    {
        return c.MixOfUnitNotShown(id);
    }

    std::unique_ptr<ITarvelDialog> MakeDialog(const std::string& title, int width, int height) override
    {
        return c.MakeDialog(title, width, height);
    }

private:
    BaltaroController& c;
};

std::unique_ptr<IUnitSessionHost> BaltaroController::MakeSessionHost()
{
    return std::make_unique<UnitSessionHost>(*this);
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
        next = std::make_shared<BT2::Baltaro2StateController>(&registry, &StateControllerHost(), dev);
        break;
    case kBt4ProductId:
    case kBtxrProductId:
    case BtTower::BaltaroTowerStateController::kProductId:
        try
        {
            const uint16_t pid = GetCurrentDeviceIdentifier().pid;
            if (pid == kBt4ProductId)
                next = std::make_shared<BT4::Baltaro4StateController>(&StateControllerHost(), &registry, dev);
            else if (pid == kBtxrProductId)
                next = std::make_shared<BTXR::BaltaroXrStateController>(&StateControllerHost(), &registry, dev);
            else
                next = std::make_shared<BtTower::BaltaroTowerStateController>(&StateControllerHost(), dev, &registry);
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

std::shared_ptr<BTDevice> BaltaroController::FindManagedDevice(const USB::UniqueDeviceIdentifier& id,
                                                               USB::UniqueDeviceIdentifier* listed) const
{
    QC_ASSERT_MESSAGE_THREAD();
    if (!deviceManager)
        return nullptr;
    for (const BaltaroLib::BTManager::DeviceEntry& entry : deviceManager->GetDeviceList())
    {
        if (entry.identifier.IsSameDevice(id))
        {
            if (listed != nullptr)
                *listed = entry.identifier;
            return entry.device;
        }
    }
    return nullptr;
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
        session.ChooseFromList(value, record.items.size());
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

} // namespace Tarvel::Baltaro
