// The pedal board, the stomp rack and the module manager over fake discrete parameters and
// plain child components.
#include <gtest/gtest.h>

#include <algorithm>
#include <memory>

#include "InstrumentTestSupport.h"
#include "core/widgets/buttons/Button.h"
#include "rest/widgets/racks/EffectPedals.h"
#include "rest/widgets/racks/ModuleManager.h"
#include "rest/widgets/racks/Stomps.h"
#include "core/component/IComponentFX.h"

namespace
{
using namespace InstrumentTest;
using namespace Tarvel::JuceTarvelLib;
using DeclarativeUI::SmartComponent;

// Gives the parameter count values named v0, v1 and so on. The list is cleared first, so a second
// call replaces the values instead of adding to them. Set divides by the number of values less
// one, so a parameter passed to it needs a count of at least two here.
void Discrete(FakeRegistry& registry, int32_t id, int count)
{
    registry.At(id).items.clear();
    for (int i = 0; i < count; ++i)
        registry.At(id).items.push_back("v" + std::to_string(i));
}

// Writes an index as the normalised value index / (values - 1): index 2 of four values becomes
// 2/3, index 1 of three becomes 0.5. With notify false the registry changes silently, which lets a
// test prepare several parameters and have the component react once, on the last Set.
void Set(FakeRegistry& registry, int32_t id, int index, bool notify = true)
{
    const auto n = static_cast<float>(registry.At(id).items.size() - 1);
    registry.At(id).value = static_cast<float>(index) / n;
    if (notify)
        registry.Notify(id);
}

// Registers the child twice, with JUCE for display and with the smart parent's own list, and makes
// it visible. A later check that a child is hidden therefore proves that the component under test
// hid it.
SmartComponent* Child(SmartComponent& parent, SmartComponent* child, juce::Rectangle<int> bounds)
{
    child->setBounds(bounds);
    parent.addAndMakeVisible(child);
    parent.AddSmartChild(child);
    return child;
}

// ---- Pedal board ---------------------------------------------------------------------------

class EffectPedalsTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        TarvelImageManager::DestroyInstance();
        // The XML below gives the stems in, out, link and so on, while the files for some of them
        // carry a number. The out and dout pictures run from 1 to 4, as many as there are slots.
        for (const std::string name : {"in1", "out1", "out2", "out3", "out4", "dout1", "dout2", "dout3", "dout4",
                                       "link1", "link2", "link3", "nostomp", "nodirect"})
            WriteFile(resources.Resources() / (name + ".png"), Png(30, 20));
        Discrete(registry, 1, 2); // route
        Discrete(registry, 2, 2); // pedal
        for (int32_t id : {3, 4, 5})
            Discrete(registry, id, 4);
        // The five parameters are told apart by their order: 1 is the route, 2 the pedal, and 3 to
        // 5 the effects. Pedal and effects together fill the four slots, so the pedal is position
        // 0 and parameter 5 is position 3.
        XmlFixture xml(R"(<effect-pedals nb-slots="4" slot-width="100" cable-in-img-path="in"
            cable-out-img-path="out" cable-direct-out-img-path="dout" cable-link-img-path="link"
            cable-nostomp-img-path="nostomp" cable-nostomp-direct-img-path="nodirect">
            <multiple_params param="1"/><multiple_params param="2"/><multiple_params param="3"/>
            <multiple_params param="4"/><multiple_params param="5"/></effect-pedals>)");
        xml.context.parameterControllerGenerator = &generator;
        board = EffectPedals::Create(*xml.node, "board", xml.context);
        board->setBounds(0, 0, 600, 200);
        for (int i = 0; i < 2; ++i)
            Child(*board, new SmartComponent("Pedal" + std::to_string(i)), {0, 100, 80, 50});
        for (int i = 0; i < 4; ++i)
            Child(*board, new SmartComponent("Effect" + std::to_string(i)), {0, 120, 60, 40});
        // Its name starts with neither Pedal nor Effect, so it must not be counted in the lists
        // that the second test expects to hold two and four entries.
        Child(*board, new SmartComponent("Label"), {0, 0, 10, 10});
        // Runs after the children are in place, since the board sorts them into pedals and
        // effects.
        board->UpdateAfterChildrenLoading();
    }
    void TearDown() override
    {
        board.reset();
        TarvelImageManager::DestroyInstance();
    }
    // Sorts the names, so that the tests depend on which cables are shown and not on the order in
    // which the board lists them.
    std::vector<std::string> Visible()
    {
        auto names = board->VisibleCables();
        std::sort(names.begin(), names.end());
        return names;
    }

    ScopedResources resources{"pedals"};
    // The generator refers to the registry and the board works through the generator, so they are
    // declared in that order and destroyed in reverse.
    FakeRegistry registry;
    FakeGenerator generator{registry};
    std::unique_ptr<EffectPedals> board;
};

// A position is active when its parameter is not at index 0. Four values are set silently and the
// route's notification then makes the board read them all together.
TEST_F(EffectPedalsTest, ChainOfActivePositions)
{
    Set(registry, 3, 2, false);
    Set(registry, 4, 0, false);
    Set(registry, 5, 3, false);
    Set(registry, 2, 1, false);
    Set(registry, 1, 1);
    // Parameter 4 is at index 0, so position 2 drops out and the link runs straight from 1 to 3.
    EXPECT_EQ(board->GetActivePositions(), (std::vector<int>{0, 1, 3}));
    EXPECT_EQ(Visible(),
              (std::vector<std::string>{"In Cable 0", "Link Cable 0 to 1", "Link Cable 1 to 3", "Out Cable 3"}));
    // Changing the route swaps the cable leaving the last active position and leaves the rest of
    // the chain alone.
    Set(registry, 1, 0);
    EXPECT_EQ(Visible(),
              (std::vector<std::string>{"Direct Out Cable 3", "In Cable 0", "Link Cable 0 to 1", "Link Cable 1 to 3"}));
    // With pedal and effects all at index 0 there is no chain to draw, and one cable replaces the
    // in, link and out cables.
    for (int32_t id : {2, 3, 4, 5})
        Set(registry, id, 0, false);
    Set(registry, 1, 1);
    EXPECT_EQ(Visible(), (std::vector<std::string>{"No Stomp Cable"}));
}

TEST_F(EffectPedalsTest, EffectsAreExclusiveAndPlacedBySlot)
{
    EXPECT_FLOAT_EQ(board->GetSlotFraction(), 100.0f / 600.0f);
    EXPECT_EQ(board->GetNoStompCable().getX(), 361);
    Set(registry, 3, 2);
    // Values written by Set do not enter the history, so what appears after this is the board's
    // own doing.
    registry.history.clear();
    Set(registry, 5, 2); // slot 3 takes effect 2 from slot 1
    EXPECT_EQ(registry.history, (std::vector<std::pair<int32_t, float>>{{3, 0.0f}})) << "written once, unnotified";
    EXPECT_EQ(registry.At(3).value, 0.0f);
    // The parameter's index picks the effect and its slot picks the place: index 1 in parameter 4
    // shows effect 1 at position 2. Neighbouring positions lie one slot width apart, 210 and 310.
    Set(registry, 4, 1);
    EXPECT_TRUE(board->GetEffects()[2]->isVisible());
    EXPECT_EQ(board->GetEffects()[2]->getX(), 310) << "position 3";
    EXPECT_EQ(board->GetEffects()[1]->getX(), 210) << "position 2";
    EXPECT_FALSE(board->GetEffects()[3]->isVisible());
    EXPECT_EQ(board->GetPedals().size(), 2u);
    EXPECT_EQ(board->GetEffects().size(), 4u);

    // A single parameter cannot supply both route and pedal, so creation has to fail with a
    // message that says so.
    XmlFixture one(R"(<effect-pedals nb-slots="1" slot-width="100" param="1"/>)");
    one.context.parameterControllerGenerator = &generator;
    EXPECT_NE(SliderErrorOf([&] { EffectPedals::Create(*one.node, "one", one.context); }).find("route and a pedal"),
              std::string::npos);
}

// ---- Stomp rack ----------------------------------------------------------------------------

class StompsTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        // Parameters 1 and 2 hold the effect of each slot, 3 and 4 signal the start and end of
        // loading. Slot 2 begins with index 1, set silently, while slot 1 stays at 0.
        for (int32_t id : {1, 2})
            Discrete(registry, id, 3);
        Discrete(registry, 3, 2);
        Discrete(registry, 4, 2);
        Set(registry, 2, 1, false);
        rack = std::make_unique<Stomps>(
            "rack", &generator, std::vector<int32_t>{1, 2, 3, 4},
            std::vector<std::string>{"S1", "S2", "Start Loading Stomps", "Stop Loading Stomps"}, 2, 0);
        rack->setBounds(0, 0, 400, 100);
        for (int slot = 1; slot <= 2; ++slot)
            for (const char* panel : {"A", "B", "C"})
                Child(*rack, new SmartComponent(std::string("Effect") + panel + std::to_string(slot)), {0, 0, 50, 50});
        // The last digit decides the slot: Effect12 joins slot 2 as its fourth panel, and Effect0
        // matches neither slot and is left out.
        Child(*rack, new SmartComponent("Effect12"), {0, 0, 50, 50});
        Child(*rack, new SmartComponent("Effect0"), {0, 0, 50, 50});
        // The last child of panel B of slot 1 is its button.
        SmartComponent* panelB = rack->GetSlotPanels().empty() ? nullptr : nullptr;
        (void)panelB;
        // Builds the slot panels from the children, so it has to come before the lines that index
        // GetSlotPanels.
        rack->UpdateAfterChildrenLoading();
        button = new Button("b", true);
        button->setBounds(0, 0, 10, 10);
        rack->GetSlotPanels()[0][1]->setBounds(0, 0, 50, 50);
        Child(*rack->GetSlotPanels()[0][1], button, {0, 0, 10, 10});
    }

    FakeRegistry registry;
    FakeGenerator generator{registry};
    std::unique_ptr<Stomps> rack;
    Button* button = nullptr;
};

TEST_F(StompsTest, PanelsGroupedBySlotAndNothingShownBeforeANotification)
{
    ASSERT_EQ(rack->GetSlotPanels().size(), 2u);
    EXPECT_EQ(rack->GetSlotPanels()[0].size(), 3u);
    ASSERT_EQ(rack->GetSlotPanels()[1].size(), 4u);
    EXPECT_EQ(rack->GetSlotPanels()[1][3]->getName(), "Effect12");
    // Child made the panels visible and slot 2 already holds index 1, yet a layout without a
    // notification must leave all of them hidden.
    rack->UpdateChildrenLayout();
    for (const auto& panels : rack->GetSlotPanels())
        for (SmartComponent* panel : panels)
            EXPECT_FALSE(panel->isVisible()) << panel->getName();
}

// Slot 1 goes from 0 to 1, which slot 2 already holds, so slot 2 receives 0. By the time of the
// notification the registry has lost slot 1's old value, so the rack has to know it from before.
TEST_F(StompsTest, ChoosingAnotherSlotsEffectExchanges)
{
    registry.history.clear();
    Set(registry, 1, 1);
    EXPECT_EQ(registry.history, (std::vector<std::pair<int32_t, float>>{{2, 0.0f}}))
        << "slot 2 gets slot 1's old value";
    EXPECT_TRUE(rack->GetSlotPanels()[0][1]->isVisible());
    EXPECT_TRUE(rack->GetSlotPanels()[1][0]->isVisible());
    EXPECT_FALSE(rack->GetSlotPanels()[1][1]->isVisible());
    EXPECT_TRUE(button->GetToggleState()) << "the panel's button is pressed";
}

TEST_F(StompsTest, LoadingPressesNoButtonAndFillsEmptySlots)
{
    Set(registry, 3, 1); // start loading
    EXPECT_TRUE(rack->IsLoading());
    // Both changes arrive while loading. The second one selects panel B of slot 1, whose button
    // would be pressed outside loading.
    Set(registry, 2, 2);
    Set(registry, 1, 1);
    EXPECT_FALSE(button->GetToggleState());
    Set(registry, 1, 0); // slot 1 empty, slot 2 holds 2
    registry.history.clear();
    // When loading ends, the empty slot 1 gets an effect: index 2 is taken by slot 2, so index 1
    // is free, written as 1/2 = 0.5.
    Set(registry, 4, 1); // stop loading
    EXPECT_FALSE(rack->IsLoading());
    // Stops the test here if nothing was written, because front() on an empty history is
    // undefined.
    ASSERT_FALSE(registry.history.empty());
    EXPECT_EQ(registry.history.front(), (std::pair<int32_t, float>{1, 0.5f})) << "the lowest free index, 1";
    EXPECT_TRUE(rack->GetSlotPanels()[0][1]->isVisible());
}

// ---- Module manager ------------------------------------------------------------------------

class ModuleManagerTest : public ::testing::Test
{
protected:
    // Creates one slot for each id and the given number of modules, but leaves
    // UpdateAfterChildrenLoading to the test, which can first set the starting values silently.
    void Build(std::vector<int32_t> ids, int modules, int emptyIndex, int valueCount)
    {
        for (int32_t id : ids)
            Discrete(registry, id, valueCount);
        manager = std::make_unique<ModuleManager>("mods", &generator, ids, emptyIndex);
        manager->setBounds(0, 0, 600, 100);
        for (int i = 0; i < modules; ++i)
            Child(*manager, new SmartComponent("m" + std::to_string(i)), {0, 10, 100, 50});
        manager->ModuleChanged().connect([this](int module, int shown) { events.emplace_back(module, shown); });
    }

    FakeRegistry registry;
    FakeGenerator generator{registry};
    std::unique_ptr<ModuleManager> manager;
    std::vector<std::pair<int, int>> events;
};

TEST_F(ModuleManagerTest, SlotsPlaceModulesAndMovesEmptyTheOldSlot)
{
    Build({1, 2, 3}, 4, 0, 4);
    Set(registry, 2, 2, false);
    manager->UpdateAfterChildrenLoading();
    // Three slots share a width of 600, so slot 1, driven by parameter 2, begins at 200 and slot 0
    // at 0. The value's index is the module's index.
    EXPECT_EQ(manager->GetModules()[2]->getX(), 200);
    EXPECT_TRUE(manager->GetModules()[2]->isVisible());
    EXPECT_FALSE(manager->GetModules()[1]->isVisible());

    events.clear();
    registry.history.clear();
    Set(registry, 1, 2); // module 2 into slot 0
    EXPECT_EQ(registry.history, (std::vector<std::pair<int32_t, float>>{{2, 0.0f}})) << "written unnotified";
    EXPECT_EQ(manager->GetModules()[2]->getX(), 0);
    // Searches for the event instead of comparing the whole list, so other events during the move
    // do not matter.
    EXPECT_NE(std::find(events.begin(), events.end(), std::pair{2, 1}), events.end());

    events.clear();
    Set(registry, 1, 0); // slot 0 emptied
    EXPECT_FALSE(manager->GetModules()[2]->isVisible());
    // Emptying a slot moves nothing else, so here the list must hold exactly one event.
    EXPECT_EQ(events, (std::vector<std::pair<int, int>>{{2, 0}}));
    EXPECT_NE(SliderErrorOf([&] {
                  ModuleManager("one", &generator, {1}, 0);
              }).find("Module Manager - This component must contain at least two modules"),
              std::string::npos);
}

TEST_F(ModuleManagerTest, OneModuleWritesZero)
{
    // Empty index 1: slot 1 starts empty, slot 2 holds the only module.
    Build({1, 2}, 1, 1, 2);
    // With two values and empty index 1, the value 1.0 means empty and 0 means module 0. Moving
    // the module into the first slot must write 0 to the second, not the 1.0 that the empty index
    // would give when normalised over two values.
    Set(registry, 1, 1, false);
    Set(registry, 2, 0, false);
    manager->UpdateAfterChildrenLoading();
    registry.history.clear();
    Set(registry, 1, 0);
    EXPECT_EQ(registry.history, (std::vector<std::pair<int32_t, float>>{{2, 0.0f}})) << "no division by zero";
}

} // namespace
