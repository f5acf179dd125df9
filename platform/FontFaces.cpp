#include "FontFaces.h"

#include <algorithm>
#include <array>
#include <chrono>
#include <cstddef>
#include <functional>
#include <cstdlib>
#include <filesystem>
#include <condition_variable>
#include <cstdio>
#include <memory>
#include <thread>
#include <mutex>
#include <system_error>
#include <set>
#include <strings.h>
#include <utility>
#include <vector>

#include <fontconfig/fontconfig.h>

namespace Tarvel::Platform
{

namespace
{

// Metric-compatible replacements, so that texts keep the widths the descriptions were laid out for.
constexpr std::array<std::pair<const char*, const char*>, 3> kFaces{{
    {"Arial", "Liberation Sans"},
    {"Times New Roman", "Liberation Serif"},
    {"Courier New", "Liberation Mono"},
}};

} // namespace

std::string MapWindowsFaceName(const std::string& faceName)
{
    for (const auto& [windowsName, linuxName] : kFaces)
    {
        if (faceName == windowsName)
            return linuxName;
    }
    return faceName;
}

namespace
{

// ProgramFontFolders, each new folder handed to onFolder as soon as fontconfig names it.
std::string FindProgramFontFolders(const std::function<void(const std::string&)>& onFolder)
{
    // The faces by family (the replacements of the Windows faces among them), and the desktop's
    // generic families, for which any face fontconfig gives will do (JUCE's defaults come from
    // them).
    struct Family
    {
        const char* name;
        bool generic;
    };
    std::vector<Family> families{{"Inter", false}, {"FontAwesome", false}};
    for (const auto& [windowsName, linuxName] : kFaces)
        families.push_back({linuxName, false});
    for (const char* generic : {"sans-serif", "serif", "monospace"})
        families.push_back({generic, true});
    // fontconfig's own configuration, loaded once for the process: the text layer's fallback
    // faces are found in it too, and loading it costs a few tens of milliseconds of the start.
    FcConfig* config = FcConfigGetCurrent();
    if (config == nullptr)
        return {};
    std::set<std::string> folders;
    std::string joined;
    for (const auto& [family, generic] : families)
    {
        FcPattern* pattern = FcNameParse(reinterpret_cast<const FcChar8*>(family));
        if (pattern == nullptr)
            continue;
        FcConfigSubstitute(config, pattern, FcMatchPattern);
        FcDefaultSubstitute(pattern);
        FcResult result = FcResultNoMatch;
        if (FcPattern* match = FcFontMatch(config, pattern, &result))
        {
            FcChar8* file = nullptr;
            FcChar8* found = nullptr;
            // A named family that is not installed matches another face: that one's folder
            // would not help.
            if (FcPatternGetString(match, FC_FILE, 0, &file) == FcResultMatch &&
                FcPatternGetString(match, FC_FAMILY, 0, &found) == FcResultMatch &&
                (generic || strcasecmp(reinterpret_cast<const char*>(found), family) == 0))
            {
                const std::string folder = std::filesystem::path(reinterpret_cast<const char*>(file)).parent_path();
                if (!folder.empty() && folders.insert(folder).second)
                {
                    joined += (joined.empty() ? "" : ";") + folder;
                    if (onFolder)
                        onFolder(folder);
                }
            }
            FcPatternDestroy(match);
        }
        FcPatternDestroy(pattern);
    }
    return joined;
}

} // namespace

std::string ProgramFontFolders()
{
    return FindProgramFontFolders(nullptr);
}

namespace
{

// The look-up of the folders on a thread of its own: fontconfig reads its configuration files,
// which a FIFO or a link to /dev/zero holds for good, so that the start waits for it with a
// bound and then goes on without it.
struct Lookup
{
    std::mutex mutex;
    std::condition_variable done; // notified at each folder found and at the end
    bool found = false;
    std::string folders;
    std::vector<std::string> each; // the folders found so far, in their order
};

std::vector<std::string> SplitFolders(const std::string& joined)
{
    std::vector<std::string> folders;
    for (size_t at = 0; at < joined.size();)
    {
        const size_t end = std::min(joined.find(';', at), joined.size());
        if (end > at)
            folders.push_back(joined.substr(at, end - at));
        at = end + 1;
    }
    return folders;
}

std::mutex aheadMutex;
std::shared_ptr<Lookup> ahead;
bool aheadStarted = false;

// Where Debian puts the faces the programs draw with, for a fontconfig that gave no answer.
std::string KnownFontFolders()
{
    std::string joined;
    for (const char* folder : {"/usr/share/fonts/opentype/inter", "/usr/share/fonts/truetype/font-awesome",
                               "/usr/share/fonts/truetype/liberation", "/usr/share/fonts/truetype/dejavu"})
    {
        std::error_code error;
        if (std::filesystem::is_directory(folder, error))
            joined += (joined.empty() ? "" : ";") + std::string(folder);
    }
    return joined;
}

// The user's own fontconfig files that are there but are no regular files (a FIFO, a link to
// /dev/zero, a device): fontconfig would wait for a FIFO for good and read /dev/zero without
// end, so that it is not asked at all. Empty when there is none.
std::string SpecialFontconfigFile()
{
    std::vector<std::filesystem::path> files;
    if (const char* file = std::getenv("FONTCONFIG_FILE"); file != nullptr && *file != '\0')
        files.emplace_back(file);
    std::filesystem::path config;
    if (const char* xdg = std::getenv("XDG_CONFIG_HOME"); xdg != nullptr && *xdg == '/')
        config = xdg;
    else if (const char* home = std::getenv("HOME"); home != nullptr && *home == '/')
        config = std::filesystem::path(home) / ".config";
    if (!config.empty())
    {
        files.push_back(config / "fontconfig/fonts.conf");
        std::error_code error;
        for (std::filesystem::directory_iterator entry(config / "fontconfig/conf.d", error), end;
             !error && entry != end; entry.increment(error))
            files.push_back(entry->path());
    }
    if (const char* home = std::getenv("HOME"); home != nullptr && *home == '/')
        files.push_back(std::filesystem::path(home) / ".fonts.conf");
    for (const std::filesystem::path& file : files)
    {
        std::error_code error;
        const std::filesystem::file_status status = std::filesystem::status(file, error);
        if (std::filesystem::exists(status) && !std::filesystem::is_regular_file(status) &&
            !std::filesystem::is_directory(status))
            return file.string();
    }
    return std::string();
}

std::shared_ptr<Lookup> StartLookup()
{
    auto lookup = std::make_shared<Lookup>();
    if (const std::string special = SpecialFontconfigFile(); !special.empty())
    {
        lookup->folders = KnownFontFolders();
        lookup->each = SplitFolders(lookup->folders);
        lookup->found = true;
        std::fprintf(stderr, "fontconfig is not asked: %s is no regular file; the faces are read from %s\n",
                     special.c_str(), lookup->folders.c_str());
        return lookup;
    }
    try
    {
        std::thread([lookup] {
            std::string folders = FindProgramFontFolders([&lookup](const std::string& folder) {
                const std::lock_guard<std::mutex> lock(lookup->mutex);
                lookup->each.push_back(folder);
                lookup->done.notify_all();
            });
            const std::lock_guard<std::mutex> lock(lookup->mutex);
            lookup->folders = std::move(folders);
            lookup->found = true;
            lookup->done.notify_all();
        }).detach();
    }
    catch (const std::system_error&)
    {
        lookup->folders = ProgramFontFolders(); // no thread: asked here
        lookup->each = SplitFolders(lookup->folders);
        lookup->found = true;
    }
    return lookup;
}

} // namespace

void FindProgramFontFoldersAhead()
{
    std::lock_guard<std::mutex> lock(aheadMutex);
    if (aheadStarted)
        return;
    aheadStarted = true;
    if (const char* chosen = std::getenv("JUCE_FONT_PATH"); chosen != nullptr && *chosen != '\0')
        return;
    ahead = StartLookup();
}

void ReserveToolkitFontPath()
{
    if (std::getenv("JUCE_FONT_PATH") == nullptr)
        setenv("JUCE_FONT_PATH", "", 0);
}

namespace
{

// The look-up started ahead, taken (one that was not started ahead or was taken: none). Nothing
// is started ahead from now on.
std::shared_ptr<Lookup> TakeLookupAhead()
{
    std::lock_guard<std::mutex> lock(aheadMutex);
    aheadStarted = true;
    return std::move(ahead);
}

bool UserChoseFontPath()
{
    const char* chosen = std::getenv("JUCE_FONT_PATH");
    return chosen != nullptr && *chosen != '\0';
}

void SayNoAnswer(const std::string& folders)
{
    std::fprintf(stderr, "fontconfig gave no answer within %lld ms: the faces are read from %s\n",
                 static_cast<long long>(kFontLookupLimit.count()), folders.c_str());
}

} // namespace

void LimitToolkitFontScan()
{
    std::shared_ptr<Lookup> lookup = TakeLookupAhead();
    if (UserChoseFontPath())
        return;
    if (!lookup)
        lookup = StartLookup();
    std::string folders;
    bool found = false;
    {
        // The look-up's thread may still answer after the wait gave up: what it found is read
        // under its lock only.
        std::unique_lock<std::mutex> lock(lookup->mutex);
        found = lookup->done.wait_for(lock, kFontLookupLimit, [&] { return lookup->found; });
        if (found)
            folders = lookup->folders;
    }
    if (!found)
    {
        folders = KnownFontFolders();
        SayNoAnswer(folders);
    }
    if (!folders.empty())
        setenv("JUCE_FONT_PATH", folders.c_str(), 1);
}

void ScanToolkitFontFoldersAsFound(const std::function<void()>& start,
                                   const std::function<void(const std::string&)>& add)
{
    std::shared_ptr<Lookup> lookup = TakeLookupAhead();
    if (UserChoseFontPath())
    {
        start();
        return;
    }
    if (!lookup)
        lookup = StartLookup();
    const auto deadline = std::chrono::steady_clock::now() + kFontLookupLimit;
    std::vector<std::string> read;
    for (bool complete = false; !complete;)
    {
        std::vector<std::string> next;
        std::string all;
        bool answered = false;
        {
            // The look-up's thread may still answer after the wait gave up: what it found is
            // read under its lock only.
            std::unique_lock<std::mutex> lock(lookup->mutex);
            answered = lookup->done.wait_until(lock, deadline,
                                               [&] { return lookup->found || lookup->each.size() > read.size(); });
            if (answered)
            {
                next.assign(lookup->each.begin() + static_cast<std::ptrdiff_t>(read.size()), lookup->each.end());
                complete = lookup->found;
                all = lookup->folders;
            }
        }
        if (!answered)
        {
            all = KnownFontFolders();
            SayNoAnswer(all);
            for (const std::string& folder : SplitFolders(all))
                if (std::find(read.begin(), read.end(), folder) == read.end())
                    next.push_back(folder);
            complete = true;
        }
        for (const std::string& folder : next)
        {
            if (read.empty())
            {
                setenv("JUCE_FONT_PATH", folder.c_str(), 1);
                start();
            }
            else
            {
                add(folder);
            }
            read.push_back(folder);
        }
        if (complete && !all.empty())
            setenv("JUCE_FONT_PATH", all.c_str(), 1);
    }
    // No folder at all: the toolkit's own scan of every folder fontconfig's file names.
    if (read.empty())
        start();
}

} // namespace Tarvel::Platform
