#pragma once

// A plain button or component that signals "IsDraggedOverByASource" once a modulation source
// has been dragged over it for "timer-delay" ms (300 by default; at once below 1), for
// instance to switch a page during a drag ("modulation-drag-target"). Its view is chosen by
// "view": "button", "smartcomponent" or "smartcomponentmousegroup".
//
// Thread: message thread only.

#include <cstdint>
#include <memory>
#include <string>
#include <utility>

#include <rapidxml.hpp>

#include "core/component/SmartComponentMouseGroup.h"
#include "core/widgets/buttons/Button.h"
#include "core/graphics/SteadyTimers.h"

namespace Tarvel::JuceTarvelLib
{

template <class View>
class ModulationDragTargetT : public View, public juce::DragAndDropTarget, public SteadyTimer
{
public:
    static constexpr int32_t kDefaultDelayMs = 300;

    // The view is built from viewArgs (a name; a name and the toggle flag for a button).
    template <class... ViewArgs>
    explicit ModulationDragTargetT(int32_t delayMs, ViewArgs&&... viewArgs)
        : View(std::forward<ViewArgs>(viewArgs)...)
        , m_delayMs(delayMs)
    {
        RegisterTargetSignal();
    }
    ~ModulationDragTargetT() override;

    bool isInterestedInDragSource(const juce::DragAndDropTarget::SourceDetails& details) override;
    void itemDragEnter(const juce::DragAndDropTarget::SourceDetails& details) override;
    void itemDragMove(const juce::DragAndDropTarget::SourceDetails&) override {}
    void itemDragExit(const juce::DragAndDropTarget::SourceDetails& details) override;
    void itemDropped(const juce::DragAndDropTarget::SourceDetails&) override {}
    void timerCallback() override;

    int32_t GetDelay() const { return m_delayMs; }

private:
    struct TargetSignal;
    void RegisterTargetSignal();

    // Shared so that its type may stay incomplete here.
    std::shared_ptr<TargetSignal> m_signal;
    int32_t m_delayMs;
};

extern template class ModulationDragTargetT<Button>;
extern template class ModulationDragTargetT<DeclarativeUI::SmartComponent>;
extern template class ModulationDragTargetT<DeclarativeUI::SmartComponentMouseGroup>;

namespace ModulationDragTarget
{
// The form the "view" attribute names; any other view is an error.
std::unique_ptr<DeclarativeUI::SmartComponent> Create(const rapidxml::xml_node<>& node, const std::string& name,
                                                      DeclarativeUI::SShared& context);
} // namespace ModulationDragTarget

} // namespace Tarvel::JuceTarvelLib
