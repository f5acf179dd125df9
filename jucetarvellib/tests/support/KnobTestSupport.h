// Shared fixture of the plain knob tests: generated strips and cap images in a private
// resource folder, fake parameters, and synthetic mouse events.
#pragma once

#include <gtest/gtest.h>

#include <memory>
#include <string>

#include "ImageFixtures.h"
#include "FakeParameters.h"
#include "SliderTestSupport.h"
#include "core/graphics/TarvelImageManager.h"
#include "core/widgets/knobs/Slider.h"

namespace KnobTest
{
using namespace SliderTest;
using namespace GraphicsTest;

// A left-button (or other) event at (x, y) of the component, pressed at (downX, downY).
inline juce::MouseEvent Event(juce::Component& c, float x, float y, juce::ModifierKeys mods = {}, float downX = -1,
                              float downY = -1)
{
    const juce::ModifierKeys buttons =
        mods.isAnyMouseButtonDown() ? mods : mods.withFlags(juce::ModifierKeys::leftButtonModifier);
    return Tarvel::JuceTarvelLib::DeclarativeUI::MakeSyntheticMouseEvent(
        {x, y}, &c, {downX < 0 ? x : downX, downY < 0 ? y : downY}, buttons);
}

class KnobFixture : public ::testing::Test
{
protected:
    void SetUp() override
    {
        TarvelImageManager::DestroyInstance();
        // Frame k of "knob_64.png" is "knob_64<k>.png", its red channel k.
        for (int k = 1; k <= 64; ++k)
            WriteFile(resources.Resources() / ("knob_64" + std::to_string(k) + ".png"),
                      Png(4, 4, juce::Colour(static_cast<uint8_t>(k), 0, 0)));
        for (int k = 1; k <= 31; ++k)
            WriteFile(resources.Resources() / ("dial_31" + std::to_string(k) + ".png"), Png(4, 4));
        WriteFile(resources.Resources() / "cap.png", Png(20, 10, juce::Colours::lime));
        registry.At(1).mapping.min = 0.f;
        registry.At(1).mapping.max = 100.f;
    }
    void TearDown() override { TarvelImageManager::DestroyInstance(); }

    // A slider built by the creator of "knob" from one element, bound to parameter 1, laid
    // out at w x h as the builder does.
    template <class T = Tarvel::JuceTarvelLib::Slider>
    std::unique_ptr<T> Make(const std::string& element, int w = 100, int h = 200)
    {
        XmlFixture xml(element);
        xml.context.parameterControllerGenerator = &generator;
        auto made = T::Create(*xml.node, "k", xml.context, nullptr);
        made->setBounds(0, 0, w, h);
        made->UpdateAfterChildrenLoading();
        return made;
    }

    void Set(int32_t id, float value)
    {
        registry.At(id).value = value;
        registry.Notify(id);
    }
    float Value(int32_t id = 1) { return registry.At(id).value; }

    ScopedResources resources{"knobtest"};
    FakeRegistry registry;
    FakeGenerator generator{registry};
};

} // namespace KnobTest
