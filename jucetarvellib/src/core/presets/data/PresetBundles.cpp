/*
 * Packs presets into a zip and takes them out again. A preset's entry is its archive, followed by
 * a second archive with its additional files if it has any, while an entry ending in .png holds
 * only a file list with the bank image. Export collects the whole zip in memory and writes it in
 * one go at the end. Import first decodes all entries, then writes the image, then the files of
 * one preset after another, and replaces the caller's list last. A preset whose files can't be
 * written goes to the failed list, and the others still come in.
 */
#include "core/presets/data/PresetBundles.h"

#include "core/presets/data/PresetFiles.h"
#include "core/presets/data/PresetLog.h"
#include "core/presets/taxonomy/ProductCatalogue.h"

#include "Resources.h"
#include "ZipFile.h"
#include "platform/AtomicFile.h"
#include "platform/RegularFile.h"

#include <fstream>
#include <iterator>
#include <limits>
#include <map>
#include <set>
#include <sstream>

namespace Tarvel::JuceTarvelLib
{

namespace
{

// Counts bytes, not characters, so a name with accents holds fewer than 24 letters.
constexpr size_t MaxPackNameBytes = 24;
// A bundle names its files; more than this per preset, or longer paths, is not a preset's.
constexpr size_t MaxFilesPerPreset = 256;
constexpr size_t MaxDestinationLength = 1024;
constexpr std::string_view PngSignature("\x89PNG\r\n\x1a\n", 8);

std::string Trimmed(const std::string& text)
{
    // A fixed ASCII set instead of isspace, so the locale plays no part and the bytes of UTF-8
    // characters are never taken for blanks. A text of blanks alone becomes empty.
    auto isBlank = [](char c) { return c == ' ' || c == '\t' || c == '\n' || c == '\r' || c == '\v' || c == '\f'; };
    size_t begin = 0;
    size_t end = text.size();
    while (begin < end && isBlank(text[begin]))
        ++begin;
    while (end > begin && isBlank(text[end - 1]))
        --end;
    return text.substr(begin, end - begin);
}

// At most max bytes, never splitting a UTF-8 character.
std::string PresetBundlesCutUtf8(const std::string& text, size_t max)
{
    if (text.size() <= max)
        return text;
    size_t cut = max;
    // text[cut] is the first byte to be dropped. If it continues a character, the cut moves back
    // to where that character starts: with max 24 and a two-byte character at offsets 23 and 24,
    // the result has 23 bytes.
    while (cut > 0 && (static_cast<unsigned char>(text[cut]) & 0xC0) == 0x80)
        --cut;
    return text.substr(0, cut);
}

// Relative, no "..", no root or drive, not too long: the file stays under the root.
bool IsSafeDestination(const std::filesystem::path& destination)
{
    const std::string text = destination.generic_string();
    // The root check adds to the absolute one: on Windows "C:x" and a path with only a leading
    // slash are not absolute, yet would still leave the root when appended to it.
    if (text.empty() || text.size() > MaxDestinationLength || destination.is_absolute() || destination.has_root_path())
        return false;
    // Refused on all platforms, even where backslash and colon are ordinary characters, so a
    // bundle is judged alike everywhere. A zero byte would end the path early in system calls.
    if (text.find('\\') != std::string::npos || text.find(':') != std::string::npos ||
        text.find('\0') != std::string::npos)
        return false;
    // Compares whole path parts, so a name such as "a..b" passes.
    for (const auto& part : destination)
        if (part == ".." || part == ".")
            return false;
    return true;
}

// Whether the file at path holds exactly content.
bool HoldsSameBytes(const std::filesystem::path& path, const std::string& content)
{
    std::error_code error;
    // The size is compared first, which spares reading a file that can't match. A file whose size
    // can't be read counts as different.
    if (std::filesystem::file_size(path, error) != content.size() || error)
        return false;
    std::ifstream in(path, std::ios::binary);
    std::string bytes{std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
    return !in.bad() && bytes == content;
}

// A preset's files, all or none: every destination is checked first, a file only goes where
// nothing lies (the same bytes already there count as written), and what was written is taken
// back when a later file fails. Nothing of the user's is replaced.
bool WriteAdditionalFiles(const std::vector<FileToImport>& files, const std::filesystem::path& root)
{
    namespace fs = std::filesystem;
    if (files.size() > MaxFilesPerPreset)
    {
        PRESET_LOG_LOCATED(CLog::Error, "Too many additional files: " << files.size());
        return false;
    }
    // content points into the caller's list, which must stay unchanged until the writing is done.
    struct Planned
    {
        fs::path target;
        const std::string* content;
    };
    std::vector<Planned> planned;
    std::map<std::string, const std::string*> seen;
    for (const auto& file : files)
    {
        // A file without a folder is left out but doesn't fail the preset: "kick.wav" is skipped,
        // "Samples/kick.wav" goes on.
        if (!file.mDestination.has_parent_path())
        {
            PRESET_LOG_LOCATED(CLog::Error, "Additional file: " << file.mDestination.generic_string()
                                                                << " has an empty parent directory");
            continue;
        }
        if (!IsSafeDestination(file.mDestination))
        {
            PRESET_LOG_LOCATED(CLog::Error, "Couldn't import additional file: " << file.mDestination.generic_string());
            return false;
        }
        // Normalised, so "a//b" and "a/b" count as one destination. Given twice with equal bytes
        // it is planned once; with different bytes the whole set is refused.
        const std::string key = file.mDestination.lexically_normal().generic_string();
        if (const auto found = seen.find(key); found != seen.end())
        {
            if (*found->second == file.mContent)
                continue;
            PRESET_LOG_LOCATED(CLog::Error, "Couldn't import additional file: " << key << " is given twice");
            return false;
        }
        seen.emplace(key, &file.mContent);
        const fs::path target = root / file.mDestination;
        std::error_code error;
        // Walks down from the root and stops at the first missing folder, since nothing can lie
        // below it. A link to a folder passes here, while a link at the target itself counts as
        // something in place.
        fs::path at = root;
        for (const fs::path& part : file.mDestination.parent_path())
        {
            at /= part;
            const fs::file_type type = fs::status(at, error).type();
            if (type == fs::file_type::not_found)
                break;
            if (type != fs::file_type::directory)
            {
                PRESET_LOG_LOCATED(CLog::Error, "Additional file: could not creat folder for : "
                                                    << target.string() << " (a file lies at " << at.string() << ")");
                return false;
            }
        }
        // Equal bytes already in place are neither planned nor recorded as made, so taking back
        // never removes a file that was there before.
        const fs::file_type type = fs::symlink_status(target, error).type();
        if (type == fs::file_type::not_found)
            planned.push_back({target, &file.mContent});
        else if (type != fs::file_type::regular || !HoldsSameBytes(target, file.mContent))
        {
            PRESET_LOG_LOCATED(CLog::Error, "Couldn't import additional file: " << target.string()
                                                                                << " would replace a file in place");
            return false;
        }
    }

    // Folders and files made by this call, in the order of creation. Removal runs backwards, so a
    // folder's files are gone before the folder is tried.
    std::vector<fs::path> made;
    const auto takeBack = [&made] {
        std::error_code ignored;
        for (auto it = made.rbegin(); it != made.rend(); ++it)
            fs::remove(*it, ignored); // a folder only when empty
    };
    for (const Planned& file : planned)
    {
        std::vector<fs::path> missing;
        std::error_code error;
        // Collects missing folders from the deepest upwards and creates them in reverse. For
        // root/a/b/c.wav with only root present, the list is b, a, and a is made first.
        for (fs::path at = file.target.parent_path();
             !at.empty() && fs::symlink_status(at, error).type() == fs::file_type::not_found; at = at.parent_path())
            missing.push_back(at);
        for (auto it = missing.rbegin(); it != missing.rend(); ++it)
        {
            // create_directory returns false when the folder has appeared meanwhile. That counts
            // as a failure, so made never lists a folder that someone else created.
            if (!fs::create_directory(*it, error) || error)
            {
                PRESET_LOG_LOCATED(CLog::Error,
                                   "Additional file: could not creat folder for : " << file.target.string());
                takeBack();
                return false;
            }
            made.push_back(*it);
        }
        // Looked at again because the plan may be out of date, for instance when two destinations
        // differ only in case and the file system treats them as one.
        if (fs::symlink_status(file.target, error).type() != fs::file_type::not_found ||
            !Platform::WriteFileAtomically(file.target.string(), *file.content))
        {
            PRESET_LOG_LOCATED(CLog::Error, "Couldn't import additional file: " << file.target.string());
            takeBack();
            return false;
        }
        made.push_back(file.target);
    }
    return true;
}

// A file a preset names: read only when it is a regular file (a FIFO would block the export
// for good), at most what a stored zip entry can hold.
std::string ReadWholeFile(const std::filesystem::path& file, bool& ok)
{
    // The text is meaningful only when ok comes back true; the reason for a refusal goes to the
    // log.
    std::string text;
    std::string reason;
    const auto read = Platform::ReadRegularFile(file.string(), std::numeric_limits<uint32_t>::max(), text, &reason);
    ok = read == Platform::RegularFileRead::Read;
    if (!ok)
        PRESET_LOG_LOCATED(CLog::Error, "Refused file to export " << file.generic_string() << ": " << reason);
    return text;
}

} // namespace

void AddFilesToStream(std::ostream& stream, const std::vector<FileToExport>& files)
{
    std::vector<FileToImport> read;
    for (const auto& file : files)
    {
        // Only adds a clearer log line. Whether the file is taken is decided by ReadWholeFile, and
        // a refused file doesn't stop the others.
        if (!std::filesystem::exists(file.mSource))
            PRESET_LOG_LOCATED(CLog::Error, "Couldn't find file to export: " << file.mSource.generic_string());
        bool ok = false;
        std::string content = ReadWholeFile(file.mSource, ok);
        if (ok)
            read.push_back({file.mDestination, std::move(content)});
    }
    // With nothing read, not even an empty list is written: the import tells by the leftover bytes
    // whether a file list follows.
    if (!read.empty())
        stream << WriteFileToImportArchive(read);
}

// Works on the caller's presets themselves, so the conversion, the origin fields and the cleared
// factory flag remain after the export.
ExportResult ExportPresetBundle(const std::filesystem::path& zip, std::vector<PresetData>& presets,
                                const ExportHook& hook)
{
    if (std::filesystem::exists(zip))
        PRESET_LOG_LOCATED(CLog::Error,
                           "This file is already existing, it is replaced when the export succeeds: " << zip.string());
    if (presets.empty())
    {
        PRESET_LOG_LOCATED(CLog::Error, "Cannot export an empty preset list");
        return {false, "Cannot export an empty preset list"};
    }
    zip::ZipFile bundle;
    for (auto& preset : presets)
    {
        auto& id = preset.mId;
        if (id.mInstrumentIdx == PresetTaxonomy::kMultiProduct && id.mMode == eMode_Single)
            preset.ConvertSorvanelSlotToPluginSingle(1, false);
        // The origin is recorded before the flag is cleared. A second export finds the flag off
        // and therefore keeps the first origin.
        if (id.mIsFactory)
        {
            id.mOriginalFactory = true;
            id.mOriginalPackName = id.mPackName;
            id.mOriginalPresetName = id.mName;
            id.mIsFactory = false;
        }
        // An index outside the catalogue gives an empty name instead of a lookup.
        const std::string instrument = id.mInstrumentIdx < PresetTaxonomy::kProductCount
                                           ? PresetTaxonomy::GetInstrumentName(id.mInstrumentIdx, true)
                                           : std::string();
        // Fixed before the hook runs, so a hook that renames the preset changes the archive but
        // not the entry's name.
        const std::string entry = id.GetFilePath(instrument, false).generic_string();
        std::vector<FileToExport> files;
        if (hook)
            hook(preset, files);
        std::stringstream stream;
        // The preset must come first: the import reads one preset archive from the start and takes
        // what remains for the file list.
        WritePresetToStream(stream, preset);
        AddFilesToStream(stream, files);
        if (!bundle.AddFile(entry, stream))
        {
            // An entry name already taken is only logged and the export goes on. Any other failure
            // ends it, before a bundle already on disk has been touched.
            if (bundle.datas.count(entry) == 0)
            {
                PRESET_LOG_LOCATED(CLog::Error, "Preset " << entry << " could not be exported in the zip");
                return {false, "Cannot export preset " + id.mName};
            }
            TLOG("common", CLog::Warning, "This file " << entry << " is already in the ZipFile");
        }
    }
    // Only the first preset decides the image, with the pack name it has after the hook.
    const std::string bank = presets.front().mId.mPackName;
    try
    {
        const auto image = std::filesystem::path(Resources::GetInstance()->GetPacksImagesFolder()) / (bank + ".png");
        // The pack name becomes part of a path here, so it has to be a plain file name. Errors
        // thrown by exists also derive from runtime_error and end in the handler below.
        if (IsPlainFileName(bank) && std::filesystem::exists(image))
        {
            std::stringstream stream;
            AddFilesToStream(stream, {{image, bank + ".png", {}}});
            if (!bundle.AddFile(bank + ".png", stream))
                PRESET_LOG_LOCATED(CLog::Error, "Bank image " << bank << ".png could not be exported in the zip");
        }
    }
    catch (const std::runtime_error&)
    {
        // No shared folder: a bundle without an image.
    }
    std::ostringstream out;
    bundle.Write(out);
    std::string error;
    if (!out.good() || !Platform::WriteFileAtomically(zip.string(), out.str(), &error))
    {
        PRESET_LOG_LOCATED(CLog::Error, "Cannot write the preset bundle " << zip.string() << ": " << error);
        return {false, "Cannot write " + zip.string()};
    }
    return {true, ""};
}

// Returns false for something that isn't a regular file or has a repeated entry name, but true
// when single presets failed or were skipped. A malformed entry throws, and presets is then
// unchanged.
bool ImportPresetBundle(const std::filesystem::path& zip, std::vector<PresetData>& presets,
                        std::vector<PresetDataId>& failed, const ImportHook& hook,
                        const std::filesystem::path& filesRoot)
{
    if (!std::filesystem::is_regular_file(zip))
    {
        PRESET_LOG_LOCATED(CLog::Error, "can only import regular files : " << zip.string());
        return false;
    }
    std::ifstream input(zip, std::ios::binary);
    zip::ZipFile bundle;
    bundle.Read(input);
    // The entries are read by name: a second entry of a name would be dropped unseen.
    std::set<std::string> names;
    for (const auto& entry : bundle.directories)
        if (!names.insert(entry.fileName).second)
        {
            PRESET_LOG_LOCATED(CLog::Error, "Refused the preset bundle " << zip.string() << ": the entry "
                                                                         << entry.fileName << " appears twice");
            return false;
        }
    const std::filesystem::path root = filesRoot.empty() ? std::filesystem::path(GetPresetsFolder()) : filesRoot;

    // Every entry is read before anything is written: a malformed one leaves no file behind.
    struct BundledPreset
    {
        PresetData preset;
        std::vector<FileToImport> files;
    };
    std::vector<BundledPreset> bundled;
    std::vector<std::pair<std::string, std::string>> images;
    for (const auto& [name, content] : bundle.datas)
    {
        // Told apart by the ending alone, and case matters.
        if (name.size() >= 4 && name.compare(name.size() - 4, 4, ".png") == 0)
        {
            auto files = ReadFileToImportArchive(content);
            // The last file of the list is the image; its destination is not used.
            if (!files.empty())
                images.emplace_back(name, std::move(files.back().mContent));
            continue;
        }
        size_t consumed = 0;
        PresetData preset;
        try
        {
            preset = ReadPresetArchive(content, &consumed);
        }
        catch (const PresetArchiveError& error)
        {
            // Keeps the kind and adds bundle and entry to the message. The plain runtime_error for
            // a version that is too high isn't caught here and passes through as it is.
            throw PresetArchiveError(error.GetKind(), std::string(error.what()) + " in " + zip.string() + ":" + name);
        }
        auto& id = preset.mId;
        id.mPlaylistPreset = 0;
        id.mPackName = PresetBundlesCutUtf8(Trimmed(id.mPackName), MaxPackNameBytes);
        id.mName = Trimmed(id.mName);
        // Checked after trimming and cutting, on the names that will be used. A preset skipped
        // here doesn't appear in failed, and an empty name isn't even logged.
        if (!IsPlainFileName(id.mPackName) || !IsPlainFileName(id.mName))
        {
            if (!id.mPackName.empty() && !id.mName.empty())
                PRESET_LOG_LOCATED(CLog::Error, "Skipped preset with an unusable name: " << name);
            continue;
        }
        std::vector<FileToImport> files;
        // consumed stops before the line break that ends the preset archive. An entry of 500 bytes
        // without files gives 499, and 500 is less than 501, so at least two more bytes mean that
        // a file list follows.
        if (content.size() >= consumed + 2)
            files = ReadFileToImportArchive(std::string_view(content).substr(consumed));
        // Runs before the destinations are checked, so files the hook adds or changes go through
        // the same checks.
        if (hook)
            hook(preset, files);
        bundled.push_back({std::move(preset), std::move(files)});
    }

    for (const auto& [name, image] : images)
    {
        // An image shorter than the signature, even an empty one, simply compares unequal.
        if (image.compare(0, PngSignature.size(), PngSignature) != 0)
        {
            PRESET_LOG_LOCATED(CLog::Error, "Bank image " << name << " is not a PNG image");
            continue;
        }
        try
        {
            const auto folder = std::filesystem::path(Resources::GetInstance()->GetPacksImagesFolder());
            // A folder that can't be created shows up as a failed write just below.
            std::error_code ignored;
            std::filesystem::create_directories(folder, ignored);
            if (!Platform::WriteFileAtomically((folder / "__Bank_Image").string(), image))
                PRESET_LOG_LOCATED(CLog::Error, "Couldn't import bank image " << name);
        }
        catch (const std::runtime_error&)
        {
            PRESET_LOG_LOCATED(CLog::Error, "Couldn't import bank image " << name);
        }
    }

    // A copy, so an exception in the loop leaves the caller's list as it was.
    std::vector<PresetData> working = presets;
    for (BundledPreset& entry : bundled)
    {
        if (!WriteAdditionalFiles(entry.files, root))
        {
            // The identity is reported as the bundle and hook left it, before the taxonomy
            // upgrade.
            failed.push_back(entry.preset.mId);
            continue;
        }
        entry.preset.mId.UpgradeTaxonomy();
        working.push_back(std::move(entry.preset));
    }
    presets = std::move(working);
    return true;
}

} // namespace Tarvel::JuceTarvelLib
