#pragma once

// Small helpers shared by the device controllers' .cpp files; not part of their interface.

#include <charconv>
#include <cstdint>
#include <string>
#include <system_error>
#include <utility>

#include "BaltaroLib/UnitModels.h"
#include "Controller/Interfaces/ITarvelDialog.h"
#include "Controller/Interfaces/IUpdateManager.h"
#include "DfuProgress.h"
#include "managers/IDeviceManager.h"

namespace Tarvel::Baltaro::Internal
{

// The update service's component of a unit's firmware.
constexpr const char* kFirmwareComponent = "firmware";

// Whether the catalogue has given a version of the product: a failed request leaves the
// product without one.
inline bool CatalogueHasVersion(IUpdateManager& manager, const ProductKey& key)
{
    try
    {
        return !manager.GetProduct(key).version.empty();
    }
    catch (const std::out_of_range&)
    {
        return false;
    }
}

// The product ids of the units the device controller itself serves.
constexpr uint16_t kBt2ProductId = BaltaroLib::UnitModelNamed("BT2").productId;
constexpr uint16_t kBt4ProductId = BaltaroLib::UnitModelNamed("BT4").productId;
constexpr uint16_t kBtxrProductId = BaltaroLib::UnitModelNamed("BTXR").productId;
constexpr uint16_t kRackProductId = BaltaroLib::UnitModelNamed("BtTower").productId;

// The log line of a "--serial" that names no connected unit this program opens (none, or one
// of another make): the option is ignored, never answered by opening another unit unsaid.
inline std::string IgnoredSerialText(const std::string& serial)
{
    return "No unit of this program with serial " + serial + " is connected: --serial ignored";
}

// "%f" without the locale: how a number parameter is kept in the preferences.
inline std::string FixedText(float value)
{
    char buffer[64];
    const auto result = std::to_chars(buffer, buffer + sizeof(buffer), value, std::chars_format::fixed, 6);
    return result.ec == std::errc() ? std::string(buffer, result.ptr) : std::string();
}

// Idle when the driver cannot tell.
inline USB::DfuState DfuStatus(USB::IDeviceManager& manager)
{
    USB::DfuProgress progress;
    if (manager.GetDfuProgress(progress) != USB::DeviceStatus::Success)
        return USB::DfuState::Idle;
    return progress.state;
}

// A driver firmware procedure that has started and not ended.
inline bool IsDfuInProgress(USB::IDeviceManager* manager)
{
    if (manager == nullptr)
        return false;
    switch (DfuStatus(*manager))
    {
    case USB::DfuState::Initializing:
    case USB::DfuState::Busy:
    case USB::DfuState::EnteringDfuMode:
    case USB::DfuState::InProgress:
    case USB::DfuState::EnteringAppMode:
        return true;
    default:
        return false;
    }
}

// A button that runs action, then hides its dialog; the result is the action's.
template <typename Action>
ITarvelDialog::ButtonHandler HidingButton(Action action)
{
    return [action = std::move(action)](ITarvelDialog* clicked) {
        const bool result = action(clicked);
        if (clicked != nullptr)
            clicked->Hide();
        return result;
    };
}

// A button that only hides its dialog.
inline ITarvelDialog::ButtonHandler CloseButton()
{
    return HidingButton([](ITarvelDialog*) { return true; });
}

} // namespace Tarvel::Baltaro::Internal
