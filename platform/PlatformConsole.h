#pragma once

#include <string_view>

// Standard output already is the terminal here and there is no debugger channel:
// both calls do nothing.
namespace Tarvel::Platform
{

// False: there is no console to attach to beyond the one the process already has.
inline bool AttachConsole()
{
    return false;
}

inline void OutputDebugText(std::string_view) {}

} // namespace Tarvel::Platform
