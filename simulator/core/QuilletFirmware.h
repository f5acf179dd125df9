#pragma once

// Firmware of the small interfaces (QL4, QL1, QL2): the state record of 16-bit words, the
// meters, and the class requests on entity 0 that read and write them.
//
// Requests (interface recipient, entity 0):
//   0xB2 IN  the whole state record, 2 bytes per word, little-endian.
//   0xC2 IN  the meter block, one signed 32-bit value per meter (stalls in boot mode).
//   0xA2 IN  one field, wValue = parameter << 8 | sub-index.
//   0x22 OUT one field, same addressing.
//   0x03 IN/OUT at wValue 0x0200: the unit's 16-byte text.
// A parameter is addressed by the first word of its field. Word parameters: sub-index s is
// word p + s. Bit-set parameters: sub-index s is bit s % 16 of word p + s / 16; a write sets
// the bit when the value is non-zero, a read answers 0 or 1. A field is one or two bytes
// (one byte writes the low byte, zero-extended). Parameter 13 is the initialisation command
// (write-only, one byte): the model's command value makes a unit that presents its
// initialisation product id restart under its normal one. Anything else stalls.

#include "MeterGenerator.h"
#include "Scenario.h"

#include <array>
#include <cstdint>
#include <map>
#include <optional>
#include <string_view>
#include <vector>

namespace qcsim
{

// Threads: not thread-safe, as the VirtualDevice that holds it: the driver serialises every access. The model
// tables are constant, any thread.
struct ParamDef
{
    const char* name;
    uint8_t id;    // first word
    uint8_t words; // words the field spans
    bool bitset;
};

struct ModelDef
{
    Model model;
    const char* name;
    uint16_t normalProductId;
    uint16_t stateWords;
    uint16_t meterCount;
    std::vector<ParamDef> params;
    uint8_t initCommandValue;
    int buttonWord; // -1 when the model has no button word
    const char* defaultProduct;

    const ParamDef* FindParam(uint8_t id) const;
    const ParamDef* FindParam(std::string_view paramName) const;
    uint16_t InitProductId() const { return static_cast<uint16_t>(normalProductId + 2); }
};

// QL4, QL1 and QL2 only.
const ModelDef& GetModelDef(Model model);
bool IsQuillet(Model model);

constexpr uint8_t kReqStateRead = 0xB2;
constexpr uint8_t kReqMeterRead = 0xC2;
constexpr uint8_t kReqFieldRead = 0xA2;
constexpr uint8_t kReqFieldWrite = 0x22;
constexpr uint8_t kReqMem = 0x03;
constexpr uint8_t kInitCommandParam = 13;
constexpr uint16_t kTextControlWord = 0x0200;
// In the USB product string of a unit that runs its boot firmware.
constexpr std::string_view kBootModeMark = "Boot 0 Mode";

class QuilletFirmware
{
public:
    // bootMode: the unit runs its boot firmware, which keeps the state record but serves no
    // meters.
    QuilletFirmware(Model model, const std::map<uint32_t, uint16_t>& stateOverrides, uint32_t meterSeed,
                    bool bootMode = false);

    const ModelDef& Def() const { return m_def; }
    bool BootMode() const { return m_bootMode; }

    // The status the driver reports (0 or TSTATUS_REQUEST_STALLED). `seconds` is the
    // firmware's clock, which drives the meters.
    uint32_t RequestIn(uint8_t request, uint16_t wValue, uint32_t length, double seconds, std::vector<uint8_t>& reply);
    uint32_t RequestOut(uint8_t request, uint16_t wValue, const uint8_t* data, uint32_t length);

    // True once after the initialisation command value was written.
    bool TakeInitCommand();

    const std::vector<uint16_t>& State() const { return m_state; }
    bool SetWord(uint32_t word, uint16_t value);
    void PressButton();

    std::vector<int32_t> Meters(double seconds) const;
    void PinMeter(uint32_t index, int32_t raw) { m_pinned[index] = raw; }
    void ReleaseMeter(int32_t index);

private:
    struct Field
    {
        uint32_t word;
        int bit; // -1 for a whole word
    };
    std::optional<Field> Resolve(uint16_t wValue) const;
    std::vector<int32_t> Ql4Meters(double seconds) const;
    std::vector<int32_t> LoopbackMeters(double seconds) const;

    const ModelDef& m_def;
    const bool m_bootMode;
    std::vector<uint16_t> m_state;
    std::array<uint8_t, 16> m_text{};
    MeterGenerator m_generator;
    std::map<uint32_t, int32_t> m_pinned;
    uint8_t m_lastInitValue = 0;
    bool m_initCommand = false;
};

} // namespace qcsim
