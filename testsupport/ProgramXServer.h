// The X server a program test watches and drives a program's windows on: windows found by
// their titles, their pixels read, keys and clicks sent through XTest; and a window manager
// started on it. Includes Xlib, whose macros (None, Bool, Status) must meet no header after it.
#pragma once

#include <chrono>
#include <functional>
#include <initializer_list>
#include <memory>
#include <string>
#include <vector>

#include <X11/Xlib.h>
#include <sys/types.h>

#include "ProgramChild.h"
#include "WaitUntil.h"

namespace ProgramSupport
{

using namespace std::chrono_literals;

using TestSupport::ReadText;
using TestSupport::WaitUntil;

// The X server of $DISPLAY.
class XServer
{
public:
    XServer();
    ~XServer();
    XServer(const XServer&) = delete;
    XServer& operator=(const XServer&) = delete;

    bool Open() const { return display != nullptr; }
    // Top-level windows whose title (_NET_WM_NAME, else WM_NAME) is exactly title, mapped ones
    // only; under a window manager, the client windows inside its frames.
    std::vector<Window> FindWindows(const std::string& title);
    // The window's _NET_WM_NAME; empty without one.
    std::string NetWmName(Window window);
    // The window's size; false when it is gone.
    bool Size(Window window, int& width, int& height);
    // For a failure's message: the windows of that title, with their place, size and the
    // colour of one pixel.
    std::string Describe(const std::string& title, int x, int y);
    // Mapped top-level windows that the window manager does not frame (popup menus).
    int CountOverrideRedirectWindows();
    std::vector<Window> OverrideRedirectWindows();
    // A popup menu that is not among the known windows: mapped, taller than a tooltip and
    // painted (more than one colour), so that it takes keys; 0 while there is none.
    Window NewMenu(const std::vector<Window>& known);
    // Presses and releases the key (an X keysym name such as "equal" or "Escape"), with Ctrl
    // held when ctrl is set (Shift when shift is), with the pointer in the window so that it
    // has the focus.
    void Key(Window window, const char* keysym, bool ctrl = false, bool shift = false);
    // The pixels (0xRRGGBB) of an area of the window, row by row; empty when it cannot be read.
    std::vector<long> Pixels(Window window, int x, int y, int width, int height);
    // The size hints the window manager is told, in screen pixels: "min WxH max WxH", then
    // " aspect W:H" where it is told one (then " to W:H" where its max aspect is another);
    // empty without hints.
    std::string SizeHints(Window window);
    // Asks for a new size as a desktop tool does (xdotool windowsize): through the window manager.
    void Resize(Window window, int width, int height);
    // Asks the window manager to maximise the window or to end its maximise, as a pager or
    // wmctrl does (_NET_WM_STATE); Maximised says whether it has the window maximised.
    void Maximise(Window window, bool on);
    bool Maximised(Window window);
    // The colour (0xRRGGBB) of a pixel of the window; -1 when it cannot be read.
    long PixelAt(Window window, int x, int y);
    // Position of the window's origin on the root window.
    bool Origin(Window window, int& x, int& y);
    // Puts the pointer at a point of the window (over a button, say) and leaves it there.
    void Hover(Window window, int x, int y);
    // How many pixels of an area of the window have one of the colours (0xRRGGBB); -1 when
    // it cannot be read.
    int CountPixels(Window window, int x, int y, int width, int height, std::initializer_list<long> colours);
    // Asks for the window to move, as a user's drag of its title bar ends (under a window
    // manager, the manager moves its frame).
    void Move(Window window, int x, int y);
    void Click(Window window, int x, int y);
    // Asks the window manager to close the window, as its title bar's close button does
    // (_NET_CLOSE_WINDOW).
    void AskToClose(Window window);
    // The same with another pointer button (2: middle, 3: the context-menu button).
    void ClickWith(Window window, int x, int y, unsigned int button);
    // Two clicks of the first button close enough in time to make a double-click.
    void DoubleClick(Window window, int x, int y);
    // A click of the third button (a context menu's).
    void RightClick(Window window, int x, int y);
    // Turns the wheel over the point by so many notches, up when positive.
    void Wheel(Window window, int x, int y, int notches);
    // Moves the pointer from one point of the window onto another and turns the wheel there at
    // once, up when positive: the motion and every notch in one flush (one instant to the
    // server, as a quick hand gives them), or each notch sent on its own a moment apart.
    void WheelOnArrival(Window window, int fromX, int fromY, int x, int y, int notches, bool oneFlush);
    // A quick tap: the pointer brought over the point first, then the press, the release and a
    // move off to another point in one flush (one instant to the server, as a quick hand
    // gives them).
    void TapAndLeave(Window window, int x, int y, int offX, int offY);
    // When a control opens its popup menu: on the press (JUCE's combo boxes) or on the
    // release (a button's click).
    enum class MenuOpensOn
    {
        Press,
        Release
    };
    // Clicks where a popup menu opens and returns the new menu (0 when none came). JUCE takes
    // a release it sees more than 250 ms after a menu opened on the press for the end of a
    // drag and closes the menu; a loaded program can see a plain click so late, so such a
    // click is tried again, up to three times. A menu that opens on the release has nothing
    // to close it: one click, and a click it misses is a fault.
    Window ClickForMenu(Window window, int x, int y, const std::vector<Window>& known,
                        MenuOpensOn opensOn = MenuOpensOn::Press);
    // Whether an X input method server of this name ("fcitx" for "@im=fcitx") has told the
    // display it is there (its "@server=NAME" among the root's XIM_SERVERS).
    bool InputMethodServerRuns(const std::string& name);
    // The window that has the keyboard focus (0 when none, 1 when the pointer's window has it).
    Window FocusedWindow();
    // Whether the keyboard focus is on the window or on a window inside it: where the keys
    // typed now go.
    bool HasFocus(Window window);
    // Presses (down) or releases a key (an X keysym name such as "Alt_L") and leaves it so,
    // for clicks and drags with a modifier held.
    void HoldKey(const char* keysym, bool down);
    // Types the text with the server's keyboard into the window that has the focus, Shift held
    // where a character needs it, as a user types into a text box; false at a character the
    // keyboard has no key for (what came before it is typed).
    bool TypeText(const std::string& text);
    // Presses the first button at the start, moves in steps and releases at the end; with
    // whileHeld, that runs before the release, the button held still at the end.
    void Drag(Window window, int fromX, int fromY, int toX, int toY, int steps = 10,
              const std::function<void()>& whileHeld = nullptr);

private:
    Display* display = nullptr;
};

// The display number an X server started with "-displayfd 1" wrote into its log: the first
// line that holds digits only; empty before it has written one.
std::string DisplayNumberInLog(const std::string& log);

// Whether a window manager runs on the display (empty: $DISPLAY): _NET_SUPPORTING_WM_CHECK of
// the root names a window that exists.
bool WindowManagerRuns(const std::string& displayName = "");

// Openbox on the display (empty: $DISPLAY, which openbox reads too), once it manages it and
// takes in a window mapped then (its check window alone comes before its loop runs); null when
// it does not within the limit. The server may answer its first clients a moment
// after it said its number, or not at all for a while on a loaded machine: a manager that
// could not reach it is started again. The arguments follow openbox's name (a configuration
// file of the suite's own, say).
std::unique_ptr<Child> StartWindowManager(const std::string& log, const std::string& displayName = "",
                                          std::chrono::milliseconds limit = std::chrono::seconds(60),
                                          const std::vector<std::string>& arguments = {});

} // namespace ProgramSupport
