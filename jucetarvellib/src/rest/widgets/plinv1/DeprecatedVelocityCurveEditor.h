#pragma once

// The older velocity-curve editor ("velocitycurveeditor" in the older keyboard instrument's
// build): the older point-curve editor bound to (x, y) parameter pairs, one pair a point. It
// holds at most as many points as there are pairs; every change of the curve writes the points'
// normalised places into the pairs, in the curve's order (x 0 .. 1 left to right, y 0 .. 1
// bottom to top).
//
// Thread: the message thread only.

#include <memory>
#include <vector>

#include "core/binding/IViewControlled.h"
#include "rest/widgets/plinv1/DeprecatedBasicCurveEditor.h"
#include "rest/widgets/plinv1/VelocityProfiles.h"

namespace Tarvel::JuceTarvelLib
{

namespace DeclarativeUI
{
class SShared;
}

class DeprecatedVelocityCurveEditor : public DeprecatedBasicCurveEditor, public DeclarativeUI::IViewControlled
{
public:
    // Errors (Tarvel::CException): an odd number of parameters.
    DeprecatedVelocityCurveEditor(const std::string& name, DeclarativeUI::IParameterControllerGenerator* generator,
                                  const std::vector<int32_t>& paramIds, bool firstXFixed, bool lastXFixed, int gapSize);

    static std::unique_ptr<DeprecatedVelocityCurveEditor>
    Create(const rapidxml::xml_node<>& node, const std::string& title, DeclarativeUI::SShared& context,
           DeclarativeUI::IParameterControllerGenerator* generator);

    int GetMaxPoints() const { return m_maxPoints; }
    // Each point's left edge over the free width and its top edge over the free height, y upward.
    std::vector<VelocityPoint> GetNormalizedPoints() const;
    // Replaces the curve by these points (x, y in 0 .. 1, y upward) and clears the modified
    // flag. Errors (Tarvel::CException): more points than the editor holds, or fewer than two,
    // before the curve is touched.
    void LoadPoints(const std::vector<VelocityPoint>& points);

    void mouseDown(const juce::MouseEvent& e) override;
    void PointDragged(int index, juce::Point<int> topLeft) override;
    void PointPressed(int index, const juce::MouseEvent& e) override;
    void UpdateViewFromModel(int32_t) override {}

    void WriteCurveToParameters();

private:
    std::vector<int32_t> m_pairParams;
};

} // namespace Tarvel::JuceTarvelLib
