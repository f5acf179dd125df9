#pragma once

#include <cstdint>
#include <string>

namespace Tarvel::JuceTarvelLib
{

// The name of a product of the catalogue by its index. The console ships no catalogue of
// instruments: only entry 0, "no product", whose name is empty.
inline std::string GetInstrumentName(int32_t /*index*/)
{
    return {};
}

} // namespace Tarvel::JuceTarvelLib
