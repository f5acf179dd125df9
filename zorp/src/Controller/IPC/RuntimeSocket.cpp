#include "RuntimeSocket.h"

#include "IPCConstants.h"

namespace Tarvel::IPC
{

bool GetSocketPath(const std::string& serverName, std::string& out, std::string* warning)
{
    out.clear();
    if (serverName.empty() || serverName.find('/') != std::string::npos)
        return false;
    return Platform::GetRuntimeSocketPath(PipeNamePrefix + serverName, out, warning);
}

} // namespace Tarvel::IPC
