// Adapter connections from signals that start with a double, to slots of every signature.
// The family is split in a few units of similar size so that it builds in parallel.

#include "language/signals/SignalsAdapter.h"

namespace Tarvel::JuceTarvelLib::DeclarativeUI
{
#define TARVEL_ADAPTER_SIGNAL void(double)
TARVEL_INSTANTIATE_ADAPTERS_FROM_SIGNAL()
#undef TARVEL_ADAPTER_SIGNAL
#define TARVEL_ADAPTER_SIGNAL void(double, double)
TARVEL_INSTANTIATE_ADAPTERS_FROM_SIGNAL()
#undef TARVEL_ADAPTER_SIGNAL
#define TARVEL_ADAPTER_SIGNAL void(double, int)
TARVEL_INSTANTIATE_ADAPTERS_FROM_SIGNAL()
#undef TARVEL_ADAPTER_SIGNAL
} // namespace Tarvel::JuceTarvelLib::DeclarativeUI
