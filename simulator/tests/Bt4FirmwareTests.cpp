// Firmware of the BT4: its state record by section, field and cell writes, meters, the clock
// word and the rates its stream formats carry.

#include "SimTestSupport.h"

using namespace simtest;

namespace
{

class Bt4 : public SimTest
{
protected:
    static TUsbAudioStatus MemIn(TUsbAudioHandle h, uint8_t entity, uint16_t wValue, uint32_t length,
                                 std::vector<uint8_t>& out)
    {
        out.assign(length, 0xEE);
        uint32_t n = 0;
        const auto st = TUSBAUDIO_ClassVendorRequestIn(h, 1, 1, 3, static_cast<uint16_t>(entity << 8), wValue, length,
                                                       out.data(), &n, 500);
        out.resize(n);
        return st;
    }
    static TUsbAudioStatus MemOut(TUsbAudioHandle h, uint8_t entity, uint16_t wValue, std::vector<uint8_t> data)
    {
        uint32_t n = 0;
        return TUSBAUDIO_ClassVendorRequestOut(h, 1, 1, 3, static_cast<uint16_t>(entity << 8), wValue,
                                               static_cast<uint32_t>(data.size()), data.data(), &n, 500);
    }
    static uint16_t Field(uint16_t code, uint16_t sub) { return static_cast<uint16_t>(code | (sub << 10)); }
    static uint16_t W(uint32_t word)
    {
        uint16_t v = 0;
        EXPECT_EQ(qcsim_get_state_word("B4", word, &v), QCSIM_OK);
        return v;
    }
};

TEST_F(Bt4, RecordSectionsFieldsAndCells)
{
    Load(R"({"devices": [{"model": "BT4", "serial": "B4", "state": {"3": 7, "116": "0x1234", "349": 9}}]})");
    const auto h = Open("B4");
    qcsim_device_info info{};
    ASSERT_EQ(qcsim_device_find("B4", &info), QCSIM_OK);
    EXPECT_EQ(info.state_words, 350);
    EXPECT_EQ(info.meter_count, 48);

    // Sections: 0 is bytes 6-229, 1 bytes 230-699, 2 the whole record.
    std::vector<uint8_t> r;
    const struct
    {
        uint16_t selector;
        size_t bytes;
        size_t firstWord;
    } sections[] = {{0, 224, 3}, {1, 470, 115}, {2, 700, 0}};
    for (const auto& s : sections)
    {
        ASSERT_EQ(MemIn(h, 76, s.selector, 1024, r), TSTATUS_SUCCESS);
        ASSERT_EQ(r.size(), s.bytes) << s.selector;
    }
    ASSERT_EQ(MemIn(h, 76, 0, 224, r), TSTATUS_SUCCESS);
    EXPECT_EQ(Word(r, 0), 7) << "word 3 first";
    ASSERT_EQ(MemIn(h, 76, 1, 470, r), TSTATUS_SUCCESS);
    EXPECT_EQ(Word(r, 1), 0x1234) << "word 116";
    EXPECT_EQ(Word(r, 234), 9) << "word 349 last";
    EXPECT_EQ(MemIn(h, 76, 3, 16, r), TSTATUS_REQUEST_STALLED);

    const struct
    {
        uint16_t code, sub;
        std::vector<uint8_t> payload;
        uint32_t word;
        uint16_t expected;
    } writes[] = {
        {49, 2, {1, 0}, 49, 0x0004},    // a bit
        {164, 16, {1, 0}, 165, 0x0001}, // a wide bit: bit 0 of the second word
        {311, 2, {5, 0}, 313, 5},       // an array element
        {323, 5, {1, 0}, 323, 1},       // written as a whole word
        {3, 0, {9, 0}, 3, 7},           // read-only: taken, ignored
        {50, 1, {2, 0}, 51, 0},         // what is plugged in is the unit's
        {110, 0, {0, 0}, 110, 1},       // so is the power supply
    };
    for (const auto& w : writes)
    {
        SCOPED_TRACE(w.code);
        ASSERT_EQ(MemOut(h, 79, Field(w.code, w.sub), w.payload), TSTATUS_SUCCESS);
        EXPECT_EQ(W(w.word), w.expected);
    }
    ASSERT_EQ(MemIn(h, 79, Field(164, 16), 2, r), TSTATUS_SUCCESS);
    EXPECT_EQ(Word(r, 0), 1);
    ASSERT_EQ(MemIn(h, 79, Field(323, 0), 2, r), TSTATUS_SUCCESS);
    EXPECT_EQ(Word(r, 0), 1) << "read bit by bit";
    // Outside a field, past its indices, or too long: stalled.
    EXPECT_EQ(MemOut(h, 79, Field(17, 0), {1, 0}), TSTATUS_REQUEST_STALLED);
    EXPECT_EQ(MemOut(h, 79, Field(4, 4), {1, 0}), TSTATUS_REQUEST_STALLED);
    EXPECT_EQ(MemOut(h, 79, Field(40, 0), {1, 0, 0}), TSTATUS_REQUEST_STALLED);

    // The name: only the bytes sent change.
    ASSERT_EQ(MemOut(h, 79, Field(342, 0), std::vector<uint8_t>(16, 'x')), TSTATUS_SUCCESS);
    ASSERT_EQ(MemOut(h, 79, Field(342, 0), {'A', 'B', 'C'}), TSTATUS_SUCCESS);
    ASSERT_EQ(MemIn(h, 79, Field(342, 0), 16, r), TSTATUS_SUCCESS);
    EXPECT_EQ(std::string(r.begin(), r.end()), "ABCxxxxxxxxxxxxx");

    // A mixer cell: two level words on entity 81.
    ASSERT_EQ(MemOut(h, 81, Field(172, 24), {0xFE, 0xFC, 0x00, 0x80}), TSTATUS_SUCCESS);
    EXPECT_EQ(W(196), 0xFCFE);
    EXPECT_EQ(W(197), 0x8000);
    EXPECT_EQ(MemOut(h, 81, Field(16, 8), {0, 0, 0, 0}), TSTATUS_REQUEST_STALLED) << "channels 0-3 only";
    EXPECT_EQ(MemOut(h, 81, Field(17, 0), {0, 0, 0, 0}), TSTATUS_REQUEST_STALLED);

    // Meters: 48 signed words; a pinned one keeps its value.
    ASSERT_EQ(qcsim_set_meter("B4", 47, 0x7FFFFF00), QCSIM_OK);
    ASSERT_EQ(MemIn(h, 75, 0, 192, r), TSTATUS_SUCCESS);
    ASSERT_EQ(r.size(), 192u);
    EXPECT_EQ(Meter(r, 47), 0x7FFFFF00);

    // Scenario keys are checked: the record's words only, and the memory is on entity 78.
    EXPECT_NE(qcsim_reset(R"({"devices": [{"model": "BT4", "state": {"350": 1}}]})"), QCSIM_OK);
    EXPECT_NE(qcsim_reset(R"({"devices": [{"model": "BT4", "state": {"LEVEL": 1}}]})"), QCSIM_OK);
    EXPECT_NE(qcsim_reset(R"({"devices": [{"model": "BT4", "memory": [{"entity": 79, "control": 0, "value": 1}]}]})"),
              QCSIM_OK);
    EXPECT_EQ(qcsim_reset(R"({"devices": [{"model": "BT4", "memory": [{"entity": 78, "control": 0, "value": 1}]}]})"),
              QCSIM_OK)
        << qcsim_last_error();
}

TEST_F(Bt4, ClockWordAndRates)
{
    Load(R"({"devices": [{"model": "BT4", "serial": "B4", "clocks": [
        {"id": 40, "name": "Internal"}, {"id": 41, "name": "ADAT", "internal": false, "rate": 48000},
        {"id": 42, "name": "Word Clock", "internal": false, "rate": 96000, "valid": false}]}]})");
    const auto h = Open("B4");
    EXPECT_EQ(W(103), 1) << "the clock the unit starts on, plus 1";
    ASSERT_EQ(TUSBAUDIO_SetCurrentClockSource(h, 41), TSTATUS_SUCCESS);
    EXPECT_EQ(W(103), 2) << "follows the driver's choice";
    // The host names the clock through the word; an invalid one leaves the unit where it is.
    ASSERT_EQ(MemOut(h, 79, Field(103, 0), {1, 0}), TSTATUS_SUCCESS);
    TUsbAudioClockSource clock{};
    ASSERT_EQ(TUSBAUDIO_GetCurrentClockSource(h, &clock), TSTATUS_SUCCESS);
    EXPECT_EQ(clock.clockSourceId, 40u);
    ASSERT_EQ(MemOut(h, 79, Field(103, 0), {3, 0}), TSTATUS_SUCCESS);
    ASSERT_EQ(TUSBAUDIO_GetCurrentClockSource(h, &clock), TSTATUS_SUCCESS);
    EXPECT_EQ(clock.clockSourceId, 40u);
    EXPECT_EQ(W(103), 3);

    // A rate the current stream format cannot carry is refused: the format goes first.
    TUsbAudioStreamFormat format{};
    ASSERT_EQ(TUSBAUDIO_GetCurrentStreamFormat(h, 0, &format), TSTATUS_SUCCESS);
    EXPECT_EQ(format.formatId, 1u);
    EXPECT_NE(TUSBAUDIO_SetSampleRate(h, 96000), TSTATUS_SUCCESS);
    ASSERT_EQ(TUSBAUDIO_SetCurrentStreamFormat(h, 0, 2 | (1u << 16)), TSTATUS_SUCCESS);
    EXPECT_EQ(TUSBAUDIO_SetSampleRate(h, 96000), TSTATUS_SUCCESS);
    EXPECT_EQ(TUSBAUDIO_SetSampleRate(h, 48000), TSTATUS_SUCCESS) << "a lower family fits a larger format";
}

} // namespace
