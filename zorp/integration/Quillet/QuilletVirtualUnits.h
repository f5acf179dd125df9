// The Quillet controller as the console creates it, on virtual units behind the simulated
// driver: the fixture shared by the controller's integration tests.
#pragma once

#include "QuilletTestSupport.h"
#include "VirtualUnitTestSupport.h"

#include <cstdlib>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "Controller/App/LaunchOptions.h"
#include "Controller/State/QL1StateController.h"
#include "Controller/State/QL2StateController.h"
#include "Controller/State/Quillet4StateController.h"

namespace QuilletIntegration
{

using namespace QuilletTest;
using Tarvel::Quillet::QL1::Quillet1StateController;
using Tarvel::Quillet::QL2::Quillet2StateController;
using Tarvel::Quillet::QL4::Quillet4StateController;

inline constexpr const char* kSerial = "QL4X240117";
// The initialisation notice's wait, a quarter of the program's; the tests' unit delays and
// waits are given as fractions of it.
inline constexpr std::chrono::milliseconds kNoticeDelay{500};

// The console's controller itself on the simulated driver, with a recording view and dialogs.
class QuilletOnVirtualUnits : public ::testing::Test
{
protected:
    // beforeInit runs on the loaded scenario (a fault to inject, say).
    void Start(const std::string& scenario, const std::function<void()>& beforeInit = {})
    {
        ::setenv("QC_TUSBAUDIO_LIBRARY", QC_TUSBAUDIO_SIM, 1);
        ASSERT_EQ(qcsim_reset(scenario.c_str()), QCSIM_OK) << qcsim_last_error();
        if (beforeInit)
            beforeInit();
        controller = std::make_unique<QuilletController>();
        controller->SetInitNoticeDelay(kNoticeDelay);
        controller->SetView(&view);
        controller->SetDialogFactory(MakeDialogFactory(dialogs));
        controller->SetFirstEnumerationWait(firstEnumerationWait);
        controller->Init(Tarvel::Baltaro::LaunchOptions{}, true, false);
    }

    void TearDown() override
    {
        controller.reset();
        Pump(20ms);
        qcsim_clear_faults();
        ::unsetenv("QC_TUSBAUDIO_LIBRARY");
    }

    template <typename StateController>
    StateController* Opened()
    {
        return dynamic_cast<StateController*>(controller->Session().Unit().StateController().get());
    }

    int32_t CurrentPid() { return controller->Session().GetCurrentDeviceIdentifier().pid; }

    std::string Text(const std::string& name) { return controller->GetParameters().GetParamByName(name).GetText(); }
    float Value(const std::string& name) { return controller->GetParameters().GetParamByName(name).value.GetNumber(); }
    uint32_t Id(const std::string& name) { return controller->GetParameters().GetParamByName(name).id; }
    std::vector<std::string> Items(const std::string& name)
    {
        return controller->GetParameters().GetParamByName(name).items;
    }

    // The unit is on the bus (not away for a firmware update) and the controller has it open.
    bool UnitOpen(const char* serial)
    {
        qcsim_device_info info{};
        if (qcsim_device_find(serial, &info) != QCSIM_OK || info.plugged == 0 || info.dfu_away != 0)
            return false;
        const auto device = controller->Session().GetCurrentDevice();
        return device && controller->Session().Unit().StateController() &&
               Tarvel::BaltaroLib::BTDevice::IsConnected(std::weak_ptr<Tarvel::BaltaroLib::BTDevice>(device)) &&
               controller->Session().GetCurrentDeviceIdentifier().serial == serial;
    }

    // The initialisation commands the units received: (wValue, first data byte).
    std::vector<std::pair<uint16_t, uint8_t>> InitCommands()
    {
        std::vector<std::pair<uint16_t, uint8_t>> out;
        for (const VirtualUnitTest::Logged& call : VirtualUnitTest::LoggedCalls("AudioControlRequestSet"))
        {
            if (call.entry.request == 0x22 && (call.entry.w_value >> 8) == 13)
                out.emplace_back(call.entry.w_value, call.data.empty() ? 0xFF : call.data[0]);
        }
        return out;
    }

    bool IsNoticeTimerRunning() { return controller->isTimerRunning(QuilletController::InitNoticeTimer); }

    Environment env;
    FakeView view;
    std::shared_ptr<DialogLog> dialogs = std::make_shared<DialogLog>();
    // The controller itself, not a subclass: its destructor stops the threads that call it.
    std::unique_ptr<QuilletController> controller;
    // How long the start waits for the units to be read; none: until they have been.
    std::optional<std::chrono::milliseconds> firstEnumerationWait;
};

} // namespace QuilletIntegration
