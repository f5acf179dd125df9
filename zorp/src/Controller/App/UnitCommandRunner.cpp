#include "Controller/App/UnitCommandRunner.h"

#include <algorithm>
#include <cctype>
#include <chrono>
#include <cmath>
#include <cstdlib>
#include <exception>
#include <filesystem>
#include <memory>
#include <sstream>
#include <stdexcept>
#include <system_error>

#include <nlohmann/json.hpp>

#include "CLog.h"
#include "Controller/App/IBaltaroView.h"
#include "Controller/MapNumbers.h"
#include "Controller/MessageThreadCheck.h"
#include "Controller/ParameterSet.h"
#include "platform/DesktopWindows.h"
#include "Controller/Presets/BaltaroPresetFileManager.h"

namespace Tarvel::Baltaro
{
namespace
{

// The switch that makes the unit the driver's ASIO device.
constexpr const char* kUnitCommandRunnerAsioDevice = "SetCurrentAsioDevice";

UnitCommandAnswer UnitCommandRunnerAnswer(UnitCommandResult result)
{
    UnitCommandAnswer answer;
    answer.result = std::move(result);
    return answer;
}

UnitCommandAnswer UnitCommandRunnerError(int code, std::string text)
{
    return UnitCommandRunnerAnswer(UnitCommandResult::Error(code, std::move(text)));
}

std::string UnitCommandRunnerSerial(const USB::UniqueDeviceIdentifier& id)
{
    return id.serial.empty() ? id.uid : id.serial;
}

std::string UnitCommandRunnerLower(std::string text)
{
    std::transform(text.begin(), text.end(), text.begin(),
                   [](unsigned char c) { return static_cast<char>(std::tolower(c)); });
    return text;
}

// The whole text as a finite number, in the C locale; false otherwise.
bool UnitCommandRunnerNumber(const std::string& text, double& out)
{
    std::istringstream stream(text);
    stream.imbue(std::locale::classic());
    double value = 0.0;
    stream >> value;
    if (stream.fail())
        return false;
    stream >> std::ws;
    if (!stream.eof() || !std::isfinite(value))
        return false;
    out = value;
    return true;
}

bool UnitCommandRunnerHasItems(const USBParameter& param)
{
    return param.discrete && !param.items.empty();
}

// The device parameter of that name; null when the unit has none (application parameters,
// "BASE_" names, are not the unit's).
USBParameter* UnitCommandRunnerFind(ParameterSet& registry, const std::string& name)
{
    if (name.rfind("BASE_", 0) == 0)
        return nullptr;
    try
    {
        USBParameter& param = registry.GetParamByName(name);
        if (param.id < ParameterSet::kFirstDeviceId || param.name != name)
            return nullptr;
        return &param;
    }
    catch (const std::out_of_range&)
    {
        return nullptr;
    }
}

// Sets the value as a widget would: the registry (its views follow), then the unit. The
// tally gathers whether the unit took the writes.
std::shared_ptr<UnitWriteTally> UnitCommandRunnerApply(IParameterRouting& routing, const USBParameter& param,
                                                       float normalised)
{
    const uint32_t id = param.id;
    const std::shared_ptr<UnitWriteTally> writes = routing.OpenWriteTally(param.name, false);
    routing.SetParamAndSend(id, normalised, true);
    writes->SetSubject(param.name + "=" + FormatUnitCommandValue(param));
    routing.CloseWriteTally(writes);
    return writes;
}

void UnitCommandRunnerPreset(const UnitCommandRooms& rooms, const UnitCommand& command,
                             const std::function<void(UnitCommandAnswer)>& done,
                             const std::shared_ptr<UnitCommandStart>& start)
{
    const bool saving = command.action == UnitAction::PresetSave;
    const std::string path = command.file;
    std::error_code failed;
    if (!saving && !std::filesystem::is_regular_file(path, failed))
    {
        // What is there, said as it is: a folder or a special file is no missing file.
        const std::filesystem::file_status status = std::filesystem::status(path, failed);
        std::string why = "no preset file " + path;
        if (std::filesystem::is_directory(status))
            why = path + " is a folder, not a preset file";
        else if (std::filesystem::exists(status))
            why = path + " is not a regular file (a FIFO, a device or a socket), not a preset file";
        else if (failed && failed != std::errc::no_such_file_or_directory)
            why = "cannot read " + path + ": " + failed.message();
        done(UnitCommandRunnerError(UnitCommandCode::Failed, why));
        return;
    }
    // The job reports its own end: the error goes to whoever gave the command, not to a popup.
    // One that never starts has been answered so by whoever gave it up.
    const auto mayStart = [start] { return !start || start->Start(); };
    // Dropped at a quit, or when its time had passed at its turn.
    IUnitCommandHost& host = rooms.host;
    const auto dropped = [done, &host] {
        done(UnitCommandRunnerError(UnitCommandCode::NoAnswer,
                                    host.IsClosing() ? "the command was not carried out: the program is closing"
                                                     : "the command was not carried out: it was not started in time"));
    };
    IParameterRouting& routing = rooms.routing;
    IUnitCommandPreset& preset = rooms.preset;
    preset.RunPresetJob(
        [&routing, &preset, saving, path, done] {
            if (!saving)
                routing.BeginImport(); // its end marker ends it once the import is on the unit
            std::string note;
            // Whether the unit took the values of a load: every write its import asks for.
            std::shared_ptr<UnitWriteTally> writes;
            try
            {
                if (saving)
                {
                    preset.Export(path);
                }
                else
                {
                    writes = routing.OpenWriteTally("the preset " + path, true);
                    struct Closer
                    {
                        IParameterRouting& routing;
                        const std::shared_ptr<UnitWriteTally>& writes;
                        ~Closer() { routing.CloseWriteTally(writes); }
                    } closer{routing, writes};
                    note = preset.Import(path);
                }
            }
            catch (const PresetExportError& error)
            {
                // The file system's reason: "read-only file system", "no space left on device".
                // The file that failed: the preset's side file may be the one.
                done(UnitCommandRunnerError(UnitCommandCode::Failed, std::string(error.what()) + " " +
                                                                         (error.Path().empty() ? path : error.Path()) +
                                                                         ": " + error.Reason()));
                return;
            }
            catch (const std::exception& error)
            {
                done(UnitCommandRunnerError(UnitCommandCode::Failed, std::string(error.what()) + " " + path));
                return;
            }
            UnitCommandResult result;
            result.lines.push_back((saving ? "saved " : "loaded ") + path);
            if (!note.empty())
                result.lines.push_back(note);
            UnitCommandAnswer answer = UnitCommandRunnerAnswer(std::move(result));
            answer.writes = std::move(writes);
            done(std::move(answer));
        },
        mayStart, dropped);
}

} // namespace

std::string FormatUnitCommandValue(const USBParameter& param)
{
    if (param.valueType == ParamValueType::String)
        return param.GetText();
    const float normalised = param.value.GetNumber();
    if (UnitCommandRunnerHasItems(param))
        return param.items[static_cast<size_t>(ValueToIndex(normalised, static_cast<int64_t>(param.items.size())))];
    double value = param.mapping.FromNormalized(normalised);
    value = std::round(value * 100.0) / 100.0;
    if (value == 0.0)
        value = 0.0; // no "-0"
    std::ostringstream text;
    text.imbue(std::locale::classic());
    text << value;
    return text.str();
}

nlohmann::json UnitCommandJsonValue(const std::string& text)
{
    double number = 0.0;
    if (UnitCommandRunnerNumber(text, number))
        return number;
    return text;
}

bool ParseUnitCommandValue(const USBParameter& param, const std::string& text, float& normalised)
{
    if (param.valueType == ParamValueType::String)
        return false;
    if (UnitCommandRunnerHasItems(param))
    {
        const auto count = static_cast<int64_t>(param.items.size());
        const std::string wanted = UnitCommandRunnerLower(text);
        double number = 0.0;
        const bool isNumber = UnitCommandRunnerNumber(text, number);
        bool numericItems = false;
        for (int64_t i = 0; i < count; ++i)
        {
            const std::string& item = param.items[static_cast<size_t>(i)];
            double itemNumber = 0.0;
            const bool itemIsNumber = UnitCommandRunnerNumber(item, itemNumber);
            numericItems = numericItems || itemIsNumber;
            // An item by its text, or a number item by its value as written otherwise ("48000.0").
            if (UnitCommandRunnerLower(item) == wanted || (isNumber && itemIsNumber && number == itemNumber))
            {
                normalised = IndexToValue(i, count);
                return true;
            }
        }
        // An item's position: "#3", or a bare number where no item reads as one (a switch's
        // 0 and 1). Among number items a bare number is a value, and one that is no item is refused.
        std::string position = text;
        if (!position.empty() && position.front() == '#')
            position.erase(0, 1);
        else if (numericItems)
            return false;
        double index = 0.0;
        if (position.empty() || position.size() > 9 || position.find_first_not_of("0123456789") != std::string::npos ||
            !UnitCommandRunnerNumber(position, index) || index >= static_cast<double>(count))
            return false;
        normalised = IndexToValue(static_cast<int64_t>(index), count);
        return true;
    }
    double value = 0.0;
    if (!UnitCommandRunnerNumber(text, value))
        return false;
    const double low = std::min(param.mapping.min, param.mapping.max);
    const double high = std::max(param.mapping.min, param.mapping.max);
    // A hundredth over the end is the end: the printed values are rounded so.
    if (value < low - 0.005 || value > high + 0.005)
        return false;
    normalised = param.mapping.ToNormalized(static_cast<float>(std::clamp(value, low, high)));
    return true;
}

namespace
{

// One parameter for "--list-params --json": its name, type, range and unit, or its items,
// whether the command line may change it, and its value now.
std::string UnitCommandRunnerDetails(IUnitCommandUnits& units, const USBParameter& param)
{
    nlohmann::json entry;
    entry["name"] = param.name;
    const bool writable = param.sendToDevice && param.valueType != ParamValueType::String &&
                          param.address.type != ParamAddressType::Dfu && units.CanWriteParam(param.id);
    if (param.valueType == ParamValueType::String)
        entry["type"] = "text";
    else if (UnitCommandRunnerHasItems(param))
    {
        entry["type"] = param.items.size() == 2 ? "switch" : "list";
        nlohmann::json items = nlohmann::json::array();
        for (const std::string& item : param.items)
            items.push_back(UnitCommandJsonValue(item));
        entry["items"] = items;
    }
    else
    {
        entry["type"] = "number";
        entry["min"] = std::min(param.mapping.min, param.mapping.max);
        entry["max"] = std::max(param.mapping.min, param.mapping.max);
        entry["unit"] = param.unit;
    }
    entry["writable"] = writable;
    entry["value"] = UnitCommandJsonValue(FormatUnitCommandValue(param));
    return entry.dump();
}

// A second start of the console: this window comes to the front, and shows the unit named.
// The window comes even when the unit is not connected: the user sees what is there.
void RunShowCommand(const UnitCommandRooms& rooms, const UnitCommand& command,
                    const std::function<void(UnitCommandAnswer)>& done)
{
    IBaltaroView* view = rooms.host.GetView();
    if (!rooms.host.ServesUnitCommands() || view == nullptr)
    {
        UnitCommandAnswer answer;
        answer.served = false; // no window here (the agent): the caller finds it itself
        done(std::move(answer));
        return;
    }
    // A start on another X display (a second X server of the same user) cannot show this
    // window there: it is told where the console runs rather than raising it out of sight.
    const char* ownDisplay = std::getenv("DISPLAY");
    if (!command.display.empty() && ownDisplay != nullptr && !Platform::IsSameDisplay(command.display, ownDisplay))
    {
        done(UnitCommandRunnerError(UnitCommandCode::Failed, std::string("Quillet Console already runs on display ") +
                                                                 ownDisplay + ", not on " + command.display +
                                                                 ": use it there, or quit it to start it here"));
        return;
    }
    view->BringToFront();
    const bool settings = command.value == "settings";
    if (command.serial.empty())
    {
        if (settings)
            view->ClickPreferencesButton();
        done(UnitCommandRunnerAnswer(UnitCommandResult{}));
        return;
    }
    for (const USB::UniqueDeviceIdentifier& unit : rooms.units.GetConnectedDevices())
        if (unit.serial == command.serial || unit.uid == command.serial)
        {
            // The other unit's interface replaces this one, settings and all: they open in it.
            const bool switching = !unit.IsSameDevice(rooms.units.GetCurrentDeviceIdentifier());
            // Asked first: the switch may build the interface before it returns.
            // The unit being updated stays shown until its update has ended: another unit's page
            // would be one that nothing serves meanwhile.
            if (switching && rooms.units.IsUpdatingFirmware())
            {
                // While it restarts into its updater the unit has no serial to name.
                const std::string updated = rooms.units.GetCurrentDeviceIdentifier().serial;
                const std::string why =
                    (updated.empty() ? std::string("a unit's firmware") : "the firmware of " + updated) +
                    " is being updated: the console shows it until the update has ended; "
                    "ask for " +
                    command.serial + " again then";
                TLOG("init", CLog::Notice, "A switch to " << command.serial << " is refused: " << why);
                done(UnitCommandRunnerError(UnitCommandCode::Failed, why));
                return;
            }
            if (settings && switching)
                view->OpenSettingsWithNextInterface();
            else if (settings)
                view->ClickPreferencesButton();
            if (switching)
                (void)rooms.switches.Request(unit, std::chrono::steady_clock::time_point::max());
            done(UnitCommandRunnerAnswer(UnitCommandResult{}));
            return;
        }
    if (settings)
        view->ClickPreferencesButton();
    done(UnitCommandRunnerError(UnitCommandCode::NoUnit, "no unit with serial " + command.serial + " is connected"));
}

} // namespace

void RunUnitCommand(const UnitCommandRooms& rooms, const UnitCommand& command,
                    std::function<void(UnitCommandAnswer)> done, std::shared_ptr<UnitCommandStart> start)
{
    QC_ASSERT_MESSAGE_THREAD();
    if (command.action == UnitAction::Show)
    {
        RunShowCommand(rooms, command, done);
        return;
    }
    const std::vector<USB::UniqueDeviceIdentifier>& units = rooms.units.GetConnectedDevices();
    if (units.empty())
    {
        done(UnitCommandRunnerError(UnitCommandCode::NoUnit, "no unit is connected"));
        return;
    }
    if (command.action == UnitAction::List && command.serial.empty())
    {
        UnitCommandResult result;
        for (const USB::UniqueDeviceIdentifier& unit : units)
            result.lines.push_back(rooms.units.GetModelName(unit) + " " + UnitCommandRunnerSerial(unit));
        done(UnitCommandRunnerAnswer(std::move(result)));
        return;
    }

    const USB::UniqueDeviceIdentifier* target = nullptr;
    if (!command.serial.empty())
    {
        for (const USB::UniqueDeviceIdentifier& unit : units)
            if (unit.serial == command.serial || unit.uid == command.serial)
                target = &unit;
        if (target == nullptr)
        {
            done(UnitCommandRunnerError(UnitCommandCode::NoUnit,
                                        "no unit with serial " + command.serial + " is connected"));
            return;
        }
    }
    else if (units.size() > 1 && rooms.host.ServesUnitCommands() && !rooms.host.IsCommandLineSession() &&
             std::any_of(units.begin(), units.end(), [&](const USB::UniqueDeviceIdentifier& unit) {
                 return unit.IsSameDevice(rooms.units.GetCurrentDeviceIdentifier());
             }))
    {
        // A running console: a command that names no unit is for the one its window shows.
        for (const USB::UniqueDeviceIdentifier& unit : units)
            if (unit.IsSameDevice(rooms.units.GetCurrentDeviceIdentifier()))
                target = &unit;
    }
    else if (units.size() > 1)
    {
        std::string serials;
        for (const USB::UniqueDeviceIdentifier& unit : units)
            serials += (serials.empty() ? "" : ", ") + UnitCommandRunnerSerial(unit);
        done(UnitCommandRunnerError(UnitCommandCode::AmbiguousUnit, std::to_string(units.size()) +
                                                                        " units are connected (" + serials +
                                                                        "): choose one with --serial"));
        return;
    }
    else
    {
        target = &units.front();
    }
    if (command.action == UnitAction::List)
    {
        UnitCommandResult result;
        result.lines.push_back(rooms.units.GetModelName(*target) + " " + UnitCommandRunnerSerial(*target));
        done(UnitCommandRunnerAnswer(std::move(result)));
        return;
    }

    // The rest needs the unit open here with its state read, which nothing can do while the
    // kernel's audio driver or another program holds it.
    if (rooms.host.ServesUnitCommands() && rooms.units.HasStateController())
        if (const std::string held = rooms.hold.UnitHeldFromCommands(*target); !held.empty())
        {
            done(UnitCommandRunnerError(UnitCommandCode::Failed, held));
            return;
        }
    ParameterSet& registry = rooms.routing.Registry();
    const bool open = rooms.host.ServesUnitCommands() && rooms.units.HasStateController() &&
                      rooms.units.GetCurrentDeviceIdentifier().IsSameDevice(*target) &&
                      UnitCommandRunnerFind(registry, "IsInit") != nullptr &&
                      registry.GetParamByName("IsInit").value.GetNumber() == 1.f;
    if (!open)
    {
        UnitCommandAnswer answer;
        answer.served = false;
        done(std::move(answer));
        return;
    }

    switch (command.action)
    {
    case UnitAction::ListParams:
    {
        UnitCommandResult result;
        for (const auto& [id, param] : registry.deviceParams)
            if (!param.name.empty())
                result.lines.push_back(command.details ? UnitCommandRunnerDetails(rooms.units, param) : param.name);
        done(UnitCommandRunnerAnswer(std::move(result)));
        return;
    }
    case UnitAction::PresetLoad:
    case UnitAction::PresetSave:
        UnitCommandRunnerPreset(rooms, command, done, start);
        return;
    default:
        break;
    }

    USBParameter* param = UnitCommandRunnerFind(registry, command.name);
    if (param == nullptr)
    {
        done(UnitCommandRunnerError(UnitCommandCode::UnknownName,
                                    "the unit has no parameter " + command.name + " (see --list-params)"));
        return;
    }
    // Firmware actions (their parameters start an update or a file dialog) stay the window's.
    if (command.action != UnitAction::Get && (!param->sendToDevice || param->valueType == ParamValueType::String ||
                                              param->address.type == ParamAddressType::Dfu))
    {
        done(UnitCommandRunnerError(UnitCommandCode::BadValue, command.name + " cannot be changed"));
        return;
    }
    // One the unit only reports (the window shows it, never writes it) would answer a value
    // it never wrote.
    if (command.action != UnitAction::Get && !rooms.units.CanWriteParam(param->id))
    {
        done(UnitCommandRunnerError(UnitCommandCode::BadValue,
                                    command.name + " is read from the unit and cannot be changed"));
        return;
    }
    float normalised = param->value.GetNumber();
    if (command.action == UnitAction::Set && command.relative)
    {
        // A step from the value held: an item's index for a list, the parameter's unit otherwise,
        // kept within the range.
        double step = 0.0;
        if (!UnitCommandRunnerNumber(command.value, step) || param->valueType == ParamValueType::String)
        {
            done(UnitCommandRunnerError(UnitCommandCode::BadValue,
                                        "bad step " + command.value + " for " + command.name + ": expected a number"));
            return;
        }
        if (UnitCommandRunnerHasItems(*param))
        {
            const auto count = static_cast<int64_t>(param->items.size());
            const int64_t index =
                std::clamp<int64_t>(ValueToIndex(normalised, count) + std::llround(step), 0, count - 1);
            normalised = IndexToValue(index, count);
        }
        else
        {
            const double low = std::min(param->mapping.min, param->mapping.max);
            const double high = std::max(param->mapping.min, param->mapping.max);
            const double value = std::clamp(param->mapping.FromNormalized(normalised) + step, low, high);
            normalised = param->mapping.ToNormalized(static_cast<float>(value));
        }
    }
    else if (command.action == UnitAction::Set && !ParseUnitCommandValue(*param, command.value, normalised))
    {
        std::string expected;
        if (UnitCommandRunnerHasItems(*param))
        {
            for (const std::string& item : param->items)
                expected += (expected.empty() ? "" : ", ") + item;
            expected += " (or an item's position, #0 to #" + std::to_string(param->items.size() - 1) + ")";
        }
        else
        {
            expected = "a number from " + MapNumbers::FormatDefault(std::min(param->mapping.min, param->mapping.max)) +
                       " to " + MapNumbers::FormatDefault(std::max(param->mapping.min, param->mapping.max));
            if (!param->unit.empty())
                expected += " " + param->unit;
        }
        done(UnitCommandRunnerError(UnitCommandCode::BadValue,
                                    "bad value " + command.value + " for " + command.name + ": expected " + expected));
        return;
    }
    if (command.action == UnitAction::Toggle)
    {
        if (!UnitCommandRunnerHasItems(*param) || param->items.size() != 2)
        {
            done(UnitCommandRunnerError(UnitCommandCode::BadValue, command.name + " is not a switch"));
            return;
        }
        normalised = ValueToIndex(normalised, 2) == 0 ? 1.f : 0.f;
    }
    // The driver's ASIO device is chosen, never unchosen: it passes to another unit only when
    // that one is set On, so an Off would be answered and never held.
    if (command.action != UnitAction::Get && param->name == kUnitCommandRunnerAsioDevice &&
        ValueToIndex(normalised, 2) == 0)
    {
        done(UnitCommandRunnerError(UnitCommandCode::BadValue,
                                    command.name + " cannot be set Off: the driver's ASIO device changes only when "
                                                   "another unit is set On"));
        return;
    }
    if (command.checkOnly)
    {
        done(UnitCommandRunnerAnswer(UnitCommandResult{}));
        return;
    }
    std::shared_ptr<UnitWriteTally> writes;
    if (command.action != UnitAction::Get)
        writes = UnitCommandRunnerApply(rooms.routing, *param, normalised);
    UnitCommandResult result;
    result.lines.push_back(command.name + "=" + FormatUnitCommandValue(*param));
    UnitCommandAnswer answer = UnitCommandRunnerAnswer(std::move(result));
    answer.writes = std::move(writes);
    done(std::move(answer));
}

} // namespace Tarvel::Baltaro
