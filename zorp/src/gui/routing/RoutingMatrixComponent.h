#pragma once

// The routing matrix of the device interface: a grid of parameter-bound toggle cells, one
// column per source and one row per destination, where a lit cell routes the source to the
// destination. Sources and destinations come in named groups; a collapsed group shows one
// summary cell per row (or column), a hidden group takes no room, and a disabled entry
// disables its cells. Every cell, summary cells included, is made at creation: expanding,
// collapsing and hiding only show, hide and move cells. A press dragged across the grid
// routes a diagonal run of cells in one gesture.
//
// Thread: message thread only.

#include <cstdint>
#include <memory>
#include <string>
#include <string_view>
#include <unordered_map>
#include <vector>

#include "core/widgets/buttons/ButtonControlled.h"

namespace Tarvel::JuceTarvelLib
{
class CustomShapedComponent;
namespace DeclarativeUI
{
class UIBuilder;
}
} // namespace Tarvel::JuceTarvelLib

namespace Tarvel::Baltaro
{

struct RoutingEntry
{
    std::string name;
    int indexInGroup = 0;
    int globalIndex = 0;
};

struct RoutingGroup
{
    bool expanded = true;
    bool visible = true;
    int index = 0;
    std::string name;
    std::vector<RoutingEntry> entries;
};

struct RoutingMatrixModel
{
    virtual ~RoutingMatrixModel() = default;
    std::vector<RoutingGroup> sources;
    std::vector<RoutingGroup> destinations;
    int destinationEntryCount = 0;
    int sourceEntryCount = 0;
};

// Colours are ARGB, 0 when not given.
struct RoutingCellStyle
{
    uint32_t backgroundColour = 0;
    uint32_t activeBackgroundColour = 0;
    uint32_t unusedColour = 0;
    uint32_t disabledColour = 0;
    bool border = true;
    int borderThickness = 0;
    uint32_t borderColour = 0;
    uint32_t hoverColour = 0;
    uint32_t hoverActiveColour = 0;
    int roundedCornersSize = 0;
};

struct RoutingEntryState
{
    bool enabled = true;
    std::string name;
    int indexInGroup = 0;
    int globalIndex = 0;
};

// "Inputs:In 1,In 2;Playback:DAW 1" gives two groups; a group without ":" is both its name and
// its entry list; empty pieces are skipped. Indices are numbered, entries' global indices run
// on over the groups.
std::vector<RoutingGroup> ParseRoutingGroups(std::string_view text);

class RoutingMatrixComponent;

class MatrixButton : public JuceTarvelLib::ButtonControlled
{
public:
    MatrixButton(const std::string& name, JuceTarvelLib::DeclarativeUI::IParameterControllerGenerator* generator,
                 int32_t paramId, RoutingGroup* sourceGroup, RoutingEntry* source, RoutingGroup* destinationGroup,
                 RoutingEntry* destination);

    void mouseEnter(const juce::MouseEvent& e) override;
    void mouseExit(const juce::MouseEvent& e) override;
    void mouseDown(const juce::MouseEvent& e) override;
    void mouseDrag(const juce::MouseEvent& e) override;
    void mouseUp(const juce::MouseEvent& e) override;
    void UpdateViewFromModel(int32_t id) override;

    // Both its source and its destination are single entries (not a group).
    bool IsEntryCell() const;
    // The matrix it lies in; null when its parent is something else.
    RoutingMatrixComponent* FindMatrix() const;

    RoutingGroup* sourceGroup = nullptr;
    RoutingEntry* source = nullptr;
    RoutingGroup* destinationGroup = nullptr;
    RoutingEntry* destination = nullptr;
    // The cell's top on screen at the first drag event of a gesture; -1 outside a gesture.
    int dragStartTop = -1;
    // Given a place by the layout pass under way.
    bool placed = false;
};

class RoutingMatrixComponent : public JuceTarvelLib::DeclarativeUI::SmartComponent
{
public:
    using XmlNode = rapidxml::xml_node<>;
    using CellTable = std::unordered_map<uint32_t, std::unique_ptr<MatrixButton>>;

    static constexpr int kCollapsedColumnWidth = 60;

    // Errors (a missing group list, a collapsed index that is no number, an unknown cell
    // parameter) throw and no component is made.
    static RoutingMatrixComponent* Create(const XmlNode& node, const std::string& name,
                                          JuceTarvelLib::DeclarativeUI::UIBuilder& builder);

    RoutingMatrixComponent(const std::string& name, std::vector<RoutingGroup> sources,
                           std::vector<RoutingGroup> destinations, const std::vector<std::string>& collapsedSources,
                           const std::vector<std::string>& collapsedDestinations, const RoutingCellStyle& style,
                           JuceTarvelLib::DeclarativeUI::UIBuilder& builder, const std::string& nodeName);
    ~RoutingMatrixComponent() override;

    static uint32_t Key(int column, int row)
    {
        return (static_cast<uint32_t>(column) << 16) | (static_cast<uint32_t>(row) & 0xFFFFu);
    }

    void SetGroupExpanded(int index, bool expanded, bool isSource);
    void SetGroupVisible(const std::string& slot, int index, bool visible, bool isSource);
    void SetEntryState(const std::string& slot, int group, int entry, bool enabled, bool isSource);
    void UpdateDisabledEntries();
    void UpdateLayout();
    void RefreshGroupCells();
    void InitAfterAllGUILoaded() override;
    void UpdateChildrenLayout() override;

    // Routes the diagonal from cell from: press and release are screen positions, the press
    // already corrected by how far the cell moved since the gesture began.
    void RouteDiagonal(MatrixButton& from, juce::Point<int> press, juce::Point<int> release);
    // Recomputes the three summary cells that show entry cell (source, destination).
    void UpdateGroupCellsOf(const MatrixButton& cell);
    void ShowDragLine(juce::Point<int> from, juce::Point<int> to);
    void HideDragLine();
    void EmitHover(const MatrixButton& cell, int value);

    MatrixButton* EntryCell(int sourceIndex, int destinationIndex) const;
    MatrixButton* SourceGroupCell(int sourceGroup, int destinationIndex) const;
    MatrixButton* DestinationGroupCell(int sourceIndex, int destinationGroup) const;
    MatrixButton* GroupGroupCell(int sourceGroup, int destinationGroup) const;

    const RoutingMatrixModel& GetModel() const { return m_model; }
    const CellTable& GetEntryCells() const { return m_entryCells; }
    const CellTable& GetSourceGroupCells() const { return m_sourceGroupCells; }
    const CellTable& GetDestinationGroupCells() const { return m_destinationGroupCells; }
    const CellTable& GetGroupGroupCells() const { return m_groupGroupCells; }
    const std::vector<RoutingEntryState>& GetSourceStates() const { return m_sourceStates; }
    const std::vector<RoutingEntryState>& GetDestinationStates() const { return m_destinationStates; }
    JuceTarvelLib::CustomShapedComponent* GetDragLine() const { return m_dragLine.get(); }

    int groupMargin = 10;
    int cellMargin = 5;
    int cellHeight = 10;
    int cellWidth = 20;
    int verticalOffset = 0;
    int horizontalOffset = 0;

private:
    struct SignalStore;

    void CreateCells(JuceTarvelLib::DeclarativeUI::UIBuilder& builder, const std::string& nodeName);
    void CreateCell(CellTable& table, uint32_t key, const std::string& name, const std::string& parameter,
                    JuceTarvelLib::DeclarativeUI::UIBuilder& builder, const std::string& nodeName,
                    RoutingGroup* sourceGroup, RoutingEntry* source, RoutingGroup* destinationGroup,
                    RoutingEntry* destination);
    void RegisterSlotsAndSignals();
    float LayoutRow(float y, RoutingGroup& destinationGroup, RoutingEntry* destination, float s);
    static bool IsOn(const MatrixButton* cell);
    void SetCell(MatrixButton* cell, bool on);

    RoutingCellStyle m_style;
    RoutingMatrixModel m_model;
    bool m_layingOut = false;
    CellTable m_entryCells;
    CellTable m_sourceGroupCells;
    CellTable m_destinationGroupCells;
    CellTable m_groupGroupCells;
    std::unique_ptr<JuceTarvelLib::CustomShapedComponent> m_dragLine;
    std::vector<RoutingEntryState> m_sourceStates;
    std::vector<RoutingEntryState> m_destinationStates;
    std::unique_ptr<SignalStore> m_signals;
    // The shared empty entry that group cells point to in place of the missing one.
    RoutingEntry m_noEntry;
};

} // namespace Tarvel::Baltaro
