// Adapter connections from signals of signature void(const std::string&, double) to slots of every signature.

#include "DeclarativeUI/SignalsAdapter.h"

namespace Tarvel::JuceTarvelLib::DeclarativeUI
{
#define TARVEL_ADAPTER_SIGNAL void(const std::string&, double)
TARVEL_INSTANTIATE_ADAPTERS_FROM_SIGNAL()
} // namespace Tarvel::JuceTarvelLib::DeclarativeUI
