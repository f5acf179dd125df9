#include "Controller/App/FirmwareCheckLoop.h"

#include <algorithm>

namespace Tarvel::Baltaro
{

namespace
{
constexpr int kChecksEvery = 100; // passes
constexpr int kFirstCheckPass = kChecksEvery + 1;
} // namespace

FirmwareCheckLoop::FirmwareCheckLoop(IFirmwareCheckHost& host, const std::atomic<bool>& stop)
    : m_host(host)
    , m_stop(stop)
{
}

void FirmwareCheckLoop::Run()
{
    int pass = kFirstCheckPass;
    while (!m_stop.load())
    {
        if (m_catalogueRequested.exchange(false))
            m_host.AnswerFirmwareCatalogueRequest();
        if (pass > kChecksEvery && m_host.CanCheckFirmware())
        {
            if (m_host.CheckFirmwareOnce())
                pass = 0;
        }
        ++pass;
        PausePasses(pass);
    }
}

// Until the pass after the last check's hundredth, a pass has nothing to do but answer a
// catalogue request: those passes are slept through at once, as one pause, so that the thread
// does not wake five times a second for nothing. The stop or a request ends the pause early,
// and the counter then counts the pauses that went by.
void FirmwareCheckLoop::PausePasses(int& pass)
{
    const int idlePasses = pass > kChecksEvery ? 0 : kChecksEvery + 1 - pass;
    const auto start = std::chrono::steady_clock::now();
    {
        std::unique_lock<std::mutex> lock(m_wakeMutex);
        const auto woken = [this] { return m_stop.load() || m_catalogueRequested.load() || m_woken; };
        // A check is due and there is nothing to check (no unit, a download running): nothing
        // can change that but what wakes the loop. A Wake since the host was asked counts.
        if (idlePasses == 0 && !woken())
        {
            lock.unlock();
            const bool nothingToCheck = !m_host.CanCheckFirmware();
            lock.lock();
            if (nothingToCheck)
            {
                m_wake.wait(lock, woken);
                m_woken = false;
                return;
            }
        }
        m_wake.wait_for(lock, kPassPause * (idlePasses + 1), woken);
        m_woken = false;
    }
    const auto paused = (std::chrono::steady_clock::now() - start) / kPassPause;
    pass += static_cast<int>(std::min<decltype(paused)>(paused, idlePasses));
}

void FirmwareCheckLoop::AskCatalogue()
{
    m_catalogueRequested = true;
    Wake();
}

void FirmwareCheckLoop::Wake()
{
    // Set under the mutex so that the thread cannot miss the wake between its look at the
    // flags and its wait.
    {
        std::lock_guard<std::mutex> lock(m_wakeMutex);
        m_woken = true;
    }
    m_wake.notify_all();
}

} // namespace Tarvel::Baltaro
