// The editable button's delete button in a real window (Xvfb): it shows only while the pointer
// is over the button, and stays while the pointer is over the delete button itself.
#include "ButtonTestSupport.h"

#include <chrono>

#include "MessagePump.h"
#include "core/widgets/buttons/EditableButton.h"

using namespace ButtonTest;
using namespace std::chrono_literals;

namespace
{

void SettleMessages()
{
    auto done = std::make_shared<bool>(false);
    juce::MessageManager::callAsync([done] { *done = true; });
    ASSERT_TRUE(TestSupport::PumpMessagesUntil([done] { return *done; }, 10s));
}

// Moves the X pointer to each event's place (JUCE asks the real pointer what is under it), then
// sends the move through the window's peer.
struct PointerWindow
{
    PointerWindow()
    {
        component.setBounds(0, 0, 300, 100);
        component.addToDesktop(juce::ComponentPeer::windowIsTemporary);
        component.setVisible(true);
    }
    ~PointerWindow()
    {
        component.removeAllChildren();
        component.removeFromDesktop();
    }
    void Move(juce::Point<float> position)
    {
        juce::ComponentPeer* peer = component.getPeer();
        ASSERT_NE(peer, nullptr);
        juce::Desktop::setMousePosition(component.localPointToGlobal(position).roundToInt());
        peer->handleMouseEvent(juce::MouseInputSource::InputSourceType::mouse, position, {},
                               juce::MouseInputSource::defaultPressure, juce::MouseInputSource::defaultOrientation,
                               juce::Time::currentTimeMillis());
        SettleMessages();
    }
    juce::Component component{"window"};
};

TEST(EditableButtonOnScreen, DeleteButtonShowsOnlyWhileThePointerIsOver)
{
    PointerWindow window;
    EditableButton button("filter", false);
    button.setBounds(20, 20, 200, 30);
    button.SetBackgroundColour(juce::Colours::darkgrey);
    window.component.addAndMakeVisible(button);
    button.UpdateAfterChildrenLoading();
    button.SetDeleteButtonOnlyOnHover(true);
    button.CreateDeleteButton(EditableButton::kSmallDeleteGlyph);
    Button* remove = button.GetDeleteButton();
    ASSERT_NE(remove, nullptr);
    // The pointer may still be where an earlier test left it.
    ASSERT_TRUE(TestSupport::PumpMessagesUntil(
        [&] {
            window.Move({280.0f, 90.0f});
            return !remove->isVisible();
        },
        10s));

    // The first moves may come before the window is on the screen.
    ASSERT_TRUE(TestSupport::PumpMessagesUntil(
        [&] {
            window.Move({60.0f, 35.0f});
            return remove->isVisible();
        },
        10s));
    const juce::Point<float> onDelete = remove->getBounds().getCentre().toFloat() + juce::Point<float>(20.0f, 20.0f);
    window.Move(onDelete);
    EXPECT_TRUE(TestSupport::PumpMessagesUntil([&] { return remove->isVisible(); }, 1s)) << "over the delete button";
    window.Move({280.0f, 90.0f});
    EXPECT_TRUE(TestSupport::PumpMessagesUntil([&] { return !remove->isVisible(); }, 10s)) << "off the button";
}

} // namespace
