/*
 * Reads the image name of a composite drawable and paints the resolved file as one layer of the
 * drawable. InitFromXML keeps only a path, and DrawImage asks the image manager for the pixels at
 * each paint. While the path is empty, the other layers are painted alone.
 */
#include "core/graphics/DrawableImage.h"

#include "language/description/XMLUtils.h"
#include "core/graphics/TarvelImageManager.h"

namespace Tarvel::JuceTarvelLib
{

void DrawableImage::InitFromXML(const XmlNode& node, const XmlNode* style, const BasicShared& context,
                                const std::string& prefix, bool readBounds)
{
    TDrawable::InitFromXML(node, style, context, prefix, readBounds);
    const std::optional<std::string> name = ReadExpandedText(context, "bg-image", node, style);
    if (!name.has_value())
        return;
    if (name->empty())
    {
        m_imagePath.clear();
        return;
    }
    std::string path;
    // Resolving into a local first leaves the current path untouched when the name can't be
    // resolved.
    if (TarvelImageManager::GetInstance()->ResolveImageStripPath(*name, path, false, true))
        m_imagePath = path;
}

void DrawableImage::DrawImage(juce::Graphics& g) const
{
    if (m_imagePath.empty())
        return;
    TarvelImageManager* images = TarvelImageManager::GetInstance();
    juce::Image image = images->GetImage(m_imagePath);
    // A null image gets one reload and a second request; if that fails too, the layer is left out.
    if (image.isNull())
    {
        images->ReloadImage(m_imagePath);
        image = images->GetImage(m_imagePath);
        if (image.isNull())
            return;
    }
    // Declared outside the block so that the rounded clip still holds for drawImageTransformed and
    // is undone on return, before Draw paints the border.
    std::optional<juce::Graphics::ScopedSaveState> saved;
    if (GetRoundedCorners() != 0 && GetRoundedCornersSize() > 0.0f)
    {
        saved.emplace(g);
        const DrawableShape shape = GetShapePath();
        juce::Path clip;
        if (shape.kind == DrawableShape::Path)
            clip = shape.path;
        else if (shape.kind == DrawableShape::Ellipse)
            clip.addEllipse(shape.bounds);
        else
            clip.addRectangle(shape.bounds);
        g.reduceClipRegion(clip);
    }
    const juce::AffineTransform transform = juce::RectanglePlacement(juce::RectanglePlacement::stretchToFit)
                                                .getTransformToFit(image.getBounds().toFloat(), GetBounds());
    g.drawImageTransformed(image, transform, false);
}

void DrawableImage::Draw(juce::Graphics& g) const
{
    AssertMessageThread();
    DrawBackground(g);
    DrawImage(g);
    DrawBorder(g);
    DrawText(g);
    DrawForeground(g);
}

} // namespace Tarvel::JuceTarvelLib
