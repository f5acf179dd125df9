// A modulation drag in a real window (Xvfb): the X server's pointer drags a source button onto
// a slider; while it hovers, the source editor opens beside the slider with one knob in the
// source's colour and the slider draws the tentative amount's span; the drop keeps the amount.
#include <gtest/gtest.h>

#include <chrono>

#include "ModulationTestSupport.h"
#include "MessagePump.h"
#include "XServerPointer.h"
#include "rest/widgets/modulation/DraggableModulationContainer.h"
#include "rest/widgets/modulation/ModulationDragDest.h"
#include "rest/widgets/modulation/ModulationDragSource.h"
#include "rest/widgets/modulation/ModulationSlots.h"
#include "core/widgets/sliders/views/SoftKnob.h"

namespace
{
using namespace ModulationTest;
using namespace std::chrono_literals;

// Runs one modulation drag from end to end against live windows, so its results depend on real
// pointer events and painted pixels. SetUp builds a container with a source, a destination slider
// and a hidden editor, links them by name and puts them on the desktop. The test then moves the X
// pointer in small steps and pumps messages between them, checking the registry for values and the
// screen for colours. TearDown has to take the window off the desktop before the fixture goes. The
// two colours are plain RGB and match src-colors and mod-color in the descriptions.
constexpr uint32_t kSourceColour = 0xFF3030;
constexpr uint32_t kSpanColour = 0x00FFFF;

class ModulationOnScreen : public ::testing::Test
{
protected:
    void SetUp() override
    {
        // A fatal failure here makes gtest skip the test body but still run TearDown, so TearDown
        // has to cope with a container that was never created.
        ASSERT_TRUE(pointer.IsOpen()) << "no X server (run under xvfb-run)";
        // Parameter 30 is the slider's mod-amount; the 0.625 expected later is a change from this
        // 0.5.
        for (int32_t id : {10, 30})
            registry.At(id).value = 0.5f;
        for (int32_t id : {20, 40})
            registry.At(id).items = {"none", "s0", "s1"};
        registry.At(1).value = 0.2f;
        xml.context.parameterControllerGenerator = &generator;
        container = std::make_unique<DraggableModulationContainer>("C");
        container->setBounds(0, 0, 600, 400);

        XmlFixture sourceXml(R"(<modulation_drag_source source-index="0"/>)");
        source = ModulationDragSource::Create(*sourceXml.node, "Src", xml.context).release();
        source->SetBackgroundColour(juce::Colour(0xFF000000u | kSourceColour));
        AddComponent(*container, source, {20, 20, 60, 30});

        XmlFixture destXml(R"(<modulation_drag_dest dest-index="1" source-editor-name="E"/>)");
        dest = ModulationDragDestComponent::Create(*destXml.node, "Dest", xml.context).release();
        AddComponent(*container, dest, {200, 250, 200, 40});
        AddSlider(*dest, R"(<softbar param="1" type="modulation" horizontal="true" mod-assign-always-on="true"
            mod-color="#00FFFF"><multiple_params param="30" title="mod-amount"/></softbar>)",
                  "Dest Slider", generator, {0, 0, 200, 40});

        editor = new SourceEditorWithSlots(xml.context, "E", *xml.node, {10, 20, 30, 40});
        // addChildComponent leaves the editor invisible, so when it shows later, the drag has
        // opened it.
        container->addChildComponent(editor);
        container->AddSmartChild(editor);
        SmartComponent* background = AddComponent(*editor, new SmartComponent("E Background"), {0, 0, 10, 10});
        knob = AddSlider<SoftKnob>(*background, R"(<softknob param="999"/>)", "E Amount 1", generator);
        editor->UpdateAfterChildrenLoading();
        // The destination was created before the editor existed and knows it only as "E". The
        // editor must be in the component map under that name before InitSourceEditorRef looks for
        // it.
        xml.context.components["E"] = editor;
        container->UpdateAfterChildrenLoading();
        dest->InitSourceEditorRef();

        window.setBounds(100, 100, 600, 400);
        window.setOpaque(true);
        window.addAndMakeVisible(*container);
        window.addToDesktop(juce::ComponentPeer::windowIsTemporary);
        window.setVisible(true);
        ASSERT_TRUE(TestSupport::PumpMessagesUntil([this] { return container->isShowing(); }, 10s));
    }
    void TearDown() override
    {
        // The drag image fades out on the desktop; it must be gone before the display is.
        TestSupport::PumpMessagesUntil([] { return !juce::Desktop::getInstance().getAnimator().isAnimating(); }, 10s);
        // Detaches the container without deleting it; the fixture's unique_ptr owns it and frees
        // it two lines below.
        window.removeAllChildren();
        window.removeFromDesktop();
        container.reset();
    }
    juce::Point<int> Screen(juce::Component& c, juce::Point<int> local) const { return c.localPointToGlobal(local); }
    // Whether some pixel of the area (in c) shows the colour.
    bool Shows(juce::Component& c, juce::Rectangle<int> area, uint32_t colour) const
    {
        // Samples every second pixel in both directions to limit the screen reads, so a line one
        // pixel wide at an odd offset can be missed. The last argument of Near is the colour
        // tolerance.
        for (int y = area.getY(); y < area.getBottom(); y += 2)
            for (int x = area.getX(); x < area.getRight(); x += 2)
                if (TestSupport::XServerPointer::Near(pointer.PixelAt(Screen(c, {x, y})), colour, 40))
                    return true;
        return false;
    }

    // The window is declared opaque, so its paint has to cover its whole area; black also differs
    // from both probed colours.
    struct Black : juce::Component
    {
        void paint(juce::Graphics& g) override { g.fillAll(juce::Colours::black); }
    } window;
    FakeRegistry registry;
    // Holds a reference to the registry, so it must be declared after it.
    FakeGenerator generator{registry};
    XmlFixture xml{R"(<e nb-src="2" nb-dest="2" src-limit="1" src-colors="#FF3030,#30FF30"/>)"};
    std::unique_ptr<DraggableModulationContainer> container;
    ModulationDragSource* source = nullptr;
    ModulationDragDestComponent* dest = nullptr;
    SourceEditorWithSlots* editor = nullptr;
    SoftKnob* knob = nullptr;
    TestSupport::XServerPointer pointer;
};

TEST_F(ModulationOnScreen, RealDragOntoASliderShowsTheEditorAndKeepsTheAmount)
{
    const juce::Rectangle<int> spanArea(0, 0, 200, 22); // above the editor's margin
    // The baseline: without it, finding the span colour later would not prove that the drag drew
    // it.
    EXPECT_FALSE(Shows(*dest, spanArea, kSpanColour)) << "no modulation yet";
    pointer.Move(Screen(*source, {30, 15}));
    TestSupport::Settle(50);
    pointer.Press(true);
    // The drop point lies inside the strip probed for the span, 12 px down in a strip 22 px high.
    const juce::Point<int> from = Screen(*source, {30, 15}), to = Screen(*dest, {180, 12});
    for (int step = 1; step <= 25; ++step)
    {
        // Multiplying before dividing makes step 25 land exactly on the target. For a distance of
        // 330 px, dividing first would give 13 px a step and stop at 325.
        pointer.Move(from + (to - from) * step / 25);
        TestSupport::Settle(20);
    }
    ASSERT_TRUE(TestSupport::PumpMessagesUntil([&] { return source->IsDragging(); }, 10s)) << "the drag started";
    ASSERT_TRUE(TestSupport::PumpMessagesUntil([&] { return editor->isShowing(); }, 10s)) << "the editor opened";
    EXPECT_FLOAT_EQ(registry.At(30).value, 0.625f) << "assigned while hovering";
    EXPECT_TRUE(knob->isVisible());
    // Painting follows the value change asynchronously, so the pixels are polled instead of being
    // read once.
    EXPECT_TRUE(
        TestSupport::PumpMessagesUntil([&] { return Shows(*knob, knob->getLocalBounds(), kSourceColour); }, 10s))
        << "the knob in the source's colour";
    EXPECT_TRUE(TestSupport::PumpMessagesUntil([&] { return Shows(*dest, spanArea, kSpanColour); }, 10s))
        << "the slider's modulation span";

    pointer.Press(false);
    ASSERT_TRUE(TestSupport::PumpMessagesUntil([&] { return !source->IsDragging(); }, 10s));
    TestSupport::Settle(100);
    EXPECT_FLOAT_EQ(registry.At(30).value, 0.625f) << "the drop keeps it";
    // After the drop the assignment is no longer tentative: the optional is empty and one regular
    // entry remains.
    EXPECT_FALSE(editor->GetTentativeAssignment().has_value());
    EXPECT_EQ(editor->GetModulationEntries().size(), 1u);
}

} // namespace
