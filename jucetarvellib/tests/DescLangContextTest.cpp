// The build context: its constant store, look-ups and timing probes.
#include <gtest/gtest.h>

#include <functional>
#include <memory>
#include <regex>
#include <string>
#include <vector>

#include "CException.h"
#include "CLog.h"
#include "language/performance/CTiming.h"
#include "language/description/SShared.h"
#include "language/description/XMLUtils.h"
#include "XmlTools.h"

namespace
{

using namespace Tarvel::JuceTarvelLib;
using namespace Tarvel::JuceTarvelLib::DeclarativeUI;

// Cuts the source location off the message so that the expected texts do not depend on where the
// exception is thrown.
std::string DescLangContextErrorOf(const std::function<void()>& action)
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

TEST(ConstantStore, NameSyntaxRefusesNamesContainedInOneAnother)
{
    // dollarSyntax is not set here, so texts refer to constants by their bare names. If both COLOR
    // and COLOR_BG existed, the first would also match inside the second, which is why such pairs
    // are refused in either order.
    BasicShared names;
    names.AddStringConstant("COLOR_BG", "x", false);
    EXPECT_EQ(DescLangContextErrorOf([&] { names.AddStringConstant("COLOR", "y", false); }),
              "Conflict in constant names (one is a substring of the other): COLOR vs COLOR_BG ");
    // The last argument tolerates a name that exists already. It does not switch off the check for
    // names contained in one another.
    EXPECT_EQ(DescLangContextErrorOf([&] { names.AddStringConstant("COLOR_BG_2", "y", true); }),
              "Conflict in constant names (one is a substring of the other): COLOR_BG_2 vs COLOR_BG ");
    // The same name again with tolerance returns false and keeps the first text, "x".
    EXPECT_FALSE(names.AddStringConstant("COLOR_BG", "z", true));
    EXPECT_EQ(names.stringConstants.at("COLOR_BG"), "x");
    EXPECT_EQ(DescLangContextErrorOf([&] { names.AddStringConstant("COLOR_BG", "z", false); }),
              "String constant COLOR_BG already exists !");

    // The first conflicting name in table order decides.
    BasicShared ordered;
    ordered.AddStringConstant("B", "1", false);
    ordered.stringConstants["BC"] = "2"; // as a table built by other means may hold
    // The table holds B and BC. The equal name B comes first, so the call returns false before BC
    // could raise a conflict.
    EXPECT_FALSE(ordered.AddStringConstant("B", "3", true));
    ordered.stringConstants.erase("B");
    ordered.stringConstants["AB"] = "4";
    // Now the table holds AB and BC, and both contain B. AB comes first and is the one named in
    // the message.
    EXPECT_EQ(DescLangContextErrorOf([&] { ordered.AddStringConstant("B", "3", true); }),
              "Conflict in constant names (one is a substring of the other): B vs AB ");

    // With dollar syntax a reference is delimited by its braces, so COLOR and COLOR_BG can live
    // side by side. Just a real duplicate is refused.
    BasicShared references;
    references.dollarSyntax = true;
    references.AddStringConstant("COLOR_BG", "x", false);
    EXPECT_TRUE(references.AddStringConstant("COLOR", "y", false));
    EXPECT_EQ(DescLangContextErrorOf([&] { references.AddStringConstant("COLOR", "y", false); }),
              "String constant COLOR already exists !");
}

TEST(ConstantStore, ColourAndDoubleConstants)
{
    BasicShared context;
    context.AddDoubleConstant("W", 1, false);
    context.AddDoubleConstant("WIDE", 2, false); // no substring rule for numbers
    // A tolerated duplicate keeps the first value, so W stays 1 and does not become 5.
    context.AddDoubleConstant("W", 5, true);
    EXPECT_EQ(context.doubleConstants.at("W"), 1.0);
    EXPECT_EQ(DescLangContextErrorOf([&] { context.AddDoubleConstant("W", 5, false); }),
              "Double constant Walready exists !");

    context.AddColourConstant("C", 0xFF000000u, false);
    context.AddColourConstant("CC", 0xFF000001u, false);
    // Colours follow the same rule as the numbers: C and CC do not conflict, and the tolerated
    // second C leaves the first colour in place.
    context.AddColourConstant("C", 0xFF000002u, true);
    EXPECT_EQ(context.colourConstants.at("C"), 0xFF000000u);
    EXPECT_EQ(DescLangContextErrorOf([&] { context.AddColourConstant("C", 0, false); }),
              "Color constant C already exists !");
}

TEST(ConstantStore, OverridesApplyInOrderToExistingTextsOnly)
{
    BasicShared context;
    context.dollarSyntax = true;
    context.AddStringConstant("A", "a", false);
    context.AddStringConstant("B", "b", false);
    // The entries are applied one after the other. A is already "new" when "${A}!" is expanded,
    // which gives "new!" and not "a!".
    context.OverrideStringConstants({{"A", "new"}, {"B", "${A}!"}}, true);
    EXPECT_EQ(context.stringConstants.at("B"), "new!");

    // D exists as a double but not as a text, and an override reaches the text constants alone.
    // The entry for A comes before it and has taken effect by then.
    context.AddDoubleConstant("D", 1, false);
    EXPECT_EQ(DescLangContextErrorOf([&] {
                  context.OverrideStringConstants({{"A", "x"}, {"D", "2"}}, true);
              }),
              "Constant D has not been defined in string constants");
    EXPECT_EQ(context.stringConstants.at("A"), "x"); // the ones before the failure keep their texts
}

TEST(BuildContext, LookUpsAndTheirMessages)
{
    SShared context;
    EXPECT_EQ(DescLangContextErrorOf([&] { context.GetRequiredComponent("Knob", "", ""); }),
              "Mandatory component Knob not found.");
    // A registered null pointer counts as not found, so callers never get null back from
    // GetRequiredComponent. The second argument is put in brackets before the message and the
    // third is added after it.
    context.components["Empty"] = nullptr;
    EXPECT_EQ(DescLangContextErrorOf([&] { context.GetRequiredComponent("Empty", "Popup", "It shows the value."); }),
              "[Popup] Mandatory component Empty not found. It shows the value.");
    // The helper cuts off the source location, so the exception is read directly here to check
    // that it names the full function.
    try
    {
        context.GetRequiredComponent("Knob", "", "");
    }
    catch (const Tarvel::CException& e)
    {
        EXPECT_NE(std::string(e.what()).find("(Tarvel::JuceTarvelLib::DeclarativeUI::SShared::GetRequiredComponent:"),
                  std::string::npos);
    }

    // The style map and the nodes below are pointers into this document, which must therefore stay
    // alive to the end of the test.
    auto document = ParseXmlString(
        R"(<r><s title="S" list="a, b,,c"/><n predefined-style="${P}"/><m/><x predefined-style="nope"/></r>)", false);
    const XmlNode* root = document->GetRootNode();
    context.dollarSyntax = true;
    context.AddStringConstant("P", "S", false);
    context.predefinedStyles["S"] = FindChildElement(*root, "s");
    // The attribute says ${P}, which is expanded to S before the style is looked up.
    EXPECT_EQ(context.GetNodeStyle(FindChildElement(*root, "n")), FindChildElement(*root, "s"));
    EXPECT_EQ(context.GetNodeStyle(FindChildElement(*root, "m")), nullptr);
    // Neither a null node nor a node without the attribute is an error; both simply have no style.
    EXPECT_EQ(context.GetNodeStyle(nullptr), nullptr);
    EXPECT_EQ(DescLangContextErrorOf([&] { context.GetNodeStyle(FindChildElement(*root, "x")); }),
              "Style nope not existing");
    // The static look-up has no context to expand constants with. It searches for the text as
    // written, so ${P} is not found although P is defined.
    EXPECT_EQ(DescLangContextErrorOf([&] {
                  SShared::FindPredefinedStyle(FindChildElement(*root, "n")->first_attribute(),
                                               context.predefinedStyles);
              }),
              "Style ${P} not existing");

    // Each character of ", " separates on its own, and empty items are dropped, so "a, b,,c" gives
    // three items. m has no list, so the style's is used.
    EXPECT_EQ(context.GetStringListAttribute("list", FindChildElement(*root, "m"), FindChildElement(*root, "s"), ", "),
              (std::vector<std::string>{"a", "b", "c"}));
    EXPECT_TRUE(context.GetStringListAttribute("none", FindChildElement(*root, "m"), nullptr, ",").empty());

    // An undefined constant counts as true; it has to be set to 0 to turn this off.
    EXPECT_TRUE(context.IsUsingPlaylists());
    context.doubleConstants["IS_USING_PLAYLISTS"] = 0;
    EXPECT_FALSE(context.IsUsingPlaylists());
    context.doubleConstants["IS_USING_PLAYLISTS"] = 1;
    EXPECT_TRUE(context.IsUsingPlaylists());
}

TEST(BuildContext, ItemListBecomesTheValueNamesOfADiscreteParameter)
{
    SShared context;
    context.dollarSyntax = true;
    context.AddStringConstant("P", "Rate", false);
    // Neither resolver is set yet, so item_list stays in the text and just the constant inside it
    // is replaced.
    EXPECT_EQ(context.ExpandConstants("item_list(${P})"), "item_list(Rate)"); // no parameters known

    std::string askedComponent;
    // The resolver turns a parameter name into an id, with -1 for an unknown one. The component
    // name is recorded to check below what the context asks for.
    context.parameterIdResolver = [&](const std::string& component, const std::string& parameter, bool&) {
        askedComponent = component;
        return parameter == "Rate" ? 7 : -1;
    };
    context.discreteValueNames = [](int32_t id) {
        return id == 7 ? std::vector<std::string>{"44.1k", "48k"} : std::vector<std::string>{};
    };
    // ${P} is expanded first, so the resolver sees "Rate", answers 7, and the two names of id 7
    // are joined with a comma.
    EXPECT_EQ(context.ExpandConstants("item_list(${P})"), "44.1k,48k");
    EXPECT_EQ(askedComponent, "with");
    // Just the full word item_list is special; a text with list(...) gets its constants expanded
    // and nothing more.
    EXPECT_EQ(context.ExpandConstants("list(${P})"), "list(Rate)");
    // Gain resolves to -1, for which there are no value names, and that is refused instead of
    // giving an empty list.
    EXPECT_EQ(DescLangContextErrorOf([&] { context.ExpandConstants("item_list(Gain)"); }),
              "item_list(param) needs a discrete parameter. Gain is not discrete.");
}

TEST(BuildContext, AFileThatIncludesItselfIsRefused)
{
    SShared context;
    {
        // A scope marks its file as open for as long as it lives. The third one repeats the first
        // file while it is still open, even though another file lies between them.
        SShared::IncludeScope main(context, "gui_xml/main.xml");
        SShared::IncludeScope part(context, "gui_xml/part.xml");
        EXPECT_EQ(DescLangContextErrorOf([&] { SShared::IncludeScope again(context, "gui_xml/main.xml"); }),
                  "Description file gui_xml/main.xml includes itself");
        // The refused scope has left no entry behind, so the count is still that of the two live
        // ones.
        EXPECT_EQ(context.openIncludes.size(), 2u);
    }
    EXPECT_TRUE(context.openIncludes.empty());
    SShared::IncludeScope later(context, "gui_xml/main.xml"); // reading a file twice in a row is fine
}

TEST(TimingProbes, MeasureOnceAndReportEvenWhenTheLogIsOff)
{
    // The listener is declared outside the inner block, so it outlives the timer that reports to
    // it.
    struct Listener : Tarvel::JuceTarvelLib::Performance::ITimerListener
    {
        void OnTimerMeasured(const std::string& name, const std::string& unit, double value) override
        {
            calls.push_back(name + " " + unit + " " + std::to_string(value));
        }
        std::vector<std::string> calls;
    } listener;
    {
        Tarvel::CTiming probe("probe", CLog::Info, "timing", false);
        EXPECT_STREQ(probe.GetUnitName(), "micros");
        // The first call fixes the measurement, so the second returns the same number instead of a
        // later one.
        const int32_t first = probe.GetElapsed();
        EXPECT_EQ(probe.GetElapsed(), first);
        Tarvel::JuceTarvelLib::Performance::ScopedTimer timer("build", CLog::Notice, "timing", &listener);
        EXPECT_STREQ(timer.GetUnitName(), "ms");
    }
    // One call has arrived by the end of the block: it comes from the timer that was given the
    // listener, not from the probe.
    ASSERT_EQ(listener.calls.size(), 1u);
    // Whole milliseconds; how many depends on the machine's load.
    EXPECT_TRUE(std::regex_match(listener.calls[0], std::regex(R"(build ms [0-9]+\.000000)"))) << listener.calls[0];
}

} // namespace
