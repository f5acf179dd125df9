// Enumeration, handles, identity records and plug state, through the exported functions.

#include "SimTestSupport.h"

#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>

using namespace simtest;

namespace
{

// Runs the driver's calls against simulated units described in JSON scenarios and checks what a
// host program would see. Enumeration takes a snapshot: counts and indexes refer to the latest
// one, while an open handle stays tied to its unit and has to be closed even after that unit is
// gone. The qcsim_ functions play the part of the cable, plugging, unplugging, adding and
// reordering units between the driver calls. The last two tests cover the scenario reader, both
// its error messages and its loading from a file.
class Enumeration : public SimTest
{
};

// Array order matters: Q4A becomes index 0 and Q2B index 1, and the tests below open and compare
// by those positions.
const char* kTwoDevices = R"({
  "devices": [
    {"model": "QL4", "serial": "Q4A"},
    {"model": "QL2", "serial": "Q2B", "product": "Quillet 2 Boot 0 Mode"}
  ]})";

TEST_F(Enumeration, DefaultScenarioOffersOneQl4WithItsIdentity)
{
    // The major version sits in the upper 16 bits and the minor in the lower, so 0x00050008 is
    // 5.8.
    EXPECT_EQ(TUSBAUDIO_GetApiVersion(), 0x00050008u);
    EXPECT_EQ(TUSBAUDIO_CheckApiVersion(5, 8), TSTATUS_SUCCESS);
    // A caller built for a newer minor version or for another major version is refused; 5.8 itself
    // passes.
    EXPECT_EQ(TUSBAUDIO_CheckApiVersion(5, 9), TSTATUS_VERSION_MISMATCH);
    EXPECT_EQ(TUSBAUDIO_CheckApiVersion(6, 0), TSTATUS_VERSION_MISMATCH);

    // Has to come before the count and the open, which both work on the list this call builds.
    ASSERT_EQ(TUSBAUDIO_EnumerateDevices(), TSTATUS_SUCCESS);
    ASSERT_EQ(TUSBAUDIO_GetDeviceCount(), 1u);
    TUsbAudioHandle h = 0;
    ASSERT_EQ(TUSBAUDIO_OpenDeviceByIndex(0, &h), TSTATUS_SUCCESS);
    EXPECT_NE(h, 0u);

    TUsbAudioDeviceProperties p;
    // Filling the record with 0xAB first makes an unwritten byte visible. Without it the zero
    // check on the tail could pass by chance.
    std::memset(&p, 0xAB, sizeof p);
    ASSERT_EQ(TUSBAUDIO_GetDeviceProperties(h, &p), TSTATUS_SUCCESS);
    EXPECT_EQ(p.usbVendorId, 0x1D5Au);
    EXPECT_EQ(p.usbProductId, 0xAF70u);
    EXPECT_EQ(p.usbRevisionId, 0x0120u);
    EXPECT_EQ(Utf8(p.serialNumberString), kDefaultSerial);
    EXPECT_EQ(Utf8(p.manufacturerString), "Tarvel");
    EXPECT_EQ(Utf8(p.productString), "Quillet 4");
    // High speed, DFU and audio; the only device is the current ASIO device.
    EXPECT_EQ(p.flags, 0x2u | 0x10u | 0x100u | 0x200u | 0x1000u);
    // The record's offsets as the host reads them.
    const auto* raw = reinterpret_cast<const uint8_t*>(&p);
    // Pins the layout: the serial starts at 12, the manufacturer 256 bytes later at 268, the
    // product at 268 + 256 = 524. The strings are UTF-16 in little-endian order, so the byte at
    // each start is the first letter itself.
    EXPECT_EQ(raw[12], 'Q');
    EXPECT_EQ(raw[268], 'T');
    EXPECT_EQ(raw[524], 'Q');
    EXPECT_EQ(raw[784], 0) << "reserved tail is zeroed";

    char16_t id[512];
    ASSERT_EQ(TUSBAUDIO_GetDeviceInstanceIdString(h, id, 512), TSTATUS_SUCCESS);
    EXPECT_EQ(Utf8(id), "USB\\VID_1D5A&PID_AF70\\QL4X240117");
    // The id is 32 characters plus a terminator, so room for 10 is refused with an error and not
    // answered with a shortened id that reports success.
    EXPECT_EQ(TUSBAUDIO_GetDeviceInstanceIdString(h, id, 10), TSTATUS_BUFFER_TOO_SMALL);

    char16_t text[128];
    // Index 2 is the product string and 0x0409 the USB language id for US English.
    ASSERT_EQ(TUSBAUDIO_GetUsbStringDescriptorString(h, 2, 0x0409, text, 128), TSTATUS_SUCCESS);
    EXPECT_EQ(Utf8(text), "Quillet 4");
    // No string has index 9, and the unit answers that with a stall, not with an empty text.
    EXPECT_EQ(TUSBAUDIO_GetUsbStringDescriptorString(h, 9, 0x0409, text, 128), TSTATUS_REQUEST_STALLED);

    EXPECT_EQ(TUSBAUDIO_CloseDevice(h), TSTATUS_SUCCESS);
    // After the close the handle is unknown, which is a different answer from the one for an open
    // handle whose unit was unplugged (TSTATUS_DEVICE_DISCONNECTED).
    EXPECT_EQ(TUSBAUDIO_GetDeviceProperties(h, &p), TSTATUS_INVALID_HANDLE);
    EXPECT_STRNE(TUSBAUDIO_StatusCodeStringA(TSTATUS_INVALID_HANDLE), "");
    // An unknown code still yields a printable text, so callers can log the result without a null
    // check.
    EXPECT_STREQ(TUSBAUDIO_StatusCodeStringA(0x12345678), "Unknown status code.");
}

TEST_F(Enumeration, ProductStringCarriesTheBootModeWords)
{
    Load(kTwoDevices);
    const auto h = Open("Q2B");
    TUsbAudioDeviceProperties p;
    ASSERT_EQ(TUSBAUDIO_GetDeviceProperties(h, &p), TSTATUS_SUCCESS);
    EXPECT_EQ(p.usbProductId, 0xAF90u);
    // The scenario's "product" key replaces the model's own product string; searching for the
    // words leaves the rest of the name free to change.
    EXPECT_NE(Utf8(p.productString).find("Boot 0 Mode"), std::string::npos);
}

// A handle outlives its unit. After the unplug, calls on it report a disconnect until CloseDevice,
// which succeeds once and then finds no such handle.
TEST_F(Enumeration, UnplugInvalidatesHandlesWithTheQuietCodes)
{
    Load(kTwoDevices);
    // Created after Load and before the unplug, so it holds exactly the departure and the later
    // return, in that order.
    HotplugRecorder hotplug;
    const auto h = Open("Q4A");
    ASSERT_EQ(qcsim_unplug("Q4A"), QCSIM_OK);

    std::vector<uint8_t> s;
    EXPECT_EQ(In(h, 0xB2, 0, 190, s), TSTATUS_DEVICE_DISCONNECTED);
    TUsbAudioDeviceProperties p;
    EXPECT_EQ(TUSBAUDIO_GetDeviceProperties(h, &p), TSTATUS_DEVICE_DISCONNECTED);
    // The index of the enumeration made before the unplug no longer opens.
    TUsbAudioHandle again = 0;
    // Index 0 stays bound to the missing Q4A and does not slide on to Q2B, so a stale index can't
    // open the wrong unit.
    EXPECT_EQ(TUSBAUDIO_OpenDeviceByIndex(0, &again), TSTATUS_DEVICE_NOT_PRESENT);
    EXPECT_EQ(TUSBAUDIO_CloseDevice(h), TSTATUS_SUCCESS);
    EXPECT_EQ(TUSBAUDIO_CloseDevice(h), TSTATUS_INVALID_HANDLE);

    ASSERT_EQ(TUSBAUDIO_EnumerateDevices(), TSTATUS_SUCCESS);
    EXPECT_EQ(TUSBAUDIO_GetDeviceCount(), 1u);
    // Unplugging a unit that is already out is a state error, not a silent success.
    EXPECT_EQ(qcsim_unplug("Q4A"), QCSIM_E_STATE);

    // Back again: a fresh handle works, the old one stays dead, state survived.
    ASSERT_EQ(qcsim_plug("Q4A"), QCSIM_OK);
    const auto h2 = Open("Q4A");
    EXPECT_EQ(State(h2, 190).size(), 190u);

    const auto events = hotplug.Events();
    ASSERT_EQ(events.size(), 2u);
    EXPECT_FALSE(events[0].arrived);
    EXPECT_TRUE(events[1].arrived);
    // The device path has # where the instance id has a backslash.
    EXPECT_EQ(events[0].path, "\\\\?\\USB#VID_1D5A&PID_AF70#Q4A#{a5dcbf10-6530-11d2-901f-00c04fb951ed}");
}

TEST_F(Enumeration, ArrivalsGoLastAndRenumberReordersTheNextEnumeration)
{
    Load(kTwoDevices);
    // Reads the serial at an index of the current enumeration and closes the handle again. It uses
    // EXPECT because gtest's ASSERT macros return without a value and don't compile in a function
    // that returns one.
    auto serialAt = [](uint32_t i) {
        TUsbAudioHandle h = 0;
        EXPECT_EQ(TUSBAUDIO_OpenDeviceByIndex(i, &h), TSTATUS_SUCCESS);
        TUsbAudioDeviceProperties p;
        TUSBAUDIO_GetDeviceProperties(h, &p);
        TUSBAUDIO_CloseDevice(h);
        return Utf8(p.serialNumberString);
    };
    ASSERT_EQ(qcsim_add_device(R"({"model": "QL1", "serial": "Q1C"})"), QCSIM_OK);
    TUSBAUDIO_EnumerateDevices();
    ASSERT_EQ(TUSBAUDIO_GetDeviceCount(), 3u);
    EXPECT_EQ(serialAt(0), "Q4A");
    EXPECT_EQ(serialAt(2), "Q1C");

    // Q4A is left out on purpose: units not named follow the named ones, giving Q1C, Q2B, Q4A.
    const char* order[] = {"Q1C", "Q2B"};
    ASSERT_EQ(qcsim_renumber(order, 2), QCSIM_OK);
    EXPECT_EQ(serialAt(0), "Q4A") << "indexes hold until the next enumeration";
    TUSBAUDIO_EnumerateDevices();
    EXPECT_EQ(serialAt(0), "Q1C");
    EXPECT_EQ(serialAt(1), "Q2B");
    EXPECT_EQ(serialAt(2), "Q4A");

    const char* unknown[] = {"NOPE"};
    EXPECT_EQ(qcsim_renumber(unknown, 1), QCSIM_E_NO_DEVICE);
    EXPECT_EQ(qcsim_add_device(R"({"model": "QL1", "serial": "Q1C"})"), QCSIM_E_STATE);
    TUsbAudioHandle h;
    // Three units make 0 to 2 valid. An index past the list differs from a listed one whose unit
    // has left, which gives TSTATUS_DEVICE_NOT_PRESENT.
    EXPECT_EQ(TUSBAUDIO_OpenDeviceByIndex(3, &h), TSTATUS_INVALID_INDEX);
}

TEST_F(Enumeration, ScenarioMistakesAreRejectedWithTheirPlace)
{
    struct Case
    {
        const char* json;
        // Only a part of the error text, so the wording around it may change without breaking the
        // case.
        const char* message;
    };
    // Several rows sit just past a limit. The QL4 record is 190 bytes, or 95 words numbered 0 to
    // 94, so word "95" is the first one out of range; MAINMIXCHANMUTE has one word, so [1] is one
    // too far.
    const Case cases[] = {
        {"{", "not valid JSON"},
        {R"({"devices": [{"model": "QL9"}]})", "devices[0].model"},
        {R"({"devices": [{"model": "QL4", "serail": "x"}]})", "unknown key \"serail\""},
        {R"({"devices": [{"model": "QL4", "serial": "A#B"}]})", "devices[0].serial"},
        {R"({"devices": [{"model": "QL4", "serial": "A"}, {"model": "QL1", "serial": "A"}]})", "twice"},
        {R"({"devices": [{"model": "QL4", "sample_rate": 12345}]})", "sample_rate"},
        {R"({"devices": [{"model": "QL4", "state": {"MAINMIXCHANMUTE[1]": 1}}]})", "spans 1 words"},
        {R"({"devices": [{"model": "QL4", "state": {"95": 1}}]})", "out of range"},
        {R"({"devices": [{"model": "QL4", "state": {"LEDINTENSITY": "0xZZ"}}]})", "not a number"},
        {R"({"devices": [{"model": "QL4", "asio": {"buffer_size": 100}}]})", "asio.buffer_size"},
        {R"({"devices": [{"model": "QL4", "current_clock": 7}]})", "current_clock"},
        {R"({"devices": [{"model": "QL4", "memory": []}]})", "devices[0].memory: not a setting of the QL4"},
        {R"({"devices": [{"model": "BT2", "state": {"0": 1}}]})", "devices[0].state: not a setting of the BT2"},
        {R"({"devices": [{"model": "BT2", "memory": [{"entity": 75, "control": 0, "value": 1}]}]})",
         "memory[0].entity"},
        {R"({"devices": [{"model": "BT4", "memory": [{"entity": 79, "control": 0}]}]})",
         "either \"value\" or \"bytes\""},
        {R"({"devices": [{"model": "BTXR", "feature_units": [{"entity": 10}]}]})", "holds the unit's memory"},
        {R"({"devices": [{"model": "BTSS", "product_id": "0xAF21"}]})", "companion's id"},
        {R"({"devices": [{"model": "BTSS", "state": {"1.iNOPE": 1}}]})", "no field iNOPE in block 1"},
        {R"({"devices": [{"model": "BTSS", "state": {"1.iMAINMIXLEVELCHANNEL[64]": 1}}]})", "spans 64 words"},
        {R"({"devices": [{"model": "BTX8", "companion": {}}]})", "not a setting of the BTX8"},
        {R"({"devices": [{"model": "BTSS", "screen": {"width": 5000}}]})", "screen.width: out of range"},
        {R"({"dfu": {"init_ms": -1}})", "dfu.init_ms"},
    };
    for (const auto& c : cases)
    {
        EXPECT_EQ(qcsim_reset(c.json), QCSIM_E_SCENARIO) << c.json;
        EXPECT_NE(std::string(qcsim_last_error()).find(c.message), std::string::npos)
            << c.json << " -> " << qcsim_last_error();
    }
    // A rejected scenario leaves the driver as it was.
    TUSBAUDIO_EnumerateDevices();
    // The single unit is the one from the scenario in force before the loop.
    EXPECT_EQ(TUSBAUDIO_GetDeviceCount(), 1u);
}

TEST_F(Enumeration, ScenarioFileComesFromTheEnvironment)
{
    // The process id keeps test processes running side by side from overwriting each other's file.
    const auto path = std::filesystem::temp_directory_path() / ("qcsim_env_" + std::to_string(getpid()) + ".json");
    {
        // The enclosing block closes the stream, so the text is on disk before the reset reads it.
        std::ofstream f(path);
        f << R"({ // comments are allowed
          "vendor_id": "0x1234",
          "devices": [{"model": "QL1", "serial": "ENV1", "awaiting_init": true,
                       "state": {"LOOPBACK": 1, "LOOPBACKMIX_CHANLEVELLEFT[2]": -512}}]})";
    }
    setenv("QC_SIM_SCENARIO", path.c_str(), 1);
    // A null scenario makes the reset read the file named by QC_SIM_SCENARIO. The result is
    // checked only after the variable and the file are removed, so a failure here does not leave
    // them behind for later tests.
    const int rc = qcsim_reset(nullptr);
    unsetenv("QC_SIM_SCENARIO");
    std::filesystem::remove(path);
    ASSERT_EQ(rc, QCSIM_OK) << qcsim_last_error();

    qcsim_device_info info;
    ASSERT_EQ(qcsim_device_find("ENV1", &info), QCSIM_OK);
    EXPECT_EQ(info.vendor_id, 0x1234);
    // "awaiting_init" selects this product id; an initialised QL1 shows 0xAF80.
    EXPECT_EQ(info.product_id, 0xAF82);
    EXPECT_EQ(info.awaiting_init, 1);
    uint16_t w = 0;
    ASSERT_EQ(qcsim_get_state_word("ENV1", 19, &w), QCSIM_OK);
    EXPECT_EQ(w, 1);
    // Word 8 is entry 2 of a field that starts at word 6. The value -512 is stored as 16-bit two's
    // complement: 65536 - 512 = 65024 = 0xFE00.
    ASSERT_EQ(qcsim_get_state_word("ENV1", 8, &w), QCSIM_OK);
    EXPECT_EQ(w, 0xFE00);
    // A file that can't be opened gives the same code as a file with faulty content.
    EXPECT_EQ(qcsim_reset_from_file("/nonexistent/scenario.json"), QCSIM_E_SCENARIO);
}

} // namespace
