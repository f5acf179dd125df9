// Buttons in a real window (Xvfb), driven through the window's pointer events: a click on a
// parameter-bound button, a click judged where it is released, and a mouse-group button
// hovered through its child.
#include "ButtonTestSupport.h"

#include <chrono>
#include <memory>
#include <vector>

#include "core/widgets/buttons/ButtonControlled.h"
#include "core/widgets/buttons/composed/Buttons.h"
#include "JuceSizeHints.h"
#include "MessagePump.h"
#include "PeerWindow.h"

using namespace ButtonTest;
using namespace std::chrono_literals;

namespace
{

bool PumpUntil(const std::function<bool()>& condition, std::chrono::milliseconds limit = 10s)
{
    return TestSupport::PumpMessagesUntil(condition, limit);
}

void Settle()
{
    TestSupport::SettlePosted();
}

struct Window : TestSupport::PeerWindow
{
    Window()
        : PeerWindow(200, 100)
    {
    }
};

// A parameter-bound button on the window at (20, 20, 80, 40), hovered at over: the first moves
// may come before the window is on the screen. Fails the test when it never is.
std::unique_ptr<ButtonControlled> HoveredButton(Window& window, Element& e, juce::Point<float> over)
{
    auto button = ButtonControlled::Create(*e, "bc", e.context, nullptr);
    button->setBounds(20, 20, 80, 40);
    button->SetBackgroundColour(juce::Colours::grey);
    window.component.addAndMakeVisible(*button);
    button->UpdateAfterChildrenLoading();
    Settle();
    const bool hovered = PumpUntil([&] {
        window.Send(over);
        return button->IsHovered();
    });
    EXPECT_TRUE(hovered) << "the button is not hovered";
    return hovered ? std::move(button) : nullptr;
}

} // namespace

TEST(ButtonOnScreen, MouseGroupKeepsTheHoverOverItsChildren)
{
    Window window;
    Element e(R"(<ibutton type="mousegroup"/>)");
    auto button = CreateButton(*e, "group", nullptr, e.context);
    button->setBounds(20, 20, 100, 60);
    window.component.addAndMakeVisible(*button);
    button->ReadExtraAttributes(*e, nullptr, e.context);
    juce::Component child;
    child.setBounds(10, 10, 30, 30);
    button->addAndMakeVisible(child);
    Settle();

    ASSERT_TRUE(PumpUntil([&] {
        window.Send({25.0f, 25.0f});
        return button->IsHovered();
    }));
    window.Send({40.0f, 40.0f}); // onto the child
    EXPECT_TRUE(button->IsHovered());
    EXPECT_EQ(&button->GetCurrentDrawable(), &button->GetHoverDrawable());
    window.Send({190.0f, 95.0f}); // off the button
    EXPECT_TRUE(PumpUntil([&] { return !button->IsHovered(); }));
    button->removeChildComponent(&child);
}

TEST(ButtonOnScreen, PointerClickTogglesAndWritesOnce)
{
    Window window;
    FakeRegistry registry;
    FakeGenerator generator(registry);
    Element e(R"(<buttoncontrolled param="3"/>)", &generator);
    const auto button = HoveredButton(window, e, {50.0f, 40.0f});
    ASSERT_NE(button, nullptr);
    window.Send({50.0f, 40.0f}, juce::ModifierKeys(juce::ModifierKeys::leftButtonModifier));
    window.Send({50.0f, 40.0f});
    EXPECT_TRUE(button->GetToggleState());
    EXPECT_EQ(registry.At(3).value, 1.0f);
    EXPECT_EQ(registry.writes, 1);
}

// A button with a hover look let go over itself shows its new state hovered and writes it with no
// round trip to the X server on the way from the release: it takes the pointer to be over it.
TEST(ButtonOnScreen, ALetGoOverTheButtonWritesWithoutAskingTheServerWhereThePointerIs)
{
    Window window;
    FakeRegistry registry;
    FakeGenerator generator(registry);
    Element e(R"(<buttoncontrolled param="3" text-color="#808080" text-color-active="#E0C000")"
              R"( text-color-hover="#FFFFFF" text-color-hover-active="#FFE060"/>)",
              &generator);
    const juce::Point<float> over{50.0f, 40.0f};
    const auto button = HoveredButton(window, e, over);
    ASSERT_NE(button, nullptr);
    window.Send(over, juce::ModifierKeys(juce::ModifierKeys::leftButtonModifier));

    // The release as the window hands it on, the pointer where it is.
    unsigned long atWrite = 0;
    registry.onWrite = [&] { atWrite = Tarvel::JuceTarvelLib::NextRequestSerial(); };
    juce::ModifierKeys::currentModifiers = {};
    const unsigned long released = Tarvel::JuceTarvelLib::NextRequestSerial();
    window.component.getPeer()->handleMouseEvent(
        juce::MouseInputSource::InputSourceType::mouse, over, {}, juce::MouseInputSource::defaultPressure,
        juce::MouseInputSource::defaultOrientation, juce::Time::currentTimeMillis());
    ASSERT_EQ(registry.writes, 1);
    EXPECT_EQ(atWrite, released) << "asked of the X server before the write";
    EXPECT_TRUE(button->GetToggleState());
    EXPECT_EQ(&button->GetCurrentDrawable(), &button->GetHoverDrawable()) << "shown hovered";
    registry.onWrite = nullptr;
}

// A click counts where the button was let go, whatever the pointer does before the window
// handles the release (a busy message thread) and wherever the release is said to be (under a
// window manager JUCE may learn of it only from the pointer's next move): let go over the
// button, it clicks, even with the pointer gone on and the release reported there; dragged off
// and let go beside it, it does not; dragged off and back, it does.
TEST(ButtonOnScreen, AClickCountsWhereTheButtonIsLetGo)
{
    struct Case
    {
        const char* name;
        std::vector<juce::Point<float>> held; // where the pointer goes with the button held
        bool clicks;
    };
    const juce::Point<float> over{50.0f, 40.0f};
    const juce::Point<float> beside{170.0f, 80.0f};
    for (const Case& c : {Case{"tapped", {}, true}, Case{"dragged off", {beside}, false},
                          Case{"dragged off and back", {beside, over}, true}})
    {
        SCOPED_TRACE(c.name);
        Window window;
        FakeRegistry registry;
        FakeGenerator generator(registry);
        Element e(R"(<buttoncontrolled param="3"/>)", &generator);
        const auto button = HoveredButton(window, e, over);
        ASSERT_NE(button, nullptr);
        const juce::ModifierKeys held(juce::ModifierKeys::leftButtonModifier);
        window.Send(over, held);
        for (const juce::Point<float> at : c.held)
            window.Send(at, held);

        // The pointer has moved on (without the button) before the release is handled, and the
        // release comes at that place.
        juce::Desktop::setMousePosition(window.component.localPointToGlobal(beside).roundToInt());
        juce::ModifierKeys::currentModifiers = {};
        window.component.getPeer()->handleMouseEvent(
            juce::MouseInputSource::InputSourceType::mouse, beside, {}, juce::MouseInputSource::defaultPressure,
            juce::MouseInputSource::defaultOrientation, juce::Time::currentTimeMillis());
        EXPECT_EQ(button->GetToggleState(), c.clicks);
        EXPECT_EQ(registry.writes, c.clicks ? 1 : 0);
        Settle();
    }
}
