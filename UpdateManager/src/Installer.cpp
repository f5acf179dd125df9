/*
 * Works out how far a product's update has come, and writes and reads the confirm files that tell
 * a finished download from a partial one. ComputeStatus compares versions, asks IsPatchInstall
 * whether the whole installer or single components apply, then looks for those payloads on disk. A
 * payload counts as ready when ReadConfirmFile finds its size equal to the one stored beside it by
 * WriteConfirmFile. A memo for each payload spares rereading the confirm file while both files
 * keep their stamps. States owned by a running install are left alone.
 */
#include "Installer.h"

#include "VersionNumber.h"

#include "CLog.h"
#include "JsonNesting.h"
#include "platform/AtomicFile.h"

#include <Poco/DigestEngine.h>
#include <Poco/MD5Engine.h>

#include <boost/property_tree/json_parser.hpp>
#include <boost/property_tree/ptree.hpp>

#include <sys/stat.h>

#include <array>
#include <chrono>
#include <fstream>
#include <sstream>

namespace Tarvel::UpdateManager
{

namespace pt = boost::property_tree;

namespace
{

constexpr const char* kInstallerCategory = "update_manager";

// Takes the text from the last dot, so "a.tar.gz" gives ".gz". A name such as ".zip" gives ".zip",
// where path::extension() would give nothing.
std::string OwnExtension(const std::filesystem::path& file)
{
    const std::string name = file.filename().string();
    const size_t dot = name.rfind('.');
    return dot == std::string::npos ? std::string() : name.substr(dot);
}

// Zero stands for a missing, unreadable or empty file alike, which is why ReadConfirmFile never
// accepts a size of zero.
uint64_t SizeOrZero(const std::filesystem::path& file)
{
    std::error_code error;
    const uint64_t size = std::filesystem::file_size(file, error);
    return error ? 0 : size;
}

bool ReadText(const std::filesystem::path& file, std::string& out)
{
    std::ifstream in(file, std::ios::binary);
    if (!in)
        return false;
    std::ostringstream content;
    content << in.rdbuf();
    out = content.str();
    return true;
}

} // namespace

void Installer::Init(const ProductKey& key, const std::string& url, const std::string& checksum,
                     const std::filesystem::path& installerPath, const std::filesystem::path& uninstallerPath,
                     const std::string& localVersion, const std::string& latestVersion)
{
    mKey = key;
    mUrl = url;
    mChecksum = checksum;
    mInstallerPath = installerPath;
    mUninstallerPath = uninstallerPath;
    // The reset must come before ComputeStatus, which returns early on some states and would
    // otherwise keep one left from earlier use. Components added after Init count only from the
    // next ComputeStatus.
    mState.store(StatusUnknown);
    mBytesPresent = 0;
    ComputeStatus(localVersion, latestVersion);
    mInitialised = true;
}

void Installer::AddComponent(const std::string& url, const std::string& checksum, const std::filesystem::path& path,
                             const std::string& installedHash, const std::string& hash, int32_t state, bool shared,
                             const std::string& kind, const std::string& name, const std::string& version,
                             const std::string& sha256)
{
    InstallerComponent component{url,    checksum, path, state,   installedHash, hash,
                                 shared, kind,     name, version, sha256,        {}};
    // Classifying reads mSkipHashes and mFormatMask, so both need their values before a component
    // is added; afterwards only a ComputeStatus that takes the patch path classifies it again.
    ClassifyComponent(component);
    mComponents.push_back(std::move(component));
}

// The first match decides: an installed hash equal to the offered one, a skipped hash or a
// deselected format makes the component up to date. What is left is needed if it has both a URL
// and a path, and unknown otherwise.
void Installer::ClassifyComponent(InstallerComponent& component) const
{
    if (component.installedHash == component.hash)
    {
        component.state = StatusUpToDate;
        return;
    }
    for (const auto& skip : mSkipHashes)
    {
        if (skip == component.hash)
        {
            component.state = StatusUpToDate;
            return;
        }
    }
    if (mFormatMask != kAllFormats)
    {
        for (uint32_t bit = 0; bit < 6; ++bit)
        {
            // A clear bit deselects the format at the same index: with mask 5 (bits 0 and 2), a
            // name containing kFormatTexts[1] is treated as up to date. A name containing no
            // format text is not affected by the mask.
            if ((mFormatMask & (1u << bit)) == 0 && component.name.find(kFormatTexts[bit]) != std::string::npos)
            {
                component.state = StatusUpToDate;
                return;
            }
        }
    }
    component.state = (!component.url.empty() && !component.path.empty()) ? StatusUpdateNeeded : StatusUnknown;
}

// Chooses between patching single components (true) and running the whole installer (false). The
// tests go from strongest to weakest, so their order matters: product type, missing components or
// URLs, deselected formats, a zip URL, a "force" hash, and last the silent mode. The answer
// depends on the component states at the time of the call.
bool Installer::IsPatchInstall() const
{
    if (mKey.type != kProductTypeSoft)
        return false;
    bool allNeeded = true;
    for (const auto& component : mComponents)
    {
        // A downloaded component still has to be installed, so StatusInstallerAvailable counts as
        // needed too; otherwise a finished download could change the answer.
        if ((component.state != StatusUpdateNeeded && component.state != StatusInstallerAvailable) ||
            component.hash == "unused")
        {
            allNeeded = false;
            break;
        }
    }
    if (mComponents.empty())
        return false;
    for (const auto& component : mComponents)
    {
        if (component.url.empty())
        {
            TLOG("install", CLog::Error, "Some of the components have empty download URL");
            return false;
        }
    }
    if (mFormatMask != kAllFormats)
    {
        TLOG("install", CLog::Info,
             "Force patch install when a plugin format is not selected for product " << mKey.sku);
        return true;
    }
    // The length test keeps size() - 4 from wrapping on a shorter URL, which would make compare
    // throw.
    if (mUrl.size() >= 4 && mUrl.compare(mUrl.size() - 4, 4, ".zip") == 0)
    {
        TLOG("install", CLog::Notice, "Force patch install for zip " << mUrl);
        return true;
    }
    for (const auto& component : mComponents)
    {
        // The first component with this hash settles the choice: the whole installer normally, a
        // patch in silent mode even when all components are needed.
        if (component.hash == "force")
        {
            if (!mSilent)
                return false;
            TLOG("install", CLog::Notice, "Force patch install in silent mode for product " << mKey.sku);
            return true;
        }
    }
    // A silent install with three components, one of them up to date, patches the other two; with
    // all three needed it runs the whole installer.
    return mSilent && !allNeeded;
}

void Installer::ComputeStatus(const std::string& localVersion, const std::string& latestVersion)
{
    const int32_t current = mState.load();
    TLOG(kInstallerCategory, CLog::Info,
         "Installer computing status " << ProductStatusText(current) << " localVersion:" << localVersion
                                       << " latestVersion:" << latestVersion);
    // The install thread owns the record from "installer start" to "install complete", and
    // from "uninstaller start" to "uninstall complete": its result must not be overwritten.
    if (current == StatusInstallError || current == StatusInstallerStart || current == StatusInstallInProgress ||
        current == StatusUninstallerStart || current == StatusUninstallInProgress)
        return;
    mBytesPresent = 0;
    if (current == StatusDownloadInProgress)
        return;
    // A finished install becomes up to date without a look at the versions; the next call compares
    // them again.
    if (current == StatusInstallComplete)
    {
        mState.store(StatusUpToDate);
        return;
    }
    const uint64_t latest = VersionToNumber(latestVersion);
    // Without this test a latest version that reads as 0 would pass the comparison below and be
    // reported as up to date.
    if (latest == 0)
    {
        mState.store(StatusUnknown);
        return;
    }
    if (latest <= VersionToNumber(localVersion))
    {
        mState.store(StatusUpToDate);
        return;
    }

    const bool patch = IsPatchInstall();
    bool present = false;
    bool confirmed = true;
    int64_t byteSum = 0;
    try
    {
        if (patch)
        {
            for (auto& component : mComponents)
            {
                // Classifying again turns StatusInstallerAvailable back into StatusUpdateNeeded,
                // so a payload removed since the last call is noticed.
                ClassifyComponent(component);
                if (component.state == StatusUpdateNeeded && std::filesystem::exists(component.path))
                {
                    present = true;
                    // Only payloads that exist can clear the flag; a needed one that is missing is
                    // caught later, when its confirm file is read.
                    confirmed = confirmed && std::filesystem::exists(ConfirmPath(component.path));
                    byteSum += static_cast<int64_t>(std::filesystem::file_size(component.path));
                }
            }
        }
        else
        {
            present = std::filesystem::exists(mInstallerPath);
            confirmed = std::filesystem::exists(ConfirmPath(mInstallerPath));
        }
    }
    catch (const std::filesystem::filesystem_error& e)
    {
        // An error ends the scan but not the call: the flags gathered so far decide the state.
        TLOG(kInstallerCategory, CLog::Warning, "Failed to check file existence. (" << e.what() << ")");
    }

    bool paused = false;
    bool complete = false;
    if (!present)
    {
        mBytesPresent = 0;
        mState.store(StatusUpdateNeeded);
    }
    else
    {
        if (confirmed)
        {
            if (patch)
            {
                // Every needed component must pass. If A has 300 confirmed bytes and B is missing,
                // A becomes available, complete turns false and the product is paused with 300
                // bytes present.
                complete = true;
                for (auto& component : mComponents)
                {
                    if (component.state != StatusUpdateNeeded)
                        continue;
                    if (ReadConfirmFile(component.path, ConfirmPath(component.path), component.confirmMemo))
                        component.state = StatusInstallerAvailable;
                    else
                        complete = false;
                }
            }
            else
            {
                complete = ReadConfirmFile(mInstallerPath, ConfirmPath(mInstallerPath), mConfirmMemo);
            }
            if (complete)
                mState.store(StatusInstallerAvailable);
        }
        // Reached both when a confirm file is missing and when its content was refused: the bytes
        // on disk then count as an unfinished download.
        if (!complete)
        {
            paused = true;
            if (patch)
            {
                mBytesPresent = byteSum;
                // An unknown component lacks a URL or a path, so the download is not reported as
                // paused but as needed.
                for (const auto& component : mComponents)
                    if (component.state == StatusUnknown)
                        paused = false;
            }
            else
            {
                mBytesPresent = static_cast<int64_t>(SizeOrZero(mInstallerPath));
            }
            if (paused)
            {
                // An interrupted download keeps that state, so it stays distinct from a paused
                // one.
                if (mState.load() != StatusDownloadInterrupted)
                    mState.store(StatusDownloadPaused);
            }
            else
            {
                mState.store(StatusUpdateNeeded);
            }
        }
    }
    TLOG(kInstallerCategory, CLog::Info,
         "Download computing status " << ProductStatusText(mState.load()) << " download_has_paused:" << (paused ? 1 : 0)
                                      << " download_has_complete:" << (complete ? 1 : 0));
}

std::filesystem::path ConfirmPath(const std::filesystem::path& file)
{
    std::filesystem::path confirmation = file;
    // Appends to the full name: "a.zip" gives "a.zip.confirm", so payloads differing only in
    // extension do not share a confirm file.
    confirmation += ".confirm";
    return confirmation;
}

// Feeds the file to the given engine in 64 KiB pieces, so memory use does not grow with the file.
// The engine should be fresh, since bytes it already holds would enter the digest. An empty result
// means the file could not be opened or read; an empty file still gives the digest of no bytes.
std::string FileDigest(const std::filesystem::path& file, Poco::DigestEngine& engine)
{
    std::ifstream in(file, std::ios::binary);
    if (!in)
        return std::string();
    std::array<char, 64 * 1024> buffer{};
    while (in)
    {
        in.read(buffer.data(), static_cast<std::streamsize>(buffer.size()));
        // The last read is usually short and sets the fail bit, yet its bytes count: 100000 bytes
        // arrive as 65536 and then 34464.
        if (in.gcount() > 0)
            engine.update(buffer.data(), static_cast<std::size_t>(in.gcount()));
    }
    // Reaching the end sets only the eof and fail bits; the bad bit means a real read error, and a
    // digest of part of the file must not be returned.
    if (in.bad())
        return std::string();
    return Poco::DigestEngine::digestToHex(engine.digest());
}

std::string FileMd5(const std::filesystem::path& file)
{
    Poco::MD5Engine engine;
    return FileDigest(file, engine);
}

// Call this once the payload is complete, because its present size becomes the one later checks
// compare with. An empty file means the installer's own path, an empty checksum is replaced by the
// payload's MD5, and an empty extension by the one in its name.
void WriteConfirmFile(const Installer& installer, const std::string& checksum, const std::string& extension,
                      const std::filesystem::path& file)
{
    const std::filesystem::path target = file.empty() ? installer.mInstallerPath : file;
    pt::ptree content;
    content.put("size", SizeOrZero(target));
    content.put("checksum", checksum.empty() ? FileMd5(target) : checksum);
    content.put("extension", extension.empty() ? OwnExtension(target) : extension);
    std::ostringstream text;
    pt::write_json(text, content, true);
    const std::filesystem::path confirmation = ConfirmPath(target);
    std::string error;
    // A failed write is thrown as a JSON parser error, so callers must be ready for that type.
    if (!Platform::WriteFileAtomically(confirmation.string(), text.str(), &error))
        throw pt::json_parser_error("cannot open file", confirmation.string(), 0);
}

bool ParseConfirmText(const std::string& text, ConfirmContent& out, std::string& error)
{
    // Cleared first, so that a failed parse leaves no values from an earlier one.
    out = ConfirmContent{};
    pt::ptree content;
    if (!JsonNestingWithin(text, kJsonReadersMaxNesting))
    {
        error = "nested deeper than " + std::to_string(kJsonReadersMaxNesting) + " levels";
        return false;
    }
    try
    {
        std::istringstream in(text);
        pt::read_json(in, content);
    }
    catch (const pt::json_parser_error& e)
    {
        error = e.what();
        return false;
    }
    // A missing size, or one that is no number, becomes 0, which ReadConfirmFile refuses.
    out.size = content.get_optional<int64_t>("size").value_or(0);
    out.checksum = content.get<std::string>("checksum", "");
    out.extension = content.get<std::string>("extension", "");
    return true;
}

// Accepts a payload by size alone. With a stored size of 1000, a file of 1000 bytes passes; one of
// 600 fails and its confirm file is deleted, so later calls see an unconfirmed payload.
bool ReadConfirmFile(const std::filesystem::path& file, const std::filesystem::path& confirmation)
{
    const uint64_t size = SizeOrZero(file);
    int64_t stored = 0;
    std::string text;
    if (!ReadText(confirmation, text))
    {
        TLOG(kInstallerCategory, CLog::Error, "Error reading confirm file " << confirmation.string());
    }
    else
    {
        ConfirmContent content;
        std::string error;
        if (ParseConfirmText(text, content, error))
            stored = content.size;
        else
            TLOG(kInstallerCategory, CLog::Error,
                 "Error reading confirm file " << confirmation.string() << "(" << error << ")");
    }
    // stored is still 0 when the confirm file could not be read or parsed, so those cases fail
    // here as well.
    if (size != 0 && static_cast<int64_t>(size) == stored)
        return true;
    // The error_code form does not throw, and removing a file that is not there is no error.
    std::error_code removeError;
    std::filesystem::remove(confirmation, removeError);
    if (removeError)
        TLOG(kInstallerCategory, CLog::Error,
             "Failed to remove " << confirmation.string() << "(" << removeError.message() << ")");
    return false;
}

namespace
{

bool StampOf(const std::filesystem::path& path, ConfirmMemo::Stamp& stamp)
{
    struct stat info;
    if (::stat(path.c_str(), &info) != 0)
        return false;
    stamp.device = static_cast<uint64_t>(info.st_dev);
    stamp.inode = static_cast<uint64_t>(info.st_ino);
    stamp.size = static_cast<uint64_t>(info.st_size);
    // The change time is used because the calls that set a file's modification time cannot set
    // this one back. 5 s and 20 ns become 5000000020.
    stamp.changedNs = static_cast<int64_t>(info.st_ctim.tv_sec) * 1'000'000'000 + info.st_ctim.tv_nsec;
    return true;
}

bool SameStamp(const ConfirmMemo::Stamp& a, const ConfirmMemo::Stamp& b)
{
    // Device and inode reveal a file replaced by another of the same size.
    return a.device == b.device && a.inode == b.inode && a.size == b.size && a.changedNs == b.changedNs;
}

} // namespace

// Returns true without opening either file when the memo is held and both stamps are the same;
// otherwise it does the full check. Only successes are remembered, so a refused payload is checked
// again on each call.
bool ReadConfirmFile(const std::filesystem::path& file, const std::filesystem::path& confirmation, ConfirmMemo& memo,
                     int64_t settledNs)
{
    // Taken before the stamps: a write after it moves a stamp that it finds settled.
    const int64_t checkedNs =
        std::chrono::duration_cast<std::chrono::nanoseconds>(std::chrono::system_clock::now().time_since_epoch())
            .count();
    ConfirmMemo seen;
    // Taken before the content is read, so a change made during the check shows as a different
    // stamp next time.
    const bool stamped = StampOf(file, seen.file) && StampOf(confirmation, seen.confirmation);
    if (stamped && memo.held && SameStamp(seen.file, memo.file) && SameStamp(seen.confirmation, memo.confirmation))
        return true;
    memo.held = false;
    if (!ReadConfirmFile(file, confirmation))
        return false;
    // File times can be coarse, so a second write shortly after the first may leave the stamp the
    // same. With settledNs at 2000000000, a file changed one second ago is accepted but not
    // remembered, and the next call reads it again.
    if (stamped && seen.file.changedNs < checkedNs - settledNs && seen.confirmation.changedNs < checkedNs - settledNs)
    {
        memo = seen;
        memo.held = true;
    }
    return true;
}

// The extension stored in the confirm file wins over the one in the name: ".pkg" stored for
// "update.bin" gives ".pkg". A missing, broken or empty entry falls back to ".bin".
std::string GetPayloadExtension(const std::filesystem::path& file)
{
    std::string text;
    ConfirmContent content;
    std::string error;
    if (ReadText(ConfirmPath(file), text) && ParseConfirmText(text, content, error) && !content.extension.empty())
        return content.extension;
    return OwnExtension(file);
}

} // namespace Tarvel::UpdateManager
