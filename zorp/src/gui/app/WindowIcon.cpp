#include "gui/app/WindowIcon.h"

#include <future>
#include <memory>
#include <mutex>
#include <system_error>
#include <thread>

#include <juce_gui_basics/juce_gui_basics.h>

#include "WindowIconSvg.h"

namespace Tarvel::Baltaro
{

namespace
{

std::vector<Platform::WindowIconImage> DrawWindowIconImages()
{
    std::vector<Platform::WindowIconImage> images;
    const std::unique_ptr<juce::XmlElement> svg = juce::XmlDocument::parse(juce::String::fromUTF8(kWindowIconSvg));
    const std::unique_ptr<juce::Drawable> icon = svg != nullptr ? juce::Drawable::createFromSVG(*svg) : nullptr;
    if (icon == nullptr)
        return images;
    for (const int size : {16, 32, 48, 64, 128})
    {
        juce::Image image(juce::Image::ARGB, size, size, true, juce::SoftwareImageType());
        {
            juce::Graphics g(image);
            icon->drawWithin(g, juce::Rectangle<float>(0.0f, 0.0f, static_cast<float>(size), static_cast<float>(size)),
                             juce::RectanglePlacement::centred, 1.0f);
        }
        Platform::WindowIconImage taken;
        taken.size = size;
        taken.pixels.reserve(static_cast<size_t>(size * size));
        const juce::Image::BitmapData pixels(image, juce::Image::BitmapData::readOnly);
        for (int y = 0; y < size; ++y)
            for (int x = 0; x < size; ++x)
                taken.pixels.push_back(pixels.getPixelColour(x, y).getARGB());
        images.push_back(std::move(taken));
    }
    return images;
}

std::mutex g_aheadMutex;
std::future<std::vector<Platform::WindowIconImage>> g_drawnAhead;

} // namespace

std::vector<Platform::WindowIconImage> WindowIconImages()
{
    std::future<std::vector<Platform::WindowIconImage>> ahead;
    {
        std::lock_guard<std::mutex> lock(g_aheadMutex);
        ahead = std::move(g_drawnAhead);
    }
    return ahead.valid() ? ahead.get() : DrawWindowIconImages();
}

void EndWindowIconImagesAhead()
{
    std::future<std::vector<Platform::WindowIconImage>> ahead;
    {
        std::lock_guard<std::mutex> lock(g_aheadMutex);
        ahead = std::move(g_drawnAhead);
    }
    if (ahead.valid())
        ahead.wait();
}

void MakeWindowIconImagesAhead()
{
    std::packaged_task<std::vector<Platform::WindowIconImage>()> draw(&DrawWindowIconImages);
    std::future<std::vector<Platform::WindowIconImage>> drawn = draw.get_future();
    try
    {
        std::thread(std::move(draw)).detach();
    }
    catch (const std::system_error&)
    {
        return; // no thread: drawn when asked for
    }
    std::lock_guard<std::mutex> lock(g_aheadMutex);
    g_drawnAhead = std::move(drawn);
}

} // namespace Tarvel::Baltaro
