#pragma once

// Firmware of the BT2 beyond the generic memory of its parameter entity (79): the packed
// 178-byte state record on entity 71, 22 meter words on 77, the name and serial blocks and
// the settings on 70, the front-panel test and buttons on 72, the mixer on 76, the ADAT mode
// on 80, and on 78 the clock status (from the unit's clock) and the open-request counter
// (counted up by the unit's button). Every setting the host writes lands in its field of the
// state record, so the record the host reads back shows it.
//
// Requests are audio-class memory requests (code 3): an IN request returns the first wLength
// bytes of the block; an OUT request must give the setting's exact size (texts: 1 byte up to
// the block's size, the rest of the block is cleared). Other request codes, control words the
// unit does not have and writes to read-only blocks stall.

#include "MeterGenerator.h"
#include "Scenario.h"

#include <array>
#include <cstdint>
#include <map>
#include <optional>
#include <string>
#include <vector>

namespace qcsim
{

// Threads: not thread-safe, as the VirtualDevice that holds it: the driver serialises every access.
class Bt2Firmware
{
public:
    static constexpr uint32_t kRecordSize = 178;
    static constexpr uint32_t kMeterWords = 22;
    static constexpr uint32_t kNameSize = 14;
    static constexpr uint32_t kSerialSize = 16;
    static constexpr uint8_t kSettingsEntity = 70;
    static constexpr uint8_t kStateEntity = 71;
    static constexpr uint8_t kPanelEntity = 72;
    static constexpr uint8_t kMixerEntity = 76;
    static constexpr uint8_t kMeterEntity = 77;
    static constexpr uint8_t kStatusEntity = 78;
    static constexpr uint8_t kAdatEntity = 80;

    // The unit's clock as the clock status reports it.
    struct Clock
    {
        uint32_t rate = 0;
        bool valid = true;
    };

    // A field of the state record, for listings.
    struct Field
    {
        const char* name;
        uint8_t offset;
        uint8_t size; // bytes of one element
        bool isSigned;
        uint8_t count;
        uint8_t stride;
    };
    static const std::vector<Field>& Fields();

    explicit Bt2Firmware(const DeviceConfig& config);

    // Entities of this model beyond the generic ones; on 78 only the clock status and the
    // open request are the model's.
    static bool HoldsEntity(uint8_t entity);
    static bool Holds(uint8_t entity, uint16_t control);

    uint32_t RequestIn(uint8_t request, uint8_t entity, uint16_t control, uint32_t length, const Clock& clock,
                       double seconds, std::vector<uint8_t>& reply) const;
    uint32_t RequestOut(uint8_t request, uint8_t entity, uint16_t control, const uint8_t* data, uint32_t length);

    // The unit's own view (scenario, control API): any block it holds, any size up to the
    // block's. A meter block set here is held instead of the moving meters; the clock status
    // cannot be set.
    bool Set(uint8_t entity, uint16_t control, const uint8_t* data, uint32_t size);
    std::optional<std::vector<uint8_t>> Get(uint8_t entity, uint16_t control, const Clock& clock, double seconds) const;

    // The unit's button asks the host to open the console.
    void PressButton() { ++m_openRequests; }

    const std::array<uint8_t, kRecordSize>& Record() const { return m_record; }

private:
    // Where a setting written at a control word lands: bytes of the data copied into the
    // record. The talkback routing is one byte of bits spread over three fields.
    struct Segment
    {
        uint8_t recordOffset;
        uint8_t dataOffset;
        uint8_t length;
    };
    struct Setting
    {
        uint8_t size; // bytes the host writes
        std::vector<Segment> segments;
        bool spreadBits = false;
    };
    const Setting* FindSetting(uint8_t entity, uint16_t control) const;
    std::optional<std::vector<uint8_t>> Block(uint8_t entity, uint16_t control, const Clock& clock,
                                              double seconds) const;
    bool Write(uint8_t entity, uint16_t control, const uint8_t* data, uint32_t size, bool exactSize);

    std::array<uint8_t, kRecordSize> m_record{};
    std::map<std::pair<uint8_t, uint16_t>, Setting> m_settings;
    std::vector<uint8_t> m_name;
    std::vector<uint8_t> m_serial;
    uint8_t m_test = 0;
    uint8_t m_adatMode = 0;
    std::array<uint8_t, 4> m_buttons{};
    uint8_t m_openRequests = 0;
    std::optional<std::vector<uint8_t>> m_pinnedMeters;
    MeterGenerator m_meters;
};

} // namespace qcsim
