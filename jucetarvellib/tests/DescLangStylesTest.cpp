// Predefined styles: registration, inheritance by merged copies, and the for, if and array forms.
#include <gtest/gtest.h>

#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "CException.h"
#include "language/description/PredefinedStyles.h"
#include "language/description/SShared.h"
#include "language/description/XMLUtils.h"
#include "XmlTools.h"

namespace
{

using namespace Tarvel::JuceTarvelLib;
using namespace Tarvel::JuceTarvelLib::DeclarativeUI;

// Runs the action and returns the CException text cut before its last '('. The search runs from
// the end because messages such as "Attribute (title) required not defined" hold parentheses of
// their own. With no '(' at all, rfind gives npos and the whole text comes back. Exceptions of
// other types pass through.
std::string DescLangStylesErrorOf(const std::function<void()>& action)
{
    try
    {
        action();
    }
    catch (const Tarvel::CException& e)
    {
        const std::string what = e.what();
        return what.substr(0, what.rfind('('));
    }
    return "<no error>";
}

// "name=value ..." of an element, then its child elements' tags.
std::string DescLangStylesDescribe(const XmlNode* node)
{
    if (node == nullptr)
        return "<none>";
    std::string out;
    // Attributes print in document order and each pair ends with a space, so the expected strings
    // below also pin the order and the trailing blank.
    for (const XmlAttribute* a = node->first_attribute(); a != nullptr; a = a->next_attribute())
        out += std::string(NameOf(*a)) + "=" + std::string(ValueOf(*a)) + " ";
    for (const XmlNode* child = node->first_node(); child != nullptr; child = child->next_sibling())
        out += "<" + std::string(NameOf(*child)) + ">";
    return out;
}

class StylesTest : public ::testing::Test
{
protected:
    // m_styles is built on m_context, so m_context has to stay declared before it. The callback
    // only records the tag of an include element.
    StylesTest()
        : m_styles(m_context, [this](XmlNode& include) { m_included.emplace_back(NameOf(include)); })
    {
    }

    void Read(const std::string& xml)
    {
        // The map in m_context holds node pointers that Style follows later, so the parsed
        // document is kept in the fixture beyond this call.
        m_document = ParseXmlString(std::string(xml), false);
        m_styles.BuildPredefinedStylesNode(m_document->GetRootNode());
    }
    std::string Style(const std::string& name) const
    {
        const auto found = m_context.predefinedStyles.find(name);
        return DescLangStylesDescribe(found == m_context.predefinedStyles.end() ? nullptr : found->second);
    }

    SShared m_context;
    PredefinedStyles m_styles;
    std::unique_ptr<ParsedXmlDocument> m_document;
    std::vector<std::string> m_included;
};

TEST_F(StylesTest, InheritedStylesAreMergedCopies)
{
    Read(R"(<predefined-styles>
              <predefined-style title="Base" a="1" b="2"><x/></predefined-style>
              <predefined-style title="Big:Base" b="3" c="4"><y/></predefined-style>
              <predefined-style title="Huge:Big" a="5"/>
              <predef-xml-file filename="more.xml"/>
            </predefined-styles>)");
    EXPECT_EQ(Style("Base"), "title=Base a=1 b=2 <x>");
    // Big starts from Base's a=1 b=2; its own b replaces the inherited one and lands at the end,
    // then c follows. The parent's children come before its own, and no title is carried over.
    EXPECT_EQ(Style("Big"), "a=1 b=3 c=4 <x><y>");
    // Huge builds on the merged Big, so the a that came from Base is replaced and moves last: a=1
    // b=3 c=4 becomes b=3 c=4 a=5.
    EXPECT_EQ(Style("Huge"), "b=3 c=4 a=5 <x><y>");
    // The inheriting element gave its attributes to the copy.
    const XmlNode* big = FindChildElement(*m_document->GetRootNode(), "predefined-style");
    // Steps from Base to the next element, passing over siblings of other node types.
    do
        big = big->next_sibling();
    while (big->type() != rapidxml::node_element);
    EXPECT_EQ(big->first_attribute(), nullptr);
    EXPECT_EQ(m_included, std::vector<std::string>{"predef-xml-file"});
}

TEST_F(StylesTest, LoopsConditionsAndArraysRegisterTheirInstances)
{
    m_context.dollarSyntax = true;
    // The array form assigns to K, which is registered here first. Unlike the loop's I, it still
    // exists afterwards, with its last value b.
    m_context.AddStringConstant("K", "", false);
    Read(R"(<predefined-styles>
              <for src="I" from="1" to="3"><predefined-style title="S${I}" w="${I}0"/></for>
              <if constant="1.9"><predefined-style title="IfA"/></if>
              <if constant="2" positive_or_negative=""><predefined-style title="IfB"/></if>
              <if constant="0"><predefined-style title="IfC"/></if>
              <array><replace src="K" from="a" to="b"/><predefined-styles><predefined-style title="A${K}"/></predefined-styles></array>
            </predefined-styles>)");
    EXPECT_EQ(Style("S1"), "title=S1 w=10 ");
    EXPECT_EQ(Style("S3"), "title=S3 w=30 ");
    // 1.9 passes as true without the extra attribute, while 2 needs positive_or_negative to be
    // accepted.
    EXPECT_EQ(Style("IfA"), "title=IfA ");
    EXPECT_EQ(Style("IfB"), "title=IfB ");
    EXPECT_EQ(Style("IfC"), "<none>");
    EXPECT_EQ(Style("Aa"), "title=Aa ");
    EXPECT_EQ(Style("Ab"), "title=Ab ");
    EXPECT_EQ(m_context.stringConstants.count("I"), 0u);
    EXPECT_EQ(m_context.stringConstants.at("K"), "b");
}

TEST_F(StylesTest, MalformedSectionsAreRefused)
{
    // The title splits at its first colon, so Alpha asks for a parent named Beta:Gamma. A parent
    // has to be registered before its child: Later stands in the same section but comes too late.
    // positive_or_negative lets 2 through but still not -1.
    const struct
    {
        const char* xml;
        const char* message;
    } cases[] = {
        {R"(<p><predefined-style title="Alpha:Beta:Gamma"/></p>)",
         "Style    Beta:Gamma not found in predefined styles so Alpha can't inherits from"},
        {R"(<p><predefined-style title="Child:Later"/><predefined-style title="Later"/></p>)",
         "Style    Later not found in predefined styles so Child can't inherits from"},
        {R"(<p><predefined-style title="Twice"/><predefined-style title="Twice"/></p>)",
         "Style    Twice already found    in predefined styles"},
        {R"(<p><predefined-style/></p>)", "Attribute (title) required not defined"},
        {R"(<p><style title="x"/></p>)", "predefined-styles    - Node not existing    style"},
        {R"(<p><if><predefined-style title="x"/></if></p>)", "if: Attribute (constant) required not defined"},
        {R"(<p><if constant="2"/></p>)", "<if>: constant must evaluate to 0 or 1."},
        {R"(<p><if constant="-1" positive_or_negative=""/></p>)", "<if>: constant must evaluate to 0 or 1."},
        {R"(<p><array><replace from="1" to="1"/><nothing/></array></p>)",
         "Node (predefined-styles) required not defined "},
        {R"(<p><for src="I" from="1" to="2" inc="0"/></p>)", "<for>: inc must be 1 or more, not 0."},
    };
    for (const auto& c : cases)
    {
        // A fresh context per case keeps titles registered by one case from counting as duplicates
        // or parents in the next.
        SShared context;
        PredefinedStyles styles(context, nullptr);
        auto document = ParseXmlString(std::string(c.xml), false);
        EXPECT_EQ(DescLangStylesErrorOf([&] { styles.BuildPredefinedStylesNode(document->GetRootNode()); }), c.message)
            << c.xml;
    }

    // With no include callback, an include element raises an error instead of calling an empty
    // function.
    SShared context;
    PredefinedStyles styles(context, nullptr);
    auto document = ParseXmlString(R"(<p><predef-xml-file filename="x.xml"/></p>)", false);
    EXPECT_EQ(DescLangStylesErrorOf([&] { styles.BuildPredefinedStylesNode(document->GetRootNode()); }),
              "predef-xml-file: style files cannot be included here");
}

} // namespace
