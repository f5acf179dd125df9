#pragma once

// N band levels shown as a closed, smooth blob around the centre: each band has a fixed
// direction and its level pushes the curve outwards there. The inside is filled with a radial
// gradient whose opacity grows with the mean level, and the curve is outlined; drawn with
// OpenGL.
//
// Thread: the message thread, except RenderOpenGLContent (the view's OpenGL pass, under the
// message manager's lock), which rebuilds the curve when a parameter or the layout marked it.

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "core/binding/IViewControlledWithParamList.h"
#include "core/component/SmartComponent.h"
#include "core/graphics/gl/GLGeometry.h"

namespace Tarvel::JuceTarvelLib
{

namespace DeclarativeUI
{
class SShared;
}

class CircularBandsViewer : public DeclarativeUI::SmartComponent, public DeclarativeUI::IViewControlledWithParamList
{
public:
    CircularBandsViewer(const std::string& name, DeclarativeUI::IParameterControllerGenerator* generator,
                        uint64_t bands, const std::vector<int32_t>& paramIds, const std::vector<std::string>& names);

    // The "circular-bands-view" element. Errors are Tarvel::CException.
    static std::unique_ptr<CircularBandsViewer> Create(const XmlNode& node, const std::string& name,
                                                       DeclarativeUI::SShared& context,
                                                       DeclarativeUI::IParameterControllerGenerator* generator);

    void UpdateViewFromModel(int32_t id) override;
    void UpdateChildrenLayout() override;
    void RenderOpenGLContent() override;

    // Rebuilds the curve's points, its outline and the eased level.
    void RebuildCurve();
    // An alpha byte of a fraction, ties to even.
    static uint8_t AlphaOf(float fraction);
    static float EaseInOut(float level);

    const GLPoints& GetCurvePoints() const { return m_points; }
    float GetLevel() const { return m_level; }
    bool IsDirty() const { return m_dirty; }

    juce::Colour colour{0xFFFF0000u};

private:
    bool m_dirty = false;
    std::vector<float> m_outline;
    GLPoints m_points;
    float m_level = 0.0f;
    uint64_t m_bands;
    std::vector<float> m_angles;
};

} // namespace Tarvel::JuceTarvelLib
