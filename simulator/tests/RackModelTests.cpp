// The rack model: its audio interface and its companion with the same serial, the state-block
// protocol on the companion, the screenshot pages and a firmware update of the whole unit.

#include "SimTestSupport.h"

#include <cstdio>
#include <filesystem>
#include <fstream>
#include <map>

using namespace simtest;

namespace
{

// Both interfaces of a rack report the same serial, so the tests pass one of these product ids to
// Open to say which one they mean.
constexpr uint32_t kAudioPid = 0xAF20;
constexpr uint32_t kCompanionPid = 0xAF21;

// The order counts: devices are enumerated as listed, a plugged companion right after its audio
// interface. R1 takes indexes 0 and 1, R2 index 2 and Q4 index 3.
const char* kRacks = R"({"devices": [
    {"model": "BTSS", "serial": "R1"},
    {"model": "BTSS", "serial": "R2", "companion": {"plugged": false}},
    {"model": "QL4", "serial": "Q4"}]})";

class RackModel : public SimTest
{
protected:
    void SetUp() override { Load(kRacks); }

    // Reads a whole block with request 0x80 + block. The length is only an upper limit, so callers
    // may pass 2000 for any block. The read also has an effect on the unit: it drops the block's
    // pending changes and starts the update counter again at 0. A failed request is recorded with
    // EXPECT, since ASSERT cannot be used in a function that returns a value.
    static std::vector<uint8_t> GetState(TUsbAudioHandle h, uint8_t block, uint32_t length)
    {
        std::vector<uint8_t> out;
        EXPECT_EQ(VendorIn(h, static_cast<uint8_t>(0x80 + block), 0, 0, length, out), TSTATUS_SUCCESS);
        return out;
    }

    // A decoded GET_UPDATE reply. next is the block to ask for next, not a counter; each entry is
    // parameter index, sub-index and value.
    struct Update
    {
        uint16_t status, continuation, next;
        std::vector<std::array<uint16_t, 3>> entries;
    };
    // Sends request 0x88 + block with the counter the host has reached. That counter runs across
    // the blocks: a chain over blocks 0 to 3 uses 0, 1, 2, 3, and a full read takes it back to 0.
    // The 194 bytes are one header word and room for 32 entries of three words, 2 + 32 * 6.
    static Update GetUpdate(TUsbAudioHandle h, uint8_t block, uint16_t counter)
    {
        std::vector<uint8_t> r;
        EXPECT_EQ(VendorIn(h, static_cast<uint8_t>(0x88 + block), 0, counter, 194, r), TSTATUS_SUCCESS);
        Update u{};
        // Without a header word there is nothing to decode; the caller gets zeros and no entries
        // instead of a read past the end.
        if (r.size() < 2)
            return u;
        // Status is in bits 11 to 15, the continuation flag in bits 3 to 7 and the next block in
        // bits 0 to 2. Status 18, the request for a full read, is 18 << 11 = 0x9000.
        const uint16_t header = Word(r, 0);
        u.status = header >> 11;
        u.continuation = (header >> 3) & 31;
        u.next = header & 7;
        // 3 * k + 3 is the last word of entry k, so an incomplete entry at the end is left out. A
        // full reply has 97 words: k = 31 ends at word 96 and is the last one taken.
        for (size_t k = 0; 3 * k + 3 < r.size() / 2; ++k)
            u.entries.push_back({Word(r, 1 + 3 * k), Word(r, 2 + 3 * k), Word(r, 3 + 3 * k)});
        return u;
    }

    // Packs a value as the two payload bytes of a parameter write, low byte first: 0x1234 becomes
    // 0x34, 0x12.
    static std::vector<uint8_t> Le(uint16_t v) { return {static_cast<uint8_t>(v), static_cast<uint8_t>(v >> 8)}; }
};

TEST_F(RackModel, TwoInterfacesWithOneSerial)
{
    ASSERT_EQ(TUSBAUDIO_EnumerateDevices(), TSTATUS_SUCCESS);
    std::vector<std::pair<std::string, uint32_t>> seen;
    for (uint32_t i = 0; i < TUSBAUDIO_GetDeviceCount(); ++i)
    {
        TUsbAudioHandle h = 0;
        ASSERT_EQ(TUSBAUDIO_OpenDeviceByIndex(i, &h), TSTATUS_SUCCESS);
        TUsbAudioDeviceProperties p;
        ASSERT_EQ(TUSBAUDIO_GetDeviceProperties(h, &p), TSTATUS_SUCCESS);
        seen.emplace_back(Utf8(p.serialNumberString), p.usbProductId);
        if (p.usbProductId == kCompanionPid)
        {
            char16_t id[512];
            ASSERT_EQ(TUSBAUDIO_GetDeviceInstanceIdString(h, id, 512), TSTATUS_SUCCESS);
            EXPECT_EQ(Utf8(id), "USB\\VID_1D5A&PID_AF21\\R1");
            EXPECT_EQ(Utf8(p.productString), "Baltaro Tower Control");
            EXPECT_EQ(p.flags & (TUSBAUDIO_DEVPROP_FLAG_AUDIO_CLASS20 | TUSBAUDIO_DEVPROP_FLAG_DFU_SUPPORTED), 0u);
        }
        TUSBAUDIO_CloseDevice(h);
    }
    const std::vector<std::pair<std::string, uint32_t>> expected{
        {"R1", kAudioPid}, {"R1", kCompanionPid}, {"R2", kAudioPid}, {"Q4", 0xAF70}};
    EXPECT_EQ(seen, expected) << "R2's companion starts unplugged";
    qcsim_device_info info;
    // Index 1 is R1's companion. It reports the same model as the audio interface, and the
    // companion flag tells the two apart.
    ASSERT_EQ(qcsim_device_get(1, &info), QCSIM_OK);
    EXPECT_EQ(info.companion, 1);
    EXPECT_STREQ(info.model, "BTSS");
    ASSERT_EQ(qcsim_device_find("R1", &info), QCSIM_OK);
    EXPECT_EQ(info.companion, 0) << "a serial names the audio interface";

    // Set up before the first plug call, so that the list of events starts with R2's companion.
    HotplugRecorder hotplug;
    ASSERT_EQ(qcsim_plug_companion("R2"), QCSIM_OK);
    // Plugging what is already plugged is refused and must leave no event; the same goes for Q4
    // below, which has no companion.
    EXPECT_EQ(qcsim_plug_companion("R2"), QCSIM_E_STATE);
    ASSERT_EQ(qcsim_unplug("R1"), QCSIM_OK);
    ASSERT_EQ(qcsim_plug("R1"), QCSIM_OK);
    ASSERT_EQ(qcsim_unplug_companion("R1"), QCSIM_OK);
    ASSERT_EQ(qcsim_unplug("R1"), QCSIM_OK);
    ASSERT_EQ(qcsim_plug("R1"), QCSIM_OK);
    EXPECT_EQ(qcsim_plug_companion("Q4"), QCSIM_E_STATE);

    // Shortens an event to sign, serial and interface, for example "-R1:C". Starting at offset 8
    // passes over an earlier '#' in the path, so the one found stands before the serial. Two
    // characters are taken, which fits the serials R1 and R2.
    const auto tag = [](const HotplugRecord& e) {
        const auto serialAt = e.path.find('#', 8) + 1;
        return std::string(e.arrived ? "+" : "-") + e.path.substr(serialAt, 2) + ":" +
               (e.productId == kCompanionPid ? "C" : "A");
    };
    std::vector<std::string> tags;
    for (const auto& e : hotplug.Events())
        tags.push_back(tag(e));
    // The unit comes and goes with both interfaces, audio first; a companion taken off on its
    // own stays off when the unit is plugged again.
    const std::vector<std::string> expectedTags{"+R2:C", "-R1:A", "-R1:C", "+R1:A", "+R1:C", "-R1:C", "-R1:A", "+R1:A"};
    EXPECT_EQ(tags, expectedTags);
    EXPECT_NE(hotplug.Events()[0].path.find("VID_1D5A&PID_AF21#R2#"), std::string::npos);
}

TEST_F(RackModel, VendorRequestsGoToTheCompanionOnly)
{
    const auto audio = Open("R1", kAudioPid);
    const auto companion = Open("R1", kCompanionPid);
    std::vector<uint8_t> r;
    EXPECT_EQ(VendorIn(audio, 0x90, 3, 0, 2, r), TSTATUS_REQUEST_STALLED);
    uint32_t rates[16], n = 0;
    EXPECT_EQ(TUSBAUDIO_GetSupportedSampleRates(audio, 16, rates, &n), TSTATUS_SUCCESS);
    TUsbAudioStreamFormat format;
    ASSERT_EQ(TUSBAUDIO_SetCurrentStreamFormat(audio, 0, 3), TSTATUS_SUCCESS) << "one format per rate family";
    ASSERT_EQ(TUSBAUDIO_GetCurrentStreamFormat(audio, 0, &format), TSTATUS_SUCCESS);
    EXPECT_EQ(format.formatId, 3u);

    // The companion has no audio side.
    EXPECT_EQ(TUSBAUDIO_GetSupportedSampleRates(companion, 16, rates, &n), TSTATUS_NOT_SUPPORTED);
    TUsbAudioClockSource clock;
    EXPECT_EQ(TUSBAUDIO_GetCurrentClockSource(companion, &clock), TSTATUS_NOT_SUPPORTED);
    EXPECT_EQ(In(companion, 0xB2, 0, 8, r), TSTATUS_REQUEST_STALLED);
    uint8_t d[64];
    ASSERT_EQ(TUSBAUDIO_GetUsbConfigDescriptor(companion, d, sizeof d, &n), TSTATUS_SUCCESS);
    // 18 bytes are a 9-byte configuration descriptor and a 9-byte interface descriptor, which
    // leaves no room for endpoints. Offset 9 + 5 is the interface's class byte.
    ASSERT_EQ(n, 18u);
    EXPECT_EQ(d[9 + 5], 0xFF) << "one vendor-specific interface";

    // The button word the agent watches: volatiles parameter 3.
    ASSERT_EQ(VendorIn(companion, 0x90, 3, 0, 2, r), TSTATUS_SUCCESS);
    EXPECT_EQ(Word(r, 0), 0);
    ASSERT_EQ(qcsim_press_button("R1"), QCSIM_OK);
    ASSERT_EQ(VendorIn(companion, 0x90, 3, 0, 2, r), TSTATUS_SUCCESS);
    EXPECT_EQ(Word(r, 0), 1);

    // Whole blocks of the sizes the host expects; none past block 4.
    const std::pair<uint8_t, uint32_t> sizes[] = {{0, 136}, {1, 1672}, {2, 912}, {3, 312}, {4, 24}};
    // The request allows 4096 bytes, more than any block has, so the size checked is the one the
    // unit chose.
    for (auto [block, bytes] : sizes)
    {
        ASSERT_EQ(VendorIn(companion, static_cast<uint8_t>(0x80 + block), 0, 0, 4096, r), TSTATUS_SUCCESS);
        EXPECT_EQ(r.size(), bytes) << int(block);
    }
    EXPECT_EQ(VendorIn(companion, 0x85, 0, 0, 64, r), TSTATUS_REQUEST_STALLED);
    const auto volatiles = GetState(companion, 0, 136);
    EXPECT_EQ(Word(volatiles, 0), 1) << "firmware 1.2.0";
    EXPECT_EQ(Word(volatiles, 1), 2);
    EXPECT_EQ(Word(volatiles, 2), 0);
    const auto globals = GetState(companion, 3, 312);
    EXPECT_EQ(std::string(reinterpret_cast<const char*>(globals.data() + 10)), "R1") << "serial number";

    // Words and bits of the main state block, by parameter index and sub-index.
    struct Write
    {
        uint8_t request;
        uint16_t index, sub, value;
        size_t word;
        uint16_t expected;
    };
    // Mutes are packed 16 to a word from word 192: channel n is bit n % 16 of word 192 + n / 16.
    // Channel 63 gives word 195, bit 15 (0x8000), and channel 17 gives word 193, bit 1 (0x0002).
    const Write writes[] = {
        {0x11, 36, 63, 0xF000, 127, 0xF000}, // main mix level of channel 63
        {0x11, 38, 63, 1, 195, 0x8000},      // main mix mute of channel 63: bit 15 of word 195
        {0x11, 38, 17, 7, 193, 0x0002},      // any non-zero value sets the bit
        {0x11, 0, 0, 2, 0, 2},
    };
    for (const auto& w : writes)
    {
        SCOPED_TRACE(w.index);
        ASSERT_EQ(VendorOut(companion, w.request, w.index, w.sub, Le(w.value)), TSTATUS_SUCCESS);
        // Each write is checked twice, by its place in the whole block and by a single read with
        // 0x91, so the two ways of addressing a parameter must agree.
        EXPECT_EQ(Word(GetState(companion, 1, 1672), w.word), w.expected);
        ASSERT_EQ(VendorIn(companion, 0x91, w.index, w.sub, 2, r), TSTATUS_SUCCESS);
        // Word 193 marks the case that wrote 7 to a bit; a single read returns the bit as 1, not
        // the number sent.
        EXPECT_EQ(Word(r, 0), w.word == 193 ? 1 : w.value);
    }
    EXPECT_EQ(VendorOut(companion, 0x11, 38, 64, Le(1)), TSTATUS_REQUEST_STALLED) << "64 channels";
    EXPECT_EQ(VendorOut(companion, 0x11, 36, 64, Le(1)), TSTATUS_REQUEST_STALLED);
    EXPECT_EQ(VendorOut(companion, 0x11, 98, 0, Le(1)), TSTATUS_REQUEST_STALLED) << "past the last field";
    EXPECT_EQ(VendorOut(companion, 0x13, 6, 0, Le(1)), TSTATUS_REQUEST_STALLED) << "reserved field";

    // Texts: the name, its zero byte, and no more than the field holds.
    const char name[] = "Drums";
    // Texts have their own request, 0x18 + block, here block 2. The six bytes are five letters and
    // the closing zero.
    ASSERT_EQ(VendorOut(companion, 0x1A, 59, 0, std::vector<uint8_t>(name, name + 6)), TSTATUS_SUCCESS);
    const auto names = GetState(companion, 2, 912);
    // Each name takes 12 bytes, so index 59 starts at 59 * 12 = 708. The 13 bytes sent next are
    // one too many and stall.
    EXPECT_EQ(std::string(reinterpret_cast<const char*>(names.data() + 708)), "Drums") << "ADAT output 16";
    EXPECT_EQ(VendorOut(companion, 0x1A, 59, 0, std::vector<uint8_t>(13, 'x')), TSTATUS_REQUEST_STALLED);
    EXPECT_EQ(VendorOut(companion, 0x19, 36, 0, {'a', 0}), TSTATUS_REQUEST_STALLED) << "not a text field";
}

TEST_F(RackModel, UpdatesCarryTheUnitsOwnChangesAlongTheChain)
{
    const auto h = Open("R1", kCompanionPid);
    // Reading the blocks first gives a known start: nothing pending and the counter at 0. The
    // first GetUpdate below relies on it.
    for (uint8_t block = 0; block < 4; ++block)
        GetState(h, block, 2000);

    // Changes a parameter from the unit's side; the arguments after the serial are block, index,
    // sub-index and value. Unlike a vendor write, it stands for something done on the unit itself.
    ASSERT_EQ(qcsim_set_block_value("R1", 0, 5, 0, 7), QCSIM_OK);
    ASSERT_EQ(qcsim_set_block_value("R1", 1, 36, 2, 0x1234), QCSIM_OK);
    ASSERT_EQ(qcsim_set_block_value("R1", 1, 36, 2, 0x1235), QCSIM_OK) << "replaces the unsent one";
    EXPECT_EQ(qcsim_set_block_value("R1", 1, 98, 0, 1), QCSIM_E_ARGUMENT);

    // Continuation 1 with next 1 tells the host to go on with block 1, and it does so with counter
    // 1.
    auto u = GetUpdate(h, 0, 0);
    EXPECT_EQ(u.status, 0);
    EXPECT_EQ(u.continuation, 1);
    EXPECT_EQ(u.next, 1);
    ASSERT_EQ(u.entries.size(), 1u);
    EXPECT_EQ(u.entries[0], (std::array<uint16_t, 3>{5, 0, 7}));
    u = GetUpdate(h, 1, 1);
    ASSERT_EQ(u.entries.size(), 1u);
    EXPECT_EQ(u.entries[0], (std::array<uint16_t, 3>{36, 2, 0x1235}));
    EXPECT_EQ(u.next, 2);
    EXPECT_TRUE(GetUpdate(h, 2, 2).entries.empty());
    u = GetUpdate(h, 3, 3);
    EXPECT_EQ(u.status, 0);
    EXPECT_EQ(u.continuation, 0) << "block 3 ends the chain";
    EXPECT_EQ(GetUpdate(h, 4, 4).status, 16) << "the production block has no updates";

    // A counter the unit does not expect asks for a full read; the full read resets it.
    ASSERT_EQ(qcsim_set_block_value("R1", 0, 7, 0, 1), QCSIM_OK);
    u = GetUpdate(h, 0, 9);
    EXPECT_EQ(u.status, 18);
    EXPECT_TRUE(u.entries.empty());
    // Index 7 is found at word 9: a parameter's index is not its word offset, because fields
    // before it can take several words.
    EXPECT_EQ(Word(GetState(h, 0, 136), 9), 1) << "the change is in the block";
    u = GetUpdate(h, 0, 0);
    EXPECT_EQ(u.status, 0);
    EXPECT_TRUE(u.entries.empty()) << "the full read delivered it";

    // At most 32 entries per reply.
    for (uint16_t ch = 0; ch < 40; ++ch)
        ASSERT_EQ(qcsim_set_block_value("R1", 1, 37, ch, static_cast<uint16_t>(100 + ch)), QCSIM_OK);
    EXPECT_EQ(GetUpdate(h, 1, 1).entries.size(), 32u);
    u = GetUpdate(h, 1, 2);
    ASSERT_EQ(u.entries.size(), 8u);
    EXPECT_EQ(u.entries[7], (std::array<uint16_t, 3>{37, 39, 139}));

    // A preset recall replaces the settings block: the unit asks for it again.
    ASSERT_EQ(VendorOut(h, 0x11, 26, 0, Le(1)), TSTATUS_SUCCESS); // mono speakers on
    ASSERT_EQ(VendorOut(h, 0x48, 1, 2, {0}), TSTATUS_SUCCESS);    // store in slot 2
    ASSERT_EQ(VendorOut(h, 0x11, 26, 0, Le(0)), TSTATUS_SUCCESS);
    ASSERT_EQ(VendorOut(h, 0x48, 0, 2, {0}), TSTATUS_SUCCESS); // recall slot 2
    EXPECT_EQ(VendorOut(h, 0x48, 0, 9, {0}), TSTATUS_REQUEST_STALLED) << "slots 0 to 8";
    EXPECT_EQ(VendorOut(h, 0x48, 1, 0, {0}), TSTATUS_REQUEST_STALLED) << "the factory slot is not stored";
    // 3 is the counter the unit expects after the two reads above, so status 18 comes from the
    // recall and not from a wrong counter.
    EXPECT_EQ(GetUpdate(h, 1, 3).status, 18);
    // Word 43 holds the setting at index 26. This full read also puts the counter back, which is
    // why the next update is asked for with 0.
    EXPECT_EQ(Word(GetState(h, 1, 1672), 43), 1);
    u = GetUpdate(h, 3, 0);
    // Keyed by parameter index alone, so the checks below do not depend on the order of the
    // entries.
    std::map<uint16_t, uint16_t> globals;
    for (const auto& e : u.entries)
        globals[e[0]] = e[2];
    EXPECT_EQ(globals[8], 2) << "current preset";
    EXPECT_EQ(globals[9], 0) << "preset unchanged";
    // Slot 0 brings back the factory settings.
    ASSERT_EQ(VendorOut(h, 0x48, 0, 0, {0}), TSTATUS_SUCCESS);
    EXPECT_EQ(Word(GetState(h, 1, 1672), 43), 0);

    // A text field reads whole, or its first bytes (the device name, block 3 index 7).
    std::vector<uint8_t> name;
    ASSERT_EQ(VendorIn(h, 0x9B, 7, 0, 12, name), TSTATUS_SUCCESS);
    // The explicit length keeps the zeros: seven letters and five zero bytes fill the 12-byte
    // field. Without it the literal would end after "BtTower".
    EXPECT_EQ(std::string(name.begin(), name.end()), std::string("BtTower\0\0\0\0\0", 12));
    EXPECT_EQ(VendorIn(h, 0x9B, 8, 0, 12, name), TSTATUS_REQUEST_STALLED) << "not a text";

    std::vector<uint8_t> meters;
    // 236 bytes are 118 words, and none may exceed 32767, the largest positive 16-bit value.
    ASSERT_EQ(VendorIn(h, 0xC0, 0, 0, 236, meters), TSTATUS_SUCCESS);
    ASSERT_EQ(meters.size(), 236u);
    for (size_t i = 0; i < 118; ++i)
        EXPECT_LE(Word(meters, i), 32767);
}

// The host's own writes come back: values as entries, texts as a request to read the block
// again (only a name's first word could travel as an entry).
TEST_F(RackModel, HostWritesAreEchoedAndTextsAskForAFullRead)
{
    const auto h = Open("R1", kCompanionPid);
    for (uint8_t block = 0; block < 4; ++block)
        GetState(h, block, 2000);

    ASSERT_EQ(VendorOut(h, 0x11, 50, 5, Le(0x1234)), TSTATUS_SUCCESS);
    ASSERT_EQ(VendorOut(h, 0x11, 38, 63, Le(1)), TSTATUS_SUCCESS); // a bit: echoed as 0 or 1
    // Writes a block 3 value, so that the end of the chain has something to deliver too.
    ASSERT_EQ(VendorOut(h, 0x13, 27, 7, Le(64)), TSTATUS_SUCCESS);
    ASSERT_EQ(VendorOut(h, 0x1A, 3, 0, {'K', 'i', 'c', 'k', 0}), TSTATUS_SUCCESS);
    // Nothing was written to block 0, yet the host asks for it: the reply moves the counter on to
    // 1 for the next block.
    EXPECT_TRUE(GetUpdate(h, 0, 0).entries.empty());
    auto u = GetUpdate(h, 1, 1);
    // The entries keep the order of the writes, 50 before 38, and are not sorted by index.
    ASSERT_EQ(u.entries.size(), 2u);
    EXPECT_EQ(u.entries[0], (std::array<uint16_t, 3>{50, 5, 0x1234}));
    EXPECT_EQ(u.entries[1], (std::array<uint16_t, 3>{38, 63, 1}));
    u = GetUpdate(h, 2, 2);
    // The counter is right here; the written text alone causes status 18.
    EXPECT_EQ(u.status, 18);
    EXPECT_EQ(u.next, 3) << "the chain goes on";
    const auto names = GetState(h, 2, 912);
    // Index 3 starts at 3 * 12 = 36. The read that fetched the names has reset the counter, so
    // block 3 is asked for with 0 and not 3.
    EXPECT_EQ(std::string(names.begin() + 36, names.begin() + 40), "Kick");
    u = GetUpdate(h, 3, 0);
    std::map<uint16_t, uint16_t> globals;
    for (const auto& e : u.entries)
        globals[e[0]] = e[2];
    EXPECT_EQ(globals[27], 64);
    // The block 1 writes above also set this flag, which the unit reports in block 3 without a
    // write to it.
    EXPECT_EQ(globals[9], 1) << "preset modified";

    // A name changed on the unit asks for a full read too, and sends no entry.
    ASSERT_EQ(qcsim_set_block_value("R1", 3, 10, 0, 0x4241), QCSIM_OK);
    u = GetUpdate(h, 3, 1);
    EXPECT_EQ(u.status, 18);
    EXPECT_TRUE(u.entries.empty());
}

// The fault rule "UpdateLoop" makes every GET_UPDATE ask to continue; other calls are untouched.
TEST_F(RackModel, UpdateLoopFaultKeepsTheChainGoing)
{
    const auto h = Open("R1", kCompanionPid);
    GetState(h, 0, 136);
    // The final 2 limits the rule to two updates. The full read in between does not use one up, so
    // the third GetUpdate is the first to end the chain normally.
    const qcsim_fault loop{"R1", "UpdateLoop", -1, 0, -1, 0, 2};
    ASSERT_EQ(qcsim_add_fault(&loop), QCSIM_OK);
    std::vector<uint8_t> state;
    EXPECT_EQ(VendorIn(h, 0x80, 0, 0, 136, state), TSTATUS_SUCCESS) << "not a failure rule";
    auto u = GetUpdate(h, 3, 0);
    // Block 3 normally ends the chain with 0; under the rule it sends the host back to block 0.
    EXPECT_EQ(u.continuation, 1);
    EXPECT_EQ(u.next, 0);
    EXPECT_EQ(GetUpdate(h, 0, 1).continuation, 1);
    EXPECT_EQ(GetUpdate(h, 3, 2).continuation, 0) << "counted rule used up";
}

// The expected pixel, worked out apart from the simulator: five bits from x / 8, six from y / 4
// and five from x + y. For x = 17, y = 9 that is 2 << 11, 2 << 5 and 26, together 0x105A. The low
// bits differ between neighbours, so an image shifted by one pixel fails.
uint16_t RackModelPattern(uint32_t x, uint32_t y)
{
    return static_cast<uint16_t>((((x / 8) % 32) << 11) | (((y / 4) % 64) << 5) | ((x + y) % 32));
}

TEST_F(RackModel, ScreenshotPagesEqualTheTestPattern)
{
    const auto h = Open("R1", kCompanionPid);
    struct Case
    {
        uint16_t width, height;
        uint32_t fullPages, rest;
    };
    // At two bytes per pixel, 320 x 240 is 153600 bytes, exactly 150 pages of 1024. 100 x 10 is
    // 2000 bytes, one page and 976 more. 0 x 0 has no page at all.
    const Case cases[] = {{320, 240, 150, 0}, {100, 10, 1, 976}, {0, 0, 0, 0}};
    for (const auto& c : cases)
    {
        SCOPED_TRACE(testing::Message() << c.width << "x" << c.height);
        ASSERT_EQ(qcsim_set_screen("R1", 1, c.width, c.height, 0), QCSIM_OK);
        std::vector<uint8_t> info;
        // With 1 as the first value, 0xC8 describes the screen: width, height and one more byte.
        // With 0 it returns the page named by the second value.
        ASSERT_EQ(VendorIn(h, 0xC8, 1, 0, 5, info), TSTATUS_SUCCESS);
        ASSERT_EQ(info.size(), 5u);
        EXPECT_EQ(Word(info, 0), c.width);
        EXPECT_EQ(Word(info, 1), c.height);
        EXPECT_EQ(info[4], 0);

        std::vector<uint8_t> image, page;
        for (uint16_t p = 0; p < c.fullPages; ++p)
        {
            ASSERT_EQ(VendorIn(h, 0xC8, 0, p, 1024, page), TSTATUS_SUCCESS);
            ASSERT_EQ(page.size(), 1024u);
            image.insert(image.end(), page.begin(), page.end());
        }
        const auto last = static_cast<uint16_t>(c.fullPages);
        if (c.rest)
        {
            ASSERT_EQ(VendorIn(h, 0xC8, 0, last, c.rest, page), TSTATUS_SUCCESS);
            ASSERT_EQ(page.size(), c.rest);
            image.insert(image.end(), page.begin(), page.end());
        }
        // The first page that does not exist: 150 when the pages come out even, 2 after the short
        // page of 100 x 10, and 0 for the empty image.
        EXPECT_EQ(VendorIn(h, 0xC8, 0, static_cast<uint16_t>(last + (c.rest ? 1 : 0)), 1024, page),
                  TSTATUS_REQUEST_STALLED)
            << "past the image";

        ASSERT_EQ(image.size(), 2u * c.width * c.height);
        // Rows follow each other without padding, so pixel x, y is word y * width + x.
        for (uint32_t y = 0; y < c.height; ++y)
            for (uint32_t x = 0; x < c.width; ++x)
                ASSERT_EQ(Word(image, y * c.width + x), RackModelPattern(x, y)) << x << "," << y;
        // The extra byte gives the 0 x 0 case a real buffer and leaves room for a copy that is
        // longer than the image to show up in size.
        std::vector<uint8_t> control(image.size() + 1);
        uint32_t size = 0;
        ASSERT_EQ(qcsim_get_screen("R1", nullptr, nullptr, nullptr, control.data(),
                                   static_cast<uint32_t>(control.size()), &size),
                  QCSIM_OK);
        control.resize(size);
        EXPECT_EQ(control, image);
    }
    EXPECT_EQ(qcsim_set_screen("R1", 1, 5000, 10, 0), QCSIM_E_ARGUMENT);
    // With 0 as the second argument the screen is gone and its description stalls, unlike a 0 x 0
    // screen, which still answered above.
    ASSERT_EQ(qcsim_set_screen("R1", 0, 0, 0, 0), QCSIM_OK);
    std::vector<uint8_t> info;
    EXPECT_EQ(VendorIn(h, 0xC8, 1, 0, 5, info), TSTATUS_REQUEST_STALLED) << "no screen";
}

TEST_F(RackModel, FirmwareUpdateRestartsBothInterfaces)
{
    // Replaces the fixture's racks with one unit and sets the update's delays to 0, so the test
    // does not wait for them.
    Load(R"({"dfu": {"init_ms": 0, "enter_ms": 0, "bytes_per_ms": 100000, "leave_ms": 0},
        "devices": [{"model": "BTSS", "serial": "R1"}]})");
    // The process id in the name keeps test runs at the same time from using each other's file.
    const auto path = std::filesystem::temp_directory_path() / ("qcsim_rack_" + std::to_string(getpid()) + ".bin");
    std::vector<uint8_t> image(512, 0x5A);
    // The two bytes after the letters are the revision, low byte first: 0x41, 0x02 is 0x0241.
    std::memcpy(image.data(), "QCFW\x41\x02", 6); // revision 2.4.1
    // The stream is a temporary that closes at the end of the statement, so the whole image is on
    // disk before it is loaded.
    std::ofstream(path, std::ios::binary).write(reinterpret_cast<const char*>(image.data()), 512);
    const std::string narrow = path.string();
    // Widens the path one char at a time, which is right only as long as the path is plain ASCII.
    const std::u16string wide(narrow.begin(), narrow.end());
    ASSERT_EQ(TUSBAUDIO_LoadFirmwareImageFromFile(wide.c_str(), 0), TSTATUS_SUCCESS);
    std::filesystem::remove(path);

    HotplugRecorder hotplug;
    // The downloads below name their device by index: 0 is the audio interface and 1 its
    // companion.
    TUSBAUDIO_EnumerateDevices();
    EXPECT_EQ(TUSBAUDIO_StartDfuDownload(1, 0, 0x20), TSTATUS_NOT_SUPPORTED) << "the companion has no DFU";
    ASSERT_EQ(TUSBAUDIO_StartDfuDownload(0, 0, 0x20), TSTATUS_SUCCESS);
    uint32_t state = 0, done, total, error;
    ASSERT_TRUE(WaitFor([&] {
        TUSBAUDIO_GetDfuStatus(&state, &done, &total, &error);
        return state == 5;
    }));
    // Two departures and two arrivals. Event 1 still being a departure shows that both interfaces
    // leave before either returns, and the companion is the last one back.
    ASSERT_EQ(hotplug.Events().size(), 4u);
    EXPECT_FALSE(hotplug.Events()[1].arrived);
    EXPECT_EQ(hotplug.Events()[3].productId, kCompanionPid);
    EXPECT_TRUE(hotplug.Events()[3].arrived);

    const auto companion = Open("R1", kCompanionPid);
    TUsbAudioDeviceProperties p;
    ASSERT_EQ(TUSBAUDIO_GetDeviceProperties(companion, &p), TSTATUS_SUCCESS);
    // Both interfaces take the new revision: 0x0241 here, and the same digits as separate words 2,
    // 4 and 1 in the companion's volatiles.
    EXPECT_EQ(p.usbRevisionId, 0x0241u);
    const auto volatiles = GetState(companion, 0, 136);
    EXPECT_EQ(Word(volatiles, 0), 2);
    EXPECT_EQ(Word(volatiles, 1), 4);
    EXPECT_EQ(Word(volatiles, 2), 1);
    TUSBAUDIO_EndDfuProc();
}

} // namespace
