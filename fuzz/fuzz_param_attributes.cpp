// Reads the parameter attributes of every element of an arbitrary XML document, as the widget
// factories do. A "predefined-styles" child of the root is read as styles. Malformed input must
// fail with the library's exceptions; an id list never grows past what the nodes can name.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <functional>
#include <map>
#include <stdexcept>
#include <string>

#include "CException.h"
#include "core/binding/ParametersAttributes.h"
#include "language/description/PredefinedStyles.h"
#include "language/description/SShared.h"
#include "language/description/XMLUtils.h"
#include "XmlTools.h"

namespace
{
using namespace Tarvel::JuceTarvelLib;
using namespace Tarvel::JuceTarvelLib::DeclarativeUI;

void ReadAll(const XmlNode& node, SShared& context)
{
    for (const XmlNode* child = node.first_node(); child != nullptr; child = child->next_sibling())
    {
        if (child->type() != rapidxml::node_element || NameOf(*child) == "predefined-styles")
            continue;
        try
        {
            const ParametersAttributes attributes = GetParametersAttributes(*child, "fuzz", context, "param");
            // A range names at most the limit, the rest comes one id per node of the input.
            if (attributes.paramIds.size() > static_cast<size_t>(kMaxMultiParamIndices) + 100000 ||
                attributes.paramNames.size() > attributes.paramIds.size())
                std::abort();
        }
        catch (const Tarvel::CException&)
        {
        }
        catch (const std::invalid_argument&)
        {
        }
        catch (const std::out_of_range&)
        {
        }
        ReadAll(*child, context);
    }
}
} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    std::unique_ptr<ParsedXmlDocument> document;
    try
    {
        document = ParseXmlString(std::string(reinterpret_cast<const char*>(data), size), false);
    }
    catch (const Tarvel::CException&)
    {
        return 0;
    }
    XmlNode* root = document->GetRootNode();
    if (root == nullptr)
        return 0;

    SShared context;
    const XmlAttribute* version = FindAttribute(*root, "syntax_version");
    context.dollarSyntax = version != nullptr && ValueOf(*version) == "2";
    context.strict = FindAttribute(*root, "strict") != nullptr;
    context.AddStringConstant("PARAM_IDX", "", false);
    context.AddDoubleConstant("ON", 1, false);
    context.expansionBudget = 20000;
    static const std::map<std::string, int32_t> known = {{"Gain", 3}, {"Pan", 4}, {"Level", 5}, {"Mix1", 11}};
    context.parameterIdResolver = [](const std::string&, const std::string& name, bool& internal) {
        const auto found = known.find(name);
        if (found == known.end())
            return -1;
        internal = !internal;
        return found->second;
    };

    PredefinedStyles styles(context, nullptr);
    try
    {
        for (XmlNode* child = root->first_node(); child != nullptr; child = child->next_sibling())
        {
            if (child->type() == rapidxml::node_element && NameOf(*child) == "predefined-styles")
                styles.BuildPredefinedStylesNode(child);
        }
    }
    catch (const Tarvel::CException&)
    {
        return 0;
    }
    ReadAll(*root, context);
    return 0;
}
