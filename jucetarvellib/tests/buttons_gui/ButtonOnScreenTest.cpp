// Buttons in a real window (Xvfb), driven through the window's pointer events: a click on a
// parameter-bound button, and a mouse-group button hovered through its child.
#include "ButtonTestSupport.h"

#include <chrono>

#include "core/widgets/buttons/ButtonControlled.h"
#include "core/widgets/buttons/composed/Buttons.h"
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
    auto button = ButtonControlled::Create(*e, "bc", e.context, nullptr);
    button->setBounds(20, 20, 80, 40);
    button->SetBackgroundColour(juce::Colours::grey);
    window.component.addAndMakeVisible(*button);
    button->UpdateAfterChildrenLoading();
    Settle();

    // The first moves may come before the window is on the screen.
    ASSERT_TRUE(PumpUntil([&] {
        window.Send({50.0f, 40.0f});
        return button->IsHovered();
    }));
    window.Send({50.0f, 40.0f}, juce::ModifierKeys(juce::ModifierKeys::leftButtonModifier));
    window.Send({50.0f, 40.0f});
    EXPECT_TRUE(button->GetToggleState());
    EXPECT_EQ(registry.At(3).value, 1.0f);
    EXPECT_EQ(registry.writes, 1);
}
