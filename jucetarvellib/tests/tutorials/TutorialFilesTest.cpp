// Tutorial description files read into the tutorial list, in a temporary tutorial folder.
#include <gtest/gtest.h>

#include "BasicToolsTestSupport.h"
#include "Resources.h"
#include "language/description/SShared.h"
#include "rest/tutorials/TutorialAction.h"

#include <filesystem>
#include <fstream>

using namespace Tarvel::JuceTarvelLib;
using TestSupport::LogCapture;
using TestSupport::TempFolder;
namespace fs = std::filesystem;

namespace
{

constexpr const char* kNext = R"(cond="next")";

// Tests write small scripts with Write(), load them all with Read() and then look at the returned
// names, at the details in action or at the captured log.
class TutorialFiles : public testing::Test
{
protected:
    void SetUp() override
    {
        // Only these two parameters are known; any other name resolves to -1. The ids 3 and 4 are
        // what paramIds is compared with.
        context.parameterIdResolver = [](const std::string&, const std::string& name, bool&) {
            return name == "Gain" ? 3 : name == "Pan" ? 4 : -1;
        };
        // Lets a script use a constant's name where a number is expected, as hide="TWO" does.
        context.doubleConstants["TWO"] = 2;
        // The resources object is shared by the whole process, so its folder is remembered here
        // and put back in TearDown. Otherwise later tests would look into this test's temporary
        // folder.
        previous = Tarvel::Resources::GetInstance()->GetResourcesFolder();
        Tarvel::Resources::GetInstance()->SetResourcesFolder((folder.Path() / "resources").string() + "/");
        fs::create_directories(folder.Path() / "resources" / "preset" / "Bank");
        // Gives the preset "/Bank/Warm" a file to be found; the content is only a filler.
        std::ofstream(folder.Path() / "resources" / "preset" / "Bank" / "Warm") << "x";
    }
    void TearDown() override { Tarvel::Resources::GetInstance()->SetResourcesFolder(previous); }

    // Wraps the script in the root element and creates missing folders, so a relative path such as
    // "sub/a.xml" works. The file is closed on return and can be read at once.
    void Write(const std::string& relative, const std::string& script)
    {
        const fs::path path = folder.Path() / "tutos" / relative;
        fs::create_directories(path.parent_path());
        std::ofstream(path) << "<rootnode>" << script << "</rootnode>";
    }
    // Reads the folder; the names of the tutorials kept, in id order.
    std::vector<std::string> Read()
    {
        TutorialAction::TutoFiles files;
        TutorialAction::GetTutoFiles((folder.Path() / "tutos").string(), files);
        // Cleared so that the names returned come from this read alone.
        action.tutorials.clear();
        TutorialAction::GetTutosAndParams(files, action.tutorials, action.hasCategories, action.paramIds,
                                          action.newsTutoName, context);
        std::vector<std::string> names;
        for (const Tutorial& tutorial : action.tutorials)
            names.push_back(tutorial.name);
        return names;
    }

    TempFolder folder{"tutorials"};
    DeclarativeUI::SShared context;
    TutorialAction action;
    std::string previous;
};

} // namespace

TEST_F(TutorialFiles, AStepCarriesItsSettingsTextsZonesAndTooltips)
{
    Write(
        "Intro.xml",
        std::string(R"(<category title="Synths"/>)") +
            R"(<set><multiple_params param="Gain" title="SetToMapped:0.5"/>)"
            R"(<multiple_params param="Pan" title="Normalised"/><signal dest="Panel" slot="Show"/></set>)"
            R"(<screen cond="next" title="Welcome" text="First words" components="A;B" preset="\Bank\Warm">)"
            R"(<body style="tips" text="Hint"/><body style="image" path="img/a.png"/><body style="tips" text="Hidden" hide="TWO"/>)"
            R"(<signal dest="Knob" slot="Set" value="1"/>)"
            R"(<zone x="10" y="20px" w="30" h="40" id="z" parent="P" offset-y="-5"/><zone x="1" y="1" w="1" h="1" hide="-1"/>)"
            R"(<tooltip id="z" text="two\nlines"/><tooltip id="z" text="placed" x="5" y="6" w="7"/></screen>)");
    ASSERT_EQ(Read(), std::vector<std::string>{"Intro"});
    const Tutorial& tutorial = action.tutorials[0];
    EXPECT_EQ(tutorial.category, "Synths");
    EXPECT_TRUE(action.hasCategories);
    // Both ids are collected, Pan's too, although its title yields no value for the step.
    EXPECT_EQ(action.paramIds, (std::vector<int32_t>{3, 4}));
    ASSERT_EQ(tutorial.steps.size(), 1u);
    const TutorialStep& step = tutorial.steps[0];
    ASSERT_EQ(step.paramValues.size(), 1u) << "a title without ':' gives no value";
    EXPECT_FLOAT_EQ(step.paramValues[0].value, 0.5f);
    // The title is split at the colon: "SetToMapped" sets the flag and "0.5" is the value.
    EXPECT_TRUE(step.paramValues[0].setToMapped);
    // Signals from the set element come first and those inside the screen follow, so index 1 is
    // the Knob signal.
    ASSERT_EQ(step.preSignals.size(), 2u);
    EXPECT_EQ(step.preSignals[1].value, "1");
    EXPECT_EQ(step.preset, "/Bank/Warm") << "relative to the presets folder, kept with \"/\" for \"\\\"";
    const TutorialScreen& screen = step.screen;
    EXPECT_EQ(screen.title, "Welcome");
    // The title and text attributes become the first two entries, then come the tip and the image.
    // The body with hide="TWO" is dropped, as the constant 2 is not zero.
    ASSERT_EQ(screen.texts.size(), 4u);
    EXPECT_EQ(screen.texts[0].style, kTutoTitle);
    EXPECT_EQ(screen.texts[1].text, "First words");
    EXPECT_EQ(screen.texts[3].style, kTutoImage);
    EXPECT_EQ(screen.components, "A;B");
    ASSERT_EQ(screen.zones.size(), 1u) << "a hide of -1 hides a zone";
    // The unit in "20px" is ignored, leaving 20.
    EXPECT_EQ(screen.zones[0].designRect, (TutoRect{10, 20, 30, 40}));
    EXPECT_EQ(screen.zones[0].offsetY, -5);
    const auto& tips = screen.tooltips.at("z");
    ASSERT_EQ(tips.size(), 2u);
    // A tooltip without coordinates is marked to be placed automatically.
    EXPECT_TRUE(tips[0].autoPlaced);
    // In the raw string the file holds a backslash and an "n"; reading turns the pair into a real
    // line break.
    EXPECT_EQ(tips[0].text, "two\nlines");
    // The height is not given in the script and falls back to 1.
    EXPECT_EQ(tips[1].designRect, (TutoRect{5, 6, 7, 1}));
}

// Mixes good files, a file in a subfolder, malformed XML and a wrong root element, then checks
// which tutorials remain and in what order.
TEST_F(TutorialFiles, FilesAreListedInNameOrderWithCategoriesCarriedOver)
{
    Write("b.xml", std::string(R"(<category title="Keys"/><screen )") + kNext + "/>");
    Write("c.xml", std::string("<screen ") + kNext + "/>");
    Write("sub/a.xml", std::string("<screen ") + kNext + "/>");
    Write("a.xml", std::string("<screen ") + kNext + R"( is-news-tuto="true"/><screen )" + kNext + "/><category/>");
    Write("D.XML", "<screen/>");
    Write("broken.xml", "<screen");
    std::ofstream(folder.Path() / "tutos" / "noroot.xml") << "<other/>";
    LogCapture log;
    // Sorting goes by file name without the folder, so a.xml and sub/a.xml stand next to each
    // other, ahead of b. Equal names are both kept.
    EXPECT_EQ(Read(), (std::vector<std::string>{"a", "a", "b", "c"}));
    EXPECT_TRUE(log.Contains("Tutorials - Error parsing the XML document broken"));
    // The default category, used because no titled category has been read before this tutorial.
    EXPECT_EQ(action.tutorials[0].category, "Main Panel");
    EXPECT_EQ(action.tutorials[3].category, "Keys") << "carried over from b";
    // Two screens plus the step added for the closing category element make three.
    EXPECT_EQ(action.tutorials[0].steps.size(), 3u) << "an element after the last screen adds an empty step";
    EXPECT_EQ(action.newsTutoName, "a");
    // With two tutorials called "a" the lookup returns the first one.
    EXPECT_EQ(action.GetTutoIdFromName("a"), 0);
    EXPECT_EQ(action.GetTutoIdFromName("missing"), -1);
    EXPECT_TRUE(log.Contains("Tutorials - [GetTutoIdFromName] Couldn't load Tutorial missing"));
}

// Each case pairs one faulty file with a good one: the faulty tutorial must be dropped with its
// log line while the other still loads. In the "twice" case the second tooltip has an x alone and
// is refused, whereas x, y and w together pass in the first test.
TEST_F(TutorialFiles, ATutorialWithAnErrorIsLeftOut)
{
    const std::string next = std::string("<screen ") + kNext;
    const struct
    {
        const char* name;
        std::string script;
        std::string logged;
    } cases[] = {
        {"setthen", "<set/><category/>", "Tutorials - The node 'Set' isn't followed by a node 'Screen'setthen"},
        {"capital", R"(<screen cond="Next"/>)", "Tutorials - The specified condition is unknownNext capital"},
        {"nocond", "<screen/>", "Tutorials - No condition has been specified to go to the next step : nocond nocond"},
        {"preset", next + R"( preset="/Bank/Cold"/>)", "Tutorials - Preset not found  : /Bank/Cold preset"},
        {"style", next + R"(><body style="Body" text="x"/></screen>)",
         "Tutorials - Style doesn't exists  : Body style"},
        {"zone", next + R"(><zone x="1" y="1" w="1"/></screen>)",
         "Tutorials - A zone is missing a mandatory argument for step zone zone"},
        {"tip", next + R"(><tooltip id="a"/></screen>)",
         "Tutorials - A tooltip is missing a mandatory argument for step tip tip"},
        {"twice", next + R"(><tooltip id="a" text="1"/><tooltip id="a" text="2" x="1"/></screen>)",
         "Tutorials - This tooltip already has empty coords twice twice"},
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE(c.name);
        // Removes the previous case's files, so the log line and the missing tutorial can only
        // come from this case.
        fs::remove_all(folder.Path() / "tutos");
        Write(std::string(c.name) + ".xml", c.script);
        // The screen marked skip="1" has no condition, yet the file is kept: a skipped screen is
        // not checked for one.
        Write("zkept.xml",
              std::string(R"(<set><multiple_params param="Pan" title="x:1"/></set><screen skip="1"/>)") + next + "/>");
        // Has to exist before Read() so that the messages are caught.
        LogCapture log;
        EXPECT_EQ(Read(), std::vector<std::string>{"zkept"});
        // The expected texts copy the logged ones to the character, including places where the
        // tutorial name follows without a space.
        EXPECT_TRUE(log.Contains(c.logged));
    }
}

// Unlike the errors above, which are logged and cost only the one tutorial, these leave Read() as
// exceptions, so no list is returned at all.
TEST_F(TutorialFiles, DescriptionErrorsLeaveAsExceptions)
{
    const std::string next = std::string("<screen ") + kNext;
    for (const auto& [script, message] : std::vector<std::pair<std::string, std::string>>{
             {next + R"(><zone x="1" y="1" w="1" h="1" parent="P" offset-y="top"/></screen>)", "invalid stoi argument"},
             {R"(<set><signal slot="s"/></set>)", "Attribute (dest) required not defined"},
             {next + R"(><body style="tips"/></screen>)", "Attribute (text) required not defined"}})
    {
        fs::remove_all(folder.Path() / "tutos");
        Write("t.xml", script);
        try
        {
            Read();
            // Reached only when Read() returns normally, which makes a missing exception a
            // failure.
            ADD_FAILURE() << script;
        }
        catch (const std::exception& e)
        {
            // Looks for the message as a part of what(), so added context around it does not
            // matter.
            EXPECT_NE(std::string(e.what()).find(message), std::string::npos) << e.what();
        }
    }
}
