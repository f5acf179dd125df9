#pragma once

#include <string>

namespace Tarvel::Baltaro
{

// The parsed command line of the console. The controller reads only the serial.
// Threads: a value, parsed on the message thread at the start (or by a second start's main thread).
struct LaunchOptions
{
    std::string serial;             // "--serial": open the unit with this serial
    bool openSettings = false;      // "--settings"
    bool disableAutoUpdate = false; // "--disable-auto-update"
};

} // namespace Tarvel::Baltaro
