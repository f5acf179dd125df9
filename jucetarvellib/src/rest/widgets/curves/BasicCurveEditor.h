#pragma once

// A polyline curve of draggable points over the editor's area ("basiccurveeditor"): a click on
// empty space adds a point (and drags it at once), points never pass their neighbours, a right
// click removes a point, and the curve is drawn as a glowing line over a fading fill. Points
// are placed by their centres in pixels; the first and the last are never removed.
//
// Thread: the message thread only.

#include <deque>
#include <memory>
#include <string>

#include "core/component/SmartComponent.h"
#include "rest/widgets/points/DraggablePoint.h"

namespace Tarvel::JuceTarvelLib
{

namespace DeclarativeUI
{
class SShared;
}

// The three attributes both point-curve editors read from their own node: "firstxaxisfixed",
// "lastxaxisfixed" (true only for a text reading as the integer 1) and "gap-size".
struct CurveEditorAttributes
{
    bool firstXFixed = false;
    bool lastXFixed = false;
    int gapSize = 0;
    static CurveEditorAttributes Read(const rapidxml::xml_node<>& node);
};

class BasicCurveEditor : public DeclarativeUI::SmartComponent, public DraggablePoint::Owner
{
public:
    static constexpr int kMaxPoints = 32;

    BasicCurveEditor(const std::string& name, bool firstXFixed, bool lastXFixed, int gapSize);
    ~BasicCurveEditor() override;

    // The creator of "basiccurveeditor".
    static std::unique_ptr<BasicCurveEditor> Create(const rapidxml::xml_node<>& node, const std::string& title);

    // Adds a point centred at pixel (x, y); returns its index.
    virtual int AddPoint(float x, float y);
    virtual void RemovePoint(int index);
    virtual void UpdatePath();
    virtual void ResetPoints();
    void MovePoint(int index, int x, int y);
    void ApplyConstraints();

    void UpdateAfterChildrenLoading() override;
    void PaintDrawables(juce::Graphics& g) override;
    void UpdateChildrenLayout() override;
    void mouseDown(const juce::MouseEvent& e) override;
    void mouseDrag(const juce::MouseEvent& e) override;
    void mouseUp(const juce::MouseEvent& e) override;

    void OnPointDragged(DraggablePoint* point, int index, juce::Point<int> centre, const juce::MouseEvent& e) override;
    void OnPointMouseDown(DraggablePoint* point, int index, juce::Point<int> centre,
                          const juce::MouseEvent& e) override;

    int GetPointCount() const { return static_cast<int>(m_points.size()); }
    DraggablePoint& GetPoint(int index) const { return *m_points.at(static_cast<size_t>(index)); }
    int GetMaxPoints() const { return m_maxPoints; }
    // Edge length of the points at the current height.
    int GetPointSize() const;
    const juce::Path& GetStrokePath() const { return m_strokePath; }
    const juce::Path& GetFillPath() const { return m_fillPath; }
    bool IsFirstXFixed() const { return m_firstXFixed; }
    bool IsLastXFixed() const { return m_lastXFixed; }
    int GetGapSize() const { return m_gapSize; }

protected:
    // A left press on empty space: adds a point (below the limit) and starts its drag.
    void AddPointAndStartDrag(const juce::MouseEvent& e);
    void DeleteAllPoints();

    bool m_firstXFixed;
    bool m_lastXFixed;
    juce::Path m_strokePath;
    juce::Path m_fillPath;
    int m_loadHeight = 0;
    int m_pointImageWidth = 50;
    juce::Rectangle<int> m_referenceBounds;
    int m_gapSize;
    int m_draggedIndex = -1;
    std::deque<std::unique_ptr<DraggablePoint>> m_points;
    int m_maxPoints = kMaxPoints;
};

// Shared by both point-curve editors: the stroke and fill paths through the centres, with the
// gap left around each point, and their painting.
namespace CurveEditorPaths
{
// False when the gap leaves no segment: the paths are then kept as they were.
bool Build(const std::vector<juce::Point<int>>& centres, int width, int height, int gapSize, int loadHeight,
           juce::Path& stroke, juce::Path& fill);
void Paint(juce::Graphics& g, const juce::Path& stroke, const juce::Path& fill, juce::Colour colour, int height,
           int loadHeight);
// The point edge length for a height: the image width scaled with the height, even.
int LayoutPointSize(int height, int loadHeight, int imageWidth);
} // namespace CurveEditorPaths

} // namespace Tarvel::JuceTarvelLib
