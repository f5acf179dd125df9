#include "gui/app/ConsoleView.h"

#include "widgets/windows/TTopLevelComponent.h"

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

} // namespace Tarvel::Baltaro
