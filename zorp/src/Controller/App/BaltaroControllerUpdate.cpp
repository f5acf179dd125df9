// The controller's timers, the program's names and its settings tab.
#include "Controller/App/BaltaroController.h"

#include <algorithm>
#include <utility>

#include "CLog.h"
#include "Controller/App/ControllerInternals.h"
#include "Controller/MessageThreadCheck.h"

namespace Tarvel::Baltaro
{

void BaltaroController::timerCallback(int timerId)
{
    QC_ASSERT_MESSAGE_THREAD();
    switch (timerId)
    {
    case UpgradeProgressTimer:
        firmwareFlow.ShowProgress();
        break;
    case RestartGraceTimer:
        // A timer repeats until it is stopped, so stopping it first makes the grace period end
        // once; otherwise ShowNoDevice would run again at each interval.
        stopTimer(RestartGraceTimer);
        session.ShowNoDevice();
        break;
    default:
        break;
    }
}

std::string BaltaroController::GetManualFileName()
{
    // The line's general manual for a model without one of its own, and without a unit.
    const BaltaroLib::UnitModel* model = BaltaroLib::FindUnitModel(session.GetCurrentDeviceIdentifier().pid);
    return std::string(model != nullptr ? model->manual : BaltaroLib::UnitModelNamed("BT2").manual);
}

std::string BaltaroController::GetAppDisplayName()
{
    return "Baltaro Console";
}

std::string BaltaroController::GetAppShortName()
{
    return "zorp";
}

void BaltaroController::OpenSettingsTab()
{
    if (view == nullptr)
        return;
    try
    {
        const uint32_t id = parameters.GetParamByName("SettingsTab").id;
        // The id is looked up inside the try and only the number goes into the closure, so a
        // missing parameter throws here, where it is caught, and not in the later call.
        guiCalls.CallInGuiThread([this, id] { router.SetParamAndSend(id, 2.0f, true, false); });
    }
    catch (const std::out_of_range& error)
    {
        TLOG("parameters", CLog::Error, error.what());
    }
    // Also reached after the catch: a missing parameter costs the choice of tab, while the
    // preferences still open.
    view->ClickPreferencesButton();
}

} // namespace Tarvel::Baltaro
