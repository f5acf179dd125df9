#include "DriverFixture.h"

#include "driver/TUsbInterface.h"

#include <CLog.h>

#include <algorithm>
#include <functional>
#include <mutex>
#include <vector>

using namespace Tarvel::USB;

namespace
{

std::vector<uint8_t> LittleEndian(std::initializer_list<uint32_t> words)
{
    std::vector<uint8_t> out;
    for (uint32_t w : words)
        for (int i = 0; i < 4; ++i)
            out.push_back(static_cast<uint8_t>(w >> (8 * i)));
    return out;
}

} // namespace

using AudioRequests = DriverFixture;

TEST_F(AudioRequests, GetCurPacksTheRequestAndReadsLittleEndian)
{
    fake.inReply = {0x34, 0x12};
    int32_t value = 0;
    ASSERT_EQ(audio->GetCur(0, 10, 0x0201, 0, value, 100), DeviceStatus::Success);
    EXPECT_EQ(value, 0x1234);
    const auto requests = fake.Requests();
    ASSERT_EQ(requests.size(), 1u);
    EXPECT_EQ(requests[0].function, "Get");
    EXPECT_EQ(requests[0].handle, 7u);
    EXPECT_EQ(requests[0].entity, 10);
    EXPECT_EQ(requests[0].request, 1);
    EXPECT_EQ(requests[0].selector, 1);
    EXPECT_EQ(requests[0].channel, 0);
    EXPECT_EQ(requests[0].length, 2u);

    fake.inReply = {0x34};
    EXPECT_EQ(audio->GetCur(0, 10, 0x0201, 0, value, 100), DeviceStatus::BadDeviceResponse);

    fake.ClearRequests();
    EXPECT_EQ(audio->GetCur(0, 10, 0x0500, 0, value, 100), DeviceStatus::NotSupported);
    EXPECT_TRUE(fake.Requests().empty());

    fake.inReply = {0xFF, 0xFF, 0xFF, 0xFF};
    ASSERT_EQ(audio->GetCur(0, 10, 0x04FF, 3, value, 100), DeviceStatus::Success);
    EXPECT_EQ(value, -1);
    EXPECT_EQ(fake.Requests().back().selector, 0xFF);
    EXPECT_EQ(fake.Requests().back().length, 4u);
}

TEST_F(AudioRequests, SetCurSendsTheLowBytesOnly)
{
    ASSERT_EQ(audio->SetCur(0, 11, 0x0101, 2, 0x1FF, 100), DeviceStatus::Success);
    const FakeRequest sent = fake.Requests().at(0);
    EXPECT_EQ(sent.function, "Set");
    EXPECT_EQ(sent.entity, 11);
    EXPECT_EQ(sent.request, 1);
    EXPECT_EQ(sent.selector, 1);
    EXPECT_EQ(sent.channel, 2);
    EXPECT_EQ(sent.data, std::vector<uint8_t>{0xFF});
    EXPECT_EQ(audio->SetCur(0, 11, 0x0501, 2, 1, 100), DeviceStatus::NotSupported);
}

TEST_F(AudioRequests, GetRangeReadsCountThenSubranges)
{
    fake.inHandler = [](const FakeRequest& /*r*/, uint8_t* buffer, uint32_t length, uint32_t& transferred) {
        const std::vector<uint8_t> reply = {2,    0,    0x10, 0x00, 0xFF, 0xFF, 0x01,
                                            0x00, 0x20, 0x00, 0x30, 0x00, 0x02, 0x00};
        transferred = std::min<uint32_t>(length, static_cast<uint32_t>(reply.size()));
        std::copy_n(reply.begin(), transferred, buffer);
        return 0u;
    };
    std::vector<RangeEntry> ranges;
    ASSERT_EQ(audio->GetRange(0, 10, 0x0202, 1, ranges, 100), DeviceStatus::Success);
    const auto requests = fake.Requests();
    ASSERT_EQ(requests.size(), 2u);
    EXPECT_EQ(requests[0].request, 2);
    EXPECT_EQ(requests[0].length, 2u);
    EXPECT_EQ(requests[1].length, 14u);
    ASSERT_EQ(ranges.size(), 2u);
    EXPECT_EQ(ranges[0], (RangeEntry{0x10, 65535, 1}));
    EXPECT_EQ(ranges[1], (RangeEntry{0x20, 0x30, 2}));
}

// The device's subrange count sizes the second request. A count whose reply would not
// fit a control transfer used to wrap the 16-bit length, ask for a short reply and then
// read entries past its end.
TEST_F(AudioRequests, GetRangeRefusesCountsThatOverflowOrDoNotFitTheReply)
{
    struct Case
    {
        uint16_t count;
        uint32_t deliveredBody; // bytes after the count in the second reply
        DeviceStatus expected;
        size_t requests;
    };
    const Case cases[] = {
        {0x2000, 0x2000 * 12, DeviceStatus::BadDeviceResponse, 1}, // 3*4*8192+2 does not fit 16 bits
        {0x1554, 0x1554 * 12, DeviceStatus::Success, 2},           // 65522 bytes: the largest that fits
        {3, 2 * 12, DeviceStatus::BadDeviceResponse, 2},           // fewer bytes than three entries need
    };
    for (const Case& c : cases)
    {
        fake.ClearRequests();
        fake.inHandler = [c](const FakeRequest&, uint8_t* buffer, uint32_t length, uint32_t& transferred) {
            buffer[0] = static_cast<uint8_t>(c.count);
            buffer[1] = static_cast<uint8_t>(c.count >> 8);
            transferred = length == 2 ? 2 : std::min<uint32_t>(length, 2 + c.deliveredBody);
            return 0u;
        };
        std::vector<RangeEntry> ranges{{1, 2, 3}};
        EXPECT_EQ(audio->GetRange(0, 10, 0x0402, 0, ranges, 100), c.expected) << c.count;
        EXPECT_EQ(fake.Requests().size(), c.requests) << c.count;
        EXPECT_EQ(ranges.size(), c.expected == DeviceStatus::Success ? c.count : 0u) << c.count;
    }
}

TEST_F(AudioRequests, SetRangeWritesTheRangeLayoutAndRefusesOversizedLists)
{
    ASSERT_EQ(audio->SetRange(0, 10, 0x0202, 0, {{1, 2, 3}}, 100), DeviceStatus::Success);
    EXPECT_EQ(fake.Requests().at(0).data, (std::vector<uint8_t>{1, 0, 1, 0, 2, 0, 3, 0}));
    EXPECT_EQ(fake.Requests().at(0).request, 2);

    fake.ClearRequests();
    const std::vector<RangeEntry> tooMany(6000);
    EXPECT_EQ(audio->SetRange(0, 10, 0x0402, 0, tooMany, 100), DeviceStatus::InvalidParameter);
    EXPECT_TRUE(fake.Requests().empty());
}

TEST_F(AudioRequests, ClassAndVendorRequestTypesOnTheWire)
{
    uint8_t buffer[4] = {};
    uint32_t transferred = 0;
    fake.inReply = {1, 2, 3, 4};

    // The generic packing: class IN to the interface goes out as request type 0xA1.
    ASSERT_EQ(audio->AudioInterface::ControlRequestIn(0, 10, 1, 2, 3, 4, buffer, transferred, 100, 1),
              DeviceStatus::Success);
    // Vendor OUT keeps the recipient bits of 0x81: 0x41.
    ASSERT_EQ(audio->VendorRequestOut(0x81, 0x55, 0x1234, 0x0002, 4, buffer, transferred, 100), DeviceStatus::Success);
    // Class IN of the driver class (a state block read).
    ASSERT_EQ(audio->TypedRequestIn(0, 10, 0x0300, 4, buffer, transferred, 100, 0xB2, 1), DeviceStatus::Success);
    // Vendor IN through the typed form: class flag 0.
    ASSERT_EQ(audio->TypedRequestIn(0, 10, 0x0300, 4, buffer, transferred, 100, 0xB2, 2), DeviceStatus::Success);

    const auto requests = fake.Requests();
    ASSERT_EQ(requests.size(), 4u);
    EXPECT_EQ(requests[0].function, "In");
    EXPECT_EQ(requests[0].recipient, 1u);
    EXPECT_EQ(requests[0].classFlag, 1u);
    EXPECT_EQ(requests[0].wValue, 0x0203);
    EXPECT_EQ(requests[0].wIndex, 0x0A00);
    EXPECT_EQ(requests[1].function, "Out");
    EXPECT_EQ(requests[1].recipient, 1u);
    EXPECT_EQ(requests[1].classFlag, 0u);
    EXPECT_EQ(requests[1].wValue, 0x1234);
    EXPECT_EQ(requests[1].wIndex, 0x0002);
    EXPECT_EQ(requests[2].request, 0xB2);
    EXPECT_EQ(requests[2].classFlag, 1u);
    EXPECT_EQ(requests[2].wIndex, 0x0A00);
    EXPECT_EQ(requests[2].wValue, 0x0300);
    EXPECT_EQ(requests[3].classFlag, 0u);

    // Standard requests are not the driver's business.
    auto generic = std::dynamic_pointer_cast<TUsbInterface>(audio->GetGenericInterface());
    ASSERT_TRUE(generic);
    EXPECT_EQ(generic->ControlTransfer(0x00, 6, 0, 0, buffer, 4, transferred, 100), DeviceStatus::NotSupported);
}

// A reply shorter than asked for leaves stale bytes in the caller's buffer; it is a
// failure, not a success with old data.
TEST_F(AudioRequests, ShortRepliesAreFailures)
{
    fake.inReply = {9, 9};
    uint8_t block[8] = {1, 1, 1, 1, 1, 1, 1, 1};
    uint32_t transferred = 0;
    EXPECT_EQ(audio->ClassRequestIn(0, 0, 0x0000, 8, block, transferred, 100, 0xB2), DeviceStatus::BadDeviceResponse);
    EXPECT_EQ(transferred, 2u);
    EXPECT_EQ(audio->TypedRequestIn(0, 0, 0x0000, 8, block, transferred, 100, 0xB2, 1),
              DeviceStatus::BadDeviceResponse);

    fake.inReply.assign(8, 5);
    EXPECT_EQ(audio->ClassRequestIn(0, 0, 0x0000, 8, block, transferred, 100, 0xB2), DeviceStatus::Success);
    EXPECT_EQ(transferred, 8u);
}

TEST_F(AudioRequests, ClockSourcesInSelectorOrderWithoutTheMakerWord)
{
    fake.clocks = {
        MakeClock(31, 3, true, 44100, u"SPDIF TARVEL TARVEL X"),
        MakeClock(11, 1, true, 48000, u"TARVEL Internal"),
        MakeClock(21, 2, false, 0, u"Word"),
    };
    std::vector<std::string> names;
    ASSERT_EQ(audio->GetClockSources(0, 40, names), DeviceStatus::Success);
    EXPECT_EQ(names, (std::vector<std::string>{"Internal (48000)", "Word (Invalid)", "SPDIF TARVEL X (44100)"}));

    ASSERT_EQ(audio->SetCurrentClockSource(0, 40, 2, 100), DeviceStatus::Success);
    EXPECT_EQ(audio->SetCurrentClockSource(0, 40, 3, 100), DeviceStatus::GenericFailure);
    EXPECT_EQ(fake.selectedClockIds, std::vector<uint32_t>{31});
}

TEST_F(AudioRequests, SetCurrentClockSourceReadsTheListFirstWhenUnknown)
{
    fake.clocks = {MakeClock(5, 2, true, 48000, u"B"), MakeClock(6, 1, true, 48000, u"A"),
                   MakeClock(7, 3, true, 48000, u"C")};
    ASSERT_EQ(audio->SetCurrentClockSource(0, 40, 0, 100), DeviceStatus::Success);
    EXPECT_EQ(fake.selectedClockIds, std::vector<uint32_t>{6});
}

// The driver's counts and names are bounded by the records they come in.
TEST_F(AudioRequests, DriverCountsAndNamesAreClampedToTheRecords)
{
    std::u16string longName(TUSBAUDIO_MAX_CLOCK_SOURCE_NAME_LEN, u'A'); // no terminator
    for (uint32_t i = 0; i < TUSBAUDIO_MAX_CLOCK_SOURCES; ++i)
        fake.clocks.push_back(MakeClock(i, i + 1, true, 48000, longName));
    fake.clockCountOverride = 40;
    std::vector<std::string> names;
    ASSERT_EQ(audio->GetClockSources(0, 40, names), DeviceStatus::Success);
    ASSERT_EQ(names.size(), 32u);
    EXPECT_EQ(names[0], std::string(TUSBAUDIO_MAX_CLOCK_SOURCE_NAME_LEN, 'A') + " (48000)");

    fake.asio.bufferSizeCount = 1000;
    for (uint32_t i = 0; i < TUSBAUDIO_MAX_ASIO_BUFFER_SIZES; ++i)
        fake.asio.bufferSizes[i] = 16 * (i + 1);
    uint32_t size = 0;
    ASSERT_EQ(audio->GetAsioMaxBufferSize(0, 0, size), DeviceStatus::Success);
    EXPECT_EQ(size, 16u * TUSBAUDIO_MAX_ASIO_BUFFER_SIZES);
    ASSERT_EQ(audio->GetAsioMinBufferSize(0, 0, size), DeviceStatus::Success);
    EXPECT_EQ(size, 16u);

    fake.sampleRates.assign(20, 48000);
    std::vector<uint32_t> rates;
    ASSERT_EQ(audio->GetSupportedSampleRates(0, 0, rates), DeviceStatus::Success);
    EXPECT_EQ(rates.size(), 16u);
}

TEST_F(AudioRequests, CurrentClockRateStreamFormatAndAsio)
{
    fake.currentClock = MakeClock(3, 0, true, 96000, u"X");
    uint8_t index = 9;
    EXPECT_EQ(audio->GetCurrentClockSource(0, 40, index, 10), DeviceStatus::BadDeviceResponse);
    fake.currentClock.clockSelectorPinNumber = 2;
    ASSERT_EQ(audio->GetCurrentClockSource(0, 40, index, 10), DeviceStatus::Success);
    EXPECT_EQ(index, 1);
    uint32_t rate = 0;
    ASSERT_EQ(audio->GetCurrentSampleRate(0, 40, rate, 10), DeviceStatus::Success);
    EXPECT_EQ(rate, 96000u);

    ASSERT_EQ(audio->SetCurrentStreamFormat(0, 0, 1, 3), DeviceStatus::Success);
    EXPECT_EQ(fake.streamFormatValue, 0x20003u);

    fake.asio.bufferSizeValue = 0xABC;
    fake.asio.flags = 0;
    fake.asio.preferredBufferSize = 128;
    ASSERT_EQ(audio->SetAsioBufferSize(0, 0, 256), DeviceStatus::Success);
    ASSERT_EQ(audio->SetAsioSafeMode(0, 0, 1), DeviceStatus::Success);
    EXPECT_EQ(fake.asioSets, (std::vector<std::vector<uint32_t>>{{0xABC, 256, 0}, {0xABC, 256, 0x10000}}));
    uint32_t on = 0;
    ASSERT_EQ(audio->GetAsioSafeMode(0, 0, on, 10), DeviceStatus::Success);
    EXPECT_EQ(on, 1u);
}

TEST_F(AudioRequests, UnpluggedDeviceReopensOnceAndStaysQuiet)
{
    struct Capture : CLog::Output
    {
        std::vector<std::string> lines;
        void WriteLine(const std::string& line) override { lines.push_back(line); }
    } capture;
    CLog* log = CLog::GetInstance();
    log->SetConsoleLoggingForTesting(true);
    log->SetColoursForTesting(false);
    log->SetOutput(&capture);

    fake.currentClockCode = TSTATUS_NO_DEVICES; // 0xEE000071: quiet
    const uint32_t opensBefore = fake.openCalls;
    uint32_t rate = 0;
    EXPECT_EQ(audio->GetCurrentSampleRate(0, 40, rate, 10), DeviceStatus::InvalidDevice);
    EXPECT_EQ(fake.openCalls, opensBefore + 1);
    EXPECT_TRUE(capture.lines.empty());

    fake.statusTexts[0xEE000064u] = "TSTATUS_BAD_RESPONSE";
    fake.currentClockCode = 0xEE000064u;
    EXPECT_EQ(audio->GetCurrentSampleRate(0, 40, rate, 10), DeviceStatus::BadDeviceResponse);
    ASSERT_EQ(capture.lines.size(), 1u);
    EXPECT_NE(capture.lines[0].find("TUSB Command failed: TSTATUS_BAD_RESPONSE"), std::string::npos);

    log->SetOutput(nullptr);
    log->SetConsoleLoggingForTesting(false);
}

// A unit that left the bus fails every reopening its callers make until the device manager
// drops it: that is said once, and again only after it opened once more.
TEST_F(AudioRequests, AUnitThatCannotBeOpenedAgainIsSaidOnce)
{
    struct Capture : CLog::Output
    {
        std::vector<std::string> lines;
        void WriteLine(const std::string& line) override { lines.push_back(line); }
        size_t Count(const std::string& text) const
        {
            return static_cast<size_t>(std::count_if(lines.begin(), lines.end(), [&](const std::string& line) {
                return line.find(text) != std::string::npos;
            }));
        }
    } capture;
    CLog* log = CLog::GetInstance();
    const std::map<std::string, int, std::less<>> levels = log->GetCategoryLevels();
    log->SetConsoleLoggingForTesting(true);
    log->SetColoursForTesting(false);
    log->SetCategoryLevel("usb", CLog::Info);
    log->SetOutput(&capture);

    uint32_t rate = 0;
    fake.currentClockCode = TSTATUS_NO_DEVICES;
    for (const uint32_t open : {TSTATUS_NO_DEVICES, 0u, TSTATUS_NO_DEVICES})
    {
        fake.openCode = open;
        for (int call = 0; call < 5; ++call)
            EXPECT_EQ(audio->GetCurrentSampleRate(0, 40, rate, 10), DeviceStatus::InvalidDevice);
    }
    EXPECT_EQ(capture.Count("Failed to open device"), 2u);
    EXPECT_GE(capture.Count("Successfuly opened device"), 1u);

    log->SetOutput(nullptr);
    log->SetConsoleLoggingForTesting(false);
    const auto usb = levels.find("usb");
    log->SetCategoryLevel("usb", usb != levels.end() ? usb->second : CLog::Notice);
    fake.openCode = 0;
}

// A unit the driver renumbered answers its old handle as disconnected: the handle taken
// again replaces the old one, which is closed, whichever call found it out.
TEST_F(AudioRequests, ReopeningAfterARenumberClosesTheOldHandle)
{
    struct Case
    {
        const char* what;
        std::function<Tarvel::USB::DeviceStatus()> call;
    };
    uint32_t rate = 0;
    uint16_t value = 0;
    const std::vector<Case> cases = {
        {"clock source", [&] { return audio->GetCurrentSampleRate(0, 40, rate, 10); }},
        {"control request",
         [&] {
             uint32_t transferred = 0;
             return audio->GetGenericInterface()->ControlTransfer(
                 0x21, 1, 0x0100, 0, reinterpret_cast<uint8_t*>(&value), 2, transferred, 10);
         }},
    };
    TUsbAudioHandle next = 20;
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.what);
        const auto generic = std::dynamic_pointer_cast<Tarvel::USB::TUsbInterface>(audio->GetGenericInterface());
        ASSERT_NE(generic, nullptr);
        const TUsbAudioHandle old = generic->GetHandle();
        {
            std::lock_guard<std::mutex> lock(fake.mutex);
            fake.closedHandles.clear();
            fake.handle = next;
            fake.currentClockCode = TSTATUS_NO_DEVICES; // 0xEE000071: disconnected
            fake.outCode = TSTATUS_NO_DEVICES;
        }
        EXPECT_EQ(c.call(), DeviceStatus::InvalidDevice);
        EXPECT_EQ(generic->GetHandle(), next);
        std::lock_guard<std::mutex> lock(fake.mutex);
        EXPECT_EQ(fake.closedHandles, std::vector<TUsbAudioHandle>{old});
        fake.currentClockCode = 0;
        fake.outCode = 0;
        ++next;
    }
}

TEST_F(AudioRequests, MixerCrosspointsAndLevels)
{
    fake.dspWrites.clear();
    audio->SetCrosspointGain(0, 4, 1.0);
    audio->SetCrosspointGain(6, 4, -0.5);
    audio->SetCrosspointGain(0, 20, 1.0); // no such destination
    audio->SetCrosspointGain(0, 19, 1.0); // destination kind 2 index 9 exists (10 channels)
    audio->SetCrosspointGain(13, 0, 1.0); // source kind 2 index 3 exists
    ASSERT_EQ(fake.dspWrites.size(), 4u);
    const auto crosspoint = [](uint8_t sk, uint8_t si, uint8_t dk, uint8_t di, int32_t gain) {
        std::vector<uint8_t> block = LittleEndian({77, 200});
        block.insert(block.end(), {sk, si, dk, di});
        const auto g = LittleEndian({static_cast<uint32_t>(gain)});
        block.insert(block.end(), g.begin(), g.end());
        return block;
    };
    EXPECT_EQ(fake.dspWrites[0], crosspoint(1, 0, 0, 0, 16777216));
    EXPECT_EQ(fake.dspWrites[1], crosspoint(0, 0, 0, 0, -8388608));
    EXPECT_EQ(fake.dspWrites[2], crosspoint(1, 0, 2, 9, 16777216));
    EXPECT_EQ(fake.dspWrites[3], crosspoint(2, 3, 1, 0, 16777216));

    // Each crosspoint goes out once per gain: the same gain again sends nothing.
    fake.dspWrites.clear();
    audio->SetCrosspointGain(0, 4, 1.0);
    EXPECT_TRUE(fake.dspWrites.empty());
    audio->SetCrosspointGain(0, 4, 0.5);
    audio->SetCrosspointGain(0, 4, 0.5);
    ASSERT_EQ(fake.dspWrites.size(), 1u);
    EXPECT_EQ(fake.dspWrites[0], crosspoint(1, 0, 0, 0, 8388608));

    // Levels: the driver fills the last two bytes of each record with its index + 100.
    fake.levelFiller = [](std::vector<uint8_t>& block) {
        for (size_t offset = 8; offset + 8 <= block.size(); offset += 8)
        {
            const int16_t level =
                static_cast<int16_t>(block[offset + 5] + 100 * (block[offset] + 1) + 1000 * block[offset + 4]);
            block[offset + 6] = static_cast<uint8_t>(level);
            block[offset + 7] = static_cast<uint8_t>(level >> 8);
        }
    };
    audio->RefreshLevels();
    EXPECT_EQ(audio->GetSourceLevel(9), 0 * 1000 + 100 + 3);      // source kind 0 index 3
    EXPECT_EQ(audio->GetSourceLevel(12), 2 * 1000 + 100 + 2);     // source kind 2 index 2
    EXPECT_EQ(audio->GetDestinationLevel(8), 1 * 1000 + 200 + 2); // destination kind 1 index 2
    EXPECT_EQ(audio->GetDestinationLevel(19), 2 * 1000 + 200 + 9);
    EXPECT_EQ(audio->GetDestinationLevel(20), 0 * 1000 + 100 + 0) << "no destination: first source record";

    fake.dspReplies[100] = {2, 0, 0, 0}; // fewer kind 1 destinations after a re-open
    ASSERT_EQ(audio->Open(context), DeviceStatus::Success);
    EXPECT_EQ(audio->GetDestinationLevel(3), DspMixer::kSilentLevel);

    // A mixer set up again knows none of its gains: the same gain is sent again.
    fake.dspWrites.clear();
    audio->SetCrosspointGain(0, 4, 0.5);
    EXPECT_EQ(fake.dspWrites.size(), 1u);
}

// The enable writes (property 300) among the mixer writes, in order: 1 for on, 0 for off.
std::vector<uint32_t> EnableWrites(const std::vector<std::vector<uint8_t>>& writes)
{
    std::vector<uint32_t> found;
    for (const std::vector<uint8_t>& block : writes)
        if (block.size() == 12 && block[4] == 44 && block[5] == 1) // id 300
            found.push_back(block[8]);
    return found;
}

// A process that runs the mixers turns a unit's on when it opens it and off when it closes
// it, and turns it on again when another program turned it off meanwhile; a process that
// only borrows them (the command line) does neither, whatever the unit's mixer is doing.
TEST_F(AudioRequests, OnlyAProcessRunningTheMixersTurnsThemOnOrOff)
{
    struct Case
    {
        bool runs;
        std::vector<uint32_t> atOpen, afterTurnedOff, atClose;
    };
    const Case cases[] = {{true, {1}, {1}, {0}}, {false, {}, {}, {}}};
    for (const Case& entry : cases)
    {
        SCOPED_TRACE(entry.runs ? "runs the mixers" : "borrows them");
        DspMixer::SetRunsMixers(entry.runs);
        audio->Close();
        fake.dspReplies[300] = {1, 0, 0, 0};
        fake.dspWrites.clear();
        ASSERT_EQ(audio->Open(context), DeviceStatus::Success);
        EXPECT_EQ(EnableWrites(fake.dspWrites), entry.atOpen);
        EXPECT_TRUE(audio->GetMixer()->IsEnabled()) << "the unit's mixer is on";

        // Another program turns the mix off: within a round of level refreshes it is on again.
        fake.dspReplies[300] = {0, 0, 0, 0};
        fake.dspWrites.clear();
        for (uint32_t i = 0; i < DspMixer::kEnableCheckRefreshes; ++i)
            audio->RefreshLevels();
        EXPECT_EQ(EnableWrites(fake.dspWrites), entry.afterTurnedOff);

        fake.dspWrites.clear();
        audio->Close();
        EXPECT_EQ(EnableWrites(fake.dspWrites), entry.atClose);
    }
    DspMixer::SetRunsMixers(true);
}

TEST(AudioMixer, FailedSetupAnswersQuietlyAndNoMixerAnswersMinusOne)
{
    FakeDriver fake;
    fake.dspVersion = 3;
    TUsbAudioApiDll api;
    ASSERT_EQ(api.LoadFromTable(FakeDriver::Table()), 0u);
    DeviceRecord record;
    record.identifier.uid = "u";
    TUSBAudioInterface audio(&record);
    EXPECT_EQ(audio.GetDestinationLevel(0), -1);
    EXPECT_EQ(audio.GetCrosspointGain(0, 0), -1.0);

    InterfaceContext context;
    context.driverApi = &api;
    ASSERT_EQ(audio.Open(context), DeviceStatus::Success);
    fake.dspWrites.clear();
    audio.SetCrosspointGain(0, 4, 1.0);
    audio.SetDestinationGain(0, 1.0);
    EXPECT_TRUE(fake.dspWrites.empty());
    EXPECT_EQ(audio.GetCrosspointGain(0, 4), 0.0);
    EXPECT_EQ(audio.GetSourceLevel(0), DspMixer::kSilentLevel);
    EXPECT_FALSE(audio.GetMixer()->IsEnabled());
}

// A refusal that lasts (the kernel's audio driver or another program holds the unit, or the
// driver has no such call) meets every poll: it is logged once, and again only after the
// unit was opened again.
TEST_F(AudioRequests, LastingRefusalsAreLoggedOnceUntilTheUnitIsOpenedAgain)
{
    struct Capture : CLog::Output
    {
        std::vector<std::string> lines;
        void WriteLine(const std::string& line) override { lines.push_back(line); }
    } capture;
    CLog* log = CLog::GetInstance();
    log->SetConsoleLoggingForTesting(true);
    log->SetColoursForTesting(false);
    log->SetOutput(&capture);
    // A unit held by the kernel's driver or another program is an expected state: a warning.
    // The driver left without a device (the unit unplugged under a poll) says nothing, as a
    // disconnected unit does: the unplug is told apart.
    const struct
    {
        uint32_t code;
        size_t linesPerOpen;
        const char* level;
    } cases[] = {{0xEE000007u, 1, "| warning "},
                 {0xEE000006u, 1, "| warning "},
                 {0xEE000030u, 1, "| error "},
                 {0xEE000064u, 5, "| error "},
                 {0xEE000070u, 0, ""}};
    for (const auto& c : cases)
    {
        SCOPED_TRACE(c.code);
        capture.lines.clear();
        fake.currentClockCode = c.code;
        uint32_t rate = 0;
        for (int poll = 0; poll < 5; ++poll)
            audio->GetCurrentSampleRate(0, 40, rate, 10);
        EXPECT_EQ(capture.lines.size(), c.linesPerOpen);
        for (const std::string& line : capture.lines)
            EXPECT_NE(line.find(c.level), std::string::npos) << line;
        ASSERT_EQ(audio->Reopen(), DeviceStatus::Success);
        capture.lines.erase(std::remove_if(capture.lines.begin(), capture.lines.end(),
                                           [](const std::string& line) {
                                               return line.find("TUSB Command failed") == std::string::npos;
                                           }),
                            capture.lines.end());
        for (int poll = 0; poll < 5; ++poll)
            audio->GetCurrentSampleRate(0, 40, rate, 10);
        EXPECT_EQ(capture.lines.size(), 2 * c.linesPerOpen);
    }
    fake.currentClockCode = 0;
    log->SetOutput(nullptr);
    log->SetConsoleLoggingForTesting(false);
}
