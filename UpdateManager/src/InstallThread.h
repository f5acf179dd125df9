#pragma once

#include <array>
#include <atomic>
#include <chrono>
#include <cstddef>
#include <memory>
#include <thread>

namespace Tarvel::UpdateManager
{

class Installer;

// A lock-free ring for one producer and one consumer, of pointers to installer records.
class InstallerRing
{
public:
    static constexpr size_t kSlots = 129; // room for 128: one slot always stays free

    bool Push(Installer* installer);
    Installer* Pop();
    bool Empty() const { return mRead.load(std::memory_order_acquire) == mWrite.load(std::memory_order_acquire); }
    // Entries waiting; exact for the consumer, a snapshot for anyone else.
    size_t Size() const
    {
        const size_t read = mRead.load(std::memory_order_acquire);
        const size_t write = mWrite.load(std::memory_order_acquire);
        return (write + kSlots - read) % kSlots;
    }

private:
    std::atomic<size_t> mWrite{0};
    std::atomic<size_t> mRead{0};
    std::array<Installer*, kSlots> mSlots{};
};

// The one thread of the process that runs installers and uninstallers, one after the other.
// Shared by the update managers that use it, and ended with the last of them: a
// short-lived manager never ends it for the others.
class InstallThread
{
public:
    // The running install thread, started on first use.
    static std::shared_ptr<InstallThread> Acquire();

    explicit InstallThread(std::chrono::milliseconds idleSleep = std::chrono::milliseconds(500));
    // Stops and waits for the thread, so for an installer that runs.
    ~InstallThread();
    InstallThread(const InstallThread&) = delete;
    InstallThread& operator=(const InstallThread&) = delete;

    // From one producer thread: false for a null record or a full queue.
    bool Push(Installer* installer);
    // From one consumer thread: the oldest handled record, or null.
    Installer* PopCompleted();
    // Handled records waiting to be taken, as the consumer sees them.
    size_t CompletedCount() const { return mCompleted.Size(); }

private:
    void Run();

    std::atomic<bool> mStop{false};
    std::chrono::milliseconds mIdleSleep;
    InstallerRing mPending;
    InstallerRing mCompleted;
    std::thread mThread;
};

} // namespace Tarvel::UpdateManager
