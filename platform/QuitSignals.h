#pragma once

#include <functional>

// The session's end, a service manager's stop or a Ctrl+C in the terminal (SIGTERM, SIGHUP,
// SIGINT) as a request to quit, so that a program closes the way its window does: its
// preferences written, its sockets removed, its windows' shared images freed. The handler
// only writes to a pipe; a thread of its own reads it and calls onQuit, which typically posts
// the quit to the program's message thread.
namespace Tarvel::Platform
{

// Installs the handlers once per process; later calls change nothing. Call after the
// toolkit has set up its own handlers (JUCE's keyboard break) so that these replace them.
void InstallQuitSignals(std::function<void()> onQuit);
// From its return on, onQuit is never called again (a signal that comes later is read and
// dropped): for a program whose quit has begun, and whose message thread is going away.
void StopQuitSignals();

} // namespace Tarvel::Platform
