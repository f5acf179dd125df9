#include "ProgramFileWatch.h"

#include <juce_events/juce_events.h>

#include <sys/inotify.h>
#include <sys/stat.h>
#include <unistd.h>

#include <array>
#include <cerrno>
#include <filesystem>
#include <system_error>
#include <utility>

namespace Tarvel
{

ProgramFileWatch::ProgramFileWatch(std::function<void()> removed, std::function<void()> replaced)
    : m_removed(std::move(removed))
    , m_replaced(std::move(replaced))
{
    std::error_code error;
    m_path = std::filesystem::read_symlink("/proc/self/exe", error).string();
    if (error || m_path.empty())
        return;
    m_fd = inotify_init1(IN_NONBLOCK | IN_CLOEXEC);
    if (m_fd < 0)
        return;
    Watch();
    juce::LinuxEventLoop::registerFdCallback(m_fd, [this](int) { Changed(); });
}

ProgramFileWatch::~ProgramFileWatch()
{
    if (m_fd < 0)
        return;
    juce::LinuxEventLoop::unregisterFdCallback(m_fd);
    close(m_fd);
}

// The file at the path now: an unlink or a rename over it changes the watched file's link
// count (IN_ATTRIB), which a removal and an upgrade both do.
void ProgramFileWatch::Watch()
{
    if (m_watch >= 0)
        inotify_rm_watch(m_fd, m_watch);
    struct stat file
    {
    };
    m_file =
        stat(m_path.c_str(), &file) == 0 ? std::make_pair(file.st_dev, file.st_ino) : std::make_pair(dev_t{}, ino_t{});
    m_watch = inotify_add_watch(m_fd, m_path.c_str(), IN_ATTRIB | IN_DELETE_SELF | IN_MOVE_SELF);
}

void ProgramFileWatch::Changed()
{
    std::array<char, 4096> events{};
    while (read(m_fd, events.data(), events.size()) > 0)
    {
    }
    struct stat file
    {
    };
    if (stat(m_path.c_str(), &file) == 0)
    {
        // Another file under the name (a new version) is watched from now on.
        if (std::make_pair(file.st_dev, file.st_ino) != m_file)
        {
            Watch();
            if (m_replaced)
                m_replaced();
        }
        return;
    }
    if (errno != ENOENT && errno != ENOTDIR)
        return;
    if (m_removed)
    {
        auto removed = std::move(m_removed);
        m_removed = nullptr;
        removed();
    }
}

} // namespace Tarvel
