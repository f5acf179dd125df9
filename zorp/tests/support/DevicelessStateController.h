#pragma once

// A state controller for tests without a device: it ignores every report of the interface,
// reads nothing and registers no tasks. Tests override the writes they look at; a subclass
// whose tasks could still run stops the scheduler in its own destructor.

#include <cstdint>
#include <string>
#include <vector>

#include "Controller/State/IDeviceStateController.h"

namespace StateTest
{

class DevicelessStateController : public Tarvel::Baltaro::IDeviceStateController
{
public:
    DevicelessStateController(Tarvel::Baltaro::ParameterSet* registry, Tarvel::Baltaro::IStateControllerHost* host)
        : IDeviceStateController(registry, host, DeviceRef())
    {
    }

    void OnControlValueChanged(uint8_t, uint8_t, uint16_t, uint8_t, int32_t) override {}
    void OnClockListChanged(uint8_t, uint8_t, std::vector<std::string>) override {}
    void OnCurrentClockChanged(uint8_t, uint8_t, uint8_t) override {}
    void OnSampleRateChanged(uint8_t, uint8_t, uint32_t) override {}
    void OnMemoryBlockChanged(const Tarvel::USB::UniqueDeviceIdentifier&, uint8_t, uint8_t, uint16_t,
                              const std::vector<uint8_t>&) override
    {
    }
    void ReadAll() override {}

protected:
    void RegisterPollingTasks(const DevicePtr&) override {}
};

} // namespace StateTest
