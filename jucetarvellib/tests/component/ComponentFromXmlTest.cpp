// A component reading its element: geometry from expressions over the parent and the
// previous sibling, the other settings, and every error naming the component.

#include "ComponentTestSupport.h"

#include "GraphicsTestSupport.h"
#include "ImageFixtures.h"
#include "language/description/SShared.h"
#include "core/widgets/Flex.h"
#include "core/graphics/BaseLookAndFeel.h"

using namespace ComponentTest;
using GraphicsTest::GraphicsErrorOf;
using GraphicsTest::Node;

namespace
{

// A parent panel and the builder's order of work: JUCE child, attributes, child record.
struct Scene
{
    // Takes ownership of the panel passed in, so a test can hand over a new Flex and let the Scene
    // delete it. With no argument it makes a plain SmartComponent.
    explicit Scene(SmartComponent* panel = nullptr)
        : parent(panel != nullptr ? panel : new SmartComponent("panel"))
    {
        // The expected numbers in the tests build on this size: PW/2 is 150, PH/2 is 100, and a
        // right edge past 300 or a bottom past 200 is out of bounds.
        parent->setBounds(0, 0, 300, 200);
        context.dollarSyntax = true;
    }

    // Returns a plain pointer to a component that the parent has taken over, so callers must not
    // delete it. One Scene can read several elements in a row, and each successful one becomes the
    // previous sibling of the next.
    SmartComponent* Read(const std::string& xml, const std::string& name = "c")
    {
        // The element is stored in the Scene rather than in a local, so it is still there after
        // Read returns.
        nodes.push_back(std::make_unique<Node>(xml));
        auto child = std::make_unique<SmartComponent>(name);
        // The JUCE parent has to be set before the attributes are read, because the geometry
        // expressions use the parent's size.
        parent->addAndMakeVisible(child.get());
        try
        {
            child->GetSmartComponentAttribute(**nodes.back(), context);
        }
        catch (...)
        {
            // Takes the half-read child out of the panel before the unique_ptr deletes it. No
            // child record exists yet at this point, so the same Scene can go on reading after an
            // error.
            parent->removeChildComponent(child.get());
            throw;
        }
        // The record is made only after the attributes are read. Made earlier, the component would
        // itself be the last one added when it looks for its previous sibling.
        parent->AddSmartChild(child.get());
        return child.release();
    }
    std::string ErrorReading(const std::string& xml, const std::string& name = "c")
    {
        return GraphicsErrorOf([&] { Read(xml, name); });
    }

    std::unique_ptr<SmartComponent> parent;
    // Shared by all reads of a Scene: a constant, a tooltip container or the bounds check set here
    // applies to the reads that follow, and anything a read left behind would reach the next
    // component.
    SShared context;
    std::vector<std::unique_ptr<Node>> nodes;
};

// A resource folder holding a 200 x 100 image "img.png".
struct ImageResources
{
    ImageResources()
        : resources("component_xml")
    {
        // The 2:1 ratio gives the 'scale' results: with h=50 the width becomes 100, and with w=50
        // the height becomes 25.
        GraphicsTest::WriteFile(resources.Resources() / "img.png", GraphicsTest::Png(200, 100));
    }
    GraphicsTest::ScopedResources resources;
};

} // namespace

TEST(SmartComponentFromXml, GeometryFromExpressions)
{
    ImageResources images;
    // Every case has a sibling at (20, 30) sized 100 x 40. offset-x=10 gives x = 20 + 100 + 10 =
    // 130 and keeps y at 30; offset-y=5 gives y = 30 + 40 + 5 = 75. Around a centre at 150, FILL
    // is 300, so FILL/3 is 100 wide and starts at 150 - 50 = 100. From x=250, FILL is the 50 left
    // in the panel. PYE is the sibling's bottom, 30 + 40 = 70.
    const struct
    {
        const char* xml;
        juce::Rectangle<int> bounds;
    } cases[] = {
        {R"(<c offset-x="10"/>)", {130, 30, 100, 40}}, // after the sibling, its size
        {R"(<c offset-y="5"/>)", {20, 75, 100, 40}},
        {R"(<c offset-x="10" x="7"/>)", {7, 30, 100, 40}},                      // "x" wins over the offset
        {R"(<c center-x="PW/2" y="0" w="FILL/3" h="20"/>)", {100, 0, 100, 20}}, // FILL = 2 min(150, 150)
        {R"(<c x="0" center-y="PH/2" w="10" h="FILL/2"/>)", {0, 50, 10, 100}},
        {R"(<c x="250" y="0" w="FILL" h="PYE"/>)", {250, 0, 50, 70}},
        {R"(<c x="0" y="0" w="scale" h="50" bg-image="img.png"/>)", {0, 0, 100, 50}},
        {R"(<c x="0" y="0" w="50" h="scale" bg-image="img.png"/>)", {0, 0, 50, 25}},
        {R"(<c x="1" y="2" bg-image="img.png"/>)", {1, 2, 200, 100}}, // the image's size
        {R"(<c x="0.9" y="1.9" w="10.9" h="PXC"/>)", {0, 1, 10, 70}}, // truncated; PXC = 20 + 100/2
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE(c.xml);
        // A new Scene for each case keeps the sibling the last component added; in a shared one,
        // the component of the case before would take its place.
        Scene scene;
        AddChild(*scene.parent, "sibling", {20, 30, 100, 40});
        EXPECT_EQ(scene.Read(c.xml)->getBounds(), c.bounds);
        // The constants set up for one component's expressions must be gone afterwards, or the
        // next element read with this context could resolve them to the wrong component.
        EXPECT_EQ(scene.context.doubleConstants.count("THIS_W"), 0u);
    }
}

TEST(SmartComponentFromXml, ErrorsNameTheComponent)
{
    ImageResources images;
    // The Scene has no sibling here, so a missing x, y, w or h has nothing to fall back on. A
    // number too large for an int, such as 99999999999, is refused with the same message as a
    // letter. In the last case FILL, which a component's own width accepts, is unknown to a
    // drawable inside it.
    const struct
    {
        const char* xml;
        const char* error;
    } cases[] = {
        {R"(<c y="0" w="1" h="1"/>)", "c: Attribute (x) required not defined"},
        {R"(<c center-x="-1" y="0" w="1" h="1"/>)", "c: Attribute (x) required not defined"}, // -1 is "not set"
        {R"(<c x="0" w="1" h="1"/>)", "c: Attribute (y) required not defined"},
        {R"(<c x="0" y="0" h="1"/>)", "Width is negative or null for component c (w=0.000000)"},
        {R"(<c x="0" y="0" w="1" h="0"/>)", "Height is negative or null for component c (h=0.000000)"},
        {R"(<c x="0" y="0" w="-5" h="1"/>)", "Width is negative or null for component c (w=-5.000000)"},
        {R"(<c x="0" y="0" w="scale" h="50"/>)",
         "c: 'scale' is available only when using an image to deduce the size."},
        {R"(<c x="0" y="0" w="5" h="scale"/>)", "c: 'scale' is available only when using an image to deduce the size."},
        {R"(<c x="0" y="0" w="scale" h="scale" bg-image="img.png"/>)", "c: can't use 'scale' for both w and h."},
        {R"(<c x="0" y="0" w="1" h="1" using-scale="1" using-desktop-scale="1"/>)",
         "c: Can't use both 'using-scale' and 'using-desktop-scale'"},
        {R"(<c x="0" y="0" w="1" h="1" bg-image="nope.png"/>)", "Can't find background image nope.png for component c"},
        {R"(<c x="0" y="0" w="1" h="1" hover-bg-image="nope.png"/>)",
         "Can't find background image hover nope.png for component c"},
        {R"(<c x="0" y="0" w="1" h="1" excluded-region="1,2,3"/>)",
         "Excluded region must explicit x, y, w & h coordinates for component c"},
        {R"(<c x="0" y="0" w="1" h="1" tooltip-container="tips"/>)", "The tooltip container tips has not been found."},
        {R"(<c x="0" y="0" w="4" h="4" excluded-region="0,0,1,1" clip-children="1"/>)",
         "c: excluded-region and clip-children are incompatible"},
        {R"(<c x="0" y="0" w="9" h="9" fit-height-to-text="1" fit-width-to-text="1"/>)",
         "c: fit-height-to-text and fit-width-to-text are incompatible"},
        {R"(<c x="0" y="0" w="9" h="9" text-ellipsize="1" fit-height-to-text="1"/>)",
         "c: fit-height-to-text=\"1\" is not compatible with ellipsize=\"1\""},
        {R"(<c x="0" y="0" w="9" h="9" text-multiline="1" fit-width-to-text="1"/>)",
         "c: fit-width-to-text and text-multiline are incompatible"},
        {R"(<c x="0" y="0" w="1" h="1" popup-position="3"/>)",
         "Poupup position must be defined as a string \"x,y\" for component c"},
        {R"(<c x="0" y="0" w="1" h="1" popup-position="a,2"/>)",
         "x and y position for popup must be integers for component c"},
        {R"(<c x="0" y="0" w="1" h="1" popup-position="1,99999999999"/>)",
         "x and y position for popup must be integers for component c"},
        {R"(<c x="0" y="0" w="9" h="9"><graphics><drawable title="d" x="0" y="0" w="FILL" h="1"/></graphics></c>)",
         "Unknown constant: FILL"},
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE(c.xml);
        Scene scene;
        const std::string error = scene.ErrorReading(c.xml);
        // Compares only as many characters as the expected text has, so a message may carry more
        // detail after it. A message shorter than the expected text still fails.
        EXPECT_EQ(error.substr(0, std::string(c.error).size()), c.error);
    }

    // With an empty component name the message starts directly with the text, without the "c: "
    // seen in the table.
    Scene nameless;
    EXPECT_EQ(nameless.ErrorReading(R"(<c y="0" w="1" h="1"/>)", ""), "Attribute (x) required not defined");
}

TEST(SmartComponentFromXml, BoundsChecksAndTheirLocation)
{
    // The limits are the panel's 300 x 200: 290 + 20 = 310 passes the right edge and 150 + 60 =
    // 210 passes the bottom. These errors are compared whole, including the final line break.
    const struct
    {
        const char* xml;
        const char* error;
    } cases[] = {
        {R"(<c x="-2" y="0" w="1" h="1"/>)", "Position X is negative for component c (x=-2.000000)"},
        {R"(<c x="0" y="-3" w="1" h="1"/>)", "Position Y is negative for component c (y=-3.000000)"},
        {R"(<c x="290" y="0" w="20" h="1"/>)",
         "Horizontal Bounds Failure: c (x:290.000000,w:20.000000,right:310.000000) Parent : panel (w:300)\n"},
        {R"(<c x="0" y="150" w="1" h="60"/>)",
         "Vertical Bounds Failure: c (y:150.000000,h:60.000000,bot:210.000000) Parent : panel (h:200)\n"},
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE(c.xml);
        Scene scene;
        // Each element is read three times in the same Scene: with the check off, with it on, and
        // with it on but refused by the element. The geometry is absolute, so the components added
        // by earlier reads do not affect it.
        EXPECT_NO_THROW(scene.Read(c.xml)) << "the context's bounds check is off";
        scene.context.checkBounds = true;
        EXPECT_EQ(scene.ErrorReading(c.xml), c.error);
        // Position 3 is just behind the opening bracket, the element name and the space, so the
        // new attribute becomes the first one and the rest of the element stays as it was.
        EXPECT_NO_THROW(scene.Read(std::string(c.xml).insert(3, "check-bounds=\"0\" "))) << "the component opts out";
    }
    // MessageOf keeps the source location, whereas the messages from ErrorReading matched above
    // without one. The search stops at the colon after the file name, so it does not depend on the
    // position inside that file.
    Scene scene;
    const std::string what =
        TestSupport::MessageOf([&] { scene.Read(R"(<c x="0" y="0" w="1" h="1" popup-position="a"/>)"); });
    EXPECT_NE(what.find("(jucetarvellib/src/DeclarativeUI/SmartComponent:"), std::string::npos) << what;
}

TEST(SmartComponentFromXml, PreviousSiblingMustStillBeThere)
{
    Scene scene;
    AddChild(*scene.parent, "kept", {0, 0, 5, 5});
    AddChild(*scene.parent, "gone", {0, 0, 5, 5});
    // The last added name no longer has a record while another one does.
    std::unique_ptr<SmartComponent> released(scene.parent->ReleaseSmartChild("gone"));
    // The element gives all four values and needs nothing from a sibling, yet the read fails: the
    // previous component is looked up whether or not an expression uses it.
    EXPECT_EQ(scene.ErrorReading(R"(<c x="0" y="0" w="1" h="1"/>)"),
              "Error when getting previous component of component c");
}

TEST(SmartComponentFromXml, LayoutModeFromTheThreeScaleAttributes)
{
    // A 0 for using-desktop-scale or is-resizing switches the mode to LayoutNone, while a 0 for
    // using-scale leaves LayoutScaled. With both using-desktop-scale and is-resizing set to 1, the
    // desktop scale wins.
    const struct
    {
        const char* attributes;
        int32_t mode;
    } cases[] = {
        {"", SmartComponent::LayoutScaled}, // nothing said: unchanged
        {R"(using-desktop-scale="0")", SmartComponent::LayoutNone},
        {R"(is-resizing="1")", SmartComponent::LayoutProportional},
        {R"(is-resizing="0")", SmartComponent::LayoutNone},
        {R"(using-scale="1")", SmartComponent::LayoutScaled},
        {R"(using-scale="0")", SmartComponent::LayoutScaled},
        {R"(using-desktop-scale="1" is-resizing="1")", SmartComponent::LayoutOpenGLScaled},
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE(c.attributes);
        Scene scene;
        SmartComponent child("c");
        // Starting from a mode other than LayoutNone shows the difference between an element that
        // says nothing and one that turns scaling off.
        child.SetLayoutMode(SmartComponent::LayoutScaled);
        // The fixed geometry comes first because a read without x, y, w and h would throw before
        // the layout mode could be compared. Being absolute, it also lets the child be read
        // without a parent.
        Node node(std::string(R"(<c x="0" y="0" w="1" h="1" )") + c.attributes + "/>");
        child.GetSmartComponentAttribute(*node, scene.context);
        EXPECT_EQ(child.GetLayoutMode(), c.mode);
    }
}

TEST(SmartComponentFromXml, MouseTooltipAndImageSettings)
{
    Scene scene;
    juce::Component tips;
    // The map holds a plain pointer, so the test keeps the tips component itself. Without this
    // entry the same attribute ends in the "has not been found" error of the table above.
    scene.context.tooltipContainers["tips"] = &tips;
    scene.context.AddStringConstant("HELP", "Gain", false);
    SmartComponent* c = scene.Read(R"(<c x="0" y="0" w="40" h="20" tooltip="${HELP} control" tooltip-container="tips"
        bg-image-margin-x="40" bg-image-margin-y="5" popup-position="3,-4" intercept-mouse="1"
        allow-click-on-children="0" clip-children="1"/>)");
    EXPECT_EQ(c->GetTooltip(), "Gain control");
    EXPECT_EQ(c->GetTooltipContainer(), &tips);
    EXPECT_EQ(c->GetTooltipOffsetX(), 1) << "default 1, not 0";
    EXPECT_EQ(c->GetTooltipOffsetY(), 1);
    EXPECT_EQ(c->GetAttributeValue("bg-image-margin-x").ToFloatChecked(), 0.0f) << "a margin as wide as the component";
    // The other margin of 40 equals the width of 40 and is reset to 0; this one is 5 against a
    // height of 20 and is kept.
    EXPECT_EQ(c->GetAttributeValue("bg-image-margin-y").ToFloatChecked(), 5.0f);
    EXPECT_EQ(c->GetPopupAnchor(), juce::Point<int>(3, -4));
    EXPECT_TRUE(c->GetChildrenClipPath().has_value());
    bool self = false, children = false, freshSelf = false, freshChildren = false;
    c->getInterceptsMouseClicks(self, children);
    // A newly made component supplies the expected flags, so the test holds whatever the defaults
    // are. The element also says allow-click-on-children="0", which therefore has no effect while
    // intercept-mouse is 1.
    SmartComponent("fresh").getInterceptsMouseClicks(freshSelf, freshChildren);
    EXPECT_EQ(std::make_pair(self, children), std::make_pair(freshSelf, freshChildren))
        << "intercept-mouse=\"1\" changes nothing";

    // With intercept-mouse at 0, allow-click-on-children does count: the component ignores clicks
    // itself but lets its children have them. hide="1" has to win over the addAndMakeVisible that
    // Read calls first.
    SmartComponent* passive = scene.Read(R"(<c x="0" y="0" w="4" h="4" intercept-mouse="0" allow-click-on-children="1"
        hide="1" disable="1"/>)",
                                         "passive");
    passive->getInterceptsMouseClicks(self, children);
    EXPECT_FALSE(self);
    EXPECT_TRUE(children);
    EXPECT_FALSE(passive->isVisible());
    EXPECT_FALSE(passive->isEnabled());

    // Nothing read before an error is undone.
    SmartComponent half("half");
    // Done by hand instead of through Read, which deletes a child whose read fails; here the
    // component must survive so that its state can be looked at.
    scene.parent->addAndMakeVisible(half);
    Node failing(R"(<c x="0" y="0" w="4" h="4" tooltip="kept" popup-position="1"/>)");
    // The popup position has no comma and throws, but by then the tooltip and the bounds have been
    // applied and they stay. A caller that catches the error holds a partly configured component.
    EXPECT_THROW(half.GetSmartComponentAttribute(*failing, scene.context), Tarvel::CException);
    EXPECT_EQ(half.GetTooltip(), "kept");
    EXPECT_EQ(half.getWidth(), 4);
    // The component is a local that the panel does not own, so it is taken out again before it
    // goes out of scope.
    scene.parent->removeChildComponent(&half);
}

TEST(SmartComponentFromXml, GraphicsChildrenSeeThisComponentAsTheirParent)
{
    Scene scene;
    AddChild(*scene.parent, "sibling", {20, 30, 100, 40});
    SmartComponent* c = scene.Read(R"(<c offset-x="0" w="60" h="30">
        <graphics><drawable title="half" x="0" y="0" w="PW/2" h="PH"/></graphics></c>)");
    ASSERT_EQ(c->GetAddedDrawables().size(), 1u);
    // The component is 60 x 30, so PW/2 is 30 and PH is 30. Had the constants still meant the
    // panel, the drawable would be 150 x 200.
    EXPECT_EQ(c->GetAddedDrawables()[0]->GetBounds(), juce::Rectangle<float>(0, 0, 30, 30));
    EXPECT_EQ(scene.context.doubleConstants.count("PXB"), 0u);
}

TEST(SmartComponentFromXml, FlexItemsAndTheirKeyword)
{
    // The container type matters: item settings such as flex and align-self are read only when the
    // parent is a Flex. Settings the element leaves out keep their defaults, -1 for maxWidth and 0
    // for the margin.
    Scene flex(new Flex("row"));
    SmartComponent* item = flex.Read(R"(<c x="0" y="0" w="1" h="1" flex="2" align-self="center" min-width="3"/>)");
    EXPECT_EQ(item->flex, 2);
    EXPECT_EQ(item->alignSelf, 3);
    EXPECT_EQ(item->minWidth, 3);
    EXPECT_EQ(item->maxWidth, -1);
    EXPECT_EQ(item->flexMarginLeft, 0);
    EXPECT_EQ(flex.ErrorReading(R"(<c x="0" y="0" w="1" h="1" align-self="middle"/>)"),
              "align-self: 'middle' doesn't exist.");

    Scene plain;
    // The same keyword that fails under a Flex passes here, because under a plain parent it is not
    // even checked.
    SmartComponent* ignored = plain.Read(R"(<c x="0" y="0" w="1" h="1" flex="2" align-self="middle"/>)");
    EXPECT_EQ(ignored->flex, -1) << "only a flex container's children read item settings";
}

TEST(SmartComponentFromXml, OwnLookAndFeelStartsFromTheInheritedOne)
{
    Scene scene;
    BaseLookAndFeel panelLook("panel");
    // The element below does not mention this colour. Finding it through the component's own look
    // and feel shows that the new one starts with the values of the one inherited from the panel.
    panelLook.SetCustomisableColour("popupmenu-bg", juce::Colour(0xFF123456u));
    scene.parent->setLookAndFeel(&panelLook);
    SmartComponent* c = scene.Read(R"(<c x="0" y="0" w="1" h="1">
        <lookandfeel><constants name="combo-roundedcorner" value="1"/></lookandfeel></c>)");
    ASSERT_NE(c->GetOwnLookAndFeel(), nullptr);
    EXPECT_EQ(&c->getLookAndFeel(), c->GetOwnLookAndFeel());
    EXPECT_EQ(c->GetOwnLookAndFeel()->GetName(), "c");
    EXPECT_EQ(c->GetOwnLookAndFeel()->GetValue("combo-roundedcorner"), 1.0f);
    EXPECT_EQ(c->findColour(juce::PopupMenu::backgroundColourId), juce::Colour(0xFF123456u));
    EXPECT_EQ(scene.ErrorReading(R"(<c x="0" y="0" w="1" h="1">
        <lookandfeel><colour name="orvik-blue" value="#FF000000"/></lookandfeel></c>)"),
              "Colour orvik-blue is not a part of the colors available for look'n'feel customization.");
    // panelLook is declared after the scene and so is destroyed first. Deleting the panel and its
    // children here makes them let go of it while it still exists, as JUCE requires.
    scene.parent.reset();
}
