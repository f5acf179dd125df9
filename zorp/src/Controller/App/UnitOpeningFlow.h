#pragma once

#include <condition_variable>
#include <cstdint>
#include <memory>
#include <mutex>
#include <optional>
#include <vector>

#include "Controller/App/IUnitOpeningHost.h"
#include "Controller/App/SessionWorker.h"

namespace Tarvel::Baltaro
{

// The device-side end of an opening: the new state controller's first full read and the
// firmware version, which wait for the unit (a while on a slow one), run on the session's
// worker; the message thread then lets the controller's tasks run. A later opening takes the
// place of one that has not started, and one overtaken while it ran is dropped when it ends.
//
// Threads: the reads (OpeningThread) on the session's worker, handed over by a QueueOpening
// while none runs and ended by StopOpeningThread; everything else on the message thread. A
// result goes back to the message thread through a member, never inside a message: one dropped
// at the program's end would outlive the registry.
class UnitOpeningFlow
{
public:
    using StateControllerPtr = std::shared_ptr<IDeviceStateController>;

    // The worker outlives the flow.
    UnitOpeningFlow(IUnitOpeningHost& host, SessionWorker& worker);
    // Stops the reads and waits for their end, if StopOpeningThread has not.
    ~UnitOpeningFlow();

    UnitOpeningFlow(const UnitOpeningFlow&) = delete;
    UnitOpeningFlow& operator=(const UnitOpeningFlow&) = delete;

    // Hands the controller's first read to the worker; until it has ended, the opening is in
    // progress.
    void QueueOpening(const StateControllerPtr& controller);
    // Drops an opening not started yet and waits for the one reading to end, before the
    // registry's records are replaced.
    void WaitForOpeningToLeaveTheRegistry();
    // An opening that ended on the message thread itself: none is in progress.
    void ForgetOpening() { m_openingController.reset(); }
    // Whether a unit's opening has handed its first state read to the worker and not heard
    // back yet.
    bool IsOpeningInProgress() const { return !m_openingController.expired(); }
    // At the shutdown: no opening starts any more; the one reading ends with its read (the
    // state controller's tasks are paused first), and this waits for it.
    void StopOpeningThread();
    // At the shutdown, after StopOpeningThread: the ended openings are let go, while the
    // registry they refer to is there.
    void DropOpeningResults();

private:
    // Reads the openings queued until none is left; on the worker.
    void OpeningThread();
    void ReadOpenings();
    // The openings the reads have ended.
    void TakeOpeningResults();
    // The end of an opening, unless another controller has come since.
    void FinishOpening(const StateControllerPtr& controller, std::optional<uint16_t> firmware);

    IUnitOpeningHost& m_host;
    SessionWorker& m_worker;
    // The reads' one job: the state controller whose first read is wanted. The reads run on
    // the worker while there are openings to read and hand it back when none is left; the
    // next opening hands them over again.
    bool m_openingThreadRuns = false; // guarded by m_openingMutex; m_openingCondition tells its end
    std::mutex m_openingMutex;
    std::condition_variable m_openingCondition;
    StateControllerPtr m_openingJob; // guarded by m_openingMutex
    bool m_stopOpening = false;      // guarded by m_openingMutex
    // The worker is reading a unit's state: that read's handlers point into the
    // registry, which a new map replaces only once the read has ended (guarded by
    // m_openingMutex; m_openingCondition tells its end).
    bool m_openingReading = false;
    struct OpeningResult
    {
        StateControllerPtr controller;
        std::optional<uint16_t> firmware;
    };
    std::vector<OpeningResult> m_openingResults; // guarded by m_openingMutex
    // The state controller whose opening has not ended (message thread).
    std::weak_ptr<IDeviceStateController> m_openingController;
};

} // namespace Tarvel::Baltaro
