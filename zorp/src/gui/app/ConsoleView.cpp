#include "gui/app/ConsoleView.h"

#include <malloc.h>

#include "platform/DesktopWindows.h"
#include "core/widgets/windows/TTopLevelComponent.h"

namespace Tarvel::Baltaro
{

void ConsoleView::LoadDeviceGUI(const std::string& path)
{
    // The device description places its root, "Device View", at the position it has at the
    // full size; at any other size the base interface's own layout of it holds.
    SmartComponent* deviceView = GetBaseBuilder().GetDeviceView();
    const juce::Point<int> position = deviceView != nullptr ? deviceView->getPosition() : juce::Point<int>();
    // The names point into the interface that goes now.
    ForgetChannelNames();
    deviceGuiFailed = !BuildDeviceGUI(path);
    if (deviceView != nullptr)
        deviceView->setTopLeftPosition(position);
    WatchUnitState();
    if (!deviceGuiFailed)
        ShowChannelNames();
    if (deviceGuiFailed)
        QuilletView::ShowNoDevice(true, lastMessage);
    else if (settingsPending)
        OpenSettingsWhenShown();
    // The interface this one replaced leaves its memory free in the allocator, which keeps it:
    // a run of switches grew the resident set by some 20 MiB. It goes back to the system once
    // the switch's own messages have run (a few milliseconds against the build's tens).
    juce::MessageManager::callAsync([] { ::malloc_trim(0); });
}

void ConsoleView::OpenSettingsWhenShown()
{
    settingsPending = FindDeviceComponent("Preferences Button") == nullptr;
    if (!settingsPending)
        ClickPreferencesButton();
}

bool ConsoleView::HandleKey(const juce::KeyPress& key)
{
    if (key.getKeyCode() == juce::KeyPress::escapeKey)
        for (const char* name : {"Settings Window", "ShortcutsPanel"})
            if (auto* panel = dynamic_cast<JuceTarvelLib::TTopLevelComponent*>(FindDeviceComponent(name));
                panel != nullptr && panel->isVisible() && panel->keyPressed(key))
                return true;
    return QuilletView::HandleKey(key);
}

void ConsoleView::UnloadDeviceGUI()
{
    deviceGuiFailed = false;
    QuilletView::UnloadDeviceGUI();
}

void ConsoleView::ShowNoDevice(bool show, const std::string& message)
{
    lastMessage = message;
    QuilletView::ShowNoDevice(show || deviceGuiFailed, message);
}

void ConsoleView::BringToFront()
{
    auto* window = dynamic_cast<juce::DocumentWindow*>(getTopLevelComponent());
    if (window == nullptr)
        return;
    if (window->isMinimised())
        window->setMinimised(false);
    const auto desktop = Platform::CreateX11DesktopWindows();
    const auto activate = [&desktop](juce::Component& top) {
        top.toFront(true);
        // A window manager that prevents focus stealing ignores a raise of the program's own;
        // the activation request goes through it as a pager's would.
        if (auto* peer = top.getPeer())
            if (desktop)
                desktop->RestoreAndActivate(reinterpret_cast<Platform::WindowId>(peer->getNativeHandle()));
    };
    // A dialog or chooser the user has open is what is raised and activated, alone: it stands
    // over the window it belongs to, and an activation of the window first would take the
    // keyboard from it, so that what the user types at once went nowhere.
    juce::Component* modal = juce::Component::getCurrentlyModalComponent();
    if (modal != nullptr && modal->getTopLevelComponent() != window)
    {
        activate(*modal->getTopLevelComponent());
        return;
    }
    activate(*window);
}

} // namespace Tarvel::Baltaro
