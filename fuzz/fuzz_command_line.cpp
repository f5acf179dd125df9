// The console's command line: never fails, and agrees with the regular expressions that
// define it wherever those can run (short texts).
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <regex>
#include <string>

#include "gui/app/CommandLine.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    const std::string text(reinterpret_cast<const char*>(data), size);
    const Tarvel::Baltaro::LaunchOptions options = Tarvel::Baltaro::ParseCommandLine(text);
    if (size > 2048)
        return 0;
    static const std::regex settings("^.*--settings.*");
    static const std::regex serial("^.*--serial (\\S*).*");
    std::smatch match;
    std::string expectedSerial;
    if (std::regex_match(text, match, serial) && match.size() == 2)
        expectedSerial = match[1].str();
    if (options.openSettings != std::regex_match(text, settings) || options.serial != expectedSerial)
        std::abort();
    return 0;
}
