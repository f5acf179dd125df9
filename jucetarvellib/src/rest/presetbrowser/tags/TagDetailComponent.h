#pragma once

// One tag of the tag list: its display name, a disc in its colour (filled when selected, a ring
// otherwise) and, in edit mode, a switch that shows whether the tag appears in menus.
//
// Thread: message thread only.

#include <string>

#include "rest/presetbrowser/db/PresetBrowserModel.h"
#include "core/widgets/buttons/Button.h"

namespace Tarvel::JuceTarvelLib
{

class TagDetailComponent : public Button
{
public:
    static constexpr juce::uint32 kHiddenTrackColour = 0xFFC4C4C4u;

    TagDetailComponent(const std::string& itemName, const TagRow& row);
    ~TagDetailComponent() override;

    bool hitTest(int x, int y) override { return juce::Component::hitTest(x, y); }
    void PaintDrawables(juce::Graphics& g) override;

    std::string name;
    std::string displayName;
    std::string color;
    bool showInMenu;
    float knobInset = 0.0f;
    bool selected = false;
    int32_t iconX = 0;
    bool editMode = false;
    juce::Colour switchColour{0u};
};

} // namespace Tarvel::JuceTarvelLib
