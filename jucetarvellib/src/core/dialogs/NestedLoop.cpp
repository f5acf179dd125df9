/*
 * Counts the open scopes and holds back queued functions until the count is zero again. The last
 * scope to close, or AfterAll with none open, posts one message, and RunWaiting drains the queue
 * from it. The counter, queue and flag have no lock, so they rely on the single thread.
 */
#include "NestedLoop.h"

#include <utility>
#include <vector>

#include <juce_events/juce_events.h>

namespace Tarvel::JuceTarvelLib
{

namespace
{
int depth = 0;
std::vector<std::function<void()>>& Waiting()
{
    static std::vector<std::function<void()>> waiting;
    return waiting;
}
bool posted = false;

void RunWaiting();

void PostWaiting()
{
    if (posted || Waiting().empty())
        return;
    posted = true;
    juce::MessageManager::callAsync([] { RunWaiting(); });
}

void RunWaiting()
{
    posted = false;
    // One at a time: a function may open a loop of its own, and those after it wait for it.
    while (depth == 0 && !Waiting().empty())
    {
        // Taken off the queue before it runs, since it may call AfterAll and grow the vector.
        std::function<void()> next = std::move(Waiting().front());
        Waiting().erase(Waiting().begin());
        next();
    }
    if (depth == 0)
        PostWaiting();
}
} // namespace

NestedLoop::Scope::Scope()
{
    JUCE_ASSERT_MESSAGE_THREAD
    ++depth;
}

NestedLoop::Scope::~Scope()
{
    if (--depth == 0)
        PostWaiting();
}

bool NestedLoop::IsRunning()
{
    JUCE_ASSERT_MESSAGE_THREAD
    return depth > 0;
}

void NestedLoop::AfterAll(std::function<void()> fn)
{
    JUCE_ASSERT_MESSAGE_THREAD
    Waiting().push_back(std::move(fn));
    if (depth == 0)
        PostWaiting();
}

} // namespace Tarvel::JuceTarvelLib
