// Parses arbitrary bytes as XML in both modes, prints what was parsed, deep-copies the root
// and checks that the printed text reads back. Parse errors (Tarvel::CException) and values
// the printer rejects as broken UTF-8 (utf8::exception) are expected outcomes. It also checks
// that the nesting guard counts depth exactly as the parser does.
#include "CException.h"
#include "ParsedXmlDocument.h"
#include "XmlTools.h"
#include "XmlToolsInternal.h"

#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <memory>
#include <string>
#include <utility>
#include <vector>

#include <utf8.h>

namespace
{

constexpr size_t SmallDepth = 4;

// Depth of the deepest element with content.
size_t ElementDepth(const rapidxml::xml_node<>* top)
{
    size_t deepest = 0;
    std::vector<std::pair<const rapidxml::xml_node<>*, size_t>> pending{{top, 0}};
    while (!pending.empty())
    {
        const auto [node, depth] = pending.back();
        pending.pop_back();
        for (const rapidxml::xml_node<>* child = node->first_node(); child != nullptr; child = child->next_sibling())
        {
            if (child->type() != rapidxml::node_element)
                continue;
            // An element with content certainly made the parser descend (one written
            // <a></a> did too, but cannot be told from <a/> here).
            if (child->first_node() == nullptr && child->value_size() == 0)
                continue;
            deepest = std::max(deepest, depth + 1);
            pending.emplace_back(child, depth + 1);
        }
    }
    return deepest;
}

template <int Flags>
void CheckNestingGuard(const uint8_t* data, size_t size)
{
    std::string text(reinterpret_cast<const char*>(data), size);
    const bool tooDeep = XmlToolsDetail::FindExcessiveNesting(text.c_str(), Flags != 0, SmallDepth) != nullptr;
    // A text the guard lets pass must not hold more levels than it counted.
    rapidxml::xml_document<> document;
    try
    {
        document.parse<Flags>(text.data());
    }
    catch (const rapidxml::parse_error&)
    {
        return;
    }
    if (!tooDeep && ElementDepth(&document) > SmallDepth)
        std::abort();
}

void ParseAndPrint(const uint8_t* data, size_t size, bool fullMode)
{
    std::string text(reinterpret_cast<const char*>(data), size);
    std::unique_ptr<ParsedXmlDocument> document;
    try
    {
        document = std::make_unique<ParsedXmlDocument>(std::move(text), fullMode, "fuzz");
    }
    catch (const Tarvel::CException&)
    {
        return;
    }

    std::string printed;
    try
    {
        printed = NodeToString(&document->GetDocument());
        if (const rapidxml::xml_node<>* root = document->GetRootNode())
        {
            rapidxml::xml_document<> copy;
            CopyXmlNode(copy, std::string_view(root->name(), root->name_size()), &copy, root);
            NodeToString(&copy);
        }
    }
    catch (const utf8::exception&)
    {
        return;
    }

    // What the printer wrote must parse again, unless a character reference put a zero
    // byte into a value (the printer writes it as it is; the parser stops there).
    if (printed.find('\0') != std::string::npos)
        return;
    try
    {
        ParsedXmlDocument again(std::move(printed), fullMode, "printed");
    }
    catch (const Tarvel::CException&)
    {
        std::abort();
    }
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    ParseAndPrint(data, size, false);
    ParseAndPrint(data, size, true);
    CheckNestingGuard<rapidxml::parse_default>(data, size);
    CheckNestingGuard<rapidxml::parse_full>(data, size);
    return 0;
}
