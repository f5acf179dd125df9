/*
 * Opens a popup menu on a press and turns the chosen item into parameter writes, or into a
 * confirmation whose Ok button fires a signal. The menu is rebuilt from the parameters at each
 * press, so its ticks follow the current values and no copy of them is kept here. Independently of
 * the menu, the object listens to one target component and mirrors the pointer entering or leaving
 * it into the hover parameter. Target and message popup are looked up by name once the whole
 * interface is loaded; until then both pointers are null and the code paths that need them do
 * nothing.
 */
#include "core/widgets/highlight/HighlightMenu.h"

#include <boost/signals2/signal.hpp>

#include "CException.h"
#include "core/binding/IParameterController.h"
#include "core/binding/ParametersAttributes.h"
#include "language/description/SShared.h"
#include "language/description/XMLUtils.h"
#include "core/widgets/windows/MessagePopup.h"
#include "core/widgets/windows/ModalMenu.h"

namespace Tarvel::JuceTarvelLib
{

using DeclarativeUI::SmartComponent;

namespace
{
// The order must match ParamIndex, because ValueAt and the writes index paramList with On, Edit
// and Hover.
const std::vector<std::string> kHighlightMenuParamNames{"highlight-on", "highlight-edit", "highlight-hover"};
}

struct HighlightMenu::OwnSignals
{
    boost::signals2::signal<void()> removeAll;
};

HighlightMenu::HighlightMenu(const std::string& name, bool toggleable,
                             DeclarativeUI::IParameterControllerGenerator* generator,
                             const DeclarativeUI::ParamListSpec& spec, std::string targetName)
    : Button(name, toggleable)
    , IViewControlledWithParamList(generator, this, spec)
    , ISmartComponentListener(name)
    , m_targetName(std::move(targetName))
    , m_signals(std::make_unique<OwnSignals>())
{
    RegisterSignal("RemoveAll", &m_signals->removeAll);
    for (size_t i = 0; i < kHighlightMenuParamNames.size(); ++i)
        RequireParam(name, i);
    // The default runner blocks until the menu closes. SetMenuRunner can replace it, for instance
    // to answer an item id without showing anything.
    m_runner = [](const juce::PopupMenu& menu, HighlightMenu& button) {
        return ShowMenuModally(menu, juce::PopupMenu::Options().withTargetComponent(&button));
    };
}

HighlightMenu::~HighlightMenu()
{
    // The target may outlive this object, so it must not keep a listener that is gone. If the
    // target went first, onSmartComponentDeleted has already cleared the pointer.
    if (m_target != nullptr)
        DeclarativeUI::RemoveListener(m_target, this);
}

std::unique_ptr<HighlightMenu> HighlightMenu::Create(const rapidxml::xml_node<>& node, const std::string& title,
                                                     DeclarativeUI::SShared& context)
{
    const ToggleAttributes toggle = GetToggleAttribute(node, context);
    DeclarativeUI::ParamListSpec spec = DeclarativeUI::ParamListSpec::WithParamNames(
        DeclarativeUI::ParamListSpec(DeclarativeUI::GetParametersAttributes(node, title, context, "param")),
        kHighlightMenuParamNames);
    const std::string target = context.ExpandConstants(GetRequiredAttribute("button", &node, title));
    auto menu =
        std::make_unique<HighlightMenu>(title, toggle.toggleable, context.parameterControllerGenerator, spec, target);
    menu->SetToggleAttributes(toggle);
    // InitAfterAllGUILoaded returns at once without the context, so a menu built without Create
    // needs SetBuildContext first.
    menu->m_context = &context;
    return menu;
}

float HighlightMenu::ValueAt(size_t index)
{
    return GetParameterController(paramList[index]).GetNormalizedValue();
}

void HighlightMenu::WriteHover(float value)
{
    SetParamValue(paramList[Hover], value, false);
}

void HighlightMenu::InitAfterAllGUILoaded()
{
    if (m_context == nullptr)
        return;
    // An unknown name is not an error here: the target stays null and the menu works without the
    // hover preview.
    const auto found = m_context->components.find(m_targetName);
    m_target = found != m_context->components.end() ? found->second : nullptr;
    if (m_target != nullptr)
        DeclarativeUI::AddListener(m_target, this);
    m_messagePopup = m_context->GetRequiredComponentAs<MessagePopup>("MessagePopup");
}

juce::PopupMenu HighlightMenu::BuildMenu()
{
    // The comparison is strict, so a value of exactly 0.5 counts as off, here and in ActOn.
    const bool on = ValueAt(On) > 0.5f;
    const bool edit = ValueAt(Edit) > 0.5f;
    juce::PopupMenu menu;
    menu.addSectionHeader("Sound Design Tips");
    menu.addItem(ShowTips, "Show Tips", true, on);
    menu.addItem(EditTips, "(Advanced) Edit Tips", true, edit);
    menu.addSeparator();
    menu.addItem(RemoveAll, "Remove All", true, false);
    return menu;
}

// Id 0, a menu closed without a choice, falls to the default case and changes nothing.
void HighlightMenu::ActOn(int item)
{
    JUCE_ASSERT_MESSAGE_THREAD
    switch (item)
    {
    case ShowTips:
        SetParamValue(paramList[On], ValueAt(On) > 0.5f ? 0.0f : 1.0f, false);
        break;
    case EditTips:
        // Leaving edit mode does not touch On. Starting from On 0 and Edit 0, the first choice
        // gives 1 and 1, the second gives Edit 0 with On still 1.
        if (ValueAt(Edit) > 0.5f)
            SetParamValue(paramList[Edit], 0.0f, false);
        else
        {
            // Entering edit mode also shows the tips.
            SetParamValue(paramList[Edit], 1.0f, false);
            SetParamValue(paramList[On], 1.0f, false);
        }
        break;
    case RemoveAll:
        if (m_messagePopup == nullptr)
            break;
        // The popup is shared with the rest of the interface, so it is reset before this title,
        // message and buttons are set.
        m_messagePopup->Reset();
        m_messagePopup->IMessagePopup::SetTitle("Remove Tips");
        m_messagePopup->IMessagePopup::SetMessage(
            "Are you sure you want to remove all Sound Design Tips from this preset ?");
        m_messagePopup->SetButton(
            0, "Ok",
            [this] {
                m_signals->removeAll();
                return true;
            },
            true, true);
        m_messagePopup->SetButton(
            1, "Cancel", [] { return true; }, true, true);
        m_messagePopup->Show();
        break;
    default:
        break;
    }
}

void HighlightMenu::mouseDown(const juce::MouseEvent& e)
{
    JUCE_ASSERT_MESSAGE_THREAD
    juce::Component::SafePointer<HighlightMenu> self(this);
    // The base handler or the modal loop may end with this button deleted, so the safe pointer is
    // tested after each before members are used again.
    Button::mouseDown(e);
    if (self == nullptr)
        return;
    const juce::PopupMenu menu = BuildMenu();
    const int chosen = m_runner ? m_runner(menu, *this) : 0;
    if (self != nullptr)
        ActOn(chosen);
}

void HighlightMenu::onSmartComponentClicked(SmartComponent* component, const juce::MouseEvent&)
{
    // After a click the preview follows the tips themselves: with On at 1 Hover becomes 1, with On
    // at 0 it becomes 0.
    if (component == m_target && m_target != nullptr)
        WriteHover(ValueAt(On));
}

void HighlightMenu::onSmartComponentMouseEnter(SmartComponent* component, const juce::MouseEvent&)
{
    if (component != m_target || m_target == nullptr)
        return;
    WriteHover(1.0f);
    EmitDiscreteParameterValueChanged(1);
}

void HighlightMenu::onSmartComponentMouseExit(SmartComponent* component, const juce::MouseEvent&)
{
    if (component != m_target || m_target == nullptr)
        return;
    WriteHover(0.0f);
    EmitDiscreteParameterValueChanged(0);
}

void HighlightMenu::onSmartComponentDeleted(SmartComponent* component)
{
    if (component == m_target)
        m_target = nullptr;
}

} // namespace Tarvel::JuceTarvelLib
