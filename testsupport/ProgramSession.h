// A program test's private world: folders of its own, a user's HOME and XDG folders in them,
// the console's resources linked in as a user's copy, and a simulator daemon of its own in a
// private XDG_RUNTIME_DIR. No X or JUCE headers.
#pragma once

#include <chrono>
#include <filesystem>
#include <initializer_list>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "ProgramChild.h"

namespace ProgramSupport
{

// A new folder under the temporary folder, named prefix-XXXXXX; empty when it cannot be made.
std::filesystem::path MakePrivateFolder(const std::string& prefix);

// HOME (root unless home is given) and the XDG data, configuration and state homes ("data",
// "config" and "state" in root) of this process and the programs it starts.
void UseUserFolders(const std::filesystem::path& root, const std::filesystem::path& home = {});

// The console's resources as a user's copy: root's data/Tarvel/Quillet Console/resources holds
// a link to each entry of the folders (the first folder's of a name found in two). A
// logConfiguration given is written as its log.conf, in place of the folders' own.
void LinkConsoleResources(const std::filesystem::path& root, std::initializer_list<const char*> folders,
                          const std::string& logConfiguration = std::string());

// A `qcsim daemon` of the caller's own, in a private runtime folder that is this process's
// XDG_RUNTIME_DIR while the object lives; QC_SIM_DAEMON names the daemon to the simulated
// driver of this process and of the programs it starts. With the object the daemon is ended
// (a crash on its way out fails the running test), the folder removed and both variables set
// back to what they were.
class SimulatorDaemon
{
public:
    SimulatorDaemon() = default;
    ~SimulatorDaemon();
    SimulatorDaemon(const SimulatorDaemon&) = delete;
    SimulatorDaemon& operator=(const SimulatorDaemon&) = delete;

    // Starts the daemon (qcsim is the program) listening at socket, a path in the runtime
    // folder, which QC_SIM_DAEMON gives; the folder is made (only the user may enter it) when
    // it is missing. Empty once the socket is there; otherwise why not, with the daemon's log.
    // The simulated driver keeps a client for each value of QC_SIM_DAEMON: a suite that shares
    // its process with others names its own daemon by its path.
    std::string Start(const std::string& qcsim, const std::filesystem::path& runtime,
                      const std::string& socket = "qcsim");
    // The same at the driver's default place, runtime/Tarvel/qcsim (QC_SIM_DAEMON=1).
    std::string StartAsDefault(const std::string& qcsim, const std::filesystem::path& runtime);

    // Ends the daemon as a user's step would (SIGTERM); false when it does not end within the
    // limit.
    bool Stop(std::chrono::milliseconds limit);
    // Starts it again in its folder, with these arguments after "daemon"; empty once the
    // socket is there, otherwise why not.
    std::string Restart(const std::vector<std::string>& arguments = {});

    bool Running() const { return daemon != nullptr && daemon->Started(); }
    // The daemon's process (to stop and go on, as a peer that stops answering); -1 without one.
    pid_t Pid() const { return daemon != nullptr ? daemon->Pid() : -1; }
    const std::filesystem::path& Runtime() const { return runtime; }
    std::filesystem::path Socket() const { return socket; }
    std::string Log() const { return (runtime / "daemon.log").string(); }

private:
    std::string Launch(const std::string& qcsim, const std::filesystem::path& folder, const std::string& at,
                       const std::string& name);
    std::string Listen(const std::vector<std::string>& arguments);

    std::string program;
    std::filesystem::path runtime;
    std::filesystem::path socket;
    std::unique_ptr<Child> daemon;
    bool replaced = false;
    std::optional<std::string> previousRuntime;
    std::optional<std::string> previousName;
};

} // namespace ProgramSupport
