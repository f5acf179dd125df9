/*
 * Does the disk work of importing and removing samples and banks, reporting failures through
 * return values instead of filesystem exceptions. The FreeFolderName and FreeFileName lookups only
 * propose a name and create nothing; CopyFileWhole then fills a target through a temporary file.
 * RemoveUserBank deletes after IsPlainName and a comparison with the user area have both passed.
 */
#include "rest/SampleBrowser/SampleImports.h"

#include <algorithm>
#include <iomanip>
#include <sstream>
#include <system_error>

#include "rest/SampleBrowser/SampleFolders.h"

namespace Tarvel::JuceTarvelLib::SampleImports
{

namespace fs = std::filesystem;

fs::path PathOf(const std::string& text)
{
    std::string slashed = text;
    std::replace(slashed.begin(), slashed.end(), '\\', '/');
    return fs::u8path(slashed);
}

bool StartsInRoot(const std::string& path, const std::string& root)
{
    if (root.empty() || path.size() < root.size())
        return false;
    // The disk decides whether both texts name the same folder, so a different spelling or a link
    // to the root counts as well. With the root /banks, the path /banks/a.wav is cut to /banks
    // before the comparison.
    std::error_code error;
    const bool same = fs::equivalent(PathOf(path.substr(0, root.size())), PathOf(root), error);
    return same && !error;
}

std::string Quoted(const std::string& path)
{
    std::ostringstream stream;
    // The text a"b&c comes out as "a&"b&&c", quotes included.
    stream << std::quoted(path, '"', '&');
    return stream.str();
}

fs::path FreeFolderName(const fs::path& folder)
{
    std::error_code error;
    if (!fs::exists(folder, error))
        return folder;
    for (uint64_t n = 1;; ++n)
    {
        // Starting again from the original name keeps the numbers from piling up: Kit, Kit(1),
        // Kit(2). The += adds text without a separator, where / would make a subfolder.
        fs::path candidate = folder;
        candidate += "(" + std::to_string(n) + ")";
        if (!fs::exists(candidate, error))
            return candidate;
    }
}

fs::path FreeFileName(const fs::path& folder, const fs::path& name)
{
    std::error_code error;
    fs::path candidate = folder / name;
    for (uint64_t n = 1; fs::exists(candidate, error); ++n)
    {
        // The number goes before the extension, kick.wav becoming kick(1).wav, so the copy is
        // still accepted by its extension.
        fs::path numbered = name.stem();
        numbered += "(" + std::to_string(n) + ")";
        numbered += name.extension();
        candidate = folder / numbered;
    }
    return candidate;
}

bool CopyFileWhole(const fs::path& source, const fs::path& target, std::string& error)
{
    // The temporary file lies in the target's own folder, so the rename stays within one file
    // system. One left by an interrupted copy is simply overwritten.
    fs::path temporary = target;
    temporary += ".import-tmp";
    std::error_code code;
    fs::copy_file(source, temporary, fs::copy_options::overwrite_existing, code);
    if (!code)
        fs::rename(temporary, target, code);
    if (code)
    {
        // The clean-up has its own error code, so the reason reported stays that of the failed
        // copy or rename.
        std::error_code ignored;
        fs::remove(temporary, ignored);
        error = code.message();
        return false;
    }
    return true;
}

bool IsPlainName(const std::string& name)
{
    // The length 3 is given because the set itself contains a NUL, at which a plain C string would
    // end.
    return !name.empty() && name != "." && name != ".." &&
           name.find_first_of(std::string("/\\\0", 3)) == std::string::npos;
}

bool RemoveUserBank(const fs::path& userArea, const std::string& name, fs::path& removed)
{
    if (!IsPlainName(name))
        return false;
    std::error_code error;
    const fs::path folder = userArea / fs::u8path(name);
    // The status is that of the entry itself, so a link is seen as a link and can be removed even
    // when its target is gone.
    const fs::file_status status = fs::symlink_status(folder, error);
    if (error || !fs::exists(status))
        return false;
    // The folder's parent must be the user area itself, also when links lead there.
    if (!fs::equivalent(folder.parent_path(), userArea, error) || error)
        return false;
    // Set before the deletion, so the caller has the path even when deleting fails.
    removed = folder;
    if (fs::is_symlink(status))
        return fs::remove(folder, error) && !error;
    // remove_all deletes links it meets inside as links, never what they point to.
    fs::remove_all(folder, error);
    return !error;
}

std::vector<fs::path> AcceptedFilesIn(const fs::path& folder, const std::vector<std::string>& extensions)
{
    std::vector<fs::path> files;
    std::error_code error;
    // A failed open or step ends the loop, and the files found so far are returned. The status of
    // an entry has its own error code, so one unreadable entry is skipped without ending the
    // listing.
    for (fs::directory_iterator it(folder, error), end; !error && it != end; it.increment(error))
    {
        std::error_code statusError;
        if (!it->is_regular_file(statusError))
            continue;
        const std::string extension = SampleFolders::LowerExtension(it->path());
        if (std::find(extensions.begin(), extensions.end(), extension) != extensions.end())
            files.push_back(it->path());
    }
    return files;
}

} // namespace Tarvel::JuceTarvelLib::SampleImports
