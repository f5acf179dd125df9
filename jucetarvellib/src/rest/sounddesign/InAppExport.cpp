// The in-app package of a sound pack: copies of its preset files sorted by product, the samples
// they use, the preset bundle, the recommendation data and a zip of the lot.
#include "rest/sounddesign/SoundDesignerModeController.h"

#include "CLog.h"
#include "platform/AtomicFile.h"
#include "rest/presetbrowser/controller/PresetBrowserController.h"
#include "core/presets/data/PresetBundles.h"
#include "core/presets/data/PresetFiles.h"
#include "core/presets/manager/IPresetManager.h"
#include "core/presets/taxonomy/ProductCatalogue.h"

#include <Poco/Path.h>
#include <Poco/Zip/Compress.h>

#include <algorithm>
#include <cstdio>
#include <exception>
#include <filesystem>
#include <fstream>

namespace Tarvel::JuceTarvelLib::SoundDesignManager
{

namespace
{

namespace fs = std::filesystem;

// Instrument index whose single-mode presets ExportToInApp converts before they are packed.
constexpr uint32_t kInAppExportMultiInstrument = 60;
// Exclusive upper bound: Slug answers for 0 to 104, and ProductOfSample searches the same range.
constexpr uint32_t kProductsWithSlug = 105;

// Uses localtime_r, which fills the caller's struct, where localtime would share one static buffer
// between threads.
std::tm LocalNow()
{
    const std::time_t now = std::time(nullptr);
    std::tm local{};
    localtime_r(&now, &local);
    return local;
}

// Returns an empty string for an index out of range or without a product. Appended to a path, it
// adds no folder name, so such files land directly in "presets" or "samples".
std::string Slug(uint32_t instrument)
{
    if (instrument >= kProductsWithSlug)
        return {};
    const PresetTaxonomy::ProductInfo* product = PresetTaxonomy::FindProduct(instrument);
    return product != nullptr ? std::string(product->slug) : std::string();
}

// "20240305_09h07" for 5 March 2024 at 09:07.
std::string RunFolderName(const std::tm& time)
{
    // tm_year counts from 1900 and tm_mon from 0, so March 2024 arrives as 124 and 2. Padding
    // every field to a fixed width lets the folder names sort by time.
    char text[32];
    std::snprintf(text, sizeof text, "%04d%02d%02d_%02dh%02d", time.tm_year + 1900, time.tm_mon + 1, time.tm_mday,
                  time.tm_hour, time.tm_min);
    return text;
}

// The product a sample belongs to, by the last component of the path that names it; 0 when
// no product has that name.
uint32_t ProductOfSample(const fs::path& named)
{
    const std::string stem = named.stem().string();
    for (uint32_t j = 0; j < kProductsWithSlug; ++j)
        if (PresetTaxonomy::GetInstrumentName(j, true) == stem)
            return j;
    return 0;
}

// Turns an exception of the reader into false, so one broken record becomes a finding and the
// export goes on. Uncaught, it would reach the handler in ExportToInApp and end the whole run.
bool InAppExportReadPreset(const std::string& path, PresetData& preset)
{
    try
    {
        return PresetData::ReadPresetFile(fs::u8path(path), preset, 2);
    }
    catch (const std::exception&)
    {
        return false;
    }
}

// Like the read, but the cause is logged here because the caller sees only false.
bool WritePreset(const std::string& path, PresetData& preset)
{
    try
    {
        return PresetData::WritePresetFile(fs::u8path(path), preset);
    }
    catch (const std::exception& error)
    {
        CLog::Log("preset", CLog::Error, "Preset not written: ", path + " " + error.what());
        return false;
    }
}

// Copies the file unless the target exists (a second run in the same minute keeps its copies).
void CopyOnce(const fs::path& from, const fs::path& to)
{
    // copy_file without options throws when the target exists, which would abort the export, so
    // the test comes first.
    if (!fs::exists(to))
        fs::copy_file(from, to);
}

void ZipFolderContents(const fs::path& folder, const fs::path& zip)
{
    std::ofstream out(zip, std::ios::binary | std::ios::trunc);
    if (!out)
        throw std::runtime_error("cannot write " + zip.string());
    // The flag tells Poco that the output can seek, which holds for a file stream.
    Poco::Zip::Compress compress(out, true);
    Poco::Path root(folder.string());
    root.makeDirectory();
    // The entries are named from inside the run folder, without its own name.
    compress.addRecursive(root, Poco::Zip::ZipCommon::CL_NORMAL, true);
    // Closing the archive writes its directory, and closing the stream flushes the last bytes. The
    // stream is tested only after both, so that a full disk is noticed.
    compress.close();
    out.close();
    if (!out)
        throw std::runtime_error("cannot write " + zip.string());
}

// One line per finding, headed by its code, such as "42 : folder/name - write failed".
std::string ReportText(const PresetValidationReport& report)
{
    std::string text;
    for (const auto& [code, entries] : report.entries)
        for (const PresetValidationReport::ReportEntry& entry : entries)
            text += std::to_string(code) + " : " + entry.text + "\n";
    return text;
}

} // namespace

// Builds a run folder named after the current minute, with "presets" and "samples" sorted by slug,
// the bundle and the recommendation data, then zips it. A preset that cannot be read, updated or
// safely named is noted under code 42 and skipped, while a missing sample or failed
// recommendations end the run. What was already written stays on disk after an early return.
void SoundDesignerModeController::ExportToInApp()
{
    SetStatus(2, "Exporting to In App");
    const std::vector<PresetDataId> presets = GetSelectedPresets();
    // The presets share the first half of the progress: with 4 of them each adds 0.125. The test
    // avoids a division by zero for an empty selection.
    const double step = presets.empty() ? 0.0 : 0.5 / static_cast<double>(presets.size());
    try
    {
        // Has to come before exportFolder is read for the package path.
        RefillExportFolder();
        const std::string packageName = selectedPack + "_InApp";
        const std::string bundleName = selectedPack + "." + GetBrowserController().fileExtension1;
        // The pack name becomes part of two file names. One that is not a plain name could place
        // the output outside the export folder.
        if (!IsPlainFileName(packageName) || !IsPlainFileName(bundleName))
        {
            CLog::Log("preset", CLog::Error, "In-app export refused, the pack name leaves its folder: ", selectedPack);
            progress = 1.0;
            SetStatus(0, "Error when trying to open file");
            return;
        }
        const fs::path package = fs::u8path(exportFolder) / fs::u8path(packageName);
        const fs::path run = package / RunFolderName(localClock ? localClock() : LocalNow());
        fs::create_directories(run);
        PresetBrowserController& browser = GetBrowserController();
        std::vector<PresetData> exportList;
        for (const PresetDataId& id : presets)
        {
            if (taskState == Stop)
                return;
            const std::string path = browser.GetPresetFilePath(id, true);
            std::string relative = id.GetFilePath("", id.mIsFactory).generic_string();
            std::replace(relative.begin(), relative.end(), '\\', '/');
            PresetData original;
            if (!InAppExportReadPreset(path, original))
            {
                // Nothing could be read, so the finding carries a record with just the id.
                PresetData unread;
                unread.mId = id;
                errorReport.Add(42, relative, unread);
                continue;
            }
            PresetData preset = original;
            // Done before the bundle list, the slug and the sample list are taken from the record,
            // so that all three see the same converted form.
            if (preset.mId.mInstrumentIdx == kInAppExportMultiInstrument && preset.mId.mMode == eMode_Single)
                preset.ConvertSorvanelSlotToPluginSingle(1, false);
            // An older record is brought up to date where it lies, as it was read: the slot
            // conversion above is for the package only.
            const int version = errorReport.CheckArchiveHeader(path);
            // The loose copy below is taken from disk, so the update must be written first. If
            // that fails, the preset is skipped and its outdated file does not enter the package.
            if ((version == 8 || version == 9) && !WritePreset(path, original))
            {
                errorReport.Add(42, relative + " - write failed", preset);
                continue;
            }
            // The copy's file name is the preset's name: one plain name only.
            if (!IsPlainFileName(preset.mId.mName))
            {
                errorReport.Add(42, relative + " - invalid name", preset);
                continue;
            }
            // Reached only by presets that passed the checks above, so the bundle leaves out the
            // skipped ones.
            exportList.push_back(preset);
            const std::string slug = Slug(preset.mId.mInstrumentIdx);
            const fs::path presetFolder = run / "presets" / fs::u8path(slug);
            fs::create_directories(presetFolder);
            CopyOnce(fs::u8path(path), presetFolder / fs::u8path(preset.mId.mName));
            std::vector<FileToExport> files;
            presetManager->AddExtraFilesToExport(preset, files, true);
            for (const FileToExport& file : files)
            {
                // A sample goes to the folder of the product it names. When the result is 0 it
                // goes to the folder of the preset that uses it.
                const uint32_t product = ProductOfSample(file.mUnused);
                const fs::path sampleFolder = run / "samples" / fs::u8path(product != 0 ? Slug(product) : slug);
                fs::create_directories(sampleFolder);
                if (!fs::exists(file.mSource))
                {
                    progress = 1.0;
                    SetStatus(0, "Error ! The sample " + file.mSource.string() + " doesn't exist");
                    return;
                }
                CopyOnce(file.mSource, sampleFolder / file.mSource.filename());
            }
            progress = progress + step;
        }
        // Findings do not stop the export, and neither does a failed bundle below. Both only
        // switch the closing status from success to error.
        bool clean = errorReport.IsEmpty();
        SetStatus(2, "Exporting to " + browser.fileExtension1 + "... (may take some time)");
        const ExportResult bundle = ExportPresetBundle(run / fs::u8path(bundleName), exportList,
                                                       [this](PresetData& preset, std::vector<FileToExport>& files) {
                                                           presetManager->AddExtraFilesToExport(preset, files, true);
                                                       });
        if (!bundle.mSuccess)
            clean = false;
        progress = progress + 0.25;
        // Building the bundle can take long, so a stop is looked for again before the next stages.
        if (taskState == Stop)
        {
            progress = 1.0;
            SetStatus(2, "...");
            return;
        }
        // Must run before the zip is made, because only what lies in the run folder by then gets
        // into the archive.
        if (!GenerateRecommendations(run.string(), false, false, true, true, true))
        {
            SetStatus(0, "Error - Recommendation generation failed");
            return;
        }
        SetStatus(2, "Compressing to zip... (may take some time)");
        progress = 0.8;
        // Appending to the path puts the archive beside the run folder, for example
        // 20240305_09h07.zip. Inside the folder it would be found while the folder is being
        // packed.
        fs::path zip = run;
        zip += ".zip";
        ZipFolderContents(run, zip);
        progress = 1.0;
        if (taskState == Stop)
            SetStatus(2, "Cancelling...");
        else if (clean)
            SetStatus(1, "Successfully exported " + selectedPack + " to InApp");
        else
        {
            // The findings the message points at, beside the package (not inside its zip).
            (void)Platform::WriteFileAtomically((run / "_CONVERSION_INVALID.txt").string(), ReportText(errorReport));
            SetStatus(0, "Error " + selectedPack + " : Check _CONVERSION_INVALID.txt");
        }
    }
    catch (const std::exception& error)
    {
        // File system errors, a failed zip and exceptions of the called stages end here; progress
        // goes to 1.0 so the display does not stay half way.
        CLog::Log("preset", CLog::Error, "In-app export failed: ", error.what());
        progress = 1.0;
        SetStatus(0, std::string("Error - ") + error.what());
    }
}

} // namespace Tarvel::JuceTarvelLib::SoundDesignManager
