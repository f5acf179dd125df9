#pragma once

#include <memory>
#include <string>

// One running instance per user: an flock on a file in the user's runtime folder. The lock
// ends with the process (or the object), so a crashed instance never leaves it behind.
namespace Tarvel::Platform
{

// Threads: any; one object is used by the thread that holds it.
class InstanceLock
{
public:
    enum class Result
    {
        Acquired,
        HeldElsewhere, // another process of this user holds it
        Failed,        // no runtime folder, or the file cannot be opened
    };

    ~InstanceLock();
    InstanceLock(const InstanceLock&) = delete;
    InstanceLock& operator=(const InstanceLock&) = delete;

    // Takes "<runtime folder>/Tarvel/<name>.lock" without waiting. lock is set only when the
    // result is Acquired; error says why on Failed. The descriptor is close-on-exec, so
    // programs started by the holder do not keep the lock.
    static Result TryAcquire(const std::string& name, std::unique_ptr<InstanceLock>& lock,
                             std::string* error = nullptr);

    // Whether a process other than this one holds "<runtime folder>/Tarvel/<name>.lock", told
    // from /proc/locks without touching the lock (a probe of it could make its holder's
    // TryAcquire fail).
    static bool IsHeldElsewhere(const std::string& name);

    // The lock of the process that owns a unit (the console, over the USB driver for real
    // units), by its serial: only letters, digits, "-" and "_" of it are kept.
    static std::string UnitOwnerName(const std::string& serial);

    const std::string& GetPath() const { return m_path; }

private:
    InstanceLock(int fd, std::string path);

    int m_fd;
    std::string m_path;
};

} // namespace Tarvel::Platform
