/*
 * Imports a packed playlist into the instrument's Playlists folder and has its presets entered in
 * the database. Import runs on the message thread, hands the work to one worker and keeps
 * dispatching messages until that worker is done. The worker checks the archive, unpacks it into a
 * temporary folder, renames the playlist into place and gives it new ids if its name was taken,
 * then runs the preset scan and checks the result; the older layout takes its own path through
 * ImportLegacy. Both the temporary folder and the playlist being imported are kept in members,
 * which is why a second import is refused while one runs.
 */
#include "PlaylistController.h"

#include "BasicTools.h"
#include "CLog.h"
#include "rest/presetbrowser/controller/PresetBrowserController.h"
#include "rest/presetbrowser/db/PresetDatabaseFile.h"
#include "rest/presetbrowser/files/PlaylistFile.h"
#include "core/presets/data/PresetFiles.h"
#include "core/presets/taxonomy/ProductCatalogue.h"

#include <Poco/Zip/ParseCallback.h>
#include <Poco/Zip/SkipCallback.h>
#include <Poco/Zip/ZipArchive.h>
#include <Poco/Zip/ZipLocalFileHeader.h>
#include <Poco/Zip/ZipStream.h>
#include <juce_events/juce_events.h>
#include <nlohmann/json.hpp>

#include <algorithm>
#include <chrono>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <future>
#include <optional>
#include <set>
#include <utility>
#include <system_error>

#include <fcntl.h>
#include <unistd.h>

namespace fs = std::filesystem;

namespace Tarvel::JuceTarvelLib
{
namespace
{

constexpr const char* kCategory = "playlists";

std::string PlaylistControllerQuoted(const std::string& text)
{
    return "\"" + text + "\"";
}

// Paths take this form for the log, for the LIKE pattern and for the comparison with the file
// paths stored in the database.
std::string Generic(const fs::path& path)
{
    return path.generic_string();
}

bool Exists(const fs::path& path)
{
    // The overload with an error code does not throw for a file system error, so a path that
    // cannot be examined counts as missing.
    std::error_code error;
    return fs::exists(path, error);
}

// The names the local headers give, in order; a name given twice is refused here, before the
// archive's own lists (one entry per name) would hide it.
class PlaylistEntryNames : public Poco::Zip::SkipCallback
{
public:
    bool handleZipEntry(std::istream& zipStream, const Poco::Zip::ZipLocalFileHeader& header) override
    {
        // The exception leaves the constructor of the archive listing and is caught in
        // UnpackPlaylistArchive, before anything has been written.
        if (!m_seen.insert(header.getFileName()).second)
            throw std::runtime_error("entry given twice: " + header.getFileName());
        names.push_back(header.getFileName());
        // The base class reads past the entry's data, which brings the stream to the next header.
        return SkipCallback::handleZipEntry(zipStream, header);
    }
    std::vector<std::string> names;

private:
    std::set<std::string> m_seen;
};

// Writes each entry below the folder and counts the bytes as they are written. An entry never
// replaces another (a file is created only where nothing lies) nor passes through a file.
class PlaylistArchiveWriter : public Poco::Zip::ParseCallback
{
public:
    PlaylistArchiveWriter(const fs::path& into, uint64_t limit)
        : m_into(into)
        , m_limit(limit)
    {
    }

    bool handleZipEntry(std::istream& zipStream, const Poco::Zip::ZipLocalFileHeader& header) override
    {
        const std::string name = header.getFileName();
        // The writer parses the archive anew, so it tests the names it is given itself rather than
        // relying on the earlier listing.
        if (!IsSafePlaylistArchiveEntry(name))
            Fail("entry refused: " + name);
        const fs::path target = m_into / fs::path(name).relative_path();
        if (header.isDirectory())
        {
            MakeFolder(target);
            return true;
        }
        // An archive need not list its folders, so the parent is made for each file as well.
        MakeFolder(target.parent_path());
        // O_EXCL makes the open fail if anything already lies at the path, which is how one entry
        // is kept from replacing another. O_NOFOLLOW refuses a link in the last part of the path,
        // and O_CLOEXEC keeps the descriptor out of programs started meanwhile.
        const int fd = ::open(target.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, 0644);
        if (fd < 0)
            Fail("cannot write " + name + ": " + std::generic_category().message(errno));
        // Fail throws from several places below, and this closes the descriptor on those ways out
        // as well as on the normal one.
        struct Closer
        {
            int fd;
            ~Closer() { ::close(fd); }
        } closer{fd};
        // The header has just been read, so the stream already stands at the data; false tells the
        // reader not to seek.
        Poco::Zip::ZipInputStream in(zipStream, header, false);
        std::vector<char> buffer(1 << 16);
        uint64_t entryBytes = 0;
        while (in)
        {
            in.read(buffer.data(), static_cast<std::streamsize>(buffer.size()));
            // The last read usually comes up short and ends the stream, yet its bytes still count.
            // An entry of 100000 bytes arrives as 65536 and then 34464.
            const std::streamsize got = in.gcount();
            if (got <= 0)
                break;
            entryBytes += static_cast<uint64_t>(got);
            m_written += static_cast<uint64_t>(got);
            // The total runs over all entries and is tested before the block is written, so the
            // files never hold more than the limit together, whatever sizes the headers declare.
            if (m_written > m_limit)
                Fail("too large: more than " + std::to_string(m_limit) + " bytes unpacked");
            // A write may take just part of the block or be interrupted by a signal. The loop goes
            // on from what was taken, and an interrupted call is repeated.
            for (std::streamsize done = 0; done < got;)
            {
                const ssize_t wrote = ::write(fd, buffer.data() + done, static_cast<size_t>(got - done));
                if (wrote < 0 && errno == EINTR)
                    continue;
                if (wrote <= 0)
                    Fail("cannot write " + name + ": " + std::generic_category().message(errno));
                done += wrote;
            }
        }
        // The checksum can be judged only once the whole entry has been read, so it comes after
        // the loop.
        if (in.bad() || !in.crcValid())
            Fail("CRC mismatch. Corrupt file: " + name);
        // When the sizes follow the data, the local header does not hold them yet, so the
        // comparison is made just for headers that do.
        if (!header.searchCRCAndSizesAfterData() && entryBytes != header.getUncompressedSize())
            Fail("size mismatch: " + name);
        return true;
    }

    const std::string& Reason() const { return m_reason; }

private:
    [[noreturn]] void Fail(const std::string& reason)
    {
        // The first reason is kept apart from the exception, so UnpackPlaylistArchive can report
        // it even if the zip reader replaces or swallows what is thrown here.
        if (m_reason.empty())
            m_reason = reason;
        throw std::runtime_error(reason);
    }
    void MakeFolder(const fs::path& folder)
    {
        std::error_code error;
        fs::create_directories(folder, error);
        // symlink_status looks at the path itself, so a link to a folder is refused just like a
        // file. Entries thus stay inside the folder being filled.
        if (error || fs::symlink_status(folder, error).type() != fs::file_type::directory)
            Fail("a file lies where the folder " + Generic(folder.lexically_relative(m_into)) + " must go");
    }

    fs::path m_into;
    uint64_t m_limit;
    uint64_t m_written = 0;
    std::string m_reason;
};

// Logs the failed rename of step "from to to" the way every rename of the import does.
bool Rename(const fs::path& from, const fs::path& to)
{
    try
    {
        fs::rename(from, to);
    }
    catch (const fs::filesystem_error& e)
    {
        TLOG(kCategory, CLog::Error,
             "[PlaylistController::Import] Failed to rename  : " << Generic(from) << " to " << Generic(to) << " : "
                                                                 << e.what());
        return false;
    }
    // A rename that reports success is still checked, because the import goes on to open files
    // below the new path.
    if (!Exists(to))
    {
        TLOG(kCategory, CLog::Error,
             "[PlaylistController::Import] Failed to rename  : " << Generic(from) << " to " << Generic(to));
        return false;
    }
    return true;
}

// A text matched literally by LIKE ... ESCAPE '!'.
std::string PlaylistImportLikePattern(const std::string& text)
{
    // Without the escapes an underscore in a folder name would match any character. For example,
    // "50%_mix!" becomes "50!%!_mix!!".
    std::string escaped;
    for (char c : text)
    {
        if (c == '%' || c == '_' || c == '!')
            escaped += '!';
        escaped += c;
    }
    return escaped;
}

// Directory names below a folder, in text order.
std::vector<std::string> SubFolders(const fs::path& folder)
{
    std::vector<std::string> names;
    std::error_code error;
    // A folder that is missing or cannot be read gives an empty or shortened list instead of an
    // exception. Linked folders are left out, so callers do not walk outside the playlist.
    for (fs::directory_iterator it(folder, error), end; !error && it != end; it.increment(error))
        if (it->is_directory(error) && !it->is_symlink(error))
            names.push_back(it->path().filename().string());
    std::sort(names.begin(), names.end());
    return names;
}

} // namespace

// Tells whether an entry name stays below the folder it is unpacked into. Listing and writing both
// use it, so the two passes judge names by the same rule.
bool IsSafePlaylistArchiveEntry(std::string_view name)
{
    if (name.empty() || name.front() == '/')
        return false;
    // A backslash could act as a separator elsewhere, and a zero byte would cut the name short
    // when it is passed to the system as a C string.
    if (name.find('\\') != std::string_view::npos || name.find('\0') != std::string_view::npos)
        return false;
    // Whole parts between slashes are compared, so "Set/../x" is refused while "Set/a..b" passes.
    // A trailing slash gives one empty last part, after which start exceeds the size and the loop
    // ends.
    for (size_t start = 0; start <= name.size();)
    {
        const size_t end = std::min(name.find('/', start), name.size());
        if (name.substr(start, end - start) == "..")
            return false;
        start = end + 1;
    }
    return true;
}

namespace
{

// Whether every ZIP64 end record in the file is whole and declares a size that the file can
// hold. The zip reader allocates what such a record declares before it reads it (gigabytes for
// a file of a few hundred bytes), and takes the size of a record cut short from bytes it never
// read; it meets these records wherever they stand, so each one is checked.
bool ZipEndRecordsFit(std::istream& in, uint64_t fileSize)
{
    static constexpr char kSignature[4] = {'P', 'K', '\x06', '\x06'};
    static constexpr uint64_t kHead = 12;  // the signature and the 8-byte size of the rest
    static constexpr uint64_t kFixed = 56; // what the reader reads of every such record
    std::vector<char> buffer(1 << 16);
    uint64_t base = 0; // file offset of buffer[0]
    size_t kept = 0;   // bytes carried over from the previous read
    for (;;)
    {
        in.read(buffer.data() + kept, static_cast<std::streamsize>(buffer.size() - kept));
        const size_t filled = kept + static_cast<size_t>(in.gcount());
        // A read that cannot fill the buffer sets the stream's fail state, so this marks the last
        // block, including one of no new bytes.
        const bool end = !in;
        // Before the end, a signature's head must lie wholly in the buffer; at the end every
        // place a signature fits is looked at.
        const size_t last = end ? (filled >= sizeof(kSignature) ? filled - sizeof(kSignature) : 0)
                                : filled - static_cast<size_t>(kHead);
        for (size_t at = 0; filled >= sizeof(kSignature) && at <= last; ++at)
        {
            if (std::memcmp(buffer.data() + at, kSignature, sizeof(kSignature)) != 0)
                continue;
            const uint64_t start = base + at;
            // Besides refusing a record cut short, this keeps the reads and the subtraction below
            // in range. With a file of 500 bytes, a record at 460 would need to reach 516 and is
            // refused.
            if (start + kFixed > fileSize)
                return false;
            // The size is stored with its lowest byte first, so byte i is shifted up by 8 * i
            // bits.
            uint64_t size = 0;
            for (size_t i = 0; i < 8; ++i)
                size |= static_cast<uint64_t>(static_cast<unsigned char>(buffer[at + 4 + i])) << (8 * i);
            // The declared size does not count the first 12 bytes. For a record at 400 in a file
            // of 500 bytes, at most 88 may be declared.
            if (size > fileSize - start - kHead)
                return false;
        }
        if (end)
            return true;
        // Eleven bytes are one less than a head, exactly the places not yet looked at. In a full
        // buffer of 65536 the last place tested is 65524, and the next block starts with 65525, so
        // a head split between two reads is found and none is tested twice.
        kept = static_cast<size_t>(kHead) - 1;
        std::memmove(buffer.data(), buffer.data() + filled - kept, kept);
        base += filled - kept;
    }
}

} // namespace

// Reads the archive three times through one stream: for the end records, for the names and sizes,
// and to write the files. On failure the reason is set and the target folder may hold part of the
// files, so the caller must clear it.
bool UnpackPlaylistArchive(const fs::path& archive, const fs::path& into, const PlaylistArchiveLimits& limits,
                           std::string& firstName, std::string& reason)
{
    firstName.clear();
    try
    {
        std::ifstream in(archive, std::ios::binary);
        if (!in)
        {
            reason = "the archive cannot be opened";
            return false;
        }
        std::error_code sizeError;
        const uint64_t fileSize = fs::file_size(archive, sizeError);
        if (sizeError || !ZipEndRecordsFit(in, fileSize))
        {
            reason = "the archive's end record declares more than the file holds";
            return false;
        }
        // The scan ran to the end of the file and left the stream in a fail state; without
        // clearing it the seek and the listing would fail.
        in.clear();
        in.seekg(0);
        std::vector<std::string> names;
        {
            // Every entry is checked before anything is written: an archive only fills its folder.
            PlaylistEntryNames local;
            // Constructing the listing parses the file and fills local.names on the way. The names
            // come from there because the archive's own header list has one entry per name and so
            // cannot show a repeat.
            const Poco::Zip::ZipArchive listing(in, local);
            uint64_t declared = 0;
            for (auto it = listing.headerBegin(); it != listing.headerEnd(); ++it)
                declared += it->second.getUncompressedSize();
            names = local.names;
            // The central directory may name entries the local headers do not.
            std::vector<std::string> all = names;
            for (auto it = listing.fileInfoBegin(); it != listing.fileInfoEnd(); ++it)
                all.push_back(it->second.getFileName());
            for (const std::string& name : all)
                if (!IsSafePlaylistArchiveEntry(name))
                {
                    reason = "entry refused: " + name;
                    return false;
                }
            if (names.empty())
            {
                reason = "no entry could be read";
                return false;
            }
            // The declared sizes only refuse early; the writer counts what it writes.
            if (names.size() > limits.maxEntries || declared > limits.maxTotalSize)
            {
                reason = "too many entries or too large";
                return false;
            }
        }
        // The first name in text order is taken as the playlist's folder. From "Set/Set.json" and
        // "Set/" it picks "Set/", which becomes "Set" below; if the archive does not list the
        // folder itself, a longer path remains.
        std::sort(names.begin(), names.end());
        if (!names.empty())
            firstName = names.front();
        while (!firstName.empty() && (firstName.back() == '/' || firstName.back() == '\\'))
            firstName.pop_back();

        in.clear();
        in.seekg(0);
        PlaylistArchiveWriter writer(into, limits.maxTotalSize);
        try
        {
            // The constructor does the unpacking by calling the writer for the entries; the object
            // itself is not needed afterwards.
            const Poco::Zip::ZipArchive unpacked(in, writer);
        }
        catch (const std::exception& e)
        {
            reason = writer.Reason().empty() ? std::string(e.what()) : writer.Reason();
            return false;
        }
        // The writer may have recorded a failure without an exception arriving here, so a normal
        // return alone does not count as success.
        if (!writer.Reason().empty())
        {
            reason = writer.Reason();
            return false;
        }
    }
    catch (const std::exception& e)
    {
        // Repeated names and archives the zip reader cannot parse end up here, with the
        // exception's text as the reason.
        reason = e.what();
        return false;
    }
    return true;
}

// The model's data folder takes precedence, and the general presets folder serves when there is no
// model.
fs::path PlaylistController::PresetsFolder() const
{
    return model != nullptr ? model->DataFolder() : fs::path(GetPresetsFolder());
}

PlaylistController::~PlaylistController()
{
    // The controller can be destroyed by a message dispatched inside Import. Dropping the token
    // tells that waiting call to touch no member any more, and the wait below keeps the members
    // alive while the worker uses them.
    m_alive.reset();
    if (m_importResult.valid())
        m_importResult.wait();
}

// Returns true once the playlist is in place and the change has been announced; false for a failed
// import, for one already running, or when the controller is destroyed while waiting.
bool PlaylistController::Import(const std::string& archivePath)
{
    JUCE_ASSERT_MESSAGE_THREAD
    // The message loop runs while an import waits, so a second request can arrive meanwhile.
    if (m_importing.exchange(true))
    {
        TLOG(kCategory, CLog::Error, "[PlaylistController::Import] An import is already running : " << archivePath);
        return false;
    }
    // This local copy outlives the controller, so the code after the dispatch loop can ask whether
    // the members still exist.
    const std::weak_ptr<bool> alive = m_alive;
    struct Done
    {
        std::atomic<bool>& flag;
        const std::weak_ptr<bool>& alive;
        ~Done()
        {
            // The flag is a member, so it may be cleared only while the controller lives; this
            // runs on every return below.
            if (!alive.expired())
                flag = false;
        }
    } done{m_importing, alive};

    m_importResult = std::async(std::launch::async, [this, archivePath] { return RunImport(archivePath); }).share();
    // The loop waits on its own copy of the shared future, as the member disappears with the
    // controller. The member is there for the destructor to wait on.
    const std::shared_future<bool> result = m_importResult;
    while (result.wait_for(std::chrono::milliseconds(1)) != std::future_status::ready)
    {
        // Each round dispatches messages for up to 100 ms, which keeps the interface alive and
        // also serves the call that ImportLegacy makes to the message thread.
        juce::MessageManager::getInstance()->runDispatchLoopUntil(100);
        if (alive.expired())
            return false; // destroyed meanwhile; its destructor waited for the worker
    }
    if (!result.get())
        return false;
    OnPlaylistsChanged();
    return true;
}

// Nothing that ends the task may reach the caller's click: a failure is logged and leaves no
// unpacked files behind.
bool PlaylistController::RunImport(const std::string& archivePath)
{
    try
    {
        // The task's statements and transactions stay apart from the message thread's.
        std::optional<ScopedThreadHandle> handle;
        // Without a model there is no connection to open a handle on, and the import still runs;
        // it then fails later, when the database is checked.
        if (model != nullptr)
            handle.emplace(model->Connection());
        return ImportInNewThread(archivePath);
    }
    catch (const std::exception& e)
    {
        TLOG(kCategory, CLog::Error,
             "[PlaylistController::Import] Import of " << archivePath << " failed : " << e.what());
    }
    catch (...)
    {
        TLOG(kCategory, CLog::Error, "[PlaylistController::Import] Import of " << archivePath << " failed");
    }
    // Reached only after an exception, because an ordinary failure has cleaned up before
    // returning. The member is what makes the folder known here, outside the function that created
    // it.
    if (!m_temporaryFolder.empty())
        (void)UserPresets::PlaylistLegacyImporter::ClearPath(m_temporaryFolder);
    return false;
}

// Runs on the worker. Up to the rename into the Playlists folder a failure clears the temporary
// folder; after it, the guard declared below removes the moved playlist.
bool PlaylistController::ImportInNewThread(const std::string& archivePath)
{
    namespace Legacy = UserPresets::PlaylistLegacyImporter;
    const fs::path presets = PresetsFolder();
    const fs::path playlistsFolder = presets / instrumentFolder / "Playlists";
    std::error_code error;
    // The error is not tested here: a folder that could not be made shows up as a failure of
    // mkdtemp or of the rename further on.
    fs::create_directories(playlistsFolder, error);

    const fs::path archive(archivePath);
    std::string stem = archive.stem().string();
    if (!IsPlainFileName(stem))
    {
        TLOG(kCategory, CLog::Error,
             "[PlaylistController::Import] Not a playlist name : " << PlaylistControllerQuoted(stem));
        return false;
    }

    // A folder of its own inside the presets folder: the import renames out of it, so it must
    // be on the same file system, and no other import shares it.
    std::string pattern = Generic(presets / "tmp-import-XXXXXX");
    // mkdtemp replaces the six X characters in the string itself, so pattern holds the real path
    // afterwards.
    if (::mkdtemp(pattern.data()) == nullptr)
    {
        TLOG(kCategory, CLog::Error,
             "[PlaylistController::Import] Couldn't make a temporary folder in " << Generic(presets));
        return false;
    }
    m_temporaryFolder = pattern;
    // The cleanup works on this copy, so it does not depend on the member, which is emptied once
    // the playlist has been moved.
    const fs::path temporary = m_temporaryFolder;
    const auto clearTemporary = [&] { (void)Legacy::ClearPath(temporary); };

    std::string firstName;
    std::string reason;
    if (!UnpackPlaylistArchive(archive, temporary, archiveLimits, firstName, reason))
    {
        TLOG(kCategory, CLog::Error,
             "[PlaylistController::Import] Couldn't unzip : " << archivePath << " to " << Generic(temporary) << " : "
                                                              << reason);
        clearTemporary();
        return false;
    }

    // The folder is looked for under the archive's own name, then under that name with the
    // playlist extension, which marks the older layout, and last under the first name found in the
    // archive.
    fs::path folder = temporary / stem;
    if (!Exists(folder))
    {
        const fs::path legacyFolder = temporary / (stem + GetPlaylistExtension());
        if (Exists(legacyFolder))
        {
            const bool result = ImportLegacy(stem, Generic(legacyFolder));
            clearTemporary();
            return result;
        }
        folder = temporary / firstName;
        if (!IsPlainFileName(firstName) || !Exists(folder))
        {
            TLOG(kCategory, CLog::Error,
                 "[PlaylistController::Import] Couldn't unzip to : " << PlaylistControllerQuoted(Generic(folder)));
            clearTemporary();
            return false;
        }
        TLOG(kCategory, CLog::Warning,
             "[PlaylistController::Import] Playlist filename has been changed from " << firstName << " to " << stem);
        // The archive was renamed: if "Live2" holds the folder "Live", the import goes on as
        // "Live", since the JSON file inside carries the folder's name.
        stem = firstName;
        // A folder that itself ends in the playlist extension is of the older layout too, and its
        // name is passed on without the extension.
        if (GetExtension(GetPlaylistExtension()) == GetExtension(firstName))
        {
            const bool result = ImportLegacy(RemoveExtension(stem), Generic(folder));
            clearTemporary();
            return result;
        }
    }

    if (!Exists(folder / (stem + ".json")))
    {
        TLOG(kCategory, CLog::Error,
             "[PlaylistController::Import] The playlist doesn't contain any JSON file : "
                 << PlaylistControllerQuoted(Generic(folder / (stem + ".json"))));
        clearTemporary();
        return false;
    }

    std::string name = stem;
    // The name changes if it is already in use. A difference from stem is the sign, here and
    // below, that the ids and the JSON file must be rewritten.
    Legacy::MakeUniquePlaylistName(name);
    // Maps song folder, then old id, to the new id. It is gathered while the folder still has its
    // old place, and it stays empty when the name was free, in which case the ids are kept.
    std::map<std::string, std::map<std::string, std::string>> newIds;
    if (name != stem)
        for (const std::string& song : SubFolders(folder))
            for (const std::string& uuid : SubFolders(folder / song))
                newIds[song][uuid] = RandomHexString("%%%%-%%%%-%%%%-%%%%");

    const fs::path target = playlistsFolder / name;
    // One rename brings the whole playlist into place, so a half-copied one is never seen under
    // the Playlists folder.
    if (!Rename(folder, target))
    {
        clearTemporary();
        return false;
    }
    clearTemporary();
    // Emptied because RunImport clears whatever this names after an exception, and from here on
    // the moved playlist is the thing to remove.
    m_temporaryFolder.clear();

    // From here on a failure removes the moved playlist again.
    bool imported = false;
    // Holds a reference to the flag, so the value at the time of leaving decides. Early returns
    // and exceptions alike remove the playlist until the flag is set at the very end.
    struct RemoveUnlessImported
    {
        const fs::path& target;
        const bool& imported;
        ~RemoveUnlessImported()
        {
            if (!imported)
                (void)UserPresets::PlaylistLegacyImporter::ClearPath(target);
        }
    } cleanup{target, imported};

    const fs::path jsonFile = target / (name + ".json");
    // The JSON file must carry the name of its folder, which may have changed above.
    if (!Rename(target / (stem + ".json"), jsonFile))
        return false;

    nlohmann::json json;
    try
    {
        std::ifstream in(jsonFile, std::ios::binary);
        // An empty or unreadable stream fails as a parse error as well. Other exceptions pass
        // through to RunImport, and the guard removes the playlist on the way.
        json = nlohmann::json::parse(in);
    }
    catch (const nlohmann::json::exception& e)
    {
        TLOG(kCategory, CLog::Error,
             "[PlaylistController::Import] Failed to load : " << Generic(jsonFile) << " : " << e.what());
        return false;
    }
    // The member is looked up only after this test, since indexing a JSON object by a missing key
    // would add the key.
    if (!json.is_object() || !json.contains("instrument"))
    {
        TLOG(kCategory, CLog::Error,
             "[PlaylistController::Import] Invalid Json file : " << PlaylistControllerQuoted(Generic(jsonFile)));
        return false;
    }
    const nlohmann::json& instrumentValue = json["instrument"];
    if (!instrumentValue.is_string())
    {
        TLOG(kCategory, CLog::Error,
             "[PlaylistController::Import] Invalid Json file : " << PlaylistControllerQuoted(Generic(jsonFile)));
        return false;
    }
    const std::string instrumentName = instrumentValue.get<std::string>();
    if (!IsInstrumentAccepted(instrumentName))
    {
        TLOG(kCategory, CLog::Error,
             "[PlaylistController::Import] Wrong instrument : " << instrumentName << " | " << instrumentFolder);
        return false;
    }

    if (name != stem)
    {
        if (browserController == nullptr)
        {
            TLOG(kCategory, CLog::Error, "[PlaylistController::Import] No preset browser to rename " << name);
            return false;
        }
        PlaylistFile file(name, instrumentFolder, *browserController, convertPlaylistPresets, GetPlaylistFileOption());
        // Each old id collected above is replaced in its song; one that cannot be replaced ends
        // the import, so no playlist with a mix of old and new ids stays behind.
        for (const auto& [song, ids] : newIds)
            for (const auto& [oldId, newId] : ids)
                if (!file.UpdateUUID(song, oldId, newId))
                    return false;
        if (!file.Save(false))
            return false;
    }

    OnPlaylistImported(name);
    // While this is set, ProcessPresetsFromImport also checks that the database took the presets.
    // It is cleared afterwards so that it names a playlist only during its import.
    m_importedPlaylist = target;
    const bool processed = ProcessPresetsFromImport();
    m_importedPlaylist.clear();
    if (!processed)
        return false;
    // Set after the last step that can fail; from here the guard leaves the playlist in place.
    imported = true;
    return true;
}

// The scan writes no row when the database is busy or unwritable and only logs it: each preset
// copy of the imported playlist (the song / entry / file folders the scan reads) must be found.
bool PlaylistController::ImportedPresetsInDatabase()
{
    if (model == nullptr)
        return false;
    std::set<std::string> stored;
    const int result = model->Connection().Execute(
        "SELECT file_path FROM Preset_Id WHERE file_path LIKE ? ESCAPE '!'",
        {PlaylistImportLikePattern(Generic(m_importedPlaylist)) + "/%"},
        [](void* user, const DatabaseRow& row) {
            if (row.Columns() == 1)
                static_cast<std::set<std::string>*>(user)->emplace(row.Text(0));
            return 0;
        },
        &stored);
    // A failed query counts as missing presets, so the import is taken back rather than assumed
    // complete.
    if (result != 0)
        return false;
    std::error_code error;
    for (const std::string& song : SubFolders(m_importedPlaylist))
        for (const std::string& entry : SubFolders(m_importedPlaylist / song))
        {
            // One stored file is enough for an entry folder, since other files may lie beside the
            // preset. A folder without files passes, and one with two files of which neither has a
            // row fails.
            bool holdsFiles = false;
            bool found = false;
            for (fs::directory_iterator it(m_importedPlaylist / song / entry, error), end; !error && it != end;
                 it.increment(error))
            {
                const std::string file = it->path().filename().string();
                // Names starting with a dot are ignored, so a folder holding nothing else counts
                // as empty.
                if (!it->is_regular_file(error) || (file.size() >= 2 && file[0] == '.'))
                    continue;
                holdsFiles = true;
                found = found || stored.count(it->path().generic_string()) != 0;
            }
            // A folder that could not be read to its end is treated like a missing preset.
            if (error || (holdsFiles && !found))
                return false;
        }
    return true;
}

bool PlaylistController::IsInstrumentAccepted(const std::string& instrumentName) const
{
    // The controller's own instrument is accepted whatever the settings. Others need the option, a
    // browser controller and a model.
    if (instrumentName == instrumentFolder)
        return true;
    if (!acceptListedInstruments || browserController == nullptr || model == nullptr)
        return false;
    // The accepted keys are texts, so the index is turned into one before the search: index 7 is
    // looked up as "7".
    const std::string key = std::to_string(PresetTaxonomy::GetInstrumentIndex(instrumentName));
    const std::vector<std::string>& accepted = model->acceptedInstrumentKeys;
    return std::find(accepted.begin(), accepted.end(), key) != accepted.end();
}

// Brings in a playlist of the older layout: its XML is parsed, its presets are copied under the
// instrument's Playlists folder, and a playlist file in the present format is written before the
// scan runs. After success the unpacked folder is left for the caller to clear.
bool PlaylistController::ImportLegacy(const std::string& name, const std::string& folder)
{
    namespace Legacy = UserPresets::PlaylistLegacyImporter;
    const fs::path playlistFolder = fs::path(folder) / "Playlist";
    const std::string xmlFile = Generic(playlistFolder / "plugin.concert.xml");
    // Shared exit of the steps before the playlist file is written: it logs the step, clears the
    // unpacked folder and gives the false that the caller returns.
    const auto failWith = [&](const std::string& what) {
        TLOG(kCategory, CLog::Error, "[PlaylistController::ImportLegacy] " << what << " : " << xmlFile);
        (void)Legacy::ClearPath(folder);
        return false;
    };

    std::vector<UserPresets::LegacyPlaylist> legacy;
    if (!Legacy::ParseFromFile(legacy, xmlFile))
        return failWith("Couldn't parse");
    UserPresets::LegacyImportSet set;
    // The unique name is chosen before the target paths are worked out, because the set passed to
    // UpdatePathPresetToMove carries it.
    set.name = name;
    Legacy::MakeUniquePlaylistName(set.name);
    // The copies go where the instrument's playlist file and the re-scan look for them.
    if (!Legacy::UpdatePathPresetToMove(Generic(playlistFolder), legacy, set, instrumentFolder))
        return failWith("Couldn't UpdatePathPresetToMove");
    if (!Legacy::CopyPlaylists(set.moves))
        return failWith("Couldn't CopyPlaylists");
    WriteImportedPlaylists({{set.name, legacy}});
    m_importedPlaylist = PresetsFolder() / instrumentFolder / "Playlists" / set.name;
    const bool processed = ProcessPresetsFromImport();
    // The member is emptied whatever the outcome, and the local copy still tells what to remove if
    // the scan failed.
    const fs::path added = std::exchange(m_importedPlaylist, {});
    if (!processed)
    {
        (void)Legacy::ClearPath(folder);
        (void)Legacy::ClearPath(Generic(added)); // the copies and the file written above
        return false;
    }
    // Waits for the message thread, whose import loop keeps dispatching.
    juce::MessageManager::getInstance()->callFunctionOnMessageThread(
        [](void* self) -> void* {
            static_cast<PlaylistController*>(self)->OnPlaylistsChanged();
            return nullptr;
        },
        this);
    return true;
}

// Writes one playlist file per map entry, turning each older playlist into a song. A missing
// browser controller is just logged here; the scan that follows fails for the same reason and ends
// the import.
void PlaylistController::WriteImportedPlaylists(
    const std::map<std::string, std::vector<UserPresets::LegacyPlaylist>>& playlistsByFile)
{
    if (browserController == nullptr)
    {
        TLOG(kCategory, CLog::Error, "[PlaylistController::ImportLegacy] No preset browser to write the playlists");
        return;
    }
    for (const auto& [fileName, legacy] : playlistsByFile)
    {
        PlaylistFile file(fileName, instrumentFolder, *browserController, convertPlaylistPresets,
                          GetPlaylistFileOption());
        for (const UserPresets::LegacyPlaylist& playlist : legacy)
        {
            // A playlist without entries adds no song.
            if (playlist.entries.empty())
                continue;
            std::vector<std::pair<std::string, std::string>> presets;
            for (const UserPresets::LegacyPlaylistEntry& entry : playlist.entries)
                presets.emplace_back(entry.id, entry.path);
            auto& fileSongs = file.Data().songs;
            // Playlists of the same name share one song: two called "Set A" with 3 and 2 entries
            // give a single song with 5 presets.
            const auto found =
                std::find_if(fileSongs.begin(), fileSongs.end(),
                             [&](const JsonData::PlaylistSong& song) { return song.name == playlist.name; });
            // An index is kept rather than an iterator, because adding a song can move the list's
            // elements in memory.
            std::optional<size_t> song;
            if (found != fileSongs.end())
                song = static_cast<size_t>(found - fileSongs.begin());
            else
                song = file.AddSong(playlist.name, -1);
            if (song)
                file.AddPresetsToSong(*song, presets);
        }
        (void)file.Save(false);
    }
}

// Scans the instrument's folder so that the new files reach the database. Both import paths call
// it after their playlist file is in place and m_importedPlaylist is set.
bool PlaylistController::ProcessPresetsFromImport()
{
    if (browserController == nullptr)
    {
        TLOG(kCategory, CLog::Error, "[PlaylistController::Import] Failed to processPresetsFiles : no preset browser");
        return false;
    }
    try
    {
        // An empty instrument key leaves 0. A key that is no number makes stoul throw, which is
        // caught below and reported as a failed scan.
        uint32_t key = 0;
        if (!instrumentKey.empty())
        {
            key = static_cast<uint32_t>(std::stoul(instrumentKey));
            // The key for several instruments is replaced by the one for all before the known
            // files are loaded.
            if (key == PresetBrowserController::MultiInstrument)
                key = PresetBrowserController::AllInstruments;
        }
        KnownPresetFiles known;
        // The files already known are loaded first, since the scan takes them as its input.
        browserController->LoadKnownPresetFiles(known, key);
        (void)browserController->processPresetsFiles(Generic(PresetsFolder() / instrumentFolder), 1, known, {}, false);
        // The scan's own result is not used; what the database holds afterwards decides whether
        // the import stands.
        if (!m_importedPlaylist.empty() && !ImportedPresetsInDatabase())
        {
            TLOG(kCategory, CLog::Error,
                 "[PlaylistController::Import] Failed to processPresetsFiles : the preset database did not take the "
                 "presets of "
                     << Generic(m_importedPlaylist));
            return false;
        }
    }
    catch (const std::exception& e)
    {
        TLOG(kCategory, CLog::Error, "[PlaylistController::Import] Failed to processPresetsFiles : " << e.what());
        return false;
    }
    return true;
}

} // namespace Tarvel::JuceTarvelLib
