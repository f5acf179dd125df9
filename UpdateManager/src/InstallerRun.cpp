// What the install thread does with an installer record: checks the payloads against the
// catalogue, runs installers and extracts archives.
#include "Installer.h"

#include "CLog.h"
#include "platform/ProcessLauncher.h"

#include <Poco/Delegate.h>
#include <Poco/DigestEngine.h>
#include <Poco/Path.h>
#include <Poco/SHA2Engine.h>
#include <Poco/Zip/Decompress.h>
#include <Poco/Zip/ZipArchive.h>

#include <array>
#include <fstream>

namespace Tarvel::UpdateManager
{

namespace
{

constexpr const char* kInstallerRunCategory = "install";

// The path between double quotes, a double quote or "&" inside it preceded by "&".
std::string QuotedForLog(const std::string& path)
{
    std::string out = "\"";
    for (char c : path)
    {
        if (c == '"' || c == '&')
            out += '&';
        out += c;
    }
    return out + "\"";
}

// An archive entry may only name a place inside the target folder.
bool InstallerRunIsSafeEntryName(const std::string& name)
{
    if (name.empty() || name.front() == '/' || name.front() == '\\' || name.find('\\') != std::string::npos ||
        (name.size() > 1 && name[1] == ':'))
        return false;
    size_t start = 0;
    while (start <= name.size())
    {
        const size_t end = name.find('/', start);
        const std::string part = name.substr(start, end == std::string::npos ? std::string::npos : end - start);
        if (part == "..")
            return false;
        if (end == std::string::npos)
            break;
        start = end + 1;
    }
    return true;
}

struct ExtractErrors
{
    int count = 0;
    void OnError(const void*, std::pair<const Poco::Zip::ZipLocalFileHeader, const std::string>&) { ++count; }
};

} // namespace

std::string FileSha256(const std::filesystem::path& file)
{
    Poco::SHA2Engine engine(Poco::SHA2Engine::SHA_256);
    return FileDigest(file, engine);
}

std::string Installer::GetErrorText() const
{
    std::lock_guard<std::mutex> lock(mRecordMutex.Get());
    return mErrorText;
}

void Installer::SetErrorText(const std::string& text)
{
    std::lock_guard<std::mutex> lock(mRecordMutex.Get());
    mErrorText = text;
}

void Installer::AppendErrorText(const std::string& text)
{
    std::lock_guard<std::mutex> lock(mRecordMutex.Get());
    mErrorText += text;
}

std::string Installer::GetExtraArgument() const
{
    std::lock_guard<std::mutex> lock(mRecordMutex.Get());
    return mExtraArgument;
}

void Installer::SetExtraArgument(const std::string& argument)
{
    std::lock_guard<std::mutex> lock(mRecordMutex.Get());
    mExtraArgument = argument;
}

int32_t Installer::GetComponentState(size_t index) const
{
    std::lock_guard<std::mutex> lock(mRecordMutex.Get());
    return index < mComponents.size() ? mComponents[index].state : StatusUnknown;
}

void Installer::SetComponentState(size_t index, int32_t state)
{
    std::lock_guard<std::mutex> lock(mRecordMutex.Get());
    if (index < mComponents.size())
        mComponents[index].state = state;
}

std::vector<int32_t> Installer::GetComponentStates() const
{
    std::lock_guard<std::mutex> lock(mRecordMutex.Get());
    std::vector<int32_t> states;
    for (const auto& component : mComponents)
        states.push_back(component.state);
    return states;
}

std::vector<std::string> InstallerArguments(const std::string& path, bool silent, const std::string& extra)
{
    std::vector<std::string> arguments{path};
    if (silent)
    {
        arguments.emplace_back("/VERYSILENT");
        arguments.emplace_back("/NORESTART");
    }
    if (!extra.empty())
        arguments.push_back(extra);
    return arguments;
}

namespace
{

bool RunProgram(const std::string& path, const std::vector<std::string>& arguments)
{
    int exitCode = -1;
    std::string error;
    if (!Platform::RunProcessAndWait(path, arguments, exitCode, &error))
    {
        TLOG(kInstallerRunCategory, CLog::Error, "Cannot start " << path << ": " << error);
        return false;
    }
    return exitCode == 0;
}

} // namespace

bool Installer::RunInstaller(const std::string& path, bool silent)
{
    TLOG(kInstallerRunCategory, CLog::Notice, "Open" << (silent ? " silent" : "") << " installer " << path);
    const std::string extra = GetExtraArgument();
    const bool ok = RunProgram(path, InstallerArguments(path, silent, extra));
    SetExtraArgument(std::string());
    return ok;
}

bool RunUninstaller(const std::string& path, bool silent)
{
    TLOG(kInstallerRunCategory, CLog::Notice, "Open" << (silent ? " silent" : "") << " uninstaller " << path);
    return RunProgram(path, InstallerArguments(path, silent, std::string()));
}

bool Installer::VerifyPayload(const std::filesystem::path& path, const std::string& md5, const std::string& sha256)
{
    const std::string text = path.string();
    // Nothing from the catalogue runs or unpacks unless its SHA-256 is known and matches.
    if ((!md5.empty() && FileMd5(path) != md5) || sha256.empty() || FileSha256(path) != sha256)
    {
        TLOG(kInstallerRunCategory, CLog::Error, "Invalid checksum of installer " << text);
        SetErrorText("Checksum failed " + text + "\n");
        return false;
    }
    return true;
}

void Installer::Install()
{
    const std::string path = mInstallerPath.string();
    TLOG(kInstallerRunCategory, CLog::Notice, "Run " << path << " " << GetExtraArgument());
    try
    {
        if (!std::filesystem::exists(mInstallerPath))
        {
            TLOG(kInstallerRunCategory, CLog::Error, QuotedForLog(path) << " does not exist");
            SetErrorText("Installer file does not exist on disk:\n" + path + "\n");
            mState.store(StatusInstallError);
            return;
        }
        if (!VerifyPayload(mInstallerPath, mChecksum, mSha256))
        {
            mState.store(StatusInstallError);
            return;
        }
        if (GetPayloadExtension(mInstallerPath) == ".zip")
        {
            if (Unzip(path))
            {
                mState.store(StatusInstallComplete);
            }
            else
            {
                TLOG(kInstallerRunCategory, CLog::Error, "Unzip failed of installer " << path);
                SetErrorText("Unzip failed " + path + "\n");
                mState.store(StatusError);
            }
            return;
        }
        // Only a checked file becomes executable, and only for its owner.
        std::filesystem::permissions(mInstallerPath, std::filesystem::perms::owner_exec,
                                     std::filesystem::perm_options::add);
        if (RunInstaller(path, mSilent))
        {
            TLOG(kInstallerRunCategory, CLog::Notice, "Install ok for installer " << path);
            mState.store(StatusInstallComplete);
        }
        else if (mSilent && RunInstaller(path, false))
        {
            TLOG(kInstallerRunCategory, CLog::Notice,
                 "Install firstly failed with silent install then succeed for installer " << path);
            mState.store(StatusInstallComplete);
        }
        else
        {
            TLOG(kInstallerRunCategory, CLog::Error, "Install failed for installer " << path);
            AppendErrorText("\nInstall failed " + path + "\n");
            mState.store(StatusInstallError);
        }
    }
    catch (const std::filesystem::filesystem_error& e)
    {
        TLOG(kInstallerRunCategory, CLog::Error, "Failed to run installer: " << e.what());
        SetErrorText("Failed to run installer " + path + " " + e.what() + "\n");
        mState.store(StatusInstallError);
    }
}

void Installer::InstallComponents(const std::string& componentKind)
{
    if (!componentKind.empty())
    {
        for (size_t i = 0; i < mComponents.size(); ++i)
        {
            if (mComponents[i].kind == componentKind)
            {
                mState.store(InstallComponent(i) ? StatusInstallComplete : StatusInstallError);
                return;
            }
        }
        mState.store(StatusInstallError);
        return;
    }
    for (size_t i = 0; i < mComponents.size(); ++i)
    {
        if (!InstallComponent(i))
        {
            TLOG(kInstallerRunCategory, CLog::Error, "Failed to run installer: " << mComponents[i].path.string());
            mState.store(StatusInstallError);
            return;
        }
    }
    mState.store(StatusInstallComplete);
}

bool Installer::InstallComponent(size_t index)
{
    const InstallerComponent& component = mComponents[index];
    if (mComponentKind.empty() && GetComponentState(index) != StatusInstallerAvailable)
        return true;
    const std::string path = component.path.string();
    TLOG(kInstallerRunCategory, CLog::Notice, "Run " << path << " " << GetExtraArgument());
    try
    {
        if (!std::filesystem::exists(component.path))
        {
            TLOG(kInstallerRunCategory, CLog::Error, QuotedForLog(path) << " does not exist");
            SetErrorText("File not existing " + path + "\n");
            mState.store(StatusInstallError);
            return false;
        }
        if (!VerifyPayload(component.path, component.checksum, component.sha256))
            return false;
        if (GetPayloadExtension(component.path) == ".zip")
        {
            if (Unzip(path))
            {
                SetComponentState(index, StatusInstallComplete);
                mState.store(StatusInstallInProgress);
                return true;
            }
            SetComponentState(index, StatusError);
            mState.store(StatusError);
            TLOG(kInstallerRunCategory, CLog::Error, "Unzip failed for installer " << path);
            SetErrorText("Unzip failed " + path + "\n");
            return false;
        }
        std::filesystem::permissions(component.path, std::filesystem::perms::owner_exec,
                                     std::filesystem::perm_options::add);
        bool ok = RunInstaller(path, true);
        if (ok)
        {
            TLOG(kInstallerRunCategory, CLog::Notice, "Install ok for installer " << path);
        }
        else if (mSilent && RunInstaller(path, false))
        {
            TLOG(kInstallerRunCategory, CLog::Notice,
                 "Install firstly failed with silent install then succeed for installer " << path);
            ok = true;
        }
        if (!ok)
        {
            mState.store(StatusInstallError);
            AppendErrorText("\nInstall failed " + path + "\n");
            TLOG(kInstallerRunCategory, CLog::Error, "Error during install of " << path);
            return false;
        }
        SetComponentState(index, StatusInstallComplete);
        mState.store(StatusInstallInProgress);
        return true;
    }
    catch (const std::filesystem::filesystem_error& e)
    {
        TLOG(kInstallerRunCategory, CLog::Error, "Failed to run installer: " << e.what());
        SetErrorText("Failed to run installer " + path + " " + e.what() + "\n");
        mState.store(StatusInstallError);
        return false;
    }
}

bool Installer::Unzip(const std::string& zipPath)
{
    const std::filesystem::path target =
        mUnzipFolder.empty() ? std::filesystem::path(zipPath).parent_path() : std::filesystem::path(mUnzipFolder);
    try
    {
        {
            std::ifstream in(zipPath, std::ios::binary);
            if (!in)
                return false;
            // Every entry is checked before anything is written: an archive may only fill its
            // own folder. (Links are never made: the extraction writes every entry as a file.)
            const Poco::Zip::ZipArchive archive(in);
            for (auto it = archive.fileInfoBegin(); it != archive.fileInfoEnd(); ++it)
            {
                if (!InstallerRunIsSafeEntryName(it->second.getFileName()))
                {
                    TLOG(kInstallerRunCategory, CLog::Error, "Archive entry refused: " << it->second.getFileName());
                    return false;
                }
            }
            for (auto it = archive.headerBegin(); it != archive.headerEnd(); ++it)
            {
                if (!InstallerRunIsSafeEntryName(it->second.getFileName()))
                {
                    TLOG(kInstallerRunCategory, CLog::Error, "Archive entry refused: " << it->second.getFileName());
                    return false;
                }
            }
        }
        std::ifstream in(zipPath, std::ios::binary);
        if (!in)
            return false;
        std::filesystem::create_directories(target);
        Poco::Zip::Decompress decompress(in, Poco::Path::forDirectory(target.string()));
        ExtractErrors errors;
        decompress.EError += Poco::delegate(&errors, &ExtractErrors::OnError);
        decompress.decompressAllFiles();
        decompress.EError -= Poco::delegate(&errors, &ExtractErrors::OnError);
        return errors.count == 0;
    }
    catch (const std::exception& e)
    {
        TLOG(kInstallerRunCategory, CLog::Error, "Unzip of " << zipPath << " failed: " << e.what());
        return false;
    }
}

} // namespace Tarvel::UpdateManager
