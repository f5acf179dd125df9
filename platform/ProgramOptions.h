#pragma once

#include <ostream>
#include <string>
#include <vector>

// The options every program of the product answers the same way, before it needs a display:
// "--help" or "-h" prints the usage, "--version" or "-V" the version, and each exits 0.
namespace Tarvel::Platform
{

enum class ProgramOption
{
    None,
    Help,
    Version,
};

// The first of those options among the arguments (the program's name excluded); words after
// a "--" belong to someone else and are not looked at.
ProgramOption FindProgramOption(const std::vector<std::string>& arguments);

// GNU long options with their value joined to them, "--serial=X", as the separate words
// "--serial" "X", for the options named in withValue; every other word stays as it is, and
// words after a "--" are not looked at.
std::vector<std::string> SplitJoinedValues(const std::vector<std::string>& arguments,
                                           const std::vector<std::string>& withValue);

// "1.0.0.N": the product's version with the build number as its fourth part.
const char* ProgramVersion();

// When the build was configured, in UTC: "Dec 31 2026-01:40:00" (as the about panel gives it),
// in the programs that link qc_program_build_time; empty in the others.
const char* ProgramBuildTime();

// "<program> <version> (built <build time> UTC)", without the part in brackets where the
// build time is empty.
std::string ProgramVersionLine(const std::string& program);
// That line and a line end.
void WriteProgramVersion(std::ostream& out, const std::string& program);

} // namespace Tarvel::Platform
