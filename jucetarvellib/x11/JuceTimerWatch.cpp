#include "JuceTimerWatch.h"

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <memory>
#include <sstream>
#include <typeinfo>

#include <cxxabi.h>
#include <dirent.h>

namespace Tarvel
{

// A named namespace, not an anonymous one: the pointer below is declared extern and defined in
// JUCE, so its type needs linkage (clang refuses an extern variable of a type local to this file).
namespace JuceTimerWatchLayout
{

// JUCE 7.0.5's timer thread (juce_Timer.cpp) as far as its list of timers: the same bases in
// the same order, then the list, its first member. JUCE keeps the class to itself; this
// program links JUCE statically, from the one release the build accepts, so the layout holds.
// A test reads back timers it started, so a JUCE that differs fails there, not here.
struct TimerThreadLayout : juce::Thread, juce::DeletedAtShutdown, juce::AsyncUpdater
{
    struct Countdown
    {
        juce::Timer* timer;
        int countdownMs;
    };

    TimerThreadLayout() = delete;
    void run() override;
    void handleAsyncUpdate() override;

    std::vector<Countdown> timers;
};

} // namespace JuceTimerWatchLayout

} // namespace Tarvel

// The thread and the lock every start and stop of a timer takes (juce::Timer::TimerThread's
// instance and lock), by their linker names.
extern Tarvel::JuceTimerWatchLayout::TimerThreadLayout*
    qcJuceTimerThread __asm__("_ZN4juce5Timer11TimerThread8instanceE");
extern juce::CriticalSection qcJuceTimerLock __asm__("_ZN4juce5Timer11TimerThread4lockE");

namespace Tarvel
{

namespace
{

std::string Demangled(const char* name)
{
    int status = 0;
    std::unique_ptr<char, void (*)(void*)> plain(abi::__cxa_demangle(name, nullptr, nullptr, &status), std::free);
    return status == 0 && plain ? std::string(plain.get()) : std::string(name);
}

// "voluntary_ctxt_switches:" of a status file of /proc; -1 when it cannot be read.
long VoluntarySwitches(const std::string& status)
{
    std::FILE* file = std::fopen(status.c_str(), "re");
    if (file == nullptr)
        return -1;
    long switches = -1;
    char line[256];
    while (std::fgets(line, sizeof line, file) != nullptr)
        if (std::strncmp(line, "voluntary_ctxt_switches:", 24) == 0)
        {
            switches = std::atol(line + 24);
            break;
        }
    std::fclose(file);
    return switches;
}

// The task folder of JUCE's timer thread, found by its name; empty while there is none.
std::string TimerThreadTask()
{
    std::string found;
    DIR* tasks = ::opendir("/proc/self/task");
    if (tasks == nullptr)
        return found;
    while (const dirent* entry = ::readdir(tasks))
    {
        if (entry->d_name[0] == '.')
            continue;
        const std::string folder = std::string("/proc/self/task/") + entry->d_name;
        std::FILE* comm = std::fopen((folder + "/comm").c_str(), "re");
        if (comm == nullptr)
            continue;
        char name[32] = {};
        const bool named = std::fgets(name, sizeof name, comm) != nullptr;
        std::fclose(comm);
        if (named && std::strncmp(name, "JUCE Timer\n", 11) == 0)
        {
            found = folder;
            break;
        }
    }
    ::closedir(tasks);
    return found;
}

} // namespace

// The undefined-behaviour check of a member access through a polymorphic class (clang's
// -fsanitize=vptr, in the fuzz build) compares the object's type information with the class's,
// which this mirror of JUCE's layout has none of (its virtual functions are never defined).
#if defined(__clang__)
__attribute__((no_sanitize("vptr")))
#endif
std::vector<RunningJuceTimer>
RunningJuceTimers()
{
    std::vector<RunningJuceTimer> running;
    const juce::ScopedLock lock(qcJuceTimerLock);
    if (qcJuceTimerThread == nullptr)
        return running;
    running.reserve(qcJuceTimerThread->timers.size());
    for (const JuceTimerWatchLayout::TimerThreadLayout::Countdown& countdown : qcJuceTimerThread->timers)
        if (countdown.timer != nullptr)
            running.push_back({Demangled(typeid(*countdown.timer).name()), countdown.timer->getTimerInterval()});
    return running;
}

long JuceTimerThreadWakeUps()
{
    // The thread lives as long as the process once made (JUCE deletes it at shutdown only).
    static std::string task;
    if (task.empty())
        task = TimerThreadTask();
    if (task.empty())
        return -1;
    const long switches = VoluntarySwitches(task + "/status");
    if (switches < 0)
        task.clear(); // gone (a JUCE shut down and started again): looked for anew next time
    return switches;
}

std::string DescribeJuceTimers(double wakeUpsPerSecond, const std::vector<RunningJuceTimer>& timers)
{
    std::ostringstream text;
    text << "JUCE's timer thread woke " << static_cast<long>(wakeUpsPerSecond + 0.5)
         << " times a second; timers running:";
    if (timers.empty())
        text << " none";
    for (size_t i = 0; i < timers.size(); ++i)
        text << (i == 0 ? " " : ", ") << timers[i].type << " every " << timers[i].periodMs << " ms";
    return text.str();
}

JuceTimerWatch::JuceTimerWatch(double boundPerSecond, std::function<void(const std::string&)> report, int periodMs)
    : m_bound(boundPerSecond)
    , m_report(std::move(report))
{
    startTimer(periodMs);
}

JuceTimerWatch::~JuceTimerWatch()
{
    stopTimer();
}

void JuceTimerWatch::Check()
{
    const long wakeUps = JuceTimerThreadWakeUps();
    const double now = juce::Time::getMillisecondCounterHiRes();
    const long lastWakeUps = m_lastWakeUps;
    const double seconds = (now - m_lastReadMs) / 1000.0;
    m_lastWakeUps = wakeUps;
    m_lastReadMs = now;
    if (wakeUps < 0 || lastWakeUps < 0 || wakeUps < lastWakeUps || seconds <= 0.0)
        return;
    const double rate = static_cast<double>(wakeUps - lastWakeUps) / seconds;
    if (rate <= m_bound)
    {
        m_reported = false;
        return;
    }
    if (m_reported)
        return;
    m_reported = true;
    if (m_report)
        m_report(DescribeJuceTimers(rate, RunningJuceTimers()));
}

} // namespace Tarvel
