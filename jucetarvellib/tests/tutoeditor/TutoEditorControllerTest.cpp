/*
 * Runs the tutorial editor's controller against real XML files in a temporary folder: loading,
 * editing, saving, backing up, creating and deleting. A test writes its tutorial and lists it in
 * the action, registers the components it needs in the context, and then loads the tutorial by
 * name. Edits change the steps in memory and reach the disk through SaveTuto, so the tests read
 * the file back to see what was really kept. Failed operations are judged by their return value,
 * lastError, the captured log and files left as they were.
 */
#include "TutoEditorTestSupport.h"

#include "BasicToolsTestSupport.h"
#include "XmlTools.h"
#include "language/description/SShared.h"
#include "platform/AtomicFile.h"
#include "core/presets/manager/IPresetManager.h"
#include "rest/sounddesign/SpellChecker.h"
#include "rest/tutoeditor/TutoEditorController.h"
#include "rest/tutorials/TutorialAction.h"
#include "core/widgets/buttons/Button.h"

#include <gtest/gtest.h>

#include <cerrno>
#include <cstring>
#include <filesystem>
#include <fstream>

using namespace Tarvel::JuceTarvelLib;
using namespace Tarvel::JuceTarvelLib::TutoEditor;
using DeclarativeUI::SmartComponent;
using TutoEditorTest::ScaledZoneSelection;
namespace fs = std::filesystem;

namespace
{

// The stream is a temporary, so the file is flushed and closed when the statement ends and can be
// read at once. Binary mode keeps the line ends as given, which the exact comparisons need.
void WriteFile(const std::string& path, const std::string& text)
{
    std::ofstream(path, std::ios::binary) << text;
}

// A tutorials folder with its action, a build context with registered components, an overlay
// and the controller over them.
struct EditorFixture : ::testing::Test
{
    // At scale 1 a zone's scaled and design numbers are the same; a test that needs another scale
    // sets it before loading.
    EditorFixture()
        : folder("tutoeditor")
        , zones(1.0f)
    {
        tutorials = (folder.Path() / "gui_xml" / "tutorials").string();
        fs::create_directories(tutorials);
        action.tutosFolder = tutorials;
        context.rootComponent = &rootComponent;
    }

    void AddTutorial(const std::string& name, const std::string& text)
    {
        // Listed directly: the runtime's reader wants playable steps, the editor does not.
        WriteFile(tutorials + "/" + name + ".xml", text);
        action.tutorials.push_back({name, "", tutorials + "/" + name + ".xml", "", {}, {}});
    }

    // The context keeps bare pointers, so owned holds the components for the whole test. They are
    // allocated one by one, and growth of the vector does not move them.
    SmartComponent& Register(const std::string& name, std::unique_ptr<SmartComponent> component = nullptr)
    {
        if (!component)
            component = std::make_unique<SmartComponent>(name);
        owned.push_back(std::move(component));
        context.components[name] = owned.back().get();
        return *owned.back();
    }

    // Built on first use and then reused, so a test can prepare files, scale and components first.
    // It gets no preset manager; the test that saves presets builds its own controller.
    TutoEditorController& Controller()
    {
        if (!controller)
            controller = std::make_unique<TutoEditorController>(nullptr, &action, &zones, &context, false);
        return *controller;
    }

    // The order of these members matters. Destruction runs from the bottom up, so the controller
    // goes before the action, zones, context and components it was given pointers to, and the
    // folder goes last.
    TestSupport::TempFolder folder;
    std::string tutorials;
    TutorialAction action;
    DeclarativeUI::SShared context;
    SmartComponent rootComponent{"root"};
    ScaledZoneSelection zones;
    std::vector<std::unique_ptr<SmartComponent>> owned;
    std::unique_ptr<TutoEditorController> controller;
};

// The middle step has a zone whose x is no number, so building that step throws, while the steps
// on both sides are good.
const char* const ThreeSteps =
    "<rootnode>\n"
    "\t<screen title=\"one\" components=\"a\"/>\n"
    "\t<screen title=\"two\" text=\"kept\"><zone x=\"ten\" y=\"1\" w=\"1\" h=\"1\"/></screen>\n"
    "\t<screen title=\"three\"/>\n"
    "</rootnode>\n";

// Ids in list order show which steps were loaded as well as how many.
std::vector<int> Ids(const TutoEditorController& controller)
{
    std::vector<int> ids;
    for (const auto& step : controller.steps)
        ids.push_back(step.id);
    return ids;
}

} // namespace

TEST_F(EditorFixture, ASavedStepPlaysFromTheTourNextStart)
{
    AddTutorial("Tour", "<rootnode>\n\t<screen cond=\"next\" title=\"one\"/>\n</rootnode>\n");
    Controller().LoadTutoFromName("Tour");
    Controller().AddStep();
    ASSERT_TRUE(Controller().SaveTuto());
    // The action's tours are read again from the folder: the added step is among them.
    ASSERT_EQ(action.tutorials.size(), 1u);
    // AddTutorial listed the tour with no steps at all, so two steps here can only come from the
    // saved file.
    ASSERT_EQ(action.tutorials[0].steps.size(), 2u);
    EXPECT_EQ(action.tutorials[0].steps[1].screen.title, "No Title");
}

TEST_F(EditorFixture, BadZoneDropsItsStepAndKeepsItsElement)
{
    TestSupport::LogCapture log;
    AddTutorial("Intro", ThreeSteps);
    Controller().LoadTutoFromName("Intro");
    // An id is the step's position in the file, and the dropped step leaves a gap instead of
    // renumbering those after it.
    EXPECT_EQ(Ids(Controller()), (std::vector<int>{0, 2}));
    EXPECT_EQ(Controller().tutoIndex, 0);
    EXPECT_TRUE(
        log.Contains("gui", CLog::Error, "[LoadTutoFromPath] Failed to load tutorial" + tutorials + "/Intro.xml : "));
    ASSERT_TRUE(Controller().SaveTuto());
    const std::string saved = ReadFileToString(tutorials + "/Intro.xml");
    // The bad step is missing from the editor's list, but its element stayed in the document, so
    // saving the others does not delete it from the file.
    EXPECT_NE(saved.find(R"(<screen title="two" text="kept">)"), std::string::npos) << saved;
    EXPECT_NE(saved.find(R"(<zone x="ten" y="1" w="1" h="1"/>)"), std::string::npos) << saved;

    // A new step after a removal gets an id no listed step has.
    Controller().RemoveStep(0);
    Controller().AddStep();
    // Only id 2 was left, so the new step gets 3, one more than the highest. An id taken from the
    // list's length would be 1 here, and could repeat a listed id in other cases.
    EXPECT_EQ(Ids(Controller()), (std::vector<int>{2, 3}));
}

TEST_F(EditorFixture, UnreadableFilesLoadNoSteps)
{
    TestSupport::LogCapture log;
    // A tag closed in the wrong order, a wrong root element and an empty file. All three go
    // through the same controller, so each failure must also leave it unloaded.
    for (const char* text : {"<rootnode><screen></rootnode>", "<other><screen/></other>", ""})
    {
        WriteFile(tutorials + "/Bad.xml", text);
        Controller().LoadTutoFromPath(tutorials + "/Bad.xml");
        EXPECT_TRUE(Controller().steps.empty()) << text;
        EXPECT_FALSE(Controller().loaded) << text;
        // A save after a failed load must refuse, or it would replace the user's file with an
        // empty tutorial.
        EXPECT_FALSE(Controller().SaveTuto()) << text;
        EXPECT_EQ(ReadFileToString(tutorials + "/Bad.xml"), text);
    }
    EXPECT_TRUE(log.Contains("gui", CLog::Error, "[LoadTutoFromPath] No rootnode in tutorial"));
}

TEST_F(EditorFixture, SavesAtScaleOneAndAQuarterAreStable)
{
    // At this scale the second zone falls between whole numbers: 3, 7, 11 and 13 become 3.75,
    // 8.75, 13.75 and 16.25.
    zones.scale = 1.25f;
    AddTutorial("Zones",
                "<rootnode><screen title=\"z\"><zone x=\"10\" y=\"20\" w=\"30\" h=\"40\" id=\"1\"/>"
                "<zone x=\"3\" y=\"7\" w=\"11\" h=\"13\" parent=\"Panel\" offset-y=\"5\"/></screen></rootnode>");
    Controller().LoadTutoFromName("Zones");
    std::vector<std::string> saves;
    // Each pass saves and then loads its own output, so a rounding error of one unit would build
    // up and make the saves differ.
    for (int i = 0; i < 3; ++i)
    {
        ASSERT_TRUE(Controller().SaveTuto());
        saves.push_back(ReadFileToString(tutorials + "/Zones.xml"));
        Controller().LoadTutoFromName("Zones");
    }
    EXPECT_EQ(saves[0], saves[1]);
    EXPECT_EQ(saves[1], saves[2]);
    EXPECT_NE(saves[0].find(R"(x="10" y="20" w="30" h="40")"), std::string::npos) << saves[0];
}

TEST_F(EditorFixture, BackupMovesEveryFileOnlyWhenATutorialIsThere)
{
    WriteFile(tutorials + "/notes.txt", "n");
    Controller().BackupTutorials();
    EXPECT_TRUE(fs::exists(tutorials + "/notes.txt"));
    // The tutorials folder is still the only entry, so no empty backup folder was made for a lone
    // text file.
    EXPECT_EQ(std::distance(fs::directory_iterator(folder.Path() / "gui_xml"), {}), 1);

    WriteFile(tutorials + "/One.xml", "<rootnode/>");
    Controller().BackupTutorials();
    EXPECT_TRUE(fs::is_empty(tutorials));
    fs::path backup;
    // The end of the backup folder's name varies, so it is found by its prefix.
    for (const auto& entry : fs::directory_iterator(folder.Path() / "gui_xml"))
        if (entry.path().filename().string().rfind("tutorials_backup_", 0) == 0)
            backup = entry.path();
    ASSERT_FALSE(backup.empty());
    EXPECT_TRUE(fs::exists(backup / "One.xml"));
    EXPECT_TRUE(fs::exists(backup / "notes.txt"));

    // With the folder gone there is nothing to move, but the call still leaves an empty tutorials
    // folder to work in.
    fs::remove_all(tutorials);
    Controller().BackupTutorials();
    EXPECT_TRUE(fs::is_directory(tutorials));
}

TEST_F(EditorFixture, RemovingTheCurrentFirstAndLastStep)
{
    AddTutorial("Four", "<rootnode><screen title=\"a\"/><screen title=\"b\"/><screen title=\"c\"/>"
                        "<screen title=\"d\"/></rootnode>");
    auto& editor = Controller();
    editor.LoadTutoFromName("Four");
    // After a load the first step is current. Removing it moves the selection to the step that
    // follows, "b".
    editor.RemoveStep(0);
    ASSERT_TRUE(editor.HasCurrentStep());
    EXPECT_EQ(editor.CurrentStep()->title, "b");
    // Steps are addressed by id, not by position: three are left, yet the last one is still 3.
    // Having no follower, its removal selects the step before it.
    editor.SelectStep(3);
    editor.RemoveStep(3);
    EXPECT_EQ(editor.CurrentStep()->title, "c");
    // Removing a step that is not current leaves the selection alone.
    editor.RemoveStep(1);
    EXPECT_EQ(editor.CurrentStep()->title, "c");
    editor.RemoveStep(2);
    EXPECT_FALSE(editor.HasCurrentStep());
    editor.RefreshSelection(); // without a step: leaves everything alone
    // A tutorial without steps is still loaded and can be saved; the file then holds no screen
    // element.
    ASSERT_TRUE(editor.SaveTuto());
    EXPECT_EQ(ReadFileToString(tutorials + "/Four.xml").find("<screen"), std::string::npos);
}

TEST_F(EditorFixture, ComponentSelectionClicksWithListeners)
{
    SmartComponent& listened = Register("knob");
    SmartComponent& other = Register("fader");
    AddTutorial("Pick", R"(<rootnode><screen listeners="x;knob"/></rootnode>)");
    auto& editor = Controller();
    editor.LoadTutoFromName("Pick");
    // Starts from an empty selection, so that only the clicks below account for its contents.
    editor.selectedComponents.clear();
    editor.mode = ModeComponentSelection;

    // The name is already among the step's listeners, so the click selects the component without
    // also adding it to the components.
    editor.onSmartComponentClicked(&listened, TutoEditorTest::ClickOn(listened));
    EXPECT_TRUE(TutoEditorTest::IsHighlighted(listened));
    EXPECT_EQ(editor.selectedComponents, (std::vector<SmartComponent*>{&listened}));
    EXPECT_TRUE(editor.CurrentStep()->components.empty());
    // This name is in neither list, so it goes to the components.
    editor.onSmartComponentClicked(&other, TutoEditorTest::ClickOn(other));
    EXPECT_EQ(editor.CurrentStep()->components, (std::vector<std::string>{"fader"}));

    // A second click undoes the selection and takes the name out of the list it was in. "x" stays
    // although no component is registered under it.
    editor.onSmartComponentClicked(&listened, TutoEditorTest::ClickOn(listened));
    EXPECT_FALSE(TutoEditorTest::IsHighlighted(listened));
    EXPECT_EQ(editor.CurrentStep()->listeners, (std::vector<std::string>{"x"}));
    EXPECT_EQ(editor.selectedComponents, (std::vector<SmartComponent*>{&other}));

    // Without a loaded tutorial clicks do nothing.
    editor.DeleteTuto();
    editor.onSmartComponentClicked(&listened, TutoEditorTest::ClickOn(listened));
    EXPECT_FALSE(TutoEditorTest::IsHighlighted(listened));
}

TEST_F(EditorFixture, SignalTargetsTakeSixRegisteredNamesInOrder)
{
    std::string signals;
    // The names are out of order so that the sorting shows. Eight of the nine are registered as
    // buttons.
    for (const char* name : {"h", "b", "unregistered", "g", "a", "f", "e", "d", "c"})
    {
        if (std::string(name) != "unregistered")
            Register(name, std::make_unique<Button>(name, false));
        signals += std::string(R"(<signal dest=")") + name + R"(" slot="SwitchOff"/>)";
    }
    AddTutorial("Signals", "<rootnode><screen>" + signals + "</screen></rootnode>");
    auto& editor = Controller();
    editor.LoadTutoFromName("Signals");
    std::string names;
    for (const auto& [index, target] : editor.signalTargets)
        names += std::to_string(index) + target->name + " ";
    // Targets are numbered by name order, from a to f. The unregistered name takes no number, and
    // g and h find no room.
    EXPECT_EQ(names, "0a 1b 2c 3d 4e 5f ");

    // A click on target 0's button again forgets it; a label does nothing.
    editor.mode = ModeSignalTarget;
    // The number becomes free and the others do not move up. The step's signal goes with it, so
    // the save will not write it.
    editor.onSmartComponentClicked(editor.GetSignalTargetComponent(0), TutoEditorTest::ClickOn(rootComponent));
    EXPECT_EQ(editor.GetSignalTargetComponent(0), nullptr);
    EXPECT_EQ(editor.CurrentStep()->signals.count("a"), 0u);
    // A plain component is no button and cannot be switched, so it does not take the free number.
    SmartComponent& label = Register("label");
    editor.onSmartComponentClicked(&label, TutoEditorTest::ClickOn(label));
    EXPECT_EQ(editor.GetSignalTargetComponent(0), nullptr);
    // g was left out for lack of room and now takes the free number 0. The click also sets its
    // signal to SwitchOn, replacing the SwitchOff read from the file.
    editor.onSmartComponentClicked(context.components["g"], TutoEditorTest::ClickOn(rootComponent));
    EXPECT_EQ(editor.GetSignalTargetComponent(0), context.components["g"]);
    EXPECT_EQ(editor.CurrentStep()->signals.at("g"), SwitchOn);
    EXPECT_TRUE(TutoEditorTest::IsHighlighted(*context.components["g"]));
}

TEST_F(EditorFixture, SpellingLinesWithAFixtureDictionary)
{
    WriteFile(folder.File("en.aff"), "SET UTF-8\nTRY esianrtolcdugmphbyfvkwzESIANRTOLCDUGMPHBYFVKWZ\n");
    // The first line of the dictionary is its word count.
    WriteFile(folder.File("en.dic"), "4\nthe\nquick\nbrown\nfox\n");
    auto& editor = Controller();
    editor.SetSpellChecker(SoundDesignManager::SpellChecker::Open(folder.File("en.aff"), folder.File("en.dic"), ""));
    // Case and the final full stop do not matter to the known words, so only "Teh" and "brwn" are
    // reported, in text order.
    editor.CheckSpelling("Teh quick brwn fox.");
    ASSERT_EQ(editor.spellWarnings.size(), 2u);
    // Only the start is compared, because several suggestions may follow in an order the test does
    // not fix.
    EXPECT_EQ(editor.spellWarnings[0].rfind("Teh -> ", 0), 0u);
    EXPECT_EQ(editor.spellWarnings[1], "brwn -> brown ");

    editor.SetSpellChecker(nullptr);
    editor.CheckSpelling("Teh");
    // Without a checker the call returns early and does not even clear the list, so the two
    // earlier warnings are still there.
    EXPECT_EQ(editor.spellWarnings.size(), 2u);
}

TEST_F(EditorFixture, AnchorZonesToTheToolbarAndWriteThemInText)
{
    rootComponent.setBounds(0, 0, 800, 600);
    SmartComponent& toolbar = Register("Toolbar_Container");
    toolbar.setBounds(0, 0, 800, 60);
    rootComponent.addAndMakeVisible(toolbar);
    SmartComponent& main = Register("Main Viewport");
    main.setBounds(0, 100, 800, 400);
    rootComponent.addAndMakeVisible(main);
    AddTutorial("Anchor",
                R"(<rootnode><screen><zone x="5" y="10" w="20" h="20" id="1"/>)"
                R"(<zone x="5" y="200" w="20" h="20"/><zone x="1" y="1" w="1" h="1" parent="X" offset-y="2"/>)"
                R"(</screen></rootnode>)");
    auto& editor = Controller();
    editor.InitAfterAllGUILoaded();
    editor.LoadTutoFromName("Anchor");
    // A zone in the upper half of the toolbar, at most 30 here, is tied to the toolbar, and the
    // zone at 200 goes to the main viewport. The offset is measured from the parent's top: 200 -
    // 100 = 100. The third zone already names a parent and is left as it is.
    editor.AnchorZones();
    const auto& anchored = editor.CurrentStep()->zones;
    ASSERT_EQ(anchored.size(), 3u);
    EXPECT_EQ(anchored[0].parentComponent, &toolbar); // 10 <= 0.5 * 60
    EXPECT_EQ(anchored[1].parentComponent, &main);
    EXPECT_EQ(anchored[1].offsetY, 100);

    std::string text = ReadFileToString(tutorials + "/Anchor.xml");
    // This changes only the string, for step 0, and not the file. Rewritten zones end with a space
    // before the slash, so the third one, without that space, is seen to be untouched.
    editor.WriteZonesInText(text, 0);
    EXPECT_NE(text.find(R"(<zone x="5" y="10" w="20" h="20" id="1" parent="Toolbar_Container" offset-y="10" />)"),
              std::string::npos)
        << text;
    EXPECT_NE(text.find(R"(<zone x="5" y="200" w="20" h="20" id="" parent="Main Viewport" offset-y="100" />)"),
              std::string::npos)
        << text;
    EXPECT_NE(text.find(R"(<zone x="1" y="1" w="1" h="1" parent="X" offset-y="2"/>)"), std::string::npos) << text;
    // Detaches the components from the root while all of them still exist.
    rootComponent.removeAllChildren();
}

// What a quit asks about: edits since the load or the last save, and only those.
TEST_F(EditorFixture, UnsavedEditsAreThoseSinceTheLoadOrTheSave)
{
    AddTutorial("Edited", R"(<rootnode><screen title="a" cond="next"/><screen title="b"/></rootnode>)");
    auto& editor = Controller();
    EXPECT_FALSE(editor.HasUnsavedEdits()) << "nothing loaded";
    editor.LoadTutoFromName("Edited");
    EXPECT_FALSE(editor.HasUnsavedEdits());
    // The field is changed directly, with no call that could set a flag, so the edit can only be
    // noticed by comparing the steps with what was loaded or saved.
    editor.CurrentStep()->texts.push_back({"more", StyleBody});
    EXPECT_TRUE(editor.HasUnsavedEdits());
    ASSERT_TRUE(editor.SaveTuto());
    EXPECT_NE(ReadFileToString(tutorials + "/Edited.xml").find("more"), std::string::npos);
    EXPECT_FALSE(editor.HasUnsavedEdits());
    // Changing a style alone counts as an edit, now measured against the save just made.
    editor.CurrentStep()->texts.back().style = StyleHeader;
    EXPECT_TRUE(editor.HasUnsavedEdits());
}

TEST_F(EditorFixture, CreateDuplicateAndDelete)
{
    AddTutorial("Base", R"(<rootnode><screen title="b" cond="next"/></rootnode>)");
    auto& editor = Controller();
    // The name is refused before anything is written, with a fixed message the caller can compare.
    EXPECT_FALSE(editor.CreateTuto("Base", false));
    EXPECT_EQ(editor.lastError, TutoEditorController::kNameTaken);
    EXPECT_TRUE(editor.CreateTuto("Fresh", true)); // nothing loaded: the empty template
    EXPECT_EQ(ReadFileToString(tutorials + "/Fresh.xml"), EmptyTutorialTemplate);
    ASSERT_TRUE(editor.loaded);
    EXPECT_EQ(editor.CurrentStep()->title, "Empty Title");
    editor.LoadTutoFromName("Base");
    // With a tutorial loaded, the same flag copies it, and the copy becomes the loaded one.
    EXPECT_TRUE(editor.CreateTuto("Copy", true));
    EXPECT_EQ(editor.CurrentStep()->title, "b");
    // The list is in name order after a creation, not in the order the files were made: Fresh came
    // before Copy.
    EXPECT_EQ(editor.tutoIndex, 1); // Base, Copy, Fresh
    editor.DeleteTuto();
    EXPECT_FALSE(fs::exists(tutorials + "/Copy.xml"));
    EXPECT_FALSE(editor.loaded);
    // After the deletion there is no document to add a step to, so the call does nothing.
    editor.AddStep();
    EXPECT_TRUE(editor.steps.empty());

    // Without the tutorials' folder nothing is written, and that is no success.
    fs::remove_all(tutorials);
    EXPECT_FALSE(editor.CreateTuto("Lost", false));
    EXPECT_NE(editor.lastError.find("tutorials folder"), std::string::npos) << editor.lastError;
}

namespace
{

// Writes a fixed preset as the live state's temporary file.
class TempPresetManager : public IPresetManager
{
public:
    explicit TempPresetManager(std::string path)
        : m_path(std::move(path))
    {
    }
    // The number grows with each call, so the content tells which save a file came from: a target
    // that still reads PRESET1 was not replaced by the second save.
    bool SaveLiveStateToTemporaryFile(std::string& outPath) override
    {
        std::ofstream(m_path, std::ios::binary) << "PRESET" << ++m_count;
        outPath = m_path;
        return true;
    }

private:
    std::string m_path;
    int m_count = 0;
};

// The fault is global, so it is cleared in the destructor; a failed assertion that leaves the test
// early would otherwise break the writes of later tests.
struct ScopedWriteFault
{
    explicit ScopedWriteFault(int error) { Tarvel::Platform::SetAtomicWriteFaultForTesting(error); }
    ~ScopedWriteFault() { Tarvel::Platform::SetAtomicWriteFaultForTesting(0); }
};

} // namespace

TEST_F(EditorFixture, StepPresetsAndSavesGoThroughTheAtomicWrite)
{
    TestSupport::LogCapture log;
    TempPresetManager manager(folder.File("live.tmp"));
    AddTutorial("Intro", R"(<rootnode><screen title="a"/><screen title="b"/></rootnode>)");
    // A controller of its own, because the fixture's has no preset manager. It is declared after
    // the manager and is therefore destroyed first.
    TutoEditorController editor(&manager, &action, &zones, &context, false);
    editor.tutorialsPresetFolder = folder.File("presets/Tutorials");
    editor.LoadTutoFromName("Intro");
    editor.SelectStep(1);
    editor.SaveStepPreset();
    // File names count steps from one, so the step with id 1 is saved as Step2.
    const std::string target = folder.File("presets/Tutorials/Intro_Step2");
    EXPECT_EQ(ReadFileToString(target), "PRESET1");
    // The live state's temporary file is gone once its content is in place.
    EXPECT_FALSE(fs::exists(folder.File("live.tmp")));
    EXPECT_EQ(editor.CurrentStep()->preset, "\\\\Tutorials\\Intro_Step2");

    // From here to the end of the test each atomic write fails as if the disk were full: the
    // preset, the save and the new tutorial.
    ScopedWriteFault fault(ENOSPC);
    // Cleared first, so that a name found afterwards could only come from the failed save. The
    // step must not point to a preset that was not written.
    editor.CurrentStep()->preset.clear();
    editor.SaveStepPreset();
    EXPECT_EQ(ReadFileToString(target), "PRESET1"); // the step's previous preset stays
    EXPECT_TRUE(editor.CurrentStep()->preset.empty());
    EXPECT_TRUE(log.Contains("gui", CLog::Error, "[SaveStepPreset] Could not write " + target));

    const std::string before = ReadFileToString(tutorials + "/Intro.xml");
    editor.CurrentStep()->title = "changed";
    EXPECT_FALSE(editor.SaveTuto());
    // A failed save leaves the previous file whole, not cut short or half written.
    EXPECT_EQ(ReadFileToString(tutorials + "/Intro.xml"), before);
    // Each failure says why, in the words the editor shows, the cause first: the title strip
    // shows as much of it as fits, and a folder's path would push the cause out of it.
    const std::string said = std::string("Not saved: ") + std::strerror(ENOSPC) + " (could not write ";
    EXPECT_EQ(editor.lastError.rfind(said, 0), 0u) << editor.lastError;
    // Creating a tutorial meets the same fault and must report it in the same words, cause first.
    EXPECT_FALSE(editor.CreateTuto("Unwritable", false));
    EXPECT_TRUE(log.Contains("gui", CLog::Error, "[CreateTuto] Could not write"));
    EXPECT_EQ(editor.lastError.rfind(said, 0), 0u) << editor.lastError;
}
