// The MIDI configuration toolbar built from a description over the process's assignment
// manager: its menu model, switching with and without unsaved changes, save as (popup, overwrite
// question, the 127-byte cut), import and export through the chooser seam, the fader signal and
// the binding record.

#include "BuilderTestSupport.h"

#include "core/midi/MidiAssignmentResultList.h"
#include "core/midi/TarvelToolbarMidiConfig.h"
#include "core/widgets/buttons/Button.h"
#include "core/widgets/textbox/TextBox.h"
#include "core/widgets/windows/MessagePopup.h"
#include "platform/AtomicFile.h"

#include "BasicToolsTestSupport.h"

#include <cerrno>
#include <cstring>

namespace
{

using namespace BuilderTestSupport;

// The toolbar is driven through its own entry points while the test answers for the user: one
// callback stands in for the menu, another for the file chooser, and a third for the writing of
// XML files. Each callback records what it was given, so the tests compare menus, chooser requests
// and written paths as plain strings. A choice therefore runs from the menu callback into the
// toolbar, on to the assignment manager or a popup, and back to the label. The packed binding
// record is tested apart from all this, with no toolbar built.
std::vector<std::string> Items(const juce::PopupMenu& menu)
{
    std::vector<std::string> items;
    for (juce::PopupMenu::MenuItemIterator it(menu); it.next();)
    {
        const juce::PopupMenu::Item& item = it.getItem();
        // Headers get a "# " prefix so that they can be told from entries, and separators are
        // dropped, so an index into the result does not count them.
        if (item.isSectionHeader)
            items.push_back("# " + item.text.toStdString());
        else if (!item.isSeparator)
            items.push_back(item.text.toStdString() + (item.isEnabled ? "" : " [off]") + (item.isTicked ? " [x]" : ""));
    }
    return items;
}

MidiAssignmentConfig Named(const std::string& name, bool factory)
{
    MidiAssignmentConfig config;
    config.SetName(name);
    config.SetFactory(factory);
    return config;
}

// Holds a toolbar over four factory configurations and one user configuration, with "Generic"
// current. The callbacks read menuAnswer, chosenFile and writesSucceed when they are called, so a
// test changes an answer by assigning the field before the action that needs it.
class MidiToolbar : public BuilderTest
{
protected:
    void SetUp() override
    {
        BuilderTest::SetUp();
        // Set before the first configuration is stored, so that writes going through this writer
        // are recorded as paths. Returning false plays the part of a disk that refuses the file.
        midi.SetXmlFileWriter([this](const std::string& path, const rapidxml::xml_document<char>*) {
            writes.push_back(path);
            return writesSucceed;
        });
        // The two last names are there to be left out: the menu test expects "Generic" and "Empty"
        // as the whole factory section.
        for (const char* name : {"Generic", "Empty", "Tarvel Keys", "Tarvel Pads"})
        {
            MidiAssignmentConfig config = Named(name, true);
            midi.StoreMidiConfig({name, true}, config, false);
        }
        MidiAssignmentConfig mine = Named("Mine", false);
        midi.StoreMidiConfig({"Mine", false}, mine, false);
        // Chosen before the build, so the toolbar finds a current configuration when it is created
        // and its label starts as "Generic".
        midi.SetCurrentMidiConfigName({"Generic", true});
        std::string popup = R"(<message-popup x="300" y="200" w="400" h="200" title="MessagePopup" hide="1">
            <button x="0" y="0" w="400" h="30" title="MessagePopup Title"/>
            <component x="20" y="40" w="360" h="60" title="MessagePopup Message"/>)";
        // The buttons start at x = 20, 140 and 260 and are 100 wide, so the last one ends at 360,
        // inside the popup's 400. Their titles end in 1 to 3, counted from one.
        for (int i = 1; i <= 3; ++i)
            popup += R"(<button x=")" + std::to_string(20 + 120 * (i - 1)) +
                     R"(" y="150" w="100" h="30" title="MessagePopup Buttons )" + std::to_string(i) + R"("/>)";
        popup += "</message-popup>";
        ASSERT_TRUE(Build(R"(<ui><components x="0" y="0" w="800" h="600">
            <toolbar_midiconfig title="MidiToolbar" x="0" y="0" w="300" h="30" extension="xml">
              <button title="Toolbar_MidiConfig_MidiMenu" x="0" y="0" w="30" h="30"/>
              <component title="Toolbar_MidiConfig_ConfigName" x="40" y="0" w="200" h="30"/>
            </toolbar_midiconfig>
            <component title="MidiSavePopup" x="100" y="100" w="400" h="200">
              <component title="MidiConfig_Save_Title" x="0" y="0" w="400" h="30" text="Save As"/>
              <component title="Save MidiConfig Name Label" x="0" y="40" w="400" h="30" text="Name:"/>
              <textbox title="Save MidiConfig Name Editor" editable="true" x="0" y="80" w="400" h="30"/>
              <button title="MidiConfig Save Buttons Ok" x="0" y="150" w="100" h="30"/>
              <button title="MidiConfig Save Buttons Cancel" x="120" y="150" w="100" h="30"/>
              <button title="MidiConfig Save Buttons Discard" x="240" y="150" w="100" h="30"/>
            </component>)" +
                          popup + "</components></ui>"));
        // These asserts end SetUp early on failure, before the callbacks are installed on a
        // toolbar that was not found.
        toolbar = dynamic_cast<TarvelToolbarMidiConfig*>(builder->FindComponent("MidiToolbar"));
        ASSERT_NE(toolbar, nullptr);
        message = dynamic_cast<MessagePopup*>(builder->FindComponent("MessagePopup"));
        ASSERT_NE(message, nullptr);
        // The menu is turned into strings while it is open and the reference still valid. An
        // answer of 0 means that nothing was picked, as with JUCE's own menus.
        toolbar->runMenu = [this](const juce::PopupMenu& menu, juce::Component*) {
            menus.push_back(Items(menu));
            return menuAnswer;
        };
        // Joins the request into one string, such as "Export MIDI
        // Configuration|*.xml|Generic.xml|save". An empty chosenFile stands for a chooser that was
        // dismissed.
        toolbar->chooseFile = [this](const std::string& title, const std::string& pattern, const std::string& initial,
                                     bool save) {
            choosers.push_back(title + "|" + pattern + "|" + initial + (save ? "|save" : "|open"));
            return chosenFile;
        };
    }
    std::string Label() const { return toolbar->GetLabel()->GetText(); }
    // Opens the menu and picks that id in one go, which also adds an entry to menus. The id stays
    // in menuAnswer afterwards, so a later plain OpenMenu() answers with it again.
    void Choose(int id)
    {
        menuAnswer = id;
        toolbar->OpenMenu();
    }
    // Works out the id of a configuration from the last recorded menu, so the menu must have been
    // opened at least once. Ids count up from kFirstConfig through the factory and then the user
    // section, and headers take none: with "Generic", "Empty", "# User" and "Mine" shown, "Mine"
    // is kFirstConfig + 2. Returns 0, the answer for no choice, when nothing matches.
    int ConfigItem(const std::string& text)
    {
        const std::vector<std::string>& shown = menus.back();
        int id = TarvelToolbarMidiConfig::kFirstConfig;
        bool inConfigs = false;
        for (const std::string& item : shown)
        {
            if (item == "# Factory" || item == "# User")
            {
                inConfigs = true;
                continue;
            }
            if (!inConfigs || item.rfind("# ", 0) == 0)
                continue;
            // Compares only the start of the entry, because the shown text may carry " (default)"
            // or " [x]" after the name. The first entry that begins with the text wins, so a name
            // that starts another one could match the wrong entry.
            if (item.rfind(text, 0) == 0)
                return id;
            ++id;
        }
        return 0;
    }
    // Presses the message popup's button of that caption.
    void Press(const std::string& caption)
    {
        // Goes by the caption and not the position, since the same popup serves several questions
        // with different buttons.
        for (const IMessagePopup::ButtonRecord& record : message->buttons)
            if (record.button != nullptr && record.button->GetText() == caption)
            {
                message->OnComponentClicked(record.button);
                return;
            }
        // FAIL() returns from this function only. The calling test goes on, and its next
        // expectations run without the press.
        FAIL() << "no button " << caption;
    }

    TarvelToolbarMidiConfig* toolbar = nullptr;
    MessagePopup* message = nullptr;
    std::vector<std::vector<std::string>> menus;
    std::vector<std::string> choosers;
    std::vector<std::string> writes;
    std::string chosenFile;
    bool writesSucceed = true;
    int menuAnswer = 0;
};

TEST_F(MidiToolbar, TheMenuFollowsTheCurrentConfiguration)
{
    EXPECT_EQ(Label(), "Generic");
    // menuAnswer is still 0 here, so this records the menu and chooses nothing.
    toolbar->OpenMenu();
    // A factory configuration: no save, delete or user default; the factory section lists only
    // the family's configuration, "Generic" and "Empty".
    EXPECT_EQ(menus.back(), (std::vector<std::string>{
                                "# MIDI Controller Configs", "Save Current Config As... ", "Save Current Config [off]",
                                "Delete Current Config [off]", "Set User Config As Default [off]",
                                "Reset Factory Default Config [off]", "Import Config", "Export Current Config",
                                "# Factory", "Generic (default) [x]", "Empty", "# User", "Mine"}));
    // A name no user configuration has: the same entries off.
    midi.SetCurrentMidiConfigName({"Mine", false});
    midi.DeleteMidiConfig({"Mine", false});
    toolbar->OpenMenu();
    // Index 0 is the header and 1 is "Save As", which puts save at 2 and delete at 3.
    EXPECT_EQ(menus.back()[2], "Save Current Config [off]");
    EXPECT_EQ(menus.back()[3], "Delete Current Config [off]");
    EXPECT_EQ(std::count(menus.back().begin(), menus.back().end(), "# User"), 0) << "no user configuration";
}

TEST_F(MidiToolbar, SwitchingAsksFirstWhenTheCurrentOneHasChanges)
{
    toolbar->OpenMenu();
    Choose(ConfigItem("Mine"));
    EXPECT_EQ(midi.GetCurrentMidiConfigName(), "Mine");
    EXPECT_EQ(Label(), "Mine");
    // The assignment is changed on the manager, not through the toolbar, so the star shows that
    // the label follows the manager's changes.
    midi.SetMIDICCAssigned(7, 10, 0, false);
    EXPECT_EQ(Label(), "Mine*");

    // "Save As" opens the save popup and drops the switch.
    toolbar->OpenMenu();
    // Picking the entry only raises the question. The current configuration stays "Mine" until a
    // button of the popup is pressed.
    Choose(ConfigItem("Empty"));
    EXPECT_TRUE(message->isVisible());
    EXPECT_EQ(message->title->GetText(), "Unsaved changes on the current MIDI config will be lost.");
    Press("Save As");
    EXPECT_TRUE(toolbar->GetSavePopup()->isVisible());
    EXPECT_EQ(midi.GetCurrentMidiConfigName(), "Mine");
    // "Discard" switches.
    toolbar->OpenMenu();
    Choose(ConfigItem("Empty"));
    Press("Discard");
    EXPECT_EQ(midi.GetCurrentMidiConfigName(), "Empty");
}

TEST_F(MidiToolbar, SaveAsAsksBeforeOverwritingAndCutsLongNames)
{
    Choose(TarvelToolbarMidiConfig::kSaveAs);
    ASSERT_TRUE(toolbar->GetSavePopup()->isVisible());
    TextBox& editor = *toolbar->GetNameEditor();
    // The editor is filled with the current name each time the popup is opened from here.
    EXPECT_EQ(editor.GetEditor().getText().toStdString(), "Generic");

    editor.GetEditor().setText("Mine", false);
    // Calls the listener directly, as the Return key in the editor would. "Mine" exists from
    // SetUp, so the overwrite question comes before any saving.
    toolbar->textEditorReturnKeyPressed(editor.GetEditor());
    EXPECT_EQ(message->message->GetText(), "This config name is already in use. Overwrite ?");
    // Cancel refuses the overwrite alone; the save popup stays open so that another name can be
    // typed.
    Press("Cancel");
    EXPECT_TRUE(toolbar->GetSavePopup()->isVisible());

    // 200 characters go in and the first 127 are kept. The configuration is both stored and made
    // current under the cut name.
    const std::string longName(200, 'n');
    editor.GetEditor().setText(longName, false);
    toolbar->textEditorReturnKeyPressed(editor.GetEditor());
    EXPECT_FALSE(toolbar->GetSavePopup()->isVisible());
    EXPECT_EQ(midi.GetCurrentMidiConfigName(), std::string(127, 'n'));
    EXPECT_TRUE(midi.HasMidiConfig({std::string(127, 'n'), false}));
    EXPECT_FALSE(writes.empty());

    // An empty name asks for one and saves nothing.
    Choose(TarvelToolbarMidiConfig::kSaveAs);
    editor.GetEditor().setText("", false);
    toolbar->textEditorReturnKeyPressed(editor.GetEditor());
    // The request replaces the text of the label beside the editor, and no message popup is used
    // for it.
    EXPECT_EQ(toolbar->GetSavePopup()->GetChild("Save MidiConfig Name Label", true)->GetText(),
              "Please enter a name for this config");
}

TEST_F(MidiToolbar, AFailedSaveKeepsTheMark)
{
    toolbar->OpenMenu();
    Choose(ConfigItem("Mine"));
    midi.SetMIDICCAssigned(7, 10, 0, false);
    writesSucceed = false;
    toolbar->OpenMenu();
    // The entry is enabled now because "Mine" is a user configuration with a change, unlike the
    // factory one that was current at the start.
    EXPECT_EQ(menus.back()[2], "Save Current Config");
    Choose(TarvelToolbarMidiConfig::kSave);
    EXPECT_EQ(Label(), "Mine*");
}

// Save As onto a disk that takes nothing: the name keeps its mark and the popup says why,
// the cause being the disk's.
TEST_F(MidiToolbar, AFailedSaveAsIsToldWithItsCause)
{
    writesSucceed = false;
    Choose(TarvelToolbarMidiConfig::kSaveAs);
    TextBox& editor = *toolbar->GetNameEditor();
    editor.GetEditor().setText("Fresh", false);
    toolbar->textEditorReturnKeyPressed(editor.GetEditor());
    // The new configuration becomes current even though its write failed, and the star marks it as
    // unsaved.
    EXPECT_EQ(Label(), "Fresh*");
    ASSERT_TRUE(message->isVisible());
    // Only the start of the message is compared, since the cause that follows it depends on the
    // failure.
    EXPECT_EQ(message->message->GetText().rfind("The MIDI configurations could not be saved. ", 0), 0u)
        << message->message->GetText();

    const std::string path = (folder.Path() / "plugin.prefmidi.xml").string();
    // A null writer removes the test's callback, so the save reaches the atomic file code, where
    // the ENOSPC fault is raised. The error must then end in the system's text for that code.
    midi.SetXmlFileWriter(nullptr);
    Tarvel::Platform::SetAtomicWriteFaultForTesting(ENOSPC);
    EXPECT_FALSE(midi.SaveMIDIConfigs(path, false));
    // Cleared at once, because the fault was set through a free function and not on an object that
    // ends with this test.
    Tarvel::Platform::SetAtomicWriteFaultForTesting(0);
    EXPECT_EQ(midi.LastWriteError(), "Could not write " + path + ": " + std::strerror(ENOSPC));
}

TEST_F(MidiToolbar, ImportAndExportGoThroughTheChooser)
{
    Choose(TarvelToolbarMidiConfig::kExport);
    // chosenFile is still empty on this first export, so the chooser is asked and then dismissed.
    // The proposed name is the current configuration's with the extension added.
    ASSERT_EQ(choosers.size(), 1u);
    EXPECT_EQ(choosers.back(), "Export MIDI Configuration|*.xml|Generic.xml|save");
    chosenFile = (folder.Path() / "out" / "Shared.xml").string();
    Choose(TarvelToolbarMidiConfig::kExport);
    EXPECT_EQ(writes.back(), chosenFile);
    // The folder remembered is the parent of the chosen file, not the file itself.
    EXPECT_EQ(toolbar->GetLastExportFolder(), (folder.Path() / "out").string());
    // A failed export leaves the file that was there.
    Write("out/Shared.xml", "old");
    writesSucceed = false;
    Choose(TarvelToolbarMidiConfig::kExport);
    // Read back from the disk, because the writer callback only reports failure and would not show
    // whether the toolbar had touched the file itself.
    std::ifstream kept(chosenFile);
    EXPECT_EQ(std::string(std::istreambuf_iterator<char>(kept), {}), "old");

    chosenFile.clear();
    Choose(TarvelToolbarMidiConfig::kImport);
    EXPECT_EQ(choosers.back(), "Import MIDI Configuration File |*.xml||open");
    EXPECT_EQ(midi.GetCurrentMidiConfigName(), "Generic") << "a dismissed chooser changes nothing";
}

TEST_F(MidiToolbar, TheFaderSignalFollowsTheControllerModel)
{
    std::vector<int> shown;
    // Declared after the vector its slot captures by reference, so the sink is destroyed first.
    Slots sink;
    sink.RegisterSlot<void(int)>("Fader", [&shown](int on) { shown.push_back(on); });
    ASSERT_TRUE(SignalConnector(toolbar, &sink).ConnectSignalToSlot("ShowHideFader", "Fader"));
    // The two rows expect opposite signals, 0 for row 12 and 1 for row 3, so a signal stuck at one
    // value fails one of the passes.
    for (const size_t row : {12, 3})
    {
        MidiAssignmentConfig model = Named(MidiConfigManager::ControllerModels()[row], true);
        midi.StoreMidiConfig({model.GetName(), true}, model, true);
        // Setting the name on the manager is followed by an explicit call of the toolbar's
        // handler, which sends the signal checked below.
        midi.SetCurrentFallbackMidiConfigName(model.GetName());
        toolbar->OnFallbackMidiConfigChanged();
        ASSERT_FALSE(shown.empty());
        EXPECT_EQ(shown.back(), row == 12 ? 0 : 1) << model.GetName();
    }
}

// Each number takes four bytes, lowest byte first: 258 is 0x0102, so byte 0 is 2 and byte 1 is 1,
// and -1 fills its bytes with 0xFF. The three integers start at 0, 4 and 8 and the two floats at
// 12 and 16, which puts the top byte of 1.0f at 19. The flag follows at byte 20, and byte 21 must
// be zero.
TEST(MidiToolbarRecord, ARecordIsPackedLittleEndian)
{
    const auto record = TarvelToolbarMidiConfig::PackRecord(258, -1, 3, 0.0f, 1.0f, true);
    EXPECT_EQ(record[0], 2);
    EXPECT_EQ(record[1], 1);
    EXPECT_EQ(record[4], 0xFF);
    EXPECT_EQ(record[8], 3);
    EXPECT_EQ(record[19], 0x3F); // 1.0f is 0x3F800000
    EXPECT_EQ(record[18], 0x80);
    EXPECT_EQ(record[20], 1);
    EXPECT_EQ(record[21], 0);
}

} // namespace
