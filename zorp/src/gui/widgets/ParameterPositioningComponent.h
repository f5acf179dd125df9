#pragma once

// A marker that places itself vertically in its parent from the value of a parameter (a
// reference level beside a meter), can be dragged to a new value that snaps to the level
// table, and watches further level parameters: when one reaches the marker's level, the text
// of its first child takes a peak colour until the peak is cleared (a click, a new value, a
// release after a drag, or the "PeakDetectionEnabled" slot).
//
// A value of a continuous parameter that the level table does not hold is written back as the
// -6 dB position: the device then gets a level the marker can show.
//
// Thread: message thread only.

#include <array>
#include <cstdint>
#include <string>
#include <utility>
#include <vector>

#include "core/binding/IViewControlled.h"
#include "core/component/SmartComponent.h"
#include "math/mapping/PotardMappingHolder.h"

namespace Tarvel::JuceTarvelLib
{

namespace DeclarativeUI
{
class UIBuilder;
}

class ParameterPositioningComponent : public DeclarativeUI::SmartComponent,
                                      public DeclarativeUI::IViewControlled,
                                      public DeclarativeUI::ISmartComponentListener
{
public:
    using XmlNode = rapidxml::xml_node<>;

    // (dB, normalised position) pairs.
    static const std::array<std::pair<int, float>, 9> kLevelTable;
    static constexpr float kMinus6DbPosition = 0.165374994f;

    static ParameterPositioningComponent* Create(const XmlNode& node, const std::string& name,
                                                 DeclarativeUI::UIBuilder& builder);

    ParameterPositioningComponent(const std::string& name, DeclarativeUI::IParameterControllerGenerator* generator,
                                  const std::vector<int32_t>& paramIds);
    ~ParameterPositioningComponent() override;

    void UpdateAfterChildrenLoading() override;
    void UpdateChildrenLayout() override;
    void UpdateViewFromModel(int32_t id) override;
    void onSmartComponentClicked(DeclarativeUI::SmartComponent*, const juce::MouseEvent& e) override;
    void onSmartComponentMouseEnter(DeclarativeUI::SmartComponent*, const juce::MouseEvent& e) override;
    void onSmartComponentMouseExit(DeclarativeUI::SmartComponent*, const juce::MouseEvent& e) override;
    void onSmartComponentMouseUp(DeclarativeUI::SmartComponent*, const juce::MouseEvent& e) override;
    void onSmartComponentMouseDrag(DeclarativeUI::SmartComponent*, const juce::MouseEvent& e) override;

    void UpdatePosition();
    // The component's top for vertical offset d (pixels, already scaled) from the press point
    // y in the parent: the snapped level position the drag writes.
    float SnappedPositionForTop(int y) const;
    void SetPeakDetectionEnabled(int value);
    void ClearPeak();

    MappingTools::PotardMappingHolder mapping;
    int32_t positionedId = -1;
    std::vector<float> positions;
    int startPadding = 0;
    int positionOffset = 0;
    bool discrete = false;
    bool bottomToTop = false;
    bool draggable = false;
    bool dragging = false;
    juce::Colour peakColour;
    juce::Colour disabledPeakColour;
    juce::Colour normalColour;
    std::vector<int32_t> watchedIds;
    int currentLevel = 0;
    bool peakShown = false;
    bool peakDetectionEnabled = true;
    DeclarativeUI::SmartComponent* referenceChild = nullptr;

private:
    float Span() const;
    int ParentHeight() const;
    void WritePosition(float position);
};

} // namespace Tarvel::JuceTarvelLib
