/*
 * Passes calls straight on to a NamedPipeServer that the constructor creates and this object owns,
 * so the threads, locks and sessions all live there.
 */
#include "IPCServer.h"

#include "NamedPipeServer.h"

namespace Tarvel::IPC
{

// The base copies the name before the member's initialiser moves it away, as bases are initialised
// first.
IPCServer::IPCServer(std::string name)
    : IMessageServer(name)
    , m_impl(std::make_unique<NamedPipeServer>(std::move(name)))
{
}

IPCServer::~IPCServer()
{
    m_impl->Stop();
}

void IPCServer::SetThreadName(const std::string& name)
{
    m_impl->SetThreadName(name);
}

bool IPCServer::Start(RequestHandler handler)
{
    // Blocks until the server thread has started up or ended early; on a server already running it
    // returns true and the new handler is dropped.
    return m_impl->Start(std::move(handler));
}

bool IPCServer::IsRunning() const
{
    return m_impl->IsRunning();
}

bool IPCServer::Stop()
{
    // True only if the server was running, so a second call returns false.
    return m_impl->Stop();
}

void IPCServer::SendNotification(const std::shared_ptr<Session>& session, const std::string& text)
{
    m_impl->SendNotification(session, text);
}

bool IPCServer::HasPendingNotifications()
{
    return m_impl->HasPendingNotifications();
}

bool IPCServer::IsAcceptingClients()
{
    return m_impl->IsAcceptingClients();
}

uint32_t IPCServer::GetClientCount()
{
    return m_impl->GetClientCount();
}

void IPCServer::PostLocalMessage(const std::string& source, const std::string& message)
{
    m_impl->PostLocalMessage(source, message);
}

void IPCServer::RunAt(std::chrono::steady_clock::time_point time, std::function<void()> call)
{
    m_impl->RunAt(time, std::move(call));
}

void IPCServer::SetClaimsSocket(bool claims)
{
    m_impl->SetClaimsSocket(claims);
}

void IPCServer::SetYieldsSocket(bool yields)
{
    m_impl->SetYieldsSocket(yields);
}

} // namespace Tarvel::IPC
