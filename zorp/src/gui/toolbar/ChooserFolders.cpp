/*
 * Turns a chooser kind into a start folder by way of a small text file. Neither public function
 * keeps anything in memory: each reads the file again, so a remembered folder counts from the next
 * lookup on. Lookups fall back step by step, and remembering rewrites the whole file, but only
 * when the folder has changed.
 */
#include "gui/toolbar/ChooserFolders.h"

#include <filesystem>
#include <map>
#include <sstream>

#include "CLog.h"
#include "platform/AtomicFile.h"
#include "platform/PlatformFolders.h"
#include "platform/RegularFile.h"

namespace Tarvel::Baltaro
{

namespace
{

// Two lines of folders.
constexpr size_t kStoreMaxBytes = 64 * 1024;

// These words are the keys in the stored file, so changing one orphans the folder already saved
// under it.
const char* KeyOf(ChooserKind kind)
{
    return kind == ChooserKind::Firmware ? "firmware" : "presets";
}

std::string StoreFile()
{
    std::string state;
    if (!Platform::GetStateHome(state))
        return std::string();
    return state + "/Tarvel/Quillet Console/chooser-folders";
}

// "key=folder" lines.
std::map<std::string, std::string> ReadStore()
{
    std::map<std::string, std::string> folders;
    const std::string path = StoreFile();
    if (path.empty())
        return folders;
    // Not waiting on a FIFO, nor reading a device for ever.
    std::string text;
    if (Platform::ReadRegularFile(path, kStoreMaxBytes, text) != Platform::RegularFileRead::Read)
        return folders;
    std::istringstream in(text);
    std::string line;
    // The first '=' splits the line, so "presets=/home/a=b" gives the folder "/home/a=b". Lines
    // with no '=' or an empty key are skipped, and a repeated key keeps its last folder.
    while (std::getline(in, line))
        if (const size_t equals = line.find('='); equals != std::string::npos && equals > 0)
            folders[line.substr(0, equals)] = line.substr(equals + 1);
    return folders;
}

} // namespace

std::string ChooserStartFolder(ChooserKind kind)
{
    // With the error code, is_directory answers false instead of throwing, so a remembered folder
    // that has since been removed falls through to the user's folder.
    std::error_code error;
    const std::map<std::string, std::string> folders = ReadStore();
    if (const auto found = folders.find(KeyOf(kind));
        found != folders.end() && std::filesystem::is_directory(found->second, error))
        return found->second;
    std::string folder;
    if (Platform::GetUserDirectory(kind == ChooserKind::Firmware ? Platform::UserDirectory::Downloads
                                                                 : Platform::UserDirectory::Documents,
                                   folder) &&
        std::filesystem::is_directory(folder, error))
        return folder;
    if (Platform::GetHomeFolder(folder))
        return folder;
    return std::string();
}

void RememberChooserFolder(ChooserKind kind, const std::string& chosenPath)
{
    const std::string path = StoreFile();
    // "/data/unit.bin" gives "/data"; a bare "unit.bin" gives an empty folder and is ignored.
    const std::string folder = std::filesystem::path(chosenPath).parent_path().string();
    // A line per kind: a folder whose name holds a line break is not kept.
    if (path.empty() || folder.empty() || folder.find('\n') != std::string::npos)
        return;
    std::map<std::string, std::string> folders = ReadStore();
    // Indexing adds an empty entry for a new key. The folder is not empty here, so that entry
    // never compares equal and is filled below.
    if (folders[KeyOf(kind)] == folder)
        return;
    folders[KeyOf(kind)] = folder;
    std::ostringstream out;
    for (const auto& [key, value] : folders)
        out << key << '=' << value << '\n';
    // A failure here is not reported by itself.
    std::error_code error;
    std::filesystem::create_directories(std::filesystem::path(path).parent_path(), error);
    std::string failure;
    if (!Platform::WriteFileAtomically(path, out.str(), &failure))
        CLog::Log("gui", CLog::Warning, "The chooser's folder is not kept: ", failure);
}

} // namespace Tarvel::Baltaro
