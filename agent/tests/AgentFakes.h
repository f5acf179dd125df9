// Fakes for the agent's desktop and process launch, and the agent's controller on virtual
// units behind the simulated driver.
#pragma once

#include <chrono>
#include <filesystem>
#include <fstream>
#include <map>
#include <memory>
#include <mutex>
#include <string>
#include <vector>

#include <gtest/gtest.h>
#include <qcsim_control.h>

#include "ConsoleRaiser.h"
#include "ControllerEnvironment.h"
#include "QuilletAgentController.h"

namespace AgentTest
{

using namespace std::chrono_literals;

// A desktop whose windows the test opens and closes; records every activation.
class FakeDesktop : public Tarvel::Platform::IDesktopWindows
{
public:
    Tarvel::Platform::WindowId FindTopLevelWindow(const std::string& title) override
    {
        std::lock_guard<std::mutex> lock(mutex);
        ++searches;
        const auto found = windows.find(title);
        return found == windows.end() ? 0 : found->second;
    }
    bool RestoreAndActivate(Tarvel::Platform::WindowId window) override
    {
        std::lock_guard<std::mutex> lock(mutex);
        activated.push_back(window);
        activatedAt.push_back(std::chrono::steady_clock::now());
        return true;
    }

    void Open(const std::string& title, Tarvel::Platform::WindowId id)
    {
        std::lock_guard<std::mutex> lock(mutex);
        windows[title] = id;
    }
    std::vector<Tarvel::Platform::WindowId> Activated()
    {
        std::lock_guard<std::mutex> lock(mutex);
        return activated;
    }
    int Searches()
    {
        std::lock_guard<std::mutex> lock(mutex);
        return searches;
    }

    std::mutex mutex;
    std::vector<std::chrono::steady_clock::time_point> activatedAt; // guarded by mutex

private:
    std::map<std::string, Tarvel::Platform::WindowId> windows;
    std::vector<Tarvel::Platform::WindowId> activated;
    int searches = 0;
};

// Records the starts; fails them while failing is set.
struct RecordingStarter
{
    std::mutex mutex;
    std::vector<std::vector<std::string>> starts;
    bool failing = false;

    Tarvel::ConsoleRaiser::ProcessStarter Make()
    {
        return [this](const std::string&, const std::vector<std::string>& arguments, std::string* error) {
            std::lock_guard<std::mutex> lock(mutex);
            starts.push_back(arguments);
            if (failing && error != nullptr)
                *error = "No such file or directory";
            return !failing;
        };
    }
    std::vector<std::vector<std::string>> Starts()
    {
        std::lock_guard<std::mutex> lock(mutex);
        return starts;
    }
};

// Short waits for the console's window in the tests.
inline Tarvel::ConsoleRaiser::Timings FastTimings()
{
    Tarvel::ConsoleRaiser::Timings timings;
    timings.searchInterval = 2ms;
    timings.searches = 10;
    timings.settle = 2ms;
    return timings;
}

// An executable file standing for the console program (the fake starter never runs it).
inline std::string WriteProgram(const ControllerTest::TempFolder& folder)
{
    const std::string path = folder.Write("bin/quillet-console", "#!/bin/sh\n");
    std::filesystem::permissions(path, std::filesystem::perms::owner_all);
    return path;
}

} // namespace AgentTest
