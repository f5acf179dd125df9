// The stacking layout: the first layout, hiding an item, a fixed-height share, records kept
// in step across re-stacks, the build errors of its description and the deletion of an item.
#include <gtest/gtest.h>

#include <memory>

#include "SignalsTestSupport.h"
#include "ValueActionsSupport.h"
#include "CException.h"
#include "core/actions/layout/AnimatedLayout.h"
#include "core/actions/layout/Layout.h"

namespace
{
using namespace ValueActionsTest;

// Three items, 20, 30 and 50 high, sit in the component "Box". Layouts are made from description
// text, so each test goes through the parsing as well. After onAllGUILoaded the tests change sizes
// or visibility and mostly expect the layout to react by itself.
class LayoutTest : public ValueActionTest
{
protected:
    // The box is 300 high while the items need 20 + 30 + 50 = 100, so the first layout has
    // something to shrink. All items start at y = 0, so their later places can come from the
    // layout alone.
    LayoutTest()
    {
        parent->setBounds(0, 0, 200, 300);
        for (int i = 0; i < 3; ++i)
        {
            // The child is handed to the parent and is not deleted by this fixture. The items list
            // just remembers where it is.
            auto* child = new SmartComponent("I" + std::to_string(i));
            child->setBounds(0, 0, 200, kHeights[i]);
            parent->AddSmartChild(child);
            items.push_back(child);
        }
        // The description finds "Box" by name in this map. The items are looked up as its direct
        // children.
        context.components["Box"] = parent.get();
        context.rootComponent = parent.get();
    }
    // Throws on a faulty description, which the error test relies on.
    LayoutAttribute Read(const std::string& attributes, const std::string& children)
    {
        Xml xml(R"(<layout title="L" component="Box" )" + attributes + ">" + children + "</layout>");
        return Layout::GetLayoutAttribute(xml.Root(), context);
    }
    std::unique_ptr<Layout> Make(const std::string& attributes = {})
    {
        return std::make_unique<Layout>("L",
                                        Read(attributes, R"(<smartcomponent title="I0"/><smartcomponent title="I1"/>)"
                                                         R"(<smartcomponent title="I2"/>)"));
    }
    // The tops in the order the items were created. Reads all of them, so it must not be called
    // after one was deleted.
    std::vector<int> Ys() const
    {
        std::vector<int> ys;
        for (const SmartComponent* item : items)
            ys.push_back(item->getY());
        return ys;
    }

    static constexpr int kHeights[3] = {20, 30, 50};
    std::unique_ptr<SmartComponent> parent = std::make_unique<SmartComponent>("Box");
    // Plain pointers into the parent's children. After DeleteSmartChild the entry of that child
    // dangles and must not be used.
    std::vector<SmartComponent*> items;
};

TEST_F(LayoutTest, StacksItemsAndShrinksWhenOneIsHidden)
{
    SignalsTestSupport::LogCapture log;
    // The height messages are logged at this level; without it the capture below could stay empty.
    CLog::GetInstance()->SetCategoryLevel("gui", CLog::Info);
    auto layout = Make();
    layout->onAllGUILoaded();
    // Each item starts where the one before ends: 0, 0 + 20, 20 + 30.
    EXPECT_EQ(Ys(), (std::vector<int>{0, 20, 50}));
    EXPECT_EQ(items[2]->getWidth(), 200);
    EXPECT_EQ(parent->getBounds(), juce::Rectangle<int>(0, 0, 200, 100));
    std::vector<std::string> heights;
    // Cuts out the number between "layout " and " by"; 7 is the length of "layout ". Other log
    // lines are skipped.
    for (const std::string& line : log.Take())
        if (line.find("update height of layout ") != std::string::npos)
            heights.push_back(line.substr(line.find("layout ") + 7, line.find(" by") - line.find("layout ") - 7));
    // The height grows item by item: 20, 20 + 30, 50 + 50.
    EXPECT_EQ(heights, (std::vector<std::string>{"20", "50", "100"}));

    // No explicit layout call follows: the change of visibility has to trigger the re-stack. I2
    // moves up by the 30 of I1 and the box shrinks from 100 to 70.
    items[1]->setVisible(false);
    EXPECT_EQ(items[2]->getY(), 20);
    EXPECT_EQ(parent->getBounds(), juce::Rectangle<int>(0, 0, 200, 70));
    items[1]->setVisible(true);
    EXPECT_EQ(Ys(), (std::vector<int>{0, 20, 50}));
    EXPECT_EQ(parent->getHeight(), 100);
}

TEST_F(LayoutTest, FixedHeightKeepsTheTotalWhenAnItemGrows)
{
    // The box gets exactly the 100 the items need, so the fixed total and the natural one agree at
    // the start.
    parent->setSize(200, 100);
    // The parent's own child placement scaled the items with it.
    for (int i = 0; i < 3; ++i)
        items[static_cast<size_t>(i)]->setBounds(0, 0, 200, kHeights[i]);
    auto layout = Make(R"(fixed-height="1")");
    layout->onAllGUILoaded();
    // The shares worked out below hold for a total of 100 only, so the test stops here if it
    // differs.
    ASSERT_EQ(parent->getHeight(), 100);
    // I0 asks for 60 of the 100: the other two share the remaining 40 as 30 : 50.
    items[0]->setSize(200, 60);
    EXPECT_EQ(parent->getHeight(), 100);
    EXPECT_FLOAT_EQ(layout->GetItems()[0].length, 60.0f);
    EXPECT_FLOAT_EQ(layout->GetItems()[1].length + layout->GetItems()[2].length, 40.0f);
    // I1 gets 40 * 30 / (30 + 50) = 15, which leaves 25 for I2.
    EXPECT_FLOAT_EQ(layout->GetItems()[1].length, 15.0f);
    // An item asking for all of it gets the total minus one.
    items[0]->setSize(200, 500);
    // 500 exceeds the total of 100, so the item is cut to 100 - 1 = 99.
    EXPECT_FLOAT_EQ(layout->GetItems()[0].length, 99.0f);
}

// A re-stack leaves alone an item already in its place, whose record it wrote: the record must
// still be rewritten when someone else wrote it since, or when the area it is a fraction of
// changed.
TEST_F(LayoutTest, RestackRewritesARecordChangedSinceItsLastPass)
{
    auto layout = Make();
    layout->onAllGUILoaded();
    // Looks the record up anew at each call, so a check sees its present state.
    const auto record = [&]() -> const SmartComponent::ChildRecord& { return *parent->GetChildRecord(items[1]); };
    ASSERT_FLOAT_EQ(record().absY, 20.0f);
    // The fraction is taken of the box's height: 20 / 100.
    ASSERT_FLOAT_EQ(record().relY, 0.2f);

    // Changes the record but not the item, which stays at its place. A layout that compared just
    // the item's bounds would see nothing to do and leave the wrong record.
    parent->UpdateChildRecordBounds(items[1], 5, 7, 10, 10);
    layout->LayoutItems(true);
    EXPECT_FLOAT_EQ(record().absX, 0.0f);
    EXPECT_FLOAT_EQ(record().absY, 20.0f);
    EXPECT_FLOAT_EQ(record().absH, 30.0f);
    EXPECT_EQ(items[1]->getBounds(), juce::Rectangle<int>(0, 20, 200, 30));

    // Now the absolute numbers stay right and the fractions go stale: of a height of 200 the same
    // item is 20 / 200 = 0.1 down and 30 / 200 = 0.15 high.
    parent->SetParentArea({0.0f, 0.0f, 200.0f, 200.0f});
    layout->LayoutItems(true);
    EXPECT_FLOAT_EQ(record().relY, 0.1f);
    EXPECT_FLOAT_EQ(record().relH, 0.15f);
}

TEST_F(LayoutTest, DescriptionErrors)
{
    struct Case
    {
        const char* attributes;
        const char* children;
        const char* message;
    };
    // Each description has one fault, so the message can be matched to it. Width limits are
    // refused in a vertical layout and height limits in a horizontal one. In the last case the
    // name not found is that of the tabbed group, not "Box".
    const std::vector<Case> cases{
        {"", R"(<smartcomponent title="I0" keep-ratio="1" min-length="3"/>)",
         R"(Layout item  I0: can't have both "keep-ratio" and ("fixed-length" or "min-length"))"},
        {"", R"(<smartcomponent title="I0" fixed-width="1"/>)",
         "Can't have items with fixed-width in a vertical layout."},
        {R"(horizontal="1")", R"(<smartcomponent title="I0" min-height="3"/>)",
         "Can't have items with min-height in an horizontal layout."},
        {"", R"(<smartcomponent title="Nope"/>)",
         "The layout child component Nope has not been found. Must be a DIRECT child of layout component Box"},
        {"", R"(<smartcomponent/>)", "Attribute (title) required not defined"},
        {"", R"(<button title="I0"/>)", "[LAYOUT] Unknown node button"},
        {R"(tabbed-group="G")", "", "The layout component G has not been found."},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.children);
        try
        {
            // Reading has to throw. If it returns, the next line records a failure and the loop
            // goes on with the other cases.
            Read(c.attributes, c.children);
            ADD_FAILURE() << "accepted";
        }
        catch (const Tarvel::CException& e)
        {
            EXPECT_NE(std::string(e.what()).find(c.message), std::string::npos) << e.what();
        }
    }
    // Accepted: "fixed-length" either way, and "min-width" unread once "max-length" is given.
    EXPECT_NO_THROW(Read("", R"(<smartcomponent title="I0" fixed-length="1" max-length="9" min-width="3"/>)"));
    EXPECT_NO_THROW(Read(R"(horizontal="1")", R"(<smartcomponent title="I0" fixed-length="1"/>)"));

    // "Nope" would be an error as seen above. When hosted, the attribute makes the description
    // come back without items and without that error.
    context.hosted = true;
    EXPECT_TRUE(Read(R"(ignore-if-hosted="1")", R"(<smartcomponent title="Nope"/>)").items.empty());
}

TEST_F(LayoutTest, DeletingAnItemEmptiesTheLayout)
{
    auto layout = Make();
    layout->onAllGUILoaded();
    // One item is deleted, yet the layout lets go of all three and of its component, so it holds
    // no pointer to anything that may be gone.
    parent->DeleteSmartChild(items[1]);
    EXPECT_TRUE(layout->GetItems().empty());
    EXPECT_EQ(layout->GetLayoutComponent(), nullptr);
    // Kept to show that the two size changes below, which a live layout would answer with a
    // re-stack, leave I2 where it was.
    const juce::Rectangle<int> before = items[2]->getBounds();
    items[2]->setSize(200, 80);
    parent->setSize(200, 10);
    EXPECT_EQ(items[2]->getY(), before.getY());
    // A working layout would have brought the box back to the height of its items.
    EXPECT_EQ(parent->getHeight(), 10);
}

} // namespace

// The animated layout, on a clock the test moves.
namespace
{
// Time moves through Tick alone: the layout reads the fixture's clock and its timer callback is
// called by hand. The results therefore do not depend on how fast the test runs.
class AnimatedLayoutTest : public LayoutTest
{
protected:
    AnimatedLayoutTest()
    {
        // Equal heights of 40 give the places 0, 40 and 80 and a total of 120, so the halfway
        // points are easy to check.
        for (SmartComponent* item : items)
        {
            item->setSize(200, 40);
            item->setVisible(true);
        }
    }
    std::unique_ptr<AnimatedLayout> MakeAnimated()
    {
        // The clock captures the fixture, so the layout must not outlive it. The tests hold it in
        // a local variable.
        auto layout = std::make_unique<AnimatedLayout>(
            "L", Read("", R"(<smartcomponent title="I0"/><smartcomponent title="I1"/><smartcomponent title="I2"/>)"),
            [this] { return now; });
        layout->onAllGUILoaded();
        return layout;
    }
    // The clock counts nanoseconds, hence the factor: 250 ms are 250000000. The clock is moved
    // first, so the callback already sees the new time.
    void Tick(int64_t milliseconds, AnimatedLayout& layout)
    {
        now += milliseconds * 1000000;
        layout.timerCallback();
    }
    int64_t now = 1000000000;
};

TEST_F(AnimatedLayoutTest, ItemsGlideIntoAHiddenItemsPlaceAndTheShrinkWaits)
{
    auto layout = MakeAnimated();
    ASSERT_EQ(Ys(), (std::vector<int>{0, 40, 80}));
    ASSERT_EQ(parent->getHeight(), 120);

    items[0]->setVisible(false);
    // Nothing moved yet; the shrink to 80 waits for the end of a move.
    EXPECT_EQ(Ys(), (std::vector<int>{0, 40, 80}));
    EXPECT_EQ(parent->getHeight(), 120);
    // I1 and I2 have a move each; the hidden I0 has none.
    EXPECT_EQ(layout->GetAnimations().size(), 2u);

    // The first tick takes no time and moves nothing. The moves are measured from here.
    Tick(0, *layout);
    EXPECT_EQ(Ys(), (std::vector<int>{0, 40, 80}));
    EXPECT_EQ(layout->getTimerInterval(), 50);
    Tick(250, *layout);
    // 250 ms is half of the move: I1 is halfway from 40 to 0 and I2 halfway from 80 to 40.
    EXPECT_EQ(Ys(), (std::vector<int>{0, 20, 60}));
    // 550 ms in total are past the end, and the items stop exactly on their targets without
    // running over. The delayed shrink to 80 happens in this same tick, and the timer stops with
    // no move left.
    Tick(300, *layout);
    EXPECT_EQ(Ys(), (std::vector<int>{0, 0, 40}));
    EXPECT_EQ(parent->getHeight(), 80);
    EXPECT_TRUE(layout->GetAnimations().empty());
    EXPECT_FALSE(layout->isTimerRunning());
    EXPECT_FALSE(items[0]->isVisible());

    // The first item is never animated; growing the layout takes effect at once.
    items[0]->setVisible(true);
    EXPECT_EQ(items[0]->getY(), 0);
    // Growing cannot wait as the shrink did: the items gliding down need the room during the move.
    EXPECT_EQ(parent->getHeight(), 120);
    EXPECT_EQ(layout->GetAnimations().size(), 2u);
    Tick(0, *layout);
    Tick(600, *layout);
    EXPECT_EQ(Ys(), (std::vector<int>{0, 40, 80}));
}

TEST_F(AnimatedLayoutTest, DeletionStopsTheMoves)
{
    auto layout = MakeAnimated();
    items[0]->setVisible(false);
    ASSERT_TRUE(layout->isTimerRunning());
    // I2 is deleted in the middle of its move, so the pending moves have to go with it, or the
    // next tick would touch a deleted component.
    parent->DeleteSmartChild(items[2]);
    EXPECT_TRUE(layout->GetAnimations().empty());
    EXPECT_FALSE(layout->isTimerRunning());
    // Calls the callback although the timer is stopped. I1 stays at 40 instead of going on to 0.
    Tick(600, *layout);
    EXPECT_EQ(items[1]->getY(), 40);
}

TEST_F(AnimatedLayoutTest, ChildrenSetTheTimingAndOnlySmartcomponentsAreAccepted)
{
    Xml timed(R"(<animated-layout title="A" component="Box"><smartcomponent title="I1" time-ms="1000" nb-step="20"/>)"
              R"(</animated-layout>)");
    // Create returns a plain pointer that the caller owns.
    std::unique_ptr<AnimatedLayout> layout(AnimatedLayout::Create(timed.Root(), "A", context));
    EXPECT_EQ(layout->GetDuration(), 1000);
    // The period is the duration divided by the steps: 1000 / 20 = 50 ms.
    EXPECT_EQ(layout->GetPeriodMs(), 50);

    Xml grouped(R"(<animated-layout title="A" component="Box"><group/></animated-layout>)");
    try
    {
        // An exception is expected. Deleting the result keeps the test from leaking if the
        // description is accepted after all.
        delete AnimatedLayout::Create(grouped.Root(), "A", context);
        ADD_FAILURE() << "accepted";
    }
    catch (const Tarvel::CException& e)
    {
        EXPECT_NE(std::string(e.what()).find("[LAYOUT] Unknown node group"), std::string::npos) << e.what();
    }
}
} // namespace
