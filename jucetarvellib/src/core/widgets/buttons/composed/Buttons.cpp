// The "ibutton" factory.
#include "core/widgets/buttons/composed/Buttons.h"

#include "CException.h"
#include "core/binding/ParametersAttributes.h"
#include "language/description/SShared.h"
#include "language/description/XMLUtils.h"
#include "core/binding/MidiAssignable.h"
#include "core/widgets/ParamTooltipManager.h"
#include "core/widgets/buttons/features/WithIcon.h"
#include "core/widgets/buttons/features/WithMouseOverGroup.h"
#include "core/widgets/buttons/features/WithParamIncrement.h"
#include "core/widgets/buttons/features/WithToggleSwitch.h"

namespace Tarvel::JuceTarvelLib
{

namespace
{

// Unbound without a parameter; bound, with its view, MIDI hook and tooltip, with one.
template <class Button>
std::unique_ptr<IButton> MakeButton(const rapidxml::xml_node<>& node, const std::string& name,
                                    BasicMidiAssignmentManager* midiManager, DeclarativeUI::SShared& context)
{
    // The parameters are resolved before construction because the id decides which constructor
    // runs.
    const DeclarativeUI::ParametersAttributes params =
        DeclarativeUI::GetParametersAttributes(node, name, context, "param");
    // An unbound "increment" button is still created here, but WithParamIncrement::SetAttributes
    // throws for a button that isn't bound.
    if (params.paramId == -1)
        return std::make_unique<Button>(name);
    auto button = std::make_unique<Button>(name, context.parameterControllerGenerator, params.paramId);
    button->IViewControlled::InitFromXML(node, name, context, params, false);
    MidiAssignable::Init(*button, midiManager, button.get());
    DeclarativeUI::RegisterParamTooltip(button.get(), *button, context.paramTooltipManager, params);
    return button;
}

} // namespace

// Maps the type text to a ButtonComposer instantiation. The null result for an unknown type leaves
// the error to CreateButton, which has the text for its message.
std::unique_ptr<IButton> CreateButtonComposer(const std::string& type, const rapidxml::xml_node<>& node,
                                              const std::string& name, BasicMidiAssignmentManager* midiManager,
                                              DeclarativeUI::SShared& context)
{
    if (type == MouseGroupButton::Type)
        return MakeButton<MouseGroupIButton>(node, name, midiManager, context);
    if (type == ToggleSwitch::Type)
        return MakeButton<ToggleSwitchIButton>(node, name, midiManager, context);
    if (type == IconButton::Type)
        return MakeButton<IconIButton>(node, name, midiManager, context);
    if (type == IncrementButton::Type)
        return MakeButton<IncrementIButton>(node, name, midiManager, context);
    return nullptr;
}

std::unique_ptr<IButton> CreateButton(const rapidxml::xml_node<>& node, const std::string& name,
                                      BasicMidiAssignmentManager* midiManager, DeclarativeUI::SShared& context)
{
    // The style node is handed to the lookup together with the element, so both must be at hand
    // before the type is read.
    const XmlNode* style = context.GetNodeStyle(&node);
    const XmlAttribute* typeAttribute = GetAttribute("type", &node, style);
    // Constants are expanded before the comparison, so a description may name the type through
    // one. A missing attribute and one that expands to nothing both give an empty string, and so a
    // plain IButton.
    const std::string type =
        typeAttribute != nullptr ? context.ExpandConstants(std::string(ValueOf(*typeAttribute))) : std::string();
    std::unique_ptr<IButton> button;
    if (!type.empty())
    {
        button = CreateButtonComposer(type, node, name, midiManager, context);
        // Null can only mean an unknown type here, as MakeButton returns a button on both of its
        // paths.
        if (button == nullptr)
            throw CException("IButton: Button unknown type='" + type + "'", "jucetarvellib/src/widgets/buttons/Buttons",
                             __LINE__);
    }
    else
        button = MakeButton<IButton>(node, name, midiManager, context);
    // Recorded after creation, so an element that threw leaves no tag. A button of type "icon"
    // adds both "IButton" and "IButton_icon"; a plain one adds just "IButton".
    if (context.recordUsedComponents)
    {
        context.usedTags.insert("IButton");
        if (!type.empty())
            context.usedTags.insert("IButton_" + type);
    }
    return button;
}

} // namespace Tarvel::JuceTarvelLib
