#pragma once

// The older point-curve editor, base of the older velocity-curve editor: its points are plain
// images placed by their top-left corners, added (not dragged) by a click on empty space, and
// it remembers whether a click changed the curve since a profile was last loaded into it.
//
// Thread: the message thread only.

#include <memory>
#include <string>
#include <vector>

#include "core/component/SmartComponent.h"

namespace Tarvel::JuceTarvelLib
{

class DeprecatedBasicCurveEditor : public DeclarativeUI::SmartComponent
{
public:
    static constexpr int kMaxPoints = 32;

    class DeprecatedBasicPoint : public DeclarativeUI::SmartComponent
    {
    public:
        DeprecatedBasicPoint(const std::string& name, DeprecatedBasicCurveEditor* editor, int index);

        void mouseEnter(const juce::MouseEvent& e) override;
        void mouseExit(const juce::MouseEvent& e) override;
        void mouseDown(const juce::MouseEvent& e) override;
        void mouseDrag(const juce::MouseEvent& e) override;
        void mouseUp(const juce::MouseEvent& e) override;
        void PaintDrawables(juce::Graphics& g) override;

        int index;
        bool IsPressed() const { return m_pressed; }

    private:
        juce::Point<int> m_dragStartTopLeft;
        bool m_pressed = false;
        DeprecatedBasicCurveEditor* m_editor;
    };

    DeprecatedBasicCurveEditor(const std::string& name, bool firstXFixed, bool lastXFixed, int gapSize);
    ~DeprecatedBasicCurveEditor() override;

    virtual void PointDragged(int index, juce::Point<int> topLeft);
    virtual void PointPressed(int index, const juce::MouseEvent& e);
    // Adds a point whose top-left is at (nx, ny) of the free area (0 ... 1 each).
    virtual void AddPoint(float nx, float ny);
    virtual void RemovePoint(int index);
    virtual void UpdatePath();
    virtual void ResetPoints();
    void MovePoint(int index, int x, int y);
    void ApplyConstraints();

    void UpdateAfterChildrenLoading() override;
    void PaintDrawables(juce::Graphics& g) override;
    void UpdateChildrenLayout() override;
    void mouseDown(const juce::MouseEvent& e) override;

    int GetPointCount() const { return static_cast<int>(m_points.size()); }
    DeprecatedBasicPoint& GetPoint(int index) const { return *m_points.at(static_cast<size_t>(index)); }
    int GetPointSize() const;
    const juce::Path& GetStrokePath() const { return m_strokePath; }
    // Set by every click that adds a point; the profile browser clears it after a load.
    bool modified = true;

protected:
    bool m_firstXFixed;
    bool m_lastXFixed;
    juce::Path m_strokePath;
    juce::Path m_fillPath;
    int m_loadHeight = 0;
    int m_pointImageWidth = 40;
    juce::Rectangle<int> m_referenceBounds;
    int m_gapSize;
    std::vector<std::unique_ptr<DeprecatedBasicPoint>> m_points;
    int m_maxPoints = kMaxPoints;
};

} // namespace Tarvel::JuceTarvelLib
