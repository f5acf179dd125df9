/*
 * Reads a legacy playlist list, plans where its presets go, and copies them into the presets
 * folder. ParseFromFile yields entries with relative paths; UpdatePathPresetToMove turns them into
 * full destinations and fills the set's moves, which CopyPlaylists then carries out. The set's
 * name is part of each destination, so it has to be final, for instance through
 * MakeUniquePlaylistName, before the planning step. Failures are logged and mostly returned as
 * false, and nothing already copied is rolled back.
 */
#include "PlaylistLegacyImporter.h"

#include "BasicTools.h"
#include "CException.h"
#include "CLog.h"
#include "XmlTools.h"
#include "core/presets/data/PresetData.h"
#include "core/presets/data/PresetFiles.h"
#include "core/presets/taxonomy/ProductCatalogue.h"

#include <system_error>

namespace Tarvel::JuceTarvelLib::UserPresets::PlaylistLegacyImporter
{

namespace
{

namespace fs = std::filesystem;

// A macro because __FILE__ and __LINE__ must expand where the message is written; a function would
// log its own position. The stream expression is pasted in, so callers can chain several values
// with <<.
#define IMPORT_LOG(level, streamExpr)                                                                                  \
    TLOG("init", (level), ::GetFileNameFromPath(__FILE__, "/\\") << ':' << __LINE__ << ' ' << streamExpr)

// Returns a copy, taken by length. A missing optional attribute gives an empty string, the same as
// one that is present but empty; a missing required one throws, which makes ParseFromFile give up
// the whole file.
std::string Attribute(const rapidxml::xml_node<>& node, const char* name, bool required)
{
    if (const rapidxml::xml_attribute<>* attribute = node.first_attribute(name))
        return std::string(attribute->value(), attribute->value_size());
    if (required)
        throw CException(std::string("Attribute (") + name + ") required not defined", __FILE__, __LINE__);
    return {};
}

// A path inside the playlist's folder: relative, no "..", no backslash.
bool IsInsidePath(const std::string& path)
{
    // A backslash separates folders on Windows but is an ordinary character elsewhere, so it is
    // refused everywhere to give the same result. An embedded null would cut the path short in
    // system calls.
    if (path.empty() || path.find('\\') != std::string::npos || path.find('\0') != std::string::npos)
        return false;
    const fs::path parsed(path);
    if (parsed.is_absolute())
        return false;
    // Whole parts are compared: "a..b/c" passes, while "a/../b" is refused although it would end
    // up inside the folder.
    for (const fs::path& part : parsed)
        if (part == "..")
            return false;
    return true;
}

// Puts the text in quotes for log messages and an & before each quote or & within it: a"b becomes
// "a&"b" and a&b becomes "a&&b".
std::string PlaylistLegacyImporterQuoted(const std::string& text)
{
    std::string quoted = "\"";
    for (char c : text)
    {
        if (c == '"' || c == '&')
            quoted += '&';
        quoted += c;
    }
    return quoted + "\"";
}

} // namespace

// The list is emptied first, so earlier contents are lost even on failure. After an exception it
// can still hold the playlists read before it; use it only when the result is true.
bool ParseFromFile(std::vector<LegacyPlaylist>& playlists, const std::string& path)
{
    playlists.clear();
    IMPORT_LOG(CLog::Info, " [ImportLegacySRN::ParseFromFile] Opening playlist XML file : " << path);
    std::error_code error;
    if (!fs::exists(path, error))
    {
        IMPORT_LOG(CLog::Info, " [ImportLegacySRN::ParseFromFile] File not found : " << path);
        return false;
    }
    try
    {
        // rapidxml nodes point into the parsed text instead of owning it, so document and text
        // live in the same scope and everything kept is copied out through Attribute.
        rapidxml::xml_document<> document;
        std::string text;
        const rapidxml::xml_node<>* root =
            LoadXmlFile(path, document, text) ? document.first_node("rootnode") : nullptr;
        if (root == nullptr)
        {
            IMPORT_LOG(CLog::Error, " [ImportLegacySRN::ParseFromFile] Error on opening playlist XML file : " << path);
            return false;
        }
        for (const auto* node = root->first_node("playlist"); node != nullptr; node = node->next_sibling("playlist"))
        {
            LegacyPlaylist playlist;
            playlist.name = Attribute(*node, "name", true);
            playlist.notes = Attribute(*node, "notes", false);
            // Acted on only after the entries are read. A preset without a path therefore fails
            // the whole file even inside a playlist that would have been skipped for its name.
            const bool safeName = IsPlainFileName(playlist.name);
            for (const auto* preset = node->first_node("preset"); preset != nullptr;
                 preset = preset->next_sibling("preset"))
            {
                LegacyPlaylistEntry entry;
                entry.path = Attribute(*preset, "path", true);
                entry.name = Attribute(*preset, "name", false);
                // Only a missing name is derived from the path: "Bass/Deep" gives "Deep", and
                // "Deep" without a slash is used whole. A name that is present but empty stays
                // empty and goes to the check below.
                if (entry.name.empty() && preset->first_attribute("name") == nullptr)
                {
                    const size_t slash = entry.path.rfind('/');
                    entry.name = slash == std::string::npos ? entry.path : entry.path.substr(slash + 1);
                }
                entry.id = RandomHexString("%%%%-%%%%-%%%%-%%%%");
                // The path and name become paths of the copy: they must stay inside their folders.
                if (!IsInsidePath(entry.path) || !IsPlainFileName(entry.name))
                {
                    IMPORT_LOG(CLog::Warning, "[ImportLegacySRN::ParseFromFile] Entry skipped: " << entry.path);
                    continue;
                }
                playlist.entries.push_back(std::move(entry));
            }
            if (!safeName)
            {
                IMPORT_LOG(CLog::Warning, "[ImportLegacySRN::ParseFromFile] Playlist skipped: " << playlist.name);
                continue;
            }
            playlists.push_back(std::move(playlist));
        }
    }
    catch (const std::exception& e)
    {
        IMPORT_LOG(CLog::Error,
                   "[ImportLegacySRN::ParseFromFile][XML] Error on parse playlist file " << path << " : " << e.what());
        return false;
    }
    catch (...)
    {
        IMPORT_LOG(CLog::Error, "[ImportLegacySRN::ParseFromFile][XML] Error on parse playlist file " << path);
        return false;
    }
    // No playlist element at all, or only skipped ones, counts as failure. A playlist whose
    // entries were all skipped is still kept and counts as read.
    if (playlists.empty())
    {
        TLOG("init", CLog::Error,
             "[ImportLegacySRN::ParseFromFile] Failed to parse playlist file, outInfo is empty" << path);
        return false;
    }
    return true;
}

// The argument must be relative: joining an absolute path with / drops the presets folder. A file
// system error reads as "does not exist" and does not throw.
bool ExistsInPresetsFolder(const std::string& relativePath)
{
    std::error_code error;
    return fs::exists(fs::path(GetPresetsFolder()) / relativePath, error);
}

void MakeUniquePlaylistName(std::string& name)
{
    int counter = 0;
    // A changed name may be taken in an instrument checked earlier, so the pass is repeated until
    // one goes through without a change.
    for (bool changed = true; changed;)
    {
        changed = false;
        for (uint32_t instrument = 0; instrument < PresetTaxonomy::kProductCount; ++instrument)
        {
            const std::string folder = PresetTaxonomy::GetInstrumentName(instrument, true);
            const auto candidate = [&folder](const std::string& text) {
                return (fs::path(folder) / "Playlists" / text).string();
            };
            if (!ExistsInPresetsFolder(candidate(name)))
                continue;
            // The base is the name as it stands now, and the counter is never reset. If "Live" is
            // taken for the first instrument it becomes "Live (1)"; if the next instrument has
            // that too, the result is "Live (1) (2)".
            const std::string base = name;
            do
                name = base + " (" + std::to_string(++counter) + ")";
            while (ExistsInPresetsFolder(candidate(name)));
            changed = true;
        }
    }
}

// Changes the playlists in place, even when it returns false: unreadable entries are gone by then.
// set.moves is replaced only on success.
bool UpdatePathPresetToMove(const std::string& playlistFolder, std::vector<LegacyPlaylist>& playlists,
                            LegacyImportSet& set, const std::string& instrumentFolder)
{
    std::vector<PresetToMove> moves;
    const fs::path root = fs::path(GetPresetsFolder()) / instrumentFolder / "Playlists" / set.name;
    for (LegacyPlaylist& playlist : playlists)
    {
        std::vector<LegacyPlaylistEntry> kept;
        for (LegacyPlaylistEntry& entry : playlist.entries)
        {
            const std::string source = (fs::path(playlistFolder) / playlist.name / entry.path).generic_string();
            // The preset is read only to learn whether it can be read; the contents are discarded.
            // An exception from the reader counts as unreadable, so one bad file costs one entry
            // and not the import.
            PresetData scratch;
            bool read = false;
            try
            {
                read = PresetData::ReadPresetFile(source, scratch, 3);
            }
            catch (const std::exception& e)
            {
                IMPORT_LOG(CLog::Warning, "[ImportLegacySRN::UpdatePathPresetToMove] " << e.what());
            }
            if (!read)
            {
                // Dropped: an entry left on its old relative path would point at nothing.
                IMPORT_LOG(CLog::Warning,
                           "[ImportLegacySRN::UpdatePathPresetToMove] Preset " << source << " could not be read");
                continue;
            }
            // The entry's random id gets a folder of its own, so two presets with the same name in
            // one playlist do not overwrite each other.
            const fs::path folder = root / playlist.name / entry.id;
            const std::string destination = (folder / entry.name).generic_string();
            moves.push_back({source, folder.generic_string(), destination});
            // The source was built from the relative path above, which is lost here. The entry
            // itself is moved away last, after its id and name have been used.
            entry.path = destination;
            kept.push_back(std::move(entry));
        }
        playlist.entries = std::move(kept);
    }
    if (moves.empty())
    {
        IMPORT_LOG(CLog::Warning, "[ImportLegacySRN::UpdatePathPresetToMove] No preset to move from playlists ");
        return false;
    }
    set.moves = std::move(moves);
    return true;
}

// Stops at the first failure and leaves the files copied so far in place. An empty list succeeds.
bool CopyPlaylists(const std::vector<PresetToMove>& moves)
{
    for (const PresetToMove& move : moves)
    {
        std::error_code error;
        if (!fs::exists(move.destinationFolder, error))
        {
            fs::create_directories(move.destinationFolder, error);
            if (error)
            {
                IMPORT_LOG(CLog::Error, "[ImportLegacySRN::CopyPlaylists] Couldn't create directory : "
                                            << move.destinationFolder << " " << error.category().name() << ":"
                                            << error.value());
                return false;
            }
        }
        // Overwriting lets the same moves be run again over the remains of an earlier attempt.
        fs::copy_file(move.source, move.destinationFile, fs::copy_options::overwrite_existing, error);
        if (error)
        {
            IMPORT_LOG(CLog::Error, "[ImportLegacySRN::CopyPlaylists] Couldn't copy file : \n"
                                        << move.source << " to \n"
                                        << move.destinationFile << " " << error.category().name() << ":"
                                        << error.value());
            return false;
        }
    }
    // A second pass, after all copying, so that success means the destinations exist together at
    // the end.
    for (const PresetToMove& move : moves)
    {
        std::error_code error;
        if (!fs::exists(move.destinationFile, error))
        {
            IMPORT_LOG(CLog::Error, "[ImportLegacySRN::CopyPlaylists] File doesn't exist : \n" << move.destinationFile);
            return false;
        }
    }
    return true;
}

bool ClearPath(const fs::path& folder)
{
    std::error_code error;
    if (!fs::exists(folder, error))
    {
        IMPORT_LOG(CLog::Notice, "[ImportLegacySRN::ClearPath] The directory doesn't exist : "
                                     << PlaylistLegacyImporterQuoted(folder.string()));
        return true;
    }
    try
    {
        // The throwing overload is used so that the caught error can supply its text for the log;
        // none of its exceptions leave this function.
        fs::remove_all(folder);
    }
    catch (const fs::filesystem_error& e)
    {
        IMPORT_LOG(CLog::Error, "[ImportLegacySRN::ClearPath] Failed to delete old playlist directory : "
                                    << folder.string() << ": " << e.what());
        return false;
    }
    catch (...)
    {
        IMPORT_LOG(CLog::Error,
                   "[ImportLegacySRN::ClearPath] Failed to delete old playlist directory (Unknown Error) : "
                       << PlaylistLegacyImporterQuoted(folder.string()));
        return false;
    }
    // Success is judged by the folder being gone, not merely by remove_all returning.
    if (fs::exists(folder, error))
    {
        IMPORT_LOG(CLog::Error, "[ImportLegacySRN::ClearPath] Failed to delete old playlist directory : "
                                    << PlaylistLegacyImporterQuoted(folder.string()));
        return false;
    }
    return true;
}

} // namespace Tarvel::JuceTarvelLib::UserPresets::PlaylistLegacyImporter

#undef IMPORT_LOG
