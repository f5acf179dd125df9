#pragma once

#include <chrono>
#include <string>

#include "Controller/CommandLine/UnitCommand.h"

namespace Tarvel::Baltaro
{

// The command line's side of the message server: one command to the console or the agent
// of this user, whichever holds "Tarvel.ZorpServer", and its answer.
enum class UnitCommandDelivery
{
    NoServer,  // nobody serves the socket: the command line opens the unit itself
    NotServed, // the server does not hold the unit open: the same
    Answered,  // result holds the server's answer
    Failed,    // result holds why there is no answer (the peer, a time-out, a bad reply)
};

// Sends the command and waits for the answer at most limit (UnitCommandClientLimit, longer than
// the server's bounds) from the send; the server starts it no later than UnitCommandStartLimit
// after the send. The server's peer must be of this user, as the server checks its clients.
UnitCommandDelivery SendUnitCommand(const UnitCommand& command, std::chrono::milliseconds limit,
                                    UnitCommandResult& result);

// The text with each control character (C0, DEL, C1) replaced by "?": what a server answers
// is printed to a terminal, where an escape sequence would act.
std::string WithoutControlCharacters(const std::string& text);

} // namespace Tarvel::Baltaro
