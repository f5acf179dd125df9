/*
 * Finds the console's window by its title and activates it, after starting the console when asked
 * to. LaunchConsole starts the process and hands over to BringConsoleToFront, which runs Raise on
 * a worker thread so that the message thread does not wait for the window. One raise runs at a
 * time, and the destructor cuts its pauses short.
 */
#include "ConsoleRaiser.h"

#include <filesystem>
#include <stdexcept>

#include <unistd.h>

#include "CLog.h"
#include "Controller/MessageThreadCheck.h"
#include "platform/PlatformFolders.h"

namespace Tarvel
{

ConsoleRaiser::ConsoleRaiser(std::shared_ptr<Platform::IDesktopWindows> desktop, ProcessStarter start,
                             std::string program, Timings waits)
    : windows(std::move(desktop))
    , starter(std::move(start))
    , consolePath(std::move(program))
    , timings(waits)
{
}

ConsoleRaiser::~ConsoleRaiser()
{
    {
        // Set under the mutex, so that a Pause about to sleep cannot miss the notification and
        // hold up the join.
        std::lock_guard<std::mutex> lock(mutex);
        cancelRequested = true;
    }
    cancelled.notify_all();
    if (worker.joinable())
        worker.join();
}

std::string ConsoleRaiser::DefaultConsolePath()
{
    // Only the agent's own folder: a program planted in a resources or data folder must
    // never run in the console's place.
    std::string self;
    if (!Platform::GetExecutablePath(self))
        return std::string();
    return (std::filesystem::path(self).parent_path() / kConsoleProgram).string();
}

Platform::WindowId ConsoleRaiser::FindConsoleWindow()
{
    return windows ? windows->FindTopLevelWindow(kConsoleTitle) : 0;
}

void ConsoleRaiser::LaunchConsole(const std::string& deviceText)
{
    QC_ASSERT_MESSAGE_THREAD();
    // With an error code, is_regular_file answers false on a failure instead of throwing.
    std::error_code error;
    if (consolePath.empty() || !std::filesystem::is_regular_file(consolePath, error) ||
        ::access(consolePath.c_str(), X_OK) != 0)
    {
        TLOG("resources", CLog::Warning, "File not found: " << (consolePath.empty() ? kConsoleProgram : consolePath));
        return;
    }
    std::vector<std::string> arguments{consolePath};
    if (!deviceText.empty())
    {
        arguments.push_back("--serial");
        arguments.push_back(deviceText);
    }
    std::string why;
    if (!starter(consolePath, arguments, &why))
        throw std::runtime_error("Cannot start " + consolePath + ": " + why);
    BringConsoleToFront();
}

void ConsoleRaiser::BringConsoleToFront()
{
    QC_ASSERT_MESSAGE_THREAD();
    // Tests and sets in one step: a call during a raise is dropped, not queued.
    if (busy.exchange(true))
        return;
    if (worker.joinable())
        worker.join(); // the previous raise has ended: busy was false
    worker = std::thread([this] {
        Raise();
        busy = false;
    });
}

bool ConsoleRaiser::Pause(std::chrono::milliseconds time)
{
    std::unique_lock<std::mutex> lock(mutex);
    // The predicate filters out spurious wake-ups and ends the wait at once when the cancel came
    // first.
    return !cancelled.wait_for(lock, time, [this] { return cancelRequested; });
}

void ConsoleRaiser::Raise()
{
    Platform::WindowId window = FindConsoleWindow();
    // The first search comes before any pause, so 1000 searches at 100 ms pause at most 999 times,
    // about 100 s.
    for (int search = 1; window == 0 && search < timings.searches; ++search)
    {
        if (!Pause(timings.searchInterval))
            return;
        window = FindConsoleWindow();
    }
    if (!Pause(timings.settle))
        return;
    if (window != 0 && windows)
        windows->RestoreAndActivate(window);
}

} // namespace Tarvel
