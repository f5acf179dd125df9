// Adapter connections from signals of signature void(double) to slots of every signature.

#include "DeclarativeUI/SignalsAdapter.h"

namespace Tarvel::JuceTarvelLib::DeclarativeUI
{
#define TARVEL_ADAPTER_SIGNAL void(double)
TARVEL_INSTANTIATE_ADAPTERS_FROM_SIGNAL()
} // namespace Tarvel::JuceTarvelLib::DeclarativeUI
