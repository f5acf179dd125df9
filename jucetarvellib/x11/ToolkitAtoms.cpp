#include "ToolkitAtoms.h"

#include "WindowStates.h"

// JUCE loads Xlib at run time and calls it through a table of its own, declared in its module
// header when asked for.
#define JUCE_GUI_BASICS_INCLUDE_XHEADERS 1
#include <juce_gui_basics/juce_gui_basics.h>

#include <X11/Xlib.h>
#include <X11/Xresource.h>
#include <sys/stat.h>
#include <unistd.h>

#include <array>
#include <atomic>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

namespace Tarvel::JuceTarvelLib
{

namespace
{

// The names JUCE creates whenever it opens its display (its atoms table, the settings
// manager's selection): created here a moment before it would.
constexpr std::array kCreatedAtDisplayOpen{
    "_NET_WM_USER_TIME",
    "_NET_ACTIVE_WINDOW",
    "_NET_WM_PID",
    "XdndAware",
    "XdndEnter",
    "XdndLeave",
    "XdndPosition",
    "XdndStatus",
    "XdndDrop",
    "XdndFinished",
    "XdndSelection",
    "XdndTypeList",
    "XdndActionList",
    "XdndActionCopy",
    "XdndActionPrivate",
    "XdndActionDescription",
    "XdndActionMove",
    "XdndActionLink",
    "XdndActionAsk",
    "_XEMBED",
    "_XEMBED_INFO",
    "UTF8_STRING",
    "text/plain;charset=utf-8",
    "text/plain",
    "text/uri-list",
    "CLIPBOARD",
    "TARGETS",
    "_XSETTINGS_SETTINGS",
    "_XSETTINGS_S0",
    // The frame's extents, which a window manager sets: JUCE asks for the name only if it exists
    // at each change of its window's properties (a score of them as a window is made and shown),
    // a round trip each where no window manager made it. Made here, it is answered from Xlib's
    // table; JUCE then reads the property that is not there, as it reads it under any manager.
    "_NET_FRAME_EXTENTS",
};

// The names JUCE asks for only if they exist as it opens its display and makes, shows and places
// a window (the window manager's protocols, states, actions and hints, the frame's extents, the
// work area), and those it creates only for a feature (a compositing manager's selection, the
// icon, a maximise): asked the same way, so that nothing is created that JUCE would not create.
constexpr std::array kAskedIfTheyExist{
    "WM_PROTOCOLS",
    "WM_TAKE_FOCUS",
    "WM_DELETE_WINDOW",
    "WM_CHANGE_STATE",
    "WM_STATE",
    "_NET_WM_PING",
    "_NET_WM_WINDOW_TYPE",
    "_NET_WM_STATE",
    "_NET_WM_STATE_HIDDEN",
    "_NET_WM_WINDOW_TYPE_NORMAL",
    "_NET_WM_STATE_FULLSCREEN",
    "_NET_WM_STATE_MAXIMIZED_HORZ",
    "_NET_WM_STATE_MAXIMIZED_VERT",
    "_NET_WM_ALLOWED_ACTIONS",
    "_NET_WM_ACTION_MOVE",
    "_NET_WM_ACTION_RESIZE",
    "_NET_WM_ACTION_FULLSCREEN",
    "_NET_WM_ACTION_MINIMIZE",
    "_NET_WM_ACTION_CLOSE",
    "_NET_WORKAREA",
    "_NET_CURRENT_DESKTOP",
    "_NET_WM_NAME",
    "_NET_WM_ICON_NAME",
    "_NET_WM_ICON",
    "_NET_WM_CM_S0",
    "_MOTIF_WM_HINTS",
    "_WIN_HINTS",
    "KWM_WIN_DECORATION",
    "_KDE_NET_WM_WINDOW_TYPE_OVERRIDE",
};

template <size_t N>
void AskTogether(::Display* display, const std::array<const char*, N>& names, Bool onlyIfExists = True)
{
    std::array<char*, N> asked{};
    for (size_t i = 0; i < N; ++i)
        asked[i] = const_cast<char*>(names[i]); // Xlib's prototype; the names are only read
    std::array<Atom, N> answers{};
    // As JUCE asks them; Xlib keeps each answer that names an atom.
    XInternAtoms(display, asked.data(), static_cast<int>(N), onlyIfExists, answers.data());
}

using OpenDisplay = ::Display* (*)(const char*);
std::atomic<bool> g_askAtDisplayOpen{false};
std::atomic<OpenDisplay> g_xOpenDisplay{nullptr};

// The user's resource files that Xlib reads at the first XGetDefault (~/.Xdefaults, the file
// $XENVIRONMENT names or ~/.Xdefaults-HOST), when one is there but is no regular file: a FIFO
// would hold the message thread for good, /dev/zero be read without end. Empty: none is.
std::string SpecialResourceFile()
{
    std::vector<std::string> files;
    const char* home = std::getenv("HOME");
    if (home != nullptr && *home == '/')
        files.push_back(std::string(home) + "/.Xdefaults");
    if (const char* environment = std::getenv("XENVIRONMENT"); environment != nullptr && *environment != '\0')
        files.emplace_back(environment);
    else if (char host[256] = {}; home != nullptr && *home == '/' && ::gethostname(host, sizeof host - 1) == 0)
        files.push_back(std::string(home) + "/.Xdefaults-" + host);
    for (const std::string& file : files)
    {
        struct stat status
        {
        };
        if (::stat(file.c_str(), &status) == 0 && !S_ISREG(status.st_mode))
            return file;
    }
    return std::string();
}

::Display* OpenDisplayAskingAtoms(const char* name)
{
    ::Display* display = g_xOpenDisplay.load()(name);
    if (display != nullptr)
    {
        // Xlib reads the resource files only for a display without a database: an empty one
        // is given instead, saying why.
        if (const std::string special = SpecialResourceFile(); !special.empty())
        {
            std::fprintf(stderr, "X resources are not read: %s is no regular file\n", special.c_str());
            XrmSetDatabase(display, XrmGetStringDatabase(""));
        }
        AskTogether(display, kCreatedAtDisplayOpen, False);
        AskTogether(display, kAskedIfTheyExist);
    }
    return display;
}

} // namespace

void AskToolkitAtomsTogether()
{
    g_askAtDisplayOpen = true;
}

void OpenToolkitDisplay()
{
    juce::XWindowSystem::getInstance();
}

void* ToolkitLookup(const char* name, void* found)
{
    if (found != nullptr && name != nullptr && g_askAtDisplayOpen.load() && std::strcmp(name, "XOpenDisplay") == 0)
    {
        g_xOpenDisplay = reinterpret_cast<OpenDisplay>(found);
        return reinterpret_cast<void*>(&OpenDisplayAskingAtoms);
    }
    return WindowStatesLookup(name, found);
}

} // namespace Tarvel::JuceTarvelLib
