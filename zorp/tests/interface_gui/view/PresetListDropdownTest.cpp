// The software mixer toolbar's list of presets in a real window: one entry per preset file in
// the list's order, the factory icon on factory entries only, the current preset ticked, and a
// height that follows the list up to the drop-down's own, with a scroll bar from there on.
// A long list makes components only for the entries its view shows, as it scrolls.
#include <gtest/gtest.h>

#include <cstdio>
#include <filesystem>
#include <fstream>
#include <functional>

#include "SoftwareMixerToolbarDescription.h"
#include "ViewFixture.h"
#include "gui/presets/SoftwareMixerToolbar.h"
#include "core/widgets/buttons/IButton.h"
#include "core/widgets/layout/ZoomableComponent.h"

namespace
{

namespace fs = std::filesystem;
using namespace ViewTest;
using Tarvel::Baltaro::PresetListEntry;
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
    // Writes count user presets, "Mix 00000" on: one file linked under every name.
    void ManyPresets(const std::string& folder, size_t count)
    {
        const fs::path user = fs::path(env.folder / folder) / "User";
        fs::create_directories(user);
        const fs::path first = user / "Mix 00000.qlp";
        std::ofstream(first) << "PresetVersion: 1\n";
        for (size_t i = 1; i < count; ++i)
        {
            char name[32];
            std::snprintf(name, sizeof name, "Mix %05zu.qlp", i);
            fs::create_hard_link(first, user / name);
        }
    }
    // A click on an entry as the button reports it.
    void Pick(IButton& entry)
    {
        const juce::MouseEvent e(juce::Desktop::getInstance().getMainMouseSource(), {}, {}, 0.f, 0.f, 0.f, 0.f, 0.f,
                                 &entry, &entry, juce::Time(), {}, juce::Time(), 1, false);
        toolbar->onSmartComponentClicked(&entry, e);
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

// Ten thousand presets: the entries made are those of the view and its margins, every row the
// view shows has its entry in its place wherever the keys, the wheel or the bar take it, and the
// last one is reached and picked.
TEST_F(PresetListDropdown, ALongListMakesTheEntriesOfItsViewAsItScrolls)
{
    constexpr size_t kCount = 10000;
    ManyPresets("data/preset", kCount);
    Open();
    const std::vector<PresetListEntry>& list = toolbar->GetPresetList();
    ASSERT_EQ(list.size(), kCount);
    juce::Viewport& viewport = Scroll().GetViewport();
    SmartComponent& entries = *Find("Entries");
    EXPECT_EQ(entries.getHeight(), static_cast<int>(kCount) * 40 + 1) << "the bar spans every preset";
    EXPECT_TRUE(viewport.isVerticalScrollBarShown());
    // The 200-pixel view shows five rows and a part of a sixth.
    const size_t most = 200 / 40 + 1 + 2 * SoftwareMixerToolbar::kEntryMargin;
    const auto inView = [&](const std::string& step) {
        SCOPED_TRACE(step);
        const std::vector<IButton*>& made = toolbar->GetEntryButtons();
        EXPECT_LE(made.size(), most);
        EXPECT_LE(static_cast<size_t>(entries.getNumChildComponents()), most + 2) << "components besides the entries";
        const juce::Rectangle<int> area = viewport.getViewArea();
        ASSERT_FALSE(area.isEmpty());
        const size_t top = static_cast<size_t>(area.getY() / 40);
        const size_t bottom = std::min(list.size() - 1, static_cast<size_t>((area.getBottom() - 1) / 40));
        const size_t first = toolbar->GetFirstEntryIndex();
        ASSERT_LE(first, top) << "a row in view has no entry";
        ASSERT_GT(first + made.size(), bottom) << "a row in view has no entry";
        for (size_t i = top; i <= bottom; ++i)
        {
            IButton* entry = made[i - first];
            ASSERT_NE(entry, nullptr);
            EXPECT_EQ(entry->getName().toStdString(), list[i].name);
            EXPECT_EQ(entry->GetText(), list[i].name);
            EXPECT_EQ(entry->getBounds(), juce::Rectangle<int>(0, static_cast<int>(i) * 40, 300, 40));
            EXPECT_TRUE(entry->isShowing());
        }
    };
    inView("opened");
    EXPECT_EQ(viewport.getViewPositionY(), 0);

    const auto key = [&](int code) { return [&viewport, code] { viewport.keyPressed(juce::KeyPress(code)); }; };
    const auto wheel = [&] {
        // Over the entry at the view's middle, passed up to the view as a real one is.
        IButton& under = *toolbar->GetEntryButtons()[toolbar->GetEntryButtons().size() / 2];
        juce::MouseWheelDetails details{};
        details.deltaY = 1.0f;
        const juce::MouseEvent e(juce::Desktop::getInstance().getMainMouseSource(), {5.f, 5.f}, {}, 0.f, 0.f, 0.f, 0.f,
                                 0.f, &under, &under, juce::Time::getCurrentTime(), {5.f, 5.f},
                                 juce::Time::getCurrentTime(), 0, false);
        under.mouseWheelMove(e, details);
    };
    const struct
    {
        const char* step;
        std::function<void()> act;
    } steps[] = {
        {"End", key(juce::KeyPress::endKey)},
        {"Page Up", key(juce::KeyPress::pageUpKey)},
        {"Up", key(juce::KeyPress::upKey)},
        {"the wheel up", wheel},
        {"the bar dragged to the middle",
         [&] { viewport.getVerticalScrollBar().setCurrentRangeStart(static_cast<double>(kCount) * 40 / 2); }},
        {"Page Down", key(juce::KeyPress::pageDownKey)},
        {"Down", key(juce::KeyPress::downKey)},
        {"Home", key(juce::KeyPress::homeKey)},
        {"End again", key(juce::KeyPress::endKey)},
    };
    int position = viewport.getViewPositionY();
    for (const auto& step : steps)
    {
        step.act();
        // The bar tells the view of its move from the message loop.
        const auto until = juce::Time::getMillisecondCounter() + 5000;
        while (viewport.getViewPositionY() == position && juce::Time::getMillisecondCounter() < until)
            juce::MessageManager::getInstance()->runDispatchLoopUntil(10);
        EXPECT_NE(viewport.getViewPositionY(), position) << step.step << " did not scroll";
        position = viewport.getViewPositionY();
        inView(step.step);
    }

    // The last preset, at the bottom of the view, picked.
    ASSERT_EQ(viewport.getViewArea().getBottom(), static_cast<int>(kCount) * 40 + 1);
    IButton* last = toolbar->GetEntryButtons().back();
    ASSERT_EQ(last->getName().toStdString(), list.back().name);
    Pick(*last);
    EXPECT_FALSE(Find("Preset List Dropdown")->isVisible());
    EXPECT_EQ(toolbar->GetCurrentName(), "Mix 09999");

    // Opened again at the end, the picked one alone is ticked.
    Open();
    inView("opened again");
    for (IButton* entry : toolbar->GetEntryButtons())
        EXPECT_EQ(entry->GetToggleState(), entry->getName() == "Mix 09999") << entry->getName();

    // A short list after it: the view comes back within it and every entry is made.
    ManyPresets("short/preset", 12);
    toolbar->SetPresetRoots(env.folder / "resources/preset", env.folder / "short/preset");
    Find("Preset List Dropdown")->Hide();
    Open();
    inView("a short list after the long one");
    EXPECT_EQ(toolbar->GetEntryButtons().size(), 12u);
    EXPECT_EQ(entries.getHeight(), 12 * 40 + 1);
    EXPECT_EQ(entries.getNumChildComponents(), 12) << "spacers left over";
}

} // namespace
