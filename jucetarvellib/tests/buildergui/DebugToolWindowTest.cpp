// The debug tool window of the builder, on screen.
#include <gtest/gtest.h>

#include <algorithm>

#include "builder/UIBuilder.h"
#include "component/SmartComponent.h"
#include "midi/BasicMidiAssignmentManager.h"
#include "presets/manager/IPresetManager.h"
#include "tools/DebugWindow.h"

namespace
{

using namespace Tarvel::JuceTarvelLib;
using namespace Tarvel::JuceTarvelLib::DeclarativeUI;

// Gives the builder inert controller hooks: creation returns null and release does nothing, so the
// window is tested with no parameter behind it.
struct PlainBuilder : UIBuilder
{
    using UIBuilder::UIBuilder;
    IParameterController* CreateParameterController(int32_t, SmartComponent*, IViewControlled*) override
    {
        return nullptr;
    }
    void ReleaseParameterController(IParameterController*, int32_t) override {}
};

// Compares addresses, so it finds this very listener and not an equal one.
bool Listens(SmartComponent& component, ISmartComponentListener* listener)
{
    const auto& all = component.GetListeners();
    return std::find(all.begin(), all.end(), listener) != all.end();
}

TEST(DebugToolWindow, OneWindowListensUntilItIsClosed)
{
    // Declared before the builder, which gets their addresses, so they are destroyed after it.
    IPresetManager presets;
    BasicMidiAssignmentManager midi;
    SmartComponent root("root");
    PlainBuilder builder(&presets, &midi, &root);

    builder.OpenDebugToolWindow();
    DebugWindow* window = builder.GetDebugToolWindow();
    ASSERT_NE(window, nullptr);
    // Opening again while the window exists must return the same pointer, not a second window.
    builder.OpenDebugToolWindow();
    EXPECT_EQ(builder.GetDebugToolWindow(), window);
    EXPECT_TRUE(window->isOnDesktop());
    EXPECT_EQ(window->getName(), "Debug Tool Window");
    EXPECT_EQ(window->getBounds().getPosition(), juce::Point<int>(100, 100));
    DebugController* controller = &window->GetController();
    EXPECT_EQ(controller->GetView(), &builder);
    EXPECT_TRUE(Listens(root, controller));

    // The builder's pointer and the root's listener must be gone before the message loop runs
    // again.
    window->closeButtonPressed();
    EXPECT_EQ(builder.GetDebugToolWindow(), nullptr);
    EXPECT_TRUE(root.GetListeners().empty());
    // The window goes once the click that closed it has been handled.
    juce::MessageManager::getInstance()->runDispatchLoopUntil(50);
    // Counts the windows of the whole process, so one left open by another test fails here too.
    EXPECT_EQ(juce::TopLevelWindow::getNumTopLevelWindows(), 0);
}

} // namespace
