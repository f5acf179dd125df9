#pragma once

// The framework's multi-column list: draws the rows of a rows model in columns, keeps a
// selection (single, Ctrl toggle, Shift range), highlights the row under the pointer, reports
// clicks, double clicks, right clicks, selection, hover and delete requests to its listeners,
// moves the selection with Up and Down, builds a drag image of the selected rows and slides the
// overflowing texts of the hovered row. Concrete lists derive from it and from ISRows and pass
// themselves as the model. It lives in a ZoomableComponent that scrolls it.
//
// Thread: the message thread only (mouse, keys, paint, timers and the owning views).

#include <cstdint>
#include <memory>
#include <set>
#include <string>
#include <vector>

#include "core/component/SmartComponent.h"
#include "core/widgets/ManualTimerClock.h"
#include "core/lists/ResultListColumn.h"
#include "core/lists/ResultListStyle.h"

namespace Tarvel::JuceTarvelLib
{

class ZoomableComponent;

class ResultList : public DeclarativeUI::SmartComponent, public ClockedMultiTimer
{
public:
    class IListener
    {
    public:
        virtual ~IListener() = default;
        virtual void OnRowClicked(int /*row*/, int /*clickType*/) {}
        virtual void OnDeleteRequested(const std::vector<int>& /*rows*/) {}
        virtual void OnRowEvent(int, int, bool) {}
        virtual void OnSelectionChanged(const std::vector<int>& /*rows*/) {}
        virtual void OnRowHovered(int /*row*/) {}
    };

    // The accessibility handler of the list: the base actions with the list-item role.
    class ResultListAH : public juce::AccessibilityHandler
    {
    public:
        explicit ResultListAH(ResultList& list);
    };

    enum TimerId : int
    {
        kClickTimer = 0,
        kMarqueeTimer = 1,
    };
    enum ClickType : int
    {
        kDoubleClick = 0,
        kClick = 1,
        kRightClick = 2,
    };
    static constexpr int kDoubleClickMs = 400;
    static constexpr float kMarqueePauseMs = 500.0f;
    static constexpr float kMarqueeTickMs = 30.0f;
    static constexpr float kMarqueeMsPerPixel = 20.0f;

    ResultList(const std::string& name, const ResultListStyle& style, ISRows* rows);
    ~ResultList() override;

    void AddListener(IListener* listener) { m_listeners.insert(listener); }
    void RemoveListener(IListener* listener) { m_listeners.erase(listener); }

    // juce::Component and SmartComponent
    void mouseMove(const juce::MouseEvent& e) override;
    void mouseExit(const juce::MouseEvent& e) override;
    void mouseDrag(const juce::MouseEvent& e) override;
    void mouseUp(const juce::MouseEvent& e) override;
    void parentHierarchyChanged() override;
    void InitAfterAllGUILoaded() override;
    bool keyPressed(const juce::KeyPress& key) override;
    void focusGained(FocusChangeType cause) override;
    std::unique_ptr<juce::AccessibilityHandler> createAccessibilityHandler() override;
    void UpdateAfterChildrenLoading() override;
    void PaintDrawables(juce::Graphics& g) override;
    void UpdateChildrenLayout() override;
    void timerCallback(int timerId) override;

    // Own hooks.
    virtual void HandleRowClick(int clickType, int row, int x, const juce::ModifierKeys& mods);
    virtual bool IsRowEnabled(int /*row*/) { return true; }
    virtual void NotifyDeleteRequested(const std::vector<int>& rows);
    virtual void NotifyRowEvent(int a, int b, bool c);
    virtual void NotifyRowClicked(int row, int clickType);
    virtual void NotifySelectionChanged(const std::vector<int>& rows);
    virtual void NotifyRowHovered(int row);
    virtual void SetSelectedRows(const std::vector<int>& rows, bool scroll);
    virtual void SetHighlightedRow(int row);
    virtual void UpdateAccessibilityTitle(const std::string& extra, bool notify);
    virtual int GetColumnTextWidth(int column) const;
    virtual void AdjustRowColours(juce::Colour& /*text*/, juce::Colour& /*secondaryText*/, int /*row*/) {}
    virtual void UpdateHeight();
    virtual int GetReservedValue() const { return 128; }
    virtual void StartDrag(juce::DragAndDropContainer* /*container*/, const juce::Image& /*image*/,
                           juce::Point<int> /*offset*/)
    {
    }

    int RowAt(int y) const;
    int RowY(int row) const;
    void ScrollToRow(int row);
    int FirstVisibleRow() const;
    int LastVisibleRow() const; // exclusive
    void AddToSelection(int row);
    void RemoveFromSelection(int row);
    void SelectRange(int row);
    void SelectNextRow();
    void SelectFirstRow();
    void StartTextScroll();
    void SetTextScrollOffset(int row, int offset);
    juce::Image CreateDragImage(juce::Point<int> mouse, juce::Point<int>& offsetOut);

    // One row's height in pixels at the current width.
    int RowPx() const;
    int RowCount() const { return m_rows != nullptr ? m_rows->GetRowCount() : 0; }

    // Settings the concrete lists change.
    void SetClickMode(int mode) { m_clickMode = mode; }
    void SetMultiSelect(bool on) { m_multiSelect = on; }
    void SetSelectionLocked(bool on) { m_selectionLocked = on; }
    bool IsSelectionLocked() const { return m_selectionLocked; }
    void SetDeleteKeyEnabled(bool on) { m_deleteKeyEnabled = on; }
    void SetExtraRows(int rows) { m_extraRows = rows; }
    void SetNoAutoScroll(bool on) { m_noAutoScroll = on; }
    bool IsNoAutoScroll() const { return m_noAutoScroll; }
    void SetNoEllipsis(bool on) { m_noEllipsis = on; }
    void SetRightClickActivates(bool on) { m_rightClickActivates = on; }
    void SetDragEnabled(bool on) { m_dragEnabled = on; }
    void SetContainer(ZoomableComponent* container) { m_container = container; }

    std::vector<ResultListColumn>& GetColumns() { return m_columns; }
    const std::vector<int>& GetSelection() const { return m_selection; }
    const std::vector<int>& GetDraggedRows() const { return m_draggedRows; }
    int GetHoveredRow() const { return m_hoveredRow; }
    int GetHighlightedRow() const { return m_highlightedRow; }
    int GetScrollRow() const { return m_scrollRow; }
    const std::vector<int>& GetScrollOffsets() const { return m_scrollOffsets; }
    bool IsDragInProgress() const { return m_dragInProgress; }
    ZoomableComponent* GetContainer() const { return m_container; }
    bool IsLoaded() const { return m_loaded; }
    juce::Colour GetTextHoverColour() const { return m_textHoverColour; }
    juce::Colour GetTextActiveColour() const { return m_textActiveColour; }
    juce::Colour GetBackgroundActiveColour() const { return m_backgroundActiveColour; }
    juce::Colour GetBackgroundHoverColour() const { return m_backgroundHoverColour; }
    // The row font at the current width.
    juce::Font RowFont() const;

protected:
    const std::set<IListener*>& GetListeners() const { return m_listeners; }
    // Forgets the hovered row without reporting it (the rows were replaced).
    void ClearHoveredRow() { m_hoveredRow = -1; }
    // Announces "ListChanged" (the rows a list shows were replaced).
    void EmitListChanged();
    // Empties the selection and reports it before a new row is added.
    void ClearSelectionForNewRow();
    // The row under the pointer, clamped to [0, row count].
    int ClampedRowAt(int y) const;
    void RepaintRow(int row);

private:
    struct OwnSignals;
    void FindContainer();
    void DrawCell(juce::Graphics& g, int row, int column, juce::Rectangle<int> area, bool ellipsis);
    int CellTextWidth(int row, int column) const;

    std::set<IListener*> m_listeners;
    ISRows* m_rows;
    bool m_loaded = false;
    int64_t m_lastClickTime = 0;
    int m_lastClickedRow = -1;
    int m_clickMode = 0;
    int m_pendingRow = -1;
    int m_pendingX = 0;
    juce::ModifierKeys m_pendingMods;
    juce::Colour m_textHoverColour;
    juce::Colour m_textActiveColour;
    juce::Colour m_secondaryTextColour;
    juce::Colour m_backgroundHoverColour;
    juce::Colour m_backgroundActiveColour;
    std::string m_fontName;
    float m_fontSize;
    float m_rowHeight;
    float m_sideMargin;
    float m_designWidth = 0.0f;
    bool m_multiSelect = true;
    bool m_selectionLocked = false;
    bool m_deleteKeyEnabled = true;
    std::vector<int> m_selection;
    int m_hoveredRow = -1;
    int m_highlightedRow = -1;
    int m_extraRows = 1;
    std::vector<ResultListColumn> m_columns;
    ZoomableComponent* m_container = nullptr;
    bool m_noAutoScroll = false;
    bool m_noEllipsis = false;
    float m_marqueeDuration = 0.0f;
    int m_marqueeOverflow = 0;
    int m_scrollRow = -1;
    float m_marqueeElapsed = 0.0f;
    std::vector<int> m_scrollOffsets;
    std::string m_nonClickableIcon;
    bool m_rightClickActivates = false;
    std::vector<int> m_draggedRows;
    bool m_dragInProgress = false;
    bool m_dragEnabled = false;
    std::unique_ptr<OwnSignals> m_signals;
};

} // namespace Tarvel::JuceTarvelLib
