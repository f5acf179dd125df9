// Child-node expansion: loops, conditions, local constants, replace arrays and templates,
// each expanded into the flat sequence of plain children with the constants then in force.
#include <gtest/gtest.h>

#include <functional>
#include <memory>
#include <set>
#include <string>
#include <vector>

#include "CException.h"
#include "CLog.h"
#include "language/description/ForLoopVariable.h"
#include "language/description/SShared.h"
#include "language/description/UIBuilderUtils.h"
#include "language/description/XMLUtils.h"
#include "XmlTools.h"
#include "core/graphics/TColour.h"

namespace
{

using namespace Tarvel::JuceTarvelLib;
using namespace Tarvel::JuceTarvelLib::DeclarativeUI;
using UIBuilderUtils::ExpandFlags;

// The flags the helpers use unless a test passes others. With PublishDoubles, numeric values of
// loops and replaces become double constants as well as texts.
constexpr ExpandFlags kComponentFlags = ExpandFlags::PublishDoubles | ExpandFlags::TimeArrays;

// Returns the message without the source location that follows its last "(", or "<no error>" if
// nothing was thrown. An exception other than CException is not caught.
std::string DescLangExpansionErrorOf(const std::function<void()>& action)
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

// "tag name=value ...": values with the text constants in force; "eval" is evaluated over the
// double constants, "col" parsed as a colour.
std::string Describe(const XmlNode& node, SShared& context)
{
    // Must run inside the expansion callback, because loop variables and template parameters exist
    // just while their child is being delivered.
    std::string out(NameOf(node));
    for (const XmlAttribute* a = node.first_attribute(); a != nullptr; a = a->next_attribute())
    {
        const std::string name(NameOf(*a));
        const std::string value(ValueOf(*a));
        out += " " + name + "=";
        // The attribute's name picks how its value is shown, so one child can display a constant
        // both ways. For v="${I}" eval="I*10" with I = 2, v shows the text constant "2" and eval
        // computes 20 from the double constant.
        if (name == "eval")
            out += TruncatedDecimalText(ArithmeticExpression::Evaluate(value, context.doubleConstants));
        else if (name == "col")
            out += TColour::ParseColour(context, value).toString().toStdString();
        else
            out += context.ExpandKnownConstants(value);
    }
    return out;
}

class ExpansionTest : public ::testing::Test
{
protected:
    // Replaces the previous document, which ends the life of its nodes. Templates and styles that
    // point into it must not be used after another Load.
    void Load(const std::string& xml) { m_document = ParseXmlString(std::string(xml), false); }
    const XmlNode* Root() const { return m_document->GetRootNode(); }
    const XmlNode* Child(const char* name) const { return FindChildElement(*Root(), name); }

    // Expands the children of a node and joins their descriptions with "|", so the expected text
    // pins the order and number of children as well as their values. An empty filter lets all of
    // them through.
    std::string ExpandChildren(const XmlNode* node, ExpandFlags flags = kComponentFlags, std::string_view filter = {})
    {
        std::string out;
        UIBuilderUtils::ExpandNode(
            node, m_context, filter,
            [&](const XmlNode& child) { out += (out.empty() ? "" : "|") + Describe(child, m_context); }, flags);
        return out;
    }

    // Loads a new document and expands its root, so it does not fit tests whose templates point
    // into the current one; those call ExpandChildren.
    std::string Expand(const std::string& xml, ExpandFlags flags = kComponentFlags, std::string_view filter = {})
    {
        Load(xml);
        return ExpandChildren(Root(), flags, filter);
    }

    // Names are compared without their texts, because a replace may rightly leave a changed text
    // behind but must not add or remove a name.
    std::set<std::string> StringNames() const
    {
        std::set<std::string> names;
        for (const auto& entry : m_context.stringConstants)
            names.insert(entry.first);
        return names;
    }
    std::set<std::string> DoubleNames() const
    {
        std::set<std::string> names;
        for (const auto& entry : m_context.doubleConstants)
            names.insert(entry.first);
        return names;
    }

    // Registers the child of <defs> with the given tag as the body of a template. Load has to come
    // first, since the definition is found in the current document.
    void AddTemplate(const std::string& id, const char* definitionTag, std::vector<TemplateParameter> parameters)
    {
        m_context.componentTemplates.emplace(
            id, ComponentTemplateDefinition(FindChildElement(*Child("defs"), definitionTag), Child("defs"),
                                            std::move(parameters)));
    }

    SShared m_context;
    std::unique_ptr<ParsedXmlDocument> m_document;
};

// One row of the expansion table: the XML, the syntax its constants are written in, and the joined
// children expected from Describe. The name shows up when the row fails.
struct ExpansionCase
{
    const char* name;
    bool dollarSyntax;
    const char* xml;
    const char* expected;
};

TEST_F(ExpansionTest, StructuralNodesExpandToTheirPlainChildrenWithTheirConstants)
{
    // Some rows need a trace. An index counts from 1, so the run a/1/1 gives eval 2. An if without
    // positive_or_negative truncates its value and wants 1, so 1.9 passes and 2 does not; with it
    // 2 passes, but 0 and -1 do not. In "replace items accumulate" each item makes a duplicate of
    // its own and changes just its own text: with X = 2 the first shows Y = y2 next to the old Z =
    // y1z, and the second shows Z = y2z.
    const ExpansionCase cases[] = {
        {"range", true, R"(<r><for src="I" from="1" to="3"><b v="${I}" eval="I*10"/></for></r>)",
         "b v=1 eval=10|b v=2 eval=20|b v=3 eval=30"},
        {"range of expressions", true, R"(<r><for src="I" from="PW/100-2" to="PW/100"><b v="${I}"/></for></r>)",
         "b v=1|b v=2|b v=3"},
        {"exclusive", true, R"(<r><for src="I" from="1" to="5" inclusive="0"><b v="${I}"/></for></r>)",
         "b v=1|b v=2|b v=3|b v=4"},
        {"descending by two", true, R"(<r><for src="I" from="5" to="1" inc="2"><b v="${I}"/></for></r>)",
         "b v=5|b v=3|b v=1"},
        {"letters take the case of from", true, R"(<r><for src="L" from="A" to="d"><b v="${L}"/></for></r>)",
         "b v=A|b v=B|b v=C|b v=D"},
        {"single value", true, R"(<r><for src="I" from="1" to="1"><b v="${I}"/></for></r>)", "b v=1"},
        {"single value exclusive", true, R"(<r><for src="I" from="1" to="1" inclusive="0"><b/></for></r>)", ""},
        {"list drops empty items", true, R"(<r><for src="V" in="a,,b,"><b v="${V}"/></for></r>)", "b v=a|b v=b"},
        {"numeric list publishes doubles", true, R"(<r><for src="V" in="0.5,1.5"><b v="${V}" eval="V*2"/></for></r>)",
         "b v=0.5 eval=1|b v=1.5 eval=3"},
        {"sources run together with the index", true,
         R"(<r><for src="V" in="a,b,c" src2="J" from2="1" to2="3" index="K"><b v="${V}${J}${K}" eval="J+K"/></for></r>)",
         "b v=a11 eval=2|b v=b22 eval=4|b v=c33 eval=6"},
        {"third source without second is not read", true,
         R"(<r><for src="I" from="1" to="2" src3="Z" in3="x"><b v="${I}"/></for></r>)", "b v=1|b v=2"},
        {"for in if in with", true,
         R"(<r><with src="W" string="w" src2="N" double2="2"><if constant="N-1"><for src="I" from="1" to="2"><b v="${W}${N}${I}" eval="N*I"/></for></if></with></r>)",
         "b v=w21 eval=2|b v=w22 eval=4"},
        {"if values", true,
         R"(<r><if constant="1"><b v="one"/></if><if constant="2"><b v="two"/></if><if constant="2" positive_or_negative=""><b v="two+"/></if><if constant="0" positive_or_negative=""><b v="zero"/></if><if constant="-1" positive_or_negative=""><b v="minus"/></if><if constant="1.9"><b v="1.9"/></if></r>)",
         "b v=one|b v=two+|b v=1.9"},
        {"if expands its constant text", true,
         R"(<r><with src="S" string="PW"><if constant="${S}/300"><b v="yes"/></if></with></r>)", "b v=yes"},
        {"with double is also a truncated text", true,
         R"(<r><with src="D" double="2.7"><b v="${D}" eval="D*10"/></with></r>)", "b v=2 eval=27"},
        {"with double of a negative fraction", true, R"(<r><with src="D" double="-0.5"><b v="${D}"/></with></r>)",
         "b v=0"},
        {"with colour", true, R"(<r><with src="C" color="#102030"><b col="C"/></with></r>)", "b col=ff102030"},
        {"attribute and message are not children", true,
         R"(<r><attribute name="x"/><message title="t" text="x"/><b/></r>)", "b"},
        {"template: alone is a plain child", true, R"(<r><template:/></r>)", "template:"},
        {"name syntax", false, R"(<r><for src="IDX" from="1" to="2"><b v="item_IDX" eval="IDX"/></for></r>)",
         "b v=item_1 eval=1|b v=item_2 eval=2"},
        {"replace", true, R"(<r><replace src="X" from="1" to="3"/><b v="${X}"/><c v="${X}" eval="X"/></r>)",
         "b v=1|c v=1 eval=1|b v=2|c v=2 eval=2|b v=3|c v=3 eval=3"},
        {"replace descending with a further alias", true,
         R"(<r><replace src="X" from="3" to="1" src2="Y" from2="10"/><b v="${X}${Y}"/></r>)", "b v=38|b v=29|b v=110"},
        {"replace letters", true, R"(<r><replace src="X" from="A" to="c"/><b v="${X}"/></r>)", "b v=A|b v=B|b v=C"},
        {"replace items accumulate", true,
         R"(<r><replace src="X" from="1" to="2"><item src="Y" dest="y${X}"/><item src="Z" dest="${Y}z"/></replace><b v="${X}${Y}${Z}"/></r>)",
         "b v=1y10|b v=1y1y1z|b v=2y2y1z|b v=2y2y2z"},
        {"groups", true,
         R"(<r><replace src="X" from="1" to="2"/><b v="${X}"/><group><replace src="Y" from="5" to="6"/><c v="${Y}"/></group></r>)",
         "b v=1|group|b v=2|group|c v=5|c v=6"},
        {"group without replace", true, R"(<r><group><c v="${X}"/></group></r>)", "group|c v=0"},
        {"array", true, R"(<r><a/><array title="t"><replace src="X" from="7" to="8"/><b v="${X}"/></array></r>)",
         "a|b v=7|b v=8"},
    };
    // One context serves all rows, so the constants are cleared and set up again for each.
    for (const ExpansionCase& c : cases)
    {
        m_context.stringConstants.clear();
        m_context.doubleConstants.clear();
        m_context.colourConstants.clear();
        m_context.dollarSyntax = c.dollarSyntax;
        if (c.dollarSyntax)
        {
            // A replace changes existing texts and cannot create them, so its targets are defined
            // here. They are left out under name syntax, where X would conflict with the loop
            // variable IDX that contains it.
            m_context.AddStringConstant("X", "0", false);
            m_context.AddStringConstant("Y", "0", false);
            m_context.AddStringConstant("Z", "0", false);
        }
        m_context.AddDoubleConstant("PW", 300, false);
        // Taken after the setup, so the comparison below covers just what the expansion itself
        // adds or removes.
        const std::set<std::string> stringsBefore = StringNames();

        EXPECT_EQ(Expand(c.xml), c.expected) << c.name;

        // Structures remove what they define; replace only changes existing texts.
        EXPECT_EQ(StringNames(), stringsBefore) << c.name;
        EXPECT_TRUE(m_context.colourConstants.empty()) << c.name;
        EXPECT_EQ(m_context.expansionDepth, 0u) << c.name;
        // A replace leaves its numeric aliases among the doubles, so rows with one are exempt from
        // this check. In the others PW must be all that remains.
        if (std::string(c.xml).find("replace") == std::string::npos)
        {
            EXPECT_EQ(DoubleNames(), std::set<std::string>{"PW"}) << c.name;
        }
    }
}

TEST_F(ExpansionTest, FilterPassesOnlyTheNamedPlainChildren)
{
    m_context.dollarSyntax = true;
    // The filter applies to the plain children that come out, not to the structure around them.
    // The loop does not match "button" but is still run: one button before it and two in each of
    // its two passes make five, and the labels are dropped.
    EXPECT_EQ(
        Expand(R"(<r><button/><label/><for src="I" from="1" to="2"><button v="${I}"/><label/><button/></for></r>)",
               kComponentFlags, "button"),
        "button|button v=1|button|button v=2|button");
}

TEST_F(ExpansionTest, ReplacePublishesOnlyNumericAliasesAsDoubles)
{
    m_context.dollarSyntax = true;
    // Both names need a text beforehand, since a replace refuses a constant that does not exist.
    m_context.AddStringConstant("N", "", false);
    m_context.AddStringConstant("T", "", false);
    // N runs from 12 to 12, which is a single step. "12" is a number and is published as a double;
    // "12a" starts like one but is not, so T stays a text.
    Expand(R"(<r><replace src="N" from="12" to="12"><item src="T" dest="12a"/></replace><b/></r>)");
    EXPECT_EQ(m_context.doubleConstants.at("N"), 12.0);
    EXPECT_EQ(m_context.doubleConstants.count("T"), 0u);
    // The overridden texts stay after the expansion.
    EXPECT_EQ(m_context.stringConstants.at("T"), "12a");

    // Without PublishDoubles the new value 13 does not reach the doubles, and N keeps the 12 of
    // the first run.
    Expand(R"(<r><replace src="N" from="13" to="13"/><b/></r>)", ExpandFlags::NoFlags);
    EXPECT_EQ(m_context.doubleConstants.at("N"), 12.0);
}

TEST_F(ExpansionTest, MalformedStructuralNodesAreRefusedWithTheirMessages)
{
    struct ErrorCase
    {
        const char* xml;
        const char* message;
    };
    // Some rows depend on a detail. From 1 to 4 in steps of 2 a loop would pass 1, 3 and 5 and
    // never meet 4. A replace counts further letters along with the first: starting at y for a to
    // c gives y, z and then nothing, and going down from c to a would need two letters before a.
    // In the last row the style is unknown as well, but the missing template is reported first.
    const ErrorCase cases[] = {
        {R"(<r><for><b/></for></r>)", "<for>: requires at least one src."},
        {R"(<r><for index="K"><b/></for></r>)", "<for>: requires at least one src."},
        {R"(<r><for src="I" in="a" to="3"/></r>)", "<for>: src can't have both 'in' and 'from'/'to' for the same src."},
        {R"(<r><for src="I" from="1" to="2" src2="J" in2="a" from2="1"/></r>)",
         "<for>: src2 can't have both 'in2' and 'from2'/'to2' for the same src."},
        {R"(<r><for src="I" from="1"/></r>)", "<for>: src needs 'from' and 'to', or 'in'."},
        {R"(<r><for src="V" in="a,b,c" src2="J" from2="1" to2="4"/></r>)",
         "<for>: All src must have the same number of values (4 values for J conflicts with 3 for previous srcs."},
        {R"(<r><for src="I" from="1" to="2"><for src="I" from="1" to="2"><b/></for></for></r>)",
         "String constant I already exists !"},
        // Loops that would never end are refused.
        {R"(<r><for src="I" from="1" to="3" inc="0"><b/></for></r>)", "<for>: inc must be 1 or more, not 0."},
        {R"(<r><for src="I" from="3" to="1" inc="-1"><b/></for></r>)", "<for>: inc must be 1 or more, not -1."},
        {R"(<r><for src="I" from="1" to="4" inc="2"><b/></for></r>)",
         "<for>: the range of src from 1 to 4 is not a whole number of steps of 2."},
        {R"(<r><for src="L" from="a" to="d" inc="2"><b/></for></r>)",
         "<for>: the range of src from a to d is not a whole number of steps of 2."},
        {R"(<r><for src="I" from="0" to="2147483647*2"><b/></for></r>)", "<for>: to is out of range: 2147483647*2"},
        {R"(<r><for src="V" in=",,"><b/></for></r>)", "<for>: in of src gives no value."},
        {R"(<r><for src="V" in="1,-"><b/></for></r>)", "<for>: value - of V is not a number."},
        {R"(<r><if><b/></if></r>)", "if: Attribute (constant) required not defined"},
        {R"(<r><with src="W"/></r>)", "<with>: src needs string or double or color."},
        {R"(<r><with src="W" string="a" double="1"/></r>)", "<with>: src can't have both string and double."},
        {R"(<r><with src="W" string="a" color="red"/></r>)", "<with>: src can't have both string and color."},
        {R"(<r><with src="W" double="1" src2="V" double2="1" color2="red"/></r>)",
         "<with>: src2 can't have both double2 and color2."},
        {R"(<r><with src="S" string="a"/></r>)", "String constant S already exists !"},
        {R"(<r><replace src="S" from="1" to="2"/><for src="I" from="1" to="2"/></r>)",
         "Can't mix <for> and <replace> inside the same node"},
        {R"(<r><group/><b/></r>)",
         "Group failed in r: as soon as there is a group, we cant have different children - move it to a group "
         "wihtout replace"},
        {R"(<r><replace src="NOPE" from="1" to="2"/><b/></r>)",
         "Constant NOPE has not been defined in string constants"},
        {R"(<r><replace src="S" from="a" to="c" src2="S" from2="y"/><b/></r>)",
         "Can't use letters in array node because it would go after Z."},
        {R"(<r><replace src="S" from="c" to="a" src2="S" from2="a"/><b/></r>)",
         "Can't use letters in array node because it would go before A."},
        {R"(<r><replace src="S" from="1" to="1"><item src="S"/></replace><b/></r>)",
         "Attribute (dest) required not defined"},
        {R"(<r><replace src="S" from="1" to="1"><item src="S" dest="a" src2="T"/></replace><b/></r>)",
         "Attribute (dest2) required not defined"},
        {R"(<r><template:nope/></r>)", "template: invalid id: 'nope' not found in the component template map"},
        {R"(<r><template:nope predefined-style="nope"/></r>)",
         "template: invalid id: 'nope' not found in the component template map"},
    };
    for (const ErrorCase& c : cases)
    {
        // A failed row may have left changed texts behind, so the next one starts from cleared
        // constants.
        m_context.stringConstants.clear();
        m_context.doubleConstants.clear();
        m_context.dollarSyntax = true;
        // S gives the replace rows a text to change, and the row that defines S a second time
        // something to collide with.
        m_context.AddStringConstant("S", "s", false);
        EXPECT_EQ(DescLangExpansionErrorOf([&] { Expand(c.xml); }), c.message) << c.xml;
        // Whatever a structure had defined before it failed must be withdrawn again, so S is the
        // one name left. The depth counter below has to return to zero in the same way.
        EXPECT_EQ(StringNames(), std::set<std::string>{"S"}) << c.xml;
        EXPECT_EQ(m_context.expansionDepth, 0u) << c.xml;
    }

    m_context.stringConstants.clear();
    // With ForbidReplace the check is on the node type: the array is refused without a replace in
    // it, and so is the empty group below.
    EXPECT_EQ(DescLangExpansionErrorOf([&] { Expand("<r><array><b/></array></r>", ExpandFlags::ForbidReplace); }),
              "<array> and <replace> nodes are not supported in this context. Use <for> instead.");
    EXPECT_EQ(DescLangExpansionErrorOf([&] { Expand("<r><group/></r>", ExpandFlags::ForbidReplace); }),
              "<array> and <replace> nodes are not supported in this context. Use <for> instead.");
}

TEST_F(ExpansionTest, ConstantsOfStructuresDoNotOutliveAFailure)
{
    // KEEP stands for constants that were there before; the clean-up must remove what the
    // structures defined and leave this one.
    m_context.dollarSyntax = true;
    m_context.AddStringConstant("KEEP", "k", false);
    // The nesting has a text, a number, a colour, two loop variables and an index in force at
    // once, so a failure in the innermost body has every kind of constant to clean up.
    Load(
        R"(<r><with src="W" string="w" src2="D" double2="1" src3="C" color3="red"><for src="I" from="1" to="3" index="K"><for src="J" in="x,y"><b/><boom/></for></for></with></r>)");
    // Counts the b children and so picks the moment of failure. I = 1 gives two of them, for x and
    // y; the third comes with I = 2 and x, and the boom after it throws while both loops still
    // have values to go.
    int built = 0;
    const std::string error = DescLangExpansionErrorOf([&] {
        UIBuilderUtils::ForEachChildNode(
            Root(), m_context,
            [&](const XmlNode& node) {
                if (NameOf(node) == "boom" && built == 3)
                    THROW_TARVEL_EXCEPTION("failed in the callback");
                built += NameOf(node) == "b" ? 1 : 0;
            },
            ExpandFlags::PublishDoubles);
    });
    // The exception from the callback reaches the caller with its own message, not wrapped or
    // replaced.
    EXPECT_EQ(error, "failed in the callback");
    EXPECT_EQ(StringNames(), std::set<std::string>{"KEEP"});
    EXPECT_TRUE(m_context.doubleConstants.empty());
    EXPECT_TRUE(m_context.colourConstants.empty());

    // A loop whose second source fails on its first step leaves nothing of the first.
    m_context.AddDoubleConstant("J", 1, false);
    EXPECT_EQ(DescLangExpansionErrorOf(
                  [&] { Expand(R"(<r><for src="I" from="1" to="2" src2="J" from2="1" to2="2"><b/></for></r>)"); }),
              "Double constant Jalready exists !");
    EXPECT_EQ(StringNames(), std::set<std::string>{"KEEP"});
    // The J that is left is the one the test added; the failed loop must not remove a constant it
    // did not define.
    EXPECT_EQ(DoubleNames(), std::set<std::string>{"J"});

    // The index of an exclusive loop still has a value when the loop ends; it goes too.
    Expand(R"(<r><for src="I" from="1" to="3" inclusive="0" index="N"><b/></for></r>)");
    EXPECT_EQ(StringNames(), std::set<std::string>{"KEEP"});
}

TEST_F(ExpansionTest, TemplatesBindTypedParametersAndRestoreWhatTheyOverwrite)
{
    m_context.dollarSyntax = true;
    // The box body uses its parameters as text, number and colour and passes w+1 on to inner,
    // which has a parameter of the same name.
    Load(R"(<r>
      <defs>
        <box><b label="${label}" eval="w*2+n" col="c"/><template:inner w="w+1"/></box>
        <inner><i eval="w" label="${label}"/></inner>
      </defs>
      <styles><s title="S" label="from style" w="1"/></styles>
      <body>
        <template:box w="5" n="2.9" c="#0A0B0C"/>
        <template:box predefined-style="S" n="-1.5" c="red"/>
      </body>
    </r>)");
    // Definitions with an empty default behave by type: a string may be left out at a use and
    // binds an empty text, while a double has to be given.
    AddTemplate("box", "box",
                {{"w", "", TemplateParameter::Type::Double},
                 {"label", "", TemplateParameter::Type::String},
                 {"n", "", TemplateParameter::Type::Index},
                 {"c", "", TemplateParameter::Type::Color}});
    // inner reuses the name w, which is allowed inside another template's body. Its own w hides
    // the outer one for the length of that body.
    AddTemplate("inner", "inner", {{"w", "0", TemplateParameter::Type::Double}});
    // The style is registered by its title, which is what predefined-style refers to.
    m_context.predefinedStyles["S"] = FindChildElement(*Child("styles"), "s");

    // First use: n is truncated to 2, so w*2+n = 5*2+2 = 12, and inner gets w+1 = 6 computed with
    // the outer w. Second use: w = 1 and the label come from the style, and n = -1, so the sum is
    // 1*2-1 = 1 and inner gets 2. inner has no label parameter; it sees the one of the surrounding
    // box.
    EXPECT_EQ(ExpandChildren(Child("body")), "b label= eval=12 col=ff0a0b0c|i eval=6 label=|"
                                             "b label=from style eval=1 col=ffff0000|i eval=2 label=from style");
    EXPECT_TRUE(m_context.stringConstants.empty());
    EXPECT_TRUE(m_context.doubleConstants.empty());
    EXPECT_TRUE(m_context.colourConstants.empty());
    // The guard is set just while a template body is expanded and must be back to false for the
    // next use.
    EXPECT_FALSE(m_context.nodeExpansionGuard);

    // At the outermost level a parameter may not take the name of an existing constant.
    m_context.AddDoubleConstant("w", 1, false);
    // Hiding an outer name is allowed within a template body, not for a use at the top, where the
    // name belongs to a constant of the surrounding description.
    EXPECT_EQ(DescLangExpansionErrorOf([&] { ExpandChildren(Child("body")); }),
              "template:: attribute w is already defined in the map, probably declared twice in the definition node");
    // The refused use has neither changed nor removed the constant it collided with.
    EXPECT_EQ(m_context.doubleConstants.at("w"), 1.0);
    EXPECT_TRUE(m_context.stringConstants.empty());
}

TEST_F(ExpansionTest, TemplateUseErrors)
{
    m_context.dollarSyntax = true;
    // Each element after <defs> holds one faulty use and is expanded by itself, so all the cases
    // share one document and one set of templates.
    Load(R"(<r>
      <defs>
        <loop><template:loop/></loop>
        <ping><template:pong/></ping>
        <pong><x/><template:ping/></pong>
        <needs><b/></needs>
        <fails><b eval="oops"/><template:needs/></fails>
      </defs>
      <self><template:loop/></self>
      <mutual><template:ping/></mutual>
      <missing><template:needs/></missing>
      <empty><template:needs w=""/></empty>
      <failing><template:fails/></failing>
    </r>)");
    AddTemplate("loop", "loop", {});
    // ping has a parameter so that the refused cycle also has a bound constant to clean up, which
    // the check of the doubles below covers.
    AddTemplate("ping", "ping", {{"p", "1", TemplateParameter::Type::Double}});
    AddTemplate("pong", "pong", {});
    AddTemplate("needs", "needs", {{"w", "", TemplateParameter::Type::Double}});
    AddTemplate("fails", "fails", {{"f", "1", TemplateParameter::Type::Double}});

    // A template that uses itself, directly or through another, is refused instead of recursing.
    EXPECT_EQ(DescLangExpansionErrorOf([&] { ExpandChildren(Child("self")); }),
              "template: template 'loop' is used inside its own body.");
    // ping uses pong, which uses ping again. The message names the template whose body is still
    // open, not the one that holds the second use.
    EXPECT_EQ(DescLangExpansionErrorOf([&] { ExpandChildren(Child("mutual")); }),
              "template: template 'ping' is used inside its own body.");
    // w has neither a value at the use nor a default. An attribute that is present but empty, as
    // in the next check, is a different error and not treated as missing.
    EXPECT_EQ(DescLangExpansionErrorOf([&] { ExpandChildren(Child("missing")); }),
              "template:: attribute w must be defined or have a default value");
    EXPECT_EQ(DescLangExpansionErrorOf([&] { ExpandChildren(Child("empty")); }), "template:: attribute has no value");
    // A refused use must leave the list of active templates, or later valid uses of the same id
    // would be refused too.
    EXPECT_TRUE(m_context.activeTemplates.empty());
    EXPECT_TRUE(m_context.doubleConstants.empty());

    // A failure inside a body: the parameters go and the guard comes back.
    DescLangExpansionErrorOf([&] { ExpandChildren(Child("failing")); });
    // Here the error comes from Describe, which cannot evaluate "oops", so it is thrown in the
    // callback while f is bound. Its text does not matter, just that the state is restored.
    EXPECT_TRUE(m_context.doubleConstants.empty());
    EXPECT_FALSE(m_context.nodeExpansionGuard);
    EXPECT_TRUE(m_context.activeTemplates.empty());
}

TEST_F(ExpansionTest, ChainsOfTemplatesDeeperThanTheLimitAreRefused)
{
    // Goes past the limit by a fixed margin, so the test still holds when kMaxExpansionDepth is
    // changed.
    const int count = static_cast<int>(SShared::kMaxExpansionDepth) + 10;
    std::string xml = "<r><defs>";
    // The body of each template uses the next one: t0 uses t1, t1 uses t2, and so on. No id occurs
    // twice, so the check for self-use cannot fire and the depth limit has to stop the chain.
    for (int i = 0; i < count; ++i)
        xml += "<d" + std::to_string(i) + "><template:t" + std::to_string(i + 1) + "/></d" + std::to_string(i) + ">";
    xml +=
        "<d" + std::to_string(count) + "><leaf/></d" + std::to_string(count) + "></defs><top><template:t0/></top></r>";
    Load(xml);
    // Runs up to and including count, because the last body, which holds the leaf, needs a
    // template as well.
    for (int i = 0; i <= count; ++i)
        AddTemplate("t" + std::to_string(i), ("d" + std::to_string(i)).c_str(), {});
    const std::string error = DescLangExpansionErrorOf([&] { ExpandChildren(Child("top")); });
    // rfind with position 0 tests whether the text starts with this phrase; what follows it is
    // left open.
    EXPECT_EQ(error.rfind("Description nodes nested too deeply", 0), 0u) << error;
    EXPECT_EQ(m_context.expansionDepth, 0u);
    EXPECT_TRUE(m_context.activeTemplates.empty());
}

TEST_F(ExpansionTest, BudgetBoundsLoopPassesDuplicatesAndTemplateUses)
{
    m_context.dollarSyntax = true;
    // Needed by the replace case below, which can only change a text that exists.
    m_context.AddStringConstant("X", "", false);
    m_context.expansionBudget = 10;
    // Ten passes use up the budget exactly and are allowed. The result is ten times "b" with nine
    // separators, 19 characters.
    EXPECT_EQ(Expand(R"(<r><for src="I" from="1" to="10"><b/></for></r>)").size(), 10 * 2 - 1u);
    // The budget is consumed by an expansion and not refilled by it, so it is set again before
    // each case.
    m_context.expansionBudget = 10;
    EXPECT_EQ(DescLangExpansionErrorOf([&] { Expand(R"(<r><for src="I" from="1" to="11"><b/></for></r>)"); }),
              "Description expansion stopped: more loop passes, duplicates and template uses than this build allows");
    // The next range would ask for about two billion duplicates. It must be refused from its size
    // alone, or the test would run out of time or memory before the budget was noticed.
    m_context.expansionBudget = 10;
    // A replace range is counted before its duplicates are made.
    EXPECT_EQ(DescLangExpansionErrorOf([&] { Expand(R"(<r><replace src="X" from="0" to="2000000000"/><b/></r>)"); }),
              "Description expansion stopped: more loop passes, duplicates and template uses than this build allows");

    // Template uses count too: templates that each use the next several times multiply.
    Load(R"(<r><defs><t><x/></t></defs><body><template:t/><template:t/></body></r>)");
    AddTemplate("t", "t", {});
    // The first use takes the only unit, so the second is refused, although each use by itself is
    // valid.
    m_context.expansionBudget = 1;
    EXPECT_EQ(DescLangExpansionErrorOf([&] { ExpandChildren(Child("body")); }),
              "Description expansion stopped: more loop passes, duplicates and template uses than this build allows");
}

TEST_F(ExpansionTest, MessageNodesLogOnlyWhenGuiNoticesAreEnabled)
{
    // Keeps the log lines in memory. It is a local object, so the log has to let go of it before
    // the test returns.
    struct Collector : CLog::Output
    {
        void WriteLine(const std::string& line) override { lines.push_back(line); }
        std::vector<std::string> lines;
    } collector;
    // There is one log for the whole process; a setting changed here would carry over into other
    // tests if it were not put back.
    CLog* log = CLog::GetInstance();
    // The first message is complete, and its empty eval attribute is enough to have the text
    // evaluated. The second lacks a title, so it fails if it is read at all.
    const char* xml = R"(<r><with src="A" double="1"><message title="t" text="${A}+2" eval=""/></with><message/></r>)";
    m_context.dollarSyntax = true;

    log->SetOutput(&collector);
    // No error helper is needed here: with notices off, the second message does not throw.
    Expand(xml); // logging off: the incomplete node is not even read
    EXPECT_TRUE(collector.lines.empty());

    log->SetConsoleLoggingForTesting(true);
    log->SetCategoryLevel("gui", CLog::Notice);
    // The error is kept and checked later, so that the log can be restored first.
    const std::string error = DescLangExpansionErrorOf([&] { Expand(xml); });
    log->SetCategoryLevel("gui", CLog::Warning);
    log->SetConsoleLoggingForTesting(false);
    // Done before the assertions, since a failing ASSERT_EQ leaves the function at once and the
    // log would keep a pointer to the destroyed collector.
    log->SetOutput(nullptr);

    EXPECT_EQ(error, "message: Attribute (title) required not defined");
    // One line: the first message was written before the second one failed.
    ASSERT_EQ(collector.lines.size(), 1u);
    // A is the double 1, and its text turns "${A}+2" into "1+2", which evaluates to 3.
    const std::string expected = "[XML][DEBUG] Message node t: 1+2. Evaluated to: 3\n";
    // Just the end of the line is compared, because the log puts its own text in front of the
    // message.
    EXPECT_EQ(collector.lines[0].substr(collector.lines[0].size() - expected.size()), expected);
}

TEST_F(ExpansionTest, ForLoopVariablesStepThroughTheirValues)
{
    m_context.dollarSyntax = true;
    // One item that is not a number makes the whole list non-numeric, so even the "1" is published
    // as a text and never as a double.
    ForLoopVariable list("V", std::vector<std::string>{"x", "1"});
    EXPECT_FALSE(list.numeric);
    // Each Advance puts the next value in force and returns true. The call after the last value
    // returns false and withdraws the constant, so a loop of "while Advance" leaves nothing
    // behind.
    EXPECT_TRUE(list.Advance(m_context, true));
    EXPECT_EQ(m_context.stringConstants.at("V"), "x");
    EXPECT_TRUE(list.Advance(m_context, true));
    EXPECT_EQ(m_context.stringConstants.at("V"), "1");
    EXPECT_TRUE(m_context.doubleConstants.empty());
    EXPECT_FALSE(list.Advance(m_context, true));
    EXPECT_TRUE(m_context.stringConstants.empty());

    // Exclusive single value: the first step publishes and withdraws at once.
    ForLoopVariable none("I", "1", "1", false, false, 1, true);
    // The range from 1 to 1 without its end is empty, so the very first step returns false and the
    // body of such a loop never runs.
    EXPECT_FALSE(none.Advance(m_context, true));
    EXPECT_TRUE(m_context.stringConstants.empty());
    EXPECT_TRUE(m_context.doubleConstants.empty());
}

} // namespace
