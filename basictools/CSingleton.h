#pragma once

#include <atomic>
#include <memory>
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
                s_holder.reset(fresh);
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
                s_instance.store(nullptr, std::memory_order_relaxed);
                s_holder.reset();
            }
        }
    }

protected:
    CSingleton() = default;

private:
    // Owns the instance so that one still alive at process exit is deleted.
    inline static std::unique_ptr<T> s_holder;
    inline static std::atomic<T*> s_instance{nullptr};
    inline static std::atomic<bool> s_created{false};
    inline static std::mutex s_mutex;
};
