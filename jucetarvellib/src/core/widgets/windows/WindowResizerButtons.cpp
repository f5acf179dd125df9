/*
 * Makes buttons that pass their toggle state to the inherited ResizeWindow, one plain and one tied
 * to a parameter. Create reads the amounts and toggle settings from the node before constructing
 * the button. InitAfterAllGUILoaded then makes the button its own listener and applies a state
 * that is already on; later toggles reach ResizeWindow through onSmartComponentToggleStateChanged.
 */
#include "core/widgets/windows/WindowResizerButtons.h"

#include <climits>

#include "core/binding/MidiAssignable.h"
#include "core/binding/ParametersAttributes.h"
#include "language/description/SShared.h"
#include "language/description/XMLUtils.h"
#include "core/widgets/ParamTooltipManager.h"

namespace Tarvel::JuceTarvelLib
{

using DeclarativeUI::SmartComponent;

// A width-resize of 200 with height-resize on neither node nor style gives 200 and 0, so only the
// width changes.
ResizerAttributes ReadResizerAttributes(const rapidxml::xml_node<>& node, DeclarativeUI::SShared& context)
{
    const XmlNode* style = context.GetNodeStyle(&node);
    ResizerAttributes amounts;
    amounts.widthResize = GetIntAttribute("width-resize", &node, style, 0, context.doubleConstants, INT_MAX);
    amounts.heightResize = GetIntAttribute("height-resize", &node, style, 0, context.doubleConstants, INT_MAX);
    return amounts;
}

// ---- WindowResizerButton ----------------------------------------------------------------------

WindowResizerButton::WindowResizerButton(const std::string& name, bool toggleable, const ResizerAttributes& amounts)
    : Button(name, toggleable)
    , ISmartComponentListener(name)
    , ResizerAttributes(amounts)
{
}

WindowResizerButton::~WindowResizerButton()
{
    // Stops the inherited timer while the overrides that supply the amounts and state still exist.
    stopTimer();
}

std::unique_ptr<WindowResizerButton>
WindowResizerButton::Create(const rapidxml::xml_node<>& node, const std::string& title, DeclarativeUI::SShared& context)
{
    const ToggleAttributes record = GetToggleAttribute(node, context);
    const ResizerAttributes amounts = ReadResizerAttributes(node, context);
    auto button = std::make_unique<WindowResizerButton>(title, record.toggleable, amounts);
    button->SetToggleAttributes(record);
    button->ReadDecorations(node, context, false);
    return button;
}

void WindowResizerButton::InitAfterAllGUILoaded()
{
    Button::InitAfterAllGUILoaded();
    // Registered only after the base initialisation, so state changes made before this point do
    // not resize the view one by one; ApplyInitialState covers the state they end in.
    DeclarativeUI::AddListener(this, this);
    ApplyInitialState();
}

void WindowResizerButton::onSmartComponentToggleStateChanged(SmartComponent* component)
{
    if (component == this)
        ResizeWindow(GetRenderContext(), GetToggleState());
}

void WindowResizerButton::ApplyInitialState()
{
    // An initial off state needs nothing: the change is relative, and taking the amount away would
    // shrink a view that was never grown.
    if (GetToggleState())
        ResizeWindow(GetRenderContext(), true);
}

// ---- WindowResizerButtonControlled ------------------------------------------------------------

WindowResizerButtonControlled::WindowResizerButtonControlled(const std::string& name, bool toggleable,
                                                             DeclarativeUI::IParameterControllerGenerator* generator,
                                                             int32_t paramId, const ResizerAttributes& amounts)
    : ButtonControlled(name, toggleable, generator, paramId)
    , ISmartComponentListener(name)
    , ResizerAttributes(amounts)
{
}

WindowResizerButtonControlled::~WindowResizerButtonControlled()
{
    stopTimer();
}

std::unique_ptr<WindowResizerButtonControlled>
WindowResizerButtonControlled::Create(const rapidxml::xml_node<>& node, const std::string& title,
                                      DeclarativeUI::SShared& context, BasicMidiAssignmentManager* midiManager)
{
    const ResizerAttributes amounts = ReadResizerAttributes(node, context);
    // These settings are used three times: the id goes to the constructor, then the record goes to
    // InitFromXML and to the tooltip registration.
    const DeclarativeUI::ParametersAttributes params =
        DeclarativeUI::GetParametersAttributes(node, title, context, "param");
    const ToggleAttributes record = GetToggleAttribute(node, context);
    auto button = std::make_unique<WindowResizerButtonControlled>(
        title, record.toggleable, context.parameterControllerGenerator, params.paramId, amounts);
    button->SetToggleAttributes(record);
    button->ReadDecorations(node, context, false);
    button->SetButtonControlledAttributes(node, title, context);
    button->IViewControlled::InitFromXML(node, title, context, params, false);
    // The object stays at the same address when the unique_ptr is returned, so the pointers given
    // out here and to the tooltip remain valid for as long as the button lives.
    MidiAssignable::Init(*button, midiManager, button.get());
    DeclarativeUI::RegisterParamTooltip(button.get(), *button, context.paramTooltipManager, params);
    return button;
}

void WindowResizerButtonControlled::InitAfterAllGUILoaded()
{
    // The base runs first, so a toggle state it sets is seen by ApplyInitialState rather than by
    // the listener, and the window grows once.
    ButtonControlled::InitAfterAllGUILoaded();
    DeclarativeUI::AddListener(this, this);
    ApplyInitialState();
}

void WindowResizerButtonControlled::onSmartComponentToggleStateChanged(SmartComponent* component)
{
    if (component == this)
        ResizeWindow(GetRenderContext(), GetToggleState());
}

void WindowResizerButtonControlled::ApplyInitialState()
{
    if (GetToggleState())
        ResizeWindow(GetRenderContext(), true);
}

} // namespace Tarvel::JuceTarvelLib
