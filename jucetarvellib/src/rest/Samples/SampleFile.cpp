#include "rest/Samples/SampleFile.h"

#include <algorithm>
#include <filesystem>
#include <limits>

#include "CLog.h"
#include "rest/Samples/SndFileLibrary.h"

namespace Tarvel::JuceTarvelLib
{

SampleFile::~SampleFile()
{
    // A handle exists only once the library was loaded, so closing cannot throw here.
    Close();
}

bool SampleFile::Open(const std::string& path)
{
    SndFileLibrary& library = SndFileLibrary::Get();
    Close();
    if (path.empty())
        return true;
    m_info = SF_INFO{};
    // Paths come from preset data: a FIFO or a device would block the caller's thread in open.
    std::error_code error;
    if (!std::filesystem::is_regular_file(std::filesystem::u8path(path), error))
        return false;
    m_handle = library.sf_open(path.c_str(), SFM_READ, &m_info);
    if (m_handle == nullptr)
        return false;
    TLOG("audio_engine", CLog::Notice, "libsndfile: Opened sample file " << path);
    return true;
}

void SampleFile::Close()
{
    if (m_handle == nullptr)
        return;
    if (SndFileLibrary::Get().sf_close(m_handle) != 0)
        TLOG("audio_engine", CLog::Error, "libsndfile: error while closing sample file");
    m_handle = nullptr;
}

int64_t SampleFile::ReadFrames(float* buffer, int64_t frameCount)
{
    SndFileLibrary& library = SndFileLibrary::Get();
    return library.sf_readf_float(m_handle, buffer, frameCount);
}

bool SampleFile::ReadUpTo(std::vector<float>& left, std::vector<float>& right, uint64_t maxDurationMs,
                          uint64_t maxFrames)
{
    left.clear();
    right.clear();
    const int channels = m_info.channels;
    if (channels != 1 && channels != 2)
        return false;
    auto n = static_cast<uint64_t>(std::max<sf_count_t>(m_info.frames, 0));
    const auto rate = static_cast<uint64_t>(std::max(m_info.samplerate, 0));
    if (maxDurationMs != 0 && (rate == 0 || maxDurationMs <= std::numeric_limits<uint64_t>::max() / rate))
        n = std::min(n, maxDurationMs * rate / 1000u);
    if (n > maxFrames)
        return false;
    // The header's frame count is the file's word, not its content: the vectors grow with the
    // frames actually read, block by block, so a file that declares more than it holds costs
    // no more memory than it holds.
    constexpr uint64_t kBlock = 4096;
    std::vector<float> buffer(static_cast<size_t>(channels) * kBlock);
    uint64_t done = 0;
    while (done < n)
    {
        const int64_t read = ReadFrames(buffer.data(), static_cast<int64_t>(std::min(kBlock, n - done)));
        if (read <= 0)
            break;
        const auto count = static_cast<size_t>(read);
        if (channels == 1)
            left.insert(left.end(), buffer.begin(), buffer.begin() + static_cast<std::ptrdiff_t>(count));
        else
            for (size_t i = 0; i < count; ++i)
            {
                left.push_back(buffer[2 * i]);
                right.push_back(buffer[2 * i + 1]);
            }
        done += static_cast<uint64_t>(read);
    }
    return done == n;
}

const char* SampleFile::LastErrorText()
{
    return SndFileLibrary::Get().sf_strerror(nullptr);
}

} // namespace Tarvel::JuceTarvelLib
