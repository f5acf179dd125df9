#pragma once

// A program benchmark's private world, as the program tests make it: XDG folders and HOME of
// its own, a simulator daemon of its own with the scenario given, and the console's resource
// folder linked in. The including target defines QC_QCSIM, QC_TUSBAUDIO_SIM, QC_RESOURCE_DIR
// and QC_PROGRAM_RESOURCE_DIR.
#include <qcsim_control.h>

#include <cstdlib>
#include <filesystem>
#include <memory>
#include <string>
#include <vector>

#include "ConsoleProgramSupport.h"

namespace BenchProgram
{

struct Session
{
    std::filesystem::path root;
    std::unique_ptr<ConsoleProgram::Child> daemon;

    // prefix names the temporary folder; false with the reason when something is missing.
    bool Start(const std::string& prefix, const char* scenario, std::string& why)
    {
        namespace fs = std::filesystem;
        using namespace std::chrono_literals;
        std::string pattern = (fs::temp_directory_path() / (prefix + "-XXXXXX")).string();
        if (mkdtemp(pattern.data()) == nullptr)
            return why = "no temporary folder", false;
        root = pattern;
        const fs::path runtime = root / "run";
        fs::create_directories(runtime);
        fs::permissions(runtime, fs::perms::owner_all);
        setenv("XDG_RUNTIME_DIR", runtime.c_str(), 1);
        setenv("QC_SIM_DAEMON", "1", 1);
        setenv("XDG_DATA_HOME", (root / "data").c_str(), 1);
        setenv("XDG_CONFIG_HOME", (root / "config").c_str(), 1);
        setenv("XDG_STATE_HOME", (root / "state").c_str(), 1);
        setenv("HOME", root.c_str(), 1);
        setenv("QC_TUSBAUDIO_LIBRARY", QC_TUSBAUDIO_SIM, 1);
        daemon = std::make_unique<ConsoleProgram::Child>(std::vector<std::string>{QC_QCSIM, "daemon"},
                                                         (root / "daemon.log").string());
        if (!daemon->Started() || !ConsoleProgram::WaitUntil([&] { return fs::exists(runtime / "Tarvel/qcsim"); }, 10s))
            return why = "the simulator daemon did not start", false;
        const fs::path resources = root / "data/Tarvel/Quillet Console/resources";
        fs::create_directories(resources);
        for (const char* folder : {QC_PROGRAM_RESOURCE_DIR, QC_RESOURCE_DIR})
            for (const fs::directory_entry& entry : fs::directory_iterator(folder))
                if (!fs::exists(resources / entry.path().filename()))
                    fs::create_symlink(entry.path(), resources / entry.path().filename());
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

} // namespace BenchProgram
