#include "DesktopWindows.h"

#include <cstdlib>
#include <ctime>
#include <mutex>
#include <vector>

#include <X11/Xatom.h>
#include <X11/Xlib.h>
#include <X11/Xutil.h>

namespace Tarvel::Platform
{

namespace
{

// Xlib reports errors through one process-wide handler; ours only counts them, so that a
// window that vanishes between two requests is an answer ("not found"), not an exit. The
// previous handler is put back after every call.
thread_local int t_errors = 0;

int CountError(Display*, XErrorEvent*)
{
    ++t_errors;
    return 0;
}

class ErrorTrap
{
public:
    explicit ErrorTrap(Display* display)
        : m_display(display)
    {
        XSync(m_display, False);
        t_errors = 0;
        m_previous = XSetErrorHandler(CountError);
    }
    ~ErrorTrap() { XSetErrorHandler(m_previous); }
    ErrorTrap(const ErrorTrap&) = delete;
    ErrorTrap& operator=(const ErrorTrap&) = delete;

    // Whether a request since the last call failed.
    bool Failed()
    {
        XSync(m_display, False);
        const bool failed = t_errors != 0;
        t_errors = 0;
        return failed;
    }

private:
    Display* m_display;
    int (*m_previous)(Display*, XErrorEvent*) = nullptr;
};

class X11DesktopWindows : public IDesktopWindows
{
public:
    explicit X11DesktopWindows(std::string displayName)
        : m_displayName(std::move(displayName))
    {
    }
    ~X11DesktopWindows() override
    {
        if (m_display != nullptr)
            XCloseDisplay(m_display); // with it goes the time stamp window
    }

    WindowId FindTopLevelWindow(const std::string& title) override
    {
        std::lock_guard<std::mutex> lock(m_mutex);
        if (!Connect())
            return 0;
        ErrorTrap trap(m_display);
        std::vector<Window> candidates = ClientList();
        if (candidates.empty())
            candidates = RootChildren();
        trap.Failed();
        for (Window window : candidates)
        {
            // A window that went meanwhile answers with an error, not with its title.
            const std::string name = Title(window);
            if (!trap.Failed() && name == title)
                return window;
        }
        return 0;
    }

    bool RestoreAndActivate(WindowId id) override
    {
        std::lock_guard<std::mutex> lock(m_mutex);
        if (id == 0 || !Connect())
            return false;
        ErrorTrap trap(m_display);
        const Window window = static_cast<Window>(id);
        XWindowAttributes attributes{};
        if (XGetWindowAttributes(m_display, window, &attributes) == 0 || trap.Failed())
            return false;
        if (HasEwmhManager())
        {
            // A window on another virtual desktop comes to the one the user is on: managers
            // (openbox among them) refuse to activate a window on a desktop not shown. A window
            // on every desktop (0xFFFFFFFF) stays there.
            const Window root = DefaultRootWindow(m_display);
            const auto current = ListProperty(root, Intern("_NET_CURRENT_DESKTOP"), XA_CARDINAL);
            const auto desktop = ListProperty(window, Intern("_NET_WM_DESKTOP"), XA_CARDINAL);
            // Xlib hands 32-bit items over as longs, sign-extended: only their low 32 bits count.
            constexpr unsigned long kAllDesktops = 0xFFFFFFFFul;
            if (!current.empty() && !desktop.empty() && (desktop.front() & kAllDesktops) != kAllDesktops &&
                (desktop.front() & kAllDesktops) != (current.front() & kAllDesktops))
                SendClientMessage(window, Intern("_NET_WM_DESKTOP"), static_cast<long>(current.front() & kAllDesktops),
                                  2 /* from a pager */, 0);
            // The manager de-iconifies the window when it activates it; mapping it first
            // covers managers that only activate mapped windows. The request carries the
            // server's time, as a user's action would, for managers that weigh it against the
            // focused window's last input. It comes as a pager's: xfwm4 preventing focus
            // stealing activates a pager's request that has a time, but keeps an application's
            // (source 1, with _NET_WM_USER_TIME set as GTK does) and one without a time (as
            // JUCE sends) from taking the focus from a window the user typed into.
            XMapWindow(m_display, window);
            SendClientMessage(window, Intern("_NET_ACTIVE_WINDOW"), 2 /* from a pager */,
                              static_cast<long>(ServerTime()), 0);
        }
        else
        {
            XMapRaised(m_display, window);
            XSync(m_display, False);
            // Focus needs a viewable window; a window just mapped may not be yet.
            for (int i = 0; i < 50; ++i)
            {
                if (XGetWindowAttributes(m_display, window, &attributes) != 0 && attributes.map_state == IsViewable)
                    break;
                XSync(m_display, False);
                struct timespec pause = {0, 2000000};
                nanosleep(&pause, nullptr);
            }
            XSetInputFocus(m_display, window, RevertToParent, CurrentTime);
        }
        XFlush(m_display);
        return !trap.Failed();
    }

private:
    bool Connect()
    {
        if (m_display != nullptr)
            return true;
        m_display = XOpenDisplay(m_displayName.empty() ? nullptr : m_displayName.c_str());
        return m_display != nullptr;
    }

    ::Atom Intern(const char* name) { return XInternAtom(m_display, name, False); }

    // The X server's time now: the time stamp of a property change on a window of our own,
    // which the server reports at once.
    Time ServerTime()
    {
        if (m_stampWindow == 0)
        {
            XSetWindowAttributes attributes{};
            attributes.event_mask = PropertyChangeMask;
            m_stampWindow = XCreateWindow(m_display, DefaultRootWindow(m_display), -1, -1, 1, 1, 0, CopyFromParent,
                                          InputOnly, CopyFromParent, CWEventMask, &attributes);
        }
        const ::Atom stamp = Intern("_QC_TIME_STAMP");
        XChangeProperty(m_display, m_stampWindow, stamp, XA_CARDINAL, 32, PropModeAppend, nullptr, 0);
        XEvent event{};
        struct Match
        {
            Window window;
            ::Atom property;
        } match{m_stampWindow, stamp};
        XIfEvent(
            m_display, &event,
            [](Display*, XEvent* candidate, XPointer arg) -> Bool {
                const auto* wanted = reinterpret_cast<const Match*>(arg);
                return candidate->type == PropertyNotify && candidate->xproperty.window == wanted->window &&
                       candidate->xproperty.atom == wanted->property;
            },
            reinterpret_cast<XPointer>(&match));
        return event.xproperty.time;
    }

    // The window property as a list of 32-bit items (windows, atoms, cardinals).
    std::vector<unsigned long> ListProperty(Window window, ::Atom property, ::Atom type)
    {
        std::vector<unsigned long> out;
        ::Atom actualType = None;
        int format = 0;
        unsigned long count = 0;
        unsigned long after = 0;
        unsigned char* data = nullptr;
        if (XGetWindowProperty(m_display, window, property, 0, 65536, False, type, &actualType, &format, &count, &after,
                               &data) == Success &&
            data != nullptr)
        {
            if (actualType == type && format == 32)
            {
                const auto* items = reinterpret_cast<const unsigned long*>(data);
                out.assign(items, items + count);
            }
            XFree(data);
        }
        return out;
    }

    bool HasEwmhManager()
    {
        const Window root = DefaultRootWindow(m_display);
        const auto check = ListProperty(root, Intern("_NET_SUPPORTING_WM_CHECK"), XA_WINDOW);
        if (check.empty())
            return false;
        // A stale check window (a manager that has gone) is not a manager.
        const auto self =
            ListProperty(static_cast<Window>(check.front()), Intern("_NET_SUPPORTING_WM_CHECK"), XA_WINDOW);
        return !self.empty() && self.front() == check.front();
    }

    std::vector<Window> ClientList()
    {
        std::vector<Window> out;
        if (!HasEwmhManager())
            return out;
        for (unsigned long item : ListProperty(DefaultRootWindow(m_display), Intern("_NET_CLIENT_LIST"), XA_WINDOW))
            out.push_back(static_cast<Window>(item));
        return out;
    }

    std::vector<Window> RootChildren()
    {
        std::vector<Window> out;
        Window rootReturn = 0;
        Window parent = 0;
        Window* children = nullptr;
        unsigned int count = 0;
        if (XQueryTree(m_display, DefaultRootWindow(m_display), &rootReturn, &parent, &children, &count) != 0 &&
            children != nullptr)
        {
            out.assign(children, children + count);
            XFree(children);
        }
        return out;
    }

    // _NET_WM_NAME (UTF-8) when the window has one, else WM_NAME.
    std::string Title(Window window)
    {
        std::string title;
        ::Atom actualType = None;
        int format = 0;
        unsigned long count = 0;
        unsigned long after = 0;
        unsigned char* data = nullptr;
        if (XGetWindowProperty(m_display, window, Intern("_NET_WM_NAME"), 0, 4096, False, Intern("UTF8_STRING"),
                               &actualType, &format, &count, &after, &data) == Success &&
            data != nullptr)
        {
            if (format == 8 && actualType != None)
                title.assign(reinterpret_cast<const char*>(data), count);
            XFree(data);
            if (actualType != None)
                return title;
        }
        XTextProperty text{};
        if (XGetWMName(m_display, window, &text) != 0 && text.value != nullptr)
        {
            if (text.format == 8)
                title.assign(reinterpret_cast<const char*>(text.value), text.nitems);
            XFree(text.value);
        }
        return title;
    }

    void SendClientMessage(Window window, ::Atom type, long a, long b, long c)
    {
        XEvent event{};
        event.xclient.type = ClientMessage;
        event.xclient.window = window;
        event.xclient.message_type = type;
        event.xclient.format = 32;
        event.xclient.data.l[0] = a;
        event.xclient.data.l[1] = b;
        event.xclient.data.l[2] = c;
        XSendEvent(m_display, DefaultRootWindow(m_display), False, SubstructureRedirectMask | SubstructureNotifyMask,
                   &event);
    }

    std::string m_displayName;
    std::mutex m_mutex;
    Display* m_display = nullptr;
    Window m_stampWindow = 0;
};

} // namespace

std::unique_ptr<IDesktopWindows> CreateX11DesktopWindows(const std::string& displayName)
{
    return std::make_unique<X11DesktopWindows>(displayName);
}

bool IsSameDisplay(const std::string& first, const std::string& second)
{
    struct Name
    {
        std::string host;
        std::string number;
    };
    const auto read = [](const std::string& name, Name& out) {
        const size_t colon = name.rfind(':');
        if (colon == std::string::npos)
            return false;
        out.host = name.substr(0, colon);
        if (out.host == "unix")
            out.host.clear();
        const std::string rest = name.substr(colon + 1);
        out.number = rest.substr(0, rest.find('.'));
        return !out.number.empty() && out.number.find_first_not_of("0123456789") == std::string::npos;
    };
    Name a;
    Name b;
    if (!read(first, a) || !read(second, b))
        return first == second;
    return a.host == b.host && std::stoul(a.number) == std::stoul(b.number);
}

HeldDisplayConnection::HeldDisplayConnection(void* display)
    : m_display(display)
{
}

HeldDisplayConnection::~HeldDisplayConnection()
{
    if (m_display != nullptr)
        XCloseDisplay(static_cast<Display*>(m_display));
}

bool IsDisplayReachable(const std::string& displayName, std::string* tried,
                        std::unique_ptr<HeldDisplayConnection>* held)
{
    std::string name = displayName;
    if (name.empty())
    {
        const char* variable = std::getenv("DISPLAY");
        name = variable != nullptr ? variable : "";
    }
    if (tried != nullptr)
        *tried = name;
    // Xlib would read $DISPLAY itself for an empty name; unset, there is nothing to try.
    if (name.empty())
        return false;
    Display* display = XOpenDisplay(name.c_str());
    if (display == nullptr)
        return false;
    if (held != nullptr)
        *held = std::make_unique<HeldDisplayConnection>(display);
    else
        XCloseDisplay(display);
    return true;
}

} // namespace Tarvel::Platform
