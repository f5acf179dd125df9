// Hands arbitrary blocks to the BTXR's state controller as the poll thread hands it what the
// unit answers: the first byte picks the entity and selector, the rest is the block, cut or
// long. Whatever a unit sends, the controller only reports: no crash, no read past the
// block, and every report names a parameter of the map with a number that is one.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <memory>
#include <string>
#include <vector>

#include "StateTestSupport.h"
#include "Controller/State/BaltaroXrStateController.h"

namespace
{

using Tarvel::Baltaro::BTXR::BaltaroXrStateController;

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
        StateTest::LoadRegistry(registry, "BTXR");
        controller =
            std::make_unique<BaltaroXrStateController>(&host, &registry, BaltaroXrStateController::DeviceRef());
    }
    Tarvel::Baltaro::ParameterSet registry;
    CheckingHost host;
    std::unique_ptr<BaltaroXrStateController> controller;
};

struct Watched
{
    uint8_t entity;
    uint16_t selector;
};
constexpr Watched kWatched[] = {{13, 0}, {13, 1}, {13, 2}, {17, 0}, {13, 3}, {10, 0}};

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    static Rig rig;
    if (size == 0)
        return 0;
    const Watched& watched = kWatched[data[0] % std::size(kWatched)];
    const std::vector<uint8_t> block(data + 1, data + size);
    rig.controller->OnMemoryBlockChanged({}, 0, watched.entity, watched.selector, block);
    return 0;
}
