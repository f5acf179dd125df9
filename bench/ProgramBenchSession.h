#pragma once

// A program benchmark's private world, as the program tests make it: XDG folders and HOME of
// its own, a simulator daemon of its own with the scenario given, and the console's resource
// folder linked in. The including target defines QC_QCSIM, QC_TUSBAUDIO_SIM, QC_RESOURCE_DIR
// and QC_PROGRAM_RESOURCE_DIR.
#include <qcsim_control.h>

#include <algorithm>
#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <memory>
#include <string>
#include <vector>

#include "ProgramSession.h"
#include "ProgramXServer.h"

#include <X11/Xlib.h>
#include <X11/extensions/XTest.h>

namespace BenchProgram
{

struct Session
{
    std::filesystem::path root;
    std::unique_ptr<ProgramSupport::SimulatorDaemon> daemon;

    // prefix names the temporary folder; false with the reason when something is missing.
    bool Start(const std::string& prefix, const char* scenario, std::string& why)
    {
        root = ProgramSupport::MakePrivateFolder(prefix);
        if (root.empty())
            return why = "no temporary folder", false;
        ProgramSupport::UseUserFolders(root);
        setenv("QC_TUSBAUDIO_LIBRARY", QC_TUSBAUDIO_SIM, 1);
        daemon = std::make_unique<ProgramSupport::SimulatorDaemon>();
        // Named by its path: the simulated driver keeps the client of each name it was given,
        // and the next repetition's daemon lives in another folder.
        why = daemon->Start(QC_QCSIM, root / "run");
        if (!why.empty())
            return false;
        ProgramSupport::LinkConsoleResources(root, {QC_PROGRAM_RESOURCE_DIR, QC_RESOURCE_DIR});
        if (qcsim_reset(scenario) != QCSIM_OK)
            return why = std::string("no scenario: ") + qcsim_last_error(), false;
        return true;
    }

    ~Session()
    {
        daemon.reset();
        std::error_code ignored;
        if (!root.empty())
            std::filesystem::remove_all(root, ignored);
    }
};

// Whether two pixels are of one colour, each channel within 3 (a pixel not read, negative, is
// of none).
inline bool SameColour(long a, long b)
{
    if (a < 0 || b < 0)
        return false;
    for (int shift : {0, 8, 16})
        if (std::abs(((a >> shift) & 0xFF) - ((b >> shift) & 0xFF)) > 3)
            return false;
    return true;
}

// The value at the fraction p of the sorted values (p = 1: the largest); 0 for none.
inline double Percentile(std::vector<double> values, double p)
{
    if (values.empty())
        return 0.0;
    std::sort(values.begin(), values.end());
    return values[std::min(values.size() - 1, static_cast<size_t>(p * static_cast<double>(values.size())))];
}

// The console's window once it shows colour at (atX, atY), which says its unit is drawn; 0 when
// either did not come within 90 s.
inline Window ConsoleShowing(ProgramSupport::XServer& x, int atX, int atY, long colour)
{
    using namespace std::chrono_literals;
    Window window = 0;
    ProgramSupport::WaitUntil(
        [&] {
            const std::vector<Window> found = x.FindWindows("Quillet Console");
            window = found.empty() ? 0 : found.front();
            return window != 0;
        },
        90s);
    if (window == 0 || !ProgramSupport::WaitUntil([&] { return SameColour(x.PixelAt(window, atX, atY), colour); }, 90s))
        return 0;
    return window;
}

// The pointer of display moved to (x, y) of the window through XTest, and its first button
// pressed or released; each returns once the server has taken it.
inline void PointerTo(Display* display, Window window, int x, int y)
{
    int rootX = 0, rootY = 0;
    Window child = 0;
    XTranslateCoordinates(display, window, DefaultRootWindow(display), x, y, &rootX, &rootY, &child);
    XTestFakeMotionEvent(display, -1, rootX, rootY, CurrentTime);
    XSync(display, False);
}
inline void PointerButton(Display* display, bool down)
{
    XTestFakeButtonEvent(display, 1, down ? True : False, CurrentTime);
    XSync(display, False);
}

} // namespace BenchProgram
