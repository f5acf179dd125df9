// Stands in for the console in the agent's tests. Appends its arguments, one line per
// start, tab-separated, to the file named by QC_STUB_CONSOLE_LOG. With QC_STUB_CONSOLE_WINDOW
// set it then shows a window titled like the console's and runs until it is ended.
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>

#include <fcntl.h>
#include <unistd.h>

#include <X11/Xlib.h>
#include <X11/Xutil.h>

int main(int argc, char* argv[])
{
    if (const char* path = std::getenv("QC_STUB_CONSOLE_LOG"))
    {
        std::string line;
        for (int i = 1; i < argc; ++i)
            line += (i > 1 ? "\t" : "") + std::string(argv[i]);
        line += "\n";
        const int fd = ::open(path, O_WRONLY | O_CREAT | O_APPEND | O_CLOEXEC, 0600);
        if (fd >= 0)
        {
            [[maybe_unused]] const ssize_t written = ::write(fd, line.data(), line.size());
            ::close(fd);
        }
    }
    if (std::getenv("QC_STUB_CONSOLE_WINDOW") == nullptr)
        return 0;
    Display* display = XOpenDisplay(nullptr);
    if (display == nullptr)
        return 1;
    const Window window = XCreateSimpleWindow(display, DefaultRootWindow(display), 0, 0, 200, 100, 0, 0, 0);
    XStoreName(display, window, "Quillet Console");
    XMapWindow(display, window);
    XFlush(display);
    for (;;)
    {
        XEvent event;
        XNextEvent(display, &event);
    }
}
