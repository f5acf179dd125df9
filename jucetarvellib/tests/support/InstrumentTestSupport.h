// Shared helpers of the instrument widget tests: fake parameters, XML fixtures, PNG key images
// written into a temporary resources folder, and synthetic mouse events.
#pragma once

#include <string>

#include "ImageFixtures.h"
#include "SliderTestSupport.h"
#include "FakeParameters.h"
#include "core/component/SmartComponent.h"
#include "core/graphics/TarvelImageManager.h"

namespace InstrumentTest
{
using namespace SliderTest;
using namespace GraphicsTest;

inline juce::MouseEvent At(juce::Component& c, float x, float y, juce::Point<float> down = {-1, -1})
{
    if (down.x < 0)
        down = {x, y};
    return Tarvel::JuceTarvelLib::DeclarativeUI::MakeSyntheticMouseEvent(
        {x, y}, &c, down, juce::ModifierKeys().withFlags(juce::ModifierKeys::leftButtonModifier));
}

} // namespace InstrumentTest
