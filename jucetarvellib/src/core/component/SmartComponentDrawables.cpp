// Smart component: the state drawables, state colours and extra drawables read from a
// description element, and copies of drawables.

#include "core/component/SmartComponent.h"

#include "CException.h"
#include "language/description/SShared.h"
#include "language/description/XMLUtils.h"
#include "core/graphics/DrawableImage.h"
#include "core/graphics/DrawableLine.h"

namespace Tarvel::JuceTarvelLib::DeclarativeUI
{

namespace
{
// The origin is zero because drawables are placed in the component's own coordinates. A component
// of 200 x 100 at (30, 40) gives (0, 0, 200, 100).
juce::Rectangle<float> OwnArea(const juce::Component& c)
{
    return {0.0f, 0.0f, static_cast<float>(c.getWidth()), static_cast<float>(c.getHeight())};
}

// The colour of the attribute on the node (else its style), when there is one.
template <class Apply>
void ReadColour(const char* name, const XmlNode& node, const XmlNode* style, const BasicShared& context, Apply apply)
{
    // Without the attribute, apply is not run at all: the colour keeps its value, and the lambdas
    // below do not even ask for their state drawable.
    if (const XmlAttribute* attribute = GetAttribute(name, &node, style))
        apply(TColour::GetColourAttribute(attribute, context));
}

// The element name must match exactly, case included. An unknown one throws, so the caller gets a
// drawable or an exception, not null.
std::unique_ptr<IDrawable> MakeAddedDrawable(std::string_view element, const std::string& title)
{
    if (element == "drawable")
        return std::make_unique<TDrawable>(title);
    if (element == "line")
        return std::make_unique<DrawableLine>(title);
    if (element == "drawable-image")
        return std::make_unique<DrawableImage>(title);
    THROW_TARVEL_EXCEPTION("Unknown drawable type : " + std::string(element) + " for drawable " + title);
}
} // namespace

void SmartComponent::ReadStateDrawables(const XmlNode& node, const XmlNode* style, const BasicShared& context)
{
    // The area comes first, so the component's present size is in place while the attributes are
    // read.
    SetParentArea(OwnArea(*this));
    // The qualified name calls the drawable's own version directly, without virtual dispatch, so
    // it reads just the drawable part of this component.
    TDrawable::InitFromXML(node, style, context, "", false);
    if (HasAnyAttribute("hover-", &node, style))
    {
        GetHoverDrawable().InitFromXML(node, style, context, "hover-", false);
        // A hover look shows when the mouse enters or leaves, which needs a repaint at those
        // moments. The disabled look does not depend on the mouse, so it has no such line below.
        SetRepaintOnMouseActivity(true);
    }
    if (HasAnyAttribute("disable-", &node, style))
        GetDisabledDrawable().InitFromXML(node, style, context, "disable-", false);
}

void SmartComponent::ReadStateColours(const XmlNode& node, const XmlNode* style, const BasicShared& context)
{
    // Sets the fill directly and not through SetHoverColour, so this step leaves the repaint
    // switch alone.
    ReadColour("hover-color", node, style, context,
               [this](juce::Colour c) { GetHoverDrawable().SetBackgroundColour(c); });
    ReadColour("bg-disable-color", node, style, context,
               [this](juce::Colour c) { GetDisabledDrawable().SetBackgroundColour(c); });
    ReadColour("text-disable-color", node, style, context,
               [this](juce::Colour c) { GetDisabledDrawable().SetTextColour(c); });
    ReadColour("border-disable-color", node, style, context,
               [this](juce::Colour c) { GetDisabledDrawable().SetBorderColour(c); });
    ReadColour("disable-color", node, style, context, [this](juce::Colour c) { SetDisableColour(c); });
    ReadColour("opengl-overlay-color", node, style, context, [this](juce::Colour c) { SetOpenGLOverlayColour(c); });
}

void SmartComponent::ReadAddedDrawables(const XmlNode& node, const SShared& context)
{
    const XmlNode* graphics = FindChildElement(node, "graphics");
    if (graphics == nullptr)
        return;
    for (const XmlNode* element = graphics->first_node(); element != nullptr; element = element->next_sibling())
    {
        // Text and comments between the elements are nodes as well and are passed over.
        if (element->type() != rapidxml::node_element)
            continue;
        // The title is the element's own: a style cannot name drawables.
        const XmlAttribute* titleAttribute = FindAttribute(*element, "title");
        if (titleAttribute == nullptr)
            ThrowRequiredAttribute("title", "", TARVEL_SOURCE_FILE_NAME, __LINE__);
        const std::string title = context.ExpandConstants(std::string(ValueOf(*titleAttribute)));
        const XmlNode* elementStyle = context.GetNodeStyle(element);
        std::unique_ptr<IDrawable> drawable = MakeAddedDrawable(NameOf(*element), title);
        // As for the component itself, the area is set before the attributes are read.
        drawable->SetParentArea(OwnArea(*this));
        drawable->InitFromXML(*element, elementStyle, context, "", true);
        drawable->SetRepaintHandler(this);
        drawable->SetRenderContext(FindRenderContext());
        // The component owns the drawable from here, in the order of the description. If a step
        // above throws, this drawable is freed, while those added before it stay.
        m_addedDrawables.push_back(std::move(drawable));
    }
    // One repaint covers all drawables added by the loop.
    repaint();
}

// Null in gives null out; a type that none of the casts recognises throws instead, so a null
// result always means there was nothing to copy.
std::unique_ptr<IDrawable> SmartComponent::CopyDrawable(const IDrawable* drawable)
{
    if (drawable == nullptr)
        return nullptr;
    // Most derived first: an image drawable is also a TDrawable.
    if (const auto* image = dynamic_cast<const DrawableImage*>(drawable))
        return std::make_unique<DrawableImage>(*image);
    if (const auto* composite = dynamic_cast<const TDrawable*>(drawable))
    {
        // A component is a TDrawable too; its copy is the drawable part alone.
        return std::unique_ptr<IDrawable>(new TDrawable(*composite));
    }
    if (const auto* line = dynamic_cast<const DrawableLine*>(drawable))
        return std::make_unique<DrawableLine>(*line);
    THROW_TARVEL_EXCEPTION("Can't copy drawable " + drawable->GetTitle() + ": Unknown drawable type.");
}

} // namespace Tarvel::JuceTarvelLib::DeclarativeUI
