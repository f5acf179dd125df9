#pragma once

// The factory of "ibutton" elements: a plain IButton, or with a "type" the button composed
// with that feature ("mousegroup", "toggle-switch", "icon", "increment").

#include <memory>
#include <string>

#include <rapidxml.hpp>

#include "core/widgets/buttons/IButton.h"

namespace Tarvel::JuceTarvelLib
{

class BasicMidiAssignmentManager;

// The button of the element, owned by the caller. An unknown type fails with
// "IButton: Button unknown type='...'".
std::unique_ptr<IButton> CreateButton(const rapidxml::xml_node<>& node, const std::string& name,
                                      BasicMidiAssignmentManager* midiManager, DeclarativeUI::SShared& context);
// The composed button of a type; none for an unknown type.
std::unique_ptr<IButton> CreateButtonComposer(const std::string& type, const rapidxml::xml_node<>& node,
                                              const std::string& name, BasicMidiAssignmentManager* midiManager,
                                              DeclarativeUI::SShared& context);

} // namespace Tarvel::JuceTarvelLib
