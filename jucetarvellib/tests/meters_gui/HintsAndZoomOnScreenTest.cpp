// Hints and the zoomable view in a real window under Xvfb: hover and show delays, the bubble
// fading out, Ctrl-drag zoom with the pointer warped back, and the scroll timers.
#include <chrono>
#include <functional>

#include <gtest/gtest.h>

#include "MeterTestSupport.h"
#include "core/widgets/AutoScrollLabel.h"
#include "core/widgets/MessageManager.h"
#include "core/widgets/ParamTooltipManager.h"
#include "core/widgets/TextTooltipManager.h"
#include "core/widgets/Tooltip.h"
#include "core/widgets/layout/ZoomableComponent.h"
#include "MessagePump.h"

using namespace MeterTest;
using namespace std::chrono_literals;

namespace
{
// Delays, fades and scrolling run on JUCE's message loop, so waiting has to pump messages; a plain
// sleep would hold up the very timers the tests wait for.
bool PumpUntil(const std::function<bool()>& condition, std::chrono::milliseconds limit = 10s)
{
    return TestSupport::PumpMessagesUntil(condition, limit);
}

// The deadline ends the wait; the limit is a second longer, so it does not cut the wait short.
// Pump(20ms) ends after about 20 ms, with a limit of 1020 ms.
void Pump(std::chrono::milliseconds duration)
{
    const auto end = std::chrono::steady_clock::now() + duration;
    PumpUntil([end] { return std::chrono::steady_clock::now() > end; }, duration + 1s);
}

// A top-level window at the screen's top-left corner, and pointer events sent through its peer.
struct Window
{
    explicit Window(juce::Rectangle<int> bounds)
    {
        root.setBounds(bounds);
        // The window gets its peer here; without one, Mouse has nothing to send its events
        // through.
        root.addToDesktop(juce::ComponentPeer::windowIsTemporary);
        root.setVisible(true);
    }
    ~Window() { root.removeFromDesktop(); }
    // Press, drag and release are not named: they follow from how the buttons differ from the
    // event before. A button newly down is a press, the same button at another position a drag, no
    // button a move or a release. A test therefore has to send its events in a full sequence. A
    // failed ASSERT leaves this function but not the test that called it.
    void Mouse(juce::Point<float> position, juce::ModifierKeys modifiers = {})
    {
        juce::ComponentPeer* peer = root.getPeer();
        ASSERT_NE(peer, nullptr);
        // JUCE takes the keys from its global modifier state, the buttons from the event.
        juce::ModifierKeys::currentModifiers = modifiers.withoutMouseButtons();
        peer->handleMouseEvent(juce::MouseInputSource::InputSourceType::mouse, position, modifiers,
                               juce::MouseInputSource::defaultPressure, juce::MouseInputSource::defaultOrientation,
                               juce::Time::currentTimeMillis());
        // Gives the messages that the event set off time to run, so the caller can check their
        // results. Time limits in the tests include these 20 ms.
        Pump(20ms);
    }
    SmartComponent root{"root"};
};

class BoundWidget : public SmartComponent, public IViewControlled
{
public:
    BoundWidget(IParameterControllerGenerator* generator, int32_t id)
        : SmartComponent("knob")
        , IViewControlled(generator, id, this)
    {
    }
    void UpdateViewFromModel(int32_t) override {}
};

// A window with a message manager (text and parameter popups on) and its description label.
struct HintScene
{
    // Both popups are switched on by attributes. As the manager is built from the context, the
    // root and the label are entered there first, and the manager has its parent before its two
    // loading steps run.
    HintScene()
        : xml(R"(<messagemanager text-popup-active="1" popup-active="1"/>)")
        , window({0, 0, 400, 300})
    {
        xml.context.rootComponent = &window.root;
        label = new AutoScrollLabel(MessageManager::kDescriptionLabelName);
        label->setBounds(0, 280, 400, 20);
        window.root.addAndMakeVisible(label);
        window.root.AddSmartChild(label);
        xml.context.components[MessageManager::kDescriptionLabelName] = label;
        manager.reset(MessageManager::Create(*xml.node, xml.context));
        window.root.addChildComponent(manager.get());
        manager->UpdateAfterChildrenLoading();
        manager->InitAfterAllGUILoaded();
        manager->GetPopup().setSize(10, 20);
    }
    // The manager is released while the window, the label and the context are still there.
    ~HintScene() { manager.reset(); }
    Fixture xml;
    Window window;
    AutoScrollLabel* label = nullptr;
    std::unique_ptr<MessageManager> manager;
};
} // namespace

TEST(HintsOnScreen, TextPopupWaitsForItsDelayWhileTheLineShowsAtOnce)
{
    HintScene scene;
    auto* button = new SmartComponent("button");
    button->setBounds(20, 20, 60, 30);
    button->SetAttributeValue("tooltip", AttributeValue(std::string("Play")));
    // The delay holds back the popup alone; the description line has to change as soon as the
    // pointer enters.
    button->SetAttributeValue("tooltip-delay-ms", AttributeValue(int64_t{1000}));
    scene.window.root.addAndMakeVisible(button);
    scene.window.root.AddSmartChild(button);
    TextTooltipManager manager(scene.manager.get());
    manager.AddComponent(button, button);

    // Taken before the pointer moves, so the measured time cannot be shorter than the real wait.
    // The check asks for 950 ms rather than 1000 to leave room for timer rounding.
    const auto start = std::chrono::steady_clock::now();
    scene.window.Mouse({40, 30});
    EXPECT_EQ(scene.label->TDrawable::GetText(), "Play");
    TooltipComponent& popup = scene.manager->GetPopup();
    EXPECT_FALSE(popup.isVisible());
    ASSERT_TRUE(PumpUntil([&popup] { return popup.isVisible(); }, 3s));
    EXPECT_GE(std::chrono::steady_clock::now() - start, 950ms);
    // Outside the button, which spans 20 to 80 by 20 to 50. Leaving has no delay: popup and line
    // are both gone once the event has been handled.
    scene.window.Mouse({300, 200});
    EXPECT_FALSE(popup.isVisible());
    EXPECT_EQ(scene.label->TDrawable::GetText(), "");
}

TEST(HintsOnScreen, DragEndsTheParameterPopupDelay)
{
    HintScene scene;
    auto* knob = new BoundWidget(&scene.xml.generator, 1);
    knob->setBounds(20, 20, 60, 60);
    // Longer than the 8 s the test waits below, so a popup that appears in time cannot be due to
    // the delay running out.
    knob->SetAttributeValue("tooltip-delay-ms", AttributeValue(int64_t{10000}));
    knob->SetTooltipPopup(true);
    knob->SetTooltipName("Cutoff");
    scene.window.root.addAndMakeVisible(knob);
    scene.window.root.AddSmartChild(knob);
    ParamTooltipManager manager(scene.manager.get());
    manager.AddComponent(knob, knob);

    const auto start = std::chrono::steady_clock::now();
    // Hover, press, then a move of 5 px with the button held: the third event is what makes it a
    // drag.
    scene.window.Mouse({40, 40});
    scene.window.Mouse({40, 40}, juce::ModifierKeys::leftButtonModifier);
    scene.window.Mouse({45, 45}, juce::ModifierKeys::leftButtonModifier);
    TooltipComponent& popup = scene.manager->GetPopup();
    ASSERT_TRUE(PumpUntil([&popup] { return popup.isVisible(); }, 8s));
    EXPECT_LT(std::chrono::steady_clock::now() - start, 8s) << "the drag ended the delay (of 10 s)";
    // Releases the button, since JUCE's mouse source outlives this test and would carry a held
    // button into the next one.
    scene.window.Mouse({45, 45});
}

TEST(HintsOnScreen, BubbleFadesOutAfterTheExit)
{
    Window window({0, 0, 300, 200});
    auto* button = new SmartComponent("button");
    button->setBounds(20, 20, 60, 30);
    button->SetAttributeValue("tooltip", AttributeValue(std::string("Record")));
    window.root.addAndMakeVisible(button);
    window.root.AddSmartChild(button);
    Tooltip bubble;
    // The manager works on a Tooltip bubble here, with no message manager or description line in
    // the scene.
    TextTooltipManager manager(&bubble);
    manager.AddComponent(button, button);
    window.Mouse({40, 30});
    // The bubble is a desktop window of its own and not a child of the test's window, hence the
    // check for both.
    ASSERT_TRUE(PumpUntil([&bubble] { return bubble.isVisible() && bubble.isOnDesktop(); }, 2s));
    EXPECT_GT(bubble.GetLayout().getWidth(), 0.0f);
    // Taken before the exit event, so the 50 ms checked below are not measured too short.
    const auto left = std::chrono::steady_clock::now();
    window.Mouse({250, 150});
    // Mouse has pumped for about 20 ms by now, less than the 50 ms the bubble stays.
    EXPECT_TRUE(bubble.isVisible()) << "it stays for 50 ms";
    // The fade hides the bubble and animates its image for 150 ms.
    ASSERT_TRUE(PumpUntil([&bubble] { return !bubble.isVisible(); }, 3s));
    EXPECT_GE(std::chrono::steady_clock::now() - left, 50ms);
    // The bubble is already hidden while its image still fades, so this has to be checked right
    // after the wait, before more messages run.
    EXPECT_TRUE(juce::Desktop::getInstance().getAnimator().isAnimating());
    // Waits for the end of the fade, so that no animation runs on into the next test.
    ASSERT_TRUE(PumpUntil([] { return !juce::Desktop::getInstance().getAnimator().isAnimating(); }, 3s));
}

// ---- Zoomable view --------------------------------------------------------------------------------

namespace
{
struct ZoomScene
{
    // The content is named by attached_comp but created after the view, so it is added before
    // UpdateAfterChildrenLoading. At 200 by 600 in a view of 200 by 150 it can scroll down by 450
    // and not sideways.
    explicit ZoomScene(const std::string& attributes = {})
        : xml("<zoomablecomponent attached_comp=\"content\" " + attributes + "/>")
        , window({0, 0, 300, 200})
    {
        zoomable = ZoomableComponent::Create(*xml.node, "zoom", xml.context);
        zoomable->setBounds(0, 0, 200, 150);
        window.root.addAndMakeVisible(zoomable);
        window.root.AddSmartChild(zoomable);
        content = new SmartComponent("content");
        content->setBounds(0, 0, 200, 600);
        zoomable->addAndMakeVisible(content);
        zoomable->AddSmartChild(content);
        zoomable->UpdateAfterChildrenLoading();
        zoomable->InitAfterAllGUILoaded();
        zoomable->UpdateChildrenLayout();
    }
    Fixture xml;
    Window window;
    ZoomableComponent* zoomable = nullptr;
    SmartComponent* content = nullptr;
};
} // namespace

TEST(ZoomOnScreen, CtrlDragZoomsNeverNarrowerThanTheViewAndWarpsBack)
{
    ZoomScene scene;
    const juce::ModifierKeys ctrl(juce::ModifierKeys::ctrlModifier | juce::ModifierKeys::leftButtonModifier);
    // The real pointer rests where the press happens; the drag below moves only JUCE's idea of
    // it, and the release first puts it at the release point, then the zoom warps it back.
    juce::Desktop::setMousePosition(scene.window.root.localPointToGlobal(juce::Point<int>(100, 60)));
    Pump(300ms); // the window sees that move before the press
    scene.window.Mouse({100, 60});
    scene.window.Mouse({100, 60}, ctrl);
    EXPECT_TRUE(scene.zoomable->zoomDragActive);
    // The drag covers 135 - 60 = 75 px, half of the view's 150, so the width goes from 200 to 200
    // * 1.5 = 300.
    scene.window.Mouse({100, 135}, ctrl); // down by half the height: 1.5 times wider
    EXPECT_EQ(scene.content->getWidth(), 300);
    scene.window.Mouse({100, 10}, ctrl); // far up: never narrower than the view
    EXPECT_GE(scene.content->getWidth(), 200);
    EXPECT_LE(scene.content->getWidth(), 300);
    // Ctrl stays down and the button is gone: letting go of the button is enough to end the zoom.
    scene.window.Mouse({100, 10}, juce::ModifierKeys::ctrlModifier);
    EXPECT_FALSE(scene.zoomable->zoomDragActive);
    // Asks the system for the real pointer, which the events sent by Mouse do not move; it shows
    // whether the warp took place.
    const juce::Point<int> pointer = juce::Desktop::getMousePosition();
    EXPECT_NEAR(pointer.y, 60 + scene.window.root.getScreenY(), 2) << "the pointer returns where the drag began";
}

TEST(ZoomOnScreen, CtrlDoubleClickRestoresTheContent)
{
    ZoomScene scene;
    // Stands for a zoomed and scrolled view: twice as wide as the view and shifted left and up.
    scene.content->setBounds(-50, -20, 400, 600);
    const juce::ModifierKeys ctrl(juce::ModifierKeys::ctrlModifier | juce::ModifierKeys::leftButtonModifier);
    // Two presses at one spot, some 40 ms apart, are close enough for JUCE to count them as a
    // double click. Ctrl is held through the releases too.
    for (int click = 0; click < 2; ++click)
    {
        scene.window.Mouse({100, 60}, ctrl);
        scene.window.Mouse({100, 60}, juce::ModifierKeys::ctrlModifier);
    }
    // The content takes the view's own size, 200 by 150, and not the height of 600 the scene gave
    // it.
    EXPECT_EQ(scene.content->getBounds(), juce::Rectangle<int>(0, 0, 200, 150));
}

TEST(ZoomOnScreen, ChildHeldNearTheTopScrollsAfterTheDelay)
{
    ZoomScene scene;
    // Starts 100 px down, because at 0 there would be nothing left to scroll upwards.
    scene.zoomable->GetViewport().setViewPosition(0, 100);
    SignalSlotEntry slot;
    ASSERT_TRUE(scene.zoomable->GetSlot("ChildDraggedY", slot));
    const auto dragged = boost::any_cast<std::function<void(int)>>(slot.value);
    // A child's y of 5 lies close to the top edge. One call is enough: the scrolling then goes on
    // by timer while the child is held still.
    dragged(5);
    Pump(300ms);
    EXPECT_EQ(scene.zoomable->GetViewport().getViewPositionY(), 100) << "still waiting";
    ASSERT_TRUE(PumpUntil([&] { return scene.zoomable->GetViewport().getViewPositionY() < 100; }, 2s));
    // The first wait shows that scrolling began, this one that it carries on, to at least 30 px in
    // all.
    ASSERT_TRUE(PumpUntil([&] { return scene.zoomable->GetViewport().getViewPositionY() <= 70; }, 2s));
    dragged(50); // moving again stops it
    // Read without pumping in between, so no timer can move the view between the stop and this
    // reading.
    const int stopped = scene.zoomable->GetViewport().getViewPositionY();
    Pump(200ms);
    EXPECT_EQ(scene.zoomable->GetViewport().getViewPositionY(), stopped);
}

TEST(ZoomOnScreen, IsScrollingOneThenZero)
{
    // Declared before the scene and so destroyed after it: the lambda below holds a reference to
    // it for as long as the view can emit.
    std::vector<int> emitted;
    ZoomScene scene;
    scene.zoomable->isScrollingSignal.connect([&emitted](int value) { emitted.push_back(value); });
    scene.zoomable->GetViewport().setViewPosition(0, 40);
    // The 1 arrives within setViewPosition itself, before any message is pumped. The 0 needs the
    // message loop, once scrolling has been quiet for a while.
    EXPECT_EQ(emitted, std::vector<int>{1});
    EXPECT_TRUE(scene.zoomable->isScrolling);
    // Scrolling down gives a negative proportion.
    EXPECT_LT(scene.zoomable->scrollProportion.y, 0.0f);
    ASSERT_TRUE(PumpUntil([&emitted] { return emitted.size() == 2; }, 3s));
    EXPECT_EQ(emitted.back(), 0);
}

TEST(ZoomOnScreen, ContentAsWideAsTheViewHasNoHorizontalProportion)
{
    // The content is as wide as the view: there is no horizontal range to divide by.
    ZoomScene scene;
    // The precondition of the test: with any difference in width there would be a horizontal range
    // after all, and the check would prove nothing.
    ASSERT_EQ(scene.content->getWidth(), scene.zoomable->GetViewport().getWidth());
    scene.zoomable->GetViewport().setViewPosition(0, 40);
    // The exact comparison also catches a division of zero by zero, as NaN does not equal 0.
    EXPECT_EQ(scene.zoomable->scrollProportion.x, 0.0f);
    EXPECT_LT(scene.zoomable->scrollProportion.y, 0.0f);
}
