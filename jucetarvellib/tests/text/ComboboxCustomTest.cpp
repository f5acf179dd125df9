// The custom combo box: its panel's value buttons, opening and closing, and what it forgets
// when part of the panel is deleted.
#include "TextTestSupport.h"
#include "core/widgets/buttons/Button.h"
#include "core/widgets/combobox/ComboboxCustom.h"

namespace TextTest
{
namespace
{

// Drives a custom combo box with a panel built in code: parameter 1 has four values, the panel has
// buttons for three of them and a close button. Tests hand clicks straight to the box's handlers,
// then read the outcome from the registry, the panel's visibility and the buttons' toggle states.
// Values are stored normalised, index / (count - 1), so value 2 of four reads 2/3. Panel adds the
// ReferencePositionHandler base that the box's constructor insists on.
class Panel : public SmartComponent, public ReferencePositionHandler
{
public:
    using SmartComponent::SmartComponent;
};

class CustomFixture : public ::testing::Test
{
protected:
    void SetUp() override
    {
        // The parameter is filled before any box exists, because the box takes its values from it.
        FakeParameter& p = registry.At(1);
        p.items = {"Low", "Mid", "High", "Max"};
        p.value = 0.f;
        root.setSize(400, 300);
        auto owned = std::make_unique<Panel>("Panel");
        panel = owned.get();
        panel->setBounds(0, 0, 200, 100);
        // The component tree takes ownership here and below; panel and buttons stay behind as
        // plain observers, valid until the matching DeleteSmartChild.
        root.AddSmartChild(owned.release());
        // The names matter: the box pairs buttons with values by panel name and one-based number,
        // so Panel_Item1 serves value 0. There is no Panel_Item4, which leaves value 3 without a
        // button.
        for (const char* name : {"Panel_Item1", "Panel_Item2", "Panel_Item3", "Panel_Close"})
        {
            auto button = std::make_unique<Button>(name, true);
            buttons.push_back(button.get());
            panel->AddSmartChild(button.release());
        }
        panel->setVisible(false);
    }
    // Makes the after-loading call by hand, as no loader runs here; the panel's buttons must
    // already be in place.
    std::unique_ptr<ComboboxCustom> Make()
    {
        auto box = std::make_unique<ComboboxCustom>("cc", &generator, 1, panel);
        box->UpdateAfterChildrenLoading();
        return box;
    }
    static juce::MouseEvent Event(SmartComponent& c) { return MakeSyntheticMouseEvent({1, 1}, &c, {1, 1}, {}); }

    FakeRegistry registry;
    // Holds a reference to the registry, so it must stay declared after it.
    FakeGenerator generator{registry};
    SmartComponent root{"root"};
    Panel* panel = nullptr;
    std::vector<Button*> buttons;
};

TEST_F(CustomFixture, ValueButtonsChooseAndClose)
{
    auto box = Make();
    ASSERT_EQ(box->GetItemButtons().size(), 4u);
    EXPECT_EQ(box->GetItemButtons()[3], nullptr); // the fourth value has no button
    EXPECT_EQ(box->GetCloseButton(), buttons[3]);

    SignalRecorder signals;
    signals.ListenInt(*box, "ClickOnItem");
    box->OpenCustomComp();
    EXPECT_TRUE(box->IsOpen());
    EXPECT_TRUE(panel->isVisible());
    // Opening marks the current value: 0 is index 0, hence the first button.
    EXPECT_TRUE(buttons[0]->GetToggleState());
    EXPECT_FALSE(buttons[1]->GetToggleState());

    box->onSmartComponentClicked(buttons[2], Event(*buttons[2]));
    // The third button is index 2, and 2 / (4 - 1) gives 2/3.
    EXPECT_FLOAT_EQ(registry.At(1).value, 2.f / 3.f);
    EXPECT_FALSE(box->IsOpen());
    EXPECT_FALSE(panel->isVisible());
    EXPECT_EQ(signals.Of("ClickOnItem"), std::vector<std::string>{"2"});

    // The close button and a click on the panel itself close without a choice.
    for (SmartComponent* closer : {static_cast<SmartComponent*>(buttons[3]), static_cast<SmartComponent*>(panel)})
    {
        box->OpenCustomComp();
        box->onSmartComponentClicked(closer, Event(*closer));
        EXPECT_FALSE(box->IsOpen());
        EXPECT_FLOAT_EQ(registry.At(1).value, 2.f / 3.f);
    }
}

TEST_F(CustomFixture, CloseOnDoubleClickKeepsThePanelOpenOnASingleClick)
{
    auto box = Make();
    XmlFixture f(R"(<combobox-custom close-on-double-click="1" close-on-click="0" set-item-text="true"
                                     custom-comp-text="Pick"/>)");
    box->ReadCustomAttributes(*f.node, f.context);
    box->OpenCustomComp();
    EXPECT_EQ(panel->GetTextDrawable().GetText(), "Pick");
    EXPECT_EQ(buttons[1]->GetTextDrawable().GetText(), "Mid");
    // A single click still moves the choice and the toggle, from button 0 to button 1; closing is
    // left to the double click.
    box->onSmartComponentClicked(buttons[1], Event(*buttons[1]));
    EXPECT_TRUE(box->IsOpen());
    EXPECT_TRUE(buttons[1]->GetToggleState());
    EXPECT_FALSE(buttons[0]->GetToggleState());
    box->onSmartComponentClicked(panel, Event(*panel)); // close-on-click off
    EXPECT_TRUE(box->IsOpen());
    box->onSmartComponentDoubleClicked(buttons[2], Event(*buttons[2]));
    EXPECT_FALSE(box->IsOpen());
    EXPECT_FLOAT_EQ(registry.At(1).value, 2.f / 3.f);
}

TEST_F(CustomFixture, ValuesLeftOutAreHiddenAndTextArrayNamesFindButtons)
{
    auto box = Make();
    // Value 1 is missing from the order, so opening hides its button.
    box->SetDisplayOrder(std::string("0_2_3"));
    box->OpenCustomComp();
    EXPECT_TRUE(buttons[0]->isVisible());
    EXPECT_FALSE(buttons[1]->isVisible());
    EXPECT_TRUE(buttons[2]->isVisible());
    // The index is the value's, not its display slot: in this order slot 2 holds value 3, yet the
    // button of value 2 goes off.
    box->SetItemDisabled(2, true);
    box->UpdateItemButtons();
    EXPECT_FALSE(buttons[2]->isEnabled());

    XmlFixture f(R"(<combobox-custom item-use-text-array="true"/>)");
    box->ReadCustomAttributes(*f.node, f.context);
    // With the text array the suffix is the item's text instead of a number. A name is given for
    // value 3 too, though no such button exists.
    EXPECT_EQ(box->GetItemButtonName(1), "Panel_Mid");
    EXPECT_EQ(box->GetItemButtonName(3), "Panel_Max");
}

TEST_F(CustomFixture, DeletedButtonIsTheOnlyOneForgotten)
{
    auto box = Make();
    // From here buttons[1] dangles; the box must have dropped its own pointer to it.
    panel->DeleteSmartChild(buttons[1]);
    EXPECT_EQ(box->GetItemButtons()[1], nullptr);
    EXPECT_EQ(box->GetItemButtons()[0], buttons[0]);
    EXPECT_EQ(box->GetCloseButton(), buttons[3]);
    EXPECT_EQ(box->GetCustomComponent(), panel);
    // The others still answer.
    box->OpenCustomComp();
    box->onSmartComponentClicked(buttons[2], Event(*buttons[2]));
    EXPECT_FLOAT_EQ(registry.At(1).value, 2.f / 3.f);
    // The panel going forgets it too; the box survives its own end afterwards.
    root.DeleteSmartChild(panel);
    EXPECT_EQ(box->GetCustomComponent(), nullptr);
    // Destroyed while the panel is already gone, so the destructor must cope with having no panel.
    box.reset();
}

TEST_F(CustomFixture, PanelErrors)
{
    EXPECT_EQ(ErrorOf([&] { ComboboxCustom box("cc", &generator, 1, nullptr); }),
              "The window associated to ComboboxCustom cc has not been found. It needs to be defined in the root XML");
    SmartComponent plain("Plain");
    // A component that exists but lacks the ReferencePositionHandler base is refused with a
    // message of its own.
    EXPECT_EQ(ErrorOf([&] { ComboboxCustom box("cc", &generator, 1, &plain); }),
              "The window associated to ComboboxCustom cc needs to be a ReferencePositionHandler.");
}

} // namespace
} // namespace TextTest
