// Each model's parameter addressing, checked on the wire of the fake driver table, and
// the per-model names, file names and small-interface extras.
#include "BTDeviceTestSupport.h"

#include "BaltaroLib/BT2Device.h"
#include "BaltaroLib/BT4Device.h"
#include "BaltaroLib/BTX8Device.h"
#include "BaltaroLib/BTXRDevice.h"
#include "BaltaroLib/QL1Device.h"
#include "BaltaroLib/QL2Device.h"
#include "BaltaroLib/QL4Device.h"

#include <functional>

using namespace Tarvel::BaltaroLib;

namespace
{

using Factory = std::function<std::shared_ptr<BTDevice>(const BTDevice::InterfacePtr&)>;

template <typename Model>
Factory Make()
{
    return [](const BTDevice::InterfacePtr& audio) { return std::make_shared<Model>(audio); };
}

enum class Wire
{
    Memory, // audio-control GET/SET, request 3
    Small,  // audio-control GET 0xA2 / SET 0x22
    Vendor, // vendor IN 0x90 + block / OUT 0x10 + block, device recipient
};

struct AddressCase
{
    const char* model;
    Factory make;
    Wire wire;
    uint16_t id;
    uint16_t subIndex;
    uint8_t block;
    uint8_t entity;
    uint16_t controlWord;
    uint32_t length;
};

} // namespace

using ModelAddressing = FacadeFixture;

TEST_F(ModelAddressing, ParametersByIdOnTheWire)
{
    const AddressCase cases[] = {
        {"BT2", Make<BT2Device>(), Wire::Memory, 0x12, 0x05, 0, 79, 0x1205, 2},
        {"BT4", Make<BT4Device>(), Wire::Memory, 5, 2, 0, 79, 0x0805, 2},
        {"BT4 high id", Make<BT4Device>(), Wire::Memory, 0x3FF, 1, 0, 79, 0x07FF, 2},
        {"BTXR", Make<BTXRDevice>(), Wire::Memory, 0x12, 0x05, 0, 10, 0x1205, 2},
        {"QL1 byte word", Make<QL1Device>(), Wire::Small, 13, 0, 0, 0, 0x0D00, 1},
        {"QL2", Make<QL2Device>(), Wire::Small, 6, 3, 0, 0, 0x0603, 2},
        {"QL4", Make<QL4Device>(), Wire::Small, 19, 3, 0, 0, 0x1303, 2},
        {"QL4 byte word", Make<QL4Device>(), Wire::Small, 13, 0, 0, 0, 0x0D00, 1},
        {"BTX8", Make<BTX8Device>(), Wire::Vendor, 21, 1, 0, 0, 0, 2},
        {"BTX8 block 3", Make<BTX8Device>(), Wire::Vendor, 21, 1, 3, 0, 0, 2},
    };
    for (const AddressCase& c : cases)
    {
        SCOPED_TRACE(c.model);
        const auto device = c.make(audio);
        fake.ClearRequests();
        fake.inReply = {0x34, 0x12};
        fake.inReply.resize(c.length);
        uint8_t value[2] = {0, 0};
        ASSERT_TRUE(device->GetParam(c.id, c.subIndex, value, c.block));
        EXPECT_EQ(value[0], 0x34);
        const uint8_t written[2] = {0xCD, 0xAB};
        ASSERT_TRUE(device->SetParam(c.id, c.subIndex, written, c.block));

        const auto requests = fake.Requests();
        ASSERT_EQ(requests.size(), 2u);
        const FakeRequest& in = requests[0];
        const FakeRequest& out = requests[1];
        EXPECT_EQ(in.length, c.length);
        EXPECT_EQ(out.length, c.length);
        EXPECT_EQ(out.data, std::vector<uint8_t>(written, written + c.length));
        if (c.wire == Wire::Vendor)
        {
            EXPECT_EQ(in.function, "In");
            EXPECT_EQ(out.function, "Out");
            EXPECT_EQ(in.request, 0x90 + c.block);
            EXPECT_EQ(out.request, 0x10 + c.block);
            for (const FakeRequest* r : {&in, &out})
            {
                EXPECT_EQ(r->recipient, 0u) << "device recipient";
                EXPECT_EQ(r->classFlag, 0u) << "vendor request";
                EXPECT_EQ(r->wValue, c.id);
                EXPECT_EQ(r->wIndex, c.subIndex);
            }
            continue;
        }
        EXPECT_EQ(in.function, "Get");
        EXPECT_EQ(out.function, "Set");
        EXPECT_EQ(in.request, c.wire == Wire::Small ? 0xA2 : 3);
        EXPECT_EQ(out.request, c.wire == Wire::Small ? 0x22 : 3);
        for (const FakeRequest* r : {&in, &out})
        {
            EXPECT_EQ(r->entity, c.entity);
            EXPECT_EQ(r->selector, c.controlWord >> 8);
            EXPECT_EQ(r->channel, c.controlWord & 0xFF);
        }
    }
}

TEST_F(ModelAddressing, ParametersByName)
{
    struct NameCase
    {
        const char* model;
        Factory make;
        const char* name;
        uint8_t block;
        int controlWord; // -1: not found, logged; -2: refused silently
    };
    const NameCase cases[] = {
        {"QL4", Make<QL4Device>(), "MAINMIXCHANLEVELRIGHT", 0, 0x1303},
        {"QL4", Make<QL4Device>(), "STATECONFIG", 0, 0x5E03},
        {"QL4", Make<QL4Device>(), "QL4_MAX_PARAM_VALUE", 0, 0x5F03},
        {"QL4", Make<QL4Device>(), "input_inst", 0, -1},
        {"QL4", Make<QL4Device>(), "QL1_MAX_PARAM_VALUE", 0, -1},
        {"QL1", Make<QL1Device>(), "LOOPBACKMIX_CHANLEVELRIGHT", 0, 0x0C03},
        {"QL1", Make<QL1Device>(), "INPUT_48V", 0, 0x0403},
        {"QL1", Make<QL1Device>(), "QL1_MAX_PARAM_VALUE", 0, 0x1703},
        {"QL1", Make<QL1Device>(), "QL2_MAX_PARAM_VALUE", 0, -1},
        {"QL2", Make<QL2Device>(), "QL2_MAX_PARAM_VALUE", 0, 0x1703},
        {"QL2", Make<QL2Device>(), "LOOPBACKMIX_OUTPUTLEVEL", 0, 0x1603},
        {"BTX8", Make<BTX8Device>(), "iBOOTMODE", 0, 7},
        {"BTX8", Make<BTX8Device>(), "iBTX8_MAX_PARAM_VALUE", 0, 29},
        {"BTX8", Make<BTX8Device>(), "", 0, -1},
        {"BTX8", Make<BTX8Device>(), "iBOOTMODE", 1, -2},
        {"BT2 has no names", Make<BT2Device>(), "INPUT_INST", 0, -2},
    };
    for (const NameCase& c : cases)
    {
        SCOPED_TRACE(std::string(c.model) + " " + c.name);
        const auto device = c.make(audio);
        fake.ClearRequests();
        fake.inReply = {1, 0};
        uint8_t value[2] = {0, 0};
        BTDeviceLogCapture log;
        const bool got = device->GetParam(std::string(c.name), 3, value, c.block);
        const bool set = device->SetParam(std::string(c.name), 3, value, c.block);
        const auto requests = fake.Requests();
        if (c.controlWord < 0)
        {
            EXPECT_FALSE(got);
            EXPECT_FALSE(set);
            EXPECT_TRUE(requests.empty());
            const size_t misses = c.controlWord == -1 ? 1 : 0;
            EXPECT_EQ(log.Count("GetParam Error: " + std::string(c.name) + " cannot be found in the state enum",
                                "internal", "error"),
                      misses);
            EXPECT_EQ(log.Count("SetParam Error: " + std::string(c.name) + " cannot be found in the state enum",
                                "internal", "error"),
                      misses);
            continue;
        }
        EXPECT_TRUE(got);
        EXPECT_TRUE(set);
        ASSERT_EQ(requests.size(), 2u);
        if (std::string(c.model) == "BTX8")
        {
            EXPECT_EQ(requests[0].wValue, c.controlWord);
            EXPECT_EQ(requests[1].wValue, c.controlWord);
        }
        else
        {
            EXPECT_EQ((requests[0].selector << 8) | requests[0].channel, c.controlWord);
            EXPECT_EQ((requests[1].selector << 8) | requests[1].channel, c.controlWord);
        }
    }
}

TEST_F(ModelAddressing, FirmwareWildcardAndPresetExtension)
{
    const struct
    {
        Factory make;
        const char* wildcard;
        const char* extension;
    } cases[] = {
        {Make<BT2Device>(), "*.bin", "bt2p"},      {Make<BT4Device>(), "*.btmarl", "bt4p"},
        {Make<BTXRDevice>(), "*.btkelp", "btxrp"}, {Make<QL1Device>(), "*.ql", "ql1p"},
        {Make<QL2Device>(), "*.ql", "ql2p"},       {Make<QL4Device>(), "*.ql4", "ql4p"},
        {Make<BTX8Device>(), "*.btx8", "btx8p"},
    };
    for (const auto& c : cases)
    {
        const auto device = c.make(audio);
        EXPECT_EQ(device->GetFirmwareFileWildcard(), c.wildcard);
        EXPECT_EQ(device->GetPresetFileExtension(), c.extension);
    }
}

TEST_F(ModelAddressing, SmallInterfaceExtras)
{
    QL4Device ql4(audio);
    QL1Device ql1(audio);
    EXPECT_EQ(ql4.StateWordCount(), 95);
    EXPECT_EQ(ql4.MeterCount(), 16);
    EXPECT_EQ(ql1.StateWordCount(), 23);
    EXPECT_EQ(QL2Device(audio).MeterCount(), 4);

    // The button word: parameter 7 read with 0xA2.
    fake.inReply = {0x01, 0x80};
    uint16_t word = 0;
    ASSERT_TRUE(ql4.ReadStateWord(word));
    EXPECT_EQ(word, 0x8001);
    EXPECT_FALSE(ql1.ReadStateWord(word));
    auto requests = fake.Requests();
    ASSERT_EQ(requests.size(), 1u);
    EXPECT_EQ(requests[0].request, 0xA2);
    EXPECT_EQ(requests[0].selector, 7);
    EXPECT_EQ(requests[0].length, 2u);

    // Sixteen bytes exactly, written with the memory request at 0x0200.
    fake.ClearRequests();
    EXPECT_FALSE(ql4.WriteText16(std::string(15, 'a')));
    EXPECT_FALSE(ql4.WriteText16(std::string(17, 'a')));
    EXPECT_TRUE(fake.Requests().empty());
    ASSERT_TRUE(ql4.WriteText16("0123456789ABCDEF"));
    requests = fake.Requests();
    ASSERT_EQ(requests.size(), 1u);
    EXPECT_EQ(requests[0].function, "Set");
    EXPECT_EQ(requests[0].request, 3);
    EXPECT_EQ(requests[0].entity, 0);
    EXPECT_EQ((requests[0].selector << 8) | requests[0].channel, 0x0200);
    EXPECT_EQ(std::string(requests[0].data.begin(), requests[0].data.end()), "0123456789ABCDEF");

    // Without an interface the small models' memory requests fail without a log.
    audio.reset();
    BTDeviceLogCapture log;
    const uint8_t value[2] = {1, 0};
    EXPECT_FALSE(ql4.WriteMemory(0, 0x0100, 2, value, nullptr, 500));
    uint8_t read[2];
    EXPECT_FALSE(ql4.ReadMemory(0, 0x0100, 2, read, nullptr, 500));
    EXPECT_EQ(log.Count("Cannot access audio interface"), 0u);
}

TEST_F(ModelAddressing, VendorParameterShorterThanTwoBytesIsRefused)
{
    BTX8Device device(audio);
    fake.inReply = {0x42};
    uint8_t value[2] = {0, 0};
    EXPECT_FALSE(device.GetParam(uint16_t{1}, 0, value, 0));
    fake.inReply = {0x42, 0x00};
    EXPECT_TRUE(device.GetParam(uint16_t{1}, 0, value, 0));
}
