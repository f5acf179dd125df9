#pragma once

#include <string>

#include <sys/stat.h>
#include <sys/types.h>

// Where the message server's socket lives and who may talk to it. The socket is
// "<runtime folder>/Tarvel/<pipe name>"; the folder is private to the user (0700), the
// socket 0600, and a peer of another user is refused even if it could reach the socket.
namespace Tarvel::IPC
{

// $XDG_RUNTIME_DIR when it is an absolute path, else the user's state folder
// ($XDG_STATE_HOME, default ~/.local/state). False when neither can be determined.
bool GetRuntimeFolder(std::string& out);

// "<runtime folder>/Tarvel/Tarvel.<server name>"; false when there is no runtime folder,
// the server name is empty or holds a "/", or the path is too long for a socket address.
bool GetSocketPath(const std::string& serverName, std::string& out);

// Makes the folder if needed and checks it: a real folder (not a link), owned by ownUid,
// mode 0700 (tightened when it is looser). False, with the reason in error, otherwise.
bool PreparePrivateFolder(const std::string& folder, uid_t ownUid, std::string& error);

// The uid of the socket's peer from SO_PEERCRED; false when it cannot be read.
bool GetPeerUid(int fd, uid_t& out);

// A peer is served only when the kernel reports our own uid for it.
bool IsPeerAllowed(int fd, uid_t ownUid);

enum class ListenResult
{
    Listening,
    NameTaken, // a live server owns the socket
    Failed,
};

// A bound, listening, non-blocking SOCK_SEQPACKET socket at the path, mode 0600. A stale
// socket file is removed first; a live one is left alone (NameTaken). Servers of the same
// user are serialised by a lock on the folder, so two of them never remove each other's
// socket. boundInode receives the socket file's inode, for RemoveSocketFile.
ListenResult OpenListeningSocket(const std::string& path, int& fd, ino_t& boundInode, std::string& error);

// Removes the socket file only while it is still the one this server bound.
void RemoveSocketFile(const std::string& path, ino_t boundInode);

} // namespace Tarvel::IPC
