#pragma once

// The editing overlay of the tutorial editor ("tuto_zones_selection"): it darkens the
// interface except the zones, outlines each zone in red and labels it with its id, and lets the
// mouse draw a zone, move it, resize it by an edge, rename it to "1" ... "9" or delete it.
// Coordinates follow the vertical scrolling of the main zoomable view.
//
// Thread: message thread; the OpenGL hook reads the zones under the view's lock of the
// message manager.

#include "TutoFocusGeometry.h"
#include "TutorialModel.h"
#include "core/component/SmartComponent.h"

#include <rapidxml.hpp>

#include <string>
#include <vector>

namespace Tarvel::JuceTarvelLib::DeclarativeUI
{
class SShared;
}

namespace Tarvel::JuceTarvelLib
{

class ZoomableComponent;

class TutoZoneSelection : public DeclarativeUI::SmartComponent, public DeclarativeUI::ISmartComponentListener
{
public:
    explicit TutoZoneSelection(const std::string& name);
    ~TutoZoneSelection() override;

    // "viewport": a missing component, or a zoomable one whose "IsScrolling" cannot be
    // connected, throws CException; another kind only logs a warning.
    static TutoZoneSelection* Create(const rapidxml::xml_node<>& node, const std::string& name,
                                     DeclarativeUI::SShared& context);

    void mouseMove(const juce::MouseEvent& e) override;
    void mouseDown(const juce::MouseEvent& e) override;
    void mouseDrag(const juce::MouseEvent& e) override;
    void mouseUp(const juce::MouseEvent& e) override;
    void mouseWheelMove(const juce::MouseEvent& e, const juce::MouseWheelDetails& wheel) override;
    void PaintDrawables(juce::Graphics& g) override;
    void RenderOpenGLContent() override;

    // The zone's context menu answer: 1 delete, 2 no id, 3 ... 11 the ids "1" ... "9". The
    // default shows the menu; tests give their own.
    std::function<int(const TutoZone& zone)> showMenu;
    // The cursor shown last (hover and drags), for the editor and the tests.
    juce::MouseCursor::StandardCursorType currentCursor = juce::MouseCursor::NormalCursor;

    ZoomableComponent* viewport = nullptr;
    juce::Point<int> dragStart;
    bool creating = false;
    int lastDx = 0, lastDy = 0;
    std::vector<TutoZone> zones;
    size_t selected = 0;
    bool hasSelection = false;
    TutoFocusGeometry::ZoneDragMode mode = TutoFocusGeometry::kZoneNoDrag;

private:
    int ScrollY() const;
    void SetCursor(juce::MouseCursor::StandardCursorType shown);
    // Applies a menu answer to zone index; false when the menu was dismissed.
    bool ApplyMenuResult(size_t index, int result);
};

} // namespace Tarvel::JuceTarvelLib
