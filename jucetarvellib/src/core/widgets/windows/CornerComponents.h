#pragma once

// Handles in the bottom-right corner of their parent that resize it when dragged.
// ScaleCornerComponent ("scalecornercomponent") scales a whole interface: it keeps the parent's
// aspect ratio while dragging and, on release, switches the builder to the nearest of its
// resolutions. ResizableCornerComponent ("resizablecornercomponent") resizes its parent freely,
// only vertically, only horizontally or proportionally, and leaves it where the drag ended.
// Both follow their parent's size so that they stay in its corner.
//
// Thread: the message thread only.

#include <functional>
#include <optional>
#include <string>
#include <vector>

#include "core/component/SmartComponent.h"

namespace Tarvel::JuceTarvelLib
{

class IWindowResizer;

// The limits a corner applies to the size it proposes for its parent.
struct CornerConstraint
{
    int minWidth = 0;
    int maxWidth = 0x3FFFFFFF;
    int minHeight = 0;
    int maxHeight = 0x3FFFFFFF;
    double aspectRatio = 0.0; // width / height to keep; 0: free

    // Clamps b, then keeps the ratio by letting the side that moved least follow the other.
    // previous is the parent's current bounds.
    juce::Rectangle<int> Apply(juce::Rectangle<int> b, juce::Rectangle<int> previous) const;
};

// What both corners share: following the parent, the screen space below it, the constraint.
class CornerComponentBase : public DeclarativeUI::SmartComponent, public DeclarativeUI::ISmartComponentListener
{
public:
    explicit CornerComponentBase(const std::string& name);
    ~CornerComponentBase() override;

    void UpdateAfterChildrenLoading() override;
    void onSmartComponentResized(DeclarativeUI::SmartComponent* component) override;

    const CornerConstraint& GetConstraint() const { return m_constraint; }
    // Stands in for the displays' area (tests; a machine without displays).
    void SetScreenArea(std::optional<juce::Rectangle<int>> area) { m_screenArea = area; }

protected:
    DeclarativeUI::SmartComponent* SmartParent() const;
    // The bottom of the displays' bounding box minus the parent's top on screen.
    int SpaceBelowParent() const;
    // Proposes bounds for the parent through the constraint and applies them.
    void ApplyToParent(juce::Rectangle<int> proposed);

    CornerConstraint m_constraint;

private:
    std::optional<juce::Rectangle<int>> m_screenArea;
    DeclarativeUI::SmartComponent* m_listenedParent = nullptr;
};

class ScaleCornerComponent : public CornerComponentBase
{
public:
    // The resolutions' names and widths, and the switch to one of them (the builder's).
    struct ResolutionSource
    {
        std::function<std::vector<std::pair<std::string, int>>()> list;
        std::function<void(const std::string&)> select;
        // The root of the interface, where "resizers" are looked for.
        std::function<DeclarativeUI::SmartComponent*()> root;
    };

    ScaleCornerComponent(const std::string& name, std::vector<std::string> resizerNames, ResolutionSource source);

    void UpdateAfterChildrenLoading() override;
    void mouseDown(const juce::MouseEvent& e) override;
    void mouseDrag(const juce::MouseEvent& e) override;
    void mouseUp(const juce::MouseEvent& e) override;
    void PaintDrawables(juce::Graphics& g) override;

    // The steps of a drag, by distance (tests drive them without a pointer).
    void BeginDrag();
    void DragBy(int dx, int dy);
    // Snaps to the nearest resolution and switches to it; without resolutions the dragged
    // size stays and nothing is switched.
    void EndDrag();

    void SetMinScale(float scale) { m_minScale = scale; }
    float GetBaseWidth() const { return m_baseWidth; }
    const std::vector<IWindowResizer*>& GetResizers() const { return m_resizers; }

private:
    juce::Rectangle<float> m_startBounds;
    float m_baseWidth = 0.0f;
    float m_minScale = 0.25f;
    std::vector<std::string> m_resizerNames;
    std::vector<IWindowResizer*> m_resizers;
    ResolutionSource m_source;
};

class ResizableCornerComponent : public CornerComponentBase
{
public:
    struct Limits
    {
        bool uniform = false;
        bool verticalOnly = false;
        bool horizontalOnly = false;
        int minWidth = 0;
        int minHeight = 0;
        int maxHeight = 0x3FFFFFFF;
    };

    ResizableCornerComponent(const std::string& name, const Limits& limits);

    void mouseDown(const juce::MouseEvent& e) override;
    void mouseDrag(const juce::MouseEvent& e) override;
    void mouseUp(const juce::MouseEvent& e) override;
    void PaintDrawables(juce::Graphics& g) override;

    void BeginDrag();
    void DragBy(int dx, int dy);
    const Limits& GetLimits() const { return m_limits; }

private:
    juce::Rectangle<int> m_startBounds;
    Limits m_limits;
    bool m_dragging = false;
};

} // namespace Tarvel::JuceTarvelLib
