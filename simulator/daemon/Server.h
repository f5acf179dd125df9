#pragma once

// The simulator daemon: one VirtualDriver served to every program of the user on a
// SOCK_SEQPACKET socket, so that they all see the same virtual interfaces.
//
// Each connection has a thread of its own, so a call that waits (injected latency) holds up
// only its caller. Connections that send the same session token in their Hello form one
// client: the handles it opens are its own (another client's handle is answered as an
// invalid one) and are closed when its last connection goes. A connection that asks to watch
// receives every plug notice; one that does not keep up with them is dropped.

#include "Protocol.h"
#include "VirtualDriver.h"

#include <atomic>
#include <cstdint>
#include <list>
#include <map>
#include <memory>
#include <mutex>
#include <set>
#include <string>
#include <thread>
#include <vector>

#include <sys/types.h>

namespace qcsim::daemon
{

class Server
{
public:
    struct Session;

    // Serves peers of ownUid only. restartScenario is what a reset without a scenario loads.
    Server(VirtualDriver& driver, Scenario restartScenario, uid_t ownUid);
    ~Server();
    Server(const Server&) = delete;
    Server& operator=(const Server&) = delete;

    // Takes the folder's daemon lock and listens at path. False, with a message for the user,
    // when another daemon holds the folder or the socket cannot be made.
    bool Listen(const std::string& path, std::string& error);
    // Serves until stopFd becomes readable (a signalfd, an eventfd or a pipe), then closes
    // every connection, waits for their threads and removes the socket.
    void Run(int stopFd);

    // Whether a connected peer may be served: the kernel's uid for it is ownUid.
    static bool PeerAllowed(int fd, uid_t ownUid);
    // Answers one request frame of a session (for the fuzz target and the tests).
    std::vector<uint8_t> Answer(const uint8_t* frame, size_t size, Session& session);
    std::vector<uint8_t> Answer(const Request& request, Session& session);
    std::shared_ptr<Session> NewSession();

    size_t SessionCount() const;

private:
    struct Connection
    {
        std::atomic<int> fd{-1};
        std::thread thread;
        std::atomic<bool> done{false};
    };

    void Serve(Connection& connection);
    void Dispatch(const Request& request, Session& session, Writer& reply);
    void DispatchControl(const Request& request, Session& session, Writer& reply);
    bool Owns(const Session& session, uint32_t handle) const;
    void Adopt(Session& session, uint32_t handle);
    void Forget(Session& session, uint32_t handle);
    void Leave(const std::shared_ptr<Session>& session);
    uint64_t StartWatching(int fd);
    void StopWatching(int fd);
    void Reap(bool all);

    VirtualDriver& m_driver;
    Scenario m_restartScenario;
    uid_t m_ownUid;
    std::string m_path;
    ino_t m_inode = 0;
    int m_listenFd = -1;
    int m_lockFd = -1;

    mutable std::mutex m_mutex; // sessions and their handles
    std::map<uint64_t, std::shared_ptr<Session>> m_sessions;
    std::list<Connection> m_connections; // touched by Run's thread only

    // Shared with the driver's plug callback, which may still be running on the driver's
    // timer thread while the server goes away.
    struct Watchers
    {
        std::mutex mutex;
        std::vector<int> fds;
        std::atomic<uint64_t> sentSeq{0};
        void Broadcast(const HotplugEvent& event);
    };
    std::shared_ptr<Watchers> m_watch = std::make_shared<Watchers>();
};

struct Server::Session
{
    uint64_t token = 0;
    int connections = 0;
    std::set<uint32_t> handles;
    std::mutex transferMutex; // the firmware image on its way in or out
    std::vector<uint8_t> upload;
    std::vector<uint8_t> download;
};

} // namespace qcsim::daemon
