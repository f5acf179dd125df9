// Plain knobs in a real window under Xvfb, driven by the X server's pointer: the pointer put
// back on the cap after an unbounded drag, and the typed-entry editor of the text style.
#include <gtest/gtest.h>

#include <chrono>

#include "KnobTestSupport.h"
#include "MessagePump.h"
#include "XServerPointer.h"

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
        ASSERT_TRUE(pointer.IsOpen()) << "needs an X server (xvfb-run)";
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
    // Moves the real pointer to a point of the component and waits until JUCE sees it there.
    void MoveTo(juce::Component& c, juce::Point<int> local)
    {
        const juce::Point<int> screen = c.localPointToGlobal(local);
        pointer.Move(screen);
        ASSERT_TRUE(PumpUntil([&] { return juce::Desktop::getMousePosition() == screen; }));
    }

    TestSupport::XServerPointer pointer;
    juce::Component window{"window"};
};

TEST_F(KnobOnScreen, UnboundedDragPutsThePointerBackOnTheCap)
{
    // A 40 x 200 fader with a 20 x 10 cap: the cap is 20 px high and travels 180 px.
    auto fader = Place(R"(<fader param="1" style="kVerticalFader" image="cap.png"/>)", {50, 40, 40, 200});
    Set(1, 0.5f);
    MoveTo(*fader, {20, 100});
    pointer.Press(true);
    ASSERT_TRUE(PumpUntil([&] { return registry.gestures.size() == 1; }));
    for (int step = 1; step <= 6; ++step)
    {
        pointer.Move(fader->localPointToGlobal(juce::Point<int>(20, 100 - 10 * step)));
        const float before = Value();
        PumpUntil([&] { return Value() != before; });
    }
    pointer.Press(false);
    ASSERT_TRUE(PumpUntil([&] { return registry.gestures.size() == 2; }));
    const float v = Value();
    EXPECT_GT(v, 0.6f);
    const juce::Point<int> cap(20, static_cast<int>((1.0f - v) * 180.0f) + 10);
    EXPECT_TRUE(PumpUntil([&] { return juce::Desktop::getMousePosition() == fader->localPointToGlobal(cap); }))
        << "pointer at " << juce::Desktop::getMousePosition().toString() << ", cap centre at "
        << fader->localPointToGlobal(cap).toString();
}

TEST_F(KnobOnScreen, TypedEntryOpensCommitsAndCloses)
{
    auto text = Place(R"(<knob param="1" style="kDraggableText" type-value="1"/>)", {20, 20, 100, 24});
    juce::TextEditor& editor = *text->GetTextEditor();
    const auto doubleClick = [&] {
        MoveTo(*text, {50, 12});
        for (int i = 0; i < 2; ++i)
        {
            pointer.Press(true);
            pointer.Press(false);
        }
        return PumpUntil([&] { return editor.isVisible(); });
    };
    ASSERT_TRUE(doubleClick());
    EXPECT_TRUE(text->isCurrentlyModal(false));
    editor.setText("42", false);
    editor.keyPressed(juce::KeyPress(juce::KeyPress::returnKey)); // the editor reports it asynchronously
    EXPECT_TRUE(PumpUntil([&] { return !editor.isVisible() && !text->isCurrentlyModal(false); }));
    EXPECT_NEAR(Value(), 0.42f, 1e-5);

    ASSERT_TRUE(doubleClick());
    editor.setText("7", false);
    MoveTo(window, {250, 250}); // elsewhere in the window
    pointer.Press(true);
    pointer.Press(false);
    EXPECT_TRUE(PumpUntil([&] { return !editor.isVisible() && !text->isCurrentlyModal(false); }));
    EXPECT_NEAR(Value(), 0.42f, 1e-5);
}

} // namespace
