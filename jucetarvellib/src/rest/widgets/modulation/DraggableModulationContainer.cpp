/*
 * Gives the modulation sources below it one shared drag container: after loading, each is handed a
 * pointer to this object, and the end of a drag is passed back to the source that began it.
 */
#include "rest/widgets/modulation/DraggableModulationContainer.h"

#include <boost/signals2/signal.hpp>

#include "rest/widgets/modulation/ModulationBinding.h"
#include "rest/widgets/modulation/ModulationDragSource.h"

namespace Tarvel::JuceTarvelLib
{

struct DraggableModulationContainer::ContainerSignals
{
    boost::signals2::signal<void(int)> focusedSrc;
};

DraggableModulationContainer::DraggableModulationContainer(const std::string& name)
    : SmartComponent(name)
    , m_signals(std::make_unique<ContainerSignals>())
{
    RegisterSignal("FocusedSrc", &m_signals->focusedSrc);
}

// Defined here because unique_ptr needs the complete ContainerSignals to delete it.
DraggableModulationContainer::~DraggableModulationContainer() = default;

void DraggableModulationContainer::UpdateAfterChildrenLoading()
{
    SmartComponent::UpdateAfterChildrenLoading();
    std::vector<ModulationDragSource*> sources;
    CollectDescendants(*this, sources);
    for (ModulationDragSource* source : sources)
        source->SetContainer(this);
}

void DraggableModulationContainer::dragOperationEnded(const juce::DragAndDropTarget::SourceDetails& details)
{
    if (IDragSource* source = DragSourceOf(details))
        source->EndDrag();
}

void DraggableModulationContainer::StartModulationDrag(juce::Component& sourceComponent)
{
    // The description can stay empty because targets identify the drag by its source component,
    // through DragSourceOf. The final true lets the drag continue over other JUCE windows.
    JUCE_ASSERT_MESSAGE_THREAD
    startDragging(juce::var(juce::String()), &sourceComponent, juce::ScaledImage(), true);
}

void DraggableModulationContainer::EmitFocusedSource(int source)
{
    m_signals->focusedSrc(source);
}

} // namespace Tarvel::JuceTarvelLib
