// Templates sections: plain templates with typed parameters, templates inheriting from a base,
// the hand-off of template files, and uses of what was read.
#include <gtest/gtest.h>

#include <functional>
#include <memory>
#include <string>

#include "BasicToolsTestSupport.h"
#include "CException.h"
#include "language/description/UIBuilderUtils.h"
#include "language/description/SShared.h"
#include "language/description/XMLUtils.h"
#include "ParsedXmlDocument.h"
#include "math/ArithmeticExpression.h"

namespace
{

using namespace Tarvel::JuceTarvelLib;
using namespace Tarvel::JuceTarvelLib::DeclarativeUI;

// The thrown texts end in a source location in parentheses, so the message is cut at its last "(".
// Searching from the end keeps parentheses that belong to the message itself, as in "Attribute
// (id) required not defined".
std::string ComponentTemplatesErrorOf(const std::function<void()>& action)
{
    const std::string what = TestSupport::MessageOf(action);
    // "(no exception)" begins with a parenthesis and would be cut down to an empty text, so it is
    // turned into "<no error>" before the cut is tried.
    return what == "(no exception)" ? "<no error>" : what.substr(0, what.rfind('('));
}

class TemplatesTest : public ::testing::Test
{
protected:
    TemplatesTest() { context.dollarSyntax = true; }

    // Reads the document's "templates" element, keeping the document alive.
    void Load(const std::string& xml)
    {
        // Documents are appended, not replaced, so what an earlier Load registered stays usable
        // and a later section can inherit from it.
        documents.push_back(std::make_unique<ParsedXmlDocument>(std::string(xml), false, "test"));
        LoadComponentTemplates(*documents.back()->GetRootNode(), context);
    }
    std::string LoadError(const std::string& xml)
    {
        return ComponentTemplatesErrorOf([&] { Load(xml); });
    }
    // The children a use expands to: "tag v=value" with v evaluated or expanded.
    std::string Use(const std::string& xml)
    {
        // The use is wrapped in a root of its own because ForEachChildNode expands the children of
        // the node it gets, not that node itself.
        documents.push_back(std::make_unique<ParsedXmlDocument>("<r>" + xml + "</r>", false, "use"));
        std::string out;
        UIBuilderUtils::ForEachChildNode(documents.back()->GetRootNode(), context, [&](const XmlNode& node) {
            // The attributes are read inside the callback, while the parameters of the use are
            // still bound; once the expansion returns they are gone.
            for (const XmlAttribute* a = node.first_attribute(); a != nullptr; a = a->next_attribute())
            {
                // "n" is computed as an expression over the double constants, while the other
                // attributes just get their text constants replaced. With the parameter n bound to
                // 2, the body's n="n" is therefore written as "n=2 ".
                const std::string value(ValueOf(*a));
                out += std::string(NameOf(*a)) + "=" +
                       (NameOf(*a) == "n"
                            ? TruncatedDecimalText(ArithmeticExpression::Evaluate(value, context.doubleConstants))
                            : context.ExpandKnownConstants(value)) +
                       " ";
            }
        });
        return out;
    }

    SShared context;
    std::vector<std::unique_ptr<ParsedXmlDocument>> documents;
};

} // namespace

TEST_F(TemplatesTest, PlainTemplatesDeclareTypedParameters)
{
    // UNIT must exist before Load, because the default "${UNIT}" is resolved during that call and
    // not at a use.
    context.AddStringConstant("UNIT", "dB", false);
    Load(R"(<templates>
        <template id="label">
          <attribute type="string" name="text"/>
          <attribute type="string" name="suffix" default="${UNIT}"/>
          <attribute type="index" name="n" default="0"/>
          <item s="${text}${suffix}" n="n"/>
        </template>
      </templates>)");
    const ComponentTemplateDefinition& label = context.componentTemplates.at("label");
    ASSERT_EQ(label.parameters.size(), 3u);
    EXPECT_EQ(label.parameters[1].defaultText, "dB") << "defaults are expanded when read";
    EXPECT_EQ(label.parameters[2].type, TemplateParameter::Type::Index);

    EXPECT_EQ(Use(R"(<template:label/>)"), "s=dB n=0 ") << "a string parameter without default binds empty";
    // The fraction is dropped towards zero: 2.9 comes out as 2, and -1.5 below as -1, not -2. The
    // suffix is not given, so the stored default "dB" follows the text.
    EXPECT_EQ(Use(R"(<template:label text="Gain" n="2.9"/>)"), "s=GaindB n=2 ");
    EXPECT_EQ(Use(R"(<template:label text="x" n="-1.5"/>)"), "s=xdB n=-1 ");
    // The one text left is UNIT, which the test added itself.
    EXPECT_TRUE(context.stringConstants.size() == 1 && context.doubleConstants.empty()) << "unbound after each use";
}

TEST_F(TemplatesTest, InheritingTemplatesOverrideDefaultsOnly)
{
    // The capture has to be in place before Load, since the warning checked below is logged while
    // the section is read.
    TestSupport::LogCapture log;
    // In "wide:base" the part before the colon is the new id and the part after it the base.
    // w="10" replaces the default of the base's parameter, while colour matches no parameter and
    // leads to a warning instead of an error. The second "base" changes nothing, so a use of base
    // still gives n=1.
    Load(R"(<templates>
        <template id="base"><attribute type="double" name="w" default="1"/><attribute type="string" name="t"/>
          <item n="w" s="${t}"/></template>
        <template id="wide:base" w="10" title="ignored" colour="red"/>
        <template id="base">second definitions of an id are ignored</template>
      </templates>)");
    EXPECT_EQ(Use(R"(<template:wide t="a"/>)"), "n=10 s=a ");
    EXPECT_EQ(Use(R"(<template:base t="b"/>)"), "n=1 s=b ");
    EXPECT_TRUE(log.Contains("gui", CLog::Warning,
                             "Inherited template defines an attribute \"colour\" but this attribute is not defined in "
                             "the base template."));

    // A base must already be known when its heir is read. "later" stands in the same section but
    // after "early", which is too late.
    EXPECT_EQ(LoadError(R"(<templates><template id="early:later"/><template id="later"/></templates>)"),
              "template: trying to inherit from undefined template \"later\"");
    // "base" is still known from the first Load, so this gets past the look-up and fails on the
    // child element.
    EXPECT_EQ(LoadError(R"(<templates><template id="more:base"><extra/></template></templates>)"),
              "Template: defining extra XML nodes is not supported when inheriting from a base template.");
}

TEST_F(TemplatesTest, SectionAndParameterErrors)
{
    // Each section breaks one rule. The name predefined-style is refused for a parameter because a
    // template use already takes that attribute to pick its style.
    const struct
    {
        const char* xml;
        const char* error;
    } cases[] = {
        {R"(<templates><style/></templates>)", "templates can only have template children"},
        {R"(<templates><template/></templates>)", "Attribute (id) required not defined"},
        {R"(<templates><template id="t"><attribute name="a"/></template></templates>)",
         "Attribute (type) required not defined"},
        {R"(<templates><template id="t"><attribute type="bool" name="a"/></template></templates>)",
         "<attribute>: type bool is not supported. Supported types: 'double', 'string', 'color'"},
        {R"(<templates><template id="t"><attribute type="string" name="predefined-style"/></template></templates>)",
         "Template: attribute name 'predefined-style' is not allowed."},
    };
    for (const auto& c : cases)
        EXPECT_EQ(LoadError(c.xml), c.error) << c.xml;
}

TEST_F(TemplatesTest, TemplateFilesGoToTheBuildersLoader)
{
    std::vector<std::string> files;
    // The loader is handed the element itself and reads the filename from it. It holds files by
    // reference, so files has to outlive the Load below.
    context.templateXmlFileLoader = [&](const XmlNode& node) {
        files.emplace_back(ValueOf(*FindAttribute(node, "filename")));
    };
    // "t" stands after the file element, so finding it later shows that the section is read on
    // after the hand-off.
    Load(R"(<templates><template-xml-file filename="more.xml"/><template id="t"/></templates>)");
    EXPECT_EQ(files, std::vector<std::string>{"more.xml"});
    EXPECT_EQ(context.componentTemplates.count("t"), 1u);
}
