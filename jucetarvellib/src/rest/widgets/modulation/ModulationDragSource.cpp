/*
 * Turns a button into the start of a modulation drag. Dragging starts a timer; once its delay has
 * passed, StartDrag hands the button or its display child to the container, and m_dragging stays
 * true until EndDrag. Hovering makes the button the owner of the destination editor and reports
 * its source index to the container, -1 on leaving. The two loading steps come first: one finds
 * the display, the other the editor, and both may stay null. The display forwards drag questions
 * to its button.
 */
#include "rest/widgets/modulation/ModulationDragSource.h"

#include <vector>

#include "CException.h"
#include "core/component/SmartComponentSignals.h"
#include "language/description/SShared.h"
#include "language/description/XMLUtils.h"
#include "rest/widgets/modulation/DestinationEditorBase.h"
#include "rest/widgets/modulation/DraggableModulationContainer.h"
#include "rest/widgets/modulation/ModulationBinding.h"

namespace Tarvel::JuceTarvelLib
{

using DeclarativeUI::SmartComponent;

namespace
{

// The point, given in from's coordinates, lies in [0, width) x [0, height) of component.
bool Inside(const juce::Component& from, juce::Point<int> point, const juce::Component& component)
{
    // The point may lie outside from, as it does once a drag has left its button. For a component
    // 100 wide, x = 99 is inside and x = 100 is not; an empty component holds no point.
    const juce::Point<int> local = component.getLocalPoint(&from, point);
    return local.x >= 0 && local.y >= 0 && local.x < component.getWidth() && local.y < component.getHeight();
}
} // namespace

struct ModulationDragSource::SourceSignals
{
    SmartComponent::BuiltInSignals::Ptr<void()> isDraggedOverByASource;
    SmartComponent::BuiltInSignals::Ptr<void(int)> isDragging;
    SmartComponent::BuiltInSignals::Ptr<void()> startDragging;
    SmartComponent::BuiltInSignals::Ptr<void()> stopDragging;
};

ModulationDragSource::ModulationDragSource(const std::string& name, bool toggleable, DeclarativeUI::SShared& context,
                                           uint8_t sourceIndex, std::string destinationEditorName,
                                           bool showDisplayOnHover)
    : Button(name, toggleable)
    , MouseEnterGroup(static_cast<SmartComponent&>(*this))
    , m_sourceIndex(sourceIndex)
    , m_context(&context)
    , m_destinationEditorName(std::move(destinationEditorName))
    , m_showDisplayOnHover(showDisplayOnHover)
    , m_signals(std::make_unique<SourceSignals>())
{
}

// Defined here, where SourceSignals is complete, as the unique_ptr needs that for deletion. Both
// timers are stopped while the members their callback uses still exist.
ModulationDragSource::~ModulationDragSource()
{
    stopTimer(StartDragTimer);
    stopTimer(DraggedOverTimer);
}

std::unique_ptr<ModulationDragSource>
ModulationDragSource::Create(const rapidxml::xml_node<>& node, const std::string& name, DeclarativeUI::SShared& context)
{
    const XmlNode* style = context.GetNodeStyle(&node);
    // The upper limit of 255 keeps the cast to uint8_t from cutting off a larger index.
    const auto source =
        static_cast<uint8_t>(GetRequiredIntAttribute("source-index", &node, style, context.doubleConstants, {}, 255));
    std::string editorName;
    if (const XmlAttribute* attribute = GetAttribute("destination-editor-name", &node, style))
        editorName = context.ExpandConstants(std::string(ValueOf(*attribute)));
    const bool showOnHover =
        GetBoolAttributeOrDefault("show-display-comp-on-hover", &node, style, false, context.doubleConstants);
    const ToggleAttributes toggle = GetToggleAttribute(node, context);
    auto button = std::make_unique<ModulationDragSource>(name, toggle.toggleable, context, source,
                                                         std::move(editorName), showOnHover);
    button->SetToggleAttributes(toggle);
    button->ReadDecorations(node, context, false);
    return button;
}

// Runs once the children exist, since it searches them for the display. One display is linked both
// ways through plain pointers, none leaves m_display null, and two or more throw.
void ModulationDragSource::UpdateAfterChildrenLoading()
{
    Button::UpdateAfterChildrenLoading();
    std::vector<ModulationDragSourceDisplay*> displays;
    CollectDescendants(*this, displays);
    if (displays.size() > 1)
        throw Tarvel::CException("[ModulationDragSource] Several ModulationDragSourceDisplay have been defined inside "
                                 "the dragsource. There must be only one",
                                 "Tarvel::JuceTarvelLib::ModulationDragSource::UpdateAfterChildrenLoading", __LINE__);
    if (displays.size() == 1)
    {
        m_display = displays.front();
        m_display->SetSource(this);
        m_display->setVisible(false);
    }
}

// Looks the editor up by name at this late step, as it may be created after this button. An
// unknown name or a component of another type leaves m_destinationEditor null, which each use
// checks.
void ModulationDragSource::InitAfterAllGUILoaded()
{
    Button::InitAfterAllGUILoaded();
    const auto found = m_context->components.find(m_destinationEditorName);
    if (found != m_context->components.end())
        m_destinationEditor = dynamic_cast<DestinationEditorBase*>(found->second);
}

bool ModulationDragSource::RegisterSignalImpl(const std::string& name)
{
    using DeclarativeUI::CreateAndRegister;
    if (name == "IsDraggedOverByASource")
        return CreateAndRegister(*this, m_signals->isDraggedOverByASource, name);
    if (name == "IsDragging")
        return CreateAndRegister(*this, m_signals->isDragging, name);
    if (name == "StartDragging")
        return CreateAndRegister(*this, m_signals->startDragging, name);
    if (name == "StopDragging")
        return CreateAndRegister(*this, m_signals->stopDragging, name);
    return Button::RegisterSignalImpl(name);
}

// ---- Mouse -------------------------------------------------------------------------------------

void ModulationDragSource::mouseEnter(const juce::MouseEvent& e)
{
    setMouseCursor(juce::MouseCursor::DraggingHandCursor);
    Button::mouseEnter(e);
    if (m_destinationEditor != nullptr)
        m_destinationEditor->SetOwner(this);
    if (m_showDisplayOnHover && m_display != nullptr)
        m_display->setVisible(true);
}

void ModulationDragSource::mouseExit(const juce::MouseEvent& e)
{
    setMouseCursor(juce::MouseCursor::NormalCursor);
    Button::mouseExit(e);
    if (m_destinationEditor != nullptr)
        m_destinationEditor->ScheduleHide();
    if (m_showDisplayOnHover && m_display != nullptr)
        m_display->setVisible(false);
}

void ModulationDragSource::MouseEnteredGroup(const juce::MouseEvent&)
{
    setMouseCursor(juce::MouseCursor::DraggingHandCursor);
    m_groupHovered = true;
    if (m_container != nullptr)
        m_container->EmitFocusedSource(m_sourceIndex);
}

void ModulationDragSource::MouseExitedGroup(const juce::MouseEvent&)
{
    if (m_container != nullptr)
        m_container->EmitFocusedSource(-1);
    setMouseCursor(juce::MouseCursor::NormalCursor);
    m_groupHovered = false;
}

void ModulationDragSource::mouseDrag(const juce::MouseEvent& e)
{
    // The running check keeps further mouse moves from restarting the delay; without it a steady
    // movement would postpone the drag again and again.
    if (!m_dragging && !isTimerRunning(StartDragTimer))
        startTimer(StartDragTimer, kStartDragDelayMs);
    // Converted to this button's coordinates, which is what IsDragOver and the display give to
    // Inside.
    if (m_dragging)
        m_lastDragPosition = e.getEventRelativeTo(this).getPosition();
    Button::mouseDrag(e);
}

void ModulationDragSource::mouseUp(const juce::MouseEvent& e)
{
    // Goes first so that m_dragging is already false when the handlers of the two signals run.
    // Both are emitted on each release, also after a plain click that started no drag.
    EndDrag();
    DeclarativeUI::EmitIfCreated(m_signals->isDragging, 0);
    DeclarativeUI::EmitIfCreated(m_signals->stopDragging);
    Button::mouseUp(e);
    // StartDrag hid the display; it comes back if the pointer is still over the group.
    if (m_groupHovered && m_display != nullptr && m_showDisplayOnHover)
        m_display->setVisible(true);
}

void ModulationDragSource::StartDrag()
{
    // Without a container the source stays a plain button.
    if (m_container == nullptr)
        return;
    if (m_display != nullptr)
    {
        if (m_showDisplayOnHover)
            m_display->setVisible(false);
        m_container->StartModulationDrag(*m_display);
    }
    else
        m_container->StartModulationDrag(*this);
    // Set after the container has been given the drag and before the signals, so their handlers
    // see IsDragging() as true.
    m_dragging = true;
    setMouseCursor(juce::MouseCursor::DraggingHandCursor);
    DeclarativeUI::EmitIfCreated(m_signals->isDragging, 1);
    DeclarativeUI::EmitIfCreated(m_signals->startDragging);
    if (m_destinationEditor != nullptr)
        m_destinationEditor->Hide();
}

void ModulationDragSource::timerCallback(int timerId)
{
    if (!DelayPassed(timerId))
        return;
    if (timerId == StartDragTimer)
        StartDrag();
    else if (timerId == DraggedOverTimer)
        DeclarativeUI::EmitIfCreated(m_signals->isDraggedOverByASource);
    // Makes both timers fire once. If StartDrag found no container, m_dragging is still false and
    // the next mouseDrag starts the delay anew.
    stopTimer(timerId);
}

// ---- IDragSource and owner ---------------------------------------------------------------------

void ModulationDragSource::EndDrag()
{
    // A release within the 150 ms delay cancels the drag before it begins.
    stopTimer(StartDragTimer);
    // While the pointer is still over the group, focus and cursor stay as they are;
    // MouseExitedGroup resets them later.
    if (!m_groupHovered && m_container != nullptr)
    {
        setMouseCursor(juce::MouseCursor::NormalCursor);
        m_container->EmitFocusedSource(-1);
    }
    m_dragging = false;
}

bool ModulationDragSource::IsDragOver(const juce::Component& component) const
{
    return m_dragging && Inside(*this, m_lastDragPosition, component);
}

bool ModulationDragSource::IsHovered() const
{
    return m_groupHovered || Button::IsHovered();
}

juce::Rectangle<int> ModulationDragSource::GetBoundsForEditor() const
{
    // getBounds is relative to this button's parent, while the result is meant for the editor's
    // parent. Bounds at x = 10 become x = 110 if this parent lies 100 to the right of the
    // editor's. With either parent missing they are returned unconverted.
    const juce::Rectangle<int> bounds = getBounds();
    juce::Component* editorParent =
        m_destinationEditor != nullptr ? m_destinationEditor->getParentComponent() : nullptr;
    if (editorParent == nullptr || getParentComponent() == nullptr)
        return bounds;
    return editorParent->getLocalArea(getParentComponent(), bounds);
}

bool ModulationDragSource::isInterestedInDragSource(const SourceDetails& details)
{
    return DragSourceOf(details) != nullptr;
}

void ModulationDragSource::itemDragEnter(const SourceDetails&)
{
    // The signal follows after 300 ms over the button; an itemDragExit before that cancels it.
    startTimer(DraggedOverTimer, kDraggedOverDelayMs);
}

void ModulationDragSource::itemDragExit(const SourceDetails&)
{
    stopTimer(DraggedOverTimer);
}

// ---- Display -----------------------------------------------------------------------------------

ModulationDragSourceDisplay::~ModulationDragSourceDisplay() = default;

void ModulationDragSourceDisplay::EndDrag()
{
    if (m_source != nullptr)
        m_source->EndDrag();
}

uint8_t ModulationDragSourceDisplay::GetSourceIndex() const
{
    return m_source != nullptr ? m_source->GetSourceIndex() : 0;
}

bool ModulationDragSourceDisplay::IsDragging() const
{
    return m_source != nullptr && m_source->IsDragging();
}

bool ModulationDragSourceDisplay::IsDragOver(const juce::Component& component) const
{
    // IsDragging() also guards m_source against null, so it must come first. The stored position
    // is in the source's coordinates, so the source and not the display is the reference.
    return IsDragging() && Inside(*m_source, m_source->GetLastDragPosition(), component);
}

} // namespace Tarvel::JuceTarvelLib
