// The animated behaviours over the real builder, on a clock the test steps, with strips of four
// 8×8 frames in distinct colours written into the fixture's resource folder.
#pragma once

#include <juce_graphics/juce_graphics.h>

#include "BehaviourFixture.h"
#include "core/actions/animation/AnimationClock.h"

namespace AnimationTest
{

using namespace BehaviourTest;

inline const juce::Colour kFrameColours[4] = {juce::Colour(0xFFFF0000u), juce::Colour(0xFF00FF00u),
                                              juce::Colour(0xFF0000FFu), juce::Colour(0xFFFFFF00u)};

// Frames base1.png … base4.png in the folder: red, green, blue, yellow.
inline void WriteStripFrames(const std::filesystem::path& folder, const std::string& base)
{
    for (int i = 0; i < 4; ++i)
    {
        juce::Image image(juce::Image::ARGB, 8, 8, true);
        image.clear(image.getBounds(), kFrameColours[i]);
        juce::MemoryOutputStream png;
        juce::PNGImageFormat().writeImageToStream(image, png);
        std::ofstream(folder / (base + std::to_string(i + 1) + ".png"), std::ios::binary)
            .write(static_cast<const char*>(png.getData()), static_cast<std::streamsize>(png.getDataSize()));
    }
}

class AnimationFixture : public BehaviourFixture
{
protected:
    void SetUp() override
    {
        BehaviourFixture::SetUp();
        SetAnimationClock([this] { return now; });
    }
    void TearDown() override
    {
        BehaviourFixture::TearDown();
        SetAnimationClock({});
    }
    void Advance(int ms) { now += static_cast<int64_t>(ms) * 1000000; }

    void WriteStrip(const std::string& base) { WriteStripFrames(folder.Path(), base); }
    // The colour painted at the middle of a component.
    static juce::Colour Probe(juce::Component& component)
    {
        const juce::Image shot = component.createComponentSnapshot(component.getLocalBounds(), false);
        return shot.getPixelAt(shot.getWidth() / 2, shot.getHeight() / 2);
    }

    int64_t now = 1000000000;
};

} // namespace AnimationTest
