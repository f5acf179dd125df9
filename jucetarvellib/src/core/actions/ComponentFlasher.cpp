#include "core/actions/ComponentFlasher.h"

#include <algorithm>
#include <cfloat>

#include "CException.h"
#include "core/graphics/AttributesHolder.h"
#include "core/graphics/TColour.h"
#include "language/description/SShared.h"
#include "language/description/UIBuilderUtils.h"
#include "language/description/XMLUtils.h"

namespace Tarvel::JuceTarvelLib
{

using namespace DeclarativeUI;

namespace
{
// Steps of a time in milliseconds at rate ticks per second; negative times count as 0.
uint32_t Steps(int32_t rate, double milliseconds)
{
    const int32_t time = std::max(TruncateToInt32(milliseconds), 0);
    return static_cast<uint32_t>(rate) * static_cast<uint32_t>(time) / 1000u;
}

// The colour opaque, its alpha returned apart as a blend strength.
juce::Colour SplitAlpha(juce::Colour colour, float& alpha)
{
    alpha = static_cast<float>(colour.getAlpha()) / 255.0f;
    return colour.withAlpha(static_cast<juce::uint8>(255));
}
} // namespace

ComponentFlasher* ComponentFlasher::Create(const rapidxml::xml_node<>& node, const std::string& title, SShared& context)
{
    const rapidxml::xml_node<>* style = context.GetNodeStyle(&node);
    const auto number = [&](std::string_view name, double fallback) {
        return GetDoubleAttribute(name, &node, style, fallback, context.doubleConstants, DBL_MAX);
    };
    ComponentFlasherAttributes attributes;
    attributes.refreshRate = TruncateToInt32(number("refresh-rate", 20.0));
    // The tick period is 1000 / rate milliseconds.
    if (attributes.refreshRate <= 0)
        THROW_TARVEL_EXCEPTION("[ComponentFlasher] refresh-rate must be above 0 in component-flasher " + title);
    attributes.fadeInSteps = Steps(attributes.refreshRate, number("fade-in", 0.0));
    attributes.fadeOutSteps = std::max(Steps(attributes.refreshRate, number("fade-out", 1000.0)), 1u);
    attributes.holdSteps = Steps(attributes.refreshRate, number("hold", 0.0));
    if (const rapidxml::xml_attribute<>* colour = FindAttribute(node, "flash-color"))
        attributes.flashColour = SplitAlpha(TColour::GetColourAttribute(colour, context), attributes.flashAlpha);
    attributes.refreshColourOnFlash =
        GetBoolAttributeOrDefault("refresh-comp-color-on-flash", &node, style, true, context.doubleConstants);

    auto flasher = std::make_unique<ComponentFlasher>(title, attributes);
    UIBuilderUtils::ExpandNode(
        &node, context, "smartcomponent",
        [&](const rapidxml::xml_node<>& child) {
            const std::string name = context.GetRequiredStringAttribute("title", &child, nullptr, {});
            const auto found = context.components.find(name);
            if (found == context.components.end() || found->second == nullptr)
                THROW_TARVEL_EXCEPTION("[ComponentFlasher] Unknown component " + name);
            SmartComponent* component = found->second;
            const std::string type = GetRequiredAttribute("flash-type", &child, {});
            const auto& descriptors = component->GetAttributeDescriptors().descriptors;
            const auto descriptor = descriptors.find(type);
            if (descriptor == descriptors.end())
                THROW_TARVEL_EXCEPTION("[ComponentFlasher] Unknown flash-type in component-flasher " + title + ": " +
                                       type);
            if (descriptor->second.type != AttributeType::Colour ||
                (descriptor->second.flags & AttributeFlagReadOnly) != 0)
                THROW_TARVEL_EXCEPTION("[ComponentFlasher] Attribute " + type + " for SmartComponent " +
                                       component->getName().toStdString() + " is not a color or is read only");
            juce::Colour colour(kNoColour);
            if (const rapidxml::xml_attribute<>* own = FindAttribute(child, "flash-color"))
                colour = TColour::GetColourAttribute(own, context);
            flasher->AddComponent(component, type, colour);
        },
        UIBuilderUtils::ExpandFlags::NoFlags);
    return flasher.release();
}

ComponentFlasher::ComponentFlasher(const std::string& title, const ComponentFlasherAttributes& attributes)
    : ISmartComponentListener(title)
    , ComponentFlasherAttributes(attributes)
{
    RegisterSlot<void()>("FlashComponents", [this] { Flash(); });
    RegisterSlot<void(int)>("FlashComponentsInt", [this](int) { Flash(); });
    RegisterSlot<void()>("FinishFlash", [this] { FinishFlash(); });
}

ComponentFlasher::~ComponentFlasher()
{
    JUCE_ASSERT_MESSAGE_THREAD
    stopTimer();
    for (const auto& [component, entry] : m_entries)
        RemoveListener(component, this);
}

juce::Colour ComponentFlasher::ReadColour(SmartComponent& component, const std::string& name)
{
    return GetAttributeDescriptorByName(component.GetAttributeDescriptors(), name).getter(component).ToColourChecked();
}

void ComponentFlasher::WriteColour(SmartComponent& component, const std::string& name, juce::Colour colour)
{
    GetAttributeDescriptorByName(component.GetAttributeDescriptors(), name).setter(component, AttributeValue(colour));
    component.repaint();
}

void ComponentFlasher::AddComponent(SmartComponent* component, const std::string& attributeName, juce::Colour colour)
{
    JUCE_ASSERT_MESSAGE_THREAD
    if (component == nullptr)
        return;
    Entry entry;
    entry.attributeName = attributeName;
    if (colour.getARGB() == kNoColour)
    {
        entry.flashColour = flashColour;
        entry.flashAlpha = flashAlpha;
    }
    else
        entry.flashColour = SplitAlpha(colour, entry.flashAlpha);
    entry.restColour = entry.currentColour = ReadColour(*component, attributeName);
    const bool known = m_entries.count(component) != 0;
    m_entries[component] = entry;
    if (!known)
        AddListener(component, this);
}

int ComponentFlasher::PeriodMs() const
{
    return static_cast<int>(1000.0 / static_cast<double>(refreshRate));
}

void ComponentFlasher::StartPhase()
{
    if (fadeInSteps > 0)
    {
        phase = 0;
        step = 0;
    }
    else if (holdSteps > 0)
    {
        phase = 1;
        step = 0;
    }
    else
    {
        phase = 2;
        step = static_cast<int32_t>(fadeOutSteps);
    }
}

float ComponentFlasher::BlendFactor(const Entry& entry) const
{
    switch (phase)
    {
    case 0:
        return static_cast<float>(step) * entry.flashAlpha / static_cast<float>(fadeInSteps);
    case 1:
        return entry.flashAlpha;
    default:
        return static_cast<float>(step) * entry.flashAlpha / static_cast<float>(fadeOutSteps);
    }
}

void ComponentFlasher::Begin(SmartComponent* component, Entry& entry, bool rereadRest)
{
    if (rereadRest)
        entry.restColour = ReadColour(*component, entry.attributeName);
    entry.currentColour = entry.restColour.interpolatedWith(entry.flashColour, BlendFactor(entry));
    entry.active = true;
    WriteColour(*component, entry.attributeName, entry.currentColour);
}

void ComponentFlasher::Flash()
{
    JUCE_ASSERT_MESSAGE_THREAD
    FinishFlash();
    StartPhase();
    for (auto& [component, entry] : m_entries)
        Begin(component, entry, refreshColourOnFlash);
    StartTicking(PeriodMs());
}

void ComponentFlasher::FlashComponent(SmartComponent* component)
{
    JUCE_ASSERT_MESSAGE_THREAD
    const auto found = m_entries.find(component);
    if (found == m_entries.end())
        return;
    FinishFlash();
    StartPhase();
    Begin(component, found->second, true);
    StartTicking(PeriodMs());
}

void ComponentFlasher::FinishFlash()
{
    JUCE_ASSERT_MESSAGE_THREAD
    stopTimer();
    step = 0;
    for (auto& [component, entry] : m_entries)
    {
        if (!entry.active)
            continue;
        entry.active = false;
        entry.currentColour = entry.restColour;
        WriteColour(*component, entry.attributeName, entry.restColour);
    }
}

void ComponentFlasher::timerCallback()
{
    JUCE_ASSERT_MESSAGE_THREAD
    // A phase that has run its steps hands over to the next, which takes this tick's step.
    bool advanced = false;
    if (phase == 0)
    {
        if (step >= static_cast<int32_t>(fadeInSteps))
        {
            phase = 1;
            step = 0;
        }
        else
        {
            ++step;
            advanced = true;
        }
    }
    if (!advanced && phase == 1)
    {
        if (step >= static_cast<int32_t>(holdSteps))
        {
            phase = 2;
            step = static_cast<int32_t>(fadeOutSteps);
        }
        else
        {
            ++step;
            advanced = true;
        }
    }
    bool last = false;
    if (!advanced && phase == 2)
    {
        if (step <= 0)
        {
            stopTimer();
            return;
        }
        --step;
        last = step == 0;
    }

    for (auto& [component, entry] : m_entries)
    {
        if (!entry.active)
            continue;
        if (ReadColour(*component, entry.attributeName) != entry.currentColour)
        {
            // Somebody else wrote the attribute: the flash yields to it.
            entry.active = false;
            continue;
        }
        entry.currentColour =
            last ? entry.restColour : entry.restColour.interpolatedWith(entry.flashColour, BlendFactor(entry));
        if (last)
            entry.active = false;
        WriteColour(*component, entry.attributeName, entry.currentColour);
    }
}

void ComponentFlasher::onSmartComponentDeleted(SmartComponent* component)
{
    m_entries.erase(component);
}

} // namespace Tarvel::JuceTarvelLib
