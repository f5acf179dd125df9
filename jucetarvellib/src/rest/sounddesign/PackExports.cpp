// Reports of the selected presets for a sound designer: the bank's store description, the
// preset list, comments, artists and the spelling findings, written into the export folder.
#include "rest/sounddesign/SoundDesignerModeController.h"

#include "CLog.h"
#include "platform/AtomicFile.h"
#include "rest/presetbrowser/controller/PresetBrowserController.h"
#include "core/presets/data/PresetFiles.h"
#include "core/presets/taxonomy/ProductCatalogue.h"

#include <algorithm>
#include <array>
#include <cctype>
#include <exception>
#include <filesystem>
#include <map>
#include <sstream>

namespace Tarvel::JuceTarvelLib::SoundDesignManager
{

namespace
{

// Shown for a refused file name and for a failed write alike; the log entry tells the two apart.
constexpr const char* kOpenError = "Error when trying to open file";

// Products whose presets do not run in the small player.
constexpr std::array<uint32_t, 13> kNotInSmallPlayer{4, 6, 7, 16, 17, 18, 28, 35, 66, 91, 92, 96, 97};

std::string ProductName(uint32_t instrument)
{
    const PresetTaxonomy::ProductInfo* product = PresetTaxonomy::FindProduct(instrument);
    return product != nullptr ? std::string(product->name) : std::string();
}

std::string ProductSlug(uint32_t instrument)
{
    const PresetTaxonomy::ProductInfo* product = PresetTaxonomy::FindProduct(instrument);
    return product != nullptr ? std::string(product->slug) : std::string();
}

// An unknown product gives 0, just as the two lookups above give an empty text, so exports print a
// value instead of failing.
uint32_t ProductVersion(uint32_t instrument)
{
    const PresetTaxonomy::ProductInfo* product = PresetTaxonomy::FindProduct(instrument);
    return product != nullptr ? product->version : 0;
}

// The CSV rows are written without quoting, so a comma inside the text would start a new column.
// "Warm, wide" becomes "Warm wide".
std::string RemoveCommas(std::string text)
{
    text.erase(std::remove(text.begin(), text.end(), ','), text.end());
    return text;
}

std::string Lowered(std::string text)
{
    // tolower is undefined for negative values other than EOF, and bytes of UTF-8 text are
    // negative where char is signed, hence the cast.
    for (char& c : text)
        c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
    return text;
}

// An exception while reading counts as unreadable, so the CSV export can leave out that preset and
// continue.
bool PackExportsReadPreset(const std::string& path, PresetData& preset)
{
    try
    {
        return PresetData::ReadPresetFile(std::filesystem::u8path(path), preset, 2);
    }
    catch (const std::exception&)
    {
        return false;
    }
}

} // namespace

// Returns the text unchanged unless it contains one of the marks tested here. A colon and space
// would start a mapping, a space and hash a comment, and a leading dash, ampersand or asterisk a
// list item, anchor or alias. "Bass: deep" therefore comes out in double quotes, while "Bass"
// stays bare.
std::string SoundDesignerModeController::YamlScalar(const std::string& text)
{
    const bool plain = text.find(": ") == std::string::npos && text.find(" #") == std::string::npos &&
                       text.find_first_of("\r\n") == std::string::npos &&
                       (text.empty() || (text[0] != '-' && text[0] != '&' && text[0] != '*'));
    if (plain)
        return text;
    std::string quoted = "\"";
    for (const char c : text)
    {
        // Inside double quotes both characters are special and need a backslash. Line breaks are
        // written as escapes, so the value stays on one line.
        if (c == '"' || c == '\\')
            quoted += '\\';
        if (c == '\n')
            quoted += "\\n";
        else if (c == '\r')
            quoted += "\\r";
        else
            quoted += c;
    }
    return quoted + "\"";
}

// Reports the refusal itself and sets progress and status, so callers only have to return on an
// empty result.
std::optional<std::string> SoundDesignerModeController::ExportFilePath(const std::string& fileName)
{
    RefillExportFolder();
    if (!IsPlainFileName(fileName))
    {
        CLog::Log("preset", CLog::Error, "Export refused, the name leaves its folder: ", fileName);
        progress = 1.0;
        SetStatus(0, kOpenError);
        return std::nullopt;
    }
    // Read after RefillExportFolder, so the path uses the folder as that call leaves it.
    return exportFolder + "/" + fileName;
}

// Callers build the whole text in memory and hand it over once. On failure the status is already
// set, and they return without touching it.
bool SoundDesignerModeController::WriteExport(const std::string& path, const std::string& text)
{
    std::string error;
    if (Platform::WriteFileAtomically(path, text, &error))
        return true;
    CLog::Log("preset", CLog::Error, "Export not written: ", path + " " + error);
    progress = 1.0;
    SetStatus(0, kOpenError);
    return false;
}

// Works from the ids of the selection alone, without opening a preset file. Values the selection
// cannot supply are written as TBD or fixed defaults.
void SoundDesignerModeController::ExportToYaml()
{
    SetStatus(2, "Exporting to .Yaml");
    const std::vector<PresetDataId> presets = GetSelectedPresets();
    const std::optional<std::string> path = ExportFilePath(selectedPack + "_info.yml");
    if (!path)
        return;
    // Four loops below add this step once per preset, so together they reach 1.0. With 10 presets
    // the step is 0.025 and each loop adds 0.25.
    const double step = presets.empty() ? 0.0 : 0.25 / static_cast<double>(presets.size());
    std::string designers;
    for (const PresetDataId& id : presets)
    {
        if (!id.mSoundDesigner.empty() && designers.find(id.mSoundDesigner) == std::string::npos)
            designers += id.mSoundDesigner + " , ";
        progress = progress + step;
    }
    std::ostringstream out;
    out << "---\n  product_id: TBD\n  slug: TBD\n  is_inapp: true\n  name: " << YamlScalar(selectedPack)
        << "\n  baseline: TBD\n  intro_phrase: TBD\n  sound_designer: " << YamlScalar(designers)
        << "\n  preset_count: " << presets.size()
        << "\n  price: 500\n  title_color: 0xFFFF0000\n  bg_color: 0xFFFF0000\n  description: TBD\n\n"
        << "  previewable: \n";
    for (int i = 0; i < 5; ++i)
        out << "    - \n";
    out << "\n  subgenres: \n    - genre: TBD\n      subgenre: TBD\n\n  all_presets: \n";
    for (const PresetDataId& id : presets)
    {
        out << "    - " << YamlScalar(id.mName) << "\n";
        progress = progress + step;
    }
    // The map counts presets per type and keeps its keys sorted, so the output order does not
    // depend on the order of the selection. The instrument counts below work the same way.
    std::map<std::string, int> types;
    for (const PresetDataId& id : presets)
    {
        ++types[id.mType];
        progress = progress + step;
    }
    out << "\n  sounds_distribution: \n";
    for (const auto& [type, count] : types)
        out << "    - type: " << YamlScalar(Lowered(type)) << "\n      nb: " << count << "\n";
    std::map<uint32_t, int> instruments;
    for (const PresetDataId& id : presets)
    {
        ++instruments[id.mInstrumentIdx];
        progress = progress + step;
    }
    out << "\n  plugins_distribution: \n";
    for (const auto& [instrument, count] : instruments)
        out << "    - slug: " << ProductSlug(instrument) << "\n      version: " << ProductVersion(instrument)
            << "\n      nb: " << count << "\n";
    // True when the whole selection uses one instrument, and also for an empty selection, as
    // all_of finds nothing to contradict it.
    const auto all = [&presets](uint32_t instrument) {
        return std::all_of(presets.begin(), presets.end(),
                           [instrument](const PresetDataId& id) { return id.mInstrumentIdx == instrument; });
    };
    // 60 is listed regardless of the selection. The other three join only when every preset
    // belongs to them: a selection purely of 48 gives 60 and 48, a mix of 48 and 22 gives 60
    // alone.
    std::vector<uint32_t> hosts{60};
    for (const uint32_t instrument : {22u, 66u, 48u})
        if (all(instrument))
            hosts.push_back(instrument);
    out << "\n  hosts: \n";
    for (const uint32_t host : hosts)
        out << "    - slug: " << ProductSlug(host) << "\n      version: " << ProductVersion(host) << "\n";
    std::vector<std::string> fixed{"sorvanel-intro", "sorvanel-play"};
    // A single preset of an excluded instrument is enough to leave the small player out, for
    // example one with index 4 among a hundred others.
    const bool smallPlayer = std::none_of(presets.begin(), presets.end(), [](const PresetDataId& id) {
        return std::find(kNotInSmallPlayer.begin(), kNotInSmallPlayer.end(), id.mInstrumentIdx) !=
               kNotInSmallPlayer.end();
    });
    if (smallPlayer)
        fixed.emplace_back("vaskeen-61");
    // These slugs are written as literals and take the version of product 60.
    for (const std::string& slug : fixed)
        out << "    - slug: " << slug << "\n      version: " << ProductVersion(60) << "\n";
    out << "\n  demo_songs: \n    - title:\n      file:\n";
    if (!WriteExport(*path, out.str()))
        return;
    progress = 1.0;
    SetStatus(1, "Successfully exported " + selectedPack + " to .YAML");
}

// Writes one row per readable preset. The rows are gathered in memory, so a cancelled run can
// still save those finished so far.
void SoundDesignerModeController::ExportToCsv()
{
    SetStatus(1, "Exporting " + selectedPack + " to CSV");
    const std::vector<PresetDataId> presets = GetSelectedPresets();
    const std::optional<std::string> path = ExportFilePath(selectedPack + ".csv");
    if (!path)
        return;
    PresetBrowserController& controller = GetBrowserController();
    std::ostringstream out;
    out << "Preset,Designer,Bank,Instrument,Type,Subtype,Artist,Comment,Styles\n";
    for (const PresetDataId& id : presets)
    {
        PresetData preset;
        // An unreadable preset gets no row and does not end the export.
        if (!PackExportsReadPreset(controller.GetPresetFilePath(id, true), preset))
            continue;
        if (taskState == Stop)
        {
            // The rows so far are kept.
            if (WriteExport(*path, out.str()))
            {
                progress = 1.0;
                SetStatus(2, "Export cancelled");
            }
            return;
        }
        // These columns come from the id in the selection; the file is read only for the
        // characteristics that follow.
        out << id.mName << ',' << id.mSoundDesigner << ',' << id.mPackName << ',' << ProductName(id.mInstrumentIdx)
            << ',' << id.mType << ',' << id.mSubtype << ',' << id.mArtist << ',' << RemoveCommas(id.mComment);
        for (const auto& [group, texts] : preset.mId.mCharacteristics)
        {
            out << ", ";
            // Each group starts with a comma and a space, its texts are joined by a bare comma.
            // Groups of A, B and of C are written as ", A,B, C".
            for (size_t i = 0; i < texts.size(); ++i)
                out << (i == 0 ? "" : ",") << texts[i];
        }
        out << '\n';
        progress = progress + 1.0 / static_cast<double>(presets.size());
    }
    if (WriteExport(*path, out.str()))
        SetStatus(1, "Successfully exported to CSV");
}

// Writes the name in brackets, the comment and a blank line. Commas stay in the comment here,
// since nothing splits the text into columns.
void SoundDesignerModeController::ExportCommentsToText()
{
    SetStatus(1, "Exporting comments to text");
    const std::vector<PresetDataId> presets = GetSelectedPresets();
    const std::optional<std::string> path = ExportFilePath(selectedPack + "_COMMENTS.txt");
    if (!path)
        return;
    std::ostringstream out;
    for (const PresetDataId& id : presets)
    {
        out << '[' << id.mName << "] " << id.mComment << "\n\n";
        // The loop body does not run for an empty selection, so the division by its size cannot
        // meet zero.
        progress = progress + 1.0 / static_cast<double>(presets.size());
    }
    if (!WriteExport(*path, out.str()))
        return;
    progress = 1.0;
    SetStatus(1, "Successfully exported comments to text");
}

void SoundDesignerModeController::ExportArtistsToCsv()
{
    SetStatus(1, "Exporting artists to csv");
    progress = 0.0;
    const std::vector<PresetDataId> presets = GetSelectedPresets();
    const std::optional<std::string> path = ExportFilePath(selectedPack + "_ARTISTS.csv");
    if (!path)
    {
        // The status was already set by ExportFilePath; this adds which export was affected to the
        // log.
        CLog::LogError("preset", "Could not generate artist file for pack");
        return;
    }
    std::ostringstream out;
    for (const PresetDataId& id : presets)
    {
        out << id.mName << ',' << id.mArtist << '\n';
        progress = progress + 1.0 / static_cast<double>(presets.size());
    }
    if (!WriteExport(*path, out.str()))
    {
        CLog::LogError("preset", "Could not generate artist file for pack");
        return;
    }
    progress = 1.0;
}

// Takes its lines from the warning report, not from the selected presets. The file name is fixed,
// so a later export goes to the same path whatever pack is chosen.
void SoundDesignerModeController::ExportSpellIssuesToText()
{
    SetStatus(1, "Exporting spell issues to text");
    const std::optional<std::string> path = ExportFilePath("preset_spell_issues.txt");
    if (!path)
        return;
    // Without spelling findings the file is empty.
    std::ostringstream out;
    // find is used because operator[] would insert an empty entry for code 43 into the shared
    // report.
    if (const auto found = warningReport.entries.find(43); found != warningReport.entries.end())
        for (const PresetValidationReport::ReportEntry& entry : found->second)
            out << entry.text << '\n';
    if (!WriteExport(*path, out.str()))
        return;
    progress = 1.0;
    SetStatus(1, "Successfully exported spell issues to text");
}

} // namespace Tarvel::JuceTarvelLib::SoundDesignManager
