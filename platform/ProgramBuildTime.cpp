/*
 * Gives the build-time stamp, replacing the weak empty default where linked.
 */
#include "platform/ProgramOptions.h"

#include "ProgramBuildTime.h"

namespace Tarvel::Platform
{

const char* ProgramBuildTime()
{
    return QC_PROGRAM_BUILD_TIME;
}

} // namespace Tarvel::Platform
