/*
 * Places one component against a reference by trying a list of rules until one claims the pass.
 * Create reads the rules from XML, the constructor listens to the components they refer to, and
 * each callback from those runs Reposition again. Reposition works through a copy of the rules and
 * ApplyRule does the geometry, its result deciding whether the next rule is tried. Deleting a
 * listened component ends the positioner's work for good. Nothing is placed at construction; the
 * first pass comes from a callback or the "reposition" slot.
 */
#include "core/actions/positioning/RelativePositionner.h"

#include <cctype>
#include <charconv>
#include <cmath>
#include <memory>

#include "CException.h"
#include "language/description/SShared.h"
#include "language/description/XMLUtils.h"

namespace Tarvel::JuceTarvelLib
{

using namespace DeclarativeUI;

namespace
{

// The C library's reading of a decimal number: leading blanks, the longest number at the
// start, 0 when there is none; independent of the locale.
float RelativePositionnerLeadingFloat(std::string_view text)
{
    // std::from_chars accepts neither leading blanks nor a plus sign, so both are stepped over
    // first.
    size_t begin = 0;
    while (begin < text.size() && std::isspace(static_cast<unsigned char>(text[begin])) != 0)
        ++begin;
    if (begin < text.size() && text[begin] == '+')
        ++begin;
    double value = 0.0;
    const auto result = std::from_chars(text.data() + begin, text.data() + text.size(), value);
    // Trailing text is ignored because the end pointer is not looked at: " +0.5px" gives 0.5. Text
    // without a number and values out of range both give 0.
    return result.ec == std::errc() ? static_cast<float>(value) : 0.0f;
}

SmartComponent* ComponentOf(const std::string& name, const std::string& title, const SShared& context)
{
    const auto found = context.components.find(name);
    if (found == context.components.end() || found->second == nullptr)
        THROW_TARVEL_EXCEPTION("Component " + name + " not found for Positionner " + title);
    return found->second;
}

int Near(float value)
{
    // Halves go up on both sides of zero: 2.5 becomes 3 and -2.5 becomes -2, where std::round
    // would give -3.
    return static_cast<int>(std::floor(value + 0.5f));
}

} // namespace

RelativePositionner::RelativePositionner(const std::string& name, SmartComponent* component,
                                         std::vector<PlacementRule> rules)
    : ISmartComponentListener(name)
    , m_component(component)
    , m_rules(std::move(rules))
{
    RegisterSlot<void()>("reposition", std::function<void()>([this] { Reposition(); }));
    // Walks the member because the parameter has been moved from. The positioned component is not
    // registered, so moving it by other means does not start a pass.
    for (const PlacementRule& rule : m_rules)
    {
        if (rule.reference != nullptr)
            AddListener(rule.reference, this);
        if (rule.condition != nullptr)
            AddListener(rule.condition, this);
    }
}

RelativePositionner::~RelativePositionner() = default;

RelativePositionner* RelativePositionner::Create(const rapidxml::xml_node<>& node, const std::string& title,
                                                 SShared& context)
{
    const std::string name = context.GetRequiredStringAttribute("comp", &node, nullptr, {});
    SmartComponent* component = ComponentOf(name, title, context);
    std::vector<PlacementRule> rules;
    for (const rapidxml::xml_node<>* child = node.first_node(); child != nullptr; child = child->next_sibling())
        if (child->type() == rapidxml::node_element && NameOf(*child) == "condition")
            rules.push_back(GetInfo(*child, title, context));
    // The element's own attributes form a rule only when it has no "condition" child; otherwise
    // they are not read as one. There is thus at least one rule.
    if (rules.empty())
        rules.push_back(GetInfo(node, title, context));
    return new RelativePositionner(title, component, std::move(rules));
}

PlacementRule RelativePositionner::GetInfo(const rapidxml::xml_node<>& node, const std::string& title, SShared& context)
{
    PlacementRule rule;
    if (const rapidxml::xml_attribute<>* reference = FindAttribute(node, "reference_comp"))
        rule.reference = ComponentOf(context.ExpandConstants(std::string(ValueOf(*reference))), title, context);
    if (const rapidxml::xml_attribute<>* condition = FindAttribute(node, "if_comp"))
        rule.condition = ComponentOf(context.ExpandConstants(std::string(ValueOf(*condition))), title, context);
    if (const rapidxml::xml_attribute<>* direction = FindAttribute(node, "direction"))
    {
        const std::string text = context.ExpandConstants(std::string(ValueOf(*direction)));
        if (text == "top")
            rule.direction = PlacementRule::Top;
        else if (text == "bottom")
            rule.direction = PlacementRule::Bottom;
        else if (text == "left")
            rule.direction = PlacementRule::Left;
        else if (text == "right")
            rule.direction = PlacementRule::Right;
        else
            THROW_TARVEL_EXCEPTION("Direction " + text + " unknown for Positionner " + title);
    }
    // Parsed from the raw text, without the constant expansion that the direction and the
    // component names get.
    if (const rapidxml::xml_attribute<>* offset = FindAttribute(node, "offset"))
        rule.offset = RelativePositionnerLeadingFloat(ValueOf(*offset));
    rule.adaptSize = GetBoolAttributeOrDefault("adapt_size", &node, nullptr, false, context.doubleConstants);
    rule.adaptVisibility = GetBoolAttributeOrDefault("adapt_visibility", &node, nullptr, true, context.doubleConstants);
    // What counts is that an attribute is present, not its value: adapt_visibility set to false
    // still demands a reference. A rule with only "if_comp" is accepted, and ApplyRule passes over
    // it.
    bool placement = false;
    for (const char* attribute : {"direction", "offset", "adapt_size", "adapt_visibility"})
        placement = placement || FindAttribute(node, attribute) != nullptr;
    if (placement && rule.reference == nullptr)
        THROW_TARVEL_EXCEPTION("reference_comp is mandatory for repositionner " + title);
    return rule;
}

void RelativePositionner::Reposition()
{
    JUCE_ASSERT_MESSAGE_THREAD
    if (m_repositioning)
        return;
    // A call that arrives during a pass is dropped, not queued, so the flag has to be reset on the
    // way out.
    m_repositioning = true;
    // A copy: applying a rule can delete a listened component, which empties the rules.
    const std::vector<PlacementRule> rules = m_rules;
    // The copy still holds pointers to a component deleted during the pass, so m_stopped is tested
    // before each rule is touched.
    for (const PlacementRule& rule : rules)
        if (m_stopped || ApplyRule(rule))
            break;
    m_repositioning = false;
}

// True ends the pass, false lets the next rule try. A rule is therefore skipped when its condition
// is hidden, but not when its reference is.
bool RelativePositionner::ApplyRule(const PlacementRule& rule)
{
    if (m_stopped || m_component == nullptr)
        return false;
    if (rule.condition != nullptr && !rule.condition->IsVisibilityRequested())
        return false;
    // A rule without a reference has nothing to place against.
    if (rule.reference == nullptr)
        return false;
    if (rule.adaptVisibility)
        m_component->setVisible(rule.reference->IsVisibilityRequested());
    // The visibility change can run callbacks that delete the reference, which must not be read
    // after that.
    if (m_stopped)
        return false;
    // A hidden component is not moved, yet the rule counts as applied; otherwise a later rule
    // could show it again.
    if (!m_component->IsVisibilityRequested())
        return true;
    int x = m_component->getX();
    int y = m_component->getY();
    int w = m_component->getWidth();
    int h = m_component->getHeight();
    // These bounds are relative to the reference's parent and are used unchanged for the
    // component, so the two line up when they share a parent.
    const juce::Rectangle<int> r = rule.reference->getBounds();
    switch (rule.direction)
    {
    case PlacementRule::Top:
    case PlacementRule::Bottom:
        // Along the other axis the component keeps its place and size unless adaptSize copies both
        // from the reference.
        if (rule.adaptSize)
        {
            x = r.getX();
            w = r.getWidth();
        }
        // A positive offset moves down in both cases. With h = 20 and an offset of 0.5, a
        // reference bottom of 140 gives y = 150; for Top, a reference y of 100 gives 80 + 10 = 90,
        // an overlap of 10.
        y = rule.direction == PlacementRule::Top ? r.getY() - h + Near(static_cast<float>(h) * rule.offset)
                                                 : r.getBottom() + Near(static_cast<float>(h) * rule.offset);
        break;
    default:
        if (rule.adaptSize)
        {
            y = r.getY();
            h = r.getHeight();
        }
        // Here w is still the component's own width, as adaptSize changes only y and h in this
        // branch. With w = 50 and an offset of 0.5, a right edge of 200 gives x = 225.
        x = rule.direction == PlacementRule::Left ? r.getX() - w + Near(static_cast<float>(w) * rule.offset)
                                                  : r.getRight() + Near(static_cast<float>(w) * rule.offset);
        break;
    }
    m_component->setBounds(x, y, w, h);
    return true;
}

void RelativePositionner::onSmartComponentResized(SmartComponent*)
{
    Reposition();
}

void RelativePositionner::onSmartComponentGeometryChanged(SmartComponent*)
{
    Reposition();
}

void RelativePositionner::onSmartComponentMoved(SmartComponent*)
{
    Reposition();
}

void RelativePositionner::onSmartComponentVisibilityChanged(SmartComponent*, bool)
{
    Reposition();
}

void RelativePositionner::onAllGUILoaded()
{
    Reposition();
}

void RelativePositionner::onSmartComponentDeleted(SmartComponent*)
{
    // Whichever listened component goes, all rules go with it, and the positioned component keeps
    // its last bounds. Clearing alone would not stop a pass already running on its copy; m_stopped
    // does, and nothing here resets it.
    m_rules.clear();
    m_stopped = true;
}

} // namespace Tarvel::JuceTarvelLib
