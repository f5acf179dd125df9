// The work-area watch follows the root window's _NET_WORKAREA into JUCE's displays without a
// descriptor in JUCE's message loop: JUCE calls the ready descriptors of one poll from a vector
// that a modal run inside one of those calls fills again, so one more there can be called
// through freed memory.
#include <gtest/gtest.h>

#include <juce_events/juce_events.h>
#include <juce_events/native/juce_linux_EventLoopInternal.h>

#include <algorithm>
#include <memory>
#include <vector>

#include "OnScreenSupport.h"
#include "WorkArea.h"

// After JUCE's headers, whose names Xlib's macros would take.
#include <X11/Xatom.h>
#include <X11/Xlib.h>

namespace
{

// The test's own connection, which plays the window manager's part on the root window.
class RootProperty
{
public:
    RootProperty()
        : m_display(XOpenDisplay(nullptr))
    {
        if (m_display != nullptr)
            m_atom = XInternAtom(m_display, "_NET_WORKAREA", False);
    }
    ~RootProperty()
    {
        if (m_display == nullptr)
            return;
        Remove();
        XCloseDisplay(m_display);
    }
    RootProperty(const RootProperty&) = delete;
    RootProperty& operator=(const RootProperty&) = delete;

    bool IsOpen() const { return m_display != nullptr; }

    void Set(int x, int y, int width, int height)
    {
        const long items[4] = {x, y, width, height};
        XChangeProperty(m_display, DefaultRootWindow(m_display), m_atom, XA_CARDINAL, 32, PropModeReplace,
                        reinterpret_cast<const unsigned char*>(items), 4);
        XSync(m_display, False);
    }

    void Remove()
    {
        XDeleteProperty(m_display, DefaultRootWindow(m_display), m_atom);
        XSync(m_display, False);
    }

private:
    Display* m_display = nullptr;
    ::Atom m_atom = None;
};

const juce::Displays::Display& Main()
{
    return *juce::Desktop::getInstance().getDisplays().getPrimaryDisplay();
}

std::vector<int> LoopDescriptors()
{
    std::vector<int> fds = juce::LinuxEventLoopInternal::getRegisteredFds();
    std::sort(fds.begin(), fds.end());
    return fds;
}

TEST(WorkAreaWatch, FollowsTheWorkAreaOnAThreadOfItsOwn)
{
    RootProperty root;
    ASSERT_TRUE(root.IsOpen()) << "no X server (run under xvfb-run)";
    root.Remove();
    ASSERT_NE(juce::Desktop::getInstance().getDisplays().getPrimaryDisplay(), nullptr);
    const juce::Rectangle<int> whole = Main().totalArea;
    ASSERT_GT(whole.getHeight(), 100);

    const std::vector<int> before = LoopDescriptors();
    int changes = 0;
    auto watch = std::make_unique<Tarvel::JuceTarvelLib::WorkAreaWatch>([&] { ++changes; });
    EXPECT_EQ(LoopDescriptors(), before) << "the watch put a descriptor into JUCE's message loop";
    EXPECT_EQ(Main().userArea, whole);

    // A panel of 48 pixels at the bottom, then moved to the top.
    root.Set(0, 0, whole.getWidth(), whole.getHeight() - 48);
    ASSERT_TRUE(OnScreen::PumpUntil([&] { return Main().userArea.getHeight() == whole.getHeight() - 48; }, 20000))
        << Main().userArea.toString();
    EXPECT_EQ(Main().userArea, whole.withTrimmedBottom(48));
    EXPECT_EQ(watch->Pixels(Main()), whole.withTrimmedBottom(48));
    EXPECT_EQ(changes, 1);
    root.Set(0, 48, whole.getWidth(), whole.getHeight() - 48);
    ASSERT_TRUE(OnScreen::PumpUntil([&] { return Main().userArea.getY() == 48; }, 20000)) << Main().userArea.toString();
    EXPECT_EQ(Main().userArea, whole.withTrimmedTop(48));
    EXPECT_EQ(changes, 2);

    // The window manager gone: the whole screen again.
    root.Remove();
    ASSERT_TRUE(OnScreen::PumpUntil([&] { return Main().userArea == whole; }, 20000)) << Main().userArea.toString();
    EXPECT_EQ(changes, 3);

    // A change that reaches the message thread after the watch has gone is dropped.
    root.Set(0, 0, whole.getWidth(), whole.getHeight() - 30);
    watch.reset();
    EXPECT_EQ(LoopDescriptors(), before);
    bool drained = false;
    juce::MessageManager::callAsync([&] { drained = true; });
    ASSERT_TRUE(OnScreen::PumpUntil([&] { return drained; }, 20000));
    EXPECT_EQ(changes, 3);
    root.Remove();
    juce::Displays& displays = const_cast<juce::Displays&>(juce::Desktop::getInstance().getDisplays());
    for (juce::Displays::Display& display : displays.displays)
        display.userArea = display.totalArea;
}

} // namespace
