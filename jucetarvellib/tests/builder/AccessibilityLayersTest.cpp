// Focus layers declared among the actions of a description, made when the build ends.
#include "BuilderTestSupport.h"

namespace
{

using namespace BuilderTestSupport;

std::string Description(const std::string& actions)
{
    return R"(<rootnode><components x="0" y="0" w="800" h="600">
        <smartcomponent title="a" x="0" y="0" w="10" h="10"/>
        <smartcomponent title="b" x="10" y="0" w="10" h="10"/>
        <smartcomponent title="c" x="20" y="0" w="10" h="10"/>
    </components><actions>)" +
           actions + "</actions></rootnode>";
}

std::vector<juce::Component*> Order(const AccessibilityLayer& layer)
{
    std::vector<juce::Component*> order;
    for (const auto& component : layer.GetOrder())
        order.push_back(component.getComponent());
    return order;
}

// A fresh tree and builder for every description.
class AccessibilityLayersTest : public BuilderTest
{
protected:
    void SetUp() override
    {
        BuilderTest::SetUp();
        plain.reset();
        tree = std::make_unique<SmartComponent>("root");
        plain = std::make_unique<PlainBuilder>(&presets, &midi, tree.get());
    }
    bool BuildPlain(const std::string& actions) { return plain->BuildUI(Write("main.xml", Description(actions))); }

    std::unique_ptr<SmartComponent> tree;
    std::unique_ptr<PlainBuilder> plain;
};

TEST_F(AccessibilityLayersTest, DeclaredLayersAdoptTheirComponentsWhenTheBuildEnds)
{
    // The nested layer is declared before the components of the main layer, and a layer
    // outside the tree is never made.
    ASSERT_TRUE(BuildPlain(R"(
        <accessibilitylayer title="Main Layer">
            <accessibilitylayer title="Tools"><smartcomponent title="c"/></accessibilitylayer>
            <smartcomponent title="b"/><smartcomponent title="a"/>
        </accessibilitylayer>
        <accessibilitylayer title="Loose"><smartcomponent title="a"/></accessibilitylayer>)"));
    SmartComponent* a = plain->FindComponent("a");
    SmartComponent* b = plain->FindComponent("b");
    SmartComponent* c = plain->FindComponent("c");
    AccessibilityLayersManager& layers = plain->GetAccessibilityLayers();
    AccessibilityLayer* main = layers.FindLayer("Main Layer");
    AccessibilityLayer* tools = layers.FindLayer("Tools");
    ASSERT_NE(main, nullptr);
    ASSERT_NE(tools, nullptr);
    EXPECT_EQ(layers.FindLayer("Loose"), nullptr);
    EXPECT_EQ(Order(*main), (std::vector<juce::Component*>{b, a}));
    EXPECT_EQ(Order(*tools), (std::vector<juce::Component*>{c}));
    EXPECT_EQ(a->GetAccessibilityLayer(), main);
    EXPECT_EQ(c->GetAccessibilityLayer(), tools);
    EXPECT_TRUE(a->getWantsKeyboardFocus());
    // Layers are not actions.
    EXPECT_EQ(plain->FindAction("Main Layer"), nullptr);

    // A component deleted while the layer lives drops out of the order.
    tree->DeleteSmartChild(b);
    EXPECT_EQ(main->Step(a, true), a);
    EXPECT_EQ(Order(*main), (std::vector<juce::Component*>{a}));

    // Components that outlive the builder keep no pointer to its layers.
    plain.reset();
    EXPECT_EQ(a->GetAccessibilityLayer(), nullptr);
    EXPECT_FALSE(a->getWantsKeyboardFocus());
}

TEST_F(AccessibilityLayersTest, DeclarationErrors)
{
    const std::vector<std::pair<std::string, std::string>> cases{
        {R"(<accessibilitylayer title="Main Layer"><box title="a"/></accessibilitylayer>)",
         "[AccessibilityLayersManager] Unknown node box "},
        {R"(<accessibilitylayer title="Main Layer"><smartcomponent/></accessibilitylayer>)",
         "Attribute (title) required not defined"},
        {R"(<accessibilitylayer/>)", "Attribute (title) required not defined"},
        {R"(<accessibilitylayer title="Main Layer"><smartcomponent title="zz"/></accessibilitylayer>)",
         "[AccessibilityLayer] The component zz, child of the accessibility layer Main Layer has not been found."},
        {R"(<accessibilitylayer title="Main Layer"><smartcomponent title="a"/><smartcomponent title="a"/>
            </accessibilitylayer>)",
         "[AccessibilityLayer] The component a is already a child of Main Layer"},
    };
    for (const auto& [actions, error] : cases)
    {
        SetUp();
        EXPECT_EQ(ErrorOf([&, actions = actions] { BuildPlain(actions); }), error) << actions;
    }

    // The root is found by its name too; a layer name can be made once per builder.
    SetUp();
    const std::string layer =
        R"(<accessibilitylayer title="Main Layer"><smartcomponent title="root"/></accessibilitylayer>)";
    ASSERT_TRUE(BuildPlain(layer));
    EXPECT_EQ(tree->GetAccessibilityLayer(), plain->GetAccessibilityLayers().FindLayer("Main Layer"));
    const std::string second = Write("second.xml", R"(<rootnode><components x="0" y="0" w="800" h="600"/>
        <actions>)" + layer + "</actions></rootnode>");
    EXPECT_EQ(ErrorOf([&] { plain->BuildUI(second); }),
              "[AccessibilityLayersManager] The name Main Layer is already taken by an other layer ");
}

} // namespace
