// Typed attribute access: node then predefined style, expressions over the double constants,
// maxima, defaults and the required-attribute messages.
#include <gtest/gtest.h>

#include <functional>
#include <limits>
#include <memory>
#include <string>
#include <utility>
#include <vector>

#include "CException.h"
#include "language/description/BasicShared.h"
#include "language/description/AttributeIndex.h"
#include "language/description/XMLUtils.h"
#include "XmlTools.h"

namespace
{

using namespace Tarvel::JuceTarvelLib;

// Gives the message up to its last "(", where the source location starts. Just CException is
// caught, so an exception of another type passes through and fails the test.
std::string DescLangAttributeErrorOf(const std::function<void()>& action)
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

// Expression errors carry further lines after the message. Without a line break, find gives npos
// and the whole text is returned.
std::string FirstLine(const std::string& text)
{
    return text.substr(0, text.find('\n'));
}

class AttributeTest : public ::testing::Test
{
protected:
    AttributeTest()
    {
        // The node pointers taken below point into this document, so it is a member and lives as
        // long as they do.
        m_document = ParseXmlString(
            R"(<r>
                 <n width="PW/2" f="1.5" up="2.9" down="-2.9" big="100000*100000*100000*100000" neg="-7" on="${ENABLED}" yes="true"
                    no="0" bad="yes" ref="${T}-${NOPE}" hover-bg-image="a" sum="1+2" junk="2]"/>
                 <style width="1" only="PW" bg-image-hover="b"/>
                 <plain bg-image-hover="b"/>
               </r>)",
            false);
        // The three elements serve as roles: n is the element under test, style its predefined
        // style, and plain an element with no attribute starting with "hover-".
        m_node = FindChildElement(*m_document->GetRootNode(), "n");
        m_style = FindChildElement(*m_document->GetRootNode(), "style");
        m_plain = FindChildElement(*m_document->GetRootNode(), "plain");
        m_context.doubleConstants["PW"] = 300;
        // A fraction on purpose: the boolean tests use it to show that the value is rounded, not
        // truncated.
        m_context.doubleConstants["ENABLED"] = 0.5;
        m_context.stringConstants["T"] = "text";
    }

    std::unique_ptr<ParsedXmlDocument> m_document;
    const XmlNode* m_node = nullptr;
    const XmlNode* m_style = nullptr;
    const XmlNode* m_plain = nullptr;
    BasicShared m_context;
    static constexpr int32_t kIntMax = std::numeric_limits<int32_t>::max();
};

TEST_F(AttributeTest, NumbersAreExpressionsTruncatedAndBounded)
{
    const DoubleConstantMap& d = m_context.doubleConstants;
    // Both n and the style have a width, and the node's wins: PW/2 = 300/2 = 150, not the style's
    // 1.
    EXPECT_EQ(GetIntAttribute("width", m_node, m_style, 0, d, kIntMax), 150);
    EXPECT_EQ(GetIntAttribute("up", m_node, nullptr, 0, d, kIntMax), 2);
    // Truncation goes towards zero, so -2.9 gives -2 and not -3.
    EXPECT_EQ(GetIntAttribute("down", m_node, nullptr, 0, d, kIntMax), -2);
    EXPECT_EQ(GetIntAttribute("absent", m_node, nullptr, 7, d, kIntMax), 7);
    EXPECT_EQ(GetIntAttribute("only", m_node, m_style, 0, d, kIntMax), 300); // from the style
    // Doubles keep their fraction: 2.9 stays 2.9, where the integer read of the same attribute
    // gives 2.
    EXPECT_EQ(GetDoubleAttribute("up", m_node, nullptr, 0, d, 3.0), 2.9);
    EXPECT_FLOAT_EQ(GetFloatAttribute("f", m_node, nullptr, 0, d, 2.0f), 1.5f);
    // The maximum itself is allowed: 1+2 = 3 passes with a maximum of 3 and is refused below with
    // 2.
    EXPECT_EQ(GetUInt64Attribute("sum", m_node, nullptr, 0, d, 3), 3u);
    // A negative value read as unsigned becomes 0. It neither wraps to a huge number nor falls
    // back to the default 9.
    EXPECT_EQ(GetUInt64Attribute("neg", m_node, nullptr, 9, d, 3), 0u);
    EXPECT_EQ(GetRequiredIntAttribute("sum", m_node, nullptr, d, "", 3), 3);
    // This overload takes no constant map, which is enough for 1+2 but makes PW an unknown
    // constant further down.
    EXPECT_EQ(GetIntAttribute("sum", m_node, nullptr, 0, 3), 3);
    EXPECT_EQ(EvaluateAttribute("sum", m_node, nullptr), 3.0);
    // A missing attribute gives an empty optional, so a caller can tell it from one that evaluates
    // to 0.
    EXPECT_FALSE(EvaluateAttribute("absent", m_node, nullptr).has_value());

    // The reads are stored as functions and run in the loop below, so each exception is caught by
    // itself. "big" is 100000 to the fourth power, 10^20, which lies above the int32 maximum and
    // above the uint64 maximum of about 1.8 * 10^19. It can therefore be refused by both integer
    // reads, and the message shows the full value instead of a converted one.
    const struct
    {
        std::function<void()> read;
        const char* message;
    } errors[] = {
        {[&] { GetFloatAttribute("f", m_node, nullptr, 0, d, 1.0f); }, "attribute f too big: 1.500000 (max 1.000000)"},
        {[&] { GetDoubleAttribute("f", m_node, nullptr, 0, d, 1.0); }, "attribute f too big: 1.500000 (max 1.000000)"},
        {[&] { GetIntAttribute("width", m_node, nullptr, 0, d, 100); }, "attribute width too big: 150 (max 100)"},
        // Beyond the int range: refused, not converted to a wrapped value.
        {[&] { GetIntAttribute("big", m_node, nullptr, 0, d, kIntMax); },
         "attribute big too big: 100000000000000000000 (max 2147483647)"},
        {[&] { GetUInt64Attribute("sum", m_node, nullptr, 0, d, 2); }, "attribute sum too big: 3 (max 2)"},
        {[&] { GetRequiredUInt64Attribute("big", m_node, nullptr, d, "", std::numeric_limits<uint64_t>::max()); },
         ": attribute big too big: 100000000000000000000 (max 18446744073709551615)"},
        {[&] { GetRequiredIntAttribute("width", m_node, nullptr, d, "", 10); },
         ": attribute width too big: 150 (max 10)"},
        {[&] { GetRequiredFloatAttribute("f", m_node, nullptr, d, "Knob", 1.0f); },
         "Knob: attribute f too big: 1.500000 (max 1.000000)"},
        {[&] { GetRequiredIntAttribute("absent", m_node, nullptr, d, "", 10); },
         "Attribute (absent) required not defined"},
        {[&] { GetRequiredDoubleAttribute("absent", m_node, nullptr, d, "Knob", 10); },
         "Knob: Attribute (absent) required not defined"},
        {[&] { GetIntAttribute("width", nullptr, nullptr, 0, d, 10); }, "Node null when accessing to attribute width"},
        {[&] { GetPrefixedAttribute("bg-image", "hover-", nullptr, nullptr); },
         "Node null when accessing to attribute hover-bg-image"},
    };
    for (const auto& e : errors)
        EXPECT_EQ(DescLangAttributeErrorOf(e.read), e.message);

    // Without the constant map PW cannot be resolved, although the same attribute gave 150 above.
    EXPECT_EQ(FirstLine(DescLangAttributeErrorOf([&] { GetIntAttribute("width", m_node, nullptr, 0, kIntMax); })),
              "Unknown constant: PW in expression:");
    EXPECT_EQ(FirstLine(DescLangAttributeErrorOf([&] { EvaluateAttribute("junk", m_node, nullptr); })),
              "Unknown character or missing operator in expression:");
}

TEST_F(AttributeTest, LookUpGoesFromTheNodeToItsStyleOnly)
{
    // GetAttribute returns the raw text, so PW/2 is not evaluated here.
    EXPECT_EQ(ValueOf(*GetAttribute("width", m_node, m_style)), "PW/2");
    EXPECT_EQ(ValueOf(*GetAttribute("only", m_node, m_style)), "PW");
    EXPECT_EQ(GetAttribute("only", m_node, nullptr), nullptr);
    // The prefix is put before the name, so "hover-" and "bg-image" look for "hover-bg-image".
    EXPECT_EQ(ValueOf(*GetPrefixedAttribute("bg-image", "hover-", m_node, nullptr)), "a");
    EXPECT_TRUE(HasAnyAttribute("hover-", m_node, nullptr));
    // Both elements have bg-image-hover, which ends in "hover" but does not start with "hover-",
    // so it does not count.
    EXPECT_FALSE(HasAnyAttribute("hover-", m_plain, m_style));
    // A null node is accepted here as long as the style has a match.
    EXPECT_TRUE(HasAnyAttribute("hover-", nullptr, m_node));

    EXPECT_EQ(GetRequiredAttribute("width", m_node, ""), "PW/2");
    // GetRequiredAttribute takes no style, so an attribute that only the style has counts as
    // missing.
    EXPECT_EQ(DescLangAttributeErrorOf([&] { GetRequiredAttribute("only", m_node, ""); }),
              "Attribute (only) required not defined");
    EXPECT_EQ(DescLangAttributeErrorOf([&] { m_context.GetRequiredResolvedAttribute("only", m_node, "ctx"); }),
              "ctx: Attribute (only) required not defined");
}

// Inside the table of an element and its style the answers are those of the lists, and it
// answers only for that pair. The first pair has more attributes than the table keeps in place.
TEST_F(AttributeTest, AnIndexedElementAnswersAsItsLists)
{
    // Besides plain hits and misses the list holds near misses: "w" and "widths" around "width",
    // "bg-image" as the start of "bg-image-hover", and the empty name. A table that compared just
    // part of a name would answer differently from the lists.
    const char* names[] = {"width", "only", "hover-bg-image", "bg-image-hover", "f", "junk", "nope",
                           "",      "w",    "widths",         "bg-image"};
    // The cast is needed because a bare nullptr would make the third pair a different type, and
    // the list could not be deduced.
    for (const auto& [node, style] : {std::pair{m_node, m_style}, std::pair{m_plain, m_style},
                                      std::pair{m_node, static_cast<const XmlNode*>(nullptr)}})
    {
        // The expected answers are collected before the index exists, so they come from walking
        // the attribute lists. The comparison below is by pointer: the table must return the very
        // same attribute, not one with an equal text.
        std::vector<const XmlAttribute*> plain;
        for (const char* name : names)
            plain.push_back(GetAttribute(name, node, style));
        const bool hover = HasAnyAttribute("hover-", node, style);
        const ScopedAttributeIndex index(*node, style);
        ASSERT_EQ(ScopedAttributeIndex::For(node, style), &index);
        for (size_t i = 0; i < std::size(names); ++i)
            EXPECT_EQ(GetAttribute(names[i], node, style), plain[i]) << names[i];
        EXPECT_EQ(HasAnyAttribute("hover-", node, style), hover);
        // This asks with m_style in every round, also when the index was built for m_node without
        // a style. The table must not answer for that other pair, or the style's "b" would be
        // missed.
        EXPECT_EQ(ValueOf(*GetPrefixedAttribute("image-hover", "bg-", node, m_style)), "b");
        EXPECT_EQ(ScopedAttributeIndex::For(m_style, nullptr), nullptr);
    }
    // The index is destroyed at the end of each round, after which its pair has no table again.
    EXPECT_EQ(ScopedAttributeIndex::For(m_node, m_style), nullptr) << "the scope is over";
}

TEST_F(AttributeTest, TextsHaveTheirConstantsExpanded)
{
    m_context.dollarSyntax = true;
    // The resolved read leaves an unknown reference standing in the text, while the string read of
    // the same attribute below throws for it.
    EXPECT_EQ(m_context.GetRequiredResolvedAttribute("ref", m_node, ""), "text-${NOPE}");
    EXPECT_EQ(DescLangAttributeErrorOf([&] { m_context.GetRequiredStringAttribute("ref", m_node, nullptr, ""); }),
              "In string \"${T}-${NOPE}\", constant not found: NOPE");
    // With dollar syntax a bare name is plain text, so PW stays as it is.
    EXPECT_EQ(m_context.GetRequiredStringAttribute("only", m_node, m_style, ""), "PW");

    // With name syntax the bare name itself is the reference. The text constant "wide" is used,
    // although PW also exists as the double 300.
    m_context.dollarSyntax = false;
    m_context.stringConstants["PW"] = "wide";
    EXPECT_EQ(m_context.GetRequiredStringAttribute("only", m_node, m_style, ""), "wide");
}

TEST_F(AttributeTest, BooleansReadDoubleConstantReferences)
{
    const DoubleConstantMap& d = m_context.doubleConstants;
    EXPECT_TRUE(GetBoolAttributeOrDefault("on", m_node, nullptr, false, d)); // 0.5 rounds to 1
    EXPECT_TRUE(GetBoolAttributeOrDefault("yes", m_node, nullptr, false, d));
    EXPECT_FALSE(GetBoolAttributeOrDefault("no", m_node, nullptr, true, d));
    EXPECT_TRUE(GetBoolAttributeOrDefault("absent", m_node, nullptr, true, d));

    // 1.6 rounds to 2, which is neither 0 nor 1. The message shows the rounded number, not the
    // text of the attribute.
    m_context.doubleConstants["ENABLED"] = 1.6;
    EXPECT_EQ(DescLangAttributeErrorOf([&] { GetBoolAttributeOrDefault("on", m_node, nullptr, false, d); }),
              "Invalid argument for attribute on in node n: required one of 0, false, 1, true instead of : 2");
    EXPECT_EQ(DescLangAttributeErrorOf([&] { GetBoolAttributeOrDefault("bad", m_node, nullptr, false, d); }),
              "Invalid argument for attribute bad in node n: required one of 0, false, 1, true instead of : yes");
    // Without the constant the reference is not resolved, and the message quotes it as written.
    m_context.doubleConstants.erase("ENABLED");
    EXPECT_EQ(DescLangAttributeErrorOf([&] { GetBoolAttributeOrDefault("on", m_node, nullptr, false, d); }),
              "Invalid argument for attribute on in node n: required one of 0, false, 1, true instead of : ${ENABLED}");
}

} // namespace
