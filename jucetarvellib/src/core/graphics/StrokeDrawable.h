#pragma once

#include "core/graphics/ColouredDrawable.h"

namespace Tarvel::JuceTarvelLib
{

// Strokes an outline with a thickness, a colour or a gradient and an optional dash: the border
// of a TDrawable. Thickness and dash length are sizes at render scale 1.
// Threads: message thread, as every drawable (see AttributesHolder).
class StrokeDrawable : public ColouredDrawable
{
public:
    explicit StrokeDrawable(std::string title = {})
        : ColouredDrawable(std::move(title))
    {
    }
    ~StrokeDrawable() override = default;

    const AttributeTable& GetAttributeDescriptors() const override;
    void Draw(juce::Graphics& g) const override;
    void InitFromXML(const XmlNode& node, const XmlNode* style, const BasicShared& context, const std::string& prefix,
                     bool readBounds) override;

    void DrawShape(juce::Graphics& g, const DrawableShape& shape) const;

    // Dashes along one outline at the most; shorter dashes are drawn longer.
    static constexpr float kMaxDashes = 10000.0f;

    float GetThickness() const;
    void SetThickness(float thickness) { SetScaledProperty(m_thickness, thickness); }
    // The thickness a stroke gets: a positive thickness below 0.1 is drawn 0.1 wide.
    float GetDrawnThickness() const;
    float GetDashLength() const;
    void SetDashLength(float length) { SetScaledProperty(m_dashLength, length); }

private:
    std::optional<float> m_thickness;
    std::optional<float> m_dashLength;
};

} // namespace Tarvel::JuceTarvelLib
