// A periodic timer whose ticks cost the message thread one wake-up each.
//
// A juce::Timer is run by JUCE's timer thread, which shares its period with every other JUCE
// timer, posts a message to the message thread and then waits to be told the message was
// handled: three wake-ups for one callback, each taking JUCE's timer lock. This one has a
// sleeping thread of its own that posts one message to JUCE's queue when a tick is due; the
// message thread runs the callback. Ticks missed while the message thread was busy make one
// callback. Message thread only; without a running message loop (no GUI initialised) it never
// ticks.
//
// It adds no descriptor to JUCE's message loop: JUCE 7.0.5 walks the callbacks of the
// descriptors a poll found ready, and a callback that runs a modal loop (a file chooser opened
// by a click) clears that walk under the outer one, which then calls into what it cleared.
#pragma once

#include <functional>
#include <memory>

namespace Tarvel
{

class MessageThreadTimer
{
public:
    explicit MessageThreadTimer(std::function<void()> onTick);
    ~MessageThreadTimer();
    MessageThreadTimer(const MessageThreadTimer&) = delete;
    MessageThreadTimer& operator=(const MessageThreadTimer&) = delete;

    // Ticks every periodMs from now on (a running timer starts its period again, and a tick
    // already due under the old period is dropped).
    void Start(int periodMs);
    // Puts the next tick off until delayMs from now when it was due sooner; the period stays,
    // and a tick already posted is dropped. The shared wait is not woken for it: it sleeps on
    // until the later time.
    void PutOff(int delayMs);
    // No tick runs after this, not even one already due, and the shared wait is in no call of
    // JUCE's for this timer when it returns (a post under way ends first).
    void Stop();
    bool IsRunning() const { return m_running; }

    // Runs hook on the shared wait's thread just before each post to JUCE's queue (null:
    // none); for tests.
    static void SetPostHookForTesting(void (*hook)());

private:
    struct Shared;

    std::shared_ptr<Shared> m_shared;
    bool m_running = false;
};

// Runs call from the message loop, after what runs now, as juce::MessageManager::callAsync
// would, but in one message with the other calls asked this way: a call asked while one of them
// runs goes after it in the same message. A meter step that a level report asks for and the
// frame that the step asks for then cost the message thread one message, not one each (each
// is a write to JUCE's queue and a read back). A call that throws leaves the calls after it to a
// message of their own. Message thread (or the message manager locked).
void CallInOneMessage(std::function<void()> call);

} // namespace Tarvel
