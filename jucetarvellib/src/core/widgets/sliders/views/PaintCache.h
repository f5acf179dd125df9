#pragma once

// A piece of a slider's painting kept as an image on the device's pixel grid and copied in
// again while it still stands for what would be drawn: the caller's key (everything the
// painting reads: colours, sizes, places in the component's coordinates) and the grid (the
// context's pixel scale and the device pixels the area covers) must both be the same. Copied
// at a whole pixel, the image gives the pixels drawing would, up to the rounding of one more
// blend. That holds while the component's origin falls on a device pixel (integer display
// scales); elsewhere JUCE resamples the copy. Message thread only.

#include <functional>
#include <optional>

#include <juce_graphics/juce_graphics.h>

namespace Tarvel::JuceTarvelLib
{

class PaintCacheImage
{
public:
    // Off: every paint draws straight into the context and nothing is kept.
    void SetEnabled(bool on);
    bool IsEnabled() const { return m_enabled; }
    void Clear() { m_image = {}; }
    bool IsKept() const { return m_image.isValid(); }

protected:
    struct Grid
    {
        float scale = 0.f;           // device pixels per unit
        juce::Rectangle<int> pixels; // device pixels from the component's origin
        bool operator==(const Grid&) const = default;
    };

    // The grid of area in g; none when the painting is drawn straight: caching off, a vector
    // context, no usable scale, an empty or very large area.
    std::optional<Grid> GridFor(juce::Graphics& g, juce::Rectangle<float> area) const;
    // Draws the painting into the image for the grid (the image is reused at the same size).
    void Remake(const Grid& grid, const std::function<void(juce::Graphics&)>& draw);
    // The image at its device pixels, at full opacity whatever g's fill.
    void Copy(juce::Graphics& g) const;

    juce::Image m_image;
    Grid m_grid;

private:
    bool m_enabled = true;
};

// Key: a regular value with ==, standing for everything the painting depends on.
template <class Key>
class PaintCache : public PaintCacheImage
{
public:
    // Paints draw (which paints in the component's coordinates into the context it gets) over
    // area, through the kept image; the image is drawn again first when the key or the grid
    // changed.
    template <class Draw>
    void Paint(juce::Graphics& g, juce::Rectangle<float> area, const Key& key, Draw&& draw)
    {
        const std::optional<Grid> grid = GridFor(g, area);
        if (!grid)
        {
            Clear();
            draw(g);
            return;
        }
        if (!m_image.isValid() || !(*grid == m_grid) || !(key == m_key))
        {
            Remake(*grid, draw);
            m_key = key;
        }
        Copy(g);
    }

private:
    Key m_key{};
};

} // namespace Tarvel::JuceTarvelLib
