/*
 * Fixes the addressing of one model: it overrides no request, so parameters take the base class's
 * memory path, two bytes at a time, with the base control word.
 */
#pragma once

#include "BaltaroLib/BTDevice.h"

namespace Tarvel::BaltaroLib
{

// BT2: the facade's memory requests, parameters in entity 79.
class BT2Device : public BTDevice
{
public:
    static constexpr uint16_t kProductId = 0xAF02;

    using BTDevice::BTDevice;

    std::string GetFirmwareFileWildcard() const override { return "*.bin"; }
    std::string GetPresetFileExtension() const override { return "bt2p"; }
    uint8_t EntityId() const override { return 79; }
    uint16_t DataSize(uint16_t) const override { return 2; }
    uint8_t Entity() const override { return 78; }
};

} // namespace Tarvel::BaltaroLib
