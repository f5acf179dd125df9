/*
 * Drives the editor's toolbar by button clicks and menu ids over a temporary tutorials folder,
 * then checks the controller's state, the parts shown and the files on disk. ToolbarFixture wires
 * one shared set of action, context, controller and content window, and ImportFixture puts a shell
 * script in the parser's place on top of it. Tutorials go to disk and are reloaded before a menu
 * id can reach them, because those ids follow from the list of names. A triggered click is only
 * posted, so the message loop has to run between a click and its checks.
 */
#include "TutoEditorTestSupport.h"

#include "BasicToolsTestSupport.h"
#include "XmlTools.h"
#include "language/description/SShared.h"
#include "rest/tutoeditor/TutoEditorWindow.h"
#include "rest/tutoeditor/TutorialImport.h"
#include "rest/tutorials/TutorialAction.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>

#include <sys/stat.h>

using namespace Tarvel::JuceTarvelLib;
using namespace Tarvel::JuceTarvelLib::TutoEditor;
namespace fs = std::filesystem;

namespace
{

// The members are declared in the order they depend on each other: the controller takes the
// addresses of the action, zones and context, and the content window takes the controller.
// Destruction runs in reverse, so users go before what they use.
struct ToolbarFixture : ::testing::Test
{
    ToolbarFixture()
        : folder("tutotoolbar")
    {
        // Kept one level down in gui_xml because an import puts its backup next to the tutorials
        // folder, and the import tests look through gui_xml for it.
        tutorials = (folder.Path() / "gui_xml" / "tutorials").string();
        fs::create_directories(tutorials);
        action.tutosFolder = tutorials;
        context.rootComponent = &rootComponent;
        // The toolbar gets a third of this width, so 1500 makes a strip of 500.
        content.setSize(1500, 600);
    }

    // The stream is a temporary that is closed at the end of its statement, so the whole file is
    // on disk before the reload reads the folder.
    void AddTutorial(const std::string& name, const std::string& text)
    {
        std::ofstream(tutorials + "/" + name + ".xml", std::ios::binary) << text;
        action.ReloadTutos(context);
    }

    TutoEditorToolbar& Toolbar() { return content.toolbar; }

    // Replaces the menu hook so that no popup opens and the given id comes back as the user's
    // choice; 0 means the menu was dismissed. The hook stays set until the next call.
    void Choose(int id)
    {
        Toolbar().showMenu = [id](juce::PopupMenu&, juce::Component&) { return id; };
        Toolbar().menuButton.triggerClick();
        // Handles the posted click; without this the checks after the call would still see the old
        // state.
        juce::MessageManager::getInstance()->runDispatchLoopUntil(20);
    }

    void Click(juce::Button& button)
    {
        button.triggerClick();
        juce::MessageManager::getInstance()->runDispatchLoopUntil(20);
    }

    TestSupport::TempFolder folder;
    std::string tutorials;
    TutorialAction action;
    DeclarativeUI::SShared context;
    DeclarativeUI::SmartComponent rootComponent{"root"};
    TutoEditorTest::ScaledZoneSelection zones;
    TutoEditorController controller{nullptr, &action, &zones, &context, true};
    ContentWindow content{controller};
};

const char* const Playable = R"(<rootnode><screen cond="next" title="s1"/><screen cond="next" title="s2"/></rootnode>)";

} // namespace

// Commands have the fixed ids 1 to 7 and tutorials count up from 8, so Alpha is 8 and Beta is 9.
// The expected list is in display order, which is not the order of the ids.
TEST_F(ToolbarFixture, MenuItemsAndTheirIds)
{
    AddTutorial("Alpha", Playable);
    AddTutorial("Beta", Playable);
    juce::PopupMenu menu = Toolbar().BuildMenu();
    std::vector<std::pair<int, std::string>> items;
    // The iterator is told to enter submenus, so nested entries come out in one flat list; the
    // submenu headers and separators are dropped below.
    for (juce::PopupMenu::MenuItemIterator it(menu, true); it.next();)
    {
        const auto& item = it.getItem();
        if (!item.isSeparator && item.subMenu == nullptr)
            items.emplace_back(item.itemID, item.text.toStdString());
    }
    EXPECT_EQ(items, (std::vector<std::pair<int, std::string>>{{1, "New"},
                                                               {2, "Duplicate"},
                                                               {8, "Alpha"},
                                                               {9, "Beta"},
                                                               {7, "Parse Google Docs"},
                                                               {3, "Delete"},
                                                               {4, "Export"},
                                                               {5, "Export All"},
                                                               {6, "Run Tuto"}}));
    EXPECT_TRUE(Toolbar().migrationButton.isVisible());

    Choose(0); // dismissed: nothing changes
    EXPECT_TRUE(Toolbar().menuButton.isVisible());
    EXPECT_FALSE(controller.loaded);

    // The second tutorial: 9 - 8 gives index 1.
    Choose(9);
    EXPECT_TRUE(controller.loaded);
    EXPECT_EQ(controller.tutoPath, tutorials + "/Beta.xml");
    EXPECT_EQ(Toolbar().titleLabel.getText(), "Beta");
    EXPECT_TRUE(Toolbar().saveButton.isVisible());
    EXPECT_FALSE(Toolbar().migrationButton.isVisible());

    TestSupport::LogCapture log;
    // 12 - 8 gives index 4 while only 0 and 1 exist, which is why the logged error speaks of id 4
    // and not 12.
    Choose(12);
    EXPECT_TRUE(log.Contains("TutoEditor", CLog::Error, "[ButtonClicked] id 4 not found"));

    // Export with the chooser cancelled exports nothing; with a folder, the current tutorial.
    Toolbar().chooseFolder = [](const juce::String&) { return juce::String(); };
    Choose(4);
    const fs::path exports = folder.Path() / "exports";
    fs::create_directories(exports);
    Toolbar().chooseFolder = [&](const juce::String& title) {
        EXPECT_EQ(title, "Export current tutorial into: ");
        return juce::String(exports.string());
    };
    // Beta.xml as the exported name also shows that the unknown id above left Beta as the current
    // tutorial.
    Choose(4);
    EXPECT_TRUE(fs::exists(exports / "Beta.xml"));
}

// No message loop runs between the call and the checks, so OpenTutorial has to finish its work
// before it returns.
TEST_F(ToolbarFixture, AnOpenerOpensATutorialAsItsMenuItemDoes)
{
    AddTutorial("Alpha", Playable);
    AddTutorial("Beta", Playable);
    Toolbar().OpenTutorial("Beta");
    EXPECT_TRUE(controller.loaded);
    EXPECT_EQ(controller.tutoPath, tutorials + "/Beta.xml");
    EXPECT_EQ(Toolbar().titleLabel.getText(), "Beta");
    EXPECT_TRUE(Toolbar().saveButton.isVisible());
    EXPECT_FALSE(Toolbar().migrationButton.isVisible());
}

// Walks the name row through a forbidden character, a taken name, a cancel and a creation, then
// deletes what it made, answering no and then yes.
TEST_F(ToolbarFixture, NameEntryCreatesChecksAndCancels)
{
    AddTutorial("Taken", Playable);
    Choose(1);
    EXPECT_TRUE(Toolbar().nameField.isVisible());
    EXPECT_FALSE(Toolbar().menuButton.isVisible());
    EXPECT_FALSE(content.stepEditor.isVisible());
    EXPECT_FALSE(Toolbar().migrationButton.isVisible());
    // The strip is a third of the window (500 here): the whole name row stays on it.
    EXPECT_LE(Toolbar().cancelButton.getRight(), Toolbar().getWidth());
    // getRight is the first column past the button, so this allows the two buttons to touch but
    // not to share a column.
    EXPECT_LT(Toolbar().nameSaveButton.getRight(), Toolbar().cancelButton.getX() + 1);

    Toolbar().nameField.setText("a/b", false);
    Click(Toolbar().nameSaveButton);
    // The refusal is written into the field itself, replacing the typed name, and the row stays
    // open for another try.
    EXPECT_EQ(Toolbar().nameField.getText(), "Wrong character in tutorial name !");
    EXPECT_TRUE(Toolbar().nameField.isVisible());

    Toolbar().nameField.setText("Taken", false);
    Click(Toolbar().nameSaveButton);
    // A name clash is told in a label of its own, unlike the forbidden character.
    EXPECT_TRUE(Toolbar().nameTakenLabel.isVisible());
    Click(Toolbar().cancelButton);
    EXPECT_FALSE(Toolbar().nameTakenLabel.isVisible());
    // The flag has to be off after a cancel; the creation that follows is a new tutorial, checked
    // to hold the empty template and no copy.
    EXPECT_FALSE(Toolbar().duplicate);
    EXPECT_TRUE(Toolbar().menuButton.isVisible());

    Choose(1);
    // Blanks, digits, round and square brackets are accepted, and the name goes unchanged into
    // both the title and the file name.
    Toolbar().nameField.setText("My Tuto (2) [v1]", false);
    Click(Toolbar().nameSaveButton);
    EXPECT_EQ(Toolbar().titleLabel.getText(), "My Tuto (2) [v1]");
    EXPECT_TRUE(Toolbar().menuButton.isVisible());
    EXPECT_TRUE(content.stepEditor.isVisible());
    EXPECT_EQ(ReadFileToString(tutorials + "/My Tuto (2) [v1].xml"), EmptyTutorialTemplate);
    EXPECT_EQ(controller.tutoPath, tutorials + "/My Tuto (2) [v1].xml");

    Choose(3);
    EXPECT_TRUE(Toolbar().yesButton.isVisible());
    Click(Toolbar().noButton);
    // Answering no keeps the file and leaves the controller's path pointing at it.
    EXPECT_TRUE(fs::exists(controller.tutoPath));
    Choose(3);
    Click(Toolbar().yesButton);
    EXPECT_TRUE(Toolbar().titleLabel.getText().isEmpty());
    // The path is spelled out here because nothing is loaded any more for tutoPath to stand for.
    EXPECT_FALSE(fs::exists(tutorials + "/My Tuto (2) [v1].xml"));
    EXPECT_FALSE(controller.loaded);
}

// The new offset is the zone's y less the top of the viewport at 100: 200 gives 100, 300 gives 200
// and 150 gives 50. The old attributes stay, and the new ones are added behind them.
TEST_F(ToolbarFixture, MigrationAnchorsZonesOfEveryScreenAndKeepsTheRest)
{
    rootComponent.setBounds(0, 0, 800, 600);
    DeclarativeUI::SmartComponent main("Main Viewport");
    main.setBounds(0, 100, 800, 400);
    rootComponent.addAndMakeVisible(main);
    // The component is registered under its name before the controller's init call and the
    // migration, and that name is what ends up in the parent attribute.
    context.components["Main Viewport"] = &main;
    controller.InitAfterAllGUILoaded();
    AddTutorial("Zoned",
                "<rootnode>\n"
                "<screen cond=\"next\" title=\"one\"><zone x=\"1\" y=\"200\" w=\"3\" h=\"4\"/></screen>\n"
                "<screen cond=\"next\" title=\"two\"><!-- kept --><zone x=\"5\" y=\"300\" w=\"7\" h=\"8\"/></screen>\n"
                "</rootnode>\n");
    // Self-closing screens leave no "</screen>" for the later steps: what was rewritten stays.
    AddTutorial("Short", "<rootnode>\n"
                         "<screen cond=\"next\" title=\"one\"><zone x=\"2\" y=\"150\" w=\"3\" h=\"4\"/></screen>\n"
                         "<screen cond=\"next\" title=\"two\"/>\n<screen cond=\"next\" title=\"three\"/>\n"
                         "</rootnode>\n");
    TestSupport::LogCapture log;
    Click(Toolbar().migrationButton);
    const std::string shortText = ReadFileToString(tutorials + "/Short.xml");
    EXPECT_NE(shortText.find(R"(<zone x="2" y="150" w="3" h="4" id="" parent="Main Viewport" offset-y="50" />)"),
              std::string::npos)
        << shortText;
    // The only "</screen>" in Short closes its first screen, so the search for the second step's
    // end finds none. The file must still carry the first step's rewritten zone.
    EXPECT_TRUE(log.Contains("gui", CLog::Warning, "No screen end for step 2"));
    const std::string text = ReadFileToString(tutorials + "/Zoned.xml");
    EXPECT_NE(text.find(R"(<zone x="1" y="200" w="3" h="4" id="" parent="Main Viewport" offset-y="100" />)"),
              std::string::npos)
        << text;
    EXPECT_NE(
        text.find(R"(<!-- kept --><zone x="5" y="300" w="7" h="8" id="" parent="Main Viewport" offset-y="200" />)"),
        std::string::npos)
        << text;
    EXPECT_FALSE(Toolbar().migrationButton.isVisible());
    rootComponent.removeAllChildren();
}

// ---- Import through the parser ------------------------------------------------------------------

namespace
{

// A stand-in parser: by its id it writes a tutorial (named after the id, so that an id with
// blanks shows it came as one argument), nothing, a file that is no tutorial, or hangs (as
// the process itself: a child would hold the test's output open after the parser is killed).
const char* const StubParser = R"(#!/bin/sh
id="$2"; out="$4"
[ "$1" = "-id" ] && [ "$3" = "-o" ] && [ "$5" = "-token" ] || exit 3
case "$id" in
  hang) exec sleep 30 ;;
  none) ;;
  junk) echo "not xml" > "$out/junk.txt" ;;
  *) printf '<rootnode><screen cond="next" title="%s"/></rootnode>' "$6" > "$out/$id.xml" ;;
esac
)";

// Installs the script with rights for the owner alone, since a parser that group or others can
// write to is refused. The Old tutorial tells the outcomes apart: it is replaced on success and
// stays on failure.
struct ImportFixture : ToolbarFixture
{
    ImportFixture()
        : parser(folder.Path() / "parse_tuto")
    {
        fs::create_directories(parser);
        fs::permissions(parser, fs::perms::owner_all, fs::perm_options::replace);
        // The temporary stream closes the script here, before it is ever run; Linux refuses to
        // execute a file that is still open for writing. The next line adds the execute right,
        // which a newly written file lacks.
        std::ofstream(parser / "parse_tuto") << StubParser;
        fs::permissions(parser / "parse_tuto", fs::perms::owner_all, fs::perm_options::replace);
        Toolbar().import.parserFolder = parser.string() + "/";
        // Long enough for the script's quick answers and far below the 30 seconds that the hang id
        // sleeps.
        Toolbar().import.timeout = std::chrono::milliseconds(500);
        AddTutorial("Old", Playable);
    }

    TutorialImport::Result Run(const std::string& id) { return Toolbar().import.Run(id, controller); }

    // Built from the base fixture's folder, which already exists when this member is initialised.
    fs::path parser;
};

} // namespace

// The script names its output after the id it received, so a file with the blanks and quotes
// intact shows that the id arrived as one unaltered argument.
TEST_F(ImportFixture, ParsedTutorialsReplaceTheOldOnes)
{
    const auto result = Run("New id \"q\"");
    EXPECT_TRUE(result.success);
    EXPECT_EQ(result.message, "Tutorials successfully parsed");
    EXPECT_FALSE(fs::exists(tutorials + "/Old.xml"));
    const std::string made = ReadFileToString(tutorials + "/New id \"q\".xml");
    // The script writes its sixth argument, the token path, into the screen title, which makes
    // that path visible in the result.
    EXPECT_NE(made.find(parser.string() + "/token.json"), std::string::npos) << made;
    EXPECT_EQ(action.GetTutoNames(), (std::vector<std::string>{"New id \"q\""}));
    bool backedUp = false;
    // The backup folder's name is left open: each direct entry of gui_xml is searched. The
    // tutorials folder cannot give a false hit, as Old.xml was just found to be gone from it.
    for (const auto& entry : fs::directory_iterator(folder.Path() / "gui_xml"))
        backedUp |= fs::exists(entry.path() / "Old.xml");
    EXPECT_TRUE(backedUp);
}

TEST_F(ImportFixture, FailuresLeaveTheTutorialsInPlace)
{
    struct Case
    {
        const char* id;
        const char* message;
    };
    // The cases keep bare pointers into this string, so it has to outlive the loop.
    const std::string noFile = "Error parsing the tutorial, no file were generated. Check the Tuto ID.";
    // Writing nothing, writing a file that is no tutorial and running out of time all end in the
    // same message; only the empty id gets the internal error.
    for (const Case& c : {Case{"none", noFile.c_str()}, Case{"junk", noFile.c_str()}, Case{"hang", noFile.c_str()},
                          Case{"", "Error parsing the tutorial (internal)."}})
    {
        const auto started = std::chrono::steady_clock::now();
        const auto result = Run(c.id);
        EXPECT_FALSE(result.success) << c.id;
        EXPECT_EQ(result.message, c.message) << c.id;
        EXPECT_TRUE(fs::exists(tutorials + "/Old.xml")) << c.id;
        // The hang id would take 30 seconds by itself, so staying under 5 shows that the timeout
        // ended it.
        EXPECT_LT(std::chrono::steady_clock::now() - started, std::chrono::seconds(5)) << c.id;
    }
    EXPECT_EQ(std::distance(fs::directory_iterator(folder.Path() / "gui_xml"), {}), 1); // no backup made
}

// Each right is put back before the next one is changed, so a refusal has a single cause. A
// writable script, a writable folder, a script that cannot be executed and a missing folder all
// give the same message.
TEST_F(ImportFixture, AParserOthersCanChangeIsRefused)
{
    const std::string refused = "The parser hasn't been found in : " + parser.string() + "/";
    fs::permissions(parser / "parse_tuto", fs::perms::group_write, fs::perm_options::add);
    EXPECT_EQ(Run("ok").message, refused);
    fs::permissions(parser / "parse_tuto", fs::perms::group_write, fs::perm_options::remove);
    fs::permissions(parser, fs::perms::others_write, fs::perm_options::add);
    EXPECT_EQ(Run("ok").message, refused);
    fs::permissions(parser, fs::perms::others_write, fs::perm_options::remove);
    fs::permissions(parser / "parse_tuto", fs::perms::owner_exec, fs::perm_options::remove);
    EXPECT_EQ(Run("ok").message, refused);
    fs::remove_all(parser);
    EXPECT_EQ(Run("ok").message, refused);
    EXPECT_TRUE(fs::exists(tutorials + "/Old.xml"));
}

// The toolbar's rows as a user reaches them, in a window as wide as the gallery's editor and in
// narrower ones: no part shown covers another (a label drawn over the field after it, the
// reason a name was refused over the prompt).
TEST_F(ToolbarFixture, TheShownPartsOfEachRowKeepApart)
{
    AddTutorial("Taken", Playable);
    // Compares each pair of shown children once and returns the names and bounds of the first two
    // that meet, or an empty string if none do. Hidden children and those without an area are left
    // out, as they cover nothing.
    const auto overlaps = [&]() -> std::string {
        std::vector<juce::Component*> shown;
        for (juce::Component* child : Toolbar().getChildren())
            if (child->isVisible() && !child->getBounds().isEmpty())
                shown.push_back(child);
        for (size_t a = 0; a < shown.size(); ++a)
            for (size_t b = a + 1; b < shown.size(); ++b)
                if (shown[a]->getBounds().intersects(shown[b]->getBounds()))
                    return (shown[a]->getName() + " " + shown[a]->getBounds().toString() + " and " +
                            shown[b]->getName() + " " + shown[b]->getBounds().toString())
                        .toStdString();
        return {};
    };
    // The names serve only the failure text, so that it tells which parts met.
    for (auto* part : std::initializer_list<juce::Component*>{
             &Toolbar().namePrompt, &Toolbar().nameField, &Toolbar().nameSaveButton, &Toolbar().cancelButton,
             &Toolbar().nameTakenLabel, &Toolbar().deleteQuestion, &Toolbar().yesButton, &Toolbar().noButton})
        part->setName(part == &Toolbar().namePrompt       ? "prompt"
                      : part == &Toolbar().nameField      ? "field"
                      : part == &Toolbar().nameTakenLabel ? "refusal"
                      : part == &Toolbar().deleteQuestion ? "question"
                                                          : "button");
    // The strip is a third of the window, so the rows are laid out in 500, 400 and 200 pixels.
    for (const int width : {1500, 1200, 600})
    {
        SCOPED_TRACE(width);
        content.setSize(width, 600);
        Choose(1); // New: the name row
        EXPECT_EQ(overlaps(), "") << "naming";
        Toolbar().nameField.setText("Taken", false);
        Click(Toolbar().nameSaveButton);
        // Without the label on show, the overlap check after it would pass without having tested
        // the refusal.
        ASSERT_TRUE(Toolbar().nameTakenLabel.isVisible());
        EXPECT_EQ(overlaps(), "") << "a taken name said";
        Click(Toolbar().cancelButton);
        Choose(TutoEditorToolbar::MenuFirstTutorial); // the tour loaded
        EXPECT_EQ(overlaps(), "") << "a tour loaded";
        Choose(3); // Delete: the question's row
        EXPECT_EQ(overlaps(), "") << "the delete question";
        // Answering no keeps the Taken tutorial, which the next width needs again for its name
        // clash and its first menu entry.
        Click(Toolbar().noButton);
    }
}
