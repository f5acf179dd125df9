#include "RasterizerThreads.h"

#include <cstdlib>

namespace Tarvel::Platform
{

void KeepSoftwareRasterizerOnRenderThread()
{
    // 0: no threads of its own (as on a one-core machine); a hardware driver ignores it.
    ::setenv("LP_NUM_THREADS", "0", 0);
}

} // namespace Tarvel::Platform
