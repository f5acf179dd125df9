// The BT2's firmware: its state record, the settings the host writes landing in it, the clock
// status, the open requests and the meters.

#include "SimTestSupport.h"

using namespace simtest;
using namespace std::string_literals;

namespace
{

// Every test works on one simulated BT2 with the serial "B2". Reads go out as raw class requests
// and writes as audio-control SETs, so a test that writes and then reads back crosses two
// different driver calls.
class Bt2Firmware : public SimTest
{
protected:
    // The text in extra is pasted into the device's JSON object right after the serial, so it must
    // start with a comma and hold complete members; empty gives a plain unit.
    TUsbAudioHandle OpenBt2(const std::string& extra = "")
    {
        Load(R"({"devices": [{"model": "BT2", "serial": "B2")" + extra + "}]}");
        return Open("B2");
    }

    static TUsbAudioStatus Read(TUsbAudioHandle h, uint8_t entity, uint16_t control, uint32_t length,
                                std::vector<uint8_t>& out)
    {
        // The 0xEE fill makes bytes the transfer never wrote stand out from real zeros, and the
        // resize to n below lets callers check how much arrived.
        out.assign(length, 0xEE);
        uint32_t n = 0;
        // The entity travels in the high byte of the index: 71 becomes 0x4700. The control word is
        // passed whole.
        const auto st = TUSBAUDIO_ClassVendorRequestIn(h, 1, 1, 3, static_cast<uint16_t>(entity << 8), control, length,
                                                       out.data(), &n, 500);
        out.resize(n);
        return st;
    }

    // As the host's memory writes go: an audio-class SET with request 3.
    static TUsbAudioStatus Write(TUsbAudioHandle h, uint8_t entity, uint16_t control, std::vector<uint8_t> data)
    {
        uint32_t n = 0;
        // Here the control word is split in two: 0x0305 goes out as 3 and 5.
        return TUSBAUDIO_AudioControlRequestSet(h, entity, 3, static_cast<uint8_t>(control >> 8),
                                                static_cast<uint8_t>(control), data.data(),
                                                static_cast<uint32_t>(data.size()), &n, 500);
    }

    static std::vector<uint8_t> Record(TUsbAudioHandle h)
    {
        std::vector<uint8_t> record;
        // ASSERT_EQ needs a void function, so a failed read is only recorded here and the caller
        // gets whatever arrived.
        EXPECT_EQ(Read(h, 71, 0, 178, record), TSTATUS_SUCCESS);
        return record;
    }
};

TEST_F(Bt2Firmware, WrittenSettingsLandInTheStateRecord)
{
    // Seeds the first three bytes of the record, so the checks below show that scenario memory
    // reaches it.
    const auto h = OpenBt2(R"(, "memory": [{"entity": 71, "control": 0, "bytes": [7, 0, 9]}])");
    const auto initial = Record(h);
    ASSERT_EQ(initial.size(), 178u);
    EXPECT_EQ(initial[0], 7);
    EXPECT_EQ(initial[2], 9);

    struct Case
    {
        uint8_t entity;
        uint16_t control;
        std::vector<uint8_t> data;
        std::vector<std::pair<size_t, uint8_t>> landed; // record offset, byte
    };
    // The cases run in order on one unit with no reset between them. One write can land in several
    // places: talkback value 0x05 is binary 101 and becomes the bytes 1, 0, 1 at 173 to 175, while
    // the four bytes of 76/0x000B split into pairs at 128 and 152.
    const Case cases[] = {
        {70, 0x0000, {0x00, 0xF6}, {{37, 0x00}, {38, 0xF6}}}, // master level
        {70, 0x0101, {1}, {{61, 1}, {64, 1}}},                // channel 1 phase: mic and line path
        {70, 0x0801, {1}, {{74, 1}}},                         // channel 2 line on jack
        {70, 0x0900, {1}, {{101, 1}}},                        // phone 2 mono
        {70, 0x0005, {1}, {{28, 1}}},                         // digital in
        {70, 0x0305, {1}, {{22, 1}}},                         // ... on the optical port
        {70, 0x0103, {0x05}, {{173, 1}, {174, 0}, {175, 1}}}, // talkback routing bits
        {76, 0x000B, {0xFE, 0xFC, 0x00, 0x80}, {{128, 0xFE}, {129, 0xFC}, {152, 0x00}, {153, 0x80}}},
        {76, 0x0300, {0x41, 0x00}, {{164, 0x41}}}, // solo bits
        {76, 0x0501, {1}, {{170, 1}}},             // mix to cue 1
    };
    for (const auto& c : cases)
    {
        // The cast to int matters: a uint8_t would be streamed as a character.
        SCOPED_TRACE(testing::Message() << int(c.entity) << " 0x" << std::hex << c.control);
        ASSERT_EQ(Write(h, c.entity, c.control, c.data), TSTATUS_SUCCESS);
        const auto record = Record(h);
        for (const auto& [offset, byte] : c.landed)
            EXPECT_EQ(record[offset], byte) << "offset " << offset;
        // The setting reads back at its control word.
        std::vector<uint8_t> back;
        ASSERT_EQ(Read(h, c.entity, c.control, static_cast<uint32_t>(c.data.size()), back), TSTATUS_SUCCESS);
        EXPECT_EQ(back, c.data);
    }

    // A wrong size, a control word the unit lacks, or a read-only block stalls.
    EXPECT_EQ(Write(h, 70, 0x0000, {0}), TSTATUS_REQUEST_STALLED);
    EXPECT_EQ(Write(h, 70, 0x0500, {1, 0}), TSTATUS_REQUEST_STALLED);
    EXPECT_EQ(Write(h, 70, 0x0D05, {1}), TSTATUS_REQUEST_STALLED);
    // Entity 71 is the record itself, which changes through writes to 70 and 76.
    EXPECT_EQ(Write(h, 71, 0, {1}), TSTATUS_REQUEST_STALLED);
    EXPECT_EQ(Write(h, 77, 0, {1, 2}), TSTATUS_REQUEST_STALLED);
    // One byte more than the 14-byte name holds.
    EXPECT_EQ(Write(h, 70, 0x0905, std::vector<uint8_t>(15, 'x')), TSTATUS_REQUEST_STALLED);
    // Entity 79 stays the generic parameter memory.
    ASSERT_EQ(Write(h, 79, 0x0805, {0x34, 0x12}), TSTATUS_SUCCESS);
    std::vector<uint8_t> generic;
    ASSERT_EQ(Read(h, 79, 0x0805, 2, generic), TSTATUS_SUCCESS);
    EXPECT_EQ(generic, (std::vector<uint8_t>{0x34, 0x12}));
}

TEST_F(Bt2Firmware, NameSerialClockStatusAndOpenRequests)
{
    const auto h = OpenBt2();
    std::vector<uint8_t> block;
    ASSERT_EQ(Read(h, 70, 0x0905, 14, block), TSTATUS_SUCCESS);
    EXPECT_EQ(std::string(block.begin(), block.begin() + 9), "Baltaro 2");
    ASSERT_EQ(Write(h, 70, 0x0905, {'S', 't', 'u', 'd', 'i', 'o'}), TSTATUS_SUCCESS);
    ASSERT_EQ(Read(h, 70, 0x0905, 14, block), TSTATUS_SUCCESS);
    // A short write clears the rest of the name: without that, bytes 6 to 8 would still hold "o 2"
    // from "Baltaro 2".
    EXPECT_EQ(block, (std::vector<uint8_t>{'S', 't', 'u', 'd', 'i', 'o', 0, 0, 0, 0, 0, 0, 0, 0}));
    ASSERT_EQ(Read(h, 70, 0x0605, 16, block), TSTATUS_SUCCESS);
    // The s suffix keeps the trailing zero in the expected string; a plain literal would end after
    // two characters and never match three.
    EXPECT_EQ(std::string(block.begin(), block.begin() + 3), "B2\0"s);
    EXPECT_EQ(Write(h, 70, 0x0605, {'X'}), TSTATUS_REQUEST_STALLED);

    // The clock status follows the unit's rate: locked and valid on the internal clock.
    ASSERT_EQ(Read(h, 78, 0x0100, 7, block), TSTATUS_SUCCESS);
    // The rate comes first, low byte first: 0x0000BB80 is 48000. The 3 in byte 5 is the locked and
    // valid bits together.
    EXPECT_EQ(block, (std::vector<uint8_t>{0x80, 0xBB, 0, 0, 0, 3, 0}));
    ASSERT_EQ(TUSBAUDIO_SetSampleRate(h, 96000), TSTATUS_SUCCESS);
    ASSERT_EQ(Read(h, 78, 0x0100, 7, block), TSTATUS_SUCCESS);
    EXPECT_EQ(block, (std::vector<uint8_t>{0x00, 0x77, 0x01, 0, 0, 3, 0}));

    // Each press of the unit's button counts an open request.
    ASSERT_EQ(Read(h, 78, 0x0000, 1, block), TSTATUS_SUCCESS);
    EXPECT_EQ(block, std::vector<uint8_t>{0});
    ASSERT_EQ(qcsim_press_button("B2"), QCSIM_OK);
    ASSERT_EQ(qcsim_press_button("B2"), QCSIM_OK);
    ASSERT_EQ(Read(h, 78, 0x0000, 1, block), TSTATUS_SUCCESS);
    // Two presses before one read give 2, so presses add up instead of setting a flag.
    EXPECT_EQ(block, std::vector<uint8_t>{2});
}

TEST_F(Bt2Firmware, ExternalClockWithoutSignalIsReportedNotValid)
{
    // The external clock is the only one listed, so the unit has no internal clock to run on.
    const auto h =
        OpenBt2(R"(, "clocks": [{"id": 41, "name": "ADAT", "internal": false, "valid": false, "rate": 44100}])");
    std::vector<uint8_t> block;
    ASSERT_EQ(Read(h, 78, 0x0100, 7, block), TSTATUS_SUCCESS);
    // The rate is still reported, 0xAC44 being 44100, but the flags in byte 5 are clear.
    EXPECT_EQ(block, (std::vector<uint8_t>{0x44, 0xAC, 0, 0, 0, 0, 0}));
}

TEST_F(Bt2Firmware, MetersMoveUnlessPinned)
{
    const auto h = OpenBt2();
    std::vector<uint8_t> first;
    ASSERT_EQ(Read(h, 77, 0, 44, first), TSTATUS_SUCCESS);
    ASSERT_EQ(first.size(), 44u);
    std::vector<uint8_t> later;
    // The status is tested first because a failed read can leave a shorter buffer, which would
    // pass for movement.
    EXPECT_TRUE(WaitFor([&] { return Read(h, 77, 0, 44, later) == TSTATUS_SUCCESS && later != first; }));

    const std::vector<uint8_t> pinned{0x5A, 0x01};
    ASSERT_EQ(qcsim_set_memory("B2", 77, 0, pinned.data(), 2), QCSIM_OK);
    ASSERT_EQ(Read(h, 77, 0, 44, later), TSTATUS_SUCCESS);
    EXPECT_EQ(Word(later, 0), 0x015A);
    // Word 21 is the last of the 44-byte block, well past the two pinned bytes; it reads zero, so
    // pinning a part stills the whole block.
    EXPECT_EQ(Word(later, 21), 0);
}

TEST_F(Bt2Firmware, ScenarioMemoryOnlyOnTheModelsEntities)
{
    EXPECT_EQ(qcsim_reset(R"({"devices": [{"model": "BT2", "memory": [{"entity": 76, "control": 0, "value": 5}]}]})"),
              QCSIM_OK);
    EXPECT_NE(qcsim_reset(R"({"devices": [{"model": "BT2", "memory": [{"entity": 75, "control": 0, "value": 5}]}]})"),
              QCSIM_OK);
    // Entity 71 is accepted for a BT2 but not for a BTXR: the check depends on the model.
    EXPECT_NE(qcsim_reset(R"({"devices": [{"model": "BTXR", "memory": [{"entity": 71, "control": 0, "value": 5}]}]})"),
              QCSIM_OK);
}

} // namespace
