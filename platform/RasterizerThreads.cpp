#include "RasterizerThreads.h"

#include <cstdlib>

namespace Tarvel::Platform
{

void KeepSoftwareRasterizerOnRenderThread()
{
    // 0: no threads of its own (as on a one-core machine); a hardware driver ignores it.
    ::setenv("LP_NUM_THREADS", "0", 0);
    // Mesa's shader cache on disk writes on a thread of its own, started with the first
    // context (the probe for OpenGL included) and kept for good: the interface's few shaders
    // compile in a moment.
    ::setenv("MESA_SHADER_CACHE_DISABLE", "true", 0);
}

} // namespace Tarvel::Platform
