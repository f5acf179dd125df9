#pragma once

#include <string>

#include "Controller/App/LaunchOptions.h"

namespace Tarvel::Baltaro
{

// The console's command line, as one text (the arguments joined by blanks). Options are
// found anywhere in the text and anything else is ignored, so no command line is an error:
//   "--settings"              opens the settings once the window shows
//   "--serial <serial>"       opens the unit with that serial (the last one given wins;
//                             exactly one blank before the serial)
//   "--disable-auto-update"   accepted; nothing in the console depends on it
LaunchOptions ParseCommandLine(const std::string& commandLine);

} // namespace Tarvel::Baltaro
