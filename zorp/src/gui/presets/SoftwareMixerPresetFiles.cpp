// The preset files of the software mixer's toolbar: the list read from the two roots, and
// loading, saving, renaming, deleting and importing presets.
#include <algorithm>
#include <filesystem>
#include <stdexcept>
#include <string_view>
#include <system_error>

#include "CLog.h"
#include "Controller/App/IBaltaroWindowHost.h"
#include "Controller/Presets/PresetFileCommands.h"
#include "gui/presets/SoftwareMixerToolbar.h"
#include "core/widgets/buttons/IButton.h"

namespace Tarvel::Baltaro
{

namespace fs = std::filesystem;

namespace
{

constexpr const char* kSoftwareMixerPresetFilesCategory = "preset";

bool Exists(const std::string& path)
{
    std::error_code error;
    return fs::exists(path, error);
}

bool IsFolder(const std::string& path)
{
    std::error_code error;
    return fs::is_directory(path, error);
}

// A missing folder is created; a failure that leaves no folder is an error.
void EnsureFolder(const std::string& path)
{
    if (IsFolder(path))
        return;
    std::error_code error;
    fs::create_directories(path, error);
    if (!IsFolder(path))
        throw fs::filesystem_error("Cannot create the preset folder", path, error);
}

bool EndsWith(std::string_view text, std::string_view end)
{
    return text.size() >= end.size() && text.compare(text.size() - end.size(), end.size(), end) == 0;
}

// Compares two names as a reader does, ASCII letters case aside (UTF-8 bytes beyond ASCII as
// they are): below, equal or above 0.
int SoftwareMixerPresetFilesCompareFolded(const std::string& a, const std::string& b)
{
    const auto fold = [](char c) {
        return c >= 'A' && c <= 'Z' ? static_cast<unsigned char>(c - 'A' + 'a') : static_cast<unsigned char>(c);
    };
    const size_t common = std::min(a.size(), b.size());
    for (size_t i = 0; i < common; ++i)
        if (fold(a[i]) != fold(b[i]))
            return fold(a[i]) < fold(b[i]) ? -1 : 1;
    return a.size() == b.size() ? 0 : (a.size() < b.size() ? -1 : 1);
}

} // namespace

// ---- Names ----------------------------------------------------------------------------------

std::string SoftwareMixerToolbar::CutName(const std::string& name, size_t maxBytes)
{
    if (name.size() <= maxBytes)
        return name;
    size_t end = maxBytes;
    // The first byte left out must start a character, else its whole character goes.
    while (end > 0 && (static_cast<unsigned char>(name[end]) & 0xC0) == 0x80)
        --end;
    return name.substr(0, end);
}

bool SoftwareMixerToolbar::IsSafeName(const std::string& name)
{
    if (name == "." || name == "..")
        return false;
    for (const char c : name)
    {
        const auto byte = static_cast<unsigned char>(c);
        if (c == '/' || c == '\\' || byte < 0x20 || byte == 0x7F)
            return false;
    }
    return true;
}

bool SoftwareMixerToolbar::IsImportableName(const std::string& name)
{
    for (const char c : name)
    {
        if (static_cast<unsigned char>(c) > 0x7F)
            return false;
        if (std::string_view("<>:\"/\\|?*").find(c) != std::string_view::npos)
            return false;
    }
    return IsSafeName(name);
}

std::string SoftwareMixerToolbar::NameOfPath(const std::string& path)
{
    const size_t slash = path.rfind('/');
    const size_t start = slash == std::string::npos ? 0 : slash + 1;
    const size_t dot = path.rfind('.');
    if (dot == std::string::npos || (slash != std::string::npos && dot < slash))
        return path.substr(start);
    return path.substr(start, dot - start);
}

std::string SoftwareMixerToolbar::PresetPath(const std::string& name, bool factory) const
{
    if (!IsSafeName(name))
        throw std::invalid_argument(kUnsupportedName);
    const std::string folder = factory ? GetFactoryFolder() : GetUserFolder();
    const std::string path = folder + "/" + name + kExtension;
    // The name holds no separator; the file must still lie directly in its folder.
    if (fs::path(path).lexically_normal().parent_path() != fs::path(folder).lexically_normal())
        throw std::invalid_argument(kUnsupportedName);
    return path;
}

// ---- The list ---------------------------------------------------------------------------------

std::vector<PresetListEntry> SoftwareMixerToolbar::ListPresets(const std::vector<std::string>& roots)
{
    std::vector<PresetListEntry> list;
    for (const std::string& root : roots)
    {
        if (!IsFolder(root))
            continue;
        std::error_code error;
        fs::recursive_directory_iterator it(root, fs::directory_options::skip_permission_denied, error);
        for (; !error && it != fs::recursive_directory_iterator(); it.increment(error))
        {
            std::error_code typeError;
            if (!it->is_regular_file(typeError))
                continue;
            // Read off the path's text: the walk joins each name to its folder with one '/'.
            const std::string& path = it->path().native();
            const size_t slash = path.rfind('/');
            const std::string_view file = std::string_view(path).substr(slash == std::string::npos ? 0 : slash + 1);
            if (!EndsWith(file, kExtension))
                continue;
            std::string_view folder =
                slash == std::string::npos ? std::string_view() : std::string_view(path).substr(0, slash);
            folder = folder.substr(folder.rfind('/') == std::string_view::npos ? 0 : folder.rfind('/') + 1);
            list.push_back({NameOfPath(path), folder == "Factory"});
        }
        if (error)
            TLOG(kSoftwareMixerPresetFilesCategory, CLog::Warning,
                 "Preset search stopped in " << root << ": " << error.message());
    }
    // The folders list their files in no particular order: the factory presets come first,
    // then the user's, each by name as a reader looks a name up (case aside).
    std::stable_sort(list.begin(), list.end(), [](const PresetListEntry& a, const PresetListEntry& b) {
        if (a.factory != b.factory)
            return a.factory;
        const int folded = SoftwareMixerPresetFilesCompareFolded(a.name, b.name);
        return folded != 0 ? folded < 0 : a.name < b.name;
    });
    return list;
}

void SoftwareMixerToolbar::RefreshPresetList()
{
    m_presetList = ListPresets({m_factoryRoot, m_userRoot});
}

void SoftwareMixerToolbar::UntickOtherEntries()
{
    for (JuceTarvelLib::IButton* entry : m_entryButtons)
        if (entry != nullptr && entry->getName().toStdString() != m_currentName && entry->GetToggleState())
            entry->SetToggleState(false);
}

// ---- Operations -------------------------------------------------------------------------------

bool SoftwareMixerToolbar::ApplyPreset(const std::string& name, bool factory)
{
    const std::string path = PresetPath(name, factory);
    if (Exists(path))
    {
        // A file that cannot be read changes nothing (the import puts back what it applied),
        // and the current preset stays the one named.
        try
        {
            if (m_controller != nullptr && !ImportPresetFile(m_controller->GetPresetFileHost(), path))
                throw std::runtime_error("no version line");
        }
        catch (const std::exception& error)
        {
            TLOG(kSoftwareMixerPresetFilesCategory, CLog::Warning,
                 "The preset " << path << " cannot be read: " << error.what());
            RefreshPresetList();
            return false;
        }
        m_currentName = name;
        m_factory = factory;
        RefreshPresetList();
        m_modified = false;
        RefreshPresetNameDisplay();
        PushPresetStateToParameters();
        UntickOtherEntries();
        return true;
    }
    TLOG(kSoftwareMixerPresetFilesCategory, CLog::Error, "Cannot find factory default preset.");
    m_factory = factory;
    if (m_controller != nullptr)
        ResetPresetParameters(m_controller->GetPresetFileHost());
    m_currentName = kDefaultPreset;
    m_modified = false;
    RefreshPresetNameDisplay();
    PushPresetStateToParameters();
    return true;
}

void SoftwareMixerToolbar::SavePresetAs(const std::string& name)
{
    try
    {
        const std::string cut = CutName(name, static_cast<size_t>(std::max(m_maxNameLength, 0)));
        const std::string path = PresetPath(cut, false);
        m_currentName = cut;
        m_factory = false;
        EnsureFolder(m_userRoot);
        EnsureFolder(GetUserFolder());
        if (m_controller != nullptr)
            ExportPresetFile(m_controller->GetPresetFileHost(), path);
        RefreshPresetList();
        m_modified = false;
        RefreshPresetNameDisplay();
        PushPresetStateToParameters();
        UntickOtherEntries();
        SetBusy(false);
    }
    catch (...)
    {
        // A flow waiting for this save stops waiting and does not go on.
        SetBusy(false);
        m_saveFailed = true;
        throw;
    }
}

void SoftwareMixerToolbar::RenamePreset(const std::string& newName)
{
    const std::string cut = CutName(newName, static_cast<size_t>(std::max(m_maxNameLength, 0)));
    const std::string to = PresetPath(cut, false);
    // A current name that could not be a file has no file to move.
    const std::string from = IsSafeName(m_currentName) ? PresetPath(m_currentName, false) : std::string();
    m_currentName = cut;
    if (!from.empty() && Exists(from) && from != to)
    {
        std::error_code error;
        fs::rename(from, to, error);
        if (error == std::errc::cross_device_link)
        {
            error.clear();
            fs::copy_file(from, to, fs::copy_options::overwrite_existing, error);
            if (!error)
                fs::remove(from, error);
        }
        if (error)
            throw fs::filesystem_error("Cannot rename the preset", from, to, error);
    }
    RefreshPresetList();
    RefreshPresetNameDisplay();
    PushPresetStateToParameters();
    UntickOtherEntries();
}

void SoftwareMixerToolbar::DeletePreset()
{
    const std::string path = PresetPath(m_currentName, false);
    if (Exists(path))
    {
        std::error_code error;
        fs::remove(path, error);
        if (error)
            throw fs::filesystem_error("Cannot delete the preset", path, error);
    }
    m_modified = false;
    ApplyPreset(kDefaultPreset, true);
    RefreshPresetList();
}

void SoftwareMixerToolbar::ImportPresetFromFile(const std::string& path)
{
    const std::string name = NameOfPath(path);
    if (!IsImportableName(name))
        return ShowImportFailed(kUnsupportedName);
    // A file that is no preset (empty, a folder, cut short) is refused: saving it would make a
    // preset of whatever the mixer holds now. So is one with a damaged line, in words: its
    // preset would hold the current mix where the line's value should be.
    try
    {
        if (m_controller == nullptr || !ImportPresetFile(m_controller->GetPresetFileHost(), path, true))
            return ShowImportFailed(kImportError);
    }
    catch (const PresetFileDamaged& damaged)
    {
        return ShowImportFailed(std::string(kImportError) + " " + std::filesystem::path(path).filename().string() +
                                ", " + damaged.Reason() + ".");
    }
    SavePresetAs(name);
}

} // namespace Tarvel::Baltaro
