#pragma once

// Which preset string parameters of an instrument hold sample references, as the framework's
// "SamplesParameters.xml" in the product's source tree lists them. Used on a sound designer's
// machine, where the source tree lies four folders above the program (or where the environment
// variable QC_SOUNDDESIGN_SOURCE_ROOT says). Any thread.

#include <cstdint>
#include <string>
#include <utility>
#include <vector>

namespace Tarvel::JuceTarvelLib::SoundDesignManager
{

struct SampleHelper
{
    std::vector<std::pair<std::string, int>> params; // parameter, 1 for the preview slot
    std::string slug;
    std::vector<std::string> exportSubfolders;
    bool exportAll = false;
};

// The product's source tree: the variable's value when set, else four folders above the
// program; "/"-joined, without a trailing separator.
std::string GetSourceRoot();
std::string GetSamplesParametersPath();

// True when the file lists at least one sample parameter for the instrument. A missing file,
// or an instrument it does not list, is logged and gives false; a file that is no such XML
// throws Tarvel::CException.
bool GetSampleHelper(uint32_t instrument, SampleHelper& helper);

} // namespace Tarvel::JuceTarvelLib::SoundDesignManager
