// Component effects: the stack a description declares, the area they paint, their cache and
// their switches.

#include "ComponentTestSupport.h"

#include "GraphicsTestSupport.h"
#include "core/graphics/gl/OpenGLRenderContext.h"
#include "language/description/SShared.h"
#include "core/component/ComponentFXStack.h"
#include "core/component/IComponentFX.h"

using namespace ComponentTest;
using GraphicsTest::Canvas;
using GraphicsTest::GraphicsErrorOf;
using GraphicsTest::Node;

namespace
{

struct Effects
{
    explicit Effects(const std::string& attributes)
        : node(R"(<c x="20" y="20" w="40" h="30" )" + attributes + "/>")
    {
        parent.setBounds(0, 0, 100, 100);
        parent.addAndMakeVisible(component);
    }
    ~Effects() { parent.removeChildComponent(&component); }
    void Read() { component.GetSmartComponentAttribute(*node, context); }
    IComponentFX& First() { return *component.GetEffects().at(0); }

    Node node;
    SShared context;
    SmartComponent parent{"parent"};
    SmartComponent component{"c"};
};

template <class Sig, class... Args>
void CallSlot(SmartComponent& c, const std::string& name, Args&&... args)
{
    SignalSlotEntry entry;
    ASSERT_TRUE(c.GetSlot(name, entry)) << name;
    boost::any_cast<std::function<Sig>>(entry.value)(std::forward<Args>(args)...);
}

} // namespace

TEST(ComponentEffects, StackFromNumberedAttributes)
{
    const struct
    {
        const char* attributes;
        std::vector<std::string> types;
        std::vector<int32_t> placements;
    } cases[] = {
        {R"(fx2="drop-shadow")", {}, {}}, // without fx1 nothing
        {R"(fx1="drop-shadow" fx2="")", {"drop-shadow"}, {0}},
        {R"(fx1="inner-shadow" fx2="dual-inner-shadow" fx2-dual-inner-shadow-over-children="1")",
         {"inner-shadow", "dual-inner-shadow"},
         {1, 2}},
        {R"(fx1="inner-shadow" fx1-inner-shadow-over-children="1")", {"inner-shadow"}, {2}},
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE(c.attributes);
        Effects e(c.attributes);
        e.Read();
        std::vector<std::string> types;
        std::vector<int32_t> placements;
        for (const auto& fx : e.component.GetEffects())
            types.push_back(fx->GetTypeName()), placements.push_back(fx->GetPlacement());
        EXPECT_EQ(types, c.types);
        EXPECT_EQ(placements, c.placements);
    }
    Effects blur(R"(fx1="blur")");
    EXPECT_EQ(GraphicsErrorOf([&] { blur.Read(); }), "[ComponentFXStack] Unknown fx type : blur");
}

TEST(ComponentEffects, DropShadowBoundsGrowByTheScaledRadius)
{
    Effects e(R"(fx1="drop-shadow" fx1-drop-shadow-radius="4" fx1-drop-shadow-offset="1,-2")");
    DeclarativeUI::OpenGLRenderContext context;
    context.renderScale = 2.0f;
    e.component.SetRenderContext(&context);
    e.Read();
    // r = 8, offset (2, -4).
    EXPECT_EQ(e.First().GetEffectBounds(), juce::Rectangle<int>(20 + 2 - 8, 20 - 4 - 8, 56, 46));
    EXPECT_EQ(e.component.getPaintBounds(), juce::Rectangle<int>(14, 8, 56, 46).getUnion({20, 20, 40, 30}));

    Effects huge(R"(fx1="drop-shadow" fx1-drop-shadow-radius="300000000000000000000000000000000000000")");
    huge.Read();
    EXPECT_EQ(huge.First().GetEffectBounds().getWidth(), 40 + 2 * ShadowEffect::kMaxPixelRadius)
        << "bounded before the conversion";
    e.component.SetRenderContext(nullptr);
}

TEST(ComponentEffects, SwitchesOfTheShadowAndTheEffect)
{
    Effects e(R"(fx1="drop-shadow" fx1-drop-shadow="0" fx1-on="0")");
    e.Read();
    auto& shadow = dynamic_cast<ComponentDropShadow&>(e.First());
    EXPECT_TRUE(shadow.shadow.enabled) << "the shadow switch is read, then the shadow is on anyway";
    EXPECT_FALSE(shadow.IsEnabled());
    CallSlot<void(int)>(e.component, "ActivateComponentFX_1", 1);
    EXPECT_TRUE(shadow.IsEnabled());
}

TEST(ComponentEffects, CacheIsMadeOnPaintAndDroppedOnMoveAndSwitchOn)
{
    Effects e(R"(fx1="drop-shadow" fx1-drop-shadow-radius="4" fx1-drop-shadow-color="#FFFF0000")");
    e.Read();
    IComponentFX& fx = e.First();
    const juce::Rectangle<int> area = e.component.getPaintBounds() - e.component.getPosition();
    Canvas canvas(area.getWidth(), area.getHeight());
    const auto paint = [&] {
        canvas.Paint([&](juce::Graphics& g) {
            g.setOrigin(-area.getPosition());
            fx.Paint(g, area);
        });
    };
    paint();
    EXPECT_TRUE(fx.HasCache());
    EXPECT_FALSE(canvas.IsWhite(1, area.getHeight() / 2)) << "the shadow shows beside the component";
    EXPECT_TRUE(canvas.IsWhite(0, 0)) << "but fades out at its corners";

    e.component.setTopLeftPosition(25, 20);
    EXPECT_FALSE(fx.HasCache()) << "a move re-renders the effect on the next paint";
    paint();
    EXPECT_TRUE(fx.HasCache());
    CallSlot<void(int)>(e.component, "ActivateComponentFX_1", 0);
    CallSlot<void(int)>(e.component, "ActivateComponentFX_1", 1);
    EXPECT_FALSE(fx.HasCache()) << "switching on drops the cache";

    Effects uncached(R"(fx1="drop-shadow" fx1-drop-shadow-radius="4" fx1-use-cache="0")");
    uncached.Read();
    Canvas other(80, 80);
    other.Paint([&](juce::Graphics& g) { uncached.First().Paint(g, {-4, -4, 48, 38}); });
    EXPECT_FALSE(uncached.First().HasCache());
}

TEST(ComponentEffects, CopyOnlyBetweenEffectsOfOneClass)
{
    Effects a(R"(fx1="drop-shadow" fx1-drop-shadow-radius="7" fx2="inner-shadow")");
    a.Read();
    Effects b(R"(fx1="drop-shadow")");
    b.Read();
    ComponentLog log;
    EXPECT_TRUE(a.First().CopyToImpl(b.First()));
    EXPECT_EQ(dynamic_cast<ComponentDropShadow&>(b.First()).shadow.radius, 7.0f);
    EXPECT_FALSE(a.First().CopyToImpl(*a.component.GetEffects()[1]));
    ASSERT_EQ(log.Of("gui").size(), 1u);
    EXPECT_NE(log.Of("gui")[0].find("[CopyToImpl] Trying to copy an ComponentDropShadow into a component FX that is "
                                    "not a ComponentDropShadow."),
              std::string::npos);
}
