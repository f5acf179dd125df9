#pragma once

// The round or square handle that point editors place over their curves. A point draws itself
// in its owner's style, grows while the pointer is over it and reports every gesture to its
// owner; it never moves itself: the owner decides where it goes (SetCentre, SetCentreX,
// SetCentreY). An owner is any component that implements DraggablePoint::Owner.
//
// Thread: the message thread only.

#include <string>

#include <juce_events/juce_events.h>

#include "core/component/SmartComponent.h"

namespace Tarvel::JuceTarvelLib
{

namespace DeclarativeUI
{
class SShared;
}

// The drawing settings shared by every point of one owner.
struct DraggablePointStyle
{
    int32_t shape = 0; // 0 circle, 1 square
    bool fill = false; // the fill keeps its own alpha
    juce::Colour colour{0xFFFFFFFFu};
    juce::Colour fillColour{0x00FFFFFFu}; // transparent white: not set, colour is used
    juce::Colour circledColour{0x00FFFFFFu};
    bool circled = false;
    std::string image;
    bool displayImage = false;
    bool displayOnHover = false;
    bool displayShadow = false;
    juce::Colour shadowColour{0xFF000000u};
    float shadowSize = 0.0f;
    float shadowX = 0.0f, shadowY = 0.0f;
    float borderThickness = 2.0f;
    juce::Colour dotColour{0x00000000u};
    float dotSize = 0.0f;
    bool flatDesign = false;

    // Reads the "pt-" attributes of an owner's node (or its style) into this style.
    void InitFromXML(const rapidxml::xml_node<>& node, DeclarativeUI::SShared& context);
};

class DraggablePoint : public DeclarativeUI::SmartComponent, private juce::Timer
{
public:
    static constexpr int kBaseSize = 26;
    static constexpr int kHoverPeriodMs = 20;

    class Owner
    {
    public:
        virtual ~Owner() = default;
        virtual void OnPointDragged(DraggablePoint* point, int index, juce::Point<int> centre,
                                    const juce::MouseEvent& e) = 0;
        virtual void OnPointMouseUp(DraggablePoint*, int, juce::Point<int>, const juce::MouseEvent&) {}
        virtual void OnPointMouseDown(DraggablePoint*, int, juce::Point<int>, const juce::MouseEvent&) {}
        virtual void OnPointDoubleClicked(DraggablePoint*, int, const juce::MouseEvent&) {}
        virtual void OnPointMouseEnter(DraggablePoint*, int, const juce::MouseEvent&) {}
        virtual void OnPointMouseExit(DraggablePoint*, int, const juce::MouseEvent&) {}
        virtual void OnPointMouseWheel(DraggablePoint*, int, const juce::MouseEvent&, const juce::MouseWheelDetails&) {}
        // The position of the owner's last point as a fraction of its width (auto-zoom).
        virtual float GetLastPointPosition() { return 0.0f; }

        DraggablePointStyle pointStyle;
    };

    DraggablePoint(const std::string& name, Owner* owner, int index, juce::Point<int> centre);
    ~DraggablePoint() override;

    void SetCentre(float x, float y);
    void SetCentreX(int x);
    void SetCentreY(int y);
    juce::Point<int> GetCentre() const;
    void ApplyStyle(const DraggablePointStyle& style);

    int GetIndex() const { return m_index; }
    void SetIndex(int index) { m_index = index; }
    Owner* GetOwner() const { return m_owner; }

    // Open to owners and to the auto-scroll behaviour, which shifts the drag origin while the
    // view under the point scrolls.
    float relativeX = 1.0f, relativeY = 1.0f;
    float GetDiameter() const { return m_diameter; }
    void SetDiameter(float diameter) { m_diameter = diameter; }
    juce::Point<int> GetDragStartCentre() const { return m_dragStartCentre; }
    void SetDragStartCentre(juce::Point<int> centre) { m_dragStartCentre = centre; }

    // One point's own changes of its style; each repaints only when the value changes.
    void SetCircled(bool on);
    void SetColour(juce::Colour colour);
    void SetFill(bool on);
    void SetDisplayImage(bool on);
    bool IsCircled() const { return m_style.circled; }
    const DraggablePointStyle& GetStyle() const { return m_style; }

    bool IsGrowing() const { return m_growing; }
    bool IsShrinking() const { return m_shrinking; }
    // One tick of the hover animation (the timer's callback).
    void HoverTick() { timerCallback(); }

    void mouseEnter(const juce::MouseEvent& e) override;
    void mouseExit(const juce::MouseEvent& e) override;
    void mouseDown(const juce::MouseEvent& e) override;
    void mouseDrag(const juce::MouseEvent& e) override;
    void mouseUp(const juce::MouseEvent& e) override;
    void mouseDoubleClick(const juce::MouseEvent& e) override;
    void mouseWheelMove(const juce::MouseEvent& e, const juce::MouseWheelDetails& wheel) override;
    bool hitTest(int x, int y) override;
    void PaintDrawables(juce::Graphics& g) override;
    void UpdateChildrenLayout() override;

private:
    void timerCallback() override;
    juce::Component* OwnerComponent() const;
    juce::Point<int> ClampToOwner(juce::Point<int> p) const;
    bool IsActive() const; // hovered or dragged
    template <class T>
    void Change(T& field, T value);

    Owner* m_owner;
    int m_index;
    juce::Point<int> m_dragStartCentre;
    float m_diameter = 10.4f;
    DraggablePointStyle m_style;
    bool m_growing = false;
    bool m_shrinking = false;
};

} // namespace Tarvel::JuceTarvelLib
