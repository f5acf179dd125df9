/*
 * Acts as the drag-and-drop host for the ModulationDragSource components below it. Once the
 * children are loaded, those sources are given a pointer to this container; StartModulationDrag
 * begins a drag, and dragOperationEnded tells the source that it is over. EmitFocusedSource is a
 * separate path that fires the "FocusedSrc" signal.
 */
#include "widgets/modulation/DraggableModulationContainer.h"

#include <boost/signals2/signal.hpp>

#include "widgets/modulation/IDragSource.h"
#include "widgets/modulation/ModulationDragSource.h"

namespace Tarvel::JuceTarvelLib
{

struct DraggableModulationContainer::ContainerSignals
{
    boost::signals2::signal<void(int)> focusedSrc;
};

namespace
{
void AdoptSources(juce::Component& component, DraggableModulationContainer& container)
{
    for (juce::Component* child : component.getChildren())
    {
        if (auto* source = dynamic_cast<ModulationDragSource*>(child))
            source->SetContainer(&container);
        // Descends below sources too, so one nested at any depth is found.
        AdoptSources(*child, container);
    }
}
} // namespace

DraggableModulationContainer::DraggableModulationContainer(const std::string& name)
    : SmartComponent(name)
    , m_signals(std::make_unique<ContainerSignals>())
{
    RegisterSignal("FocusedSrc", &m_signals->focusedSrc);
}

// Defined here because ContainerSignals is complete only in this file, and deleting it needs the
// full type.
DraggableModulationContainer::~DraggableModulationContainer() = default;

void DraggableModulationContainer::UpdateAfterChildrenLoading()
{
    SmartComponent::UpdateAfterChildrenLoading();
    AdoptSources(*this, *this);
}

void DraggableModulationContainer::dragOperationEnded(const juce::DragAndDropTarget::SourceDetails& details)
{
    // The source may be deleted during the drag; its weak reference then gives null, and so does
    // the cast.
    if (auto* source = dynamic_cast<IDragSource*>(details.sourceComponent.get()))
        source->EndDrag();
}

void DraggableModulationContainer::StartModulationDrag(juce::Component& sourceComponent)
{
    JUCE_ASSERT_MESSAGE_THREAD
    startDragging(juce::var(juce::String()), &sourceComponent, juce::ScaledImage(), true);
}

void DraggableModulationContainer::EmitFocusedSource(int source)
{
    m_signals->focusedSrc(source);
}

} // namespace Tarvel::JuceTarvelLib
