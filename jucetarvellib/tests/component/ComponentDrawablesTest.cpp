// The appearance read from a description element: state drawables, state colours, the
// "graphics" drawables, and copies of drawables.

#include "ComponentTestSupport.h"

#include "GraphicsTestSupport.h"
#include "language/description/SShared.h"
#include "core/graphics/DrawableImage.h"
#include "core/graphics/DrawableLine.h"

using namespace ComponentTest;
using GraphicsTest::GraphicsErrorOf;
using GraphicsTest::Node;

namespace
{
struct Described
{
    explicit Described(const std::string& xml)
        : node(xml)
    {
        context.dollarSyntax = true;
        context.AddStringConstant("NAME", "knob", false);
        component.setBounds(0, 0, 40, 20);
    }
    void ReadAll()
    {
        component.ReadStateDrawables(*node, nullptr, context);
        component.ReadStateColours(*node, nullptr, context);
        component.ReadAddedDrawables(*node, context);
    }
    Node node;
    SShared context;
    SmartComponent component{"c"};
};
} // namespace

TEST(SmartComponentDrawables, PrefixedAttributesInitialiseOnlyTheirStateDrawable)
{
    Described onlyHoverColour(R"(<c bg-color="#FF0000FF" hover-color="#FF00FF00"/>)");
    SmartComponent& c = onlyHoverColour.component;
    c.GetDisabledDrawable().SetTextColour(juce::Colours::orange);
    onlyHoverColour.ReadAll();
    EXPECT_EQ(c.GetBackground().GetColour(), juce::Colour(0xFF0000FFu));
    EXPECT_EQ(c.GetHoverDrawable().GetBackground().GetColour(), juce::Colour(0xFF00FF00u));
    EXPECT_TRUE(c.GetRepaintOnMouseActivity()) << "\"hover-color\" begins with \"hover-\"";
    EXPECT_EQ(c.GetDisabledDrawable().GetTextDrawable().GetColour(), juce::Colours::orange)
        << "without \"disable-\" attributes the disabled drawable is not read";
    EXPECT_EQ(c.GetDisabledDrawable().GetBackground().GetColour(), juce::Colour(0xFF0000FFu)) << "inherited";

    Described states(R"(<c bg-color="#FF0000FF" disable-bg-color="#FF111111" text-disable-color="#FF222222"
        border-disable-color="#FF333333" disable-color="#80FF0000" opengl-overlay-color="#40000000"/>)");
    states.ReadAll();
    SmartComponent& s = states.component;
    EXPECT_FALSE(s.GetRepaintOnMouseActivity());
    EXPECT_EQ(s.GetDisabledDrawable().GetBackground().GetColour(), juce::Colour(0xFF111111u));
    EXPECT_EQ(s.GetDisabledDrawable().GetTextDrawable().GetColour(), juce::Colour(0xFF222222u));
    EXPECT_EQ(s.GetDisabledDrawable().GetBorder().GetColour(), juce::Colour(0xFF333333u));
    EXPECT_EQ(s.GetDisableColour(), juce::Colour(0x80FF0000u));
    EXPECT_EQ(s.GetOpenGLOverlayColour(), juce::Colour(0x40000000u));
    EXPECT_EQ(s.GetHoverDrawable().GetBackground().GetColour(), juce::Colour(0xFF0000FFu)) << "inherited";
}

TEST(SmartComponentDrawables, GraphicsChildrenBecomeAddedDrawablesPaintedInPlace)
{
    Described d(R"(<c bg-color="#FFFFFFFF"><graphics>
        <drawable title="${NAME}-fill" x="10" y="5" w="10" h="10" bg-color="#FFFF0000"/>
        <line title="rule" x1="0" y1="19" x2="40" y2="19" line-color="#FF0000FF" line-thickness="2"/>
        <drawable-image title="picture"/>
      </graphics></c>)");
    d.ReadAll();
    auto& added = d.component.GetAddedDrawables();
    ASSERT_EQ(added.size(), 3u);
    EXPECT_EQ(added[0]->GetTitle(), "knob-fill");
    EXPECT_NE(dynamic_cast<TDrawable*>(added[0].get()), nullptr);
    EXPECT_NE(dynamic_cast<DrawableLine*>(added[1].get()), nullptr);
    EXPECT_NE(dynamic_cast<DrawableImage*>(added[2].get()), nullptr);
    EXPECT_EQ(added[0]->GetBounds(), juce::Rectangle<float>(10, 5, 10, 10));
    EXPECT_EQ(added[0]->FindRepaintHandler(), &d.component);

    GraphicsTest::Canvas canvas(40, 20);
    canvas.Paint([&](juce::Graphics& g) { d.component.paint(g); });
    EXPECT_EQ(canvas.At(15, 10), juce::Colour(0xFFFF0000u));
    EXPECT_EQ(canvas.At(5, 10), juce::Colours::white);
    EXPECT_TRUE(GraphicsTest::Near(canvas.At(20, 19), juce::Colours::blue, 40));
}

TEST(SmartComponentDrawables, GraphicsChildErrorsKeepWhatWasReadBefore)
{
    struct Case
    {
        const char* xml;
        const char* error;
        size_t keptBefore;
    };
    const Case cases[] = {
        {R"(<c><graphics><drawable title="a"/><rect title="r1"/></graphics></c>)",
         "Unknown drawable type : rect for drawable r1", 1},
        {R"(<c><graphics><drawable predefined-style="S"/></graphics></c>)", "Attribute (title) required not defined",
         0},
    };
    for (const Case& k : cases)
    {
        Described d(k.xml);
        Node style(R"(<s title="from-style"/>)");
        d.context.predefinedStyles["S"] = style.get();
        EXPECT_EQ(GraphicsErrorOf([&] { d.component.ReadAddedDrawables(*d.node, d.context); }), k.error) << k.xml;
        EXPECT_EQ(d.component.GetAddedDrawables().size(), k.keptBefore) << k.xml;
    }
}

TEST(SmartComponentDrawables, CopyKeepsTheDynamicClassAndTheSettings)
{
    EXPECT_EQ(SmartComponent::CopyDrawable(nullptr), nullptr);

    TDrawable parent("parent");
    parent.SetTextColour(juce::Colours::green);
    DrawableImage image("img");
    image.SetParent(&parent);
    image.SetBackgroundColour(juce::Colours::red);
    std::unique_ptr<IDrawable> imageCopy = SmartComponent::CopyDrawable(&image);
    auto* typedImage = dynamic_cast<DrawableImage*>(imageCopy.get());
    ASSERT_NE(typedImage, nullptr) << "an image drawable stays one";
    EXPECT_EQ(typedImage->GetTitle(), "img");
    EXPECT_EQ(typedImage->GetBackground().GetColour(), juce::Colours::red);
    EXPECT_EQ(typedImage->GetTextDrawable().GetColour(), juce::Colours::green) << "keeps the parent";
    image.SetBackgroundColour(juce::Colours::blue);
    EXPECT_EQ(typedImage->GetBackground().GetColour(), juce::Colours::red) << "copied by value";

    DrawableLine line("line");
    line.SetParentArea({0, 0, 100, 50});
    line.SetLine(10, 5, 90, 45);
    line.SetThickness(3.0f);
    std::unique_ptr<IDrawable> lineCopy = SmartComponent::CopyDrawable(&line);
    auto* typedLine = dynamic_cast<DrawableLine*>(lineCopy.get());
    ASSERT_NE(typedLine, nullptr);
    EXPECT_EQ(typedLine->GetLine(), line.GetLine());
    EXPECT_EQ(typedLine->GetThickness(), 3.0f);

    FilledDrawable fill("plain fill");
    EXPECT_EQ(GraphicsErrorOf([&] { SmartComponent::CopyDrawable(&fill); }),
              "Can't copy drawable plain fill: Unknown drawable type.");
}
