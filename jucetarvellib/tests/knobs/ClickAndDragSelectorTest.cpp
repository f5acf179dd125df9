// The click-and-drag selector over a row of buttons and a row of vertical faders: sweeps, the
// probe at the press height, Shift, the release, and its description errors, headless.
#include <gtest/gtest.h>

#include <algorithm>

#include "KnobTestSupport.h"
#include "core/actions/selection/ClickAndDragSelector.h"
#include "core/widgets/buttons/Button.h"

namespace
{
using namespace KnobTest;
using Tarvel::JuceTarvelLib::Button;
using Tarvel::JuceTarvelLib::ClickAndDragSelector;

class SweepFixture : public KnobFixture
{
protected:
    void SetUp() override
    {
        KnobFixture::SetUp();
        panel.setBounds(0, 0, 400, 300);
        panel.setVisible(true);
    }
    // Four buttons 40 px wide in a row at y 200, the first one on.
    void AddButtons(bool triggerOnPress = true)
    {
        for (int i = 0; i < 4; ++i)
        {
            auto* button = new Button("b" + std::to_string(i), true);
            button->setBounds(i * 50, 200, 40, 40);
            button->SetAlphaHitTestOff(true);
            button->SetTriggerOnMouseDown(triggerOnPress);
            button->SetToggleState(i == 0);
            Add(button);
            buttons.push_back(button);
        }
    }
    // Four vertical faders 40 x 100 in a row at the top, bound to parameters 1 to 4 at 0.5.
    void AddFaders()
    {
        for (int i = 0; i < 4; ++i)
        {
            XmlFixture xml(R"(<fader param=")" + std::to_string(i + 1) + R"(" style="kVerticalFader"/>)");
            xml.context.parameterControllerGenerator = &generator;
            auto fader = Slider::Create(*xml.node, "f" + std::to_string(i), xml.context, nullptr);
            fader->setBounds(i * 50, 0, 40, 100);
            fader->UpdateAfterChildrenLoading();
            Set(i + 1, 0.5f);
            faders.push_back(fader.get());
            Add(fader.release());
        }
    }
    void Add(SmartComponent* child)
    {
        panel.addAndMakeVisible(child);
        panel.AddSmartChild(child);
    }
    std::unique_ptr<ClickAndDragSelector> Make(const std::string& members, const std::string& parent = "panel")
    {
        XmlFixture xml(R"(<click_and_drag_selector parent-name=")" + parent + "\">" + members +
                       "</click_and_drag_selector>");
        xml.context.components["panel"] = &panel;
        return ClickAndDragSelector::Create(*xml.node, "sel", xml.context);
    }
    static std::string Members(const char* prefix)
    {
        std::string members;
        for (int i = 0; i < 4; ++i)
            members += std::string(R"(<children component=")") + prefix + std::to_string(i) + "\"/>";
        return members;
    }
    // An event on the origin at a point of the panel, pressed at another point of the panel.
    juce::MouseEvent Sweep(SmartComponent& origin, juce::Point<int> at, juce::Point<int> down,
                           juce::ModifierKeys mods = {})
    {
        const juce::Point<float> p = origin.getLocalPoint(&panel, at).toFloat();
        const juce::Point<float> d = origin.getLocalPoint(&panel, down).toFloat();
        return Event(origin, p.x, p.y, mods, d.x, d.y);
    }
    int Ends(int32_t id) const
    {
        return static_cast<int>(
            std::count(registry.gestures.begin(), registry.gestures.end(), "end " + std::to_string(id)));
    }

    SmartComponent panel{"panel"};
    std::vector<Button*> buttons;
    std::vector<Slider*> faders;
};

TEST_F(SweepFixture, SweepingButtonsCopiesThePressedState)
{
    AddButtons();
    auto selector = Make(Members("b"));
    EXPECT_EQ(selector->GetChildren().size(), 4u);
    selector->onSmartComponentClicked(buttons[0], Event(*buttons[0], 20, 20));
    EXPECT_EQ(selector->GetDragValue(), 1.0f);
    for (int x : {70, 120, 170, 120})
        selector->onSmartComponentMouseDrag(buttons[0], Sweep(*buttons[0], {x, 220}, {20, 220}));
    for (Button* button : buttons)
        EXPECT_TRUE(button->GetToggleState()) << button->getName();
    selector->onSmartComponentMouseUp(buttons[0], Event(*buttons[0], 20, 20));
    EXPECT_EQ(selector->GetDragValue(), -1.0f);
}

TEST_F(SweepFixture, SweepBelowTheFadersFindsTheColumnAndReleasesEachOnce)
{
    AddFaders();
    auto selector = Make(Members("f"));
    for (Slider* fader : faders)
        EXPECT_FALSE(fader->GetUnboundedDrag()) << "the pointer stays visible";
    selector->onSmartComponentClicked(faders[0], Event(*faders[0], 20, 50));
    EXPECT_FLOAT_EQ(selector->GetDragValue(), 0.5f);
    // Below the row, over the third column: the probe at the press height finds that fader.
    selector->onSmartComponentMouseDrag(faders[0], Sweep(*faders[0], {120, 150}, {20, 50}));
    EXPECT_TRUE(selector->IsHandoverStarted());
    EXPECT_FLOAT_EQ(Value(3), 0.0f) << "pressed below its bottom";
    EXPECT_TRUE(faders[0]->IsSelectorDriven());
    EXPECT_FALSE(faders[0]->IsHandOver()) << "the press fader has handed the gesture over";
    // At the faders' height over the second one: it takes the value at the pointer.
    selector->onSmartComponentMouseDrag(faders[0], Sweep(*faders[0], {70, 25}, {20, 50}));
    EXPECT_NEAR(Value(2), 0.75f, 1e-4);
    // Shift keeps the gesture on that fader.
    const juce::ModifierKeys shift(juce::ModifierKeys::shiftModifier | juce::ModifierKeys::leftButtonModifier);
    selector->onSmartComponentMouseDrag(faders[0], Sweep(*faders[0], {170, 10}, {20, 50}, shift));
    EXPECT_FLOAT_EQ(Value(4), 0.5f);
    EXPECT_NEAR(Value(2), 0.9f, 1e-4);
    selector->onSmartComponentMouseUp(faders[0], Event(*faders[0], 20, 50));
    EXPECT_EQ(Ends(2), 1);
    EXPECT_EQ(Ends(3), 1);
    EXPECT_TRUE(faders[0]->IsHandOver());
    for (Slider* fader : faders)
    {
        EXPECT_FALSE(fader->IsSelectorDriven()) << fader->getName();
        EXPECT_TRUE(fader->GetJumpOnlyOutsideThumb()) << fader->getName();
    }
}

TEST_F(SweepFixture, DescriptionErrors)
{
    AddButtons(false);
    EXPECT_EQ(SliderErrorOf([&] { Make(Members("b")); }),
              "Button b0 should be istrigonmousedown=\"1\" to be used on ClickAndDragSelector");
    EXPECT_EQ(SliderErrorOf([&] { Make({}, "nowhere"); }),
              "Parentcomponent nowhere not found for ClickAndDragSelector sel");
    EXPECT_EQ(SliderErrorOf([&] { Make(R"(<children component="zz"/>)"); }),
              "Child component zz not found for ClickAndDragSelector sel");
    EXPECT_EQ(SliderErrorOf([&] { Make(R"(<children/>)"); }), "Attribute (component) required not defined");
}

} // namespace
