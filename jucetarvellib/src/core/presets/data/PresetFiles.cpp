/*
 * Reads and writes whole preset files, turning their text into records and back through the
 * archive functions, and works out the folders they live in. A read parses the text, then may
 * correct the names from the file's location, takes a factory preset's favourite flag from a side
 * file and fills or upgrades fields. A save makes the folder, builds the text, parses it back to
 * compare, and only then replaces the file atomically. Refused input mostly comes back as false,
 * while archive errors and failed writes are thrown as PresetArchiveError, so callers must handle
 * both.
 */
#include "core/presets/data/PresetFiles.h"

#include "core/presets/data/PresetArchive.h"
#include "core/presets/data/PresetData.h"
#include "core/presets/data/PresetLog.h"
#include "core/presets/taxonomy/ProductCatalogue.h"

#include "Resources.h"
#include "platform/AtomicFile.h"
#include "platform/RegularFile.h"
#include "platform/PlatformFolders.h"

#include <fstream>
#include <iterator>
#include <optional>
#include <string_view>

namespace Tarvel::JuceTarvelLib
{

namespace
{

// Streaming a path puts it in double quotes and escapes quotes inside it, which keeps names with
// spaces readable in a log line.
std::string PresetFilesQuoted(const std::filesystem::path& path)
{
    std::ostringstream out;
    out << path;
    return out.str();
}

// The whole file, or nothing when it is no regular file or cannot be read: a FIFO picked as
// a preset would otherwise block the reader for good.
std::optional<std::string> PresetFilesReadWholeFile(const std::string& file)
{
    // 256 MiB, handed to the reader as its limit. Any result but Read ends as nothing, so callers
    // cannot tell a missing file from a refused one.
    constexpr size_t kPresetFilesMaxBytes = 256u * 1024 * 1024;
    std::string text;
    if (Platform::ReadRegularFile(file, kPresetFilesMaxBytes, text) != Platform::RegularFileRead::Read)
        return std::nullopt;
    return text;
}

// Archive errors name the file they came from.
template <typename Parse>
auto ParseFile(const std::filesystem::path& file, std::string_view text, Parse parse)
{
    // The kind is passed on unchanged, so a caller can still branch on it; only the message grows.
    // Exceptions of other types go through without the file name.
    try
    {
        return parse(text);
    }
    catch (const PresetArchiveError& error)
    {
        throw PresetArchiveError(error.GetKind(), std::string(error.what()) + " in " + file.string());
    }
}

// For callers that cannot go on without the text: what ReadPresetFile reports as false is an
// eInputStream error here.
std::string RequireFile(const std::filesystem::path& file)
{
    auto text = PresetFilesReadWholeFile(file.string());
    if (!text)
        throw PresetArchiveError(PresetArchiveError::eInputStream, "Could not read preset file " + file.string());
    return std::move(*text);
}

void WriteAtomically(const std::filesystem::path& file, const std::string& text)
{
    std::string error;
    if (!Platform::WriteFileAtomically(file.string(), text, &error))
    {
        PRESET_LOG_LOCATED(CLog::Error, "could not write preset file " << file.string() << ": " << error);
        throw PresetArchiveError(PresetArchiveError::eOutputStream,
                                 "Could not write preset file " + file.string() + ": " + error);
    }
    PRESET_LOG_LOCATED(CLog::Notice, "save preset to file : " << PresetFilesQuoted(file));
}

// Cuts at the last slash of either sort: "/a/b" gives "/a", and a text without a separator gives
// an empty string.
std::string FolderPart(const std::string& path)
{
    auto cut = path.find_last_of("/\\");
    return cut == std::string::npos ? std::string() : path.substr(0, cut);
}

} // namespace

bool IsPlainFileName(std::string_view name)
{
    // The explicit length 3 keeps the NUL in the set; built from the literal alone, the view would
    // end before it.
    return !name.empty() && name != "." && name != ".." &&
           name.find_first_of(std::string_view("/\\\0", 3)) == std::string_view::npos;
}

bool PresetData::ReadPresetFile(const std::filesystem::path& file, PresetData& preset, int flags)
{
    std::string bytes;
    return ReadPresetFile(file, preset, flags, bytes);
}

// The caller's preset is assigned at the very end, so it stays untouched when the file cannot be
// read or a step throws. bytes gets the text as it was read, before a name correction may rewrite
// the file, and is emptied when there was nothing to read.
bool PresetData::ReadPresetFile(const std::filesystem::path& file, PresetData& preset, int flags, std::string& bytes)
{
    auto text = PresetFilesReadWholeFile(file.string());
    if (!text)
    {
        bytes.clear();
        PRESET_LOG_LOCATED(CLog::Error, "Could not read preset. File not found: " << PresetFilesQuoted(file));
        return false;
    }
    bytes = std::move(*text);
    PresetData read = ParseFile(file, bytes, [](std::string_view t) { return ReadPresetArchive(t); });
    if ((flags & eRead_CheckAgainstFileSystem) != 0)
        CheckPresetDataAgainstFileSystem(file, read.mId);
    // The result is ignored on purpose of the flow: without a usable side file the favourite flag
    // from the archive stands.
    if (read.mId.mIsFactory)
        ReadInfoFile(file, read.mId);
    // -1 is the field's default, meaning the archive gave no variation; a stored one is not
    // overridden.
    if (read.mId.mVariationIdx == -1)
        read.UpdateVariationFromParameter();
    const auto& id = read.mId;
    // The part fields are refreshed only if neither part has both an instrument and a version. One
    // complete part is enough to skip this: part 1 with both set and part 2 at 0 is left alone.
    if ((id.mInstrumentIdx == 1 || id.mInstrumentIdx == 50 || id.mInstrumentIdx == 60) &&
        (id.mInstrumentPart1 == 0 || id.mInstVersionPart1.empty()) &&
        (id.mInstrumentPart2 == 0 || id.mInstVersionPart2.empty()))
        read.RefreshPartFields();
    if ((flags & eRead_Upgrade) != 0)
        read.Upgrade();
    PRESET_LOG_LOCATED(CLog::Info, "+ preset " << read.mId.mName << " in bank " << read.mId.mPackName << " from file "
                                               << PresetFilesQuoted(file));
    preset = std::move(read);
    return true;
}

// Parses the head alone, for callers that need the identity and not the parameters. Unlike
// ReadPresetFile it throws when the file cannot be read, and it writes to id straight away, so a
// later throw leaves the parsed head there. The upgrade covers the taxonomy only.
bool PresetData::ReadPresetId(const std::filesystem::path& file, PresetDataId& id, int flags)
{
    std::string text = RequireFile(file);
    id = ParseFile(file, text, [](std::string_view t) { return ReadPresetHead(t); });
    if ((flags & eRead_CheckAgainstFileSystem) != 0)
        CheckPresetDataAgainstFileSystem(file, id);
    if (id.mIsFactory)
        ReadInfoFile(file, id);
    if ((flags & eRead_Upgrade) != 0)
        id.UpgradeTaxonomy();
    return true;
}

// Maps root/instrument/kind/bank/name to root/FactoryEdit/instrument/kind/bank/name.info. So
// "/p/Inst/Factory/Vintage Factory/Pad" gives "/p/FactoryEdit/Inst/Factory/Factory/Pad.info". The
// quick branch and the path based one must be changed together.
std::string PresetData::InfoFilePath(const std::filesystem::path& file)
{
    // A path with no doubled or trailing separator (every path a folder walk gives) is cut at
    // its last four separators: the names the path's own decomposition gives, without the
    // allocations of building a path object for each part (a folder scan asks once a file).
    const std::string& text = file.native();
    constexpr size_t kParts = 4; // name, bank, kind, instrument
    size_t cuts[kParts] = {};
    bool plain = !text.empty() && text.back() != '/' && text.find("//") == std::string::npos;
    size_t end = text.size();
    for (size_t i = 0; plain && i < kParts; ++i)
    {
        // Walks from the right: cuts[0] is the slash before the name, cuts[3] the one before the
        // instrument. The test for 0 stops end - 1 from wrapping when the last cut was the leading
        // slash. With fewer than four slashes plain turns false and the slower branch takes over.
        const size_t cut = end == 0 ? std::string::npos : text.rfind('/', end - 1);
        plain = cut != std::string::npos;
        cuts[i] = end = cut;
    }
    if (plain)
    {
        const std::string_view view(text);
        std::string_view bank = view.substr(cuts[1] + 1, cuts[0] - cuts[1] - 1);
        if (bank == "Vintage Factory")
            bank = "Factory";
        std::string info;
        // The result is at most 17 characters longer than the path ("FactoryEdit/" and ".info"),
        // so 24 spares a second allocation.
        info.reserve(text.size() + 24);
        info.append(view.substr(0, cuts[3])).append("/FactoryEdit/");
        // The length runs up to and including the slash at cuts[1]: with cuts[3] = 2 and cuts[1] =
        // 15, the 13 characters from index 3 are "Inst/Factory/".
        info.append(view.substr(cuts[3] + 1, cuts[1] - cuts[3])); // instrument/kind/
        info.append(bank).append(1, '/').append(view.substr(cuts[0] + 1)).append(".info");
        return info;
    }
    const auto bankFolder = file.parent_path();
    const auto kindFolder = bankFolder.parent_path();
    const auto instrumentFolder = kindFolder.parent_path();
    const auto root = instrumentFolder.parent_path();
    std::string bank = bankFolder.filename().string();
    if (bank == "Vintage Factory")
        bank = "Factory";
    return (root / "FactoryEdit" / instrumentFolder.filename() / kindFolder.filename() / bank /
            (file.filename().string() + ".info"))
        .string();
}

// The side file is optional, so a missing, unreadable or malformed one gives false and leaves the
// favourite flag alone; no exception derived from std::exception gets out.
bool PresetData::ReadInfoFile(const std::filesystem::path& file, PresetDataId& id)
{
    try
    {
        const auto text = PresetFilesReadWholeFile(InfoFilePath(file));
        if (!text)
            return false;
        id.mIsFavorite = ReadFactoryModifiedArchive(*text);
        return true;
    }
    catch (const std::exception&)
    {
        return false;
    }
}

// The location on disk wins over the names in the archive: a file Deep in folder Bass ends up
// named Deep in pack Bass, both in id and in the file itself. A read with this check can therefore
// write.
void PresetData::CheckPresetDataAgainstFileSystem(const std::filesystem::path& file, PresetDataId& id)
{
    const std::string name = file.filename().string();
    const std::string parent = file.parent_path().filename().string();
    // A playlist preset may lie in a folder that is not its pack, so only its name is compared.
    if (id.mName == name && (id.mPlaylistPreset != 0 || id.mPackName == parent))
        return;
    // The caller may have parsed just the head, and the rewrite needs the full preset, so the file
    // is read again.
    std::string text = RequireFile(file);
    PresetData corrected = ParseFile(file, text, [](std::string_view t) { return ReadPresetArchive(t); });
    corrected.mId.mName = name;
    if (id.mPlaylistPreset == 0)
        corrected.mId.mPackName = parent;
    // Rewritten atomically: a failed write keeps the old file.
    WriteAtomically(file, WritePresetArchive(corrected));
    // Copied back after the write, so a failed write throws with id still unchanged.
    id.mName = corrected.mId.mName;
    id.mPackName = corrected.mId.mPackName;
}

// Returns false for an empty path or a preset that does not read back equal; a folder or file that
// cannot be written throws.
bool PresetData::WritePresetFile(const std::filesystem::path& file, PresetData& preset)
{
    if (file.empty())
    {
        PRESET_LOG_LOCATED(CLog::Error, "Couldn't write preset file, empty path");
        return false;
    }
    std::error_code seen;
    if (std::filesystem::exists(file, seen))
        PRESET_LOG_LOCATED(CLog::Info, "Writing preset to a file that already exists.");
    if (file.has_parent_path())
    {
        std::error_code error;
        std::filesystem::create_directories(file.parent_path(), error);
        // The error code decides, since create_directories also returns false when the folder
        // already exists.
        if (error)
        {
            PRESET_LOG_LOCATED(CLog::Error,
                               "could not make the folder of preset file " << file.string() << ": " << error.message());
            throw PresetArchiveError(PresetArchiveError::eOutputStream, "Could not make the folder " +
                                                                            file.parent_path().string() + ": " +
                                                                            error.message());
        }
    }
    std::string text = WritePresetArchive(preset);
    // Checked before the file is replaced, so a preset that does not survive its own archive
    // never overwrites a good file.
    if (ReadPresetArchive(text) != preset)
    {
        PRESET_LOG_LOCATED(CLog::Error, "error while writing preset " << preset.mId.ToString());
        return false;
    }
    WriteAtomically(file, text);
    return true;
}

bool PresetData::SaveToFile(const std::string& root)
{
    if (mId.mName.empty() || mId.mPackName.empty())
    {
        PRESET_LOG_LOCATED(CLog::Error, "can not save a preset that has no pack nor preset name : " << mId.ToString());
        return false;
    }
    // Both names become path components below root, so a separator or ".." in them would put the
    // file elsewhere.
    if (!IsPlainFileName(mId.mName) || !IsPlainFileName(mId.mPackName))
    {
        PRESET_LOG_LOCATED(CLog::Error,
                           "can not save a preset whose pack or preset name is not a file name : " << mId.ToString());
        return false;
    }
    return WritePresetFile(mId.GetFilePath(std::filesystem::path(root), mId.mIsFactory), *this);
}

// The path is taken as given, so the names need only be present; they are not compared with it.
bool PresetData::SaveToFileFromFullPath(const std::string& path)
{
    if (mId.mName.empty() || mId.mPackName.empty())
    {
        PRESET_LOG_LOCATED(CLog::Error, "can not save a preset that has no pack nor preset name : " << mId.ToString());
        return false;
    }
    if (path.empty())
    {
        PRESET_LOG_LOCATED(CLog::Error, "can not save a preset with an empty path");
        return false;
    }
    return WritePresetFile(std::filesystem::path(path), *this);
}

std::string GetPresetsFolder()
{
    auto* resources = Resources::GetInstance();
    std::string folder = FolderPart(resources->GetResourcesFolder()) + "/preset";
    std::error_code error;
    // The error code overload does not throw: a folder that cannot be examined counts as missing
    // and the fallback is used.
    if (!std::filesystem::is_directory(folder, error))
    {
        // Never created inside the installed tree, which may be read-only.
        folder = resources->GetProgramDataFolder() + "/Tarvel/Presets";
        std::filesystem::create_directories(folder, error);
    }
    TLOG("description", CLog::Info, "[CONF] Presets located on " << folder);
    return folder;
}

// Builds the path only; nothing is created or checked. On an effect, the suffix "_b" gives
// "defaultpreset_b.pref", elsewhere "defaultpreset.pref".
std::string GetDefaultPresetFilePath(const std::string& suffix)
{
    std::string config;
    Platform::GetConfigHome(config);
    return config + "/Tarvel/" + Resources::GetInstance()->GetProductName() + "/tmp/defaultpreset" +
           (PresetTaxonomy::IsCurrentProductEffect() ? suffix : std::string()) + ".pref";
}

} // namespace Tarvel::JuceTarvelLib
