// Hooks of the developer tools: a listener on every built component, the tutorial editor,
// the debug tool window and the marker files of hidden modes.
#include <filesystem>
#include <fstream>
#include <map>
#include <vector>

#include <juce_gui_basics/juce_gui_basics.h>

#include "platform/PlatformFolders.h"
#include "core/builder/UIBuilder.h"
#include "core/builder/IBuilderBoundListener.h"
#include "CLog.h"
#include "core/component/SmartComponent.h"

namespace Tarvel::JuceTarvelLib::DeclarativeUI
{

struct UIBuilder::ListenedComponents
{
    std::map<ISmartComponentListener* const*, std::vector<juce::Component::SafePointer<SmartComponent>>> bySlot;
};

void UIBuilder::ExchangeListener(ISmartComponentListener*& current, ISmartComponentListener* replacement)
{
    if (replacement == current)
        return;
    if (m_listened == nullptr)
        m_listened = std::make_shared<ListenedComponents>();
    std::vector<juce::Component::SafePointer<SmartComponent>>& reached = m_listened->bySlot[&current];
    if (current != nullptr)
        for (const juce::Component::SafePointer<SmartComponent>& component : reached)
            if (component != nullptr)
                RemoveListener(component.getComponent(), current);
    reached.clear();
    current = replacement;
    if (replacement != nullptr)
        for (const auto& [name, component] : m_context.components)
            if (component != nullptr)
            {
                AddListener(component, replacement);
                reached.emplace_back(component);
            }
}

void UIBuilder::SetDebugListener(ISmartComponentListener* listener)
{
    if (listener == m_componentListener)
        return;
    if (auto* controller = dynamic_cast<IBuilderBoundListener*>(listener))
        controller->SetBuilder(this);
    ExchangeListener(m_componentListener, listener);
}

void UIBuilder::SetTutorialEditor(ISmartComponentListener* editor)
{
    if (editor == m_tutorialEditor)
        return;
    ExchangeListener(m_tutorialEditor, editor);
    if (auto* component = dynamic_cast<SmartComponent*>(editor))
        component->InitAfterAllGUILoaded();
}

namespace
{

DebugToolWindowMaker& UIBuilderDeveloperHooksWindowMaker()
{
    static DebugToolWindowMaker maker;
    return maker;
}

} // namespace

void UIBuilder::SetDebugToolWindowMaker(DebugToolWindowMaker maker)
{
    JUCE_ASSERT_MESSAGE_THREAD
    UIBuilderDeveloperHooksWindowMaker() = std::move(maker);
}

bool UIBuilder::HasDebugToolWindowMaker()
{
    return static_cast<bool>(UIBuilderDeveloperHooksWindowMaker());
}

void UIBuilder::OpenDebugWindow()
{
    JUCE_ASSERT_MESSAGE_THREAD
    if (m_debugToolWindow != nullptr)
        return;
    const DebugToolWindowMaker& maker = UIBuilderDeveloperHooksWindowMaker();
    if (!maker)
    {
        CLog::Log("gui", CLog::Warning, "No debug tool window in this program");
        return;
    }
    DebugToolWindow made = maker(m_presetManager, [this] {
        SetDebugListener(nullptr);
        // Deleted after the click that closes it has been handled.
        juce::MessageManager::callAsync(
            [window = std::shared_ptr<juce::DocumentWindow>(m_debugToolWindow.release())] { (void)window; });
    });
    if (made.window == nullptr)
        return;
    m_debugToolWindow = std::move(made.window);
    // The native window is made once, at its final size: a window made at JUCE's default size
    // and resized at once can take that first size back from the window manager's late answer
    // on a busy machine.
    m_debugToolWindow->removeFromDesktop();
    m_debugToolWindow->setUsingNativeTitleBar(true);
    m_debugToolWindow->setBounds(100, 100, 500, 680);
    m_debugToolWindow->addToDesktop();
    m_debugToolWindow->setVisible(true);
    SetDebugListener(made.listener);
}

void UIBuilder::CloseDebugWindow()
{
    JUCE_ASSERT_MESSAGE_THREAD
    if (m_debugToolWindow == nullptr)
        return;
    SetDebugListener(nullptr);
    m_debugToolWindow.reset();
}

bool UIBuilder::IsModeEnabled(const std::string& mode)
{
    // Switch files are read from folders only the user or root can write.
    const std::string fileName = mode + "mode.txt";
    std::string configHome;
    if (Platform::GetConfigHome(configHome) && std::ifstream(configHome + "/Tarvel/" + fileName))
        return true;
    return static_cast<bool>(std::ifstream("/etc/Tarvel/" + fileName));
}

} // namespace Tarvel::JuceTarvelLib::DeclarativeUI
