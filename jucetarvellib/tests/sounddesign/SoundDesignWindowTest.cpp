// The sound-design window's frame, headless: the content's three bands, the page bar's effect
// on the toolbar, the bank list, and the information bar's painting, fade and task end.
#include "SoundDesignTestSupport.h"

#include "MessagePump.h"

#include "rest/sounddesign/BottomInfoBar.h"
#include "rest/sounddesign/SoundDesignerWindow.h"
#include "rest/sounddesign/Tab.h"
#include "rest/sounddesign/ToolbarSoundDesigner.h"

namespace SoundDesignTest
{
namespace
{

// Counts the task ends it is told of; pack loads are left out because these tests assert on
// finished alone. It is registered by address, so a test takes it off before the local goes.
class Counter : public ObserverSoundDesigner
{
public:
    void OnPackLoaded() override {}
    void OnTaskFinished(const int&) override { ++finished; }
    int finished = 0;
};

// Paints the component and its children into an image of the component's size, so no window is
// needed. The image starts transparent, so a pixel that compares equal to black was really painted
// black.
juce::Colour PixelAt(juce::Component& component, int x, int y)
{
    juce::Image image(juce::Image::ARGB, component.getWidth(), component.getHeight(), true);
    juce::Graphics g(image);
    component.paintEntireComponent(g, false);
    return image.getPixelAt(x, y);
}

// The window's three parts without the window. The tabs are given the toolbar's address and all
// three the controller's, so the fixture is set up first and torn down last.
class Frame : public Fixture
{
protected:
    void SetUp() override
    {
        Fixture::SetUp();
        toolbar = std::make_unique<ToolbarSoundDesigner>(sounddesign.get());
        bar = std::make_unique<BottomInfoBar>(sounddesign.get(), &sounddesign->progress, &sounddesign->taskState);
        tabs = std::make_unique<Tab>(sounddesign.get(), toolbar.get(), 1000.0f, 800.0f);
    }
    void TearDown() override
    {
        tabs.reset();
        bar.reset();
        toolbar.reset();
        Fixture::TearDown();
    }

    std::unique_ptr<ToolbarSoundDesigner> toolbar;
    std::unique_ptr<BottomInfoBar> bar;
    std::unique_ptr<Tab> tabs;
};

// At 600 by 800 the toolbar takes 25 at the top, the bar 33 at the bottom (800 - 33 = 767) and the
// tabs the 742 left between them. The window is centred on the display: (1920 - 720) / 2 = 600 and
// (1040 - 910) / 2 = 65.
TEST_F(Frame, ContentBandsAndWindowPlace)
{
    ContentWindow content(toolbar.get(), bar.get(), tabs.get());
    content.setSize(600, 800);
    EXPECT_EQ(toolbar->getBounds(), juce::Rectangle<int>(0, 0, 600, 25));
    EXPECT_EQ(bar->getBounds(), juce::Rectangle<int>(0, 767, 600, 33));
    EXPECT_EQ(tabs->getBounds(), juce::Rectangle<int>(0, 25, 600, 742));
    EXPECT_EQ(SoundDesignerWindow::BoundsOnDisplay(1920, 1040), juce::Rectangle<int>(600, 65, 720, 910));
    // The parts belong to the fixture's unique_ptrs, so the content lets go of them before it is
    // destroyed.
    content.removeAllChildren();
}

TEST_F(Frame, PagesTellTheControllerAndTheValidateButton)
{
    juce::TextButton& button = toolbar->GetValidateButton();
    EXPECT_EQ(tabs->getNumTabs(), 3);
    EXPECT_EQ(button.getButtonText(), "Validate/Refresh");
    const struct
    {
        const char* page;
        int tab;
        bool shown;
    } cases[] = {{"Utilities", 1, false}, {"Validation", 0, true}, {"Reco", 3, false}, {"Export", 2, false}};
    // The index passed is 0 for each page while the expected tab differs, so the page's name
    // decides. An unknown name, tried after the loop, keeps the tab of the last case.
    for (const auto& c : cases)
    {
        tabs->currentTabChanged(0, c.page);
        EXPECT_EQ(sounddesign->currentTab, c.tab) << c.page;
        EXPECT_EQ(button.isVisible(), c.shown) << c.page;
    }
    tabs->currentTabChanged(0, "Other");
    EXPECT_EQ(sounddesign->currentTab, 2);
}

TEST_F(Frame, BankListHasThePacksThenTheResultLists)
{
    // Inserted out of order, so the order below comes from a sort. With the fixture's Test Pack
    // and the two result lists that makes 4 + 1 + 2 = 7 items.
    for (const char* pack : {"Echo", "Bravo", "Delta", "Alpha"})
        Run(std::string("INSERT INTO Packs (name, factory) VALUES ('") + pack + "', 1)");
    ComboBoxSoundDesigner& box = toolbar->GetPackBox();
    box.RefreshItems();
    ASSERT_EQ(box.getNumItems(), 7);
    const char* expected[] = {"Alpha", "Bravo", "Delta", "Echo", "Test Pack", "Full Result List", "From Selection"};
    for (int i = 0; i < 7; ++i)
    {
        EXPECT_EQ(box.getItemId(i), i + 1);
        EXPECT_EQ(box.getItemText(i), expected[i]);
    }
}

TEST_F(Frame, ChoosingAPackValidatesOnTheValidationPageOnly)
{
    Store(MakePreset("Alpha"));
    ComboBoxSoundDesigner& box = toolbar->GetPackBox();
    box.RefreshItems();
    tabs->currentTabChanged(1, "Utilities");
    // The synchronous notification runs the box's handler before the call returns, so its effects
    // can be checked at once. Id 1 is the one bank here, id 2 the full list after it.
    box.setSelectedId(1, juce::sendNotificationSync);
    EXPECT_EQ(sounddesign->selectedPack, "Test Pack");
    EXPECT_EQ(sounddesign->taskState.load(), Idle);
    tabs->currentTabChanged(0, "Validation");
    box.setSelectedId(2, juce::sendNotificationSync);
    // The worker may already be through, which leaves Running or Done; either differs from Idle.
    // The wait then lets the bar's timer finish the task.
    EXPECT_NE(sounddesign->taskState.load(), Idle);
    ASSERT_TRUE(TestSupport::WaitFor([this] { return sounddesign->taskState == Idle; }));
    EXPECT_EQ(sounddesign->selectedPack, "Full Result List");
}

TEST_F(Frame, BarPaintsProgressAndFadesToBlack)
{
    bar->setSize(400, 33);
    const juce::Colour progress(0xff03bcfa);
    sounddesign->taskState = Running;
    // The full bar is 300 of the 400 pixels: 0.5 fills 150, and 2.0 is held at 300. The pixel at
    // the edge is the first one not filled; at 0 there is none to its left to look at.
    const struct
    {
        double value;
        int edge;
    } cases[] = {{0.5, 150}, {2.0, 300}, {0.0, 0}};
    for (const auto& c : cases)
    {
        sounddesign->progress = c.value;
        if (c.edge > 0)
        {
            EXPECT_EQ(PixelAt(*bar, c.edge - 1, 1), progress) << c.value;
        }
        EXPECT_EQ(PixelAt(*bar, c.edge, 1), juce::Colours::black) << c.value;
    }

    sounddesign->taskState = Idle;
    sounddesign->SetStatus(1, "Fixed Alpha");
    sounddesign->RefreshInfoBar();
    EXPECT_TRUE(bar->isTimerRunning());
    EXPECT_TRUE(bar->GetCancelButton().isVisible());
    bar->timerCallback();
    EXPECT_EQ(bar->GetMessageText(), "Fixed Alpha");
    EXPECT_FALSE(bar->GetCancelButton().isVisible());
    // With the tick above these 98 make 99, still short of the end; the hundredth takes the fade
    // from below 0.75 straight to 1 and stops the timer.
    for (int tick = 1; tick < 99; ++tick)
        bar->timerCallback();
    EXPECT_LT(bar->GetFade(), 0.75f);
    EXPECT_NE(PixelAt(*bar, 200, 16), juce::Colours::black);
    bar->timerCallback();
    EXPECT_EQ(bar->GetFade(), 1.0f);
    EXPECT_FALSE(bar->isTimerRunning());
    EXPECT_EQ(PixelAt(*bar, 200, 16), juce::Colours::black);

    // Kinds beyond the five leave text and colour alone.
    bar->SetMessage(5, "Nothing");
    EXPECT_EQ(bar->GetMessageText(), "Fixed Alpha");
    EXPECT_EQ(bar->GetMessageColour(), juce::Colours::green);
}

TEST_F(Frame, TaskEndReachesObserversOnceEvenAfterCancel)
{
    Counter counter;
    sounddesign->AddObserver(&counter);
    // A CANCEL while the worker still runs: the bar fades but waits for the end.
    sounddesign->taskState = Running;
    sounddesign->RefreshInfoBar();
    bar->buttonClicked(&bar->GetCancelButton());
    EXPECT_EQ(sounddesign->taskState.load(), Stop);
    // More ticks than the 100 of a whole fade, so a timer still running shows that the bar waits
    // for the worker and not for the fade.
    for (int tick = 0; tick < 150; ++tick)
        bar->timerCallback();
    EXPECT_TRUE(bar->isTimerRunning());
    EXPECT_EQ(counter.finished, 0);
    // The test plays the worker's part here. The end may be reported once; the ticks that follow
    // it must not report it again.
    sounddesign->taskState = Done;
    for (int tick = 0; tick < 150; ++tick)
        bar->timerCallback();
    EXPECT_EQ(counter.finished, 1);
    EXPECT_EQ(sounddesign->taskState.load(), Idle);
    EXPECT_FALSE(bar->isTimerRunning());

    // A CANCEL after the end changes nothing, and the next task runs.
    bar->buttonClicked(&bar->GetCancelButton());
    EXPECT_EQ(sounddesign->taskState.load(), Idle);
    bool ran = false;
    sounddesign->RunTask([&ran] { ran = true; }, true);
    // The bar's own timer brings this one to its end.
    ASSERT_TRUE(TestSupport::WaitFor([this, &counter] { return counter.finished == 2; }));
    EXPECT_TRUE(ran);
    EXPECT_EQ(sounddesign->taskState.load(), Idle);
    sounddesign->RemoveObserver(&counter);
}

TEST_F(Frame, TasksHereAreTurnedAwayWhileAWorkerRuns)
{
    Counter counter;
    sounddesign->AddObserver(&counter);
    // No worker exists: the state alone is enough to refuse a task meant for this thread, and a
    // refused task reports no end to the observers.
    sounddesign->taskState = Running;
    bool ran = false;
    sounddesign->RunTask([&ran] { ran = true; }, false);
    EXPECT_FALSE(ran);
    EXPECT_EQ(sounddesign->GetStatusText(), SoundDesignerModeController::kTaskRunning);
    EXPECT_EQ(counter.finished, 0);
    sounddesign->taskState = Idle;
    sounddesign->RemoveObserver(&counter);
}

TEST(FrameWithoutBrowser, BankChoiceShowsTheMissingBrowserAsAnError)
{
    Manager manager;
    SoundDesignerModeController controller(&manager, 0);
    ToolbarSoundDesigner toolbar(&controller);
    BottomInfoBar bar(&controller, &controller.progress, &controller.taskState);
    toolbar.GetPackBox().addItem("Some Pack", 1);
    toolbar.GetPackBox().setSelectedId(1, juce::sendNotificationSync);
    EXPECT_EQ(controller.GetStatusKind(), 0);
    EXPECT_EQ(controller.GetStatusText(), "The preset Browser Controller hasn't been created yet");
    EXPECT_TRUE(bar.isTimerRunning());
    EXPECT_EQ(controller.taskState.load(), Idle);
}

} // namespace
} // namespace SoundDesignTest
