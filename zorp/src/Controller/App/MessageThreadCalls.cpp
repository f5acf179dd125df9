// The application's calls on the message thread.
#include "Controller/App/MessageThreadCalls.h"

#include <memory>
#include <utility>

#include "CLog.h"
#include "Controller/App/CallInGuiThreadMessage.h"
#include "Controller/App/GuardedCall.h"

namespace Tarvel::Baltaro
{

namespace
{
// False when there is no message manager. It never creates one, since JUCE would take the creating
// thread for the message thread.
bool CallsOnMessageThread()
{
    juce::MessageManager* manager = juce::MessageManager::getInstanceWithoutCreating();
    return manager != nullptr && manager->isThisTheMessageThread();
}
} // namespace

MessageThreadCalls::MessageThreadCalls()
{
    const juce::WeakReference<juce::MessageListener> primed(static_cast<juce::MessageListener*>(this));
}

void MessageThreadCalls::CallInGuiThread(std::function<void()> fn)
{
    if (CallsOnMessageThread())
    {
        // Runs before this returns, so ahead of whatever is already posted.
        RunGuarded(fn, "Failure in a call on the GUI thread");
        return;
    }
    // Dropped by the message system when there is no message manager.
    postMessage(new CallInGuiThreadMessage(std::move(fn)));
}

void MessageThreadCalls::PostToGuiThread(std::function<void()> fn)
{
    postMessage(new CallInGuiThreadMessage(std::move(fn)));
}

bool MessageThreadCalls::CallInGuiThreadAndWait(std::function<void()> fn)
{
    if (CallsOnMessageThread())
    {
        // Waiting here would block the very thread that has to run fn. True means it was run, even
        // if it threw and was logged.
        RunGuarded(fn, "Failure in a call on the GUI thread");
        return true;
    }
    if (juce::MessageManager::getInstanceWithoutCreating() == nullptr)
        return false; // nobody would ever run it

    // Shared with the closure, which may run after the waiter has given up.
    auto done = std::make_shared<bool>(false);
    CallInGuiThread([this, fn = std::move(fn), done] {
        RunGuarded(fn, "Failure in a call on the GUI thread");
        {
            // Set under the mutex the waiter tests it under, so the notification cannot fall
            // between its test and its sleep.
            std::lock_guard<std::mutex> lock(m_waitMutex);
            *done = true;
        }
        m_waitCondition.notify_all();
    });
    std::unique_lock<std::mutex> lock(m_waitMutex);
    // All waiters share one condition, but each has its own flag: when A's call ends while B also
    // waits, both wake, B finds its flag still false and sleeps again.
    m_waitCondition.wait(lock, [&] { return *done || m_closed; });
    // False after Close does not withdraw the posted call, which may still run later, so fn must
    // not refer to the caller's locals.
    return *done;
}

void MessageThreadCalls::Close()
{
    {
        std::lock_guard<std::mutex> lock(m_waitMutex);
        m_closed = true;
    }
    m_waitCondition.notify_all();
}

void MessageThreadCalls::handleMessage(const juce::Message& message)
{
    const auto* call = dynamic_cast<const CallInGuiThreadMessage*>(&message);
    // An empty function ends here too, logged instead of called.
    if (call == nullptr || !call->function)
    {
        TLOG("parameters", CLog::Error, "A bad message was sent to the GUI thread");
        return;
    }
    RunGuarded(call->function, "Failure in a call on the GUI thread");
}

} // namespace Tarvel::Baltaro
