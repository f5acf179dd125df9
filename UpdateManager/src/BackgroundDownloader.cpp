#include "BackgroundDownloader.h"

#include "HttpHeaders.h"
#include "Installer.h"

#include "CLog.h"

#include <Poco/Exception.h>
#include <Poco/URI.h>

#include <algorithm>
#include <chrono>
#include <filesystem>
#include <limits>
#include <fstream>
#include <cerrno>
#include <cstring>
#include <strings.h>
#include <sys/stat.h>

namespace Tarvel::UpdateManager
{

namespace
{

constexpr const char* kBackgroundDownloaderCategory = "download";

int64_t FileSizeOrZero(const std::string& path)
{
    std::error_code error;
    const auto size = std::filesystem::file_size(path, error);
    return error ? 0 : static_cast<int64_t>(size);
}

bool StartsWithFtp(const std::string& url)
{
    return url.size() >= 3 && ::strncasecmp(url.c_str(), "ftp", 3) == 0;
}

// A transfer that broke off: resumable once it holds more than the overlap.
int32_t BrokenOffStatus(int64_t size)
{
    return size <= BackgroundDownloader::kResumeOverlap ? BackgroundDownloader::StatusFailed
                                                        : BackgroundDownloader::StatusInterrupted;
}

// A transfer that ended without a byte leaves no empty file: there is nothing in it to
// resume from, and an empty "installer" must not sit in the user's folder.
// The file a path names now, as (device, inode); (0, 0) when there is none.
std::pair<uint64_t, uint64_t> FileIdentity(const std::string& path)
{
    struct stat status
    {
    };
    if (::stat(path.c_str(), &status) != 0 || !S_ISREG(status.st_mode))
        return {0, 0};
    return {static_cast<uint64_t>(status.st_dev), static_cast<uint64_t>(status.st_ino)};
}

// A download renamed in its folder before it was checked is still ours, unchecked: it goes.
void RemoveMovedDownload(const std::string& destination, const std::pair<uint64_t, uint64_t>& written)
{
    std::error_code error;
    const std::filesystem::path folder = std::filesystem::path(destination).parent_path();
    for (std::filesystem::directory_iterator entry(folder, error), end; !error && entry != end; entry.increment(error))
    {
        if (FileIdentity(entry->path().string()) != written)
            continue;
        TLOG(kBackgroundDownloaderCategory, CLog::Notice, "Download moved to " << entry->path() << ": removed");
        std::filesystem::remove(entry->path(), error);
        return;
    }
}

void RemoveEmptyDownload(const std::string& path)
{
    std::error_code error;
    if (std::filesystem::is_regular_file(path, error) && std::filesystem::file_size(path, error) == 0 && !error)
        std::filesystem::remove(path, error);
}

} // namespace

std::string BackgroundDownloader::GetFailure() const
{
    std::lock_guard<std::mutex> lock(mFailureMutex);
    return mFailure;
}

void BackgroundDownloader::SetFailure(const std::string& reason)
{
    std::lock_guard<std::mutex> lock(mFailureMutex);
    mFailure = reason;
}

BackgroundDownloader::~BackgroundDownloader()
{
    mRunFlag = 0;
    WaitForTask();
}

void BackgroundDownloader::WaitForTask()
{
    if (mTask.valid())
        mTask.wait();
}

void BackgroundDownloader::Start(const DownloadMessage& message, bool single)
{
    mRunFlag = 0;
    WaitForTask();
    mSkipHashes.clear();
    if (single)
        mIndex = -1;

    DownloadMessage copy = message;
    std::error_code error;
    if (std::filesystem::exists(copy.mDestination, error))
    {
        const auto size = std::filesystem::file_size(copy.mDestination, error);
        if (error)
            TLOG(kBackgroundDownloaderCategory, CLog::Error,
                 "Error while reading file size for" << copy.mDestination << " : " << error.message());
        else
            copy.mStartingPosition = static_cast<int64_t>(size);
    }

    mStatus = StatusIdle;
    mProgress =
        copy.mExpectedSize < 1
            ? 0.0
            : std::min(1.0, static_cast<double>(copy.mStartingPosition) / static_cast<double>(copy.mExpectedSize));
    mRunFlag = 1;

    if (StartsWithFtp(copy.mUrl))
    {
        // Nothing here speaks FTP: a status that never moves would leave the product waiting for good.
        TLOG(kBackgroundDownloaderCategory, CLog::Error,
             "Download of " << UrlForLog(copy.mUrl) << " refused: ftp is not supported");
        mStatus = StatusFailed;
        return;
    }
    if (single)
    {
        mTask = std::async(std::launch::async, [this, copy] { Download(copy); });
    }
    else
    {
        mTask = std::async(std::launch::async, [this] {
            while (mIndex.load() != -1 && (mStatus.load() == StatusIdle || mStatus.load() == StatusDownloading))
                Download(mItems[static_cast<size_t>(mIndex.load())]);
        });
    }
}

void BackgroundDownloader::StartList(const std::vector<DownloadMessage>& messages)
{
    if (messages.empty())
        return;
    mRunFlag = 0;
    WaitForTask();
    mItems.clear();
    mChecksums.assign(messages.size(), std::string());
    mExtensions.assign(messages.size(), std::string());
    mTotalSize = 0;
    for (const auto& message : messages)
    {
        if (std::find(mSkipHashes.begin(), mSkipHashes.end(), message.mHash) != mSkipHashes.end())
            continue;
        mItems.push_back(message);
        mTotalSize += message.mExpectedSize;
    }
    if (mItems.empty())
    {
        // Everything was fetched meanwhile by another product: nothing is left to do.
        mIndex = -1;
        mProgress = 1.0;
        mStatus = StatusComplete;
        return;
    }
    mIndex = 0;
    Start(mItems.front(), false);
}

void BackgroundDownloader::Pause()
{
    mRunFlag = 0;
    WaitForTask();
    mSkipHashes.clear();
}

double BackgroundDownloader::Progress() const
{
    const int32_t index = mIndex.load();
    if (index == -1)
        return mProgress.load();
    if (mTotalSize <= 0 || static_cast<size_t>(index) >= mItems.size())
        return 0.0;
    double done = 0.0;
    for (int32_t i = 0; i < index; ++i)
        done += static_cast<double>(mItems[static_cast<size_t>(i)].mExpectedSize);
    done += static_cast<double>(mItems[static_cast<size_t>(index)].mExpectedSize) * mProgress.load();
    return done / static_cast<double>(mTotalSize);
}

void BackgroundDownloader::Download(const DownloadMessage& message)
{
    const std::string& destination = message.mDestination;
    TLOG(kBackgroundDownloaderCategory, CLog::Notice, "Download start " << UrlForLog(message.mUrl));
    int64_t fileSize = FileSizeOrZero(destination);
    TLOG(kBackgroundDownloaderCategory, CLog::Info,
         "Download -> " << destination << "\n[LOG] ## inMsg.mExpectedSize = " << message.mExpectedSize
                        << "\n[LOG] ## inMsg.mExpectedChecksum = " << message.mExpectedChecksum
                        << "\n[LOG] ## inMsg.mStartingPosition = " << message.mStartingPosition
                        << "\n[LOG] ## file_size = " << fileSize);
    const bool single = mIndex.load() == -1;
    const size_t index = single ? 0 : static_cast<size_t>(mIndex.load());
    SetFailure(std::string());
    try
    {
        std::string url = message.mUrl;
        if (url.find("://") == std::string::npos)
            url = "http://" + url;
        url = Poco::URI(url).toString();

        mStatus = StatusDownloading;
        const auto started = std::chrono::steady_clock::now();

        int64_t start = 0;
        if (fileSize != message.mStartingPosition)
        {
            TLOG(kBackgroundDownloaderCategory, CLog::Info,
                 "Download (restart): the file is already existing but has the wrong size");
            std::filesystem::remove(destination);
            fileSize = 0;
        }
        else if (fileSize > kResumeOverlap)
        {
            TLOG(kBackgroundDownloaderCategory, CLog::Info, "Download (resume)");
            start = fileSize - kResumeOverlap;
        }
        else if (fileSize > 0)
        {
            // The overlap read again would be the whole part: it is fetched again from its first
            // byte, without a range, and said so rather than as a resume.
            TLOG(kBackgroundDownloaderCategory, CLog::Info,
                 "Download (restart): the part held (" << fileSize << " bytes) is within the " << kResumeOverlap
                                                       << " bytes read again on a resume");
        }

        mProgress = (message.mExpectedSize < 1 || message.mStartingPosition < 0)
                        ? 0.0
                        : std::min(1.0, static_cast<double>(message.mStartingPosition) /
                                            static_cast<double>(message.mExpectedSize));
        mSize = start;

        mClient.SetStartPosition(start);
        mClient.SendRequest(url, {});
        // The file is made only for an accepted answer: a refused one leaves nothing behind. A
        // new file is made when its first bytes have come: a program ended meanwhile (a
        // SIGKILL) leaves no empty file in the folder.
        std::fstream file;
        std::pair<uint64_t, uint64_t> written{0, 0}; // the file as it was opened, whatever renames it later
        const auto openFile = [&] {
            if (!std::filesystem::exists(destination))
                std::ofstream(destination, std::ios::binary).close();
            file.open(destination, std::ios::binary | std::ios::in | std::ios::out);
            if (!file)
            {
                // A name the folder cannot hold, a folder that went: said as it is, not as a cut transfer.
                SetFailure("the download could not be made as " + NameForMessage(destination) + " (" +
                           std::strerror(errno) + ")");
                throw std::runtime_error("cannot open " + destination);
            }
            written = FileIdentity(destination);
            file.seekp(start);
        };
        if (mClient.IsAccepted() && std::filesystem::exists(destination))
            openFile();
        else if (fileSize == 0)
        {
            std::error_code ignored;
            std::filesystem::remove(destination, ignored);
        }
        if (mClient.IsAccepted() && start > 0 && mClient.GetStatus() == 200)
        {
            // The server ignored the range and sends the whole file: it is written from the start.
            TLOG(kBackgroundDownloaderCategory, CLog::Warning, "Download (restart): the server sent the whole file");
            file.close();
            std::filesystem::resize_file(destination, 0);
            file.open(destination, std::ios::binary | std::ios::in | std::ios::out);
            if (!file)
                throw std::runtime_error("cannot open " + destination);
            written = FileIdentity(destination);
            start = 0;
            mClient.SetStartPosition(0);
            mSize = 0;
        }
        // Without an announced length there is no total to check against.
        mTotalLenght = mClient.GetContentLength() < 0 ? 0 : mClient.GetStartPosition() + mClient.GetContentLength();
        TLOG(kBackgroundDownloaderCategory, CLog::Info,
             "Download: setup http client\n[LOG] ## mTotalLenght = " << mTotalLenght
                                                                     << "\n[LOG] ## starting_position = " << start);

        // The outcome is published only once the file is closed: whoever sees the
        // download stop must find every received byte on disk.
        int32_t outcome = StatusDownloading;
        // The file never grows past the catalogue's size, nor (without one) past what leaves
        // the disk its reserve: a body that does not end would otherwise fill the disk.
        // -1: no bound known (no size given, and the disk's free space unknown).
        std::error_code spaceError;
        const std::filesystem::space_info space =
            std::filesystem::space(std::filesystem::path(destination).parent_path(), spaceError);
        const int64_t available = spaceError ? -1 : static_cast<int64_t>(space.available);
        int64_t limit = message.mExpectedSize > 0 ? message.mExpectedSize : -1;
        if (limit < 0 && available >= 0)
            limit = std::max<int64_t>(0, fileSize + available - kFreeSpaceReserve);
        bool cut = false;
        if (mClient.IsAccepted())
        {
            const int64_t announced = mTotalLenght;
            std::string refusal;
            if (message.mExpectedSize > 0 && announced > message.mExpectedSize)
                refusal = "the service announced " + std::to_string(announced) + " bytes for a file of " +
                          std::to_string(message.mExpectedSize);
            else if (message.mExpectedSize == std::numeric_limits<int64_t>::max())
                refusal = "the update service gives it a size past what a file can have";
            else if (available >= 0 && message.mExpectedSize > 0 && limit - start > available)
                refusal = "it needs " + std::to_string(limit - start) + " bytes and " + destination + "'s disk has " +
                          std::to_string(available) + " free";
            if (!refusal.empty())
            {
                TLOG(kBackgroundDownloaderCategory, CLog::Error, "Download refused: " << refusal);
                SetFailure("the download was refused: " + refusal);
                outcome = StatusFailed;
                cut = true;
            }
        }
        if (!mClient.IsAccepted())
        {
            if (mClient.GetResult() == HttpClient::ResultTlsFailed)
            {
                // Resuming would meet the same certificate: an error, never an interruption.
                TLOG(kBackgroundDownloaderCategory, CLog::Error, "Download refused: the secure connection failed");
                SetFailure("the secure connection to the download's server failed");
                outcome = StatusFailed;
            }
            else if (mClient.GetResult() == HttpClient::ResultNoConnection)
            {
                TLOG(kBackgroundDownloaderCategory, CLog::Warning, "Download connection failed");
                outcome = StatusInterrupted;
            }
            else
            {
                TLOG(kBackgroundDownloaderCategory, CLog::Warning,
                     "Download unknown error (size: " << mSize.load() << ")");
                const int status = mClient.GetStatus();
                // A redirect is never followed: the catalogue names the file's own address.
                SetFailure(status >= 300 && status < 400 ? "the download's server redirected it (HTTP " +
                                                               std::to_string(status) + "), which is not followed"
                           : status > 0 ? "the download's server answered HTTP " + std::to_string(status)
                                        : std::string("the download's server gave no answer"));
                outcome = BrokenOffStatus(mSize.load());
            }
        }
        else if (outcome == StatusDownloading) // accepted, and not refused above
        {
            if (single)
                mExtension = mClient.GetExtension();
            else if (index < mExtensions.size())
                mExtensions[index] = mClient.GetExtension();
            mProgress = mClient.GetProgress();
            while (mClient.HasBytesToRead())
            {
                const int64_t n = mClient.ReadChunk([&]() -> std::ostream& {
                    if (!file.is_open())
                        openFile();
                    return file;
                });
                if (n <= 0)
                {
                    TLOG(kBackgroundDownloaderCategory, CLog::Warning, "Download probably interrupted");
                    outcome = StatusInterrupted;
                    break;
                }
                if (!file)
                {
                    // A full disk: nothing more can be kept, and resuming would meet it again.
                    TLOG(kBackgroundDownloaderCategory, CLog::Error, "Download: cannot write " << destination);
                    SetFailure("the download could not be written to " + NameForMessage(destination) +
                               " (is the disk full?)");
                    outcome = StatusFailed;
                    cut = true;
                    break;
                }
                mProgress = mClient.GetProgress();
                mSize = mClient.GetPosition();
                if (limit >= 0 && mSize.load() > limit)
                {
                    TLOG(kBackgroundDownloaderCategory, CLog::Error,
                         "Download cut: " << destination << " grew past " << limit << " bytes");
                    SetFailure("the download was cut: it grew past " + std::to_string(limit) + " bytes" +
                               (message.mExpectedSize > 0 ? std::string(", the size the update service gives")
                                                          : std::string(", what its disk can spare")));
                    outcome = StatusFailed;
                    cut = true;
                    break;
                }
                if (mRunFlag.exchange(1) == 0)
                {
                    TLOG(kBackgroundDownloaderCategory, CLog::Warning,
                         "Download paused (progress: " << mProgress.load() << ", size: " << mSize.load() << ")");
                    outcome = StatusPaused;
                    break;
                }
            }
            if (outcome == StatusDownloading)
            {
                if (mClient.GetResult() == HttpClient::ResultInterrupted)
                {
                    TLOG(kBackgroundDownloaderCategory, CLog::Warning, "Download in progress, connection interrupted");
                    outcome = StatusInterrupted;
                }
                else if (mClient.GetResult() != HttpClient::ResultComplete)
                {
                    TLOG(kBackgroundDownloaderCategory, CLog::Warning,
                         "Download in progress, error (size: " << mSize.load() << ")");
                    outcome = BrokenOffStatus(mSize.load());
                }
            }
            // A whole body of no bytes is a file of none, checked as any other.
            if (outcome == StatusDownloading && !file.is_open())
                openFile();
            TLOG(kBackgroundDownloaderCategory, CLog::Info,
                 "Download done\n[LOG] ## mStatus = " << outcome << "\n[LOG] ## mProgress = " << mProgress.load()
                                                      << "\n[LOG] ## mSize = " << mSize.load());
        }
        if (file.is_open())
            file.close();
        if (cut)
        {
            // Of no use to a resume, which would meet the same body.
            std::error_code ignored;
            std::filesystem::remove(destination, ignored);
        }
        if (outcome != StatusDownloading)
            RemoveEmptyDownload(destination);
        mStatus = outcome;

        if (mStatus.load() == StatusDownloading)
        {
            const auto elapsed =
                std::chrono::duration_cast<std::chrono::milliseconds>(std::chrono::steady_clock::now() - started);
            TLOG(kBackgroundDownloaderCategory, CLog::Notice,
                 "Download complete (" << destination << ") " << elapsed.count() << " ms");
            const int32_t result = Verify(message, written);
            if (result == StatusComplete && !single)
            {
                if (static_cast<size_t>(mIndex.load()) + 1 < mItems.size())
                {
                    mIndex = mIndex.load() + 1;
                }
                else
                {
                    mIndex = -1;
                    mStatus = StatusComplete;
                }
                return;
            }
            // A file that failed its check goes before the failure is published: whoever sees
            // the failure must not find the file still there.
            if (result == StatusFailed && std::filesystem::exists(destination))
            {
                TLOG(kBackgroundDownloaderCategory, CLog::Notice, "Download failed, remove file " << destination);
                std::error_code ignored;
                std::filesystem::remove(destination, ignored);
            }
            mStatus = result;
        }
    }
    catch (const std::exception& e)
    {
        TLOG(kBackgroundDownloaderCategory, CLog::Error,
             "Error while downloading " << UrlForLog(message.mUrl) << " to " << destination << " : " << e.what());
        // The file system refusing the name or the folder is said as that, not as a cut transfer.
        if (const auto* refused = dynamic_cast<const std::filesystem::filesystem_error*>(&e);
            refused != nullptr && GetFailure().empty())
            SetFailure("the download could not be made as " + NameForMessage(destination) + " (" +
                       refused->code().message() + ")");
        RemoveEmptyDownload(destination);
        mStatus = BrokenOffStatus(mSize.load());
    }
}

int32_t BackgroundDownloader::Verify(const DownloadMessage& message, const std::pair<uint64_t, uint64_t>& written)
{
    const std::string& destination = message.mDestination;
    const bool single = mIndex.load() == -1;
    const size_t index = single ? 0 : static_cast<size_t>(mIndex.load());
    int32_t result = StatusComplete;
    // Checked is the file the transfer wrote, or nothing: another file under its name is not
    // the download, and the download under another name is not checked.
    if (written == std::pair<uint64_t, uint64_t>{0, 0} || FileIdentity(destination) != written)
    {
        TLOG(kBackgroundDownloaderCategory, CLog::Error, "The download " << destination << " went before its check");
        if (written != std::pair<uint64_t, uint64_t>{0, 0})
            RemoveMovedDownload(destination, written);
        SetFailure("the download was moved or removed from " + NameForMessage(destination) + " before it was checked");
        return StatusFailed;
    }
    mSize = FileSizeOrZero(destination);
    if (mTotalLenght <= 0)
    {
        TLOG(kBackgroundDownloaderCategory, CLog::Error,
             "Invalid expected size for " << destination << " (" << mTotalLenght << ")");
        // Nothing announced the length: the catalogue's size is all that tells a cut body.
        if (message.mExpectedSize > 0 && mSize.load() != message.mExpectedSize)
        {
            TLOG(kBackgroundDownloaderCategory, CLog::Error,
                 "The size of " << destination << " is " << mSize.load() << " while " << message.mExpectedSize
                                << " is expected");
            SetFailure("the download has " + std::to_string(mSize.load()) + " bytes where the update service gives " +
                       std::to_string(message.mExpectedSize));
            result = StatusFailed;
        }
    }
    else if (mSize.load() != mTotalLenght)
    {
        TLOG(kBackgroundDownloaderCategory, CLog::Error,
             "The size of " << destination << " is " << mSize.load() << " while " << mTotalLenght << " is expected");
        SetFailure("the download has " + std::to_string(mSize.load()) + " bytes where " + std::to_string(mTotalLenght) +
                   " were announced");
        result = StatusFailed;
    }

    std::string& checksum = single ? mChecksum : mChecksums[index];
    checksum.clear();
    if (!message.mExpectedChecksum.empty())
    {
        checksum = FileMd5(destination);
        if (checksum != message.mExpectedChecksum)
        {
            TLOG(kBackgroundDownloaderCategory, CLog::Error,
                 "Bad checksum for " << destination << "\n[LOG] ## checksum = " << checksum
                                     << "\n[LOG] ## inMsg.mExpectedChecksum = " << message.mExpectedChecksum);
            if (result == StatusComplete)
                SetFailure("the download's MD5 checksum is not the one the update service gives");
            result = StatusFailed;
        }
    }
    else
    {
        TLOG(kBackgroundDownloaderCategory, CLog::Warning,
             "No expected checksum for " << destination << ". Can't verify download.");
    }
    if (result == StatusComplete && !message.mExpectedSha256.empty() &&
        FileSha256(destination) != message.mExpectedSha256)
    {
        TLOG(kBackgroundDownloaderCategory, CLog::Error, "Bad SHA-256 for " << destination);
        SetFailure("the download's SHA-256 is not the one the update service gives");
        result = StatusFailed;
    }
    return result;
}

} // namespace Tarvel::UpdateManager
