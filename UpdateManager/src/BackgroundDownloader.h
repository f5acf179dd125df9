#pragma once

#include "HttpClient.h"

#include <atomic>
#include <chrono>
#include <cstdint>
#include <future>
#include <mutex>
#include <string>
#include <utility>
#include <vector>

namespace Tarvel::UpdateManager
{

// One file to fetch.
struct DownloadMessage
{
    std::string mUrl;
    std::string mDestination;
    std::string mExpectedChecksum; // MD5, 32 lower-case hexadecimal digits; empty: none given
    int64_t mExpectedSize = 0;     // size the catalogue gives
    int64_t mStartingPosition = 0; // bytes the caller believes are in the destination
    std::string mHash;             // component hash, matched against the skip list
    std::string mExpectedSha256;   // SHA-256 from the catalogue; empty: none given
};

// Fetches one file, or a list of files one after the other, on a task of its own, with
// resume and checks. The owner polls mStatus and Progress() from its thread; the digests,
// extensions and items are read only once mStatus is 4.
class BackgroundDownloader
{
public:
    enum Status : int32_t
    {
        StatusIdle = 0,
        StatusDownloading = 1,
        StatusInterrupted = 2,
        StatusPaused = 3,
        StatusComplete = 4,
        StatusFailed = 5,
    };
    // A resumed file is fetched again from this far before its end.
    static constexpr int64_t kResumeOverlap = 32768;

    BackgroundDownloader() = default;
    ~BackgroundDownloader();
    BackgroundDownloader(const BackgroundDownloader&) = delete;
    BackgroundDownloader& operator=(const BackgroundDownloader&) = delete;

    void Start(const DownloadMessage& message, bool single);
    void StartList(const std::vector<DownloadMessage>& messages);
    // Asks the transfer to stop after its current chunk, waits for it, and forgets the skip list.
    void Pause();
    double Progress() const;
    // Stall and total limits of the transfers started from now on (tests scale them down).
    void SetTimeLimits(std::chrono::milliseconds stall, std::chrono::milliseconds total)
    {
        mClient.SetTimeLimits(stall, total);
    }

    int32_t GetStatus() const { return mStatus.load(); }
    // Why the last transfer failed, in words ("" when it did not, or no reason is known). Any
    // thread; set before the failed status is published.
    std::string GetFailure() const;
    // Bytes a download with no size from the catalogue leaves free on its disk.
    static constexpr int64_t kFreeSpaceReserve = 64 * 1024 * 1024;
    const std::string& GetChecksum() const { return mChecksum; }
    const std::vector<std::string>& GetChecksums() const { return mChecksums; }
    const std::string& GetExtension() const { return mExtension; }
    const std::vector<std::string>& GetExtensions() const { return mExtensions; }
    const std::vector<DownloadMessage>& GetItems() const { return mItems; }
    int32_t GetIndex() const { return mIndex.load(); }
    void AddSkipHash(const std::string& hash) { mSkipHashes.push_back(hash); }

private:
    void Download(const DownloadMessage& message);
    void SetFailure(const std::string& reason);
    // written: the file the transfer wrote (device, inode), to tell it from whatever bears its
    // name when it is checked.
    int32_t Verify(const DownloadMessage& message, const std::pair<uint64_t, uint64_t>& written);
    void WaitForTask();

    std::future<void> mTask;
    std::atomic<int32_t> mRunFlag{0};
    std::atomic<double> mProgress{0.0};
    std::atomic<int32_t> mStatus{StatusIdle};
    HttpClient mClient;
    std::atomic<int64_t> mSize{0};
    int64_t mTotalLenght = 0;
    std::string mChecksum;
    std::vector<std::string> mChecksums;
    std::string mExtension;
    std::vector<std::string> mExtensions;
    std::vector<DownloadMessage> mItems;
    std::atomic<int32_t> mIndex{-1};
    int64_t mTotalSize = 0;
    std::vector<std::string> mSkipHashes;
    mutable std::mutex mFailureMutex;
    std::string mFailure; // guarded by mFailureMutex
};

} // namespace Tarvel::UpdateManager
