// The text views: value texts, typed values into numeric names, the editor's limits, the
// global mouse listener's lifetime, digit rows and the slope curve.
#include <gtest/gtest.h>

#include <memory>

#include "FakeParameters.h"
#include "SliderTestSupport.h"
#include "core/binding/MidiAssignable.h"
#include "core/widgets/sliders/composed/SliderComposer.h"
#include "core/widgets/sliders/views/TextSlider.h"

namespace
{
using namespace SliderTest;

// Sliders built here work on parameter 1 of the fake registry. Each test owns its sliders as
// locals, so they are destroyed before the registry and generator of the fixture.
class TextSliderTest : public ::testing::Test
{
protected:
    // Follows the loading steps in order: common attributes, construction, bounds, the view's own
    // attributes, MIDI setup, then the final update. The XML lives only until Make returns, so
    // whatever a slider needs from it has to be read by then. Errors thrown on the way reach the
    // caller, which LoadErrors relies on.
    template <class View = TextSlider>
    std::unique_ptr<SliderComposer<View, NoFeature, WithNoFeature>> Make(const std::string& element, int w = 100,
                                                                         int h = 20)
    {
        XmlFixture xml(element);
        ISliderAttribute a;
        ReadSliderAttributes(*xml.node, xml.context, "txt", a);
        auto slider = std::make_unique<SliderComposer<View, NoFeature, WithNoFeature>>("txt", a, &generator,
                                                                                       std::vector<int32_t>{1});
        slider->setBounds(0, 0, w, h);
        slider->LoadViewAttributes(*xml.node, xml.context);
        MidiAssignable::Init(*slider, nullptr, slider.get());
        slider->UpdateAfterChildrenLoading();
        return slider;
    }
    // Types a text into the slider's editor and presses Return.
    static void Type(TextSlider& slider, const std::string& text)
    {
        slider.OpenEditor();
        // setText with false sends no change message, so only the Return key commits the text.
        slider.GetEditor().setText(text, false);
        slider.GetEditor().keyPressed(juce::KeyPress(juce::KeyPress::returnKey));
        // The editor tells its listeners on the message loop.
        juce::MessageManager::getInstance()->runDispatchLoopUntil(20);
    }

    // The registry must stay declared before the generator, which is built from it: members are
    // constructed in declaration order and destroyed in reverse.
    FakeRegistry registry;
    FakeGenerator generator{registry};
};

TEST_F(TextSliderTest, ValueTexts)
{
    registry.At(1).value = 0.5f;
    auto slider = Make(R"(<textslider text-for-value="0.5;Centre" precision-displayed="2"/>)");
    EXPECT_EQ(slider->GetText(), "Centre");
    // The text entry belongs to 0.5 and not to its neighbourhood: 0.50001 already falls back to
    // the number, although two decimals print it as 0.50. Assigning the value alone informs no
    // listener, hence the Notify before the text is read again.
    registry.At(1).value = 0.50001f;
    registry.Notify(1);
    EXPECT_EQ(slider->GetText(), "0.50");

    registry.At(1).value = 0.26f;
    // With the mapping off, the raw 0.26 is rounded to one decimal, and the prefix is joined to it
    // without a space.
    auto plain = Make(R"(<textslider precision-displayed="1" display-mapping="false" text-prefix="x"/>)");
    EXPECT_EQ(plain->GetText(), "x0.3");

    // Two names sit at 0 and 1, so value 1 selects "hi"; the unit follows after a space.
    registry.At(1).items = {"lo", "hi"};
    registry.At(1).value = 1.f;
    registry.At(1).unit = "dB";
    auto named = Make(R"(<textslider display-unit="true"/>)");
    EXPECT_EQ(named->GetText(), "hi dB");
}

// Four names sit at 0, 1/3, 2/3 and 1. "3" is as near to "2" as to "4", and in both sorted lists
// the tie goes to the later name, at index 2: "4" when rising, "2" when falling. Unsorted names
// accept exact matches only, so "5" is refused and the editor stays open.
TEST_F(TextSliderTest, TypedNumbersSelectNumericNames)
{
    struct Case
    {
        std::vector<std::string> names;
        const char* typed;
        float value;
        bool closes;
    };
    const Case cases[] = {
        {{"1", "2", "4", "8"}, "3", 2.f / 3.f, true}, {{"8", "4", "2", "1"}, "3", 2.f / 3.f, true},
        {{"1", "3", "2"}, "3", 0.5f, true},           {{"1", "3", "2"}, "5", 0.f, false},
        {{"1", "3", "2"}, "-", 0.f, false},
    };
    for (const Case& c : cases)
    {
        registry.At(1).items = c.names;
        // Starting from 0 lets a refused entry show as an unchanged value.
        registry.At(1).value = 0.f;
        auto slider = Make("<textslider/>");
        Type(*slider, c.typed);
        EXPECT_FLOAT_EQ(registry.At(1).value, c.value) << c.typed << " into " << c.names.front();
        EXPECT_EQ(slider->IsEditing(), !c.closes) << c.typed;
    }
}

TEST_F(TextSliderTest, EditorTakesAtMostSixNumberCharacters)
{
    auto slider = Make("<textslider/>");
    slider->OpenEditor();
    // insertTextAtCaret goes through the editor's input filter, as typing does. Six characters
    // remain, sign and point included, and letters are dropped without using up any room.
    slider->GetEditor().insertTextAtCaret("-0.123456789");
    EXPECT_EQ(slider->GetEditor().getText(), "-0.123");
    slider->GetEditor().setText({}, false);
    slider->GetEditor().insertTextAtCaret("ab1");
    EXPECT_EQ(slider->GetEditor().getText(), "1");
}

TEST_F(TextSliderTest, GlobalMouseListenerGoesWithTheSlider)
{
    auto slider = Make("<textslider/>");
    const juce::MouseEvent press = MakeSyntheticMouseEvent({5.f, 5.f}, slider.get(), {5.f, 5.f}, {});
    slider->mouseDown(press);
    // The registration is still pending here, so running the loop afterwards proves that it does
    // not touch the deleted slider.
    slider.reset(); // deleted before the message loop ran the listener's registration
    juce::MessageManager::getInstance()->runDispatchLoopUntil(20);
    auto second = Make("<textslider/>");
    second->mouseDown(MakeSyntheticMouseEvent({5.f, 5.f}, second.get(), {5.f, 5.f}, {}));
    juce::MessageManager::getInstance()->runDispatchLoopUntil(20);
    EXPECT_TRUE(second->IsGlobalMouseListenerAdded());
    second.reset(); // removes it: no dangling listener for the next press
    juce::MessageManager::getInstance()->runDispatchLoopUntil(20);
}

TEST_F(TextSliderTest, HoverTextColourAppliesOnlyWithoutAnOwnHoverColour)
{
    const juce::Colour red(0xFFFF0000u), green(0xFF00FF00u), blue(0xFF0000FFu);
    XmlFixture xml(R"(<textslider text-color-hover="0xFF00FF00"/>)");
    auto slider = Make("<textslider/>");
    slider->GetTextDrawable().SetColour(red);
    // The attributes are read after the normal colour is set, and must change the hover look
    // alone: red stays until hovering is forced, then the current drawable is the green one.
    slider->ReadExtraAttributes(*xml.node, nullptr, xml.context);
    EXPECT_EQ(slider->GetCurrentDrawable().GetTextDrawable().GetColour(), red);
    slider->SetForcedHover(true);
    EXPECT_EQ(slider->GetCurrentDrawable().GetTextDrawable().GetColour(), green);

    // A hover look that already has its own text colour keeps it.
    auto own = Make("<textslider/>");
    own->GetTextDrawable().SetColour(red);
    own->GetHoverDrawable().SetTextColour(blue);
    own->ReadExtraAttributes(*xml.node, nullptr, xml.context);
    EXPECT_EQ(own->GetHoverDrawable().GetTextDrawable().GetColour(), blue);
}

TEST_F(TextSliderTest, LoadErrors)
{
    // The whole message is compared. The slider's name stands at a different place in each, and is
    // absent from the one for the arrows.
    EXPECT_EQ(SliderErrorOf([&] { Make(R"(<textslider text-for-value="0.5"/>)"); }),
              "text-for-value attribute malformed in txt. Should be 'value_in_float;text'.");
    EXPECT_EQ(SliderErrorOf([&] { Make(R"(<textslider display-arrows="true"/>)"); }),
              "Attribute (arrows-color) required not defined");
    EXPECT_EQ(SliderErrorOf([&] { Make<ImageTextSlider>("<imagetextslider/>"); }),
              "txt: Attribute (image) required not defined");
}

TEST_F(TextSliderTest, CurveSlopeSquare)
{
    // The margin leaves 60 - 2 * 6 = 48 pixels on the shorter side. The square is centred, so x
    // runs from (100 - 48) / 2 = 26 to 74 and y from 6 to 54. The element sets no direction, yet
    // the view comes out reversed, which makes the curve rise from the bottom left.
    registry.At(1).value = 0.25f;
    auto curve = Make<CurveSlopeSlider>(R"(<curveslopeslider margin="6"/>)", 100, 60);
    const auto c = curve->ComputeCurve();
    EXPECT_EQ(c.start, juce::Point<float>(26.f, 54.f));
    EXPECT_EQ(c.end, juce::Point<float>(74.f, 6.f));
    EXPECT_TRUE(curve->mReverse);
}

} // namespace
