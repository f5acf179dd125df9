// The controller's side of the unit session: the state controllers of the larger models, the
// dialogs and the window's base parameters.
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

// The product id alone picks the class. Null comes back for an id with no case here and for a unit
// whose parameter map lacks a needed name, so callers must test the result before use.
BaltaroController::StateControllerPtr BaltaroController::Make(const USB::UniqueDeviceIdentifier& id,
                                                              const std::weak_ptr<BTDevice>& device,
                                                              ParameterSet& registry, IStateControllerHost& host)
{
    switch (id.pid)
    {
    // Built outside the try block below: an std::out_of_range from this constructor goes on to the
    // caller of Make.
    case kBt2ProductId:
        return std::make_shared<BT2::Baltaro2StateController>(&registry, &host, device);
    case kBt4ProductId:
    case kBtxrProductId:
    case BtTower::BaltaroTowerStateController::kProductId:
        try
        {
            if (id.pid == kBt4ProductId)
                return std::make_shared<BT4::Baltaro4StateController>(&host, &registry, device);
            if (id.pid == kBtxrProductId)
                return std::make_shared<BTXR::BaltaroXrStateController>(&host, &registry, device);
            // The outer case labels admit three ids and two are handled above, so only the tower
            // is left here.
            return std::make_shared<BtTower::BaltaroTowerStateController>(&host, device, &registry);
        }
        catch (const std::out_of_range& error)
        {
            // A map that lacks a name the model needs: the unit stays without state controller.
            TLOG("parameters", CLog::Error, "No state controller for the device: " << error.what());
        }
        return nullptr;
    default:
        return nullptr;
    }
}

std::unique_ptr<ITarvelDialog> BaltaroController::MakeDialog(const std::string& title, int width, int height)
{
    // Without a factory the caller gets null and must go on without the dialog.
    if (!dialogFactory)
        return nullptr;
    return dialogFactory(title, width, height, view, false);
}

// Dispatches on the parameter's name, not its id. The record is a local copy, and a name that
// matches no branch ends in the error log.
void BaltaroController::HandleBaseParam(uint32_t id, float value)
{
    QC_ASSERT_MESSAGE_THREAD();
    const USBParameter record = parameters.GetParamByIdOrDefault(id);
    // The window's whole-unit preset buttons act on their release, as the firmware buttons.
    if (record.name == "BASE_Unit Preset Load" || record.name == "BASE_Unit Preset Save")
    {
        // A press (non-zero) does nothing but is still consumed by the return; the release passes
        // true for load, false for save.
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
        // Anything outside 0 to 1, NaN included, falls back to 0 and so to the first size.
        const float position = (value >= 0.0f && value <= 1.0f) ? value : 0.0f;
        const std::vector<std::string> sizes = view->GetBaseSizes();
        if (!sizes.empty())
        {
            // Truncated, not rounded: with five sizes 0.5 gives index 2, 0.74 gives 2.96 and so
            // also 2, and only 1.0 reaches index 4. The empty check above keeps size() - 1 from
            // wrapping.
            const auto index = static_cast<size_t>(std::trunc(static_cast<double>(sizes.size() - 1) * position));
            if (sizes[index] != view->GetCurrentBaseSize())
                view->SetBaseResolution(sizes[index]);
        }
        // Stored even when the view offers no sizes or already shows the chosen one; without a
        // view nothing is stored.
        storedPreferences.SaveParamToPreferences(record, FixedText(value));
        return;
    }
    TLOG("parameters", CLog::Error, "Unknown base parameter " << record.name << " (id " << id << ")");
}

} // namespace Tarvel::Baltaro
