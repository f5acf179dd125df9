// The multi-column browser's data tree: upkeep, walks, leaf search and the two restructurings.
#include <gtest/gtest.h>

#include "BasicToolsTestSupport.h"
#include "CLog.h"
#include "TestMCBBrowser.h"

namespace
{

using Tarvel::JuceTarvelLib::MCBTreeNode;
using TestSupport::MakeTree;

// Checks the browser's data tree on small trees made from slash-separated paths, where a trailing
// slash, as in "E/", makes an empty folder. Key turns a node into its full path, or "null" for a
// missing one, so results can be compared and printed without testing the pointer first. At goes
// the other way and reaches a node by child positions, which lets the walk cases be written as a
// table. Each test builds its own tree, so restructuring one cannot affect another.
std::string Key(const MCBTreeNode* node)
{
    return node != nullptr ? node->GetFullPath() : std::string("null");
}

// Follows child positions from the root: in the walk test's tree {2, 1} is the third folder's
// second child, /B/b2, and an empty path gives the root. The positions must exist, because nothing
// is checked on the way.
MCBTreeNode* At(MCBTreeNode& root, const std::vector<uint64_t>& path)
{
    MCBTreeNode* node = &root;
    for (uint64_t i : path)
        node = node->GetChildAt(i);
    return node;
}

TEST(MCBTreeTest, IndicesFollowAdditionsAndRemovals)
{
    auto root = MakeTree({"F/a", "F/b", "F/c"});
    MCBTreeNode& folder = *root->GetChildAt(0);
    EXPECT_EQ(folder.GetChildAt(0)->GetIndexPath(), (std::vector<uint64_t>{0, 0}));
    // Removing "b" moves "c" from position 2 to 1. Both the stored index and the lookup by key
    // have to follow, or later walks would start from the wrong sibling.
    folder.RemoveChildAt(1);
    ASSERT_EQ(folder.GetChildCount(), 2u);
    EXPECT_EQ(folder.GetChildAt(0)->GetOwnName(), "a");
    EXPECT_EQ(folder.GetChildAt(1)->GetOwnName(), "c");
    EXPECT_EQ(folder.GetChildByKey("b"), nullptr);
    EXPECT_EQ(folder.GetChildByKey("c")->GetIndex(), std::optional<uint64_t>(1));
    folder.RemoveChildAt(7); // no child has it
    EXPECT_EQ(folder.GetChildCount(), 2u);
    // A node without a parent has no index, and its index path is empty just like the root's, so
    // an empty path does not prove that a node is in a tree.
    MCBTreeNode loose("x", true);
    EXPECT_FALSE(loose.GetIndex());
    EXPECT_TRUE(loose.GetIndexPath().empty());
    EXPECT_TRUE(root->GetIndexPath().empty());
}

TEST(MCBTreeTest, AddingToALeafIsAnAssertionInGui)
{
    TestSupport::LogCapture log;
    MCBTreeNode leaf("leaf", true);
    // Logging "gui" (which includes the except level) logs the assertion and raises it.
    CLog::GetInstance()->SetCategoryLevel("gui", CLog::Error);
    EXPECT_THROW(leaf.AddChild(std::make_unique<MCBTreeNode>("child", true)), std::logic_error);
    EXPECT_TRUE(log.Contains("gui", CLog::Error, "assert fail  => !IsLeaf()"));
    EXPECT_TRUE(log.Contains("MCBTreeNode::AddChild: node cannot be a leaf (dangles the unique_ptr)"));
    // Without it, the child is added all the same.
    CLog::GetInstance()->SetCategoryLevel("gui", CLog::Assert);
    leaf.AddChild(std::make_unique<MCBTreeNode>("other", true));
    EXPECT_EQ(leaf.GetChildCount(), 1u);
    // The level is kept in the CLog singleton and would otherwise carry over into the tests that
    // run later.
    CLog::GetInstance()->SetCategoryLevel("gui", CLog::Debug);
}

TEST(MCBTreeTest, FindLeafSkipsFoldersOfTheSameKey)
{
    // The folder /A/x comes before the leaf /B/x, so a search that stopped at the first matching
    // key would return the folder.
    auto root = MakeTree({"A/x/y", "B/x"});
    MCBTreeNode* found = root->FindLeaf("x");
    ASSERT_NE(found, nullptr);
    EXPECT_TRUE(found->IsLeaf());
    EXPECT_EQ(Key(found), "/B/x");
    EXPECT_EQ(Key(root->FindLeaf("y")), "/A/x/y");
    // "A" exists, but only as a folder, so the answer is the same as for a key that is not there
    // at all.
    EXPECT_EQ(root->FindLeaf("A"), nullptr);
    EXPECT_EQ(root->FindLeaf("none"), nullptr);
}

TEST(MCBTreeTest, LeavesAreGroupedByTheirNamePrefix)
{
    auto root = MakeTree({"F/X-1", "F/Y", "F/X-2", "F/Z-a-b"});
    // Grouping changes the children of the node being visited, so this also checks that the walk
    // copes with folders that appear while it runs.
    root->Visit([](MCBTreeNode& node) {
        if (!node.IsLeaf())
            node.GroupLeavesByDelimiter("-");
    });
    MCBTreeNode& folder = *root->GetChildAt(0);
    // Four leaves become three children: X-1 and X-2 join under X although Y stood between them. Y
    // has no delimiter and stays a leaf, now ahead of the new folders.
    ASSERT_EQ(folder.GetChildCount(), 3u);
    EXPECT_EQ(folder.GetChildAt(0)->GetOwnName(), "Y");
    MCBTreeNode* x = folder.GetChildAt(1);
    EXPECT_EQ(x->GetOwnName(), "X");
    EXPECT_FALSE(x->IsLeaf());
    // Depth counts from 0 at the root's children: F is 0, X is 1 and its leaves are 2. Regrouped
    // nodes must have theirs updated.
    EXPECT_EQ(x->GetDepth(), 1);
    ASSERT_EQ(x->GetChildCount(), 2u);
    EXPECT_EQ(x->GetChildAt(0)->GetOwnName(), "1");
    EXPECT_EQ(x->GetChildAt(1)->GetOwnName(), "2");
    EXPECT_EQ(x->GetChildAt(1)->GetDepth(), 2);
    // Twice the delimiter: Z > a > b.
    MCBTreeNode* z = folder.GetChildAt(2);
    ASSERT_EQ(z->GetOwnName(), "Z");
    ASSERT_EQ(z->GetChildCount(), 1u);
    EXPECT_EQ(z->GetChildAt(0)->GetOwnName(), "a");
    EXPECT_EQ(z->GetChildAt(0)->GetChildAt(0)->GetOwnName(), "b");
}

TEST(MCBTreeTest, NextAndPreviousCrossFoldersAndSkipEmptyOnes)
{
    auto root = MakeTree({"A/a1", "A/a2", "E/", "B/b1", "B/b2"});
    MCBTreeNode& r = *root;
    // One step of a walk: the start as positions for At, the direction, whether to stay within the
    // folder, and the full path expected. {0, 1} is /A/a2, for example.
    struct Case
    {
        std::vector<uint64_t> from;
        bool forward;
        bool rotate;
        const char* expected;
    };
    const Case cases[] = {
        {{0, 1}, true, false, "/B/b1"},                            // over the empty folder into the next one
        {{2, 1}, true, false, "/A/a1"},                            // from the end of the tree to its beginning
        {{0, 1}, true, true, "/A/a1"},                             // rotation stays in the folder
        {{2, 0}, false, false, "/A/a2"},                           // back over the empty folder
        {{0, 0}, false, false, "/B/b2"},                           // from the beginning to the end
        {{0, 0}, false, true, "/A/a2"},  {{0}, true, false, "/B"}, // top level: the empty folder is skipped too
        {{2}, true, false, "/A"},
    };
    for (const Case& c : cases)
    {
        MCBTreeNode* from = At(r, c.from);
        ASSERT_NE(from, nullptr);
        MCBTreeNode* to = c.forward ? from->GetNextNode(c.rotate) : from->GetPreviousNode(c.rotate);
        EXPECT_EQ(Key(to), c.expected) << Key(from) << (c.forward ? " next" : " previous")
                                       << (c.rotate ? " rotating" : "");
    }
    // Three steps where only one leads somewhere new still ends after the possible steps.
    auto single = MakeTree({"A/a1", "A/a2"});
    EXPECT_EQ(Key(MCBTreeNode::MoveBy(At(*single, {0, 0}), 3, true, false)), "/A/a2");
}

TEST(MCBTreeTest, AWalkOverOnlyEmptyFoldersEnds)
{
    auto root = MakeTree({"A/", "B/"});
    MCBTreeNode* a = root->GetChildAt(0);
    MCBTreeNode* next = a->GetNextNode(false);
    // Either outcome is accepted; the point is that the call returns. With nothing but empty
    // folders to skip, a walk without a stop condition would go round forever and hang the test.
    EXPECT_TRUE(next == nullptr || next->IsEmptyFolder());
}

TEST(MCBTreeTest, ReorderTableMovesChildrenAndPrunes)
{
    auto root = MakeTree({"S/keep", "S/move", "T/t"});
    // Each entry names a source folder and pairs of child and destination. "move" goes from S to
    // D, which does not exist yet and is added after T. "absent" is not in S, so "Empty" receives
    // nothing, and the entry for "Missing" is skipped even though T does have a child "t".
    root->MoveChildrenByTable({{"S", {{"move", "D"}, {"absent", "Empty"}}}, {"Missing", {{"t", "D"}}}});
    ASSERT_EQ(root->GetChildCount(), 3u);
    EXPECT_EQ(root->GetChildAt(0)->GetOwnName(), "S");
    EXPECT_EQ(root->GetChildAt(2)->GetOwnName(), "D");
    MCBTreeNode* moved = root->GetChildAt(2)->GetChildAt(0);
    ASSERT_NE(moved, nullptr);
    EXPECT_EQ(moved->GetOwnName(), "move");
    EXPECT_TRUE(moved->HasCompletePath());
    EXPECT_EQ(root->GetChildByKey("Empty"), nullptr) << "a destination that stayed empty is pruned";
    EXPECT_EQ(root->GetChildAt(1)->GetOwnName(), "T");
    // An entry whose source names no child changes nothing.
    auto other = MakeTree({"S/a"});
    other->MoveChildrenByTable({{"Nope", {{"a", "D"}}}});
    ASSERT_EQ(other->GetChildCount(), 1u);
    EXPECT_EQ(other->GetChildAt(0)->GetChildCount(), 1u);
}

} // namespace
