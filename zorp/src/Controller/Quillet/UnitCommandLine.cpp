#include "Controller/Quillet/UnitCommandLine.h"

#include <algorithm>
#include <exception>
#include <future>
#include <memory>
#include <ostream>
#include <locale>
#include <sstream>
#include <vector>

#include <juce_events/juce_events.h>
#include <nlohmann/json.hpp>

#include "Controller/App/LaunchOptions.h"
#include "Controller/CommandLine/UnitCommandClient.h"
#include "Controller/App/UnitCommandRunner.h"
#include "Controller/Names/ChannelNamesPresetExtras.h"
#include "Controller/Quillet/QuilletController.h"
#include "Resources.h"
#include "driver/DspMixer.h"

namespace Tarvel::Baltaro
{
namespace
{

using namespace std::chrono_literals;

void UnitCommandLinePump(std::chrono::milliseconds time)
{
    juce::MessageManager::getInstance()->runDispatchLoopUntil(static_cast<int>(time.count()));
}

// Pumps the message loop until the condition holds; false when the limit passed first.
template <typename Condition>
bool UnitCommandLinePumpUntil(Condition condition, std::chrono::milliseconds limit)
{
    const auto deadline = std::chrono::steady_clock::now() + limit;
    while (!condition())
    {
        if (std::chrono::steady_clock::now() >= deadline)
            return false;
        UnitCommandLinePump(10ms);
    }
    return true;
}

// Waits until the unit the command names is listed (or every unit is read when it names none).
void UnitCommandLineOpen(Quillet::QuilletController& controller, const UnitCommand& command,
                         std::chrono::milliseconds openLimit)
{
    LaunchOptions options;
    options.serial = command.serial;
    controller.Init(options, true, false);
    // Each unit is listed when its own read has ended: the command waits for the unit it
    // names, or for every unit when it names none.
    const auto named = [&] {
        const std::vector<USB::UniqueDeviceIdentifier>& units = controller.GetConnectedDevices();
        return !command.serial.empty() &&
               std::any_of(units.begin(), units.end(), [&](const USB::UniqueDeviceIdentifier& unit) {
                   return unit.serial == command.serial || unit.uid == command.serial;
               });
    };
    UnitCommandLinePumpUntil([&] { return named() || !controller.Session().AreUnitsBeingRead(); }, openLimit);
}

UnitCommandResult UnitCommandLineRun(Quillet::QuilletController& controller, const UnitCommand& command,
                                     std::chrono::steady_clock::time_point openDeadline)
{
    // The unit is opened on the message thread and its state read on the opening thread:
    // the command is asked again until the unit is open, or it is answered otherwise.
    for (;;)
    {
        auto promise = std::make_shared<std::promise<UnitCommandAnswer>>();
        std::future<UnitCommandAnswer> pending = promise->get_future();
        RunUnitCommand(controller, command,
                       [promise](UnitCommandAnswer answer) { promise->set_value(std::move(answer)); });
        if (!UnitCommandLinePumpUntil([&] { return pending.wait_for(0ms) == std::future_status::ready; }, 120s))
            return UnitCommandResult::Error(UnitCommandCode::NoAnswer, "the command did not end in time");
        UnitCommandAnswer answer = pending.get();
        if (answer.served)
        {
            if (!answer.writes)
                return answer.result;
            // At the bound the writes not sent yet are stopped, as a console does, and the
            // answer says how many the unit took.
            if (!UnitCommandLinePumpUntil([&] { return answer.writes->IsDone(); }, 60s - UnitCommandStopMargin))
            {
                answer.writes->Stop();
                if (!UnitCommandLinePumpUntil([&] { return answer.writes->IsDone(); }, UnitCommandStopMargin))
                    return answer.writes->JudgeUnfinished(std::move(answer.result));
            }
            return answer.writes->Judge(std::move(answer.result));
        }
        if (std::chrono::steady_clock::now() >= openDeadline)
            return UnitCommandResult::Error(UnitCommandCode::Failed, "the unit could not be opened");
        UnitCommandLinePump(20ms);
    }
}

// The unit opened once by this process for every command of one command line: a thousand
// reads cost one opening, not a thousand. Message thread.
class HeadlessUnitSession
{
public:
    explicit HeadlessUnitSession(std::chrono::milliseconds limit)
        : openLimit(limit)
    {
        Resources* resources = Resources::GetInstance();
        resources->EnsureInitialised();
        std::string folder;
        if (resources->FindFile("log.conf", folder, false, true))
            resources->SetResourcesFolder(folder);
        // The mixers are the running console's: this process neither turns one on nor off.
        USB::DspMixer::SetRunsMixers(false);
    }

    ~HeadlessUnitSession()
    {
        controller.reset();
        // What the controller posted on its way out.
        UnitCommandLinePump(10ms);
    }

    UnitCommandResult Run(const UnitCommand& command)
    {
        try
        {
            if (!controller)
            {
                // No view: the session shows nothing and chooses no file, and the controller
                // asks a view only where there is one.
                controller = std::make_unique<Quillet::QuilletController>();
                controller->SetCommandLineSession(command.serial);
                // A preset saved or loaded here carries the unit's channel names, as from the window.
                Quillet::QuilletController* unit = controller.get();
                controller->UnitPreset().SetExtras(std::make_shared<ChannelNamesPresetExtras>(
                    [unit](const std::string& serial) { return unit->GetChannelNamesModel(serial); }, nullptr));
                openDeadline = std::chrono::steady_clock::now() + openLimit;
                UnitCommandLineOpen(*controller, command, openLimit);
            }
            return UnitCommandLineRun(*controller, command, openDeadline);
        }
        catch (const std::exception& error)
        {
            return UnitCommandResult::Error(UnitCommandCode::Failed, error.what());
        }
    }

private:
    const std::chrono::milliseconds openLimit;
    std::chrono::steady_clock::time_point openDeadline;
    std::unique_ptr<Quillet::QuilletController> controller;
};

} // namespace

namespace
{

// The results of the commands carried out, as scripts read them.
nlohmann::json UnitCommandLineJson(const std::vector<UnitCommand>& commands,
                                   const std::vector<UnitCommandResult>& results)
{
    const UnitAction action = commands.front().action;
    nlohmann::json document = action == UnitAction::List || action == UnitAction::ListParams ? nlohmann::json::array()
                                                                                             : nlohmann::json::object();
    for (size_t i = 0; i < results.size(); ++i)
    {
        const std::vector<std::string>& lines = results[i].lines;
        switch (action)
        {
        case UnitAction::List:
            for (const std::string& line : lines)
            {
                const size_t blank = line.find(' ');
                document.push_back({{"model", line.substr(0, blank)},
                                    {"serial", blank == std::string::npos ? "" : line.substr(blank + 1)}});
            }
            break;
        case UnitAction::ListParams:
            for (const std::string& line : lines)
                document.push_back(nlohmann::json::parse(line, nullptr, false));
            break;
        case UnitAction::PresetLoad:
        case UnitAction::PresetSave:
            for (size_t j = 0; j < lines.size(); ++j)
            {
                if (j == 0)
                    document[action == UnitAction::PresetLoad ? "loaded" : "saved"] = commands[i].file;
                else
                    document["notes"].push_back(lines[j]);
            }
            break;
        default:
            for (const std::string& line : lines)
            {
                const size_t equals = line.find('=');
                if (equals != std::string::npos)
                    document[line.substr(0, equals)] = UnitCommandJsonValue(line.substr(equals + 1));
            }
            break;
        }
    }
    return document;
}

} // namespace

namespace
{

// A command as its option gave it ("NAME=VALUE", "NAME+=STEP", "NAME").
std::string UnitCommandLineText(const UnitCommand& command)
{
    if (command.action != UnitAction::Set)
        return command.name;
    if (!command.relative)
        return command.name + "=" + command.value;
    const bool down = command.value.rfind('-', 0) == 0;
    return command.name + (down ? "-=" + command.value.substr(1) : "+=" + command.value);
}

} // namespace

int RunUnitCommandLine(const std::vector<std::string>& arguments, std::ostream& out, std::ostream& err)
{
    std::vector<UnitCommand> commands;
    bool json = false;
    std::string error;
    if (!ParseUnitCommandLine(arguments, commands, json, error))
    {
        err << "quillet-console: " << error << "\n" << UnitCommandUsage();
        return UnitCommandCode::Usage;
    }

    // A command goes to the running console or agent; where none serves it, this process opens
    // the unit itself.
    bool headless = false;
    std::unique_ptr<HeadlessUnitSession> session;
    const auto carryOut = [&](const UnitCommand& command) {
        UnitCommandResult result;
        const UnitCommandDelivery delivery = SendUnitCommand(command, UnitCommandClientLimit, result);
        if (delivery == UnitCommandDelivery::NoServer || delivery == UnitCommandDelivery::NotServed)
        {
            if (!headless)
                juce::MessageManager::getInstance()->setCurrentThreadAsMessageThread();
            headless = true;
            if (!session)
                session = std::make_unique<HeadlessUnitSession>(std::chrono::seconds(30));
            result = session->Run(command);
        }
        return result;
    };
    const auto notCarriedOut = [&](size_t from) {
        std::string rest;
        for (size_t later = from; later < commands.size(); ++later)
            rest += (rest.empty() ? "" : ", ") + UnitCommandLineText(commands[later]);
        return rest;
    };

    // Several changes are made all or none: each is checked (the unit, the name, the value)
    // before the first is written; several reads likewise, so that nothing is printed when one
    // of them cannot be read.
    int code = UnitCommandCode::Success;
    const bool changes =
        commands.size() > 1 && std::any_of(commands.begin(), commands.end(), [](const UnitCommand& c) {
            return c.action == UnitAction::Set || c.action == UnitAction::Toggle || c.action == UnitAction::Get;
        });
    for (size_t index = 0; changes && index < commands.size(); ++index)
    {
        UnitCommand check = commands[index];
        check.checkOnly = true;
        const UnitCommandResult result = carryOut(check);
        if (result.code != UnitCommandCode::Success)
        {
            err << "quillet-console: " << (result.error.empty() ? std::string("the command failed") : result.error)
                << "; nothing carried out\n";
            code = result.code;
            break;
        }
    }

    // Each parameter in turn; the first that fails ends the run with its status.
    std::vector<UnitCommandResult> results;
    for (size_t index = 0; code == UnitCommandCode::Success && index < commands.size(); ++index)
    {
        const UnitCommand& command = commands[index];
        UnitCommandResult result = carryOut(command);
        if (result.code != UnitCommandCode::Success)
        {
            if (!json)
                for (const std::string& line : result.lines)
                    out << line << "\n";
            // A script learns what was done before it and what is left undone.
            std::string done;
            for (size_t earlier = 0; earlier < index; ++earlier)
                done += (done.empty() ? "" : ", ") + UnitCommandLineText(commands[earlier]);
            const std::string rest = notCarriedOut(index + 1);
            err << "quillet-console: " << (result.error.empty() ? std::string("the command failed") : result.error)
                << (done.empty() ? "" : "; carried out: " + done) << (rest.empty() ? "" : "; not carried out: " + rest)
                << "\n";
            code = result.code;
            break;
        }
        if (!json)
            for (const std::string& line : result.lines)
                out << line << "\n";
        if (!result.note.empty())
            err << "quillet-console: " << result.note << "\n";
        results.push_back(std::move(result));
    }
    session.reset(); // the unit closes, its last write gone before
    if (headless)
    {
        juce::DeletedAtShutdown::deleteAll();
        juce::MessageManager::deleteInstance();
    }
    if (json && !results.empty())
        out << UnitCommandLineJson(commands, results).dump(2) << "\n";
    out.flush();
    return code;
}

} // namespace Tarvel::Baltaro
