/*
 * Answers local messages from other processes: the constructor builds the request handler and the
 * named server, Start gives the server the handler's callback to run for its requests, and Stop
 * ends the serving.
 */
#include "Controller/App/LocalMessageServer.h"

#include "Controller/IPC/IPCConstants.h"
#include "Controller/MessageThreadCheck.h"

namespace Tarvel::Baltaro
{

LocalMessageServer::LocalMessageServer(const ILocalMessageServerHost& host, IUnitCommandSwitches& switches,
                                       const IUnitsStillRead& reads, std::chrono::milliseconds switchTimeLimit,
                                       IUnitCommandTarget* unitCommands)
    : m_host(host)
    , m_handler(switches, reads, switchTimeLimit, unitCommands)
    , m_server(IPC::ControllerServerName)
{
    // The console takes the socket from an agent that holds it (the agent yields it).
    m_server.SetClaimsSocket(true);
}

void LocalMessageServer::Start()
{
    QC_ASSERT_MESSAGE_THREAD();
    // Asked of the host at each call; a refused Start leaves the server untouched and reports
    // nothing.
    if (!m_host.IsShutDown() && !m_host.IsCommandLineSession())
        m_server.Start(m_handler.MakeRequestHandler(m_server));
}

void LocalMessageServer::Stop()
{
    m_server.Stop();
}

} // namespace Tarvel::Baltaro
