#pragma once

#include <filesystem>
#include <string>
#include <system_error>

namespace Tarvel::FwUpdate
{

// A fresh private folder (mode 0700) under $XDG_RUNTIME_DIR, else $TMPDIR, else /tmp,
// removed with its content when the owner lets it go. Move-only.
// Threads: used by the thread that owns it; no shared state.
class TemporaryFolder
{
public:
    TemporaryFolder() = default;
    ~TemporaryFolder();
    TemporaryFolder(TemporaryFolder&& other) noexcept;
    TemporaryFolder& operator=(TemporaryFolder&& other) noexcept;
    TemporaryFolder(const TemporaryFolder&) = delete;
    TemporaryFolder& operator=(const TemporaryFolder&) = delete;

    // Makes the folder (a held one is removed first). False with the reason in error.
    bool Create(std::string& error);

    // Removes the folder with its content now. The folder is let go either way; error
    // tells why something could not be removed.
    bool Remove(std::error_code& error);

    bool IsCreated() const { return !m_path.empty(); }
    const std::filesystem::path& Path() const { return m_path; }

    // The folder that new temporary folders go into.
    static std::filesystem::path Base();

private:
    std::filesystem::path m_path;
};

} // namespace Tarvel::FwUpdate
