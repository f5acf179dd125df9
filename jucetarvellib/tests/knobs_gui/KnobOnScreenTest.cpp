// Plain knobs in a real window under Xvfb: the real pointer put back on the cap after an
// unbounded drag, and the typed-entry editor of the text style.
#include <gtest/gtest.h>

#include <chrono>

#include "KnobTestSupport.h"
#include "MessagePump.h"

namespace
{
using namespace KnobTest;
using namespace std::chrono_literals;
using Tarvel::JuceTarvelLib::Slider;

bool PumpUntil(const std::function<bool()>& condition)
{
    return TestSupport::PumpMessagesUntil(condition, 10s);
}

class KnobOnScreen : public KnobFixture
{
protected:
    void SetUp() override
    {
        KnobFixture::SetUp();
        window.setBounds(100, 100, 300, 300);
        window.addToDesktop(juce::ComponentPeer::windowIsTemporary);
        window.setVisible(true);
        window.toFront(true);
        ASSERT_TRUE(PumpUntil([&] { return window.isShowing() && window.getPeer() != nullptr; }));
    }
    void TearDown() override
    {
        window.removeAllChildren();
        window.removeFromDesktop();
        KnobFixture::TearDown();
    }
    std::unique_ptr<Slider> Place(const std::string& element, juce::Rectangle<int> bounds)
    {
        auto slider = Make(element, bounds.getWidth(), bounds.getHeight());
        slider->setTopLeftPosition(bounds.getPosition());
        window.addAndMakeVisible(*slider);
        return slider;
    }
    // One pointer event through the window's peer, as the X server's would arrive, with the
    // real pointer moved there first (JUCE asks it what lies under the pointer).
    void Send(juce::Component& c, juce::Point<int> local, juce::ModifierKeys mods = {})
    {
        juce::ComponentPeer* peer = window.getPeer();
        ASSERT_NE(peer, nullptr);
        const juce::Point<int> inWindow = window.getLocalPoint(&c, local);
        juce::Desktop::setMousePosition(window.localPointToGlobal(inWindow));
        peer->handleMouseEvent(juce::MouseInputSource::InputSourceType::mouse, inWindow.toFloat(), mods,
                               juce::MouseInputSource::defaultPressure, juce::MouseInputSource::defaultOrientation,
                               juce::Time::currentTimeMillis());
    }
    void Click(juce::Component& c, juce::Point<int> local)
    {
        Send(c, local, juce::ModifierKeys::leftButtonModifier);
        Send(c, local);
    }

    juce::Component window{"window"};
};

TEST_F(KnobOnScreen, UnboundedDragPutsThePointerBackOnTheCap)
{
    // A 40 x 200 fader with a 20 x 10 cap: the cap is 20 px high and travels 180 px.
    auto fader = Place(R"(<fader param="1" style="kVerticalFader" image="cap.png"/>)", {50, 40, 40, 200});
    Set(1, 0.5f);
    const juce::ModifierKeys left(juce::ModifierKeys::leftButtonModifier);
    Send(*fader, {20, 100});
    Send(*fader, {20, 100}, left);
    for (int step = 1; step <= 6; ++step)
        Send(*fader, {20, 100 - 10 * step}, left);
    Send(*fader, {20, 40});
    ASSERT_EQ(registry.gestures.size(), 2u);
    const float v = Value();
    EXPECT_NEAR(v, 0.74f, 1e-4); // 60 px at 250 px for the range
    const juce::Point<int> cap =
        fader->localPointToGlobal(juce::Point<int>(20, static_cast<int>((1.0f - v) * 180.0f) + 10));
    EXPECT_TRUE(PumpUntil([&] { return juce::Desktop::getMousePosition() == cap; }))
        << "pointer at " << juce::Desktop::getMousePosition().toString() << ", cap centre at " << cap.toString();
}

TEST_F(KnobOnScreen, TypedEntryOpensCommitsAndCloses)
{
    auto text = Place(R"(<knob param="1" style="kDraggableText" type-value="1"/>)", {20, 20, 100, 24});
    juce::TextEditor& editor = *text->GetTextEditor();
    Send(*text, {50, 12});
    Click(*text, {50, 12});
    Click(*text, {50, 12});
    ASSERT_TRUE(PumpUntil([&] { return editor.isVisible(); }));
    EXPECT_TRUE(text->isCurrentlyModal(false));
    editor.setText("42", false);
    editor.keyPressed(juce::KeyPress(juce::KeyPress::returnKey)); // the editor reports it asynchronously
    EXPECT_TRUE(PumpUntil([&] { return !editor.isVisible() && !text->isCurrentlyModal(false); }));
    EXPECT_NEAR(Value(), 0.42f, 1e-5);

    Click(*text, {50, 12});
    Click(*text, {50, 12});
    ASSERT_TRUE(PumpUntil([&] { return editor.isVisible(); }));
    editor.setText("7", false);
    Click(window, {250, 250}); // elsewhere in the window
    EXPECT_TRUE(PumpUntil([&] { return !editor.isVisible() && !text->isCurrentlyModal(false); }));
    EXPECT_NEAR(Value(), 0.42f, 1e-5);
}

} // namespace
