#pragma once

#include "core/graphics/ColouredDrawable.h"

namespace Tarvel::JuceTarvelLib
{

// Fills an outline with a colour or a gradient: the background and foreground of a TDrawable.
// Threads: message thread, as every drawable (see AttributesHolder).
class FilledDrawable : public ColouredDrawable
{
public:
    explicit FilledDrawable(std::string title = {})
        : ColouredDrawable(std::move(title))
    {
    }
    ~FilledDrawable() override = default;

    const AttributeTable& GetAttributeDescriptors() const override;
    void Draw(juce::Graphics& g) const override;
    void InitFromXML(const XmlNode& node, const XmlNode* style, const BasicShared& context, const std::string& prefix,
                     bool readBounds) override;

    void DrawShape(juce::Graphics& g, const DrawableShape& shape) const;
};

} // namespace Tarvel::JuceTarvelLib
