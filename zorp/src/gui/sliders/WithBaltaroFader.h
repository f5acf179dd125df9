#pragma once

// The look of the device's level fader: a circular cap (or cap images) and a bar across the
// track at the position of the value 0 of the parameter's scale (0 dB for a level), drawn
// over whatever the view paints. It only draws: values, drags and the wheel belong to the
// magnet zones that the device fader set puts before it.
//
// Thread: message thread only.

#include <cstdint>
#include <functional>
#include <string>

#include <rapidxml.hpp>

#include "core/graphics/AttributesHolder.h"
#include "core/widgets/sliders/features/SliderFeature.h"
#include "core/widgets/sliders/views/PaintCache.h"

namespace Tarvel::JuceTarvelLib
{
namespace DeclarativeUI
{
class SShared;
}
} // namespace Tarvel::JuceTarvelLib

namespace Tarvel::JuceTarvelLib::Baltaro
{

// The fader's settings. "Active" names the zero state: the cap stands at the zero position.
struct BaltaroFaderBase
{
    float mZeroPosition = 0.5f; // normalised position of the value 0, from the mapping
    juce::Colour mInnerCircleColour{0xFFFFFFFFu};
    juce::Colour mInnerCircleHoverColour{0xFFFFFFFFu};
    juce::Colour mInnerCircleActiveColour{0xFF00FFFFu};
    juce::Colour mInnerCircleDisabledColour{0xFF808080u};
    juce::Colour mInnerCircleBorderColour{0x00FFFFFFu};
    juce::Colour mInnerCircleBorderHoverColour{0x00FFFFFFu};
    juce::Colour mInnerCircleBorderActiveColour{0x00FFFFFFu};
    juce::Colour mInnerCircleBorderDisabledColour{0x00FFFFFFu};
    juce::Colour mOuterCircleColour{0x00FFFFFFu};
    juce::Colour mOuterCircleHoverColour{0x00FFFFFFu};
    juce::Colour mOuterCircleActiveColour{0x00FFFFFFu};
    juce::Colour mOuterCircleDisabledColour{0x00FFFFFFu};
    juce::Colour mOuterCircleBorderColour{0xFFFFFFFFu};
    juce::Colour mOuterCircleBorderHoverColour{0xFFFFFFFFu};
    juce::Colour mOuterCircleBorderActiveColour{0xFF00FFFFu};
    juce::Colour mOuterCircleBorderDisabledColour{0xFF808080u};
    float mInnerCircleSize = 0.45f;     // of the outer diameter
    float mInnerCircleHoverSize = 0.8f; // of the outer diameter
    int32_t mOuterCircleWidth = -1;     // pixels at load height; below 1: automatic
    juce::Colour mZeroBarColour{0xFF808080u};
    juce::Colour mZeroBarActiveColour{0xFF00FFFFu};
    bool mDisplayZeroBar = true;
    bool mSplitZeroBar = false;
    int32_t mZeroBarWidth = -1; // pixels at load height; below 1: automatic
    std::string mImage;         // image keys, constants expanded
    std::string mImageHover;
    std::string mImageZeroDb;
};

// The state of the cap, in the order in which they win.
enum class BaltaroFaderState
{
    Disabled,
    Hover,
    Active,
    Normal,
};

// Where the fader draws for the slider's current size and value.
struct BaltaroFaderGeometry
{
    juce::Rectangle<float> thumb; // the cap at the value
    juce::Rectangle<float> zero;  // the cap at the zero position
    bool atZero = false;
    float scale = 1.f; // current height over the height at load
    float line = 1.5f; // line thickness
};

class WithBaltaroFader : public SliderFeature, public BaltaroFaderBase
{
public:
    static void AddAttributeDescriptors(AttributeTable& table);
    // Needs the main parameter bound: its mapping's range must contain 0.
    void Init(const rapidxml::xml_node<>& node, const std::string& name, DeclarativeUI::SShared& context);
    void Paint(juce::Graphics& g);
    // A drag moves the cap with the pointer at any size: one pixel is the cap's travel's
    // share of the value range. Fine drags and the wheel keep the slider's own steps.
    float GetSensitivity(const juce::MouseEvent& e, int32_t paramId);
    // The distance in pixels between the cap's centres at the two ends of the range.
    float GetCapTravel() const;

    BaltaroFaderGeometry ComputeGeometry() const;
    BaltaroFaderState GetColourState(bool atZero) const;
    // The image the cap shows, null for none: the hover image while hovered, else the zero
    // image in the zero state, else the image; a state without its own image shows the image.
    juce::Image GetCapImage(bool hovered, bool atZero) const;
    // Cap centres at most 0.01 px apart.
    static bool IsZeroState(const juce::Rectangle<float>& thumb, const juce::Rectangle<float>& zero);

    // Whether the pointer is over the slider itself, its children and forced hover not
    // counted. A seam: made-up mouse events never hover a component without a display.
    std::function<bool(const juce::Component&)> mIsPointerOver = [](const juce::Component& c) {
        return c.isMouseOver(false);
    };

    // Whether the drawn cap (the circles) comes from an image kept between paints; on by
    // default. The image is made again when the cap's place, size, scale or colours change.
    void SetCapCaching(bool on) { mCap.SetEnabled(on); }

private:
    // Everything the drawn cap shows besides its pixel grid.
    struct CapLook
    {
        juce::Point<float> centre;
        float outer = 0.f, inner = 0.f, line = 0.f; // diameters, line thickness
        juce::Colour outerFill, outerBorder, innerFill, innerBorder;
        bool operator==(const CapLook&) const = default;
    };

    void PaintZeroBar(juce::Graphics& g, const BaltaroFaderGeometry& geometry) const;
    void PaintCircles(juce::Graphics& g, const BaltaroFaderGeometry& geometry);
    static void DrawCap(juce::Graphics& g, const CapLook& cap);

    PaintCache<CapLook> mCap;
};

} // namespace Tarvel::JuceTarvelLib::Baltaro
