#pragma once

#include <algorithm>
#include <mutex>
#include <vector>

namespace Tarvel
{

// Receives events of one type. Owned by whoever added it; it must be removed before it dies.
template <typename Event>
class IEventListener
{
public:
    virtual ~IEventListener() = default;
    virtual void OnEvent(const Event& event) = 0;
};

// A set of listeners of one event type; each is held once. Notifying calls them one after
// the other on the notifying thread. The set is guarded, so listeners may be added and
// removed from any thread; a handler must not add or remove listeners of its own source.
template <typename Event>
class EventSource
{
public:
    void AddListener(IEventListener<Event>* listener)
    {
        std::lock_guard<std::mutex> lock(mListenersMutex);
        if (listener != nullptr && std::find(mListeners.begin(), mListeners.end(), listener) == mListeners.end())
            mListeners.push_back(listener);
    }
    void RemoveListener(IEventListener<Event>* listener)
    {
        std::lock_guard<std::mutex> lock(mListenersMutex);
        std::erase(mListeners, listener);
    }
    void Notify(const Event& event)
    {
        std::lock_guard<std::mutex> lock(mListenersMutex);
        for (IEventListener<Event>* listener : mListeners)
            listener->OnEvent(event);
    }

private:
    std::mutex mListenersMutex;
    std::vector<IEventListener<Event>*> mListeners;
};

} // namespace Tarvel
