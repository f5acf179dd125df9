#pragma once

#include <cstdint>
#include <functional>
#include <memory>
#include <optional>

namespace Tarvel::Baltaro
{

class IDeviceStateController;

// What the opening of a unit (UnitOpeningFlow) needs of the controller.
class IUnitOpeningHost
{
public:
    virtual ~IUnitOpeningHost() = default;

    // Any thread.
    // The firmware word of the current device's descriptor; none when it cannot be read.
    virtual std::optional<uint16_t> ReadCurrentFirmwareWord() = 0;
    virtual void CallInGuiThread(std::function<void()> fn) = 0;

    // Message thread.
    // Shutdown has begun: no opening ends any more.
    virtual bool IsShutDown() const = 0;
    // The state controller of the open unit now (null: none).
    virtual std::shared_ptr<IDeviceStateController> GetStateController() const = 0;
    // Has the sender write the driver's mix as the window shows it.
    virtual void WriteShownMix(const std::shared_ptr<IDeviceStateController>& controller) = 0;
    // Puts the firmware version (none: unknown) in the registry.
    virtual void ShowFirmwareVersion(std::optional<uint16_t> word) = 0;
    // Answers the switches that wait for the opening.
    virtual void AnswerSwitchesAwaitingOpen() = 0;
};

} // namespace Tarvel::Baltaro
