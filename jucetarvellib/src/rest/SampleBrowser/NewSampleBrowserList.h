#pragma once

// The common part of the new sample browser's lists: rows with background colours and icons,
// selection marked by four colours, padding and font size, colour slots, scrolling in a
// zoomable parent, keyboard focus, and removal asked through the shared message popup and
// reported to the owner (the list never deletes anything on disk).
//
// Thread: the message thread only.

#include <rapidxml.hpp>
#include <string>
#include <vector>

#include "rest/SampleBrowser/NewSampleBrowserItem.h"

namespace Tarvel::JuceTarvelLib
{

namespace DeclarativeUI
{
class SShared;
}
class MessagePopup;
class ZoomableComponent;

class NewSampleBrowserList : public DeclarativeUI::SmartComponent,
                             public DeclarativeUI::ISmartComponentListener,
                             public NewSampleBrowserItem::Container
{
public:
    using ItemStyle = NewSampleBrowserItemStyle;

    explicit NewSampleBrowserList(const std::string& name);
    ~NewSampleBrowserList() override;

    // The attributes both lists share (node, then its style). Errors are Tarvel::CException.
    void ReadListAttributes(const rapidxml::xml_node<>& node, DeclarativeUI::SShared& context);
    void SetContext(DeclarativeUI::SShared* context) { m_context = context; }

    // Shows the folder: a new folder (or force) replaces the rows, none for a missing folder.
    void SetFolder(const std::string& path, bool force, bool isFactory, bool withDefaultItem);
    virtual void SelectByName(const std::string& name);
    virtual void ClearSelection();
    virtual void SelectItem(NewSampleBrowserItem* item, bool flag) = 0;
    // which: the selected (true) or, in the sample list, the cued (false) index; -1 when that
    // index is not a row.
    virtual int64_t GetSelectedIndex(bool which) const;
    virtual void SetSelectedIndex(int64_t index, bool which);
    // Moves the selection (or cue) by step, wrapping.
    void SelectRelative(int64_t step, bool which);

    const std::string& GetSelectedName() const { return m_selectedName; }
    // The rows that exist as components. A list that makes its rows around the view (the
    // sample list) holds only those; GetRowCount and GetRow speak of every row.
    const std::vector<NewSampleBrowserItem*>& GetItems() const { return m_items; }
    virtual size_t GetRowCount() const { return m_items.size(); }
    // The row at index (index < GetRowCount()), made when it is not there; valid until the list
    // is scrolled, laid out or filled again.
    virtual NewSampleBrowserItem* GetRow(size_t index) { return m_items[index]; }
    const std::string& GetFolder() const { return m_folder; }
    ItemStyle& GetItemStyle() { return m_style; }
    ZoomableComponent* GetZoomableParent() const { return m_zoomableParent; }

    void UpdateAfterChildrenLoading() override;
    void InitAfterAllGUILoaded() override;
    void PaintDrawables(juce::Graphics& g) override;
    void UpdateChildrenLayout() override;
    void NotifyVisibilityChanged(bool showing) override;
    void focusLost(FocusChangeType cause) override;
    void onSmartComponentClicked(DeclarativeUI::SmartComponent* component, const juce::MouseEvent& e) override;
    void RequestRemove(NewSampleBrowserItem* item) override;

    std::string sampleType = "sample";

protected:
    virtual int LayoutItems() = 0;
    virtual void FillItems(bool isFactory, bool withDefaultItem) = 0;
    virtual void RemoveConfirmed(const std::string& name) = 0;
    virtual std::string GetRemoveConfirmationText(const std::string& name) = 0;
    virtual void OnItemRemoved(NewSampleBrowserItem*) {}
    // After the rows of the previous folder were deleted, before the new folder is listed.
    virtual void OnRowsCleared() {}
    // The row at index when it exists as a component, else nullptr.
    virtual NewSampleBrowserItem* FindLiveRow(size_t index) const
    {
        return index < m_items.size() ? m_items[index] : nullptr;
    }

    void AddItem(NewSampleBrowserItem* item, size_t index);
    // Takes the row out of the list and deletes it.
    void DeleteItem(size_t index);
    void DeleteAllItems();
    void ScrollToAndFocus(const NewSampleBrowserItem& item);
    void MarkItem(NewSampleBrowserItem& item, bool selected);
    void CaptureLayoutStyle();
    // Rows one under the other from the list's top, with the row height and the padding rules
    // of the sample lists; x and inset per row. Returns the content height.
    int LayoutSampleRows(float indent);

    std::string m_folder;
    std::string m_selectedName;
    bool m_savedWantsFocus = false;
    int64_t m_selectedIndex = -1;
    std::vector<NewSampleBrowserItem*> m_items;
    ZoomableComponent* m_zoomableParent = nullptr;
    ItemStyle m_style;
    bool m_layoutBusy = false;
    MessagePopup* m_messagePopup = nullptr;
    DeclarativeUI::SShared* m_context = nullptr;
};

} // namespace Tarvel::JuceTarvelLib
