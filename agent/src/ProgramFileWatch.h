// The agent runs all session long: when the package that holds its program is removed, it ends
// rather than watch the units on from the deleted file (and start a console that is no longer
// there). A replaced program (an upgrade) keeps it running, watching the new file.
//
// Thread: message thread (JUCE's event loop reads the watch's descriptor); nothing polls.
#pragma once

#include <sys/types.h>

#include <functional>
#include <string>
#include <utility>

namespace Tarvel
{

class ProgramFileWatch
{
public:
    // Watches the running program's file (/proc/self/exe as the process started); `removed` is
    // called once its path names no file any more, `replaced` when another file took its name.
    // Without inotify it watches nothing.
    ProgramFileWatch(std::function<void()> removed, std::function<void()> replaced);
    ~ProgramFileWatch();
    ProgramFileWatch(const ProgramFileWatch&) = delete;
    ProgramFileWatch& operator=(const ProgramFileWatch&) = delete;

    const std::string& Path() const { return m_path; }

private:
    void Watch();
    void Changed();

    std::function<void()> m_removed;
    std::function<void()> m_replaced;
    std::string m_path;
    int m_fd = -1;
    int m_watch = -1;
    std::pair<dev_t, ino_t> m_file{}; // the watched file's device and inode
};

} // namespace Tarvel
