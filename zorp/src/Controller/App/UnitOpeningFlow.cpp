// The opening of a unit: the first state read on the opening thread, and its end on the
// message thread.
#include "Controller/App/UnitOpeningFlow.h"

#include <utility>

#include "Controller/App/GuardedCall.h"
#include "Controller/MessageThreadCheck.h"
#include "Controller/State/IDeviceStateController.h"

namespace Tarvel::Baltaro
{

UnitOpeningFlow::UnitOpeningFlow(IUnitOpeningHost& host, SessionWorker& worker)
    : m_host(host)
    , m_worker(worker)
{
}

UnitOpeningFlow::~UnitOpeningFlow()
{
    StopOpeningThread();
}

void UnitOpeningFlow::QueueOpening(const StateControllerPtr& controller)
{
    QC_ASSERT_MESSAGE_THREAD();
    m_openingController = controller;
    StateControllerPtr overtaken;
    {
        std::lock_guard<std::mutex> lock(m_openingMutex);
        if (m_stopOpening)
            return;
        overtaken = std::exchange(m_openingJob, controller);
        // Reads that found no job under this lock take none any more: handed over again.
        if (!m_openingThreadRuns)
        {
            m_openingThreadRuns = true;
            if (!m_worker.Post([this] { OpeningThread(); }))
            {
                // No worker to read on (the session is ending): the opening never ends.
                m_openingThreadRuns = false;
                overtaken = std::move(m_openingJob);
                m_openingJob.reset();
            }
        }
    }
    m_openingCondition.notify_one();
    overtaken.reset(); // outside the lock: a state controller's end joins its threads
}

void UnitOpeningFlow::WaitForOpeningToLeaveTheRegistry()
{
    QC_ASSERT_MESSAGE_THREAD();
    StateControllerPtr dropped;
    {
        std::unique_lock<std::mutex> lock(m_openingMutex);
        dropped = std::move(m_openingJob);
        m_openingJob.reset();
        // The read reports to the message thread without waiting for it, so it ends on its own.
        m_openingCondition.wait(lock, [this] { return m_stopOpening || !m_openingReading; });
    }
    dropped.reset(); // outside the lock: a state controller's end joins its threads
}

void UnitOpeningFlow::StopOpeningThread()
{
    StateControllerPtr unopened;
    {
        std::lock_guard<std::mutex> lock(m_openingMutex);
        m_stopOpening = true;
        unopened = std::move(m_openingJob);
    }
    m_openingCondition.notify_all();
    // The reads only post to the message thread and never run this: the worker never waits
    // for itself here.
    {
        std::unique_lock<std::mutex> lock(m_openingMutex);
        m_openingCondition.wait(lock, [this] { return !m_openingThreadRuns; });
    }
    unopened.reset();
}

void UnitOpeningFlow::DropOpeningResults()
{
    {
        std::lock_guard<std::mutex> lock(m_openingMutex);
        m_openingResults.clear();
    }
    m_openingController.reset();
}

void UnitOpeningFlow::OpeningThread()
{
    ReadOpenings();
    // Nothing left to open, or stopped: the next opening hands the reads over again. Told
    // under the lock: the flow may go as soon as a stop sees this.
    std::lock_guard<std::mutex> lock(m_openingMutex);
    m_openingThreadRuns = false;
    m_openingCondition.notify_all();
}

void UnitOpeningFlow::ReadOpenings()
{
    for (;;)
    {
        StateControllerPtr controller;
        {
            std::unique_lock<std::mutex> lock(m_openingMutex);
            if (m_stopOpening || m_openingJob == nullptr)
                return;
            controller = std::move(m_openingJob);
            m_openingJob.reset();
            m_openingReading = true;
        }
        const auto stopped = [this] {
            std::lock_guard<std::mutex> lock(m_openingMutex);
            return m_stopOpening;
        };
        RunGuarded([&] { controller->ReadAll(); }, "Failure reading the state of the unit being opened");
        {
            std::lock_guard<std::mutex> lock(m_openingMutex);
            m_openingReading = false;
        }
        m_openingCondition.notify_all();
        if (stopped())
            return;
        std::optional<uint16_t> firmware;
        RunGuarded([&] { firmware = m_host.ReadCurrentFirmwareWord(); }, "Failure reading the firmware version");
        {
            // The controller goes back to the message thread through a member, never inside
            // a message: one dropped at the program's end would outlive the registry.
            std::lock_guard<std::mutex> lock(m_openingMutex);
            if (m_stopOpening)
                return;
            m_openingResults.push_back({std::move(controller), firmware});
        }
        m_host.CallInGuiThread([this] { TakeOpeningResults(); });
    }
}

void UnitOpeningFlow::TakeOpeningResults()
{
    QC_ASSERT_MESSAGE_THREAD();
    // One result a message, the oldest: each message was posted after its own read's reports,
    // so a read's last report of the unit's state never lands after the unit was started.
    OpeningResult result;
    {
        std::lock_guard<std::mutex> lock(m_openingMutex);
        if (m_openingResults.empty())
            return;
        result = std::move(m_openingResults.front());
        m_openingResults.erase(m_openingResults.begin());
    }
    FinishOpening(result.controller, result.firmware);
}

void UnitOpeningFlow::FinishOpening(const StateControllerPtr& controller, std::optional<uint16_t> firmware)
{
    QC_ASSERT_MESSAGE_THREAD();
    if (m_host.IsShutDown() || m_openingController.lock() != controller)
        return; // overtaken: another unit, or the same one opened again, has its own opening
    m_openingController.reset();
    // Closed meanwhile (unplugged, say): its tasks never start.
    if (controller == m_host.GetStateController())
    {
        RunGuarded([&] { controller->SetInitialized(); }, "Failure starting the state controller");
        m_host.WriteShownMix(controller);
        m_host.ShowFirmwareVersion(firmware);
    }
    m_host.AnswerSwitchesAwaitingOpen();
}

} // namespace Tarvel::Baltaro
