// The whole-unit preset: the open unit's device preset file and the side file beside it, from
// the window's preset buttons and from the command line.
#include "Controller/App/UnitPresetFlow.h"

#include <array>
#include <cctype>
#include <filesystem>
#include <memory>
#include <optional>
#include <stdexcept>
#include <string>
#include <system_error>
#include <utility>
#include <vector>

#include <nlohmann/json.hpp>
#include <openssl/evp.h>

#include "CLog.h"
#include "BaltaroLib/BTDevice.h"
#include "Controller/App/IBaltaroView.h"
#include "Controller/MessageThreadCheck.h"
#include "Controller/ParameterSet.h"
#include "Controller/Presets/BaltaroPresetFileManager.h"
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
// The side file's token of its preset: the SHA-256 of the preset file it was written with. The
// pair is written as two renames, side file first: after a power cut between them the new side
// file lies beside the old preset, which the token tells.
constexpr const char* kPresetToken = "preset_sha256";

std::string Sha256Hex(const std::string& data)
{
    struct ContextDeleter
    {
        void operator()(EVP_MD_CTX* context) const { EVP_MD_CTX_free(context); }
    };
    const std::unique_ptr<EVP_MD_CTX, ContextDeleter> context(EVP_MD_CTX_new());
    std::array<unsigned char, EVP_MAX_MD_SIZE> digest{};
    unsigned int length = 0;
    if (!context || EVP_DigestInit_ex(context.get(), EVP_sha256(), nullptr) != 1 ||
        EVP_DigestUpdate(context.get(), data.data(), data.size()) != 1 ||
        EVP_DigestFinal_ex(context.get(), digest.data(), &length) != 1)
        return std::string();
    static constexpr char kHex[] = "0123456789abcdef";
    std::string hex;
    for (unsigned int i = 0; i < length; ++i)
    {
        hex += kHex[digest[i] >> 4];
        hex += kHex[digest[i] & 15];
    }
    return hex;
}

// The side file's text with its preset's token; a text that is no JSON object is kept as it is.
std::string WithPresetToken(const std::string& extras, const std::string& preset)
{
    nlohmann::ordered_json document = nlohmann::ordered_json::parse(extras, nullptr, false);
    const std::string token = Sha256Hex(preset);
    if (!document.is_object() || token.empty())
        return extras;
    document[kPresetToken] = token;
    return document.dump(2, ' ', false, nlohmann::ordered_json::error_handler_t::replace) + "\n";
}

// Whether the side file belongs to another preset than the preset file read: its token names
// another content. A side file without a token (written before there was one) belongs.
bool BelongsToAnotherPreset(const std::string& side, const BaltaroPresetFileManager::FileRead& preset)
{
    const nlohmann::json document = nlohmann::json::parse(side, nullptr, false);
    if (!document.is_object())
        return false;
    const auto token = document.find(kPresetToken);
    if (token == document.end())
        return false;
    if (!token->is_string())
        return true;
    if (preset.outcome != Platform::RegularFileRead::Read)
        return false; // the load itself fails, and says so
    std::string given = token->get<std::string>();
    for (char& c : given)
        c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
    return given != Sha256Hex(preset.content);
}

} // namespace

std::string UnitPresetSideFilePath(const std::string& presetPath)
{
    fs::path path(presetPath);
    path.replace_extension();
    return path.string() + ".names.json";
}

UnitPresetFlow::UnitPresetFlow(IUnitPresetHost& host, ParameterSet& registry, const OpenUnit& unit,
                               IMessageThreadCalls& calls, BaltaroPresetFileManager& files, IParameterRouting& routing,
                               IUnitLeftNotice& unitLeft)
    : m_host(host)
    , m_files(files)
    , m_routing(routing)
    , m_unitLeft(unitLeft)
    , m_registry(registry)
    , m_unit(unit)
    , m_calls(calls)
{
}

UnitPresetFlow::~UnitPresetFlow()
{
    std::lock_guard<std::mutex> lock(m_life->mutex);
    m_life->alive = false;
}

namespace
{
std::string UnitKey(const USB::UniqueDeviceIdentifier& unit)
{
    return unit.serial.empty() ? unit.uid : unit.serial;
}
} // namespace

void UnitPresetFlow::SayLoadOutcome(const USB::UniqueDeviceIdentifier& unit, const std::string& path,
                                    const std::string& text, bool unitWentAway)
{
    QC_ASSERT_MESSAGE_THREAD();
    TLOG("preset", CLog::Warning, text);
    // Writes the driver failed as the unit's going away: its unplug, on its way, takes the page,
    // and the end is said when the unit is back, as after an unplug already handled.
    const bool shown = !unitWentAway && m_unit.StateController() != nullptr &&
                       BaltaroLib::BTDevice::IsConnected(m_unit.Device()) && m_unit.Identifier().IsSameDevice(unit);
    if (!shown)
    {
        TLOG("preset", CLog::Notice, "Said when " << UnitKey(unit) << " is shown again");
        m_loadsLeftUndone[UnitKey(unit)] = {path, text};
        return;
    }
    // The unit holds part of the preset: its name is no longer the unit's whole state.
    if (m_path == path)
        MarkModified();
    if (IBaltaroView* view = m_host.GetView())
        view->ShowFailure("Load Preset", text);
}

void UnitPresetFlow::SayLoadLeftUndone(const USB::UniqueDeviceIdentifier& unit)
{
    QC_ASSERT_MESSAGE_THREAD();
    const auto cut = m_loadsLeftUndone.find(UnitKey(unit));
    if (cut == m_loadsLeftUndone.end())
        return;
    const auto [path, text] = cut->second;
    m_loadsLeftUndone.erase(cut);
    TLOG("preset", CLog::Notice, "Said again now that " << UnitKey(unit) << " is shown: " << text);
    Show(path);
    MarkModified();
    if (IBaltaroView* view = m_host.GetView())
        view->ShowFailure("Load Preset", text);
}

void UnitPresetFlow::SetExtras(std::shared_ptr<IUnitPresetExtras> extras)
{
    QC_ASSERT_MESSAGE_THREAD();
    m_extras = extras ? std::move(extras) : std::make_shared<NoUnitPresetExtras>();
}

void UnitPresetFlow::RunPresetJob(std::function<void()> job, std::function<bool()> mayStart,
                                  std::function<void()> dropped)
{
    m_files.RunJob(std::move(job), std::move(mayStart), std::move(dropped));
}

void UnitPresetFlow::Export(const std::string& path)
{
    m_files.RefuseOtherModelsName(path, "the preset was not saved: ");
    // The side file's content first: a program closing meanwhile leaves both files as they were,
    // never a new preset beside a side file removed for want of its names.
    const std::string serial = m_unit.Identifier().serial;
    std::string extras;
    std::shared_ptr<IUnitPresetExtras> source;
    const bool collected = m_calls.CallInGuiThreadAndWait([&] {
        source = m_extras;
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
        content = m_files.ComposeExport();
    }
    catch (const std::runtime_error&)
    {
        if (m_host.IsClosing())
            throw PresetExportError("Fail to export preset to file.", "the program is closing");
        throw;
    }
    const std::string side = UnitPresetSideFilePath(path);
    std::vector<Platform::FileWrite> files;
    files.push_back(
        {side, extras.empty() ? std::nullopt : std::optional<std::string>(WithPresetToken(extras, content))});
    files.push_back({path, content});
    std::string error;
    std::string failed;
    if (!Platform::WriteFilesTogether(files, &error, &failed))
    {
        TLOG("preset", CLog::Error, "Cannot write " << failed << ": " << error);
        throw PresetExportError("Fail to export preset to file.", error, failed == path ? std::string() : failed);
    }
    m_calls.CallInGuiThread([this, path] { Show(path); });
}

std::string UnitPresetFlow::Import(const std::string& path)
{
    const std::string side = UnitPresetSideFilePath(path);
    const std::string serial = m_unit.Identifier().serial;
    std::string text;
    std::string reason;
    Platform::RegularFileRead read = Platform::RegularFileRead::Failed;
    BaltaroPresetFileManager::FileRead preset;
    bool anotherPresets = false;
    // Until the preset files have the load, nothing of it is queued: a load refused or failed
    // here is its own end.
    try
    {
        read = Platform::ReadRegularFile(side, kUnitPresetSideFileLimit, text, &reason);
        // The preset is read once, after its side file: the bytes whose token is checked are the
        // bytes applied, whatever another writer puts there meanwhile.
        preset = BaltaroPresetFileManager::ReadFile(path);
        // Another preset's side file (the new one of a save cut short beside the old preset, or of
        // another writer's save under way): its names are not this preset's, and its model says
        // nothing of this one.
        if (read == Platform::RegularFileRead::Read && BelongsToAnotherPreset(text, preset))
        {
            TLOG("preset", CLog::Warning, "The side file " << side << " belongs to another preset than " << path);
            anotherPresets = true;
            read = Platform::RegularFileRead::NotRegular;
        }
        if (read == Platform::RegularFileRead::Read)
        {
            // Another model's names would replace this unit's with the few that match by id.
            std::string refused;
            m_calls.CallInGuiThreadAndWait([&] { refused = m_extras->CheckUnitPresetExtras(serial, text); });
            if (!refused.empty())
            {
                TLOG("preset", CLog::Warning, "Preset " << path << " refused: " << refused);
                throw UnitPresetRefused("the preset is another model's: " + refused);
            }
        }
    }
    catch (...)
    {
        m_routing.EndImport();
        throw;
    }
    m_files.Import(path, std::move(preset));
    // The software mixer's values came with the unit's: its preset is the one loaded, by that
    // name and unchanged, rather than the mix preset shown before as changed. A name is set
    // also where none was chosen yet (a unit loaded without a window), so that a window opening
    // the unit later does not put its default preset over the values just loaded.
    const std::string loaded = fs::path(path).stem().string();
    m_calls.CallInGuiThreadAndWait([this, loaded] {
        try
        {
            const uint32_t nameId = m_registry.GetParamByName(kMixerPresetName).id;
            m_routing.SetParamAndSend(nameId, loaded, true);
            for (const char* flag : {kMixerPresetFactory, kMixerPresetModified})
                m_routing.SetParamAndSend(m_registry.GetParamByName(flag).id, 0.f, true);
        }
        catch (const std::out_of_range&)
        {
            // No software mixer on this unit.
        }
    });
    std::string note;
    if (anotherPresets)
    {
        note = "the channel names could not be restored: " + side + " belongs to another preset";
    }
    else if (read == Platform::RegularFileRead::Read)
    {
        std::string whyNot;
        m_calls.CallInGuiThreadAndWait([&] { whyNot = m_extras->LoadUnitPresetExtras(serial, text); });
        if (!whyNot.empty())
        {
            TLOG("preset", CLog::Warning, "The side file " << side << " was not taken: " << whyNot);
            note = "the channel names could not be restored: " + side + " " + whyNot;
        }
    }
    else if (std::error_code missing; read == Platform::RegularFileRead::NotRegular && fs::exists(side, missing))
    {
        // A FIFO, a device or a folder by the side file's name: there, but no names file.
        TLOG("preset", CLog::Warning, "The side file " << side << " is not a regular file");
        note = "the channel names could not be restored: " + side + " is not a regular file";
    }
    else if (read != Platform::RegularFileRead::NotRegular)
    {
        TLOG("preset", CLog::Warning, "Cannot read " << side << ": " << reason);
        note = "the channel names could not be restored: " + reason;
    }
    // A file cut short (or written by hand) is loaded as far as it goes: said, not hidden.
    if (const size_t missing = m_files.LastImportMissing(); missing > 0)
    {
        const size_t expected = m_files.LastImportExpected();
        const std::string cut = "the preset lacks " + std::to_string(missing) + " of the unit's " +
                                std::to_string(expected) +
                                " values (cut short, or not a whole preset): those were left as they were";
        note = note.empty() ? cut : cut + "; " + note;
    }
    m_calls.CallInGuiThread([this, path] { Show(path); });
    return note;
}

void UnitPresetFlow::Show(const std::string& path)
{
    QC_ASSERT_MESSAGE_THREAD();
    m_path = path;
    try
    {
        const uint32_t nameId = m_registry.GetParamByName(kUnitPresetName).id;
        m_registry.SetParamText(nameId, path.empty() ? std::string(kNoUnitPreset) : fs::path(path).stem().string(),
                                true);
        m_registry.SetParamValue(m_registry.GetParamByName(kUnitPresetModified).id, 0.f, true);
    }
    catch (const std::out_of_range&)
    {
        // An application map without the whole-unit preset.
    }
}

void UnitPresetFlow::NotifyViews()
{
    QC_ASSERT_MESSAGE_THREAD();
    for (const char* name : {kUnitPresetModified, kUnitPresetName})
    {
        try
        {
            m_registry.GetParamByName(name).NotifyViews();
        }
        catch (const std::out_of_range&)
        {
        }
    }
}

void UnitPresetFlow::MarkModified()
{
    QC_ASSERT_MESSAGE_THREAD();
    if (m_path.empty())
        return; // no preset shown: nothing to be unsaved against
    try
    {
        const USBParameter& modified = m_registry.GetParamByName(kUnitPresetModified);
        if (modified.value.GetNumber() != 1.f)
            m_registry.SetParamValue(modified.id, 1.f, true);
    }
    catch (const std::out_of_range&)
    {
    }
}

void UnitPresetFlow::RunButton(bool load)
{
    QC_ASSERT_MESSAGE_THREAD();
    if (m_host.GetView() == nullptr || !(m_unit.StateController() != nullptr))
        return;
    const std::string extension = m_files.GetExtension();
    if (extension.empty())
        return;
    // The chooser runs the message loop: the unit may leave meanwhile.
    const USB::UniqueDeviceIdentifier unit = m_unit.Identifier();
    std::string path = m_host.GetView()->ChoosePresetFile(
        load ? "Load a whole-unit preset" : "Save a whole-unit preset", "*." + extension, !load);
    if (path.empty())
        return;
    if (m_unitLeft.SayIfUnitLeft(unit, load ? "the preset was not loaded." : "the preset was not saved."))
        return;
    if (!load && fs::path(path).extension().empty())
        path += "." + extension;
    if (load)
        m_routing.BeginImport(); // its end marker ends it once the import is on the unit
    // A job the preset files drop (they are closing) ends the import it would have ended.
    const auto dropped = [this, load] {
        if (load)
            m_routing.EndImport();
    };
    const auto job = [this, load, path, unit] {
        try
        {
            if (!load)
            {
                Export(path);
                return;
            }
            // Whether the unit takes every value: a switch or an unplug may cut the writes short,
            // which is said where the unit is shown, now or when it is shown again.
            const std::shared_ptr<UnitWriteTally> writes =
                m_routing.OpenWriteTally("The preset " + fs::path(path).filename().string(), true);
            std::string note;
            try
            {
                note = Import(path);
            }
            catch (...)
            {
                m_routing.CloseWriteTally(writes);
                throw;
            }
            m_routing.CloseWriteTally(writes);
            writes->WhenDone([this, life = m_life, writes, unit, path] {
                const UnitCommandResult judged = writes->Judge(UnitCommandResult{});
                if (judged.code == UnitCommandCode::Success)
                    return;
                std::lock_guard<std::mutex> lock(life->mutex);
                if (!life->alive)
                    return;
                m_calls.PostToGuiThread([this, life, unit, path, text = judged.error, away = writes->UnitWentAway()] {
                    if (life->alive)
                        SayLoadOutcome(unit, path, text, away);
                });
            });
            // The values are on the unit; the user still learns that the names are not.
            if (!note.empty())
                throw std::runtime_error("Preset loaded, but " + note + ".");
        }
        catch (const std::exception& error)
        {
            // Said in the window, where the buttons were pressed; the job's own report follows.
            std::string text = error.what();
            if (const auto* failed = dynamic_cast<const PresetExportError*>(&error))
                text += " " + (failed->Path().empty() ? path : failed->Path()) + ": " + failed->Reason();
            m_calls.CallInGuiThread([this, load, text] {
                if (IBaltaroView* view = m_host.GetView())
                    view->ShowFailure(load ? "Load Preset" : "Save Preset", text);
            });
            throw;
        }
    };
    m_files.RunJob(job, nullptr, dropped);
}

} // namespace Tarvel::Baltaro
