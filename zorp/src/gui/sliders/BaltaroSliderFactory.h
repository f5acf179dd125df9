#pragma once

// The console's slider factory: the framework's resolution of a slider node's view and
// "type", its errors and its used-components records, knowing the console's own feature sets
// ("btfader", "limited-knob") besides the framework's, and recording
// "custom_slider_features" after every slider it makes.
//
// Thread: message thread only, like the builder that calls it.

#include <string>

#include <rapidxml.hpp>

namespace Tarvel::JuceTarvelLib
{
namespace DeclarativeUI
{
class SShared;
}
class BasicMidiAssignmentManager;
class ISlider;
} // namespace Tarvel::JuceTarvelLib

namespace Tarvel::Baltaro
{

// The slider of a node, owned by the caller; throws Tarvel::CException for an unknown view or
// type and passes on the creator's errors. Call it qualified: the framework's factory of the
// same arguments is found by argument-dependent lookup too.
JuceTarvelLib::ISlider* CreateSliderComposer(const rapidxml::xml_node<>& node, const std::string& name,
                                             JuceTarvelLib::BasicMidiAssignmentManager* manager,
                                             JuceTarvelLib::DeclarativeUI::SShared& context);

} // namespace Tarvel::Baltaro
