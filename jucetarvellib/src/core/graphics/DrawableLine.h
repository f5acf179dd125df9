#pragma once

#include <array>

#include "core/graphics/StrokeDrawable.h"

namespace Tarvel::JuceTarvelLib
{

// A stroke along one segment, kept as fractions of the parent area so that it follows the
// owner's size. Its look comes from the "line-" stroke attributes.
// Threads: message thread, as every drawable (see AttributesHolder).
class DrawableLine : public StrokeDrawable
{
public:
    using Line = std::array<float, 4>; // x1, y1, x2, y2

    explicit DrawableLine(std::string title = {})
        : StrokeDrawable(std::move(title))
    {
    }
    ~DrawableLine() override = default;

    void Draw(juce::Graphics& g) const override;
    // Reads the look under "line-" and the end points "x1", "y1", "x2", "y2"; the prefix and the
    // bounds flag are not used.
    void InitFromXML(const XmlNode& node, const XmlNode* style, const BasicShared& context, const std::string& prefix,
                     bool readBounds) override;

    // End points in pixels of the current parent area; the zero line without a usable area.
    void SetLine(float x1, float y1, float x2, float y2);
    Line GetLine() const;
    float GetX1() const { return GetLine()[0] * FindParentArea().getWidth(); }

private:
    std::optional<Line> m_line;
};

} // namespace Tarvel::JuceTarvelLib
