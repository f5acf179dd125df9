// The equaliser editor in a window under Xvfb: a pin dragged with real pointer events through
// the window's peer writes its band's frequency and gain. The voice lights, which answer only
// while they are showing.

#include <gtest/gtest.h>

#include "StreamTestSupport.h"
#include "PeerWindow.h"
#include "rest/widgets/displays/VoiceModulator.h"
#include "rest/widgets/eq/ParamEQ.h"
#include "rest/widgets/pads/XYPad.h"

using namespace StreamTest;

// Three widgets run in a shown window on fake parameters: an equaliser editor, a row of voice
// lights and an XY pad. Each test sets values in a registry, builds the widget on a generator over
// it, finishes its loading, and then either sends pointer events through the window or calls the
// widget's update by hand. Results are read back from the registry, the lights or a child's
// visibility. Registry, generator and window are declared before the widget, so they outlive it.
TEST(EqEditorsOnScreen, APinDragWritesFrequencyAndGain)
{
    SliderTest::FakeRegistry registry;
    SliderTest::FakeGenerator generator(registry);
    for (int i = 0; i < 18; ++i)
        registry.At(100 + i).value = 0.5f;
    for (const int on : {102, 106, 110, 114, 117})
        registry.At(on).value = 1.0f;
    registry.At(103).value = 0.3f; // mid 1 apart from the other pins, at 661.677 Hz
    std::string xml = "<param-eq param=\"100\" color=\"#FFFF0000\">";
    for (int i = 0; i < 18; ++i)
        xml += "<multiple_params param=\"" + std::to_string(100 + i) + "\"/>";
    Element element(xml + "</param-eq>");

    TestSupport::PeerWindow window(400, 200);
    std::unique_ptr<ParamEQ> eq = ParamEQ::Create(element.Node(), "eq", element.context, &generator);
    eq->setBounds(0, 0, 400, 200);
    window.component.addAndMakeVisible(eq.get());
    eq->UpdateAfterChildrenLoading();
    eq->UpdateChildrenLayout();

    // Drag mid 1 60 px right and 40 px up.
    const juce::Point<float> start = eq->GetBand(1).point->getBounds().getCentre().toFloat();
    const juce::Point<float> end = start + juce::Point<float>(60.0f, -40.0f);
    const juce::ModifierKeys left(juce::ModifierKeys::leftButtonModifier);
    DraggablePoint& pin = *eq->GetBand(1).point;
    TestSupport::SettlePosted();
    // The window is mapped once the pointer over the pin reaches it.
    ASSERT_TRUE(TestSupport::PumpMessagesUntil(
        [&] {
            window.Send(start);
            return pin.isMouseOver(false);
        },
        std::chrono::seconds(20)))
        << pin.getBounds().toString() << " visible " << pin.isVisible() << " showing " << pin.isShowing() << " at "
        << window.component.getComponentAt(start.roundToInt())->getName() << " start " << start.toString() << " mouse "
        << juce::Desktop::getMousePosition().toString() << " eq over " << eq->isMouseOver(true) << " window over "
        << window.component.isMouseOver(true);
    const juce::Point<int> centre = end.roundToInt();
    // On a loaded machine JUCE now and then ends a drag of posted events early: the drag is
    // then made again from where the pin stopped, to the same end.
    juce::Point<float> from = start;
    for (int attempt = 0; attempt < 3; ++attempt)
    {
        // The left button down over the pin is the press, the next two positions, halfway and at
        // the end, are the drag, and the send without a button is the release.
        window.Send(from, left);
        window.Send(from + (end - from) / 2.0f, left);
        window.Send(end, left);
        window.Send(end);
        // Only the frequency decides whether to try again. The tolerance is that of the
        // expectation after the loop, so a drag accepted here passes there too.
        if (std::abs(registry.At(103).value - eq->NormalisedFrequencyOfColumn(1, centre.x)) <= 0.01)
            break;
        // The next press has to hit the pin where it is now; the end stays fixed, so a retry
        // covers just the distance left.
        from = pin.getBounds().getCentre().toFloat();
        TestSupport::PumpMessagesUntil(
            [&] {
                window.Send(from);
                return pin.isMouseOver(false);
            },
            std::chrono::seconds(5));
    }
    EXPECT_NEAR(registry.At(103).value, eq->NormalisedFrequencyOfColumn(1, centre.x), 0.01);
    // Gain runs from 1 at y = 1 down to 0 at y = 200. A pin at 0.5 sits near y = 100, the drag
    // takes it to about 60, and 1 - 59 / 199 gives about 0.70.
    EXPECT_NEAR(registry.At(104).value, 1.0f - static_cast<float>(centre.y - 1) / 199.0f, 0.01f);
    EXPECT_GT(registry.At(104).value, 0.6f);
    window.component.removeAllChildren();
}

namespace
{
// Eight voices in a shown window.
struct Voices
{
    // With list false, one parameter's value picks the voice; with list true, each id is a voice
    // of its own. The members below are built in declaration order, so the generator exists before
    // the modulator that is given its address.
    Voices(const std::vector<int32_t>& ids, bool list)
        : modulator("voices", &generator, ids, list)
    {
        modulator.activeColour = juce::Colour(0xFFFF0000u);
        modulator.setBounds(0, 0, 160, 20);
        for (int i = 0; i < 8; ++i)
        {
            auto* voice = new DeclarativeUI::SmartComponent("voice " + std::to_string(i));
            voice->setBounds(20 * i, 0, 20, 20);
            voice->GetForeground().SetColour(juce::Colour(0xFF000080u));
            modulator.addAndMakeVisible(voice);
            modulator.AddSmartChild(voice);
        }
        modulator.UpdateAfterChildrenLoading();
        window.component.addAndMakeVisible(modulator);
    }
    ~Voices() { window.component.removeAllChildren(); }
    SliderTest::FakeRegistry registry;
    SliderTest::FakeGenerator generator{registry};
    TestSupport::PeerWindow window{200, 40};
    VoiceModulator modulator;
};
} // namespace

TEST(EqEditorsOnScreen, VoiceLightsFollowTheirParameters)
{
    Voices single({7}, false);
    ASSERT_TRUE(single.modulator.isShowing());
    // With eight voices 0.5 is index 4, and 1.0 has to give the last index, 7, not 8. The 0.0 pick
    // comes last because the checks after the loop need voice 0 lit.
    const std::pair<float, int> picks[] = {{0.5f, 4}, {1.0f, 7}, {0.0f, 0}};
    for (const auto& [value, voice] : picks)
    {
        single.registry.At(7).value = value;
        single.modulator.UpdateViewFromModel(7);
        EXPECT_EQ(single.modulator.GetLastLit(), voice) << value;
        for (int i = 0; i < 8; ++i)
            EXPECT_EQ(single.modulator.IsLit(static_cast<size_t>(i)), i == voice) << value << " voice " << i;
    }
    EXPECT_EQ(single.modulator.GetSmartChild(0)->GetForeground().GetColour(), juce::Colour(0xFFFF0000u));
    single.modulator.timerCallback();
    EXPECT_FALSE(single.modulator.IsLit(0));
    EXPECT_EQ(single.modulator.GetSmartChild(0)->GetForeground().GetColour(), juce::Colour(0xFF000080u));

    // Hidden: nothing changes.
    single.modulator.setVisible(false);
    single.registry.At(7).value = 1.0f;
    single.modulator.UpdateViewFromModel(7);
    // The value 1.0 would have picked voice 7. The 0 is left from the last pick: the timer
    // callback put the light out but kept the index.
    EXPECT_EQ(single.modulator.GetLastLit(), 0);

    // List mode: ids 20.. are voices 0..; several can be lit.
    Voices list({20, 21, 22, 23, 24, 25, 26, 27}, true);
    list.registry.At(22).value = 1.0f;
    list.modulator.UpdateViewFromModel(22);
    // Id 25 is voice 25 - 20 = 5. Lighting it must leave voice 2 on, where the single mode above
    // puts the earlier voice out.
    list.registry.At(25).value = 1.0f;
    list.modulator.UpdateViewFromModel(25);
    EXPECT_TRUE(list.modulator.IsLit(2));
    EXPECT_TRUE(list.modulator.IsLit(5));
    list.registry.At(22).value = 0.0f;
    list.modulator.UpdateViewFromModel(22);
    EXPECT_FALSE(list.modulator.IsLit(2)) << "a voice that is not the last lit goes off";
    list.modulator.UpdateViewFromModel(25);
    EXPECT_TRUE(list.modulator.IsLit(5)) << "the last lit stays, its timer restarted";

    // Without voices a change lights nothing (no index is taken modulo 0).
    SliderTest::FakeRegistry registry;
    SliderTest::FakeGenerator generator(registry);
    TestSupport::PeerWindow window(40, 40);
    VoiceModulator empty("none", &generator, {7}, false);
    empty.setBounds(0, 0, 20, 20);
    empty.UpdateAfterChildrenLoading();
    window.component.addAndMakeVisible(empty);
    // The widget is showing and 0.5 picked voice 4 above, so the lack of voices is what keeps it
    // dark here.
    registry.At(7).value = 0.5f;
    empty.UpdateViewFromModel(7);
    EXPECT_EQ(empty.GetLastLit(), -1);
    window.component.removeAllChildren();
}

TEST(EqEditorsOnScreen, ThePadsHoverOverlayShowsWhenThePointerEntersThePin)
{
    SliderTest::FakeRegistry registry;
    SliderTest::FakeGenerator generator(registry);
    registry.At(1).value = 0.5f;
    registry.At(2).value = 0.5f;
    Element element(R"(<xypad><multiple_params param="1" title="XYPad X"/>
        <multiple_params param="2" title="XYPad Y"/></xypad>)");
    TestSupport::PeerWindow window(240, 140);
    std::unique_ptr<XYPad> pad = XYPad::Create(element.Node(), "pad", element.context, &generator);
    pad->setBounds(0, 0, 220, 120);
    auto* pin = new DeclarativeUI::SmartComponent("pad Pin");
    pin->setBounds(0, 0, 20, 20);
    pad->addAndMakeVisible(pin);
    pad->AddSmartChild(pin);
    auto* overlay = new DeclarativeUI::SmartComponent("pad Pin Hover");
    overlay->setBounds(0, 0, 20, 20);
    pin->addAndMakeVisible(overlay);
    pin->AddSmartChild(overlay);
    pad->UpdateAfterChildrenLoading();
    window.component.addAndMakeVisible(pad.get());
    // Both values are 0.5, so the pin has moved from the corner to the middle of the 220 x 120
    // pad. The pointer is sent to this very point below.
    ASSERT_EQ(pin->getBounds().getCentre(), juce::Point<int>(110, 60));
    EXPECT_FALSE(overlay->isVisible());

    TestSupport::SettlePosted();
    ASSERT_TRUE(TestSupport::PumpMessagesUntil(
        [&] {
            window.Send({110.0f, 60.0f});
            return overlay->isVisible();
        },
        std::chrono::seconds(20)));
    EXPECT_TRUE(pad->IsHovered());
    // This point is still inside the pad but outside the pin, which covers 100 to 120 across and
    // 50 to 70 down: the overlay follows the pin's hover, not the pad's.
    window.Send({200.0f, 10.0f});
    EXPECT_FALSE(overlay->isVisible()) << "off the pin again";
    window.component.removeAllChildren();
}
