/*
 * Paints a tag on top of the ordinary button: the colour marker, then the menu switch in edit
 * mode. The public fields are read at paint time, so whoever changes one must also call repaint.
 */
#include "rest/presetbrowser/tags/TagDetailComponent.h"

#include "rest/presetbrowser/tags/TagColours.h"

namespace Tarvel::JuceTarvelLib
{

TagDetailComponent::TagDetailComponent(const std::string& itemName, const TagRow& row)
    : Button(itemName, true)
    , name(row.name)
    , displayName(row.displayName)
    , color(row.color)
    , showInMenu(row.showInMenu)
{
    SetAccessibilityTexts(displayName, {}, {}, false);
}

TagDetailComponent::~TagDetailComponent() = default;

void TagDetailComponent::PaintDrawables(juce::Graphics& g)
{
    Button::PaintDrawables(g);
    const float w = static_cast<float>(getWidth());
    const float h = static_cast<float>(getHeight());
    // Integer division: a height of 40 gives 13, used as both the top and the diameter.
    const float c = static_cast<float>(getHeight() / 3);
    const float x = static_cast<float>(iconX);
    g.setColour(color.empty() ? GetTextDrawable().GetColour() : ParseTagColour(color));
    if (selected)
        g.fillEllipse(x, c, c, c);
    else
        g.drawEllipse(x, c, c, c, 1.0f);
    if (!editMode)
        return;
    g.setColour(showInMenu ? switchColour : juce::Colour(kHiddenTrackColour));
    g.fillRoundedRectangle(0.8f * w, 0.3f * h, 0.12f * w, 0.47f * h, 0.25f * h);
    const float e = knobInset;
    const float d = 0.47f * h - 2.0f * e;
    // With w 200, h 40 and inset 5, the knob is 8.8 wide and sits at 170.2 when on, 165 when off.
    const float knobX = showInMenu ? 0.8f * w + (0.12f * w - d - e) : 0.8f * w + e;
    g.setColour(juce::Colour(0xFFFFFFFFu));
    g.fillEllipse(knobX, 0.3f * h + e, d, d);
}

} // namespace Tarvel::JuceTarvelLib
