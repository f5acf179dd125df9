// Shared by the Quillet controller's unit tests and its tests against the simulated driver:
// a recording view, dialogs that keep their buttons for the test to press, a controller with
// open access to its members, and a private resources, configuration and message-thread
// environment.
#pragma once

#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <functional>
#include <map>
#include <memory>
#include <mutex>
#include <string>
#include <vector>

#include <gtest/gtest.h>
#include <juce_events/juce_events.h>

#include "ControllerEnvironment.h"
#include "NullView.h"
#include "Controller/Quillet/QuilletController.h"

namespace QuilletTest
{

using namespace std::chrono_literals;
using Tarvel::Baltaro::IBaltaroView;
using Tarvel::Baltaro::ITarvelDialog;
using Tarvel::Quillet::QuilletController;
using Tarvel::USB::UniqueDeviceIdentifier;

inline constexpr const char* kInitializedNotice =
    "The Quillet have been initialized. Please unplug and plug the device manually to reboot it.";

using ControllerTest::SourceDir;

inline bool PumpUntil(const std::function<bool()>& condition, std::chrono::milliseconds limit = 5s)
{
    return ControllerTest::PumpMessagesUntil(condition, limit);
}

inline void Pump(std::chrono::milliseconds time)
{
    ControllerTest::PumpMessagesFor(time);
}

class FakeView : public ControllerTest::NullView
{
public:
    void ShowNoDevice(bool show, const std::string& message) override
    {
        std::lock_guard<std::mutex> lock(mutex);
        if (show && message == kInitializedNotice)
            ++notices;
    }
    void ClickPreferencesButton() override
    {
        std::lock_guard<std::mutex> lock(mutex);
        ++preferenceClicks;
    }
    void BringToFront() override
    {
        std::lock_guard<std::mutex> lock(mutex);
        ++broughtToFront;
    }
    // The banner of who holds the unit, and its button's action.
    void ShowUnitHold(const std::string&, const std::string& action, std::function<void()> onAction) override
    {
        std::lock_guard<std::mutex> lock(mutex);
        holdAction = action;
        holdButton = std::move(onAction);
    }
    std::string HoldAction()
    {
        std::lock_guard<std::mutex> lock(mutex);
        return holdAction;
    }
    // Clicks the banner's button (message thread).
    bool ClickHoldButton()
    {
        std::function<void()> button;
        {
            std::lock_guard<std::mutex> lock(mutex);
            button = holdButton;
        }
        if (button)
            button();
        return static_cast<bool>(button);
    }

    int Notices()
    {
        std::lock_guard<std::mutex> lock(mutex);
        return notices;
    }
    int PreferenceClicks()
    {
        std::lock_guard<std::mutex> lock(mutex);
        return preferenceClicks;
    }
    int BroughtToFront()
    {
        std::lock_guard<std::mutex> lock(mutex);
        return broughtToFront;
    }

private:
    std::mutex mutex;
    int notices = 0;
    int preferenceClicks = 0;
    int broughtToFront = 0;
    std::string holdAction;
    std::function<void()> holdButton;
};

// What happened to the dialogs of one factory; the newest dialog's buttons can be pressed
// while it exists.
struct DialogLog
{
    struct Entry
    {
        std::string title;
        int width = 0;
        int height = 0;
        IBaltaroView* parent = nullptr;
        bool alwaysOnTop = false;
        bool modal = true;
        std::string message;
        std::vector<std::string> buttons;
        int shown = 0;
        int hidden = 0;
        bool deleted = false;
    };
    std::vector<Entry> entries;
    std::map<std::string, ITarvelDialog::ButtonHandler> newestHandlers;
    ITarvelDialog* newest = nullptr;

    // Presses a button of the newest dialog; false when it has no such button.
    bool Press(const std::string& label, bool* result = nullptr)
    {
        auto handler = newestHandlers.find(label);
        if (newest == nullptr || handler == newestHandlers.end())
            return false;
        const bool answer = handler->second(newest);
        if (result != nullptr)
            *result = answer;
        return true;
    }
};

class FakeDialog : public ITarvelDialog
{
public:
    FakeDialog(std::shared_ptr<DialogLog> shared, size_t entry)
        : log(std::move(shared))
        , index(entry)
    {
    }
    ~FakeDialog() override
    {
        log->entries[index].deleted = true;
        if (log->newest == this)
        {
            log->newest = nullptr;
            log->newestHandlers.clear();
        }
    }
    void SetModal(bool modal) override { Entry().modal = modal; }
    void SetMessage(const std::string& message, int) override { Entry().message = message; }
    void AddButton(const std::string& label, ButtonHandler handler) override
    {
        Entry().buttons.push_back(label);
        if (log->newest == this)
            log->newestHandlers[label] = std::move(handler);
    }
    void Show() override { ++Entry().shown; }
    void Hide() override { ++Entry().hidden; }

private:
    DialogLog::Entry& Entry() { return log->entries[index]; }
    std::shared_ptr<DialogLog> log;
    size_t index;
};

inline Tarvel::Baltaro::DialogFactory MakeDialogFactory(const std::shared_ptr<DialogLog>& log)
{
    return [log](const std::string& title, int width, int height, IBaltaroView* parent, bool onTop) {
        DialogLog::Entry entry;
        entry.title = title;
        entry.width = width;
        entry.height = height;
        entry.parent = parent;
        entry.alwaysOnTop = onTop;
        log->entries.push_back(entry);
        auto dialog = std::make_unique<FakeDialog>(log, log->entries.size() - 1);
        log->newest = dialog.get();
        log->newestHandlers.clear();
        return std::unique_ptr<ITarvelDialog>(std::move(dialog));
    };
}

// The controller with open access to what the unit tests look at. Not for tests that start it:
// a subclass is already partly destroyed when the controller stops the threads that call it.
class TestController : public QuilletController
{
public:
    using QuilletController::ExpectReconnect;
    using QuilletController::FirmwareTask;
    using QuilletController::FirmwareUpdateThread;
    using QuilletController::GetReconnectedDevice;
    using QuilletController::IsAwaitingReconnect;
};

// The units awaiting initialisation have map folders of their own among the shipped maps.
using Environment = ControllerTest::ControllerEnvironment;

} // namespace QuilletTest
