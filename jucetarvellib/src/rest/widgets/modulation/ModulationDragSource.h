#pragma once

// The button of one modulation source ("modulation_drag_source"). Hovering it opens the
// destination editor of its source; dragging it for a moment starts a drag-and-drop that
// carries the source index. An optional ModulationDragSourceDisplay child
// ("modulation_drag_source_display") is dragged in its place and may be shown only while the
// source is hovered.
//
// Thread: message thread only.

#include <cstdint>
#include <memory>
#include <string>

#include <rapidxml.hpp>

#include "core/widgets/buttons/Button.h"
#include "rest/widgets/modulation/IDragSource.h"
#include "rest/widgets/modulation/IModulationEditor.h"

namespace Tarvel::JuceTarvelLib
{

class DestinationEditorBase;
class DraggableModulationContainer;
class ModulationDragSourceDisplay;

class ModulationDragSource : public Button,
                             public DeclarativeUI::MouseEnterGroup,
                             public SteadyMultiTimer,
                             public IDragSource,
                             public IModulationEditor::OwnerComp,
                             public juce::DragAndDropTarget
{
public:
    enum TimerId : int
    {
        StartDragTimer = 0,
        DraggedOverTimer = 1,
    };
    static constexpr int kStartDragDelayMs = 150;
    static constexpr int kDraggedOverDelayMs = 300;

    ModulationDragSource(const std::string& name, bool toggleable, DeclarativeUI::SShared& context, uint8_t sourceIndex,
                         std::string destinationEditorName, bool showDisplayOnHover);
    ~ModulationDragSource() override;

    // The button's attributes, "source-index" (required, 0 to 255), "destination-editor-name"
    // and "show-display-comp-on-hover".
    static std::unique_ptr<ModulationDragSource> Create(const rapidxml::xml_node<>& node, const std::string& name,
                                                        DeclarativeUI::SShared& context);

    void UpdateAfterChildrenLoading() override;
    void InitAfterAllGUILoaded() override;
    bool RegisterSignalImpl(const std::string& name) override;
    void mouseEnter(const juce::MouseEvent& e) override;
    void mouseExit(const juce::MouseEvent& e) override;
    void mouseDrag(const juce::MouseEvent& e) override;
    void mouseUp(const juce::MouseEvent& e) override;
    void MouseEnteredGroup(const juce::MouseEvent& e) override;
    void MouseExitedGroup(const juce::MouseEvent& e) override;
    void timerCallback(int timerId) override;

    // IDragSource
    void EndDrag() override;
    uint8_t GetSourceIndex() const override { return m_sourceIndex; }
    bool IsDragOver(const juce::Component& component) const override;

    // IModulationEditor::OwnerComp (the button's hover is its group's)
    bool IsHovered() const override;
    int GetIndex() const override { return m_sourceIndex; }
    juce::Rectangle<int> GetBoundsForEditor() const override;
    juce::Component* GetComponent() override { return this; }

    // A drag of another source over it.
    bool isInterestedInDragSource(const SourceDetails& details) override;
    void itemDragEnter(const SourceDetails& details) override;
    void itemDragMove(const SourceDetails&) override {}
    void itemDragExit(const SourceDetails& details) override;
    void itemDropped(const SourceDetails&) override {}

    bool IsDragging() const { return m_dragging; }
    juce::Point<int> GetLastDragPosition() const { return m_lastDragPosition; }
    ModulationDragSourceDisplay* GetDisplay() const { return m_display; }
    void SetContainer(DraggableModulationContainer* container) { m_container = container; }
    DraggableModulationContainer* GetContainer() const { return m_container; }
    DestinationEditorBase* GetDestinationEditor() const { return m_destinationEditor; }

private:
    struct SourceSignals;
    void StartDrag();

    uint8_t m_sourceIndex;
    bool m_dragging = false;
    juce::Point<int> m_lastDragPosition;
    ModulationDragSourceDisplay* m_display = nullptr;
    DraggableModulationContainer* m_container = nullptr;
    DeclarativeUI::SShared* m_context;
    std::string m_destinationEditorName;
    DestinationEditorBase* m_destinationEditor = nullptr;
    bool m_groupHovered = false;
    bool m_showDisplayOnHover;
    std::unique_ptr<SourceSignals> m_signals;
};

// Dragged in place of its source button, and answers the drag questions for it.
class ModulationDragSourceDisplay : public DeclarativeUI::SmartComponent, public IDragSource
{
public:
    explicit ModulationDragSourceDisplay(const std::string& name)
        : SmartComponent(name)
    {
    }
    ~ModulationDragSourceDisplay() override;

    void EndDrag() override;
    uint8_t GetSourceIndex() const override;
    bool IsDragOver(const juce::Component& component) const override;
    // The source's answer; false without a source.
    bool IsDragging() const;

    ModulationDragSource* GetSource() const { return m_source; }
    void SetSource(ModulationDragSource* source) { m_source = source; }

private:
    ModulationDragSource* m_source = nullptr;
};

} // namespace Tarvel::JuceTarvelLib
