// JUCE's display on a bare X server (no window manager), in a process of its own whose display
// JUCE opens after a settings manager came: the desktop's scale is taken from what JUCE's
// connection read as it opened, and a window's making asks the server for no name twice.
// GoogleTest before Xlib, whose macros (Bool) would rename its own names.
#include <gtest/gtest.h>

#define JUCE_GUI_BASICS_INCLUDE_XHEADERS 1
#include <juce_gui_basics/juce_gui_basics.h>

#include <X11/Xlib.h>

#include <chrono>
#include <cstdint>
#include <cstdlib>
#include <map>
#include <string>
#include <vector>

#include "DesktopScaleFollower.h"
#include "MessagePump.h"
#include "ToolkitAtoms.h"
#include "WindowMapState.h"
#include "XEventQueueWatch.h"

namespace
{

// The display JUCE opens asks its atoms together, as the programs' displays do.
[[maybe_unused]] const bool g_askingTogether = (Tarvel::JuceTarvelLib::AskToolkitAtomsTogether(), true);

using InternAtom = Atom (*)(::Display*, const char*, Bool);
InternAtom g_juceInternAtom = nullptr;
std::vector<std::string> g_askedOfServer;

// JUCE's asks that went to the server (a request was sent for them).
Atom InternAtomSeen(::Display* display, const char* name, Bool onlyIfExists)
{
    const unsigned long before = NextRequest(display);
    const Atom answer = g_juceInternAtom(display, name, onlyIfExists);
    if (NextRequest(display) != before)
        g_askedOfServer.emplace_back(name);
    return answer;
}

// An XSETTINGS property (least significant byte first) of one integer setting.
std::string IntegerSetting(const std::string& name, uint32_t value)
{
    std::string bytes;
    const auto word = [&bytes](uint32_t item, int size) {
        for (int i = 0; i < size; ++i)
            bytes += static_cast<char>((item >> (8 * i)) & 0xFF);
    };
    bytes += '\0'; // LSBFirst
    bytes.append(3, '\0');
    word(1, 4);    // serial
    word(1, 4);    // settings
    bytes += '\0'; // integer
    bytes += '\0';
    word(static_cast<uint32_t>(name.size()), 2);
    bytes += name;
    bytes.append((4 - name.size() % 4) % 4, '\0');
    word(1, 4); // the setting's last change
    word(value, 4);
    return bytes;
}

// No connection of the follower's own is opened (none could be, without $DISPLAY): the settings
// manager's scale is the one JUCE's connection read.
TEST(DesktopScaleFollower, TakesTheScaleJucesConnectionRead)
{
    ::unsetenv("GDK_SCALE");
    ::unsetenv("QT_SCALE_FACTOR");
    Display* manager = XOpenDisplay(nullptr);
    ASSERT_NE(manager, nullptr) << "needs an X display";
    const Window window = XCreateSimpleWindow(manager, DefaultRootWindow(manager), 0, 0, 1, 1, 0, 0, 0);
    const Atom settings = XInternAtom(manager, "_XSETTINGS_SETTINGS", False);
    const std::string property = IntegerSetting("Gdk/WindowScalingFactor", 2);
    XChangeProperty(manager, window, settings, settings, 8, PropModeReplace,
                    reinterpret_cast<const unsigned char*>(property.data()), static_cast<int>(property.size()));
    XSetSelectionOwner(manager, XInternAtom(manager, "_XSETTINGS_S0", False), window, CurrentTime);
    XSync(manager, False);

    juce::Desktop::getInstance(); // JUCE opens its display
    const std::string named = std::getenv("DISPLAY");
    ::unsetenv("DISPLAY");
    double scale = 0.0;
    const std::string source = Tarvel::JuceTarvelLib::FollowDesktopScale(&scale);
    ::setenv("DISPLAY", named.c_str(), 1);
    EXPECT_EQ(source, "XSETTINGS Gdk/WindowScalingFactor");
    EXPECT_NEAR(scale, 2.0, 0.01);
    juce::Desktop::getInstance().setGlobalScaleFactor(1.0f);
    XCloseDisplay(manager);
}

// Making, showing and naming a window as the programs do where no window manager runs: a name the
// server does not have, which JUCE asks only if it exists, is not asked again at each change of
// the window's properties (a round trip each, a score of them before the window shows).
TEST(BareServer, AWindowsMakingAsksTheServerForNoNameTwice)
{
    juce::Desktop::getInstance();
    ::Display* display = juce::XWindowSystem::getInstance()->getDisplay();
    ASSERT_NE(display, nullptr) << "no X display";
    // The events read with a reply reach JUCE, as in the programs.
    const Tarvel::XEventQueueWatch watch;
    auto* symbols = juce::X11Symbols::getInstance();
    g_juceInternAtom = symbols->xInternAtom;
    symbols->xInternAtom = InternAtomSeen;
    {
        juce::DocumentWindow window("Atoms", juce::Colours::black,
                                    juce::DocumentWindow::minimiseButton | juce::DocumentWindow::closeButton, false);
        window.setUsingNativeTitleBar(true);
        window.setResizable(false, false);
        window.centreWithSize(320, 200);
        window.addToDesktop();
        window.setName("Atoms again");
        window.setVisible(true);
        EXPECT_TRUE(TestSupport::PumpMessagesUntil([&] { return TestSupport::ViewableOnTheServer(window); },
                                                   std::chrono::seconds(90)))
            << "the window did not map";
        // Until JUCE has taken every event of the making, the map's among them.
        EXPECT_TRUE(TestSupport::PumpMessagesUntil(
            [&] {
                juce::XWindowSystemUtilities::ScopedXLock lock;
                XSync(display, False);
                return XQLength(display) == 0;
            },
            std::chrono::seconds(90)));
        window.removeFromDesktop();
    }
    symbols->xInternAtom = g_juceInternAtom;
    std::map<std::string, int> asks;
    for (const std::string& name : g_askedOfServer)
        ++asks[name];
    for (const auto& [name, count] : asks)
        EXPECT_EQ(count, 1) << name << " was asked of the server " << count << " times";
}

} // namespace
