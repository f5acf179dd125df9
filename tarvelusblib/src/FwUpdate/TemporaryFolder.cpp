/*
 * Keeps one private folder per object: m_path is the whole state, and a non-empty path means this
 * object has to delete that folder. Create tries the candidate bases in turn, Remove deletes and
 * forgets, and the destructor and move assignment both go through Remove, so a held folder is let
 * go before its path is lost.
 */
#include "FwUpdate/TemporaryFolder.h"

#include "platform/PlatformFolders.h"

#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <stdlib.h>
#include <vector>

namespace Tarvel::FwUpdate
{

namespace
{

// mkdtemp demands the six trailing X characters and overwrites them in the caller's buffer.
const char* const NamePattern = "tarvel-fw-XXXXXX";

std::vector<std::filesystem::path> Candidates()
{
    std::vector<std::filesystem::path> folders;
    for (const char* name : {"XDG_RUNTIME_DIR", "TMPDIR"})
    {
        std::string folder;
        if (Platform::ReadAbsoluteVariable(name, folder))
            folders.emplace_back(folder);
    }
    folders.emplace_back("/tmp");
    return folders;
}

} // namespace

TemporaryFolder::~TemporaryFolder()
{
    std::error_code ignored;
    Remove(ignored);
}

TemporaryFolder::TemporaryFolder(TemporaryFolder&& other) noexcept
    : m_path(std::move(other.m_path))
{
    // A moved-from path has an unspecified value; without the clear, other's destructor could
    // delete the folder that now belongs here.
    other.m_path.clear();
}

TemporaryFolder& TemporaryFolder::operator=(TemporaryFolder&& other) noexcept
{
    if (this != &other)
    {
        std::error_code ignored;
        Remove(ignored);
        m_path = std::move(other.m_path);
        other.m_path.clear();
    }
    return *this;
}

std::filesystem::path TemporaryFolder::Base()
{
    return Candidates().front();
}

bool TemporaryFolder::Create(std::string& error)
{
    std::error_code ignored;
    Remove(ignored);
    error.clear();
    // The first usable candidate wins; a runtime folder that is gone falls back to the next.
    for (const std::filesystem::path& base : Candidates())
    {
        std::string pattern = (base / NamePattern).string();
        if (::mkdtemp(pattern.data()) != nullptr)
        {
            m_path = pattern;
            return true;
        }
        // Saved first, since building the message can itself change errno.
        const int code = errno;
        error = base.string() + ": " + std::strerror(code);
    }
    return false;
}

bool TemporaryFolder::Remove(std::error_code& error)
{
    error.clear();
    if (m_path.empty())
        return true;
    std::filesystem::remove_all(m_path, error);
    m_path.clear();
    return !error;
}

} // namespace Tarvel::FwUpdate
