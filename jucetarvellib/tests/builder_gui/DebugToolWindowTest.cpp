// The debug tool window of the builder, on screen.
#include <gtest/gtest.h>

#include <algorithm>

#include "core/builder/UIBuilder.h"
#include "core/component/SmartComponent.h"
#include "core/midi/BasicMidiAssignmentManager.h"
#include "core/presets/manager/IPresetManager.h"
#include "devtools/debug/DebugWindow.h"

namespace
{

using namespace Tarvel::JuceTarvelLib;
using namespace Tarvel::JuceTarvelLib::DeclarativeUI;

// Opens the debug window through a minimal UIBuilder and checks its whole life: a second open
// returns the same window, its controller listens to the root component, and closing it clears the
// builder's pointer and the root's listeners before the window itself goes. The builder makes no
// parameter controllers, because nothing here is bound to a parameter.
struct PlainBuilder : UIBuilder
{
    using UIBuilder::UIBuilder;
    IParameterController* CreateParameterController(int32_t, SmartComponent*, IViewControlled*) override
    {
        return nullptr;
    }
    void ReleaseParameterController(IParameterController*, int32_t) override {}
};

bool Listens(SmartComponent& component, ISmartComponentListener* listener)
{
    const auto& all = component.GetListeners();
    return std::find(all.begin(), all.end(), listener) != all.end();
}

TEST(DebugToolWindow, OneWindowListensUntilItIsClosed)
{
    // The builder holds pointers to these three, so they are declared first and are destroyed
    // after it.
    IPresetManager presets;
    BasicMidiAssignmentManager midi;
    SmartComponent root("root");
    PlainBuilder builder(&presets, &midi, &root);

    Tarvel::JuceTarvelLib::Debug::RegisterDebugTools();
    builder.OpenDebugWindow();
    DebugWindow* window = builder.GetDebugWindow();
    ASSERT_NE(window, nullptr);
    builder.OpenDebugWindow();
    EXPECT_EQ(builder.GetDebugWindow(), window);
    EXPECT_TRUE(window->isOnDesktop());
    EXPECT_EQ(window->getName(), "Debug Tool Window");
    EXPECT_EQ(window->getBounds().getPosition(), juce::Point<int>(100, 100));
    // Taken by address from the open window, so it is used only before the close below.
    Debug::DebugController* controller = &window->GetController();
    EXPECT_EQ(controller->GetBuilder(), &builder);
    EXPECT_TRUE(Listens(root, controller));

    window->closeButtonPressed();
    EXPECT_EQ(builder.GetDebugWindow(), nullptr);
    // Checking for an empty list avoids using the controller pointer after the close.
    EXPECT_TRUE(root.GetListeners().empty());
    // The window goes once the click that closed it has been handled.
    juce::MessageManager::getInstance()->runDispatchLoopUntil(50);
    // This count covers the whole process, so a window left open by another test would show up
    // here too.
    EXPECT_EQ(juce::TopLevelWindow::getNumTopLevelWindows(), 0);
}

} // namespace
