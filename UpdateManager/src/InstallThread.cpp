/*
 * Runs installers and uninstallers on a background thread that is fed and drained through two
 * rings. Push puts a record's pointer into mPending; Run takes it, acts on the record's state and
 * passes it to mCompleted, where PopCompleted picks it up. Only pointers travel, so a record must
 * outlive its stay in both rings.
 */
#include "InstallThread.h"

#include "Installer.h"

#include "CLog.h"

#include <mutex>

namespace Tarvel::UpdateManager
{

namespace
{
constexpr const char* kInstallThreadCategory = "install";
} // namespace

bool InstallerRing::Push(Installer* installer)
{
    const size_t write = mWrite.load(std::memory_order_relaxed);
    const size_t next = (write + 1) % kSlots;
    // Equal indices mean empty, so a ring is full when the next write index would reach mRead;
    // index 128 wraps to 0. The acquire pairs with the release in Pop, so a slot is reused only
    // after it was read.
    if (next == mRead.load(std::memory_order_acquire))
        return false;
    mSlots[write] = installer;
    // The release comes after the slot is filled, so a consumer that sees the new index also sees
    // the pointer.
    mWrite.store(next, std::memory_order_release);
    return true;
}

Installer* InstallerRing::Pop()
{
    const size_t read = mRead.load(std::memory_order_relaxed);
    if (read == mWrite.load(std::memory_order_acquire))
        return nullptr;
    Installer* installer = mSlots[read];
    mRead.store((read + 1) % kSlots, std::memory_order_release);
    return installer;
}

std::shared_ptr<InstallThread> InstallThread::Acquire()
{
    static std::mutex mutex;
    // A weak reference lets the last outside owner end the thread; a later Acquire then starts a
    // new one.
    static std::weak_ptr<InstallThread> current;
    std::lock_guard<std::mutex> lock(mutex);
    std::shared_ptr<InstallThread> thread = current.lock();
    if (!thread)
    {
        thread = std::make_shared<InstallThread>();
        current = thread;
    }
    return thread;
}

InstallThread::InstallThread(std::chrono::milliseconds idleSleep)
    : mIdleSleep(idleSleep)
{
    // Started in the body, when the rings and mStop that Run uses at once are already constructed.
    mThread = std::thread([this] { Run(); });
}

InstallThread::~InstallThread()
{
    // Run tests the flag between records, so the running one is finished and those still in
    // mPending are not started.
    mStop = true;
    if (mThread.joinable())
        mThread.join();
}

bool InstallThread::Push(Installer* installer)
{
    if (installer == nullptr)
        return false;
    if (!mPending.Push(installer))
    {
        TLOG(kInstallThreadCategory, CLog::Error,
             "Installer command for " << installer->mInstallerPath.string() << " failed to be pushed in the queue.");
        return false;
    }
    return true;
}

Installer* InstallThread::PopCompleted()
{
    return mCompleted.Pop();
}

void InstallThread::Run()
{
    TLOG(kInstallThreadCategory, CLog::Info, "Start install thread");
    while (!mStop.load())
    {
        Installer* installer = mPending.Pop();
        if (installer == nullptr)
        {
            // Sleeps in short steps so that a stop is seen at once.
            const auto until = std::chrono::steady_clock::now() + mIdleSleep;
            while (!mStop.load() && mPending.Empty() && std::chrono::steady_clock::now() < until)
                std::this_thread::sleep_for(std::chrono::milliseconds(10));
            continue;
        }
        installer->SetErrorText(std::string());
        // A record in neither of the two states below is passed on with its state unchanged.
        const int32_t state = installer->GetState();
        if (state == StatusInstallInProgress)
        {
            if (installer->IsPatchInstall() || !installer->mComponentKind.empty())
                installer->InstallComponents(installer->mComponentKind);
            else
                installer->Install();
        }
        else if (state == StatusUninstallInProgress)
        {
            if (RunUninstaller(installer->mUninstallerPath.string(), installer->mSilent))
                installer->SetState(StatusUninstallComplete);
        }
        mCompleted.Push(installer);
    }
}

} // namespace Tarvel::UpdateManager
