// The software mixer's preset toolbar over a recording controller, with its preset roots in a
// temporary folder and fakes for the menu and the file chooser: the preset list, the file
// operations and their refusals, the questions, stepping and the flows that save first.
#include <gtest/gtest.h>

#include <atomic>
#include <filesystem>
#include <fstream>
#include <set>
#include <string>
#include <thread>
#include <utility>
#include <vector>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include "ViewFixture.h"
#include "SoftwareMixerToolbarDescription.h"
#include "Controller/Presets/PresetFileCommands.h"
#include "TestSupport.h"
#include "WaitUntil.h"
#include "gui/presets/SoftwareMixerToolbar.h"
#include "core/widgets/buttons/Button.h"
#include "core/widgets/buttons/IButton.h"
#include "core/widgets/textbox/TextBox.h"
#include "core/widgets/windows/MessagePopup.h"
#include "core/widgets/windows/TTopLevelComponent.h"

namespace
{

namespace fs = std::filesystem;
using namespace ViewTest;
using Tarvel::Baltaro::PresetListEntry;
using Tarvel::Baltaro::SoftwareMixerToolbar;
using Tarvel::JuceTarvelLib::IButton;
using Tarvel::JuceTarvelLib::MessagePopup;
using Tarvel::JuceTarvelLib::TextBox;
using Tarvel::JuceTarvelLib::TTopLevelComponent;
using Tarvel::JuceTarvelLib::DeclarativeUI::SmartComponent;
using namespace SoftwareMixerToolbarDescription;

// Shared base for the toolbar tests. SetUp only registers parameters and paths; each test calls
// Build itself, because some pass a changed description or expect the build to fail. The fakes are
// steered through menuChoice and chosenFile, set before the action, and read back through
// menuTexts and chooserCalls, which only grow during a test.
class SoftwareMixerToolbarTest : public ViewFixture
{
protected:
    void SetUp() override
    {
        ViewFixture::SetUp();
        USBParameter& name = AddParam({"SLS_Preset_Name"});
        // The name parameter gets 64 bytes, and dataSize is set to the same number. The id is
        // copied out before the next AddParam, so the reference is not used after more parameters
        // have been added.
        name.value.SetBytes(nullptr, 64);
        name.dataSize = 64;
        nameId = name.id;
        modifiedId = AddParam({"SLS_Preset_Modified"}).id;
        factoryId = AddParam({"SLS_Preset_Factory"}).id;
        triggerId = AddParam({"LoadDefaultPreset"}).id;
        // Both mixer parameters are saved in presets and start at their default, 0.25. A later
        // check for 0.25 therefore means either "nothing was loaded" or "reset to defaults", and
        // tests that must tell the two apart first set another level.
        for (const char* preset : {"SLS_Level", "SLS_Pan"})
        {
            USBParameter& p = AddParam({preset});
            p.flags |= Tarvel::Baltaro::ParamFlags::SavedInPreset;
            p.defaultNormValue = 0.25f;
            p.value.SetNumber(0.25f);
        }
        levelId = Registry().FindParamByName("SLS_Level").id;
        // A fatal failure here makes GoogleTest skip the test body, so no test runs on a
        // half-built base. The parameters are registered before this call.
        ASSERT_TRUE(BuildBase());
        // Both roots lie below the test's own folder. Preset files go one level deeper, into
        // "Factory" under the first root and "User" under the second.
        factoryRoot = env.folder / "resources/preset";
        userRoot = env.folder / "data/preset";
    }

    // Returns false both when the device build fails and when the description yields no
    // SoftwareMixerToolbar called "Presets". The roots and the two fakes are installed only after
    // that, so toolbar may be used only after a true result.
    bool Build(const std::string& description = Description())
    {
        if (!BuildDevice(description))
            return false;
        toolbar = dynamic_cast<SoftwareMixerToolbar*>(Find("Presets"));
        if (toolbar == nullptr)
            return false;
        toolbar->SetPresetRoots(factoryRoot, userRoot);
        // Stands in for showing the menu: it notes the text of each top-level item, a separator
        // giving an empty string, and returns menuChoice at once. The default of 0 is what JUCE
        // reports for a menu closed without a choice.
        toolbar->SetMenuRunner([this](const juce::PopupMenu& menu, const juce::PopupMenu::Options&) {
            for (juce::PopupMenu::MenuItemIterator it(menu); it.next();)
                menuTexts.push_back(it.getItem().text.toStdString());
            return menuChoice;
        });
        // Each call is noted as one string, such as "Import preset from file|*.qlp|open", so a
        // test can compare title, pattern and direction together. The answer is whatever path
        // chosenFile holds at that moment.
        toolbar->SetFileChooser([this](const std::string& title, const std::string& pattern, bool save) {
            chooserCalls.push_back(title + "|" + pattern + "|" + (save ? "save" : "open"));
            return chosenFile;
        });
        return true;
    }

    SmartComponent* Find(const std::string& n) { return view->GetDeviceBuilder()->FindComponent(n); }
    // The cast to a reference throws std::bad_cast if the component is of another type, so a wrong
    // description stops the test here and not in a later check.
    MessagePopup& Popup() { return dynamic_cast<MessagePopup&>(*Find("MessagePopup")); }
    std::string PopupTitle() { return Find("MessagePopup Title")->GetTextDrawable().GetText(); }
    std::string PopupMessage() { return Find("MessagePopup Message")->GetTextDrawable().GetText(); }
    std::string Shown() { return Find("Toolbar_Preset_Name")->GetTextDrawable().GetText(); }
    // Button n (1 to 3) of the message popup, as a click does it.
    void Answer(int n) { Popup().OnComponentClicked(Popup().buttons[static_cast<size_t>(n - 1)].button); }

    // Sends a press and a release straight to the component. Hover is forced for the duration,
    // since the event is built here and no real pointer has to be over the component; it is taken
    // away afterwards so that the next click starts from the same state.
    static void Click(SmartComponent& c)
    {
        const juce::Point<float> at(2.f, 2.f);
        const auto event =
            juce::MouseEvent(juce::Desktop::getInstance().getMainMouseSource(), at, {}, 0.f, 0.f, 0.f, 0.f, 0.f, &c, &c,
                             juce::Time::getCurrentTime(), at, juce::Time::getCurrentTime(), 1, false);
        c.SetForcedHover(true);
        c.mouseDown(event);
        c.mouseUp(event);
        c.SetForcedHover(false);
    }
    // Types the name into an entry popup and clicks its OK button.
    void Enter(const std::string& popup, const std::string& text)
    {
        dynamic_cast<TextBox&>(*Find(popup + " Field")).SetText(text);
        Click(*Find(popup + " Ok Button"));
    }

    // Writes a version line, then names and values on alternate lines with LF endings. SLS_Pan is
    // fixed at 0.5, so only the level tells presets apart. The temporary stream closes at the end
    // of its statement, so the file is complete when the method returns.
    void WritePreset(const fs::path& file, float level)
    {
        fs::create_directories(file.parent_path());
        std::ofstream(file) << "PresetVersion: 1\nSLS_Level\n" << level << "\nSLS_Pan\n0.5\n";
    }
    float Level() { return Registry().GetParamById(levelId).value.GetNumber(); }
    // The change goes through the router as one coming from the device, not straight into the
    // registry as SetFlag does.
    void SetLevel(float value) { controller->Router().UpdateParamFromDevice(levelId, value, std::string(), false); }
    std::string NameParam()
    {
        // The parameter's text may carry padding after the name, so it is cut at the first NUL.
        // Without a NUL, find gives npos and substr keeps the whole text.
        const std::string text = Registry().GetParamById(nameId).GetText();
        return text.substr(0, text.find('\0'));
    }
    void StorePref(const char* name, const char* value)
    {
        controller->GetPreferences().SetPref(name, value);
        controller->GetPreferences().Save();
    }
    float Flag(uint32_t id) { return Registry().GetParamById(id).value.GetNumber(); }
    void SetFlag(uint32_t id, float value) { Registry().SetParamValue(id, value, true); }
    // Gives file names with their extension, without looking into subfolders. A missing "User"
    // folder counts as empty: the iterator would throw on it, and tests that expect nothing to be
    // written may run before the folder exists.
    std::set<std::string> UserFiles()
    {
        std::set<std::string> files;
        if (fs::exists(userRoot / "User"))
            for (const auto& entry : fs::directory_iterator(userRoot / "User"))
                files.insert(entry.path().filename().string());
        return files;
    }

    uint32_t nameId = 0, modifiedId = 0, factoryId = 0, triggerId = 0, levelId = 0;
    fs::path factoryRoot, userRoot;
    SoftwareMixerToolbar* toolbar = nullptr;
    std::vector<std::string> menuTexts;
    int menuChoice = 0;
    std::vector<std::string> chooserCalls;
    std::string chosenFile;
};

// Four files give three entries: notes.txt is left out for its extension, and "My.Mix" keeps its
// inner dot because only the last extension is dropped. Live lies in a subfolder of "Factory", not
// directly in it, and so is listed as no factory preset.
TEST_F(SoftwareMixerToolbarTest, ListNamesEntriesByFileAndFactoryByFolder)
{
    ASSERT_TRUE(Build());
    WritePreset(factoryRoot / "Factory/Default.qlp", 0.5f);
    WritePreset(factoryRoot / "Factory/Sub/Live.qlp", 0.5f);
    WritePreset(userRoot / "User/My.Mix.qlp", 0.5f);
    WritePreset(userRoot / "User/notes.txt", 0.5f);
    toolbar->RefreshPresetList();
    const std::vector<PresetListEntry>& list = toolbar->GetPresetList();
    // Collected into a set, so this comparison does not depend on the order of the list.
    const std::set<std::pair<std::string, bool>> found = [&] {
        std::set<std::pair<std::string, bool>> s;
        for (const PresetListEntry& e : list)
            s.insert({e.name, e.factory});
        return s;
    }();
    EXPECT_EQ(found, (std::set<std::pair<std::string, bool>>{{"Default", true}, {"Live", false}, {"My.Mix", false}}));
    // The set would hide an entry listed twice; the size check catches that.
    ASSERT_EQ(list.size(), 3u);
    EXPECT_EQ(list.back().name, "My.Mix") << "the factory root is walked first";

    // "Live" is a user entry: loading it looks in the user folder, finds nothing and resets.
    SetLevel(0.9f);
    toolbar->ApplyPreset("Live", false);
    EXPECT_EQ(toolbar->GetCurrentName(), "Default");
    EXPECT_FALSE(toolbar->IsFactory());
    EXPECT_FLOAT_EQ(Level(), 0.25f);
}

// The limit counts bytes, and a UTF-8 character that does not fit whole is dropped. Nineteen
// letters and a two-byte é make 21 bytes, so the cut falls back to 19; eighteen letters and é make
// exactly 20 and stay, while the "b" after them goes.
TEST_F(SoftwareMixerToolbarTest, NamesAreCutOnCharactersAndSavedCut)
{
    const std::pair<std::string, std::string> cuts[] = {
        {"ABCDEFGHIJKLMNOPQRSTUVWXYZ", "ABCDEFGHIJKLMNOPQRST"},
        {std::string(19, 'a') + "\xC3\xA9", std::string(19, 'a')}, // é would be split
        {std::string(18, 'a') + "\xC3\xA9" + "b", std::string(18, 'a') + "\xC3\xA9"},
        {std::string(18, 'a') + "\xE2\x82\xAC", std::string(18, 'a')}, // € would be split
        {"short", "short"},
    };
    for (const auto& [name, cut] : cuts)
        EXPECT_EQ(SoftwareMixerToolbar::CutName(name, 20), cut) << name;

    ASSERT_TRUE(Build());
    SetLevel(0.75f);
    toolbar->SavePresetAs("ABCDEFGHIJKLMNOPQRSTUVWXYZ");
    // The 26 letters are cut before anything is stored, so the file, the current name, the name
    // parameter and the shown text all agree on the same 20.
    EXPECT_EQ(UserFiles(), std::set<std::string>{"ABCDEFGHIJKLMNOPQRST.qlp"});
    EXPECT_EQ(toolbar->GetCurrentName(), "ABCDEFGHIJKLMNOPQRST");
    EXPECT_EQ(NameParam(), "ABCDEFGHIJKLMNOPQRST");
    EXPECT_FLOAT_EQ(Flag(modifiedId), 0.f);
    EXPECT_FLOAT_EQ(Flag(factoryId), 0.f);
    EXPECT_EQ(Shown(), "ABCDEFGHIJKLMNOPQRST");
}

TEST_F(SoftwareMixerToolbarTest, TheMaximumLengthComesFromTheDescription)
{
    std::string description = Description();
    // The attribute is spliced in behind the name parameter's binding. Should the description no
    // longer hold this exact text, find gives npos and replace throws, so the test cannot go on
    // with an unchanged description.
    const std::string bound = R"(param="SLS_Preset_Name">)";
    description.replace(description.find(bound), bound.size(), R"(param="SLS_Preset_Name" preset-max-length="8">)");
    ASSERT_TRUE(Build(description));
    EXPECT_EQ(toolbar->GetMaxNameLength(), 8);
    toolbar->SavePresetAs("ABCDEFGHIJ");
    EXPECT_EQ(UserFiles(), std::set<std::string>{"ABCDEFGH.qlp"});
}

TEST_F(SoftwareMixerToolbarTest, NamesThatWouldLeaveTheFolderAreRefusedAndNothingIsWritten)
{
    ASSERT_TRUE(Build());
    WritePreset(userRoot / "User/Live.qlp", 0.5f);
    toolbar->ApplyPreset("Live", false);
    // Taken after Live exists and is loaded, so every refusal below is compared with a state that
    // has both a file and a current preset to lose.
    const auto before = UserFiles();
    // Covers both kinds of slash, the two dot names, a control character and DEL. "a\x01" and "b"
    // are joined from two pieces because a hex escape takes in every hex digit that follows:
    // "\x01b" would be the single character 0x1B.
    const std::vector<std::string> refused = {"../x", "a/b", "a\\b", ".", "..", std::string("a\x01") + "b", "x\x7F"};
    for (const std::string& name : refused)
    {
        SCOPED_TRACE(name);
        // Save, rename and load must all refuse the name by throwing, before they touch the
        // current name or the folder.
        EXPECT_THROW(toolbar->SavePresetAs(name), std::invalid_argument);
        EXPECT_THROW(toolbar->RenamePreset(name), std::invalid_argument);
        EXPECT_THROW(toolbar->ApplyPreset(name, false), std::invalid_argument);
        EXPECT_EQ(toolbar->GetCurrentName(), "Live");
        EXPECT_EQ(UserFiles(), before);
    }
    // UserFiles sees only the "User" folder, so the places outside its view are checked by hand:
    // "../x" would land one level up, and "a/b" would need a folder "a".
    EXPECT_FALSE(fs::exists(userRoot / "x.qlp"));
    EXPECT_FALSE(fs::exists(userRoot / "User/a"));

    // Typed into the save-as popup: the refusal is shown and nothing changes.
    toolbar->ShowSaveAsPopup();
    // Through the popup the same refusal comes as a message and not as an exception, and the flow
    // must end, or the toolbar would stay busy.
    Enter("Preset Save", "../x");
    EXPECT_TRUE(Popup().isVisible());
    EXPECT_EQ(PopupMessage(), SoftwareMixerToolbar::kUnsupportedName);
    EXPECT_FALSE(toolbar->IsBusy());
    EXPECT_EQ(UserFiles(), before);

    // A current name from the parameter that is no file name cannot be deleted.
    Registry().SetParamText(nameId, "../Live", true);
    EXPECT_THROW(toolbar->DeletePreset(), std::invalid_argument);
    EXPECT_EQ(UserFiles(), before);
}

TEST_F(SoftwareMixerToolbarTest, ImportRefusesForeignNamesAndKeepsEverythingOnACorruptFile)
{
    ASSERT_TRUE(Build());
    const fs::path outside = env.folder / "outside";
    // The contents are valid in all three files, so only the name can be the reason for the
    // refusal: a letter outside ASCII, a colon and a vertical bar.
    for (const std::string name : {"caf\xC3\xA9.qlp", "a:b.qlp", "x|y.qlp"})
    {
        SCOPED_TRACE(name);
        WritePreset(outside / name, 0.6f);
        toolbar->ImportPresetFromFile((outside / name).string());
        EXPECT_EQ(PopupTitle(), "Import Preset Failed");
        EXPECT_EQ(PopupMessage(), SoftwareMixerToolbar::kUnsupportedName);
        EXPECT_FLOAT_EQ(Level(), 0.25f) << "nothing loaded";
        EXPECT_TRUE(UserFiles().empty());
    }

    // A corrupt file (an empty line where a CR LF name is due) fails and restores.
    std::ofstream(outside / "Broken.qlp") << "PresetVersion: 1\r\nSLS_Level\r\n0.9\r\n\nSLS_Pan\r\n";
    chosenFile = (outside / "Broken.qlp").string();
    toolbar->ImportPreset();
    EXPECT_EQ(PopupTitle(), "Import Preset Failed");
    EXPECT_EQ(PopupMessage(), "Fail to import preset from file.");
    // The 0.9 stands before the broken line, so a level of 0.25 shows that a value already read is
    // not left behind.
    EXPECT_FLOAT_EQ(Level(), 0.25f);
    EXPECT_TRUE(UserFiles().empty());

    // A damaged line is named: the file would become a preset holding the current mix there.
    const struct
    {
        const char* content;
        const char* said;
    } damaged[] = {
        {"PresetVersion: 1\nSLS_Level\n0.9\nSLS_Pan\nnotanumber\n",
         "line 5: the value of \"SLS_Pan\", \"notanumber\", is no number from 0 to 1"},
        {"PresetVersion: 1\nSLS_Level\n0.9\nSLS_Pan\n", "line 4: \"SLS_Pan\" has no value line: the file ends"},
        {"PresetVersion: 1\r\nSLS_Level\r\n0.9\r\nSLS_Pan\r\n2\r\n",
         "line 5: the value of \"SLS_Pan\", \"2\", is no number from 0 to 1"},
    };
    for (const auto& c : damaged)
    {
        SCOPED_TRACE(c.said);
        // The same file is written again for each row, so the old contents must be cut off first.
        std::ofstream(outside / "bad.qlp", std::ios::trunc) << c.content;
        chosenFile = (outside / "bad.qlp").string();
        toolbar->ImportPreset();
        EXPECT_EQ(PopupTitle(), "Import Preset Failed");
        EXPECT_EQ(PopupMessage(), std::string("Fail to import preset from file. bad.qlp, ") + c.said + ".");
        EXPECT_FLOAT_EQ(Level(), 0.25f);
        EXPECT_TRUE(UserFiles().empty());
        EXPECT_NE(toolbar->GetCurrentName(), "bad");
    }

    // A good one becomes a user preset of its name.
    WritePreset(outside / "Stage.qlp", 0.6f);
    chosenFile = (outside / "Stage.qlp").string();
    toolbar->ImportPreset();
    EXPECT_EQ(chooserCalls.back(), "Import preset from file|*.qlp|open");
    // The level is 0.6 only now, after all the refused files left it at 0.25, so it can only come
    // from Stage.
    EXPECT_FLOAT_EQ(Level(), 0.6f);
    EXPECT_EQ(UserFiles(), std::set<std::string>{"Stage.qlp"});
    EXPECT_EQ(toolbar->GetCurrentName(), "Stage");
}

// A file that holds no preset is refused whole: no preset made of the current mixer, no
// value changed. A FIFO is refused without waiting for a writer; should the import block on
// it, the watchdog opens it for writing after a generous bound so the test ends and fails.
TEST_F(SoftwareMixerToolbarTest, ImportOfAFileThatHoldsNoPresetIsRefusedAndCreatesNothing)
{
    ASSERT_TRUE(Build());
    const fs::path outside = env.folder / "outside";
    fs::create_directories(outside / "Folder.qlp");
    std::ofstream(outside / "Empty.qlp").close();
    std::ofstream(outside / "Cut.qlp") << "PresetVers";
    std::ofstream(outside / "Blank.qlp") << "\n\n  \n";
    ASSERT_EQ(mkfifo((outside / "Pipe.qlp").c_str(), 0600), 0);
    // Missing.qlp is deliberately never created, and Folder.qlp is a directory with the right
    // extension.
    for (const char* name : {"Empty.qlp", "Cut.qlp", "Blank.qlp", "Folder.qlp", "Pipe.qlp", "Missing.qlp"})
    {
        SCOPED_TRACE(name);
        // 0.7 is neither the default nor a value from any file here, so a load and a reset would
        // both show in the level check.
        SetLevel(0.7f);
        const fs::path file = outside / name;
        std::atomic<bool> done{false};
        std::atomic<bool> released{false};
        // The thread captures the locals by reference and so must be joined before they go out of
        // scope. The two flags are atomic because both threads use them.
        std::thread watchdog([&] {
            if (!TestSupport::WaitUntil([&] { return done.load(); }, std::chrono::seconds(10)) && fs::is_fifo(file))
            {
                released = true;
                // Opening the write end lets a reader that is stuck in its own open continue, and
                // closing it at once gives that reader the end of the file.
                const int fd = ::open(file.c_str(), O_WRONLY);
                if (fd >= 0)
                    ::close(fd);
            }
        });
        chosenFile = file.string();
        toolbar->ImportPreset();
        // Set before the join, so that after a normal import the watchdog ends promptly and does
        // not use up its ten seconds.
        done = true;
        watchdog.join();
        EXPECT_FALSE(released) << "the import waited on the FIFO";
        EXPECT_EQ(PopupTitle(), "Import Preset Failed");
        EXPECT_EQ(PopupMessage(), "Fail to import preset from file.");
        EXPECT_FLOAT_EQ(Level(), 0.7f);
        EXPECT_TRUE(UserFiles().empty());
        EXPECT_NE(toolbar->GetCurrentName(), fs::path(name).stem().string());
    }
}

TEST_F(SoftwareMixerToolbarTest, RenameReplacesAnotherAndDeleteFallsBackToDefault)
{
    ASSERT_TRUE(Build());
    WritePreset(factoryRoot / "Factory/Default.qlp", 0.5f);
    SetLevel(0.1f);
    toolbar->SavePresetAs("A");
    SetLevel(0.2f);
    toolbar->SavePresetAs("B");
    // Saving B made B the current preset, so A has to be loaded again for the rename to act on A.
    toolbar->ApplyPreset("A", false);
    toolbar->RenamePreset("B");
    EXPECT_EQ(UserFiles(), std::set<std::string>{"B.qlp"});
    // Loaded again from the file: the 0.1 then proves what B.qlp holds, not just what the mixer
    // still had. The old B held 0.2.
    toolbar->ApplyPreset("B", false);
    EXPECT_FLOAT_EQ(Level(), 0.1f) << "B holds what A held";

    // A preset never saved: nothing is deleted, the factory Default is loaded.
    Registry().SetParamText(nameId, "Unsaved", true);
    toolbar->DeletePreset();
    EXPECT_EQ(UserFiles(), std::set<std::string>{"B.qlp"});
    EXPECT_EQ(toolbar->GetCurrentName(), "Default");
    EXPECT_TRUE(toolbar->IsFactory());
    EXPECT_FLOAT_EQ(Level(), 0.5f);
}

TEST_F(SoftwareMixerToolbarTest, AVanishedUserPresetResetsUnderDefaultKeepingItsKind)
{
    ASSERT_TRUE(Build());
    SetLevel(0.7f);
    toolbar->SavePresetAs("Live");
    // The file goes away while the preset is current. No factory Default is written in this test,
    // so the 0.25 below comes from the reset and not from a file.
    fs::remove(userRoot / "User/Live.qlp");
    toolbar->ApplyPreset("Live", false);
    EXPECT_EQ(toolbar->GetCurrentName(), "Default");
    EXPECT_FALSE(toolbar->IsFactory());
    EXPECT_FLOAT_EQ(Level(), 0.25f);
    EXPECT_EQ(NameParam(), "Default");
}

TEST_F(SoftwareMixerToolbarTest, OverwriteQuestionFollowsThePreferenceAndCountsUserPresetsOnly)
{
    ASSERT_TRUE(Build());
    WritePreset(factoryRoot / "Factory/Default.qlp", 0.5f);
    WritePreset(userRoot / "User/Live.qlp", 0.5f);
    WritePreset(userRoot / "User/ABCDEFGHIJKLMNOPQRST.qlp", 0.5f);
    struct Case
    {
        const char* stored; // nullptr: absent
        std::string entered;
        bool asked;
    };
    const Case cases[] = {
        {nullptr, "Live", true},
        {"1", "Live", true},
        {nullptr, "Default", false},                   // only user presets count
        {nullptr, "ABCDEFGHIJKLMNOPQRSTUVWXYZ", true}, // the name as it would be saved
        {"0", "Live", false},
    };
    // The rows run in order on one toolbar and build on each other. A null row stores nothing and
    // runs with what earlier rows left: the first finds no preference, the third and fourth find
    // the "1" from the second.
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.entered + " with " + (c.stored ? c.stored : "no preference"));
        if (c.stored != nullptr)
            StorePref(SoftwareMixerToolbar::kWarnOverwrite, c.stored);
        // The popup is hidden first, so that its visibility below can only come from this row.
        Popup().Hide();
        toolbar->ShowSaveAsPopup();
        SetLevel(0.3f);
        Enter("Preset Save", c.entered);
        EXPECT_EQ(Popup().isVisible(), c.asked);
        if (c.asked)
        {
            EXPECT_EQ(PopupTitle(), "Save Preset");
            EXPECT_TRUE(toolbar->IsBusy()) << "the save waits for the answer";
            // Button 2 is Cancel; it must release the toolbar, or the next row would start in a
            // save that is still waiting.
            Answer(2);
            EXPECT_FALSE(toolbar->IsBusy()) << "Cancel ends the save";
        }
        else
        {
            EXPECT_FALSE(toolbar->IsBusy());
        }
    }

    // "Ok" with the box ticked stores 0 in the %f form, and saves.
    StorePref(SoftwareMixerToolbar::kWarnOverwrite, "1");
    toolbar->ShowRenamePopup();
    SetLevel(0.4f);
    Enter("Preset Rename", "Live");
    ASSERT_TRUE(Popup().isVisible());
    EXPECT_EQ(PopupTitle(), "Rename Preset");
    // Ticked before the answer, because the box is read when the popup is answered.
    Popup().checkbox->SetToggleState(true);
    Answer(1);
    EXPECT_EQ(controller->StoredValues().GetPreferenceValue(SoftwareMixerToolbar::kWarnOverwrite), "0.000000");
    EXPECT_FALSE(Popup().isVisible());
    EXPECT_EQ(toolbar->GetCurrentName(), "Live");
}

// The folders hand their files out in no useful order: the list shows the factory presets
// first, then the user's, each by name with case aside, and steps through them in that order.
TEST_F(SoftwareMixerToolbarTest, TheListIsSortedFactoryFirstThenByName)
{
    ASSERT_TRUE(Build());
    for (const char* name : {"Studio", "Default", "acoustic"})
        WritePreset(factoryRoot / "Factory" / (std::string(name) + ".qlp"), 0.5f);
    // Sorting by bytes would put "C" and "Zed" before "a". With case aside, "Alpha" and "alpha"
    // are equal, and the capital comes first. The two names need a file system that tells case
    // apart, or they would be one file.
    for (const char* name : {"b", "Zed", "C", "alpha", "a", "Alpha"})
        WritePreset(userRoot / "User" / (std::string(name) + ".qlp"), 0.5f);
    toolbar->RefreshPresetList();
    std::vector<std::pair<std::string, bool>> order;
    for (const PresetListEntry& e : toolbar->GetPresetList())
        order.emplace_back(e.name, e.factory);
    const std::vector<std::pair<std::string, bool>> expected = {{"acoustic", true}, {"Default", true}, {"Studio", true},
                                                                {"a", false},       {"Alpha", false},  {"alpha", false},
                                                                {"b", false},       {"C", false},      {"Zed", false}};
    EXPECT_EQ(order, expected);
}

TEST_F(SoftwareMixerToolbarTest, PreviousAndNextStopAtTheEnds)
{
    ASSERT_TRUE(Build());
    WritePreset(factoryRoot / "Factory/Default.qlp", 0.5f);
    WritePreset(userRoot / "User/A.qlp", 0.6f);
    WritePreset(userRoot / "User/B.qlp", 0.7f);
    toolbar->RefreshPresetList();
    // A copy, so the entries compared below stay fixed while the toolbar steps. They are the
    // factory Default, then A, then B.
    const std::vector<PresetListEntry> list = toolbar->GetPresetList();
    ASSERT_EQ(list.size(), 3u);
    // Name and kind are compared together, since a factory and a user preset can share a name.
    const auto at = [&](const PresetListEntry& e) {
        return toolbar->GetCurrentName() == e.name && toolbar->IsFactory() == e.factory;
    };

    // A current preset that is not listed: both go to the first entry.
    Registry().SetParamText(nameId, "Gone", true);
    // No question is answered in this test, so the modified flag is cleared before stepping.
    SetFlag(modifiedId, 0.f);
    toolbar->SelectNextPreset();
    EXPECT_TRUE(at(list[0]));
    toolbar->SelectPreviousPreset();
    EXPECT_TRUE(at(list[0])) << "no wrap to the last";
    toolbar->SelectNextPreset();
    toolbar->SelectNextPreset();
    EXPECT_TRUE(at(list[2]));
    toolbar->SelectNextPreset();
    EXPECT_TRUE(at(list[2])) << "no wrap to the first";
    toolbar->SelectPreviousPreset();
    EXPECT_TRUE(at(list[1]));
}

// A user preset that cannot be read is skipped by ">" and "<" for the next one that way, and
// the skip is said; chosen by name it is not loaded, and the current preset stays.
TEST_F(SoftwareMixerToolbarTest, PresetsThatCannotBeReadAreSkippedAndSaid)
{
    ASSERT_TRUE(Build());
    // The list is A, B, C, D: B breaks off in the middle and C is empty, so two unreadable presets
    // in a row lie between the good ones.
    WritePreset(userRoot / "User/A.qlp", 0.6f);
    WritePreset(userRoot / "User/D.qlp", 0.8f);
    std::ofstream(userRoot / "User/B.qlp") << "PresetVersion: 1\r\nSLS_Level\r\n0.9\r\n\nSLS_Pan\r\n";
    std::ofstream(userRoot / "User/C.qlp").close();
    toolbar->ApplyPreset("A", false);
    ASSERT_EQ(toolbar->GetCurrentName(), "A");
    ASSERT_FLOAT_EQ(Level(), 0.6f);

    toolbar->SelectNextPreset();
    EXPECT_EQ(toolbar->GetCurrentName(), "D");
    EXPECT_FLOAT_EQ(Level(), 0.8f);
    EXPECT_EQ(PopupTitle(), "Load Preset");
    // One message names all the skipped presets of a step, in the order of the list.
    EXPECT_EQ(PopupMessage(), "The presets B, C cannot be read: skipped.");

    toolbar->SelectPreviousPreset();
    EXPECT_EQ(toolbar->GetCurrentName(), "A");
    EXPECT_FLOAT_EQ(Level(), 0.6f);

    toolbar->LoadPreset("B", false);
    EXPECT_EQ(toolbar->GetCurrentName(), "A");
    // B.qlp has a readable 0.9 before its broken line; the level staying at 0.6 shows that no part
    // of it is kept.
    EXPECT_FLOAT_EQ(Level(), 0.6f);
    EXPECT_EQ(PopupMessage(), "The preset B cannot be read: it was not loaded.");
    EXPECT_EQ(NameParam(), "A");
}

TEST_F(SoftwareMixerToolbarTest, SaveOfAnUnchangedPresetAndTheMenu)
{
    ASSERT_TRUE(Build());
    WritePreset(userRoot / "User/Live.qlp", 0.5f);
    toolbar->ApplyPreset("Live", false);
    // Taken before the menu runs. Save on an unchanged preset must leave this time as it is, which
    // shows that the file was not written again.
    const auto written = fs::last_write_time(userRoot / "User/Live.qlp");

    // Unchanged user preset: nothing.
    menuChoice = SoftwareMixerToolbar::Save;
    // The whole way is tried once here: click, menu, and the chosen item. The later steps call
    // RunMenuItem directly and skip the menu.
    Click(*Find("Toolbar_Settings_Button"));
    ASSERT_FALSE(menuTexts.empty()) << "the menu was not shown";
    EXPECT_EQ(menuTexts, (std::vector<std::string>{"New Preset...", "", "Save", "Save Preset As...", "Import preset...",
                                                   "Export preset...", "Rename Preset", "Delete Preset"}));
    // The settings button must not stay pressed once the menu has returned.
    EXPECT_FALSE(dynamic_cast<IButton&>(*Find("Toolbar_Settings_Button")).GetToggleState());
    EXPECT_FALSE(Find("Preset Save")->isVisible());
    EXPECT_EQ(fs::last_write_time(userRoot / "User/Live.qlp"), written);

    // Changed: saved in place, without a question.
    SetFlag(modifiedId, 1.f);
    EXPECT_EQ(Shown(), "Live *");
    toolbar->RunMenuItem(SoftwareMixerToolbar::Save);
    EXPECT_FALSE(toolbar->IsModified());
    EXPECT_EQ(Shown(), "Live");
    EXPECT_FALSE(Popup().isVisible());

    // Unchanged factory preset: the save-as popup, holding the name.
    toolbar->ApplyPreset("Default", true);
    // With no change to store and a factory preset current, Save cannot write in place, so it
    // turns into a save under a new name and keeps the toolbar busy while the popup is open.
    toolbar->RunMenuItem(SoftwareMixerToolbar::Save);
    EXPECT_TRUE(Find("Preset Save")->isVisible());
    EXPECT_EQ(dynamic_cast<TextBox&>(*Find("Preset Save Field")).GetText(), "Default");
    EXPECT_TRUE(toolbar->IsBusy());

    // Export proposes the file and leaves the state alone.
    chosenFile = env.folder / "out.qlp";
    toolbar->RunMenuItem(SoftwareMixerToolbar::Export);
    EXPECT_EQ(chooserCalls.back(), "Export preset to file|*.qlp|save");
    EXPECT_TRUE(fs::exists(chosenFile));
    // A name typed without the extension gets it, so that Import lists the file.
    chosenFile = env.folder / "podcast-export";
    toolbar->RunMenuItem(SoftwareMixerToolbar::Export);
    EXPECT_TRUE(fs::exists(env.folder / "podcast-export.qlp"));
    // The extension is added to the path, not written as a second file: nothing may exist under
    // the name as it was typed.
    EXPECT_FALSE(fs::exists(chosenFile));

    // Factory presets are neither renamed nor deleted.
    toolbar->RunMenuItem(SoftwareMixerToolbar::Rename);
    // The factory Default loaded above is still current, as the exports did not change it.
    EXPECT_EQ(PopupMessage(), "You cannot rename factory presets.");
    toolbar->RunMenuItem(SoftwareMixerToolbar::Delete);
    EXPECT_EQ(PopupMessage(), "You cannot delete factory presets.");
}

TEST_F(SoftwareMixerToolbarTest, LoadDefaultTriggerLoadsTheFactoryDefaultWithoutAsking)
{
    ASSERT_TRUE(Build());
    WritePreset(factoryRoot / "Factory/Default.qlp", 0.6f);
    // Sets up a changed user preset, a state in which an ordinary load would ask first. The
    // trigger is raised last, because setting it to 1 does the load within that call.
    Registry().SetParamText(nameId, "Live", true);
    SetFlag(factoryId, 0.f);
    SetFlag(modifiedId, 1.f);
    SetFlag(triggerId, 1.f);
    EXPECT_FALSE(Popup().isVisible());
    EXPECT_FLOAT_EQ(Level(), 0.6f);
    EXPECT_EQ(toolbar->GetCurrentName(), "Default");
    EXPECT_TRUE(toolbar->IsFactory());
    EXPECT_FALSE(toolbar->IsModified());
    // The toolbar puts the trigger back to 0 itself, so that a later 1 is a change again.
    EXPECT_FLOAT_EQ(Flag(triggerId), 0.f);
    EXPECT_FLOAT_EQ(Flag(factoryId), 1.f);
    EXPECT_EQ(Shown(), "Default");
}

TEST_F(SoftwareMixerToolbarTest, EscapeOnTheSaveAsPopupEndsTheFlowThatWaitsForIt)
{
    ASSERT_TRUE(Build());
    WritePreset(factoryRoot / "Factory/Default.qlp", 0.5f);
    WritePreset(userRoot / "User/Live.qlp", 0.8f);
    SetFlag(modifiedId, 1.f);
    // Loading Live asks; "Save" on a changed factory preset opens the save-as popup and waits.
    toolbar->LoadPreset("Live", false);
    ASSERT_TRUE(Popup().isVisible());
    EXPECT_EQ(PopupTitle(), "Load Preset");
    auto* saveAs = dynamic_cast<TTopLevelComponent*>(Find("Preset Save"));
    // Queued before the answer because Answer(1) does not return while the save-as popup waits.
    // The key press is delivered by the message loop that runs during that wait; placed after
    // Answer, it would come too late.
    juce::MessageManager::callAsync([saveAs] { saveAs->keyPressed(juce::KeyPress(juce::KeyPress::escapeKey)); });
    Answer(1);
    EXPECT_FALSE(saveAs->isVisible());
    EXPECT_FALSE(toolbar->IsBusy());
    EXPECT_EQ(toolbar->GetCurrentName(), "Live") << "the load went on without a save";
    EXPECT_FLOAT_EQ(Level(), 0.8f);
    // Escape gives up only the save: the load still happens, and no new file appears.
    EXPECT_TRUE(UserFiles() == std::set<std::string>{"Live.qlp"});

    // The same flow, saved through the popup: the save happens, then the load.
    SetFlag(modifiedId, 1.f);
    SetLevel(0.35f);
    toolbar->ApplyPreset("Default", true);
    // Loading Default set the level to 0.5 and cleared the change, so both the level and the flag
    // are set again here. This 0.35 is the mix that "Mine" has to hold.
    SetLevel(0.35f);
    SetFlag(modifiedId, 1.f);
    toolbar->LoadPreset("Live", false);
    juce::MessageManager::callAsync([this] { Enter("Preset Save", "Mine"); });
    Answer(1);
    EXPECT_EQ(toolbar->GetCurrentName(), "Live");
    ASSERT_TRUE(fs::exists(userRoot / "User/Mine.qlp"));
    // Live's 0.8 is in the mixer by now. Loading Mine and finding 0.35 proves that the save took
    // the mix from before the load.
    toolbar->ApplyPreset("Mine", false);
    EXPECT_FLOAT_EQ(Level(), 0.35f);
}

// One build per view: a failed build leaves its components behind.
TEST_F(SoftwareMixerToolbarTest, ADescriptionWithoutAPopupsTextFieldFailsNamingIt)
{
    // The capture must exist before Build, as the error is logged during the build.
    ControllerTest::LogCapture log({"description", "gui"});
    // The popup lacks only its text field and still has its OK button, so the message can have
    // just one cause.
    EXPECT_FALSE(Build(Description(true, EntryPopup("Preset Rename", false, false, true))));
    EXPECT_TRUE(log.Has("error", "Popup Preset Rename has no text field.")) << log.Messages("error");
}

TEST_F(SoftwareMixerToolbarTest, ADescriptionWithoutAPopupsOkButtonFailsNamingIt)
{
    ControllerTest::LogCapture log({"description", "gui"});
    // The reverse case: the text field is there and the OK button is not. The message gives the
    // button's full name, the popup's name followed by "Ok Button", which is also how Enter finds
    // it.
    EXPECT_FALSE(Build(Description(true, EntryPopup("Preset Rename", false, true, false))));
    EXPECT_TRUE(log.Has("error", "Popup Preset Rename has no button Preset Rename Ok Button."))
        << log.Messages("error");
}

} // namespace
