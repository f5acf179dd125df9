#pragma once

#include <cstdint>
#include <map>
#include <string>
#include <vector>

#include <juce_events/juce_events.h>

#include "Controller/State/IDeviceStateController.h"
#include "DeviceIdentifier.h"

namespace Tarvel
{

class QuilletAgentController;

// Watches one four-input interface: reads its state word every 200 ms and, when the word
// changes (not on the first read), raises the console or starts it for this unit.
//
// Threads: created, ticked and destroyed on the message thread.
class AgentDeviceStateController : public Baltaro::IDeviceStateController, private juce::Timer
{
public:
    static constexpr int kTickPeriodMs = 200;
    static constexpr const char* kLaunchFailure = "Failed to launch QKDR from its agent : ";

    AgentDeviceStateController(Baltaro::ParameterSet* registry, DeviceRef device, QuilletAgentController* controller);
    ~AgentDeviceStateController() override;

    // The audio interface's notifications carry nothing the watcher needs.
    void OnControlValueChanged(uint8_t, uint8_t, uint16_t, uint8_t, int32_t) override {}
    void OnClockListChanged(uint8_t, uint8_t, std::vector<std::string>) override {}
    void OnCurrentClockChanged(uint8_t, uint8_t, uint8_t) override {}
    void OnSampleRateChanged(uint8_t, uint8_t, uint32_t) override {}
    void OnAsioInfoChanged(uint8_t, uint8_t, uint32_t) override {}
    void OnMemoryBlockChanged(const USB::UniqueDeviceIdentifier&, uint8_t, uint8_t, uint16_t,
                              const std::vector<uint8_t>&) override
    {
    }

    void ReadAll() override;
    bool SetStateParam(uint32_t, float, const std::string&) override { return false; }

    // One watch step; the timer calls it.
    void Tick();
    bool IsWatchInitialised() const { return initialised; }
    // Whether the agent has let the unit go to the console that owns it.
    bool HasLetTheUnitGo() const { return letGo; }

    // The text the console is started with for this unit: its serial, else its uid (the
    // console's device choice matches either).
    static std::string DeviceText(const USB::UniqueDeviceIdentifier& id);

    // The identifier of the unit's audio interface; empty when the interface is gone.
    static USB::UniqueDeviceIdentifier IdentifierOf(const BaltaroLib::BTDevice& device);

    // The error line of a failed launch, when "init" logs errors.
    static void LogLaunchFailure(const char* category, const std::string& what);

protected:
    void RegisterPollingTasks(const DevicePtr&) override {}

private:
    void timerCallback() override { Tick(); }

    QuilletAgentController* controller;
    std::map<USB::UniqueDeviceIdentifier, uint32_t> lastWords;
    bool initialised = false;
    bool letGo = false;
    // Who holds the unit when it is not this process: its word is not read meanwhile.
    enum class HeldBy
    {
        Nobody,
        KernelDriver,
        OtherProgram,
    };
    HeldBy unitHeldBy = HeldBy::Nobody;
};

} // namespace Tarvel
