// The store controller's installation side: the page state machine of the current pack, the
// download through the preset manager's hook into the temporary folder, and the move of a
// downloaded pack's presets, shared files and samples into place. Nothing of a pack is run.
#include "rest/soundstore/SoundStoreController.h"

#include "CLog.h"
#include "language/performance/CTiming.h"
#include "platform/AtomicFile.h"
#include "core/presets/manager/IPresetManager.h"
#include "core/presets/names/PlaylistStoreNames.h"
#include "rest/soundstore/PackInfoViewer.h"
#include "rest/soundstore/PresetPackFile.h"
#include "rest/soundstore/SoundStore.h"
#include "core/widgets/status/StatusBars.h"
#include "core/widgets/windows/MessagePopup.h"

#include <Poco/DigestEngine.h>
#include <Poco/SHA2Engine.h>
#include <juce_events/juce_events.h>
#include <nlohmann/json.hpp>

#include <algorithm>
#include <array>
#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <functional>
#include <map>
#include <set>
#include <system_error>
#include <unistd.h>

namespace Tarvel::JuceTarvelLib
{

namespace fs = std::filesystem;

namespace
{

constexpr const char* kSoundStoreInstallCategory = "soundstore";

// Works on the path itself, not on what a link points to, so a dangling link counts as existing.
// An unreadable status counts as not there.
bool SoundStoreInstallExists(const fs::path& path)
{
    std::error_code error;
    const bool exists = fs::exists(fs::symlink_status(path, error));
    return exists && !error;
}

// A link to a folder does not count, so callers that walk or copy the folder stay inside the tree
// they were given.
bool IsRealFolder(const fs::path& path)
{
    std::error_code error;
    return fs::symlink_status(path, error).type() == fs::file_type::directory && !error;
}

// Errors are dropped on purpose of the signature: callers treat leftovers as harmless and get no
// result. A link inside the tree is deleted as a link, and its target stays.
void RemoveTree(const fs::path& path)
{
    std::error_code error;
    fs::remove_all(path, error);
}

// Whether two regular files hold the same bytes: a pack file already in place is no conflict.
bool PackInstallSameBytes(const fs::path& first, const fs::path& second)
{
    // The sizes are compared first, so files of different length are told apart without reading
    // them. A size that cannot be read counts as different.
    std::error_code error;
    const auto size = fs::file_size(first, error);
    if (error || fs::file_size(second, error) != size || error)
        return false;
    std::ifstream a(first, std::ios::binary);
    std::ifstream b(second, std::ios::binary);
    std::array<char, 65536> bufferA{};
    std::array<char, 65536> bufferB{};
    while (a && b)
    {
        a.read(bufferA.data(), bufferA.size());
        b.read(bufferB.data(), bufferB.size());
        // The last read of a file usually falls short and sets the fail bit, yet its bytes still
        // count through gcount(). For a file of 70000 bytes the reads give 65536 and then 4464,
        // and both blocks are compared before the loop ends.
        if (a.gcount() != b.gcount() ||
            std::memcmp(bufferA.data(), bufferB.data(), static_cast<size_t>(a.gcount())) != 0)
            return false;
    }
    // Only reaching the end of both files proves equality. A file that did not open, or a read
    // that broke off, leaves eof() unset and gives false.
    return a.eof() && b.eof();
}

// What the last refused install step said, for the store's window.
std::string& PackInstallLastRefusal()
{
    // One string for the whole process, shared by the plan class, which has no access to the
    // controller. InstallDownloadedPack clears it before an install and reads it afterwards, so it
    // relies on installs running one at a time.
    static std::string said;
    return said;
}

// A later refusal overwrites an earlier one, so plan code calls it once and then returns false
// straight away.
void PackInstallRefused(const std::string& what)
{
    PackInstallLastRefusal() = what;
    TLOG(kSoundStoreInstallCategory, CLog::Error, "Error when installing downloaded preset pack: " << what);
}

// The SHA-256 of a regular file, in hex; empty when it cannot be read.
std::string PackInstallSha256(const fs::path& path)
{
    std::ifstream in(path, std::ios::binary);
    if (!in)
        return {};
    Poco::SHA2Engine engine(Poco::SHA2Engine::SHA_256);
    std::array<char, 65536> buffer{};
    while (in)
    {
        in.read(buffer.data(), buffer.size());
        engine.update(buffer.data(), static_cast<unsigned>(in.gcount()));
    }
    // The loop also ends on a read error. Returning empty then keeps the digest of half a file
    // from passing as the file's own. An empty file does reach the end and gets the regular digest
    // of no bytes.
    if (!in.eof())
        return {};
    return Poco::DigestEngine::digestToHex(engine.digest());
}

// The files the store installed, by absolute path, with the SHA-256 each had then.
using StoreInstalledFiles = std::map<std::string, std::string>;

// The record lies beside the presets folder, not in it. With a presets folder /a/presets the
// result is /a/StoreInstalled.json, since the ".." is resolved in the text alone.
fs::path StoreInstalledRecordPath(const fs::path& presetsFolder)
{
    return (presetsFolder / ".." / "StoreInstalled.json").lexically_normal();
}

// A missing or malformed record gives an empty map rather than an error. The effect is cautious:
// no file then counts as the store's own, so a differing file in a pack's way refuses the install
// instead of being replaced.
StoreInstalledFiles LoadStoreInstalled(const fs::path& record)
{
    StoreInstalledFiles files;
    std::ifstream in(record, std::ios::binary);
    if (!in)
        return files;
    // With exceptions switched off, broken JSON gives a discarded value, which fails the
    // is_object() test below.
    const nlohmann::json document = nlohmann::json::parse(in, nullptr, false);
    if (!document.is_object() || !document.contains("files") || !document["files"].is_object())
    {
        TLOG(kSoundStoreInstallCategory, CLog::Warning, "Not understood, no file counts as the store's: " << record);
        return files;
    }
    for (const auto& [path, hash] : document["files"].items())
        if (hash.is_string())
            files[path] = hash.get<std::string>();
    return files;
}

// Writes the whole map, so the caller must pass the loaded entries together with the new ones or
// the other packs' files drop out. A failed write is only logged, because the pack's files are
// already in place by then.
void SaveStoreInstalled(const fs::path& record, const StoreInstalledFiles& files)
{
    nlohmann::json document = {{"version", 1}, {"files", nlohmann::json::object()}};
    for (const auto& [path, hash] : files)
        document["files"][path] = hash;
    std::string error;
    // The replace handler keeps dump from throwing on a path that is not valid UTF-8; the bad
    // bytes are written as replacement characters.
    if (!Platform::WriteFileAtomically(
            record.string(), document.dump(2, ' ', false, nlohmann::json::error_handler_t::replace) + "\n", &error))
        TLOG(kSoundStoreInstallCategory, CLog::Error,
             "Cannot keep the store's installed files in " << record << ": " << error);
}

// The files of a pack, checked before anything is written: each goes to a free place (or finds
// the same bytes already there), none replaces, removes or passes through what lies in place.
// An install that fails part-way takes back the files and folders it made.
class PackInstallPlan
{
public:
    // Only a reference to the map is kept, so the map must outlive the plan and must not change
    // while files are still being added.
    explicit PackInstallPlan(const StoreInstalledFiles& installedFiles)
        : m_installed(installedFiles)
    {
    }

    // Tells whether a file or folder at this path relative to its part may be installed at all.
    using Placement = std::function<bool(const fs::path& relative, bool folder)>;

    // Plans every file below sourceFolder for the same place below targetRoot; false, with the
    // reason logged, when one cannot go there. The file at lastRelative is copied last.
    bool Add(const fs::path& sourceFolder, const fs::path& targetRoot, const Placement& allowed,
             const fs::path& lastRelative = {})
    {
        std::error_code error;
        // A root that does not exist yet is accepted, because Carry makes the missing folders when
        // it copies the first file there.
        const fs::file_type rootType = fs::status(targetRoot, error).type();
        if (rootType != fs::file_type::directory && rootType != fs::file_type::not_found)
        {
            PackInstallRefused("no folder at " + targetRoot.string());
            return false;
        }
        // The iterator does not descend into linked folders; a link shows up as an entry of its
        // own and is refused below as neither file nor folder.
        fs::recursive_directory_iterator it(sourceFolder, error);
        for (const fs::recursive_directory_iterator end; !error && it != end; it.increment(error))
        {
            const fs::path& source = it->path();
            const fs::path relative = source.lexically_relative(sourceFolder);
            const fs::file_type type = fs::symlink_status(source, error).type();
            if (error)
                break;
            if (type == fs::file_type::directory)
            {
                // Folders are only checked here, not planned. Carry makes them on the way to a
                // file, so an empty folder in the pack is not created.
                if (!allowed(relative, true))
                {
                    PackInstallRefused("not the pack's place: " + relative.generic_string());
                    return false;
                }
                continue;
            }
            if (type != fs::file_type::regular)
            {
                PackInstallRefused("neither file nor folder: " + source.string());
                return false;
            }
            // The file at lastRelative skips the placement test. For presets this is the
            // descriptor, such as Foo.json directly in the presets folder, which the placement
            // rule refuses for ordinary files.
            const bool last = !lastRelative.empty() && relative == lastRelative;
            if (!last && !allowed(relative, false))
            {
                PackInstallRefused("not the pack's place: " + relative.generic_string());
                return false;
            }
            if (!Plan(source, targetRoot, relative, last))
                return false;
        }
        // A failure to open or advance the iterator also ends the loop. Without this test a
        // half-read pack would be taken for a complete one.
        if (error)
        {
            PackInstallRefused(error.message());
            return false;
        }
        return true;
    }

    // Performs the planned copies, and calls TakeBack before it returns false. Nothing on disk has
    // changed before this call, so the caller must have added all parts of the pack first.
    bool Carry()
    {
        // The descriptor goes last: a pack counts as installed only once its files are in place.
        std::stable_partition(m_copies.begin(), m_copies.end(), [](const PlannedCopy& copy) { return !copy.last; });
        for (const PlannedCopy& copy : m_copies)
        {
            std::error_code error;
            // A file of an earlier version goes aside first, so that a failure puts it back.
            const fs::path aside = copy.target.string() + ".store-earlier";
            if (copy.replaces)
            {
                // The new file needs a free target, because the copy below refuses to overwrite.
                // An old lead.json is therefore moved to lead.json.store-earlier in the same
                // folder first.
                fs::rename(copy.target, aside, error);
                if (error)
                {
                    PackInstallRefused("cannot replace " + copy.target.string() + ": " + error.message());
                    TakeBack();
                    return false;
                }
                // Noted only after the rename worked, so TakeBack moves back only files that
                // really went aside.
                m_asides.emplace_back(aside, copy.target);
            }
            // The none option makes the copy fail when something has appeared at the target since
            // planning, instead of overwriting it. When MakeFolders is what failed, error is still
            // clear and the message carries no cause.
            if (!MakeFolders(copy.target.parent_path()) ||
                !fs::copy_file(copy.source, copy.target, fs::copy_options::none, error) || error)
            {
                PackInstallRefused("cannot write " + copy.target.string() + (error ? ": " + error.message() : ""));
                TakeBack();
                return false;
            }
            m_madeFiles.push_back(copy.target);
        }
        // The earlier versions are deleted only after the last copy succeeded, since until then
        // they are what TakeBack restores. A failed deletion does not undo the install.
        std::error_code ignored;
        for (const auto& [aside, target] : m_asides)
            fs::remove(aside, ignored);
        m_asides.clear();
        return true;
    }

    // The pack's files in place now (written, or found with the same bytes), for the record.
    const std::vector<fs::path>& Placed() const { return m_placed; }
    // The store's files the user changed, kept.
    const std::vector<std::string>& Kept() const { return m_kept; }

private:
    // One file to write. Files already in place with the same bytes and files kept for the user
    // get no entry, so Carry and TakeBack do not touch them.
    struct PlannedCopy
    {
        fs::path source;
        fs::path target;
        bool last = false;
        bool replaces = false; // an earlier version the store installed, unchanged since
    };

    // Decides the fate of one file: copy to a free place, accept equal bytes, replace the store's
    // unchanged version, keep the user's changed one, or refuse. Keeping counts as success, so one
    // edited preset does not block a pack update.
    bool Plan(const fs::path& source, const fs::path& targetRoot, const fs::path& relative, bool last = false)
    {
        std::error_code error;
        fs::path at = targetRoot;
        for (const fs::path& part : relative.parent_path())
        {
            at /= part;
            // Each parent folder is looked at without following links, so a linked folder below
            // the root is refused and no file lands outside the target. The walk stops at the
            // first missing folder, since nothing can lie below it.
            const fs::file_type type = fs::symlink_status(at, error).type();
            if (type == fs::file_type::not_found)
                break;
            if (type != fs::file_type::directory)
            {
                PackInstallRefused("a file or link lies where a folder must go: " + at.string());
                return false;
            }
        }
        // The normalised text is also the key in the store's record, so the same file must give
        // the same spelling in each install. For example /a/presets/../x/y.wav becomes /a/x/y.wav.
        const fs::path target = (targetRoot / relative).lexically_normal();
        const fs::file_type type = fs::symlink_status(target, error).type();
        if (type == fs::file_type::not_found)
        {
            m_copies.push_back({source, target, last});
            m_placed.push_back(target);
            return true;
        }
        // Equal bytes count as placed and so enter the record, but no copy is planned. A later
        // failure therefore does not delete a file that was there before the install.
        if (type == fs::file_type::regular && PackInstallSameBytes(source, target))
        {
            m_placed.push_back(target);
            return true;
        }
        const auto installed = m_installed.find(target.string());
        if (type == fs::file_type::regular && installed != m_installed.end())
        {
            // The store's own file: a new version replaces it unless the user changed it.
            if (PackInstallSha256(target) == installed->second)
            {
                m_copies.push_back({source, target, last, true});
                m_placed.push_back(target);
            }
            else
            {
                // Kept files are not added to m_placed, so the record keeps the old digest and the
                // next install again sees them as changed by the user.
                m_kept.push_back(target.string());
            }
            return true;
        }
        PackInstallRefused("would replace " + target.string());
        return false;
    }

    // Makes the missing part of the path one folder at a time, instead of with one call, so that
    // TakeBack knows exactly which folders are new.
    bool MakeFolders(const fs::path& folder)
    {
        std::vector<fs::path> missing;
        std::error_code error;
        for (fs::path at = folder; !at.empty() && fs::symlink_status(at, error).type() == fs::file_type::not_found;
             at = at.parent_path())
            missing.push_back(at);
        // The list was gathered from the deepest folder upwards and is made in reverse. For /a/b/c
        // with only /a there, it holds /a/b/c and /a/b, and /a/b is made first.
        for (auto it = missing.rbegin(); it != missing.rend(); ++it)
        {
            if (!fs::create_directory(*it, error) || error)
                return false;
            m_madeFolders.push_back(*it);
        }
        return fs::symlink_status(folder, error).type() == fs::file_type::directory;
    }

    // The order matters: new files go first to free the targets, then the earlier versions move
    // back, and the folders go last because only empty ones can be removed. Errors are passed over
    // so that the remaining steps still run.
    void TakeBack()
    {
        std::error_code error;
        for (auto it = m_madeFiles.rbegin(); it != m_madeFiles.rend(); ++it)
            fs::remove(*it, error);
        for (const auto& [aside, target] : m_asides)
            fs::rename(aside, target, error);
        m_asides.clear();
        // Newest first means children before parents: /a/b/c must go before /a/b can be empty.
        for (auto it = m_madeFolders.rbegin(); it != m_madeFolders.rend(); ++it)
            fs::remove(*it, error); // only when empty
    }

    const StoreInstalledFiles& m_installed;
    std::vector<PlannedCopy> m_copies;
    std::vector<fs::path> m_placed;
    std::vector<std::string> m_kept;
    std::vector<std::pair<fs::path, fs::path>> m_asides; // (aside, target) of replaced files
    std::vector<fs::path> m_madeFiles;
    std::vector<fs::path> m_madeFolders;
};

// Folders of the presets folder that hold the user's own files, never a pack's.
bool IsUserPresetRootName(const std::string& name)
{
    for (std::string_view reserved : {"Factory", "User", "FactoryEdit", "Shared", "Tags", "Playlists", "tmp"})
        if (name == reserved)
            return true;
    // A prefix test: tmp-import-7 is reserved, while my-tmp-import-7 is not. The names above must
    // match exactly, including case.
    return name.rfind("tmp-import-", 0) == 0;
}

// Folders of an instrument folder that hold the user's own presets, playlists and tags.
bool IsUserInstrumentFolderName(const std::string& name)
{
    return name == "User" || name == "Playlists" || name == "Tags";
}

// Both the viewer and its status bar are optional, since the controller also works with no pack
// page attached.
void StopStatusBar(PackInfoViewer* viewer)
{
    if (viewer != nullptr && viewer->statusBar != nullptr)
        viewer->statusBar->Stop();
}

} // namespace

// An empty path means there is no such folder, and callers must test for it before appending.
// Without the check on temporaryFolder, the result would be a relative path below the working
// directory.
fs::path SoundStoreController::DownloadFolder(const std::string& name) const
{
    if (!IsSafePackName(name) || temporaryFolder.empty())
        return {};
    return temporaryFolder / name;
}

// An id that was not seen before gives 0, the same value as a finished or abandoned download, and
// the lookup adds no entry. InstallPack does nothing while the value is not 0.
int32_t SoundStoreController::GetDownloadStatus(int32_t productId) const
{
    const auto found = downloadStatus.find(productId);
    return found != downloadStatus.end() ? found->second : 0;
}

// DownloadPack passes the temporaryFolder member itself, so a folder made here is reused by later
// downloads. A path that is already set is only created when missing.
void SoundStoreController::CreateTemporaryFolder(fs::path& path)
{
    std::error_code error;
    if (path.empty())
    {
        // A folder of our own, private to the user, removed when the controller goes.
        const char* base = std::getenv("XDG_RUNTIME_DIR");
        // The places are tried in order: XDG_RUNTIME_DIR, TMPDIR, /tmp. A variable that is set but
        // empty counts as unset.
        if (base == nullptr || *base == '\0')
            base = std::getenv("TMPDIR");
        std::string pattern = std::string(base != nullptr && *base != '\0' ? base : "/tmp") + "/tarvel-store-XXXXXX";
        // mkdtemp writes the name it chose over the six X characters in the string's own buffer,
        // which is why the pattern is not const. It might end up as /tmp/tarvel-store-a1B2c3, open
        // to the user alone.
        if (mkdtemp(pattern.data()) == nullptr)
        {
            TLOG("init", CLog::Error,
                 "SoundStoreController: failed to create temporary directory: "
                     << std::generic_category().message(errno));
            // The path stays empty, so DownloadFolder returns empty and DownloadPack gives up
            // before it asks for anything.
            return;
        }
        path = pattern;
        // Set only for a folder made here. A folder configured from outside takes the other branch
        // and is not recorded as the controller's own.
        m_ownTemporaryFolder = path;
        return;
    }
    if (fs::exists(path, error))
        return;
    fs::create_directories(path, error);
    if (error)
        TLOG("init", CLog::Error, "SoundStoreController: failed to create temporary directory: " << error.message());
}

// Sets the state from outside the page machine. Setting the present state again does nothing, so
// no signal is repeated.
void SoundStoreController::SetPageState(int32_t state)
{
    if (state == pageState)
        return;
    const int32_t old = pageState;
    pageState = state;
    // The pack is cleared before the viewer and the pack state are updated below, so both already
    // see an empty pack.
    if (state == NoPack)
    {
        currentPack = PackDetails();
        currentPackName.clear();
    }
    if (store != nullptr)
    {
        const bool added = old == FullPackAdded || old == PreviewAdded;
        // Going from Downloading to an added state sends nothing yet; the 0 follows when that
        // state is left. Going from Downloading to Ready, for instance, sends the 0 at once.
        if ((old == Downloading && state != FullPackAdded && state != PreviewAdded) || added)
            store->EmitPackDownloading(0);
        else if (state == Downloading)
        {
            StopStatusBar(viewer);
            store->EmitPackDownloading(1);
        }
    }
    if (viewer != nullptr)
        viewer->UpdatePresetCount();
    UpdateCurrentPackState();
}

// The page machine's own entries: the download signal only ends, when the page left a download
// or added presets.
void SoundStoreController::EnterMachineState(int32_t state)
{
    // There is no test for an unchanged state here, unlike in SetPageState, so callers must enter
    // only a state that differs from the present one.
    const int32_t old = pageState;
    pageState = state;
    if (store != nullptr && (old == Downloading || old == FullPackAdded || old == PreviewAdded))
        store->EmitPackDownloading(0);
    if (viewer != nullptr)
        viewer->UpdatePresetCount();
    UpdateCurrentPackState();
}

// May be called when the page is already finished; the signals and updates then do not run a
// second time.
void SoundStoreController::EnterInstallFinished()
{
    if (pageState != InstallFinished)
        EnterMachineState(InstallFinished);
}

// Runs the page's states until one has to wait or is done. A break leaves only the switch, so the
// loop goes on with the new state: a downloaded full pack goes from CheckFiles to FullPackAdded to
// Ready in one call. Downloading and InstallFinished fall to the default and return.
void SoundStoreController::ProcessPackPage()
{
    JUCE_ASSERT_MESSAGE_THREAD
    const std::string name = currentPack.name;
    // The name and id are copied, because the steps below can change the current pack while the
    // loop still needs them.
    const int32_t id = currentPack.productId;
    for (;;)
    {
        switch (pageState)
        {
        case CheckFiles:
        {
            int32_t next = FullPackAdded;
            // The preview is looked for first, and the download starts only when neither a preview
            // nor a full pack is found. A preview still leads to a download, but one turn later,
            // after its presets were added.
            if (AddDownloadedPreviewPresets())
                next = PreviewAdded;
            else if (!AddDownloadedFullPackPresets())
            {
                DownloadPack(id, name, 1);
                return;
            }
            if (pageState != next)
                EnterMachineState(next);
            break;
        }
        case FullPackAdded:
            EnterMachineState(Ready);
            break;
        case Ready:
            if (AddDownloadedPreviewPresets())
                DownloadPack(id, name, 1);
            else if (IsPackInstalled(name))
            {
                // The pack is installed and a full download still lies in the temporary folder:
                // those parts are no longer needed. A preview download does not pass this check.
                if (CheckDownloadedPack(name, false))
                {
                    RemoveDownloadedParts(name);
                    RemoveMissingPresetFiles();
                }
                EnterInstallFinished();
                installRequested = false;
            }
            else if (installRequested)
                InstallCurrentPack();
            return;
        case PreviewAdded:
            DownloadPack(id, name, 1);
            return;
        default:
            return;
        }
    }
}

void SoundStoreController::RemoveDownloadedParts(const std::string& name)
{
    const fs::path folder = DownloadFolder(name);
    // With an empty folder the parts below would be relative paths, and folders named Presets and
    // Samples in the working directory would be removed.
    if (folder.empty())
        return;
    // Of the shared files only the subfolder with the pack's name is removed; other content of the
    // shared folder stays.
    for (const fs::path& part : {folder / "Presets", folder / "Samples", folder / SharedFolderName() / name})
        if (SoundStoreInstallExists(part))
            RemoveTree(part);
}

bool SoundStoreController::AddDownloadedPreviewPresets()
{
    const std::string& name = currentPack.name;
    // An installed pack needs no preview, so a preview still lying in the download folder is
    // ignored.
    if (IsPackInstalled(name))
        return false;
    const bool result = CheckDownloadedPack(name, true);
    if (result && model.Records().empty())
        AddPackPresetsToDB(currentPack.productId, true);
    return result;
}

// True when the full pack is either downloaded or installed already, which means nothing has to be
// fetched. Callers that need to know which of the two it is ask IsPackInstalled themselves.
bool SoundStoreController::AddDownloadedFullPackPresets()
{
    const std::string& name = currentPack.name;
    const bool full = CheckDownloadedPack(name, false);
    const bool installed = IsPackInstalled(name);
    if (!full && !installed)
        return false;
    if (model.Records().empty())
        AddPackPresetsToDB(currentPack.productId, full);
    return true;
}

// Acts only on a pack marked Installable. An id without a state is left alone, and find() avoids
// adding one for it.
void SoundStoreController::OnPackPageAction()
{
    JUCE_ASSERT_MESSAGE_THREAD
    const auto found = packStates.find(currentPack.productId);
    if (found != packStates.end() && found->second == Installable)
        InstallCurrentPack();
}

void SoundStoreController::OnPackActionClicked(const std::string& name)
{
    JUCE_ASSERT_MESSAGE_THREAD
    const int32_t id = GetPackProductId(name);
    if (!IsPackInstalled(name))
        InstallPack(id, name);
}

// Asks the preset manager for the pack and returns without waiting for the files. With retries 1,
// a first refusal lowers the counter to 0 and starts the timer; a call with retries 0 gives up at
// its first refusal and tells the user.
void SoundStoreController::DownloadPack(int32_t productId, const std::string& name, int32_t retries)
{
    JUCE_ASSERT_MESSAGE_THREAD
    const std::string kind = CheckDownloadedPack(GetPackName(productId), true)
                                 ? std::string(SoundStoreNames::ContentSamples)
                                 : std::string();
    SetPackState(productId, Pending);
    TLOG("timing", CLog::Notice, "[SoundStore] Download pack " << name << " starting...");
    downloadRetries = retries;
    if (productId == 0 || presetManager == nullptr)
    {
        if (currentPack.productId != 0)
            installRequested = false;
        return;
    }
    // Must come before DownloadFolder, which returns empty as long as no temporary folder is set.
    CreateTemporaryFolder(temporaryFolder);
    const fs::path destination = DownloadFolder(name);
    if (destination.empty())
    {
        TLOG(kSoundStoreInstallCategory, CLog::Error, "[SoundStore] Refused pack name " << name);
        // Works the state out anew, because Pending was set above and no download will follow to
        // end it.
        ComputePackState(productId);
        return;
    }
    // Set before the request and left at 1 while a retry waits, so InstallPack does not start the
    // same pack a second time in between.
    SetDownloadStatus(productId, 1);
    if (!presetManager->DownloadStorePack(productId, destination.string(), kind))
    {
        const int32_t left = downloadRetries;
        downloadRetries = left - 1;
        if (left <= 0)
        {
            SetDownloadStatus(productId, 0);
            // The request is over: the pack is no longer pending.
            ComputePackState(productId);
            TellInstallFailure(name, presetManager->LastStoreDownloadError());
        }
        else
        {
            // The id and name are kept in members because this call returns before the timer
            // fires.
            m_retryProductId = productId;
            m_retryName = name;
            StartTimerMs(kRetryTimer, kRetryTimerMs);
        }
        return;
    }
    // Only the pack shown on the page moves the page to Downloading. A download started from a
    // list for another pack leaves the page as it is.
    if (productId == currentPack.productId && pageState != Downloading)
    {
        const int32_t old = pageState;
        pageState = Downloading;
        if (store != nullptr)
        {
            if (old == FullPackAdded || old == PreviewAdded)
                store->EmitPackDownloading(0);
            else
            {
                StopStatusBar(viewer);
                store->EmitPackDownloading(1);
            }
        }
        if (viewer != nullptr)
            viewer->UpdatePresetCount();
        UpdateCurrentPackState();
    }
}

// The progress shown is reset along with each change of status, and both lists are updated because
// the same pack can appear in either.
void SoundStoreController::SetDownloadStatus(int32_t productId, int32_t status)
{
    downloadStatus[productId] = status;
    ResetPackProgressInLists(productId);
    const std::string name = GetPackName(productId);
    library.UpdatePackDownloadButtons(name);
    allPacks.UpdatePackDownloadButtons(name);
}

void SoundStoreController::ResetPackProgressInLists(int32_t productId)
{
    const std::string name = GetPackName(productId);
    library.ResetPackProgress(name);
    allPacks.ResetPackProgress(name);
    // The viewer has a single status bar, so it is stopped only when the page shows this pack.
    if (productId == currentPack.productId)
        StopStatusBar(viewer);
}

// Installs a pack by id, whether or not it is the one on the page. If nothing is extracted yet it
// only starts the download and returns, without setting installRequested.
void SoundStoreController::InstallPack(int32_t productId, const std::string& name)
{
    JUCE_ASSERT_MESSAGE_THREAD
    CTiming timing("[SoundStore] InstallPack", CLog::Info, "timing");
    if (IsPackInstalled(name) || GetDownloadStatus(productId) != 0)
        return;
    const bool extracted = IsPackExtracted(name);
    if (!IsPackInstalled(name) && !extracted)
    {
        DownloadPack(productId, name, 1);
        return;
    }
    SetPackState(productId, Pending);
    // On failure the state is worked out again to end Pending. The downloaded parts are still in
    // place, so a new try needs no new download.
    if (!InstallDownloadedPack(name))
    {
        ComputePackState(productId);
        TellInstallFailure(name, m_installFailure);
        return;
    }
    if (productId == currentPack.productId)
    {
        EnterInstallFinished();
        installRequested = false;
    }
    RemoveMissingPresetFiles();
    // The install has already removed the downloaded Presets folder, so this call finds the new
    // files in the presets folder itself.
    AddPackPresetsToDB(productId, false);
    SetDownloadStatus(productId, 0);
    // Comes last so that the state is worked out from the finished install, with the download
    // status back at 0.
    ComputePackState(productId);
    if (presetManager != nullptr)
        presetManager->ReportStoreEvent("Store", "Install Pack", name, 0);
}

void SoundStoreController::InstallCurrentPack()
{
    JUCE_ASSERT_MESSAGE_THREAD
    CTiming timing("[SoundStore] InstallCurrentPack", CLog::Info, "timing");
    const std::string name = currentPack.name;
    // A download under way, or one waiting for its retry, only notes the wish to install. The
    // Ready case of ProcessPackPage picks it up once the files have arrived.
    if (pageState == Downloading || IsTimerOn(kRetryTimer))
    {
        installRequested = true;
        return;
    }
    if (!AddDownloadedFullPackPresets())
    {
        installRequested = true;
        // The pack does not count as installed here, so a descriptor that still exists is a
        // leftover. It is deleted before the page looks at its files again.
        if (const fs::path descriptor = InstalledDescriptor(name);
            !descriptor.empty() && SoundStoreInstallExists(descriptor))
        {
            std::error_code error;
            fs::remove(descriptor, error);
            if (error)
                TLOG("filesystem", CLog::Error, "Error when deleting file :" << error.message());
        }
        // Nothing downloaded yet: the page looks at its files again, which fetches the pack
        // (a ready page would come straight back here).
        if (pageState == Ready)
            EnterMachineState(CheckFiles);
        ProcessPackPage();
        return;
    }
    if (pageState != Ready)
        return;
    if (IsPackInstalled(name))
    {
        EnterInstallFinished();
        installRequested = false;
    }
    else if (InstallDownloadedPack(name))
    {
        EnterInstallFinished();
        RemoveMissingPresetFiles();
        AddPackPresetsToDB(currentPack.productId, false);
        installRequested = false;
        if (presetManager != nullptr)
            presetManager->ReportStoreEvent("Store", "Install Current Pack", name, 0);
    }
    else
        TellInstallFailure(name, m_installFailure);
}

void SoundStoreController::TellInstallFailure(const std::string& name, const std::string& cause)
{
    TLOG(kSoundStoreInstallCategory, CLog::Error, "The pack " << name << " could not be installed: " << cause);
    // Without an attached store page there is no window to speak through, and the log line above
    // is the only trace.
    MessagePopup* popup = store != nullptr ? store->messagePopup : nullptr;
    if (popup == nullptr)
        return;
    popup->Reset();
    popup->IMessagePopup::SetTitle("Install");
    popup->IMessagePopup::SetMessage("The pack \"" + name + "\" could not be installed." +
                                     (cause.empty() ? std::string() : " " + cause));
    popup->Show();
}

// Wraps the install to collect one cause for the popup. An exception text set by the install
// itself wins over the last refusal. The cause can stay empty, for instance when the download has
// no Presets folder.
bool SoundStoreController::InstallDownloadedPack(const std::string& name)
{
    m_installFailure.clear();
    PackInstallLastRefusal().clear();
    const bool installed = InstallDownloadedPackFiles(name);
    if (!installed && m_installFailure.empty())
        m_installFailure = PackInstallLastRefusal();
    return installed;
}

bool SoundStoreController::InstallDownloadedPackFiles(const std::string& name)
{
    const fs::path folder = DownloadFolder(name);
    if (folder.empty())
    {
        TLOG(kSoundStoreInstallCategory, CLog::Error,
             "Error when installing downloaded preset pack:"
                 << " refused pack name " << name);
        return false;
    }
    const fs::path presetsSource = folder / "Presets";
    const fs::path samplesSource = folder / "Samples";
    const fs::path sharedSource = folder / SharedFolderName();
    const fs::path sharedTarget = presetsFolder / ".." / SharedFolderName();
    try
    {
        if (!IsRealFolder(presetsSource))
            return false;
        for (const fs::directory_entry& entry : fs::directory_iterator(presetsSource))
        {
            if (!IsRealFolder(entry.path()))
                continue;
            const std::string entryName = entry.path().filename().generic_string();
            for (const auto& [deprecated, current] : deprecatedInstruments)
            {
                // Unused slots of the array have an empty old name and are skipped. The current
                // name is checked because it becomes part of a path.
                if (deprecated.empty() || entryName != deprecated || !IsSafePackName(current))
                    continue;
                TLOG(kSoundStoreInstallCategory, CLog::Warning,
                     "Deprecated instrument " << deprecated << ", move presets into " << current);
                std::error_code error;
                fs::create_directories(presetsSource / current, error);
                // The old folder goes only when all its content arrived under the new name.
                // Otherwise both remain, and the plan below takes in what is left under the old
                // name too.
                if (CopyDirectoryContents(entry.path(), presetsSource / current))
                    RemoveTree(entry.path());
            }
        }

        // The presets folder takes the descriptor and instrument folders; the folders and files
        // that are the user's own (banks, playlists, tags, the database) are no pack's place.
        const auto presetsPlace = [](const fs::path& relative, bool isFolder) {
            // With an instrument folder Piano, the folder Piano and the file Piano/Bank/x.json are
            // allowed. Refused are User/x.json, Piano/User/x.json, Piano/x.json as a file directly
            // in the instrument folder, and a file at the top such as x.json.
            std::vector<std::string> parts;
            for (const fs::path& part : relative)
                parts.push_back(part.string());
            if (parts.empty() || IsUserPresetRootName(parts[0]))
                return false;
            if (parts.size() == 1)
                return isFolder;
            if (IsUserInstrumentFolderName(parts[1]))
                return false;
            return parts.size() > 2 || isFolder;
        };
        // Shared files and samples have no reserved folders. Plan still refuses to replace a file
        // there that the store did not install.
        const auto anywhere = [](const fs::path&, bool) { return true; };
        keptFiles.clear();
        const fs::path record = StoreInstalledRecordPath(presetsFolder);
        StoreInstalledFiles installed = LoadStoreInstalled(record);
        // The plan refers to the map above, so the map is declared first and changed only after
        // Carry is done.
        PackInstallPlan plan(installed);
        // All parts are planned before anything is written. A conflict among the samples, for
        // example, refuses the pack while the presets folder is still untouched.
        if (!plan.Add(presetsSource, presetsFolder, presetsPlace, name + ".json"))
            return false;
        const bool withShared = SoundStoreInstallExists(sharedSource);
        if (withShared && !plan.Add(sharedSource, sharedTarget, anywhere))
            return false;
        // The samples folder is asked for only when the pack has samples. An empty answer skips
        // them, and they then stay in the download folder.
        const std::string samplesTarget = SoundStoreInstallExists(samplesSource) ? GetSamplesFolder({}) : std::string();
        if (!samplesTarget.empty() && !plan.Add(samplesSource, samplesTarget, anywhere))
            return false;
        if (!plan.Carry())
            return false;
        // The digests are taken from the files as they now lie in place. Entries of other packs
        // and of kept files stay in the map unchanged.
        for (const fs::path& placed : plan.Placed())
            installed[placed.string()] = PackInstallSha256(placed);
        SaveStoreInstalled(record, installed);
        keptFiles = plan.Kept();
        for (const std::string& kept : keptFiles)
            TLOG(kSoundStoreInstallCategory, CLog::Notice,
                 "Pack " << name << ": the user's changed file is kept: " << kept);
        // Reached only after a successful install; the refusals above return earlier and so keep
        // the download for another try.
        RemoveTree(presetsSource);
        if (withShared)
            RemoveTree(sharedSource);
        if (!samplesTarget.empty())
            RemoveTree(samplesSource);
        return true;
    }
    catch (const fs::filesystem_error& e)
    {
        // The calls without an error code, such as opening the folder iterator, throw. What they
        // say becomes the cause shown to the user.
        TLOG(kSoundStoreInstallCategory, CLog::Error, "Error when installing downloaded preset pack:" << e.what());
        m_installFailure = e.what();
        return false;
    }
}

// Never removes or replaces: folders merge, a file goes only where nothing lies or where the same
// bytes lie already, and a link is neither followed nor replaced.
bool SoundStoreController::CopyTree(const fs::path& source, const fs::path& destinationFolder)
{
    const fs::path target = destinationFolder / source.filename();
    std::error_code error;
    try
    {
        const fs::file_type sourceType = fs::symlink_status(source).type();
        if (sourceType != fs::file_type::regular && sourceType != fs::file_type::directory)
        {
            TLOG(kSoundStoreInstallCategory, CLog::Error,
                 "Error when copying file:"
                     << " refused " << source.string());
            return false;
        }
        // Takes an error code instead of throwing, because a target that does not exist is an
        // ordinary case here.
        const fs::file_type targetType = fs::symlink_status(target, error).type();
        if (sourceType == fs::file_type::directory &&
            (targetType == fs::file_type::directory || targetType == fs::file_type::not_found))
        {
            if (targetType == fs::file_type::not_found)
                fs::create_directory(target);
            bool copied = true;
            // The copy is called before copied is tested, so one refused file does not stop its
            // neighbours from being copied; it only makes the result false.
            for (const fs::directory_entry& entry : fs::directory_iterator(source))
                copied = CopyTree(entry.path(), target) && copied;
            return copied;
        }
        if (sourceType == fs::file_type::regular && targetType == fs::file_type::not_found)
        {
            // A target that turns up after the check makes this throw rather than be overwritten,
            // and the handler below turns that into false.
            fs::copy_file(source, target, fs::copy_options::none);
            return true;
        }
        if (sourceType == fs::file_type::regular && targetType == fs::file_type::regular &&
            PackInstallSameBytes(source, target))
            return true;
        TLOG(kSoundStoreInstallCategory, CLog::Error,
             "Error when copying file:"
                 << " refused to replace " << target.string());
        return false;
    }
    catch (const fs::filesystem_error& e)
    {
        TLOG(kSoundStoreInstallCategory, CLog::Error, "Error when copying file:" << e.what());
        return false;
    }
}

// Copies the entries of the folder without the folder itself, and goes on after a refused entry as
// CopyTree does. A false result can therefore mean that part of the content was copied.
bool SoundStoreController::CopyDirectoryContents(const fs::path& sourceFolder, const fs::path& destinationFolder)
{
    if (!IsRealFolder(sourceFolder))
        return false;
    bool copied = true;
    std::error_code error;
    for (fs::directory_iterator entry(sourceFolder, error), end; !error && entry != end; entry.increment(error))
        copied = CopyTree(entry->path(), destinationFolder) && copied;
    return copied && !error;
}

void SoundStoreController::AddPackPresetsToDB(int32_t productId, bool isPreview)
{
    CTiming timing("[SoundStore] AddPackPresetsToDB " + std::to_string(productId), CLog::Info, "timing");
    const std::string packName =
        model.Connection().ExecuteText("SELECT name FROM Purchasable_Packs WHERE product_id = ? AND instrument_id = ?",
                                       {int64_t{productId}, int64_t{storeInstrumentId}});
    std::error_code error;
    fs::path folder;
    if (const fs::path download = DownloadFolder(GetPackName(productId)); !download.empty())
        folder = fs::weakly_canonical(download / "Presets", error);
    // Before an install the presets are read from the download; after it that folder is gone and
    // the presets folder takes its place. An unusable pack name leads to the same fallback.
    if (folder.empty() || !IsRealFolder(folder))
        folder = presetsFolder;
    {
        CTiming processing("[SoundStore] Processing Files " + std::to_string(productId), CLog::Info, "timing");
        try
        {
            KnownPresetFiles known;
            // Only real subfolders are processed, so the descriptor lying beside them is not taken
            // for a preset. The known set is shared by all the folders of one run.
            for (const fs::directory_entry& entry : fs::directory_iterator(folder))
                if (IsRealFolder(entry.path()))
                    processPresetsFiles(entry.path().string(), 1, known, packName, isPreview);
        }
        catch (const fs::filesystem_error& e)
        {
            // A failed scan is only logged, and the lists below are still refreshed with what was
            // added until then.
            TLOG(kSoundStoreInstallCategory, CLog::Error,
                 "Error when adding presets from downloaded pack:" << e.what());
        }
    }
    OnPresetsChanged();
    UpdateStoreResults(false);
    if (!isPreview)
        UpdateResults(true, true);
}

// The descriptor named after the pack is the mark of an extracted download: for Foo it is
// Foo/Presets/Foo.json in the temporary folder. An empty folder is tested first, so no relative
// path is looked up.
bool SoundStoreController::IsPackExtracted(const std::string& name)
{
    const fs::path folder = DownloadFolder(name);
    return !folder.empty() && SoundStoreInstallExists(folder / "Presets" / (name + ".json"));
}

// Without an extracted descriptor the answer is false for both kinds. A false for the preview
// therefore does not mean that a full pack is there; callers ask for each kind separately.
bool SoundStoreController::CheckDownloadedPack(const std::string& name, bool isPreview)
{
    if (!IsPackExtracted(name))
        return false;
    nlohmann::json document;
    JsonData::PresetPack pack;
    JsonFile<JsonData::PresetPack>::ParseJsonFile(DownloadFolder(name) / "Presets" / (name + ".json"), document, pack);
    return pack.is_preview == isPreview;
}

} // namespace Tarvel::JuceTarvelLib
