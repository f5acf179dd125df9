// Reads arbitrary bytes as a tutorial file the way the tutorial editor does: every "screen" of
// the "rootnode" becomes a step, or is dropped when a zone number is no integer; then every
// step is written back into the document and printed. Unknown styles and slots are logged and
// dropped; nothing else may escape but the parser's and the number reader's exceptions.
#include "XmlTools.h"
#include "rest/tutoeditor/StepController.h"

#include <cstddef>
#include <cstdint>
#include <stdexcept>
#include <string>
#include <vector>

#include <rapidxml.hpp>

using namespace Tarvel::JuceTarvelLib::TutoEditor;

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    std::string text(reinterpret_cast<const char*>(data), size);
    text.push_back('\0');
    rapidxml::xml_document<> document;
    try
    {
        document.parse<0>(text.data());
    }
    catch (const rapidxml::parse_error&)
    {
        return 0;
    }
    rapidxml::xml_node<>* root = document.first_node("rootnode");
    if (root == nullptr)
        return 0;
    std::vector<StepController> steps;
    int id = 0;
    for (auto* screen = root->first_node("screen"); screen != nullptr; screen = screen->next_sibling("screen"))
    {
        try
        {
            steps.emplace_back(id++, screen, nullptr);
        }
        catch (const std::invalid_argument&)
        {
        }
        catch (const std::out_of_range&)
        {
        }
    }
    for (auto& step : steps)
        step.WriteComponentsAndListeners(document);
    try
    {
        (void)NodeToString(root);
    }
    catch (const std::exception&) // invalid UTF-8 in a value
    {
    }
    return 0;
}
