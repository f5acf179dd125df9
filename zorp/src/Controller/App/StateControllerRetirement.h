#pragma once

#include <atomic>
#include <memory>
#include <thread>

namespace Tarvel::Baltaro
{

class IDeviceStateController;

// The state controller of a unit that has gone ends on a thread of its own, after its meters'
// fall (which the message thread is to paint); the next opening and the shutdown cut that
// short. One at a time.
//
// Threads: Retire and End on the message thread; the retiring thread only lets the
// controller go.
class StateControllerRetirement
{
public:
    StateControllerRetirement() = default;
    // Ends the one retiring, if End has not.
    ~StateControllerRetirement();

    StateControllerRetirement(const StateControllerRetirement&) = delete;
    StateControllerRetirement& operator=(const StateControllerRetirement&) = delete;

    // Ends the one retiring before, then lets old end on the retiring thread (here when the
    // thread cannot start).
    void Retire(std::shared_ptr<IDeviceStateController> old);
    // Drops the retiring controller's reports and waits for its end.
    void End();

private:
    std::thread m_retiringThread;
    // The retiring controller's switch that drops its reports, and so ends its meters' fall.
    std::shared_ptr<std::atomic<bool>> m_retiringDrop;
};

} // namespace Tarvel::Baltaro
