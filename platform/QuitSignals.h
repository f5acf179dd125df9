#pragma once

#include <chrono>
#include <functional>
#include <string>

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

// The quit's deadline: every wait on the quit's way has a bound, and so has the quit. Past the
// deadline the line "PROGRAM: the quit did not end within N ms; it still waited for WHAT" goes
// to standard error and to what SetLateQuitLog gave (the program's log), and the process ends
// at once with status 0: what must be saved is saved before the quit's first wait. A quit
// signal starts it (the message thread has this long to take the quit) unless one runs.
//
// Starts the deadline `limit` from now (replacing one that runs, when `replace`).
void StartQuitDeadline(std::chrono::milliseconds limit, bool replace = true);
// Stops it: the program puts its quit off on purpose (a firmware update under way).
void HoldQuitDeadline();
// What the quit waits for now, for the line at the deadline (a literal, kept).
void QuitWaitsFor(const char* what);
// Ends the process at once as the deadline does, saying what the quit no longer waits for.
[[noreturn]] void EndQuitNow(const char* stillWaitingFor);
// The program's name in the line and where else it goes; once, before the quit.
void SetLateQuitLog(std::string program, std::function<void(const std::string& line)> log);

// How long a quit signal gives the message thread to take the quit, and a quit to end.
inline constexpr std::chrono::milliseconds kSignalQuitLimit{3000};
inline constexpr std::chrono::milliseconds kQuitLimit{10000};

} // namespace Tarvel::Platform
