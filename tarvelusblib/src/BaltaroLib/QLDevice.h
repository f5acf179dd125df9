#pragma once

#include "BaltaroLib/BTDevice.h"
#include "BaltaroLib/ParamNames.h"
#include "WriteOutcome.h"

#include <cstdint>
#include <string>

namespace Tarvel::BaltaroLib
{

// The small interfaces (QL1, QL2, QL4). Their firmware keeps its state as 16-bit words
// in entity 0: parameter id = first word, sub-index = channel, read with class request
// 0xA2 and written with 0x22. `Model` describes one model:
//   static constexpr uint16_t kStateWordCount, kMeterCount;
//   static constexpr const UnitModel& kModel (its row of kUnitModels: extensions, ids);
//   static std::span<const ParamName> Names();
// Threads: any, as BTDevice: the interface serialises the requests.
template <typename Model>
class QLDevice : public BTDevice
{
public:
    static constexpr uint8_t kReadRequest = 0xA2;
    static constexpr uint8_t kWriteRequest = 0x22;
    static constexpr uint8_t kStateRequest = 0xB2; // whole state block, read by the state controller
    static constexpr uint8_t kMeterRequest = 0xC2; // meters, read by the state controller
    static constexpr uint16_t kTextControlWord = 0x0200;

    explicit QLDevice(const InterfacePtr& audioInterface)
        : BTDevice(audioInterface)
    {
    }

    using BTDevice::GetParam;
    using BTDevice::SetParam;

    bool GetParam(const std::string& name, uint16_t subIndex, void* value, uint8_t block) override
    {
        const auto id = FindParamId(Model::Names(), name);
        if (!id)
        {
            LogParamNameMiss("GetParam", name);
            return false;
        }
        return GetParam(*id, subIndex, value, block);
    }

    bool SetParam(const std::string& name, uint16_t subIndex, const void* value, uint8_t block) override
    {
        const auto id = FindParamId(Model::Names(), name);
        if (!id)
        {
            LogParamNameMiss("SetParam", name);
            return false;
        }
        return SetParam(*id, subIndex, value, block);
    }

    bool ReadMemory(uint8_t entity, uint16_t control, uint16_t length, void* data, uint32_t* transferred,
                    uint32_t timeoutMs) override
    {
        if (!LockInterface())
            return false;
        return GetControl(entity, control, length, data, transferred, timeoutMs, kReadRequest);
    }

    // Straight to the interface, without the closure call's log lines.
    bool WriteMemory(uint8_t entity, uint16_t control, uint16_t length, const void* data, uint32_t* transferred,
                     uint32_t timeoutMs) override
    {
        const InterfacePtr locked = LockInterface();
        if (!locked)
        {
            USB::WriteOutcome::Note(false);
            return false;
        }
        uint32_t scratch = 0;
        uint32_t& count = transferred != nullptr ? *transferred : scratch;
        // OUT requests only read the buffer.
        auto* bytes = static_cast<uint8_t*>(const_cast<void*>(data));
        return locked->ClassRequestOut(0, entity, control, length, bytes, count, timeoutMs, kWriteRequest) ==
               USB::DeviceStatus::Success;
    }

    // Exactly 16 bytes, written with the memory request (not 0x22) at control word 0x0200.
    bool WriteText16(const std::string& text) override
    {
        if (text.size() != 16)
            return false;
        return BTDevice::WriteMemory(EntityId(), ControlWord(2, 0), 16, text.data(), nullptr, kParamTimeoutMs);
    }

    std::string GetFirmwareFileWildcard() const override { return std::string(Model::kModel.firmwareWildcard); }
    std::string GetPresetFileExtension() const override { return std::string(Model::kModel.presetExtension); }
    uint8_t EntityId() const override { return 0; }
    // Parameter 13 is the one byte-sized word of every small model.
    uint16_t DataSize(uint16_t id) const override { return id == 13 ? 1 : 2; }
    uint8_t Entity() const override { return 0; }

    // Sizes of the state block (16-bit words) and of the meter block (32-bit values).
    virtual uint16_t StateWordCount() const { return Model::kStateWordCount; }
    virtual uint16_t MeterCount() const { return Model::kMeterCount; }
};

} // namespace Tarvel::BaltaroLib
