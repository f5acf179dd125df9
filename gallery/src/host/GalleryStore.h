#pragma once

// The gallery's sound store over a local catalogue, as a product writes its store host: a few
// packs of the instrument, each a folder of the store's own ("<data home>/Tarvel/Gallery/Store/
// <pack>") holding the pack's descriptor and presets as a download unpacks them, listed in the
// preset library's database beside the presets. A download copies the pack's folder into the
// store controller's download folder, then the controller installs it into the library: its
// presets are the library's from then on. Nothing is fetched from the network.
//
// Thread: the message thread only.

#include <cstdint>
#include <filesystem>
#include <memory>
#include <span>
#include <string>
#include <string_view>

#include "core/presets/manager/IPresetManager.h"
#include "rest/soundstore/SoundStoreController.h"

namespace Tarvel::Gallery
{

class GalleryPresetManager;
class InstrumentParameters;

struct GalleryStorePreset
{
    std::string_view name, type, designer;
    float cutoffHz;
    std::string_view wave;
};

struct GalleryStorePack
{
    int32_t productId;
    std::string_view name, baseline, description, designer, issuedOn;
    bool isNew;
    std::span<const GalleryStorePreset> presets;
};

// The packs the catalogue holds, newest first.
std::span<const GalleryStorePack> GalleryStorePacks();

// The store controller's hooks over the gallery's library: the instrument's rows, and a preset
// of the pack page loaded through the library's preset manager.
class GalleryStoreController : public JuceTarvelLib::SoundStoreController
{
public:
    // The folder of the instrument in a pack: "<presets>/Gallery/Factory/<pack>/<preset>".
    static constexpr const char* kInstrumentFolder = "Gallery";

    explicit GalleryStoreController(GalleryPresetManager& libraryManager)
        : m_library(libraryManager)
    {
    }

    std::pair<std::string, std::string> BuildInstrumentScope(const std::vector<int>& instruments, bool) override;
    void InsertPresetRow(const JuceTarvelLib::PresetScanRecord& record, const std::string& path,
                         const JuceTarvelLib::PresetLookupTables& keys, uint64_t modificationTime, bool,
                         bool hidden) override;
    std::string GetPresetFilePath(const JuceTarvelLib::PresetDataId& preset, bool) override;
    std::string GetInstrumentNameForKey(int32_t) override { return "Gallery"; }
    bool LoadPresetFile(bool flag, int part, const std::string& path, int mode, bool last) override;

private:
    GalleryPresetManager& m_library;
};

class GalleryStore : public JuceTarvelLib::IPresetManager
{
public:
    GalleryStore(GalleryPresetManager& library, InstrumentParameters& parameters);
    ~GalleryStore() override;

    // "<data home>/Tarvel/Gallery/Store"; empty when there is no data home.
    static std::filesystem::path DefaultCatalogueFolder();
    // Opens the library, writes the catalogue's packs the folder lacks (the default folder when
    // empty) and lists them in the library's database. True when the store is open, at once
    // when it already was.
    bool Open(const std::filesystem::path& catalogueFolder = {});
    GalleryStoreController* Controller() const;

    // Copies the catalogue's pack of that id into the download folder, then finishes the
    // download on the next turn of the message loop, as a download that arrives would. False
    // for an id the catalogue does not have or a pack that cannot be copied.
    bool DownloadStorePack(int32_t productId, const std::string& destinationFolder,
                           const std::string& contentKind) override;
    // The cause of the last download that failed (a full disk: the file it could not write).
    std::string LastStoreDownloadError() const override { return m_downloadError; }
    void ReportStoreEvent(const std::string& category, const std::string& action, const std::string& payload,
                          int value) override;

private:
    void FinishDownload(int32_t productId);

    GalleryPresetManager& m_library;
    InstrumentParameters& m_parameters;
    std::filesystem::path m_catalogue;
    std::string m_downloadError;
    // Lets a finishing download that outlives the store do nothing.
    std::shared_ptr<bool> m_alive = std::make_shared<bool>(true);
};

// Writes the pack's folder below the catalogue folder when it has none; false when a file
// cannot be written.
bool WriteGalleryStorePack(const std::filesystem::path& catalogue, const GalleryStorePack& pack,
                           InstrumentParameters& parameters);

} // namespace Tarvel::Gallery
