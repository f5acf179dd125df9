// Focus layers declared among the actions of a description, made when the build ends: the
// tree, its Tab order, texts and shortcuts.
#include "BuilderTestSupport.h"

#include "core/component/AccessibilityLayers.h"

namespace
{

using namespace BuilderTestSupport;

std::string Description(const std::string& actions)
{
    std::string components;
    for (const char* name : {"a", "b", "c", "d", "e", "f"})
        components += std::string(R"(<smartcomponent title=")") + name + R"(" x="0" y="0" w="10" h="10"/>)";
    return R"(<rootnode><components x="0" y="0" w="800" h="600">)" + components + "</components><actions>" + actions +
           "</actions></rootnode>";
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
    SmartComponent* C(const char* name) { return plain->FindComponent(name); }
    AccessibilityLayersManager& Layers() { return plain->GetAccessibilityLayers(); }
    // Titles of the components GetNext gives from a layer, each step taken as the focus
    // would take it.
    std::string Walk(AccessibilityLayer* from, int steps, bool forward = true)
    {
        std::string out;
        AccessibilityLayer* layer = from;
        for (int i = 0; i < steps && layer != nullptr; ++i)
        {
            SmartComponent* next = layer->GetNext(forward);
            if (next == nullptr)
                return out + "-";
            out += next->getName().toStdString();
            layer = next->GetAccessibilityLayer();
            if (layer != nullptr)
                layer->MakeCurrent(next);
        }
        return out;
    }

    std::unique_ptr<SmartComponent> tree;
    std::unique_ptr<PlainBuilder> plain;
};

TEST_F(AccessibilityLayersTest, TheTreeIsMadeWhenTheBuildEnds)
{
    // "Tools" is declared with its content at the top level and placed by an empty nested
    // element; a top-level layer other than the root is never made, and the layers nested in
    // it hang from nothing.
    ASSERT_TRUE(BuildPlain(R"(
        <accessibilitylayer title="Tools" keep-focus="1"><smartcomponent title="d"/></accessibilitylayer>
        <accessibilitylayer title="Main Layer">
            <accessibilitylayer title="Second"><smartcomponent title="e"/></accessibilitylayer>
            <accessibilitylayer title="Tools"/>
            <smartcomponent title="b"/><smartcomponent title="a"/>
        </accessibilitylayer>
        <accessibilitylayer title="Loose"><accessibilitylayer title="Orphan"><smartcomponent title="f"/>
        </accessibilitylayer></accessibilitylayer>)"));
    AccessibilityLayer* main = Layers().FindLayer("Main Layer");
    AccessibilityLayer* tools = Layers().FindLayer("Tools");
    AccessibilityLayer* orphan = Layers().FindLayer("Orphan");
    ASSERT_NE(main, nullptr);
    ASSERT_NE(tools, nullptr);
    ASSERT_NE(orphan, nullptr);
    EXPECT_EQ(Layers().GetRootLayer(), main);
    EXPECT_EQ(Layers().FindLayer("Loose"), nullptr);
    EXPECT_EQ(orphan->GetParent(), nullptr);
    EXPECT_EQ(main->GetChildren(), (std::vector<SmartComponent*>{C("b"), C("a")}));
    EXPECT_EQ(main->GetSublayers(), (std::vector<AccessibilityLayer*>{Layers().FindLayer("Second"), tools}));
    EXPECT_EQ(tools->GetChildren(), (std::vector<SmartComponent*>{C("d")}));
    EXPECT_TRUE(tools->KeepsFocus());
    EXPECT_EQ(tools->GetParent(), main);
    EXPECT_EQ(C("a")->GetAccessibilityLayer(), main);
    EXPECT_TRUE(C("a")->getWantsKeyboardFocus());
    // Layers are among the named actions.
    EXPECT_EQ(plain->FindAction("Main Layer"), main);
    EXPECT_EQ(Layers().GetFirstFocusable(true), C("b"));
    EXPECT_EQ(Layers().GetFirstFocusable(false), C("a"));

    // A component deleted while the layer lives drops out of it; components that outlive the
    // builder keep no pointer to its layers.
    tree->DeleteSmartChild(C("b"));
    EXPECT_EQ(main->GetChildren(), (std::vector<SmartComponent*>{C("a")}));
    SmartComponent* a = C("a");
    plain.reset();
    EXPECT_EQ(a->GetAccessibilityLayer(), nullptr);
    EXPECT_FALSE(a->getWantsKeyboardFocus());
}

TEST_F(AccessibilityLayersTest, TabOrderThroughNestedAndKeepFocusLayers)
{
    // Main: a, b, then Inner (c, then Deep: d), then Ring (keep-focus: e, f).
    ASSERT_TRUE(BuildPlain(R"(
        <accessibilitylayer title="Main Layer">
            <smartcomponent title="a"/><smartcomponent title="b"/>
            <accessibilitylayer title="Inner"><smartcomponent title="c"/>
                <accessibilitylayer title="Deep"><smartcomponent title="d"/></accessibilitylayer>
            </accessibilitylayer>
            <accessibilitylayer title="Ring" keep-focus="true"><smartcomponent title="e"/><smartcomponent title="f"/>
            </accessibilitylayer>
        </accessibilitylayer>)"));
    AccessibilityLayer* main = Layers().FindLayer("Main Layer");
    // Entering Inner from its parent gives its first component, and the next step enters
    // Deep since the enter flag for nested layers is still set.
    main->MakeCurrent(C("b"));
    EXPECT_EQ(Walk(main, 3), "cde");
    // Nothing shows here: after its last component the keep-focus layer lets Tab go on to
    // the root, which starts again, and the next round enters the first nested layer again.
    Layers().FindLayer("Ring")->MakeCurrent(C("f"));
    EXPECT_EQ(Walk(Layers().FindLayer("Ring"), 4), "abcd");

    // Shown, the ring keeps the focus.
    tree->setBounds(0, 0, 800, 600);
    tree->addToDesktop(0);
    tree->setVisible(true);
    AccessibilityLayer* ring = Layers().FindLayer("Ring");
    ring->MakeCurrent(C("f"));
    EXPECT_EQ(Walk(ring, 3), "efe");
    // Backward: the component before.
    main->MakeCurrent(C("b"));
    EXPECT_EQ(Walk(main, 1, false), "a");
    tree->removeFromDesktop();
}

TEST_F(AccessibilityLayersTest, FocusNextSkipsWhatCannotTakeTheFocusAndEnds)
{
    ASSERT_TRUE(BuildPlain(R"(
        <accessibilitylayer title="Main Layer" keep-focus="1">
            <smartcomponent title="a"/><smartcomponent title="b"/><smartcomponent title="c"/>
        </accessibilitylayer>)"));
    tree->setBounds(0, 0, 800, 600);
    tree->addToDesktop(0);
    tree->setVisible(true);
    C("b")->setEnabled(false);
    Layers().FindLayer("Main Layer")->MakeCurrent(C("a"));
    EXPECT_EQ(AccessibilityLayersManager::FocusNext(C("a"), true), C("c"));
    Layers().FindLayer("Main Layer")->MakeCurrent(C("c"));
    EXPECT_EQ(AccessibilityLayersManager::FocusNext(C("c"), false), C("a"));
    // Nothing can take the focus in a keep-focus layer that shows: the walk ends.
    for (const char* name : {"a", "b", "c"})
        C(name)->setEnabled(false);
    EXPECT_EQ(AccessibilityLayersManager::FocusNext(C("a"), true), nullptr);
    EXPECT_FALSE(C("a")->keyPressed(juce::KeyPress(juce::KeyPress::tabKey)));
    tree->removeFromDesktop();
}

TEST_F(AccessibilityLayersTest, TextsAndShortcutsComeFromTheDeclaration)
{
    ASSERT_TRUE(BuildPlain(R"(
        <accessibilitylayer title="Main Layer">
            <smartcomponent title="a" name="Volume" description="Output level" help="Drag" shortcut="Ctrl+s"/>
            <smartcomponent title="b" name="Pan" shortcut="Alt+p"/>
            <smartcomponent title="c" name="Mute"/>
        </accessibilitylayer>)"));
    EXPECT_EQ(C("a")->getTitle(), "Volume");
    EXPECT_EQ(C("a")->getDescription(), "Output level");
    EXPECT_EQ(C("a")->getHelpText(), "Shortcut: Ctrl+s . Drag");
    EXPECT_EQ(C("b")->getHelpText(), "Shortcut: Alt+p . ");
    EXPECT_EQ(C("c")->getHelpText(), "");
    const auto& shortcuts = Layers().GetShortcuts();
    ASSERT_EQ(shortcuts.count("Ctrl+s"), 1u);
    EXPECT_EQ(shortcuts.at("Ctrl+s").component, C("a"));
    EXPECT_EQ(shortcuts.at("Ctrl+s").modifiers, 2u);
    EXPECT_EQ(shortcuts.at("Ctrl+s").key, 's');
    // Key presses find shortcuts by text, whatever the case of the letter.
    EXPECT_EQ(Layers().FindShortcut(juce::KeyPress('S', juce::ModifierKeys::ctrlModifier, 0)), C("a"));
    EXPECT_EQ(Layers().FindShortcut(juce::KeyPress('p', juce::ModifierKeys::altModifier, 0)), C("b"));
    EXPECT_EQ(Layers().FindShortcut(juce::KeyPress('p', juce::ModifierKeys::ctrlModifier, 0)), nullptr);
}

TEST_F(AccessibilityLayersTest, AddChildPlaces)
{
    ASSERT_TRUE(BuildPlain(R"(<accessibilitylayer title="Main Layer"><smartcomponent title="a"/>
        <smartcomponent title="b"/></accessibilitylayer>)"));
    AccessibilityLayer* main = Layers().FindLayer("Main Layer");
    EXPECT_FALSE(main->AddChild(C("c"), 3));
    EXPECT_FALSE(main->AddChild(C("c"), -1));
    EXPECT_FALSE(main->AddChild(nullptr, 0));
    EXPECT_EQ(C("c")->GetAccessibilityLayer(), nullptr);
    EXPECT_TRUE(main->AddChild(C("c"), 2));
    main->MakeCurrent(C("b"));
    // Inserting at the current place keeps the current component current.
    EXPECT_TRUE(main->AddChild(C("d"), 1));
    EXPECT_EQ(main->GetChildren(), (std::vector<SmartComponent*>{C("a"), C("d"), C("b"), C("c")}));
    EXPECT_EQ(main->GetCurrentChild(), 2);
    EXPECT_EQ(ErrorOf([&] { main->AddChild(C("d"), 0); }),
              "[AccessibilityLayer] The component d is already a child of Main Layer");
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
        // Ctrl+S and Ctrl+s are one shortcut.
        {R"(<accessibilitylayer title="Main Layer"><smartcomponent title="a" shortcut="Ctrl+S"/>
            <smartcomponent title="b" shortcut="Ctrl+s"/></accessibilitylayer>)",
         "[AccessibilityLayersManager] The shortcut Ctrl+s is already used "},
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
    EXPECT_EQ(tree->GetAccessibilityLayer(), Layers().FindLayer("Main Layer"));
    const std::string second = Write("second.xml", R"(<rootnode><components x="0" y="0" w="800" h="600"/>
        <actions>)" + layer + "</actions></rootnode>");
    EXPECT_EQ(ErrorOf([&] { plain->BuildUI(second); }),
              "[AccessibilityLayersManager] The name Main Layer is already taken by an other layer ");
}

} // namespace
