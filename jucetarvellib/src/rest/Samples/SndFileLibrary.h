#pragma once

// libsndfile, loaded the first time a sample file is opened, read, closed or asked for its
// last error, with fourteen of its entry points bound into function objects. The program's
// own copy (the shared-library folder's "libsndfile-2") is preferred; otherwise the system's
// library is loaded by its soname. An entry point the library lacks stays empty and throws
// std::bad_function_call when called. Windows builds open wide paths (sf_wchar_open); here
// paths are UTF-8 and that entry point stays empty.
//
// Thread: the first Get is safe from any thread (a second caller waits for the build); the
// bound functions are as thread-safe as libsndfile itself.

#include <cstdint>
#include <functional>
#include <string>

#include <sndfile.h>

#include "BasicTools.h"

namespace Tarvel::JuceTarvelLib
{

class SndFileLibrary
{
public:
    // The soname loaded when the program carries no copy of its own.
    static constexpr const char* kSoname = "libsndfile.so.1";

    // Builds the binding on the first call. A missing or unloadable library throws a
    // std::runtime_error, and the next call tries again.
    static SndFileLibrary& Get();

    // Tests only: the library path the next build loads instead of the usual look-up; empty
    // restores the look-up.
    static void SetLibraryPathForTesting(const std::string& path);

    ~SndFileLibrary();
    SndFileLibrary(const SndFileLibrary&) = delete;
    SndFileLibrary& operator=(const SndFileLibrary&) = delete;

    const std::string& GetLibraryPath() const { return m_path; }

    std::function<SNDFILE*(const char*, int, SF_INFO*)> sf_open;
    std::function<SNDFILE*(const wchar_t*, int, SF_INFO*)> sf_wchar_open;
    std::function<int(SNDFILE*)> sf_close;
    std::function<sf_count_t(SNDFILE*, float*, sf_count_t)> sf_readf_float;
    std::function<sf_count_t(SNDFILE*, sf_count_t, int)> sf_seek;
    std::function<const char*(SNDFILE*)> sf_strerror;
    std::function<sf_count_t(SNDFILE*, const float*, sf_count_t)> sf_writef_float;
    std::function<void(SNDFILE*)> sf_write_sync;
    std::function<SF_CHUNK_ITERATOR*(SNDFILE*, const SF_CHUNK_INFO*)> sf_get_chunk_iterator;
    std::function<int(const SF_CHUNK_ITERATOR*, SF_CHUNK_INFO*)> sf_get_chunk_size;
    std::function<int(const SF_CHUNK_ITERATOR*, SF_CHUNK_INFO*)> sf_get_chunk_data;
    std::function<SNDFILE*(SF_VIRTUAL_IO*, int, SF_INFO*, void*)> sf_open_virtual;
    std::function<int(SNDFILE*, int, void*, int)> sf_command;
    std::function<sf_count_t(SNDFILE*, short*, sf_count_t)> sf_readf_short;

private:
    SndFileLibrary();
    static std::string ChooseLibraryPath();

    std::string m_path;
    DynamicLibrary m_library;
};

} // namespace Tarvel::JuceTarvelLib
