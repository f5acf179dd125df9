// Firmware update through the driver: image loading, the procedure's states, the unit leaving
// and coming back with the image's revision, uploads and the scripted failures.

#include "SimTestSupport.h"

#include <cstdio>
#include <filesystem>
#include <fstream>

using namespace simtest;

namespace
{

using Ms = std::chrono::milliseconds;

// 50 ms per phase, long enough for a poll to see each; an image of 4000 bytes takes 100 ms.
const char* kScenario = R"({"dfu": {"init_ms": 50, "enter_ms": 50, "bytes_per_ms": 40, "leave_ms": 50},
    "devices": [{"model": "QL4", "serial": "U1"}]})";
// Where no state needs to be seen on its way.
const char* kFastScenario = R"({"dfu": {"init_ms": 5, "enter_ms": 5, "bytes_per_ms": 200, "leave_ms": 5},
    "devices": [{"model": "QL4", "serial": "U1"}]})";

// The scenarios set no revision, so this has to equal the one the simulator gives a unit by
// default.
constexpr uint16_t kOldRevision = 0x0120;
constexpr uint16_t kNewRevision = 0x0135;

struct Status
{
    // 99 is no state of the procedure (they run from 0 to 6 here), so a status call that fails
    // without writing shows up in the next comparison.
    uint32_t state = 99, done = 0, total = 0, error = 0;
};

Status DfuStatus()
{
    Status s;
    EXPECT_EQ(TUSBAUDIO_GetDfuStatus(&s.state, &s.done, &s.total, &s.error), TSTATUS_SUCCESS);
    return s;
}

// Byte i is (i * 13 + 7) mod 256, so the image starts 7, 20, 33 and a shifted or swapped piece
// shows when an upload is compared. With a revision, size must be at least 6, as the header
// overwrites the first six bytes; without one, the pattern does not begin with the header's
// letters.
std::vector<uint8_t> MakeImage(size_t size, std::optional<uint16_t> revision)
{
    std::vector<uint8_t> image(size);
    for (size_t i = 0; i < size; ++i)
        image[i] = static_cast<uint8_t>(i * 13 + 7);
    if (revision)
    {
        std::memcpy(image.data(), "QCFW", 4);
        // Low byte first: 0x0135 is stored as 0x35, 0x01.
        image[4] = static_cast<uint8_t>(*revision);
        image[5] = static_cast<uint8_t>(*revision >> 8);
    }
    return image;
}

class Dfu : public SimTest
{
protected:
    void SetUp() override { Load(kScenario); }
    void TearDown() override
    {
        // Ends a procedure that a failed assertion may have left running, before the image file
        // and the base fixture go.
        TUSBAUDIO_EndDfuProc();
        std::error_code ec;
        // The error_code overload does not throw, which matters for a test that loaded no image
        // and so has an empty path.
        std::filesystem::remove(m_path, ec);
        SimTest::TearDown();
    }

    // Writes the image to a file and loads it into the driver, by a path with backslashes as a
    // Windows host would pass it.
    void LoadImage(const std::vector<uint8_t>& image)
    {
        // The process id keeps test processes running side by side from overwriting each other's
        // image. Within one process every load reuses the same file.
        m_path = std::filesystem::temp_directory_path() / ("qcsim_dfu_" + std::to_string(getpid()) + ".bin");
        // The stream is a temporary, so it is flushed and closed at the end of this statement,
        // before the driver opens the file.
        std::ofstream(m_path, std::ios::binary)
            .write(reinterpret_cast<const char*>(image.data()), static_cast<std::streamsize>(image.size()));
        // Each byte becomes one UTF-16 unit, which presumes an ASCII path.
        std::u16string wide;
        for (char c : m_path.string())
            wide.push_back(c == '/' ? u'\\' : static_cast<char16_t>(c));
        ASSERT_EQ(TUSBAUDIO_LoadFirmwareImageFromFile(wide.c_str(), 0), TSTATUS_SUCCESS);
    }

    // Polls until the procedure reaches `last` (or a state after it); the distinct states seen.
    static std::vector<Status> PollUntil(uint32_t last)
    {
        // An entry is added when the state or the byte count changes, so state 3 can fill several
        // entries with growing counts. The wait also ends on state 6, a failure, because 6 >= 5;
        // callers that expect success must therefore check the last state themselves.
        std::vector<Status> seen;
        EXPECT_TRUE(WaitFor([&] {
            const Status s = DfuStatus();
            if (seen.empty() || seen.back().state != s.state || seen.back().done != s.done)
                seen.push_back(s);
            return s.state >= last;
        })) << "state "
            << seen.back().state;
        return seen;
    }

    // Asks the simulator about the unit itself, without a driver handle, so it also works while
    // the unit is off the bus.
    static qcsim_device_info Info(const char* serial)
    {
        qcsim_device_info info{};
        EXPECT_EQ(qcsim_device_find(serial, &info), QCSIM_OK);
        return info;
    }

    // Opens a new handle each time, so the revision comes from the device as it is now and not
    // from a handle opened before the restart.
    static uint16_t RevisionSeenByHost(const char* serial)
    {
        const auto h = Open(serial);
        TUsbAudioDeviceProperties p;
        EXPECT_EQ(TUSBAUDIO_GetDeviceProperties(h, &p), TSTATUS_SUCCESS);
        TUSBAUDIO_CloseDevice(h);
        return static_cast<uint16_t>(p.usbRevisionId);
    }

    std::filesystem::path m_path;
};

TEST_F(Dfu, DownloadRunsThroughItsStatesAndTheUnitComesBackWithTheNewRevision)
{
    // The host ends the procedure as soon as it sees state 4 or 5; either way the unit comes back.
    for (const uint32_t endAt : {4u, 5u})
    {
        SCOPED_TRACE(endAt);
        // Loaded again for each pass, because the pass before leaves the unit with the new
        // revision.
        Load(kScenario);
        HotplugRecorder hotplug;
        const auto image = MakeImage(4000, kNewRevision);
        LoadImage(image);
        const auto h = Open("U1");
        // 0x20 marks the last image, which makes the procedure pass through state 4. The next test
        // sends 0x10 for an image that others follow.
        EXPECT_EQ(TUSBAUDIO_StartDfuDownload(0, 0, 0x20), TSTATUS_SUCCESS);

        std::vector<uint8_t> s;
        // The unit is still on the bus in state 1, hence busy and not disconnected. This has to
        // run within the 50 ms of init_ms.
        EXPECT_EQ(In(h, 0xB2, 0, 190, s), TSTATUS_DEVICE_BUSY) << "initialising";
        EXPECT_EQ(TUSBAUDIO_StartDfuDownload(0, 0, 0x20), TSTATUS_DEVICE_IN_USE);
        ASSERT_TRUE(WaitFor([] { return DfuStatus().state >= 2; }));
        // Off the bus from here on.
        EXPECT_EQ(In(h, 0xB2, 0, 190, s), TSTATUS_DEVICE_DISCONNECTED);
        EXPECT_EQ(TUSBAUDIO_EnumerateDevices(), TSTATUS_SUCCESS);
        EXPECT_EQ(TUSBAUDIO_GetDeviceCount(), 0u);

        // State 2 has already been reached here, so the recorded list begins with 2, as the
        // expected lists do.
        const auto seen = PollUntil(endAt);
        for (size_t i = 1; i < seen.size(); ++i)
        {
            EXPECT_GE(seen[i].state, seen[i - 1].state);
            EXPECT_GE(seen[i].done, seen[i - 1].done);
            EXPECT_EQ(seen[i].total, 4000u);
        }
        // Folds entries that differ in byte count alone: 2, 3, 3, 3, 4 becomes 2, 3, 4.
        std::vector<uint32_t> states;
        for (const auto& st : seen)
            if (states.empty() || states.back() != st.state)
                states.push_back(st.state);
        const std::vector<uint32_t> expected =
            endAt == 5 ? std::vector<uint32_t>{2, 3, 4, 5} : std::vector<uint32_t>{2, 3, 4};
        EXPECT_EQ(states, expected);
        EXPECT_EQ(seen.back().done, 4000u);
        // In state 4 all 4000 bytes are written but the unit has not restarted, so it still
        // reports 0x0120.
        EXPECT_EQ(Info("U1").revision, endAt == 4 ? kOldRevision : kNewRevision)
            << "the new firmware runs once the unit has restarted";
        ASSERT_EQ(TUSBAUDIO_EndDfuProc(), TSTATUS_SUCCESS);
        EXPECT_EQ(DfuStatus().state, 0u);

        // When the procedure is ended in state 4 the unit is still away, so its arrival has to be
        // waited for.
        ASSERT_TRUE(WaitFor([&] { return hotplug.Events().size() == 2; }));
        const auto events = hotplug.Events();
        EXPECT_FALSE(events[0].arrived);
        EXPECT_TRUE(events[1].arrived);
        EXPECT_EQ(events[1].productId, 0xAF70);
        EXPECT_EQ(RevisionSeenByHost("U1"), kNewRevision);
        EXPECT_EQ(Info("U1").revision, kNewRevision);

        // An upload reads back what was written, and the unit leaves and returns again.
        TUSBAUDIO_EnumerateDevices();
        // The previous enumeration found no device, so index 0 means nothing until the list is
        // read again.
        ASSERT_EQ(TUSBAUDIO_StartDfuUpload(0, 0, 32), TSTATUS_SUCCESS);
        const auto up = PollUntil(5);
        EXPECT_EQ(up.back().state, 5u);
        EXPECT_EQ(up.back().total, 4000u);
        uint32_t size = 0, copied = 0;
        ASSERT_EQ(TUSBAUDIO_GetFirmwareImageSize(&size, 1), TSTATUS_SUCCESS);
        std::vector<uint8_t> back(size);
        ASSERT_EQ(TUSBAUDIO_GetFirmwareImage(back.data(), size, &copied, 0), TSTATUS_SUCCESS);
        EXPECT_EQ(back, image);
        // Two notices from the download and two from the upload. No wait is needed, since the unit
        // is back before state 5 is reported.
        EXPECT_EQ(hotplug.Events().size(), 4u);
        ASSERT_EQ(TUSBAUDIO_EndDfuProc(), TSTATUS_SUCCESS);
    }
}

TEST_F(Dfu, ImagesBeforeTheLastEndWithoutTheReturnToTheApplication)
{
    HotplugRecorder hotplug;
    LoadImage(MakeImage(1000, std::nullopt));
    TUSBAUDIO_EnumerateDevices();
    ASSERT_EQ(TUSBAUDIO_StartDfuDownload(0, 0, 0x10), TSTATUS_SUCCESS);
    const auto first = PollUntil(5);
    for (const auto& st : first)
        EXPECT_NE(st.state, 4u);
    // Back on the bus when state 5 is reported, so the next image can start at once.
    ASSERT_EQ(hotplug.Events().size(), 2u);
    EXPECT_TRUE(hotplug.Events()[1].arrived);
    EXPECT_EQ(Info("U1").revision, kOldRevision) << "an image without a header keeps the revision";
    ASSERT_EQ(TUSBAUDIO_EndDfuProc(), TSTATUS_SUCCESS);

    LoadImage(MakeImage(2000, kNewRevision));
    TUSBAUDIO_EnumerateDevices();
    // The second argument counts the images: 0 for the first, 1 for this one.
    ASSERT_EQ(TUSBAUDIO_StartDfuDownload(0, 1, 0x20), TSTATUS_SUCCESS);
    EXPECT_EQ(PollUntil(5).back().state, 5u);
    EXPECT_EQ(RevisionSeenByHost("U1"), kNewRevision);
}

TEST_F(Dfu, ScriptedFailures)
{
    struct Case
    {
        const char* name;
        int kind;
        // For a failure, the status to report, where 0 gives the generic error; for a stuck
        // procedure, the state it stays in.
        uint32_t value;
        uint32_t error; // 0: the procedure does not fail by itself
        bool comesBack; // without a plug
    };
    const Case cases[] = {
        {"error state", QCSIM_DFU_FAIL, TSTATUS_REQUEST_STALLED, TSTATUS_REQUEST_STALLED, true},
        {"error without status", QCSIM_DFU_FAIL, 0, TSTATUS_GENERIC_ERROR, true},
        {"unplugged halfway", QCSIM_DFU_UNPLUG, 0, TSTATUS_DEVICE_DISCONNECTED, false},
        {"stuck entering DFU mode", QCSIM_DFU_STUCK, 2, 0, true},
        {"stuck initialising", QCSIM_DFU_STUCK, 1, 0, true},
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE(c.name);
        // The pass before ended with a successful update, so the old revision has to be restored.
        Load(kFastScenario);
        HotplugRecorder hotplug;
        LoadImage(MakeImage(4000, kNewRevision));
        TUSBAUDIO_EnumerateDevices();
        ASSERT_EQ(qcsim_script_dfu("U1", c.kind, c.value), QCSIM_OK);
        ASSERT_EQ(TUSBAUDIO_StartDfuDownload(0, 0, 0x20), TSTATUS_SUCCESS);

        if (c.error != 0)
        {
            const auto seen = PollUntil(6);
            EXPECT_EQ(seen.back().state, 6u);
            EXPECT_EQ(seen.back().error, c.error);
            // The script strikes after half of the 4000 bytes.
            EXPECT_EQ(seen.back().done, 2000u) << "halfway";
            std::this_thread::sleep_for(Ms(30));
            EXPECT_EQ(DfuStatus().state, 6u) << "a failure stays until the procedure ends";
        }
        else
        {
            // An undisturbed run takes about 5 + 5 + 4000 / 200 + 5 = 35 ms, so after 100 ms the
            // state can only be due to the script.
            std::this_thread::sleep_for(Ms(100));
            EXPECT_EQ(DfuStatus().state, c.value) << "still stuck";
        }
        ASSERT_EQ(TUSBAUDIO_EndDfuProc(), TSTATUS_SUCCESS);
        if (c.comesBack)
        {
            ASSERT_TRUE(WaitFor([] { return Info("U1").plugged == 1; }));
        }
        else
        {
            // Well beyond the 5 ms of leave_ms, so a unit that was going to return would have done
            // so.
            std::this_thread::sleep_for(Ms(30));
            EXPECT_EQ(Info("U1").plugged, 0);
            // The unit must not count as restarting any more, or the plug below would be refused.
            EXPECT_EQ(Info("U1").dfu_away, 0);
            ASSERT_EQ(qcsim_plug("U1"), QCSIM_OK);
        }
        EXPECT_EQ(RevisionSeenByHost("U1"), kOldRevision) << "the old firmware runs on";
        // The script is used up: the next procedure succeeds.
        TUSBAUDIO_EnumerateDevices();
        // The image is not loaded again: the driver keeps it after the procedure ends.
        ASSERT_EQ(TUSBAUDIO_StartDfuDownload(0, 0, 0x20), TSTATUS_SUCCESS);
        EXPECT_EQ(PollUntil(5).back().state, 5u);
        ASSERT_EQ(TUSBAUDIO_EndDfuProc(), TSTATUS_SUCCESS);
        EXPECT_EQ(RevisionSeenByHost("U1"), kNewRevision);
    }
    // Neither state 5 as a place to get stuck nor an unknown kind is accepted.
    EXPECT_EQ(qcsim_script_dfu("U1", QCSIM_DFU_STUCK, 5), QCSIM_E_ARGUMENT);
    EXPECT_EQ(qcsim_script_dfu("U1", 9, 0), QCSIM_E_ARGUMENT);
}

TEST_F(Dfu, PullingTheCableDuringTheUpdateFailsItAndTheUnitStaysOff)
{
    // With init_ms at 0 the first status is already state 2, and 5000 ms holds it there, so the
    // steps below need no waiting.
    Load(R"({"dfu": {"init_ms": 0, "enter_ms": 5000}, "devices": [{"model": "QL1", "serial": "U1"}]})");
    LoadImage(MakeImage(100, kNewRevision));
    TUSBAUDIO_EnumerateDevices();
    ASSERT_EQ(TUSBAUDIO_StartDfuDownload(0, 0, 0x20), TSTATUS_SUCCESS);
    EXPECT_EQ(DfuStatus().state, 2u);
    EXPECT_EQ(Info("U1").dfu_away, 1);
    EXPECT_EQ(qcsim_plug("U1"), QCSIM_E_STATE) << "it is restarting";
    ASSERT_EQ(qcsim_unplug("U1"), QCSIM_OK);
    // The failure shows at once, without polling, and ending the procedure does not bring the unit
    // back.
    const Status s = DfuStatus();
    EXPECT_EQ(s.state, 6u);
    EXPECT_EQ(s.error, TSTATUS_DEVICE_DISCONNECTED);
    ASSERT_EQ(TUSBAUDIO_EndDfuProc(), TSTATUS_SUCCESS);
    EXPECT_EQ(Info("U1").plugged, 0);
    EXPECT_EQ(qcsim_plug("U1"), QCSIM_OK);
}

TEST_F(Dfu, RefusedStarts)
{
    Load(R"({"dfu": {"init_ms": 0, "enter_ms": 0, "leave_ms": 0},
        "devices": [{"model": "QL4", "serial": "U1"}, {"model": "QL4", "serial": "U2", "flags": "0x302"}]})");
    TUSBAUDIO_EnumerateDevices();
    // Has to come before LoadImage, as a loaded image stays.
    EXPECT_EQ(TUSBAUDIO_StartDfuDownload(0, 0, 0x20), TSTATUS_NOT_ALLOWED) << "no image loaded";
    EXPECT_EQ(TUSBAUDIO_LoadFirmwareImageFromFile(u"/nonexistent/fw.bin", 0), TSTATUS_ENTITY_NOT_FOUND);
    LoadImage(MakeImage(64, std::nullopt));
    // Index 1 is U2, whose flags leave it without the interface; index 7 lies beyond the two
    // devices. A refused start leaves nothing running, so the start on index 0 below still
    // succeeds.
    EXPECT_EQ(TUSBAUDIO_StartDfuDownload(1, 0, 0x20), TSTATUS_NOT_SUPPORTED) << "no DFU interface";
    EXPECT_EQ(TUSBAUDIO_StartDfuDownload(7, 0, 0x20), TSTATUS_INVALID_INDEX);
    // The old fault rule still makes a transfer fail.
    ASSERT_EQ(qcsim_inject_failure("U1", "DfuTransfer", -1, TSTATUS_TIMEOUT, 1), QCSIM_OK);
    ASSERT_EQ(TUSBAUDIO_StartDfuDownload(0, 0, 0x20), TSTATUS_SUCCESS);
    const Status s = PollUntil(5).back();
    EXPECT_EQ(s.state, 6u);
    EXPECT_EQ(s.error, TSTATUS_TIMEOUT);
}

} // namespace
