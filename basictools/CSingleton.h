#pragma once

#include <atomic>
#include <mutex>

// Base of every process-wide service. The instance is created on first use by
// whichever thread asks first; later calls cost one atomic read. Destruction is
// meant for shutdown: a caller still using the instance is not protected.
template <typename T>
class CSingleton
{
public:
    virtual ~CSingleton() = default;

    static T* GetInstance()
    {
        if (!s_created.load(std::memory_order_acquire))
        {
            std::lock_guard<std::mutex> lock(s_mutex);
            if (!s_created.load(std::memory_order_relaxed))
            {
                T* fresh = new T(); // an exception leaves the flag clear: the next call retries
                // Registered for exit on the first creation, so that it is destroyed before
                // anything set up earlier that may still call DestroyInstance at exit.
                static ExitOwner owner;
                s_instance.store(fresh, std::memory_order_relaxed);
                s_created.store(true, std::memory_order_release);
            }
        }
        return s_instance.load(std::memory_order_relaxed);
    }

    static void DestroyInstance()
    {
        if (s_created.load(std::memory_order_acquire))
        {
            std::lock_guard<std::mutex> lock(s_mutex);
            if (s_created.load(std::memory_order_relaxed))
            {
                s_created.store(false, std::memory_order_release);
                delete s_instance.exchange(nullptr, std::memory_order_relaxed);
            }
        }
    }

protected:
    CSingleton() = default;

private:
    // Deletes an instance still alive at process exit, as DestroyInstance does: a later
    // DestroyInstance (from another object's exit-time destructor) then finds none.
    struct ExitOwner
    {
        ~ExitOwner() { DestroyInstance(); }
    };

    inline static std::atomic<T*> s_instance{nullptr};
    inline static std::atomic<bool> s_created{false};
    inline static std::mutex s_mutex;
};
