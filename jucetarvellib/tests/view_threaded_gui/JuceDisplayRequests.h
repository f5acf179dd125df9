// X requests on the connection of JUCE's windows, for tests of threads that share it. Xlib
// stays out of the header: its macros (None, Bool) clash with the project's names.
#pragma once

#include <cstdint>

namespace ViewGL
{

// Two calls that hold the display lock as JUCE's calls do, on the window (its X id): a request
// without a reply that fails (a property named by no atom, as JUCE sets a window manager's
// atom that no window manager made), then a request that waits for its reply.
void FailingRequestThenReply(uint64_t window);

} // namespace ViewGL
