#pragma once

// What a simulated driver starts with: the virtual interfaces and their initial settings,
// read from a JSON scenario (format in simulator/README.md).

#include <array>
#include <cstdint>
#include <map>
#include <optional>
#include <stdexcept>
#include <string>
#include <string_view>
#include <vector>

namespace qcsim
{

enum class Model
{
    QL4,
    QL1,
    QL2,
    BT2,
    BT4,
    BTXR,
    BTX8,
    BTSS
};

// How a model's firmware exchanges its values: the small interfaces' state record on entity 0,
// the larger models' memory requests (code 3) on their entities, or vendor requests on state
// blocks (the BTX8 and the rack model, whose vendor requests go to a companion interface).
enum class Family
{
    Quillet,
    Memory,
    Vendor
};

// Threads: values, loaded on the thread that starts or resets the driver and then kept by it; the model table
// is constant, any thread.
struct ModelInfo
{
    Model model;
    const char* name;
    Family family;
    uint16_t productId;  // the normal product id
    const char* product; // default USB product string
};

const ModelInfo& GetModelInfo(Model model);
const char* ModelName(Model model);
std::optional<Model> ModelFromName(std::string_view name);
std::optional<Model> ModelFromProductId(uint16_t productId);

// The rack model's companion interface, which carries its vendor requests.
constexpr uint16_t kRackCompanionProductId = 0xAF21;

class ScenarioError : public std::runtime_error
{
public:
    using std::runtime_error::runtime_error;
};

struct ClockConfig
{
    uint32_t id = 0;
    uint32_t entity = 0;
    uint32_t position = 0; // 1-based selector position; 0 = order of the list
    std::string name;
    bool valid = true;
    bool internal = true; // runs at the device's sample rate; otherwise at `rate`
    uint32_t rate = 0;
};

struct FormatConfig
{
    uint16_t id = 0;
    uint32_t channels = 2;
    uint32_t bits = 24;
    uint32_t subslot = 3;
    std::string name;
};

struct AsioConfig
{
    std::vector<uint32_t> bufferSizes;
    uint32_t bufferSize = 0;
    bool safeMode = false;
    uint32_t instanceId = 1;
};

struct FeatureUnitConfig
{
    uint8_t entity = 0;
    uint8_t channels = 2; // logical channels; channel 0 (master) comes in addition
    int16_t volume = 0;   // 1/256 dB
    bool mute = false;
    int16_t volumeMin = -32512; // -127 dB
    int16_t volumeMax = 0;
    int16_t volumeStep = 256;
};

struct DspConfig
{
    bool present = false;
    std::array<uint32_t, 3> sources{};      // channel counts of source kinds 0, 1, 2
    std::array<uint32_t, 3> destinations{}; // of destination kinds 0, 1, 2
};

// A value of the larger models' memory: the bytes at (entity, control word).
struct MemoryValue
{
    uint8_t entity = 0;
    uint16_t control = 0;
    std::vector<uint8_t> bytes;
};

// A word of a vendor model's state block.
struct BlockWord
{
    uint8_t block = 0;
    uint16_t word = 0;
    uint16_t value = 0;
};

// The unit's display as the screenshot requests read it (format 0 = RGB565). At most
// 4096 x 4096 pixels, so its pages fit the 16-bit page number.
constexpr uint16_t kMaxScreenSide = 4096;
struct ScreenConfig
{
    bool present = false;
    uint16_t width = 0;
    uint16_t height = 0;
    uint8_t format = 0;
};

// The rack model's companion interface (same serial, product id 0xAF21).
struct CompanionConfig
{
    bool plugged = true;
    std::string product;
};

struct DeviceConfig
{
    Model model = Model::QL4;
    std::string serial;
    uint16_t productId = 0; // the id presented at plug time
    bool awaitingInit = false;
    std::string product;
    std::string manufacturer;
    uint16_t revision = 0;
    uint32_t flags = 0;
    bool plugged = true;
    // Held by the program that opened it, as the USB driver for real units holds a unit whose
    // control interface it claimed: the driver then answers who holds it (this program).
    bool exclusive = false;
    // Bound by the kernel's audio driver, as a unit on a desktop is under the USB driver for
    // real units: the hold query answers "the kernel's audio driver" and class requests are
    // refused until a handle takes control (tusbaudio_usb_take_control); giving audio back,
    // closing that handle or a replug returns it to the kernel's driver.
    bool kernelDriver = false;
    std::map<uint32_t, uint16_t> stateWords; // word index -> value, over the model's defaults
    uint32_t sampleRate = 48000;
    std::vector<uint32_t> rates;
    std::vector<ClockConfig> clocks;
    uint32_t currentClock = 0;                        // clock id
    std::array<std::vector<FormatConfig>, 2> formats; // [0] output, [1] input
    std::array<uint16_t, 2> currentFormat{};
    uint32_t formatSelectionMode = 0;
    AsioConfig asio;
    std::vector<FeatureUnitConfig> featureUnits;
    DspConfig dsp;
    uint32_t meterSeed = 0;
    uint32_t firmwareSize = 65536;
    std::vector<MemoryValue> memory;   // Memory family
    std::vector<BlockWord> blockWords; // Vendor family, over the model's defaults
    ScreenConfig screen;               // Vendor family
    CompanionConfig companion;         // rack model
};

struct DfuTiming
{
    uint32_t initMs = 100;     // state 1; the unit then leaves the bus
    uint32_t enterMs = 200;    // state 2
    uint32_t bytesPerMs = 256; // state 3
    uint32_t leaveMs = 200;    // state 4; the unit then comes back
};

// Time every driver call takes, so that benchmarks see a realistic driver path. A call
// waits callUs; one that reaches the unit waits transferUs more, plus perKibUs for each
// KiB it moves.
struct LatencyConfig
{
    uint32_t callUs = 0;
    uint32_t transferUs = 0;
    uint32_t perKibUs = 0;
};

// What a high-speed unit behind a kernel driver roughly costs: a call into the driver, a
// control transfer's setup and status stages with the driver's scheduling, and the data
// stage in 64-byte packets.
constexpr LatencyConfig kRealisticLatency{10, 500, 250};

struct Scenario
{
    uint16_t vendorId = 0x1D5A;
    uint32_t seed = 1;
    uint32_t reenumerateDelayMs = 800;
    DfuTiming dfu;
    LatencyConfig latency;
    std::vector<DeviceConfig> devices;
};

// One QL4 with its default settings.
Scenario DefaultScenario();
// Throws ScenarioError with a message naming the offending key.
Scenario ParseScenario(std::string_view json);
Scenario LoadScenarioFile(const std::string& path);
// One entry of "devices"; `ordinal` picks the default serial and meter seed.
DeviceConfig ParseDeviceConfig(std::string_view json, const Scenario& scenario, size_t ordinal);
// A device of the model with every setting at its default.
DeviceConfig DefaultDeviceConfig(Model model, const Scenario& scenario, size_t ordinal);

} // namespace qcsim
