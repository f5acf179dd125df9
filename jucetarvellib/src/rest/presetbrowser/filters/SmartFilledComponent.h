#pragma once

// The preset browser's filter panels: a filter item panel bound to one search filter, from which
// it takes its names, selection and availability and to which it hands clicks and picks; and
// its variants: an add item that types in new names, items showing the image file their text
// names, and items carrying the filter's picture of their name above the text.
//
// Thread: the message thread only.

#include "rest/presetbrowser/controller/SearchFilters.h"
#include "rest/presetbrowser/filters/SimpleFilledComponent.h"

namespace Tarvel::JuceTarvelLib
{

class SmartFilledComponent : public SimpleFilledComponent, public ISearchFilterPanel
{
public:
    SmartFilledComponent(const std::string& name, const FilledComponentAttributes& attributes);
    ~SmartFilledComponent() override;

    // The "smartfilledcomponent" element.
    static std::unique_ptr<SmartFilledComponent> Create(const XmlNode& node, const std::string& name,
                                                        DeclarativeUI::SShared& context);

    // Binds the panel to its filter (for good) and attaches it there.
    void Bind(SearchFilter* searchFilter);
    // The filter forgets the panel; the panel keeps no filter.
    void DetachFromFilter();

    void InitAfterAllGUILoaded() override;
    std::vector<std::string> GetSelectedItems() override;
    std::vector<std::string> GetItems() override;
    bool IsItemAvailable(const std::string& name) override;
    bool IsItemSelected(const std::string& name) override;
    bool IsItemHidden(const std::string& name) override { return SimpleFilledComponent::IsItemHidden(name); }
    void AddItem(const std::string& name) override;
    void SetItemSelected(bool selected, const std::string& name, bool additive, bool notify) override;
    void SetItemsSelected(const std::vector<std::string>& names, bool additive, bool notify) override;
    void ClearSelection(bool refilter) override;
    juce::Colour GetItemColour(size_t index, bool selected) override;
    void onSmartComponentClicked(DeclarativeUI::SmartComponent* component, const juce::MouseEvent& e) override;

    // ISearchFilterPanel
    void SetItems(const std::vector<std::string>& names, bool rememberSelections, bool clearRemembered) override;
    void RefreshFromFilter() override;
    void RemoveFromParent() override;
    void ForgetFilter(const SearchFilter* gone) override;

    SearchFilter* filter = nullptr;
    bool focusResultsOnClick = false;

protected:
    // Where a preview of the item at index sits in its row.
    std::pair<bool, bool> RowEnds(int index) const;
};

class EditableSmartFilledComponent : public SmartFilledComponent
{
public:
    EditableSmartFilledComponent(const std::string& name, const FilledComponentAttributes& attributes);

    // The "editablesmartfilledcomponent" element: "edit-width" (the node's own attribute only)
    // and "edit-text-color".
    static std::unique_ptr<EditableSmartFilledComponent> Create(const XmlNode& node, const std::string& name,
                                                                DeclarativeUI::SShared& context);

    void onSmartComponentToggleStateChanged(DeclarativeUI::SmartComponent* component) override;
};

class SmartFilledIcon : public SmartFilledComponent
{
public:
    using SmartFilledComponent::SmartFilledComponent;

    static std::unique_ptr<SmartFilledIcon> Create(const XmlNode& node, const std::string& name,
                                                   DeclarativeUI::SShared& context);

    void UpdateAfterChildrenLoading() override;
    void OnItemLaidOut(size_t index) override;
    void OnItemRefreshed(EditableButton& item, const std::string& name, bool selected, bool available) override;

private:
    // The item as wide as its image is for its height.
    static void FitWidthToImage(EditableButton& item);
};

class SmartFilledWithImage : public SmartFilledComponent
{
public:
    SmartFilledWithImage(const std::string& name, const FilledComponentAttributes& attributes);

    static std::unique_ptr<SmartFilledWithImage> Create(const XmlNode& node, const std::string& name,
                                                        DeclarativeUI::SShared& context);
    // "image-horizontal-padding", "image-top-padding", "image-corner".
    void ReadImageAttributes(const XmlNode& node, DeclarativeUI::SShared& shared);

    void OnItemLaidOut(size_t index) override;
    void OnItemRefreshed(EditableButton& item, const std::string& name, bool selected, bool available) override;

    int imageHorizontalPadding = 15;
    int imageTopPadding = 15;
    int imageCorner = 0;
};

} // namespace Tarvel::JuceTarvelLib
