#include "DesktopScaleFollower.h"

#include <cmath>

// JUCE's X window system and its table of Xlib calls, declared in its module header when asked for.
#define JUCE_GUI_BASICS_INCLUDE_XHEADERS 1
#include <juce_gui_basics/juce_gui_basics.h>

#include <utility>

#include "platform/DesktopScale.h"

namespace Tarvel::JuceTarvelLib
{

std::string FollowDesktopScale(double* scale)
{
    juce::Desktop& desktop = juce::Desktop::getInstance();
    const juce::Displays::Display* primary = desktop.getDisplays().getPrimaryDisplay();
    const double global = desktop.getGlobalScaleFactor();
    // The display's scale includes the global factor set so far.
    const double display = primary != nullptr && global > 0 ? primary->scale / global : 1.0;
    const Platform::DesktopScale wanted = Platform::ReadDesktopScale();
    std::string said;
    if (!wanted.source.empty() && display > 0)
    {
        const double factor = wanted.factor / display;
        if (std::abs(factor - global) > 0.01)
            desktop.setGlobalScaleFactor(static_cast<float>(factor));
        said = wanted.source;
    }
    if (scale != nullptr)
        *scale = display * desktop.getGlobalScaleFactor();
    return said;
}

namespace
{

int (*g_previousNext)(::Display*, XEvent*) = nullptr;
std::function<void(bool)> g_settingsChanged;

// Under JUCE's lock of the display, as it reads an event.
int NextEventWithoutSettingsChanges(::Display* display, XEvent* event)
{
    const int result = g_previousNext(display, event);
    auto* system = juce::XWindowSystem::getInstanceWithoutCreating();
    auto* settings = system != nullptr ? system->getXSettings() : nullptr;
    if (event == nullptr || settings == nullptr || display != system->getDisplay() ||
        event->xany.window != settings->getSettingsWindow() ||
        (event->type != PropertyNotify && event->type != DestroyNotify))
        return result;
    // JUCE passes by an event of no window.
    event->xany.window = None;
    // The settings window destroyed: the daemon ended (its settings are gone, not changed).
    const bool ended = event->type == DestroyNotify;
    if (g_settingsChanged)
        juce::MessageManager::callAsync([ended] {
            if (g_settingsChanged)
                g_settingsChanged(ended);
        });
    return result;
}

} // namespace

void KeepDesktopSettingsOfTheStart(std::function<void(bool ended)> changed)
{
    JUCE_ASSERT_MESSAGE_THREAD
    g_settingsChanged = std::move(changed);
    auto* symbols = juce::X11Symbols::getInstance();
    if (g_previousNext != nullptr || symbols == nullptr || symbols->xNextEvent == nullptr)
        return;
    g_previousNext = symbols->xNextEvent;
    symbols->xNextEvent = NextEventWithoutSettingsChanges;
}

} // namespace Tarvel::JuceTarvelLib
