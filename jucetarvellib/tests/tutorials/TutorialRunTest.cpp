// The tutorial action over a built interface: launching from the list, the signals, steps and
// their counter, a failing step, the offer made on start, and closing.
#include "TutorialInterface.h"

#include "rest/presettoolbar/BrowserToolbarPreset.h"
#include "core/widgets/buttons/Button.h"

using namespace TutorialTest;

namespace
{

// The first step has a title, a text and one component to light; the second lists two components
// separated by ';', one of which does not exist; the third has a title alone.
const char* kThreeSteps = R"(<category title="Basics"/>
    <screen cond="next" title="One" components="Knob" text="first"/>
    <screen cond="next" title="Two" components="Panel;Nobody"/>
    <screen cond="next" title="Three"/>)";

// Signals of the action reach the recorders: launched (int) and launched-void on Knob, closed
// on Panel.
const char* kConnections = R"(<connect src="Tutorial" signal="TutoLaunched" dest="Knob" slot="Int"/>
    <connect src="Tutorial" signal="TutoLaunchedVoid" dest="Knob" slot="Void"/>
    <connect src="Tutorial" signal="TutoClosedVoid" dest="Panel" slot="Void"/>)";

class TutorialRun : public TutorialInterface
{
protected:
    // Passes a synthetic event straight to the list's click handler. The tests use it for the
    // list's entries and for the Next button alike, since the same handler serves both. A failed
    // ASSERT here leaves this helper, not the calling test.
    void Click(SmartComponent* component)
    {
        ASSERT_NE(component, nullptr);
        list->onSmartComponentClicked(component, MakeSyntheticMouseEvent({1, 1}, component, {1, 1}, {}));
    }
    // Searches by component name, which keeps the full file name such as "1_Intro"; the visible
    // text is shortened to "Intro". Returns null if no group holds the entry.
    Button* ListEntry(const std::string& name)
    {
        for (const auto& group : list->groups)
            for (const auto& button : group.buttons)
                if (button->getName().toStdString() == name)
                    return button.get();
        return nullptr;
    }
    void CallCloseSlot()
    {
        SignalSlotEntry entry;
        ASSERT_TRUE(action->GetSlot("CloseTuto", entry));
        // any_cast needs the exact stored type and throws on another one, so the slot has to be
        // registered as a plain void(). The ASSERT before it makes sure that the entry was filled.
        boost::any_cast<std::function<void()>>(entry.value)();
    }
    // Keeps the order of the children, so a comparison checks the sequence of the texts as well as
    // their presence.
    std::vector<std::string> DisplayedNames()
    {
        std::vector<std::string> names;
        for (size_t i = 0; i < display->GetSmartChildCount(); ++i)
            names.push_back(display->GetSmartChild(static_cast<int>(i))->getName().toStdString());
        return names;
    }
};

} // namespace

TEST_F(TutorialRun, AListEntryStartsTheTutorialAndNextWalksItsSteps)
{
    // Written before Build, because the list is filled from the tutorial files while the interface
    // is built.
    WriteTutorial("1_Intro", kThreeSteps);
    Build({}, {}, kConnections);
    ASSERT_EQ(list->groups.size(), 1u);
    Button* entry = ListEntry("1_Intro");
    ASSERT_NE(entry, nullptr);
    EXPECT_EQ(entry->GetText(), "Intro");
    EXPECT_TRUE(list->groups[0].header->isVisible()); // a category was given
    EXPECT_EQ(list->title->GetText(), "Explore The Instrument");

    Click(entry);
    // Starting a tutorial first runs the closing signals, even with nothing open: Int(0) and
    // Panel.Void. The launch follows with Int(1) and Knob.Void.
    EXPECT_EQ(calls, (std::vector<std::string>{"Knob.Int(0)", "Panel.Void()", "Knob.Int(1)", "Knob.Void()"}));
    EXPECT_TRUE(focus->isVisible());
    EXPECT_TRUE(Component("Tutorial_Main")->isVisible());
    EXPECT_EQ(Text("Tutorial_Title"), "Intro");
    EXPECT_EQ(Text("tuto_TextBox_Steps"), "1/3");
    EXPECT_FALSE(Component("tuto_TextBox_Prev")->isVisible());
    // The number at the end of a name counts the texts within the step: the title is 0 and the
    // body 1.
    EXPECT_EQ(DisplayedNames(), (std::vector<std::string>{"TutoTextDisplay_title_0", "TutoTextDisplay_body_1"}));
    EXPECT_EQ(focus->focusComponents, (std::set<SmartComponent*>{Component("Knob")}));

    Click(Component("tuto_TextBox_Next"));
    EXPECT_EQ(Text("tuto_TextBox_Steps"), "2/3");
    EXPECT_TRUE(Component("tuto_TextBox_Prev")->isVisible());
    // Names that match no component are skipped.
    EXPECT_EQ(focus->focusComponents, (std::set<SmartComponent*>{Component("Panel")}));
    EXPECT_EQ(Text("tuto_TextBox_Next"), "Next");
    Click(Component("tuto_TextBox_Next"));
    EXPECT_EQ(Text("tuto_TextBox_Steps"), "3/3");
    EXPECT_EQ(Text("tuto_TextBox_Next"), "Close");

    // Cleared so that the next comparison holds just the signals of closing, the same pair that
    // came first at the launch.
    calls.clear();
    Click(Component("tuto_TextBox_Next")); // past the last step: closed
    EXPECT_EQ(calls, (std::vector<std::string>{"Knob.Int(0)", "Panel.Void()"}));
    EXPECT_EQ(action->GetCurrentTutoIndex(), -1);
    EXPECT_FALSE(focus->isVisible());
    EXPECT_FALSE(Component("Tutorial_Main")->isVisible());
}

TEST_F(TutorialRun, TheCounterShowsTheStepOfAllSteps)
{
    std::string script;
    for (int i = 1; i <= 7; ++i)
        script += R"(<screen cond="next" title="S)" + std::to_string(i) + R"("/>)";
    WriteTutorial("Seven", script);
    Build();
    ASSERT_TRUE(action->LoadTuto(0));
    // The argument is a direction, not a step number: 1 goes forward and 0 goes back. Loading
    // shows 1/7, two steps forward give 3/7, and one back gives 2/7.
    ASSERT_TRUE(action->GoToStep(1));
    ASSERT_TRUE(action->GoToStep(1));
    EXPECT_EQ(Text("tuto_TextBox_Steps"), "3/7");
    ASSERT_TRUE(action->GoToStep(0));
    EXPECT_EQ(Text("tuto_TextBox_Steps"), "2/7");
    ASSERT_TRUE(action->GoToStep(0));
    // Back from the first step closes the tutorial.
    EXPECT_TRUE(action->GoToStep(0));
    // An index of -1 means that no tutorial is running. Leaving by the front counts as success,
    // hence the true result above.
    EXPECT_EQ(action->GetCurrentTutoIndex(), -1);
}

TEST_F(TutorialRun, AFailingStepKeepsTheTextsOfThePreviousOne)
{
    // The second step's signal goes to a destination that does not exist, so the step fails before
    // its title replaces the first one.
    WriteTutorial("Fails", R"(<screen cond="next" title="Good"/>
        <screen cond="next" title="Bad"><signal dest="Nobody" slot="Void"/></screen>)");
    Build();
    ErrorLog log;
    ASSERT_TRUE(action->LoadTuto(0));
    EXPECT_FALSE(action->GoToStep(1));
    EXPECT_EQ(Text("tuto_TextBox_Steps"), "1/2");
    EXPECT_EQ(DisplayedNames(), std::vector<std::string>{"TutoTextDisplay_title_0"});
    // The index and the next button's label have moved already.
    EXPECT_EQ(action->GetCurrentStepIndex(), 1u);
    EXPECT_EQ(Text("tuto_TextBox_Next"), "Close");
    const auto errors = log.Errors();
    // Fatal on purpose: back() on an empty vector is undefined, so the test must stop here if
    // nothing was logged.
    ASSERT_FALSE(errors.empty());
    EXPECT_NE(errors.back().find("Slot destination doesn't exist 'Nobody' not found"), std::string::npos)
        << errors.back();
}

TEST_F(TutorialRun, APresetWithoutABrowserFailsTheStepInsteadOfThrowing)
{
    const fs::path preset = folder.Path() / "Warm.preset";
    // The temporary stream closes at the end of the statement, so the file is on disk before the
    // tutorial refers to it. A missing file is therefore not the cause of the failure expected
    // below.
    std::ofstream(preset) << "x";
    WriteTutorial("Preset", R"(<screen cond="next" title="A" preset=")" + preset.string() + R"("/>)");
    Build();
    ErrorLog log;
    // Starts as true so that a throw, which would skip the assignment, cannot pass for the
    // expected false.
    bool loaded = true;
    EXPECT_NO_THROW(loaded = action->LoadTuto(0));
    EXPECT_FALSE(loaded);
    const auto errors = log.Errors();
    ASSERT_FALSE(errors.empty());
    EXPECT_NE(errors.back().find("Tutorials - [ExecuteAction] Couldn't load preset " + preset.string()),
              std::string::npos)
        << errors.back();
}

TEST_F(TutorialRun, CloseRunsTheCloseStepOfTheLoadedTutorialEvenAfterAReload)
{
    WriteTutorial("A", R"(<screen cond="next" title="A"/>)");
    WriteTutorial("B", R"(<screen cond="next" title="B"/>)");
    Build({}, {}, kConnections);
    SShared& context = builder->GetContext();
    // Before any tutorial ran, the slot does nothing.
    CallCloseSlot();
    EXPECT_TRUE(calls.empty());

    // Added in memory and absent from B.xml. If "closed B" is still sent after the reload, the
    // close step came from the tutorial that was loaded, not from the list read again. Index 1 is
    // B, as the files are listed by name.
    action->tutorials[1].closeStep.preSignals.push_back({"Knob", "String", "closed B"});
    ASSERT_TRUE(action->LoadTuto(1));
    // The list is read again without "A": the loaded tutorial's place now holds nothing.
    fs::remove(folder.Path() / "gui_xml" / "tutorials" / "A.xml");
    // With A.xml gone, B moves from index 1 to index 0, while the running tutorial was started as
    // index 1.
    action->ReloadTutos(context);
    calls.clear();
    ASSERT_TRUE(action->CloseTuto());
    // The close step's own signals go out before the general closing signals.
    EXPECT_EQ(calls, (std::vector<std::string>{"Knob.String(closed B)", "Knob.Int(0)", "Panel.Void()"}));
    // Closed, the slot runs the close step again.
    calls.clear();
    CallCloseSlot();
    EXPECT_EQ(calls, (std::vector<std::string>{"Knob.String(closed B)", "Knob.Int(0)", "Panel.Void()"}));
}

TEST_F(TutorialRun, TheWelcomeIsOfferedOnceAndThePreferencesAreWrittenFirst)
{
    WriteTutorial("News", R"(<screen cond="next" title="New" is-news-tuto="1"/>)");
    // The two preferences choose the offer. StartTutoOnLaunch at 1 gives the welcome; at 0, with
    // no StartNewsTuto set, it gives the update message, as the next test shows; after both writes
    // below nothing is offered.
    presets.prefs["StartTutoOnLaunch"] = 1.0f;
    Build();
    MessagePopup* popup = Popup("First Start MessagePopup");
    ASSERT_NE(popup, nullptr);
    EXPECT_TRUE(popup->isVisible());
    EXPECT_EQ(popup->title->GetText(), "Welcome");
    // Both values are already saved although no button has been pressed, so the offer does not
    // return even if it is left unanswered.
    EXPECT_EQ(presets.writes, (std::vector<std::string>{"StartTutoOnLaunch=0 saved", "StartNewsTuto=1 saved"}));
    // Without a preset toolbar "Yes" starts nothing.
    ASSERT_TRUE(popup->buttons[0].callback());
    EXPECT_EQ(action->GetCurrentTutoIndex(), -1);

    // Drops the record of writes but keeps the stored preferences, which the second Build reads as
    // those of a later start.
    presets.writes.clear();
    Build();
    // Looked up again, since the earlier pointer belongs to the first build.
    EXPECT_FALSE(Popup("First Start MessagePopup")->isVisible());
    EXPECT_TRUE(presets.writes.empty());
}

TEST_F(TutorialRun, AfterAnUpdateYesStartsTheNewsTutorial)
{
    // The older tutorial takes index 0 and the news one index 1, so the final check tells the news
    // tutorial apart from simply the first in the list.
    WriteTutorial("1_Old", R"(<screen cond="next" title="Old"/>)");
    WriteTutorial("2_News", R"(<screen cond="next" title="New" is-news-tuto="1"/>)");
    presets.prefs["StartTutoOnLaunch"] = 0.0f;
    Build();
    MessagePopup* popup = Popup("First Start MessagePopup");
    ASSERT_TRUE(popup->isVisible());
    EXPECT_EQ(popup->title->GetText(), "Thank You For Updating!");
    // The toolbar is a program's own widget: put one in by hand.
    auto* toolbar = new BrowserToolbarPreset("ToolbarPreset", nullptr, false, 0, 0);
    root->AddSmartChild(toolbar);
    // The popup's callback finds the toolbar under this key. Adding it after Build is early
    // enough, because the lookup happens when "Yes" is pressed.
    builder->GetContext().components["ToolbarPreset"] = toolbar;
    int clicked = 0;
    toolbar->tutoClicked.connect([&] { ++clicked; });
    ASSERT_TRUE(popup->buttons[0].callback());
    EXPECT_EQ(clicked, 1);
    EXPECT_EQ(action->GetCurrentTutoIndex(), 1);
}

TEST(TutorialDisplayNames, TheNameAfterANumberOrTheFirstPart)
{
    // The name is split at '_' and empty parts are dropped, so "__A" gives "A". If the first part
    // begins with a number and another part follows, that next part is shown: "3_Get_Started"
    // gives "Get" and "12abc_Mixer" gives "Mixer". Otherwise the first part is shown, which keeps
    // "12" as it is.
    const std::pair<std::string, std::string> cases[] = {{"2_Routing", "Routing"},
                                                         {"Mixer_Basics", "Mixer"},
                                                         {"3_Get_Started", "Get"},
                                                         {"Intro", "Intro"},
                                                         {"12abc_Mixer", "Mixer"},
                                                         {"12", "12"},
                                                         {"", ""},
                                                         {"__A", "A"}};
    for (const auto& [name, shown] : cases)
    {
        Tutorial tutorial;
        tutorial.name = name;
        EXPECT_EQ(TutorialAction::GetDisplayName(tutorial), shown) << name;
    }
}

TEST_F(TutorialRun, TheHostParameterChoosesTheRoutingHelpEntry)
{
    // "Unknown Host" is the fallback entry, listed when the chosen host has no tutorial of its
    // own.
    for (const char* name : {"Ableton Live", "Unknown Host"})
        WriteTutorial(name, R"(<category title="Routing Help"/><screen cond="next" title="Route"/>)");
    registry.At(7).items = {"None", "Ableton Live 11 Suite", "Bitwig"};
    Build({}, R"(param="7")", R"(<connect src="Tutorial" signal="TutoHelpLaunched" dest="Panel" slot="Void"/>)");
    // Reads the groups anew at each call, because a change of the parameter rebuilds the entries.
    const auto entries = [&] {
        std::vector<std::string> names;
        for (const auto& group : list->groups)
            for (const auto& button : group.buttons)
                names.push_back(button->getName().toStdString());
        return names;
    };
    EXPECT_EQ(entries(), std::vector<std::string>{"Unknown Host"});
    registry.At(7).value = 0.5f; // "Ableton Live 11 Suite"
    // Setting the value alone tells nobody; the notification makes the action choose the entry
    // again. With three items, 0.5 selects index 1. The help name becomes that of the tutorial,
    // "Ableton Live", which is contained in the longer item text.
    registry.Notify(7);
    EXPECT_EQ(action->GetHelpTutoName(), "Ableton Live");
    EXPECT_EQ(entries(), std::vector<std::string>{"Ableton Live"});

    calls.clear();
    SignalSlotEntry entry;
    ASSERT_TRUE(action->GetSlot("LoadTutoHelp", entry));
    boost::any_cast<std::function<void()>>(entry.value)();
    EXPECT_EQ(action->GetCurrentTutoIndex(), 0);
    // TutoHelpLaunched is the one signal connected in this build, so the usual launch and close
    // signals leave no trace here.
    EXPECT_EQ(calls, std::vector<std::string>{"Panel.Void()"});

    registry.At(7).value = 0.9f; // "Bitwig": no tutorial of its own
    registry.Notify(7);
    // Without a matching tutorial the item's own text is kept as the help name, while the list
    // falls back to "Unknown Host".
    EXPECT_EQ(action->GetHelpTutoName(), "Bitwig");
    EXPECT_EQ(entries(), std::vector<std::string>{"Unknown Host"});
}

TEST_F(TutorialRun, AModifiedPresetIsWarnedOfAndAnUnknownNameReported)
{
    WriteTutorial("Intro", R"(<screen cond="next" title="One"/>)");
    Build();
    MessagePopup* popup = Popup("MessagePopup");
    ASSERT_NE(popup, nullptr);
    // Unsaved changes hold the launch back: the popup opens first, and its first button carries
    // the launch through.
    presets.MarkModified();
    action->LaunchTutoByName("Intro");
    EXPECT_TRUE(popup->isVisible());
    EXPECT_EQ(popup->title->GetText(), "Warning");
    EXPECT_EQ(action->GetCurrentTutoIndex(), -1) << "nothing starts before the answer";
    ASSERT_TRUE(popup->buttons[0].callback());
    EXPECT_EQ(action->GetCurrentTutoIndex(), 0);

    // Hidden so that the visibility check below proves the second launch opened the popup again.
    popup->Hide();
    action->LaunchTutoByName("Nothing");
    EXPECT_TRUE(popup->isVisible());
    EXPECT_EQ(popup->title->GetText(), "Error");
    EXPECT_EQ(popup->message->GetText(), "Error while loading Tutorial : Nothing");
}
