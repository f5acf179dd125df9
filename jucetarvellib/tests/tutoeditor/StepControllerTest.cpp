/*
 * Checks how one tutorial step is read from a screen element and written back to it. Each test
 * parses a small document into a ParsedText, builds a StepController on a node and compares its
 * fields, in several tests again after WriteComponentsAndListeners has changed the same document.
 * Reading is not passive: a successful construction takes the old text attribute off the element,
 * and the write puts the content back in its newer form. The step works on nodes of the document,
 * so the document has to outlive it. The last constructor argument supplies the render scale for
 * zones.
 */
#include "TutoEditorTestSupport.h"

#include "BasicToolsTestSupport.h"

#include <gtest/gtest.h>

using namespace Tarvel::JuceTarvelLib;
using namespace Tarvel::JuceTarvelLib::TutoEditor;
using TutoEditorTest::ParsedText;
using TutoEditorTest::ScaledZoneSelection;

namespace
{

// The marker keeps a missing attribute apart from an empty one, a difference the tests below
// depend on. The value is copied by its stored size, so it needs no terminating zero.
std::string Attr(rapidxml::xml_node<>* node, const char* name)
{
    auto* attribute = node->first_attribute(name);
    return attribute != nullptr ? std::string(attribute->value(), attribute->value_size()) : "<absent>";
}

// Names come in document order with a space after each, hence the trailing space in the expected
// text.
std::string AttributeNames(rapidxml::xml_node<>* node)
{
    std::string names;
    for (auto* a = node->first_attribute(); a != nullptr; a = a->next_attribute())
        names += std::string(a->name(), a->name_size()) + " ";
    return names;
}

} // namespace

TEST(StepController, NameListsAndFocusRules)
{
    struct Case
    {
        const char* screen;
        std::vector<std::string> components, listeners;
        const char* writtenComponents;
        const char* writtenListeners;
    };
    // Empty parts survive reading but not writing: "a;;b" gives three names and is written as
    // "a;b". An empty attribute gives one empty name and stays in the file, while an absent one
    // gives no names and is not added. The focus attribute depends on cond: without cond it
    // becomes the component list, with a non-empty cond it replaces the listeners, and with an
    // empty cond it is ignored.
    const Case cases[] = {
        {R"(<screen components="a;;b"/>)", {"a", "", "b"}, {}, "a;b", "<absent>"},
        {R"(<screen components=""/>)", {""}, {}, "", "<absent>"},
        {R"(<screen listeners="x;y" focus="z" cond="whatever"/>)", {}, {"z"}, "<absent>", "z"},
        {R"(<screen listeners="x;y" focus="z"/>)", {"z"}, {"x", "y"}, "z", "x;y"},
        {R"(<screen listeners="x;y" focus="z" cond=""/>)", {}, {"x", "y"}, "<absent>", "x;y"},
        {R"(<screen listeners=";"/>)", {}, {"", ""}, "<absent>", ""},
    };
    for (const auto& c : cases)
    {
        ParsedText xml(std::string("<rootnode>") + c.screen + "</rootnode>");
        StepController step(0, xml.Screen(), nullptr);
        EXPECT_EQ(step.components, c.components) << c.screen;
        EXPECT_EQ(step.listeners, c.listeners) << c.screen;
        step.WriteComponentsAndListeners(xml.document);
        // Whatever role focus played, it is folded into the two lists and must not come back, or
        // the next read would apply it a second time.
        EXPECT_EQ(Attr(xml.Screen(), "focus"), "<absent>") << c.screen;
        EXPECT_EQ(Attr(xml.Screen(), "components"), c.writtenComponents) << c.screen;
        EXPECT_EQ(Attr(xml.Screen(), "listeners"), c.writtenListeners) << c.screen;
    }
}

TEST(StepController, TextsStylesAndSignalsRoundTrip)
{
    TestSupport::LogCapture log;
    // The screen's own text becomes the first body. Style names are matched by case, so "Body" is
    // dropped with a warning, and a body without a style is dropped too. That leaves three texts.
    // An image keeps its path in the text field.
    ParsedText xml(R"(<rootnode><screen title="T" text="Hello" preset="p"><other/>)"
                   R"(<body text="tip" style="tips"/><body path="img.png" style="image"/>)"
                   R"(<body text="dropped" style="Body"/><body text="no style"/>)"
                   R"(<signal dest="b1" slot="SwitchOn" value="1"/><signal dest="b1" slot="SwitchOff" value="1"/>)"
                   R"(<signal dest="b2" slot="Toggle" value="1"/></screen></rootnode>)");
    StepController step(3, xml.Screen(), nullptr);
    ASSERT_EQ(step.texts.size(), 3u);
    EXPECT_EQ(step.texts[0].text, "Hello");
    EXPECT_EQ(step.texts[0].style, StyleBody);
    EXPECT_EQ(step.texts[1].style, StyleTips);
    EXPECT_EQ(step.texts[2].text, "img.png");
    EXPECT_EQ(step.texts[2].style, StyleImage);
    EXPECT_EQ(step.title, "T");
    EXPECT_EQ(step.preset, "p");
    // One signal is kept for each target and the later one wins, so b1 ends as SwitchOff. The
    // unknown slot leaves b2 out altogether.
    EXPECT_EQ(step.signals, (std::map<std::string, int32_t>{{"b1", SwitchOff}}));
    EXPECT_TRUE(log.Contains("gui", CLog::Warning, "[StepController::StepController] Style not found : Body"));
    EXPECT_TRUE(log.Contains("gui", CLog::Warning, "[StepController::StepController] slot not found : Toggle"));
    EXPECT_EQ(Attr(xml.Screen(), "text"), "<absent>");

    // A style number without a name cannot be written: the entry is logged and left out of the
    // XML, and the other texts are still saved.
    step.texts.push_back({"bad", 42});
    step.WriteComponentsAndListeners(xml.document);
    EXPECT_TRUE(
        log.Contains("gui", CLog::Warning, "[StepController::WriteComponentsAndListeners] Style not found : 42"));
    // Elements the step does not know, such as "other", keep their place. The known ones are
    // written anew after them, signals first and then bodies, and "Hello" is now a body element
    // instead of an attribute.
    EXPECT_EQ(xml.Print(xml.Screen()), R"(<screen title="T" preset="p"><other/>)"
                                       R"(<signal dest="b1" slot="SwitchOff" value="1"/>)"
                                       R"(<body text="Hello" style="body"/><body text="tip" style="tips"/>)"
                                       R"(<body path="img.png" style="image"/></screen>)");
}

TEST(StepController, ZonesAtRenderScales)
{
    // The third zone has no h and is skipped, so index 2 below is the fourth one. Its numbers are
    // read leniently: leading space, a plus sign and a trailing unit are accepted, giving 5, 6, 7
    // and 8.
    ParsedText xml(R"(<rootnode><screen><zone x="10" y="20" w="30" h="40" id="1"/>)"
                   R"(<zone x="1" y="2" w="3" h="4" parent=""/><zone x="1" y="2" w="3"/>)"
                   R"(<zone x=" 5" y="+6" w="7px" h="8" parent="Panel" offset-y="-3"/></screen></rootnode>)");
    ScaledZoneSelection at15(1.5f);
    StepController step(0, xml.Screen(), &at15);
    ASSERT_EQ(step.zones.size(), 3u);
    // Each design number times 1.5: 10, 20, 30, 40 become 15, 30, 45, 60.
    EXPECT_EQ(step.zones[0].scaledRect, (TutoRect{15, 30, 45, 60}));
    EXPECT_EQ(step.zones[2].designRect, (TutoRect{5, 6, 7, 8}));
    EXPECT_EQ(step.zones[2].offsetY, -3);
    step.WriteComponentsAndListeners(xml.document);
    // The id is written even when empty, while an empty parent is left out. The lenient numbers
    // come back as plain integers.
    EXPECT_EQ(xml.Print(xml.Screen()),
              R"(<screen><zone x="10" y="20" w="30" h="40" id="1"/><zone x="1" y="2" w="3" h="4" id=""/>)"
              R"(<zone x="5" y="6" w="7" h="8" id="" parent="Panel" offset-y="-3"/></screen>)");

    // At 1.25 the scaled rectangle is (12, 25, 38, 50); an unedited zone keeps its numbers, an
    // edited one is divided back to the nearest unit.
    ScaledZoneSelection at125(1.25f);
    ParsedText again(R"(<rootnode><screen><zone x="10" y="20" w="30" h="40"/></screen></rootnode>)");
    StepController scaled(0, again.Screen(), &at125);
    // The exact products are 12.5, 25, 37.5 and 50, so x and w lose their fraction here. Dividing
    // 12 by 1.25 would give 9.6, which is why untouched zones are written from their design
    // numbers.
    EXPECT_EQ(scaled.zones[0].scaledRect, (TutoRect{12, 25, 38, 50}));
    scaled.WriteComponentsAndListeners(again.document);
    EXPECT_NE(again.Print(again.Screen()).find(R"(x="10" y="20" w="30" h="40")"), std::string::npos);
    // 25 / 1.25 = 20 for the edited x. The other three still come out unchanged: 38 / 1.25 = 30.4,
    // for example, goes back to 30.
    scaled.zones[0].scaledRect.x = 25;
    scaled.WriteComponentsAndListeners(again.document);
    EXPECT_NE(again.Print(again.Screen()).find(R"(x="20" y="20" w="30" h="40")"), std::string::npos);
}

TEST(StepController, BadZoneNumberThrowsAndLeavesTheElement)
{
    // One value is no number at all, the other is too large for a 32-bit integer.
    for (const char* bad : {"abc", "99999999999"})
    {
        ParsedText xml(std::string(R"(<rootnode><screen text="keep"><zone x=")") + bad +
                       R"(" y="1" w="1" h="1"/></screen></rootnode>)");
        EXPECT_ANY_THROW(StepController(0, xml.Screen(), nullptr)) << bad;
        // The zones have to be read before anything is taken off the element. Otherwise a step
        // that fails to load would already have lost its text, and a later save would write the
        // loss to the file.
        EXPECT_EQ(Attr(xml.Screen(), "text"), "keep");
    }
}

TEST(StepController, NewStepAndPreset)
{
    ParsedText xml("<rootnode/>");
    // Given the document instead of a screen element, the constructor makes a new element with
    // default attributes.
    StepController step(7, xml.document, nullptr);
    EXPECT_EQ(AttributeNames(step.node), "cond components title ");
    EXPECT_EQ(xml.Print(step.node), R"(<screen cond="next" components="" title="No Title"/>)");
    EXPECT_EQ(step.title, "No Title");
    // The new element is not attached to the tree; whoever creates the step must insert it for it
    // to be saved.
    EXPECT_EQ(step.node->parent(), nullptr);

    // An empty preset adds no attribute to a step that has none. Once the attribute exists, as
    // further down, an empty preset only blanks its value.
    step.SetPreset("", xml.document);
    EXPECT_EQ(Attr(step.node, "preset"), "<absent>");
    step.SetPreset("\\\\Tutorials\\a_Step1", xml.document);
    EXPECT_EQ(Attr(step.node, "preset"), "\\\\Tutorials\\a_Step1");
    step.SetPreset("", xml.document);
    EXPECT_EQ(Attr(step.node, "preset"), "");
}
