/*
 * Asks the user for files or a folder through a dialog program of the desktop, kdialog or zenity,
 * and falls back on an in-process folder box when neither is found. ChooseFiles tidies the
 * request, picks the program, builds its arguments, runs it as a child process and splits what it
 * printed into paths. While the child runs, the message loop keeps turning where modal loops are
 * permitted, so the caller waits but the windows stay alive. Cancelling, a failed start and a
 * quitting application all end in an empty result.
 */
#include "core/dialogs/FileDialog.h"

#include "CLog.h"
#include "core/dialogs/FolderChooserBox.h"
#include "core/dialogs/NestedLoop.h"

#include <juce_gui_basics/juce_gui_basics.h>

#include <cerrno>
#include <chrono>
#include <csignal>
#include <cstdlib>
#include <cstring>
#include <filesystem>

#include <fcntl.h>
#include <poll.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

extern char** environ;

namespace Tarvel::JuceTarvelLib
{

namespace
{

// How long a dialog program told to end (its window's program quits) has before it is killed.
constexpr std::chrono::seconds kDialogProgramTermGrace{2};
// The most a dialog program may print (its chosen paths), and how long what is left in its
// output once it ended is read.
constexpr size_t kDialogOutputLimit = 1024 * 1024;
constexpr std::chrono::milliseconds kDialogOutputGrace{1000};

// Gives the first executable match in the order of PATH, or an empty text. Empty entries are
// skipped, and an unset PATH counts as "/usr/bin:/bin".
std::string FindOnPath(const std::string& name)
{
    const char* path = std::getenv("PATH");
    std::string folders = path != nullptr ? path : "/usr/bin:/bin";
    size_t start = 0;
    while (start <= folders.size())
    {
        const size_t end = std::min(folders.find(':', start), folders.size());
        const std::string folder = folders.substr(start, end - start);
        if (!folder.empty())
        {
            const std::string candidate = folder + "/" + name;
            if (::access(candidate.c_str(), X_OK) == 0)
                return candidate;
        }
        // Steps past the colon. For the last folder end is the text's length, so start goes beyond
        // it and the loop stops: "/a:/b", of length 5, gives the starts 0, 3 and 6.
        start = end + 1;
    }
    return std::string();
}

// The wildcard's patterns, blank-separated, as both programs take them.
std::string Patterns(const std::string& wildcard)
{
    std::string patterns;
    for (const std::string& pattern : WildcardPatterns(wildcard))
        patterns += (patterns.empty() ? "" : " ") + pattern;
    return patterns;
}

// The closing slash makes the dialogs open inside the folder: "/tmp" gives "/tmp/", or
// "/tmp/a.txt" when saving as a.txt. startName is used only for saving.
std::string StartPath(const FileDialogRequest& request)
{
    std::string folder = request.startFolder;
    if (folder.empty())
    {
        std::error_code error;
        folder = std::filesystem::current_path(error).string();
    }
    if (!folder.empty() && folder.back() != '/')
        folder += '/';
    return request.mode == FileDialogMode::Save ? folder + request.startName : folder;
}

// Runs the program, the message loop running meanwhile, and gives what it printed; false
// when it failed, was cancelled, or the program began to quit (the dialog is then ended).
bool RunDialogProgram(const std::vector<std::string>& arguments, unsigned long window, std::string& output)
{
    int out[2];
    // Close-on-exec keeps both ends out of other programs started meanwhile. The copy that adddup2
    // makes as descriptor 1 doesn't carry the flag, so the child keeps its output.
    if (::pipe2(out, O_CLOEXEC) != 0)
        return false;
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    posix_spawn_file_actions_addopen(&actions, 0, "/dev/null", O_RDONLY, 0);
    posix_spawn_file_actions_adddup2(&actions, out[1], 1);
    posix_spawn_file_actions_addopen(&actions, 2, "/dev/null", O_WRONLY, 0);
    std::vector<char*> argv;
    for (const std::string& argument : arguments)
        argv.push_back(const_cast<char*>(argument.c_str()));
    argv.push_back(nullptr);
    // zenity stands over the window that WINDOWID names.
    std::vector<std::string> environment;
    for (char** entry = environ; *entry != nullptr; ++entry)
        if (std::strncmp(*entry, "WINDOWID=", 9) != 0)
            environment.emplace_back(*entry);
    if (window != 0)
        environment.push_back("WINDOWID=" + std::to_string(window));
    // Pointers into the strings are taken only once the list is complete, since a later push_back
    // could move them.
    std::vector<char*> envp;
    for (std::string& entry : environment)
        envp.push_back(entry.data());
    envp.push_back(nullptr);
    // In a process group of its own, so that what it starts is ended with it.
    posix_spawnattr_t attributes;
    posix_spawnattr_init(&attributes);
    posix_spawnattr_setflags(&attributes, POSIX_SPAWN_SETPGROUP);
    // Group 0 means a group numbered like the child's own pid, which is what lets kill(-child)
    // reach the child and what it starts.
    posix_spawnattr_setpgroup(&attributes, 0);
    pid_t child = 0;
    // posix_spawn doesn't search PATH, so argv[0] must be a path, and it returns the error number
    // instead of setting errno.
    const int spawned = ::posix_spawn(&child, argv[0], &actions, &attributes, argv.data(), envp.data());
    posix_spawnattr_destroy(&attributes);
    posix_spawn_file_actions_destroy(&actions);
    ::close(out[1]);
    if (spawned != 0)
    {
        TLOG("gui", CLog::Error, "Cannot start " << arguments.front() << ": " << std::strerror(spawned));
        ::close(out[0]);
        return false;
    }
    ::fcntl(out[0], F_SETFL, O_NONBLOCK);
    // Turns false once a read gives 0, the end of the output. That needs every write end closed,
    // this process's own included.
    bool open = true;
    bool tooLong = false;
    int status = 0;
    bool ended = false;
    bool quitting = false;
    // What it prints is kept up to kDialogOutputLimit; a program that prints more is ended.
    const auto drain = [&] {
        char buffer[4096];
        for (;;)
        {
            const ssize_t n = ::read(out[0], buffer, sizeof buffer);
            if (n > 0 && output.size() + static_cast<size_t>(n) <= kDialogOutputLimit)
                output.append(buffer, static_cast<size_t>(n));
            else if (n > 0)
            {
                tooLong = true;
                return;
            }
            else
            {
                if (n == 0)
                    open = false;
                return;
            }
        }
    };
    while (!ended && !tooLong)
    {
        // Emptying the pipe on each round keeps a child with much to print from blocking on a full
        // pipe and so never ending.
        drain();
        const pid_t done = ::waitpid(child, &status, WNOHANG);
        if (done == child)
        {
            ended = true;
            break;
        }
#if JUCE_MODAL_LOOPS_PERMITTED
        // Dispatches messages for up to 20 ms before the child is looked at again; false means the
        // application has been asked to quit.
        if (!juce::MessageManager::getInstance()->runDispatchLoopUntil(20))
        {
            quitting = true;
            break;
        }
#else
        pollfd wait{out[0], POLLIN, 0};
        ::poll(&wait, 1, 20);
#endif
    }
    if (tooLong)
        TLOG("gui", CLog::Warning,
             arguments.front() << " printed more than " << kDialogOutputLimit << " bytes: it is ended");
    if (!ended)
    {
        // A program that ignores SIGTERM would hold the quit for good: after a bound, SIGKILL.
        ::kill(-child, SIGTERM);
        const auto deadline = std::chrono::steady_clock::now() + kDialogProgramTermGrace;
        pid_t done = 0;
        while (done == 0 && std::chrono::steady_clock::now() < deadline)
        {
            done = ::waitpid(child, &status, WNOHANG);
            // An interrupted wait counts as still running. Output goes on being read below,
            // because a child stuck in a write might not get to end.
            if (done < 0 && errno == EINTR)
                done = 0;
            if (done == 0 && open && !tooLong)
            {
                pollfd wait{out[0], POLLIN, 0};
                ::poll(&wait, 1, 20);
                drain();
            }
            else if (done == 0)
            {
                ::poll(nullptr, 0, 20);
            }
        }
        if (done == 0)
        {
            TLOG("gui", CLog::Warning,
                 arguments.front() << " did not end on SIGTERM within "
                                   << std::chrono::duration_cast<std::chrono::seconds>(kDialogProgramTermGrace).count()
                                   << " s: it is killed");
            ::kill(-child, SIGKILL);
            // SIGKILL can't be ignored, so this wait may block; it also collects the child so that
            // no zombie stays behind.
            while (::waitpid(child, &status, 0) < 0 && errno == EINTR)
            {
            }
        }
    }
    // What it started and left behind (a child still holding its output) goes with it; what
    // is left in the pipe is read within a bound.
    ::kill(-child, SIGKILL);
    const auto readDeadline = std::chrono::steady_clock::now() + kDialogOutputGrace;
    while (open && !tooLong && std::chrono::steady_clock::now() < readDeadline)
    {
        pollfd wait{out[0], POLLIN, 0};
        // A signal (another child's SIGCHLD) is no end of the output.
        const int ready = ::poll(&wait, 1, 50);
        if (ready < 0 && errno == EINTR)
            continue;
        if (ready < 0)
            break;
        if (ready > 0)
            drain();
    }
    ::close(out[0]);
    // Both programs report a cancelled dialog by a non-zero exit code. ended is set only in the
    // first loop, so a child that had to be told to end counts as failed even if it exits with 0.
    return ended && !quitting && !tooLong && WIFEXITED(status) && WEXITSTATUS(status) == 0;
}

} // namespace

// On KDE kdialog is preferred; elsewhere zenity, with kdialog as second choice, and an empty text
// when neither is found. The variable may list several names, hence the search inside it.
std::string DesktopFileDialogProgram()
{
    const char* desktop = std::getenv("XDG_CURRENT_DESKTOP");
    const bool kde = desktop != nullptr && std::strstr(desktop, "KDE") != nullptr;
    const std::string kdialog = FindOnPath("kdialog");
    if (kde && !kdialog.empty())
        return kdialog;
    const std::string zenity = FindOnPath("zenity");
    return zenity.empty() ? kdialog : zenity;
}

std::vector<std::string> DesktopFileDialogArguments(const std::string& program, const FileDialogRequest& request,
                                                    unsigned long window)
{
    const std::string patterns = Patterns(request.wildcard);
    std::vector<std::string> arguments{program};
    if (std::filesystem::path(program).filename() == "kdialog")
    {
        arguments.insert(arguments.end(), {"--title", request.title});
        if (window != 0)
            arguments.insert(arguments.end(), {"--attach", std::to_string(window)});
        if (request.mode == FileDialogMode::OpenMany)
            arguments.insert(arguments.end(), {"--multiple", "--separate-output"});
        switch (request.mode)
        {
        case FileDialogMode::Save:
            arguments.emplace_back("--getsavefilename");
            break;
        case FileDialogMode::Folder:
            arguments.emplace_back("--getexistingdirectory");
            break;
        default:
            arguments.emplace_back("--getopenfilename");
            break;
        }
        // kdialog takes the start path and then the filter by position, after the mode option.
        arguments.push_back(StartPath(request));
        if (request.mode != FileDialogMode::Folder && !patterns.empty())
            arguments.push_back(patterns);
        return arguments;
    }
    arguments.insert(arguments.end(), {"--file-selection", "--title=" + request.title});
    switch (request.mode)
    {
    case FileDialogMode::Save:
        arguments.insert(arguments.end(), {"--save", "--confirm-overwrite"});
        break;
    case FileDialogMode::Folder:
        arguments.emplace_back("--directory");
        break;
    case FileDialogMode::OpenMany:
        // A newline replaces zenity's own separator, so DesktopFileDialogPaths can split the
        // output of both programs alike.
        arguments.insert(arguments.end(), {"--multiple", "--separator=\n"});
        break;
    case FileDialogMode::Open:
        break;
    }
    arguments.push_back("--filename=" + StartPath(request));
    if (request.mode != FileDialogMode::Folder && !patterns.empty())
        arguments.push_back("--file-filter=" + patterns);
    return arguments;
}

std::vector<std::string> DesktopFileDialogPaths(const std::string& output, FileDialogMode mode)
{
    std::string text = output;
    // Only one closing newline is taken off. For OpenMany each non-empty line is a path, so
    // "/a\n/b\n" gives /a and /b; in the other modes the whole text is one path, inner newlines
    // included.
    if (!text.empty() && text.back() == '\n')
        text.pop_back();
    if (text.empty())
        return {};
    if (mode != FileDialogMode::OpenMany)
        return {text};
    std::vector<std::string> paths;
    size_t start = 0;
    while (start <= text.size())
    {
        const size_t end = std::min(text.find('\n', start), text.size());
        if (end > start)
            paths.push_back(text.substr(start, end - start));
        start = end + 1;
    }
    return paths;
}

std::vector<std::string> ChooseFiles(const FileDialogRequest& asked)
{
    JUCE_ASSERT_MESSAGE_THREAD
    FileDialogRequest request = asked;
    std::error_code error;
    // A start folder that is no directory is taken as a file path: "/data/docs/a.txt" gives the
    // folder "/data/docs" and, unless a name was asked for, the name a.txt. With the error
    // argument, a failed check counts as no directory and doesn't throw.
    if (!request.startFolder.empty() && !std::filesystem::is_directory(request.startFolder, error))
    {
        const std::filesystem::path start(request.startFolder);
        request.startFolder = start.parent_path().string();
        if (request.startName.empty())
            request.startName = start.filename().string();
    }
    const NestedLoop::Scope loop;
    juce::Component* top =
        request.over != nullptr && request.over->isShowing() ? request.over->getTopLevelComponent() : nullptr;
    const std::string program = DesktopFileDialogProgram();
    // The box gives at most one path, so OpenMany behaves like Open here.
    if (program.empty())
    {
        const FolderBoxMode mode = request.mode == FileDialogMode::Save     ? FolderBoxMode::Save
                                   : request.mode == FileDialogMode::Folder ? FolderBoxMode::Folder
                                                                            : FolderBoxMode::Open;
        const std::string path =
            ChooseInFolderBox(request.title, request.startFolder, request.startName, request.wildcard, mode, top);
        return path.empty() ? std::vector<std::string>{} : std::vector<std::string>{path};
    }
    unsigned long window = 0;
    if (top != nullptr)
        if (auto* peer = top->getPeer())
            window = static_cast<unsigned long>(reinterpret_cast<uintptr_t>(peer->getNativeHandle()));
    std::string output;
    if (!RunDialogProgram(DesktopFileDialogArguments(program, request, window), window, output))
        return {};
    return DesktopFileDialogPaths(output, request.mode);
}

std::string ChooseFile(const FileDialogRequest& request)
{
    const std::vector<std::string> paths = ChooseFiles(request);
    return paths.empty() ? std::string() : paths.front();
}

} // namespace Tarvel::JuceTarvelLib
