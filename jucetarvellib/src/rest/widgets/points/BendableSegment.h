#pragma once

// BendableSegment: the handle on the segment between two points of an editor's curve; dragging
// it up or down bends the segment, a double click straightens it. It keeps the curvature and
// asks its owner for the geometry and the largest curvature allowed. RandomnessMarker: a passive
// overlay of soft cones showing the random range of an envelope point.
//
// Thread: the message thread only.

#include <string>

#include "core/component/SmartComponent.h"

namespace Tarvel::JuceTarvelLib
{

class BendableSegment : public DeclarativeUI::SmartComponent
{
public:
    class Owner
    {
    public:
        virtual ~Owner() = default;
        // Vertical pixel position of the owner's point pointIndex.
        virtual int GetPointY(int pointIndex) = 0;
        // Writes segment index's curvature into the owner's model.
        virtual void ApplyCurvature(int index) = 0;
        // The segment changed its curvature by itself (a double-click reset).
        virtual void OnCurvatureChanged(int index) = 0;
        virtual void UpdateSegment(int index) = 0;
        virtual void NotifySegmentChanged(int index, bool changed) = 0;
        virtual float GetMaxCurvature() { return 0.95f; }
        virtual void OnSegmentDragged(BendableSegment* segment, int index, juce::Point<int> position,
                                      const juce::MouseEvent& e) = 0;
        virtual void OnSegmentMouseUp(BendableSegment*, int, juce::Point<int>, const juce::MouseEvent&) {}
        virtual void OnSegmentMouseDown(BendableSegment*, int, juce::Point<int>, const juce::MouseEvent&) {}
    };

    BendableSegment(const std::string& name, Owner* owner, int index);

    // One bend step for a vertical mouse travel of y pixels since the press.
    void Bend(float y, bool fine);
    void SetCurvature(float c);

    // Read and set by the owner.
    juce::Colour colour{0x00000000u};
    float curvature = 0.0f;
    bool arrowsOnHover = false;
    int GetIndex() const { return m_index; }
    void SetIndex(int index) { m_index = index; }

    void mouseEnter(const juce::MouseEvent& e) override;
    void mouseExit(const juce::MouseEvent& e) override;
    void mouseDown(const juce::MouseEvent& e) override;
    void mouseDrag(const juce::MouseEvent& e) override;
    void mouseUp(const juce::MouseEvent& e) override;
    void mouseDoubleClick(const juce::MouseEvent& e) override;
    void PaintDrawables(juce::Graphics& g) override;

private:
    Owner* m_owner;
    int m_index;
    float m_lastDragY = 0.0f;
};

class RandomnessMarker : public DeclarativeUI::SmartComponent
{
public:
    RandomnessMarker(const std::string& name, int index, juce::Point<int> centre);

    void PaintDrawables(juce::Graphics& g) override;

    // Set by the owner.
    int index;
    bool selected = false;
    juce::Colour colour{0xFFFFFFFFu};
    int pointSize = 0;
    float horizontalAmount = 0.0f, verticalAmount = 0.0f;
};

} // namespace Tarvel::JuceTarvelLib
