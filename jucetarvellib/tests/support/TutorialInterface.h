// A small interface with the tutorial screens, built by the real builder over a tutorial folder
// of the test's own, with a preset manager that keeps its preferences in memory.
#pragma once

#include "BehaviourFixture.h"

#include "Resources.h"
#include "rest/tutorials/TutoFocusComponent.h"
#include "rest/tutorials/TutoListComponent.h"
#include "rest/tutorials/TutorialAction.h"
#include "core/widgets/windows/MessagePopup.h"

#include <filesystem>
#include <fstream>
#include <map>

namespace TutorialTest
{

using namespace BehaviourTest;
namespace fs = std::filesystem;

// Keeps the current values and the history of writes apart, so a test can check both what a
// preference holds now and how often and in what order it was written. Filling prefs directly sets
// up a starting state without leaving an entry in writes.
class PrefManager : public IPresetManager
{
public:
    bool GetPreferenceFloat(const std::string& name, float& value) override
    {
        // Uses find rather than the index operator so that asking for an unknown name adds no
        // entry. The caller's value is then left untouched.
        const auto found = prefs.find(name);
        if (found == prefs.end())
            return false;
        value = found->second;
        return true;
    }
    void SetPreferenceFloat(const std::string& name, float value, bool save) override
    {
        prefs[name] = value;
        // The save flag changes only this entry, by the ending " saved"; the value is stored in
        // prefs in both cases.
        writes.push_back(name + "=" + ValueText(value) + (save ? " saved" : ""));
    }
    std::map<std::string, float> prefs;
    std::vector<std::string> writes;
};

// The tutorial screens: overlay, main panel with title, text viewport and display, the list
// with its text box, two components a step can light, and the popups.
inline std::string TutorialScreens(const std::string& extra = {})
{
    std::string popups;
    // The parts of each popup are named after the popup itself, for example "MessagePopup Title",
    // "MessagePopup Message" and "MessagePopup Buttons 1". Both popups start hidden.
    for (const std::string name : {"MessagePopup", "First Start MessagePopup"})
    {
        popups += R"(<message-popup x="200" y="150" w="400" h="200" title=")" + name + R"(" hide="1">
            <button x="0" y="0" w="400" h="30" title=")" +
                  name + R"( Title"/>
            <component x="20" y="40" w="360" h="60" title=")" +
                  name + R"( Message"/>)";
        // The buttons are numbered from 1 and start at x = 20, 140 and 260. Each is 100 wide, so
        // the gaps are 20 and the last one ends at 360 within the popup's 400.
        for (int i = 1; i <= 3; ++i)
            popups += R"(<button x=")" + std::to_string(20 + 120 * (i - 1)) + R"(" y="150" w="100" h="30" title=")" +
                      name + " Buttons " + std::to_string(i) + R"("/>)";
        popups += "</message-popup>";
    }
    // Build looks up "Tutorial_Focus", "Tuto_List" and "Tutorial_TextDisplay" by these titles, so
    // a rename has to be made in both places. The extra text is inserted as it is, between the
    // focus component and the popups, and must be complete XML elements.
    return R"(<box title="Ground" x="0" y="0" w="800" h="600" bg-color="#FF202020">
        <rec title="Knob" x="100" y="100" w="60" h="60" bg-color="#FF2040C0"/>
        <rec title="Panel" x="300" y="100" w="80" h="40" bg-color="#FF20C040"/>
        <box title="Tutorial_Main" x="520" y="0" w="280" h="600" hide="1" bg-color="#FF000000">
          <tuto_title title="Tutorial_Title" x="0" y="0" w="280" h="30" text-color="#FFFFFFFF"/>
          <zoomablecomponent title="Tuto Text Viewport" x="0" y="30" w="280" h="200" attached_comp="Tuto Text Holder">
            <box title="Tuto Text Holder" x="0" y="0" w="280" h="200">
              <tuto_text_display title="Tutorial_TextDisplay" x="0" y="0" w="280" h="200">
                <title font="Inter" fontsize="20" text-color="#FFFFFFFF" text-y="4"/>
                <body font="Inter" fontsize="14" text-color="#FFFFFFFF" text-y="4" uppercase="1"/>
              </tuto_text_display>
            </box>
          </zoomablecomponent>
          <box title="tuto_TextBox" x="0" y="240" w="280" h="60">
            <component title="tuto_TextBox_Steps" x="0" y="0" w="80" h="30" text-color="#FFFFFFFF"/>
            <button title="tuto_TextBox_Prev" x="90" y="0" w="60" h="30" text="Prev" bg-color="#FF404040"/>
            <button title="tuto_TextBox_Next" x="160" y="0" w="60" h="30" text="Next" bg-color="#FF404040"/>
            <button title="tuto_TextBox_Close" x="230" y="0" w="40" h="30" text="X" bg-color="#FF404040"/>
          </box>
        </box>
        <tuto-list title="Tuto_List" x="0" y="320" w="400" h="100" bg-color="#FF000000">
          <maintitle font="Inter" fontsize="20" text-color="#FFFFFFFF" text-y="6" text-x="4"/>
          <header font="Inter" fontsize="16" text-color="#FFFFFF00" text-y="4" text-x="4"/>
          <body font="Inter" fontsize="16" text-color="#FFFFFFFF" text-y="4" text-x="8"/>
        </tuto-list>
        <tuto_focus_component title="Tutorial_Focus" x="0" y="0" w="800" h="600" hide="1"/>)" +
           extra + popups + "</box>";
}

// SetUp prepares the folder, WriteTutorial puts scripts into it, and Build creates the interface.
// The lookup helpers need a Build first, because builder is null until then.
class TutorialInterface : public ::testing::Test
{
protected:
    void SetUp() override
    {
        // The resources object is shared by the whole process, so the folder in use is remembered
        // here and put back in TearDown for the tests that follow.
        previous = Tarvel::Resources::GetInstance()->GetResourcesFolder();
        Tarvel::Resources::GetInstance()->AddNewResourcesPath(folder.Path().string());
        // The path of the temporary folder gets a closing slash here, unlike the one added as a
        // resources path above.
        Tarvel::Resources::GetInstance()->SetResourcesFolder(folder.Path().string() + "/");
        CLog::GetInstance()->SetCategoryLevel("gui", CLog::Warning);
        // An output file stream does not create missing directories, so without this WriteTutorial
        // would write nothing and report no error.
        fs::create_directories(folder.Path() / "gui_xml" / "tutorials");
    }
    void TearDown() override
    {
        // The builder holds a raw pointer to the root component, so it goes first.
        builder.reset();
        root.reset();
        Tarvel::Resources::GetInstance()->SetResourcesFolder(previous);
    }
    void WriteTutorial(const std::string& name, const std::string& script)
    {
        // The name comes without its extension: "intro" becomes gui_xml/tutorials/intro.xml,
        // replacing a file of that name. The stream is a temporary, so the file is closed when the
        // statement ends.
        std::ofstream(folder.Path() / "gui_xml" / "tutorials" / (name + ".xml"))
            << "<rootnode>" << script << "</rootnode>";
    }
    // Can be called again within a test. Preferences, registry and recorded calls are kept from
    // one build to the next, while the components are new, so pointers taken from an earlier build
    // must not be used afterwards.
    void Build(const std::string& extraComponents = {}, const std::string& actionAttributes = {},
               const std::string& extraActions = {})
    {
        // Drops the old builder before the root it points to is replaced.
        builder.reset();
        root = std::make_unique<SmartComponent>("root");
        root->setSize(800, 600);
        builder = std::make_unique<TestBuilder>(&presets, &midi, root.get(), registry, calls);
        const fs::path path = folder.Path() / "main.xml";
        // actionAttributes lands inside the tuto_action tag and so is attribute text, while
        // extraActions holds whole elements placed after it. The temporary stream closes the file
        // before BuildUI reads it.
        std::ofstream(path, std::ios::binary)
            << "<rootnode syntax_version=\"2\"><constants/><components x=\"0\" y=\"0\" w=\"800\" h=\"600\">"
            << TutorialScreens(extraComponents) << "</components><actions><tuto_action title=\"Tutorial\" "
            << actionAttributes << "/>" << extraActions << "</actions></rootnode>";
        // A failed ASSERT leaves Build but not the test that called it, which carries on with its
        // next line.
        ASSERT_TRUE(builder->BuildUI(path.string()));
        // The cast gives null for an object of another type as well as for a null result, so the
        // check below covers both.
        action = dynamic_cast<TutorialAction*>(builder->FindAction("Tutorial"));
        ASSERT_NE(action, nullptr);
        focus = dynamic_cast<TutoFocusComponent*>(builder->FindComponent("Tutorial_Focus"));
        list = dynamic_cast<TutoListComponent*>(builder->FindComponent("Tuto_List"));
        display = dynamic_cast<TutoTextDisplay*>(builder->FindComponent("Tutorial_TextDisplay"));
        ASSERT_NE(focus, nullptr);
        ASSERT_NE(list, nullptr);
        ASSERT_NE(display, nullptr);
    }
    SmartComponent* Component(const std::string& name) { return builder->FindComponent(name); }
    MessagePopup* Popup(const std::string& name) { return dynamic_cast<MessagePopup*>(Component(name)); }
    // Dereferences the result directly, so the name must be one that exists in the built
    // interface.
    std::string Text(const std::string& name) { return Component(name)->GetText(); }

    TestSupport::TempFolder folder{"qc-tutorials"};
    std::string previous;
    PrefManager presets;
    BasicMidiAssignmentManager midi;
    Registry registry;
    std::vector<std::string> calls;
    // Members are destroyed in reverse order: the builder, then the root, then the presets,
    // registry and calls the builder was given. Keep the builder declared last of these.
    std::unique_ptr<SmartComponent> root;
    std::unique_ptr<TestBuilder> builder;
    // These four are borrowed from the current build, null before the first one, and no longer
    // usable once TearDown has run.
    TutorialAction* action = nullptr;
    TutoFocusComponent* focus = nullptr;
    TutoListComponent* list = nullptr;
    TutoTextDisplay* display = nullptr;
};

} // namespace TutorialTest
