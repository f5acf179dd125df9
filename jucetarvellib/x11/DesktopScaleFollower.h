#pragma once

#include <functional>
#include <string>

// JUCE takes a window's scale from XSETTINGS only on some displays (with RandR and a work
// area), and never from "Xft.dpi" or the GDK_SCALE and QT_SCALE_FACTOR variables, so on many
// 4K desktops its windows come out at half size. The desktop's scale (platform/DesktopScale)
// is made up with the global scale factor where the display's own falls short of it.
//
// Thread: message thread. Call it before the program's windows are created.
namespace Tarvel::JuceTarvelLib
{

// Sets the global scale factor so that windows show at the desktop's scale; answers the
// scale now in force (the display's times the global factor) with where it came from.
std::string FollowDesktopScale(double* scale = nullptr);

// JUCE follows a change of the XSETTINGS (Gdk/WindowScalingFactor) at once with its displays
// and with a window at its next move or resize, whatever the screen has room for. The scale
// counts at the next start: JUCE keeps the settings it read at its start, the events of a change
// (and of a new settings daemon) are kept from it, and `changed` is called after each (message
// thread), `ended` true where the settings daemon ended. A daemon that starts later (after one
// ended, or where none ran) is watched as the first one was, `changed(false)` called when it
// comes. Once JUCE's display is open; for the process.
void KeepDesktopSettingsOfTheStart(std::function<void(bool ended)> changed);

} // namespace Tarvel::JuceTarvelLib
