// The desktop's scale is taken from what JUCE's connection read as it opened: in a process of its
// own, whose display JUCE opens after a settings manager came.
// GoogleTest before Xlib, whose macros (Bool) would rename its own names.
#include <gtest/gtest.h>

#include <juce_gui_basics/juce_gui_basics.h>

#include <X11/Xlib.h>

#include <cstdint>
#include <cstdlib>
#include <string>

#include "DesktopScaleFollower.h"

namespace
{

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

} // namespace
