// The updater's command line: the input is its argument vector, the words separated by NUL
// bytes. Never fails; a valid line has a SKU, and the relaunch arguments are always the last
// words of the vector, unchanged.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string>
#include <vector>

#include "UpdaterCommandLine.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    std::vector<std::string> arguments;
    std::string word;
    for (size_t i = 0; i < size; ++i)
    {
        if (data[i] == 0)
        {
            arguments.push_back(word);
            word.clear();
        }
        else
        {
            word.push_back(static_cast<char>(data[i]));
        }
    }
    if (size > 0)
        arguments.push_back(word);
    const Tarvel::Updater::UpdaterCommandLine line = Tarvel::Updater::ParseUpdaterCommandLine(arguments);
    if (line.valid && line.sku.empty())
        std::abort();
    const auto& relaunch = line.relaunchArguments;
    if (relaunch.size() > arguments.size())
        std::abort();
    for (size_t i = 0; i < relaunch.size(); ++i)
        if (relaunch[i] != arguments[arguments.size() - relaunch.size() + i])
            std::abort();
    return 0;
}
