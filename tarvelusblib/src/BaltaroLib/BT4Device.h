#pragma once

#include "BaltaroLib/BTDevice.h"
#include "BaltaroLib/UnitModels.h"

namespace Tarvel::BaltaroLib
{

// BT4: the facade's memory requests, parameters in entity 79; the firmware takes the
// sub-index above a 10-bit parameter id.
// Threads: any, as BTDevice: the interface serialises the requests.
class BT4Device : public BTDevice
{
public:
    static constexpr const UnitModel& kModel = UnitModelNamed("BT4");
    static constexpr uint16_t kProductId = kModel.productId;

    using BTDevice::BTDevice;

    std::string GetFirmwareFileWildcard() const override { return std::string(kModel.firmwareWildcard); }
    std::string GetPresetFileExtension() const override { return std::string(kModel.presetExtension); }
    uint8_t EntityId() const override { return 79; }
    uint16_t DataSize(uint16_t) const override { return 2; }
    uint8_t Entity() const override { return 78; }
    uint16_t ControlWord(uint16_t id, uint16_t subIndex) const override
    {
        return static_cast<uint16_t>(id | (subIndex << 10));
    }
};

} // namespace Tarvel::BaltaroLib
