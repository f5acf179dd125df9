#pragma once

// The common part of the sample browser's two lists (banks, samples): it owns the rows, keeps
// the selection, hands its own look down to the rows, takes the keyboard focus, scrolls its
// zoomable parent to the selected row and asks through the shared message popup before a row
// is removed. It never deletes anything on disk: the owner (the sample browser) does.
//
// Thread: the message thread only.

#include <boost/signals2/signal.hpp>
#include <rapidxml.hpp>
#include <string>
#include <vector>

#include "rest/SampleBrowser/SampleBrowserItem.h"

namespace Tarvel::JuceTarvelLib
{

namespace DeclarativeUI
{
class SShared;
}
class MessagePopup;
class ZoomableComponent;

class SampleBrowserList : public DeclarativeUI::SmartComponent,
                          public DeclarativeUI::ISmartComponentListener,
                          public SampleBrowserItem::Container
{
public:
    using ItemStyle = SampleBrowserItemStyle;

    explicit SampleBrowserList(const std::string& name);
    ~SampleBrowserList() override;

    // "text-color-selected" and "border-color-selected" (node, then its style). Errors are
    // Tarvel::CException.
    void ReadSelectionColours(const rapidxml::xml_node<>& node, DeclarativeUI::SShared& context);

    // Shows the folder: a missing folder changes nothing, nor does the same folder unless
    // forced. The selection is left to the owner (SelectByName, ClearSelection).
    void SetFolder(const std::string& path, bool force, bool isFactory, bool withDefaultItem);
    void SelectByName(const std::string& name);
    void ClearSelection();
    virtual void SelectItem(SampleBrowserItem* item) = 0;

    // The selected index, or -1 when nothing (or no longer a row) is selected.
    int64_t GetSelectedIndex() const;
    const std::string& GetSelectedName() const { return m_selectedName; }
    const std::vector<SampleBrowserItem*>& GetItems() const { return m_items; }
    const std::string& GetFolder() const { return m_folder; }
    ItemStyle& GetItemStyle() { return m_style; }
    ZoomableComponent* GetZoomableParent() const { return m_zoomableParent; }
    // The build context, for finding the message popup once the interface is built.
    void SetContext(DeclarativeUI::SShared* context) { m_context = context; }

    void UpdateAfterChildrenLoading() override;
    void InitAfterAllGUILoaded() override;
    void PaintDrawables(juce::Graphics& g) override;
    void UpdateChildrenLayout() override;
    void focusLost(FocusChangeType cause) override;
    void onSmartComponentClicked(DeclarativeUI::SmartComponent* component, const juce::MouseEvent& e) override;
    void RequestRemove(SampleBrowserItem* item) override;

    std::string sampleType = "sample";
    std::string additionalElementName;
    boost::signals2::signal<void(int)> additionalElementClick;

protected:
    virtual int LayoutItems() = 0;
    virtual void FillItems(bool isFactory, bool withDefaultItem) = 0;
    virtual void RemoveConfirmed(const std::string& name) = 0;
    virtual std::string GetRemoveConfirmationText(const std::string& name) = 0;

    // Appends (or inserts at index) a row as a visible child that the list listens to.
    void AddItem(SampleBrowserItem* item, size_t index);
    void DeleteItems();
    // Scrolls the zoomable parent to the row and takes the keyboard focus.
    void ScrollToAndFocus(const SampleBrowserItem& item);
    // The target row of an arrow key (-1 for none) from the checked selected index.
    int64_t ArrowTarget(bool up) const;
    // Selects the row an arrow key moves to, when there is one.
    void SelectByArrow(bool up);
    // Captures font, text x, border thickness and corner size from the list's own look.
    void CaptureLayoutStyle();

    std::string m_folder;
    std::string m_selectedName;
    bool m_savedWantsFocus = false;
    int64_t m_selectedIndex = -1;
    std::vector<SampleBrowserItem*> m_items;
    ZoomableComponent* m_zoomableParent = nullptr;
    ItemStyle m_style;
    bool m_layoutBusy = false;
    MessagePopup* m_messagePopup = nullptr;
    DeclarativeUI::SShared* m_context = nullptr;
};

} // namespace Tarvel::JuceTarvelLib
