// Parameter attributes of widget nodes, read into the record every widget factory hands on.
#include <gmock/gmock.h>

#include <limits>

#include "BindingTestSupport.h"
#include "core/binding/ParametersAttributes.h"
#include "language/description/SShared.h"
#include "language/description/XMLUtils.h"
#include "XmlTools.h"

namespace BindingTest
{
using ::testing::ElementsAre;
using ::testing::ElementsAreArray;
using ::testing::IsEmpty;
using ::testing::StartsWith;

// The root's "styles" child holds predefined styles by tag; its "k" child is the widget node.
class ParametersAttributesTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        context.parameterControllerGenerator = &generator;
        // Logs each lookup as component:name, with ":internal" added when the flag is set, so that
        // tests can check which names were asked for and in what order. Unknown names answer -1.
        context.parameterIdResolver = [this](const std::string& component, const std::string& name, bool& internal) {
            resolved.push_back(component + ":" + name + (internal ? ":internal" : ""));
            static const std::map<std::string, int32_t> known = {{"Gain", 3},  {"Pan", 4},   {"Level", 5},
                                                                 {"Mix1", 11}, {"Mix2", 12}, {"Mix3", 13}};
            const auto found = known.find(name);
            return found != known.end() ? found->second : -1;
        };
    }

    // Parses the widget node inside a root of its own and registers the children of "styles" under
    // their tag names. The returned node belongs to the stored document, so it is valid only until
    // the next Load, and xml must contain a "k" element.
    const XmlNode& Load(const std::string& xml)
    {
        document = ParseXmlString("<r>" + xml + "</r>", false);
        const XmlNode* root = document->GetRootNode();
        if (const XmlNode* styles = FindChildElement(*root, "styles"))
            for (const XmlNode* s = styles->first_node(); s != nullptr; s = s->next_sibling())
                context.predefinedStyles[std::string(NameOf(*s))] = s;
        return *FindChildElement(*root, "k");
    }

    // Returns a record that holds its own values, so it can be kept across later reads, unlike the
    // node from Load.
    ParametersAttributes Read(const std::string& xml)
    {
        return GetParametersAttributes(Load(xml), "K", context, "param");
    }

    FakeRegistry registry;
    FakeGenerator generator{registry};
    SShared context;
    std::unique_ptr<ParsedXmlDocument> document;
    // Lookups in call order, gathered over all reads of one test.
    std::vector<std::string> resolved;
};

TEST_F(ParametersAttributesTest, ParameterLists)
{
    // One row of the table. When error is set, only the start of the message is compared, and
    // paramId, ids and names are not looked at.
    struct Case
    {
        const char* label;
        // Selects the ${NAME} syntax for constants; otherwise the bare name is replaced, as in
        // MixPARAM_IDX.
        bool dollar;
        // Turns a name the resolver does not know into an error, even when it is a number.
        bool strict;
        const char* xml;
        // The single id: the node's own param if it has one, otherwise the first of ids, or -1
        // when there is neither.
        int32_t paramId;
        std::vector<int32_t> ids;
        // Can be shorter than ids, since untitled entries add an id but no name.
        std::vector<std::string> names;
        const char* error; // the message's start, or null
    };
    // The decimal fallback skips leading blanks and stops at the first other character, so "
    // -12xyz" gives -12, while a number too large for an id gives -1. Ranges include both ends: 1
    // to 3 gives Mix1, Mix2, Mix3, and 3 to 1 gives nothing. In the style row the node's Pan (5)
    // replaces the style's Pan (4) in its place, giving 3, 5. Titles may repeat between style and
    // node but not within the node. Entries inside params and for are collected, while the element
    // named other is ignored.
    const std::vector<Case> cases = {
        {"known name", false, false, R"(<k param="Gain"/>)", 3, {}, {}, nullptr},
        {"decimal fallback", false, false, R"(<k param=" -12xyz"/>)", -12, {}, {}, nullptr},
        {"not a number", false, false, R"(<k param="Drive"/>)", -1, {}, {}, nullptr},
        {"out of range", false, false, R"(<k param="99999999999"/>)", -1, {}, {}, nullptr},
        {"strict", false, true, R"(<k param="12"/>)", -1, {}, {}, "Param id not found 12("},
        {"range",
         true,
         false,
         R"(<k multi-param="Mix${PARAM_IDX}" param-idx-min="1" param-idx-max="3"/>)",
         11,
         {11, 12, 13},
         {"Mix1", "Mix2", "Mix3"},
         nullptr},
        {"range under the name syntax",
         false,
         false,
         R"(<k multi-param="MixPARAM_IDX" param-idx-min="2" param-idx-max="3" param="Gain"/>)",
         3,
         {12, 13},
         {"Mix2", "Mix3"},
         nullptr},
        {"empty range",
         true,
         false,
         R"(<k multi-param="Mix${PARAM_IDX}" param-idx-min="3" param-idx-max="1"/>)",
         -1,
         {},
         {},
         nullptr},
        {"range without maximum",
         true,
         false,
         R"(<k multi-param="Mix${PARAM_IDX}" param-idx-min="1"/>)",
         -1,
         {},
         {},
         "Attribute (param-idx-max) required not defined("},
        {"range without minimum",
         true,
         false,
         R"(<k multi-param="Mix${PARAM_IDX}" param-idx-max="1"/>)",
         -1,
         {},
         {},
         "Attribute (param-idx-min) required not defined("},
        {"range too large",
         true,
         false,
         R"(<k multi-param="Mix${PARAM_IDX}" param-idx-min="0" param-idx-max="2000000000"/>)",
         -1,
         {},
         {},
         "Component K : multi-param range 0..2000000000 names 2000000001 parameters, more than 65536("},
        {"style title overridden by the node",
         false,
         false,
         R"(<styles><s><multiple_params param="Gain" title="Gain"/><multiple_params param="Pan" title="Pan"/></s>
            </styles><k predefined-style="s"><multiple_params param="Level" title="Pan"/></k>)",
         3,
         {3, 5},
         {"Gain", "Pan"},
         nullptr},
        {"node title given twice",
         false,
         false,
         R"(<k><multiple_params param="Gain" title="Pan"/><multiple_params param="Level" title="Pan"/></k>)",
         -1,
         {},
         {},
         "Component K : There are multiple_params nodes sharing the same title, this seems to be a typo.("},
        {"titled after untitled",
         false,
         false,
         R"(<k><multiple_params param="Gain"/><multiple_params param="Pan" title="P"/></k>)",
         -1,
         {},
         {},
         "Component K : You cannot add multiple_params with a title after multiple_params without title.("},
        {"untitled after titled",
         false,
         false,
         R"(<k><multiple_params param="Gain" title="G"/><multiple_params param="Pan"/><multiple_params param="7"/></k>)",
         3,
         {3, 4, 7},
         {"G"},
         nullptr},
        {"without param",
         false,
         false,
         R"(<k><multiple_params title="G"/></k>)",
         -1,
         {},
         {},
         "Attribute (param) required not defined("},
        {"groups and loops",
         true,
         false,
         R"(<k><params><for src="I" from="1" to="2"><multiple_params param="Mix${I}"/></for></params>
            <other param="Gain"/></k>)",
         11,
         {11, 12},
         {},
         nullptr},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.label);
        // All rows share one context, so whatever an earlier row set or added is reset before the
        // next read.
        context.dollarSyntax = c.dollar;
        context.strict = c.strict;
        context.stringConstants.clear();
        // The map points at nodes of the previous row's document, which the next Load replaces.
        context.predefinedStyles.clear();
        // A range needs PARAM_IDX declared beforehand, even in the rows that expect a different
        // error, since the missing declaration is an error of its own.
        if (std::string(c.xml).find("PARAM_IDX") != std::string::npos)
            context.AddStringConstant("PARAM_IDX", "", false);
        if (c.error != nullptr)
        {
            // Messages go on after the "(", so only their start is compared.
            EXPECT_THAT(ErrorOf([&] { Read(c.xml); }), StartsWith(c.error));
            continue;
        }
        const ParametersAttributes attributes = Read(c.xml);
        EXPECT_EQ(attributes.paramId, c.paramId);
        EXPECT_THAT(attributes.paramIds, ElementsAreArray(c.ids));
        EXPECT_THAT(attributes.paramNames, ElementsAreArray(c.names));
        EXPECT_EQ(attributes.controllerGenerator, &generator);
    }
}

// Expanding a range works through shared constants, which keep their values afterwards: PARAM_IDX
// stays at the last index, and PARAM_MIN and PARAM_MAX hold the bounds.
TEST_F(ParametersAttributesTest, RangeConstantsStayAndNeedDeclaration)
{
    context.dollarSyntax = true;
    EXPECT_THAT(ErrorOf([&] { Read(R"(<k multi-param="Mix${PARAM_IDX}" param-idx-min="1" param-idx-max="3"/>)"); }),
                StartsWith("PARAM_IDX need to be defined as string when using multi-param("));
    context.AddStringConstant("PARAM_IDX", "", false);
    Read(R"(<k multi-param="Mix${PARAM_IDX}" param-idx-min="1" param-idx-max="3"/>)");
    EXPECT_EQ(context.stringConstants.at("PARAM_IDX"), "3");
    EXPECT_EQ(context.doubleConstants.at("PARAM_MIN"), 1.0);
    EXPECT_EQ(context.doubleConstants.at("PARAM_MAX"), 3.0);
    // Three lookups in total: the first read, refused for lack of PARAM_IDX, never reached the
    // resolver.
    EXPECT_THAT(resolved, ElementsAre("K:Mix1", "K:Mix2", "K:Mix3"));
}

TEST_F(ParametersAttributesTest, InternalFlagReachesTheResolver)
{
    // A number other than zero counts as true, and "no" counts as false.
    const ParametersAttributes attributes = Read(R"(<k param="Gain" internal="2"/>)");
    EXPECT_TRUE(attributes.isInternal);
    EXPECT_EQ(attributes.paramName, "Gain");
    EXPECT_FALSE(Read(R"(<k param="Gain" internal="no"/>)").isInternal);
    EXPECT_THAT(resolved, ElementsAre("K:Gain:internal", "K:Gain"));

    // A null attribute is refused before any lookup, and the message names the component.
    EXPECT_THAT(ErrorOf([&] { GetParamIdFromAttribute(Load("<k/>"), "K", nullptr, context); }),
                StartsWith("No parameter attribute for node K("));
}

TEST_F(ParametersAttributesTest, TooltipAttributes)
{
    const ParametersAttributes plain = Read(R"(<k param="Gain"/>)");
    EXPECT_TRUE(plain.showTooltip);
    // "Not given" is a state of its own next to on and off, so that whoever registers the tooltip
    // can leave the view's popup flag alone.
    EXPECT_EQ(plain.tooltipPopupMode, TooltipPopupNotGiven);
    EXPECT_TRUE(plain.showTooltipDescription);

    const ParametersAttributes off =
        Read(R"(<k param="Gain" param-tooltip="0" param-tooltip-popup="0" param-tooltip-desc="false"/>)");
    EXPECT_FALSE(off.showTooltip);
    EXPECT_EQ(off.tooltipPopupMode, TooltipPopupOff);
    EXPECT_FALSE(off.showTooltipDescription);

    context.AddDoubleConstant("POPUP", 1, false);
    // The node itself carries neither attribute, so both values come from its style. The popup
    // value is computed from the constant POPUP, which is 1.
    const ParametersAttributes styled =
        Read(R"(<styles><s param-tooltip="3" param-tooltip-popup="${POPUP}"/></styles><k predefined-style="s"/>)");
    EXPECT_TRUE(styled.showTooltip);
    EXPECT_EQ(styled.tooltipPopupMode, TooltipPopupOn);

    // An empty value is an error and not the same as a missing attribute. The description flag is
    // also stricter than param-tooltip, which took 3 as true above, and refuses 2.
    EXPECT_THAT(ErrorOf([&] { Read(R"(<k param-tooltip-popup=""/>)"); }), StartsWith("Attribute empty for node K("));
    EXPECT_THAT(ErrorOf([&] { Read(R"(<k param-tooltip-desc="2"/>)"); }),
                StartsWith("Invalid argument for attribute "));
}

// param and multiple_params are kept apart: the name stays Gain while the list holds only Pan's
// id, 4.
TEST_F(ParametersAttributesTest, RecordMovesOut)
{
    ParametersAttributes source = Read(R"(<k param="Gain"><multiple_params param="Pan" title="P"/></k>)");
    ParametersAttributes target = std::move(source);
    EXPECT_EQ(target.paramName, "Gain");
    EXPECT_THAT(target.paramIds, ElementsAre(4));
    // The language promises only a valid state for a moved-from string, so these checks hold the
    // record to a stricter rule: its lists and its name end up empty.
    EXPECT_THAT(source.paramIds, IsEmpty());   // NOLINT(bugprone-use-after-move)
    EXPECT_THAT(source.paramNames, IsEmpty()); // NOLINT(bugprone-use-after-move)
    EXPECT_TRUE(source.paramName.empty());     // NOLINT(bugprone-use-after-move)
}

// Adds nothing to the fixture and only gives the view tests a suite name of their own.
class ViewFromXmlTest : public ParametersAttributesTest
{
};

TEST_F(ViewFromXmlTest, InitFromXMLAppliesTheViewAttributes)
{
    context.AddColourConstant("accent", 0xFF336699u, false);
    SmartComponent component("K");
    // Starts on parameter 3 alone, so the entries read from the node can be told from the first
    // ones.
    RecordingView view(&generator, {3}, &component);
    // A colour other than the expected one, so that the check below proves it was set from the
    // node.
    view.SetTooltipColour(0xFF000000u);
    const XmlNode& node = Load(R"(<k param-tooltip-name="Drive" param-tooltip-color="accent" macro-param-id="Level">
                <multiple_params param="Pan" title="P"/><multiple_params param="Gain" title="G"/></k>)");
    const ParametersAttributes attributes = GetParametersAttributes(node, "K", context, "param");
    // The final true asks for the node's parameter list, which replaces entry 3 with Pan (4) and
    // Gain (3). The macro parameter is resolved by name as well, Level being 5.
    view.InitFromXML(node, "K", context, attributes, true);
    EXPECT_EQ(view.GetEntries()[0].paramId, 4);
    EXPECT_EQ(view.GetEntries()[1].paramId, 3);
    ASSERT_NE(view.GetMacroController(), nullptr);
    EXPECT_EQ(view.GetMacroController()->GetParamId(), 5);
    EXPECT_EQ(view.GetTooltipName(), "Drive");
    EXPECT_EQ(view.GetTooltipColour(), 0xFF336699u);

    // Without a colour the view's colour is reset to transparent white; the list is kept when
    // not asked for.
    const XmlNode& bare = Load(R"(<k><multiple_params param="Level"/></k>)");
    // This node lists Level (5), but with false as the last argument the entries stay as they were
    // and the first is still 4. The colour is handled whatever that argument says.
    view.InitFromXML(bare, "K", context, GetParametersAttributes(bare, "K", context, "param"), false);
    EXPECT_EQ(view.GetTooltipColour(), kTooltipColourUnset);
    EXPECT_EQ(view.GetEntries()[0].paramId, 4);
}

} // namespace BindingTest
