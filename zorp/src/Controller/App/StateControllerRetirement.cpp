// The end of a gone unit's state controller, on a thread of its own.
#include "Controller/App/StateControllerRetirement.h"

#include <system_error>
#include <utility>

#include "CLog.h"
#include "Controller/MessageThreadCheck.h"
#include "Controller/State/IDeviceStateController.h"

namespace Tarvel::Baltaro
{

StateControllerRetirement::~StateControllerRetirement()
{
    // End has run by now (the controller's shutdown): this only keeps the thread from
    // outliving its object.
    if (m_retiringDrop)
        *m_retiringDrop = true;
    if (m_retiringThread.joinable())
        m_retiringThread.join();
}

void StateControllerRetirement::Retire(std::shared_ptr<IDeviceStateController> old)
{
    QC_ASSERT_MESSAGE_THREAD();
    End();
    if (!old)
        return;
    m_retiringDrop = old->ReportsDropSwitch();
    // Held apart from the thread's function, which a thread that does not start destroys here.
    const auto held = std::make_shared<std::shared_ptr<IDeviceStateController>>(std::move(old));
    try
    {
        // The sender thread may still hold a copy for a request in hand: the last one ends it.
        m_retiringThread = std::thread([held] { held->reset(); });
    }
    catch (const std::system_error& error)
    {
        TLOG("usb", CLog::Warning, "The state controller of the unit gone ends here: " << error.what());
        (*held)->DropReports();
        held->reset();
    }
}

void StateControllerRetirement::End()
{
    QC_ASSERT_MESSAGE_THREAD();
    // Its reports would land in the registry that is being replaced, or outlive it. By now
    // it is most likely in its destructor, falling: the switch reaches it there.
    if (m_retiringDrop)
        *m_retiringDrop = true;
    m_retiringDrop.reset();
    if (m_retiringThread.joinable())
        m_retiringThread.join();
}

} // namespace Tarvel::Baltaro
