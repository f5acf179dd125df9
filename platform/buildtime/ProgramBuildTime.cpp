#include "platform/ProgramOptions.h"

#include "ProgramBuildTime.h"

namespace Tarvel::Platform
{

// The build's stamp, over the fallback of qc_platform: only the programs that show it link this.
const char* ProgramBuildTime()
{
    return QC_PROGRAM_BUILD_TIME;
}

} // namespace Tarvel::Platform
