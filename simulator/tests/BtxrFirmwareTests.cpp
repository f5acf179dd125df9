// Firmware of the BTXR: its state record by section, field reads and writes under the unit's
// rules (connector guards, section marks, the phones rule, the unit's own words), meters, and
// the restart after a device-mode write.

#include "SimTestSupport.h"

using namespace simtest;

namespace
{

class Btxr : public SimTest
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
    static TUsbAudioStatus MemOut(TUsbAudioHandle h, uint16_t code, uint16_t index, std::vector<uint8_t> data)
    {
        uint32_t n = 0;
        return TUSBAUDIO_ClassVendorRequestOut(h, 1, 1, 3, 10 << 8, static_cast<uint16_t>((code << 8) | index),
                                               static_cast<uint32_t>(data.size()), data.data(), &n, 500);
    }
    static uint16_t W(uint32_t word)
    {
        uint16_t v = 0;
        EXPECT_EQ(qcsim_get_state_word("XR", word, &v), QCSIM_OK);
        return v;
    }
};

TEST_F(Btxr, RecordSectionsAndFieldReads)
{
    Load(R"({"devices": [{"model": "BTXR", "serial": "XR", "state": {"3": 7, "31": 5, "132": 9, "104": "0x6952"}}]})");
    const auto h = Open("XR");
    qcsim_device_info info{};
    ASSERT_EQ(qcsim_device_find("XR", &info), QCSIM_OK);
    EXPECT_EQ(info.state_words, 133);
    EXPECT_EQ(info.meter_count, 38);
    EXPECT_EQ(info.product_id, 0xAF0E);

    std::vector<uint8_t> r;
    const struct
    {
        uint16_t selector;
        size_t bytes;
        size_t word;
        uint16_t value;
    } sections[] = {{0, 56, 0, 7}, {1, 204, 0, 5}, {1, 204, 101, 9}, {2, 266, 3, 7}};
    for (const auto& s : sections)
    {
        ASSERT_EQ(MemIn(h, 13, s.selector, 1024, r), TSTATUS_SUCCESS);
        ASSERT_EQ(r.size(), s.bytes) << s.selector;
        EXPECT_EQ(Word(r, s.word), s.value) << s.selector;
    }
    EXPECT_EQ(MemIn(h, 13, 3, 16, r), TSTATUS_REQUEST_STALLED);
    EXPECT_EQ(W(122), 1) << "output pairs start on the main mix";

    // Fields by (code << 8) | index: the name's 16 bytes, an element, a bit; a word inside a
    // field or an index past it stalls.
    ASSERT_EQ(MemIn(h, 10, 0x6800, 16, r), TSTATUS_SUCCESS);
    EXPECT_EQ(r.size(), 16u);
    EXPECT_EQ(r[0], 'R');
    EXPECT_EQ(r[1], 'i');
    ASSERT_EQ(qcsim_set_state_word("XR", 12, 0x0004), QCSIM_OK);
    ASSERT_EQ(MemIn(h, 10, (12 << 8) | 2, 2, r), TSTATUS_SUCCESS);
    EXPECT_EQ(Word(r, 0), 1);
    EXPECT_EQ(MemIn(h, 10, 5 << 8, 2, r), TSTATUS_REQUEST_STALLED);
    EXPECT_EQ(MemIn(h, 10, (13 << 8) | 2, 2, r), TSTATUS_REQUEST_STALLED);
    EXPECT_EQ(MemIn(h, 10, (89 << 8) | 8, 2, r), TSTATUS_REQUEST_STALLED);

    // The record is not generic memory; entity 78 still is.
    const uint8_t block[2] = {1, 2};
    EXPECT_NE(qcsim_set_memory("XR", 10, 0x0805, block, 2), QCSIM_OK);
    EXPECT_EQ(qcsim_set_memory("XR", 78, 0x0100, block, 2), QCSIM_OK);
    EXPECT_NE(qcsim_reset(R"({"devices": [{"model": "BTXR", "memory": [{"entity": 10, "control": 0, "value": 1}]}]})"),
              QCSIM_OK);
}

TEST_F(Btxr, WritesFollowTheUnitsRules)
{
    // Input 1: nothing on its first connector, a jack on its second; input 3: a microphone.
    Load(R"({"devices": [{"model": "BTXR", "serial": "XR", "state": {"29": 2, "23": 1, "17": 1}}]})");
    const auto h = Open("XR");
    const struct
    {
        const char* what;
        uint16_t code, index;
        std::vector<uint8_t> payload;
        TUsbAudioStatus status;
        uint32_t word;
        uint16_t expected;
        uint32_t markWord;
        uint16_t mark;
    } writes[] = {
        {"pad mic on a microphone", 4, 2, {2, 0}, TSTATUS_SUCCESS, 6, 2, 3, 1},
        {"line pad through the second connector", 12, 0, {1, 0}, TSTATUS_SUCCESS, 12, 1, 3, 1},
        {"instrument on a jack", 13, 0, {1}, TSTATUS_SUCCESS, 13, 1, 3, 1},
        {"phantom power has no mark", 19, 5, {1, 0}, TSTATUS_SUCCESS, 19, 0x20, 0, 0},
        {"left gain of USB 8", 32, 23, {0xFE, 0xFC}, TSTATUS_SUCCESS, 55, 0xFCFE, 31, 1},
        {"right gain of USB 8", 56, 23, {0xFE, 0xFC}, TSTATUS_SUCCESS, 79, 0xFCFE, 31, 2},
        {"mute of ADAT 1", 80, 8, {1, 0}, TSTATUS_SUCCESS, 80, 0x0100, 31, 4},
        {"output pair source", 122, 1, {8, 0}, TSTATUS_SUCCESS, 123, 8, 97, 1},
    };
    for (const auto& w : writes)
    {
        SCOPED_TRACE(w.what);
        ASSERT_EQ(qcsim_set_state_word("XR", 3, 0), QCSIM_OK);
        ASSERT_EQ(qcsim_set_state_word("XR", 31, 0), QCSIM_OK);
        ASSERT_EQ(qcsim_set_state_word("XR", 97, 0), QCSIM_OK);
        ASSERT_EQ(MemOut(h, w.code, w.index, w.payload), w.status);
        EXPECT_EQ(W(w.word), w.expected);
        if (w.markWord != 0)
        {
            EXPECT_EQ(W(w.markWord), w.mark);
        }
    }

    // Refused by the connector: stalled, nothing written, no mark.
    ASSERT_EQ(qcsim_set_state_word("XR", 3, 0), QCSIM_OK);
    EXPECT_EQ(MemOut(h, 4, 1, {1, 0}), TSTATUS_REQUEST_STALLED) << "pad mic without a microphone";
    EXPECT_EQ(MemOut(h, 12, 2, {1, 0}), TSTATUS_REQUEST_STALLED) << "line pad on a microphone";
    EXPECT_EQ(MemOut(h, 14, 4, {1, 0}), TSTATUS_REQUEST_STALLED) << "phase of an empty input";
    EXPECT_EQ(W(5), 0);
    EXPECT_EQ(W(12) & 0x4, 0);
    EXPECT_EQ(W(3), 0);

    // Phones Source 2 takes the speakers' mono setting.
    ASSERT_EQ(MemOut(h, 16, 0, {2, 0}), TSTATUS_SUCCESS);
    EXPECT_EQ(W(16), 2);
    EXPECT_EQ(W(18), 1);

    // The connectors are the unit's: taken and ignored. Too long a value stalls.
    ASSERT_EQ(MemOut(h, 21, 2, {0, 0}), TSTATUS_SUCCESS);
    EXPECT_EQ(W(23), 1);
    EXPECT_EQ(MemOut(h, 15, 0, {1, 0, 0}), TSTATUS_REQUEST_STALLED);

    // A text is stored as sent: a name longer than its 16 bytes runs into the word after it.
    std::vector<uint8_t> name(18, 'A');
    ASSERT_EQ(MemOut(h, 104, 0, name), TSTATUS_SUCCESS);
    EXPECT_EQ(W(111), 0x4141);
    EXPECT_EQ(W(112), 0x4141) << "Wordclock Impedance overwritten";
}

TEST_F(Btxr, MetersAndRestartAfterDeviceMode)
{
    Load(R"({"reenumerate_delay_ms": 50, "devices": [{"model": "BTXR", "serial": "XR"}]})");
    auto h = Open("XR");
    ASSERT_EQ(qcsim_set_meter("XR", 37, 0x40000000), QCSIM_OK);
    std::vector<uint8_t> r;
    ASSERT_EQ(MemIn(h, 17, 0, 152, r), TSTATUS_SUCCESS);
    ASSERT_EQ(r.size(), 152u);
    EXPECT_EQ(Meter(r, 37), 0x40000000);
    EXPECT_EQ(qcsim_set_meter("XR", 38, 0), QCSIM_E_ARGUMENT);

    ASSERT_EQ(MemOut(h, 102, 0, {1, 0}), TSTATUS_SUCCESS);
    EXPECT_EQ(W(102), 1);
    qcsim_device_info info{};
    ASSERT_EQ(qcsim_device_find("XR", &info), QCSIM_OK);
    EXPECT_EQ(info.plugged, 0) << "the unit leaves the bus at once";
    EXPECT_TRUE(WaitFor([] {
        qcsim_device_info back{};
        return qcsim_device_find("XR", &back) == QCSIM_OK && back.plugged == 1;
    })) << "and comes back";
    EXPECT_EQ(W(102), 1) << "in its new mode";
}

} // namespace
