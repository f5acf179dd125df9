#pragma once

#include "BaltaroLib/BTDevice.h"
#include "BaltaroLib/UnitModels.h"

namespace Tarvel::BaltaroLib
{

// BTXR: the facade's memory requests, parameters in entity 10.
// Threads: any, as BTDevice: the interface serialises the requests.
class BTXRDevice : public BTDevice
{
public:
    static constexpr const UnitModel& kModel = UnitModelNamed("BTXR");
    static constexpr uint16_t kProductId = kModel.productId;

    using BTDevice::BTDevice;

    std::string GetFirmwareFileWildcard() const override { return std::string(kModel.firmwareWildcard); }
    std::string GetPresetFileExtension() const override { return std::string(kModel.presetExtension); }
    uint8_t EntityId() const override { return 10; }
    uint16_t DataSize(uint16_t) const override { return 2; }
    uint8_t Entity() const override { return 78; }
};

} // namespace Tarvel::BaltaroLib
