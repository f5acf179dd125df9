// Tooltip managers, the hint popup and the message manager, headless: what reaches the
// description line, the popup and the bubble.
#include "MeterTestSupport.h"

#include "core/binding/ParametersAttributes.h"
#include "core/widgets/AutoScrollLabel.h"
#include "core/widgets/MessageManager.h"
#include "core/widgets/ParamTextDisplay.h"
#include "core/widgets/ParamTooltipManager.h"
#include "core/widgets/TextTooltipManager.h"
#include "core/widgets/Tooltip.h"
#include "core/widgets/combobox/Combobox.h"

namespace MeterTest
{

namespace
{
// A parameter-bound widget.
class BoundWidget : public SmartComponent, public IViewControlled
{
public:
    BoundWidget(IParameterControllerGenerator* generator, int32_t id)
        : SmartComponent("knob")
        , IViewControlled(generator, id, this)
    {
    }
    // Parameter changes draw nothing here; the tests look at the hints such a widget gives rise
    // to, not at its own picture.
    void UpdateViewFromModel(int32_t) override {}
};

// A root view with the description label and a message manager inside it.
struct TooltipScene
{
    // The steps depend on their order. The root and the label enter the context before the manager
    // is created from it, the manager gets its SmartComponent parent before
    // UpdateAfterChildrenLoading, which reports an error without one, and InitAfterAllGUILoaded,
    // which looks for components by name, comes last.
    explicit TooltipScene(const std::string& managerElement = "<messagemanager/>")
        : xml(managerElement)
    {
        root.setBounds(0, 0, 400, 300);
        xml.context.rootComponent = &root;
        label = new AutoScrollLabel(MessageManager::kDescriptionLabelName);
        label->setBounds(0, 280, 400, 20);
        root.addAndMakeVisible(label);
        root.AddSmartChild(label);
        xml.context.components[MessageManager::kDescriptionLabelName] = label;
        manager.reset(MessageManager::Create(*xml.node, xml.context));
        // addChildComponent, unlike addAndMakeVisible, leaves the manager's visible flag off.
        root.addChildComponent(manager.get());
        manager->UpdateAfterChildrenLoading();
        manager->InitAfterAllGUILoaded();
    }
    // The manager goes first, while the root, the label and the context it was built with still
    // exist. Being declared last gives the same order, so keep it the last member.
    ~TooltipScene() { manager.reset(); }
    Fixture xml;
    SmartComponent root{"root"};
    AutoScrollLabel* label = nullptr;
    std::unique_ptr<MessageManager> manager;
};
} // namespace

TEST(MessageManagerTest, PlainManagerWritesTheDescriptionLine)
{
    TooltipScene scene;
    // An element without multiple_params children gives the plain manager.
    EXPECT_EQ(dynamic_cast<MessageManagerControlled*>(scene.manager.get()), nullptr);
    EXPECT_TRUE(scene.manager->popupActive);
    EXPECT_FALSE(scene.manager->textPopupActive);
    std::vector<int> emitted;
    // The values are kept as a sequence, so a repeated or missing emission fails the test just as
    // a wrong value does.
    scene.manager->isShowingTooltip.connect([&emitted](int value) { emitted.push_back(value); });
    SignalSlotEntry slot;
    ASSERT_TRUE(scene.manager->GetSlot("show-msg-notif", slot));
    // The slot's value is type-erased: the cast has to name the exact std::function type, or
    // boost::any_cast throws.
    boost::any_cast<std::function<void(const std::string&)>>(slot.value)("Hello");
    EXPECT_EQ(scene.label->TDrawable::GetText(), "Hello");
    EXPECT_EQ(emitted, std::vector<int>{1});
    scene.manager->HidePopup();
    EXPECT_EQ(scene.label->TDrawable::GetText(), "");
    EXPECT_EQ(emitted, (std::vector<int>{1, 0}));
}

// The popup needs both popupArmed and a non-empty list. The first two calls each lack one of them,
// the third has both.
TEST(MessageManagerTest, PopupShowsOnlyWhenArmedWithLines)
{
    TooltipScene scene;
    TooltipComponent& popup = scene.manager->GetPopup();
    // The popup shows the third field, "50 %". In tooltipMode it adds the last and the sixth in
    // brackets, which gives "50 % [cutoff:0.500000]".
    const std::vector<ParameterInfo> line{{1, "Cutoff", "50 %", kTooltipColourUnset, 0, "0.500000", "cutoff"}};
    scene.manager->ShowMessages(line, nullptr);
    EXPECT_FALSE(popup.isVisible()) << "not armed";
    scene.manager->popupArmed = true;
    scene.manager->ShowMessages({}, nullptr);
    EXPECT_FALSE(popup.isVisible()) << "no lines";
    scene.manager->ShowMessages(line, nullptr);
    EXPECT_TRUE(popup.isVisible());
    // As a child of the root and not of the manager, the popup can show on screen while the
    // manager itself is hidden.
    EXPECT_EQ(popup.getParentComponent(), &scene.root);
    EXPECT_EQ(popup.TDrawable::GetText(), "50 %");
    popup.tooltipMode = true;
    scene.manager->ShowMessages(line, nullptr);
    EXPECT_EQ(popup.TDrawable::GetText(), "50 % [cutoff:0.500000]");
}

// The manager is never added to a parent, and its tooltip-root names a component the context does
// not hold. Each stage reports its own error: failing in the first does not keep the second from
// reaching its check.
TEST(MessageManagerTest, MissingParentOrRootIsReported)
{
    Fixture xml(R"(<messagemanager tooltip-root="nowhere"/>)");
    SmartComponent root("root");
    xml.context.rootComponent = &root;
    std::unique_ptr<MessageManager> manager(MessageManager::Create(*xml.node, xml.context));
    EXPECT_EQ(SliderErrorOf([&] { manager->UpdateAfterChildrenLoading(); }),
              "The parent component of toplevel Message Manager should be a smartcomponent");
    EXPECT_EQ(SliderErrorOf([&] { manager->InitAfterAllGUILoaded(); }),
              "[messagemanager] Mandatory component nowhere not found.");
}

TEST(MessageManagerTest, ControlledModesCombineTheEngineAnswer)
{
    // The multiple_params children are what makes Create return a MessageManagerControlled here.
    TooltipScene scene(R"(<messagemanager><multiple_params param="7"/><multiple_params param="8"/></messagemanager>)");
    auto* controlled = dynamic_cast<MessageManagerControlled*>(scene.manager.get());
    ASSERT_NE(controlled, nullptr);
    const auto label = [&scene] { return scene.label->TDrawable::GetText(); };
    // Set by hand in place of a hover, so that PushMessage has a parameter and a name to work
    // with.
    controlled->currentParamId = 3;
    controlled->tooltipName = "Cutoff";

    controlled->showDescription = 0;
    // In mode 0 the "@" is where the value goes: "Cutoff@" with "1.2 kHz" becomes "Cutoff, 1.2
    // kHz". With an empty message two blanks take its place.
    controlled->description = "Cutoff@";
    controlled->PushMessage("1.2 kHz");
    EXPECT_EQ(label(), "Cutoff, 1.2 kHz");
    controlled->description = "Cutoff@";
    controlled->PushMessage("");
    EXPECT_EQ(label(), "Cutoff  ");

    // Mode 2 builds name, description and value: "Cutoff" + ": " + "Cutoff frequency" + " [50 %]".
    controlled->showDescription = 2;
    controlled->description = "Cutoff frequency";
    controlled->PushMessage("50 %");
    EXPECT_EQ(label(), "Cutoff: Cutoff frequency [50 %]");
    // kWaiting stands for a description that has not arrived yet. A push then leaves the label as
    // it was instead of clearing it.
    controlled->description = MessageManagerControlled::kWaiting;
    controlled->PushMessage("ignored");
    EXPECT_EQ(label(), "Cutoff: Cutoff frequency [50 %]") << "nothing while waiting for the engine";

    // Mode 1 passes the message through unchanged, even though the test last set the description
    // to kWaiting.
    controlled->showDescription = 1;
    controlled->PushMessage("as is");
    EXPECT_EQ(label(), "as is");

    // A null view means that nothing is hovered: the parameter goes back to -1 and no request may
    // stay pending on the timer.
    controlled->SetHoveredView(nullptr);
    EXPECT_EQ(controlled->currentParamId, -1);
    EXPECT_FALSE(controlled->isTimerRunning(MessageManagerControlled::kRequestTimer));
}

TEST(ParamTooltipManagerTest, DescriptionModes)
{
    // The name set on the widget comes first in each mode. Mode 1 adds the parameter's registry
    // name; mode 2 puts the value, 0.5 with six decimals, before that name in brackets.
    const std::pair<int, std::string> modes[] = {
        {0, "Cutoff"}, {1, "Cutoff: Frequency"}, {2, "Cutoff: 0.500000 [Frequency]"}};
    for (const auto& [mode, expected] : modes)
    {
        // Each mode gets a new scene, so text left on the label by one mode cannot satisfy the
        // next.
        TooltipScene scene;
        scene.xml.registry.At(1).name = "Frequency";
        scene.xml.registry.At(1).value = 0.5f;
        BoundWidget widget(&scene.xml.generator, 1);
        widget.SetTooltipName("Cutoff");
        ParamTooltipManager manager(scene.manager.get());
        manager.AddComponent(&widget, &widget);
        // Set after AddComponent: the mode has to be read when the hint is shown, not when the
        // widget is registered.
        scene.manager->showDescription = mode;
        manager.ShowNow(&widget);
        EXPECT_EQ(scene.label->TDrawable::GetText(), expected) << mode;
        manager.Hide();
    }
}

TEST(TextTooltipManagerTest, DeletedComponentIsHiddenAndForgotten)
{
    TooltipScene scene;
    TextTooltipManager manager(scene.manager.get());
    auto button = std::make_unique<SmartComponent>("button");
    button->SetAttributeValue("tooltip", AttributeValue(std::string("Play")));
    manager.AddComponent(button.get(), button.get());
    manager.ShowNow(button.get());
    EXPECT_EQ(scene.label->TDrawable::GetText(), "Play");
    EXPECT_TRUE(manager.isTimerRunning());
    // The manager keeps pointers to registered components, so a deletion has to clear the
    // registration, the current component, the timer and the text together; otherwise a later tick
    // could reach a dead component.
    button.reset();
    EXPECT_TRUE(manager.GetRegistered().empty());
    EXPECT_EQ(manager.GetCurrent(), nullptr);
    EXPECT_FALSE(manager.isTimerRunning());
    EXPECT_EQ(scene.label->TDrawable::GetText(), "");
}

TEST(TextTooltipManagerTest, ClickingAComboBoxHidesItsHint)
{
    TooltipScene scene;
    scene.xml.registry.At(1).items = {"A", "B"};
    Combobox box("box", &scene.xml.generator, {1});
    box.SetAttributeValue("tooltip", AttributeValue(std::string("Pick one")));
    SmartComponent plain("plain");
    plain.SetAttributeValue("tooltip", AttributeValue(std::string("Play")));
    TextTooltipManager manager(scene.manager.get());
    manager.AddComponent(&box, &box);
    manager.AddComponent(&plain, &plain);
    // A single click without a drag, made by hand. The event names the box in both calls below, so
    // it is the first argument that tells the manager which component was clicked.
    const juce::MouseEvent click(juce::Desktop::getInstance().getMainMouseSource(), {2.f, 2.f}, {}, 0.f, 0.f, 0.f, 0.f,
                                 0.f, &box, &box, juce::Time(0), {2.f, 2.f}, juce::Time(0), 1, false);

    // Any other component shows its hint on a click.
    manager.onSmartComponentClicked(&plain, click);
    EXPECT_EQ(manager.GetCurrent(), &plain);
    EXPECT_EQ(scene.label->TDrawable::GetText(), "Play");

    manager.ShowNow(&box);
    // Shown explicitly, so that the check for a hidden manager below cannot pass just because it
    // was never visible.
    scene.manager->setVisible(true);
    manager.onSmartComponentClicked(&box, click);
    EXPECT_EQ(manager.GetCurrent(), nullptr);
    EXPECT_FALSE(manager.isTimerRunning());
    EXPECT_FALSE(scene.manager->isVisible()) << "the hint would cover the menu";
}

TEST(TooltipComponentTest, FlipsLeftNearTheRightEdgeUntilANewAnchor)
{
    SmartComponent parent("parent");
    parent.setBounds(0, 0, 300, 100);
    SmartComponent anchor("anchor");
    // The anchor spans x 250 to 270. With the 5 px gap a popup on the right would start at 275,
    // leaving 25 px of the parent's 300, so it goes left and ends at 250 - 5 = 245.
    anchor.setBounds(250, 40, 20, 20);
    parent.addAndMakeVisible(anchor);
    TooltipComponent popup("popup");
    popup.setBounds(0, 0, 60, 20);
    parent.addAndMakeVisible(popup);
    popup.SetAnchor(&anchor, 1.0f);
    popup.SetLines({{1, "t", "value", kTooltipColourUnset, 0, {}, {}}});
    EXPECT_TRUE(popup.placedLeft);
    EXPECT_EQ(popup.getRight(), 245) << "5 px left of the anchor";
    anchor.setTopLeftPosition(10, 40);
    // There is room on the right now, but placing again for the same anchoring keeps the side, so
    // a popup following a moving anchor does not jump across it.
    popup.Place();
    EXPECT_TRUE(popup.placedLeft) << "stays left";
    // Setting the anchor again, even to the same component, clears the remembered side. The popup
    // then starts at 10 + 20 + 5 = 35.
    popup.SetAnchor(&anchor, 1.0f);
    popup.SetLines({{1, "t", "value", kTooltipColourUnset, 0, {}, {}}});
    EXPECT_FALSE(popup.placedLeft);
    EXPECT_EQ(popup.getX(), 35);
    parent.removeChildComponent(&popup);
}

TEST(TooltipBubbleTest, ExpiryFollowsTheClock)
{
    Tooltip bubble;
    int64_t now = 1000;
    // The bubble reads this variable as its time, so the test moves time by assignment and calls
    // timerCallback itself, without waiting.
    bubble.clock = [&now] { return now; };
    bubble.HideAfter(50);
    EXPECT_EQ(bubble.GetExpiry(), 1050);
    EXPECT_TRUE(bubble.isTimerRunning());
    now = 1049;
    bubble.timerCallback();
    EXPECT_TRUE(bubble.isTimerRunning());
    // The limit is inclusive: at 1049 the bubble's timer goes on, at exactly 1050 it stops.
    now = 1050;
    bubble.timerCallback();
    EXPECT_FALSE(bubble.isTimerRunning());
    // Zero is not "expire now", which would give 1050; it sets the expiry to 0.
    bubble.HideAfter(0);
    EXPECT_EQ(bubble.GetExpiry(), 0);
}

} // namespace MeterTest

namespace MeterTest
{

TEST(ParamTextDisplayTest, ShowsTheValueText)
{
    Fixture f("<paramtext/>");
    // Set before the display exists and without Notify, so the first text can come only from what
    // the display reads while it is constructed.
    f.registry.At(4).value = 0.25f;
    ParamTextDisplay display("text", &f.generator, 4);
    EXPECT_EQ(display.TDrawable::GetText(), "0.250000");
    f.registry.At(4).value = 0.5f;
    // Writing the registry's value tells nobody; Notify is what makes the display read it again.
    f.registry.Notify(4);
    EXPECT_EQ(display.TDrawable::GetText(), "0.500000");
}

} // namespace MeterTest
