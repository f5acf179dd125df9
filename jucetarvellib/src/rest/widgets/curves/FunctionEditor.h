#pragma once

// A breakpoint function over [0, 1]: points joined by straight lines, the first at x 0 and the
// last at x 1, both free to move up and down. Drag a point to move it between its neighbours;
// double-click the line's empty space to add a point there, a point inside the line to remove
// it. With "snap-to-grid" set a dragged point lands on the grid of "horizontal-grid" rows and
// "vertical-grid" columns (4 each by default), which is drawn in "grid-color".
//
// FunctionEditor keeps the points and their gestures; where they are kept comes from the
// subclass, which loads them and stores them at the end of each gesture.
// ParamDataFunctionEditor ("paramdata-functioneditor") keeps them in a data parameter,
// "function-data" of its list: a little-endian 32-bit point count, then an x and a y each a
// 32-bit float, point after point. Bytes that hold no valid function (no room, fewer than two
// points, x out of order or outside [0, 1]) show the rising line.
//
// The curve is drawn in the foreground colour over the background's; the points are drawn as
// dots of "point-color".
//
// Thread: the message thread only.

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "core/binding/IViewControlledWithParamList.h"
#include "core/component/SmartComponent.h"
#include "language/description/XMLUtils.h"

namespace Tarvel::JuceTarvelLib
{

namespace DeclarativeUI
{
class SShared;
}

class FunctionEditor : public DeclarativeUI::SmartComponent
{
public:
    FunctionEditor(const XmlNode& node, const std::string& title, DeclarativeUI::SShared& context);

    const std::vector<juce::Point<float>>& Points() const { return m_points; }
    // Takes the points when they make a function, else the rising line; repaints.
    void SetPoints(std::vector<juce::Point<float>> points);
    static bool IsFunction(const std::vector<juce::Point<float>>& points);
    // The point under a position (within a few pixels), -1 for none.
    int PointAt(juce::Point<float> position) const;
    // Screen position of a point and the point of a screen position (clamped to [0, 1]).
    juce::Point<float> ToScreen(juce::Point<float> point) const;
    juce::Point<float> FromScreen(juce::Point<float> position) const;
    // The most points a function keeps.
    virtual size_t MaxPoints() const { return 64; }

    void mouseDown(const juce::MouseEvent& e) override;
    void mouseDrag(const juce::MouseEvent& e) override;
    void mouseUp(const juce::MouseEvent& e) override;
    void mouseDoubleClick(const juce::MouseEvent& e) override;
    void PaintDrawables(juce::Graphics& g) override;

    int horizontalGrid = 4;
    int verticalGrid = 4;
    bool snapToGrid = false;
    juce::Colour gridColour{0x40ffffffu};
    juce::Colour pointColour{juce::Colours::white};

protected:
    // Where the points are kept: called after each gesture that changed them.
    virtual void StorePoints() {}

private:
    // Where the function's [0, 1] square lies in the component.
    juce::Rectangle<float> FunctionArea() const;
    juce::Point<float> Snapped(juce::Point<float> point) const;

    std::vector<juce::Point<float>> m_points;
    int m_dragged = -1;
    bool m_moved = false;
};

class ParamDataFunctionEditor : public FunctionEditor, public DeclarativeUI::IViewControlledWithParamList
{
public:
    ParamDataFunctionEditor(const XmlNode& node, const std::string& title, DeclarativeUI::SShared& context,
                            const DeclarativeUI::ParamListSpec& spec);

    // The bytes of a function and the points of bytes; false when they hold none.
    static std::string Encode(const std::vector<juce::Point<float>>& points);
    static bool Decode(std::string_view bytes, std::vector<juce::Point<float>>& points);

    size_t MaxPoints() const override { return m_maxPoints; }
    void UpdateViewFromModel(int32_t id) override;

    // The creator of "paramdata-functioneditor"; errors are Tarvel::CException.
    static ParamDataFunctionEditor* Create(const XmlNode& node, const std::string& title,
                                           DeclarativeUI::SShared& context);

protected:
    void StorePoints() override;

private:
    int32_t DataId() const { return paramList.empty() ? -1 : paramList.front(); }

    // What the data parameter has room for.
    size_t m_maxPoints = 2;
};

} // namespace Tarvel::JuceTarvelLib
