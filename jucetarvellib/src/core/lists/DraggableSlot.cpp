/*
 * Turns a press on a slot into a JUCE drag, and a drag that enters another slot into a new order.
 * While loading, the container collects its child slots and hands each a pointer to itself; until
 * then StartSlotDrag starts nothing. A mouse drag then goes through StartSlotDrag to the
 * container's startDrag, and JUCE calls itemDragEnter on the slot under the pointer, which asks
 * the container to MoveSlot. The container's slot vector is the one record of the order: flexOrder
 * and the parameter text are both derived from it.
 */
#include "core/lists/DraggableSlot.h"

#include <algorithm>
#include <limits>

#include "CException.h"
#include "core/binding/ParametersAttributes.h"
#include "language/description/SShared.h"
#include "language/description/XMLUtils.h"

namespace Tarvel::JuceTarvelLib
{

using DeclarativeUI::SmartComponent;
using DeclarativeUI::SShared;

// ---- DraggableSlot ---------------------------------------------------------------------------

DraggableSlot::DraggableSlot(const std::string& name, uint8_t index, std::vector<std::string> handleNames,
                             SShared* context)
    : SmartComponentMouseGroup(name)
    , ISmartComponentListener(name + "_Listener")
    , slotIndex(index)
    , builder(context)
    , dragHandleNames(std::move(handleNames))
{
}

DraggableSlot::~DraggableSlot() = default;

DraggableSlot* DraggableSlot::Create(const XmlNode& node, const std::string& name, SShared& context)
{
    const XmlNode* style = context.GetNodeStyle(&node);
    const double index = GetRequiredDoubleAttribute("slot-index", &node, style, context.doubleConstants, {},
                                                    std::numeric_limits<double>::max());
    // Only the low byte is kept: 256 is slot 0 again.
    const auto slotIndex = static_cast<uint8_t>(static_cast<uint64_t>(TruncateToInt64(index)) & 0xFFu);
    return new DraggableSlot(name, slotIndex, context.GetStringListAttribute("drag-handles", &node, style, ","),
                             &context);
}

// Resolves names to pointers through the builder's component map, so the handles must be
// registered there before this runs. A handle that is not found stops the load with an exception,
// while a missing drag style is accepted.
void DraggableSlot::UpdateAfterChildrenLoading()
{
    SmartComponentMouseGroup::UpdateAfterChildrenLoading();
    for (const std::string& handleName : dragHandleNames)
    {
        SmartComponent* handle = nullptr;
        if (builder != nullptr)
            if (const auto found = builder->components.find(handleName); found != builder->components.end())
                handle = found->second;
        if (handle == nullptr)
            THROW_TARVEL_EXCEPTION("[DraggableSlot] component " + handleName + " not found");
        dragHandles.push_back(handle);
        DeclarativeUI::AddListener(handle, this);
    }
    if (builder != nullptr)
    {
        // A slot named "Osc" looks for "Osc_Drag_and_Drop_Style". Without one styleComponent stays
        // null and dragOperationStarted leaves the drag image as it is.
        const auto style = builder->components.find(getName().toStdString() + "_Drag_and_Drop_Style");
        if (style != builder->components.end())
            styleComponent = style->second;
    }
}

bool DraggableSlot::IsHandle(const SmartComponent* component) const
{
    return std::find(dragHandles.begin(), dragHandles.end(), component) != dragHandles.end();
}

// A press sends many drag events; dragStarted lets the first one through and holds back the rest
// until EndPress clears it.
bool DraggableSlot::StartSlotDrag()
{
    JUCE_ASSERT_MESSAGE_THREAD
    if (dragStarted || container == nullptr)
        return false;
    // Set before the call, so that a drag event arriving while startDrag runs cannot start a
    // second drag.
    dragStarted = true;
    if (container->startDrag)
        container->startDrag(*this);
    return true;
}

void DraggableSlot::EndPress()
{
    setMouseCursor(juce::MouseCursor::NormalCursor);
    dragStarted = false;
}

void DraggableSlot::mouseDrag(const juce::MouseEvent&)
{
    // The order of the two tests matters: a slot with handles must not start a drag from its own
    // surface, and the cursor changes only if a drag did start.
    if (dragHandles.empty() && StartSlotDrag())
        setMouseCursor(juce::MouseCursor::DraggingHandCursor);
}

void DraggableSlot::mouseUp(const juce::MouseEvent&)
{
    EndPress();
}

void DraggableSlot::onSmartComponentMouseEnter(SmartComponent* component, const juce::MouseEvent&)
{
    if (IsHandle(component))
        component->setMouseCursor(juce::MouseCursor::DraggingHandCursor);
}

void DraggableSlot::onSmartComponentMouseExit(SmartComponent* component, const juce::MouseEvent&)
{
    if (IsHandle(component))
        component->setMouseCursor(juce::MouseCursor::NormalCursor);
}

// The component is not checked: ending a press that started no drag only puts the cursor and the
// flag back to their resting values.
void DraggableSlot::onSmartComponentMouseUp(SmartComponent*, const juce::MouseEvent&)
{
    EndPress();
}

void DraggableSlot::onSmartComponentMouseDrag(SmartComponent* component, const juce::MouseEvent&)
{
    if (!IsHandle(component))
        return;
    setMouseCursor(juce::MouseCursor::DraggingHandCursor);
    StartSlotDrag();
}

bool DraggableSlot::isInterestedInDragSource(const SourceDetails& details)
{
    // A source deleted during the drag reads as null and is refused here. The source's container
    // is not compared; MoveSlot ignores a slot that it does not hold.
    return dynamic_cast<DraggableSlot*>(details.sourceComponent.get()) != nullptr;
}

void DraggableSlot::itemDragEnter(const SourceDetails& details)
{
    auto* source = dynamic_cast<DraggableSlot*>(details.sourceComponent.get());
    if (source != nullptr && container != nullptr)
        container->MoveSlot(source, this);
}

// ---- DraggableSlotContainer ------------------------------------------------------------------

DraggableSlotContainer::DraggableSlotContainer(const std::string& name,
                                               DeclarativeUI::IParameterControllerGenerator* generator,
                                               const std::vector<int32_t>& paramIds)
    : Flex(name)
    , IViewControlled(generator, paramIds, this)
{
    // Given a null image, JUCE drags a snapshot of the slot; dragOperationStarted replaces it when
    // the slot has a drag style.
    startDrag = [this](DraggableSlot& slot) {
        startDragging(juce::var(juce::String()), &slot, juce::ScaledImage(), false, nullptr, nullptr);
    };
}

DraggableSlotContainer::~DraggableSlotContainer() = default;

DraggableSlotContainer* DraggableSlotContainer::Create(const XmlNode& node, const std::string& name, SShared& context)
{
    const XmlNode* style = context.GetNodeStyle(&node);
    const DeclarativeUI::ParametersAttributes params =
        DeclarativeUI::GetParametersAttributes(node, name, context, "param");
    std::vector<int32_t> ids = params.paramIds;
    // The single parameter goes in front of the list unless it already leads it: 7 with {3, 4}
    // gives {7, 3, 4}, and 7 with {7, 3} stays {7, 3}.
    if (params.paramId != -1 && (ids.empty() || ids.front() != params.paramId))
        ids.insert(ids.begin(), params.paramId);
    auto container = std::make_unique<DraggableSlotContainer>(name, context.parameterControllerGenerator, ids);
    container->ReadAttributes(node, context, style, true);
    return container.release();
}

void DraggableSlotContainer::UpdateAfterChildrenLoading()
{
    // Starting from empty keeps a repeated call from listing a slot twice.
    slots.clear();
    for (size_t i = 0; i < GetSmartChildCount(); ++i)
        if (auto* slot = dynamic_cast<DraggableSlot*>(GetSmartChild(static_cast<int>(i))))
        {
            slot->SetContainer(this);
            // Counts slots, not children: a child of another type between two slots takes no
            // number.
            slot->flexOrder = static_cast<int32_t>(slots.size());
            slots.push_back(slot);
        }
    Flex::UpdateAfterChildrenLoading();
}

std::string DraggableSlotContainer::OrderText() const
{
    std::string order;
    // Raw byte values, not digits: indices 2, 0, 1 give the bytes 02 00 01. The zero byte is part
    // of the text, so its length has to be carried along with it.
    for (const DraggableSlot* slot : slots)
        order += static_cast<char>(slot->GetSlotIndex());
    return order;
}

// The source takes the target's place and those between shift by one. From A B C D, dragging A
// onto C gives B C A D, and dragging D onto B gives A D B C.
void DraggableSlotContainer::MoveSlot(DraggableSlot* source, DraggableSlot* target)
{
    JUCE_ASSERT_MESSAGE_THREAD
    if (source == target || source == nullptr || target == nullptr)
        return;
    const auto from = std::find(slots.begin(), slots.end(), source);
    const auto to = std::find(slots.begin(), slots.end(), target);
    if (from == slots.end() || to == slots.end())
        return;
    // Has to be read before the erase, which invalidates both iterators; the target is searched
    // for again for the same reason.
    const bool sourceBefore = from < to;
    slots.erase(from);
    auto place = std::find(slots.begin(), slots.end(), target);
    if (sourceBefore)
        ++place;
    slots.insert(place, source);
    for (size_t i = 0; i < slots.size(); ++i)
        slots[i]->flexOrder = static_cast<int32_t>(i);
    UpdateLayout();
    // Runs at every successful move, so a drag across three slots writes the parameters three
    // times before the button is released.
    SetAllParamsFromText(OrderText(), false);
}

void DraggableSlotContainer::dragOperationStarted(const juce::DragAndDropTarget::SourceDetails& details)
{
    auto* slot = dynamic_cast<DraggableSlot*>(details.sourceComponent.get());
    if (slot == nullptr)
        return;
    if (SmartComponent* style = slot->GetStyleComponent())
    {
        // The drag image shows the slot as its drag style draws it.
        style->setVisible(true);
        setCurrentDragImage(juce::ScaledImage(slot->createComponentSnapshot(slot->getLocalBounds())));
        style->setVisible(false);
    }
    // Transparent rather than invisible: the other slots keep their places under the pointer.
    slot->setAlpha(0.0f);
}

void DraggableSlotContainer::dragOperationEnded(const juce::DragAndDropTarget::SourceDetails& details)
{
    // The cast gives null if the slot was deleted during the drag, and there is then nothing to
    // show again.
    if (auto* slot = dynamic_cast<DraggableSlot*>(details.sourceComponent.get()))
        slot->setAlpha(1.0f);
}

} // namespace Tarvel::JuceTarvelLib
