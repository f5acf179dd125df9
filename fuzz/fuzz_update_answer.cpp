// Reads an arbitrary body as the catalogue's answer, through the update client's own reader,
// and every element of its "resources" as a product description. Reading must only ever
// report faults, never throw. fuzz_update_answer.options lets inputs grow to the size of an
// answer whose nesting alone overflows the stack of an unbounded reader.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string>

#include <boost/property_tree/ptree.hpp>

#include "HttpClient.h"
#include "ProductDescription.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    namespace pt = boost::property_tree;
    pt::ptree answer;
    std::string why;
    if (!Tarvel::UpdateManager::ReadJsonAnswer(std::string(reinterpret_cast<const char*>(data), size), answer, why))
        return 0;
    const auto resources = answer.get_child_optional("resources");
    if (!resources)
        return 0;
    for (const auto& [ignored, element] : *resources)
    {
        Tarvel::UpdateManager::ProductDescription description;
        description.sku = element.get<std::string>("product_sku", "");
        description.type = "soft";
        description.properties.put("first_64bit_only", "2.0");
        // No notes folder: nothing is written.
        description.AddResourceServerInfo(element, "");
        for (const auto& component : description.components)
            if (!component.IsValid())
                std::abort();
    }
    return 0;
}
