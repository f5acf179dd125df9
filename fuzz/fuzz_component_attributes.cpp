// Applies an arbitrary element, and each element under it, to a smart component placed after a
// sibling in a panel, as the interface builder does: geometry expressions, images, mouse and
// tooltip settings, text fitting, its own look-and-feel, effects and extra drawables.
// Malformed values must fail with Tarvel::CException or the conversion errors of the attribute
// readers, never crash or hang.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <stdexcept>
#include <string>

#include <juce_gui_basics/juce_gui_basics.h>

#include "CException.h"
#include "JuceFuzzSession.h"
#include "core/component/SmartComponent.h"
#include "language/description/SShared.h"
#include "language/description/XMLUtils.h"
#include "XmlTools.h"
#include "core/graphics/TColour.h"
#include "core/graphics/TFont.h"
#include "core/graphics/TarvelImageManager.h"

namespace
{

using namespace Tarvel::JuceTarvelLib;
using namespace Tarvel::JuceTarvelLib::DeclarativeUI;

void Apply(const XmlNode& node, SShared& context)
{
    SmartComponent panel("panel");
    panel.setBounds(0, 0, 300, 200);
    auto* sibling = new SmartComponent("sibling");
    sibling->setBounds(20, 30, 100, 40);
    panel.addAndMakeVisible(sibling);
    panel.AddSmartChild(sibling);
    auto* component = new SmartComponent("c");
    panel.addAndMakeVisible(component);
    try
    {
        component->GetSmartComponentAttribute(node, context);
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
    panel.AddSmartChild(component);
    panel.UpdateChildrenLayout();
    (void)component->getPaintBounds();
}

void Walk(const XmlNode& node, SShared& context, int depth)
{
    if (depth > 16)
        return;
    Apply(node, context);
    for (const XmlNode* child = node.first_node(); child != nullptr; child = child->next_sibling())
        if (child->type() == rapidxml::node_element)
            Walk(*child, context, depth + 1);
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
    const XmlNode* root = document->GetRootNode();
    if (root == nullptr)
        return 0;
    JuceFuzzSession::Start();
    SShared context;
    context.dollarSyntax = true;
    context.checkBounds = true;
    context.AddStringConstant("LABEL", "text", false);
    context.AddColourConstant("accent", 0xFF336699u, false);
    Walk(*root, context, 0);
    return 0;
}
