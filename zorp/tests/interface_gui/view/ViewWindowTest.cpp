// The main view in a real window: the base and a device interface built into it, a fader
// dragged by the pointer reaching the controller's routing, and the no-device message.
#include <gtest/gtest.h>

#include <cmath>

#include "FakeStrip.h"
#include "ViewFixture.h"
#include "core/widgets/sliders/ISlider.h"

namespace
{

using namespace ViewTest;
using Tarvel::Baltaro::MixerComponent;
using Tarvel::JuceTarvelLib::DeclarativeUI::SmartComponent;

// Pumps the JUCE message loop for 50 ms on the calling thread, so work posted to it, such as
// window events and asynchronous updates, is handled before a test goes on to check anything.
void ViewWindowSettle()
{
    juce::MessageManager::getInstance()->runDispatchLoopUntil(50);
}

// Each test starts with the base built and shown in a desktop window but no device interface; a
// test that needs one builds it from its own description. The real window matters because
// isShowing() is true only when every parent is visible and on a desktop.
class ViewWindow : public ViewFixture
{
protected:
    void SetUp() override
    {
        ViewFixture::SetUp();
        ASSERT_TRUE(BuildBase());
        // The width of 1000 is what puts the expected centre of the no-device label at x = 500.
        view->setBounds(50, 50, 1000, 640);
        view->addToDesktop(juce::ComponentPeer::windowIsTemporary);
        view->setVisible(true);
        ViewWindowSettle();
    }
    void TearDown() override
    {
        // The window goes first, while the view is still there, and the base fixture is torn down
        // after it.
        view->removeFromDesktop();
        ViewFixture::TearDown();
    }
    // Both points are relative to c. The closing arguments give a click count of 1 and mark the
    // mouse as moved since the press, so the event reads as part of a drag.
    juce::MouseEvent Event(juce::Component& c, juce::Point<float> position, juce::Point<float> down)
    {
        return juce::MouseEvent(juce::Desktop::getInstance().getMainMouseSource(), position, {}, 0.f, 0.f, 0.f, 0.f,
                                0.f, &c, &c, juce::Time::getCurrentTime(), down, juce::Time::getCurrentTime(), 1, true);
    }
};

TEST_F(ViewWindow, AFaderDragReachesTheDevice)
{
    USBParameter& level = AddParam({"Out 1 Level"});
    level.value.SetNumber(0.5f);
    ASSERT_TRUE(BuildDevice(R"(<softbar title="Out Fader" x="100" y="100" w="20" h="200" param="Out 1 Level"/>)"));
    ViewWindowSettle();
    SmartComponent* fader = view->GetDeviceBuilder()->FindComponent("Out Fader");
    ASSERT_NE(fader, nullptr);
    ASSERT_TRUE(fader->isShowing());

    // Drops whatever building the interface may have sent, so the checks below see the drag alone.
    controller->sent.clear();
    fader->mouseDown(Event(*fader, {10.f, 100.f}, {10.f, 100.f}));
    // y grows downwards, so going from 100 to 40 moves the pointer 60 pixels up the 200-pixel
    // fader and must raise the value above its initial 0.5.
    fader->mouseDrag(Event(*fader, {10.f, 40.f}, {10.f, 100.f}));
    fader->mouseUp(Event(*fader, {10.f, 40.f}, {10.f, 100.f}));
    ViewWindowSettle();
    ASSERT_FALSE(controller->sent.empty());
    EXPECT_EQ(controller->sent.back().id, level.id);
    EXPECT_GT(controller->sent.back().value, 0.5f);
    EXPECT_FLOAT_EQ(level.value.GetNumber(), controller->sent.back().value);
}

TEST_F(ViewWindow, NoDeviceMessageIsCentredWithItsWidth)
{
    const std::string sentence = "The Quillet have been initialized. Please unplug and plug the device manually "
                                 "to reboot it.";
    const std::string message = sentence + " " + sentence + " " + sentence;
    view->ShowNoDevice(true, message);
    ViewWindowSettle();
    SmartComponent* panel = view->GetNoDevicePanel();
    ASSERT_TRUE(panel->isShowing());
    SmartComponent* label = panel->GetChild("No Device Label", false);
    ASSERT_NE(label, nullptr);
    // Wider than the panel: still the text's width plus 20.
    const float width = label->GetTextDrawable().GetFont().getStringWidthFloat(message);
    EXPECT_GT(width, 1000.f);
    // The width is rounded up before the 20 is added: a text of 1203.4 pixels gives a label of
    // 1224.
    EXPECT_EQ(label->getWidth(), static_cast<int>(std::ceil(width)) + 20);
    EXPECT_EQ(label->getBounds().getCentre(), juce::Point<int>(500, 300));
    view->ShowNoDevice(false, "");
    EXPECT_FALSE(panel->isVisible());
}

TEST_F(ViewWindow, SelectionShortcutsReachTheShowingMixersOnly)
{
    ASSERT_TRUE(BuildDevice(R"(<mixer title="Main Mixer Channels" x="0" y="0" w="640" h="200"/>
        <mixer title="Cue Mixer Channels" x="0" y="200" w="640" h="200"/>)"));
    ViewWindowSettle();
    auto* main = dynamic_cast<MixerComponent*>(view->GetDeviceBuilder()->FindComponent("Main Mixer Channels"));
    auto* cue = dynamic_cast<MixerComponent*>(view->GetDeviceBuilder()->FindComponent("Cue Mixer Channels"));
    ASSERT_TRUE(main != nullptr && cue != nullptr);
    FakeStrip m1(*main, "m1", true), m2(*main, "m2", false), c1(*cue, "c1", true);
    cue->setVisible(false);
    ASSERT_TRUE(main->isShowing());

    EXPECT_TRUE(view->keyPressed(juce::KeyPress('A', juce::ModifierKeys::ctrlModifier, 0)));
    EXPECT_TRUE(m1.selected[0] && m2.selected[0] && m2.selected[1]);
    EXPECT_FALSE(c1.selected[0]) << "a hidden mixer is left alone";
    // Three entries from two strips: one for m1 and two for m2.
    EXPECT_EQ(main->GetSelection().size(), 3u);
    // Escape has to clear the selection even with Shift and Alt held.
    const juce::ModifierKeys anyModifiers(juce::ModifierKeys::shiftModifier | juce::ModifierKeys::altModifier);
    EXPECT_TRUE(view->keyPressed(juce::KeyPress(juce::KeyPress::escapeKey, anyModifiers, 0)));
    EXPECT_FALSE(m1.selected[0] || m2.selected[0] || m2.selected[1]);
    EXPECT_TRUE(main->GetSelection().empty());
    // The strips are locals and end with this body, before TearDown runs, so they leave their
    // mixers while still alive.
    main->RemoveStrip(&m1);
    main->RemoveStrip(&m2);
    cue->RemoveStrip(&c1);
}

} // namespace
