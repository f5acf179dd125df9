#pragma once

// The preset types' filter panel: under the title of every type it opens a panel of that type's
// subtypes, bound to the browser's subtypes filter and held in a zoomable view so that a long
// list scrolls. Tab moves between types; the arrow keys enter the focused type's subtypes.
//
// Thread: the message thread only.

#include "rest/presetbrowser/filters/SmartFilledComponent.h"

namespace Tarvel::JuceTarvelLib
{

class SmartFilledTypes : public SmartFilledComponent
{
public:
    static constexpr int kSubtypePanelWidth = 750;

    SmartFilledTypes(const std::string& name, const FilledComponentAttributes& attributes);
    ~SmartFilledTypes() override;

    // The "smartfilledtypes" element.
    static std::unique_ptr<SmartFilledTypes> Create(const XmlNode& node, const std::string& name,
                                                    DeclarativeUI::SShared& context);

    bool keyPressed(const juce::KeyPress& key) override;
    void HighlightItem(size_t index) override;
    void OnItemLaidOut(size_t index) override;
    void OnItemRefreshed(EditableButton& item, const std::string& name, bool selected, bool available) override;
    void onSmartComponentFocusGained(DeclarativeUI::SmartComponent* component) override;

    // The children of a type's item, by the names they are built under.
    DeclarativeUI::SmartComponent* TitleOf(EditableButton& item, const std::string& type);
    ZoomableComponent* ContainerOf(EditableButton& item, const std::string& type);
    SmartFilledComponent* SubtypesOf(EditableButton& item, const std::string& type);

    int subtypePanelWidth = kSubtypePanelWidth;
    FilledComponentAttributes subtypeAttributes;
    int focusedType = 0;

private:
    SearchFilter* SubtypesFilter() const;
    std::string ChildName(const char* infix, const std::string& type) const;
};

} // namespace Tarvel::JuceTarvelLib
