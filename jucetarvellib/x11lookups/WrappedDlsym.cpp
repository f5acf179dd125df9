// The dlsym of the programs linked with qc_wrap_toolkit_lookups (-Wl,--wrap=dlsym): their own
// code's look-ups and JUCE's, compiled into them, come here; each is dlsym's own, but for what
// ToolkitLookup gives in place of it.
#include "ToolkitAtoms.h"

extern "C" void* __real_dlsym(void* handle, const char* name);

extern "C" void* __wrap_dlsym(void* handle, const char* name)
{
    return Tarvel::JuceTarvelLib::ToolkitLookup(name, __real_dlsym(handle, name));
}
