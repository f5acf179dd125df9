#pragma once

// The undo system on screen. UndoSystemDisplay drives its "Undo", "Redo" and "ShowHistory"
// buttons: enabled when a step can be undone or redone, the transaction named in their
// tooltips, undo and redo on click. UndoSystemDisplayList lists every transaction of the
// history with the current one selected; selecting a row moves the history there. Without an
// undo system (no preset manager here hands one out) the buttons stay disabled and the list
// empty.
//
// Thread: the message thread only.

#include <cstdint>
#include <memory>
#include <string>

#include "core/component/SmartComponent.h"
#include "core/presets/manager/IUndoSystem.h"
#include "core/lists/ResultList.h"

namespace Tarvel::JuceTarvelLib
{

namespace DeclarativeUI
{
class SShared;
}
class Button;

class UndoSystemDisplay : public DeclarativeUI::SmartComponent,
                          public DeclarativeUI::ISmartComponentListener,
                          public IUndoSystem::Listener
{
public:
    UndoSystemDisplay(const std::string& name, IUndoSystem* undoSystem, int64_t tooltipMaxLength);
    ~UndoSystemDisplay() override;

    // The "undosystemdisplay" element.
    static std::unique_ptr<UndoSystemDisplay> Create(const XmlNode& node, const std::string& name,
                                                     DeclarativeUI::SShared& context, IUndoSystem* undoSystem);

    void UpdateAfterChildrenLoading() override;
    void onSmartComponentClicked(DeclarativeUI::SmartComponent* component, const juce::MouseEvent& e) override;
    void onSmartComponentMouseEnter(DeclarativeUI::SmartComponent* component, const juce::MouseEvent& e) override;
    void UndoSystemChanged() override;

    // A tooltip text as shown: cut to cutLength characters and "..." once it reaches the maximum.
    std::string CutTooltip(const std::string& text) const;
    Button* GetUndoButton() const { return m_undoButton; }
    Button* GetRedoButton() const { return m_redoButton; }
    Button* GetShowHistoryButton() const { return m_showHistoryButton; }

private:
    IUndoSystem* m_undoSystem;
    Button* m_undoButton = nullptr;
    Button* m_redoButton = nullptr;
    Button* m_showHistoryButton = nullptr;
    int64_t m_tooltipMaxLength;
    int64_t m_cutLength;
    std::string m_ellipsis = "...";
};

struct SUndoSystemDisplayListRow
{
    std::string name;
};
inline std::string CellText(const SUndoSystemDisplayListRow& row, int)
{
    return row.name;
}

class UndoSystemDisplayList : public ResultList, public SRows<SUndoSystemDisplayListRow>, public IUndoSystem::Listener
{
public:
    UndoSystemDisplayList(const std::string& name, const ResultListStyle& style, IUndoSystem* undoSystem,
                          bool textGradient);
    ~UndoSystemDisplayList() override;

    // The "undosystemdisplaylist" element.
    static std::unique_ptr<UndoSystemDisplayList> Create(const XmlNode& node, const std::string& name,
                                                         DeclarativeUI::SShared& context, IUndoSystem* undoSystem);

    void NotifySelectionChanged(const std::vector<int>& rows) override;
    void AdjustRowColours(juce::Colour& text, juce::Colour& secondaryText, int row) override;
    void RowsChanged() override;
    void UndoSystemChanged() override;

    // The row the last refresh scrolled to the top (-1 before any).
    int GetScrollTopRow() const { return m_scrollTopRow; }
    void SetTextGradient(bool on) { m_textGradient = on; }

private:
    bool m_textGradient;
    IUndoSystem* m_undoSystem;
    bool m_refreshing = false;
    int m_scrollTopRow = -1;
};

} // namespace Tarvel::JuceTarvelLib
