/*
 * Decides whether a painting can be kept as an image, draws it into that image and copies it back.
 * GridFor yields the pixel grid, Remake fills the image for it, and Copy relies on the grid Remake
 * stored, so it must follow a completed Remake.
 */
#include "PaintCache.h"

#include <cmath>
#include <cstdint>

namespace Tarvel::JuceTarvelLib
{

namespace
{
// 4 M pixels (16 MB): far beyond any slider; larger areas are drawn straight.
constexpr int64_t kMaxPixels = int64_t{1} << 22;
// Bounds the float-to-int conversions of the area's pixels.
constexpr float kMaxCoordinate = 1.0e7f;
} // namespace

void PaintCacheImage::SetEnabled(bool on)
{
    m_enabled = on;
    if (!on)
        Clear();
}

std::optional<PaintCacheImage::Grid> PaintCacheImage::GridFor(juce::Graphics& g, juce::Rectangle<float> area) const
{
    if (!m_enabled)
        return std::nullopt;
    juce::LowLevelGraphicsContext& context = g.getInternalContext();
    if (context.isVectorDevice())
        return std::nullopt;
    const float scale = context.getPhysicalPixelScaleFactor();
    // The negated test also turns away a NaN scale, as the next one does for NaN coordinates.
    if (!(scale > 0.f && scale < kMaxCoordinate))
        return std::nullopt;
    const juce::Rectangle<float> device = area * scale;
    if (!(std::abs(device.getX()) < kMaxCoordinate && std::abs(device.getY()) < kMaxCoordinate &&
          device.getWidth() < kMaxCoordinate && device.getHeight() < kMaxCoordinate))
        return std::nullopt;
    // Rounds outwards so that partly covered pixels are kept: 0.5 to 20.5 becomes 0 to 21.
    const juce::Rectangle<int> pixels = device.getSmallestIntegerContainer();
    if (pixels.isEmpty() || int64_t{pixels.getWidth()} * pixels.getHeight() > kMaxPixels)
        return std::nullopt;
    return Grid{scale, pixels};
}

void PaintCacheImage::Remake(const Grid& grid, const std::function<void(juce::Graphics&)>& draw)
{
    const int w = grid.pixels.getWidth(), h = grid.pixels.getHeight();
    // An image of the same size must be emptied first, or translucent paint would blend with the
    // previous drawing.
    if (m_image.isValid() && m_image.getWidth() == w && m_image.getHeight() == h)
        m_image.clear(m_image.getBounds());
    else
        m_image = juce::Image(juce::Image::ARGB, w, h, true, juce::SoftwareImageType());
    // No grid until the image is complete: a drawing cut short is never copied.
    m_grid = {};
    {
        juce::Graphics target(m_image);
        target.addTransform(
            juce::AffineTransform::scale(grid.scale)
                .translated(static_cast<float>(-grid.pixels.getX()), static_cast<float>(-grid.pixels.getY())));
        draw(target);
    }
    m_grid = grid;
}

void PaintCacheImage::Copy(juce::Graphics& g) const
{
    const juce::Graphics::ScopedSaveState saved(g);
    // Undoes Remake's transform: with scale 2 and origin pixel 20, the image lands at 10 units,
    // which the context scales back to pixel 20.
    g.setOpacity(1.f);
    g.drawImageTransformed(m_image, juce::AffineTransform::translation(static_cast<float>(m_grid.pixels.getX()),
                                                                       static_cast<float>(m_grid.pixels.getY()))
                                        .scaled(1.f / m_grid.scale));
}

} // namespace Tarvel::JuceTarvelLib
