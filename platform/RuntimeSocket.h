#pragma once

#include <string>

#include <sys/stat.h>
#include <sys/types.h>

// Per-user local sockets: "<runtime folder>/Tarvel/<name>". The folder is private to the user
// (0700), the socket 0600, and a peer of another user is refused even if it could reach the
// socket. The message server and the simulator daemon both live here.
namespace Tarvel::Platform
{

// Whether a folder may hold the user's private runtime files: an existing folder owned by
// ownUid that no other user can write to. False, with the reason in why, otherwise.
bool CheckRuntimeFolder(const std::string& folder, uid_t ownUid, std::string& why);

// $XDG_RUNTIME_DIR when it is an absolute path to a folder that passes CheckRuntimeFolder,
// else the user's state folder ($XDG_STATE_HOME, default ~/.local/state). When a set
// XDG_RUNTIME_DIR is refused, warning says why (for the caller's log); otherwise it is
// cleared. False when no folder can be determined.
bool GetRuntimeFolder(std::string& out, std::string* warning = nullptr);

// "<runtime folder>/Tarvel/<name>"; false when there is no runtime folder, the name is empty
// or holds a "/", or the path is too long for a socket address.
bool GetRuntimeSocketPath(const std::string& name, std::string& out, std::string* warning = nullptr);

// Whether the path fits a socket address.
bool IsSocketPathUsable(const std::string& path);

// Makes the folder if needed and checks it: a real folder (not a link), owned by ownUid,
// mode 0700 (tightened when it is looser). False, with the reason in error, otherwise;
// foreign is set when the folder exists but is not ours to use (another user's, or not a
// folder), so that the caller can refuse to start instead of retrying.
bool PreparePrivateFolder(const std::string& folder, uid_t ownUid, std::string& error, bool* foreign = nullptr);

// For a client, before it connects: whether the socket at path and its folder are the user's
// own, as a server of the user makes them (the folder a real folder, not a link, owned by
// ownUid, mode 0700; the socket a socket, not a link, owned by ownUid). False, with the reason
// in why, otherwise; absent is set when the folder or the socket does not exist (no server).
bool CheckPrivateSocket(const std::string& path, uid_t ownUid, std::string& why, bool& absent);

// The uid of the socket's peer from SO_PEERCRED; false when it cannot be read.
bool GetPeerUid(int fd, uid_t& out);

// A peer is served only when the kernel reports our own uid for it.
bool IsPeerAllowed(int fd, uid_t ownUid);

enum class ListenResult
{
    Listening,
    NameTaken, // a live server owns the socket
    Refused,   // the folder belongs to another user or is no folder: nothing was touched
    Failed,
};

// A bound, listening, non-blocking SOCK_SEQPACKET socket at the path, mode 0600. A stale
// socket file (one that refuses connections) is removed first; a live one is left alone
// (NameTaken). Servers of the same user are serialised by a lock on the folder, so two of
// them never remove each other's socket. boundInode receives the socket file's inode, for
// RemoveSocketFile.
ListenResult OpenListeningSocket(const std::string& path, int& fd, ino_t& boundInode, std::string& error);

// Removes the socket file only while it is still the one this server bound.
void RemoveSocketFile(const std::string& path, ino_t boundInode);

// A blocking SOCK_SEQPACKET connection to the socket at path (close-on-exec); -1 with the
// reason in error when there is none.
int ConnectSocket(const std::string& path, std::string& error);

} // namespace Tarvel::Platform
