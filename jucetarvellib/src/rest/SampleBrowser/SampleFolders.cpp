/*
 * Turns directories and wildcards into the plain strings that the sample lists compare and show.
 * ParseWildcard and LowerExtension both lower their text with LowerAscii, which is why accepting a
 * file needs just an exact search in the parsed extensions. Paths leave through SlashPath as UTF-8
 * with forward slashes, and the two listings sort those strings by bytes. CreateUserBankFolders is
 * the one function here that writes to disk, after StaysInside has checked its names.
 */
#include "rest/SampleBrowser/SampleFolders.h"

#include <dirent.h>

#include <algorithm>
#include <cerrno>
#include <string_view>
#include <system_error>

#include "rest/SampleBrowser/SampleBrowserNames.h"

namespace Tarvel::JuceTarvelLib::SampleFolders
{

namespace fs = std::filesystem;

namespace
{

// Changes A to Z alone, whatever the locale. The bytes of multi-byte UTF-8 characters lie outside
// that range, so they pass through unchanged.
std::string LowerAscii(std::string text)
{
    for (char& c : text)
        if (c >= 'A' && c <= 'Z')
            c = static_cast<char>(c - 'A' + 'a');
    return text;
}

std::string SampleFoldersUtf8(const fs::path& path)
{
    // u8string gives char8_t text, which does not convert to std::string, so the bytes are copied
    // one for one.
    const std::u8string text = path.u8string();
    return std::string(text.begin(), text.end());
}

} // namespace

std::vector<std::string> ParseWildcard(const std::string& wildcard)
{
    // For example, "*.WAV;*.aif" becomes ".wav" and ".aif", while "*.wav;" gives ".wav" and an
    // empty piece. An empty wildcard still gives one empty piece, so the result has at least one
    // entry.
    std::string text;
    for (const char c : wildcard)
        if (c != '*')
            text += c;
    text = LowerAscii(text);
    std::vector<std::string> pieces;
    size_t start = 0;
    for (;;)
    {
        const size_t end = text.find(';', start);
        pieces.push_back(text.substr(start, end == std::string::npos ? std::string::npos : end - start));
        if (end == std::string::npos)
            break;
        // The search goes on just after the semicolon. When that was the last character, start
        // equals the length, for which substr returns an empty string instead of throwing.
        start = end + 1;
    }
    return pieces;
}

std::string SlashPath(const fs::path& path)
{
    std::string text = SampleFoldersUtf8(path);
    std::replace(text.begin(), text.end(), '\\', '/');
    return text;
}

std::string LowerExtension(const fs::path& path)
{
    return LowerAscii(SampleFoldersUtf8(path.extension()));
}

std::vector<std::string> ListSubfolders(const fs::path& folder, const std::vector<std::string>& ignored)
{
    std::vector<std::string> names;
    for (const fs::directory_entry& entry : fs::directory_iterator(folder))
    {
        // This form of is_directory throws when the status cannot be read, so one such entry ends
        // the whole listing with an error.
        if (!entry.is_directory())
            continue;
        std::string name = SlashPath(entry.path().filename());
        if (std::find(ignored.begin(), ignored.end(), name) == ignored.end())
            names.push_back(std::move(name));
    }
    std::sort(names.begin(), names.end());
    return names;
}

std::vector<std::string> ListAcceptedFiles(const fs::path& folder, const std::vector<std::string>& extensions)
{
    // Read with readdir and sorted by name, the folder's part added once the list is sorted: a
    // directory iterator made a whole path of every entry, and sorting whole paths compared the
    // folder's part again and again. Same names, same order, same errors.
    DIR* directory = ::opendir(folder.c_str());
    if (directory == nullptr)
        throw fs::filesystem_error("directory iterator cannot open directory", folder,
                                   std::error_code(errno, std::generic_category()));
    std::vector<std::string> names;
    std::string extension;
    try
    {
        while (const dirent* entry = ::readdir(directory))
        {
            const std::string_view name(entry->d_name);
            if (name == "." || name == "..")
                continue;
            // The entry's type usually comes with readdir and saves a status call per file; the
            // disk is asked only for links and for file systems that do not report the type.
            bool regular = entry->d_type == DT_REG;
            if (entry->d_type == DT_LNK || entry->d_type == DT_UNKNOWN)
            {
                // A link counts as what it leads to, as std::filesystem::is_regular_file has it.
                std::error_code error;
                regular = fs::is_regular_file(folder / fs::path(std::string(name)), error);
                // A link whose target is gone is no regular file and is passed over. Other status
                // errors end the listing, as the header promises.
                if (error && error != std::errc::no_such_file_or_directory && error != std::errc::not_a_directory)
                    throw fs::filesystem_error("cannot read the status of a directory entry",
                                               folder / fs::path(std::string(name)), error);
            }
            if (!regular)
                continue;
            // The extension as std::filesystem reads it: from the last dot, none for a name that
            // only starts with one.
            const size_t dot = name.rfind('.');
            // "Kick.WAV" gives ".wav", while ".wav" alone starts with its only dot and so has no
            // extension.
            extension = LowerAscii(
                std::string(dot == std::string_view::npos || dot == 0 ? std::string_view{} : name.substr(dot)));
            if (std::find(extensions.begin(), extensions.end(), extension) == extensions.end())
                continue;
            // Backslashes are replaced before the sort, so the order is that of the names as
            // returned.
            std::string& kept = names.emplace_back(name);
            std::replace(kept.begin(), kept.end(), '\\', '/');
        }
    }
    catch (...)
    {
        ::closedir(directory);
        throw;
    }
    ::closedir(directory);
    std::sort(names.begin(), names.end());
    // Appending a dummy name lets the path class place the separator: /banks and /banks/ both give
    // /banks/x, and dropping the x leaves /banks/ without a doubled slash.
    std::string prefix = SlashPath(folder / "x");
    prefix.pop_back();
    for (std::string& name : names)
        name.insert(0, prefix);
    return names;
}

namespace
{
// Whether path, once "." and ".." are resolved, lies inside base (or is base).
bool StaysInside(const fs::path& base, const fs::path& path)
{
    // Whole components are compared, not characters, so root/User2 does not pass for root/User.
    // root/User/../Other is first reduced to root/Other and fails at the second component. A base
    // ending in a slash has an empty last component, where the comparison stops.
    const fs::path b = base.lexically_normal();
    const fs::path p = path.lexically_normal();
    auto bi = b.begin();
    auto pi = p.begin();
    for (; bi != b.end() && !bi->empty(); ++bi, ++pi)
        if (pi == p.end() || *pi != *bi)
            return false;
    return true;
}
} // namespace

fs::path CreateUserBankFolders(const fs::path& root, const std::string& bankSubfolder,
                               const std::string& defaultUserBank)
{
    // Appending an absolute name replaces everything before it, so the joined results are checked
    // and not the names. Both checks come before the first create_directories, so a bad bank name
    // leaves no subfolder behind. The folder holding the banks is returned, not the default bank.
    const fs::path userArea = root / SampleBrowserNames::kUserFolder;
    fs::path user = userArea;
    if (!bankSubfolder.empty())
        user /= fs::u8path(bankSubfolder);
    const fs::path defaultBank = user / fs::u8path(defaultUserBank);
    // The names come from interface descriptions: they may not create folders elsewhere.
    if (!StaysInside(userArea, user) || !StaysInside(userArea, defaultBank))
        throw fs::filesystem_error("bank folder outside the user area", defaultBank,
                                   std::make_error_code(std::errc::permission_denied));
    if (!fs::exists(user))
        fs::create_directories(user);
    if (!fs::exists(defaultBank))
        fs::create_directories(defaultBank);
    return user;
}

std::string ShownName(const std::string& name, bool withExtension)
{
    // On POSIX only the forward slash separates components, so backslashes are turned first:
    // "Drums\Kick.wav" is shown as "Kick.wav" or, without its extension, "Kick".
    std::string slashed = name;
    std::replace(slashed.begin(), slashed.end(), '\\', '/');
    const fs::path last = fs::path(slashed).filename();
    return withExtension ? SlashPath(last) : SlashPath(last.stem());
}

} // namespace Tarvel::JuceTarvelLib::SampleFolders
