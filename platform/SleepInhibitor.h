#pragma once

#include <string>
#include <sys/types.h>

namespace Tarvel::Platform
{

// Keeps the computer from going to sleep while a long operation runs (a firmware update).
// Holds a systemd-inhibit "sleep:idle" block lock through a child process that lives as long
// as a pipe from us stays open: the lock ends when Release closes it, and also when this
// process dies. Without systemd-inhibit (or without a login manager) KeepAwake answers false
// and the caller warns. One thread at a time.
class SleepInhibitor
{
public:
    // program: the systemd-inhibit executable; empty looks in /usr/bin and /bin.
    explicit SleepInhibitor(std::string program = {}, std::string why = "Firmware update");
    virtual ~SleepInhibitor();
    SleepInhibitor(const SleepInhibitor&) = delete;
    SleepInhibitor& operator=(const SleepInhibitor&) = delete;

    // Makes sure the lock is held, starting it when it is not (or no longer) running.
    // False when it cannot be held.
    virtual bool KeepAwake();
    // Ends the lock; waits for the helper to go.
    virtual void Release();

    bool IsHeld();

private:
    bool Start();
    // Collects a helper that has exited; true while it still runs.
    bool StillRunning();

    std::string m_program;
    std::string m_why;
    pid_t m_child = -1;
    int m_pipe = -1;
};

} // namespace Tarvel::Platform
