// The larger models' memory requests, the generic vendor-request model and the driver's
// per-call latency.

#include "SimTestSupport.h"

using namespace simtest;

namespace
{

// Adds nothing to SimTest; each test loads its own scenario instead of sharing one from a SetUp.
class Models : public SimTest
{
};

TEST_F(Models, LargerModelsAnswerMemoryRequestsOnTheirEntities)
{
    struct Case
    {
        const char* model;
        uint8_t entity;
        uint32_t productId;
    };
    // The BTXR keeps its fields in its own record (BtxrFirmwareTests): its generic memory is
    // entity 78.
    const Case cases[] = {{"BT2", 79, 0xAF02}, {"BTXR", 78, 0xAF0E}};
    for (const auto& c : cases)
    {
        SCOPED_TRACE(c.model);
        // The scenario seeds control word 0x0805 with 0x1234, so the first read below must find a
        // value that no request has written.
        Load(std::string(R"({"devices": [{"model": ")") + c.model + R"(", "serial": "B",
            "memory": [{"entity": )" +
             std::to_string(c.entity) + R"(, "control": "0x0805", "value": "0x1234"}]}]})");
        const auto h = Open("B");
        TUsbAudioDeviceProperties p;
        ASSERT_EQ(TUSBAUDIO_GetDeviceProperties(h, &p), TSTATUS_SUCCESS);
        EXPECT_EQ(p.usbProductId, c.productId);

        // A parameter read as the facade sends it: request 3, control word in wValue.
        uint8_t value[2] = {};
        uint32_t n = 0;
        // The control word is split into the bytes 0x08 and 0x05. The reply comes low byte first,
        // so 0x34, 0x12 recombine to 0x1234.
        ASSERT_EQ(TUSBAUDIO_AudioControlRequestGet(h, c.entity, 3, 0x08, 0x05, value, 2, &n, 500), TSTATUS_SUCCESS);
        EXPECT_EQ(n, 2u);
        EXPECT_EQ(value[0] | (value[1] << 8), 0x1234);

        // A write through the class-request path lands in the unit's memory.
        const uint8_t written[2] = {0xCD, 0xAB};
        // Here the entity sits in the high byte of its argument, 79 becoming 0x4F00, and the
        // control word is passed whole.
        ASSERT_EQ(TUSBAUDIO_ClassVendorRequestOut(h, 1, 1, 3, static_cast<uint16_t>(c.entity << 8), 0x0A01, 2, written,
                                                  &n, 500),
                  TSTATUS_SUCCESS);
        uint8_t seen[2] = {};
        // Looks at the memory through the simulator's control call and not through another
        // request, so a write that was acknowledged but not stored would fail here.
        ASSERT_EQ(qcsim_get_memory("B", c.entity, 0x0A01, seen, 2), QCSIM_OK);
        EXPECT_EQ(seen[0], 0xCD);
        EXPECT_EQ(seen[1], 0xAB);

        if (std::string(c.model) == "BT2")
            continue; // the BT2's own firmware answers on its other entities (Bt2FirmwareTests)

        // Entity 78 holds blocks too; a shorter read gets their first bytes.
        const uint8_t status[7] = {1, 2, 3, 4, 5, 6, 7};
        ASSERT_EQ(qcsim_set_memory("B", 78, 0x0100, status, 7), QCSIM_OK);
        std::vector<uint8_t> r(7);
        ASSERT_EQ(TUSBAUDIO_ClassVendorRequestIn(h, 1, 1, 3, 78 << 8, 0x0100, 7, r.data(), &n, 500), TSTATUS_SUCCESS);
        EXPECT_EQ(r, std::vector<uint8_t>(status, status + 7));
        // r still holds seven bytes from the read before, so the shorter length shows in n and not
        // in r.size().
        ASSERT_EQ(TUSBAUDIO_ClassVendorRequestIn(h, 1, 1, 3, 78 << 8, 0x0100, 3, r.data(), &n, 500), TSTATUS_SUCCESS);
        EXPECT_EQ(n, 3u);

        // Elsewhere the unit stalls.
        EXPECT_EQ(TUSBAUDIO_AudioControlRequestGet(h, 77, 3, 0, 0, value, 2, &n, 500), TSTATUS_REQUEST_STALLED);
        // Same entity and control as the first read; the request code alone makes this one stall.
        EXPECT_EQ(TUSBAUDIO_AudioControlRequestGet(h, c.entity, 0xA2, 8, 5, value, 2, &n, 500),
                  TSTATUS_REQUEST_STALLED);
        EXPECT_EQ(TUSBAUDIO_AudioControlRequestGet(h, 0, 0xB2, 0, 0, value, 2, &n, 500), TSTATUS_REQUEST_STALLED);
        EXPECT_EQ(qcsim_set_memory("B", 77, 0, status, 2), QCSIM_E_ARGUMENT);
        EXPECT_EQ(qcsim_set_state_word("B", 0, 1), QCSIM_OK) << "the BTXR's state record";
    }
}

TEST_F(Models, GenericVendorModelAnswersOnItsOwnInterface)
{
    // The state key sets element 2 of iAUDIOROUTING in block 0; the read of id 28, sub-index 2
    // below gets the 9 back.
    Load(R"({"devices": [{"model": "BTX8", "serial": "X8", "product_id": "0xAFE1",
        "state": {"0.iAUDIOROUTING[2]": 9}}]})");
    const auto h = Open("X8");
    std::vector<uint8_t> r;
    // Parameter by id: request 0x90 + block, wValue = id, wIndex = sub-index.
    ASSERT_EQ(VendorIn(h, 0x90, 2, 1, 2, r), TSTATUS_SUCCESS);
    EXPECT_EQ(Word(r, 0), 2) << "firmware 1.2.0, minor";
    ASSERT_EQ(VendorIn(h, 0x90, 28, 2, 2, r), TSTATUS_SUCCESS);
    EXPECT_EQ(Word(r, 0), 9);
    // A write uses the read's code without the top bit, 0x10 for 0x90. The low byte goes first, so
    // 0x34, 0x12 means 0x1234.
    ASSERT_EQ(VendorOut(h, 0x10, 28, 3, {0x34, 0x12}), TSTATUS_SUCCESS);
    ASSERT_EQ(VendorIn(h, 0x90, 28, 3, 2, r), TSTATUS_SUCCESS);
    EXPECT_EQ(Word(r, 0), 0x1234);
    // Asking for more than the block holds returns all of it: 29 ids of 8 words are 29 * 16 = 464
    // bytes. Id i, sub-index s is word i * 8 + s, so the value just written to 28, 3 is word 227.
    ASSERT_EQ(VendorIn(h, 0x80, 0, 0, 1024, r), TSTATUS_SUCCESS);
    EXPECT_EQ(r.size(), 464u);
    EXPECT_EQ(Word(r, 28 * 8 + 3), 0x1234);
    EXPECT_EQ(std::string(reinterpret_cast<const char*>(r.data() + 5 * 16)), "X8") << "serial number";

    EXPECT_EQ(VendorIn(h, 0x91, 0, 0, 2, r), TSTATUS_REQUEST_STALLED) << "one block only";
    EXPECT_EQ(VendorIn(h, 0x90, 6, 0, 2, r), TSTATUS_REQUEST_STALLED) << "reserved";
    // Id 29 and, in the next line, sub-index 8 are each one past the end of that layout.
    EXPECT_EQ(VendorIn(h, 0x90, 29, 0, 2, r), TSTATUS_REQUEST_STALLED);
    EXPECT_EQ(VendorIn(h, 0x90, 28, 8, 2, r), TSTATUS_REQUEST_STALLED);
    EXPECT_EQ(VendorIn(h, 0xC8, 1, 0, 5, r), TSTATUS_REQUEST_STALLED) << "no screen";
    EXPECT_EQ(In(h, 0xB2, 0, 8, r), TSTATUS_REQUEST_STALLED) << "no class-request state";
    uint32_t rates[16], n = 0;
    EXPECT_EQ(TUSBAUDIO_GetSupportedSampleRates(h, 16, rates, &n), TSTATUS_SUCCESS);
}

TEST_F(Models, LatencyDelaysCallsThatReachTheUnit)
{
    Load(R"({"latency": {"transfer_us": 3000}, "devices": [{"model": "QL4", "serial": "L"}]})");
    const auto h = Open("L");
    // Runs the call ten times, so a 3 ms delay per transfer adds up to the 30 ms compared below.
    // steady_clock does not jump when the wall clock is set.
    const auto timed = [](const std::function<void()>& fn) {
        const auto start = std::chrono::steady_clock::now();
        for (int i = 0; i < 10; ++i)
            fn();
        return std::chrono::steady_clock::now() - start;
    };
    std::vector<uint8_t> s;
    EXPECT_GE(timed([&] { In(h, 0xB2, 0, 190, s); }), std::chrono::milliseconds(30));
    EXPECT_LT(timed([] { TUSBAUDIO_GetDeviceCount(); }), std::chrono::milliseconds(30)) << "no transfer";
    // The first argument delays even a call without a transfer: ten device counts at 4 ms take at
    // least 40 ms. The new setting also replaces the scenario's transfer delay.
    ASSERT_EQ(qcsim_set_latency(4000, 0, 0), QCSIM_OK);
    EXPECT_GE(timed([] { TUSBAUDIO_GetDeviceCount(); }), std::chrono::milliseconds(40));
    ASSERT_EQ(qcsim_set_latency(0, 0, 0), QCSIM_OK);
    EXPECT_LT(timed([&] { In(h, 0xB2, 0, 190, s); }), std::chrono::milliseconds(30));

    // The realistic setting: a 190-byte control read costs 10 + 500 + 190 * 250 / 1024 us.
    Load(R"({"latency": "realistic", "devices": [{"model": "QL4", "serial": "L"}]})");
    const auto h2 = Open("L");
    // 190 * 250 / 1024 is 46 in whole microseconds, so one read costs at least 10 + 500 + 46 = 556
    // and ten cost 5560.
    EXPECT_GE(timed([&] { In(h2, 0xB2, 0, 190, s); }), std::chrono::microseconds(10 * 556));
    EXPECT_EQ(qcsim_reset(R"({"latency": "slow"})"), QCSIM_E_SCENARIO);
}

} // namespace
