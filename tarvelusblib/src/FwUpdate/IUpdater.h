#pragma once

#include "FwUpdate/FirmwarePackage.h"
#include "FwUpdate/Progression.h"
#include "FwUpdate/UpdateResult.h"

#include "DeviceIdentifier.h"

#include <chrono>
#include <cstdint>
#include <functional>
#include <memory>
#include <string>

namespace Tarvel::USB
{
class IDeviceManager;
}

namespace Tarvel::FwUpdate
{

// How the updaters wait. Tests hand in a scaled or counting version; the waits they ask for
// are the real durations.
using SleepFunction = std::function<void(std::chrono::milliseconds)>;
SleepFunction RealSleep();

// What Setup and TearDown work on.
struct UpdaterContext
{
    USB::IDeviceManager* manager = nullptr;
    USB::UniqueDeviceIdentifier device;
    std::string version;
    bool failed = false;
};

// One image to transfer.
struct UpdateParameters
{
    virtual ~UpdateParameters() = default;

    USB::IDeviceManager* manager = nullptr; // not owned
    USB::UniqueDeviceIdentifier device;
    std::string file;
    uint64_t index = 0; // image number (packages) or position (image files)
    uint64_t count = 0;
    bool last = false;
    ImageAttributes attributes;
};

struct DfuUpdateParameters : UpdateParameters
{
    bool download = true;      // false reads the device's image into file
    bool enterDfuMode = false; // select the device for DFU first
    int64_t startDelay = 0;    // seconds
};

// Writes (or reads) one firmware image with one update method. Used by one updating thread.
class IUpdater
{
public:
    IUpdater(uint16_t productId, Progression* progression)
        : m_productId(productId)
        , m_progression(progression)
    {
    }
    virtual ~IUpdater() = default;
    IUpdater(const IUpdater&) = delete;
    IUpdater& operator=(const IUpdater&) = delete;

    virtual UpdateResult Setup(UpdaterContext& context);
    // May replace the context's device with the identity under which the device came back.
    virtual UpdateResult TearDown(UpdaterContext& context, bool final);
    virtual UpdateResult Update(const UpdateParameters& parameters) = 0;
    virtual uint8_t State() { return 0; }
    virtual std::string ProgressText() const { return m_progressText; }

    uint16_t GetProductId() const { return m_productId; }

protected:
    uint16_t m_productId;
    std::string m_progressText;
    Progression* m_progression;
};

// The updater of a method; only Dfu has one. Throws std::runtime_error
// ("Unknown Updater type to construct.") for the others.
std::unique_ptr<IUpdater> CreateUpdater(UpdateMethod method, uint16_t productId, Progression* progression,
                                        SleepFunction sleep = {});

} // namespace Tarvel::FwUpdate
