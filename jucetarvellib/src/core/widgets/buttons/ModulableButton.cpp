/*
 * Builds and runs a button whose parameter list holds the controlled parameter at index 0 and its
 * modulation amount at index 1. Create resolves both ids from the XML node and hooks up view, MIDI
 * and tooltip. From then on HasModulation reads the amount cell, and SetModulationEditable
 * combines that answer with the editable flag to enable or disable the button.
 */
#include "core/widgets/buttons/ModulableButton.h"

#include "CException.h"
#include "core/binding/ParametersAttributes.h"
#include "language/description/SShared.h"
#include "language/description/XMLUtils.h"
#include "core/binding/MidiAssignable.h"
#include "core/widgets/ParamTooltipManager.h"

namespace Tarvel::JuceTarvelLib
{

ModulableButton::ModulableButton(const std::string& name, bool toggleable,
                                 DeclarativeUI::IParameterControllerGenerator* generator,
                                 const std::vector<int32_t>& paramIds)
    : ButtonControlled(name, toggleable, generator, paramIds)
{
}

std::unique_ptr<ModulableButton> ModulableButton::Create(const rapidxml::xml_node<>& node, const std::string& title,
                                                         DeclarativeUI::SShared& context,
                                                         BasicMidiAssignmentManager* midiManager)
{
    const DeclarativeUI::ParametersAttributes params =
        DeclarativeUI::GetParametersAttributes(node, title, context, "param");
    // -1 stands for "not found"; if several entries carry the title, the last one wins.
    int32_t amountId = -1;
    for (size_t i = 0; i < params.paramNames.size() && i < params.paramIds.size(); ++i)
        if (params.paramNames[i] == "mod-amount")
            amountId = params.paramIds[i];
    if (amountId == -1)
        THROW_TARVEL_EXCEPTION(title + " : ModulableButton requires a multiple-param with title \"mod-amount\"");
    const ToggleAttributes record = GetToggleAttribute(node, context);
    // The order of the ids matters: GetModAmountIndex returns 1, and HasModulation reads that same
    // position.
    auto button = std::make_unique<ModulableButton>(title, record.toggleable, context.parameterControllerGenerator,
                                                    std::vector<int32_t>{params.paramId, amountId});
    button->SetToggleAttributes(record);
    button->ReadDecorations(node, context, false);
    button->SetButtonControlledAttributes(node, title, context);
    button->IViewControlled::InitFromXML(node, title, context, params, false);
    MidiAssignable::Init(*button, midiManager, button.get());
    DeclarativeUI::RegisterParamTooltip(button.get(), *button, context.paramTooltipManager, params);
    return button;
}

bool ModulableButton::HasModulation()
{
    const int32_t id = GetParamIdFromIdx(size_t{1});
    if (id == -1 || GetEntries()[1].controller == nullptr)
        return false;
    // An exact comparison with the neutral 0.0: an amount of 0.25 counts as modulation, 0.0
    // doesn't.
    return GetEntries()[1].controller->GetNormalizedValue() != GetNeutralAmount();
}

void ModulableButton::SetModulationEditable(bool editable)
{
    m_editable = editable;
    const int32_t id = GetParamIdFromIdx(size_t{1});
    // Refreshes the view from the amount cell before the enabled state is worked out.
    if (id != -1)
        UpdateViewFromModel(id);
    setEnabled(editable || HasModulation());
    repaint();
    // Listeners of "HasModulation" are notified only when editing is turned off.
    if (!editable)
        m_modulationSignal(0);
}

bool ModulableButton::RegisterSignalImpl(const std::string& name)
{
    if (name == "HasModulation")
    {
        RegisterSignal(name, &m_modulationSignal);
        return true;
    }
    return ButtonControlled::RegisterSignalImpl(name);
}

} // namespace Tarvel::JuceTarvelLib
