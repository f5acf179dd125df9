// Focus layers, group outlines, voice groups and copy icons in a real window under Xvfb: keys
// typed and clicks made through the X server, the results read from the focus, the wire and
// the screen's pixels.
#include "OnScreenFixture.h"

#include <iostream>

#include "core/actions/groups/CopySelector.h"
#include "core/actions/groups/GroupDispatcher.h"
#include "core/actions/groups/GroupVoiceManager.h"
#include "core/component/AccessibilityLayers.h"
#include "core/widgets/buttons/CopyIcon.h"

namespace
{

using namespace BehaviourTest;
using TestSupport::Settle;
using TestSupport::WaitFor;

class CopyingPresets : public IPresetManager
{
public:
    bool CopyChild(int32_t source, int32_t target) override
    {
        copies.push_back(std::to_string(source) + "->" + std::to_string(target));
        return true;
    }
    std::vector<std::string> copies;
};

// Acts inside a menu's modal loop: once the menu is up, picks its last item with the keyboard,
// as a user would.
class MenuPicker : public juce::Timer
{
public:
    explicit MenuPicker(juce::Component* root)
        : m_root(root)
    {
        startTimer(50);
    }
    void timerCallback() override
    {
        juce::Component* menu = nullptr;
        auto& desktop = juce::Desktop::getInstance();
        for (int i = 0; i < desktop.getNumComponents(); ++i)
            if (juce::Component* c = desktop.getComponent(i); c != m_root && c->isShowing())
                menu = c;
        if (menu == nullptr || ++m_ticks < 3)
            return;
        stopTimer();
        menu->keyPressed(juce::KeyPress(juce::KeyPress::upKey));
        menu->keyPressed(juce::KeyPress(juce::KeyPress::returnKey));
        picked = true;
    }
    bool picked = false;

private:
    juce::Component* m_root;
    int m_ticks = 0;
};

class GroupsAndFocusOnScreen : public OnScreenFixture
{
protected:
    void SetUp() override
    {
        OnScreenFixture::SetUp();
        builder = std::make_unique<TestBuilder>(&copying, &midi, root.get(), registry, calls);
    }
    // Shown and holding the X input focus, so that typed keys reach it.
    void ShowFocused()
    {
        Show();
        juce::Desktop::setMousePosition({1500, 1100});
        ASSERT_TRUE(HoldsXFocus());
    }
    void Click(juce::Component& c)
    {
        pointer.Move(c.getScreenBounds().getCentre());
        Settle(30);
        pointer.Press(true);
        Settle(40);
        pointer.Press(false);
        Settle(60);
    }
    bool Focused(const char* name) { return Component(name)->hasKeyboardFocus(false); }
    bool HoldsXFocus()
    {
        int tick = 0;
        return WaitFor([&] {
            if (root->getPeer() != nullptr && root->getPeer()->isFocused())
                return true;
            if (tick++ % 25 == 0)
                root->toFront(true);
            return false;
        });
    }
    // Types the key and waits for the focus to reach the named component. A key the X server
    // delivered to no window of ours (the window had lost the X focus) leaves the focus where it
    // was: the window is brought back and the key typed again, as a user would. A focus that
    // moved to the wrong component is a failure at once.
    bool TypeUntilFocused(const char* modifier, const char* key, const char* name)
    {
        juce::Component* before = juce::Component::getCurrentlyFocusedComponent();
        for (int attempt = 0; attempt < 2; ++attempt)
        {
            const bool xFocus = HoldsXFocus();
            if (modifier == nullptr)
                pointer.TypeKey(key);
            else
                pointer.TypeKeyWith(modifier, key);
            if (WaitFor([&] { return Focused(name); }))
                return true;
            juce::Component* now = juce::Component::getCurrentlyFocusedComponent();
            std::cerr << "[  RETRY   ] " << key << " towards " << name << ": X focus before the key " << xFocus
                      << ", now " << (root->getPeer() != nullptr && root->getPeer()->isFocused()) << "; focus on "
                      << (now != nullptr ? now->getName() + " / " + now->getTitle() : juce::String("nothing")) << "\n";
            if (now != before)
                return false;
        }
        return false;
    }
    uint32_t PixelOf(const char* name, juce::Point<int> offset)
    {
        return pointer.PixelAt(Component(name)->getScreenPosition() + offset);
    }

    CopyingPresets copying;
};

TEST_F(GroupsAndFocusOnScreen, TabShiftTabShortcutsAndDeletionMoveTheFocus)
{
    std::string boxes;
    int x = 20;
    for (const char* name : {"a", "b", "c", "d", "e", "f"})
    {
        boxes += std::string(R"(<box title=")") + name + R"(" bg-color="#FF606060" x=")" + std::to_string(x) +
                 R"(" y="20" w="40" h="40"/>)";
        x += 60;
    }
    ASSERT_TRUE(Build(boxes, R"(
        <accessibilitylayer title="Main Layer">
            <smartcomponent title="a" name="Alpha" description="The first" help="Start here"/>
            <smartcomponent title="b"/>
            <accessibilitylayer title="Inner"><smartcomponent title="c"/>
                <smartcomponent title="d" shortcut="Ctrl+s"/></accessibilitylayer>
            <accessibilitylayer title="Ring" keep-focus="1"><smartcomponent title="e"/><smartcomponent title="f"/>
            </accessibilitylayer>
        </accessibilitylayer>)"));
    ShowFocused();
    ASSERT_FALSE(HasFatalFailure());

    // The texts reach the accessibility handler.
    juce::AccessibilityHandler* handler = Component("a")->getAccessibilityHandler();
    ASSERT_NE(handler, nullptr);
    EXPECT_EQ(handler->getTitle(), "Alpha");
    EXPECT_EQ(handler->getDescription(), "The first");
    EXPECT_EQ(handler->getHelp(), "Start here");
    EXPECT_EQ(Component("d")->getHelpText(), "Shortcut: Ctrl+s . ");

    Component("a")->grabKeyboardFocus();
    ASSERT_TRUE(WaitFor([&] { return Focused("a"); }));
    // Through the main layer, into the nested one, then round the keep-focus layer.
    for (const char* next : {"b", "c", "d", "e", "f", "e"})
        ASSERT_TRUE(TypeUntilFocused(nullptr, "Tab", next)) << next;
    ASSERT_TRUE(TypeUntilFocused("Shift_L", "Tab", "f"));
    // The shortcut, then back with Shift+Tab.
    ASSERT_TRUE(TypeUntilFocused("Control_L", "s", "d"));
    ASSERT_TRUE(TypeUntilFocused("Shift_L", "Tab", "c"));

    // Deleting the focused component moves the focus on as Tab would.
    root->DeleteSmartChild(Component("c"));
    EXPECT_TRUE(WaitFor([&] { return Focused("d"); }));

    // With every member disabled Tab finds nothing: the key is not taken and nothing hangs.
    for (const char* name : {"a", "b", "d", "e", "f"})
        Component(name)->setEnabled(false);
    SmartComponent* d = Component("d");
    EXPECT_FALSE(d->SmartComponent::keyPressed(juce::KeyPress(juce::KeyPress::tabKey)));
    pointer.TypeKey("Tab");
    Settle(100);
}

TEST_F(GroupsAndFocusOnScreen, RealClicksOutlineGroupsMoveVoicesAndCopyParts)
{
    for (int32_t id = 1; id <= 2; ++id)
        registry.At(id).items = {"0", "1", "2", "3", "4"};
    for (int32_t id = 10; id <= 11; ++id)
        registry.At(id).items = {"1", "2", "3"};
    registry.At(11).value = 0.5f;
    registry.At(30).items = {"0", "1", "2"};
    for (int32_t id = 31; id <= 32; ++id)
        registry.At(id).items = {"off", "on"};
    ASSERT_TRUE(Build(R"(
        <box title="Ground" bg-color="#FF000000" x="0" y="0" w="800" h="600"/>
        <box title="C1" bg-color="#FF303030" border="1" border-thickness="6" x="20" y="20" w="80" h="40"/>
        <box title="C2" bg-color="#FF303030" border="1" border-thickness="6" x="120" y="20" w="80" h="40"/>
        <combobox title="V0" param="10" show-popup="0" bg-color="#FF404040" x="20" y="100" w="80" h="30"/>
        <button title="E0" bg-color="#FF202020" x="110" y="100" w="30" h="30"/>
        <combobox title="V1" param="11" show-popup="0" bg-color="#FF404040" x="20" y="150" w="80" h="30"/>
        <button title="E1" bg-color="#FF202020" x="110" y="150" w="30" h="30"/>
        <copyicon title="I1" index="1" bg-color="#FF404040" copy-color="#FF28C897" x="20" y="220" w="40" h="40"/>
        <copyicon title="I2" index="2" bg-color="#FF404040" copy-color="#FF28C897" x="80" y="220" w="40" h="40"/>
        <rec title="Log" x="0" y="590" w="1" h="1"/>)",
                      R"(<group_dispatcher title="G">
            <node name="E1" param="1"><component name="C1"/></node>
            <node name="E2" param="2"><component name="C2"/></node></group_dispatcher>
        <groupvoicemanager title="GV" nb-voices="3">
            <voice group_component="V0" edit_component="E0"/><voice group_component="V1" edit_component="E1"/>
        </groupvoicemanager>
        <copyselector title="CS" nb-components="2" param="30">
            <multiple_params param="31"/><multiple_params param="32"/>
            <component name="I1"/><component name="I2"/></copyselector>
        <connect signal="TrigCopy" src="CS" slot="Void" dest="Log"/>
        <connect signal="TrigPaste" src="CS" slot="Void" dest="Log"/>)"));
    auto* groups = Action<GroupDispatcher>("G");
    auto* voices = Action<GroupVoiceManager>("GV");
    ASSERT_NE(groups, nullptr);
    ASSERT_NE(voices, nullptr);
    ShowFocused();
    ASSERT_FALSE(HasFatalFailure());

    // In edit mode, a click puts C1 in group 2: its outline turns the group's colour.
    Call<void(int)>(*groups, "EditModeChanged", 1);
    Call<void(int)>(*groups, "CurrentGroupNumberChanged", 2);
    Click(*Component("C1"));
    ASSERT_TRUE(WaitFor([&] { return registry.At(1).value == 0.5f; }));
    EXPECT_TRUE(WaitFor([&] {
        return TestSupport::XServerPointer::Near(PixelOf("C1", {2, 20}), 0xEC9CF9, 30);
    })) << std::hex
        << PixelOf("C1", {2, 20});
    EXPECT_FALSE(TestSupport::XServerPointer::Near(PixelOf("C2", {2, 20}), 0xEC9CF9, 30));

    // A click on voice 0's combobox opens the group menu; its last item makes a new group,
    // copied from the edited group first.
    EXPECT_EQ(voices->GetEditedGroup(), 0);
    registry.TakeWrites();
    MenuPicker picker(root.get());
    Click(*Component("V0"));
    ASSERT_TRUE(WaitFor([&] { return picker.picked; }));
    Settle(100);
    // Groups 0 and 1 are used of three: the last item is "Create New group", group 2.
    EXPECT_EQ(copying.copies, std::vector<std::string>{"0->2"});
    EXPECT_EQ(registry.TakeWrites(), std::vector<std::string>{"10=1!"});
    EXPECT_EQ(voices->GetEditedGroup(), 2);

    // A click on an icon starts a copy: it and its neighbour enter copy mode (the copy
    // colour on screen); a click on the other pastes.
    Click(*Component("I1"));
    ASSERT_TRUE(WaitFor([&] { return Action<CopySelector>("CS")->GetState() == 1; }));
    EXPECT_TRUE(WaitFor([&] {
        return TestSupport::XServerPointer::Near(PixelOf("I2", {20, 20}), 0x28C897, 30);
    })) << std::hex
        << PixelOf("I2", {20, 20});
    Click(*Component("I2"));
    EXPECT_TRUE(WaitFor([&] { return calls.size() >= 2; }));
    EXPECT_EQ(TakeCalls(), (std::vector<std::string>{"Log.Void()", "Log.Void()"}));
    EXPECT_FLOAT_EQ(registry.At(30).value, 1.0f);
    EXPECT_FLOAT_EQ(registry.At(32).value, 1.0f);
}

} // namespace
