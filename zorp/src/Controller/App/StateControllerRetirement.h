#pragma once

#include <atomic>
#include <memory>

#include "Controller/App/SessionWorker.h"

namespace Tarvel::Baltaro
{

class IDeviceStateController;

// The state controller of a unit that has gone ends on the session's worker, after its meters'
// fall (which the message thread is to paint); the next opening and the shutdown cut that
// short. One at a time.
//
// Threads: Retire and End on the message thread; the worker only lets the controller go.
class StateControllerRetirement
{
public:
    // The worker outlives the retirement.
    explicit StateControllerRetirement(SessionWorker& worker)
        : m_worker(worker)
    {
    }
    // Ends the one retiring, if End has not.
    ~StateControllerRetirement();

    StateControllerRetirement(const StateControllerRetirement&) = delete;
    StateControllerRetirement& operator=(const StateControllerRetirement&) = delete;

    // Ends the one retiring before, then lets old end on the worker (here when there is none).
    void Retire(std::shared_ptr<IDeviceStateController> old);
    // Drops the retiring controller's reports and waits for its end; one the worker has not
    // taken yet ends here.
    void End();

private:
    struct Retiring;

    SessionWorker& m_worker;
    std::shared_ptr<Retiring> m_retiring;
    // The retiring controller's switch that drops its reports, and so ends its meters' fall.
    std::shared_ptr<std::atomic<bool>> m_retiringDrop;
};

} // namespace Tarvel::Baltaro
