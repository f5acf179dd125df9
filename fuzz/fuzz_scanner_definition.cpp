// Loads an arbitrary scanner definition. The load reports faults and throws only
// Tarvel::CException (an unknown macro); what it read is sorted by key.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <sstream>
#include <string>

#include "CException.h"
#include "Scanner.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    Tarvel::UpdateManager::Scanner scanner("linux");
    std::istringstream in(std::string(reinterpret_cast<const char*>(data), size));
    try
    {
        if (!scanner.LoadDefinition(in, "fuzz.json"))
            return 0;
    }
    catch (const Tarvel::CException&)
    {
        return 0;
    }
    const auto& products = scanner.GetProducts();
    for (size_t i = 1; i < products.size(); ++i)
        if (products[i].Key() < products[i - 1].Key())
            std::abort();
    for (const auto& product : products)
        if (!scanner.HasProduct(product.Key()))
            std::abort();
    return 0;
}
