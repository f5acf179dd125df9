/*
 * Builds a set of named layouts from XML and moves, shows or hides components when one of them is
 * chosen. Create resolves every component name and turns pixel positions into fractions of the
 * parent's size at load time, then returns a plain positioner or a parameter-driven one. UseLayout
 * later goes the other way: index to layout name, name to layout, fractions back to pixels. The
 * components must therefore already be in the context, with their sizes set, when Create runs. The
 * order list is kept apart from the layouts, so one layout can serve several indexes.
 */
#include "core/actions/positioning/Positionner.h"

#include <algorithm>
#include <limits>
#include <memory>

#include "CException.h"
#include "core/actions/positioning/PositionnerControlled.h"
#include "core/binding/ParametersAttributes.h"
#include "language/description/SShared.h"
#include "language/description/XMLUtils.h"

namespace Tarvel::JuceTarvelLib
{

using namespace DeclarativeUI;

namespace
{

// Looks at direct children only and keeps document order; the type test drops text and comment
// nodes before their names are compared.
std::vector<const rapidxml::xml_node<>*> ChildElements(const rapidxml::xml_node<>& node, std::string_view name)
{
    std::vector<const rapidxml::xml_node<>*> children;
    for (const rapidxml::xml_node<>* child = node.first_node(); child != nullptr; child = child->next_sibling())
        if (child->type() == rapidxml::node_element && NameOf(*child) == name)
            children.push_back(child);
    return children;
}

// The position of an item along one axis: "x" (or "y"), else "center-x" (or "center-y") less
// half the component's size, else where the component is now.
double ItemPosition(const rapidxml::xml_node<>& item, const SShared& context, std::string_view attribute,
                    std::string_view centreAttribute, int current, int size)
{
    constexpr double kMaximum = std::numeric_limits<double>::max();
    if (FindAttribute(item, attribute) != nullptr)
        return GetDoubleAttribute(attribute, &item, nullptr, 0.0, context.doubleConstants, kMaximum);
    // Dividing by 2.0 keeps the half pixel of odd sizes: a centre of 100 with a width of 41 gives
    // 79.5. When both attributes are present, the plain position wins because it is tested first.
    if (FindAttribute(item, centreAttribute) != nullptr)
        return GetDoubleAttribute(centreAttribute, &item, nullptr, 0.0, context.doubleConstants, kMaximum) - size / 2.0;
    return current;
}

} // namespace

Positionner::Positionner(const std::string& name, std::vector<PositionLayout> layouts, std::vector<std::string> order,
                         SmartComponent* parent)
    : ISmartComponentListener(name)
    , m_layouts(std::move(layouts))
    , m_order(std::move(order))
    , m_parent(parent)
{
    // Reads the members, since the parameters have been moved from by now. A name may appear twice
    // in the order, and a layout that the order never mentions is accepted.
    for (const std::string& layout : m_order)
        if (std::none_of(m_layouts.begin(), m_layouts.end(), [&](const PositionLayout& l) { return l.name == layout; }))
            THROW_TARVEL_EXCEPTION("[Positionner] " + name + " - layout " + layout + " not found");
    // Listening is what lets onSmartComponentDeleted clear m_parent; a null parent is allowed and
    // is simply not listened to.
    if (m_parent != nullptr)
        AddListener(m_parent, this);
}

Positionner::~Positionner() = default;

Positionner* Positionner::Create(const rapidxml::xml_node<>& node, const std::string& title, SShared& context)
{
    const std::string parentName = context.GetRequiredStringAttribute("parent", &node, nullptr, {});
    const auto parentFound = context.components.find(parentName);
    if (parentFound == context.components.end() || parentFound->second == nullptr)
        THROW_TARVEL_EXCEPTION(title + ": Component " + parentName + " not found.");
    SmartComponent* parent = parentFound->second;
    const int parentWidth = parent->getWidth();
    const int parentHeight = parent->getHeight();
    // Set before any item is read, so that position attributes can be written in terms of the
    // parent's size. They go into the shared context and are still there after this function
    // returns; the next positioner overwrites them.
    context.doubleConstants["PW"] = parentWidth;
    context.doubleConstants["PH"] = parentHeight;

    std::vector<PositionLayout> layouts;
    for (const rapidxml::xml_node<>* layoutNode : ChildElements(node, "layout"))
    {
        PositionLayout layout;
        layout.name = context.GetRequiredStringAttribute("name", layoutNode, nullptr, {});
        // UseLayout searches by name and stops at the first match, so a second layout of the same
        // name could never be reached.
        if (std::any_of(layouts.begin(), layouts.end(), [&](const PositionLayout& l) { return l.name == layout.name; }))
            THROW_TARVEL_EXCEPTION("[Positionner] " + title + " - layout " + layout.name + " already found");
        for (const rapidxml::xml_node<>* itemNode : ChildElements(*layoutNode, "component"))
        {
            PositionItem item;
            item.name = context.GetRequiredStringAttribute("name", itemNode, nullptr, {});
            if (std::any_of(layout.items.begin(), layout.items.end(),
                            [&](const PositionItem& i) { return i.name == item.name; }))
                THROW_TARVEL_EXCEPTION("[Positionner] " + title + " - layout " + layout.name + " - component " +
                                       item.name + " already found");
            const auto found = context.components.find(item.name);
            if (found == context.components.end() || found->second == nullptr)
                THROW_TARVEL_EXCEPTION("Component " + item.name + " not found for Positionner " + title);
            item.component = found->second;
            const double x =
                ItemPosition(*itemNode, context, "x", "center-x", item.component->getX(), item.component->getWidth());
            const double y =
                ItemPosition(*itemNode, context, "y", "center-y", item.component->getY(), item.component->getHeight());
            // With a parent 200 wide, x = 50 is stored as 0.25; if the width is 300 when the
            // layout is applied, the component lands at 75.
            item.xFraction = static_cast<float>(x / parentWidth);
            item.yFraction = static_cast<float>(y / parentHeight);
            // The attribute says "hide" while the item stores visibility, hence the negation: an
            // item without the attribute is shown.
            item.visible = !GetBoolAttributeOrDefault("hide", itemNode, nullptr, false, context.doubleConstants);
            layout.items.push_back(std::move(item));
        }
        layouts.push_back(std::move(layout));
    }

    // The order is mandatory even with a single layout. An empty "layouts" element passes here and
    // gives an order for which every index is out of range.
    const rapidxml::xml_node<>* orderNode = FindChildElement(node, "layouts");
    if (orderNode == nullptr)
        THROW_TARVEL_EXCEPTION("Node (layouts) required not defined ");
    std::vector<std::string> order;
    for (const rapidxml::xml_node<>* item : ChildElements(*orderNode, "item"))
        order.push_back(context.GetRequiredStringAttribute("name", item, nullptr, {}));

    // Attributes are read the same way for both kinds; only the choice of class depends on
    // "param". Either way the object comes from a bare new and no pointer to it is kept here.
    if (FindAttribute(node, "param") != nullptr)
    {
        const ParametersAttributes attributes = GetParametersAttributes(node, title, context, "param");
        return new PositionnerControlled(title, context.parameterControllerGenerator, attributes.paramId,
                                         std::move(layouts), std::move(order), parent);
    }
    return new Positionner(title, std::move(layouts), std::move(order), parent);
}

bool Positionner::RegisterSlotImpl(const std::string& name)
{
    // Returning false tells the caller that the name is not a slot of this class. The slot
    // captures this, so it must not be called after the positioner is gone.
    if (name != "UseLayout")
        return false;
    RegisterSlot<void(int)>("UseLayout", std::function<void(int)>([this](int k) { UseLayout(k); }));
    return true;
}

void Positionner::onSmartComponentDeleted(SmartComponent* component)
{
    // Only the parent needs clearing by hand; the items hold SafePointers, which become null by
    // themselves.
    if (component == m_parent)
        m_parent = nullptr;
}

void Positionner::UseLayout(int32_t k)
{
    JUCE_ASSERT_MESSAGE_THREAD
    if (static_cast<uint32_t>(k) >= m_order.size())
        return;
    // The unsigned cast in the test above also rejects negative indexes: -1 becomes 4294967295,
    // which is beyond the order's size.
    const std::string& name = m_order[static_cast<size_t>(k)];
    const auto layout =
        std::find_if(m_layouts.begin(), m_layouts.end(), [&](const PositionLayout& l) { return l.name == name; });
    if (layout == m_layouts.end())
        return;
    for (const PositionItem& item : layout->items)
    {
        // A deleted component reads as null here and is skipped, while the rest of the layout is
        // still applied. A component without a parent keeps its visibility as well as its place.
        SmartComponent* component = item.component;
        juce::Component* parent = component != nullptr ? component->getParentComponent() : nullptr;
        // Fractions mean nothing without a parent to take them of.
        if (parent == nullptr)
            continue;
        component->setVisible(item.visible);
        // Uses the current size of the component's direct parent, read again on each call, so
        // applying the same layout after a resize moves the items in proportion. Width and height
        // are left as they are.
        const int x = TruncateToInt32(static_cast<float>(parent->getWidth()) * item.xFraction);
        const int y = TruncateToInt32(static_cast<float>(parent->getHeight()) * item.yFraction);
        component->setBounds(x, y, component->getWidth(), component->getHeight());
    }
}

} // namespace Tarvel::JuceTarvelLib
