/*
 * Prepares copies of parameter-list descriptions with extra leading role names, and gathers the
 * bars below a component by recursion.
 */
#include "SliderWidgetHelpers.h"

#include <juce_gui_basics/juce_gui_basics.h>

#include "SoftBar.h"

namespace Tarvel::JuceTarvelLib
{

namespace
{
DeclarativeUI::ParamListSpec WithLeadingNames(DeclarativeUI::ParamListSpec copy,
                                              std::initializer_list<const char*> names)
{
    // Inserting at the front keeps the given order and moves the existing names back; the caller's
    // description is untouched because this works on a copy.
    copy.expectedNames.insert(copy.expectedNames.begin(), names.begin(), names.end());
    return copy;
}
} // namespace

DeclarativeUI::ParamListSpec CopyScalesParamListSpec(const DeclarativeUI::ParamListSpec& spec)
{
    return WithLeadingNames(spec, {"user-scale-data", "scale-preset"});
}

DeclarativeUI::ParamListSpec CopyTranceGateParamListSpec(const DeclarativeUI::ParamListSpec& spec)
{
    return WithLeadingNames(spec, {"steps", "ties", "nb-steps", "current-step"});
}

void CollectSoftBars(juce::Component& component, std::vector<SoftBar*>& bars)
{
    for (juce::Component* child : component.getChildren())
    {
        // A bar is added before its own descendants, which are searched too. The list is not
        // emptied first, and its pointers own nothing.
        if (auto* bar = dynamic_cast<SoftBar*>(child))
            bars.push_back(bar);
        CollectSoftBars(*child, bars);
    }
}

} // namespace Tarvel::JuceTarvelLib
