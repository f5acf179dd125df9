#pragma once

// Slots the user reorders by dragging, and the flex container that holds them. A slot starts a
// drag of itself (from anywhere on it, or only from its drag handles when it names some); when
// a dragged slot enters another one, the container moves it to that place at once and writes
// the order, one byte per slot holding its "slot-index" in display order, as the text value of
// its parameters.
//
// Thread: message thread only.

#include <cstdint>
#include <functional>
#include <string>
#include <vector>

#include "core/binding/IViewControlled.h"
#include "core/component/SmartComponentMouseGroup.h"
#include "core/widgets/Flex.h"

namespace Tarvel::JuceTarvelLib
{

class DraggableSlotContainer;

class DraggableSlot : public juce::DragAndDropTarget,
                      public DeclarativeUI::SmartComponentMouseGroup,
                      public DeclarativeUI::ISmartComponentListener
{
public:
    DraggableSlot(const std::string& name, uint8_t slotIndex, std::vector<std::string> dragHandleNames,
                  DeclarativeUI::SShared* context);
    ~DraggableSlot() override;

    // Reads "slot-index" (required) and "drag-handles". Errors are Tarvel::CException.
    static DraggableSlot* Create(const rapidxml::xml_node<>& node, const std::string& name,
                                 DeclarativeUI::SShared& context);

    void UpdateAfterChildrenLoading() override;
    void mouseDrag(const juce::MouseEvent& e) override;
    void mouseUp(const juce::MouseEvent& e) override;

    bool isInterestedInDragSource(const SourceDetails& details) override;
    void itemDragEnter(const SourceDetails& details) override;
    void itemDragMove(const SourceDetails&) override {}
    void itemDragExit(const SourceDetails&) override {}
    void itemDropped(const SourceDetails&) override {}
    bool shouldDrawDragImageWhenOver() override { return true; }

    void onSmartComponentMouseEnter(DeclarativeUI::SmartComponent* component, const juce::MouseEvent& e) override;
    void onSmartComponentMouseExit(DeclarativeUI::SmartComponent* component, const juce::MouseEvent& e) override;
    void onSmartComponentMouseUp(DeclarativeUI::SmartComponent* component, const juce::MouseEvent& e) override;
    void onSmartComponentMouseDrag(DeclarativeUI::SmartComponent* component, const juce::MouseEvent& e) override;

    // Starts one drag per press, on the container; false when none was started.
    bool StartSlotDrag();
    // The mouse-up of a press: the cursor goes back and the next press may drag again.
    void EndPress();

    uint8_t GetSlotIndex() const { return slotIndex; }
    bool IsDragStarted() const { return dragStarted; }
    DraggableSlotContainer* GetContainer() const { return container; }
    void SetContainer(DraggableSlotContainer* owner) { container = owner; }
    DeclarativeUI::SmartComponent* GetStyleComponent() const { return styleComponent; }
    const std::vector<DeclarativeUI::SmartComponent*>& GetDragHandles() const { return dragHandles; }

private:
    bool IsHandle(const DeclarativeUI::SmartComponent* component) const;

    DeclarativeUI::SmartComponent* styleComponent = nullptr;
    bool dragStarted = false;
    uint8_t slotIndex;
    DraggableSlotContainer* container = nullptr;
    DeclarativeUI::SShared* builder;
    std::vector<std::string> dragHandleNames;
    std::vector<DeclarativeUI::SmartComponent*> dragHandles;
};

class DraggableSlotContainer : public Flex, public juce::DragAndDropContainer, public DeclarativeUI::IViewControlled
{
public:
    DraggableSlotContainer(const std::string& name, DeclarativeUI::IParameterControllerGenerator* generator,
                           const std::vector<int32_t>& paramIds);
    ~DraggableSlotContainer() override;

    using Flex::RegisterSignalImpl;
    using Flex::RegisterSlotImpl;
    using IViewControlled::RegisterSignalImpl;
    using IViewControlled::RegisterSlotImpl;

    static DraggableSlotContainer* Create(const rapidxml::xml_node<>& node, const std::string& name,
                                          DeclarativeUI::SShared& context);

    void UpdateAfterChildrenLoading() override;
    void UpdateViewFromModel(int32_t) override {}

    void dragOperationStarted(const juce::DragAndDropTarget::SourceDetails& details) override;
    void dragOperationEnded(const juce::DragAndDropTarget::SourceDetails& details) override;

    void MoveSlot(DraggableSlot* source, DraggableSlot* target);
    // The slots in display order.
    const std::vector<DraggableSlot*>& GetSlots() const { return slots; }
    // The order as written to the parameters: each slot's index, in display order.
    std::string OrderText() const;

    // Starts the drag of a slot; JUCE's drag-and-drop by default, replaced in tests.
    std::function<void(DraggableSlot&)> startDrag;

private:
    std::vector<DraggableSlot*> slots;
};

} // namespace Tarvel::JuceTarvelLib
