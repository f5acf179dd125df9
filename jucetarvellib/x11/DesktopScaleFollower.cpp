#include "DesktopScaleFollower.h"

#include <atomic>
#include <cmath>
#include <optional>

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
    Platform::DesktopScale wanted;
    if (auto* system = juce::XWindowSystem::getInstanceWithoutCreating(); system != nullptr && system->getDisplay())
    {
        // What JUCE's connection read as it opened (the settings manager's settings, the server's
        // resources), rather than the same over a connection of its own before the window shows.
        juce::XWindowSystemUtilities::ScopedXLock lock;
        std::optional<int> factor;
        if (const auto* settings = system->getXSettings())
            if (const auto setting = settings->getSetting("Gdk/WindowScalingFactor");
                setting.type == juce::XWindowSystemUtilities::XSetting::Type::integer)
                factor = setting.integerValue;
        wanted = Platform::DesktopScaleFrom(factor, XResourceManagerString(system->getDisplay()));
    }
    else
        wanted = Platform::ReadDesktopScale();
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
// The settings daemon's window whose changes and end are kept from JUCE (None without a
// daemon), the selection its owner holds ("_XSETTINGS_S<screen>") and the "MANAGER" message a
// new owner sends to the root window (message thread, or under the display's lock).
std::atomic<::Window> g_watched{None};
Atom g_selection = None;
Atom g_manager = None;

void SayChanged(bool ended)
{
    if (g_settingsChanged)
        g_settingsChanged(ended);
}

// A new settings daemon took the selection: its window is watched as the first one was, and
// its scale said.
void WatchNewDaemon(::Window window)
{
    JUCE_ASSERT_MESSAGE_THREAD
    auto* system = juce::XWindowSystem::getInstanceWithoutCreating();
    auto* symbols = juce::X11Symbols::getInstance();
    if (system == nullptr || symbols == nullptr || system->getDisplay() == nullptr)
        return;
    {
        juce::XWindowSystemUtilities::ScopedXLock lock;
        symbols->xSelectInput(system->getDisplay(), window, PropertyChangeMask | StructureNotifyMask);
        // In force at the server before the scale is read: a change after the read is heard.
        symbols->xSync(system->getDisplay(), False);
    }
    g_watched = window;
    SayChanged(false);
}

// Under JUCE's lock of the display, as it reads an event.
int NextEventWithoutSettingsChanges(::Display* display, XEvent* event)
{
    const int result = g_previousNext(display, event);
    auto* system = juce::XWindowSystem::getInstanceWithoutCreating();
    if (event == nullptr || system == nullptr || display != system->getDisplay())
        return result;
    if (event->type == ClientMessage && g_manager != None && event->xclient.message_type == g_manager &&
        event->xclient.format == 32 && static_cast<Atom>(event->xclient.data.l[1]) == g_selection)
    {
        const auto window = static_cast<::Window>(event->xclient.data.l[2]);
        juce::MessageManager::callAsync([window] { WatchNewDaemon(window); });
        return result;
    }
    const ::Window watched = g_watched;
    if (watched == None || event->xany.window != watched ||
        (event->type != PropertyNotify && event->type != DestroyNotify))
        return result;
    // JUCE passes by an event of no window.
    event->xany.window = None;
    // The settings window destroyed: the daemon ended (its settings are gone, not changed).
    const bool ended = event->type == DestroyNotify;
    if (ended)
        g_watched = None;
    juce::MessageManager::callAsync([ended] { SayChanged(ended); });
    return result;
}

} // namespace

void KeepDesktopSettingsOfTheStart(std::function<void(bool ended)> changed)
{
    JUCE_ASSERT_MESSAGE_THREAD
    g_settingsChanged = std::move(changed);
    auto* symbols = juce::X11Symbols::getInstance();
    auto* system = juce::XWindowSystem::getInstanceWithoutCreating();
    if (g_previousNext != nullptr || symbols == nullptr || symbols->xNextEvent == nullptr || system == nullptr ||
        system->getDisplay() == nullptr)
        return;
    ::Display* display = system->getDisplay();
    {
        juce::XWindowSystemUtilities::ScopedXLock lock;
        const std::string selection = "_XSETTINGS_S" + std::to_string(DefaultScreen(display));
        g_selection = symbols->xInternAtom(display, selection.c_str(), False);
        g_manager = symbols->xInternAtom(display, "MANAGER", False);
        // A daemon that starts later (or after the first one ended) says so to the root window.
        const ::Window root = RootWindow(display, DefaultScreen(display));
        XWindowAttributes attributes = {};
        if (symbols->xGetWindowAttributes(display, root, &attributes) != 0)
            symbols->xSelectInput(display, root, attributes.your_event_mask | StructureNotifyMask);
    }
    if (auto* settings = system->getXSettings())
        g_watched = settings->getSettingsWindow();
    g_previousNext = symbols->xNextEvent;
    symbols->xNextEvent = NextEventWithoutSettingsChanges;
}

} // namespace Tarvel::JuceTarvelLib
