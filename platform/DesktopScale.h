#pragma once

#include <optional>
#include <string>

// The scale the user's desktop asks of its programs' windows (2 on a 4K screen, 1.5 on a
// fractional one), from where Linux desktops say it: the GDK_SCALE and QT_SCALE_FACTOR
// variables, the XSETTINGS "Gdk/WindowScalingFactor" of the session's settings daemon, and the
// X resource "Xft.dpi" (192 for 2x, 144 for 1.5x).
namespace Tarvel::Platform
{

struct DesktopScale
{
    double factor = 1.0;
    // Where it came from ("GDK_SCALE", "QT_SCALE_FACTOR", "XSETTINGS Gdk/WindowScalingFactor",
    // "Xft.dpi"); empty when the desktop says nothing, and factor is 1.
    std::string source;
};

// Reads the variables, then $DISPLAY's (or the given display's) settings and resources over a
// connection of its own, closed again. Threads: any.
DesktopScale ReadDesktopScale(const std::string& displayName = std::string());

// The same from what a connection has read already: the variables, then the settings manager's
// "Gdk/WindowScalingFactor" given (none where there is no manager or no such setting), then the
// X resources' text given (XResourceManagerString; null for none). Threads: any.
DesktopScale DesktopScaleFrom(std::optional<int> windowScalingFactor, const char* resources);

// The parts, for tests. A scale from 0.5 to 4 is taken; anything else is no answer.
std::optional<double> ParseScaleText(const std::string& text);
// The integer setting of that name in an XSETTINGS property's bytes (either byte order).
std::optional<int> ParseXSettingsInteger(const std::string& property, const std::string& name);
// "Xft.dpi" of an X resource database's text, divided by 96.
std::optional<double> ParseXftDpiScale(const std::string& resources);

} // namespace Tarvel::Platform
