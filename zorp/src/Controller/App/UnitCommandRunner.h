#pragma once

#include <functional>
#include <memory>
#include <string>

#include <nlohmann/json.hpp>

#include "Controller/CommandLine/UnitCommand.h"
#include "Controller/CommandLine/IpcRequestHandler.h"
#include "Controller/App/IUnitCommandRooms.h"

namespace Tarvel::Baltaro
{

struct USBParameter;

// Carries out one command of the command line on the rooms' open unit. Message
// thread; done is called once, on the message thread, or on the preset file job's thread
// for a preset. The unit is the one of --serial, or the only one connected: a command
// that names no connected unit, or leaves the choice open between several, is answered
// with its error here. A unit that is not the one open (with its state read) is answered
// "not served", so that the command line opens it itself.
//
// Values: a parameter with items reads and takes an item's text (any case) or its index;
// a text parameter its text; any other a number in the parameter's own unit (dB for a
// level), within its range.
// With start (a command of the message server), a preset's file job starts only through it,
// at its turn in the job queue: one given up by then, or at the program's end, does nothing.
void RunUnitCommand(const UnitCommandRooms& rooms, const UnitCommand& command,
                    std::function<void(UnitCommandAnswer)> done, std::shared_ptr<UnitCommandStart> start = nullptr);

// The value's text as the command line prints it.
std::string FormatUnitCommandValue(const USBParameter& param);
// A value's text as the JSON output holds it, in --get as in --list-params: a number where the
// text is one (an item such as "44100" too), else the text.
nlohmann::json UnitCommandJsonValue(const std::string& text);
// The normalised value the text stands for; false when it does not fit the parameter.
bool ParseUnitCommandValue(const USBParameter& param, const std::string& text, float& normalised);

} // namespace Tarvel::Baltaro
