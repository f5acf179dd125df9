#pragma once

// A read handle on one audio file through libsndfile: open by UTF-8 path, read float frames,
// close. It owns its handle (destroying it closes the file). The library is loaded on first
// use; when it cannot be, every operation throws the library's std::runtime_error.
//
// Thread: one owner at a time; no lock. The last-error text is libsndfile's, process-wide.

#include <cstdint>
#include <string>
#include <vector>

#include <sndfile.h>

namespace Tarvel::JuceTarvelLib
{

class SampleFile
{
public:
    SampleFile() = default;
    ~SampleFile();
    SampleFile(const SampleFile&) = delete;
    SampleFile& operator=(const SampleFile&) = delete;

    // Closes the current file first. An empty path opens nothing and answers true, leaving
    // the previous file's info in place. False when the path names no regular file (links
    // followed) or libsndfile cannot open it.
    bool Open(const std::string& path);
    void Close();
    // Interleaved frames read, as libsndfile gives them.
    int64_t ReadFrames(float* buffer, int64_t frameCount);
    // Reads the whole file, or at most maxDurationMs of it (0: no limit): a mono file into
    // left, a stereo file de-interleaved into left and right, as many frames as the file
    // really holds. Any other channel count, or more frames asked for than maxFrames, reads
    // nothing and answers false; otherwise true when every frame asked for was read.
    bool ReadUpTo(std::vector<float>& left, std::vector<float>& right, uint64_t maxDurationMs,
                  uint64_t maxFrames = kMaxReadFrames);
    // About 12 minutes at 48 kHz: 128 MiB of samples per channel.
    static constexpr uint64_t kMaxReadFrames = uint64_t{1} << 25;
    // Why the last open failed (libsndfile's text for errors tied to no file).
    static const char* LastErrorText();

    bool IsOpen() const { return m_handle != nullptr; }
    const SF_INFO& GetInfo() const { return m_info; }

private:
    SNDFILE* m_handle = nullptr;
    SF_INFO m_info{};
};

} // namespace Tarvel::JuceTarvelLib
