// Sliders on a real window: the pointer placed on release ("value": the click within 3
// pixels, else the thumb) and numbers typed into a focused text slider.
#include <gtest/gtest.h>

#include <memory>

#include "FakeParameters.h"
#include "SliderTestSupport.h"
#include "core/binding/MidiAssignable.h"
#include "core/widgets/sliders/composed/SliderComposer.h"
#include "core/widgets/sliders/views/SoftBar.h"
#include "core/widgets/sliders/views/TextSlider.h"

namespace
{
using namespace SliderTest;

void Settle()
{
    juce::MessageManager::getInstance()->runDispatchLoopUntil(50);
}

class SliderWindow : public ::testing::Test
{
protected:
    void SetUp() override
    {
        window.setBounds(100, 100, 200, 200);
        window.addToDesktop(juce::ComponentPeer::windowIsTemporary);
        window.setVisible(true);
        Settle();
    }
    void TearDown() override
    {
        window.removeAllChildren();
        window.removeFromDesktop();
    }
    juce::MouseEvent Event(juce::Component& c, juce::Point<float> position, juce::Point<float> down)
    {
        return juce::MouseEvent(juce::Desktop::getInstance().getMainMouseSource(), position, {}, 0.f, 0.f, 0.f, 0.f,
                                0.f, &c, &c, juce::Time::getCurrentTime(), down, juce::Time::getCurrentTime(), 1, true);
    }

    juce::Component window;
    FakeRegistry registry;
    FakeGenerator generator{registry};
};

TEST_F(SliderWindow, ReleasePlacesThePointerByDistanceFromThePress)
{
    ISliderAttribute a;
    a.mDragReleasePos = DragReleasePos::Value;
    registry.At(1).value = 0.5f;
    SliderComposer<SoftBar, NoFeature, WithNoFeature> bar("bar", a, &generator, {1});
    bar.setBounds(50, 20, 20, 150);
    window.addAndMakeVisible(bar);
    MidiAssignable::Init(bar, nullptr, &bar);
    bar.UpdateAfterChildrenLoading();
    Settle();

    struct Case
    {
        float releaseY;
        juce::Point<int> expected; // relative to the slider
    };
    // Pressed at (10, 100); the thumb of size 8 at 0.5 is centred on (10, 75).
    for (const Case& c : {Case{97.f, {10, 100}}, Case{96.f, {10, 75}}})
    {
        registry.At(1).value = 0.5f;
        bar.mLastShownValue = -1.f;
        bar.mouseDown(Event(bar, {10.f, 100.f}, {10.f, 100.f}));
        bar.mouseDrag(Event(bar, {10.f, c.releaseY}, {10.f, 100.f}));
        registry.At(1).value = 0.5f; // the thumb sits at 0.5 whatever the drag wrote
        bar.mouseUp(Event(bar, {10.f, c.releaseY}, {10.f, 100.f}));
        Settle();
        const juce::Point<int> pointer = juce::Desktop::getMousePosition();
        EXPECT_EQ(pointer, bar.localPointToGlobal(c.expected)) << "released at " << c.releaseY;
    }
    window.removeChildComponent(&bar);
}

TEST_F(SliderWindow, TypingIntoAFocusedTextSlider)
{
    struct Case
    {
        std::vector<std::string> names;
        float expected;
    };
    for (const Case& c :
         {Case{{"1", "2", "4", "8"}, 2.f / 3.f}, Case{{"8", "4", "2", "1"}, 2.f / 3.f}, Case{{"1", "3", "2"}, 0.5f}})
    {
        registry.At(1).items = c.names;
        registry.At(1).value = 0.f;
        SliderComposer<TextSlider, NoFeature, WithNoFeature> text("txt", ISliderAttribute{}, &generator, {1});
        text.setBounds(10, 10, 100, 20);
        window.addAndMakeVisible(text);
        MidiAssignable::Init(text, nullptr, &text);
        text.UpdateAfterChildrenLoading();
        window.toFront(true);
        text.grabKeyboardFocus();
        Settle();
        ASSERT_TRUE(text.hasKeyboardFocus(false));
        text.keyPressed(juce::KeyPress('3', {}, '3'));
        Settle();
        EXPECT_TRUE(text.IsEditing());
        text.GetEditor().keyPressed(juce::KeyPress(juce::KeyPress::returnKey));
        Settle();
        EXPECT_FLOAT_EQ(registry.At(1).value, c.expected) << c.names.front();
        EXPECT_FALSE(text.IsEditing());
        window.removeChildComponent(&text);
    }
}

} // namespace
