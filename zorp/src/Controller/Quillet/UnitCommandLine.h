#pragma once

#include <chrono>
#include <iosfwd>
#include <string>
#include <vector>

#include "Controller/CommandLine/UnitCommand.h"

namespace Tarvel::Baltaro
{

// The console's command line for scripts: the command goes to the console or agent of this
// user when one serves it, otherwise this process opens the unit itself, without a window
// (the device manager, the controller and the registry), carries the command out and closes
// the unit again. Prints one line per result on out, or the reason on err; returns the exit
// status (UnitCommandCode). Takes the calling thread as the message thread.
int RunUnitCommandLine(const std::vector<std::string>& arguments, std::ostream& out, std::ostream& err);

} // namespace Tarvel::Baltaro
