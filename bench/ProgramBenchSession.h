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

#include "ProgramSession.h"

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

} // namespace BenchProgram
