/*
 * Checks how messages are read from JSON and written back, from the plain envelope up to the
 * command that switches a device. JSON text goes through ParseJsonText into a property tree, the
 * message types are built from that tree, and ToJsonText turns them into text again. A message
 * that cannot be read does not throw: it comes out with valid set to false, and the tests look at
 * which fields are still filled.
 */
#include "Controller/IPC/SwitchDeviceCommand.h"
#include "Controller/IPC/VRNMessage.h"

#include <gtest/gtest.h>

namespace pt = boost::property_tree;

namespace
{

// Uses EXPECT because the ASSERT macros need a function that returns void. The text is printed on
// failure, and the tree is returned either way.
pt::ptree VRNMessageParse(const std::string& json)
{
    pt::ptree tree;
    EXPECT_TRUE(ParseJsonText(json, tree)) << json;
    return tree;
}

} // namespace

TEST(VRNMessage, ReadsTypeAndWholeIntegerTime)
{
    struct Case
    {
        std::string json;
        bool valid;
        std::string type;
        int64_t timestamp;
    };
    // Spaces around the number are accepted, but the whole text must be an integer that fits 64
    // bits: "12a", 1.5 and the twenty nines are refused. The type is kept even when the time is
    // bad, and the time is then 0.
    const Case cases[] = {
        {R"({"type":"t","timestamp":12})", true, "t", 12},
        {R"({"timestamp":" 1700000000 ","type":"t"})", true, "t", 1700000000},
        {R"({"type":"t","timestamp":"-3"})", true, "t", -3},
        {R"({"type":"t","timestamp":"12a"})", false, "t", 0},
        {R"({"type":"t","timestamp":1.5})", false, "t", 0},
        {R"({"type":"t","timestamp":"99999999999999999999"})", false, "t", 0},
        {R"({"type":"t","timestamp":{"a":1}})", false, "t", 0},
        {R"({"type":"t"})", false, "t", 0},
        {R"({"timestamp":12})", false, "", 0},
        {R"([1,2])", false, "", 0},
        {R"("text")", false, "", 0},
    };
    for (const Case& c : cases)
    {
        const VRNMessage message(VRNMessageParse(c.json));
        EXPECT_EQ(message.valid, c.valid) << c.json;
        EXPECT_EQ(message.type, c.type) << c.json;
        EXPECT_EQ(message.timestamp, c.timestamp) << c.json;
    }
}

TEST(VRNMessage, CommandNeedsAPayload)
{
    EXPECT_TRUE(VRNCommand(VRNMessageParse(R"({"type":"t","timestamp":1,"payload":{}})")).valid);
    EXPECT_FALSE(VRNCommand(VRNMessageParse(R"({"type":"t","timestamp":1})")).valid);
    VRNCommand command(VRNMessageParse(R"({"type":"t","timestamp":1,"payload":{"x":1}})"));
    // A property tree stores its values as text, which is why the timestamp is written in quotes.
    // The plain command does not write out the payload it read: x is gone and an empty string
    // stands in its place.
    EXPECT_EQ(ToJsonText(command), "{\n    \"type\": \"t\",\n    \"timestamp\": \"1\",\n    \"payload\": \"\"\n}\n");
}

TEST(VRNMessage, ReplyTexts)
{
    EXPECT_EQ(ToJsonText(VRNReply("error", "switch_failed", 1700000000)),
              "{\n    \"type\": \"error\",\n    \"timestamp\": \"1700000000\",\n    \"status\": \"error\",\n"
              "    \"error\": \"switch_failed\"\n}\n");
    VRNReply success("switch_device", "", 5);
    // The status decides the last field: "success" writes "result", while the error reply above
    // writes "error".
    success.status = "success";
    EXPECT_EQ(ToJsonText(success), "{\n    \"type\": \"switch_device\",\n    \"timestamp\": \"5\",\n"
                                   "    \"status\": \"success\",\n    \"result\": \"\"\n}\n");
    EXPECT_EQ(ToJsonText(VRNReply("error", "say \"hi\"\n", 1)).find(R"("error": "say \"hi\"\n")") != std::string::npos,
              true);
}

TEST(VRNMessage, JsonTextLimits)
{
    pt::ptree tree;
    EXPECT_FALSE(ParseJsonText(R"({"a":1} x)", tree));
    EXPECT_FALSE(ParseJsonText("not json", tree));
    EXPECT_FALSE(ParseJsonText("", tree));
    const int limit = MaxJsonNesting;
    // Nesting exactly at the limit is accepted, and one level more is refused.
    EXPECT_TRUE(ParseJsonText(std::string(limit, '[') + std::string(limit, ']'), tree));
    EXPECT_FALSE(ParseJsonText(std::string(limit + 1, '[') + std::string(limit + 1, ']'), tree));
    // Far too deep for the recursive parser: refused before it starts.
    EXPECT_FALSE(ParseJsonText(std::string(60000, '[') + std::string(60000, ']'), tree));
    // Brackets inside strings do not count.
    EXPECT_TRUE(ParseJsonText("{\"a\":\"" + std::string(1000, '[') + "\\\"\"}", tree));
}

TEST(SwitchDeviceCommand, ReadsAndWritesTheDevice)
{
    Tarvel::USB::UniqueDeviceIdentifier unit;
    unit.vid = 0x1234;
    unit.pid = 0x21;
    unit.uid = "unit-b";
    unit.locationId = "17";
    // The device travels as the text that ToString() gives, inside the payload.
    const std::string json =
        R"({"type":"switch_device","timestamp":3,"payload":{"device":")" + unit.ToString() + "\"}}";

    const Tarvel::Baltaro::SwitchDeviceCommand command(VRNMessageParse(json));
    EXPECT_TRUE(command.valid);
    EXPECT_TRUE(command.deviceRead);
    EXPECT_TRUE(command.device.IsSameDevice(unit));
    EXPECT_EQ(command.device.uid, "unit-b");

    // Written and read back.
    const Tarvel::Baltaro::SwitchDeviceCommand again(VRNMessageParse(ToJsonText(command)));
    EXPECT_TRUE(again.valid && again.deviceRead);
    EXPECT_EQ(again.device.ToString(), unit.ToString());
}

TEST(SwitchDeviceCommand, WithoutAReadableDevice)
{
    struct Case
    {
        std::string json;
        // valid covers the envelope only: the right type and a payload with a device entry. Text
        // that does not describe a device leaves it true, and deviceRead alone reports the
        // failure.
        bool valid;
    };
    const Case cases[] = {
        {R"({"type":"switch_device","timestamp":3,"payload":{}})", false},
        {R"({"type":"switch_device","timestamp":3,"payload":"x"})", false},
        {R"({"type":"other","timestamp":3,"payload":{"device":"x"}})", false},
        {R"({"type":"switch_device","timestamp":3,"payload":{"device":"no device"}})", true},
        {R"({"type":"switch_device","timestamp":3,"payload":{"device":"vid: 0xzz, pid: 0x1, uid: u, locationId: 1"}})",
         true},
        {R"({"type":"switch_device","timestamp":3,"payload":{"device":"vid: 0x1, pid: 0x1ffffffff, uid: u, locationId: 1"}})",
         true},
    };
    for (const Case& c : cases)
    {
        const Tarvel::Baltaro::SwitchDeviceCommand command(VRNMessageParse(c.json));
        EXPECT_EQ(command.valid, c.valid) << c.json;
        EXPECT_FALSE(command.deviceRead) << c.json;
        // A device is read whole or not at all. In the last row vid 0x1 is readable, but pid
        // 0x1ffffffff needs more than 32 bits, so vid stays at -1 as well.
        EXPECT_EQ(command.device.vid, -1) << c.json;
        EXPECT_EQ(command.device.pid, -1) << c.json;
        EXPECT_EQ(command.device.uid, "") << c.json;
    }
}
