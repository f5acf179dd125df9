// Blocks of parameters: the selector that rebinds views to one block, and the modifier that
// swaps, copies, cuts and resets blocks.
#include <gtest/gtest.h>

#include <memory>

#include "SignalsTestSupport.h"
#include "ValueActionsSupport.h"
#include "CException.h"
#include "rest/actions/blocks/ParamBlockModifier.h"
#include "rest/actions/blocks/ParamBlockSelector.h"
#include "rest/widgets/envelopes/BasicMultiPointEnvelopEditor.h"

namespace
{
using namespace ValueActionsTest;

// An exception's text without the source location the framework appends.
std::string Bare(const std::string& text)
{
    // Cuts at the last "(", and only if the text ends with ")". A message with brackets of its own
    // keeps them as long as a location follows: "8 (changed).(x)" becomes "8 (changed).".
    const size_t open = text.rfind('(');
    return open != std::string::npos && !text.empty() && text.back() == ')' ? text.substr(0, open) : text;
}

// Both an action, which the selector finds by name in the context, and a view whose parameter ids
// it can rebind. The tests read the ids back to see which block is bound.
struct ViewAction : ISmartComponentListener, RecordingView
{
    ViewAction(const std::string& name, IParameterControllerGenerator* generator, const std::vector<int32_t>& ids)
        : ISmartComponentListener(name)
        , RecordingView(generator, ids)
    {
    }
};

// The component counterpart of ViewAction. SmartComponent comes first among the bases, so it is
// already constructed when "this" is passed on to RecordingView.
struct ViewComponent : SmartComponent, RecordingView
{
    ViewComponent(const std::string& name, IParameterControllerGenerator* generator, const std::vector<int32_t>& ids)
        : SmartComponent(name)
        , RecordingView(generator, ids, this)
    {
    }
};

// Counts the emissions of signals that carry no value.
struct Counter : Slots
{
    Counter()
    {
        RegisterSlot<void()>("Void", [this] { ++count; });
    }
    int count = 0;
};

// Four blocks of five parameters, "X<block>_<a..e>" with blocks counted from 1, ids from 200.
class BlocksTest : public ValueActionTest
{
protected:
    BlocksTest()
    {
        // Every parameter gets its own value, so a swap or copy that goes to the wrong place shows
        // up: X3_b has id 211 and value 0.3 + 0.01 = 0.31. The blocks follow each other without
        // gaps.
        for (int block = 0; block < 4; ++block)
            for (int k = 0; k < 5; ++k)
                Param("X" + std::to_string(block + 1) + "_" + static_cast<char>('a' + k), Id(block, k),
                      0.1f * static_cast<float>(block + 1) + 0.01f * static_cast<float>(k));
        // Four items, so the index is the value times 4: 0.25 is block 1 and 0.5 is block 2.
        Param("Sel", 5, 0.0f, {"1", "2", "3", "4"});
    }
    // Counts blocks from 0 while the names count from 1: Id(2, 0) is 210, the parameter X3_a.
    static int32_t Id(int block, int k) { return 200 + 5 * block + k; }

    // The targets named in the children must be in the context before this is called. The parsed
    // XML lives only until the return, while the caller owns the selector.
    std::unique_ptr<ParamBlockSelector> Selector(const std::string& attributes, const std::string& children)
    {
        Xml xml(R"(<param_block_selector title="S" param="Sel" )" + attributes + ">" + children +
                "</param_block_selector>");
        return std::unique_ptr<ParamBlockSelector>(ParamBlockSelector::Create(xml.Root(), "S", context));
    }
    // The error of a declaration that should be refused, without its source location.
    std::string SelectorError(const std::string& attributes, const std::string& children = {})
    {
        return Bare(ErrorOf([&] { Selector(attributes, children); }));
    }
    std::unique_ptr<ParamBlockModifier> Modifier(const std::string& attributes, const std::string& children = {})
    {
        Xml xml(R"(<param_block_modifier title="M" )" + attributes + ">" + children + "</param_block_modifier>");
        return std::unique_ptr<ParamBlockModifier>(ParamBlockModifier::Create(xml.Root(), "M", context));
    }
    // A copy of the block's five values, to compare with after a change.
    std::vector<float> Values(int block)
    {
        std::vector<float> values;
        for (int k = 0; k < 5; ++k)
            values.push_back(Value(Id(block, k)));
        return values;
    }
};

TEST_F(BlocksTest, SelectorRebindsTargetsToTheChosenBlock)
{
    // Bound to "a" and "c" of the first block, plus an entry with no parameter. Declared before
    // the selector so that it is destroyed after it.
    ViewAction action("Editor", &generator, {Id(0, 0), Id(0, 2), -1});
    context.actions["Editor"] = &action;
    auto selector = Selector(R"(block-start-param="XBLOCK_IDX_a" max-block="3")", R"(<action title="Editor"/>)");
    ASSERT_EQ(selector->GetRanges().size(), 1u);
    // The block size is the distance between the ids the macro gives for the first two blocks:
    // X2_a is 205 and X1_a is 200, so 5.
    EXPECT_EQ(selector->GetRanges()[0].start, 200);
    EXPECT_EQ(selector->GetRanges()[0].size, 5);
    Recorder recorder;
    ASSERT_TRUE(recorder.Listen(selector.get(), "BlockUpdating", "Int"));
    Counter updated;
    ASSERT_TRUE(SignalConnector(selector.get(), &updated).ConnectSignalToSlot("BlockUpdated", "Void"));

    Set(5, 0.5f);
    // 0.5 × 4 selects block 2. Each entry keeps its offset inside the block: "a" moves from 200 to
    // 210 and "c" from 202 to 212, while the -1 entry is left as it is.
    EXPECT_EQ(action.GetParamIdFromIdx(size_t{0}), Id(2, 0));
    EXPECT_EQ(action.GetParamIdFromIdx(size_t{1}), Id(2, 2));
    EXPECT_EQ(action.GetEntries()[2].paramId, -1);
    // BlockUpdating brackets the change, 1 before and 0 after, whereas BlockUpdated comes once.
    EXPECT_EQ(recorder.ints, (std::vector<int>{1, 0}));
    EXPECT_EQ(updated.count, 1);
    // The same block again, or one above "max-block", changes nothing.
    Set(5, 0.5f);
    // 0.75 × 4 is block 3, but a "max-block" of 3 admits only 0 to 2.
    Set(5, 0.75f);
    EXPECT_EQ(selector->GetCurrentBlock(), 2);
    EXPECT_EQ(updated.count, 1);
    Set(5, 0.0f);
    EXPECT_EQ(action.GetParamIdFromIdx(size_t{0}), Id(0, 0));
    // The context holds plain pointers to objects local to this test, so they are taken out before
    // those objects go away.
    context.actions.clear();

    // With the first item meaning none, value 0 keeps the binding and value 1 is block 0.
    ViewAction other("Other", &generator, {Id(0, 1)});
    context.actions["Other"] = &other;
    auto none = Selector(R"(block-start-param="XBLOCK_IDX_a" param-first-item-none="1")", R"(<action title="Other"/>)");
    // Item 2 is block 1 here, because the "none" item shifts each block up by one.
    Set(5, 0.5f);
    EXPECT_EQ(other.GetParamIdFromIdx(size_t{0}), Id(1, 1));
    Set(5, 0.0f);
    EXPECT_EQ(other.GetParamIdFromIdx(size_t{0}), Id(1, 1));
    Set(5, 0.25f);
    EXPECT_EQ(other.GetParamIdFromIdx(size_t{0}), Id(0, 1));
    context.actions.clear();
}

TEST_F(BlocksTest, SelectorTellsEnvelopeEditorsWhileItRebinds)
{
    // The real editor class rather than a recording view, since the test is about the flag the
    // editor keeps while its block changes.
    auto editor = std::make_unique<BasicMultiPointEnvelopEditor>("Env", &generator, std::vector<int32_t>{Id(0, 0)});
    context.components["Env"] = editor.get();
    auto selector = Selector(R"(block-start-param="XBLOCK_IDX_a")", R"(<smartcomponent title="Env"/>)");
    // Called by hand, and before the probe connects, so that the editor is ahead of the probe
    // among the receivers.
    selector->onAllGUILoaded();
    // Connected after the editor, the probe sees the editor's state at each emission.
    struct Probe : Slots
    {
        explicit Probe(BasicMultiPointEnvelopEditor& e)
        {
            // Ignores the value it receives and notes the editor's own flag at that moment.
            RegisterSlot<void(int)>("Int", [this, &e](int) { seen.push_back(e.updatingParamBlock ? 1 : 0); });
        }
        std::vector<int> seen;
    } probe(*editor);
    ASSERT_TRUE(SignalConnector(selector.get(), &probe).ConnectSignalToSlot("BlockUpdating", "Int"));
    Set(5, 0.25f);
    // The flag is up at the first emission and down again at the second, so the rebinding in
    // between happens with it set.
    EXPECT_EQ(probe.seen, (std::vector<int>{1, 0}));
    EXPECT_EQ(editor->GetParamIdFromIdx(size_t{0}), Id(1, 0));
    context.components.clear();
}

TEST_F(BlocksTest, SelectorChildTargetsAndErrors)
{
    // The tree is Panel with Kept and Skipped, and Below inside Skipped. Panel and Kept are bound
    // within the first block; Below is bound to 7, outside every block.
    auto root = std::make_unique<ViewComponent>("Panel", &generator, std::vector<int32_t>{Id(0, 4)});
    // Plain pointers, because the children are handed to their parent; "kept" is later deleted
    // through the root.
    auto* kept = new ViewComponent("Kept", &generator, {Id(0, 3)});
    auto* skipped = new SmartComponent("Skipped");
    auto* below = new ViewComponent("Below", &generator, {7});
    root->AddSmartChild(kept);
    root->AddSmartChild(skipped);
    skipped->AddSmartChild(below);
    context.components["Panel"] = root.get();
    context.components["Below"] = below;
    auto selector = Selector(R"(block-start-param="XBLOCK_IDX_a")",
                             R"(<smartcomponent title="Panel" include-children="1" exclude="Skipped"/>)");
    // Panel and Kept. Excluding Skipped leaves out what is under it as well, otherwise Below's
    // parameter 7 would make the selector refuse the declaration.
    ASSERT_EQ(selector->GetTargets().size(), 2u);
    Set(5, 0.25f);
    EXPECT_EQ(kept->GetParamIdFromIdx(size_t{0}), Id(1, 3));
    EXPECT_EQ(below->GetParamIdFromIdx(size_t{0}), 7);
    // A deleted target is no longer rebound.
    root->DeleteSmartChild(kept);
    // The selector has dropped the deleted component by itself, so the next change of block
    // touches only the panel.
    ASSERT_EQ(selector->GetTargets().size(), 1u);
    Set(5, 0.5f);
    EXPECT_EQ(root->GetParamIdFromIdx(size_t{0}), Id(2, 4));

    // A parameter outside the blocks may be left alone when asked.
    auto ignoring = Selector(R"(block-start-param="XBLOCK_IDX_a" ignore-params-outside-block-range="1")",
                             R"(<smartcomponent title="Below"/>)");
    // Below is still a target, but its one entry is marked as outside the blocks.
    EXPECT_EQ(ignoring->GetTargets()[0].inRange, (std::vector<bool>{false}));

    // Attributes and the exact error they cause. "XBLOCK_IDX_b" is refused because the name X1_b
    // has a parameter before it in the same block, and the doubled list because both ranges are
    // the same.
    const std::vector<std::pair<std::string, std::string>> cases{
        {R"(block-start-param="XBLOCK_IDX_a" start-value="9")",
         "S: can't have a start value greater than 8 (the code needs to be changed)."},
        {R"(block-start-param="X1_a")",
         "S: block-start-param attribute MUST contain the BLOCK_IDX macro. It's required to compute the block size."},
        {R"(block-start-param="XBLOCK_IDX_BLOCK_IDX")",
         "S: block-start-param attribute must contain the BLOCK_IDX macro ONLY ONCE."},
        {R"(block-start-param="XBLOCK_IDX_b")", "S: block-start-param 'XBLOCK_IDX_b' is not the first param of the "
                                                "block. There's at least one parameter before: 'X1_a'"},
        {"", "S: param_block_selector needs at least one block-start-param attribute."},
        {R"(block-start-param="XBLOCK_IDX_a,XBLOCK_IDX_a")",
         "S: blocks managed by the same param_block_selector can't overlap !"},
    };
    // A target that fits the first block, so that the errors come from the attributes and not from
    // the target.
    ViewAction fresh("Fresh", &generator, {Id(0, 1)});
    context.actions["Fresh"] = &fresh;
    for (const auto& [attributes, error] : cases)
        EXPECT_EQ(SelectorError(attributes, R"(<action title="Fresh"/>)"), error) << attributes;
    context.actions.clear();
    // Without the ignore attribute, the same target that was accepted above is an error.
    const std::string outside =
        SelectorError(R"(block-start-param="XBLOCK_IDX_a")", R"(<smartcomponent title="Below"/>)");
    // Only the beginning of the message is compared; whatever follows goes to the test output if
    // this fails.
    EXPECT_EQ(outside.rfind("ParamBlockSelector 'S': Bad parameter in target \"Below\":\n  Got param P7 (id 7).\n  "
                            "But expected a param between X1_a (id 200) and X2_a (id 205).\n",
                            0),
              0u)
        << outside;
    context.components.clear();
}

TEST_F(BlocksTest, ModifierRejectsBadIndicesWithALogLine)
{
    // "max-block" is a count, so the valid indices are 0 to 3.
    auto modifier = Modifier(R"(block-start-param="XBLOCK_IDX_a" max-block="4")");
    const std::vector<float> before = Values(0);
    // Started after the modifier is built, so the capture holds only the lines of the four calls
    // below.
    SignalsTestSupport::LogCapture log;
    // Lets the errors of the "gui" category through to the capture.
    CLog::GetInstance()->SetCategoryLevel("gui", CLog::Info);
    // Each of the four calls breaks one rule and has to log exactly one line: an index past the
    // end, twice the same block, a negative index, and a reset past the end.
    modifier->SwapBlock(0, 4);
    modifier->SwapBlock(2, 2);
    modifier->CopyPasteBlock(-1, 0, false);
    modifier->ResetBlock(9);
    std::vector<std::string> errors;
    // Keeps what follows "error: ", which is 7 characters long, and so drops the prefix the log
    // adds.
    for (const std::string& line : log.Take())
        errors.push_back(line.substr(line.find("error: ") + 7));
    EXPECT_EQ(errors, (std::vector<std::string>{"Trying to reset slot: 4 whereas mMaxIndex=3",
                                                "inLIdx: 2must be different than inRIdx:2",
                                                "Trying to reset slot: -1 whereas mMaxIndex=3",
                                                "Trying to reset slot: 9 whereas mMaxIndex=3"}));
    EXPECT_EQ(Values(0), before);
    // Stronger than comparing values: not even an unchanged value was written back.
    EXPECT_TRUE(registry.writes.empty());
}

TEST_F(BlocksTest, ModifierSwapsCopiesCutsAndResets)
{
    // Only the first three parameters of each block; "b" is not copied, "c" not swapped.
    auto modifier = Modifier(R"(block-start-param="XBLOCK_IDX_a" block-size="3" max-block="4")",
                             R"(<copy_ignore block-start-param="XBLOCK_IDX_a"><multiple_params param="XBLOCK_IDX_b"/>
                                </copy_ignore><swap_ignore block-start-param="XBLOCK_IDX_a">
                                <multiple_params param="XBLOCK_IDX_c"/></swap_ignore>)");
    Counter before, after;
    ASSERT_TRUE(SignalConnector(modifier.get(), &before).ConnectSignalToSlot("BeforeSwap", "Void"));
    ASSERT_TRUE(SignalConnector(modifier.get(), &after).ConnectSignalToSlot("AfterPaste", "Void"));
    // Taken before the swap, as the expected values mix old values of both blocks.
    const std::vector<float> zero = Values(0), one = Values(1);
    modifier->SwapBlock(0, 1);
    // "a" and "b" change places. "c" stays because of the swap list, "d" and "e" because the block
    // size is 3.
    EXPECT_EQ(Values(0), (std::vector<float>{one[0], one[1], zero[2], zero[3], zero[4]}));
    EXPECT_EQ(Values(1), (std::vector<float>{zero[0], zero[1], one[2], one[3], one[4]}));
    EXPECT_EQ(before.count, 1);

    const std::vector<float> two = Values(2), three = Values(3);
    modifier->CopyPasteBlock(2, 3, false);
    // "a" and "c" come from block 2. "b" stays because of the copy list, which has no effect on
    // swaps, just as the swap list has none on copies.
    EXPECT_EQ(Values(3), (std::vector<float>{two[0], three[1], two[2], three[3], three[4]}));
    EXPECT_EQ(after.count, 1);
    // A cut clears the source's first three, the one left out of the copy included.
    modifier->CopyPasteBlock(2, 3, true);
    // 0.5 is the default value of the fake parameters. "d" and "e" lie outside the block size and
    // survive the cut.
    EXPECT_EQ(Values(2), (std::vector<float>{0.5f, 0.5f, 0.5f, two[3], two[4]}));
    // A cut doesn't emit AfterPaste, so the count is still that of the plain copy.
    EXPECT_EQ(after.count, 1);
    modifier->ResetBlock(0);
    EXPECT_EQ(Values(0), (std::vector<float>{0.5f, 0.5f, 0.5f, zero[3], zero[4]}));

    // A text parameter is copied with all of its bytes.
    FakeParameter& text = registry.At(Id(0, 0));
    // A length above 0 is what turns a fake parameter into a text one; source and destination both
    // need it.
    text.maxTextLength = 8;
    // The explicit length keeps the two zero bytes, at which a plain C string would end.
    text.text = std::string("ab\0\0", 4);
    registry.At(Id(1, 0)).maxTextLength = 8;
    modifier->CopyPasteBlock(0, 1, false);
    EXPECT_EQ(registry.At(Id(1, 0)).text, std::string("ab\0\0", 4));
}

TEST_F(BlocksTest, ModifierGroupsAndErrors)
{
    // One group: a shared list starting at that group's parameters.
    auto grouped = Modifier(R"(block-start-param="XBLOCK_IDX_a" max-block="2")",
                            R"(<group first-param-block-1="X3_a" first-param-block-2="X1_a"/>)");
    ASSERT_EQ(grouped->GetLists().size(), 1u);
    ASSERT_EQ(grouped->GetLists()[0].size(), 1u);
    // The group moves the start to X3_a, so block 0 is ids 210 to 214 and block 1 is 215 to 219.
    // That is why the swap below exchanges the fixture's blocks 2 and 3.
    EXPECT_EQ(grouped->GetLists()[0][0].start, Id(2, 0));
    const std::vector<float> two = Values(2), three = Values(3);
    grouped->SwapBlock(0, 1);
    EXPECT_EQ(Values(2), three);
    EXPECT_EQ(Values(3), two);

    // Two groups: each block its own list.
    auto listed = Modifier(R"(block-start-param="XBLOCK_IDX_a" max-block="3")",
                           R"(<group first-param-block-1="X4_a"/><group first-param-block-1="X1_a"/>)");
    const std::vector<float> first = Values(0);
    // Block 1 starts at X1_a and block 0 at X4_a, so this copies the fixture's first block over
    // its last.
    listed->CopyPasteBlock(1, 0, false);
    EXPECT_EQ(Values(3), first);
    // Block 2 has no list of its own.
    listed->ResetBlock(2);
    EXPECT_EQ(Values(3), first);

    // A list of ignored parameters has to start at a parameter the modifier itself uses, and it
    // can't be empty.
    const std::vector<std::pair<std::string, std::string>> cases{
        {R"(<swap_ignore block-start-param="XBLOCK_IDX_b"><multiple_params param="X1_a"/></swap_ignore>)",
         "XBLOCK_IDX_b is not a valid param name"},
        {R"(<copy_ignore block-start-param="XBLOCK_IDX_a"/>)",
         "No parameters found to add to the list of parameters to ignore"},
    };
    for (const auto& [children, error] : cases)
        EXPECT_EQ(Bare(ErrorOf([&] { Modifier(R"(block-start-param="XBLOCK_IDX_a" max-block="2")", children); })),
                  error)
            << children;
    // The blocks hold 5 parameters, from X1_a up to X2_a, so 6 would reach into the next one. A
    // smaller size, like the 3 used earlier, is accepted.
    EXPECT_EQ(Bare(ErrorOf([&] { Modifier(R"(block-start-param="XBLOCK_IDX_a" block-size="6" max-block="2")"); })),
              "M: param_block_modifier block-size is greater than the size of the block");
    EXPECT_EQ(Bare(ErrorOf([&] { Modifier(R"(max-block="2")"); })),
              "M: param_block_modifier needs at least one block-start-param attribute.");
}

} // namespace
