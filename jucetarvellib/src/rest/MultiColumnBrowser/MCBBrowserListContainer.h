#pragma once

// One column of a multi-column browser (tag "MCBBrowserlistcontainer"): a scrolling list of
// rows, each row an item cloned from the column's item template, with separators cloned from
// separator templates between lines and between the cells of a line ("number-of-column" items
// per line). It keeps the column's selected and pre-selected rows and shows them through the
// items' looks. Rows are made lazily: only those around the visible part exist (a window of
// K x V x K x 3 rows), more as the list scrolls. The owner browser decides what a row shows.
//
// Thread: the message thread only.

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "core/widgets/layout/ZoomableComponent.h"

namespace Tarvel::JuceTarvelLib
{

class IMCBBrowser;
class IMCBBrowserItem;
class MCBSeparator;

class MCBBrowserListContainer : public ZoomableComponent
{
public:
    static constexpr uint64_t kNoRow = static_cast<uint64_t>(-1);

    MCBBrowserListContainer(const std::string& name, DeclarativeUI::SShared* context, uint64_t columns);
    ~MCBBrowserListContainer() override;

    // The creator of "MCBBrowserlistcontainer". Errors are Tarvel::CException.
    static MCBBrowserListContainer* Create(const rapidxml::xml_node<>& node, const std::string& name,
                                           DeclarativeUI::SShared& context);
    std::unique_ptr<MCBBrowserListContainer> Clone(const std::string& name) const;

    void UpdateAfterChildrenLoading() override;
    void InitAfterAllGUILoaded() override;
    void Hide() override;
    void AutoScrollAt(int x, int y, int border, int speed) override;
    void OnVisibleAreaChanged(const juce::Rectangle<int>& visibleArea) override;
    void mouseEnter(const juce::MouseEvent& e) override;
    bool keyPressed(const juce::KeyPress& key) override;
    bool RegisterSignalImpl(const std::string& name) override;

    void SetRowCount(uint64_t n);
    void CreateRowsFrom(uint64_t row);
    void SelectRow(uint64_t row, bool alsoPreSelect);
    void PreSelectRow(uint64_t row);
    void ScrollToPreSelectedRow(bool centre, bool up);
    void RefreshItems();
    int GetRowHeight() const;
    int GetGapHeight() const;
    int GetRowPitch() const { return GetRowHeight() + GetGapHeight(); }
    // Container height / row pitch, at least 1 (a pitch of 0 shows one row).
    int GetVisibleRows() const;

    IMCBBrowser* GetOwner() const { return m_owner; }
    void SetOwner(IMCBBrowser* owner) { m_owner = owner; }
    IMCBBrowserItem* GetItemTemplate() const { return m_itemTemplate.get(); }
    void SetItemTemplate(std::unique_ptr<IMCBBrowserItem> itemTemplate);
    void SetSeparatorTemplate(std::unique_ptr<MCBSeparator> separator, bool vertical);
    MCBSeparator* GetSeparatorTemplate(bool vertical) const;
    uint64_t GetColumnCount() const { return m_columns; }
    uint64_t GetSelectedRow() const { return m_selectedRow; }
    uint64_t GetPreSelectedRow() const { return m_preSelectedRow; }
    uint64_t GetListIndex() const { return m_listIndex; }
    void SetListIndex(uint64_t index) { m_listIndex = index; }
    const std::vector<IMCBBrowserItem*>& GetRows() const { return m_rows; }
    IMCBBrowserItem* GetRowItem(uint64_t row) const { return row < m_rows.size() ? m_rows[row] : nullptr; }
    DeclarativeUI::SmartComponent* GetContent() const { return m_content; }
    // Items currently alive (created rows).
    size_t GetLiveItemCount() const;

private:
    struct OwnSignals;

    void ClearContent();
    void CreateRow(const std::string& text, uint64_t row, bool isFactory, bool isLeaf);
    void AddSeparatorAfterRow(uint64_t row);
    juce::Point<int> Gaps() const;
    int ItemWidth() const;

    DeclarativeUI::SmartComponent* m_content = nullptr;
    IMCBBrowser* m_owner = nullptr;
    DeclarativeUI::SShared* m_context;
    std::unique_ptr<IMCBBrowserItem> m_itemTemplate;
    std::unique_ptr<MCBSeparator> m_firstSeparator;
    std::unique_ptr<MCBSeparator> m_secondSeparator;
    uint64_t m_columns = 1;
    uint64_t m_selectedRow = kNoRow;
    uint64_t m_preSelectedRow = kNoRow;
    uint64_t m_listIndex = kNoRow;
    std::vector<IMCBBrowserItem*> m_rows;
    // The separator after each row, where one exists.
    std::vector<MCBSeparator*> m_separators;
    // Bounds of the rows that may be alive, for the pruning walk.
    uint64_t m_lowestLive = 0;
    uint64_t m_highestLive = 0;
    std::unique_ptr<OwnSignals> m_signals;
};

} // namespace Tarvel::JuceTarvelLib
