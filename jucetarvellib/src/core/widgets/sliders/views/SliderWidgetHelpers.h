#pragma once

// Helpers the scale selector and the step-sequence editor use while they are built: their
// parameter-list descriptions with their own leading roles, and the bars among their children.
//
// Thread: message thread only.

#include <vector>

#include "core/binding/IViewControlledWithParamList.h"

namespace juce
{
class Component;
}

namespace Tarvel::JuceTarvelLib
{

class SoftBar;

// A copy of the description with "user-scale-data" and "scale-preset" before its role names.
DeclarativeUI::ParamListSpec CopyScalesParamListSpec(const DeclarativeUI::ParamListSpec& spec);
// A copy with "steps", "ties", "nb-steps" and "current-step" before its role names.
DeclarativeUI::ParamListSpec CopyTranceGateParamListSpec(const DeclarativeUI::ParamListSpec& spec);
// Appends every bar among the component's descendants, depth first in child order.
void CollectSoftBars(juce::Component& component, std::vector<SoftBar*>& bars);

} // namespace Tarvel::JuceTarvelLib
