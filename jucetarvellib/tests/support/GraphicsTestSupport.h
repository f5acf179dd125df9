#pragma once

#include <functional>
#include <memory>
#include <string>

#include <gtest/gtest.h>
#include <juce_graphics/juce_graphics.h>

#include "CException.h"
#include "language/description/BasicShared.h"
#include "ParsedXmlDocument.h"
#include "BasicToolsTestSupport.h"
#include "core/graphics/IDrawable.h"

namespace GraphicsTest
{

// One element parsed from text, kept alive with its document.
class Node
{
public:
    explicit Node(std::string xml)
        : m_document(std::make_unique<ParsedXmlDocument>(std::move(xml), false, "test"))
    {
    }
    const rapidxml::xml_node<>& operator*() const { return *m_document->GetRootNode(); }
    const rapidxml::xml_node<>* get() const { return m_document->GetRootNode(); }

private:
    std::unique_ptr<ParsedXmlDocument> m_document;
};

// The message of the Tarvel::CException the action throws, without its location;
// "<no error>" when it throws nothing.
inline std::string GraphicsErrorOf(const std::function<void()>& action)
{
    const std::string what = TestSupport::MessageOf(action);
    return what == "(no exception)" ? "<no error>" : what.substr(0, what.rfind('('));
}

// Paints into a white image of the given size and keeps it for probing.
class Canvas
{
public:
    Canvas(int width, int height)
        : image(juce::Image::ARGB, width, height, true)
    {
        juce::Graphics g(image);
        g.fillAll(juce::Colours::white);
    }
    void Paint(const std::function<void(juce::Graphics&)>& paint)
    {
        juce::Graphics g(image);
        paint(g);
    }
    void Paint(const Tarvel::JuceTarvelLib::IDrawable& drawable)
    {
        Paint([&drawable](juce::Graphics& g) { drawable.Draw(g); });
    }
    juce::Colour At(int x, int y) const { return image.getPixelAt(x, y); }
    bool IsWhite(int x, int y) const { return At(x, y) == juce::Colours::white; }
    // Count of pixels in the rectangle that differ from white.
    int PaintedIn(juce::Rectangle<int> area) const
    {
        int count = 0;
        for (int y = area.getY(); y < area.getBottom(); ++y)
            for (int x = area.getX(); x < area.getRight(); ++x)
                count += IsWhite(x, y) ? 0 : 1;
        return count;
    }

    juce::Image image;
};

// Colours are compared channel by channel within a tolerance, since gradients and
// anti-aliasing round.
inline bool Near(juce::Colour a, juce::Colour b, int tolerance = 3)
{
    return std::abs(a.getRed() - b.getRed()) <= tolerance && std::abs(a.getGreen() - b.getGreen()) <= tolerance &&
           std::abs(a.getBlue() - b.getBlue()) <= tolerance && std::abs(a.getAlpha() - b.getAlpha()) <= tolerance;
}

// Counts the repaint requests a drawable tree sends.
class RepaintCounter : public Tarvel::JuceTarvelLib::IDrawable::RepaintHandler
{
public:
    void RepaintDrawable(Tarvel::JuceTarvelLib::IDrawable& drawable) override
    {
        ++count;
        last = &drawable;
    }
    int count = 0;
    const Tarvel::JuceTarvelLib::IDrawable* last = nullptr;
};

} // namespace GraphicsTest
