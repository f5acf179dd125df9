// The command line's request and reply bodies on the message server, as either side reads
// them: a body read as a command is written and read back to the same command, and a reply
// likewise.
#include "Controller/CommandLine/UnitCommand.h"

#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string>

using namespace Tarvel::Baltaro;

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    const std::string body(reinterpret_cast<const char*>(data), size);
    UnitCommand command;
    if (ParseUnitCommandJson(body, command))
    {
        UnitCommand again;
        if (!ParseUnitCommandJson(ToUnitCommandJson(command, 1), again) || again.action != command.action ||
            again.name != command.name || again.value != command.value || again.file != command.file ||
            again.serial != command.serial)
            std::abort();
    }
    UnitCommandResult result;
    bool served = true;
    if (ParseUnitCommandReplyJson(body, result, served))
    {
        UnitCommandResult back;
        bool servedBack = true;
        if (!ParseUnitCommandReplyJson(ToUnitCommandReplyJson(result, served, 1), back, servedBack) ||
            servedBack != served || (served && (back.code != result.code || back.lines != result.lines)))
            std::abort();
    }
    return 0;
}
