#pragma once

#include "BaltaroLib/BTDevice.h"

namespace Tarvel::BaltaroLib
{

// BTXR: the facade's memory requests, parameters in entity 10.
class BTXRDevice : public BTDevice
{
public:
    static constexpr uint16_t kProductId = 0xAF0E;

    using BTDevice::BTDevice;

    std::string GetFirmwareFileWildcard() const override { return "*.btkelp"; }
    std::string GetPresetFileExtension() const override { return "btxrp"; }
    uint8_t EntityId() const override { return 10; }
    uint16_t DataSize(uint16_t) const override { return 2; }
    uint8_t Entity() const override { return 78; }
};

} // namespace Tarvel::BaltaroLib
