// Firmware of the small interfaces: state record, field requests, meters, initialisation.

#include "SimTestSupport.h"

#include <chrono>
#include <thread>

using namespace simtest;

namespace
{

// Checks the simulated firmware through class requests: 0xB2 reads the whole state record, 0xA2
// and 0x22 read and write one field, 0xC2 reads the meters, 0x03 holds the unit's text. Fields are
// addressed by wValue, with the field's first word in the high byte and a sub-index in the low
// byte. Most tests write or poke a value and read it back from the record, so both paths have to
// agree. The re-enumeration delay of 0 suits tests in which no unit restarts; the initialisation
// test loads its own scenario with a delay.
const char* kAllModels = R"({"reenumerate_delay_ms": 0, "devices": [
    {"model": "QL4", "serial": "Q4"},
    {"model": "QL1", "serial": "Q1"},
    {"model": "QL2", "serial": "Q2"}]})";

class Firmware : public SimTest
{
protected:
    // Loads the scenario anew for each test, so values written by one don't reach the next.
    void SetUp() override { Load(kAllModels); }
};

TEST_F(Firmware, StateAndMeterReadsHaveTheModelsSizes)
{
    struct Case
    {
        const char* serial;
        uint32_t stateBytes, meterBytes;
        size_t routingWord;
        uint16_t routing;
    };
    // The record is a row of 16-bit words and the meters are 32-bit values: 190 bytes are 95 words
    // and 64 bytes 16 meters, 46 bytes are 23 words and 16 bytes 4 meters. Word 88 of the QL4 is
    // thus at bytes 176 and 177.
    const Case cases[] = {{"Q4", 190, 64, 88, 1}, {"Q1", 46, 16, 20, 1}, {"Q2", 46, 16, 20, 1}};
    for (const auto& c : cases)
    {
        SCOPED_TRACE(c.serial);
        const auto h = Open(c.serial);
        std::vector<uint8_t> s;
        ASSERT_EQ(In(h, 0xB2, 0, c.stateBytes, s), TSTATUS_SUCCESS);
        ASSERT_EQ(s.size(), c.stateBytes);
        EXPECT_EQ(Word(s, c.routingWord), c.routing);
        // Asked for more, the unit sends what it has; asked for less, no more than asked.
        ASSERT_EQ(In(h, 0xB2, 0, c.stateBytes + 10, s), TSTATUS_SUCCESS);
        EXPECT_EQ(s.size(), c.stateBytes);
        ASSERT_EQ(In(h, 0xB2, 0, 4, s), TSTATUS_SUCCESS);
        EXPECT_EQ(s.size(), 4u);
        ASSERT_EQ(In(h, 0xC2, 0, c.meterBytes, s), TSTATUS_SUCCESS);
        EXPECT_EQ(s.size(), c.meterBytes);
        // A request code the firmware doesn't know stalls and does not return an empty reply.
        EXPECT_EQ(In(h, 0x55, 0, 8, s), TSTATUS_REQUEST_STALLED);
    }
    // The driver's class-request path reaches the same firmware (interface 0, entity 0).
    const auto h = Open("Q4");
    // Sized beforehand because the raw call writes straight into it, whereas In sizes the vector
    // itself.
    std::vector<uint8_t> s(190);
    uint32_t n = 0;
    ASSERT_EQ(TUSBAUDIO_ClassVendorRequestIn(h, 1, 1, 0xB2, 0x0000, 0, 190, s.data(), &n, 1000), TSTATUS_SUCCESS);
    EXPECT_EQ(n, 190u);
    EXPECT_EQ(Word(s, 88), 1);
    EXPECT_EQ(TUSBAUDIO_ClassVendorRequestIn(h, 1, 0, 0xB2, 0x0000, 0, 190, s.data(), &n, 1000),
              TSTATUS_REQUEST_STALLED)
        << "vendor requests are not the firmware's";
    EXPECT_EQ(TUSBAUDIO_ClassVendorRequestIn(h, 1, 1, 0xB2, 0x0001, 0, 190, s.data(), &n, 1000),
              TSTATUS_REQUEST_STALLED)
        << "interface 1 is a streaming interface";
}

TEST_F(Firmware, FieldWritesLandInTheRecordAndReadBack)
{
    struct Case
    {
        const char* serial;
        uint32_t stateBytes;
        uint16_t wValue; // parameter << 8 | sub-index
        uint16_t value;
        size_t word;
        uint16_t expectedWord;
        // Differs from the stored word for bit parameters, which read back as 0 or 1.
        uint16_t readBack;
        // For a refused write, expectedWord is the value the word had before, and readBack is not
        // compared.
        bool stalls;
    };
    // Two kinds of parameter are mixed here. For a word parameter the sub-index counts words:
    // 0x1303 is word 0x13 + 3 = 19 + 3 = 22 and takes the value as it is. For a bit parameter it
    // counts bits: 0x5109 is bit 9 of word 0x51 = 81, so the non-zero value 0x0100 stores 1 << 9 =
    // 0x0200 and reads back as 1. 0x5809 stalls because the field at word 88 has only one word.
    const Case cases[] = {
        {"Q4", 190, 0x0800, 3, 8, 3, 3, false},                 // LEDINTENSITY
        {"Q4", 190, 0x1303, 0xFA00, 22, 0xFA00, 0xFA00, false}, // MAINMIXCHANLEVELRIGHT channel 3
        {"Q4", 190, 0x5109, 0x0100, 81, 0x0200, 1, false},      // CUE2MIXCHANSOLO bit 9
        {"Q4", 190, 0x4C05, 1, 76, 0x0020, 1, false},           // MAINMIXCHANMUTE bit 5
        {"Q4", 190, 0x4802, 0x0100, 74, 0x0100, 0x0100, false}, // DIGITALTRIM input 3
        {"Q4", 190, 0x5809, 7, 88, 1, 0, true},                 // AUDIOROUTINGMAINOUTPUT has one word
        {"Q2", 46, 0x0001, 1, 0, 0x0002, 1, false},             // INPUT_INST of input 2
        {"Q1", 46, 0x1203, 1, 18, 0x0008, 1, false},            // LOOPBACKMIX_INPUTMUTE channel 3
        {"Q1", 46, 0x0C05, 0xC400, 17, 0xC400, 0xC400, false},  // LOOPBACKMIX_CHANLEVELRIGHT channel 5
        {"Q1", 46, 0x0300, 1, 3, 0, 0, true},                   // word 3 belongs to INPUT_VU
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE(testing::Message() << c.serial << " wValue 0x" << std::hex << c.wValue);
        // Each case starts from the defaults, so an expected word holds no bits from the case
        // before. The handle is opened after the reset for the same reason.
        ASSERT_EQ(qcsim_reset(kAllModels), QCSIM_OK);
        const auto h = Open(c.serial);
        const auto expected = c.stalls ? TSTATUS_REQUEST_STALLED : TSTATUS_SUCCESS;
        // The low byte goes first: 0xFA00 is sent as 0x00, 0xFA.
        EXPECT_EQ(Out(h, 0x22, c.wValue, {static_cast<uint8_t>(c.value), static_cast<uint8_t>(c.value >> 8)}),
                  expected);
        // Also read after a stall, to show that the refused write left the word alone.
        EXPECT_EQ(Word(State(h, c.stateBytes), c.word), c.expectedWord);
        std::vector<uint8_t> r;
        EXPECT_EQ(In(h, 0xA2, c.wValue, 2, r), expected);
        if (!c.stalls)
        {
            ASSERT_EQ(r.size(), 2u);
            EXPECT_EQ(Word(r, 0), c.readBack);
        }
    }
}

TEST_F(Firmware, BitSetParametersChangeOnlyTheirBit)
{
    const auto h = Open("Q4");
    ASSERT_EQ(qcsim_set_state_word("Q4", 77, 0x00F0), QCSIM_OK);    // CUE1MIXCHANMUTE
    ASSERT_EQ(Out(h, 0x22, 0x4D00, {1, 0}), TSTATUS_SUCCESS);       // set bit 0
    ASSERT_EQ(Out(h, 0x22, 0x4D05, {0, 0}), TSTATUS_SUCCESS);       // clear bit 5
    ASSERT_EQ(Out(h, 0x22, 0x4D06, {0x00, 0x02}), TSTATUS_SUCCESS); // any non-zero value sets
    // Traced: 0x00F0 with bit 0 set is 0x00F1, with bit 5 cleared 0x00D1. Bit 6 was already set
    // and must stay; the value 0x0200 has a zero low byte, so firmware that looked only at that
    // byte would clear the bit and leave 0x0091.
    EXPECT_EQ(Word(State(h, 190), 77), 0x00D1);
    std::vector<uint8_t> r;
    ASSERT_EQ(In(h, 0xA2, 0x4D07, 2, r), TSTATUS_SUCCESS);
    EXPECT_EQ(Word(r, 0), 1);
    // Asking for one byte of the answer returns its low byte.
    ASSERT_EQ(In(h, 0xA2, 0x4D05, 1, r), TSTATUS_SUCCESS);
    EXPECT_EQ(r, std::vector<uint8_t>{0});
    // Sixteen bits per word: sub-index 16 is past a one-word field.
    EXPECT_EQ(Out(h, 0x22, 0x4D10, {1, 0}), TSTATUS_REQUEST_STALLED);
    // A word parameter takes the whole value; one byte writes the low byte.
    ASSERT_EQ(Out(h, 0x22, 0x4500, {0x34}), TSTATUS_SUCCESS); // MAINMIXBUSLEVEL
    EXPECT_EQ(Word(State(h, 190), 69), 0x0034);
    // Parameters are addressed by the first word of their field only.
    EXPECT_EQ(Out(h, 0x22, 0x0A00, {1, 0}), TSTATUS_REQUEST_STALLED);
    // Three bytes are more than a word, so the write stalls and is not cut to fit.
    EXPECT_EQ(Out(h, 0x22, 0x0800, {1, 2, 3}), TSTATUS_REQUEST_STALLED);
}

TEST_F(Firmware, InitialisationCommandRestartsUnderTheNormalProductId)
{
    struct Case
    {
        const char* model;
        uint16_t initId, normalId;
        uint8_t command;
    };
    // The command byte depends on the model: 1 for the QL4, 2 for the other two. While waiting for
    // it, a unit shows a product id 2 above its normal one.
    const Case cases[] = {{"QL4", 0xAF72, 0xAF70, 1}, {"QL1", 0xAF82, 0xAF80, 2}, {"QL2", 0xAF92, 0xAF90, 2}};
    for (const auto& c : cases)
    {
        SCOPED_TRACE(c.model);
        // The 30 ms delay opens a gap in which the unit is gone, which the count of 0 below relies
        // on.
        Load(std::string(R"({"reenumerate_delay_ms": 30, "devices": [{"model": ")") + c.model +
             R"(", "serial": "INIT1", "awaiting_init": true}]})");
        HotplugRecorder hotplug;
        const auto h = Open("INIT1");
        TUsbAudioDeviceProperties p;
        ASSERT_EQ(TUSBAUDIO_GetDeviceProperties(h, &p), TSTATUS_SUCCESS);
        EXPECT_EQ(p.usbProductId, c.initId);

        // Another value is not the command: the unit stays.
        ASSERT_EQ(Out(h, 0x22, 0x0D00, {static_cast<uint8_t>(c.command + 1)}), TSTATUS_SUCCESS);
        // For the QL4 the value tried is 2, the command of the other models, so this also shows
        // that the command is tied to the model.
        EXPECT_EQ(TUSBAUDIO_GetDeviceProperties(h, &p), TSTATUS_SUCCESS);

        // The write itself succeeds although it makes the unit leave; only the next call on the
        // handle sees the disconnect.
        ASSERT_EQ(Out(h, 0x22, 0x0D00, {c.command}), TSTATUS_SUCCESS);
        EXPECT_EQ(TUSBAUDIO_GetDeviceProperties(h, &p), TSTATUS_DEVICE_DISCONNECTED);
        TUSBAUDIO_EnumerateDevices();
        EXPECT_EQ(TUSBAUDIO_GetDeviceCount(), 0u) << "gone until it restarted";

        // The unit returns by itself after its delay, so the test polls for the second event. If
        // it never comes, the loop ends after 5 seconds and the size check fails instead of
        // hanging.
        const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(5);
        while (hotplug.Events().size() < 2 && std::chrono::steady_clock::now() < deadline)
            std::this_thread::sleep_for(std::chrono::milliseconds(5));
        const auto events = hotplug.Events();
        ASSERT_EQ(events.size(), 2u);
        EXPECT_FALSE(events[0].arrived);
        EXPECT_EQ(events[0].productId, c.initId);
        EXPECT_TRUE(events[1].arrived);
        EXPECT_EQ(events[1].productId, c.normalId);

        const auto h2 = Open("INIT1");
        ASSERT_EQ(TUSBAUDIO_GetDeviceProperties(h2, &p), TSTATUS_SUCCESS);
        EXPECT_EQ(p.usbProductId, c.normalId);
        // Once initialised, the command changes nothing.
        ASSERT_EQ(Out(h2, 0x22, 0x0D00, {c.command}), TSTATUS_SUCCESS);
        // The handle still works, which shows that the unit did not restart.
        EXPECT_EQ(TUSBAUDIO_GetDeviceProperties(h2, &p), TSTATUS_SUCCESS);
    }
}

TEST_F(Firmware, ButtonPressChangesTheWordTheAgentWatches)
{
    const auto h = Open("Q4");
    std::vector<uint8_t> r;
    ASSERT_EQ(In(h, 0xA2, 0x0700, 2, r), TSTATUS_SUCCESS);
    const uint16_t before = Word(r, 0);
    ASSERT_EQ(qcsim_press_button("Q4"), QCSIM_OK);
    ASSERT_EQ(In(h, 0xA2, 0x0700, 2, r), TSTATUS_SUCCESS);
    // Only a change is required, not a certain value: a program that polls this word compares it
    // with its last reading.
    EXPECT_NE(Word(r, 0), before);
    // The QL1 refuses a button press as a state error.
    EXPECT_EQ(qcsim_press_button("Q1"), QCSIM_E_STATE);
}

TEST_F(Firmware, MetersMoveOverTimeAndFollowTheMixer)
{
    const auto h = Open("Q4");
    std::vector<uint8_t> a, b;
    ASSERT_EQ(In(h, 0xC2, 0, 64, a), TSTATUS_SUCCESS);
    // Gives the signal time to move, so that two reads of the same meter differ.
    std::this_thread::sleep_for(std::chrono::milliseconds(120));
    ASSERT_EQ(In(h, 0xC2, 0, 64, b), TSTATUS_SUCCESS);
    int moved = 0;
    for (size_t i = 0; i < 10; ++i)
    {
        EXPECT_GT(Meter(a, i), 0) << "input " << i << " carries signal";
        moved += Meter(a, i) != Meter(b, i);
    }
    // Two of the ten inputs may show the same value twice by chance.
    EXPECT_GE(moved, 8);
    EXPECT_GT(Meter(b, 10), 0) << "main mix hears the centred inputs";
    EXPECT_EQ(Meter(b, 12), 0) << "cue 1 has every channel silent";

    // Muting the four main-mix inputs silences the main mix meters.
    for (uint16_t ch = 0; ch < 4; ++ch)
        ASSERT_EQ(Out(h, 0x22, static_cast<uint16_t>(0x4C00 | ch), {1, 0}), TSTATUS_SUCCESS);
    // The four writes set bits 0 to 3 of word 76, one mute bit per channel. The next read already
    // has to show the silence on both sides of the main mix.
    ASSERT_EQ(In(h, 0xC2, 0, 64, b), TSTATUS_SUCCESS);
    EXPECT_EQ(Meter(b, 10), 0);
    EXPECT_EQ(Meter(b, 11), 0);

    // A pinned meter holds its value until released.
    ASSERT_EQ(qcsim_set_meter("Q4", 4, 0x40000000), QCSIM_OK);
    ASSERT_EQ(In(h, 0xC2, 0, 64, b), TSTATUS_SUCCESS);
    EXPECT_EQ(Meter(b, 4), 0x40000000);
    // Index -1 releases without naming a meter.
    ASSERT_EQ(qcsim_release_meter("Q4", -1), QCSIM_OK);
    ASSERT_EQ(In(h, 0xC2, 0, 64, b), TSTATUS_SUCCESS);
    EXPECT_NE(Meter(b, 4), 0x40000000);
    // 64 bytes hold 16 meters, 0 to 15, so 16 is the first index refused.
    EXPECT_EQ(qcsim_set_meter("Q4", 16, 0), QCSIM_E_ARGUMENT);

    // QL1: one input; its second meter stays at zero.
    const auto h1 = Open("Q1");
    ASSERT_EQ(In(h1, 0xC2, 0, 16, b), TSTATUS_SUCCESS);
    EXPECT_GT(Meter(b, 0), 0);
    EXPECT_EQ(Meter(b, 1), 0);
}

TEST_F(Firmware, UnitTextRoundTripsThroughTheMemoryRequest)
{
    const auto h = Open("Q2");
    std::vector<uint8_t> name(16, 'n');
    ASSERT_EQ(Out(h, 0x03, 0x0200, name), TSTATUS_SUCCESS);
    std::vector<uint8_t> r;
    ASSERT_EQ(In(h, 0x03, 0x0200, 16, r), TSTATUS_SUCCESS);
    EXPECT_EQ(r, name);
    // The text is written as a whole block of 16 bytes; 15 bytes stall and are not padded.
    EXPECT_EQ(Out(h, 0x03, 0x0200, std::vector<uint8_t>(15, 'x')), TSTATUS_REQUEST_STALLED);
}

} // namespace
