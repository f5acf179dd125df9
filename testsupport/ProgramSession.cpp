/*
 * Builds a test's folders and environment, and runs a simulator daemon inside them. Start and
 * StartAsDefault both go through Launch, which prepares the runtime folder, saves and sets the
 * environment and hands over to Listen; Restart goes to Listen directly, reusing the program,
 * folder and variables of the earlier launch. The daemon's log is also the signal that it is
 * ready, so Listen reads it while it waits. The environment belongs to the whole process, so
 * whatever is started after these calls sees the changes.
 */
#include "ProgramSession.h"

#include <csignal>
#include <cstdlib>
#include <fstream>
#include <vector>

#include "WaitUntil.h"

namespace ProgramSupport
{

namespace fs = std::filesystem;
using TestSupport::ReadText;
using TestSupport::WaitUntil;

fs::path MakePrivateFolder(const std::string& prefix)
{
    std::string pattern = (fs::temp_directory_path() / (prefix + "-XXXXXX")).string();
    // mkdtemp replaces the X's in the string itself and makes the folder with mode 0700, so
    // pattern then holds the real name.
    if (mkdtemp(pattern.data()) == nullptr)
        return {};
    return pattern;
}

void UseUserFolders(const fs::path& root, const fs::path& home)
{
    setenv("XDG_DATA_HOME", (root / "data").c_str(), 1);
    setenv("XDG_CONFIG_HOME", (root / "config").c_str(), 1);
    setenv("XDG_STATE_HOME", (root / "state").c_str(), 1);
    setenv("HOME", (home.empty() ? root : home).c_str(), 1);
}

void LinkConsoleResources(const fs::path& root, std::initializer_list<const char*> folders,
                          const std::string& logConfiguration)
{
    const fs::path resources = root / "data/Tarvel/Quillet Console/resources";
    fs::create_directories(resources);
    const bool ownLog = !logConfiguration.empty();
    for (const char* folder : folders)
        for (const fs::directory_entry& entry : fs::directory_iterator(folder))
        {
            const fs::path link = resources / entry.path().filename();
            // A name already linked is passed over, which is how the earlier folder wins. With a
            // configuration of the test's own, log.conf must not be linked: the write below would
            // follow the link and overwrite the shared file.
            if (!(ownLog && entry.path().filename() == "log.conf") && !fs::exists(link))
                fs::create_symlink(entry.path(), link);
        }
    if (ownLog)
        std::ofstream(resources / "log.conf") << logConfiguration;
}

namespace
{

std::optional<std::string> Variable(const char* name)
{
    const char* value = std::getenv(name);
    return value != nullptr ? std::optional<std::string>(value) : std::nullopt;
}

void SetBack(const char* name, const std::optional<std::string>& value)
{
    if (value)
        setenv(name, value->c_str(), 1);
    else
        unsetenv(name);
}

} // namespace

std::string SimulatorDaemon::Start(const std::string& qcsim, const fs::path& folder, const std::string& at)
{
    // The daemon is named by the full path of its socket, so two daemons in different folders have
    // different names.
    return Launch(qcsim, folder, at, (folder / at).string());
}

std::string SimulatorDaemon::StartAsDefault(const std::string& qcsim, const fs::path& folder)
{
    return Launch(qcsim, folder, "Tarvel/qcsim", "1");
}

std::string SimulatorDaemon::Launch(const std::string& qcsim, const fs::path& folder, const std::string& at,
                                    const std::string& name)
{
    if (folder.empty())
        return "no runtime folder";
    if (daemon != nullptr)
        return "the daemon runs already";
    std::error_code error;
    runtime = folder;
    socket = runtime / at;
    // Only the user may enter the runtime folder and the socket's, as the driver asks of them.
    fs::create_directories(socket.parent_path(), error);
    // Climbs from the socket's folder up to the runtime folder and includes it: for "Tarvel/qcsim"
    // in /tmp/r it sets /tmp/r/Tarvel, then /tmp/r, and stops at /tmp.
    for (fs::path part = socket.parent_path(); !error && part != runtime.parent_path(); part = part.parent_path())
        fs::permissions(part, fs::perms::owner_all, error);
    if (error)
        return "no runtime folder " + runtime.string() + ": " + error.message();
    // Saved at the first launch only. A launch after Stop would otherwise save this object's own
    // values and the destructor would restore those.
    if (!replaced)
    {
        previousRuntime = Variable("XDG_RUNTIME_DIR");
        previousName = Variable("QC_SIM_DAEMON");
        replaced = true;
    }
    // Both variables must be set before Listen, since the daemon gets its environment when it is
    // spawned.
    setenv("XDG_RUNTIME_DIR", runtime.c_str(), 1);
    setenv("QC_SIM_DAEMON", name.c_str(), 1);
    program = qcsim;
    return Listen({});
}

std::string SimulatorDaemon::Listen(const std::vector<std::string>& arguments)
{
    std::vector<std::string> line{program, "daemon"};
    line.insert(line.end(), arguments.begin(), arguments.end());
    // The socket's file is there from its bind, a moment before the daemon listens (a client
    // then meets "Connection refused"): the daemon says when it serves. Its log is appended to
    // by each start.
    const auto servings = [this] {
        const std::string log = ReadText(Log());
        size_t count = 0;
        for (size_t at = log.find("qcsim daemon: serving "); at != std::string::npos;
             at = log.find("qcsim daemon: serving ", at + 1))
            ++count;
        return count;
    };
    // The log keeps the lines of earlier starts, so the wait looks for one more than there were.
    // On a first restart the count goes from 1 to 2.
    const size_t before = servings();
    daemon = std::make_unique<Child>(line, Log());
    if (!daemon->Started())
        return "the simulator daemon " + program + " did not start";
    // A loaded machine may take long to start it: the wait ends at once if the daemon ended.
    bool ended = false;
    if (!WaitUntil(
            [&] {
                // An ended daemon also stops the wait with success, so ended is tested again after
                // it to tell the two outcomes apart.
                ended = daemon->WaitFor(std::chrono::milliseconds(0)) != -1;
                return ended || (servings() > before && fs::exists(socket));
            },
            std::chrono::seconds(90)) ||
        ended)
        return "the simulator daemon " + std::string(ended ? "ended before it listened" : "does not listen") + " at " +
               socket.string() + "\n" + ReadText(Log());
    return std::string();
}

bool SimulatorDaemon::Stop(std::chrono::milliseconds limit)
{
    if (daemon == nullptr)
        return true;
    daemon->Signal(SIGTERM);
    // On a timeout the Child is kept, so a later Stop can try again and the destructor can still
    // kill it.
    if (daemon->WaitFor(limit) == -1)
        return false;
    daemon.reset();
    return true;
}

std::string SimulatorDaemon::Restart(const std::vector<std::string>& arguments)
{
    if (program.empty())
        return "the daemon was never started";
    // Dropping the Child ends and reaps the old daemon before the new one takes the same socket
    // path.
    daemon.reset();
    return Listen(arguments);
}

SimulatorDaemon::~SimulatorDaemon()
{
    // The daemon goes first: it still writes in the runtime folder, and the report of a crash on
    // its way out reads the log there. The variables are put back last.
    daemon.reset();
    if (!runtime.empty())
    {
        std::error_code ignored;
        fs::remove_all(runtime, ignored);
    }
    if (replaced)
    {
        SetBack("XDG_RUNTIME_DIR", previousRuntime);
        SetBack("QC_SIM_DAEMON", previousName);
    }
}

} // namespace ProgramSupport
