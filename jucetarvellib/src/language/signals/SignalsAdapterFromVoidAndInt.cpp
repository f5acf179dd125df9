// Adapter connections from signals that carry nothing or start with an int, to slots of every signature.
// The family is split in a few units of similar size so that it builds in parallel.

#include "language/signals/SignalsAdapter.h"

namespace Tarvel::JuceTarvelLib::DeclarativeUI
{
#define TARVEL_ADAPTER_SIGNAL void()
TARVEL_INSTANTIATE_ADAPTERS_FROM_SIGNAL()
#undef TARVEL_ADAPTER_SIGNAL
#define TARVEL_ADAPTER_SIGNAL void(int)
TARVEL_INSTANTIATE_ADAPTERS_FROM_SIGNAL()
#undef TARVEL_ADAPTER_SIGNAL
#define TARVEL_ADAPTER_SIGNAL void(int, int)
TARVEL_INSTANTIATE_ADAPTERS_FROM_SIGNAL()
#undef TARVEL_ADAPTER_SIGNAL
#define TARVEL_ADAPTER_SIGNAL void(int, int, int)
TARVEL_INSTANTIATE_ADAPTERS_FROM_SIGNAL()
#undef TARVEL_ADAPTER_SIGNAL
#define TARVEL_ADAPTER_SIGNAL void(int, float)
TARVEL_INSTANTIATE_ADAPTERS_FROM_SIGNAL()
#undef TARVEL_ADAPTER_SIGNAL
} // namespace Tarvel::JuceTarvelLib::DeclarativeUI
