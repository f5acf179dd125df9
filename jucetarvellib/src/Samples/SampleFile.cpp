/*
 * Reads sample frames as floats through the libsndfile functions of a shared library object,
 * holding at most one open file at a time. Open replaces the current file, and ReadFrames needs a
 * successful Open with a path first.
 */
#include "Samples/SampleFile.h"

#include "CLog.h"
#include "Samples/SndFileLibrary.h"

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
    // An empty path just closes the current file and counts as success, leaving no handle.
    if (path.empty())
        return true;
    m_info = SF_INFO{};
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
    // The handle is dropped even when closing reports an error, so it is not closed twice.
    m_handle = nullptr;
}

int64_t SampleFile::ReadFrames(float* buffer, int64_t frameCount)
{
    SndFileLibrary& library = SndFileLibrary::Get();
    // Counts are in frames, not samples: 512 stereo frames need room for 1024 floats.
    return library.sf_readf_float(m_handle, buffer, frameCount);
}

const char* SampleFile::LastErrorText()
{
    return SndFileLibrary::Get().sf_strerror(nullptr);
}

} // namespace Tarvel::JuceTarvelLib
