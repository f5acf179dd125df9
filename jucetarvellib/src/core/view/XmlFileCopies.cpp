// The copy list of edited description files and the copy.
#include "core/view/XmlFileCopies.h"

#include <algorithm>
#include <filesystem>
#include <sstream>

#include "CLog.h"
#include "Resources.h"
#include "platform/AtomicFile.h"
#include "platform/PlatformFolders.h"
#include "platform/RegularFile.h"

namespace Tarvel::JuceTarvelLib::DeclarativeUI
{

namespace
{

// Normalises a whole line before it is split, so a path typed as "views\a.xml" and one typed as
// "views/a.xml" become the same key in the list.
std::string Slashes(std::string path)
{
    std::replace(path.begin(), path.end(), '\\', '/');
    // std::getline removes only the line feed, so a file with CRLF line ends would otherwise leave
    // a carriage return at the end of the destination's name.
    if (!path.empty() && path.back() == '\r')
        path.pop_back();
    return path;
}

bool IsRefusedDestination(const std::string& destination)
{
    const std::filesystem::path path(destination);
    // On Windows "C:a.xml" and "/a.xml" are not absolute, yet both leave the base folder when
    // joined to it; the two root checks catch them.
    if (path.is_absolute() || path.has_root_name() || path.has_root_directory())
        return true;
    // Compares whole path components: "views/../a.xml" is refused, while "views/a..b.xml" passes.
    return std::any_of(path.begin(), path.end(), [](const std::filesystem::path& part) { return part == ".."; });
}

// With base folder "/gui", "views/a.xml" becomes "/gui/views/a.xml". An empty base folder leaves a
// relative path to the process's current directory.
std::string Resolve(const std::string& path, const std::string& baseFolder)
{
    const std::filesystem::path p(path);
    if (p.is_absolute() || baseFolder.empty())
        return path;
    return (std::filesystem::path(baseFolder) / p).string();
}

} // namespace

void ParseXmlFileCopies(std::istream& in, XmlFileCopyList& list)
{
    std::string line;
    while (std::getline(in, line))
    {
        line = Slashes(line);
        // Splits at the first semicolon only: "a;b;c" gives source "a" and destination "b;c".
        const size_t separator = line.find(';');
        if (separator == std::string::npos)
            continue;
        std::string source = line.substr(0, separator);
        std::string destination = line.substr(separator + 1);
        if (source.empty() || destination.empty())
            continue;
        if (IsRefusedDestination(destination))
        {
            CLog::Log("gui", CLog::Warning, std::string(kXmlFileCopiesName) + ": destination refused: ", destination);
            continue;
        }
        // Adds to what the caller's list already holds, so several lines with one source gather
        // their destinations under it.
        list[source].insert(destination);
    }
}

std::string GetXmlFileCopiesPath()
{
    std::string configHome;
    if (!Platform::GetConfigHome(configHome))
        return {};
    return configHome + "/Tarvel/" + Resources::GetInstance()->GetProductName() + "/tmp/" + kXmlFileCopiesName;
}

XmlFileCopyList ReadXmlFileCopies(const std::string& path)
{
    XmlFileCopyList list;
    if (path.empty())
        return list;
    try
    {
        // Read only as a regular file: a FIFO or a link to /dev/zero in its place would hold
        // the start for good.
        constexpr size_t kXmlFileCopiesMaxBytes = 16u * 1024 * 1024;
        std::string text;
        std::string why;
        const Platform::RegularFileRead read = Platform::ReadRegularFile(path, kXmlFileCopiesMaxBytes, text, &why);
        if (read != Platform::RegularFileRead::Read)
        {
            std::error_code error;
            // symlink_status does not follow links, so a dangling link counts as present and is
            // logged, while a path with nothing there stays silent.
            if (std::filesystem::exists(std::filesystem::symlink_status(path, error)))
                CLog::Log("Error while reading xml_files.txt", CLog::Error, why);
            return list;
        }
        std::istringstream in(text);
        ParseXmlFileCopies(in, list);
    }
    catch (const std::exception& e)
    {
        CLog::Log("Error while reading xml_files.txt", CLog::Error, e.what());
    }
    return list;
}

// Reads each source once and writes that same text to all its destinations. The map is unordered,
// so no entry may rely on another having been copied first.
int CopyXmlFileList(const XmlFileCopyList& list, const std::string& baseFolder)
{
    int failures = 0;
    for (const auto& [source, destinations] : list)
    {
        const std::string from = Resolve(source, baseFolder);
        constexpr size_t kXmlFileCopySourceMaxBytes = 64u * 1024 * 1024;
        std::string text;
        if (Platform::ReadRegularFile(from, kXmlFileCopySourceMaxBytes, text) != Platform::RegularFileRead::Read)
        {
            // The destinations keep what they hold: a missing source must not cost a file.
            CLog::Log("gui", CLog::Warning, "Cannot read " + from + ", not copied to ",
                      std::to_string(destinations.size()) + " destination(s)");
            // Counts destinations, not sources: an unreadable source with three destinations adds
            // 3.
            failures += static_cast<int>(destinations.size());
            continue;
        }
        for (const std::string& destination : destinations)
        {
            const std::string to = Resolve(destination, baseFolder);
            std::string error;
            // A failed write is counted and the loop goes on, so one bad destination does not hold
            // back the rest.
            if (!Platform::WriteFileAtomically(to, text, &error))
            {
                CLog::Log("gui", CLog::Warning, "Cannot copy " + from + " to " + to + ": ", error);
                ++failures;
            }
        }
    }
    return failures;
}

} // namespace Tarvel::JuceTarvelLib::DeclarativeUI
