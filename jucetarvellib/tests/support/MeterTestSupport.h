// Shared fixtures of the display widget tests: a parsed element with a build context whose
// parameter names are their ids, fake parameters, and painting into an image.
#pragma once

#include <gtest/gtest.h>

#include <functional>
#include <memory>
#include <string>

#include "FakeParameters.h"
#include "SliderTestSupport.h"

namespace MeterTest
{
using namespace Tarvel::JuceTarvelLib;
using namespace Tarvel::JuceTarvelLib::DeclarativeUI;
using SliderTest::FakeGenerator;
using SliderTest::FakeRegistry;
using SliderTest::SliderErrorOf;

// An element parsed with a context that creates fake controllers.
class Fixture : public SliderTest::XmlFixture
{
public:
    explicit Fixture(const std::string& element)
        : XmlFixture(element)
        , generator(registry)
    {
        context.parameterControllerGenerator = &generator;
    }
    FakeRegistry registry;
    FakeGenerator generator;
};

// The component painted into an ARGB image of its size over a black background.
inline juce::Image Paint(juce::Component& component)
{
    juce::Image image(juce::Image::ARGB, component.getWidth(), component.getHeight(), true);
    juce::Graphics g(image);
    g.fillAll(juce::Colours::black);
    component.paintEntireComponent(g, false);
    return image;
}

} // namespace MeterTest
