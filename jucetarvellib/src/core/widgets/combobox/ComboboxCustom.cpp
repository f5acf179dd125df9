/*
 * Replaces the popup menu of a parameter-bound selector with a separate panel component, whose
 * child buttons each stand for one parameter value. The panel and its buttons are found by name
 * and observed through listener callbacks, and clicks there write the parameter through
 * SwitchToIdx. Button slots are indexed by parameter index, and m_open records whether the panel
 * currently acts for this selector; clicks are ignored while it is false. Opening rebuilds the
 * buttons if the value count has changed, refreshes their state, hands over the position and then
 * shows the panel.
 */
#include "core/widgets/combobox/ComboboxCustom.h"

#include <boost/signals2/signal.hpp>

#include "CException.h"
#include "language/description/SShared.h"
#include "language/description/XMLUtils.h"
#include "language/signals/SignalsLog.h"

namespace Tarvel::JuceTarvelLib
{

using DeclarativeUI::SmartComponent;

ComboboxCustom::ComboboxCustom(const std::string& name, DeclarativeUI::IParameterControllerGenerator* generator,
                               int32_t paramId, SmartComponent* customComponent)
    : Combobox(name, generator, {paramId})
    , ISmartComponentListener(name + "_Listener")
    , m_customComponent(customComponent)
{
    BindCustomComponent();
}

ComboboxCustom::~ComboboxCustom()
{
    // The panel and its buttons outlive the combo box: stop observing what is still there.
    ForgetItemButtons();
    // Both pointers are reset by onSmartComponentDeleted, so a non-null one still refers to a
    // living component.
    if (m_closeButton != nullptr)
        DeclarativeUI::RemoveListener(m_closeButton, this);
    if (m_customComponent != nullptr)
        DeclarativeUI::RemoveListener(m_customComponent, this);
}

// Ties the selector to its panel and registers the slots. A missing panel, or one that is not a
// ReferencePositionHandler, throws; a missing close button is accepted.
void ComboboxCustom::BindCustomComponent()
{
    const std::string name = getName().toStdString();
    if (m_customComponent == nullptr)
        THROW_TARVEL_EXCEPTION("The window associated to ComboboxCustom " + name +
                               " has not been found. It needs to be defined in the root XML");
    DeclarativeUI::AddListener(m_customComponent, this);
    m_customHandler = dynamic_cast<ReferencePositionHandler*>(m_customComponent);
    if (m_customHandler == nullptr)
        THROW_TARVEL_EXCEPTION("The window associated to ComboboxCustom " + name +
                               " needs to be a ReferencePositionHandler.");
    // The default anchor is this selector; ReadCustomAttributes replaces it when a container is
    // named and found.
    m_position.reference = this;
    const std::string closeName = m_customComponent->getName().toStdString() + "_Close";
    if (auto* close = dynamic_cast<ButtonBase*>(m_customComponent->GetChild(closeName, true, 1)))
    {
        m_closeButton = close;
        DeclarativeUI::AddListener(close, this);
    }
    // The string argument is ignored: both opening slots do the same, for signals with and without
    // a parameter.
    RegisterSlot<void(const std::string&)>("OpenCustomComp", [this](const std::string&) { OpenCustomComp(); });
    RegisterSlot<void()>("OpenCustomCompVoid", [this] { OpenCustomComp(); });
    RegisterSlot<void()>("CloseCustomComp", [this] {
        if (m_customComponent != nullptr)
            m_customComponent->Hide();
    });
}

void ComboboxCustom::ReadCustomAttributes(const rapidxml::xml_node<>& node, DeclarativeUI::SShared& context)
{
    const XmlNode* style = context.GetNodeStyle(&node);
    // An attribute that is absent from both the node and its style reads as an empty string.
    const auto text = [&](const char* name) {
        const XmlAttribute* attribute = GetAttribute(name, &node, style);
        return attribute == nullptr ? std::string() : context.ExpandConstants(std::string(ValueOf(*attribute)));
    };
    const std::string container = text("rf-container-ref");
    SetContainerName(container);
    // An unknown or empty container name keeps the reference set earlier.
    if (const auto found = context.components.find(container); !container.empty() && found != context.components.end())
        m_position.reference = found->second;
    m_position.ReadFromXML(node, style, getName().toStdString(), context);
    // A flag given as a number: absent keeps the current value, otherwise the number is cut to an
    // integer and must exceed zero. So "1" gives true, "0" and "-1" give false.
    const auto positive = [&](const char* name, bool defaultValue) {
        if (GetAttribute(name, &node, style) == nullptr)
            return defaultValue;
        return TruncateToInt32(GetDoubleAttribute(name, &node, style, 0.0, context.doubleConstants,
                                                  std::numeric_limits<double>::max())) > 0;
    };
    m_closeOnClick = positive("close-on-click", m_closeOnClick);
    m_closeOnDoubleClick = positive("close-on-double-click", m_closeOnDoubleClick);
    m_setItemText = GetBoolAttributeOrDefault("set-item-text", &node, style, false, context.doubleConstants);
    m_customText = text("custom-comp-text");
    m_itemUsesTextArray =
        GetBoolAttributeOrDefault("item-use-text-array", &node, style, false, context.doubleConstants);
}

// Gives the child name looked up for a parameter index. With a panel named "Panel", index 2 gives
// "Panel_Item3", counting from one; with the text array and a third value "Saw" it gives
// "Panel_Saw". An index out of range in text mode leaves just "Panel_".
std::string ComboboxCustom::GetItemButtonName(int32_t index)
{
    const std::string panel = m_customComponent != nullptr ? m_customComponent->getName().toStdString() : std::string();
    if (m_itemUsesTextArray)
    {
        const std::vector<std::string>& values = ValueNames();
        return panel + "_" +
               (index >= 0 && static_cast<size_t>(index) < values.size() ? values[static_cast<size_t>(index)]
                                                                         : std::string());
    }
    return panel + "_Item" + std::to_string(index + 1);
}

void ComboboxCustom::ForgetItemButtons()
{
    for (ButtonBase* button : m_itemButtons)
        if (button != nullptr)
            DeclarativeUI::RemoveListener(button, this);
    m_itemButtons.clear();
}

// Starts from an empty list so that no button is observed twice and the slots match the current
// values.
void ComboboxCustom::BuildItemButtons()
{
    ForgetItemButtons();
    if (m_customComponent == nullptr)
        return;
    for (int32_t i = 0; i < ValueCount(); ++i)
    {
        auto* button = dynamic_cast<ButtonBase*>(m_customComponent->GetChild(GetItemButtonName(i), true, 1));
        if (button != nullptr)
            DeclarativeUI::AddListener(button, this);
        // A value without a button still takes a null slot, because the position in m_itemButtons
        // must equal the parameter index.
        m_itemButtons.push_back(button);
    }
}

// Copies the selector's state onto the buttons: the toggle for the current value, the disabled
// flags, and the visibility.
void ComboboxCustom::UpdateItemButtons()
{
    if (!m_customText.empty() && m_customComponent != nullptr)
        m_customComponent->SetDrawableText(m_customText);
    const int32_t shown = GetParamIdxDisplayed();
    const std::vector<bool>& disabled = GetDisabledFlags();
    const std::vector<std::string>& values = ValueNames();
    for (size_t i = 0; i < m_itemButtons.size(); ++i)
    {
        ButtonBase* button = m_itemButtons[i];
        if (button == nullptr)
            continue;
        button->SetToggleState(static_cast<int32_t>(i) == shown);
        button->setEnabled(!(i < disabled.size() && disabled[i]));
        // A parameter index mapped to -1 has no place in the display order, so its button is
        // hidden. With values 0 to 2 and a map of 0, -1, 1, the middle button disappears.
        button->setVisible(!(i < mParamToDisplay.size() && mParamToDisplay[i] == -1));
        if (m_setItemText && i < values.size())
            button->SetDrawableText(values[i]);
    }
    if (shown != -1 && static_cast<size_t>(shown) < m_itemButtons.size() && m_itemButtons[static_cast<size_t>(shown)])
        m_itemButtons[static_cast<size_t>(shown)]->SetToggleState(true);
}

void ComboboxCustom::OpenCustomComp()
{
    JUCE_ASSERT_MESSAGE_THREAD
    if (m_customComponent == nullptr)
        return;
    m_open = true;
    // The value list can change length after loading; the buttons are looked up again only when
    // the counts differ.
    if (static_cast<size_t>(ValueCount()) != m_itemButtons.size())
        BuildItemButtons();
    UpdateItemButtons();
    if (m_customHandler != nullptr)
    {
        // Position and container are handed over before each showing.
        m_customHandler->SetReferencePosition(m_position);
        m_customHandler->SetContainerName(GetContainerName());
    }
    m_customComponent->Show();
}

void ComboboxCustom::CloseCustomComp()
{
    if (m_customComponent != nullptr)
        m_customComponent->Hide();
    m_open = false;
}

void ComboboxCustom::mouseDown(const juce::MouseEvent& e)
{
    if (isEnabled() && HasController() && !ValueNames().empty())
    {
        // The base handler may run code that deletes this selector, so members are used afterwards
        // only if the pointer still holds.
        juce::Component::SafePointer<ComboboxCustom> self(this);
        SmartComponent::mouseDown(e);
        if (self != nullptr)
            OpenCustomComp();
        return;
    }
    SIGNALS_LOG_BARE("parameters", CLog::Error,
                     "\n[LOG] ## isEnabled() = " << isEnabled() << "\n[LOG] ## GetParameterController().IsValid() = "
                                                 << HasController());
}

int32_t ComboboxCustom::ItemIndexOf(const SmartComponent* component) const
{
    for (size_t i = 0; i < m_itemButtons.size(); ++i)
        if (m_itemButtons[i] != nullptr && static_cast<const SmartComponent*>(m_itemButtons[i]) == component)
            return static_cast<int32_t>(i);
    return -1;
}

// Closing is tested before the item lookup, so a click on the close button, or on the panel with
// close-on-click, never chooses a value.
void ComboboxCustom::onSmartComponentClicked(SmartComponent* component, const juce::MouseEvent&)
{
    if (!m_open || component == nullptr)
        return;
    if ((component == m_customComponent && m_closeOnClick) ||
        (m_closeButton != nullptr && component == static_cast<SmartComponent*>(m_closeButton)))
    {
        CloseCustomComp();
        return;
    }
    const int32_t index = ItemIndexOf(component);
    if (index < 0)
        return;
    // Writing the parameter can notify other code that destroys this selector; the check after it
    // must come before any member access.
    juce::Component::SafePointer<ComboboxCustom> self(this);
    SwitchToIdx(index);
    if (self == nullptr)
        return;
    // With close-on-double-click a single click chooses but leaves the panel open, so the toggles
    // need refreshing.
    if (m_closeOnDoubleClick)
        UpdateItemButtons();
    else
        CloseCustomComp();
    // Emitted last, as no member is used after the receivers have run.
    EmitClickOnItem(index);
}

void ComboboxCustom::onSmartComponentDoubleClicked(SmartComponent* component, const juce::MouseEvent&)
{
    if (!m_open || !m_closeOnDoubleClick)
        return;
    const int32_t index = ItemIndexOf(component);
    if (index < 0)
        return;
    juce::Component::SafePointer<ComboboxCustom> self(this);
    SwitchToIdx(index);
    if (self == nullptr)
        return;
    CloseCustomComp();
    EmitClickOnItem(index);
}

// Also catches hides requested elsewhere, so m_open does not stay true for a hidden panel.
bool ComboboxCustom::onSmartComponentVisibilityChangeRequested(SmartComponent* component, bool visible)
{
    if (m_open && component == m_customComponent && !visible)
        m_open = false;
    return true;
}

void ComboboxCustom::onSmartComponentDeleted(SmartComponent* component)
{
    // Only the deleted component is forgotten: the others are still there and observed.
    if (component == m_customComponent)
    {
        m_customComponent = nullptr;
        // The handler is the same object seen through another base class, so both pointers must go
        // together.
        m_customHandler = nullptr;
        m_open = false;
    }
    if (m_closeButton != nullptr && static_cast<SmartComponent*>(m_closeButton) == component)
        m_closeButton = nullptr;
    // The slot is set to null rather than erased, which would shift the later buttons to wrong
    // parameter indices.
    for (ButtonBase*& button : m_itemButtons)
        if (button != nullptr && static_cast<SmartComponent*>(button) == component)
            button = nullptr;
}

void ComboboxCustom::UpdateViewFromModel(int32_t id)
{
    Combobox::UpdateViewFromModel(id);
    // A hidden panel is not refreshed here, since OpenCustomComp updates the buttons before
    // showing it.
    if (!m_itemButtons.empty() && m_customComponent != nullptr && m_customComponent->isVisible())
        UpdateItemButtons();
}

void ComboboxCustom::UpdateChildrenLayout()
{
    SmartComponent::UpdateChildrenLayout();
    if (!m_open || !m_position.changeComponentPosition || m_customComponent == nullptr)
        return;
    const juce::Component* parent = m_customComponent->getParentComponent();
    if (parent == nullptr)
        return;
    // x and y are fractions of the parent's size: x = 0.25 in a parent 800 wide puts the left edge
    // at 200. Fractions of a pixel are cut off.
    m_customComponent->setTopLeftPosition(static_cast<int>(m_position.x * static_cast<float>(parent->getWidth())),
                                          static_cast<int>(m_position.y * static_cast<float>(parent->getHeight())));
}

void ComboboxCustom::UpdateAfterChildrenLoading()
{
    // The buttons are collected before the base class step, so a view update it might trigger
    // already finds them.
    BuildItemButtons();
    Combobox::UpdateAfterChildrenLoading();
    if (m_customComponent != nullptr)
        m_position.InitRefPosition(*m_customComponent);
}

} // namespace Tarvel::JuceTarvelLib
