#pragma once

// The simulated libusb's units, read from the "libusb" section of a simulator scenario
// (format in simulator/README.md).

#include "Scenario.h"

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

namespace qcsim::usb
{

enum class Mode
{
    Application,
    Dfu
};

// USB functions a unit can offer; each becomes one interface (audio: three).
enum class Function
{
    Audio,
    Midi,
    Dfu,
    Bulk,
    Loader
};

// DFU functional descriptor bmAttributes bits.
constexpr uint8_t kCanDownload = 0x01;
constexpr uint8_t kCanUpload = 0x02;
constexpr uint8_t kManifestationTolerant = 0x04;
constexpr uint8_t kWillDetach = 0x08;

// Threads: values, read on the thread that resets the bus and kept under its mutex (UsbBus).
struct UnitConfig
{
    std::string serial;
    uint16_t vendorId = 0x1D5A;
    uint16_t productId = 0xAF70;
    uint16_t dfuProductId = 0xAF71;
    uint16_t revision = 0x0120;
    std::string manufacturer = "Tarvel";
    std::string product = "Quillet 4";
    std::string dfuProduct = "Quillet 4 DFU";
    Mode mode = Mode::Application;
    std::vector<Function> functions{Function::Audio, Function::Dfu};
    std::vector<Function> dfuFunctions{Function::Dfu};
    uint16_t transferSize = 1024;
    uint16_t detachTimeoutMs = 1000;
    uint8_t dfuAttributes = kCanDownload | kCanUpload | kManifestationTolerant | kWillDetach;
    uint32_t flashSize = 1u << 20;
    uint32_t firmwareSize = 16384; // initial image 0
    uint8_t bus = 1;
    std::vector<uint8_t> ports;        // hub ports from the root, at most 7
    std::vector<uint8_t> kernelDriver; // interfaces bound to a kernel driver on arrival
    bool configured = true;
    bool plugged = true;
    bool bulkEcho = true;
    uint32_t controlLatencyMs = 0;
};

struct UsbScenario
{
    uint16_t vendorId = 0x1D5A; // of units that give none
    uint32_t leaveMs = 10;      // from a detach, end-of-DFU or manifestation to leaving the bus
    uint32_t awayMs = 50;       // off the bus before coming back in the other mode
    uint32_t noTimeoutLimitMs = 10000;
    std::vector<UnitConfig> devices;
};

// One unit in application mode with audio and DFU run-time interfaces.
UsbScenario DefaultUsbScenario();
// A whole scenario text: checked as the simulator's scenario, then its "libusb" section is
// read (none: no units). Throws ScenarioError naming the offending key.
UsbScenario ParseUsbScenario(std::string_view json);
UsbScenario LoadUsbScenarioFile(const std::string& path);
// One entry of "devices"; `ordinal` picks the default serial and port.
UnitConfig ParseUnitConfig(std::string_view json, uint16_t vendorId, size_t ordinal);

} // namespace qcsim::usb
