#pragma once

#include "platform/RuntimeSocket.h"

#include <string>

// Where the message server's socket lives: "<runtime folder>/Tarvel/Tarvel.<server name>".
// The socket helpers themselves are the platform's (shared with the simulator daemon).
namespace Tarvel::IPC
{

using Platform::CheckPrivateSocket;
using Platform::ConnectSocket;
using Platform::GetPeerUid;
using Platform::GetRuntimeFolder;
using Platform::IsPeerAllowed;
using Platform::ListenResult;
using Platform::OpenListeningSocket;
using Platform::PreparePrivateFolder;
using Platform::RemoveSocketFile;

// "<runtime folder>/Tarvel/Tarvel.<server name>"; false when there is no runtime folder,
// the server name is empty or holds a "/", or the path is too long for a socket address.
// warning receives why a set XDG_RUNTIME_DIR was refused.
bool GetSocketPath(const std::string& serverName, std::string& out, std::string* warning = nullptr);

} // namespace Tarvel::IPC
