#pragma once

#include <string>

#include "core/graphics/TDrawable.h"

namespace Tarvel::JuceTarvelLib
{

// A composite drawable that paints an image file, stretched to its bounds, between its
// background and its border. Clipped to the rounded outline when the corners are rounded.
// Threads: message thread, as every drawable (see AttributesHolder).
class DrawableImage : public TDrawable
{
public:
    explicit DrawableImage(std::string title = {})
        : TDrawable(std::move(title))
    {
    }
    ~DrawableImage() override = default;

    void Draw(juce::Graphics& g) const override;
    // The composite's attributes, then "bg-image" (no prefix): a name the image manager
    // resolves replaces the image, an empty one removes it, an unresolved one keeps it.
    void InitFromXML(const XmlNode& node, const XmlNode* style, const BasicShared& context, const std::string& prefix,
                     bool readBounds) override;

    const std::string& GetImagePath() const { return m_imagePath; }
    // Replaces the image file only when it is another one.
    void SetImagePath(const std::string& path)
    {
        if (path != m_imagePath)
        {
            m_imagePath = path;
            NotifyChanged();
        }
    }

private:
    void DrawImage(juce::Graphics& g) const;

    std::string m_imagePath;
};

} // namespace Tarvel::JuceTarvelLib
