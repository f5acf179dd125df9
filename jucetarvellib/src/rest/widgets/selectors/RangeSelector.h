#pragma once

// Two draggable markers, a start and a stop, over a keyboard child (the child named after the
// selector with "_Child"), bound to two normalised parameters with start <= stop; outside the
// range the keyboard is shaded ("rangeselector"). Optional split parameters drive the markers
// from elsewhere.
//
// Thread: the message thread only.

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include <juce_gui_basics/juce_gui_basics.h>

#include "core/binding/IViewControlled.h"
#include "core/component/SmartComponent.h"

namespace Tarvel::JuceTarvelLib
{

class RangeSelector : public DeclarativeUI::SmartComponent, public DeclarativeUI::IViewControlled
{
public:
    static constexpr int32_t kNoSplit = -1;

    // Entry 0 of the ids is the start, entry 1 the stop; errors are Tarvel::CException.
    RangeSelector(const std::string& name, DeclarativeUI::IParameterControllerGenerator* generator,
                  const std::vector<int32_t>& paramIds, std::vector<juce::Image> markerImages);
    ~RangeSelector() override;

    // The creator of "rangeselector".
    static std::unique_ptr<RangeSelector> Create(const rapidxml::xml_node<>& node, const std::string& name,
                                                 DeclarativeUI::SShared& context);

    void SetSplitParams(int32_t stopId, int32_t startId)
    {
        m_splitStop = stopId;
        m_splitStart = startId;
    }
    void SetSelectorColour(juce::Colour colour) { m_selectorColour = colour; }

    void mouseDown(const juce::MouseEvent& e) override;
    void mouseDrag(const juce::MouseEvent& e) override;
    void mouseUp(const juce::MouseEvent& e) override;
    void UpdateAfterChildrenLoading() override;
    void InitAfterAllGUILoaded() override;
    void PaintOver(juce::Graphics& g) override;
    void UpdateChildrenLayout() override;
    void UpdateViewFromModel(int32_t id) override;

    using DeclarativeUI::IViewControlled::RegisterSignalImpl;
    using DeclarativeUI::IViewControlled::RegisterSlotImpl;
    using SmartComponent::RegisterSignalImpl;
    using SmartComponent::RegisterSlotImpl;

    // The marker's x position for a value, in the selector's coordinates.
    int MarkerPosition(float value) const;

    juce::Component* GetKeyboard() const { return m_keyboard; }
    bool IsDragging() const { return m_dragging; }
    int32_t GetSelectedParam() const { return m_selected; }
    float GetGrabTolerance() const { return m_grabTolerance; }
    int32_t GetStartId() const { return GetParamIdFromIdx(size_t{0}); }
    int32_t GetStopId() const { return GetParamIdFromIdx(size_t{1}); }

private:
    float Value(int32_t id);
    // Writes the selected marker's parameter within one gesture.
    void WriteSelected(float value);

    juce::Component::SafePointer<juce::Component> m_keyboard;
    bool m_dragging = false;
    int32_t m_selected = kNoSplit;
    // Absent split parameters stay "none": parameter 0 is a real parameter.
    int32_t m_splitStop = kNoSplit;
    int32_t m_splitStart = kNoSplit;
    int m_initialWidth = 1;
    bool m_loaded = false;
    float m_grabTolerance = 10.0f;
    std::vector<juce::Image> m_images;
    juce::Colour m_selectorColour{0x00FFFFFFu};
};

} // namespace Tarvel::JuceTarvelLib
