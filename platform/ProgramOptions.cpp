#include "platform/ProgramOptions.h"

namespace Tarvel::Platform
{

ProgramOption FindProgramOption(const std::vector<std::string>& arguments)
{
    for (const std::string& word : arguments)
    {
        if (word == "--")
            break;
        if (word == "--help" || word == "-h")
            return ProgramOption::Help;
        if (word == "--version" || word == "-V")
            return ProgramOption::Version;
    }
    return ProgramOption::None;
}

const char* ProgramVersion()
{
#ifdef QC_PROGRAM_VERSION
    return QC_PROGRAM_VERSION;
#else
    return "0.0.0.0";
#endif
}

void WriteProgramVersion(std::ostream& out, const std::string& program)
{
    out << program << " " << ProgramVersion() << std::endl;
}

} // namespace Tarvel::Platform
