/*
 * Scans argument words for the shared options, splits joined values and composes the version line.
 * Both argument functions leave their input unchanged and stop interpreting at "--". The version
 * is chosen by the preprocessor, the build time by the linker.
 */
#include "platform/ProgramOptions.h"

#include <algorithm>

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

std::vector<std::string> SplitJoinedValues(const std::vector<std::string>& arguments,
                                           const std::vector<std::string>& withValue)
{
    std::vector<std::string> words;
    words.reserve(arguments.size());
    bool rest = false;
    for (const std::string& word : arguments)
    {
        // Stays true from the first "--" on; that word and those after it are copied unchanged.
        rest = rest || word == "--";
        // Only the first "=" splits: "--serial=a=b" gives "--serial" and "a=b", and "--serial="
        // gives "--serial" and an empty word.
        const size_t equals = word.find('=');
        if (!rest && word.rfind("--", 0) == 0 && equals != std::string::npos &&
            std::find(withValue.begin(), withValue.end(), word.substr(0, equals)) != withValue.end())
        {
            words.push_back(word.substr(0, equals));
            words.push_back(word.substr(equals + 1));
            continue;
        }
        words.push_back(word);
    }
    return words;
}

const char* ProgramVersion()
{
#ifdef QC_PROGRAM_VERSION
    return QC_PROGRAM_VERSION;
#else
    return "0.0.0.0";
#endif
}

// A program that shows no build time links no stamp (qc_program_build_time defines the real
// one), so that a new commit relinks only the programs that show it.
__attribute__((weak)) const char* ProgramBuildTime()
{
    // The linker takes a strong definition over this weak one, so both can be linked without a
    // clash.
    return "";
}

std::string ProgramVersionLine(const std::string& program)
{
    const std::string built = ProgramBuildTime();
    return program + " " + ProgramVersion() + (built.empty() ? "" : " (built " + built + " UTC)");
}

void WriteProgramVersion(std::ostream& out, const std::string& program)
{
    out << ProgramVersionLine(program) << std::endl;
}

} // namespace Tarvel::Platform
