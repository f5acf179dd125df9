#pragma once

#include <cstdint>
#include <mutex>
#include <string>
#include <vector>

namespace Tarvel::FwUpdate
{

enum class UpdateStatus : int32_t
{
    Checking = 0,
    Uploading = 1,
    Installing = 2,
    InstallingWithoutDetails = 3,
    Done = 4,
    Unknown = 5,
};

constexpr int32_t kUpdateStatusCount = 6;

// Text of a status; any other value throws std::out_of_range.
const std::string& UpdateStatusText(int32_t status);
const std::string& UpdateStatusText(UpdateStatus status);

// One image of an update: its weight among the images and the shares of its phases.
struct ProgressEntry
{
    std::string name;
    uint64_t weight = 0;
    float check = 0.0f;
    float upload = 0.0f;
    float install = 0.0f;
};

class ProgressListener
{
public:
    virtual ~ProgressListener() = default;
    virtual void OnProgress(int32_t status, uint64_t index, const ProgressEntry& entry, uint64_t count, float progress,
                            float overall) = 0;
};

// Progress of the running firmware update. Written by the updating thread; the values
// may be read from any thread (the message thread polls ComputeProgress). Listeners are
// told on the writing thread, outside the lock.
class Progression
{
public:
    Progression() = default;
    virtual ~Progression() = default;
    Progression(const Progression&) = delete;
    Progression& operator=(const Progression&) = delete;

    // The process-wide instance that every firmware updater reports to.
    static Progression& Instance();

    // 1 sends Print to the standard output instead of the log.
    virtual void SetOutputMode(int32_t mode);
    virtual void Print();

    void Reset();
    void AddEntry(const ProgressEntry& entry);
    // index must be below the number of entries; an index past them is refused (logged).
    void SetCurrentEntry(uint64_t index);
    void SetStatus(UpdateStatus status, float progress);
    // Status back to Unknown at progress 0, quietly: used when moving to the next image.
    void ClearStatus();

    // Progress of the current entry alone; 2.0 when it has no detail to give.
    float ComputeProgress() const;

    void AddListener(ProgressListener* listener);
    void RemoveListener(ProgressListener* listener);

    // Snapshots for readers.
    UpdateStatus GetStatus() const;
    float GetProgress() const;
    float GetOverall() const;
    uint64_t GetCurrentIndex() const;
    uint64_t GetEntryCount() const;
    uint64_t GetTotalWeight() const;

private:
    struct Notice
    {
        int32_t status;
        uint64_t index;
        ProgressEntry entry;
        uint64_t count;
        float progress;
        float overall;
    };
    // Under m_mutex: updates overall and returns what the listeners are to be told.
    Notice RecomputeLocked();

    mutable std::mutex m_mutex;
    std::vector<ProgressListener*> m_listeners;
    int32_t m_outputMode = 0;
    std::vector<ProgressEntry> m_entries;
    uint64_t m_currentIndex = 0;
    UpdateStatus m_status = UpdateStatus::Unknown;
    float m_progress = 0.0f;
    uint64_t m_totalWeight = 0;
    uint64_t m_weightBefore = 0;
    float m_overall = 0.0f;
};

} // namespace Tarvel::FwUpdate
