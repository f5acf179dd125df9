// The end of a gone unit's state controller, on the session's worker.
#include "Controller/App/StateControllerRetirement.h"

#include <condition_variable>
#include <mutex>
#include <utility>

#include "CLog.h"
#include "Controller/MessageThreadCheck.h"
#include "Controller/State/IDeviceStateController.h"

namespace Tarvel::Baltaro
{

// One controller's end: taken by the worker, or by End before the worker came to it.
struct StateControllerRetirement::Retiring
{
    std::mutex mutex;
    std::condition_variable ended;
    std::shared_ptr<IDeviceStateController> controller; // guarded by mutex until taken
    bool taken = false;                                 // guarded by mutex
    bool done = false;                                  // guarded by mutex
};

StateControllerRetirement::~StateControllerRetirement()
{
    // End has run by now (the controller's shutdown): this only keeps the work from outliving
    // its object.
    End();
}

void StateControllerRetirement::Retire(std::shared_ptr<IDeviceStateController> old)
{
    QC_ASSERT_MESSAGE_THREAD();
    End();
    if (!old)
        return;
    m_retiringDrop = old->ReportsDropSwitch();
    auto retiring = std::make_shared<Retiring>();
    retiring->controller = std::move(old);
    // The sender thread may still hold a copy for a request in hand: the last one ends it.
    const bool posted = m_worker.Post([retiring] {
        std::shared_ptr<IDeviceStateController> controller;
        {
            std::lock_guard<std::mutex> lock(retiring->mutex);
            if (retiring->taken)
                return;
            retiring->taken = true;
            controller = std::move(retiring->controller);
        }
        controller.reset();
        std::lock_guard<std::mutex> lock(retiring->mutex);
        retiring->done = true;
        retiring->ended.notify_all();
    });
    if (posted)
    {
        m_retiring = std::move(retiring);
        return;
    }
    TLOG("usb", CLog::Warning, "The state controller of the unit gone ends here: the session's worker has ended");
    retiring->controller->DropReports();
    retiring->controller.reset();
    m_retiringDrop.reset();
}

void StateControllerRetirement::End()
{
    QC_ASSERT_MESSAGE_THREAD();
    // Its reports would land in the registry that is being replaced, or outlive it. By now
    // it is most likely in its destructor, falling: the switch reaches it there.
    if (m_retiringDrop)
        *m_retiringDrop = true;
    m_retiringDrop.reset();
    const std::shared_ptr<Retiring> retiring = std::move(m_retiring);
    m_retiring.reset();
    if (!retiring)
        return;
    std::shared_ptr<IDeviceStateController> untaken;
    {
        std::unique_lock<std::mutex> lock(retiring->mutex);
        if (retiring->taken)
            retiring->ended.wait(lock, [&] { return retiring->done; });
        else
        {
            // The worker is busy with other work: the controller, its reports dropped, ends
            // here rather than after that work.
            retiring->taken = true;
            untaken = std::move(retiring->controller);
        }
    }
    untaken.reset();
}

} // namespace Tarvel::Baltaro
