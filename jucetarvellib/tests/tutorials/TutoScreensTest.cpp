// The tutorial overlay's lit areas and clicks, the text display's rows and the zone editor's
// mouse handling, headless.
#include <gtest/gtest.h>

#include "core/component/SmartComponent.h"
#include "core/graphics/TextDrawable.h"
#include "rest/tutorials/TutoFocusComponent.h"
#include "rest/tutorials/TutoListComponent.h"
#include "rest/tutorials/TutoZoneSelection.h"

using namespace Tarvel::JuceTarvelLib;
using namespace Tarvel::JuceTarvelLib::DeclarativeUI;

namespace
{

// An overlay over a 400 x 300 root holding the components it may light.
struct Overlay
{
    Overlay()
    {
        root.setBounds(0, 0, 400, 300);
        root.addAndMakeVisible(overlay);
        overlay.setBounds(0, 0, 400, 300);
    }
    // Adds a named component to the root. It lands in front of the overlay in JUCE's stacking
    // order, which does not matter here because the tests call hitTest directly.
    SmartComponent* Add(const std::string& name, juce::Rectangle<int> bounds)
    {
        auto* component = new SmartComponent(name);
        component->setBounds(bounds);
        root.addAndMakeVisible(component);
        root.AddSmartChild(component);
        return component;
    }
    SmartComponent root{"root"};
    TutoFocusComponent overlay{"Tutorial_Focus", nullptr};
};

// Builds an event whose current and press positions are the same, so it carries no drag distance.
// Drags are built with separate positions: the current one first, the press position third.
juce::MouseEvent Press(juce::Component& component, juce::Point<float> at, int buttons)
{
    return MakeSyntheticMouseEvent(at, &component, at, juce::ModifierKeys(buttons));
}

} // namespace

TEST(TutoFocusOverlay, LitComponentsLetClicksThroughAndTouchingOnesShareAnOutline)
{
    Overlay o;
    // Left ends at x = 150, exactly where Right begins, so the two areas share part of a side and
    // form one outline.
    SmartComponent* left = o.Add("Left", {100, 100, 50, 50});
    SmartComponent* right = o.Add("Right", {150, 110, 40, 20}); // touches Left, lower height
    SmartComponent* corner = o.Add("Corner", {0, 0, 30, 30});
    o.overlay.setVisible(true);

    o.overlay.SetFocusComponents({left, right});
    EXPECT_EQ(o.overlay.outline.size(), 1u);
    EXPECT_FALSE(o.overlay.hitTest(120, 120)) << "a lit area lets the click through";
    EXPECT_FALSE(o.overlay.hitTest(170, 115));
    EXPECT_TRUE(o.overlay.hitTest(300, 250)) << "the darkened interface takes it";
    EXPECT_FALSE(o.overlay.darkRegion.containsPoint({120, 120}));
    // Right covers y from 110 to 130, so a point at y = 140 beside Left is dark: the lit area
    // follows the real shape, not the bounding box of both.
    EXPECT_TRUE(o.overlay.darkRegion.containsPoint({170, 140}));

    // No update is requested here; the overlay must notice the move by itself. Left still ends at
    // 150, so x = 151 splits the outline in two.
    right->setTopLeftPosition(151, 110); // a one-pixel gap
    EXPECT_EQ(o.overlay.outline.size(), 2u) << "a move recomputes the lit areas";

    o.overlay.SetFocusComponents({corner});
    ASSERT_EQ(o.overlay.focusRects.size(), 1u);
    EXPECT_EQ(o.overlay.focusRects[0], (TutoRect{4, 4, 26, 26})) << "lit from 4 pixels inside";
    // The point is inside the component but in the 4-pixel strip along the root's border, so the
    // overlay keeps the click.
    EXPECT_TRUE(o.overlay.hitTest(2, 2));

    // Nothing lit: every click is the overlay's.
    o.overlay.SetFocusComponents({});
    EXPECT_TRUE(o.overlay.outline.empty());
    EXPECT_TRUE(o.overlay.hitTest(120, 120));
    // The last pixel of the 400 x 300 overlay, showing that the dark region reaches the far
    // corner.
    EXPECT_TRUE(o.overlay.darkRegion.containsPoint({399, 299}));
}

TEST(TutoFocusOverlay, ZonesWithoutParentAreLitAtTheirScaledPlace)
{
    Overlay o;
    o.overlay.setVisible(true);
    TutoZone zone;
    zone.id = "1";
    zone.designRect = zone.scaledRect = {200, 150, 60, 60};
    o.overlay.SetZones({zone});
    // Called explicitly after the zones are set, before the lit area is checked.
    o.overlay.UpdateFocusArea();
    EXPECT_FALSE(o.overlay.hitTest(230, 180));
    EXPECT_TRUE(o.overlay.hitTest(190, 180));
    // Hidden, the overlay computes nothing.
    o.overlay.setVisible(false);
    o.overlay.SetZones({});
    o.overlay.UpdateFocusArea();
    // Had the emptied zones been applied, nothing would be lit and the overlay would take this
    // click, as in the test above.
    EXPECT_FALSE(o.overlay.hitTest(230, 180));
}

// Brightness is the largest of the three channels, so pure blue counts as 1.0 and gets black text
// although it looks dark. 0x800000 gives 128 / 255, about 0.5, and gets white.
TEST(TutoFocusOverlay, LabelTextIsBlackOnlyOnABrightFocusColour)
{
    EXPECT_EQ(TextColourOn(juce::Colour(0xFFFFFF00u)), juce::Colour(0xFF000000u));
    EXPECT_EQ(TextColourOn(juce::Colour(0xFFE6E6E6u)), juce::Colour(0xFF000000u)); // 230 / 255 > 0.9
    EXPECT_EQ(TextColourOn(juce::Colour(0xFFE5E5E5u)), juce::Colour(0xFFFFFFFFu)); // 229 / 255 < 0.9
    EXPECT_EQ(TextColourOn(juce::Colour(0xFF0000FFu)), juce::Colour(0xFF000000u));
    EXPECT_EQ(TextColourOn(juce::Colour(0xFF800000u)), juce::Colour(0xFFFFFFFFu));
}

TEST(TutoTextDisplayRows, TextRowsStackAndAnImageThatDidNotLoadHasNoHeight)
{
    TutoTextStyles styles;
    styles[kTutoBody].uppercase = true;
    styles[kTutoBody].textY = 8.0f;
    TutoTextDisplay display("Display", styles);
    // The height of 10 is only a start; the display sets its own height from its rows.
    display.setBounds(0, 0, 200, 10);
    display.SetParagraphs({{kTutoImage, "missing.png"}, {kTutoBody, "a short text"}, {kTutoTitle, "Title"}});
    ASSERT_EQ(display.GetSmartChildCount(), 3u);
    SmartComponent* image = display.GetSmartChild(0);
    SmartComponent* body = display.GetSmartChild(1);
    SmartComponent* title = display.GetSmartChild(2);
    EXPECT_EQ(image->getName(), "TutoTextDisplay_image_0");
    EXPECT_EQ(image->getHeight(), 0);
    EXPECT_EQ(body->getY(), 0);
    EXPECT_GT(body->getHeight(), 0);
    EXPECT_EQ(body->GetTextDrawable().GetCaseMode(), TextDrawable::CaseUpper);
    // Eight pixels follow each text row, the last one included. The image that did not load adds
    // neither height nor a gap, so the body starts at 0.
    EXPECT_EQ(title->getY(), body->getHeight() + 8);
    EXPECT_EQ(display.getHeight(), title->getBottom() + 8);

    // A step without paragraphs leaves the rows as they were.
    display.SetParagraphs({});
    EXPECT_EQ(display.GetSmartChildCount(), 3u);
}

// Feeds press, drag and release events straight to the handlers and follows one zone from drawing
// to resizing, then the right-click menu on overlapping zones. The order matters, since each
// release ends the drag that the press began.
TEST(TutoZoneSelectionMouse, ZonesAreDrawnMovedAndRenamedWithTheMouse)
{
    TutoZoneSelection selection("Zones");
    selection.setBounds(0, 0, 400, 300);
    const auto left = juce::ModifierKeys::leftButtonModifier;
    const auto right = juce::ModifierKeys::rightButtonModifier;

    // A drag outside every zone draws one.
    selection.mouseDown(Press(selection, {20, 30}, left));
    // From (20, 30) to (120, 90) the drag spans 100 x 60, which becomes the zone's size.
    selection.mouseUp(MakeSyntheticMouseEvent({120, 90}, &selection, {20, 30}, juce::ModifierKeys(left)));
    ASSERT_EQ(selection.zones.size(), 1u);
    EXPECT_EQ(selection.zones[0].designRect, (TutoRect{20, 30, 100, 60}));

    // The corner square: the left-edge cursor on hover, a top-edge resize on press.
    selection.mouseMove(Press(selection, {22, 32}, 0));
    EXPECT_EQ(selection.currentCursor, juce::MouseCursor::LeftEdgeResizeCursor);
    selection.mouseDown(Press(selection, {22, 32}, left));
    EXPECT_EQ(selection.mode, TutoFocusGeometry::kZoneTopEdge);
    // The top edge goes down by 132 - 32 = 100 in a zone only 60 high, which would leave -40, so
    // the height stops at 0.
    selection.mouseDrag(MakeSyntheticMouseEvent({22, 132}, &selection, {22, 32}, juce::ModifierKeys(left)));
    EXPECT_EQ(selection.zones[0].scaledRect.h, 0) << "never negative";
    selection.mouseUp(MakeSyntheticMouseEvent({22, 132}, &selection, {22, 32}, juce::ModifierKeys(left)));
    EXPECT_EQ(selection.currentCursor, juce::MouseCursor::NormalCursor);

    // Two overlapping zones, one too low for an inner area; a dismissed menu hands over.
    selection.zones = {};
    TutoZone low, big, other;
    low.scaledRect = {0, 0, 100, 5};
    big.scaledRect = {50, 0, 100, 100};
    other.scaledRect = {60, 0, 100, 100};
    selection.zones = {low, big, other};
    std::vector<size_t> asked;
    // One answer is used up per menu shown, so the list must be at least as long as the number of
    // menus expected.
    std::vector<int> answers = {0, 5};
    selection.showMenu = [&](const TutoZone& zone) {
        // The index comes from the address, so the zone passed in must be the element of
        // selection.zones itself and not a copy.
        asked.push_back(static_cast<size_t>(&zone - selection.zones.data()));
        const int answer = answers.front();
        answers.erase(answers.begin());
        return answer;
    };
    // The point lies in both big and other. The menu for index 1 answers 0, which counts as
    // dismissed, so index 2 is asked next; its answer 5 sets the id to "3".
    selection.mouseDown(Press(selection, {70, 50}, right));
    EXPECT_EQ(asked, (std::vector<size_t>{1, 2}));
    EXPECT_EQ(selection.zones[2].id, "3");
    asked.clear();
    answers = {2};
    // At y = 2 the point is in low, which has no inner area, and on the top edge of the other two,
    // outside their inner areas. The answer is there only in case a menu did open.
    selection.mouseDown(Press(selection, {70, 2}, right));
    EXPECT_EQ(asked, std::vector<size_t>{}) << "no inner area, no menu";
    answers = {1};
    // At x = 55 only big is under the pointer, as other starts at 60 and low ends at y = 5.
    selection.mouseDown(Press(selection, {55, 50}, right));
    EXPECT_EQ(selection.zones.size(), 2u) << "Delete";
}

TEST(TutoFocusOverlay, AHoveredZoneShowsItsTooltipAboveIt)
{
    Overlay o;
    o.overlay.setVisible(true);
    TutoZone zone;
    zone.id = "z";
    zone.designRect = zone.scaledRect = {100, 150, 100, 60};
    TutoTooltip tip;
    tip.id = "z";
    tip.text = "Turn it";
    // The tooltip gets no rectangle of its own; its place is worked out from the zone when it is
    // shown.
    tip.autoPlaced = true;
    o.overlay.SetZones({zone});
    // The map's key is the id of the zone that the tooltips belong to, here "z".
    o.overlay.SetTooltips({{"z", {tip}}});
    o.overlay.UpdateFocusArea();
    EXPECT_FALSE(o.overlay.hovering);

    // hitTest also tracks hovering: testing a point in the zone shows the tooltip, and testing one
    // outside hides it again. The calls therefore change state and their order matters.
    EXPECT_FALSE(o.overlay.hitTest(150, 180));
    EXPECT_TRUE(o.overlay.hovering);
    EXPECT_EQ(o.overlay.hoveredZone, "z");
    const TutoRect placed = o.overlay.tooltips.at("z")[0].scaledRect;
    EXPECT_GT(placed.h, 0);
    EXPECT_EQ(placed.x, 100);
    EXPECT_EQ(placed.w, 100);
    // The tooltip takes the zone's x and width and ends 20 pixels above the zone's top, at y =
    // 130.
    EXPECT_EQ(placed.y + placed.h + 20, 150) << "half a label height above the zone";
    EXPECT_FALSE(o.overlay.darkRegion.containsPoint({150, placed.y + placed.h / 2})) << "the tooltip is lit";

    EXPECT_TRUE(o.overlay.hitTest(10, 10));
    EXPECT_FALSE(o.overlay.hovering);
    // Leaving the zone gives the tooltip's area back to the dark region.
    EXPECT_TRUE(o.overlay.darkRegion.containsPoint({150, placed.y + placed.h / 2}));
}
