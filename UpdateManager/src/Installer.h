#pragma once

#include "ProductKey.h"

#include <atomic>
#include <cstdint>
#include <filesystem>
#include <mutex>
#include <string>
#include <vector>

#include <Poco/DigestEngine.h>

namespace Tarvel::UpdateManager
{

// What a confirmation check that held saw of the file and of its confirmation. While both
// files stay as they were, the check needs no new read (it runs for every waiting product on
// every tick of the update manager).
struct ConfirmMemo
{
    struct Stamp
    {
        uint64_t device = 0;
        uint64_t inode = 0;
        uint64_t size = 0;
        int64_t changedNs = 0; // status change time: every write and rename moves it
    };
    bool held = false;
    Stamp file;
    Stamp confirmation;
};

// One component file of a product.
struct InstallerComponent
{
    std::string url;
    std::string checksum;          // MD5 from the catalogue
    std::filesystem::path path;    // download destination
    int32_t state = StatusUnknown; // 0 not fetchable, 1 not needed, 2 needed, 8 confirmed, 11 installed, 16 failed
    std::string installedHash;     // second line of the installed ".info" file
    std::string hash;              // "force": patch install when silent; "unused": never a full run
    bool shared = false;           // its ".info" file lies in the shared install folder
    std::string kind;
    std::string name;
    std::string version;
    std::string sha256; // SHA-256 from the catalogue; empty: never installed
    ConfirmMemo confirmMemo;
};

// An atomic state that copies by value, so that the record keeps its default copy.
class AtomicState
{
public:
    AtomicState(int32_t state)
        : mValue(state)
    {
    }
    AtomicState(const AtomicState& other)
        : mValue(other.load())
    {
    }
    AtomicState& operator=(const AtomicState& other)
    {
        store(other.load());
        return *this;
    }
    int32_t load() const { return mValue.load(); }
    void store(int32_t state) { mValue.store(state); }

private:
    std::atomic<int32_t> mValue;
};

// A mutex that a copied record gets afresh: what it guards is copied, never its lock state.
class RecordMutex
{
public:
    RecordMutex() = default;
    RecordMutex(const RecordMutex&) {}
    RecordMutex& operator=(const RecordMutex&) { return *this; }
    std::mutex& Get() const { return mMutex; }

private:
    mutable std::mutex mMutex;
};

// The local side of a product's update: where its files go, what they must be, and its
// state as far as the files on disk tell.
//
// Owned by the update manager and touched on its thread, except that the install thread
// writes mState, mErrorText, mExtraArgument and the components' states while it installs:
// mState is atomic, the others are read and written through the locked accessors below, and
// ComputeStatus leaves the states that thread owns alone.
class Installer
{
public:
    // Plug-in format texts of the mask bits 0 to 5.
    static constexpr const char* kFormatTexts[6] = {"_aax.", "_nks.", "_standalone.", "_vst2.", "_vst3.", "_au."};
    static constexpr uint32_t kAllFormats = 63;

    Installer() = default;
    Installer(const Installer&) = default;
    Installer& operator=(const Installer&) = default;
    virtual ~Installer() = default;

    void Init(const ProductKey& key, const std::string& url, const std::string& checksum,
              const std::filesystem::path& installerPath, const std::filesystem::path& uninstallerPath,
              const std::string& localVersion, const std::string& latestVersion);
    void AddComponent(const std::string& url, const std::string& checksum, const std::filesystem::path& path,
                      const std::string& installedHash, const std::string& hash, int32_t state, bool shared,
                      const std::string& kind, const std::string& name, const std::string& version,
                      const std::string& sha256 = std::string());
    void ClassifyComponent(InstallerComponent& component) const;
    bool IsPatchInstall() const;
    void ComputeStatus(const std::string& localVersion, const std::string& latestVersion);

    int32_t GetState() const { return mState.load(); }
    void SetState(int32_t state) { mState.store(state); }

    std::string GetErrorText() const;
    void SetErrorText(const std::string& text);
    void AppendErrorText(const std::string& text);
    std::string GetExtraArgument() const;
    void SetExtraArgument(const std::string& argument);
    int32_t GetComponentState(size_t index) const;
    void SetComponentState(size_t index, int32_t state);
    // The states of every component, in order, read at once.
    std::vector<int32_t> GetComponentStates() const;

    // Run on the install thread.
    void Install();
    void InstallComponents(const std::string& componentKind);
    bool InstallComponent(size_t index);
    bool RunInstaller(const std::string& path, bool silent);
    bool Unzip(const std::string& zipPath);

    bool mInitialised = false;
    ProductKey mKey;
    std::string mUrl;
    std::string mChecksum;
    std::string mSha256; // SHA-256 of the installer from the catalogue; empty: never run
    std::filesystem::path mInstallerPath;
    std::filesystem::path mUninstallerPath;
    int64_t mBytesPresent = 0;
    AtomicState mState{StatusError};
    std::string mErrorText;
    bool mSilent = false;
    uint32_t mFormatMask = 0;
    std::string mExtraArgument;
    std::string mUnzipFolder;
    std::vector<InstallerComponent> mComponents;
    std::string mComponentKind;
    std::vector<std::string> mSkipHashes;
    ConfirmMemo mConfirmMemo; // of mInstallerPath's confirmation

private:
    // Checks, marks executable and runs one payload; false with the error text set.
    bool VerifyPayload(const std::filesystem::path& path, const std::string& md5, const std::string& sha256);

    RecordMutex mRecordMutex;
};

// What a ".confirm" file says of its file.
struct ConfirmContent
{
    int64_t size = 0; // 0 when absent or not a number
    std::string checksum;
    std::string extension;
};

// The confirmation beside a file: its whole name followed by ".confirm".
std::filesystem::path ConfirmPath(const std::filesystem::path& file);
// Writes the confirmation of file (of the installer file when file is empty). An empty
// checksum is computed, an empty extension is the file's own. Throws the JSON writer's
// error when it cannot be written.
void WriteConfirmFile(const Installer& installer, const std::string& checksum, const std::string& extension,
                      const std::filesystem::path& file);
// True when the confirmation holds the file's non-zero size; otherwise deletes it.
bool ReadConfirmFile(const std::filesystem::path& file, const std::filesystem::path& confirmation);
// Reads a confirmation's text; false (with the parser's message) when it is not JSON.
bool ParseConfirmText(const std::string& text, ConfirmContent& out, std::string& error);
// The confirmation's extension when it has one, else the file's own (from its last ".").
std::string GetPayloadExtension(const std::filesystem::path& file);
// ReadConfirmFile, remembered: true at once while both files are as memo saw them when the
// check last held. A check remembers only files last changed more than settledNs before it:
// a file system's time step (two seconds on FAT) could hide a rewrite within that span.
constexpr int64_t kConfirmSettledNs = 3'000'000'000;
bool ReadConfirmFile(const std::filesystem::path& file, const std::filesystem::path& confirmation, ConfirmMemo& memo,
                     int64_t settledNs = kConfirmSettledNs);
// MD5 of the file as 32 lower-case hexadecimal digits; empty when it cannot be read.
// Hex digest of a file's bytes through the given engine; empty when it cannot be read.
std::string FileDigest(const std::filesystem::path& file, Poco::DigestEngine& engine);
std::string FileMd5(const std::filesystem::path& file);
// SHA-256 of the file as 64 lower-case hexadecimal digits; empty when it cannot be read.
std::string FileSha256(const std::filesystem::path& file);
// "Open installer": path, then "/VERYSILENT" "/NORESTART" when silent, then extra when not empty.
std::vector<std::string> InstallerArguments(const std::string& path, bool silent, const std::string& extra);
bool RunUninstaller(const std::string& path, bool silent);

} // namespace Tarvel::UpdateManager
