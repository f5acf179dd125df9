// The data dispatcher: blocks cut from a data parameter, the forward mode, the rebuilding
// direction and the declaration errors.
#include "BehaviourFixture.h"

#include <cstring>

#include "core/actions/dispatch/DataDispatcher.h"

namespace
{

using namespace BehaviourTest;

// Gives the four bytes in the memory order of the machine, as the blocks hold them. The expected
// hexadecimal texts assume little-endian order: 0.5 is 0x3F000000 and so appears as 0000003F.
std::string FloatBytes(float value)
{
    std::string bytes(4, '\0');
    std::memcpy(bytes.data(), &value, 4);
    return bytes;
}

class DataDispatcherTest : public BehaviourFixture
{
protected:
    void SetUp() override
    {
        // The base fixture is set up first, and the parameters are then added before any
        // description that refers to them is built.
        BehaviourFixture::SetUp();
        // Parameter 1 is the data source. Parameters 2 and 3 take numbers, and 4 takes text
        // through its bytes, three of them to match its block.
        registry.At(1).data = true;
        registry.At(2);
        registry.At(3);
        registry.At(4).bytes = "abc";
    }
    // Changes the source's bytes and notifies as the registry does.
    void SetSource(int32_t id, const std::string& bytes)
    {
        // The bytes are assigned directly, so the change of the source itself does not show up
        // among the writes a test takes.
        registry.At(id).bytes = bytes;
        registry.Notify(id);
    }
    // Keeps only the errors about blocks running past the data, so other messages in the log do
    // not disturb the counts.
    std::vector<std::string> LoggedBlockErrors(ErrorLog& log)
    {
        std::vector<std::string> errors;
        for (const std::string& line : log.Errors())
            if (line.find("Data Dispatcher : there is more target blocks than available data !") != std::string::npos)
                errors.push_back(line);
        return errors;
    }
};

// The blocks cover ten bytes: two skipped, one for parameter 2, four for parameter 3 and three for
// parameter 4. A block without block_size takes four bytes, the size of a float. With check_value,
// a target that already holds the value is not written.
const std::string kBlocks = R"(<data_dispatcher title="DD" param="1"><data_block skip="2"/>
    <data_block forward_to="2" block_size="1"/><data_block forward_to="3" check_value="1"/>
    <data_block forward_to="4" block_size="3"/></data_dispatcher>)";

TEST_F(DataDispatcherTest, BlocksCutTheSourceBytesIntoTheTargets)
{
    ASSERT_TRUE(Build("", kBlocks));
    ErrorLog log;
    // AA and BB are skipped, the byte FF becomes 255/255 = 1, the next four bytes are read as the
    // float 0.25, and xyz is written as its bytes 78 79 7A.
    const std::string ten = std::string("\xAA\xBB\xFF", 3) + FloatBytes(0.25f) + "xyz";
    SetSource(1, ten);
    EXPECT_EQ(registry.TakeWrites(), (std::vector<std::string>{"2=1!", "3=0.25", "4 text 78797A"}));
    // Q holds the block's value already: it is left alone; the bytes after the blocks are ignored.
    SetSource(1, std::string("\0\0\x80", 3) + FloatBytes(0.25f) + "uvw" + "tail");
    // The byte 0x80 becomes 128/255, about 0.50196. The explicit length in the source string
    // matters, since it starts with zero bytes that would otherwise end it.
    EXPECT_EQ(registry.TakeWrites(), (std::vector<std::string>{"2=0.501960814!", "4 text 757677"}));
    EXPECT_TRUE(LoggedBlockErrors(log).empty());

    // Eight bytes leave one after the first seven, too few for the three-byte block. The blocks
    // before it are still handled, parameter 4 is left alone, and the shortage is logged once.
    SetSource(1, ten.substr(0, 8));
    EXPECT_EQ(registry.TakeWrites(), (std::vector<std::string>{"2=1!"}));
    const std::vector<std::string> errors = LoggedBlockErrors(log);
    ASSERT_EQ(errors.size(), 1u);
    // rfind with position 0 tests for a prefix; the line number after the colon is left open.
    EXPECT_EQ(errors[0].rfind("parameters/error: DataDispatcher.cpp:", 0), 0u) << errors[0];
    EXPECT_NE(errors[0].find("[DataDispatcher::UpdateViewFromModel]"), std::string::npos) << errors[0];
}

TEST_F(DataDispatcherTest, ForwardCopiesIndexOrValue)
{
    registry.At(10).items = {"a", "b", "c", "d", "e"};
    registry.At(10).value = 0.5f; // index 2
    registry.At(11).items = {"a", "b", "c", "d", "e"};
    registry.At(12).value = 0.3f;
    registry.At(13);
    registry.At(14).items = {"only"};
    registry.At(14).value = 0.5f;
    // Two dispatchers listen to parameter 10 and one to 12. The value 1.9xyz builds without an
    // error because stof reads the leading number and ignores what follows.
    ASSERT_TRUE(Build("", R"(<data_dispatcher title="I" param="10" forward_to="11" dest_offset="1"/>
        <data_dispatcher title="V" param="12" forward_to="13" if_dest_equals="0"/>
        <data_dispatcher title="O" param="10" forward_to="14" dest_offset="1.9xyz"/>)"));
    registry.TakeWrites();
    // Both dispatchers on parameter 10 write during one notification, and the test does not depend
    // on which goes first.
    const auto sorted = [](std::vector<std::string> writes) {
        std::sort(writes.begin(), writes.end());
        return writes;
    };
    registry.Notify(10);
    // Index 2 + 1 on five values; the single-value target gets 0.
    EXPECT_EQ(sorted(registry.TakeWrites()), (std::vector<std::string>{"11=0.75", "14=0"}));
    // The target at index 3 already: nothing; the single-value one never reaches 3 and gets 0 again.
    registry.At(14).value = 0.0f;
    registry.Notify(10);
    EXPECT_EQ(registry.TakeWrites(), std::vector<std::string>{"14=0"});

    // Parameter 13 starts at 0, so the condition holds and 0.3 is copied as the nearest float.
    // That copy ends the condition, and the later 0.6 is not forwarded.
    registry.Notify(12);
    EXPECT_EQ(registry.TakeWrites(), std::vector<std::string>{"13=0.300000012"});
    registry.At(12).value = 0.6f;
    registry.Notify(12);
    EXPECT_TRUE(registry.TakeWrites().empty()) << "the target no longer holds 0";
}

TEST_F(DataDispatcherTest, ChangedTargetsRebuildTheSourceWhenAsked)
{
    // Twelve bytes of 0x11 make an untouched skipped block easy to recognise. R and K both use
    // target 21, but only R asks for its data to be rebuilt.
    registry.At(20).data = true;
    registry.At(20).bytes = std::string(12, '\x11');
    registry.At(21).value = 0.5f;
    registry.At(22).value = 1.0f;
    registry.At(30).data = true;
    registry.At(30).bytes = std::string(4, '\0');
    ASSERT_TRUE(Build("", R"(<data_dispatcher title="R" param="20" build_data_when_children_changed="1">
        <data_block forward_to="21"/><data_block skip="4"/><data_block forward_to="22"/></data_dispatcher>
        <data_dispatcher title="K" param="30"><data_block forward_to="21"/></data_dispatcher>)"));
    registry.TakeWrites();
    // One changed target rebuilds the whole source: 0.5 from 21, the four skipped bytes as they
    // were, and 1.0 from 22. Parameter 30 is not written, since K only copies towards its target.
    registry.Notify(21);
    EXPECT_EQ(registry.TakeWrites(), std::vector<std::string>{"20 text 0000003F111111110000803F"});

    ErrorLog log;
    // The rebuilt data keeps the source's length. With six bytes the first float fits, the skipped
    // block finds only two of its four, which stay zero, and the float of 22 has no room. One
    // error is logged for the whole update.
    registry.At(20).bytes = std::string(6, '\0');
    registry.Notify(22);
    EXPECT_EQ(registry.TakeWrites(), std::vector<std::string>{"20 text 0000003F0000"});
    EXPECT_EQ(LoggedBlockErrors(log).size(), 1u);
}

TEST_F(DataDispatcherTest, DeclarationErrorsNameTheFile)
{
    // Missing attributes, limits and number parsing are all covered: 256 is one more than a byte
    // can hold, 99 is not registered, and the last two messages come from stof.
    const std::vector<std::pair<std::string, std::string>> cases{
        {R"(<data_dispatcher title="D" param="1"><block/></data_dispatcher>)", "[DATA DISPATCHER] Unknown node block"},
        {R"(<data_dispatcher title="D" param="1"><data_block block_size="1"/></data_dispatcher>)",
         "No parameter attribute for node data_block"},
        {R"(<data_dispatcher title="D" param="1"/>)", "No parameter attribute for node data_dispatcher"},
        {R"(<data_dispatcher title="D" forward_to="2"/>)", "No parameter attribute for node data_dispatcher"},
        {R"(<data_dispatcher title="D" param="1"><data_block forward_to="2" check_value="256"/></data_dispatcher>)",
         "attribute check_value too big: 256 (max 255)"},
        {R"(<data_dispatcher title="D" param="1" forward_to="99"/>)",
         "An IViewControlled does not have its IParameterController param_id 99"},
        {R"(<data_dispatcher title="D" param="1" forward_to="2" if_dest_equals="abc"/>)", "invalid stof argument"},
        {R"(<data_dispatcher title="D" param="1" forward_to="2" dest_offset="1e99"/>)", "stof argument out of range"},
    };
    for (const auto& [actions, error] : cases)
    {
        Reset();
        // Build throws on a bad declaration. Text reduces the message to the bare error for the
        // exact comparison, while the full one must still name main.xml.
        const std::string full = TestSupport::MessageOf([&] { Build("", actions); });
        EXPECT_EQ(Text(full), error) << actions;
        EXPECT_NE(full.find("main.xml"), std::string::npos) << full;
        EXPECT_EQ(builder->FindAction("D"), nullptr);
    }
}

} // namespace
