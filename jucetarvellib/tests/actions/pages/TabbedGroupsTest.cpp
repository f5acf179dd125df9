// Tabbed groups: page switching by buttons and slots, the single toggle, the parameter-bound
// group, the sliding group driven tick by tick, the resizable groups and a layout driven by a
// group.
#include <gtest/gtest.h>

#include <memory>

#include "SignalsTestSupport.h"
#include "ValueActionsSupport.h"
#include "CException.h"
#include "core/actions/layout/Layout.h"
#include "core/actions/pages/ResizableTabbedGroup.h"
#include "core/actions/pages/SlidingTabbedGroupControlled.h"
#include "core/actions/pages/TabbedGroup.h"
#include "core/component/BlurableComponent.h"
#include "core/widgets/buttons/ButtonBase.h"

namespace
{
using namespace ValueActionsTest;

// Receives a signal through its "Void" slot and counts the calls, so a test can tell not yet fired
// from fired once. The slot captures this, so the object has to stay where it is for as long as a
// signal is connected to it.
struct Finished : Slots
{
    Finished()
    {
        RegisterSlot<void()>("Void", [this] { ++count; });
    }
    int count = 0;
};

// An exception's text without the source location the framework appends.
std::string Bare(const std::string& text)
{
    // Cuts at the last '(' but only when the text also ends in ')'. "bad page(f.cpp:12)" becomes
    // "bad page", while a text without a closing bracket at its end comes back whole.
    const size_t open = text.rfind('(');
    return open != std::string::npos && !text.empty() && text.back() == ')' ? text.substr(0, open) : text;
}

// Keeps the toggle state in a plain public field. SetToggleState only stores the value and
// notifies nobody, so a group can switch buttons on and off without being called back, and a test
// can flip the state before reporting a click.
class Toggle : public ButtonBase
{
public:
    using ButtonBase::ButtonBase;
    bool GetToggleState() const override { return on; }
    void SetToggleState(bool state) override { on = state; }
    bool on = false;
};

// Three buttons, three pages and an off component under one parent, shared by the groups a test
// creates. The groups are locals of the test bodies, so they are destroyed before these
// components. Two groups in one test may act on the same button or page, so state left by the
// first is still there for the second.
class TabbedGroupTest : public ValueActionTest
{
protected:
    TabbedGroupTest()
    {
        parent->setBounds(0, 0, 400, 400);
        for (int i = 0; i < 3; ++i)
        {
            auto* button = new Toggle("B" + std::to_string(i));
            parent->AddSmartChild(button);
            buttons.push_back(button);
            auto* page = new BlurableComponent("Page" + std::to_string(i));
            // The pages measure 100x50, 110x60 and 120x70. Because the sizes differ, a resizable
            // group that measures the wrong page gives a wrong number.
            page->setBounds(0, 0, 100 + 10 * i, 50 + 10 * i);
            parent->AddSmartChild(page);
            pages.push_back(page);
            // Registered under its own name, which is how the layout test's XML can refer to
            // "Page0" to "Page2".
            context.components[page->getName().toStdString()] = page;
        }
        auto* off = new SmartComponent("Off");
        off->setBounds(0, 0, 30, 40);
        parent->AddSmartChild(off);
        offComponent = off;
    }
    // A click as the user makes it: the button toggles, then the group hears of it.
    void Click(TabbedGroup& group, int button)
    {
        // The state has to flip before the group is told: clicking the active page's button then
        // reaches the group with the button already off, which is the case "all-off-idx" handles.
        buttons[static_cast<size_t>(button)]->on = !buttons[static_cast<size_t>(button)]->on;
        group.OnButtonClicked(buttons[static_cast<size_t>(button)]);
    }
    // Pastes the attributes unchanged into the tag, so they must be well-formed XML attributes; an
    // empty string is fine. The title is "G" whatever name the group was constructed with.
    void Init(TabbedGroup& group, const std::string& attributes)
    {
        Xml xml("<tabbed_group title=\"G\" " + attributes + "/>");
        group.InitFromXML(xml.Root(), "G", context);
    }
    // Pairs button i with page i and gives no off component. The count may not exceed the three
    // buttons and pages of the fixture.
    void AddPages(TabbedGroup& group, int count)
    {
        for (int i = 0; i < count; ++i)
            group.AddPage(buttons[static_cast<size_t>(i)], {pages[static_cast<size_t>(i)]}, nullptr);
    }
    std::vector<bool> Visible() const
    {
        std::vector<bool> visible;
        // Reads the component's own visibility flag, which in JUCE does not depend on the parents
        // being shown, so no window is needed.
        for (const SmartComponent* page : pages)
            visible.push_back(page->isVisible());
        return visible;
    }
    static void CallSlot(Slots& slots, const std::string& name)
    {
        SignalSlotEntry entry;
        // A failed ASSERT leaves only this helper, not the calling test, which carries on with the
        // failure recorded.
        ASSERT_TRUE(slots.GetSlot(name, entry)) << name;
        // any_cast needs the exact stored type: a slot that takes an int would throw here, hence
        // the separate overload below.
        boost::any_cast<std::function<void()>>(entry.value)();
    }
    static void CallSlot(Slots& slots, const std::string& name, int value)
    {
        SignalSlotEntry entry;
        ASSERT_TRUE(slots.GetSlot(name, entry)) << name;
        boost::any_cast<std::function<void(int)>>(entry.value)(value);
    }

    std::unique_ptr<SmartComponent> parent = std::make_unique<SmartComponent>("Root");
    std::vector<Toggle*> buttons;
    std::vector<BlurableComponent*> pages;
    SmartComponent* offComponent = nullptr;
};

TEST_F(TabbedGroupTest, ButtonsAndSlotsSelectPages)
{
    TabbedGroup group("G");
    Init(group, R"(all-off-idx="2")");
    // Page 1 shares page 0's component, which must stay shown when switching between them.
    group.AddPage(buttons[0], {pages[0]}, nullptr);
    group.AddPage(buttons[1], {pages[0], pages[1]}, nullptr);
    group.AddPage(buttons[2], {pages[2]}, nullptr);
    // Selected before the recorder is connected, so the recorded list starts with the click below.
    group.SetActivePage(0, false);
    EXPECT_EQ(Visible(), (std::vector<bool>{true, false, false}));
    Recorder recorder;
    ASSERT_TRUE(recorder.Listen(&group, "SwitchVisibleByClick", "Int"));
    ASSERT_TRUE(recorder.Listen(&group, "ChangeFinishedForComponent", "Int"));

    Click(group, 1);
    EXPECT_EQ(Visible(), (std::vector<bool>{true, true, false}));
    // One entry from each of the two connected signals, both carrying the new page index 1.
    EXPECT_EQ(recorder.ints, (std::vector<int>{1, 1}));
    EXPECT_FALSE(buttons[0]->on);
    // The active page's button clicked off selects the all-off page.
    Click(group, 1);
    EXPECT_EQ(group.GetActivePage(), 2);
    EXPECT_EQ(Visible(), (std::vector<bool>{false, false, true}));
    EXPECT_TRUE(buttons[2]->on);
    EXPECT_FALSE(buttons[1]->on);

    // "SetPrevious" goes back once.
    CallSlot(group, "SetActive", 0);
    Click(group, 2);
    EXPECT_EQ(group.GetActivePage(), 2);
    CallSlot(group, "SetPrevious");
    EXPECT_EQ(group.GetActivePage(), 0);
    // The first call went from 2 back to 0. The second has nothing further to go back to and must
    // not bounce to 2.
    CallSlot(group, "SetPrevious");
    EXPECT_EQ(group.GetActivePage(), 0);

    CallSlot(group, "SetActivePage_B2");
    EXPECT_EQ(group.GetActivePage(), 2);
    // Caught by hand instead of with EXPECT_THROW because the message is compared too; ADD_FAILURE
    // covers the case where nothing is thrown.
    try
    {
        CallSlot(group, "SetActive", 5);
        ADD_FAILURE() << "no error";
    }
    catch (const Tarvel::CException& e)
    {
        EXPECT_EQ(Bare(e.what()), "Idx 5 not valid for tabbed button group G");
    }

    // Show and hide leave the selection alone; a bad index is only logged.
    SignalsTestSupport::LogCapture log;
    CallSlot(group, "HidePage_2");
    EXPECT_FALSE(pages[2]->isVisible());
    EXPECT_FALSE(buttons[2]->isVisible());
    CallSlot(group, "ShowPage", 2);
    EXPECT_TRUE(pages[2]->isVisible());
    CallSlot(group, "HidePage", 7);
    const auto lines = log.Take();
    // Has to be an ASSERT: calling back() on an empty list below would be undefined.
    ASSERT_FALSE(lines.empty());
    EXPECT_NE(lines.back().find("Inavlid index for TabbedGroup::HidePage \n[LOG] ## inIdx = 7\n[LOG] ## mName = G"),
              std::string::npos)
        << lines.back();
    EXPECT_EQ(group.GetActivePage(), 2);

    // Without "all-off-idx" the same click turns the button on again.
    TabbedGroup plain("P");
    AddPages(plain, 2);
    Click(plain, 0);
    EXPECT_EQ(plain.GetActivePage(), 0);
    EXPECT_TRUE(buttons[0]->on);
}

TEST_F(TabbedGroupTest, SingleToggleAndClosing)
{
    TabbedGroup group("G");
    group.AddPage(buttons[0], {pages[0]}, offComponent);
    group.SetSingleToggleState(false);
    EXPECT_FALSE(pages[0]->isVisible());
    Click(group, 0);
    EXPECT_TRUE(group.GetSingleToggleState());
    EXPECT_TRUE(pages[0]->isVisible());
    EXPECT_FALSE(offComponent->isVisible());
    CallSlot(group, "ResetActive");
    EXPECT_FALSE(pages[0]->isVisible());
    EXPECT_TRUE(offComponent->isVisible());
    CallSlot(group, "SetActivePage_1");
    EXPECT_TRUE(pages[0]->isVisible());
    EXPECT_TRUE(buttons[0]->on);
    EXPECT_THROW(group.AddPage(buttons[1], {pages[1]}, nullptr), Tarvel::CException);

    // Closing instead of opening: the page shows while its toggle is off.
    TabbedGroup closing("C");
    Init(closing, R"(close-instead-of-open="1")");
    closing.AddPage(buttons[2], {pages[2]}, nullptr);
    // Adding the page leaves it hidden; it takes the explicit false below to show it.
    EXPECT_FALSE(pages[2]->isVisible());
    closing.SetSingleToggleState(false);
    EXPECT_TRUE(pages[2]->isVisible());
    closing.SetSingleToggleState(true);
    EXPECT_FALSE(pages[2]->isVisible());

    TabbedGroup both("D");
    try
    {
        Init(both, R"(close-instead-of-open="1" bring-to-front="1")");
        ADD_FAILURE() << "no error";
    }
    catch (const Tarvel::CException& e)
    {
        EXPECT_EQ(Bare(e.what()), "Attributes bring-to-front and close-instead-of-open are exclusives");
    }
}

TEST_F(TabbedGroupTest, ControlledGroupFollowsItsParameter)
{
    // Three values spread over 0 to 1 put page 0 at 0.0, page 1 at 0.5 and page 2 at 1.0, so this
    // parameter starts on page 1.
    const int32_t id = Param("Page", 7, 0.5f, {"a", "b", "c"});
    TabbedGroupControlled group("G", &generator, id);
    AddPages(group, 3);
    // Starts with no page selected, so that loading has to make a real switch, which the recorder
    // below sees.
    group.SetActivePage(-1, false);
    group.BindParameters();
    Recorder recorder;
    ASSERT_TRUE(recorder.Listen(&group, "SwitchVisible", "Int"));
    group.onAllGUILoaded();
    EXPECT_EQ(recorder.ints, (std::vector<int>{1}));
    EXPECT_EQ(Visible(), (std::vector<bool>{false, true, false}));

    // Asking for another page leaves the parameter's.
    CallSlot(group, "SetActive", 0);
    EXPECT_EQ(group.GetActivePage(), 1);
    // A click goes the other way round and writes the parameter: page 2 becomes 1.0.
    Click(group, 2);
    EXPECT_FLOAT_EQ(Value(id), 1.0f);
    EXPECT_EQ(group.GetActivePage(), 2);
    Set(id, 0.0f);
    EXPECT_EQ(group.GetActivePage(), 0);
    CallSlot(group, "ActivateParameterIdx_1");
    EXPECT_FLOAT_EQ(Value(id), 0.5f);
    EXPECT_EQ(group.GetActivePage(), 1);

    // Frozen after loading: the parameter no longer switches pages, the buttons still do.
    TabbedGroupControlled frozen("F", &generator, Param("Other", 8, 0.0f, {"a", "b"}));
    Init(frozen, R"(no-change-after-init="1")");
    AddPages(frozen, 2);
    frozen.SetActivePage(-1, false);
    frozen.onAllGUILoaded();
    Set(8, 1.0f);
    EXPECT_EQ(frozen.GetActivePage(), 0);
    Click(frozen, 1);
    EXPECT_EQ(frozen.GetActivePage(), 1);

    TabbedGroupControlled wrong("W", &generator, Param("Two", 9, 0.0f, {"a", "b"}));
    AddPages(wrong, 3);
    try
    {
        // Binding compares the number of pages with the number of parameter values, here 3 against
        // 2, and throws on a mismatch.
        wrong.BindParameters();
        ADD_FAILURE() << "no error";
    }
    catch (const Tarvel::CException& e)
    {
        EXPECT_EQ(Bare(e.what()),
                  "There is not as many parameter id as buttons in the tabbed group 'W'. comp: 3 param: 2");
    }
}

class SlidingTest : public TabbedGroupTest
{
protected:
    // Builds a loaded three-page group resting on the parameter's page. A test that calls this
    // again destroys the earlier group first, since both would use parameter 7 and the same pages.
    std::unique_ptr<SlidingTabbedGroupControlled> Make(const std::string& attributes, float value = 0.0f)
    {
        id = Param("Page", 7, value, {"a", "b", "c"});
        auto group = std::make_unique<SlidingTabbedGroupControlled>("S", &generator, id);
        Init(*group, attributes);
        AddPages(*group, 3);
        group->SetActivePage(-1, false);
        group->onAllGUILoaded();
        // Gives the pages one common size, so a full slide covers 100 pixels horizontally or 50
        // vertically whichever pages take part.
        for (BlurableComponent* page : pages)
            page->setSize(100, 50);
        return group;
    }
    int32_t id = -1;
};

TEST_F(SlidingTest, SlidesTickByTick)
{
    auto group = Make(R"(time-ms="500")");
    // 500 ms in 10 steps makes 50 ms a step.
    EXPECT_EQ(group->GetStepCount(), 10);
    EXPECT_EQ(Visible(), (std::vector<bool>{true, false, false}));
    Recorder recorder;
    ASSERT_TRUE(recorder.Listen(group.get(), "SwitchVisible", "Int"));
    Finished finished;
    ASSERT_TRUE(SignalConnector(group.get(), &finished).ConnectSignalToSlot("ChangeFinished", "Void"));

    // 0 to 2 without circular order: the new page comes in from the right.
    Set(id, 1.0f);
    ASSERT_TRUE(group->isTimerRunning());
    EXPECT_FALSE(group->IsFromStart());
    for (int tick = 1; tick <= 9; ++tick)
    {
        // Calling the callback directly makes the positions depend on the tick count and not on
        // real time.
        group->timerCallback();
        // Tick 3 gives 100 - 30 = 70: the new page is at 70 and the old one at -30, edge to edge.
        // The loop ends at 9 because the tenth tick completes the switch.
        const int x = static_cast<int>(100.0f - 100.0f * (static_cast<float>(tick) / 10.0f));
        EXPECT_EQ(pages[0]->getX(), x - 100) << tick;
        EXPECT_EQ(pages[2]->getX(), x) << tick;
        EXPECT_TRUE(pages[2]->isVisible());
    }
    EXPECT_EQ(pages[2]->blurDirection, BlurableComponent::BlurHorizontal);
    // Both start as true so that the check proves the call set them to false: a sliding page takes
    // no clicks.
    bool clicks = true, childClicks = true;
    pages[2]->getInterceptsMouseClicks(clicks, childClicks);
    EXPECT_FALSE(clicks || childClicks);
    EXPECT_TRUE(recorder.ints.empty());
    // The tenth tick hides the old page, clears the blur and sends SwitchVisible with 0, the index
    // the slide started from. ChangeFinished and the timer stop wait for one more tick.
    group->timerCallback();
    EXPECT_EQ(recorder.ints, (std::vector<int>{0}));
    EXPECT_FALSE(pages[0]->isVisible());
    EXPECT_EQ(pages[2]->blurDirection, BlurableComponent::BlurNone);
    EXPECT_EQ(finished.count, 0);
    group->timerCallback();
    EXPECT_EQ(finished.count, 1);
    EXPECT_FALSE(group->isTimerRunning());
    EXPECT_EQ(pages[2]->getPosition(), juce::Point<int>(0, 0));
    EXPECT_EQ(group->GetCurrentIndex(), 2);

    // Back from 2 to 0 enters from the left.
    Set(id, 0.0f);
    EXPECT_TRUE(group->IsFromStart());
    // A second change during the slide continues from the page it was heading to.
    group->timerCallback();
    Set(id, 0.5f);
    EXPECT_EQ(group->GetCurrentIndex(), 0);
    EXPECT_EQ(group->GetTargetIndex(), 1);
    EXPECT_FALSE(group->IsFromStart());
    // The second slide is still under way, so its timer is stopped by hand before the group is
    // destroyed.
    group->stopTimer();
}

TEST_F(SlidingTest, CircularOrderAndShortSlides)
{
    auto circular = Make(R"(time-ms="500" circular-order="1")");
    Set(id, 1.0f);
    // With three pages in a circle, 2 lies one step before 0, so the page enters from the start;
    // without the circle the same change entered from the other side.
    EXPECT_TRUE(circular->IsFromStart());
    circular->stopTimer();
    circular.reset();

    // Vertical sliding moves along y: the next page comes up from below.
    auto vertical = Make(R"(time-ms="500" horizontal-sliding="0")");
    Set(id, 0.5f);
    vertical->timerCallback();
    EXPECT_EQ(pages[1]->getX(), 0);
    // One tick of ten over a height of 50 moves 5 pixels: the new page goes from 50 to 45, the old
    // one from 0 to -5.
    EXPECT_EQ(pages[1]->getY(), 45);
    EXPECT_EQ(pages[0]->getY(), -5);
    vertical->stopTimer();
    vertical.reset();

    // Under two steps the page switches at once, with the end-of-slide signals.
    for (const std::string attributes : {"", R"(time-ms="60")"})
    {
        auto group = Make(attributes);
        // Moved away from the origin so that the position check below proves the immediate switch
        // puts the page back at 0,0.
        pages[2]->setTopLeftPosition(30, 30);
        Recorder recorder;
        ASSERT_TRUE(recorder.Listen(group.get(), "SwitchVisible", "Int"));
        ASSERT_TRUE(recorder.Listen(group.get(), "ChangeFinishedForComponent", "Int"));
        Set(id, 1.0f);
        EXPECT_FALSE(group->isTimerRunning()) << attributes;
        EXPECT_EQ(Visible(), (std::vector<bool>{false, false, true})) << attributes;
        EXPECT_EQ(pages[2]->getPosition(), juce::Point<int>(0, 0)) << attributes;
        EXPECT_EQ(recorder.ints, (std::vector<int>{0, 0})) << attributes;
        EXPECT_EQ(group->GetCurrentIndex(), 2) << attributes;
    }
}

TEST_F(TabbedGroupTest, ResizableGroupsSizeTheirBase)
{
    SmartComponent* base = offComponent;
    ResizableTabbedGroup group("R");
    AddPages(group, 3);
    group.SetBase(base, 10, 20, 3);
    group.SetActivePage(2, false);
    // Page 2 is 120x70; adding the margins 10 and 20 gives 130x90.
    EXPECT_EQ(base->getBounds(), juce::Rectangle<int>(0, 0, 130, 90));
    // A shown page that resizes itself resizes the base again.
    pages[2]->setSize(200, 100);
    group.onSmartComponentResized(pages[2]);
    EXPECT_EQ(base->getBounds(), juce::Rectangle<int>(0, 0, 210, 120));
    // Page 0 is hidden, so its report is ignored; had it counted, the width would have dropped to
    // 110.
    group.onSmartComponentResized(pages[0]);
    EXPECT_EQ(base->getWidth(), 210);
    // The default flags: the height alone.
    group.SetBase(base, 10, 20, ResizableTabbedGroupBase::ResizeHeight);
    group.SetActivePage(0, false);
    // Page 0's height of 50 plus 20 gives 70, while the width stays at the earlier 210.
    EXPECT_EQ(base->getBounds(), juce::Rectangle<int>(0, 0, 210, 70));
    group.onAllGUILoaded();
    // AddPage accepts this page without a button and with two components; the error comes only
    // when the loading step runs again.
    group.AddPage(nullptr, {pages[0], pages[1]}, nullptr);
    EXPECT_THROW(group.onAllGUILoaded(), Tarvel::CException);

    // One page on a two-value parameter: the page when on, the off component when off.
    auto* baseOfControlled = new SmartComponent("Base");
    parent->AddSmartChild(baseOfControlled);
    const int32_t id = Param("Shown", 3, 1.0f, {"off", "on"});
    ResizableTabbedGroupControlled controlled("RC", &generator, id);
    controlled.AddPage(buttons[1], {pages[1]}, offComponent);
    controlled.SetReferenceSize(baseOfControlled, 5, 5);
    Set(id, 1.0f);
    // Page 1 is 60 high, plus the margin of 5.
    EXPECT_EQ(baseOfControlled->getHeight(), 65);
    Set(id, 0.0f);
    EXPECT_EQ(baseOfControlled->getHeight(), 5 + offComponent->getHeight());
}

// A group that drives a layout: the layout connects to it and re-stacks when a page changes.
TEST_F(TabbedGroupTest, LayoutFollowsTheGroup)
{
    context.components["Box"] = parent.get();
    // Same width as the parent and equal heights, so the parent's height tells how many pages were
    // stacked: 40 for one, 120 for three.
    for (BlurableComponent* page : pages)
        page->setSize(400, 40);
    auto group = std::make_unique<TabbedGroup>("G");
    AddPages(*group, 3);
    // The layout finds the group by this name, so it must be registered before the layout is built
    // and loaded.
    context.actions["G"] = group.get();
    Xml xml(R"(<layout title="L" component="Box" tabbed-group="G"><smartcomponent title="Page0"/>
               <smartcomponent title="Page1"/><smartcomponent title="Page2"/></layout>)");
    Layout layout("L", Layout::GetLayoutAttribute(xml.Root(), context));
    ASSERT_NO_THROW(layout.onAllGUILoaded());
    EXPECT_EQ(parent->getHeight(), 40);
    // Resized while hidden; the new height counts once the group shows the page.
    pages[1]->setSize(400, 70);
    group->SetActivePage(1, false);
    EXPECT_EQ(parent->getHeight(), 70);
    // The context holds a plain pointer to the group and outlives it, so the entry is removed
    // before the group is destroyed at the end of the test.
    context.actions.clear();
}

} // namespace
