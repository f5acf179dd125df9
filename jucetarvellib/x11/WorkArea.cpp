#include "WorkArea.h"

#include <algorithm>
#include <cerrno>
#include <cmath>
#include <memory>
#include <optional>
#include <vector>

#include <juce_gui_basics/juce_gui_basics.h>

#include <fcntl.h>
#include <poll.h>
#include <unistd.h>

#include <X11/Xatom.h>
#include <X11/Xlib.h>
#include <X11/extensions/Xrandr.h>

#include "platform/SharedWait.h"

namespace Tarvel::JuceTarvelLib
{

class WorkAreaWatch::Connection
{
public:
    explicit Connection(std::function<void()> changed)
        : m_changed(std::move(changed))
    {
        m_display = XOpenDisplay(nullptr);
        if (m_display == nullptr)
            return;
        m_workArea = XInternAtom(m_display, "_NET_WORKAREA", False);
        m_currentDesktop = XInternAtom(m_display, "_NET_CURRENT_DESKTOP", False);
        XSelectInput(m_display, DefaultRootWindow(m_display), PropertyChangeMask);
        // A screen that changes its mode (a laptop undocked, a monitor unplugged) or its monitors
        // while the console runs: JUCE 7 reads its displays at the start and at scale changes only.
        int error = 0;
        if (XRRQueryExtension(m_display, &m_randrEvent, &error))
            XRRSelectInput(m_display, DefaultRootWindow(m_display),
                           RRScreenChangeNotifyMask | RRCrtcChangeNotifyMask | RROutputChangeNotifyMask);
        else
            m_randrEvent = -1;
        m_area = Read();
        m_read = m_area;
        m_screen = ReadScreen();
        m_readScreen = m_screen;
        // The connection is read on the process's shared wait, not from JUCE's message loop:
        // JUCE 7 calls the ready descriptors of one poll from a vector that a modal run started
        // inside one of those calls (a dialog opened by a click) clears and fills again, so a
        // third descriptor there lets the outer loop call through freed memory. The first call
        // takes what the reads above left in Xlib's queue.
        m_watch = Platform::SharedWait::Instance().Watch(
            ConnectionNumber(m_display), [this](short events) { return ReadEvents(events); }, true);
    }

    ~Connection()
    {
        if (m_watch != 0)
            Platform::SharedWait::Instance().Remove(m_watch);
        if (m_display != nullptr)
            XCloseDisplay(m_display);
    }
    Connection(const Connection&) = delete;
    Connection& operator=(const Connection&) = delete;

    bool Apply() const
    {
        if (!m_area)
            return SplitIntoMonitors(const_cast<juce::Displays&>(juce::Desktop::getInstance().getDisplays()));
        juce::Displays& displays = const_cast<juce::Displays&>(juce::Desktop::getInstance().getDisplays());
        bool changed = SplitIntoMonitors(displays);
        for (juce::Displays::Display& display : displays.displays)
        {
            const juce::Rectangle<int> area = UsableArea(display, *m_area);
            if (area != display.userArea)
            {
                display.userArea = area;
                changed = true;
            }
        }
        return changed;
    }

    juce::Rectangle<int> Pixels(const juce::Displays::Display& display) const
    {
        // One display is the whole X screen, whose size the server says exactly; several are
        // placed from JUCE's units.
        juce::Rectangle<int> screen;
        if (m_display != nullptr && juce::Desktop::getInstance().getDisplays().displays.size() == 1)
            screen = {0, 0, m_screen.size.x, m_screen.size.y};
        else
            screen = display.topLeftPhysical.isOrigin() && display.totalArea.getPosition().isOrigin()
                         ? (display.totalArea.toDouble() * display.scale).toNearestInt()
                         : juce::Rectangle<int>(display.topLeftPhysical.x, display.topLeftPhysical.y,
                                                juce::roundToInt(display.totalArea.getWidth() * display.scale),
                                                juce::roundToInt(display.totalArea.getHeight() * display.scale));
        if (!m_area)
            return screen;
        const juce::Rectangle<int> inside = screen.getIntersection(*m_area);
        return inside.isEmpty() ? screen : inside;
    }

private:
    // The X screen as RandR describes it: its size in pixels and its monitors (RandR 1.5: one per
    // output that shows a picture, or as the desktop set them), primary first.
    struct Screen
    {
        juce::Point<int> size;
        std::vector<juce::Rectangle<int>> monitors;
        bool operator==(const Screen& other) const { return size == other.size && monitors == other.monitors; }
        bool operator!=(const Screen& other) const { return !(*this == other); }
    };

    Screen ReadScreen() const
    {
        Screen screen;
        screen.size = {DisplayWidth(m_display, DefaultScreen(m_display)),
                       DisplayHeight(m_display, DefaultScreen(m_display))};
        if (m_randrEvent < 0)
            return screen;
        int count = 0;
        if (XRRMonitorInfo* monitors = XRRGetMonitors(m_display, DefaultRootWindow(m_display), True, &count))
        {
            for (int i = 0; i < count; ++i)
            {
                const juce::Rectangle<int> area(monitors[i].x, monitors[i].y, monitors[i].width, monitors[i].height);
                if (area.isEmpty())
                    continue;
                if (monitors[i].primary)
                    screen.monitors.insert(screen.monitors.begin(), area);
                else
                    screen.monitors.push_back(area);
            }
            XRRFreeMonitors(monitors);
        }
        return screen;
    }

    // JUCE 7 makes a display of each RandR output with a picture, and one of the whole screen
    // where it finds none of them (a screen whose monitors the desktop set itself, a virtual
    // server's one output): such a display is split into the monitors, so that a window is
    // fitted to and kept on the monitor it is on. True when it split one.
    bool SplitIntoMonitors(juce::Displays& displays) const
    {
        if (displays.displays.size() != 1 || m_screen.monitors.size() < 2)
            return false;
        const juce::Displays::Display whole = displays.displays.getReference(0);
        const double scale = whole.scale > 0 ? whole.scale : 1.0;
        if (!whole.topLeftPhysical.isOrigin() || !whole.totalArea.getPosition().isOrigin())
            return false;
        juce::Array<juce::Displays::Display> split;
        for (size_t i = 0; i < m_screen.monitors.size(); ++i)
        {
            const juce::Rectangle<int>& pixels = m_screen.monitors[i];
            juce::Displays::Display display = whole;
            display.isMain = i == 0;
            display.topLeftPhysical = pixels.getPosition();
            display.totalArea = (pixels.toDouble() / scale).toNearestInt();
            display.userArea = display.totalArea;
            split.add(display);
        }
        displays.displays.swapWith(split);
        return true;
    }

    // The display's logical area that lies inside the work area (physical pixels): the whole
    // display where they do not meet, as when the property names another screen's area. Rounded
    // inwards, so that a window inside it lies inside the work area.
    static juce::Rectangle<int> UsableArea(const juce::Displays::Display& display, juce::Rectangle<int> workArea)
    {
        const double scale = display.scale > 0 ? display.scale : 1.0;
        const juce::Point<double> logicalOrigin = display.totalArea.getTopLeft().toDouble();
        const juce::Point<double> physicalOrigin = display.topLeftPhysical.toDouble();
        const auto toPhysical = [&](juce::Point<double> point) {
            return (point - logicalOrigin) * scale + physicalOrigin;
        };
        const juce::Point<double> topLeft = toPhysical(display.totalArea.getTopLeft().toDouble());
        const juce::Point<double> bottomRight = toPhysical(display.totalArea.getBottomRight().toDouble());
        const juce::Rectangle<double> physical(topLeft, bottomRight);
        const juce::Rectangle<double> inside = physical.getIntersection(workArea.toDouble());
        if (inside.isEmpty())
            return display.totalArea;
        const auto toLogical = [&](juce::Point<double> point) {
            return (point - physicalOrigin) / scale + logicalOrigin;
        };
        const juce::Point<double> from = toLogical(inside.getTopLeft());
        const juce::Point<double> to = toLogical(inside.getBottomRight());
        const int left = static_cast<int>(std::ceil(from.x - 1e-6));
        const int top = static_cast<int>(std::ceil(from.y - 1e-6));
        const int right = static_cast<int>(std::floor(to.x + 1e-6));
        const int bottom = static_cast<int>(std::floor(to.y + 1e-6));
        if (right <= left || bottom <= top)
            return display.totalArea;
        return juce::Rectangle<int>::leftTopRightBottom(left, top, right, bottom).getIntersection(display.totalArea);
    }

    std::vector<unsigned long> Cardinals(::Atom property) const
    {
        std::vector<unsigned long> out;
        ::Atom type = None;
        int format = 0;
        unsigned long count = 0;
        unsigned long after = 0;
        unsigned char* data = nullptr;
        if (XGetWindowProperty(m_display, DefaultRootWindow(m_display), property, 0, 4096, False, XA_CARDINAL, &type,
                               &format, &count, &after, &data) == Success &&
            data != nullptr)
        {
            if (type == XA_CARDINAL && format == 32)
            {
                const auto* items = reinterpret_cast<const unsigned long*>(data);
                out.assign(items, items + count);
            }
            XFree(data);
        }
        return out;
    }

    // The work area of the desktop shown, in the root window's pixels; none without one.
    std::optional<juce::Rectangle<int>> Read() const
    {
        const std::vector<unsigned long> areas = Cardinals(m_workArea);
        const std::vector<unsigned long> current = Cardinals(m_currentDesktop);
        size_t desktop = current.empty() ? 0 : static_cast<size_t>(current.front());
        if (areas.size() < 4)
            return std::nullopt;
        if ((desktop + 1) * 4 > areas.size())
            desktop = 0;
        const auto item = [&](size_t i) { return static_cast<int>(static_cast<long>(areas[desktop * 4 + i])); };
        const juce::Rectangle<int> area(item(0), item(1), item(2), item(3));
        if (area.isEmpty())
            return std::nullopt;
        return area;
    }

    // The shared wait's call: takes the connection's events and hands each new work area to
    // the message thread; false (the watch ends) once the connection is lost.
    bool ReadEvents(short events)
    {
        // Reading the properties may read further events into Xlib's queue: look again until
        // none is left, so that no change waits there for the next one.
        for (;;)
        {
            bool seen = false;
            while (XPending(m_display) > 0)
            {
                XEvent event{};
                XNextEvent(m_display, &event);
                if (event.type == PropertyNotify &&
                    (event.xproperty.atom == m_workArea || event.xproperty.atom == m_currentDesktop))
                    seen = true;
                if (m_randrEvent >= 0 &&
                    (event.type == m_randrEvent + RRScreenChangeNotify || event.type == m_randrEvent + RRNotify))
                {
                    // Xlib's idea of the screen's size follows the event.
                    XRRUpdateConfiguration(&event);
                    seen = true;
                }
            }
            if (!seen)
                break;
            const std::optional<juce::Rectangle<int>> area = Read();
            const Screen screen = ReadScreen();
            if (area != m_read || screen != m_readScreen)
            {
                m_read = area;
                m_readScreen = screen;
                juce::MessageManager::callAsync([alive = std::weak_ptr<Connection*>(m_alive), area, screen] {
                    if (const std::shared_ptr<Connection*> connection = alive.lock())
                        (*connection)->Take(area, screen);
                });
            }
        }
        return (events & (POLLERR | POLLHUP | POLLNVAL)) == 0;
    }

    // Message thread: a work area the watch read. One that comes after the watch has
    // gone is dropped with its token.
    void Take(const std::optional<juce::Rectangle<int>>& area, const Screen& screen)
    {
        if (area == m_area && screen == m_screen)
            return;
        const bool screenChanged = screen != m_screen;
        m_area = area;
        m_screen = screen;
        // A new mode or new monitors: JUCE finds its displays anew (and tells its windows),
        // which then get their work areas.
        if (screenChanged)
            const_cast<juce::Displays&>(juce::Desktop::getInstance().getDisplays()).refresh();
        if (!m_area)
        {
            // No work area any more (the window manager went): the whole screens again.
            juce::Displays& displays = const_cast<juce::Displays&>(juce::Desktop::getInstance().getDisplays());
            SplitIntoMonitors(displays);
            for (juce::Displays::Display& display : displays.displays)
                display.userArea = display.totalArea;
        }
        else
            Apply();
        if (m_changed)
            m_changed();
    }

    std::function<void()> m_changed;
    // The token of the work areas posted to the message thread: gone with the connection.
    std::shared_ptr<Connection*> m_alive = std::make_shared<Connection*>(this);
    // Read by the shared wait's calls only once the watch runs (the constructor reads before).
    Display* m_display = nullptr;
    ::Atom m_workArea = None;
    ::Atom m_currentDesktop = None;
    int m_randrEvent = -1;                      // the RandR extension's first event, -1: none
    Screen m_readScreen;                        // the watch: the screen read last
    Screen m_screen;                            // message thread: the screen applied
    std::optional<juce::Rectangle<int>> m_read; // the watch: the area read last
    std::optional<juce::Rectangle<int>> m_area; // message thread: the area applied
    Platform::SharedWait::Id m_watch = 0;
};

WorkAreaWatch::WorkAreaWatch(std::function<void()> changed)
    : m_connection(std::make_unique<Connection>(std::move(changed)))
{
    m_connection->Apply();
}

WorkAreaWatch::~WorkAreaWatch() = default;

bool WorkAreaWatch::Apply()
{
    return m_connection->Apply();
}

juce::Rectangle<int> WorkAreaWatch::Pixels(const juce::Displays::Display& display) const
{
    return m_connection->Pixels(display);
}

} // namespace Tarvel::JuceTarvelLib
