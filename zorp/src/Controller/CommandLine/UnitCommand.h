#pragma once

#include <chrono>
#include <cstdint>
#include <string>
#include <utility>
#include <vector>

// The console's command line for scripts and desktop shortcuts: one command on one unit
// ("--get NAME", "--set NAME=VALUE", ...), how it travels to a running console or agent over
// the message server, and its result.
namespace Tarvel::Baltaro
{

enum class UnitAction
{
    List,       // --list: the connected units and their serials
    ListParams, // --list-params: the names of the unit's parameters
    Get,        // --get NAME
    Set,        // --set NAME=VALUE
    Toggle,     // --toggle NAME (a switch: off becomes on and back)
    PresetLoad, // --preset-load FILE
    PresetSave, // --preset-save FILE
    Show,       // a second start of the console: the running one comes to the front (with
                // the unit of --serial); sent over the message server only, no option of its own
};

// Threads: values; parsed on the command line's main thread, carried out on the message thread of the program
// that runs them (RunUnitCommand), any thread between.
struct UnitCommand
{
    UnitAction action = UnitAction::List;
    std::string name;   // Get, Set, Toggle
    std::string value;  // Set; Show: "settings" to open the settings too
    std::string file;   // PresetLoad, PresetSave: an absolute path
    std::string serial; // --serial: the unit; empty when there is only one
    // Show: the X display of the start that asks ($DISPLAY); empty: whichever the console is on
    std::string display;
    // Set: "NAME+=STEP" or "NAME-=STEP" moves the value by the step (value holds it, signed)
    bool relative = false;
    // ListParams: each parameter with its type, range, unit and items, as a JSON object a line
    bool details = false;
    // Set, Toggle: only checked (the unit, the name, the value), nothing written; answered as
    // the command itself would be answered, with no lines
    bool checkOnly = false;
    // Over the message server: the time (the steady clock's milliseconds, CLOCK_MONOTONIC, which
    // every process of the machine shares) after which the command is no longer started; 0 for
    // none given (an older client: counted from its arrival then).
    int64_t startBy = 0;
};

// A command that a console or agent has not started within this time of its sending is not
// carried out at all, and answered so.
inline constexpr std::chrono::milliseconds UnitCommandStartLimit{15000};
// The answer to a command started in time comes within this time of its sending: the writes it
// queued included, or the answer says that they had not all been made.
inline constexpr std::chrono::milliseconds UnitCommandAnswerLimit{18000};
// How long the command line waits for the answer: longer than the owner's bounds, so that an
// owner that is stopped or stuck is the only one the command line gives up on.
inline constexpr std::chrono::milliseconds UnitCommandClientLimit{20000};

// The exit status of the program and the meaning of a result.
namespace UnitCommandCode
{
enum : int
{
    Success = 0,
    Failed = 1,        // the command could not be carried out (a preset file, the unit went away)
    Usage = 2,         // the command line itself is wrong
    NoUnit = 3,        // no unit is connected, or none with the serial given
    AmbiguousUnit = 4, // several units and no --serial
    UnknownName = 5,   // the unit has no parameter of that name
    BadValue = 6,      // the value does not fit the parameter, or it is not a switch
    NoAnswer = 7,      // the console or agent did not answer in time
};
}

struct UnitCommandResult
{
    int code = UnitCommandCode::Success;
    std::vector<std::string> lines; // stdout, one a line
    std::string error;              // stderr, when code is not Success
    std::string note;               // stderr beside a success (what the lines leave out)

    static UnitCommandResult Error(int code, std::string text)
    {
        UnitCommandResult result;
        result.code = code;
        result.error = std::move(text);
        return result;
    }
};

// Whether the arguments ask for a unit command: any of the command's options among them.
bool IsUnitCommandLine(const std::vector<std::string>& arguments);

// Reads one command from the arguments (the program's name excluded). False, with the reason
// in error, for a missing or extra command, a missing operand, "NAME=VALUE" without "=", or an
// unknown option. A relative preset file is made absolute against the working folder, since
// a console that carries the command out has a working folder of its own.
bool ParseUnitCommandLine(const std::vector<std::string>& arguments, UnitCommand& out, std::string& error);

// The same for a command line of several parameters: "--get A --get B", "--set A=1 --set B+=3"
// (one command of the same kind per parameter, carried out in turn), and "--json" (json set:
// the results printed as JSON; "--list-params" then with details).
bool ParseUnitCommandLine(const std::vector<std::string>& arguments, std::vector<UnitCommand>& out, bool& json,
                          std::string& error);

// The usage text printed with a usage error.
std::string UnitCommandUsage();

// The message type and the client name of the command on the message server.
inline constexpr const char* UnitCommandType = "unit_command";
inline constexpr const char* UnitCommandClientName = "QuilletConsoleCommandLine";
// The reply's status when the server does not hold the unit open: the caller opens it itself.
inline constexpr const char* UnitCommandNotServed = "not_served";

// The request's JSON body, and back; false for a body that is not such a command.
std::string ToUnitCommandJson(const UnitCommand& command, int64_t timestamp);
bool ParseUnitCommandJson(const std::string& body, UnitCommand& out);

// The reply's JSON body (served: false gives the "not served" reply), and back; false for a
// text that is no such reply. served is false after reading a "not served" reply.
std::string ToUnitCommandReplyJson(const UnitCommandResult& result, bool served, int64_t timestamp);
bool ParseUnitCommandReplyJson(const std::string& body, UnitCommandResult& out, bool& served);

} // namespace Tarvel::Baltaro
