#pragma once

#include <memory>
#include <string>

// Top-level windows of other programs on the user's desktop: find one by its exact title,
// restore it and bring it to the front.
namespace Tarvel::Platform
{

// 0 stands for no window.
using WindowId = unsigned long;

// Threads: any; an implementation serialises its own calls.
class IDesktopWindows
{
public:
    virtual ~IDesktopWindows() = default;
    // The first top-level window whose title is exactly title; 0 when there is none, when
    // there is no display or when the display answers with an error.
    virtual WindowId FindTopLevelWindow(const std::string& title) = 0;
    // Restores the window when it is iconified and makes it the active window; false when
    // the window is gone or there is no display.
    virtual bool RestoreAndActivate(WindowId window) = 0;
};

// The X11 desktop of $DISPLAY (or of the given display name), over a connection of its own
// opened on first use. Under a window manager that speaks EWMH the window is found through
// _NET_CLIENT_LIST and activated with _NET_ACTIVE_WINDOW; on a bare server the root's
// children are searched and the window is mapped, raised and focused.
std::unique_ptr<IDesktopWindows> CreateX11DesktopWindows(const std::string& displayName = std::string());

// Whether two display names ("host:display.screen", as $DISPLAY) name one X server: the screen
// is left out, and no host is the same as "unix" (the local socket). Unreadable names are the
// same only when they are equal.
bool IsSameDisplay(const std::string& first, const std::string& second);

// A connection to an X server that does nothing but stay open; closed when this goes.
class HeldDisplayConnection
{
public:
    explicit HeldDisplayConnection(void* display);
    ~HeldDisplayConnection();
    HeldDisplayConnection(const HeldDisplayConnection&) = delete;
    HeldDisplayConnection& operator=(const HeldDisplayConnection&) = delete;

private:
    void* m_display;
};

// Whether an X server answers at $DISPLAY (or at the given display name): a connection is
// opened and closed again. False with $DISPLAY unset or empty, as over SSH without X
// forwarding or on a Wayland session without XWayland; displayName then says which display
// was tried ("" for none). Threads: any.
//
// Given held, the connection stays open there instead: a server with no other client (a bare
// Xvfb, a kiosk without a window manager) resets itself when its last client leaves, which
// takes Xvfb 40-50 ms, and a connection opened meanwhile waits for the reset. A program that
// connects next holds it until its own connection is open.
bool IsDisplayReachable(const std::string& displayName = std::string(), std::string* tried = nullptr,
                        std::unique_ptr<HeldDisplayConnection>* held = nullptr);

} // namespace Tarvel::Platform
