#pragma once

#include <atomic>
#include <chrono>
#include <condition_variable>
#include <functional>
#include <memory>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

#include "platform/DesktopWindows.h"

namespace Tarvel
{

// Brings the console to the front, starting it first when needed.
//
// The console may take long to show its window after a start, so the wait for it (and the
// pause before the activation) runs on a thread of its own; while it runs IsBusy() is true
// and the agent's watchers skip their ticks. Find, Launch and BringConsoleToFront are called
// on the message thread.
class ConsoleRaiser
{
public:
    // Starts path with the argument vector (first element: the program's name); false with
    // error filled when the process could not be created.
    using ProcessStarter =
        std::function<bool(const std::string& path, const std::vector<std::string>& arguments, std::string* error)>;

    struct Timings
    {
        std::chrono::milliseconds searchInterval{100};
        int searches = 1000;
        std::chrono::milliseconds settle{500};
    };

    static constexpr const char* kConsoleTitle = "Quillet Console";
    static constexpr const char* kConsoleProgram = "quillet-console";

    // consolePath: the console program, from the agent's own program folder.
    ConsoleRaiser(std::shared_ptr<Platform::IDesktopWindows> windows, ProcessStarter starter, std::string consolePath,
                  Timings timings);
    // Cancels a wait in progress and joins its thread.
    ~ConsoleRaiser();
    ConsoleRaiser(const ConsoleRaiser&) = delete;
    ConsoleRaiser& operator=(const ConsoleRaiser&) = delete;

    // "<program folder>/quillet-console"; empty when the agent's own path is unknown.
    static std::string DefaultConsolePath();

    Platform::WindowId FindConsoleWindow();
    // Starts the console with "--serial" and the device text (no argument for an empty
    // text), then BringConsoleToFront. A missing program is logged and nothing is started;
    // a process that cannot be created throws std::runtime_error.
    void LaunchConsole(const std::string& deviceText);
    // Waits for the console's window (searches × searchInterval), pauses for settle, then
    // restores and activates it (nothing when none was found).
    void BringConsoleToFront();
    bool IsBusy() const { return busy.load(); }

private:
    void Raise();
    // Sleeps unless cancelled; false when cancelled.
    bool Pause(std::chrono::milliseconds time);

    std::shared_ptr<Platform::IDesktopWindows> windows;
    ProcessStarter starter;
    std::string consolePath;
    Timings timings;
    std::atomic<bool> busy{false};
    std::mutex mutex;
    std::condition_variable cancelled;
    bool cancelRequested = false; // guarded by mutex
    std::thread worker;
};

} // namespace Tarvel
