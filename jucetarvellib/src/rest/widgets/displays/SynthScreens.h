#pragma once

// Small screens of a synthesizer's sections, each a picture of what its parameters do, drawn
// again whenever one of them changes: the delay that a dispersion gives each frequency. A screen
// takes the normalized values of its parameter list in order; one missing from the description
// counts as its middle.
//
// The screens paint their background colour and their curve in the foreground colour.
//
// Thread: the message thread only.

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "core/binding/IViewControlled.h"
#include "core/component/SmartComponent.h"

namespace Tarvel::JuceTarvelLib
{

class ParameterCurveScreen : public DeclarativeUI::SmartComponent, public DeclarativeUI::IViewControlled
{
public:
    ParameterCurveScreen(const std::string& name, DeclarativeUI::IParameterControllerGenerator* generator,
                         const std::vector<int32_t>& paramIds);

    // The curve's height, 0 (bottom) to 1 (top), at x in [0, 1] for these parameter values.
    virtual float CurveAt(float x, const std::vector<float>& values) const = 0;
    // The value of the parameter at that index of the list, its middle when there is none.
    static float ValueAt(const std::vector<float>& values, size_t index);

    // The curve across the screen's width, one point per pixel column.
    juce::Path CurvePath() const;
    const std::vector<float>& Values() const { return m_values; }

    void PaintDrawables(juce::Graphics& g) override;
    void UpdateViewFromModel(int32_t id) override;

    float lineThickness = 2.0f;

private:
    std::vector<float> m_values;
};

// The group delay a dispersion gives each frequency: the parameters are its amount and the
// frequency about which the delay is centred.
class DispersionPanel : public ParameterCurveScreen
{
public:
    using ParameterCurveScreen::ParameterCurveScreen;
    float CurveAt(float x, const std::vector<float>& values) const override;
};

// A play position: a vertical line at the parameter's value across the width ("line-width"
// pixels wide, 2 by default), drawn over a transparent background, so it can lie over a curve.
class Cursor : public DeclarativeUI::SmartComponent, public DeclarativeUI::IViewControlled
{
public:
    Cursor(const std::string& name, DeclarativeUI::IParameterControllerGenerator* generator, int32_t paramId);

    // The line's left edge for the current value and width.
    int LineX() const;
    void PaintDrawables(juce::Graphics& g) override;
    void UpdateViewFromModel(int32_t id) override;

    float lineWidth = 2.0f;
    float position = 0.0f;
};

// The path a pad's point has taken: the last positions of its two parameters (x, then y up),
// "path-length" of them (64 by default), joined by a line that fades toward the oldest.
class JoystickPath : public DeclarativeUI::SmartComponent, public DeclarativeUI::IViewControlled
{
public:
    JoystickPath(const std::string& name, DeclarativeUI::IParameterControllerGenerator* generator,
                 const std::vector<int32_t>& paramIds, size_t length);

    const std::vector<juce::Point<float>>& Points() const { return m_points; }
    void PaintDrawables(juce::Graphics& g) override;
    void UpdateViewFromModel(int32_t id) override;

private:
    size_t m_length;
    std::vector<juce::Point<float>> m_points;
};

// A rhythmic pattern: a row of steps, one per parameter of its list, each on at a value of 0.5
// or more; a click on a step switches it. On steps are drawn in the foreground colour, off
// steps in the background's, with a gap of "step-gap" pixels (2 by default) between them.
class RhythmicPatternEditor : public DeclarativeUI::SmartComponent, public DeclarativeUI::IViewControlled
{
public:
    RhythmicPatternEditor(const std::string& name, DeclarativeUI::IParameterControllerGenerator* generator,
                          const std::vector<int32_t>& paramIds);

    // The step under x, or -1 in a gap or outside.
    int StepAt(int x) const;
    bool IsOn(size_t step);
    void mouseDown(const juce::MouseEvent& e) override;
    void PaintDrawables(juce::Graphics& g) override;
    void UpdateViewFromModel(int32_t id) override;

    int stepGap = 2;
};

// A small file list: the files of one folder whose extension is among its wildcards ("*.wav;*.flac"
// by default), sorted by name, one row of "item-height" pixels each (20 by default); a click picks
// a row. The folder is "folder" below the samples' root folder when "uses-sample-folder" is set,
// else below the resources folder.
class MiniFileBrowser : public DeclarativeUI::SmartComponent
{
public:
    MiniFileBrowser(const std::string& name, std::string folder, std::vector<std::string> extensions, int rowHeight,
                    juce::Colour textColour, juce::Colour selectedColour);

    // Reads the folder again.
    void Refresh();
    const std::vector<std::string>& Files() const { return m_files; }
    int Selected() const { return m_selected; }
    // Picks the row (none for -1); Picked tells what was picked.
    void Select(int row);

    void mouseDown(const juce::MouseEvent& e) override;
    void PaintDrawables(juce::Graphics& g) override;

protected:
    virtual void Picked(const std::string& path) { (void)path; }
    void SelectPath(std::string_view path);

private:
    std::string m_folder;
    std::vector<std::string> m_extensions;
    int m_rowHeight;
    juce::Colour m_textColour, m_selectedColour;
    std::vector<std::string> m_files;
    int m_selected = -1;
};

// The file list bound to a text parameter: a pick writes the file's full path into it, and the
// row of the path the parameter holds is shown picked.
class MiniFileBrowserControlled : public MiniFileBrowser, public DeclarativeUI::IViewControlled
{
public:
    MiniFileBrowserControlled(const std::string& name, DeclarativeUI::IParameterControllerGenerator* generator,
                              int32_t paramId, std::string folder, std::vector<std::string> extensions, int rowHeight,
                              juce::Colour textColour, juce::Colour selectedColour);

    void UpdateViewFromModel(int32_t id) override;

protected:
    void Picked(const std::string& path) override;
};

// A text laid out over several lines within the component's width, broken between words: its
// "text" in the "text-color" and "text-fontsize" of its description.
class TextLayout : public DeclarativeUI::SmartComponent
{
public:
    TextLayout(const std::string& name, std::string text, juce::Colour colour, float fontSize);

    // The lines the text breaks into at the current width.
    int LineCount() const;
    void PaintDrawables(juce::Graphics& g) override;

    std::string text;
    juce::Colour colour;
    float fontSize;
};

} // namespace Tarvel::JuceTarvelLib
