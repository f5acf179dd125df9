/*
 * Renders the embedded SVG once per icon size into a software image and copies it out as rows of
 * ARGB values for the window system.
 */
#include "gui/app/WindowIcon.h"

#include <memory>

#include <juce_gui_basics/juce_gui_basics.h>

#include "WindowIconSvg.h"

namespace Tarvel::Baltaro
{

std::vector<Platform::WindowIconImage> WindowIconImages()
{
    std::vector<Platform::WindowIconImage> images;
    const std::unique_ptr<juce::XmlElement> svg = juce::XmlDocument::parse(juce::String::fromUTF8(kWindowIconSvg));
    const std::unique_ptr<juce::Drawable> icon = svg != nullptr ? juce::Drawable::createFromSVG(*svg) : nullptr;
    // Markup that does not parse and a drawing that cannot be made both end here, with an empty
    // list.
    if (icon == nullptr)
        return images;
    for (const int size : {16, 32, 48, 64, 128})
    {
        juce::Image image(juce::Image::ARGB, size, size, true, juce::SoftwareImageType());
        {
            // The inner scope ends the Graphics before the pixels are read back.
            juce::Graphics g(image);
            icon->drawWithin(g, juce::Rectangle<float>(0.0f, 0.0f, static_cast<float>(size), static_cast<float>(size)),
                             juce::RectanglePlacement::centred, 1.0f);
        }
        Platform::WindowIconImage taken;
        taken.size = size;
        taken.pixels.reserve(static_cast<size_t>(size * size));
        const juce::Image::BitmapData pixels(image, juce::Image::BitmapData::readOnly);
        // Row by row from the top: in the 16-pixel icon, x 3, y 2 lands at index 35.
        for (int y = 0; y < size; ++y)
            for (int x = 0; x < size; ++x)
                taken.pixels.push_back(pixels.getPixelColour(x, y).getARGB());
        images.push_back(std::move(taken));
    }
    return images;
}

} // namespace Tarvel::Baltaro
