/*
 * Holds back a button press until the user confirms it in a shared message popup. mouseDown stores
 * a copy of the event and opens the popup instead of passing the press to the base class; Confirm
 * later feeds that copy to the base class as a press and release. The popup is looked up in
 * InitAfterAllGUILoaded, so presses before that do nothing unless SetPopup supplied one.
 */
#include "core/widgets/windows/ConfirmationButton.h"

#include "CException.h"
#include "core/binding/ParametersAttributes.h"
#include "language/description/SShared.h"
#include "language/description/XMLUtils.h"
#include "core/binding/MidiAssignable.h"
#include "core/widgets/ParamTooltipManager.h"
#include "core/widgets/windows/MessagePopup.h"

namespace Tarvel::JuceTarvelLib
{

ConfirmationButton::ConfirmationButton(const std::string& name, bool toggleable,
                                       DeclarativeUI::IParameterControllerGenerator* generator, int32_t paramId)
    : ButtonControlled(name, toggleable, generator, paramId)
{
}

ConfirmationButton::~ConfirmationButton() = default;

std::unique_ptr<ConfirmationButton> ConfirmationButton::Create(const rapidxml::xml_node<>& node,
                                                               const std::string& title,
                                                               DeclarativeUI::SShared& context,
                                                               BasicMidiAssignmentManager* midiManager)
{
    const DeclarativeUI::ParametersAttributes params =
        DeclarativeUI::GetParametersAttributes(node, title, context, "param");
    const ToggleAttributes record = GetToggleAttribute(node, context);
    auto button = std::make_unique<ConfirmationButton>(title, record.toggleable, context.parameterControllerGenerator,
                                                       params.paramId);
    // Kept as a raw pointer for the popup lookup, so the context must still be alive when
    // InitAfterAllGUILoaded runs.
    button->m_context = &context;
    button->SetToggleAttributes(record);
    button->ReadDecorations(node, context, false);
    button->SetButtonControlledAttributes(node, title, context);
    button->IViewControlled::InitFromXML(node, title, context, params, false);
    MidiAssignable::Init(*button, midiManager, button.get());
    DeclarativeUI::RegisterParamTooltip(button.get(), *button, context.paramTooltipManager, params);
    // The button acts at the press, which the popup holds until it is confirmed.
    button->SetTriggerOnMouseDown(true);
    // Raw: a constant's name shows as written.
    if (const XmlAttribute* info = GetAttribute("info-text", &node, context.GetNodeStyle(&node)))
        button->m_infoText = std::string(ValueOf(*info));
    return button;
}

void ConfirmationButton::InitAfterAllGUILoaded()
{
    ButtonControlled::InitAfterAllGUILoaded();
    // A button built directly through the constructor has no context; it keeps whatever popup
    // SetPopup gave it.
    if (m_context == nullptr)
        return;
    // The popup may be created after this button, so the search waits until the whole interface is
    // loaded.
    DeclarativeUI::SmartComponent* found = m_context->GetRequiredComponent("MessagePopup", {}, {});
    m_popup = dynamic_cast<MessagePopup*>(found);
    if (m_popup == nullptr)
        THROW_TARVEL_EXCEPTION("Mandatory component MessagePopup has wrong type.");
}

void ConfirmationButton::mouseDown(const juce::MouseEvent& e)
{
    JUCE_ASSERT_MESSAGE_THREAD
    if (!isEnabled() || m_popup == nullptr)
        return;
    // The event passed in lasts only for this callback, while the answer comes later, so a copy is
    // kept. Its source is set to the main mouse, and the other values come from the original
    // event.
    m_pendingPress = std::make_unique<juce::MouseEvent>(
        juce::Desktop::getInstance().getMainMouseSource(), e.position, e.mods, e.pressure, e.orientation, e.rotation,
        e.tiltX, e.tiltY, e.eventComponent, e.originalComponent, e.eventTime, e.mouseDownPosition, e.mouseDownTime,
        e.getNumberOfClicks(), e.mouseWasDraggedSinceMouseDown());
    // The popup is shared, so what its previous user set up is reset before this button's title,
    // message and handlers go in.
    m_popup->Reset();
    m_popup->IMessagePopup::SetTitle("Warning");
    m_popup->IMessagePopup::SetMessage(m_infoText);
    m_popup->SetButton(
        0, "Ok", [this] { return Confirm(); }, true, true);
    // Cancel leaves the held press where it is: nothing but Confirm reads it, and the next press
    // replaces it.
    m_popup->SetButton(
        1, "Cancel", [] { return true; }, true, true);
    m_popup->Show();
}

bool ConfirmationButton::Confirm()
{
    if (m_pendingPress != nullptr)
    {
        // A local copy keeps the event valid through the three calls below, even if one of them
        // leads to a new press that replaces m_pendingPress.
        const juce::MouseEvent press = *m_pendingPress;
        // The qualified name is essential: a plain mouseDown would reach the override above and
        // open the popup again instead of acting.
        ButtonControlled::mouseDown(press);
        ButtonControlled::mouseUp(press);
        DeclarativeUI::SmartComponent::mouseUp(press);
        // Emptied once used, so a second confirmation without a new press does nothing.
        m_pendingPress.reset();
    }
    return true;
}

} // namespace Tarvel::JuceTarvelLib
