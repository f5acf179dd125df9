// Adapter connections from signals of signature void(const std::string&) to slots of every signature.

#include "DeclarativeUI/SignalsAdapter.h"

namespace Tarvel::JuceTarvelLib::DeclarativeUI
{
#define TARVEL_ADAPTER_SIGNAL void(const std::string&)
TARVEL_INSTANTIATE_ADAPTERS_FROM_SIGNAL()
} // namespace Tarvel::JuceTarvelLib::DeclarativeUI
