/*
 * Reads the argument vector in one pass, the current state saying what the next word means, and
 * judges the result only at the end. The relaunch helpers work on the list collected after "--".
 * AddRelaunchFlag can make an empty list non-empty, so ShouldRelaunch tells whether a program was
 * given only when it is asked first.
 */
#include "UpdaterCommandLine.h"

namespace Tarvel::Updater
{

UpdaterCommandLine ParseUpdaterCommandLine(const std::vector<std::string>& arguments)
{
    enum class Expect
    {
        Option,
        Sku,
        Server,
        Affinity,
        Relaunch,
    };
    UpdaterCommandLine result;
    Expect expect = Expect::Option;
    for (const std::string& argument : arguments)
    {
        switch (expect)
        {
        case Expect::Option:
            if (argument == "--product-sku")
                expect = Expect::Sku;
            else if (argument == "--server")
                expect = Expect::Server;
            else if (argument == "--affinity")
                expect = Expect::Affinity;
            else if (argument == "--")
                expect = Expect::Relaunch;
            else if (argument == "--help" || argument == "-h")
                result.help = true;
            else if (argument == "--version" || argument == "-V")
                result.version = true;
            break;
        case Expect::Sku:
            result.sku = argument;
            expect = Expect::Option;
            break;
        case Expect::Server:
            result.server = argument;
            expect = Expect::Option;
            break;
        case Expect::Affinity:
            result.affinity = argument;
            expect = Expect::Option;
            break;
        // No branch leaves this state, so a second "--" or a later "--help" is passed on as a
        // plain argument.
        case Expect::Relaunch:
            result.relaunchArguments.push_back(argument);
            break;
        }
    }
    // Ending in a value state means that the last option had no value, as in "--product-sku a
    // --server". Ending in Relaunch with nothing collected is accepted. A lone "--help" leaves
    // valid false, because the SKU is empty.
    result.valid =
        expect != Expect::Sku && expect != Expect::Server && expect != Expect::Affinity && !result.sku.empty();
    return result;
}

void WriteUsage(std::ostream& out)
{
    out << kUsageLine << '\n' << std::flush;
    out << kExampleLine << '\n' << std::flush;
}

void AddRelaunchFlag(std::vector<std::string>& relaunchArguments, bool installComplete)
{
    if (!installComplete)
        relaunchArguments.emplace_back(kDisableAutoUpdate);
}

bool ShouldRelaunch(const std::vector<std::string>& relaunchArguments)
{
    return !relaunchArguments.empty();
}

} // namespace Tarvel::Updater
