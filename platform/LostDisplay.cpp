#include "LostDisplay.h"

#include <atomic>
#include <cstring>

#include <X11/Xlib.h>
#include <sys/syscall.h>
#include <unistd.h>

namespace Tarvel::Platform
{

namespace
{

const char* g_program = "program";
void (*g_keep)() = nullptr;
std::atomic<bool> g_ending{false};

int OnLostDisplay(Display*)
{
    // Several threads may meet the loss at once: one ends the process, the others wait for it.
    if (g_ending.exchange(true))
    {
        for (;;)
            pause();
    }
    const char* tail = ": the connection to the X display was lost; ending\n";
    [[maybe_unused]] ssize_t written = write(STDERR_FILENO, g_program, std::strlen(g_program));
    written = write(STDERR_FILENO, tail, std::strlen(tail));
    if (g_keep != nullptr)
        g_keep();
    // The system call that _exit makes, made directly. Nothing is joined or destroyed on this
    // way out, by design: under ThreadSanitizer, whose _exit first takes every thread that has
    // ended and waits for its owner's join (a unit's reader, the work-area watch) for a leak,
    // the process would end with that report and not with this status.
    syscall(SYS_exit_group, 1);
    _exit(1);
}

} // namespace

void EndOnLostDisplay(const char* program, void (*keep)())
{
    g_program = program;
    g_keep = keep;
    XSetIOErrorHandler(OnLostDisplay);
}

} // namespace Tarvel::Platform
