#pragma once

#include <condition_variable>
#include <functional>
#include <mutex>

#include <juce_events/juce_events.h>

namespace Tarvel::Baltaro
{

// Runs calls on the message thread, in the order they were posted. What the parameter
// routing posts of the unit's reports goes this way, as do the unit session's and the
// controller's own calls, so that all keep one order.
//
// Threads: any thread.
class IMessageThreadCalls
{
public:
    virtual ~IMessageThreadCalls() = default;

    // Runs fn on the message thread: at once when called there, else posted in order (and
    // dropped by the message system when there is no message manager).
    virtual void CallInGuiThread(std::function<void()> fn) = 0;
    // Posted, never run at once, even when called on the message thread.
    virtual void PostToGuiThread(std::function<void()> fn) = 0;
    // Runs fn on the message thread and waits until it has run; false when it gave up (the
    // program is closing, or no message thread would ever run it).
    virtual bool CallInGuiThreadAndWait(std::function<void()> fn) = 0;
};

// The application's calls on the message thread, one JUCE message each; a call that throws
// is logged and does not end the program. The application controller owns it, first of its
// members, so that nothing posted outlives it.
//
// Threads: any thread posts and waits; the calls run on the message thread.
class MessageThreadCalls final : public IMessageThreadCalls, private juce::MessageListener
{
public:
    // On the message thread: the message system refers to its listener through a weak
    // reference made on first use, made here so that threads posting at once only share it.
    MessageThreadCalls();
    MessageThreadCalls(const MessageThreadCalls&) = delete;
    MessageThreadCalls& operator=(const MessageThreadCalls&) = delete;

    void CallInGuiThread(std::function<void()> fn) override;
    void PostToGuiThread(std::function<void()> fn) override;
    // Gives up (false) once Close has been called, or without a message manager, so that a
    // caller on another thread never blocks a message thread that is waiting for it.
    bool CallInGuiThreadAndWait(std::function<void()> fn) override;
    // From now on the waits give up, those under way too. Any thread.
    void Close();

private:
    void handleMessage(const juce::Message& message) override;

    std::mutex m_waitMutex;
    std::condition_variable m_waitCondition;
    bool m_closed = false; // guarded by m_waitMutex
};

} // namespace Tarvel::Baltaro
