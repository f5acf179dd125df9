#pragma once

// Firmware of the models that exchange their values through vendor requests (the BTX8 and the
// rack model): numbered state blocks of 16-bit little-endian words, each field named by a
// parameter index and addressed by a sub-index, plus meters, presets and the display.
//
// Vendor requests (device recipient), block id b:
//   0x80 + b IN   GET_STATE: the whole block (wValue 0, wIndex 0).
//   0x88 + b IN   GET_UPDATE (wIndex = the host's update counter): a header word and up to 32
//                 entries {index, sub-index, value} of changes the unit made itself.
//   0x90 + b IN   one field value (wValue = index, wIndex = sub-index, 1 or 2 bytes).
//   0x10 + b OUT  SET_STATE_VALUE, same addressing.
//   0x18 + b OUT  SET_STATE_TEXT (wValue = index of a text field, wIndex 0): the text and its
//                 zero byte, at most the field's size.
//   0xC0 IN       GET_METERS (rack model): 118 words, 0 to 32767.
//   0xC8 IN       wValue 1: screen width, height (words) and format (byte); wValue 0: page
//                 wIndex of the screen image, 1024 bytes per page.
//   0x98 + b IN   a text field (wValue = index, wIndex 0): its bytes, at most the request's length
//                 (the rack model's device name is read so).
//   0x48 OUT      PRESET_COMMAND (rack model): wValue 0 recall slot 0-8 (0: the factory
//                 settings), 1 store slot 1-8.
// Word fields: sub-index s is word shift + s. Bit fields: bit s % 16 of word shift + s / 16.
// Text fields are read and written as words too. Anything else stalls.
//
// GET_UPDATE header: bits 15-11 status, 7-3 continuation, 2-0 next block. Status 0 is a normal
// update; 18 asks the host for a GET_STATE of the block: when the counter it sends is not the
// count of normal updates since the last GET_STATE of any block, and after a preset recall.
// The blocks of the update chain answer continuation 1 and the next block, the last one 0.
// The rack model echoes the host's SET_STATE_VALUE as an entry and asks for a full read of a
// block whose text changed (SET_STATE_TEXT, or a name changed on the unit).

#include "MeterGenerator.h"
#include "Scenario.h"

#include <array>
#include <cstdint>
#include <deque>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace qcsim
{

enum class FieldKind : uint8_t
{
    Word,
    Bits,
    Text,
    Reserved
};

// Threads: not thread-safe, as the VirtualDevice that holds it: the driver serialises every access. The
// tables are constant, any thread.
struct FieldDef
{
    std::string name;
    uint16_t shift; // first word
    FieldKind kind;
};

struct BlockDef
{
    uint8_t id;
    uint16_t words;
    std::vector<FieldDef> fields; // by parameter index

    // Words from the field's first word to the next field (or the block end).
    uint16_t Span(size_t index) const;
    std::optional<size_t> FindField(std::string_view name) const;
};

struct VendorModelDef
{
    Model model;
    std::vector<BlockDef> blocks; // by block id, from 0
    uint8_t updateChain;          // blocks 0 to updateChain - 1 chain their updates
    bool meters;
    bool presets;
    int buttonBlock; // -1: no button
    uint16_t buttonIndex;
};

const VendorModelDef& GetVendorModelDef(Model model);

constexpr uint8_t kReqGetState = 0x80;
constexpr uint8_t kReqGetUpdate = 0x88;
constexpr uint8_t kReqGetValue = 0x90;
constexpr uint8_t kReqSetValue = 0x10;
constexpr uint8_t kReqSetText = 0x18;
constexpr uint8_t kReqGetText = 0x98;
constexpr uint8_t kReqGetMeters = 0xC0;
constexpr uint8_t kReqScreen = 0xC8;
constexpr uint8_t kReqPreset = 0x48;
constexpr uint32_t kUpdateReplyBytes = 194;
constexpr uint32_t kMeterWords = 118;
constexpr uint32_t kScreenPage = 1024;
constexpr uint16_t kUpdateStatusFullRead = 18;

// The screen's test pattern: RGB565 value of pixel (x, y).
uint16_t ScreenPixel(uint32_t x, uint32_t y);

class BlockFirmware
{
public:
    BlockFirmware(const DeviceConfig& config);

    const VendorModelDef& Def() const { return m_def; }

    uint32_t RequestIn(uint8_t request, uint16_t wValue, uint16_t wIndex, uint32_t length, double seconds,
                       std::vector<uint8_t>& reply);
    uint32_t RequestOut(uint8_t request, uint16_t wValue, uint16_t wIndex, const uint8_t* data, uint32_t length);

    // The unit changes a field itself: the host hears of it through GET_UPDATE.
    bool SetValue(uint8_t block, uint16_t index, uint16_t sub, uint16_t value);
    std::optional<uint16_t> GetValue(uint8_t block, uint16_t index, uint16_t sub) const;
    const std::vector<uint16_t>* Block(uint8_t block) const;
    bool PressButton();
    // Version words follow the firmware revision (bcdDevice form).
    void SetRevision(uint16_t revision);

    const ScreenConfig& Screen() const { return m_screen; }
    void SetScreen(const ScreenConfig& screen) { m_screen = screen; }
    std::vector<uint8_t> ScreenBytes() const;

private:
    struct Field
    {
        uint32_t word;
        int bit; // -1 for a whole word
    };
    struct Entry
    {
        uint16_t index, sub, value;
    };
    struct BlockState
    {
        std::vector<uint16_t> words;
        std::deque<Entry> pending;
        bool fullReadAsked = false;
    };
    std::optional<Field> Resolve(uint8_t block, uint16_t index, uint16_t sub, bool allowText = true) const;
    uint16_t Read(uint8_t block, const Field& f) const;
    void Write(uint8_t block, const Field& f, uint16_t value);
    void Queue(uint8_t block, uint16_t index, uint16_t sub, uint16_t value);
    // A changed field for the host's next GET_UPDATE (a queued entry, or a full-read request).
    void Report(uint8_t block, uint16_t index, uint16_t sub, uint16_t value);
    bool SetText(uint8_t block, size_t index, std::string_view text);
    void Defaults(const DeviceConfig& config);
    uint32_t Update(uint8_t block, uint16_t counter, uint32_t length, std::vector<uint8_t>& reply);
    uint32_t Preset(uint16_t command, uint16_t slot);

    const VendorModelDef& m_def;
    std::vector<BlockState> m_blocks;
    uint16_t m_updateCounter = 0;
    ScreenConfig m_screen;
    MeterGenerator m_meters;
    std::array<std::vector<uint16_t>, 9> m_presets; // slot 0: the factory settings
};

} // namespace qcsim
