// Finding the definition of a component in description files, for the developer tools.
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>

#include "BasicToolsTestSupport.h"
#include "BuilderTestSupport.h"
#include "ParsedXmlDocument.h"
#include "core/builder/ComponentSearch.h"
#include "language/description/SShared.h"

namespace
{

using namespace Tarvel::JuceTarvelLib::DeclarativeUI;

// The holder keeps the document that a found node points into, so a result has to be read before
// the next search replaces that document.
class ComponentSearchTest : public ::testing::Test
{
protected:
    // The loop titles are written as gain${I}, a form that needs this syntax switched on.
    void SetUp() override { context.dollarSyntax = true; }

    void Write(const std::string& name, const std::string& components)
    {
        std::ofstream(folder.Path() / name, std::ios::binary)
            << "<rootnode><components>" << components << "</components></rootnode>";
    }
    ComponentSearchResult Find(const std::string& name, const std::string& file = "main.xml")
    {
        return LoadXMLFileComponent(Folder(), file, name, "components", holder, context, false, true);
    }
    // The search joins folder and file name as they are, so the separator has to be part of the
    // folder.
    std::string Folder() const { return folder.Path().string() + "/"; }
    // The node is dereferenced without a check, so callers first assert that the search found
    // something.
    std::string TitleOf(const ComponentSearchResult& result) const
    {
        return std::string(Tarvel::JuceTarvelLib::ValueOf(*result.node->first_attribute("title")));
    }

    TestSupport::TempFolder folder{"qc-search"};
    std::unique_ptr<ParsedXmlDocument> holder;
    SShared context;
};

// A title matches by the part before its colon, so "knob" finds "knob:with more". Loops are
// followed value by value: with I = 3 the title becomes gain3, and the result carries that value.
TEST_F(ComponentSearchTest, DirectInLoopsAndThroughIncludes)
{
    Write("main.xml", R"(<box title="panel"><knob title="knob:with more"/></box>
        <for src="I" from="1" to="4"><knob title="gain${I}"/></for>
        <xmlfile_component filename="one.xml"/>)");
    Write("one.xml", R"(<box title="inOne"/><xmlfile_component filename="two.xml"/>)");
    Write("two.xml", R"(<box title="inTwo"/>)");

    ComponentSearchResult knob = Find("knob");
    ASSERT_NE(knob.node, nullptr);
    EXPECT_EQ(TitleOf(knob), "knob:with more");
    EXPECT_EQ(knob.fileName, "main.xml");
    EXPECT_TRUE(knob.loopValues.empty());

    ComponentSearchResult gain = Find("gain3");
    ASSERT_NE(gain.node, nullptr);
    EXPECT_EQ(gain.fileName, "main.xml");
    EXPECT_EQ(gain.loopValues, (std::map<std::string, std::string>{{"I", "3"}}));
    // The loop variable lives in the shared context during the search and must be gone afterwards,
    // or it would leak into later lookups.
    EXPECT_EQ(context.stringConstants.count("I"), 0u);
    EXPECT_TRUE(context.doubleConstants.find("I") == context.doubleConstants.end());

    ComponentSearchResult one = Find("inOne");
    ASSERT_NE(one.node, nullptr);
    EXPECT_EQ(one.fileName, "one.xml");
    // After a hit in an included file, the holder has that file's document and not the one the
    // search began with. Its name includes the folder, while fileName in the result does not.
    EXPECT_EQ(holder->GetName(), Folder() + "one.xml");

    ComponentSearchResult two = Find("inTwo");
    ASSERT_NE(two.node, nullptr);
    EXPECT_EQ(two.fileName, "two.xml");
    EXPECT_EQ(TitleOf(two), "inTwo");

    EXPECT_EQ(Find("nowhere").node, nullptr);
    // The folder is used as given: without its separator the path does not exist.
    EXPECT_EQ(
        LoadXMLFileComponent(folder.Path().string(), "main.xml", "knob", "components", holder, context, false, true)
            .node,
        nullptr);
}

// The files form rings: main includes itself, a and b include each other, and b leads back to
// main. A search for an absent title has to visit them all and still end with a null node.
TEST_F(ComponentSearchTest, FilesThatIncludeThemselvesEnd)
{
    Write("main.xml", R"(<xmlfile_component filename="main.xml"/><xmlfile_component filename="a.xml"/>)");
    Write("a.xml", R"(<xmlfile_component filename="b.xml"/>)");
    Write("b.xml", R"(<xmlfile_component filename="a.xml"/><xmlfile_component filename="main.xml"/>)");
    EXPECT_EQ(Find("nowhere").node, nullptr);

    Write("c.xml", R"(<xmlfile_component/>)");
    EXPECT_EQ(BuilderTestSupport::ErrorOf([&] { Find("x", "c.xml"); }),
              "xmlfile_component: Attribute (filename) required not defined");
}

// The lookup covers string constants alone. A number of the same name is not converted to text but
// reported as missing.
TEST_F(ComponentSearchTest, StringAliases)
{
    context.AddStringConstant("NAME", "value", false);
    context.AddDoubleConstant("NUMBER", 2, false);
    EXPECT_EQ(GetConstStringAlias(context, "NAME"), "value");
    EXPECT_EQ(BuilderTestSupport::ErrorOf([&] { GetConstStringAlias(context, "NUMBER"); }),
              "String constant is missing : NUMBER");
}

} // namespace
