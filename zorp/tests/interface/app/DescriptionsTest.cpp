// The shipped interface descriptions build over the shipped parameter maps without a logged
// error, and the names the view and the start-up look for are there.
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <functional>
#include <iterator>
#include <map>
#include <memory>
#include <regex>
#include <set>
#include <string>

#include "ViewTestSupport.h"
#include "BaltaroLib/UnitModels.h"
#include "Resources.h"
#include "Controller/Quillet/QuilletController.h"
#include "gui/app/BaltaroApplication.h"
#include "gui/app/ConsoleView.h"
#include "gui/toolbar/BaltaroToolbar.h"
#include "gui/sliders/WithBaltaroFader.h"
#include "core/widgets/buttons/Button.h"
#include "core/widgets/windows/AboutPanel.h"
#include "core/widgets/windows/MessagePopup.h"
#include "core/widgets/windows/TTopLevelComponent.h"

namespace
{

namespace fs = std::filesystem;
using Tarvel::Baltaro::ConsoleView;
using Tarvel::JuceTarvelLib::DeclarativeUI::SmartComponent;

class Descriptions : public ViewTest::ControllerFixture
{
protected:
    void SetUp() override
    {
        ControllerFixture::SetUp();
        Tarvel::Resources::GetInstance()->AddNewResourcesPath(env.folder / "resources");
        view = std::make_unique<ConsoleView>();
        view->SetController(controller.get());
        controller->SetView(view.get());
    }
    void TearDown() override
    {
        controller->SetView(nullptr);
        view.reset();
        ControllerFixture::TearDown();
    }

    static std::string Shipped(const std::string& name)
    {
        return (fs::path(QC_DEFAULT_SOURCE_DIR) / "resources" / name).string();
    }

    std::unique_ptr<ConsoleView> view;
};

TEST_F(Descriptions, BaseInterfaceBuildsWithTheNamesTheViewUses)
{
    ControllerTest::LogCapture log({"gui", "description", "parameters"});
    ASSERT_TRUE(view->BuildBaseGUI(Shipped("gui_base.xml"))) << log.Messages("error");
    EXPECT_TRUE(log.Messages("error").empty()) << log.Messages("error");
    auto& base = view->GetBaseBuilder();
    for (const char* name :
         {"Baltaro Toolbar", "Toolbar_Settings_Button", "Device View", "No Device", "Toolbar_bottom_Description"})
        EXPECT_NE(base.FindComponent(name), nullptr) << name;
    ASSERT_NE(view->GetNoDevicePanel(), nullptr);
    EXPECT_NE(view->GetNoDevicePanel()->GetChild("No Device Label", false), nullptr);
    // One resolution for each value of "BASE_Size", the smallest first.
    EXPECT_EQ(view->GetBaseSizes(), (std::vector<std::string>{"100%", "125%", "150%", "175%", "200%"}));
}

TEST_F(Descriptions, EachDeviceInterfaceBuildsOverItsMap)
{
    const struct
    {
        const char* model;
        std::vector<const char*> names;
    } cases[] = {
        {"QL4",
         {"Preferences Button",
          "IO Button",
          "Main Mixer Button",
          "Cue Mixer Button",
          "Settings Window",
          "Upgrade Status Bar",
          "Upgrade Latest Button",
          "Firmware Upgrade Button",
          "ShortcutsPanel",
          "Main Mixer Channels",
          "Cue Mixer Channels",
          "Mixer 1 Channel 0_Mute",
          "MessagePopup",
          "IO Settings",
          "Outputs Panel",
          "Device Selection",
          "Cue 2 Mixer Channels",
          "Mixer 3 Pair 3 Stereo_Level",
          "Mixer 3 Channel 9_Level",
          "Settings_Close",
          "Shortcuts_Close",
          "Folder Notice Label"}},
        {"QL1",
         {"Preferences Button", "IO Button", "Main Mixer Button", "Settings Window", "Upgrade Status Bar",
          "Main Mixer Channels", "Software Mixer", "IO Settings", "Device Selection", "ShortcutsPanel",
          "Settings_Close", "Shortcuts_Close", "Folder Notice Label"}},
        {"QL2",
         {"Preferences Button", "IO Button", "Main Mixer Button", "Settings Window", "Upgrade Status Bar",
          "Main Mixer Channels", "Software Mixer", "IO Settings", "Device Selection", "ShortcutsPanel",
          "Settings_Close", "Shortcuts_Close", "Folder Notice Label"}},
        {"New QL1",
         {"Preferences Button", "Settings Window", "Device Selection", "ShortcutsPanel", "Folder Notice Label"}},
        {"New QL2",
         {"Preferences Button", "Settings Window", "Device Selection", "ShortcutsPanel", "Folder Notice Label"}},
        {"New QL4",
         {"Preferences Button", "Settings Window", "Device Selection", "ShortcutsPanel", "Folder Notice Label"}},
        // No unit, no list of units to choose from: no settings window.
        {"NoDevice", {}},
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE(c.model);
        // A view of its own for each: a second device interface in one view logs the
        // view's own reconnection of the "No Device" panel, which is not the description's.
        controller->SetView(nullptr);
        view = std::make_unique<ConsoleView>();
        view->SetController(controller.get());
        controller->SetView(view.get());
        ASSERT_TRUE(view->BuildBaseGUI(Shipped("gui_base.xml")));
        ASSERT_TRUE(Registry().LoadDeviceParamFile(env.DeviceMap(c.model)));
        ControllerTest::LogCapture log({"gui", "description", "parameters"});
        EXPECT_TRUE(
            view->BuildDeviceGUI(env.DeviceMap(c.model).substr(0, env.DeviceMap(c.model).size() - 9) + "gui.xml"))
            << log.Messages("error");
        EXPECT_TRUE(log.Messages("error").empty()) << log.Messages("error");
        for (const char* name : c.names)
            EXPECT_NE(view->GetDeviceBuilder()->FindComponent(name), nullptr) << name;
        // The windows the view opens and closes are top-level panels, as it expects.
        for (const char* name : {"Settings Window", "ShortcutsPanel"})
        {
            SmartComponent* panel = view->GetDeviceBuilder()->FindComponent(name);
            if (panel != nullptr)
            {
                EXPECT_NE(dynamic_cast<Tarvel::JuceTarvelLib::TTopLevelComponent*>(panel), nullptr) << name;
            }
        }
        // The shortcuts panel has its title and the keyboard's own keys, each inside it.
        if (SmartComponent* panel = view->GetDeviceBuilder()->FindComponent("ShortcutsPanel"))
            for (const char* name : {"Shortcuts_Title", "Shortcut_Tab / Shift + Tab", "Shortcut_Space or Return",
                                     "Shortcut_Arrows, Page Up / Down", "Shortcuts_Close"})
            {
                SmartComponent* row = view->GetDeviceBuilder()->FindComponent(name);
                ASSERT_NE(row, nullptr) << name;
                EXPECT_TRUE(panel->getLocalBounds().contains(row->getBoundsInParent())) << name;
            }
        if (std::string(c.model) == "QL4")
        {
            // The channel faders are the device's own, with their 0 dB magnet zone.
            for (const char* fader : {"Mixer 1 Channel 0_Level", "Mixer 2 Channel 3_Level"})
                EXPECT_NE(dynamic_cast<Tarvel::JuceTarvelLib::Baltaro::WithBaltaroFader*>(
                              view->GetDeviceBuilder()->FindComponent(fader)),
                          nullptr)
                    << fader;
            EXPECT_NE(dynamic_cast<Tarvel::JuceTarvelLib::MessagePopup*>(
                          view->GetDeviceBuilder()->FindComponent("MessagePopup")),
                      nullptr);
        }
    }
}

// Nothing of an interface is cut off by the edge of what holds it.
TEST_F(Descriptions, EveryComponentLiesInsideItsParent)
{
    std::vector<std::string> outside;
    const std::function<void(juce::Component&, const std::string&)> check = [&](juce::Component& parent,
                                                                                const std::string& where) {
        for (juce::Component* child : parent.getChildren())
        {
            // One pixel of rounding from the proportional layout. A hidden child shows nothing
            // (a popup leaves its unused parts hidden when it fits itself to its content),
            // while the children of a hidden page are checked all the same.
            if (child->isVisible() && !parent.getLocalBounds().expanded(1).contains(child->getBounds()))
                outside.push_back(
                    where + ": " + child->getName().toStdString() + " " + child->getBounds().toString().toStdString() +
                    " in " + parent.getName().toStdString() + " " + parent.getLocalBounds().toString().toStdString());
            check(*child, where);
        }
    };
    ASSERT_TRUE(view->BuildBaseGUI(Shipped("gui_base.xml")));
    check(view->GetBaltaroViewComp(), "gui_base.xml");
    for (const char* model : {"QL4", "QL1", "QL2", "NoDevice"})
    {
        controller->SetView(nullptr);
        view = std::make_unique<ConsoleView>();
        view->SetController(controller.get());
        controller->SetView(view.get());
        ASSERT_TRUE(view->BuildBaseGUI(Shipped("gui_base.xml")));
        view->SetBaseResolution("200%");
        ASSERT_TRUE(Registry().LoadDeviceParamFile(env.DeviceMap(model)));
        ASSERT_TRUE(view->BuildDeviceGUI(Shipped(std::string("devices/") + model + "/gui.xml"))) << model;
        check(view->GetBaltaroViewComp(), model);
    }
    EXPECT_TRUE(outside.empty()) << [&] {
        std::string all;
        for (const std::string& line : outside)
            all += line + "\n";
        return all;
    }();
}

// The mix pages that "Current Mixer" does not show are built when one is shown: placed as a
// whole build at that size places them, showing the registry's values as the pages built at
// once do, in the keyboard's order; a unit that goes while they wait takes them along.
TEST_F(Descriptions, TheHiddenMixPagesAreBuiltWhenShownAsAWholeBuildWouldBe)
{
    const std::string gui = Shipped("devices/QL4/gui.xml");
    const std::vector<std::string> parts = {"Mixer 2 Channel 3_Level", "Mixer 2 Pair 0 Stereo_Note 1",
                                            "Mixer 3 Pair 3 Stereo_Level", "Mixer 3 Bus_Level"};
    const auto placeIn = [](SmartComponent& root, SmartComponent& part) {
        return root.getLocalArea(&part, part.getLocalBounds());
    };
    ASSERT_TRUE(view->BuildBaseGUI(Shipped("gui_base.xml")));
    view->SetBaseResolution("150%");
    ASSERT_TRUE(Registry().LoadDeviceParamFile(env.DeviceMap("QL4")));
    ASSERT_TRUE(view->BuildDeviceGUI(gui));
    std::map<std::string, juce::Rectangle<int>> whole;
    for (const std::string& name : parts)
    {
        SmartComponent* part = view->GetDeviceBuilder()->FindComponent(name);
        ASSERT_NE(part, nullptr) << name;
        whole[name] = placeIn(*view->GetDeviceBuilder()->GetRootComponent(), *part);
    }

    for (const int shownMix : {0, 2})
    {
        SCOPED_TRACE(shownMix);
        controller->SetView(nullptr);
        view = std::make_unique<ConsoleView>();
        view->SetController(controller.get());
        controller->SetView(view.get());
        ASSERT_TRUE(view->BuildBaseGUI(Shipped("gui_base.xml")));
        view->SetBaseResolution("150%");
        auto& registry = Registry();
        const auto& currentMixer = registry.GetParamByName("Current Mixer");
        registry.SetParamValue(currentMixer.id, shownMix / 2.0f, false);
        for (const char* level : {"Mixer 1 Channel 0 Level", "Mixer 2 Channel 0 Level", "Mixer 3 Channel 0 Level"})
            registry.SetParamValue(registry.GetParamByName(level).id, 0.3f, false);
        // IN 1 muted and shown in each mix, IN 2 hidden, IN 3-4 a stereo pair.
        for (const char* mix : {"MainMix", "Cue1Mix", "Cue2Mix"})
        {
            const std::string prefix(mix);
            registry.SetParamValue(registry.GetParamByName(prefix + "ChanMute_0").id, 1.0f, false);
            registry.SetParamValue(registry.GetParamByName(prefix + "ChanStereoShow_1").id, 1.0f, false);
            registry.SetParamValue(registry.GetParamByName(prefix + "ChanShow_0").id, 1.0f, false);
            registry.SetParamValue(registry.GetParamByName(prefix + "ChanShow_1").id, 0.0f, false);
        }
        view->LoadDeviceGUI(gui);
        auto* builder = view->GetDeviceBuilder();
        ASSERT_NE(builder, nullptr);
        ASSERT_TRUE(view->HasDeferredParts());
        const std::string shown = ConsoleView::kMixPages[shownMix];
        EXPECT_EQ(builder->GetDeferredComponents().count(shown), 0u);
        EXPECT_EQ(builder->GetDeferredComponents().size(), 2u);
        EXPECT_EQ(builder->FindComponent("Mixer 2 Channel 3_Level"), nullptr);
        EXPECT_EQ(builder->FindAction("Main Layer"), nullptr);
        // The opening's first values, to what was built at once.
        for (const auto& [id, record] : registry.deviceParams)
            record.NotifyViews();

        const std::string hidden = *builder->GetDeferredComponents().begin();
        builder->FindComponent(hidden)->setVisible(true);
        EXPECT_FALSE(view->HasDeferredParts());
        SmartComponent* root = builder->GetRootComponent();
        for (const std::string& name : parts)
        {
            SmartComponent* part = builder->FindComponent(name);
            ASSERT_NE(part, nullptr) << name;
            EXPECT_EQ(placeIn(*root, *part), whole[name]) << name;
        }
        const std::string expected = builder->FindComponent(std::string("Mixer 1 Channel 0_Level Value"))->GetText();
        EXPECT_FALSE(expected.empty());
        for (const char* text : {"Mixer 2 Channel 0_Level Value", "Mixer 3 Channel 0_Level Value"})
            EXPECT_EQ(builder->FindComponent(text)->GetText(), expected) << text;
        for (const char* mute : {"Mixer 1 Channel 0_Mute", "Mixer 2 Channel 0_Mute", "Mixer 3 Channel 0_Mute"})
        {
            auto* button = dynamic_cast<Tarvel::JuceTarvelLib::Button*>(builder->FindComponent(mute));
            ASSERT_NE(button, nullptr) << mute;
            EXPECT_TRUE(button->GetToggleState()) << mute << " does not show the registry's value";
        }
        for (const int mixer : {1, 2, 3})
        {
            const std::string prefix = "Mixer " + std::to_string(mixer);
            EXPECT_TRUE(builder->FindComponent(prefix + " Pair 1 Stereo")->isVisible()) << prefix;
            EXPECT_FALSE(builder->FindComponent(prefix + " Pair 1 Mono")->isVisible()) << prefix;
            EXPECT_FALSE(builder->FindComponent(prefix + " Channel 1")->isVisible()) << prefix;
            EXPECT_TRUE(builder->FindComponent(prefix + " Channel 0")->isVisible()) << prefix;
        }
        EXPECT_NE(builder->FindAction("Main Layer"), nullptr);
    }

    // Gone before its pages were built: what was posted for them finds nothing to build.
    view->LoadDeviceGUI(gui);
    ASSERT_TRUE(view->HasDeferredParts());
    view->UnloadDeviceGUI();
    juce::MessageManager::getInstance()->runDispatchLoopUntil(50);
    EXPECT_EQ(view->GetDeviceBuilder(), nullptr);
}

// The toolbar is the settings menu's; the tabs and the settings button of each unit's interface
// show what they name.
TEST_F(Descriptions, TabsSettingsAndMenuAct)
{
    ASSERT_TRUE(view->BuildBaseGUI(Shipped("gui_base.xml")));
    auto* toolbar =
        dynamic_cast<Tarvel::Baltaro::BaltaroToolbar*>(view->GetBaseBuilder().FindComponent("Baltaro Toolbar"));
    ASSERT_NE(toolbar, nullptr) << "the toolbar has no settings menu";
    EXPECT_GT(toolbar->GetMenuItemHeight(), 0);
    // "About" opens the about panel, which tells the build's version and build time (those that
    // the command line's --version and the README's build number give).
    SmartComponent* about = view->GetBaseBuilder().FindComponent("About");
    ASSERT_NE(about, nullptr);
    EXPECT_FALSE(about->isVisible());
    toolbar->RunMenuItem(Tarvel::Baltaro::BaltaroToolbar::About);
    EXPECT_TRUE(about->isVisible());
    SmartComponent* version = view->GetBaseBuilder().FindComponent("About_Version");
    ASSERT_NE(version, nullptr);
    EXPECT_EQ(version->GetText(), Tarvel::JuceTarvelLib::AboutPanel::VersionText());
    SmartComponent* buildTime = view->GetBaseBuilder().FindComponent("About_BuildTime");
    ASSERT_NE(buildTime, nullptr);
    EXPECT_EQ(buildTime->GetText(), Tarvel::JuceTarvelLib::AboutPanel::BuildTimeText());
    EXPECT_TRUE(buildTime->isVisible());

    const struct
    {
        const char* model;
        std::vector<const char*> pages; // of tabs 1, 2, 3
    } cases[] = {
        {"QL4", {"IO Settings", "Main Mixer Channels", "Cue Mixer Channels"}},
        {"QL1", {"IO Settings", "Main Mixer Channels"}},
        {"QL2", {"IO Settings", "Main Mixer Channels"}},
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE(c.model);
        controller->SetView(nullptr);
        view = std::make_unique<ConsoleView>();
        view->SetController(controller.get());
        controller->SetView(view.get());
        ASSERT_TRUE(view->BuildBaseGUI(Shipped("gui_base.xml")));
        ASSERT_TRUE(Registry().LoadDeviceParamFile(env.DeviceMap(c.model)));
        ASSERT_TRUE(view->BuildDeviceGUI(Shipped(std::string("devices/") + c.model + "/gui.xml")));
        auto* builder = view->GetDeviceBuilder();
        // Shown within the unit's interface: itself and every parent up to its root visible.
        const auto visible = [&](const char* name) {
            for (juce::Component* up = builder->FindComponent(name); up != nullptr; up = up->getParentComponent())
            {
                if (!up->isVisible())
                    return false;
                if (up == view->GetBaseBuilder().GetDeviceView())
                    return true;
            }
            return false;
        };
        const auto shown = [&](size_t page) {
            for (size_t i = 0; i < c.pages.size(); ++i)
                if (visible(c.pages[i]) != (i == page))
                    return false;
            return true;
        };
        EXPECT_TRUE(shown(1)) << "the mix shows first";
        for (const size_t tab : {0u, 2u, 1u})
        {
            if (tab >= c.pages.size())
                continue;
            view->ClickTabButton(static_cast<int>(tab) + 1);
            EXPECT_TRUE(shown(tab)) << "tab " << tab + 1;
        }
        if (std::string(c.model) == "QL4")
        {
            // Ctrl + Tab steps from the shown mix through the three; the mix tabs choose
            // the main and cue 1 mixes again.
            const auto mixShown = [&](const char* mix) {
                bool only = visible(mix);
                for (const char* other : {"Main Mixer Channels", "Cue Mixer Channels", "Cue 2 Mixer Channels"})
                    if (std::string(other) != mix)
                        only = only && !visible(other);
                return only;
            };
            const juce::KeyPress ctrlTab(juce::KeyPress::tabKey, juce::ModifierKeys::ctrlModifier, 0);
            EXPECT_TRUE(view->keyPressed(ctrlTab, nullptr));
            EXPECT_TRUE(mixShown("Cue Mixer Channels"));
            EXPECT_TRUE(view->keyPressed(ctrlTab, nullptr));
            EXPECT_TRUE(mixShown("Cue 2 Mixer Channels"));
            EXPECT_TRUE(view->keyPressed(ctrlTab, nullptr));
            EXPECT_TRUE(mixShown("Main Mixer Channels"));
            view->keyPressed(ctrlTab, nullptr);
            view->keyPressed(ctrlTab, nullptr);
            view->ClickTabButton(3);
            EXPECT_TRUE(mixShown("Cue Mixer Channels"));
            view->ClickTabButton(2);
            EXPECT_TRUE(mixShown("Main Mixer Channels"));
        }
        SmartComponent* settings = builder->FindComponent("Settings Window");
        EXPECT_FALSE(settings->isVisible());
        view->ClickPreferencesButton();
        EXPECT_TRUE(settings->isVisible());
        view->CloseSettingsWindow();
        EXPECT_FALSE(settings->isVisible());
    }
}

TEST_F(Descriptions, ABrokenDeviceInterfaceLeavesTheNoDevicePanelShowing)
{
    ASSERT_TRUE(view->BuildBaseGUI(Shipped("gui_base.xml")));
    Tarvel::JuceTarvelLib::DeclarativeUI::SmartComponent* panel = view->GetNoDevicePanel();
    ASSERT_NE(panel, nullptr);
    const std::string broken = env.folder.Write("resources/devices/QL4/gui.xml", "<rootnode><components>");
    {
        ControllerTest::LogCapture log({"gui"});
        view->LoadDeviceGUI(broken);
        EXPECT_FALSE(log.Messages("error").empty());
    }
    // The unit is connected, so the controller asks to hide the panel: it stays.
    view->ShowNoDevice(false, "Please connect your QL4");
    EXPECT_TRUE(view->DeviceGUIFailed());
    EXPECT_TRUE(panel->isVisible());

    // The next device interface takes the panel away again.
    view->UnloadDeviceGUI();
    ASSERT_TRUE(Registry().LoadDeviceParamFile(env.DeviceMap("New QL4")));
    view->LoadDeviceGUI(Shipped("devices/New QL4/gui.xml"));
    view->ShowNoDevice(false, "");
    EXPECT_FALSE(panel->isVisible());
}

} // namespace

namespace
{

// Each unit's manual, as the controller names it, is built from a text source of the
// repository (the build renders resources/manual/<name>.ms to <name>_1.0.pdf).
TEST(Manuals, EachUnitsManualHasItsSource)
{
    for (const Tarvel::BaltaroLib::UnitModel& model : Tarvel::BaltaroLib::kUnitModels)
    {
        if (model.family != Tarvel::BaltaroLib::UnitFamily::Quillet)
            continue;
        const std::string pdf = Tarvel::Quillet::QuilletController::ManualFileFor(model.productId);
        EXPECT_EQ(pdf, model.manual);
        const std::string suffix = "_1.0.pdf";
        ASSERT_TRUE(pdf.size() > suffix.size() && pdf.ends_with(suffix)) << pdf;
        const fs::path source = fs::path(QC_DEFAULT_SOURCE_DIR) / "resources" / "manual" /
                                (pdf.substr(0, pdf.size() - suffix.size()) + ".ms");
        EXPECT_TRUE(fs::is_regular_file(source)) << source;
    }
}

// The model table and the shipped maps name the same units: every device folder's map is
// of the product id whose row has the folder's name ("New <name>" for a Quillet model's
// initialisation id), and every Quillet model has both folders.
TEST(ModelTable, EachDeviceFolderIsTheRowOfItsProductId)
{
    using Tarvel::BaltaroLib::UnitModel;
    const fs::path devices = fs::path(QC_DEFAULT_SOURCE_DIR) / "resources" / "devices";
    std::set<std::string> folders;
    for (const fs::directory_entry& folder : fs::directory_iterator(devices))
    {
        std::ifstream map(folder.path() / "param.xml");
        const std::string text((std::istreambuf_iterator<char>(map)), std::istreambuf_iterator<char>());
        std::smatch id;
        if (!std::regex_search(text, id, std::regex(R"re(product-id="0x([0-9A-Fa-f]+)")re")))
            continue;
        const int32_t productId = std::stoi(id[1].str(), nullptr, 16);
        const std::string name = folder.path().filename().string();
        folders.insert(name);
        if (productId == 0)
            continue; // the page without a unit
        const UnitModel* model = Tarvel::BaltaroLib::FindUnitModel(productId);
        ASSERT_NE(model, nullptr) << name << ": no row for its product id " << productId;
        const bool init = Tarvel::BaltaroLib::AwaitsInitialisation(productId);
        EXPECT_EQ(name, (init ? "New " : "") + std::string(model->name)) << "product id " << productId;
        EXPECT_EQ(model->productId == productId, !init) << name;
    }
    for (const UnitModel& model : Tarvel::BaltaroLib::kUnitModels)
        if (model.family == Tarvel::BaltaroLib::UnitFamily::Quillet)
        {
            EXPECT_TRUE(folders.contains(std::string(model.name))) << model.name;
            EXPECT_TRUE(folders.contains("New " + std::string(model.name))) << model.name;
        }
}

} // namespace

// No text of a unit's interface is much smaller than the strips' level readouts: the smallest
// notes (a link's, a switch's) and the update's progress stay readable at the window's first
// size.
TEST_F(Descriptions, EveryTextIsAtLeastNearlyAsLargeAsTheLevelReadouts)
{
    for (const char* model : {"QL4", "QL1", "QL2"})
    {
        SCOPED_TRACE(model);
        controller->SetView(nullptr);
        view = std::make_unique<ConsoleView>();
        view->SetController(controller.get());
        controller->SetView(view.get());
        ASSERT_TRUE(view->BuildBaseGUI(Shipped("gui_base.xml")));
        ASSERT_TRUE(Registry().LoadDeviceParamFile(env.DeviceMap(model)));
        ASSERT_TRUE(view->BuildDeviceGUI(Shipped(std::string("devices/") + model + "/gui.xml")));
        std::vector<std::pair<std::string, float>> texts;
        float readout = 0.0f;
        const std::function<void(juce::Component&)> walk = [&](juce::Component& parent) {
            for (juce::Component* child : parent.getChildren())
            {
                if (auto* smart = dynamic_cast<SmartComponent*>(child))
                {
                    const auto& text = smart->GetCurrentDrawable().GetTextDrawable();
                    const std::string name = smart->getName().toStdString();
                    // Watches and other helpers are smaller than their text and show none of it.
                    if (!text.GetDisplayText().empty() &&
                        static_cast<float>(smart->getHeight()) >= text.GetFont().getHeight())
                        texts.emplace_back(name, text.GetFont().getHeight());
                    if (readout == 0.0f && name.size() > 12 && name.rfind("_Level Value") == name.size() - 12)
                        readout = text.GetFont().getHeight();
                }
                walk(*child);
            }
        };
        walk(view->GetBaltaroViewComp());
        ASSERT_GT(readout, 0.0f) << "no level readout";
        std::string small;
        for (const auto& [name, height] : texts)
            if (height < readout * 0.85f)
                small += name + " (" + std::to_string(height) + ") ";
        EXPECT_TRUE(small.empty()) << "smaller than " << readout << ": " << small;
        // The update's progress bar writes its percentage at 0.6 of its height.
        SmartComponent* progress = view->GetDeviceBuilder()->FindComponent("Upgrade Status Bar");
        ASSERT_NE(progress, nullptr);
        EXPECT_GE(static_cast<float>(progress->getHeight()) * 0.6f, readout * 0.85f) << progress->getHeight();
    }
}
