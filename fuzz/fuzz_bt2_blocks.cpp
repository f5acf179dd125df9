// Hands arbitrary blocks to the BT2's state controller as the poll thread hands it what the
// unit answers: the first byte picks the watched block, the rest is its data, cut or long.
// Whatever a unit sends, the controller only reports: no crash, no read past the block, and
// every report names a parameter of the map.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <memory>
#include <string>
#include <vector>

#include "StateTestSupport.h"
#include "Controller/State/Baltaro2StateController.h"

namespace
{

using Tarvel::Baltaro::BT2::Baltaro2StateController;

// The host checks every report against the registry.
class CheckingHost : public StateTest::RecordingHost
{
public:
    explicit CheckingHost(const Tarvel::Baltaro::ParameterSet& map)
        : registry(map)
    {
        SetRecording(false);
    }
    void UpdateParamFromDevice(uint32_t id, float value, const std::string& text, bool fromDevice) override
    {
        if (registry.deviceParams.count(id) == 0 || !fromDevice || value != value)
            std::abort();
        RecordingHost::UpdateParamFromDevice(id, value, text, fromDevice);
    }
    const Tarvel::Baltaro::ParameterSet& registry;
};

struct Rig
{
    Rig()
        : host(registry)
    {
        StateTest::LoadRegistry(registry, "BT2");
        controller = std::make_unique<Baltaro2StateController>(&registry, &host, Baltaro2StateController::DeviceRef());
    }
    Tarvel::Baltaro::ParameterSet registry;
    CheckingHost host;
    std::unique_ptr<Baltaro2StateController> controller;
};

struct Watched
{
    uint8_t entity;
    uint16_t control;
};
constexpr Watched kWatched[] = {{71, 0x0000}, {77, 0x0000}, {70, 0x0905}, {70, 0x0605},
                                {78, 0x0100}, {72, 0x0100}, {78, 0x0000}, {76, 0x0000}};

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    static Rig rig;
    if (size == 0)
        return 0;
    const Watched& watched = kWatched[data[0] % std::size(kWatched)];
    const std::vector<uint8_t> block(data + 1, data + size);
    rig.controller->OnMemoryBlockChanged({}, 0, watched.entity, watched.control, block);
    return 0;
}
