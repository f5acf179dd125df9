// The device preset widget in a real window: the unsaved mark, the name edited in place, the
// two drop-down panels, and a description that lacks one of its children.
#include <gtest/gtest.h>

#include "ViewFixture.h"
#include "TestSupport.h"
#include "gui/presets/BaltaroPresetComponent.h"
#include "language/signals/Signals.h"
#include "core/widgets/buttons/Button.h"
#include "core/widgets/textbox/TextBox.h"

namespace
{

using namespace ViewTest;
using Tarvel::Baltaro::BaltaroPresetComponent;
using Tarvel::JuceTarvelLib::Button;
using Tarvel::JuceTarvelLib::TextBox;
using Tarvel::JuceTarvelLib::DeclarativeUI::SmartComponent;

// Handles the messages posted so far. The helpers below that change a parameter or click end with
// it, so a test can check the widget directly afterwards.
void PresetComponentSettle()
{
    juce::MessageManager::getInstance()->runDispatchLoopUntil(50);
}

// The bg-color of both panels in the description. It is opaque, so a painted pixel can be compared
// exactly.
constexpr juce::uint32 kPanelColour = 0xFF20A040;

// Builds the widget's description with its seven children, leaving out the one whose suffix is
// given. The empty default matches no suffix and so keeps them all.
std::string Description(const std::string& params, const std::string& without = "")
{
    const std::pair<const char*, std::string> children[] = {
        {"_Name", R"(<label title="P_Name" x="0" y="0" w="200" h="30" text-fontsize="14" text-color="#FFFFFFFF"/>)"},
        {"_EditName", R"(<textbox title="P_EditName" x="0" y="0" w="200" h="30" text-fontsize="14" editable="1"/>)"},
        {"_LoadAs", R"(<button title="P_LoadAs" x="0" y="40" w="80" h="30"/>)"},
        {"_LoadAsCombo", R"(<smartcomponent title="P_LoadAsCombo" x="0" y="70" w="80" h="60" bg-color="#FF20A040">
           <button title="P_Load1" x="0" y="0" w="80" h="30"/></smartcomponent>)"},
        {"_SaveAs", R"(<button title="P_SaveAs" x="100" y="40" w="80" h="30"/>)"},
        {"_SaveAsCombo", R"(<smartcomponent title="P_SaveAsCombo" x="100" y="70" w="80" h="60" bg-color="#FF20A040">
           <button title="P_Save1" x="0" y="0" w="80" h="30"/></smartcomponent>)"},
        {"_Save", R"(<button title="P_Save" x="200" y="40" w="80" h="30"/>)"},
    };
    // The params text is put inside the opening tag and the closing bracket is added after it. A
    // caller can therefore end the tag itself and go on with multiple_params children, as long as
    // it leaves the last one without its bracket. That is why the text in Build stops at a bare
    // slash.
    std::string out = R"(<btpresetcomponent title="P" x="10" y="10" w="300" h="140" )" + params + ">";
    for (const auto& [suffix, text] : children)
        if (suffix != without)
            out += text;
    // The parameters beyond the first are listed in its children.
    return out + "</btpresetcomponent>";
}

class PresetComponent : public ViewFixture
{
protected:
    void SetUp() override
    {
        ViewFixture::SetUp();
        modified = AddParam({"Preset Modified"}).id;
        editable = AddParam({"Preset Editable"}).id;
        USBParameter& name = AddParam({"Preset Name"});
        name.value.SetBytes(nullptr, 32);
        name.value.SetData("Live", Tarvel::ParamValue::Bytes, 4);
        // The tests reach the parameter by its id from here on; the reference is used only while
        // it is being set up.
        nameId = name.id;
        ASSERT_TRUE(BuildBase());
        view->setBounds(50, 50, 1000, 640);
        view->addToDesktop(juce::ComponentPeer::windowIsTemporary);
        view->setVisible(true);
        PresetComponentSettle();
    }
    void TearDown() override
    {
        view->removeFromDesktop();
        ViewFixture::TearDown();
    }

    // False means either that the description was refused or that the component found under P is
    // of another class. The component pointer is set only after a successful build.
    bool Build(const std::string& without = "")
    {
        const bool built = BuildDevice(Description(
            R"(param="Preset Modified"><multiple_params param="Preset Editable"/><multiple_params param="Preset Name"/)",
            without));
        if (!built)
            return false;
        PresetComponentSettle();
        component = dynamic_cast<BaltaroPresetComponent*>(Find("P"));
        return component != nullptr;
    }
    SmartComponent* Find(const std::string& name) { return view->GetDeviceBuilder()->FindComponent(name); }
    // For names known to exist: the result of Find is dereferenced unchecked, and a component that
    // is not a Button makes the cast throw.
    Button& ButtonNamed(const std::string& name) { return dynamic_cast<Button&>(*Find(name)); }
    std::string Shown() { return Find("P_Name")->GetTextDrawable().GetText(); }
    // Goes through the registry, not the widget, and then runs the message loop, so the change
    // reaches the component the way the program delivers it.
    void Set(uint32_t id, float value)
    {
        Registry().SetParamValue(id, value, true);
        PresetComponentSettle();
    }
    // Presses and releases at (5, 5) inside the component by calling its handlers directly. The
    // forced hover must be set before the press and is taken back after the release, so that it
    // does not affect later steps.
    void Click(SmartComponent& c)
    {
        const juce::Point<float> at(5.f, 5.f);
        const auto event =
            juce::MouseEvent(juce::Desktop::getInstance().getMainMouseSource(), at, {}, 0.f, 0.f, 0.f, 0.f, 0.f, &c, &c,
                             juce::Time::getCurrentTime(), at, juce::Time::getCurrentTime(), 1, false);
        // The pointer itself is elsewhere: the button is told that it is over it.
        c.SetForcedHover(true);
        c.mouseDown(event);
        c.mouseUp(event);
        c.SetForcedHover(false);
        PresetComponentSettle();
    }
    // The colour the widget paints inside the panel, under its entry.
    juce::uint32 PanelPixel(const std::string& panel)
    {
        juce::Image image(juce::Image::ARGB, component->getWidth(), component->getHeight(), true);
        juce::Graphics g(image);
        component->paintEntireComponent(g, false);
        // The entry covers the first 30 of the panel's 60 rows, so row 45 lies in the middle of
        // the free part. For P_LoadAsCombo, at (0, 70), this is pixel (40, 115) of the component.
        const juce::Point<int> at = component->getLocalPoint(Find(panel), juce::Point<int>(40, 45));
        return image.getPixelAt(at.x, at.y).getARGB();
    }

    // Pixels of the component's picture that are not transparent.
    static int Ink(juce::Component& c)
    {
        juce::Image image(juce::Image::ARGB, c.getWidth(), c.getHeight(), true);
        juce::Graphics g(image);
        c.paintEntireComponent(g, false);
        int ink = 0;
        for (int y = 0; y < image.getHeight(); ++y)
            for (int x = 0; x < image.getWidth(); ++x)
                ink += image.getPixelAt(x, y).getAlpha() > 0x80 ? 1 : 0;
        return ink;
    }

    uint32_t modified = 0, editable = 0, nameId = 0;
    BaltaroPresetComponent* component = nullptr;
};

TEST_F(PresetComponent, UnsavedMarkAndEditableFlag)
{
    ASSERT_TRUE(Build());
    // The registry already holds Live from SetUp, but the widget shows its default name until the
    // parameter is next changed.
    EXPECT_EQ(component->GetPresetName(), "Factory");
    // Half a unit already counts as unsaved: this flag is not cut to a whole number as the
    // editable flag below is.
    Set(modified, 0.5f);
    Registry().SetParamText(nameId, "Live", true);
    PresetComponentSettle();
    EXPECT_EQ(Shown(), "Live *");
    // Measured while the mark is showing. The text checks alone would pass even if the star were
    // cut off or never painted, so the drawn pixels are compared as well.
    const int unsavedInk = Ink(*Find("P_Name"));
    Set(modified, 0.f);
    EXPECT_EQ(Shown(), "Live");
    EXPECT_GT(unsavedInk, Ink(*Find("P_Name"))) << "the mark is not drawn";

    // 0.99 truncates to 0: no save, and a click on the name does not open the field.
    Set(editable, 0.99f);
    EXPECT_FALSE(Find("P_Save")->isEnabled());
    // A click on the name label is what opens the text field in its place, and only while the
    // preset is editable.
    Click(*Find("P_Name"));
    EXPECT_FALSE(Find("P_EditName")->isVisible());
    EXPECT_TRUE(Find("P_Name")->isVisible());

    Set(editable, 1.f);
    EXPECT_TRUE(Find("P_Save")->isEnabled());
    Click(*Find("P_Name"));
    ASSERT_TRUE(Find("P_EditName")->isVisible());
    EXPECT_FALSE(Find("P_Name")->isVisible());

    // A new name while editing: the display text changes, the field stays open.
    Registry().SetParamText(nameId, "Studio", true);
    PresetComponentSettle();
    EXPECT_TRUE(Find("P_EditName")->isVisible());
    EXPECT_EQ(Shown(), "Studio");
}

TEST_F(PresetComponent, NameFieldTakesTwelveAllowedCharacters)
{
    ASSERT_TRUE(Build());
    Set(editable, 1.f);
    Click(*Find("P_Name"));
    auto& field = dynamic_cast<TextBox&>(*Find("P_EditName"));
    juce::TextEditor& editor = field.GetEditor();
    ASSERT_TRUE(editor.isShowing());
    // Empties the field first, so the current name does not use up part of the twelve characters.
    editor.setText("");
    // Fourteen keys are pressed. The blank is refused, which leaves thirteen, and the final 9 is
    // dropped because the field is full at twelve.
    for (const char c : std::string("Ab 1(x)&'-_Zq9"))
        editor.keyPressed(juce::KeyPress(c, 0, static_cast<juce::juce_wchar>(c)));
    EXPECT_EQ(editor.getText().toStdString(), "Ab1(x)&'-_Zq");
}

TEST_F(PresetComponent, PanelsExcludeEachOtherAndFollowTheSlotAtTheNextRefresh)
{
    ASSERT_TRUE(Build());
    Button& loadAs = ButtonNamed("P_LoadAs");
    Button& saveAs = ButtonNamed("P_SaveAs");
    EXPECT_FALSE(Find("P_LoadAsCombo")->isVisible());
    Click(saveAs);
    EXPECT_TRUE(Find("P_SaveAsCombo")->isVisible());
    // Opened while the save panel is still showing, so this click has to close that panel and
    // release its button as well.
    Click(loadAs);
    EXPECT_TRUE(loadAs.GetToggleState());
    EXPECT_FALSE(saveAs.GetToggleState());
    EXPECT_TRUE(Find("P_LoadAsCombo")->isVisible());
    EXPECT_FALSE(Find("P_SaveAsCombo")->isVisible());
    // Visibility alone does not prove that the panel is painted where it belongs, so a pixel of it
    // is read too.
    EXPECT_EQ(PanelPixel("P_LoadAsCombo"), kPanelColour) << "the load-as panel is not drawn below its button";
    // Choosing an entry closes the panel and releases the button that opened it.
    Click(*Find("P_Load1"));
    EXPECT_FALSE(loadAs.GetToggleState());
    EXPECT_FALSE(Find("P_LoadAsCombo")->isVisible());

    Tarvel::JuceTarvelLib::DeclarativeUI::SignalSlotEntry slot;
    ASSERT_TRUE(component->GetSlot("ShowOrHideLoadDropdown", slot));
    // The slot changes only the button's toggle state. The panel catches up when a parameter
    // change refreshes the widget, which is what setting the modified flag does below.
    boost::any_cast<std::function<void(int)>>(slot.value)(1);
    EXPECT_TRUE(loadAs.GetToggleState());
    EXPECT_FALSE(Find("P_LoadAsCombo")->isVisible()) << "shown before the next refresh";
    Set(modified, 1.f);
    EXPECT_TRUE(Find("P_LoadAsCombo")->isVisible());
}

// Without both further parameters only the modified flag is bound.
TEST_F(PresetComponent, OneParameterLeavesTheNameAndEditing)
{
    // This text does not end the tag itself, so the description has no multiple_params children.
    // The other two parameters still exist in the registry but are not bound to the widget.
    ASSERT_TRUE(BuildDevice(Description(R"(param="Preset Modified")")));
    PresetComponentSettle();
    component = dynamic_cast<BaltaroPresetComponent*>(Find("P"));
    ASSERT_NE(component, nullptr);
    // Neither this change nor the new name may have an effect: the name stays at its default and
    // saving stays disabled. Only the modified flag, set last, shows up as the star.
    Set(editable, 1.f);
    Registry().SetParamText(nameId, "Live", true);
    Set(modified, 1.f);
    EXPECT_EQ(Shown(), "Factory *");
    EXPECT_FALSE(Find("P_Save")->isEnabled());
}

TEST_F(PresetComponent, MissingOrWrongChildFailsTheBuildWithItsText)
{
    // Must exist before the failing build, since it collects what is logged while it lives.
    ControllerTest::LogCapture log({"gui", "BaltaroPresetComponent"});
    EXPECT_FALSE(Build("_LoadAsCombo"));
    EXPECT_NE(log.Messages("error").find("Failed to get load as dropdown component"), std::string::npos);
    EXPECT_NE(log.Messages("error").find("BaltaroPresetComponent: Failed to get load as dropdown component"),
              std::string::npos);

    // A name field that is not a text box.
    std::string wrong = Description(
        R"(param="Preset Modified"><multiple_params param="Preset Editable"/><multiple_params param="Preset Name"/)");
    // Turns the one textbox into a label under the same title, so the child is found but has the
    // wrong type. The element closes itself, so there is no end tag to change.
    wrong.replace(wrong.find("<textbox"), 8, "<label");
    // The attribute with its leading blank is 13 characters long; it is removed because it
    // belonged to the text box.
    wrong.replace(wrong.find(" editable=\"1\""), 13, "");
    EXPECT_FALSE(BuildDevice(wrong));
    EXPECT_NE(log.Messages("error").find("BaltaroPresetComponent: Failed to get edit name component"),
              std::string::npos);

    // The window stays usable: another description builds.
    EXPECT_TRUE(Build());
}

} // namespace
