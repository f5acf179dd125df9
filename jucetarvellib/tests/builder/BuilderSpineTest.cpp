// Building a description: the order of its sections, the component walk and its errors.
#include "BuilderTestSupport.h"

#include "BasicToolsTestSupport.h"
#include "DeclarativeUI/Builder/UIBuilder.h"

namespace
{

using namespace BuilderTestSupport;

TEST_F(BuilderTest, SectionsRunInTheirOrderWhateverTheDocumentOrder)
{
    // Sections written backwards: each later section still sees what the earlier ones made.
    ASSERT_TRUE(Build(R"(<anyname>
        <actions/>
        <components><box title="a" predefined-style="S" x="X"/></components>
        <sharedcomponents><custom-thing/></sharedcomponents>
        <predefined-styles><predefined-style title="S" w="RES_W"/></predefined-styles>
        <resolutions><r name="100%" w="RES_W" h="10"/></resolutions>
        <constants><double name="RES_W" value="40"/><double name="X" value="RES_W + 1"/></constants>
        <unknown-section/>
    </anyname>)"));
    EXPECT_EQ(builder->events, (std::vector<std::string>{"shared custom-thing", "component a", "actions"}));
    ASSERT_EQ(builder->GetContext().resolutions.size(), 1u);
    EXPECT_EQ(builder->GetContext().resolutions[0].width, 40);
    SmartComponent* a = builder->FindComponent("a");
    ASSERT_NE(a, nullptr);
    EXPECT_EQ(a->getBounds(), juce::Rectangle<int>(41, 0, 40, 0));
    EXPECT_EQ(builder->FindComponent("View Component"), &root);
    // Styles point into the documents of the build, which are gone after it.
    EXPECT_TRUE(builder->GetContext().predefinedStyles.empty());
}

TEST_F(BuilderTest, FileAndFrameErrors)
{
    {
        TestSupport::LogCapture log;
        const std::string missing = (folder.Path() / "missing.xml").string();
        EXPECT_FALSE(builder->BuildUI(missing));
        EXPECT_EQ(builder->GetLastError(), "[XML] File not existing " + missing);
        EXPECT_TRUE(log.Contains("gui", CLog::Error, "[BuildUI] [XML] File not existing " + missing));
    }
    EXPECT_EQ(BuildError(""), "Node (rootnode) required not defined ");
    EXPECT_EQ(BuildError("<rootnode><constants/></rootnode>"), "Node (components) required not defined ");

    // A parse error names the file and the line the parser stopped at.
    const std::string error = FullErrorOf([&] { Build("<rootnode>\n<components>\n<box title='a'>\n</rootnode>"); });
    EXPECT_EQ(error.rfind("Failed to parse file: " + (folder.Path() / "main.xml").string(), 0), 0u) << error;
    EXPECT_NE(error.find("in description file " + (folder.Path() / "main.xml").string() + ", line 4"),
              std::string::npos)
        << error;
}

TEST_F(BuilderTest, ComponentNodeErrorsNameTheirNodeAndFile)
{
    const std::string text = R"(<rootnode><components>
        <box title="a"><box title="b"><unknown-widget title="c"/></box></box>
    </components></rootnode>)";
    const std::string full = FullErrorOf([&] { Build(text); });
    EXPECT_EQ(Text(full), "[XML]         (2) Node not existing unknown-widget title = c");
    EXPECT_NE(full.find("UIBuilder::BuildComponentNode:"), std::string::npos) << full;
    EXPECT_NE(full.find("in description file " + (folder.Path() / "main.xml").string()), std::string::npos) << full;
    // What was built before stays.
    ASSERT_NE(builder->FindComponent("b"), nullptr);
    EXPECT_EQ(builder->FindComponent("b")->getParentComponent(), builder->FindComponent("a"));

    struct Case
    {
        const char* components;
        const char* error;
    };
    const Case cases[] = {
        {R"(<box title="d"/><box title="d"/>)", "Component d already found."},
        {R"(<box/>)", "box: Attribute (title) required not defined. Parent: root"},
        {R"(<component component="" title="e"/>)",
         "Use of generic component tag <component/> but \" component\" attribute is left empty."},
    };
    for (const Case& c : cases)
    {
        SmartComponent fresh("root");
        RecordingBuilder other(&presets, &midi, &fresh);
        const std::string path = Write("case.xml", std::string("<r><components>") + c.components + "</components></r>");
        EXPECT_EQ(ErrorOf([&] { other.BuildUI(path); }), c.error) << c.components;
    }
}

TEST_F(BuilderTest, ComponentsChildrenAndPassedOverNodes)
{
    ASSERT_TRUE(Build(R"(<rootnode><components>
        <component title="generic"/>
        <box title="outer">
            <params><box title="never"/></params>
            <graphics><box title="never2"/></graphics>
            <components><box title="inner"/></components>
        </box>
    </components></rootnode>)"));
    EXPECT_NE(builder->FindComponent("generic"), nullptr); // "component" defaults to smartcomponent
    EXPECT_EQ(builder->FindComponent("never"), nullptr);
    EXPECT_EQ(builder->FindComponent("never2"), nullptr);
    ASSERT_NE(builder->FindComponent("inner"), nullptr);
    EXPECT_EQ(builder->FindComponent("inner")->getParentComponent(), builder->FindComponent("outer"));
}

TEST_F(BuilderTest, GeometryConstantsFollowThePreviousSibling)
{
    ASSERT_TRUE(Build(R"(<rootnode><components>
        <box title="first" x="10" y="20" w="5" h="8"/>
        <box title="second" x="PXE" y="PXC" w="PW" h="PYE"/>
        <box title="parent" w="100" h="50">
            <box title="child" x="PXE + 1" y="PH" w="PW"/>
        </box>
    </components></rootnode>)"));
    // After "first" (10, 20, 5 x 8): PXE 15, PXC 12 (integer halving), PYE 28; PW is the root's.
    EXPECT_EQ(builder->FindComponent("second")->getBounds(), juce::Rectangle<int>(15, 12, 800, 28));
    // A first child sees the previous-sibling constants as 0 and its parent's size.
    EXPECT_EQ(builder->FindComponent("child")->getBounds(), juce::Rectangle<int>(1, 50, 100, 0));
}

TEST_F(BuilderTest, SecondBuildKeepsTheFirstComponents)
{
    ASSERT_TRUE(Build(R"(<rootnode><components><box title="a"/></components></rootnode>)"));
    const std::string second = Write("second.xml", R"(<rootnode><components><box title="b"/></components></rootnode>)");
    ASSERT_TRUE(builder->BuildUI(second));
    EXPECT_NE(builder->FindComponent("a"), nullptr);
    EXPECT_NE(builder->FindComponent("b"), nullptr);
    EXPECT_EQ(ErrorOf([&] { builder->BuildUI(second); }), "Component b already found.");
}

TEST_F(BuilderTest, SharedComponentsSection)
{
    ASSERT_TRUE(Build(R"(<rootnode>
        <sharedcomponents>
            <dialog_midi_assign/>
            <predefined-style title="Shared" w="7"/>
            <for src="I" from="1" to="2"><custom-thing/></for>
        </sharedcomponents>
        <components><box title="a" predefined-style="Shared"/></components>
    </rootnode>)"));
    EXPECT_EQ(builder->events,
              (std::vector<std::string>{"shared custom-thing", "shared custom-thing", "component a"}));
    EXPECT_EQ(builder->FindComponent("a")->getWidth(), 7);

    // The base builder accepts tags it does not know.
    SmartComponent other("root");
    PlainBuilder base(&presets, &midi, &other);
    EXPECT_TRUE(base.BuildUI(Write("base.xml", "<r><sharedcomponents><whatever/></sharedcomponents><components/></r>")));
}

TEST_F(BuilderTest, PostLoadPassesReachEveryComponent)
{
    struct Counting : SmartComponent
    {
        using SmartComponent::SmartComponent;
        void InitAfterAllGUILoaded() override { ++afterAll; }
        void InitAsynchronouslyAtTheEnd() override { afterAll *= 10; }
        void UpdateAfterChildrenLoading() override { children = GetSmartChildCount(); }
        int afterAll = 0;
        size_t children = 99;
    };
    struct CountingBuilder : RecordingBuilder
    {
        using RecordingBuilder::RecordingBuilder;
        SmartComponent* CreateComponent(const XmlNode& node, const std::string& title) override
        {
            return NameOf(node) == "counting" ? new Counting(title) : RecordingBuilder::CreateComponent(node, title);
        }
    };
    CountingBuilder counting(&presets, &midi, &root);
    ASSERT_TRUE(counting.BuildUI(Write("main.xml", R"(<rootnode><components>
        <counting title="c"><box title="x"/><box title="y"/></counting>
    </components></rootnode>)")));
    auto* c = dynamic_cast<Counting*>(counting.FindComponent("c"));
    ASSERT_NE(c, nullptr);
    EXPECT_EQ(c->afterAll, 10);
    EXPECT_EQ(c->children, 2u);
}

TEST_F(BuilderTest, ParameterIdsAreDecimalNames)
{
    bool internal = false;
    EXPECT_EQ(builder->GetParameterId("c", " 12x", internal), 12);
    EXPECT_THROW(builder->GetParameterId("c", "Gain", internal), std::invalid_argument);
    EXPECT_THROW(builder->GetParameterId("c", "99999999999", internal), std::out_of_range);
}

} // namespace
