/*
 * Runs a store from a built-in catalogue: the pack tables become preset files on disk, then
 * database rows, then downloads that are folder copies. Open must come first, as it writes the
 * packs and lists them in the library's database; before that, DownloadStorePack returns false. A
 * download copies at once but finishes in a queued call, where FinishDownload hands the pack to
 * the open pack page or installs it directly. The store and the library have separate controllers
 * over one presets folder, so the library's browser is refreshed afterwards.
 */
#include "host/GalleryStore.h"

#include <array>
#include <fstream>
#include <system_error>

#include <juce_events/juce_events.h>

#include "CLog.h"
#include "host/GalleryBrowserController.h"
#include "host/GalleryPresetManager.h"
#include "host/InstrumentParameters.h"
#include "core/presets/data/PresetData.h"
#include "core/presets/manager/PresetLoader.h"

namespace Tarvel::Gallery
{

using namespace JuceTarvelLib;
namespace fs = std::filesystem;

namespace
{

// The last field must match an item of the "Osc 1 Wave" parameter letter for letter; otherwise the
// preset keeps the default wave. The packs below refer to these arrays through spans, so the
// arrays must have static storage.
constexpr std::array<GalleryStorePreset, 3> kGalleryStoreKeys{{
    {"Velvet Rhodes", "Keys", "Iris", 2600, "Triangle"},
    {"Night Organ", "Keys", "Iris", 1900, "Square"},
    {"Bright Clav", "Keys", "Iris", 6400, "Saw"},
}};
constexpr std::array<GalleryStorePreset, 2> kGalleryStoreDrums{{
    {"Dusty Kick", "Drums", "Otto", 180, "Sine"},
    {"Tape Snare", "Drums", "Otto", 3300, "Noise"},
}};
constexpr std::array<GalleryStorePreset, 3> kGalleryStoreTextures{{
    {"Glacier", "Pad", "Mira", 1400, "Saw"},
    {"Low Tide", "Pad", "Mira", 700, "Triangle"},
    {"Aurora", "Pad", "Mira", 5200, "Noise"},
}};

// The product id is the key that downloads use. The name is also the pack's folder, its
// descriptor's file name and its presets' pack name, so it must be valid as a file name.
constexpr std::array<GalleryStorePack, 3> kGalleryStorePacks{{
    {901, "Cosmic Keys", "Vintage keys, warmed up", "Electric pianos, organs and a clav.", "Iris", "2026-11-02", true,
     kGalleryStoreKeys},
    {902, "Dusty Drums", "Drums from old tape", "Kicks and snares played from a worn tape.", "Otto", "2026-09-14",
     false, kGalleryStoreDrums},
    {903, "Velvet Textures", "Slow pads that drift", "Pads and washes for long notes.", "Mira", "2026-06-30", false,
     kGalleryStoreTextures},
}};

const GalleryStorePack* GalleryStoreFind(int32_t productId)
{
    for (const GalleryStorePack& pack : kGalleryStorePacks)
        if (pack.productId == productId)
            return &pack;
    return nullptr;
}

// Copies the folder's regular files and folders below the destination; a link or a special
// file is refused, and nothing in place is replaced.
bool GalleryStoreCopyTree(const fs::path& source, const fs::path& destination, std::string& why)
{
    std::error_code error;
    fs::create_directories(destination, error);
    if (error)
    {
        why = "Could not make " + destination.string() + ": " + error.message();
        return false;
    }
    // A read error ends the loop just as the last entry does; the test after the loop tells the
    // two apart. A folder comes before its contents, so the parent of each file already exists.
    for (fs::recursive_directory_iterator it(source, error), end; !error && it != end; it.increment(error))
    {
        const fs::path target = destination / it->path().lexically_relative(source);
        // symlink_status does not follow a link, so a link is seen as one and falls to the refusal
        // instead of being copied as its target.
        const fs::file_type type = it->symlink_status(error).type();
        if (type == fs::file_type::directory)
            fs::create_directories(target, error);
        else if (type == fs::file_type::regular)
            fs::copy_file(it->path(), target, fs::copy_options::none, error);
        else
        {
            why = "Not a file nor a folder: " + it->path().string();
            return false;
        }
        if (error)
        {
            why = "Could not write " + target.string() + ": " + error.message();
            return false;
        }
    }
    if (error)
        why = "Could not read " + source.string() + ": " + error.message();
    return !error;
}

} // namespace

std::span<const GalleryStorePack> GalleryStorePacks()
{
    return kGalleryStorePacks;
}

bool WriteGalleryStorePack(const fs::path& catalogue, const GalleryStorePack& pack, InstrumentParameters& parameters)
{
    const std::string name(pack.name);
    const fs::path presets = catalogue / name / "Presets";
    std::error_code error;
    bool written = true;
    for (const GalleryStorePreset& entry : pack.presets)
    {
        PresetData preset;
        preset.mId.mName = std::string(entry.name);
        preset.mId.mPackName = name;
        preset.mId.mIsFactory = true;
        preset.mId.mInstrumentIdx = 0;
        preset.mId.mType = std::string(entry.type);
        preset.mId.mSoundDesigner = std::string(entry.designer);
        preset.mId.mComment = "A preset of the store's " + name + ".";
        // Each stored parameter gets its default first, so the file is complete; the cutoff and
        // the wave then replace two of them.
        for (size_t id = 0; id < parameters.Count(); ++id)
        {
            const InstrumentParameter& parameter = *parameters.At(static_cast<int32_t>(id));
            if (!parameter.output && parameter.dataSize == 0 && parameter.note < 0)
                preset.mParameters[parameter.name] = parameter.defaultNormalized;
        }
        if (InstrumentParameter* cutoff = parameters.At(parameters.Find("Filter 1 Cutoff")))
            preset.mParameters[cutoff->name] = cutoff->mapping.ToNormalized(entry.cutoffHz);
        if (InstrumentParameter* wave = parameters.At(parameters.Find("Osc 1 Wave")))
            for (size_t i = 0; i < wave->items.size(); ++i)
                if (wave->items[i] == entry.wave)
                    preset.mParameters[wave->name] =
                        GalleryIndexPosition(static_cast<int32_t>(i), static_cast<int32_t>(wave->items.size()));
        // "Night Organ" goes to "Cosmic Keys/Presets/Gallery/Factory/Cosmic Keys/Night Organ"
        // below the catalogue.
        const fs::path file =
            presets / GalleryStoreController::kInstrumentFolder / "Factory" / name / std::string(entry.name);
        if (fs::exists(file, error))
            continue;
        fs::create_directories(file.parent_path(), error);
        try
        {
            // The write stands left of && so that it still runs after an earlier preset has
            // failed: one failure marks the pack incomplete without holding back the rest.
            written = PresetData::WritePresetFile(file, preset) && written;
        }
        catch (const std::exception&)
        {
            written = false;
        }
    }
    // The descriptor last: a pack folder without it is no pack.
    const fs::path descriptor = presets / (name + ".json");
    // After a failure the descriptor is held back; a later call writes the presets still missing
    // and then the descriptor.
    if (written && !fs::exists(descriptor, error))
    {
        std::ofstream out(descriptor, std::ios::binary);
        out << R"({"version":"1.0","is_preview":false})";
        written = static_cast<bool>(out);
    }
    return written;
}

std::pair<std::string, std::string> GalleryStoreController::BuildInstrumentScope(const std::vector<int>&, bool)
{
    // The requested instruments are ignored: the condition fixes instrument key 0, the number that
    // the written presets and storeInstrumentId also use.
    return {"", "pi.instrument_key IN (0)"};
}

void GalleryStoreController::InsertPresetRow(const PresetScanRecord& record, const std::string& path,
                                             const PresetLookupTables& keys, uint64_t modificationTime, bool,
                                             bool hidden)
{
    GalleryBrowserController::InsertLibraryRow(Model(), MakeRowUpdate(record.identity, keys, modificationTime, hidden),
                                               record, path, keys);
}

std::string GalleryStoreController::GetPresetFilePath(const PresetDataId& preset, bool)
{
    return preset.GetFilePath(presetsFolder / kInstrumentFolder, preset.mIsFactory).generic_string();
}

bool GalleryStoreController::LoadPresetFile(bool, int, const std::string& path, int, bool)
{
    JUCE_ASSERT_MESSAGE_THREAD
    if (path.empty())
        return false;
    // The request goes to the library's manager, which has the instrument's parameter wrapper and
    // undo history; GalleryStore sets up neither.
    PresetToLoad request;
    request.path = path;
    return m_library.RequestPresetLoad(request) == PresetLoader::kReady;
}

GalleryStore::GalleryStore(GalleryPresetManager& library, InstrumentParameters& parameters)
    : m_library(library)
    , m_parameters(parameters)
{
}

GalleryStore::~GalleryStore()
{
    *m_alive = false;
}

fs::path GalleryStore::DefaultCatalogueFolder()
{
    const fs::path presets = GalleryPresetManager::DefaultLibraryFolder();
    // The store sits beside the presets: ".../Gallery/Presets" gives ".../Gallery/Store". An empty
    // path stays empty, as appending to it would make a relative "Store".
    return presets.empty() ? fs::path() : presets.parent_path() / "Store";
}

bool GalleryStore::Open(const fs::path& catalogueFolder)
{
    JUCE_ASSERT_MESSAGE_THREAD
    if (HasPresetBrowserController())
        return true;
    m_catalogue = catalogueFolder.empty() ? DefaultCatalogueFolder() : catalogueFolder;
    if (m_catalogue.empty() || !m_library.OpenLibrary())
        return false;
    for (const GalleryStorePack& pack : kGalleryStorePacks)
        if (!WriteGalleryStorePack(m_catalogue, pack, m_parameters))
            CLog::Log("soundstore", CLog::Error, "The store's pack " + std::string(pack.name) + " is incomplete");
    // The store lists its packs in the library's own database, where installed packs add their
    // presets.
    const fs::path library = m_library.Browser()->presetsFolder;
    // The folder comes from the open browser because OpenLibrary returns at once for a library
    // already opened somewhere other than the default folder.
    auto controller = std::make_unique<GalleryStoreController>(m_library);
    if (!controller->Model().OpenDatabase(library))
        return false;
    controller->presetsFolder = library;
    controller->userPresetsFolder = library / "User";
    controller->storeInstrumentId = 0;
    // Downloads lie beside the catalogue, not in it, so a copy does not walk into its own
    // destination.
    controller->temporaryFolder = m_catalogue.parent_path() / "Downloads";
    DatabaseConnection& connection = controller->Model().Connection();
    // instrument_id is fixed at 0 and owned at 1; the eight placeholders take the values in column
    // order. preset_count is the span's size, 2 for "Dusty Drums". OR IGNORE passes over a row
    // that would break a uniqueness constraint instead of failing.
    for (const GalleryStorePack& pack : kGalleryStorePacks)
        connection.Execute("INSERT OR IGNORE INTO Purchasable_Packs (product_id, instrument_id, name, baseline, "
                           "description, issued_on, preset_count, sound_designer, is_new, owned) "
                           "VALUES (?, 0, ?, ?, ?, ?, ?, ?, ?, 1)",
                           {int64_t{pack.productId}, std::string(pack.name), std::string(pack.baseline),
                            std::string(pack.description), std::string(pack.issuedOn),
                            static_cast<int64_t>(pack.presets.size()), std::string(pack.designer),
                            int64_t{pack.isNew ? 1 : 0}});
    SetUserPresetsBase(library);
    SetPresetBrowserController(std::move(controller));
    return true;
}

GalleryStoreController* GalleryStore::Controller() const
{
    return HasPresetBrowserController() ? dynamic_cast<GalleryStoreController*>(&GetPresetBrowserController())
                                        : nullptr;
}

bool GalleryStore::DownloadStorePack(int32_t productId, const std::string& destinationFolder, const std::string&)
{
    JUCE_ASSERT_MESSAGE_THREAD
    const GalleryStorePack* pack = GalleryStoreFind(productId);
    GalleryStoreController* controller = Controller();
    if (pack == nullptr || controller == nullptr)
        return false;
    // The controller names the download folder from its catalogue: it must be the pack's own
    // folder inside the downloads.
    const fs::path destination(destinationFolder);
    // remove_all below deletes whatever folder it is given, so any other path must be refused
    // before it. The comparison is of the path's parts, not of the files on disk.
    if (destination != controller->DownloadFolder(std::string(pack->name)))
        return false;
    const fs::path source = m_catalogue / std::string(pack->name);
    std::error_code error;
    // Leftovers of an earlier download have to go, as the copy fails on a file already in place.
    fs::remove_all(destination, error);
    m_downloadError.clear();
    if (!GalleryStoreCopyTree(source, destination, m_downloadError))
    {
        fs::remove_all(destination, error);
        CLog::Log("soundstore", CLog::Error,
                  "The download of " + std::string(pack->name) + " failed: " + m_downloadError);
        return false;
    }
    std::weak_ptr<bool> alive = m_alive;
    // The caller gets true before FinishDownload runs. Once the store is destroyed, lock() returns
    // null and the queued call does not touch this.
    juce::MessageManager::callAsync([this, alive, productId] {
        if (const auto live = alive.lock(); live != nullptr && *live)
            FinishDownload(productId);
    });
    return true;
}

void GalleryStore::FinishDownload(int32_t productId)
{
    JUCE_ASSERT_MESSAGE_THREAD
    GalleryStoreController* controller = Controller();
    const GalleryStorePack* pack = GalleryStoreFind(productId);
    if (controller == nullptr || pack == nullptr)
        return;
    controller->SetDownloadStatus(productId, 0);
    // When the pack page shows this pack, the page does the install itself; for another pack, or
    // in the NoPack state, InstallPack is called directly.
    if (controller->currentPack.productId == productId && controller->pageState != NoPack)
    {
        // The pack page installs what it asked for once its files are in.
        controller->installRequested = true;
        controller->SetPageState(CheckFiles);
        controller->ProcessPackPage();
    }
    else
        controller->InstallPack(productId, std::string(pack->name));
    // The library's browser lists the installed presets from its database.
    if (GalleryBrowserController* browser = m_library.Browser())
        browser->UpdateResults(true, true);
}

void GalleryStore::ReportStoreEvent(const std::string& category, const std::string& action, const std::string& payload,
                                    int)
{
    // The int value is not logged. An event "pack", "open" with payload "901" reads "pack: open
    // 901"; with no payload the space is left out too.
    CLog::Log("soundstore", CLog::Notice, category + ": " + action + (payload.empty() ? "" : " " + payload));
}

} // namespace Tarvel::Gallery
