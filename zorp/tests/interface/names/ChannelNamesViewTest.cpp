// The channel names on the shipped interfaces, headless: every channel of a model is found on
// its interface, a name shows wherever its channel does, a hidden pair leaves every mixer
// with the strips after it moved up, and a name as long as a name can be is said so.
#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <cmath>
#include <cstdint>
#include <filesystem>
#include <functional>
#include <map>
#include <memory>
#include <string>
#include <utility>
#include <vector>

#include "ViewTestSupport.h"
#include "Controller/Names/ChannelNames.h"
#include "Resources.h"
#include "gui/app/ConsoleView.h"
#include "gui/mixer/MixerComponent.h"
#include "gui/names/ChannelNamesView.h"
#include "core/widgets/combobox/Combobox.h"

namespace
{

namespace fs = std::filesystem;
using Tarvel::Baltaro::ChannelNames;
using Tarvel::Baltaro::ChannelNamesView;
using Tarvel::Baltaro::ChannelsOfModel;
using Tarvel::Baltaro::ConsoleView;
using Tarvel::JuceTarvelLib::DeclarativeUI::SmartComponent;

class ChannelNamesViewTest : public ViewTest::ControllerFixture
{
protected:
    void SetUp() override
    {
        ControllerFixture::SetUp();
        Tarvel::Resources::GetInstance()->AddNewResourcesPath(env.folder / "resources");
    }
    void TearDown() override
    {
        names.reset();
        if (view != nullptr)
        {
            controller->SetView(nullptr);
            view.reset();
        }
        ControllerFixture::TearDown();
    }

    // Builds the model's shipped interface and the names over it (saved in the test folder).
    void Build(const std::string& model)
    {
        view = std::make_unique<ConsoleView>();
        view->SetController(controller.get());
        controller->SetView(view.get());
        ASSERT_TRUE(view->BuildBaseGUI((fs::path(QC_DEFAULT_SOURCE_DIR) / "resources/gui_base.xml").string()));
        ASSERT_TRUE(Registry().LoadDeviceParamFile(env.DeviceMap(model)));
        const std::string map = env.DeviceMap(model);
        ASSERT_TRUE(view->BuildDeviceGUI(map.substr(0, map.size() - 9) + "gui.xml"));
        names = std::make_unique<ChannelNamesView>(*view->GetDeviceBuilder()->GetRootComponent(),
                                                   std::make_unique<ChannelNames>(model, "X1"), nullptr,
                                                   [this](const std::string& title, const std::string& question,
                                                          const std::string& doLabel, std::function<void()> onDo) {
                                                       asked.push_back(title + " | " + question + " | " + doLabel);
                                                       answer = std::move(onDo);
                                                   });
        names->SetSavePath(env.folder / "names.json");
    }

    std::string Text(const char* title) const
    {
        SmartComponent* component = view->GetDeviceBuilder()->FindComponent(title);
        return component != nullptr ? component->GetText() : "<missing " + std::string(title) + ">";
    }
    SmartComponent& Component(const char* title) const
    {
        SmartComponent* component = view->GetDeviceBuilder()->FindComponent(title);
        if (component == nullptr)
            throw std::runtime_error(std::string("missing ") + title);
        return *component;
    }

    std::unique_ptr<ConsoleView> view;
    std::unique_ptr<ChannelNamesView> names;
    // The questions the view asked, and what the last one's button does.
    std::vector<std::string> asked;
    std::function<void()> answer;
};

} // namespace

// "Reset all names" asks first, naming how many names go, and resets only when the answer is
// yes; with no name of the user's there is nothing to ask.
TEST_F(ChannelNamesViewTest, ResetAllNamesAsksFirstNamingHowManyGo)
{
    Build("QL4");
    names->AskResetAllNames();
    EXPECT_TRUE(asked.empty()) << asked.front();

    for (const auto& [id, name] : {std::pair{"in1", "Vox"}, {"in2", "Gtr"}, {"usb1", "DAW"}, {"main", "Monitors"}})
        names->Rename(id, name);
    names->AskResetAllNames();
    ASSERT_EQ(asked.size(), 1u);
    EXPECT_EQ(
        asked.front(),
        "Reset all names | Reset the names you gave 4 channels to the unit's own? This cannot be undone. | Reset");
    EXPECT_EQ(Text("Mixer 1 Channel 0_Name"), "Vox") << "reset before the answer";

    answer();
    EXPECT_EQ(Text("Mixer 1 Channel 0_Name"), "IN 1");
    EXPECT_EQ(names->RenamedCount(), 0u);
    ChannelNames saved("QL4", "X1");
    ASSERT_EQ(saved.Load(env.folder / "names.json"), ChannelNames::LoadResult::Loaded);
    EXPECT_FALSE(saved.IsRenamed("in1"));
}

// Each channel a model can rename shows on its interface: a name the unit changes in its
// description cannot silently stop taking the user's.
TEST_F(ChannelNamesViewTest, EveryChannelOfEachModelIsFoundOnItsInterface)
{
    for (const char* model : {"QL4", "QL1", "QL2"})
    {
        SCOPED_TRACE(model);
        names.reset();
        if (view != nullptr)
            controller->SetView(nullptr);
        Build(model);
        for (const auto& channel : ChannelsOfModel(model))
        {
            bool shown = false;
            for (SmartComponent* component : names->NameComponents())
                for (const std::string& id : names->ChannelsShownBy(component))
                    shown = shown || id == channel.id;
            EXPECT_TRUE(shown) << channel.id;
        }
    }
}

// A name reaches the strips of every mix, the label beside its meter, the pair that holds
// it and the list of loopback sources; a reset brings back the unit's texts everywhere, and
// the file keeps what the user typed.
TEST_F(ChannelNamesViewTest, ANameShowsWhereverItsChannelShows)
{
    Build("QL4");
    names->Rename("in1", "Vox");
    names->Rename("usb1", "DAW");
    names->Rename("main", "Monitors");
    for (const char* title :
         {"Input 1_Name", "Mixer 1 Channel 0_Name", "Mixer 2 Channel 0_Name", "Mixer 3 Channel 0_Name"})
        EXPECT_EQ(Text(title), "Vox") << title;
    EXPECT_EQ(Text("Mixer 1 Pair 0 Stereo_Name"), "Vox / IN 2");
    EXPECT_EQ(Text("Mixer 1 Channel 1_Name"), "IN 2");
    EXPECT_EQ(Text("Mixer 1 Bus_Name"), "Monitors");
    EXPECT_EQ(Text("Main Mixer Button"), "Monitors");
    auto& sources = dynamic_cast<Tarvel::JuceTarvelLib::Combobox&>(Component("IO_LOOPBACK"));
    const auto model = sources.BuildPopupModel();
    std::vector<std::string> items;
    for (juce::PopupMenu::MenuItemIterator it(model.menu, true); it.next();)
        if (!it.getItem().isSeparator && it.getItem().text.isNotEmpty())
            items.push_back(it.getItem().text.toStdString());
    ASSERT_GE(items.size(), 4u);
    EXPECT_EQ(items[0], "DAW / USB 2");
    EXPECT_EQ(items[1], "Monitors");
    EXPECT_EQ(items[2], "USB 3-4");

    ChannelNames saved("QL4", "X1");
    ASSERT_EQ(saved.Load(env.folder / "names.json"), ChannelNames::LoadResult::Loaded);
    EXPECT_EQ(saved.GetName("in1"), "Vox");

    names->ResetAllNames();
    EXPECT_EQ(Text("Mixer 1 Channel 0_Name"), "IN 1");
    EXPECT_EQ(Text("Mixer 1 Pair 0 Stereo_Name"), "IN 1-2");
    EXPECT_EQ(Text("Main Mixer Button"), "MAIN MIX");
}

// USB 3-4 hidden from one of its names leaves all three mixes; in each, the strips after it
// take its place; shown again, every strip is back where the description has it. Mixes and
// outputs have no strip to hide.
TEST_F(ChannelNamesViewTest, AHiddenPairLeavesEveryMixerAndTheRestMovesUp)
{
    Build("QL4");
    const int pairX = Component("Mixer 1 Pair 3").getX();
    const int busX = Component("Mixer 1 Bus").getX();
    const int cueBusX = Component("Mixer 2 Bus").getX();
    const int usb5X = Component("Mixer 3 Channel 8").getX();
    const int cue2PairX = Component("Mixer 3 Pair 3").getX();

    ASSERT_TRUE(names->HideStripOf(&Component("Mixer 2 Channel 6_Name")));
    EXPECT_TRUE(names->GetNames().IsHidden("usb3") && names->GetNames().IsHidden("usb4"));
    for (const char* pair : {"Mixer 1 Pair 3", "Mixer 2 Pair 3", "Mixer 3 Pair 3"})
        EXPECT_FALSE(Component(pair).isVisible()) << pair;
    EXPECT_TRUE(Component("Mixer 1 Pair 2").isVisible());
    EXPECT_EQ(Component("Mixer 1 Bus").getX(), pairX);
    EXPECT_EQ(Component("Mixer 2 Bus").getX(), pairX);
    EXPECT_NE(Component("Mixer 2 Bus").getX(), cueBusX);
    EXPECT_EQ(Component("Mixer 3 Channel 8").getX(), cue2PairX);
    // Its controller leaves the mixer's work: no selection, nothing passed on to it.
    auto& mixer = dynamic_cast<Tarvel::Baltaro::MixerComponent&>(Component("Main Mixer Channels"));
    const auto stripNamed = [&](const std::string& name) -> Tarvel::Baltaro::IMixerStrip* {
        for (auto* strip : mixer.GetStrips())
            if (strip->GetStripName() == name)
                return strip;
        return nullptr;
    };
    ASSERT_NE(stripNamed("Mixer 1 Pair 3 Strip"), nullptr);
    EXPECT_TRUE(mixer.IsStripLeft(stripNamed("Mixer 1 Pair 3 Strip")));
    EXPECT_FALSE(mixer.IsStripLeft(stripNamed("Mixer 1 Pair 2 Strip")));

    EXPECT_FALSE(names->HideStripOf(&Component("Mixer 1 Bus_Name")));
    EXPECT_FALSE(names->HideStripOf(&Component("Output 1_Name")));

    names->ShowAllStrips();
    EXPECT_TRUE(Component("Mixer 1 Pair 3").isVisible());
    EXPECT_FALSE(mixer.IsStripLeft(stripNamed("Mixer 1 Pair 3 Strip")));
    EXPECT_EQ(Component("Mixer 1 Bus").getX(), busX);
    EXPECT_EQ(Component("Mixer 3 Channel 8").getX(), usb5X);
}

// Mix pages built after the names (the console builds the hidden ones later) take the names
// and the hidden strips as they stand then, and a later hide or show reaches them too.
TEST_F(ChannelNamesViewTest, MixesBuiltLaterTakeTheNamesAndHiddenStripsAsTheyStand)
{
    Build("QL4");
    const int cueBusX = Component("Mixer 2 Bus").getX();
    const int pairX = Component("Mixer 1 Pair 3").getX();
    // The same interface with the cue mixes left for later, under the names.
    names.reset();
    controller->SetView(nullptr);
    view = std::make_unique<ConsoleView>();
    view->SetController(controller.get());
    controller->SetView(view.get());
    ASSERT_TRUE(view->BuildBaseGUI((fs::path(QC_DEFAULT_SOURCE_DIR) / "resources/gui_base.xml").string()));
    view->LoadDeviceGUI((fs::path(QC_DEFAULT_SOURCE_DIR) / "resources/devices/QL4/gui.xml").string());
    ASSERT_TRUE(view->HasDeferredParts());
    names = std::make_unique<ChannelNamesView>(*view->GetDeviceBuilder()->GetRootComponent(),
                                               std::make_unique<ChannelNames>("QL4", "X1"), nullptr);
    names->SetSavePath(env.folder / "names.json");
    names->Rename("in1", "Vox");
    ASSERT_TRUE(names->HideStripOf(&Component("Mixer 1 Channel 6_Name")));

    view->BuildDeferredParts();
    for (const char* page : {"Cue Mixer Channels", "Cue 2 Mixer Channels"})
        names->AddParts(Component(page));
    for (const char* name : {"Mixer 1 Channel 0_Name", "Mixer 2 Channel 0_Name", "Mixer 3 Channel 0_Name"})
        EXPECT_EQ(Text(name), "Vox") << name;
    for (const char* pair : {"Mixer 1 Pair 3", "Mixer 2 Pair 3", "Mixer 3 Pair 3"})
        EXPECT_FALSE(Component(pair).isVisible()) << pair;
    EXPECT_EQ(Component("Mixer 2 Bus").getX(), pairX);
    names->ShowAllStrips();
    EXPECT_TRUE(Component("Mixer 2 Pair 3").isVisible());
    EXPECT_EQ(Component("Mixer 2 Bus").getX(), cueBusX);
    ASSERT_TRUE(names->HideStripOf(&Component("Mixer 2 Channel 6_Name")));
    EXPECT_FALSE(Component("Mixer 1 Pair 3").isVisible());
    EXPECT_FALSE(Component("Mixer 3 Pair 3").isVisible());
}

// The QL2's IN 2 hidden leaves its loopback strip and its row of each software mix; in each mix
// the rows below it, and the mix's output, take its room. The inputs panel keeps the unit's IN 2
// as it is: its name, INST button, meter and scale where they were. Shown again, all is as
// described.
TEST_F(ChannelNamesViewTest, AHiddenInputLeavesTheRowsOfTheSoftwareMixesToo)
{
    Build("QL2");
    const auto y = [&](const std::string& title) { return Component(title.c_str()).getY(); };
    std::map<std::string, int> described;
    for (const char* mix : {"Software Mix 1", "Software Mix 2", "Software Mix 3"})
        for (const char* part : {" IN 2_Name", " IN 2_Level", " USB_Name", " USB_Pan", " VIRTUAL 3_Mute", "_Out_Level"})
            described[mix + std::string(part)] = y(mix + std::string(part));
    for (const char* part : {"Input 2_Name", "Input 2 INST", "Input 2 Meter", "Input 2_Scale", "Input 48V"})
        described[part] = y(part);

    ASSERT_TRUE(names->HideStripOf(&Component("Loopback Channel 1_Name")));
    EXPECT_FALSE(Component("Loopback Channel 1").isVisible());
    for (const char* part : {"Input 2_Name", "Input 2 INST", "Input 2 Meter", "Input 2_Scale", "Input 48V"})
    {
        EXPECT_TRUE(Component(part).isVisible()) << part;
        EXPECT_EQ(y(part), described[part]) << part;
    }
    for (const std::string mix : {"Software Mix 1", "Software Mix 2", "Software Mix 3"})
    {
        SCOPED_TRACE(mix);
        EXPECT_FALSE(Component((mix + " IN 2_Level").c_str()).isVisible());
        EXPECT_FALSE(Component((mix + " IN 2_Mute").c_str()).isVisible());
        EXPECT_TRUE(Component((mix + " IN 1_Level").c_str()).isVisible());
        const int room = described[mix + " USB_Name"] - described[mix + " IN 2_Name"];
        ASSERT_GT(room, 0);
        for (const char* part : {" USB_Name", " USB_Pan", " VIRTUAL 3_Mute", "_Out_Level"})
            EXPECT_EQ(y(mix + part), described[mix + part] - room) << part;
    }

    names->ShowAllStrips();
    for (const auto& [title, at] : described)
    {
        EXPECT_TRUE(Component(title.c_str()).isVisible()) << title;
        EXPECT_EQ(y(title), at) << title;
    }
}

namespace
{

// Lets the messages posted so far (the editor's text changes) be handled.
void Settle()
{
    bool handled = false;
    juce::MessageManager::callAsync([&handled] { handled = true; });
    ASSERT_TRUE(ControllerTest::PumpMessagesUntil([&handled] { return handled; }, std::chrono::seconds(10)));
}

} // namespace

// A name typed up to the most a name holds: the editor takes no more and says so; a side of a
// pair likewise; shorter again, the word goes.
TEST_F(ChannelNamesViewTest, TheEditorSaysWhenANameCanTakeNoMore)
{
    Build("QL4");
    const auto said = [&] {
        const juce::Label* note = names->GetNameLimitNote();
        return note != nullptr && note->isVisible() && note->getText() == "At most 32 characters";
    };
    struct Case
    {
        const char* title;
        int kept; // of 31 letters and 4 more typed
    };
    for (const Case& c : {Case{"Mixer 1 Channel 0_Name", 32}, Case{"Mixer 1 Pair 0 Stereo_Name", 35}})
    {
        SCOPED_TRACE(c.title);
        names->StartRename(&Component(c.title));
        juce::TextEditor* editor = names->GetEditor();
        ASSERT_NE(editor, nullptr);
        editor->selectAll();
        editor->insertTextAtCaret(juce::String::repeatedString("a", 31));
        ASSERT_NO_FATAL_FAILURE(Settle());
        EXPECT_FALSE(said()) << "said at 31 characters";
        editor->insertTextAtCaret("zzzz");
        ASSERT_NO_FATAL_FAILURE(Settle());
        EXPECT_EQ(editor->getText().length(), c.kept);
        EXPECT_TRUE(said()) << "nothing said at " << editor->getText().length() << " characters";
        editor->setText("short");
        ASSERT_NO_FATAL_FAILURE(Settle());
        EXPECT_FALSE(said()) << "still said for a short name";
    }
}

// The editor loses the keyboard (the console's window deactivated on a slow machine) with keys
// still waiting: JUCE reads the name into its text value a message later and sets the name back
// to that value a message after that. The key typed between the two is in the name the rename
// keeps when it ends on that loss.
TEST_F(ChannelNamesViewTest, AKeyTypedWhileTheFocusLossIsOnTheQueueIsInTheNameKept)
{
    Build("QL4");
    names->StartRename(&Component("Mixer 1 Channel 0_Name"));
    juce::TextEditor* editor = names->GetEditor();
    ASSERT_NE(editor, nullptr);
    editor->selectAll();
    editor->insertTextAtCaret("Vo");
    editor->focusLost(juce::Component::focusChangedDirectly);
    // Behind JUCE's reading of the name, ahead of its setting back and of the rename's end.
    juce::MessageManager::callAsync([this] {
        if (juce::TextEditor* still = names->GetEditor())
            still->insertTextAtCaret("x");
    });
    ASSERT_TRUE(
        ControllerTest::PumpMessagesUntil([this] { return names->GetEditor() == nullptr; }, std::chrono::seconds(10)));
    EXPECT_EQ(Text("Mixer 1 Channel 0_Name"), "Vox");
    EXPECT_EQ(names->GetNames().GetName("in1"), "Vox");
}

// A name too long for its place on a strip ends in an ellipsis: the last ink of the label lies
// low, along the baseline, where a letter cut at the edge would reach up to the top of the text.
TEST_F(ChannelNamesViewTest, ALongNameEndsInAnEllipsis)
{
    Build("QL4");
    names->Rename("in1", std::string(ChannelNames::kMaxNameLength, 'M'));
    SmartComponent& label = Component("Mixer 1 Channel 0_Name");
    ASSERT_GT(label.getWidth(), 0);
    const juce::Image picture = label.createComponentSnapshot(label.getLocalBounds(), true, 1.0f);
    std::map<uint32_t, int> counts;
    for (int y = 0; y < picture.getHeight(); ++y)
        for (int x = 0; x < picture.getWidth(); ++x)
            ++counts[picture.getPixelAt(x, y).getARGB()];
    const juce::Colour ground(std::max_element(counts.begin(), counts.end(), [](const auto& a, const auto& b) {
                                  return a.second < b.second;
                              })->first);
    const auto ink = [&](int x, int y) {
        const juce::Colour c = picture.getPixelAt(x, y);
        return std::abs(c.getBrightness() - ground.getBrightness()) > 0.3f;
    };
    int top = picture.getHeight(), bottom = -1, lastColumn = -1;
    for (int x = 0; x < picture.getWidth(); ++x)
        for (int y = 0; y < picture.getHeight(); ++y)
            if (ink(x, y))
            {
                top = std::min(top, y);
                bottom = std::max(bottom, y);
                lastColumn = x;
            }
    ASSERT_GE(lastColumn, 0) << "no text drawn";
    int lastTop = picture.getHeight();
    for (int y = 0; y < picture.getHeight(); ++y)
        if (ink(lastColumn, y))
            lastTop = std::min(lastTop, y);
    EXPECT_GT(lastTop - top, (bottom - top) / 2)
        << "the last ink reaches row " << lastTop << " of " << top << "-" << bottom;
}
