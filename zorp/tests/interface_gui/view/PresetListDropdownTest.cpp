// The software mixer toolbar's list of presets in a real window: one entry per preset file in
// the list's order, the factory icon on factory entries only, the current preset ticked, and a
// height that follows the list up to the drop-down's own, with a scroll bar from there on.
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>

#include "SoftwareMixerToolbarDescription.h"
#include "ViewFixture.h"
#include "gui/presets/SoftwareMixerToolbar.h"
#include "core/widgets/buttons/IButton.h"
#include "core/widgets/layout/ZoomableComponent.h"

namespace
{

namespace fs = std::filesystem;
using namespace ViewTest;
using Tarvel::Baltaro::SoftwareMixerToolbar;
using Tarvel::JuceTarvelLib::IButton;
using Tarvel::JuceTarvelLib::ZoomableComponent;
using Tarvel::JuceTarvelLib::DeclarativeUI::SmartComponent;

void PresetListDropdownSettle()
{
    juce::MessageManager::getInstance()->runDispatchLoopUntil(50);
}

constexpr juce::uint32 kIconColour = 0xFFE04848;

class PresetListDropdown : public ViewFixture
{
protected:
    void SetUp() override
    {
        ViewFixture::SetUp();
        USBParameter& name = AddParam({"SLS_Preset_Name"});
        name.value.SetBytes(nullptr, 64);
        name.dataSize = 64;
        for (const char* flag : {"SLS_Preset_Modified", "SLS_Preset_Factory", "LoadDefaultPreset"})
            AddParam({flag});
        ASSERT_TRUE(BuildBase());
        view->setBounds(50, 50, 1000, 640);
        view->addToDesktop(juce::ComponentPeer::windowIsTemporary);
        view->setVisible(true);
        PresetListDropdownSettle();
        std::string description = SoftwareMixerToolbarDescription::Description();
        // A coloured icon to find on screen.
        const std::string icon = R"(<smartcomponent title="Icon" x="280" y="10" w="10" h="10"/>)";
        description.replace(description.find(icon), icon.size(),
                            R"(<smartcomponent title="Icon" x="280" y="10" w="10" h="10" bg-color="#FFE04848"/>)");
        ASSERT_TRUE(BuildDevice(description));
        PresetListDropdownSettle();
        toolbar = dynamic_cast<SoftwareMixerToolbar*>(Find("Presets"));
        ASSERT_NE(toolbar, nullptr);
        toolbar->SetPresetRoots(env.folder / "resources/preset", env.folder / "data/preset");
    }
    void TearDown() override
    {
        view->removeFromDesktop();
        ViewFixture::TearDown();
    }

    SmartComponent* Find(const std::string& n) { return view->GetDeviceBuilder()->FindComponent(n); }
    void Preset(const std::string& relative)
    {
        const fs::path file = env.folder / relative;
        fs::create_directories(file.parent_path());
        std::ofstream(file) << "PresetVersion: 1\n";
    }
    // Opens the list as the description's connection and the name button do.
    void Open()
    {
        Find("Preset List Dropdown")->Show();
        auto& name = *Find("Toolbar_Preset_Name");
        const juce::Point<float> at(5.f, 5.f);
        const auto event =
            juce::MouseEvent(juce::Desktop::getInstance().getMainMouseSource(), at, {}, 0.f, 0.f, 0.f, 0.f, 0.f, &name,
                             &name, juce::Time::getCurrentTime(), at, juce::Time::getCurrentTime(), 1, false);
        name.SetForcedHover(true);
        name.mouseDown(event);
        name.mouseUp(event);
        name.SetForcedHover(false);
        PresetListDropdownSettle();
    }
    juce::uint32 PixelIn(SmartComponent& c, int x, int y)
    {
        juce::Image image(juce::Image::ARGB, c.getWidth(), c.getHeight(), true);
        juce::Graphics g(image);
        c.paintEntireComponent(g, false);
        return image.getPixelAt(x, y).getARGB();
    }
    ZoomableComponent& Scroll() { return dynamic_cast<ZoomableComponent&>(*Find("Scroll")); }

    SoftwareMixerToolbar* toolbar = nullptr;
};

TEST_F(PresetListDropdown, EntriesIconsAndTheCurrentOne)
{
    Preset("resources/preset/Factory/Default.qlp");
    Preset("data/preset/User/Live.qlp");
    Preset("data/preset/User/Stage.qlp");
    toolbar->ApplyPreset("Live", false);
    Open();

    const std::vector<IButton*>& entries = toolbar->GetEntryButtons();
    ASSERT_EQ(entries.size(), 3u);
    ASSERT_EQ(toolbar->GetPresetList().size(), 3u);
    for (size_t i = 0; i < entries.size(); ++i)
    {
        const auto& preset = toolbar->GetPresetList()[i];
        SCOPED_TRACE(preset.name);
        EXPECT_EQ(entries[i]->getName().toStdString(), preset.name);
        EXPECT_TRUE(entries[i]->isShowing());
        EXPECT_EQ(entries[i]->GetToggleState(), preset.name == "Live");
        EXPECT_EQ(entries[i]->getHeight(), 40);
        // The factory icon, drawn where the template has it.
        EXPECT_EQ(PixelIn(*entries[i], 285, 15) == kIconColour, preset.factory);
    }
    EXPECT_EQ(Find("Preset List Dropdown")->getHeight(), 120);
    EXPECT_FALSE(Scroll().GetViewport().isVerticalScrollBarShown());

    // Picking an entry loads it, closes the list and ticks it alone.
    toolbar->onSmartComponentClicked(entries[0], {juce::Desktop::getInstance().getMainMouseSource(),
                                                  {},
                                                  {},
                                                  0.f,
                                                  0.f,
                                                  0.f,
                                                  0.f,
                                                  0.f,
                                                  entries[0],
                                                  entries[0],
                                                  juce::Time(),
                                                  {},
                                                  juce::Time(),
                                                  1,
                                                  false});
    PresetListDropdownSettle();
    EXPECT_FALSE(Find("Preset List Dropdown")->isVisible());
    EXPECT_EQ(toolbar->GetCurrentName(), toolbar->GetPresetList()[0].name);
}

TEST_F(PresetListDropdown, ALongListIsCappedAndScrolls)
{
    for (int i = 0; i < 12; ++i)
        Preset("data/preset/User/Mix " + std::to_string(i) + ".qlp");
    Open();
    ASSERT_EQ(toolbar->GetEntryButtons().size(), 12u);
    EXPECT_EQ(Find("Preset List Dropdown")->getHeight(), 200) << "the drop-down's own height";
    EXPECT_EQ(Scroll().getHeight(), 200);
    EXPECT_TRUE(Scroll().GetViewport().isVerticalScrollBarShown());
    EXPECT_FALSE(Scroll().GetViewport().isHorizontalScrollBarShown());
    EXPECT_GT(Find("Entries")->getHeight(), 200) << "the entries go on below";

    // Reopened with fewer presets, the list shrinks again and loses its bar.
    for (int i = 2; i < 12; ++i)
        fs::remove(env.folder / ("data/preset/User/Mix " + std::to_string(i) + ".qlp"));
    Find("Preset List Dropdown")->Hide();
    PresetListDropdownSettle();
    Open();
    EXPECT_EQ(toolbar->GetEntryButtons().size(), 2u);
    EXPECT_EQ(Find("Preset List Dropdown")->getHeight(), 80);
    EXPECT_FALSE(Scroll().GetViewport().isVerticalScrollBarShown());
}

// What a reader of the list meets: per entry in the container's child order, its name, text,
// place, tick, accessible title and factory icon.
std::vector<std::string> ListSnapshot(SmartComponent& entries)
{
    std::vector<std::string> rows;
    for (juce::Component* child : entries.getChildren())
    {
        auto* entry = dynamic_cast<IButton*>(child);
        if (entry == nullptr)
        {
            rows.push_back("other child");
            continue;
        }
        std::string row = entry->getName().toStdString() + "|" + entry->GetText() + "|" +
                          entry->getBounds().toString().toStdString() + "|" + (entry->GetToggleState() ? "on" : "off") +
                          "|" + (entry->isShowing() ? "shown" : "hidden") + "|" + entry->getTitle().toStdString() +
                          "|" + std::to_string(entry->getNumChildComponents());
        for (juce::Component* icon : entry->getChildren())
            row += "|" + icon->getName().toStdString() + " " + icon->getBounds().toString().toStdString();
        rows.push_back(row);
    }
    return rows;
}

TEST_F(PresetListDropdown, AReopenedListIsTheOneAFreshBuildMakes)
{
    Preset("resources/preset/Factory/Default.qlp");
    Preset("data/preset/User/Live.qlp");
    Preset("data/preset/User/Stage.qlp");
    toolbar->ApplyPreset("Live", false);
    Open();
    ASSERT_EQ(toolbar->GetEntryButtons().size(), 3u);
    IButton* const first = toolbar->GetEntryButtons()[0];

    // A kept entry now current and a new preset among them: the same names at the head stay.
    Preset("data/preset/User/Mix.qlp");
    toolbar->ApplyPreset("Default", true);
    Find("Preset List Dropdown")->Hide();
    Open();
    ASSERT_EQ(toolbar->GetEntryButtons().size(), 4u);
    EXPECT_EQ(toolbar->GetEntryButtons()[0], first) << "an entry that still lists its preset is kept";
    const std::vector<std::string> refilled = ListSnapshot(*Find("Entries"));

    // The same list made from nothing: every entry deleted by an empty list first.
    toolbar->SetPresetRoots(env.folder / "none/a", env.folder / "none/b");
    Find("Preset List Dropdown")->Hide();
    Open();
    ASSERT_TRUE(toolbar->GetEntryButtons().empty());
    toolbar->SetPresetRoots(env.folder / "resources/preset", env.folder / "data/preset");
    Find("Preset List Dropdown")->Hide();
    Open();
    EXPECT_EQ(refilled, ListSnapshot(*Find("Entries")));
    EXPECT_EQ(refilled.size(), 4u);
}

} // namespace
