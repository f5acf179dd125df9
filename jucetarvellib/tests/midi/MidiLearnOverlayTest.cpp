// The learn overlay of a bound control, painted into an image: its colour follows the slot the
// parameter is bound to, and the outline goes under the fill.

#include <gtest/gtest.h>

#include <juce_gui_basics/juce_gui_basics.h>

#include "BindingTestSupport.h"
#include "core/binding/MidiAssignable.h"
#include "core/midi/BasicMidiAssignmentManager.h"

namespace
{

using namespace BindingTest;

// Binds one component to parameter 12 through a real assignment manager and a fake registry, then
// checks the overlay by reading pixels. A test sets the slots on the manager first and then calls
// Bind(), which connects view, manager and component and switches the overlay on. Paint() then
// does what a widget does: it lets the overlay prepare the graphics context and fills only if told
// to. The centre pixel shows the fill, and one near the left edge shows the outline.
constexpr int32_t kParam = 12;

class MidiLearnOverlay : public ::testing::Test
{
protected:
    MidiLearnOverlay()
    {
        registry.At(kParam).acceptsMidi = true;
        // The same 40 by 20 size as the image in Paint(), so the component's bounds and the filled
        // area agree.
        component.setBounds(0, 0, 40, 20);
        // The component needs a parent because JUCE treats a child of a disabled component as
        // disabled, which one of the tests relies on.
        parent.addAndMakeVisible(component);
    }

    MidiAssignable& Bind()
    {
        MidiAssignable::Init(view, &manager, &component);
        MidiAssignable& assignable = view.GetMidiAssignable(kParam);
        // Flag 1 switches the overlay on. With it cleared, Paint() reports no fill and the control
        // doesn't capture learning.
        assignable.SetDisplayFlag(1, true);
        return assignable;
    }

    // Paints as the widgets do: the overlay after the widget, filling its bounds.
    juce::Image Paint(const MidiAssignable& assignable, bool& filled)
    {
        // The last argument clears the image to transparent, so alpha 0 at a pixel later means
        // that nothing was painted there.
        juce::Image image(juce::Image::ARGB, 40, 20, true);
        juce::Graphics g(image);
        // The fill that follows sets no colour itself: it uses the one this call leaves in the
        // graphics context.
        filled = assignable.PaintMidiLearnOverlay(g);
        if (filled)
            g.fillRect(image.getBounds());
        return image;
    }

    // Declaration order matters: the generator takes the registry, and the view takes the
    // generator and the component, so those must be constructed first. Destruction runs in
    // reverse, taking the view down before them.
    BasicMidiAssignmentManager manager;
    FakeRegistry registry;
    FakeGenerator generator{registry};
    SmartComponent parent{"Panel"};
    SmartComponent component{"Knob"};
    RecordingView view{&generator, {kParam}, &component};
};

TEST_F(MidiLearnOverlay, BoundControlIsRedAndUnboundBlueVioletAtAlpha128)
{
    struct Case
    {
        const char* name;
        bool bound;
        juce::uint32 argb;
    };
    // The top byte 0x80 is the alpha of 128 that the pixel check expects.
    for (const Case& c : {Case{"bound", true, 0x80FF0000u}, Case{"unbound", false, 0x808A2BE2u}})
    {
        SCOPED_TRACE(c.name);
        // The second pass starts with the slot 7/1 left by the first, and controller -1 removes
        // it.
        manager.SetMIDICCAssigned(kParam, c.bound ? 7 : -1, 1, false);
        MidiAssignable& assignable = Bind();
        EXPECT_EQ(assignable.GetMidiLearnOverlayColour().getARGB(), c.argb);
        bool filled = false;
        const juce::Image image = Paint(assignable, filled);
        ASSERT_TRUE(filled);
        const juce::Colour pixel = image.getPixelAt(20, 10);
        EXPECT_EQ(pixel.getAlpha(), 128);
        // JUCE keeps ARGB pixels premultiplied, so at half alpha a channel loses precision: 138 is
        // stored as about 69 and reads back as 137 or 138. Hence the tolerance of 2.
        EXPECT_NEAR(pixel.getRed(), juce::Colour(c.argb).getRed(), 2);
        EXPECT_NEAR(pixel.getGreen(), juce::Colour(c.argb).getGreen(), 2);
        EXPECT_NEAR(pixel.getBlue(), juce::Colour(c.argb).getBlue(), 2);
        EXPECT_TRUE(assignable.IsLearnCapturing());
    }
}

TEST_F(MidiLearnOverlay, TheExclusiveSlotIsTheBoundSlot)
{
    manager.SetMIDICCAssigned(kParam, 5, 0, false);
    manager.SetMIDICCNonExclusive(true, 5, 0, false);
    // The parameter now holds two slots: 5/0, made non-exclusive, and 7/1. The overlay must report
    // the second.
    manager.SetMIDICCAssigned(kParam, 7, 1, false);
    const MidiAssignable& assignable = Bind();
    EXPECT_EQ(assignable.GetBoundCC(), 7);
    EXPECT_EQ(assignable.GetBoundChannel(), 1);
}

TEST_F(MidiLearnOverlay, DisabledControlOrParentShowsNothing)
{
    manager.SetMIDICCAssigned(kParam, 7, 1, false);
    MidiAssignable& assignable = Bind();
    // The first pass disables the control itself, the second only its parent while the control's
    // own flag stays on.
    for (juce::Component* disabled :
         {static_cast<juce::Component*>(&component), static_cast<juce::Component*>(&parent)})
    {
        disabled->setEnabled(false);
        // Starts as true, so the false expected below can come only from the overlay's answer.
        bool filled = true;
        const juce::Image image = Paint(assignable, filled);
        EXPECT_FALSE(filled);
        EXPECT_EQ(image.getPixelAt(20, 10).getAlpha(), 0);
        EXPECT_EQ(assignable.GetMidiLearnOverlayColour().getAlpha(), 0);
        // Restored so that each pass, and the display flag check after the loop, tests a single
        // cause.
        disabled->setEnabled(true);
    }
    assignable.SetDisplayFlag(1, false);
    bool filled = true;
    Paint(assignable, filled);
    EXPECT_FALSE(filled);
    EXPECT_FALSE(assignable.IsLearnCapturing());
}

TEST_F(MidiLearnOverlay, OutlineIsDrawnBeforeTheFill)
{
    manager.SetMIDICCAssigned(kParam, 7, 1, false);
    MidiAssignable& assignable = Bind();
    assignable.SetLearning(true);
    bool filled = false;
    const juce::Image image = Paint(assignable, filled);
    ASSERT_TRUE(filled);
    // On the outline: black under half-transparent red, so opaque and dark red.
    const juce::Colour edge = image.getPixelAt(1, 10);
    EXPECT_EQ(edge.getAlpha(), 255);
    // Red at alpha 128 over opaque black gives about 128. Had the outline been drawn after the
    // fill, red would be 0 here.
    EXPECT_NEAR(edge.getRed(), 128, 4);
    EXPECT_EQ(edge.getGreen(), 0);
    // Inside: the fill alone.
    EXPECT_EQ(image.getPixelAt(20, 10).getAlpha(), 128);
}

} // namespace
