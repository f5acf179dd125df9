// The typed connect of every signature: the only place that instantiates the signals.

#include "DeclarativeUI/Signals.h"
#include "DeclarativeUI/SignalsLog.h"

#include <boost/signals2/signal.hpp>

namespace Tarvel::JuceTarvelLib::DeclarativeUI
{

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

#define TARVEL_CONNECT_INSTANCE(code, ...)                                                                           \
    template bool SignalConnector::Connect<__VA_ARGS__>(Signals*, Slots*, const SignalSlotEntry&,                  \
                                                        const SignalSlotEntry&, std::function<__VA_ARGS__>);
TARVEL_SIGNAL_SIGNATURES(TARVEL_CONNECT_INSTANCE)
#undef TARVEL_CONNECT_INSTANCE

} // namespace Tarvel::JuceTarvelLib::DeclarativeUI
