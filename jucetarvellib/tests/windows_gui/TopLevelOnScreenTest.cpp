// A top-level component in a real window: where the keyboard focus goes when it opens and
// closes, and which Escape closes it.
#include <gtest/gtest.h>

#include "OnScreenSupport.h"
#include "core/widgets/textbox/TextBox.h"
#include "core/component/AccessibilityLayers.h"
#include "core/widgets/windows/TTopLevelComponent.h"

namespace
{

using namespace Tarvel::JuceTarvelLib;
using DeclarativeUI::SmartComponent;

struct Scene
{
    Scene()
    {
        holder.setBounds(50, 50, 600, 400);
        holder.addAndMakeVisible(*box);
        box->setBounds(10, 10, 200, 24);
        holder.addAndMakeVisible(other);
        other.setBounds(10, 50, 100, 24);
        other.setWantsKeyboardFocus(true);
        holder.addChildComponent(top);
        top.setBounds(0, 0, 200, 100);
        top.UpdateAfterChildrenLoading();
        box->UpdateAfterChildrenLoading();
        box->UpdateChildrenLayout();
        // The real pointer stays away: warping it into the window takes the focus on a bare
        // X server. A bare X server focuses only a mapped window: ask until JUCE knows.
        juce::Desktop::setMousePosition({1500, 1100});
        holder.addToDesktop(juce::ComponentPeer::windowIsTemporary);
        holder.setVisible(true);
        int tick = 0;
        EXPECT_TRUE(OnScreen::PumpUntil([&] {
            if (holder.getPeer() != nullptr && holder.getPeer()->isFocused())
                return true;
            if (tick++ % 25 == 0)
                holder.toFront(true);
            return false;
        }));
        juce::MessageManager::getInstance()->runDispatchLoopUntil(300);
    }
    ~Scene() { holder.removeChildComponent(&top); }

    void FocusTheBox()
    {
        box->SetEditMode(true);
        EXPECT_TRUE(OnScreen::PumpUntil([&] { return box->GetEditor().hasKeyboardFocus(false); }));
    }

    SmartComponent holder{"holder"};
    std::unique_ptr<TextBox> box = std::make_unique<TextBox>("box", [] {
        TextBoxAttribute settings;
        settings.editable = true;
        return settings;
    }());
    SmartComponent other{"other"};
    TTopLevelComponent top{"top", TTopLevelComponent::CenterOnOpening | TTopLevelComponent::CloseOnEscape};
};

TEST(TopLevelOnScreenTest, FocusComesBackAndCtrlEscapeKeepsItOpen)
{
    Scene scene;
    scene.FocusTheBox();

    scene.top.Show();
    EXPECT_TRUE(OnScreen::PumpUntil([&] { return scene.top.hasKeyboardFocus(false); }));
    // A layout while open shows it again; the box stays the one to get the focus back.
    scene.top.setSize(220, 100);

    const juce::KeyPress ctrlEscape(juce::KeyPress::escapeKey, juce::ModifierKeys::ctrlModifier, 0);
    OnScreen::PressKey(scene.holder, ctrlEscape);
    EXPECT_TRUE(scene.top.isVisible());
    OnScreen::PressKey(scene.holder, juce::KeyPress(juce::KeyPress::escapeKey));
    EXPECT_FALSE(scene.top.isVisible());
    EXPECT_TRUE(OnScreen::PumpUntil([&] { return scene.box->GetEditor().hasKeyboardFocus(false); }));
}

TEST(TopLevelOnScreenTest, DeletedFocusHolderFallsBackToTheLayer)
{
    Scene scene;
    DeclarativeUI::AccessibilityLayersManager manager;
    DeclarativeUI::AccessibilityLayer layer(&manager, "popups");
    layer.Add(&scene.other);
    manager.AddLayer(&layer);
    scene.top.SetAccessibilityLayer(&layer);

    scene.FocusTheBox();
    scene.top.Show();
    EXPECT_TRUE(OnScreen::PumpUntil([&] { return scene.top.hasKeyboardFocus(false); }));
    scene.box.reset();
    scene.top.Hide();
    EXPECT_TRUE(OnScreen::PumpUntil([&] { return scene.other.hasKeyboardFocus(false); }));
    scene.top.SetAccessibilityLayer(nullptr);
}

} // namespace
