// The whole-unit preset: the open unit's device preset file and the side file beside it, from
// the window's preset buttons and from the command line.
#include "Controller/App/BaltaroController.h"

#include <filesystem>
#include <optional>
#include <vector>
#include <stdexcept>
#include <system_error>

#include "CLog.h"
#include "Controller/MessageThreadCheck.h"
#include "platform/AtomicFile.h"
#include "platform/RegularFile.h"

namespace Tarvel::Baltaro
{
namespace
{

namespace fs = std::filesystem;

constexpr const char* kUnitPresetName = "BASE_Unit Preset Name";
constexpr const char* kUnitPresetModified = "BASE_Unit Preset Modified";
// The name shown while no whole-unit preset was loaded or saved.
constexpr const char* kNoUnitPreset = "UNIT PRESET";
// The software mixer's preset, as its toolbar keeps it.
constexpr const char* kMixerPresetName = "SLS_Preset_Name";
constexpr const char* kMixerPresetFactory = "SLS_Preset_Factory";
constexpr const char* kMixerPresetModified = "SLS_Preset_Modified";
// A side file holds a few names: anything larger is not one of ours.
constexpr size_t kUnitPresetSideFileLimit = 1024 * 1024;

} // namespace

std::string UnitPresetSideFilePath(const std::string& presetPath)
{
    fs::path path(presetPath);
    path.replace_extension();
    return path.string() + ".names.json";
}

void BaltaroController::SetUnitPresetExtras(std::shared_ptr<IUnitPresetExtras> extras)
{
    QC_ASSERT_MESSAGE_THREAD();
    unitPresetExtras = extras ? std::move(extras) : std::make_shared<NoUnitPresetExtras>();
}

void BaltaroController::ExportUnitPreset(const std::string& path)
{
    // The side file's content first: a program closing meanwhile leaves both files as they were,
    // never a new preset beside a side file removed for want of its names.
    const std::string serial = GetCurrentDeviceIdentifier().serial;
    std::string extras;
    std::shared_ptr<IUnitPresetExtras> source;
    const bool collected = CallInGuiThreadAndWait([&] {
        source = unitPresetExtras;
        extras = source->SaveUnitPresetExtras(serial);
    });
    // Not collected: the program is closing and its message thread takes no more calls.
    if (!collected)
        throw PresetExportError("Fail to export preset to file.", "the program is closing");
    // The pair is written as one, the preset last: a failure leaves the old preset beside its
    // own names, and an older side file goes with it (it would name channels this preset does
    // not know), or the save fails.
    std::string content;
    try
    {
        content = presetFileManager->ComposeExport();
    }
    catch (const std::runtime_error&)
    {
        if (IsClosing())
            throw PresetExportError("Fail to export preset to file.", "the program is closing");
        throw;
    }
    const std::string side = UnitPresetSideFilePath(path);
    std::vector<Platform::FileWrite> files;
    files.push_back({side, extras.empty() ? std::nullopt : std::optional<std::string>(extras)});
    files.push_back({path, content});
    std::string error;
    std::string failed;
    if (!Platform::WriteFilesTogether(files, &error, &failed))
    {
        TLOG("preset", CLog::Error, "Cannot write " << failed << ": " << error);
        throw PresetExportError("Fail to export preset to file.", error, failed == path ? std::string() : failed);
    }
    CallInGuiThread([this, path] { ShowUnitPreset(path); });
}

std::string BaltaroController::ImportUnitPreset(const std::string& path)
{
    const std::string side = UnitPresetSideFilePath(path);
    const std::string serial = GetCurrentDeviceIdentifier().serial;
    std::string text;
    std::string reason;
    const Platform::RegularFileRead read = Platform::ReadRegularFile(side, kUnitPresetSideFileLimit, text, &reason);
    if (read == Platform::RegularFileRead::Read)
    {
        // Another model's names would replace this unit's with the few that match by id.
        std::string refused;
        CallInGuiThreadAndWait([&] { refused = unitPresetExtras->CheckUnitPresetExtras(serial, text); });
        if (!refused.empty())
        {
            stateUpdatesSuspended.store(0); // suspended for this load, which sends nothing
            TLOG("preset", CLog::Warning, "Preset " << path << " refused: " << refused);
            throw UnitPresetRefused("the preset is another model's: " + refused);
        }
    }
    presetFileManager->Import(path);
    // The software mixer's values came with the unit's: its preset is the one loaded, by that
    // name and unchanged, rather than the mix preset shown before as changed. A name is set
    // also where none was chosen yet (a unit loaded without a window), so that a window opening
    // the unit later does not put its default preset over the values just loaded.
    const std::string loaded = fs::path(path).stem().string();
    CallInGuiThreadAndWait([this, loaded] {
        try
        {
            const uint32_t nameId = parameters.GetParamByName(kMixerPresetName).id;
            SetParamAndSend(nameId, loaded, true);
            for (const char* flag : {kMixerPresetFactory, kMixerPresetModified})
                SetParamAndSend(parameters.GetParamByName(flag).id, 0.f, true);
        }
        catch (const std::out_of_range&)
        {
            // No software mixer on this unit.
        }
    });
    std::string note;
    if (read == Platform::RegularFileRead::Read)
    {
        bool taken = false;
        CallInGuiThreadAndWait([&] { taken = unitPresetExtras->LoadUnitPresetExtras(serial, text); });
        if (!taken)
        {
            TLOG("preset", CLog::Warning, "The side file " << side << " was not taken");
            note = "the channel names could not be restored: " + side + " is not understood";
        }
    }
    else if (read != Platform::RegularFileRead::NotRegular)
    {
        TLOG("preset", CLog::Warning, "Cannot read " << side << ": " << reason);
        note = "the channel names could not be restored: " + reason;
    }
    CallInGuiThread([this, path] { ShowUnitPreset(path); });
    return note;
}

void BaltaroController::ShowUnitPreset(const std::string& path)
{
    QC_ASSERT_MESSAGE_THREAD();
    unitPresetPath = path;
    try
    {
        const uint32_t nameId = parameters.GetParamByName(kUnitPresetName).id;
        parameters.SetParamText(nameId, path.empty() ? std::string(kNoUnitPreset) : fs::path(path).stem().string(),
                                true);
        parameters.SetParamValue(parameters.GetParamByName(kUnitPresetModified).id, 0.f, true);
    }
    catch (const std::out_of_range&)
    {
        // An application map without the whole-unit preset.
    }
}

void BaltaroController::NotifyUnitPresetViews()
{
    QC_ASSERT_MESSAGE_THREAD();
    for (const char* name : {kUnitPresetModified, kUnitPresetName})
    {
        try
        {
            parameters.GetParamByName(name).NotifyViews();
        }
        catch (const std::out_of_range&)
        {
        }
    }
}

void BaltaroController::MarkUnitPresetModified()
{
    QC_ASSERT_MESSAGE_THREAD();
    if (unitPresetPath.empty())
        return; // no preset shown: nothing to be unsaved against
    try
    {
        const USBParameter& modified = parameters.GetParamByName(kUnitPresetModified);
        if (modified.value.GetNumber() != 1.f)
            parameters.SetParamValue(modified.id, 1.f, true);
    }
    catch (const std::out_of_range&)
    {
    }
}

void BaltaroController::RunUnitPresetButton(bool load)
{
    QC_ASSERT_MESSAGE_THREAD();
    if (view == nullptr || !GetStateController())
        return;
    const std::string extension = GetPresetFileExtension();
    if (extension.empty())
        return;
    // The chooser runs the message loop: the unit may leave meanwhile.
    const USB::UniqueDeviceIdentifier unit = GetCurrentDeviceIdentifier();
    std::string path =
        view->ChoosePresetFile(load ? "Load a whole-unit preset" : "Save a whole-unit preset", "*." + extension, !load);
    if (path.empty())
        return;
    if (firmwareFlow.SayIfUnitLeft(unit, load ? "the preset was not loaded." : "the preset was not saved."))
        return;
    if (!load && fs::path(path).extension().empty())
        path += "." + extension;
    if (load)
        stateUpdatesSuspended.store(1); // the sender clears it once the import is on the unit
    presetFileManager->RunJob([this, load, path] {
        if (!load)
        {
            ExportUnitPreset(path);
            return;
        }
        // The values are on the unit; the user still learns that the names are not.
        const std::string note = ImportUnitPreset(path);
        if (!note.empty())
            throw std::runtime_error("Preset loaded, but " + note + ".");
    });
}

} // namespace Tarvel::Baltaro
