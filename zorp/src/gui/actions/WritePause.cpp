/*
 * Keeps one pause length for the whole process in an atomic, so threads can read and replace it
 * without a lock.
 */
#include "gui/actions/WritePause.h"

#include <atomic>
#include <thread>

namespace Tarvel::Baltaro
{

namespace
{
std::atomic<int64_t> g_pauseUs{kDefaultWritePause.count()};
} // namespace

void PauseAfterWrite()
{
    const int64_t pause = g_pauseUs.load(std::memory_order_relaxed);
    if (pause > 0)
        std::this_thread::sleep_for(std::chrono::microseconds(pause));
}

std::chrono::microseconds SetWritePause(std::chrono::microseconds pause)
{
    // The exchange returns exactly the length it replaced, ready to be restored.
    return std::chrono::microseconds(g_pauseUs.exchange(pause.count()));
}

} // namespace Tarvel::Baltaro
