/*
 * Builds a selector from an XML node, then turns the mouse events of its member controls into one
 * sweep gesture. A press stores a drag value, a drag event looks up the control under the pointer
 * in the parent's coordinates and sets or presses it, and the release ends the borrowed presses
 * and resets the state. The press has to come first, because a negative drag value makes drag
 * events do nothing. Slider and ISlider take parallel paths with their own current pointer and
 * touched list, while the handover flag is shared.
 */
#include "core/actions/selection/ClickAndDragSelector.h"

#include <algorithm>

#include "CException.h"
#include "CLog.h"
#include "language/description/SShared.h"
#include "language/description/XMLUtils.h"
#include "core/widgets/buttons/ButtonBase.h"
#include "core/widgets/knobs/Slider.h"
#include "core/widgets/sliders/ISlider.h"

namespace Tarvel::JuceTarvelLib
{

using DeclarativeUI::SmartComponent;

namespace
{

std::string ClickAndDragSelectorRequiredText(const rapidxml::xml_node<>& node, std::string_view attribute,
                                             const DeclarativeUI::SShared& context)
{
    const XmlAttribute* given = FindAttribute(node, attribute);
    if (given == nullptr)
        ThrowRequiredAttribute(attribute, {}, TARVEL_SOURCE_FILE_NAME, __LINE__);
    return context.ExpandConstants(std::string(ValueOf(*given)));
}

std::string ClickAndDragSelectorNameOf(const juce::Component* component)
{
    return component != nullptr ? component->getName().toStdString() : std::string();
}

// For these styles DragSlider keeps the pointer's x and the y of the press, so sideways movement
// picks the slider.
bool IsVerticalStyle(int32_t style)
{
    return style == 1 || style == 2 || style == 3 || style == 8;
}

// The counterpart of IsVerticalStyle: the pointer's y is combined with the x of the press.
bool IsSidewaysStyle(int32_t style)
{
    return style == 4 || style == 5 || style == 6;
}

// Keeps a slider that the sweep crosses again from being listed twice, so the release sends it a
// single mouseUp.
template <class T>
void AddOnce(std::vector<T*>& list, T* item)
{
    if (std::find(list.begin(), list.end(), item) == list.end())
        list.push_back(item);
}

} // namespace

// The parent and its members are looked up at once, so they have to exist before this runs. Each
// "children" element adds one member, and one that fails ends the creation with an exception.
std::unique_ptr<ClickAndDragSelector>
ClickAndDragSelector::Create(const rapidxml::xml_node<>& node, const std::string& name, DeclarativeUI::SShared& context)
{
    const std::string parentName = ClickAndDragSelectorRequiredText(node, "parent-name", context);
    const auto found = context.components.find(parentName);
    if (found == context.components.end() || found->second == nullptr)
        throw CException("Parentcomponent " + parentName + " not found for ClickAndDragSelector " + name,
                         "ClickAndDragSelector::Create", __LINE__);
    auto selector = std::make_unique<ClickAndDragSelector>(name, found->second);
    for (const XmlNode* child = node.first_node("children"); child != nullptr; child = child->next_sibling("children"))
        selector->AddChild(*child, context);
    return selector;
}

ClickAndDragSelector::ClickAndDragSelector(const std::string& name, SmartComponent* parent)
    : ISmartComponentListener(name)
    , m_parent(parent)
{
}

ClickAndDragSelector::~ClickAndDragSelector() = default;

void ClickAndDragSelector::AddChild(const rapidxml::xml_node<>& node, const DeclarativeUI::SShared& context)
{
    const std::string name = ClickAndDragSelectorRequiredText(node, "component", context);
    SmartComponent* member = m_parent != nullptr ? m_parent->GetChild(name, true) : nullptr;
    if (member == nullptr)
        throw CException("Child component " + name + " not found for ClickAndDragSelector " + GetListenerName(),
                         "ClickAndDragSelector::AddChild", __LINE__);
    // Sliders report their clicks at the press; buttons when "istrigonmousedown" says so.
    auto* button = dynamic_cast<ButtonBase*>(member);
    // The drag value has to be known before the first drag event. A control that reports its click
    // at the release would set it too late, so other members are refused.
    const bool clickAtPress =
        button != nullptr ? button->GetTriggerOnMouseDown()
                          : dynamic_cast<Slider*>(member) != nullptr || dynamic_cast<ISlider*>(member) != nullptr;
    if (!clickAtPress)
        THROW_TARVEL_EXCEPTION("Button " + name +
                               " should be istrigonmousedown=\"1\" to be used on ClickAndDragSelector");
    // The pointer must stay visible to reach the other members.
    if (auto* slider = dynamic_cast<Slider*>(member))
        slider->SetUnboundedDrag(false);
    else if (auto* islider = dynamic_cast<ISlider*>(member))
        islider->mUnboundedDrag = false;
    m_children.push_back(member);
    DeclarativeUI::AddListener(member, this);
}

// getComponentAt returns the deepest component at the point, which may be a part inside a control,
// so the loop climbs until the cast succeeds. It stops below m_parent, so the parent itself is no
// match even if it is a T.
template <class T>
T* ClickAndDragSelector::At(juce::Point<int> point) const
{
    if (m_parent == nullptr || !m_parent->getLocalBounds().contains(point))
        return nullptr;
    for (juce::Component* c = m_parent->getComponentAt(point); c != nullptr && c != m_parent;
         c = c->getParentComponent())
        if (auto* typed = dynamic_cast<T*>(c))
            return typed;
    return nullptr;
}

// Arms the gesture by storing the pressed control's value in m_dragValue. Components of other
// kinds leave it as it was.
void ClickAndDragSelector::onSmartComponentClicked(SmartComponent* component, const juce::MouseEvent&)
{
    const char* kind = "button";
    if (auto* button = dynamic_cast<ButtonBase*>(component))
        m_dragValue = button->GetToggleState() ? 1.0f : 0.0f;
    else if (auto* slider = dynamic_cast<Slider*>(component))
    {
        // A new press gives the slider its own drag handling until a handover takes it away.
        slider->SetSelectorDriven(false);
        slider->SetJumpOnlyOutsideThumb(true);
        m_dragValue =
            slider->ApplyStepsAndReverse(slider->GetParameterController(slider->CurrentParamId()).GetNormalizedValue());
        kind = "slider";
    }
    else if (auto* islider = dynamic_cast<ISlider*>(component))
    {
        islider->mDragSuppressed = false;
        m_dragValue = islider->GetSliderValue(islider->GetActiveParamId());
        kind = "slider";
    }
    else
        return;
    TLOG("gui", CLog::Debug,
         TARVEL_SOURCE_FILE_NAME << ":" << __LINE__ << " [ClickAndDragSelector::onSmartComponentClicked] Click on "
                                 << kind << " " << ClickAndDragSelectorNameOf(component)
                                 << " on the ClickAndDragSelector : " << m_dragValue);
}

void ClickAndDragSelector::onSmartComponentMouseDrag(SmartComponent* component, const juce::MouseEvent& e)
{
    // A negative m_dragValue means that no press has been stored since the last release.
    if (m_parent == nullptr || component == nullptr || m_dragValue < 0.0f)
        return;
    const juce::Point<int> point = m_parent->getLocalPoint(component, e.getPosition());
    if (auto* button = At<ButtonBase>(point))
    {
        // The stored value may come from a slider as well: one pressed at 0.4 switches on the
        // buttons it is dragged over, one pressed at 0 switches them off.
        const bool on = m_dragValue > 0.0f;
        // Drag events repeat while the pointer moves over one button, so the state is set just
        // when it differs.
        if (button->GetToggleState() != on)
        {
            TLOG("gui", CLog::Info,
                 "Drag on button " << ClickAndDragSelectorNameOf(component) << "->"
                                   << ClickAndDragSelectorNameOf(button)
                                   << " on the ClickAndDragSelector : " << m_dragValue);
            button->SetToggleState(on);
        }
        return;
    }
    if (auto* slider = dynamic_cast<Slider*>(component))
        DragSlider(*slider, e);
    else if (auto* islider = dynamic_cast<ISlider*>(component))
        DragISlider(*islider, e);
}

// Until another slider becomes the target, the origin moves by its own drag handling and this
// method just records it as current. After that, the targets are driven from here.
void ClickAndDragSelector::DragSlider(Slider& origin, const juce::MouseEvent& e)
{
    const juce::MouseEvent inParent = e.getEventRelativeTo(m_parent);
    const juce::Point<int> pointer = inParent.getPosition();
    Slider* target = nullptr;
    // Shift holds the gesture on the slider last recorded, wherever the pointer goes.
    if (e.mods.isShiftDown() && m_currentSlider != nullptr)
        target = m_currentSlider;
    else
        target = At<Slider>(pointer);
    if (target == nullptr && !e.mods.isShiftDown())
    {
        // Off the sliders: the column (or row) under the pointer, at the height of the press.
        const juce::Point<int> down = inParent.getMouseDownPosition();
        const int32_t style = origin.GetStyle();
        juce::Point<int> probe;
        // With a vertical origin pressed at (10, 80) and the pointer at (50, 200), the probe is
        // (50, 80), so the slider in that column is still driven after the pointer has left its
        // bottom edge.
        if (IsVerticalStyle(style))
            probe = {pointer.x, down.y};
        else if (IsSidewaysStyle(style))
            probe = {down.x, pointer.y};
        target = At<Slider>(probe);
        // In a gap between two sliders the last one stays the target.
        if (target == nullptr)
            target = m_currentSlider;
    }
    if (target == nullptr)
        return;
    if (target != &origin)
    {
        m_handoverStarted = true;
        origin.SetSelectorDriven(true);
        origin.SetHandOver(false);
        origin.mouseExit(e);
    }
    // The flag stays set until the release, so a pointer that comes back to the origin drives it
    // through mouseDown like the others. Each drag event is a fresh press in the target's own
    // coordinates.
    if (m_handoverStarted)
    {
        target->SetSelectorDriven(true);
        target->SetJumpOnlyOutsideThumb(false);
        target->mouseDown(e.getEventRelativeTo(target));
    }
    // The origin is left out because onSmartComponentMouseUp restores it separately, as the
    // component that reports the release.
    if (target != &origin && target != m_currentSlider)
        AddOnce(m_touchedSliders, target);
    m_currentSlider = target;
}

// Chooses its target as DragSlider does, but the event that first reaches another slider just
// switches over; the presses begin with the next drag event.
void ClickAndDragSelector::DragISlider(ISlider& origin, const juce::MouseEvent& e)
{
    const juce::MouseEvent inParent = e.getEventRelativeTo(m_parent);
    const juce::Point<int> pointer = inParent.getPosition();
    ISlider* target = nullptr;
    if (e.mods.isShiftDown() && m_currentISlider != nullptr)
        target = m_currentISlider;
    else
        target = At<ISlider>(pointer);
    if (target == nullptr && !e.mods.isShiftDown())
    {
        const juce::Point<int> down = inParent.getMouseDownPosition();
        const juce::Point<int> probe =
            origin.IsVertical() ? juce::Point<int>(pointer.x, down.y) : juce::Point<int>(down.x, pointer.y);
        target = At<ISlider>(probe);
        if (target == nullptr)
            target = m_currentISlider;
    }
    if (target == nullptr)
        return;
    if (target != &origin && !m_handoverStarted)
    {
        m_handoverStarted = true;
        origin.mDragSuppressed = true;
        origin.SetHandOver(false);
        origin.mouseExit(e);
        target->SetHandOver(false);
    }
    else if (m_handoverStarted)
    {
        // onSmartComponentClicked clears this flag on the ISlider it is called for, so it is set
        // again on each event after the handover.
        origin.mDragSuppressed = true;
        target->mouseDown(e.getEventRelativeTo(target));
        target->SetHandOver(false);
    }
    if (target != &origin && target != m_currentISlider)
        AddOnce(m_touchedISliders, target);
    m_currentISlider = target;
}

void ClickAndDragSelector::onSmartComponentMouseUp(SmartComponent* component, const juce::MouseEvent& e)
{
    // The mouseUp calls below can report back here through the listener. A nested run would clear
    // the lists while they are being iterated, so it returns at once.
    if (m_releasing)
        return;
    m_releasing = true;
    // Every slider the gesture drove is released once and gets its own drag handling back.
    for (Slider* slider : m_touchedSliders)
    {
        slider->mouseUp(e.getEventRelativeTo(slider));
        slider->SetSelectorDriven(false);
        slider->SetJumpOnlyOutsideThumb(true);
    }
    m_touchedSliders.clear();
    for (ISlider* slider : m_touchedISliders)
    {
        slider->mouseUp(e.getEventRelativeTo(slider));
        slider->mDragSuppressed = false;
        slider->SetHandOver(true);
    }
    m_touchedISliders.clear();
    if (auto* slider = dynamic_cast<Slider*>(component))
    {
        slider->SetSelectorDriven(false);
        slider->SetJumpOnlyOutsideThumb(true);
    }
    else if (auto* islider = dynamic_cast<ISlider*>(component))
        islider->mDragSuppressed = false;
    m_currentSlider = nullptr;
    m_currentISlider = nullptr;
    m_releasing = false;
    // Back to the unarmed state: drag events are ignored until the next press.
    m_dragValue = -1.0f;
    m_handoverStarted = false;
    // Reverts the SetHandOver(false) of a handover. It covers any bound component, so it also runs
    // after a plain click.
    if (auto* bound = dynamic_cast<DeclarativeUI::IViewControlled*>(component))
        bound->SetHandOver(true);
}

// Whichever component is deleted, the selector gives up all its pointers. With m_parent null, drag
// events return at their first check, and a later release finds no touched slider to call.
void ClickAndDragSelector::onSmartComponentDeleted(SmartComponent*)
{
    m_children.clear();
    m_parent = nullptr;
    m_touchedSliders.clear();
    m_touchedISliders.clear();
    m_currentSlider = nullptr;
    m_currentISlider = nullptr;
}

} // namespace Tarvel::JuceTarvelLib
