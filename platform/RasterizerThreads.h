#pragma once

// Mesa's llvmpipe (the OpenGL of Xvfb, virtual machines and remote desktops) starts two
// threads per core the process may use as soon as a program asks for a context, and keeps
// them until the display closes, even when the program then paints in software: 26 idle
// threads on a 13-core share. One window's interface needs none of them, nor the thread of
// Mesa's shader cache on disk, started with the first context whichever driver draws.
namespace Tarvel::Platform
{

// Unless the user chose a number (LP_NUM_THREADS), has llvmpipe draw on the thread that renders;
// unless the user chose (MESA_SHADER_CACHE_DISABLE), turns Mesa's shader cache on disk off.
// Call first thing in main, before any thread starts and before any OpenGL context.
void KeepSoftwareRasterizerOnRenderThread();

} // namespace Tarvel::Platform
