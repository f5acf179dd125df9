#pragma once

// The drag-and-drop container in which the modulation sources' drags run
// ("draggable_modulation_container"); it also signals which source is under the pointer
// ("FocusedSrc": the source index, -1 when none).
//
// Thread: message thread only.

#include <memory>
#include <string>

#include "core/component/SmartComponent.h"

namespace Tarvel::JuceTarvelLib
{

class DraggableModulationContainer : public DeclarativeUI::SmartComponent, public juce::DragAndDropContainer
{
public:
    explicit DraggableModulationContainer(const std::string& name);
    ~DraggableModulationContainer() override;

    // Every drag source among the descendants drags through this container.
    void UpdateAfterChildrenLoading() override;
    void dragOperationEnded(const juce::DragAndDropTarget::SourceDetails& details) override;

    // A modulation drag with an empty description and the component's own snapshot.
    void StartModulationDrag(juce::Component& sourceComponent);
    void EmitFocusedSource(int source);

private:
    struct ContainerSignals;
    std::unique_ptr<ContainerSignals> m_signals;
};

} // namespace Tarvel::JuceTarvelLib
