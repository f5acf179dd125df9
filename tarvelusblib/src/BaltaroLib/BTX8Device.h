#pragma once

#include "BaltaroLib/GenericUsbDevice.h"
#include "BaltaroLib/UnitModels.h"
#include "BaltaroLib/ParamNames.h"

#include <array>
#include <span>

namespace Tarvel::BaltaroLib
{

// BTX8: vendor-request parameters of one state block; a name's id is its position.
// Threads: any, as BTDevice: the interface serialises the requests.
class BTX8Device : public GenericUsbDevice
{
public:
    static constexpr const UnitModel& kModel = UnitModelNamed("BTX8");
    static constexpr std::array<uint16_t, 2> kProductIds = ProductIdsOf(kModel);

    using GenericUsbDevice::GenericUsbDevice;

    static std::span<const ParamName> Names();

    using GenericUsbDevice::GetParam;
    using GenericUsbDevice::SetParam;
    // Block 0 only: any other block answers false without a log.
    bool GetParam(const std::string& name, uint16_t subIndex, void* value, uint8_t block) override;
    bool SetParam(const std::string& name, uint16_t subIndex, const void* value, uint8_t block) override;

    std::string GetFirmwareFileWildcard() const override { return std::string(kModel.firmwareWildcard); }
    std::string GetPresetFileExtension() const override { return std::string(kModel.presetExtension); }
    uint8_t EntityId() const override { return 0; }
    uint16_t DataSize(uint16_t) const override { return 2; }
    uint8_t Entity() const override { return 0; }
};

} // namespace Tarvel::BaltaroLib
