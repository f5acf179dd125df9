// Building a description: the order of its sections, the component walk and its errors.
#include "BuilderTestSupport.h"

#include <algorithm>

#include "BasicToolsTestSupport.h"
#include "core/builder/UIBuilder.h"
#include "core/graphics/gl/OpenGLRenderContext.h"
#include "core/widgets/MessageManager.h"
#include "core/widgets/TextTooltipManager.h"

namespace
{

using namespace BuilderTestSupport;

// The sections depend on one another in a chain. The constants give RES_W = 40 and X = RES_W + 1 =
// 41, the style S takes its width from RES_W, and the box takes x from X and its size from S. Had
// any of these been read in document order, the box would be evaluated before the names it uses
// exist.
TEST_F(BuilderTest, SectionsRunInTheirOrderWhateverTheDocumentOrder)
{
    // Sections written backwards: each later section still sees what the earlier ones made.
    ASSERT_TRUE(Build(R"(<anyname>
        <actions/>
        <components x="0" y="0" w="800" h="600"><box title="a" predefined-style="S" x="X" y="0"/></components>
        <sharedcomponents><custom-thing/></sharedcomponents>
        <predefined-styles><predefined-style title="S" w="RES_W" h="5"/></predefined-styles>
        <resolutions><r name="100%" w="RES_W" h="10"/></resolutions>
        <constants><double name="RES_W" value="40"/><double name="X" value="RES_W + 1"/></constants>
        <unknown-section/>
    </anyname>)"));
    // RecordingBuilder appends to events as its hooks run, so this vector is the order of
    // execution. The actions element comes first in the text and last here, and the unknown
    // section leaves no entry and does not fail the build.
    EXPECT_EQ(builder->events, (std::vector<std::string>{"shared custom-thing", "component a", "actions"}));
    ASSERT_EQ(builder->GetContext().resolutions.size(), 1u);
    EXPECT_EQ(builder->GetContext().resolutions[0].width, 40);
    SmartComponent* a = builder->FindComponent("a");
    ASSERT_NE(a, nullptr);
    EXPECT_EQ(a->getBounds(), juce::Rectangle<int>(41, 0, 40, 5));
    // The root answers to this fixed name, although the fixture created it with the title "root".
    EXPECT_EQ(builder->FindComponent("View Component"), &root);
    // Styles point into the documents of the build, which are gone after it.
    EXPECT_TRUE(builder->GetContext().predefinedStyles.empty());
}

// Failures reach the caller in two ways. A file that does not exist makes BuildUI return false,
// with the text kept in GetLastError and written to the log. A document that cannot be used throws
// a CException, which ErrorOf and FullErrorOf turn into text.
TEST_F(BuilderTest, FileAndFrameErrors)
{
    {
        // The inner block ends the capture before the builds below run, so the log check concerns
        // the missing file alone.
        TestSupport::LogCapture log;
        const std::string missing = (folder.Path() / "missing.xml").string();
        EXPECT_FALSE(builder->BuildUI(missing));
        EXPECT_EQ(builder->GetLastError(), "[XML] File not existing " + missing);
        EXPECT_TRUE(log.Contains("gui", CLog::Error, "[BuildUI] [XML] File not existing " + missing));
    }
    // An empty file has no root element at all. The name in the message is not a demand on the
    // document, since other tests build under roots called anyname or r.
    EXPECT_EQ(BuildError(""), "Node (rootnode) required not defined ");
    EXPECT_EQ(BuildError("<rootnode><constants/></rootnode>"), "Node (components) required not defined ");

    // A parse error names the file and the line the parser stopped at.
    const std::string error = FullErrorOf([&] { Build("<rootnode>\n<components>\n<box title='a'>\n</rootnode>"); });
    // Searching backwards from position 0 can match at the very start or not at all, so a result
    // of 0 means that the message begins with this text.
    EXPECT_EQ(error.rfind("Failed to parse file: " + (folder.Path() / "main.xml").string(), 0), 0u) << error;
    EXPECT_NE(error.find("in description file " + (folder.Path() / "main.xml").string() + ", line 4"),
              std::string::npos)
        << error;
}

// CreateComponent returns null for a tag it does not know, and the builder turns that into an
// error for the node. The unknown element sits inside two boxes that are valid, which shows how
// far the walk came before it stopped.
TEST_F(BuilderTest, ComponentNodeErrorsNameTheirNodeAndFile)
{
    const std::string text = R"(<rootnode><components x="0" y="0" w="800" h="600">
        <box title="a" x="0" y="0" w="50" h="50"><box title="b" x="0" y="0" w="5" h="5"><unknown-widget title="c"/></box></box>
    </components></rootnode>)";
    const std::string full = FullErrorOf([&] { Build(text); });
    // Text removes the function and line of the source as well as the file suffix, so the expected
    // string survives edits to the builder. The two checks after it use the full message to see
    // that both parts were there.
    EXPECT_EQ(Text(full), "[XML]         (2) Node not existing unknown-widget title = c");
    EXPECT_NE(full.find("UIBuilder::BuildComponentNode:"), std::string::npos) << full;
    EXPECT_NE(full.find("in description file " + (folder.Path() / "main.xml").string()), std::string::npos) << full;
    // What was built before stays.
    ASSERT_NE(builder->FindComponent("b"), nullptr);
    // The exception does not undo the walk: b is still registered and still a child of a. Whoever
    // catches the error is left with a partly filled root.
    EXPECT_EQ(builder->FindComponent("b")->getParentComponent(), builder->FindComponent("a"));

    struct Case
    {
        const char* components;
        const char* error;
    };
    // These snippets go inside a components element, unlike the table of the placement test, whose
    // entries bring their own. The cases are a title used twice, a missing title and an empty
    // component attribute.
    const Case cases[] = {
        {R"(<box title="d" x="0" y="0" w="1" h="1"/><box title="d" x="1" y="0" w="1" h="1"/>)",
         "Component d already found."},
        {R"(<box/>)", "box: Attribute (title) required not defined. Parent: root"},
        {R"(<component component="" title="e"/>)",
         "Use of generic component tag <component/> but \" component\" attribute is left empty."},
    };
    for (const Case& c : cases)
    {
        // A builder keeps its components from one build to the next, so every case gets its own
        // root and builder to stay independent of the others. The root is declared first and is
        // therefore destroyed after the builder that points to it.
        SmartComponent fresh("root");
        RecordingBuilder other(&presets, &midi, &fresh);
        const std::string path = Write("case.xml", std::string("<r><components x=\"0\" y=\"0\" w=\"800\" h=\"600\">") +
                                                       c.components + "</components></r>");
        EXPECT_EQ(ErrorOf([&] { other.BuildUI(path); }), c.error) << c.components;
    }
}

// Children may stand directly in their parent or in a nested components element, and both become
// children of that parent. The params and graphics elements are passed over by the walk, so a box
// or drawable inside them creates no component.
TEST_F(BuilderTest, ComponentsChildrenAndPassedOverNodes)
{
    ASSERT_TRUE(Build(R"(<rootnode><components x="0" y="0" w="800" h="600">
        <component title="generic" x="0" y="0" w="1" h="1"/>
        <box title="outer" x="0" y="1" w="20" h="20">
            <params><box title="never"/></params>
            <graphics><drawable title="never2"/></graphics>
            <components><box title="inner" x="1" y="1" w="2" h="2"/></components>
        </box>
    </components></rootnode>)"));
    EXPECT_NE(builder->FindComponent("generic"), nullptr); // "component" defaults to smartcomponent
    EXPECT_EQ(builder->FindComponent("never"), nullptr);
    EXPECT_EQ(builder->FindComponent("never2"), nullptr);
    // The assertion stops the test here if the lookup fails, because the next line dereferences
    // the pointer.
    ASSERT_NE(builder->FindComponent("inner"), nullptr);
    EXPECT_EQ(builder->FindComponent("inner")->getParentComponent(), builder->FindComponent("outer"));
}

TEST_F(BuilderTest, ManySiblingsBuildInLinearTime)
{
    // Each sibling is looked at a bounded number of times, however many there are: the work
    // grows with the siblings, not with their square. The work is counted (the child records
    // the walks of children look at), so that the machine's load cannot change the verdict as
    // it changes a time.
    int round = 0;
    // With 2000 siblings the limit is 32,000 steps, while a walk that looked at all earlier
    // siblings for each new one would need about 2,000,000. The second round runs on the same
    // builder, with the components of the first still present, and has to stay within 128,000.
    for (const uint64_t siblings : {2000u, 8000u})
    {
        // Titles stay unique across the builds of one builder.
        const std::string prefix = "r" + std::to_string(round++) + "b";
        std::string text = R"(<rootnode><components x="0" y="0" w="800" h="600">)";
        for (uint64_t i = 0; i < siblings; ++i)
            text += "<box title=\"" + prefix + std::to_string(i) + R"(" x="0" y="0" w="1" h="1"/>)";
        text += "</components></rootnode>";
        // The counter belongs to the class and runs on over all builds, so the cost of one build
        // is the difference between two readings.
        const uint64_t before = SmartComponent::ChildRecordSteps();
        EXPECT_TRUE(Build(text));
        const uint64_t steps = SmartComponent::ChildRecordSteps() - before;
        // Finding the last title shows that the walk reached the end of the list, so a low step
        // count cannot come from a build that stopped early.
        EXPECT_NE(builder->FindComponent(prefix + std::to_string(siblings - 1)), nullptr);
        EXPECT_LE(steps, 16 * siblings) << steps << " child records looked at for " << siblings << " siblings";
    }
}

// The constants describe the sibling just placed and start again from 0 on every new level. The
// box "second" ends at x = 815, so a child that still saw the outer values would land at 816 and
// not at 1.
TEST_F(BuilderTest, GeometryConstantsFollowThePreviousSibling)
{
    ASSERT_TRUE(Build(R"(<rootnode><components x="0" y="0" w="800" h="600">
        <box title="first" x="10" y="20" w="5" h="8"/>
        <box title="second" x="PXE" y="PXC" w="PW" h="PYE"/>
        <box title="parent" x="0" y="40" w="100" h="50">
            <box title="child" x="PXE + 1" y="PH" w="PW" h="3"/>
        </box>
    </components></rootnode>)"));
    // After "first" (10, 20, 5 x 8): PXE 15, PXC 12 (integer halving), PYE 28; PW is the root's.
    EXPECT_EQ(builder->FindComponent("second")->getBounds(), juce::Rectangle<int>(15, 12, 800, 28));
    // A first child sees the previous-sibling constants as 0 and its parent's size.
    EXPECT_EQ(builder->FindComponent("child")->getBounds(), juce::Rectangle<int>(1, 50, 100, 3));
}

// A component can leave out attributes when a style or the previous sibling supplies them. The box
// "b" has just an offset: its x is the end of "a" plus the offset, 10 + 30 + 5 = 45, and it takes
// y, width and height from "a".
TEST_F(BuilderTest, DescribedComponentsArePlacedByTheirOwnAttributes)
{
    ASSERT_TRUE(Build(R"(<rootnode>
        <predefined-styles><predefined-style title="Cell" y="4" w="30" h="10"/></predefined-styles>
        <components x="0" y="0" w="640" h="PH / 2">
            <box title="a" x="10" predefined-style="Cell"/>
            <box title="b" offset-x="5"/>
            <box title="c" center-x="PW / 2" y="PYE" w="FILL / 2" h="PYE - PYB"/>
        </components></rootnode>)"));
    // The components section places the root itself: 640 wide, half its former height.
    EXPECT_EQ(root.getBounds(), juce::Rectangle<int>(0, 0, 640, 300));
    EXPECT_EQ(builder->FindComponent("a")->getBounds(), juce::Rectangle<int>(10, 4, 30, 10));
    // Beside the previous sibling, with its size.
    EXPECT_EQ(builder->FindComponent("b")->getBounds(), juce::Rectangle<int>(45, 4, 30, 10));
    // Centred on the root's middle; FILL is the room on both sides of the centre.
    EXPECT_EQ(builder->FindComponent("c")->getBounds(), juce::Rectangle<int>(160, 14, 320, 10));

    // A missing required attribute is the reader's error, naming the component and the file.
    struct Case
    {
        const char* components;
        const char* error;
    };
    // The entries bring the whole components element, so that the last one can leave out an
    // attribute of the section itself. That error is reported under the title of the root. A width
    // or height of 0 is refused as well as a negative one.
    const Case cases[] = {
        {R"(<components x="0" y="0" w="8" h="6"><box title="knob" y="2" w="2" h="3"/></components>)",
         "knob: Attribute (x) required not defined"},
        // Without "w" a new component keeps its width of 0.
        {R"(<components x="0" y="0" w="8" h="6"><box title="knob" x="1" y="2" h="3"/></components>)",
         "Width is negative or null for component knob (w=0.000000)"},
        {R"(<components x="0" y="0" w="8" h="6"><box title="knob" x="1" w="2" h="3"/></components>)",
         "knob: Attribute (y) required not defined"},
        {R"(<components x="0" y="0" w="8" h="6"><box title="knob" x="1" y="2" w="2" h="0"/></components>)",
         "Height is negative or null for component knob (h=0.000000)"},
        {R"(<components y="0" w="8" h="6"/>)", "root: Attribute (x) required not defined"},
    };
    for (const Case& c : cases)
    {
        SmartComponent fresh("root");
        RecordingBuilder other(&presets, &midi, &fresh);
        const std::string path = Write("case.xml", std::string("<r>") + c.components + "</r>");
        // The full text is taken once and checked twice: Text cuts off the file suffix for the
        // exact comparison, and the next check needs that suffix.
        const std::string full = FullErrorOf([&] { other.BuildUI(path); });
        EXPECT_EQ(Text(full), c.error) << c.components;
        EXPECT_NE(full.find("in description file " + path), std::string::npos) << full;
    }
}

// A template declares its parameters as attribute elements, and the tag that uses it supplies the
// values. Here CX="7" becomes a number that the expression in the box can read, so the box lands
// at x = 7.
TEST_F(BuilderTest, TemplatesSectionServesTheComponentsOfItsBuild)
{
    const std::string withTemplates = R"(<rootnode>
        <templates><template id="cell"><attribute type="double" name="CX"/>
            <box title="cell" x="CX" y="1" w="2" h="3"/></template></templates>
        <components x="0" y="0" w="800" h="600"><template:cell CX="7"/></components></rootnode>)";
    ASSERT_TRUE(Build(withTemplates));
    EXPECT_EQ(builder->FindComponent("cell")->getBounds(), juce::Rectangle<int>(7, 1, 2, 3));
    // Templates point into the document of their build: they end with it.
    EXPECT_TRUE(builder->GetContext().componentTemplates.empty());
}

// Builds add to one another: nothing is cleared in between, so titles have to be unique over all
// builds of one builder. Building the same file again therefore fails on its first box.
TEST_F(BuilderTest, SecondBuildKeepsTheFirstComponents)
{
    ASSERT_TRUE(Build(R"(<rootnode><components x="0" y="0" w="800" h="600">
        <box title="a" x="0" y="0" w="1" h="1"/></components></rootnode>)"));
    const std::string second = Write("second.xml", R"(<rootnode><components x="0" y="0" w="800" h="600">
        <box title="b" x="1" y="0" w="1" h="1"/></components></rootnode>)");
    ASSERT_TRUE(builder->BuildUI(second));
    EXPECT_NE(builder->FindComponent("a"), nullptr);
    EXPECT_NE(builder->FindComponent("b"), nullptr);
    EXPECT_EQ(ErrorOf([&] { builder->BuildUI(second); }), "Component b already found.");
}

// BuildCustomSharedComponent receives the tags that the builder does not handle itself, so the
// dialog and the style leave no event. The loop includes both ends, 1 and 2, and gives two events.
// A style defined in this section serves the components like one from the styles section.
TEST_F(BuilderTest, SharedComponentsSection)
{
    ASSERT_TRUE(Build(R"(<rootnode>
        <sharedcomponents>
            <dialog_midi_assign/>
            <predefined-style title="Shared" x="0" y="0" w="7" h="1"/>
            <for src="I" from="1" to="2"><custom-thing/></for>
        </sharedcomponents>
        <components x="0" y="0" w="800" h="600"><box title="a" predefined-style="Shared"/></components>
    </rootnode>)"));
    EXPECT_EQ(builder->events, (std::vector<std::string>{"shared custom-thing", "shared custom-thing", "component a"}));
    EXPECT_EQ(builder->FindComponent("a")->getWidth(), 7);

    // The base builder accepts tags it does not know.
    SmartComponent other("root");
    PlainBuilder base(&presets, &midi, &other);
    EXPECT_TRUE(base.BuildUI(
        Write("base.xml",
              R"(<r><sharedcomponents><whatever/></sharedcomponents><components x="0" y="0" w="8" h="6"/></r>)")));
}

// The two hooks combine an addition and a multiplication so that their order shows in the result:
// 0 + 1 = 1, then 1 * 10 = 10. The opposite order would give 1, and running the first hook twice
// would give 20.
TEST_F(BuilderTest, PostLoadPassesReachEveryComponent)
{
    struct Counting : SmartComponent
    {
        using SmartComponent::SmartComponent;
        void InitAfterAllGUILoaded() override { ++afterAll; }
        void InitAsynchronouslyAtTheEnd() override { afterAll *= 10; }
        void UpdateAfterChildrenLoading() override { children = GetSmartChildCount(); }
        int afterAll = 0;
        // The starting value differs from any count this test can produce, so reading 2 proves
        // that the hook ran, and that it ran after both children were added.
        size_t children = 99;
    };
    struct CountingBuilder : RecordingBuilder
    {
        using RecordingBuilder::RecordingBuilder;
        // The new widget is returned without bounds, which the builder then sets from the
        // attributes of the node. Other tags go on to RecordingBuilder.
        SmartComponent* CreateComponent(const XmlNode& node, const std::string& title) override
        {
            return NameOf(node) == "counting" ? new Counting(title) : RecordingBuilder::CreateComponent(node, title);
        }
    };
    CountingBuilder counting(&presets, &midi, &root);
    // The Build helper drives the builder of the fixture, so this test writes the file and calls
    // BuildUI on its own builder.
    ASSERT_TRUE(counting.BuildUI(Write("main.xml", R"(<rootnode><components x="0" y="0" w="800" h="600">
        <counting title="c" x="0" y="0" w="20" h="20">
            <box title="x" x="0" y="0" w="5" h="5"/><box title="y" x="5" y="0" w="5" h="5"/>
        </counting>
    </components></rootnode>)")));
    auto* c = dynamic_cast<Counting*>(counting.FindComponent("c"));
    ASSERT_NE(c, nullptr);
    EXPECT_EQ(c->afterAll, 10);
    EXPECT_EQ(c->children, 2u);
}

// The text is read as std::stoi reads it: leading blanks are skipped and reading stops at the
// first character that is no digit, so " 12x" gives 12. Text without a number and a number too
// large for an int raise the standard exceptions, not a CException.
TEST_F(BuilderTest, ParameterIdsAreDecimalNames)
{
    bool internal = false;
    EXPECT_EQ(builder->GetParameterId("c", " 12x", internal), 12);
    EXPECT_THROW(builder->GetParameterId("c", "Gain", internal), std::invalid_argument);
    EXPECT_THROW(builder->GetParameterId("c", "99999999999", internal), std::out_of_range);
}

} // namespace

namespace
{

using namespace BuilderTestSupport;

// The order inside the section decides: the error arises when messagemanager follows text_tooltip.
// All builds here share one builder, so the accepted ones also show that no manager from an
// earlier build causes a conflict.
TEST_F(BuilderTest, TextTooltipAndMessageManagerExcludeEachOther)
{
    ASSERT_TRUE(Build(
        R"(<rootnode><sharedcomponents><text_tooltip/></sharedcomponents><components x="0" y="0" w="800" h="600"/></rootnode>)"));
    EXPECT_NE(builder->GetContext().textTooltipManager, nullptr);
    EXPECT_EQ(BuildError(R"(<rootnode><sharedcomponents><text_tooltip/><messagemanager/></sharedcomponents>
                            <components x="0" y="0" w="800" h="600"/></rootnode>)"),
              "Can't have both \"text_tooltip\" and \"messagemanager\".");
    // The other order is accepted, and every build starts without the earlier managers.
    ASSERT_TRUE(Build(R"(<rootnode><sharedcomponents><messagemanager/><text_tooltip/></sharedcomponents>
                         <components x="0" y="0" w="800" h="600"/></rootnode>)"));
    ASSERT_TRUE(Build(R"(<rootnode><components x="0" y="0" w="800" h="600"/></rootnode>)"));
    EXPECT_EQ(builder->GetContext().textTooltipManager, nullptr);
}

TEST_F(BuilderTest, MessageManagerRendersThroughOpenGLOnlyUnderAnOpenGLRoot)
{
    const std::string text = R"(<rootnode><sharedcomponents><messagemanager/></sharedcomponents>
                                <components x="0" y="0" w="800" h="600"/></rootnode>)";
    ASSERT_TRUE(Build(text));
    ASSERT_NE(builder->GetContext().messageManager, nullptr);
    EXPECT_FALSE(static_cast<MessageManager*>(builder->GetContext().messageManager)->openGLRendering);

    OpenGLRenderContext renderContext;
    root.SetRenderContext(&renderContext);
    // The same description is built a second time. The render context of the root is the one thing
    // that changed, so it alone accounts for the different flag.
    ASSERT_TRUE(Build(text));
    EXPECT_TRUE(static_cast<MessageManager*>(builder->GetContext().messageManager)->openGLRendering);
    builder.reset(); // the manager goes while the context it points to exists
    // The root belongs to the fixture and outlives the local render context, so its pointer has to
    // be cleared before this function ends.
    root.SetRenderContext(nullptr);
}

TEST_F(BuilderTest, WidgetsWithATooltipJoinTheTextTooltips)
{
    ASSERT_TRUE(Build(R"(<rootnode><sharedcomponents><text_tooltip/></sharedcomponents>
        <components x="0" y="0" w="800" h="600">
            <box title="hinted" x="0" y="0" w="5" h="5" tooltip="Gain"/><box title="plain" x="5" y="0" w="5" h="5"/>
        </components></rootnode>)"));
    SmartComponent* hinted = builder->FindComponent("hinted");
    // The comparison covers the whole registry: one entry, which names the hinted box twice, and
    // nothing for the box without a tooltip attribute.
    EXPECT_EQ(builder->GetContext().textTooltipManager->GetRegistered(),
              (TextTooltipManager::Registered{{hinted, hinted}}));
}

} // namespace
