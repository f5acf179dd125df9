#pragma once

#include <chrono>

#include "Controller/CommandLine/IUnitSwitchRequests.h"
#include "Controller/CommandLine/IpcRequestHandler.h"
#include "Controller/IPC/IPCServer.h"

namespace Tarvel::Baltaro
{

// What the local message server asks of the controller itself: whether it may start.
class ILocalMessageServerHost
{
public:
    virtual ~ILocalMessageServerHost() = default;
    // Shutdown has begun.
    virtual bool IsShutDown() const = 0;
    // The command line's own controller, which serves no messages.
    virtual bool IsCommandLineSession() const = 0;
};

// The local message server (IPCServer, under the controller's server name) and its request
// handler: the agent's switch of the unit shown, run by the switch queue and waiting for the
// units the session still reads, and the command line's unit commands. The console claims the
// socket from an agent that holds it; the agent's controller sets it to yield instead.
//
// Threads: construction, Start and Stop on the message thread; the requests on the server's
// own thread.
class LocalMessageServer
{
public:
    // Handed the switch queue, what a switch waits for of the session, how long a switch may
    // wait for the message thread and the unit commands (none: each is answered "not served"),
    // which outlive the server.
    LocalMessageServer(const ILocalMessageServerHost& host, IUnitCommandSwitches& switches,
                       const IUnitsStillRead& reads, std::chrono::milliseconds switchTimeLimit,
                       IUnitCommandTarget* unitCommands);
    LocalMessageServer(const LocalMessageServer&) = delete;
    LocalMessageServer& operator=(const LocalMessageServer&) = delete;

    // Starts serving; once the log is set up (the controller's Init does it first thing).
    // Neither once Shutdown has begun nor for the command line's own controller.
    void Start();
    // Stops serving; each handler in progress has its answer by then.
    void Stop();
    // The server itself, for its socket's settings (before Start).
    IPC::IPCServer& Server() { return m_server; }

private:
    const ILocalMessageServerHost& m_host;
    IpcRequestHandler m_handler;
    // After the handler, which outlives the server's thread.
    IPC::IPCServer m_server;
};

} // namespace Tarvel::Baltaro
