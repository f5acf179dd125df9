// Reads the drawable attributes of every element of an arbitrary XML document: the normal,
// hover and disabled looks of a component (with the parts, gradients, text and side flags),
// a line, and the drop and inner shadows; then computes the outlines a paint would use. A
// smart component reads the same element as its description: state drawables, state colours
// and the drawables of its "graphics" child.
// Malformed values must fail with Tarvel::CException or the conversion errors of the
// attribute readers, never crash or hang.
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
#include "core/graphics/DrawableLine.h"
#include "core/graphics/ShadowEffect.h"
#include "core/graphics/TDrawable.h"
#include "core/graphics/TFont.h"
#include "core/graphics/TarvelImageManager.h"

namespace
{

using namespace Tarvel::JuceTarvelLib;

template <class Read>
void Guarded(Read read)
{
    try
    {
        read();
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
}

using Tarvel::JuceTarvelLib::DeclarativeUI::SmartComponent;
using Tarvel::JuceTarvelLib::DeclarativeUI::SShared;

void ReadElement(const XmlNode& node, const SShared& context)
{
    TDrawable normal("normal");
    TDrawable hover("hover");
    TDrawable disabled("disabled");
    hover.SetParent(&normal);
    disabled.SetParent(&normal);
    normal.SetParentArea({0.0f, 0.0f, 120.0f, 40.0f});
    Guarded([&] { normal.InitFromXML(node, nullptr, context, "", true); });
    Guarded([&] { hover.InitFromXML(node, nullptr, context, "hover-", false); });
    Guarded([&] { disabled.InitFromXML(node, nullptr, context, "disable-", false); });
    for (const TDrawable* look : {&normal, &hover, &disabled})
    {
        look->GetShapePath();
        look->GetInnerShape();
        look->GetBorderPath();
        look->GetTextDrawable().GetDisplayText();
        look->GetBackground().GetGradientRef().MakeColourGradient({0.0f, 0.0f, 120.0f, 40.0f}, juce::Colours::grey);
    }

    DrawableLine line("line");
    line.SetParentArea({0.0f, 0.0f, 120.0f, 40.0f});
    Guarded([&] { line.InitFromXML(node, nullptr, context, "", true); });

    ShadowEffect shadow;
    Guarded([&] { shadow.InitDropShadowFromXML(node, nullptr, context, ""); });
    Guarded([&] { shadow.InitInnerShadowFromXML(node, nullptr, context, ""); });
    shadow.PixelRadius(2.0f);
    shadow.PixelOffset(2.0f);

    SmartComponent component("component");
    component.setBounds(0, 0, 120, 40);
    Guarded([&] { component.ReadStateDrawables(node, nullptr, context); });
    Guarded([&] { component.ReadStateColours(node, nullptr, context); });
    Guarded([&] { component.ReadAddedDrawables(node, context); });
    for (const auto& added : component.GetAddedDrawables())
        SmartComponent::CopyDrawable(added.get());
}

void Walk(const XmlNode& node, const SShared& context, int depth)
{
    if (depth > 64)
        return;
    ReadElement(node, context);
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
    context.AddStringConstant("LABEL", "text", false);
    context.AddDoubleConstant("PW", 4, false);
    context.AddColourConstant("accent", 0xFF336699u, false);
    Walk(*root, context, 0);
    return 0;
}
