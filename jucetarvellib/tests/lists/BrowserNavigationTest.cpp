// The browser controller moving the selection of a real result list.
#include "ListTestSupport.h"

#include "TestBrowserController.h"
#include "rest/presetbrowser/views/PresetBrowser.h"

namespace ListTest
{
namespace
{

// The controller reaches the list through the view, and both links are plain pointers. The list is
// declared before the view and the controller, so it outlives them.
struct Browser
{
    Browser()
    {
        list.AddListener(&recorder);
        view.SetResultList(&list);
        controller.browserView = &view;
    }
    TextList list{10};
    Recorder recorder;
    PresetBrowser view;
    TestSupport::TestBrowserController controller;
};

} // namespace

TEST(BrowserNavigation, PreviousResultStepsUpFromTheFirstSelectedRow)
{
    Browser browser;
    // Of the rows 4 and 7 the first one counts: 4 - 1 = 3, and row 3 alone replaces the whole
    // selection.
    browser.list.SetSelectedRows({4, 7}, false);
    // Drops what the set-up itself reported, so the next check sees the step alone.
    browser.recorder.Take();
    browser.controller.SelectPreviousResult();
    EXPECT_EQ(browser.list.GetSelection(), std::vector<int>{3});
    EXPECT_EQ(browser.recorder.Take(), std::vector<std::string>{"click(3,1)"});
}

TEST(BrowserNavigation, PreviousResultStopsAtTheTopAndWithoutASelection)
{
    Browser browser;
    browser.controller.SelectPreviousResult();
    EXPECT_TRUE(browser.list.GetSelection().empty());

    browser.list.SetHighlightedRow(0);
    // From row 0 there is no row above: the selection stays and the list reports nothing, not even
    // a repeated click on row 0.
    browser.list.SetSelectedRows({0}, false);
    browser.recorder.Take();
    browser.controller.SelectPreviousResult();
    EXPECT_EQ(browser.list.GetSelection(), std::vector<int>{0});
    EXPECT_TRUE(browser.recorder.Take().empty());

    TestSupport::TestBrowserController detached;
    detached.SelectPreviousResult(); // no view: nothing to move
}

TEST(BrowserNavigation, SelectingAPathOutsideTheResultsClearsTheSelection)
{
    Browser browser;
    auto& records = browser.controller.Model().Records();
    // A record's position in the model is its row in the list, so "/presets/P2", added third, must
    // select row 2.
    for (int i = 0; i < 3; ++i)
    {
        PresetResultRecord record;
        record.preset.mName = "P" + std::to_string(i);
        record.preset.mInstrumentIdx = 3;
        record.filePath = "/presets/P" + std::to_string(i);
        records.push_back(record);
    }
    EXPECT_TRUE(browser.controller.SelectPresetByPath("/presets/P2"));
    EXPECT_EQ(browser.list.GetSelection(), std::vector<int>{2});
    EXPECT_EQ(browser.controller.Model().CurrentRow(), 2);

    // A failed lookup doesn't keep the earlier row 2: the list selection, the current row and the
    // current path are all reset together.
    EXPECT_FALSE(browser.controller.SelectPresetByPath("/presets/missing"));
    EXPECT_TRUE(browser.list.GetSelection().empty());
    EXPECT_EQ(browser.controller.Model().CurrentRow(), -1);
    EXPECT_TRUE(browser.controller.Model().CurrentPresetPath().empty());

    browser.controller.ActivateFirstResult();
    // The count covers the whole test, so a total of 1 also shows that selecting by path loaded
    // nothing.
    EXPECT_EQ(browser.controller.loads, 1);
    EXPECT_EQ(browser.controller.Model().CurrentRow(), 0);
}

} // namespace ListTest
