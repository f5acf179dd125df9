// Connections: the typed connect of every signature (the only place that instantiates
// the signals), and the tables that record connections on both sides.

#include "language/signals/Signals.h"
#include "language/signals/SignalsLog.h"

#include <boost/signals2/signal.hpp>

#include <algorithm>
#include <map>
#include <memory>
#include <tuple>

namespace Tarvel::JuceTarvelLib::DeclarativeUI
{

namespace SignalsDetail
{
// (signal side, signal name, slot side, slot name): the names of the registry records,
// never a slot text with its argument list.
using ConnectionKey = std::tuple<const Signals*, std::string, const Slots*, std::string>;

struct ConnectionTable
{
    std::map<ConnectionKey, boost::signals2::connection> records;
};

struct IncomingConnection
{
    std::weak_ptr<ConnectionTable> table;
    boost::signals2::connection connection;
};

struct IncomingConnections
{
    std::map<ConnectionKey, IncomingConnection> records;
    // Records of signal sides that are gone are dropped when the map reaches this size.
    size_t pruneAt = 16;
};
} // namespace SignalsDetail

using SignalsDetail::ConnectionKey;

Slots::Slots() = default;

Slots::~Slots()
{
    if (!m_incoming)
        return;
    // Ending a connection may destroy the slot function it holds; work on a detached map.
    const auto records = std::move(m_incoming->records);
    m_incoming.reset();
    for (const auto& [key, incoming] : records)
    {
        incoming.connection.disconnect();
        // The key names this registry, so its record can only be about this object.
        if (const auto table = incoming.table.lock())
            table->records.erase(key);
    }
}

Signals::Signals() = default;

// The owner's destruction of its signal objects ends their connections; the records
// simply go with the registry.
Signals::~Signals() = default;

template <typename Sig>
bool SignalConnector::Connect(Signals* signals, Slots* slots, const SignalSlotEntry& signal,
                              const SignalSlotEntry& slot, std::function<Sig> function)
{
    // Throws boost::bad_any_cast for a record that holds another type.
    auto* target = boost::any_cast<boost::signals2::signal<Sig>*>(signal.value);
    if (target == nullptr)
    {
        SIGNALS_LOG_BARE("internal", CLog::Error,
                         "[SignalConnector::Connect] any_cast<boost::signals2::signal<??? *> failed ");
        return false;
    }
    if (IsAlreadyConnected(signals, slots, signal, slot))
        return false;
    // Ungrouped, at the back: slots run in the order they were connected.
    const boost::signals2::connection connection = target->connect(std::move(function));
    StoreConnection(signals, slots, signal, slot, connection);
    return true;
}

#define TARVEL_CONNECT_INSTANCE(code, ...)                                                                             \
    template bool SignalConnector::Connect<__VA_ARGS__>(Signals*, Slots*, const SignalSlotEntry&,                      \
                                                        const SignalSlotEntry&, std::function<__VA_ARGS__>);
TARVEL_SIGNAL_SIGNATURES(TARVEL_CONNECT_INSTANCE)
#undef TARVEL_CONNECT_INSTANCE

bool SignalConnector::IsAlreadyConnected(Signals* signals, Slots* slots, const SignalSlotEntry& signal,
                                         const SignalSlotEntry& slot)
{
    if (!signals->m_connections)
        return false;
    const auto& records = signals->m_connections->records;
    const auto found = records.find(ConnectionKey{signals, signal.name, slots, slot.name});
    if (found == records.end() || !found->second.connected())
        return false;
    SIGNALS_LOG_BARE("internal", CLog::Error, "[SignalConnector::Connect] connection already exists " << signal.name);
    return true;
}

void SignalConnector::StoreConnection(Signals* signals, Slots* slots, const SignalSlotEntry& signal,
                                      const SignalSlotEntry& slot, const boost::signals2::connection& connection)
{
    if (!signals->m_connections)
        signals->m_connections = std::make_shared<SignalsDetail::ConnectionTable>();
    if (!slots->m_incoming)
        slots->m_incoming = std::make_unique<SignalsDetail::IncomingConnections>();

    ConnectionKey key{signals, signal.name, slots, slot.name};
    // A record whose connection has ended is reused.
    signals->m_connections->records[key] = connection;

    auto& incoming = *slots->m_incoming;
    if (incoming.records.size() >= incoming.pruneAt)
    {
        std::erase_if(incoming.records, [](const auto& record) { return record.second.table.expired(); });
        incoming.pruneAt = std::max<size_t>(16, 2 * incoming.records.size());
    }
    incoming.records[std::move(key)] = SignalsDetail::IncomingConnection{signals->m_connections, connection};
}

bool SignalConnector::HasRecord(Signals* signals, Slots* slots, const SignalSlotEntry& signal,
                                const SignalSlotEntry& slot)
{
    return signals->m_connections &&
           signals->m_connections->records.count(ConnectionKey{signals, signal.name, slots, slot.name}) != 0;
}

bool SignalConnector::Disconnect(Signals* signals, Slots* slots, const SignalSlotEntry& signal,
                                 const SignalSlotEntry& slot)
{
    const ConnectionKey key{signals, signal.name, slots, slot.name};
    if (signals->m_connections)
    {
        auto& records = signals->m_connections->records;
        const auto found = records.find(key);
        if (found != records.end())
        {
            found->second.disconnect(); // nothing when it has ended already
            records.erase(found);
            if (slots->m_incoming)
                slots->m_incoming->records.erase(key);
            return true;
        }
    }
    SIGNALS_LOG_BARE("internal", CLog::Error,
                     "[SignalConnector::Disconnect] connection does not exist " << signal.name);
    return false;
}

} // namespace Tarvel::JuceTarvelLib::DeclarativeUI
