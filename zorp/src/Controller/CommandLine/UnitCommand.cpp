// The JSON parser of this boost release still includes the deprecated global placeholders.
#ifndef BOOST_BIND_GLOBAL_PLACEHOLDERS
#define BOOST_BIND_GLOBAL_PLACEHOLDERS
#endif

#include "Controller/CommandLine/UnitCommand.h"

#include <algorithm>
#include <array>
#include <filesystem>
#include <iterator>
#include <sstream>
#include <system_error>
#include <utility>

#include <boost/property_tree/json_parser.hpp>
#include <boost/property_tree/ptree.hpp>
#include <utf8.h>

#include "Controller/IPC/IPCConstants.h"
#include "Controller/IPC/VRNMessage.h"

namespace pt = boost::property_tree;

namespace Tarvel::Baltaro
{
namespace
{

// A row ties a word of the command line to its action. With operand set, the argument after the
// option belongs to it and is consumed with it.
struct UnitCommandOption
{
    const char* option;
    UnitAction action;
    bool operand;
};

// UnitAction::Show has no row, so no command line can ask for it; it exists only as a JSON
// keyword. The array's size must match the rows: one too few leaves a row with a null option,
// which the lookup would compare as a string.
constexpr std::array<UnitCommandOption, 7> kUnitCommandOptions{{
    {"--list", UnitAction::List, false},
    {"--list-params", UnitAction::ListParams, false},
    {"--get", UnitAction::Get, true},
    {"--set", UnitAction::Set, true},
    {"--toggle", UnitAction::Toggle, true},
    {"--preset-load", UnitAction::PresetLoad, true},
    {"--preset-save", UnitAction::PresetSave, true},
}};

// The whole argument must match: "--get" is found, "--get=X" is not and ends as an unknown
// argument. The pointer is into the constant table, so it stays valid.
const UnitCommandOption* FindUnitCommandOption(const std::string& argument)
{
    for (const UnitCommandOption& entry : kUnitCommandOptions)
        if (argument == entry.option)
            return &entry;
    return nullptr;
}

// These keywords are what travels in the JSON: ToUnitCommandJson writes them and
// UnitActionFromKeyword compares against them. Changing one breaks the exchange with a process
// that still uses the former word.
const char* UnitActionKeyword(UnitAction action)
{
    switch (action)
    {
    case UnitAction::List:
        return "list";
    case UnitAction::ListParams:
        return "list_params";
    case UnitAction::Get:
        return "get";
    case UnitAction::Set:
        return "set";
    case UnitAction::Toggle:
        return "toggle";
    case UnitAction::PresetLoad:
        return "preset_load";
    case UnitAction::PresetSave:
        return "preset_save";
    case UnitAction::Show:
        return "show";
    }
    // Reached only by a value without a case. The empty keyword matches no action on the reading
    // side, so such a command is refused there.
    return "";
}

// Reads back what UnitActionKeyword gives, walking the option table instead of a second list of
// words. An action that is in neither the table nor the separate test for Show can be sent but not
// read. On false, out is left as it was.
bool UnitActionFromKeyword(const std::string& keyword, UnitAction& out)
{
    if (keyword == UnitActionKeyword(UnitAction::Show))
    {
        out = UnitAction::Show;
        return true;
    }
    for (const UnitCommandOption& entry : kUnitCommandOptions)
    {
        if (keyword == UnitActionKeyword(entry.action))
        {
            out = entry.action;
            return true;
        }
    }
    return false;
}

// JSON carries text: a word that is not UTF-8 (a serial or a file name in another encoding)
// goes as its bytes, in hex under KEY_hex, and comes back as the same bytes.
void PutWord(pt::ptree& payload, const std::string& key, const std::string& value)
{
    if (utf8::is_valid(value.begin(), value.end()))
    {
        payload.put(key, value);
        return;
    }
    static constexpr char kDigits[] = "0123456789abcdef";
    std::string hex;
    hex.reserve(value.size() * 2);
    for (const char c : value)
    {
        // Where char is signed, a byte above 0x7F would be negative and index before the digits.
        // As unsigned, 0xE9 gives digits 14 and 9, so "e9".
        const auto byte = static_cast<unsigned char>(c);
        hex += kDigits[byte >> 4];
        hex += kDigits[byte & 0x0F];
    }
    payload.put(key + "_hex", hex);
}

// The reverse of PutWord. The hex form wins when both keys are there, and a word that is missing
// altogether reads as empty and still succeeds. Only malformed hex gives false, and out is then
// untouched.
bool GetWord(const pt::ptree& payload, const std::string& key, std::string& out)
{
    const boost::optional<std::string> hex = payload.get_optional<std::string>(key + "_hex");
    if (!hex)
    {
        out = payload.get<std::string>(key, "");
        return true;
    }
    // Two digits make a byte; this also keeps the read of i + 1 in the loop within the string.
    if (hex->size() % 2 != 0)
        return false;
    // Gives 0 to 15, or -1 for a character that is no hex digit. Capitals are accepted too, though
    // PutWord writes small letters.
    const auto digit = [](char c) {
        return c >= '0' && c <= '9'   ? c - '0'
               : c >= 'a' && c <= 'f' ? c - 'a' + 10
               : c >= 'A' && c <= 'F' ? c - 'A' + 10
                                      : -1;
    };
    std::string bytes;
    bytes.reserve(hex->size() / 2);
    for (size_t i = 0; i < hex->size(); i += 2)
    {
        const int high = digit((*hex)[i]);
        const int low = digit((*hex)[i + 1]);
        if (high < 0 || low < 0)
            return false;
        // For "e9", 14 << 4 is 224, and | 9 makes 233, the byte 0xE9 again.
        bytes += static_cast<char>(high << 4 | low);
    }
    out = std::move(bytes);
    return true;
}

// An answer's words are shown, not used: bytes that are not UTF-8 are shown as U+FFFD.
std::string ShownText(const std::string& text)
{
    if (utf8::is_valid(text.begin(), text.end()))
        return text;
    std::string shown;
    utf8::replace_invalid(text.begin(), text.end(), std::back_inserter(shown));
    return shown;
}

// Writes the tree without indentation. Property trees write values as JSON strings, which is why
// flags and numbers are put as text and parsed from text on the other side. A tree that cannot be
// written gives an empty string instead of an exception.
std::string UnitCommandJsonText(const pt::ptree& tree)
{
    std::ostringstream text;
    try
    {
        pt::write_json(text, tree, false);
    }
    catch (const pt::ptree_error&)
    {
        return std::string();
    }
    return text.str();
}

} // namespace

// Looks at every position without parsing, so a command option counts even where the parser would
// take it as an operand. "--serial" and "--json" alone do not count, as they have no row in the
// table.
bool IsUnitCommandLine(const std::vector<std::string>& arguments)
{
    for (const std::string& argument : arguments)
        if (FindUnitCommandOption(argument) != nullptr)
            return true;
    return false;
}

// Written by hand, not built from the option table: a new or changed row there needs its line here
// as well.
std::string UnitCommandUsage()
{
    return "usage: quillet-console [--serial SERIAL] COMMAND\n"
           "commands:\n"
           "  --list                 the connected units and their serials\n"
           "  --list-params          the names of the unit's parameters\n"
           "  --get NAME             the value of a parameter (several --get: each in turn)\n"
           "  --set NAME=VALUE       sets a parameter (a number in its unit, or one of its items);\n"
           "                         NAME+=STEP or NAME-=STEP moves it by a step; several --set: all or none\n"
           "  --toggle NAME          turns a switch (such as a mute) over\n"
           "  --preset-load FILE     loads a whole-unit preset\n"
           "  --preset-save FILE     saves the unit's settings as a whole-unit preset\n"
           "options:\n"
           "  --serial SERIAL        the unit (needed when several are connected and no console shows one)\n"
           "  --json                 prints the results as JSON (--list-params with each parameter's\n"
           "                         type, range, unit and items)\n";
}

// For callers that can take just one command. It runs the full parser and then refuses several
// commands, and also --json, since this signature has no way to hand that flag back. out changes
// only on success.
bool ParseUnitCommandLine(const std::vector<std::string>& arguments, UnitCommand& out, std::string& error)
{
    std::vector<UnitCommand> commands;
    bool json = false;
    if (!ParseUnitCommandLine(arguments, commands, json, error))
        return false;
    if (commands.size() != 1 || json)
    {
        error = "one command at a time";
        return false;
    }
    out = std::move(commands.front());
    return true;
}

// Goes through the arguments once, collecting commands in a local list, so out changes only on
// success; json is reset at once and may be set even when false is returned. The options --serial
// and --json may stand before or after the commands, so they are applied after the loop.
bool ParseUnitCommandLine(const std::vector<std::string>& arguments, std::vector<UnitCommand>& out, bool& json,
                          std::string& error)
{
    std::vector<UnitCommand> commands;
    std::string serial;
    bool haveSerial = false;
    json = false;
    for (size_t i = 0; i < arguments.size(); ++i)
    {
        const std::string& argument = arguments[i];
        if (argument == "--serial")
        {
            // The next argument is taken as the serial whatever it looks like, even "--list". An
            // empty one is refused because an empty serial is what a command carries when no
            // --serial was given.
            if (i + 1 >= arguments.size() || arguments[i + 1].empty())
            {
                error = "--serial needs a serial";
                return false;
            }
            if (haveSerial)
            {
                error = "--serial is given twice";
                return false;
            }
            haveSerial = true;
            serial = arguments[++i];
            continue;
        }
        if (argument == "--json")
        {
            json = true;
            continue;
        }
        const UnitCommandOption* option = FindUnitCommandOption(argument);
        if (option == nullptr)
        {
            error = "unknown argument: " + argument;
            return false;
        }
        // Several parameters read, or set and toggled, at once; any other command comes alone.
        const auto isChange = [](UnitAction action) {
            return action == UnitAction::Set || action == UnitAction::Toggle;
        };
        const bool several = option->action == UnitAction::Get || isChange(option->action);
        // Comparing with the first command is enough, since each later one had to pass this same
        // test. "--set A=1 --toggle B" passes as two changes; "--get A --set B=1" fails on the
        // kind, and "--list --list" fails because a list comes alone.
        const bool sameKind = !commands.empty() && (commands.front().action == option->action ||
                                                    (isChange(commands.front().action) && isChange(option->action)));
        if (!commands.empty() && (!several || !sameKind))
        {
            error = "one command at a time: " + argument + " follows another command";
            return false;
        }
        UnitCommand command;
        command.action = option->action;
        if (!option->operand)
        {
            commands.push_back(std::move(command));
            continue;
        }
        if (i + 1 >= arguments.size() || arguments[i + 1].empty())
        {
            error = argument + (option->action == UnitAction::Set ? " needs NAME=VALUE"
                                : (option->action == UnitAction::PresetLoad || option->action == UnitAction::PresetSave)
                                    ? " needs a file"
                                    : " needs a parameter name");
            return false;
        }
        // Stepping i here keeps the operand from being read as an argument of its own in the next
        // round.
        const std::string& operand = arguments[++i];
        switch (option->action)
        {
        case UnitAction::Set:
        {
            // The first equals sign splits, so a value may contain more: "A=b=c" gives the name
            // "A" and the value "b=c". An empty name is refused, but an empty value passes on.
            const size_t equals = operand.find('=');
            if (equals == std::string::npos || equals == 0)
            {
                error = "--set needs NAME=VALUE, not " + operand;
                return false;
            }
            command.name = operand.substr(0, equals);
            command.value = operand.substr(equals + 1);
            // "NAME+=3", "NAME-=3": a step from the value the unit holds.
            const char sign = command.name.back();
            // The name has at least one character here, so back() is defined. A name that is only
            // a sign is kept: "+=3" sets a parameter called "+" and is no step.
            if ((sign == '+' || sign == '-') && command.name.size() > 1)
            {
                command.name.pop_back();
                command.relative = true;
                // The direction is folded into the value, so a relative command is one to be
                // added: "A-=3" becomes the step "-3", and "A-=-3" becomes "3".
                if (sign == '-')
                    command.value = command.value.rfind('-', 0) == 0 ? command.value.substr(1) : "-" + command.value;
            }
            break;
        }
        case UnitAction::PresetLoad:
        case UnitAction::PresetSave:
        {
            std::error_code failed;
            // Resolved here, against the working folder the user typed it in, because the request
            // handler refuses a relative file. Nothing thrown for a failure to resolve: the
            // operand is then kept as typed. The normalising works on the text alone, so a preset
            // to be saved need not exist yet.
            const std::filesystem::path absolute = std::filesystem::absolute(operand, failed);
            command.file = failed ? operand : absolute.lexically_normal().string();
            break;
        }
        // Get and Toggle end here; the actions without an operand have left the round before the
        // switch.
        default:
            command.name = operand;
            break;
        }
        commands.push_back(std::move(command));
    }
    // Covers an empty command line and one with options only, such as "--serial X".
    if (commands.empty())
    {
        error = "no command given";
        return false;
    }
    for (UnitCommand& command : commands)
    {
        // Every command gets the same serial, wherever --serial stood, so one command line
        // addresses one unit.
        command.serial = serial;
        command.details = json && command.action == UnitAction::ListParams;
    }
    out = std::move(commands);
    return true;
}

// The counterpart of ParseUnitCommandJson; a key changed here must change there. The four words
// from name to serial are written even when empty, while the later keys are left out at their
// defaults, which the reader restores for a missing key. Returns an empty string when the JSON
// cannot be written.
std::string ToUnitCommandJson(const UnitCommand& command, int64_t timestamp)
{
    pt::ptree tree;
    tree.put(MessageKeys::Type, UnitCommandType);
    tree.put(MessageKeys::Time, std::to_string(timestamp));
    pt::ptree payload;
    payload.put("action", UnitActionKeyword(command.action));
    PutWord(payload, "name", command.name);
    PutWord(payload, "value", command.value);
    PutWord(payload, "file", command.file);
    PutWord(payload, "serial", command.serial);
    if (!command.display.empty())
        PutWord(payload, "display", command.display);
    if (command.relative)
        payload.put("relative", "1");
    if (command.details)
        payload.put("details", "1");
    if (command.checkOnly)
        payload.put("check", "1");
    // Milliseconds on the steady clock, which the request handler compares with its own bound.
    // Zero means no time was given.
    if (command.startBy > 0)
        payload.put("start_by", std::to_string(command.startBy));
    tree.put_child(MessageKeys::Payload, payload);
    return UnitCommandJsonText(tree);
}

// Fills a local command and moves it out at the end, so a refused body leaves out untouched. False
// means the JSON, the message type, the action or a hex word was bad; a missing flag or word is no
// error.
bool ParseUnitCommandJson(const std::string& body, UnitCommand& out)
{
    pt::ptree tree;
    if (!ParseJsonText(body, tree))
        return false;
    const VRNCommand message(tree);
    if (!message.valid || message.type != UnitCommandType)
        return false;
    const pt::ptree& payload = tree.get_child(MessageKeys::Payload);
    UnitCommand command;
    if (!UnitActionFromKeyword(payload.get<std::string>("action", ""), command.action))
        return false;
    if (!GetWord(payload, "name", command.name) || !GetWord(payload, "value", command.value) ||
        !GetWord(payload, "file", command.file) || !GetWord(payload, "serial", command.serial) ||
        !GetWord(payload, "display", command.display))
        return false;
    command.relative = payload.get<std::string>("relative", "") == "1";
    command.details = payload.get<std::string>("details", "") == "1";
    command.checkOnly = payload.get<std::string>("check", "") == "1";
    // Missing or unreadable: the server counts from the arrival.
    try
    {
        // A negative time becomes 0, the same as none given. The type is spelled out for max
        // because stoll returns long long, which need not be the same type as int64_t.
        command.startBy = std::max<int64_t>(0, std::stoll(payload.get<std::string>("start_by", "0")));
    }
    catch (const std::exception&)
    {
        command.startBy = 0;
    }
    out = std::move(command);
    return true;
}

// The reply has one of three forms: not served, with a status and no result; success, with code,
// lines and perhaps a note; error, with code, lines and the error text. ParseUnitCommandReplyJson
// relies on this split.
std::string ToUnitCommandReplyJson(const UnitCommandResult& result, bool served, int64_t timestamp)
{
    pt::ptree tree;
    tree.put(MessageKeys::Type, UnitCommandType);
    tree.put(MessageKeys::Time, std::to_string(timestamp));
    if (!served)
    {
        tree.put(MessageKeys::Status, UnitCommandNotServed);
        return UnitCommandJsonText(tree);
    }
    tree.put(MessageKeys::Status,
             result.code == UnitCommandCode::Success ? MessageKeys::StatusSuccess : MessageKeys::StatusError);
    pt::ptree body;
    body.put("code", std::to_string(result.code));
    pt::ptree lines;
    for (const std::string& line : result.lines)
    {
        pt::ptree item;
        item.put_value(ShownText(line));
        // Children with empty keys are how a property tree represents a JSON array. With no lines
        // the node has no children, and the reader then collects none.
        lines.push_back(std::make_pair(std::string(), item));
    }
    body.put_child("lines", lines);
    if (result.code == UnitCommandCode::Success && !result.note.empty())
        body.put("note", ShownText(result.note));
    tree.put_child(MessageKeys::Result, body);
    if (result.code != UnitCommandCode::Success)
        tree.put(MessageKeys::ErrorText, ShownText(result.error));
    return UnitCommandJsonText(tree);
}

// On false, out and served keep their former values, so the caller must look at the return value
// before either of them.
bool ParseUnitCommandReplyJson(const std::string& body, UnitCommandResult& out, bool& served)
{
    pt::ptree tree;
    if (!ParseJsonText(body, tree))
        return false;
    const VRNMessage message(tree);
    if (!message.valid || message.type != UnitCommandType)
        return false;
    const std::string status = tree.get<std::string>(MessageKeys::Status, "");
    // Handled before the code is read, since such a reply carries no result and would otherwise be
    // refused.
    if (status == UnitCommandNotServed)
    {
        served = false;
        out = UnitCommandResult();
        return true;
    }
    if (status != MessageKeys::StatusSuccess && status != MessageKeys::StatusError)
        return false;
    UnitCommandResult result;
    try
    {
        // Without a default, get throws when the code is missing, and stoi throws when it is no
        // number or too large; both end in the same refusal.
        result.code = std::stoi(tree.get<std::string>(std::string(MessageKeys::Result) + ".code"));
    }
    catch (const std::exception&)
    {
        return false;
    }
    // A success has code 0, an error any other.
    if ((result.code == UnitCommandCode::Success) != (status == MessageKeys::StatusSuccess))
        return false;
    // The lines are optional: a reply without them is accepted with an empty list.
    if (const auto lines = tree.get_child_optional(std::string(MessageKeys::Result) + ".lines"))
        for (const auto& [key, item] : *lines)
            result.lines.push_back(item.get_value<std::string>());
    result.error = tree.get<std::string>(MessageKeys::ErrorText, "");
    if (result.code == UnitCommandCode::Success)
        result.note = tree.get<std::string>(std::string(MessageKeys::Result) + ".note", "");
    served = true;
    out = std::move(result);
    return true;
}

} // namespace Tarvel::Baltaro
