/*
 * Loads libsndfile at run time and exposes its functions as function objects on one process-wide
 * instance. Get builds that instance on first use: the constructor chooses a path, loads the
 * library and binds the names. The path set for testing is shared state behind a mutex and wins
 * over the resource lookup.
 */
#include "rest/Samples/SndFileLibrary.h"

#include <mutex>
#include <stdexcept>

#include "Resources.h"

namespace Tarvel::JuceTarvelLib
{

namespace
{
// A function-local static is built on first use, so the order in which static objects are
// initialized does not matter.
std::mutex& SeamMutex()
{
    static std::mutex mutex;
    return mutex;
}

std::string& SeamPath()
{
    static std::string path;
    return path;
}

// Fills the function object when the library exports the name; leaves it empty otherwise.
template <class R, class... Args>
void Bind(const DynamicLibrary& library, std::function<R(Args...)>& function, const char* name)
{
    // A missing export does not stop construction; calling the function object left empty throws
    // std::bad_function_call.
    if (void* symbol = library.GetSymbol(name))
        function = reinterpret_cast<R (*)(Args...)>(symbol);
}
} // namespace

// Has an effect only before Get first succeeds, because the path is chosen during construction.
void SndFileLibrary::SetLibraryPathForTesting(const std::string& path)
{
    std::lock_guard<std::mutex> lock(SeamMutex());
    SeamPath() = path;
}

std::string SndFileLibrary::ChooseLibraryPath()
{
    {
        // The inner block releases the mutex before the resource lookup starts.
        std::lock_guard<std::mutex> lock(SeamMutex());
        if (!SeamPath().empty())
            return SeamPath();
    }
    try
    {
        return Resources::GetInstance()->GetSharedLibraryPath("libsndfile-2");
    }
    catch (const std::runtime_error&)
    {
        // If the lookup throws a runtime_error, the plain library name is used instead of a full
        // path.
        return kSoname;
    }
}

// Concurrent first calls wait for a single construction, as C++ guarantees for local statics.
SndFileLibrary& SndFileLibrary::Get()
{
    // A constructor that throws leaves the static unbuilt: the next call tries again.
    static SndFileLibrary library;
    return library;
}

SndFileLibrary::SndFileLibrary()
    : m_path(ChooseLibraryPath())
{
    if (!m_library.Load(m_path))
        throw std::runtime_error("ERROR : unable to load libsndfile at " + m_path + ": " + m_library.GetLastError());
    Bind(m_library, sf_open, "sf_open");
    Bind(m_library, sf_wchar_open, "sf_wchar_open");
    Bind(m_library, sf_close, "sf_close");
    Bind(m_library, sf_readf_float, "sf_readf_float");
    Bind(m_library, sf_seek, "sf_seek");
    Bind(m_library, sf_strerror, "sf_strerror");
    Bind(m_library, sf_write_sync, "sf_write_sync");
    Bind(m_library, sf_writef_float, "sf_writef_float");
    Bind(m_library, sf_get_chunk_iterator, "sf_get_chunk_iterator");
    Bind(m_library, sf_get_chunk_size, "sf_get_chunk_size");
    Bind(m_library, sf_get_chunk_data, "sf_get_chunk_data");
    Bind(m_library, sf_open_virtual, "sf_open_virtual");
    Bind(m_library, sf_command, "sf_command");
    Bind(m_library, sf_readf_short, "sf_readf_short");
}

SndFileLibrary::~SndFileLibrary()
{
    // The function objects point into the library: empty them before it goes.
    sf_open = nullptr;
    sf_wchar_open = nullptr;
    sf_close = nullptr;
    sf_readf_float = nullptr;
    sf_seek = nullptr;
    sf_strerror = nullptr;
    sf_writef_float = nullptr;
    sf_write_sync = nullptr;
    sf_get_chunk_iterator = nullptr;
    sf_get_chunk_size = nullptr;
    sf_get_chunk_data = nullptr;
    sf_open_virtual = nullptr;
    sf_command = nullptr;
    sf_readf_short = nullptr;
    // Comes last, once no function object holds an address inside the library.
    m_library.Unload();
}

} // namespace Tarvel::JuceTarvelLib
