// The parameter copier: its binding, copying the selected blocks, pasting at an index, onto the
// selected blocks or at the target parameter, and text data over the limit.
#include <memory>

#include "SignalsTestSupport.h"
#include "ValueActionsSupport.h"
#include "CException.h"
#include "rest/actions/blocks/ParamCopier.h"

namespace
{
using namespace ValueActionsTest;

// Two blocks of four parameters, 100 to 103 and 110 to 113, with one selector each, 10 and 11. The
// tests copy into the copier's buffer, paste, and read the result from the registry.
class ParamCopierTest : public ValueActionTest
{
protected:
    ParamCopierTest()
    {
        Param("S0", 10, 0.0f);
        Param("S1", 11, 0.0f);
        Param("First", 100, 0.0f);
        Param("Last", 103, 0.0f);
        // Four items: index = value × 4.
        Param("Target", 200, 0.0f, {"none", "a", "b", "c"});
        for (int32_t id : {100, 101, 102, 103, 110, 111, 112, 113})
        {
            // A text length of 0 keeps these plain numbers; the test on text data raises it.
            registry.At(id).maxTextLength = 0;
            // The last two digits as hundredths, so each value names its source: 102 holds 0.02
            // and 113 holds 0.13.
            registry.At(id).value = static_cast<float>(id % 100) / 100.0f;
        }
    }
    std::unique_ptr<ParamCopier> Make(const std::string& attributes, int selectors = 2)
    {
        std::string text =
            R"(<param_copier title="C" selectors_count=")" + std::to_string(selectors) + "\" " + attributes + ">";
        // The order carries the meaning: first the selectors, then the first and last parameter of
        // block 0, then the target.
        for (const char* name : {"S0", "S1", "First", "Last", "Target"})
            text += std::string(R"(<multiple_params param=")") + name + "\"/>";
        Xml xml(text + "</param_copier>");
        auto copier = std::unique_ptr<ParamCopier>(ParamCopier::Create(xml.Root(), "C", context));
        // The one recorder listens to every copier a test makes, so its calls add up. Clear it
        // before checking a second copier.
        recorder.Listen(copier.get(), "PasteSignal", "Int");
        recorder.Listen(copier.get(), "PasteSignalVoid", "Void");
        return copier;
    }
    std::vector<float> Block(int32_t first)
    {
        return {Value(first), Value(first + 1), Value(first + 2), Value(first + 3)};
    }

    // Adds a slot for signals without a value, so both kinds of paste signal can be checked on one
    // object.
    struct VoidRecorder : Recorder
    {
        VoidRecorder()
        {
            RegisterSlot<void()>("Void", [this] { ++voids; });
        }
        int voids = 0;
    } recorder;
};

TEST_F(ParamCopierTest, BindsBlocksSpacedByJump)
{
    auto copier = Make(R"(jump="6")");
    std::vector<int32_t> bound;
    for (const auto& entry : copier->GetEntries())
        bound.push_back(entry.paramId);
    // Selectors, blocks, target. The block size is 103 - 100 + 1 = 4, and the next block starts 6
    // ids after the end of the first: 103 + 1 + 6 = 110.
    EXPECT_EQ(bound, (std::vector<int32_t>{10, 11, 100, 101, 102, 103, 110, 111, 112, 113, 200}));
    EXPECT_EQ(copier->GetBlockSize(), 4);

    try
    {
        // The same five parameters fit two selectors plus first, last and target. With one
        // selector they don't.
        Make("", 1);
        FAIL() << "four parameters for two selectors were accepted";
    }
    catch (const Tarvel::CException& e)
    {
        EXPECT_NE(std::string(e.what()).find("[ParamCopier] invalid number of parameters :5"), std::string::npos)
            << e.what();
    }
}

TEST_F(ParamCopierTest, CopySelectedThenPasteAtIndex)
{
    auto copier = Make(R"(jump="6")");
    // The second selector is at exactly 1, so block 1 goes into the buffer.
    registry.At(11).value = 1.0f;
    registry.At(10).value = 0.5f; // not exactly 1: not copied
    copier->CopySelected(false);
    // Counts parameters, not blocks.
    EXPECT_EQ(copier->GetCopiedCount(), 4);
    copier->PasteAtIndex(0, true);
    EXPECT_EQ(Block(100), Block(110));
    EXPECT_EQ(recorder.ints, (std::vector<int>{0}));
    EXPECT_EQ(recorder.voids, 1);

    // With "paste-in-selected", the selector at 0.5 counts as selected.
    auto selected = Make(R"(jump="6" paste-in-selected="1")");
    // Makes block 1 recognisable at its last parameter, to follow it into block 0.
    registry.At(113).value = 0.9f;
    registry.At(10).value = 0.5f;
    registry.At(11).value = 1.0f;
    selected->CopySelected(false);
    // Removes the signal of the first copier's paste.
    recorder.ints.clear();
    // The index 5 plays no part here: the selectors decide, and both blocks receive the buffer.
    selected->PasteAtIndex(5, false);
    EXPECT_EQ(Value(103), 0.9f);
    // One signal for each block written, carrying its index.
    EXPECT_EQ(recorder.ints, (std::vector<int>{0, 1}));
}

TEST_F(ParamCopierTest, PasteFollowsTheTargetParameter)
{
    struct Case
    {
        const char* attributes;
        float target;       // index = target × 4
        bool block1Written; // block 0 is copied; does block 1 receive it?
        bool block0Written;
    };
    const std::vector<Case> cases{
        {R"(jump="6")", 0.5f, true, false},                // index 2, minus 1
        {R"(jump="6" not-empty="1")", 0.25f, true, false}, // index 1 as is
        {R"(jump="6")", 0.25f, false, true},               // index 1, minus 1
        // Index 0 minus 1 is before block 0: the only buffer block has nowhere to go.
        {R"(jump="6")", 0.0f, false, false},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.attributes + std::string(" ") + std::to_string(c.target));
        // A new copier for each case starts with an empty buffer.
        auto copier = Make(c.attributes);
        registry.At(10).value = 1.0f;
        registry.At(11).value = 0.0f;
        registry.At(200).value = c.target;
        copier->Paste(); // empty buffer: nothing
        EXPECT_TRUE(recorder.ints.empty());
        EXPECT_EQ(recorder.voids, 0);
        copier->CopySelected(false);
        // From here on the list holds only the writes of the paste.
        registry.writes.clear();
        copier->Paste();
        // One block of four, or nothing at all.
        EXPECT_EQ(registry.writes.size(), (c.block1Written || c.block0Written) ? 4u : 0u);
        // A write is recorded as "id=value", so the first entry tells which block was written.
        EXPECT_EQ(!registry.writes.empty() && registry.writes.front().rfind("110=", 0) == 0, c.block1Written);
        EXPECT_EQ(!registry.writes.empty() && registry.writes.front().rfind("100=", 0) == 0, c.block0Written);
        // Sent even when the index is before block 0 and nothing was written, unlike the paste
        // from an empty buffer.
        EXPECT_EQ(recorder.voids, 1);
        // The recorder outlives the copier of this case.
        recorder.ints.clear();
        recorder.voids = 0;
    }
}

TEST_F(ParamCopierTest, CopyAsResetTakesDefaults)
{
    // With "reset", a copy takes the defaults of the chosen block instead of its current values.
    auto copier = Make(R"(jump="6" reset="1")");
    registry.At(100).defaultValue = 0.25f;
    Sender sender("Sender");
    // Copies through the slot, with the index arriving as the value of the signal.
    ASSERT_TRUE(SignalConnector(&sender, copier.get()).ConnectSignalToSlot("Value", "CopyAtIndex"));
    sender.value(0);
    copier->PasteAtIndex(1, false);
    // The default of 100, the first parameter of block 0, arrives at the first parameter of block
    // 1.
    EXPECT_EQ(Value(110), 0.25f);
    EXPECT_EQ(Value(111), 0.5f); // the fake's default
    // An index outside the blocks is ignored and keeps the buffer.
    sender.value(2);
    EXPECT_EQ(copier->GetCopiedCount(), 4);
}

TEST_F(ParamCopierTest, DataOverTheLimitStopsTheCopy)
{
    SignalsTestSupport::LogCapture log;
    CLog::GetInstance()->SetCategoryLevel("parameters", CLog::Debug);
    for (int32_t id : {100, 101, 102, 103, 110, 111, 112, 113})
    {
        // Well above the copier's limit of 1280, so the parameters themselves never cut the text.
        registry.At(id).maxTextLength = 2000;
        registry.At(id).text = "t" + std::to_string(id);
    }
    auto copier = Make(R"(jump="6" is_data="1")");
    Recorder copies;
    copies.Listen(copier.get(), "CopySignal", "Int");
    EXPECT_TRUE(copier->CopyAtIndex(0, false, false));
    copier->PasteAtIndex(1, false);
    // The third text of block 0 lands on the third parameter of block 1.
    EXPECT_EQ(registry.At(112).text, "t102");

    // One byte over the limit, in the second of four parameters.
    registry.At(101).text = std::string(1281, 'x');
    // Drops the lines logged so far, so the count below is that of the failing copy.
    log.Take();
    EXPECT_FALSE(copier->CopyAtIndex(0, false, false));
    const std::vector<std::string> lines = log.Take();
    ASSERT_EQ(lines.size(), 1u);
    EXPECT_NE(lines[0].find("parameters/"), std::string::npos) << lines[0];
    EXPECT_NE(lines[0].find("[Param Copier] : param data is bigger than max allowed : 1281"), std::string::npos)
        << lines[0];
    // The only signal comes from the first copy; the failed one sends none.
    EXPECT_EQ(copies.ints, (std::vector<int>{0}));

    // Exactly at the limit is still accepted, this time through the selector of block 0.
    registry.At(101).text = std::string(1280, 'x');
    registry.At(10).value = 1.0f;
    copier->CopySelected(false);
    EXPECT_EQ(copier->GetCopiedCount(), 4);
}

} // namespace
