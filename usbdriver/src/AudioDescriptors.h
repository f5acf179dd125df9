#pragma once

#include <cstddef>
#include <cstdint>
#include <vector>

// What the driver needs from a unit's configuration descriptor: its audio-control interface
// (with the interrupt endpoint of its notices), the clock entities, the feature units, the
// stream formats of its streaming interfaces and its DFU interface.
namespace Tarvel::UsbDriver
{

// Threads: values, parsed once when a unit is opened and then only read, from any of the driver's callers.
struct ClockEntity
{
    uint8_t id = 0;
    uint8_t attributes = 0; // bits 0-1: 0 external, otherwise internal
    uint8_t nameIndex = 0;
};

struct FeatureUnit
{
    uint8_t id = 0;
    uint8_t channels = 0; // logical channels, the master channel 0 not counted
};

struct StreamFormat
{
    uint8_t interfaceNumber = 0;
    uint8_t alternate = 0;
    bool input = false; // recording (IN endpoint)
    uint8_t channels = 0;
    uint8_t subslotBytes = 0;
    uint8_t bits = 0;
    uint8_t nameIndex = 0;
};

struct AudioDescriptors
{
    bool valid = false;
    int controlInterface = -1; // audio-control interface number
    bool audioClass2 = false;
    uint8_t notifyEndpoint = 0; // interrupt IN endpoint of the control interface, 0: none
    uint16_t notifyPacketSize = 0;
    int dfuInterface = -1;        // DFU interface (run-time or DFU mode)
    bool dfuMode = false;         // the configuration is the unit's DFU mode
    uint16_t dfuTransferSize = 0; // wTransferSize of the DFU functional descriptor
    bool dfuDescriptor = false;   // a DFU functional descriptor was read
    uint8_t dfuAttributes = 0;    // its bmAttributes (bit 3: bitWillDetach)
    uint16_t dfuDetachTimeoutMs = 0;
    std::vector<ClockEntity> clocks;
    uint8_t clockSelector = 0;         // clock selector entity, 0: none
    std::vector<uint8_t> selectorPins; // clock ids by pin (1-based pin = position + 1)
    std::vector<FeatureUnit> featureUnits;
    std::vector<StreamFormat> formats;
    std::vector<uint8_t> interfaces; // every interface number, once, in descriptor order
};

// Reads the raw configuration descriptor (wTotalLength bytes). Malformed descriptors (a zero
// or overlong bLength) end the walk; what was read before stays.
AudioDescriptors ParseAudioDescriptors(const uint8_t* data, size_t size);

} // namespace Tarvel::UsbDriver
