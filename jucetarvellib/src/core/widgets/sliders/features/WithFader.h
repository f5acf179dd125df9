#pragma once

// The fader cap drawn at the slider's value: an image or a drawn shape (rectangle, circle,
// moustache box) with border, shadow and glow, optional arrows, a value or static text, a hit
// test restricted to the cap, jump-to-mouse, and a popup anchor that follows the cap. Also the
// ghost feature, which paints the track between the value and a ghost value.
//
// Thread: message thread only.

#include <string>

#include <rapidxml.hpp>

#include "core/graphics/AttributesHolder.h"
#include "SliderFeature.h"
#include "core/widgets/sliders/ISliderAttribute.h"

namespace Tarvel::JuceTarvelLib
{

namespace DeclarativeUI
{
class SShared;
}

class MidiAssignable;

enum FaderShape : int32_t
{
    FaderRectangle = 0,
    FaderCircle = 1,
    FaderMoustacheBox = 2,
};

class WithFader : public SliderFeature
{
public:
    // Fetches the arrow font once per program (the font manager caches it); throws when the
    // font file is missing.
    WithFader();

    static void AddAttributeDescriptors(AttributeTable& table);
    void Init(const rapidxml::xml_node<>& node, const std::string& name, DeclarativeUI::SShared& context);
    void Paint(juce::Graphics& g);
    bool HitTest(int x, int y);
    bool HandleMouseEvent(int32_t kind, const juce::MouseEvent& e, int32_t& paramId);
    float GetSensitivity(const juce::MouseEvent& e, int32_t paramId);
    juce::Point<int> GetPopupAnchor() const override;

    static FaderShape ParseFaderShape(const std::string& text, const std::string& name);
    void LoadFaderImage(const std::string& name, const std::string& path);
    void LoadFaderHoverImage(const std::string& name, const std::string& path, const std::string& attribute,
                             const std::string& mainPath, const std::string& mainAttribute);
    void GetImageSize(const std::string& path, const std::string& attribute, const std::string& mainAttribute,
                      int mainWidth, int mainHeight);
    void DrawFaderImage(juce::Graphics& g, juce::Rectangle<float> thumb, const juce::Image& image,
                        MidiAssignable& assignable, bool normalImage);
    void DrawFaderShape(juce::Graphics& g, juce::Rectangle<float> thumb, juce::Colour colour,
                        MidiAssignable& assignable);

    // The cap size along the axis, times the hover ratio while hovered or dragged.
    float GetHoverSize() const;

    FaderShape mShape = FaderRectangle;
    float mFaderSize = 0.f;
    float mHoverSizeRatio = 1.f;
    float mMoustacheBoxExternalSize = 0.f;
    juce::Colour mFaderColour{0x00000000u};
    juce::Colour mFaderHoverColour{0x00000000u};
    juce::Colour mBorderColour{0x00000000u};
    juce::Colour mHoverBorderColour{0x00000000u};
    bool mGlow = false;
    float mGlowSize = 17.f;
    float mCornersSize = 0.f;
    int32_t mPaddingWidth = 0;
    int32_t mPaddingHeight = 0;
    juce::Colour mShadowColour{0xFF000000u};
    float mShadowSize = 0.f;
    float mShadowX = 0.f;
    float mShadowY = 0.f;
    float mBorderThickness = 0.f;
    float mHoverBorderThickness = 0.f;
    bool mJumpToMouse = true;
    bool mWithText = false;
    bool mWithStaticText = false;
    bool mEnableHitTest = false;
    float mHitBoxExpand = 0.f;
    DragReleasePos mSavedDragReleasePos = DragReleasePos::Click;
    bool mForceDragReleasePos = false;
    bool mDisplayArrows = false;
    bool mArrowsOnHoverOnly = false;
    juce::Font mArrowsFont;
    float mArrowsSize = 15.f;
    juce::Colour mArrowsColour{0xFFFFFFFFu};
    std::string mNextIcon;
    std::string mPrevIcon;
    float mArrowsSpacing = 0.f;
    bool mTooltipTracking = false;

protected:
    float ValueToPaint() const;
    float HeightRatio() const;
    juce::Rectangle<float> HitThumb() const;

private:
    void LoadArrows(const rapidxml::xml_node<>& node, DeclarativeUI::SShared& context,
                    const rapidxml::xml_node<>* style);
    std::string mImagePath;
};

class WithGhost : public SliderFeature
{
public:
    static void AddAttributeDescriptors(AttributeTable& table);
    void Init(const rapidxml::xml_node<>& node, const std::string& name, DeclarativeUI::SShared& context);
    void Paint(juce::Graphics& g);

    juce::Colour mGhostColour{0x3FFFFFFFu};
};

} // namespace Tarvel::JuceTarvelLib
