// Fakes and fixtures shared by the application controller tests: a recording view, a
// scripted dialog, a controller that makes the small interfaces' state controllers, and a
// private resources, configuration and message-thread environment.
#pragma once

#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <functional>
#include <memory>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

#include <gtest/gtest.h>
#include <juce_events/juce_events.h>

#include "ControllerEnvironment.h"
#include "NullView.h"
#include "Controller/App/BaltaroController.h"
#include "Controller/State/QL1StateController.h"
#include "Controller/State/QL2StateController.h"
#include "Controller/State/Quillet4StateController.h"

namespace AppTest
{

using namespace std::chrono_literals;
using Tarvel::Baltaro::BaltaroController;
using Tarvel::Baltaro::IBaltaroView;
using Tarvel::Baltaro::ITarvelDialog;
using Tarvel::USB::UniqueDeviceIdentifier;

using ControllerTest::SourceDir;

// Forwards to the shared pump; the three-second default bounds the wait when the condition never
// comes true, so a failing test ends instead of hanging.
inline bool PumpUntil(const std::function<bool()>& condition, std::chrono::milliseconds limit = 3s)
{
    return ControllerTest::PumpMessagesUntil(condition, limit);
}

// Runs the loop for a span of time with no condition to end it early, which suits checks that
// something does not happen. Call it on the message thread, since JUCE dispatches messages only
// there.
inline void Pump(std::chrono::milliseconds time)
{
    juce::MessageManager::getInstance()->runDispatchLoopUntil(static_cast<int>(time.count()));
}

// Writes most calls into one list as the method's name and its argument, so a test can check order
// across different methods: SetBaseResolution("125%") leaves "SetBaseResolution 125%". The getters
// are not recorded; they answer from the public fields that the test sets.
class FakeView : public ControllerTest::NullView
{
public:
    struct NoDevice
    {
        bool show;
        std::string message;
    };

    void LoadBaseGUI(const std::string& path) override { Record("LoadBaseGUI " + path); }
    void LoadDeviceGUI(const std::string& path) override { Record("LoadDeviceGUI " + path); }
    void UnloadDeviceGUI() override { Record("UnloadDeviceGUI"); }
    // Kept in a list of its own, so these calls do not appear in Calls() and their order relative
    // to the others is not known.
    void ShowNoDevice(bool show, const std::string& message) override
    {
        std::lock_guard<std::mutex> lock(mutex);
        noDevice.push_back({show, message});
    }
    void ClickPreferencesButton() override { Record("ClickPreferencesButton"); }
    void DetachController() override { Record("DetachController"); }
    std::vector<std::string> GetBaseSizes() override { return sizes; }
    std::string GetCurrentBaseSize() override { return currentSize; }
    void SetBaseResolution(const std::string& size) override
    {
        // Stored as well as recorded, so that GetCurrentBaseSize answers with the new size
        // afterwards.
        currentSize = size;
        Record("SetBaseResolution " + size);
    }
    // Follows from the skins: with the default empty list there is no device builder, and adding
    // one skin turns it on.
    bool HasDeviceBuilder() override { return !skins.empty(); }
    std::vector<std::string> GetDeviceSkins() override { return skins; }
    void SetDeviceSkin(const std::string& skin) override { Record("SetDeviceSkin " + skin); }

    // Returns a copy made under the lock, so the test can walk through it while another thread is
    // still recording.
    std::vector<std::string> Calls()
    {
        std::lock_guard<std::mutex> lock(mutex);
        return calls;
    }
    NoDevice LastNoDevice()
    {
        std::lock_guard<std::mutex> lock(mutex);
        return noDevice.empty() ? NoDevice{false, "<none>"} : noDevice.back();
    }

    // The mutex guards the two recordings and not these three fields, so set them while no other
    // thread is using the view.
    std::vector<std::string> sizes{"100%", "125%", "150%"};
    std::string currentSize = "100%";
    std::vector<std::string> skins;

private:
    // Takes the mutex itself, and std::mutex is not recursive: a caller that already holds it must
    // not call this.
    void Record(const std::string& call)
    {
        std::lock_guard<std::mutex> lock(mutex);
        calls.push_back(call);
    }
    std::mutex mutex;
    std::vector<std::string> calls;
    std::vector<NoDevice> noDevice;
};

// Records what is asked of it; Show clicks the buttons named in `click`, in order.
class FakeDialog : public ITarvelDialog
{
public:
    // Held through a shared pointer so that it outlives the dialog, whose owner may destroy it
    // before the test looks. Several dialogs can write to one log, and their titles, messages and
    // buttons then follow each other in the same lists.
    struct Log
    {
        std::vector<std::string> titles;
        std::vector<std::string> messages;
        std::vector<std::string> buttons;
        // Input from the test, unlike the other fields: fill it before Show runs.
        std::vector<std::string> click;
        int shown = 0;
    };

    FakeDialog(std::shared_ptr<Log> shared, std::string title)
        : log(std::move(shared))
    {
        log->titles.push_back(std::move(title));
    }
    void SetModal(bool) override {}
    void SetMessage(const std::string& message, int) override { log->messages.push_back(message); }
    void AddButton(const std::string& label, ButtonHandler handler) override
    {
        log->buttons.push_back(label);
        // The handlers stay with this dialog while the labels go to the shared log, so a click
        // never reaches another dialog's button.
        handlers.emplace_back(label, std::move(handler));
    }
    // Runs the handlers before it returns, in the order of `click` and not of the buttons: with
    // buttons "Yes", "No" and click {"No", "Yes"}, "No" runs first. A name without a button is
    // skipped, and two buttons with the same label both run. A handler must not add buttons to
    // this dialog, change `click` or destroy the dialog, because both loops are still walking
    // those lists.
    void Show() override
    {
        ++log->shown;
        for (const std::string& name : log->click)
            for (auto& [label, handler] : handlers)
                if (label == name)
                    handler(this);
    }
    void Hide() override {}

private:
    std::shared_ptr<Log> log;
    std::vector<std::pair<std::string, ButtonHandler>> handlers;
};

// The controller with the small interfaces' state controllers and open access to its
// members.
class TestController : public BaltaroController
{
public:
    using BaltaroController::BaltaroController;
    using BaltaroController::connectedDevices;
    using BaltaroController::deviceFolders;
    using BaltaroController::deviceManager;
    using BaltaroController::guiCalls;
    using BaltaroController::initialised;
    using BaltaroController::knownModels;
    using BaltaroController::softwareUpdate;

    std::function<void()> onMake; // runs first, may throw

    // Switches of the message server waiting for the message thread.
    size_t PendingSwitches() { return switches.Pending(); }

    // Shuts down while this class's members and overrides still exist; once the base destructor
    // runs, virtual calls no longer reach Make or GetProductIdSet here.
    ~TestController() override { Shutdown(); }

    using BaltaroController::supportedProductIds;
    // A copy for each controller, handed out by reference below, so a test can change the accepted
    // ids without affecting other controllers.
    std::set<uint16_t> productIds = QuilletProductIds();
    const std::set<uint16_t>& GetProductIdSet() const override { return productIds; }

    StateControllerPtr Make(const Tarvel::USB::UniqueDeviceIdentifier& id,
                            const std::weak_ptr<Tarvel::BaltaroLib::BTDevice>& dev,
                            Tarvel::Baltaro::ParameterSet& registry,
                            Tarvel::Baltaro::IStateControllerHost& host) override
    {
        // Comes before the device is touched, so an exception thrown here leaves its polling as it
        // was.
        if (onMake)
            onMake();
        // Keeps the device alive until Make returns; the state controller is given only the weak
        // pointer. A device that has already gone yields null.
        const std::shared_ptr<Tarvel::BaltaroLib::BTDevice> locked = dev.lock();
        if (!locked)
            return nullptr;
        // Done before the product id is looked at, so polling stops even when the id is unknown
        // and the result is null.
        locked->StopPolling();
        switch (id.pid)
        {
        // Product ids come in pairs that share a state controller: 0xAF70 and 0xAF72 both make the
        // Quillet4 one.
        case 0xAF70:
        case 0xAF72:
            return std::make_shared<Tarvel::Quillet::QL4::Quillet4StateController>(&host, dev, &registry, false);
        case 0xAF80:
        case 0xAF82:
            return std::make_shared<Tarvel::Quillet::QL1::Quillet1StateController>(&host, dev, &registry, false);
        case 0xAF90:
        case 0xAF92:
            return std::make_shared<Tarvel::Quillet::QL2::Quillet2StateController>(&host, dev, &registry, false);
        default:
            return nullptr;
        }
    }
};

using AppEnvironment = ControllerTest::ControllerEnvironment;

// The state controllers' reports on their way to the router, each value read told to a tap
// first: a test controller that counts what the unit reported hands its state controllers
// this in the router's place (its UnitReports).
class ReportsTap : public Tarvel::Baltaro::IUnitReports
{
public:
    using Tap = std::function<void(uint32_t id, float value)>;
    // Keeps a reference to `next`, which must outlive this object. The tap must not be empty, as
    // calling an empty std::function throws.
    ReportsTap(Tarvel::Baltaro::IUnitReports& next, Tap tap)
        : m_next(next)
        , m_tap(std::move(tap))
    {
    }

    void UpdateParamFromDevice(uint32_t id, float value, const std::string& text, bool fromDevice) override
    {
        // Runs on the reporting thread before the value is passed on; if the tap throws, the
        // router never gets the value.
        m_tap(id, value);
        m_next.UpdateParamFromDevice(id, value, text, fromDevice);
    }
    void ReportFromOpening(const Tarvel::Baltaro::OpeningGone& gone, uint32_t id, float value,
                           const std::string& text) override
    {
        // Goes straight on without the tap, which hears only what arrives through
        // UpdateParamFromDevice.
        m_next.ReportFromOpening(gone, id, value, text);
    }
    void BeginDeviceReports() override { m_next.BeginDeviceReports(); }
    void EndDeviceReports() override { m_next.EndDeviceReports(); }
    void CallInGuiThread(std::function<void()> fn) override { m_next.CallInGuiThread(std::move(fn)); }
    bool AreStateUpdatesSuspended() const override { return m_next.AreStateUpdatesSuspended(); }
    void SetParamAndSend(uint32_t id, float value, bool notify, bool fromDevice) override
    {
        m_next.SetParamAndSend(id, value, notify, fromDevice);
    }
    void SendParamToDevice(uint32_t id, float value, const std::string& text, bool fromDevice) override
    {
        m_next.SendParamToDevice(id, value, text, fromDevice);
    }
    void UpdateClockSourceItems(Tarvel::Baltaro::USBParameter& clock, const std::vector<std::string>& names) override
    {
        m_next.UpdateClockSourceItems(clock, names);
    }
    void SetClockSourceItems(Tarvel::Baltaro::USBParameter& clock, const std::vector<std::string>& names) override
    {
        m_next.SetClockSourceItems(clock, names);
    }
    void SetParamValueInGuiThreadAndWait(uint32_t id, float value, const std::string& text) override
    {
        m_next.SetParamValueInGuiThreadAndWait(id, value, text);
    }
    void SetParamTextInGuiThreadAndWait(uint32_t id, const std::string& text) override
    {
        m_next.SetParamTextInGuiThreadAndWait(id, text);
    }
    void SetParamTextInGuiThread(uint32_t id, const std::string& text) override
    {
        m_next.SetParamTextInGuiThread(id, text);
    }

private:
    Tarvel::Baltaro::IUnitReports& m_next;
    Tap m_tap;
};

// A state controllers' host as the controller's (the unit session), but for where their values
// go: a tap (ReportsTap) on their way to the router.
class TappedStateHost : public Tarvel::Baltaro::IStateControllerHost
{
public:
    // Owns neither object, so both must outlive it and whatever still uses it. The tap's `next`
    // should be the real host's UnitReports(), not this object's, or the tap would call itself
    // without end.
    TappedStateHost(Tarvel::Baltaro::IStateControllerHost& host, Tarvel::Baltaro::IUnitReports& tap)
        : m_host(host)
        , m_tap(tap)
    {
    }
    // The one answer that differs from the real host's; everything else is forwarded, so device,
    // selection and dialogs stay those of the real host.
    Tarvel::Baltaro::IUnitReports& UnitReports() override { return m_tap; }
    void RefreshDeviceSelection(const Tarvel::USB::UniqueDeviceIdentifier& device) override
    {
        m_host.RefreshDeviceSelection(device);
    }
    void OnDeviceConnectionChanged(const Tarvel::USB::UniqueDeviceIdentifier& device, bool connected) override
    {
        m_host.OnDeviceConnectionChanged(device, connected);
    }
    void ReadFirmwareVersion(bool posted) override { m_host.ReadFirmwareVersion(posted); }
    std::unique_ptr<ITarvelDialog> MakeDialog(const std::string& title, int width, int height) override
    {
        return m_host.MakeDialog(title, width, height);
    }
    std::shared_ptr<Tarvel::BaltaroLib::BTDevice> GetCurrentDevice() const override
    {
        return m_host.GetCurrentDevice();
    }
    Tarvel::USB::UniqueDeviceIdentifier GetCurrentDeviceIdentifier() const override
    {
        return m_host.GetCurrentDeviceIdentifier();
    }
    Tarvel::Baltaro::IDeviceStateController* GetCurrentStateController() const override
    {
        return m_host.GetCurrentStateController();
    }

private:
    Tarvel::Baltaro::IStateControllerHost& m_host;
    Tarvel::Baltaro::IUnitReports& m_tap;
};

} // namespace AppTest
