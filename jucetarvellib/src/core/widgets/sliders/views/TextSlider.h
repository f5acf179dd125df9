/*
 * Declares three slider views whose attributes are kept in public fields and whose value logic
 * uses the plain types of TextSliderValues: recognised names, digit rows and curves. TextSlider
 * owns one editor and listens to it through private inheritance, so typed text returns through the
 * textEditor callbacks while mEditing records whether an edit is open. ImageTextSlider builds on
 * ImageSlider and adds digit settings plus a row computed on request. CurveSlopeSlider holds only
 * shape settings and hands out its curve as a value.
 */
#pragma once

// The text views. TextSlider shows the value as the component's text, changed by dragging
// and, optionally, typed into an editor; features draw spans and markers as thin bars along
// the bottom or as a second text line, and arrow glyphs may sit at the right edge.
// ImageTextSlider draws the value as a row of digit images from a strip. CurveSlopeSlider
// draws a quadratic curve whose bend follows the value.
//
// Thread: message thread only.

#include <map>
#include <string>

#include "core/widgets/sliders/ISlider.h"
#include "core/widgets/sliders/views/ImageSlider.h"
#include "core/widgets/sliders/views/TextSliderValues.h"

namespace Tarvel::JuceTarvelLib
{

class TextSlider : public ISlider, private juce::TextEditor::Listener
{
public:
    static constexpr std::string_view ViewName = "textslider";

    TextSlider(const std::string& name, const ISliderAttribute& attributes,
               DeclarativeUI::IParameterControllerGenerator* generator, const std::vector<int32_t>& paramIds);
    ~TextSlider() override;

    void mouseMove(const juce::MouseEvent& e) override;
    void mouseEnter(const juce::MouseEvent& e) override;
    void mouseExit(const juce::MouseEvent& e) override;
    void mouseDown(const juce::MouseEvent& e) override;
    void mouseUp(const juce::MouseEvent& e) override;
    void mouseDrag(const juce::MouseEvent& e) override;
    void mouseDoubleClick(const juce::MouseEvent& e) override;
    void mouseWheelMove(const juce::MouseEvent& e, const juce::MouseWheelDetails& wheel) override;
    void mouseMagnify(const juce::MouseEvent& e, float scale) override;
    bool keyPressed(const juce::KeyPress& key) override;
    void focusGained(FocusChangeType cause) override;
    void focusLost(FocusChangeType cause) override;
    void enablementChanged() override;
    void UpdateAfterChildrenLoading() override;
    void PaintDrawables(juce::Graphics& g) override;
    // Returned by reference, so the table must outlive the call and cannot be a local built here.
    const AttributeTable& GetAttributeDescriptors() const override;

    void SetActiveParamIndex(size_t index) override;
    void PaintSpan(juce::Graphics& g, float start, float length, juce::Colour colour, juce::Colour overlay,
                   bool mirrored) override;
    void PaintMarker(juce::Graphics& g, float value, juce::Colour colour, juce::Colour overlay,
                     int32_t paramId) override;
    void PaintValueRange(juce::Graphics& g, const SliderValueRange& range, juce::Colour colour, juce::Colour overlay,
                         int32_t paramId) override;
    void LoadViewAttributes(const rapidxml::xml_node<>& node, DeclarativeUI::SShared& context) override;
    // paramId is passed by non-const reference, so the call can hand back a different parameter id
    // from the one it was given.
    bool HandleMouseEvent(int32_t kind, const juce::MouseEvent& e, int32_t& paramId) override;
    // With mPressOnText set, this tells the base class that features do not take the mouse.
    bool FeaturesTakeMouse() const override { return !mPressOnText; }
    void UpdateViewFromModel(int32_t paramId) override;
    // "text-color-hover" gives the hover look its text colour unless a hover text colour was set.
    void ReadExtraAttributes(const rapidxml::xml_node<>& node, const rapidxml::xml_node<>* style,
                             DeclarativeUI::SShared& context) override;

    // The text the view shows for a parameter.
    std::string ComputeValueText(int32_t paramId);
    void OpenEditor();
    void CloseEditor();
    bool IsEditing() const { return mEditing; }
    // The editor is a member, so the reference is valid only as long as this slider.
    juce::TextEditor& GetEditor() { return mEditor; }
    const TextSliderValues::NumericNames& GetNumericNames() const { return mNumericNames; }
    bool IsGlobalMouseListenerAdded() const { return mGlobalListenerAdded; }

    bool mDisplayTooltip = false;
    bool mDisplayMapping = true;
    bool mDisplayUnit = false;
    std::string mUnit;
    bool mDisplayParamText = false;
    bool mAdaptPrecision = false;
    bool mShowTextEditorOnClick = false;
    int32_t mPrecisionDisplayed = 3;
    bool mKbdEditable = true;
    // Keys are compared as exact floats, so a value one rounding step away from a key finds no
    // entry.
    std::map<float, std::string> mTextForValue;
    float mSpanHeight = 0.2f;
    bool mRoundedSpan = false;
    bool mBipolarSpanEqualThickness = false;
    bool mValueMarker = false;
    bool mFuzzyMarkerSpan = false;
    bool mDisplayArrows = false;
    // Starts at the unset marker, so a missing colour can be told from one that was chosen.
    juce::Colour mArrowsColour{UnsetColour};
    juce::Colour mArrowsHoverColour{UnsetColour};
    juce::Font mArrowsFont;
    // A private-use code point, so the arrow shows only in a font that carries this glyph.
    std::string mArrowIcon = "\xEE\xA9\x8A"; // U+EA4A
    float mArrowsSize = -1.f;
    bool mPressOnText = false;
    std::string mTextPrefix;

private:
    void textEditorTextChanged(juce::TextEditor&) override;
    void textEditorReturnKeyPressed(juce::TextEditor&) override;
    void textEditorEscapeKeyPressed(juce::TextEditor&) override;
    // JUCE reports lost focus when a focused editor is hidden, so this can arrive while an edit is
    // already being closed.
    void textEditorFocusLost(juce::TextEditor&) override;
    void DetectNumericNames();
    void AddGlobalMouseListener();
    void RemoveGlobalMouseListener();
    void UpdateCursor();
    float ArrowBoxSize() const;

    juce::TextEditor mEditor;
    bool mEditing = false;
    bool mFocused = false;
    // JUCE's desktop keeps a bare pointer to each global mouse listener, so a slider still
    // registered must be removed before it is destroyed.
    bool mGlobalListenerAdded = false;
    // When numeric is set, TextSliderValues::ResolveTypedValue looks typed numbers up among these
    // names instead of treating them as step indices.
    TextSliderValues::NumericNames mNumericNames;
    // Starts outside the 0 to 1 range of stepped positions, so it equals none of them.
    float mLastTextValue = -2.f;
    // A default juce::Time is the epoch, so time measured from it before the first press is very
    // long.
    juce::Time mPressTime;
    // Null until set, and not owned: the context must outlive every use through this pointer.
    DeclarativeUI::SShared* mContext = nullptr;
};

class ImageTextSlider : public ImageSlider
{
public:
    static constexpr std::string_view ViewName = "imagetextslider";

    using ImageSlider::ImageSlider;

    void LoadViewAttributes(const rapidxml::xml_node<>& node, DeclarativeUI::SShared& context) override;
    void UpdateAfterChildrenLoading() override;
    void PaintDrawables(juce::Graphics& g) override;
    void UpdateViewFromModel(int32_t paramId) override;
    // The digit row of the current value.
    TextSliderValues::DigitRow ComputeRow();

    float mDigitHeightFactor = 1.f;
    float mImageHorizontalSpacing = 0.85f;
    // The digit count here is a minimum row length: shorter rows are padded at the front, longer
    // ones are not cut.
    TextSliderValues::DigitSettings mDigits;
};

class CurveSlopeSlider : public ISlider
{
public:
    static constexpr std::string_view ViewName = "curveslopeslider";

    using ISlider::ISlider;

    void PaintDrawables(juce::Graphics& g) override;
    void LoadViewAttributes(const rapidxml::xml_node<>& node, DeclarativeUI::SShared& context) override;
    void UpdateAfterChildrenLoading() override;
    const AttributeTable& GetAttributeDescriptors() const override;
    TextSliderValues::Curve ComputeCurve();

    // In TextSliderValues::ComputeCurve, rising runs from bottom left to top right, and not rising
    // from top left to bottom right.
    bool mRising = true;
    // The geometry code scales the margin and takes it off twice, so 6 at render scale 1 shortens
    // the curve's square by 12.
    float mMargin = 6.f;
    float mCurveSize = 4.f;
};

} // namespace Tarvel::JuceTarvelLib
