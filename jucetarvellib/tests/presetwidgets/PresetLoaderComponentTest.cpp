// The preset loader widget: its attributes, a click that picks a preset from its menu, hover
// texts, the modified mark and the disabled fill.
#include "PresetWidgetsTestSupport.h"

#include "language/description/SShared.h"
#include "rest/presetwidgets/PresetLoaderComponent.h"

#include <stdexcept>

namespace PresetWidgetsTest
{
namespace
{

using Tarvel::JuceTarvelLib::DeclarativeUI::MakeSyntheticMouseEvent;

// Builds loaders directly or from XML, sends them synthetic left-button events and checks the
// shown text, the selection and the signals. In the fixture, ChooseOnClick replaces the function
// that shows the menu with one that returns the id of a named item, so a click runs from mouse
// down to the new selection without a window. The popup and change signals carry the loader's own
// name, "loader", and not the chosen preset.
juce::MouseEvent PresetLoaderAt(juce::Component& c)
{
    return MakeSyntheticMouseEvent({2.0f, 2.0f}, &c, {2.0f, 2.0f}, juce::ModifierKeys::leftButtonModifier);
}

std::unique_ptr<PresetLoaderComponent> FromXml(const std::string& element, IPresetManager* manager)
{
    // rapidxml parses in place, writing into the text and expecting a terminating zero, so it gets
    // its own writable copy.
    std::vector<char> text(element.begin(), element.end());
    text.push_back('\0');
    rapidxml::xml_document<> document;
    document.parse<0>(text.data());
    DeclarativeUI::SShared context;
    // The nodes point into the local buffer and document, both gone on return, so the loader must
    // not keep references to them.
    return PresetLoaderComponent::Create(*document.first_node(), "loader", manager, context);
}

class Loader : public DatabaseFixture
{
protected:
    void SetUp() override
    {
        DatabaseFixture::SetUp();
        AddPreset("Alpha", 1, 2);
        AddPreset("Beta", 1, 2);
        loader.setBounds(0, 0, 120, 20);
        log.Listen(loader, "ComponentChanged", "text");
        log.Listen(loader, "PresetLoader_OpenPopup", "text");
    }
    // Chooses the item of that label in the "All Packs" > "All Presets" sub-menu.
    void ChooseOnClick(const std::string& label)
    {
        // The label is captured by value because the function stays installed after this method
        // returns.
        loader.GetMenu().menuShower = [label](juce::PopupMenu& menu, const juce::PopupMenu::Options&) {
            return ItemId(menu, {"All Packs", "All Presets", label});
        };
        loader.mouseDown(PresetLoaderAt(loader));
        loader.mouseUp(PresetLoaderAt(loader));
    }

    PresetLoaderComponent loader{"loader", &manager, 2, true};
    SignalLog log;
};

TEST(LoaderAttributes, ListModeAndFlags)
{
    Manager manager;
    const struct
    {
        std::string element;
        int mode;
        bool parts, name;
    } cases[] = {
        {"<presetloader/>", 2, true, true},
        {R"(<presetloader mode="foo"/>)", 2, true, true},
        {R"(<presetloader mode="single" display-multi-child="0"/>)", 0, false, true},
        {R"(<presetloader mode="multi" display-preset-name="false"/>)", 1, true, false},
    };
    // A missing mode and an unknown one such as "foo" both give 2. The flags default to true and
    // accept "0" or "false", while "yes" raises an error.
    for (const auto& c : cases)
    {
        const auto loader = FromXml(c.element, &manager);
        EXPECT_EQ(loader->GetMenu().GetListMode(), c.mode) << c.element;
        EXPECT_EQ(loader->GetMenu().GetShowParts(), c.parts) << c.element;
        EXPECT_EQ(loader->GetShowName(), c.name) << c.element;
    }
    const std::string error =
        TestSupport::MessageOf([&] { FromXml(R"(<presetloader display-preset-name="yes"/>)", &manager); });
    EXPECT_NE(error.find("Invalid argument for attribute"), std::string::npos) << error;
}

TEST_F(Loader, ClickPicksAPresetAndAnnouncesItWithTheName)
{
    ChooseOnClick("Beta");
    EXPECT_EQ(loader.GetShownText(), "Beta");
    EXPECT_EQ(loader.GetSelection().id.mName, "Beta");
    EXPECT_EQ(log.events, (std::vector<std::string>{"loader", "loader"})); // opened, then changed

    log.events.clear();
    // An id that matches no item leaves the earlier choice in place, and no change is announced.
    ChooseOnClick("no such item");
    EXPECT_EQ(loader.GetShownText(), "Beta");
    EXPECT_EQ(log.events, std::vector<std::string>{"loader"}); // opened only
}

TEST_F(Loader, DisabledLoaderIgnoresClicks)
{
    loader.setEnabled(false);
    // The handlers are called directly with a working choice installed, so it is the loader itself
    // that has to refuse the click.
    ChooseOnClick("Beta");
    EXPECT_TRUE(log.events.empty());
    EXPECT_EQ(loader.GetShownText(), "");
}

TEST(LoaderWithoutController, ClickChangesNothingAndDoesNotThrow)
{
    Manager manager;
    PresetLoaderComponent loader("loader", &manager, 2, true);
    SignalLog log;
    log.Listen(loader, "ComponentChanged", "text");
    // Gives the loader a name first, so that the check after the click can tell an unchanged text
    // from an empty one.
    loader.SetCurrentPreset({PresetDataId("Bank A", "Kept", "Keys", "Ann"), 0}, false);
    EXPECT_NO_THROW(loader.mouseDown(PresetLoaderAt(loader)));
    EXPECT_EQ(loader.GetShownText(), "Kept");
    EXPECT_TRUE(log.events.empty());
}

TEST_F(Loader, HoverNamesThePartOfAMulti)
{
    log.Listen(loader, "CurrentPresetNameHovered", "text");
    log.events.clear();
    PresetDataId multi("Bank A", "Duo", "Keys", "Ann");
    multi.mInstrumentIdx = 1;
    multi.mMode = eMode_Multi;
    // The second value selects the part, so the hover text becomes "Duo Part 1". Leaving the
    // loader sends an empty text.
    loader.SetCurrentPreset({multi, 1}, false);
    loader.mouseEnter(PresetLoaderAt(loader));
    loader.mouseExit(PresetLoaderAt(loader));
    EXPECT_EQ(log.events, (std::vector<std::string>{"Duo Part 1", ""}));
}

TEST_F(Loader, ModifiedMarkIsAppendedOnceAndOnlyWithTheName)
{
    loader.SetCurrentPreset({PresetDataId("Bank A", "Alpha", "Keys", "Ann"), 0}, false);
    manager.MarkModified();
    loader.RefreshModifiedMark();
    // The second refresh finds the star already there and must not turn "Alpha*" into "Alpha**".
    loader.RefreshModifiedMark();
    EXPECT_EQ(loader.GetShownText(), "Alpha*");
    loader.SetCurrentPreset({PresetDataId("Bank A", "Beta", "Keys", "Ann"), 0}, false);
    EXPECT_EQ(loader.GetShownText(), "Beta");

    PresetLoaderComponent nameless("other", &manager, 2, true);
    nameless.SetShowName(false);
    nameless.SetCurrentPreset({PresetDataId("Bank A", "Alpha", "Keys", "Ann"), 0}, true);
    // With the name hidden there is nothing to mark, so no lone star may appear.
    nameless.RefreshModifiedMark();
    EXPECT_EQ(nameless.GetShownText(), "");
}

TEST_F(Loader, DisabledLoaderPaintsItsDisableColour)
{
    loader.SetDisableColour(juce::Colour(0xFFCC2211));
    const auto centre = [this] {
        // The last argument clears the image to transparent, so an alpha of 0 at the centre means
        // that nothing was painted there.
        juce::Image image(juce::Image::ARGB, loader.getWidth(), loader.getHeight(), true);
        juce::Graphics g(image);
        loader.paintEntireComponent(g, false);
        return image.getPixelAt(loader.getWidth() / 2, loader.getHeight() / 2);
    };
    loader.setEnabled(false);
    // The colour is fully opaque, so the pixel can be compared exactly.
    EXPECT_EQ(centre().getARGB(), 0xFFCC2211u);
    loader.setEnabled(true);
    EXPECT_EQ(centre().getAlpha(), 0);
}

} // namespace
} // namespace PresetWidgetsTest
