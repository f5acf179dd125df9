// The folder explorer, headless: folders before files, opening and closing in place, the
// remembered chain of open folders across refills, its keys and its indented layout.
#include <gtest/gtest.h>

#include "SampleListsTestSupport.h"

namespace
{

using namespace SampleListsTestSupport;
using Key = juce::KeyPress;

class SampleFolderExplorerTest : public SampleListsTest
{
protected:
    void SetUp() override
    {
        SampleListsTest::SetUp();
        // alpha holds two folders and a file, bravo is empty. The upper-case extension of z.WAV
        // must be accepted and c.txt left out.
        fs::create_directories(sampleRoot.Path() / "alpha" / "xray" / "deep");
        fs::create_directories(sampleRoot.Path() / "alpha" / "q" / "inner");
        Touch(sampleRoot.Path() / "alpha" / "in.wav");
        fs::create_directories(sampleRoot.Path() / "bravo");
        Touch(sampleRoot.Path() / "z.WAV");
        Touch(sampleRoot.Path() / "c.txt");
        BuildLists({}, {}, {}, {}, R"(item-padding-y="4")");
        explorer->SetFolder(Root(), false, false, false);
    }

    // Finds the first row with this shown text, which has no extension: z.WAV is "z". It throws
    // when there is none, so a wrong name ends the test at the lookup.
    NewSampleBrowserItem& Row(const std::string& shown)
    {
        for (NewSampleBrowserItem* item : explorer->GetItems())
            if (item->GetText() == shown)
                return *item;
        throw std::runtime_error("no row " + shown);
    }

    // The depths in list order, with 0 for entries directly under the root.
    std::vector<int64_t> Depths() const
    {
        std::vector<int64_t> depths;
        for (const NewSampleBrowserItem* item : explorer->GetItems())
            depths.push_back(item->folderDepth);
        return depths;
    }
};

TEST_F(SampleFolderExplorerTest, FoldersComeFirstThenAcceptedFiles)
{
    EXPECT_EQ(Shown(*explorer), (std::vector<std::string>{"alpha", "bravo", "z"}));
    EXPECT_TRUE(explorer->GetItems()[0]->IsFolder());
    EXPECT_FALSE(explorer->GetItems()[2]->IsFolder());
}

TEST_F(SampleFolderExplorerTest, OpenedFoldersAreRememberedAcrossRefills)
{
    // Selecting a folder row toggles it. Its children go in right below it, so bravo and z move
    // down.
    explorer->SelectItem(&Row("alpha"), false);
    EXPECT_EQ(Shown(*explorer), (std::vector<std::string>{"alpha", "q", "xray", "in", "bravo", "z"}));
    explorer->SelectItem(&Row("xray"), false);
    EXPECT_EQ(explorer->GetOpenedPath(), (std::vector<std::string>{"alpha", "xray"}));
    // In row order: alpha 0, q 1, xray 1, deep 2, in 1, bravo 0, z 0.
    EXPECT_EQ(Depths(), (std::vector<int64_t>{0, 1, 1, 2, 1, 0, 0}));
    // Closing xray takes it off the chain but leaves its parent alpha open.
    explorer->SelectItem(&Row("xray"), false);
    EXPECT_EQ(explorer->GetOpenedPath(), (std::vector<std::string>{"alpha"}));
    EXPECT_EQ(Shown(*explorer), (std::vector<std::string>{"alpha", "q", "xray", "in", "bravo", "z"}));

    // Refilling the same folder opens the remembered chain again, here only alpha.
    explorer->SetFolder(Root(), true, false, false);
    EXPECT_EQ(Shown(*explorer), (std::vector<std::string>{"alpha", "q", "xray", "in", "bravo", "z"}));
    EXPECT_TRUE(Row("alpha").expanded);

    // A one-character folder is not kept in the chain, so a refill leaves it closed.
    explorer->SelectItem(&Row("q"), false);
    EXPECT_EQ(Shown(*explorer), (std::vector<std::string>{"alpha", "q", "inner", "xray", "in", "bravo", "z"}));
    explorer->SetFolder(Root(), true, false, false);
    EXPECT_EQ(Shown(*explorer), (std::vector<std::string>{"alpha", "q", "xray", "in", "bravo", "z"}));
}

TEST_F(SampleFolderExplorerTest, KeysMoveTheCursorAndLeftAtTheTopGoesToTheOwner)
{
    EXPECT_FALSE(explorer->keyPressed(Key(Key::downKey))); // no cursor yet
    explorer->SelectItem(&Row("alpha"), false);
    // Take hands over the recorded calls and empties the record, so the next comparison sees only
    // what the keys cause.
    owner.Take();
    EXPECT_TRUE(explorer->keyPressed(Key(Key::leftKey))); // depth 0, even though open
    EXPECT_EQ(owner.Take(), (std::vector<std::string>{"left"}));
    EXPECT_TRUE(Row("alpha").expanded);

    // Up on the first row changes nothing but still counts as handled.
    EXPECT_TRUE(explorer->keyPressed(Key(Key::upKey)));
    EXPECT_EQ(explorer->GetCursor(), 0);
    // With alpha open the rows are alpha, q, xray, in, bravo, z, so three steps down from row 0
    // reach in.wav at row 3.
    for (int i = 0; i < 3; ++i)
        EXPECT_TRUE(explorer->keyPressed(Key(Key::downKey)));
    EXPECT_EQ(explorer->GetCursor(), 3);
    // Passing q and xray cues nothing; only landing on a file tells the owner.
    EXPECT_EQ(owner.Take(), (std::vector<std::string>{"cue in.wav @1"}));
    // The owner marks the cue; Return chooses the cued file.
    explorer->SelectByName(explorer->GetItems()[3]->GetName(), true);
    EXPECT_TRUE(explorer->keyPressed(Key(Key::returnKey)));
    EXPECT_EQ(owner.Take(), (std::vector<std::string>{"sample in.wav @1"}));
}

TEST_F(SampleFolderExplorerTest, RowsAreIndentedByDepth)
{
    explorer->SelectItem(&Row("alpha"), false);
    explorer->SelectItem(&Row("xray"), false);
    const NewSampleBrowserItem& deep = Row("deep");
    EXPECT_EQ(deep.folderDepth, 2);
    EXPECT_EQ(deep.getX(), 40);
    // The rows above are alpha, q and xray, so deep is row 3 and starts at 34 * 3 = 102.
    EXPECT_EQ(deep.getY(), 34 * 3);
    // 300 * 0.031 is 9.3 and is cut to 9, which leaves 300 - 40 - 9 = 251. The indent is taken
    // from the width, so the right edge is the same at any depth.
    EXPECT_EQ(deep.getWidth(), 300 - 40 - static_cast<int>(300 * 0.031f));

    // alpha and xray are still in the remembered chain when their folders vanish; the refill has
    // to cope and list just y and z.
    fs::remove_all(sampleRoot.Path() / "alpha");
    fs::remove_all(sampleRoot.Path() / "bravo");
    Touch(sampleRoot.Path() / "y.wav");
    explorer->SetFolder(Root(), true, false, false);
    ASSERT_EQ(explorer->GetItems().size(), 2u);
    Touch(sampleRoot.Path() / "x.wav");
    explorer->SetFolder(Root(), true, false, false);
    // There are three rows now, x, y and z, and the expected height is four row steps: 4 * 34 =
    // 136.
    EXPECT_EQ(explorer->getHeight(), 136);
}

TEST_F(SampleFolderExplorerTest, AFolderThatCannotBeListedStaysClosed)
{
    // The failure is logged at a low level, so the category is opened up before the capture
    // starts.
    CLog::GetInstance()->SetCategoryLevel("sample", CLog::Debug);
    TestSupport::LogCapture log;
    fs::remove_all(sampleRoot.Path() / "bravo"); // gone since the list was filled
    explorer->SelectItem(&Row("bravo"), false);
    EXPECT_FALSE(Row("bravo").expanded);
    // The row itself stays until the next refill; only the opening fails, without an exception
    // reaching the caller.
    EXPECT_EQ(Shown(*explorer), (std::vector<std::string>{"alpha", "bravo", "z"}));
    EXPECT_TRUE(log.Contains("bravo"));
}

} // namespace
