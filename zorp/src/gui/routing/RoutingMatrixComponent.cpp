/*
 * Builds and runs a grid of toggle buttons that connects sources, laid out as columns, with
 * destinations, laid out as rows, both divided into groups. Create parses the description into a
 * model, from which the constructor makes four tables of cells: entry by entry, and three kinds of
 * summary cell for collapsed groups. UpdateLayout then places the cells that the groups' visible
 * and expanded flags call for and hides the others. A change of an entry cell flows through its
 * UpdateViewFromModel to the summary cells above it, while a drag goes from the button to the
 * matrix, which draws the line and switches the diagonal. Cells hold raw pointers into the model,
 * so its groups and entries must stay in place once the cells exist.
 */
#include "gui/routing/RoutingMatrixComponent.h"

#include <algorithm>
#include <cmath>

#include <boost/signals2/signal.hpp>

#include "CException.h"
#include "CLog.h"
#include "core/builder/UIBuilder.h"
#include "core/graphics/TColour.h"
#include "language/description/SShared.h"
#include "language/description/XMLUtils.h"
#include "core/widgets/TextTooltipManager.h"
#include "core/widgets/layout/CustomShapedComponent.h"

namespace Tarvel::Baltaro
{

using namespace JuceTarvelLib;
using namespace JuceTarvelLib::DeclarativeUI;

namespace
{

// Leading, trailing and doubled separators yield no piece. For "a,,b" the ends found are 1, 2 and
// 4: "a" is kept, the empty stretch at 2 is dropped, "b" is kept, and start becomes 5, past the
// size of 4, which ends the loop.
std::vector<std::string> SplitSkippingEmpty(std::string_view text, char separator)
{
    std::vector<std::string> pieces;
    size_t start = 0;
    while (start <= text.size())
    {
        const size_t end = std::min(text.find(separator, start), text.size());
        if (end > start)
            pieces.emplace_back(text.substr(start, end - start));
        start = end + 1;
    }
    return pieces;
}

// Coordinates are cut to whole pixels here and not earlier, so the callers' running float
// positions gather no rounding error. The placed mark is what UpdateLayout later turns into
// visibility; a missing cell is passed over.
void Layout(MatrixButton* cell, float x, float y, float w, float h)
{
    if (cell == nullptr)
        return;
    cell->setBounds(static_cast<int>(x), static_cast<int>(y), static_cast<int>(w), static_cast<int>(h));
    cell->placed = true;
}

// Whether [a0, a1] and the interval between b0 and b1 (either order) meet.
bool Meets(int a0, int a1, int b0, int b1)
{
    // The ends count: [0, 10] meets the interval from 20 to 10, as they share the point 10.
    return a0 <= std::max(b0, b1) && a1 >= std::min(b0, b1);
}

} // namespace

// Groups are split at ';', the name from its entries at ':', the entries at ','. "A:x,y;B:z" gives
// group 0 "A" with x and y, global indexes 0 and 1, and group 1 "B" with z, whose index in the
// group is 0 and whose global index is 2. Empty text gives no groups.
std::vector<RoutingGroup> ParseRoutingGroups(std::string_view text)
{
    std::vector<RoutingGroup> groups;
    int global = 0;
    for (const std::string& groupText : SplitSkippingEmpty(text, ';'))
    {
        RoutingGroup group;
        group.index = static_cast<int>(groups.size());
        const size_t colon = groupText.find(':');
        // A group without a colon uses its text twice, as its name and as its entry list: "Main"
        // becomes a group "Main" with the single entry "Main". "C:" gives a group with no entries.
        group.name = colon == std::string::npos ? groupText : groupText.substr(0, colon);
        const std::string entries = colon == std::string::npos ? groupText : groupText.substr(colon + 1);
        for (const std::string& name : SplitSkippingEmpty(entries, ','))
            group.entries.push_back({name, static_cast<int>(group.entries.size()), global++});
        groups.push_back(std::move(group));
    }
    return groups;
}

// ---- MatrixButton -----------------------------------------------------------------------------

MatrixButton::MatrixButton(const std::string& name, IParameterControllerGenerator* generator, int32_t paramId,
                           RoutingGroup* sourceGroup_, RoutingEntry* source_, RoutingGroup* destinationGroup_,
                           RoutingEntry* destination_)
    : ButtonControlled(name, true, generator, paramId)
    , sourceGroup(sourceGroup_)
    , source(source_)
    , destinationGroup(destinationGroup_)
    , destination(destination_)
{
}

// A summary cell is built with m_noEntry in place of the entry on the side it sums up, so both
// pointers are set and it is the name test that tells it apart.
bool MatrixButton::IsEntryCell() const
{
    return source != nullptr && destination != nullptr && !source->name.empty() && !destination->name.empty();
}

// The matrix is looked up through the parent on each call. A cell that has not yet been added to a
// matrix, as while CreateCell sets it up, gets null, and the callers then leave the matrix out.
RoutingMatrixComponent* MatrixButton::FindMatrix() const
{
    return dynamic_cast<RoutingMatrixComponent*>(getParentComponent());
}

// Entering sends 1 and leaving sends 0 to the hover signals of the cell's column and row; summary
// cells send nothing.
void MatrixButton::mouseEnter(const juce::MouseEvent&)
{
    if (RoutingMatrixComponent* matrix = FindMatrix(); matrix != nullptr && IsEntryCell())
        matrix->EmitHover(*this, 1);
}

void MatrixButton::mouseExit(const juce::MouseEvent&)
{
    if (RoutingMatrixComponent* matrix = FindMatrix(); matrix != nullptr && IsEntryCell())
        matrix->EmitHover(*this, 0);
}

void MatrixButton::mouseDown(const juce::MouseEvent& e)
{
    if (IsEntryCell())
    {
        ButtonControlled::mouseDown(e);
        return;
    }
    // A summary cell opens its groups and never toggles.
    if (RoutingMatrixComponent* matrix = FindMatrix())
    {
        // Expanding a group fires a signal, and its receivers may delete this cell. The pointer is
        // checked before each later use of a member.
        juce::Component::SafePointer<MatrixButton> self(this);
        // A group that is already expanded is left as it is, so a cell that sums up one side opens
        // just that side.
        matrix->SetGroupExpanded(sourceGroup->index, true, true);
        if (self != nullptr)
            matrix->SetGroupExpanded(destinationGroup->index, true, false);
        if (self == nullptr)
            return;
    }
    // Calls past ButtonControlled to the base below it, which keeps the press from reaching the
    // button's own handling.
    SmartComponent::mouseDown(e);
}

void MatrixButton::mouseDrag(const juce::MouseEvent& e)
{
    RoutingMatrixComponent* matrix = FindMatrix();
    // JUCE keeps the dragged flag set once the mouse has moved far enough, even if it comes back.
    // Comparing the positions also leaves out a pointer that is back on the press point.
    if (matrix != nullptr && IsEntryCell() && e.mouseWasDraggedSinceMouseDown() &&
        e.getScreenPosition() != e.getMouseDownScreenPosition())
    {
        const int top = getScreenY();
        // Keeps the cell's screen position from the first drag event, so that the start of the
        // line follows the cell if the matrix scrolls. If the top was 290 and is now 250, a press
        // at y 300 is drawn from 260. A negative value means that nothing has been recorded.
        if (dragStartTop < 0)
            dragStartTop = top;
        const juce::Point<int> origin = matrix->getScreenPosition();
        const juce::Point<int> press = e.getMouseDownScreenPosition();
        // ShowDragLine wants points relative to the matrix, hence the subtraction of its screen
        // origin.
        const juce::Point<int> from(press.x - origin.x, press.y - origin.y + (top - dragStartTop));
        matrix->ShowDragLine(from, e.getScreenPosition() - origin);
    }
    SmartComponent::mouseDrag(e);
}

void MatrixButton::mouseUp(const juce::MouseEvent& e)
{
    if (!IsEntryCell())
    {
        SmartComponent::mouseUp(e);
        return;
    }
    // Outside a matrix there is no diagonal to walk: the cell is a plain button.
    RoutingMatrixComponent* matrix = FindMatrix();
    if (matrix != nullptr && e.mouseWasDraggedSinceMouseDown() &&
        e.getScreenPosition() != e.getMouseDownScreenPosition())
    {
        // The same scroll correction as in mouseDrag, but left in screen coordinates, since
        // RouteDiagonal compares with the screen bounds of the cells.
        juce::Point<int> press = e.getMouseDownScreenPosition();
        if (dragStartTop >= 0)
            press.y += getScreenY() - dragStartTop;
        // Switching cells can run handlers that delete this one. In that case neither the button
        // nor the matrix is touched again.
        juce::Component::SafePointer<MatrixButton> self(this);
        matrix->RouteDiagonal(*this, press, e.getScreenPosition());
        if (self == nullptr)
            return;
        matrix->HideDragLine();
        // Cleared so that the next drag records its own starting position.
        dragStartTop = -1;
    }
    ButtonControlled::mouseUp(e);
}

void MatrixButton::UpdateViewFromModel(int32_t id)
{
    // The base class goes first because UpdateGroupCellsOf reads the toggle states of the cells,
    // this one included.
    ButtonControlled::UpdateViewFromModel(id);
    // Summary cells stop here. A summary cell set by UpdateGroupCellsOf therefore does not start
    // another round of updates.
    if (!IsEntryCell())
        return;
    if (RoutingMatrixComponent* matrix = FindMatrix())
        matrix->UpdateGroupCellsOf(*this);
}

// ---- RoutingMatrixComponent -----------------------------------------------------------------

struct RoutingMatrixComponent::SignalStore
{
    using IntSignal = boost::signals2::signal<void(int)>;
    using DoubleSignal = boost::signals2::signal<void(double)>;
    // Each signal sits behind its own unique_ptr. RegisterSignal is handed raw addresses, and
    // those stay valid while the vectors grow.
    std::vector<std::unique_ptr<DoubleSignal>> showSources, showDestinations;
    std::vector<std::unique_ptr<IntSignal>> expandSources, expandDestinations;
    std::vector<std::unique_ptr<IntSignal>> rowHover, columnHover; // by global index
};

RoutingMatrixComponent* RoutingMatrixComponent::Create(const XmlNode& node, const std::string& name, UIBuilder& builder)
{
    SShared& context = builder.GetContext();
    const XmlNode* style = context.GetNodeStyle(&node);
    // An absent colour is returned as 0, the value CreateCell tests before it sets the hover
    // colours.
    const auto colour = [&](const char* suffix) -> uint32_t {
        const XmlAttribute* attribute = GetAttribute(std::string("button-") + suffix, &node, style);
        return attribute != nullptr ? TColour::GetColourAttribute(attribute, context).getARGB() : 0u;
    };
    RoutingCellStyle cellStyle;
    cellStyle.backgroundColour = colour("bg-color");
    cellStyle.activeBackgroundColour = colour("bg-active-color");
    cellStyle.disabledColour = colour("disable-color");
    cellStyle.border = GetBoolAttributeOrDefault("button-border", &node, style, true, context.doubleConstants);
    cellStyle.borderThickness =
        GetIntAttribute("button-border-thickness", &node, style, 0, context.doubleConstants, INT32_MAX);
    cellStyle.borderColour = colour("border-color");
    cellStyle.hoverColour = colour("hover-color");
    cellStyle.hoverActiveColour = colour("hover-active-color");
    cellStyle.roundedCornersSize =
        GetIntAttribute("button-rounded-corners-size", &node, style, 0, context.doubleConstants, INT32_MAX);

    // Constants are expanded before the text is split, so one constant can stand for a whole list
    // of groups.
    const auto text = [&](const char* attributeName) {
        const XmlAttribute* attribute = GetAttribute(attributeName, &node, style);
        return attribute != nullptr ? context.ExpandConstants(std::string(ValueOf(*attribute))) : std::string();
    };
    const std::vector<std::string> collapsedDestinations =
        SplitSkippingEmpty(text("dests-groups-collapsed-at-init"), ',');
    const std::vector<std::string> collapsedSources = SplitSkippingEmpty(text("sources-groups-collapsed-at-init"), ',');
    // Filled in the order of the loop: sides[0] holds the destinations and sides[1] the sources.
    // The constructor takes the sources first, hence the reversed indexes below.
    std::vector<std::vector<RoutingGroup>> sides;
    for (const char* attributeName : {"routing-dests", "routing-sources"})
    {
        const std::string groups = text(attributeName);
        if (groups.empty())
            THROW_TARVEL_EXCEPTION(std::string("RoutingMatrixComponent must have ") + attributeName + " attribute.");
        sides.push_back(ParseRoutingGroups(groups));
    }
    auto matrix =
        std::make_unique<RoutingMatrixComponent>(name, std::move(sides[1]), std::move(sides[0]), collapsedSources,
                                                 collapsedDestinations, cellStyle, builder, std::string(NameOf(node)));
    matrix->GetSmartComponentAttribute(node, context);
    // The member's present value serves as the default, so an attribute that is left out changes
    // nothing.
    const auto integer = [&](const char* attributeName, int current) {
        return GetIntAttribute(attributeName, &node, style, current, context.doubleConstants, INT32_MAX);
    };
    matrix->cellWidth = integer("cell-width", matrix->cellWidth);
    matrix->cellHeight = integer("cell-height", matrix->cellHeight);
    matrix->groupMargin = integer("group-margin", matrix->groupMargin);
    matrix->cellMargin = integer("cell-margin", matrix->cellMargin);
    matrix->verticalOffset = integer("v-offset", matrix->verticalOffset);
    matrix->horizontalOffset = integer("h-offset", matrix->horizontalOffset);
    // Ownership passes to the caller; up to here an exception would have freed the matrix.
    return matrix.release();
}

RoutingMatrixComponent::RoutingMatrixComponent(const std::string& name, std::vector<RoutingGroup> sources,
                                               std::vector<RoutingGroup> destinations,
                                               const std::vector<std::string>& collapsedSources,
                                               const std::vector<std::string>& collapsedDestinations,
                                               const RoutingCellStyle& style, UIBuilder& builder,
                                               const std::string& nodeName)
    : SmartComponent(name)
    , m_style(style)
    , m_signals(std::make_unique<SignalStore>())
{
    // The groups have to be in their final place before CreateCells runs, as each cell keeps
    // pointers to them and to their entries.
    m_model.sources = std::move(sources);
    m_model.destinations = std::move(destinations);
    for (const RoutingGroup& group : m_model.sources)
        m_model.sourceEntryCount += static_cast<int>(group.entries.size());
    for (const RoutingGroup& group : m_model.destinations)
        m_model.destinationEntryCount += static_cast<int>(group.entries.size());
    CreateCells(builder, nodeName);
    // Has to come before the groups are collapsed: SetGroupExpanded fires the signal at the
    // group's index, and those vectors are filled here.
    RegisterSlotsAndSignals();
    // The entries are group indexes counted from 0, so "1" collapses the second group. Text that
    // is not a number makes std::stoi throw, whereas an index out of range is just logged.
    for (const std::string& index : collapsedSources)
        SetGroupExpanded(std::stoi(index), false, true);
    for (const std::string& index : collapsedDestinations)
        SetGroupExpanded(std::stoi(index), false, false);

    // The points are fractions of the component's size, so this first line runs from corner to
    // corner. ShowDragLine replaces them.
    m_dragLine = std::make_unique<CustomShapedComponent>(
        name + "_Line", std::vector<juce::Point<float>>{{0.0f, 0.0f}, {1.0f, 1.0f}}, false);
    m_dragLine->GetBorder().SetThickness(4.0f);
    m_dragLine->SetBorderColour(juce::Colour(m_style.backgroundColour));
    // Lets the mouse through to the cells under the line, which covers the whole matrix while it
    // is shown.
    m_dragLine->setInterceptsMouseClicks(false, false);
    m_dragLine->setVisible(false);
}

RoutingMatrixComponent::~RoutingMatrixComponent()
{
    // The cells and the line are owned here, not by JUCE; removed from the back, each removal
    // is cheap.
    removeAllChildren();
}

// The summary tables also cover groups that are expanded at the moment, so expanding or collapsing
// later creates no cells and only changes which ones are placed.
void RoutingMatrixComponent::CreateCells(UIBuilder& builder, const std::string& nodeName)
{
    const size_t sourceEntries = static_cast<size_t>(m_model.sourceEntryCount);
    const size_t destinationEntries = static_cast<size_t>(m_model.destinationEntryCount);
    // With 16 sources in 2 groups and 8 destinations in 1 group, this reserves 128 entry cells, 2
    // * 8 = 16 and 16 * 1 = 16 for one summed side, and 2 for both sides, 162 in all.
    m_entryCells.reserve(sourceEntries * destinationEntries);
    m_sourceGroupCells.reserve(m_model.sources.size() * destinationEntries);
    m_destinationGroupCells.reserve(sourceEntries * m_model.destinations.size());
    m_groupGroupCells.reserve(m_model.sources.size() * m_model.destinations.size());
    // Names repeat between the tables: "Cell0,0" can be an entry cell as well as a summary cell.
    // The keys repeat too, which is why each kind has its own table.
    const auto cellName = [](int column, int row) {
        return "Cell" + std::to_string(column) + "," + std::to_string(row);
    };
    // Keys and cell names put the source first, parameter names the destination: source "In" and
    // destination "Out" give "Matrix_Out_In".
    for (RoutingGroup& sg : m_model.sources)
        for (RoutingEntry& s : sg.entries)
            for (RoutingGroup& dg : m_model.destinations)
                for (RoutingEntry& d : dg.entries)
                    CreateCell(m_entryCells, Key(s.globalIndex, d.globalIndex), cellName(s.globalIndex, d.globalIndex),
                               "Matrix_" + d.name + "_" + s.name, builder, nodeName, &sg, &s, &dg, &d);
    // From here on a side that is summed up contributes its group's index and name, and m_noEntry
    // takes the place of its entry.
    for (RoutingGroup& sg : m_model.sources)
        for (RoutingGroup& dg : m_model.destinations)
            for (RoutingEntry& d : dg.entries)
                CreateCell(m_sourceGroupCells, Key(sg.index, d.globalIndex), cellName(sg.index, d.globalIndex),
                           "Matrix_" + d.name + "_" + sg.name, builder, nodeName, &sg, &m_noEntry, &dg, &d);
    for (RoutingGroup& sg : m_model.sources)
        for (RoutingEntry& s : sg.entries)
            for (RoutingGroup& dg : m_model.destinations)
                CreateCell(m_destinationGroupCells, Key(s.globalIndex, dg.index), cellName(s.globalIndex, dg.index),
                           "Matrix_" + dg.name + "_" + s.name, builder, nodeName, &sg, &s, &dg, &m_noEntry);
    for (RoutingGroup& sg : m_model.sources)
        for (RoutingGroup& dg : m_model.destinations)
            CreateCell(m_groupGroupCells, Key(sg.index, dg.index), cellName(sg.index, dg.index),
                       "Matrix_" + dg.name + "_" + sg.name, builder, nodeName, &sg, &m_noEntry, &dg, &m_noEntry);
}

void RoutingMatrixComponent::CreateCell(CellTable& table, uint32_t key, const std::string& name,
                                        const std::string& parameter, UIBuilder& builder, const std::string& nodeName,
                                        RoutingGroup* sourceGroup, RoutingEntry* source, RoutingGroup* destinationGroup,
                                        RoutingEntry* destination)
{
    // For a key that is already taken the first cell stays. Without this test the emplace at the
    // end would discard the new cell after its address had been handed out.
    if (table.count(key) != 0)
        return;
    bool found = false;
    const int32_t id = builder.GetParameterId(nodeName, parameter, found);
    SShared& context = builder.GetContext();
    IParameterControllerGenerator* generator =
        context.parameterControllerGenerator != nullptr ? context.parameterControllerGenerator : &builder;
    auto cell = std::make_unique<MatrixButton>(name, generator, id, sourceGroup, source, destinationGroup, destination);
    cell->SetBackgroundColourActive(juce::Colour(m_style.activeBackgroundColour));
    cell->SetBackgroundColourInactive(juce::Colour(m_style.backgroundColour));
    // A cell that is already on keeps its present background; the inactive colour would misstate
    // it.
    if (!cell->GetToggleState())
        cell->SetBackgroundColour(juce::Colour(m_style.backgroundColour));
    // The style keeps 0 for a colour the description left out; taken as a colour it would
    // make a hovered cell transparent.
    if (m_style.hoverColour != 0 && juce::Colour(m_style.hoverColour) != UnsetColour)
        cell->SetBackgroundColourHover(juce::Colour(m_style.hoverColour));
    if (m_style.hoverActiveColour != 0)
        cell->SetAttributeByName(name, "hover-active-color", juce::Colour(m_style.hoverActiveColour));
    cell->SetDisableColour(juce::Colour(m_style.disabledColour));
    cell->SetBorderColour(juce::Colour(m_style.borderColour));
    // A cell without border draws it with no thickness.
    cell->GetBorder().SetThickness(m_style.border ? static_cast<float>(m_style.borderThickness) : 0.0f);
    if (m_style.roundedCornersSize != 0)
    {
        cell->SetRoundedCorners(15);
        cell->SetRoundedCornersSize(static_cast<float>(m_style.roundedCornersSize));
    }
    static const std::string entryTooltip = "Click to create or remove a routing connection";
    static const std::string groupTooltip = "Click to expand this group";
    cell->SetTooltip(cell->IsEntryCell() ? entryTooltip : groupTooltip);
    if (context.textTooltipManager != nullptr)
        context.textTooltipManager->AddComponent(cell.get(), cell.get());
    // Shown by the layout, which places it: a summary cell of an expanded group never shows.
    addChildComponent(cell.get());
    // The table becomes the owner. JUCE and the tooltip manager were given plain pointers, which
    // stay valid because the cell itself does not move.
    table.emplace(key, std::move(cell));
}

void RoutingMatrixComponent::RegisterSlotsAndSignals()
{
    using Int1 = std::function<void(int)>;
    using Int2 = std::function<void(int, int)>;
    using Int3 = std::function<void(int, int, int)>;
    // One pass per side registers the same set of slots under names such as "ShowSrcGroup" and
    // "ShowDestGroup". The lambdas copy the names and isSource, which are gone after the pass, and
    // keep this, so they must not be called once the matrix is destroyed.
    for (const bool isSource : {true, false})
    {
        const std::string side = isSource ? "Src" : "Dest";
        const std::string show = "Show" + side + "Group";
        const std::string hide = "Hide" + side + "Group";
        const std::string showOrHide = "ShowOrHide" + side + "Group";
        RegisterSlot(show, Int1([this, show, isSource](int g) { SetGroupVisible(show, g, true, isSource); }));
        RegisterSlot(hide, Int1([this, hide, isSource](int g) { SetGroupVisible(hide, g, false, isSource); }));
        RegisterSlot(showOrHide, Int2([this, showOrHide, isSource](int g, int state) {
                         SetGroupVisible(showOrHide, g, state != 0, isSource);
                     }));
        RegisterSlot("Collapse" + side + "Group",
                     Int1([this, isSource](int g) { SetGroupExpanded(g, false, isSource); }));
        RegisterSlot("Expand" + side + "Group", Int1([this, isSource](int g) { SetGroupExpanded(g, true, isSource); }));
        RegisterSlot("ExpandOrCollapse" + side + "Group",
                     Int2([this, isSource](int g, int state) { SetGroupExpanded(g, state != 0, isSource); }));
        // The state reads the other way round from the slot above: 1 collapses and every other
        // value expands. With 0, ExpandOrCollapse collapses while this slot expands.
        RegisterSlot("CollapseOrExpand" + side + "Group",
                     Int2([this, isSource](int g, int state) { SetGroupExpanded(g, state != 1, isSource); }));
        const std::string entry = isSource ? "Source" : "Dest";
        for (const auto& [prefix, enabled] : {std::pair<std::string, bool>{"Enable", true}, {"Disable", false}})
        {
            const std::string slot = prefix + entry;
            // The initialiser "enabled = enabled" makes a plain copy, since C++17 does not let a
            // lambda capture a structured binding directly.
            RegisterSlot(slot, Int2([this, slot, enabled = enabled, isSource](int g, int e) {
                             SetEntryState(slot, g, e, enabled, isSource);
                         }));
        }
        const std::string either = "EnableOrDisable" + entry;
        RegisterSlot(either, Int3([this, either, isSource](int g, int e, int state) {
                         SetEntryState(either, g, e, state != 0, isSource);
                     }));

        const std::vector<RoutingGroup>& groups = isSource ? m_model.sources : m_model.destinations;
        auto& shows = isSource ? m_signals->showSources : m_signals->showDestinations;
        auto& expands = isSource ? m_signals->expandSources : m_signals->expandDestinations;
        // Sources are the columns, so their entries feed the column signals and the destinations
        // feed the row signals.
        auto& hovers = isSource ? m_signals->columnHover : m_signals->rowHover;
        const std::string hover = isSource ? "MouseHoverCol" : "MouseHoverRow";
        // The hover signals are appended in the order in which ParseRoutingGroups numbered the
        // entries. EmitHover relies on this when it uses the global index as the position in the
        // vector.
        for (const RoutingGroup& group : groups)
        {
            const std::string g = std::to_string(group.index);
            shows.push_back(std::make_unique<SignalStore::DoubleSignal>());
            RegisterSignal(showOrHide + "_" + g, shows.back().get());
            expands.push_back(std::make_unique<SignalStore::IntSignal>());
            RegisterSignal("ExpandOrCollapse" + side + "Group_" + g, expands.back().get());
            for (const RoutingEntry& e : group.entries)
            {
                hovers.push_back(std::make_unique<SignalStore::IntSignal>());
                // Group numbers start at 0 but entry numbers at 1: the first source of the first
                // group is "MouseHoverCol_0_1". The entry slots above count from 0 instead.
                RegisterSignal(hover + "_" + g + "_" + std::to_string(e.indexInGroup + 1), hovers.back().get());
            }
        }
    }
    RegisterSlot("UpdateDisabledEntries", std::function<void()>([this] { UpdateDisabledEntries(); }));
}

// Shared by the slots, the summary cells and the constructor. An index outside the groups is
// logged and changes nothing.
void RoutingMatrixComponent::SetGroupExpanded(int index, bool expanded, bool isSource)
{
    JUCE_ASSERT_MESSAGE_THREAD
    std::vector<RoutingGroup>& groups = isSource ? m_model.sources : m_model.destinations;
    if (index < 0 || index >= static_cast<int>(groups.size()))
    {
        TLOG("gui", CLog::Warning, "Invalid index " << index);
        return;
    }
    RoutingGroup& group = groups[static_cast<size_t>(index)];
    // A repeated request causes neither a layout nor a signal, which also ends the loop if a
    // receiver of the signal calls the slot back with the same state.
    if (group.expanded == expanded)
        return;
    // The flag is set before the layout that reads it, and the signal comes last, so its receivers
    // find the cells already rearranged.
    group.expanded = expanded;
    UpdateLayout();
    auto& signals = isSource ? m_signals->expandSources : m_signals->expandDestinations;
    (*signals[static_cast<size_t>(index)])(expanded ? 1 : 0);
}

void RoutingMatrixComponent::SetGroupVisible(const std::string& slot, int index, bool visible, bool isSource)
{
    std::vector<RoutingGroup>& groups = isSource ? m_model.sources : m_model.destinations;
    if (index < 0 || index >= static_cast<int>(groups.size()))
    {
        TLOG("gui", CLog::Warning, "Slot " << slot << " called with invalid index " << index);
        return;
    }
    // Just records the flag, without a layout of its own; UpdateLayout and LayoutRow read it the
    // next time they run.
    groups[static_cast<size_t>(index)].visible = visible;
}

// Records the wish without touching a cell; UpdateDisabledEntries carries it out. Several entries
// can thus be changed before the cells are gone through once.
void RoutingMatrixComponent::SetEntryState(const std::string& slot, int group, int entry, bool enabled, bool isSource)
{
    const std::vector<RoutingGroup>& groups = isSource ? m_model.sources : m_model.destinations;
    if (group < 0 || group >= static_cast<int>(groups.size()))
    {
        TLOG("gui", CLog::Warning, "Slot " << slot << " called with invalid group index " << group);
        return;
    }
    const std::vector<RoutingEntry>& entries = groups[static_cast<size_t>(group)].entries;
    if (entry < 0 || entry >= static_cast<int>(entries.size()))
    {
        TLOG("gui", CLog::Warning, "Slot " << slot << " called with invalid entry index " << entry);
        return;
    }
    const RoutingEntry& e = entries[static_cast<size_t>(entry)];
    std::vector<RoutingEntryState>& states = isSource ? m_sourceStates : m_destinationStates;
    // An earlier state of the same entry is removed first, so the list holds at most one per entry
    // and the latest call wins: enabling and then disabling an entry leaves it disabled.
    states.erase(std::remove_if(states.begin(), states.end(),
                                [&](const RoutingEntryState& s) { return s.globalIndex == e.globalIndex; }),
                 states.end());
    states.push_back({enabled, e.name, e.indexInGroup, e.globalIndex});
}

// Applies the recorded states: an entry cell is enabled only if its source and its destination
// both are. Disabled states are kept, so later runs apply them again, while enabled ones are
// dropped once they have been used.
void RoutingMatrixComponent::UpdateDisabledEntries()
{
    JUCE_ASSERT_MESSAGE_THREAD
    const auto find = [](std::vector<RoutingEntryState>& states, int global) {
        return std::find_if(states.begin(), states.end(),
                            [&](const RoutingEntryState& s) { return s.globalIndex == global; });
    };
    for (const RoutingGroup& sg : m_model.sources)
        for (const RoutingEntry& s : sg.entries)
        {
            auto sourceState = find(m_sourceStates, s.globalIndex);
            // An entry without a recorded state counts as enabled.
            const bool sourceEnabled = sourceState == m_sourceStates.end() || sourceState->enabled;
            for (const RoutingGroup& dg : m_model.destinations)
                for (const RoutingEntry& d : dg.entries)
                {
                    auto destinationState = find(m_destinationStates, d.globalIndex);
                    const bool destinationEnabled =
                        destinationState == m_destinationStates.end() || destinationState->enabled;
                    if (MatrixButton* cell = EntryCell(s.globalIndex, d.globalIndex))
                        cell->setEnabled(sourceEnabled && destinationEnabled);
                    // The state is dropped while the first source is being handled. The remaining
                    // sources find none and read that as enabled, which gives the same result.
                    if (destinationState != m_destinationStates.end() && destinationState->enabled)
                        m_destinationStates.erase(destinationState);
                }
            sourceState = find(m_sourceStates, s.globalIndex);
            if (sourceState != m_sourceStates.end() && sourceState->enabled)
                m_sourceStates.erase(sourceState);
        }
}

// Places one row from left to right and returns its right edge, before the closing margin. With a
// destination the row belongs to that entry; with null it is the single summary row of a collapsed
// destination group.
float RoutingMatrixComponent::LayoutRow(float y, RoutingGroup& destinationGroup, RoutingEntry* destination, float s)
{
    float x = static_cast<float>(horizontalOffset) * s;
    const float w = static_cast<float>(cellWidth) * s;
    const float h = static_cast<float>(cellHeight) * s;
    const float collapsedWidth = static_cast<float>(kCollapsedColumnWidth) * s;
    const float margin = static_cast<float>(groupMargin) * s;
    for (size_t i = 0; i < m_model.sources.size(); ++i)
    {
        RoutingGroup& sg = m_model.sources[i];
        if (!sg.visible)
            continue;
        if (sg.expanded)
        {
            for (const RoutingEntry& e : sg.entries)
            {
                // The gap comes before the cell. With no offset, scale 1, a group margin of 4, a
                // cell margin of 2 and a width of 30, the first two cells cover 4 to 34 and 36 to
                // 66.
                x += static_cast<float>(e.indexInGroup == 0 ? groupMargin : cellMargin) * s;
                Layout(destination != nullptr ? EntryCell(e.globalIndex, destination->globalIndex)
                                              : DestinationGroupCell(e.globalIndex, destinationGroup.index),
                       x, y, w, h);
                x += w;
            }
            continue;
        }
        // A collapsed group adds the margin in front only if it is the first or follows an
        // expanded one; after a collapsed one the margin is already there. With margin 4 and, say,
        // width 20, two collapsed groups stand at 4 and 28, and an expanded group after them
        // starts at 52.
        if (i == 0 || m_model.sources[i - 1].expanded)
            x += margin;
        Layout(destination != nullptr ? SourceGroupCell(sg.index, destination->globalIndex)
                                      : GroupGroupCell(sg.index, destinationGroup.index),
               x, y, collapsedWidth, h);
        x += collapsedWidth;
        if (i + 1 < m_model.sources.size() && !m_model.sources[i + 1].expanded)
            x += margin;
    }
    return x;
}

void RoutingMatrixComponent::UpdateLayout()
{
    JUCE_ASSERT_MESSAGE_THREAD
    const auto tables = {&m_entryCells, &m_sourceGroupCells, &m_destinationGroupCells, &m_groupGroupCells};
    // All marks are cleared first. A cell that this pass does not reach, because its group is
    // hidden or in the other state, therefore ends up invisible.
    for (CellTable* table : tables)
        for (auto& [key, cell] : *table)
            cell->placed = false;
    const float s = GetRenderScale();
    float y = static_cast<float>(verticalOffset) * s;
    // Stays 0 if no destination group is visible; the width is then just the margin.
    float widest = 0.0f;
    for (RoutingGroup& dg : m_model.destinations)
    {
        if (!dg.visible)
            continue;
        if (dg.expanded)
        {
            for (RoutingEntry& d : dg.entries)
            {
                y += static_cast<float>(d.indexInGroup == 0 ? groupMargin : cellMargin) * s;
                widest = std::max(widest, LayoutRow(y, dg, &d, s));
                y += static_cast<float>(cellHeight) * s;
            }
            continue;
        }
        // A collapsed group takes one row, however many entries it has.
        y += static_cast<float>(groupMargin) * s;
        widest = std::max(widest, LayoutRow(y, dg, nullptr, s));
        y += static_cast<float>(cellHeight) * s;
    }
    // Only the cells whose visibility changes are shown or hidden: a cell that stays on screen
    // keeps its focus and is not hidden and shown again.
    for (CellTable* table : tables)
        for (auto& [key, cell] : *table)
            if (cell->isVisible() != cell->placed)
                cell->setVisible(cell->placed);
    // Set before setSize, since the change of size can lead to UpdateChildrenLayout, which would
    // otherwise begin a second layout from within this one.
    m_layingOut = true;
    const float margin = static_cast<float>(groupMargin) * s;
    setSize(static_cast<int>(widest + margin), static_cast<int>(y + margin));
}

// A missing cell counts as off, so the loops that ask for any cell that is on need no null check.
bool RoutingMatrixComponent::IsOn(const MatrixButton* cell)
{
    return cell != nullptr && cell->GetToggleState();
}

void RoutingMatrixComponent::SetCell(MatrixButton* cell, bool on)
{
    if (cell == nullptr)
    {
        TLOG("gui", CLog::Error, "Invalid source and/or destination entry");
        return;
    }
    // Writes only on a real change, so a summary cell that is already right is not set again.
    if (cell->GetToggleState() != on)
        cell->SetToggleState(on);
}

// Sets every summary cell from the parameter values, whereas UpdateGroupCellsOf works from the
// toggle states around one cell. Summary cells that are hidden are set as well, so they are right
// when their group is collapsed.
void RoutingMatrixComponent::RefreshGroupCells()
{
    JUCE_ASSERT_MESSAGE_THREAD
    const auto valueOn = [](const MatrixButton* cell) {
        // A cell without a parameter or controller counts as off.
        return cell != nullptr && cell->GetParamCount() > 0 && cell->GetEntries()[0].controller != nullptr &&
               cell->GetEntries()[0].controller->GetNormalizedValue() != 0.0f;
    };
    const auto set = [&](MatrixButton* cell, bool on) {
        if (cell == nullptr)
        {
            TLOG("gui", CLog::Error, "Invalid source and/or destination entry");
            return;
        }
        // The comparison uses the summary cell's own parameter value, not its toggle state, and
        // writes only if the two differ.
        const bool own = cell->GetParamCount() > 0 && cell->GetEntries()[0].controller != nullptr &&
                         cell->GetEntries()[0].controller->GetNormalizedValue() > 0.0f;
        if (own != on)
            cell->SetToggleState(on);
    };
    for (RoutingGroup& dg : m_model.destinations)
    {
        for (RoutingGroup& sg : m_model.sources)
        {
            // For each source, row tells whether any destination of the group is on, and any
            // collects these results for the cell where both groups are collapsed. A group without
            // entries leaves it off.
            bool any = false;
            for (const RoutingEntry& s : sg.entries)
            {
                bool row = false;
                for (const RoutingEntry& d : dg.entries)
                    row = row || valueOn(EntryCell(s.globalIndex, d.globalIndex));
                set(DestinationGroupCell(s.globalIndex, dg.index), row);
                any = any || row;
            }
            set(GroupGroupCell(sg.index, dg.index), any);
        }
        // The other direction: one destination against all sources of a group, for the cells of
        // collapsed source groups.
        for (const RoutingEntry& d : dg.entries)
            for (RoutingGroup& sg : m_model.sources)
            {
                bool column = false;
                for (const RoutingEntry& s : sg.entries)
                    column = column || valueOn(EntryCell(s.globalIndex, d.globalIndex));
                set(SourceGroupCell(sg.index, d.globalIndex), column);
            }
    }
}

// Recomputes the three summary cells that cover this entry cell. It needs an entry cell, as it
// looks up neighbours by the global indexes of both entries; UpdateViewFromModel checks this
// first.
void RoutingMatrixComponent::UpdateGroupCellsOf(const MatrixButton& cell)
{
    const RoutingGroup& sg = *cell.sourceGroup;
    const RoutingGroup& dg = *cell.destinationGroup;
    bool column = false;
    for (const RoutingEntry& s : sg.entries)
        column = column || IsOn(EntryCell(s.globalIndex, cell.destination->globalIndex));
    SetCell(SourceGroupCell(sg.index, cell.destination->globalIndex), column);
    bool row = false;
    for (const RoutingEntry& d : dg.entries)
        row = row || IsOn(EntryCell(cell.source->globalIndex, d.globalIndex));
    SetCell(DestinationGroupCell(cell.source->globalIndex, dg.index), row);
    // The column and row results are not enough here. In a block of 2 by 2 where just cell (1, 1)
    // is on, a change of (0, 0) finds its column and row off, yet the block as a whole is on.
    bool any = false;
    for (const RoutingEntry& s : sg.entries)
        for (const RoutingEntry& d : dg.entries)
            any = any || IsOn(EntryCell(s.globalIndex, d.globalIndex));
    SetCell(GroupGroupCell(sg.index, dg.index), any);
}

void RoutingMatrixComponent::InitAfterAllGUILoaded()
{
    RefreshGroupCells();
    addChildComponent(m_dragLine.get());
    // Replaces the inactive colour given in the constructor, so the line is drawn in the colour of
    // a cell that is on.
    m_dragLine->SetBorderColour(juce::Colour(m_style.activeBackgroundColour));
    m_dragLine->setBounds(0, 0, getWidth(), getHeight());
    // A flag that is still set means UpdateLayout has run since it was last cleared, so the layout
    // is not repeated.
    if (!m_layingOut)
        UpdateLayout();
    m_layingOut = false;
}

void RoutingMatrixComponent::UpdateChildrenLayout()
{
    if (!m_layingOut)
        UpdateLayout();
    // Cleared in both cases, as UpdateLayout itself leaves the flag set. Otherwise the next change
    // of size would be taken for the matrix's own and skipped.
    m_layingOut = false;
    SmartComponent::UpdateChildrenLayout();
}

// Both points are relative to the matrix. The line component covers the whole matrix and takes its
// points as fractions: in 400 by 200 pixels, (100, 50) becomes (0.25, 0.25).
void RoutingMatrixComponent::ShowDragLine(juce::Point<int> from, juce::Point<int> to)
{
    if (m_dragLine->getParentComponent() != this)
        addChildComponent(m_dragLine.get());
    m_dragLine->setBounds(getLocalBounds());
    // The lower limit of 1 keeps the division below valid for a matrix without width or height.
    const float w = std::max(1.0f, static_cast<float>(getWidth()));
    const float h = std::max(1.0f, static_cast<float>(getHeight()));
    m_dragLine->points = {{static_cast<float>(from.x) / w, static_cast<float>(from.y) / h},
                          {static_cast<float>(to.x) / w, static_cast<float>(to.y) / h}};
    // The path is derived from the points, so it has to be rebuilt after they change and before
    // the repaint.
    m_dragLine->BuildNormalizedPath();
    m_dragLine->setVisible(true);
    // Raises the line above the cells without taking the keyboard focus.
    m_dragLine->toFront(false);
    m_dragLine->repaint();
}

void RoutingMatrixComponent::HideDragLine()
{
    m_dragLine->setVisible(false);
}

void RoutingMatrixComponent::EmitHover(const MatrixButton& cell, int value)
{
    // Guards the vector access against an index that no hover signal was registered for.
    const auto index = [](int global, size_t count) { return global >= 0 && static_cast<size_t>(global) < count; };
    if (index(cell.source->globalIndex, m_signals->columnHover.size()))
        (*m_signals->columnHover[static_cast<size_t>(cell.source->globalIndex)])(value);
    if (index(cell.destination->globalIndex, m_signals->rowHover.size()))
        (*m_signals->rowHover[static_cast<size_t>(cell.destination->globalIndex)])(value);
}

// Switches the entry cells on the diagonal from the pressed cell towards the release point. They
// all get the same state, the opposite of the first cell's, rather than each being flipped.
void RoutingMatrixComponent::RouteDiagonal(MatrixButton& from, juce::Point<int> press, juce::Point<int> release)
{
    JUCE_ASSERT_MESSAGE_THREAD
    const bool state = !from.GetToggleState();
    const int d = press.x <= release.x ? 1 : -1;
    const int e = press.y <= release.y ? 1 : -1;
    // Extends the shorter side of the drag to the longer one, giving a square in the direction of
    // the drag. From (100, 100) to (160, 130), dx is 60 and dy is 30; alongX is 130 and alongY
    // 160, so farX and farY are both 160.
    const int dx = std::abs(release.x - press.x);
    const int dy = std::abs(release.y - press.y);
    const int alongX = press.x + d * dy;
    const int alongY = press.y + e * dx;
    const int farX = d > 0 ? std::max(release.x, alongX) : std::min(release.x, alongX);
    const int farY = e > 0 ? std::max(release.y, alongY) : std::min(release.y, alongY);
    const int column = from.source->globalIndex;
    const int row = from.destination->globalIndex;
    // The walk ends by itself: beyond the edge EntryCell returns null, and a hidden or disabled
    // cell stops it too, so a collapsed group is not crossed.
    for (int k = 0;; ++k)
    {
        MatrixButton* cell = EntryCell(column + d * k, row + e * k);
        if (cell == nullptr || !cell->isVisible() || !cell->isEnabled())
            break;
        const juce::Rectangle<int> r = cell->getScreenBounds();
        // With cells 30 pixels square and 2 apart, the first at (90, 90), the square up to 160
        // meets those starting at 90, 122 and 154 but not the one at 186.
        if (Meets(r.getX(), r.getRight(), press.x, farX) && Meets(r.getY(), r.getBottom(), press.y, farY))
            cell->SetToggleState(state);
    }
}

MatrixButton* RoutingMatrixComponent::EntryCell(int sourceIndex, int destinationIndex) const
{
    // The diagonal walk reaches -1 when it leaves the grid at the left or top, so negative indexes
    // are turned away before a key is formed from them.
    if (sourceIndex < 0 || destinationIndex < 0)
        return nullptr;
    const auto found = m_entryCells.find(Key(sourceIndex, destinationIndex));
    return found != m_entryCells.end() ? found->second.get() : nullptr;
}

// The arguments keep the order used by CreateCells, source side first, here with a group index on
// that side. The result is null if there is no such cell, which Layout and SetCell accept.
MatrixButton* RoutingMatrixComponent::SourceGroupCell(int sourceGroup, int destinationIndex) const
{
    const auto found = m_sourceGroupCells.find(Key(sourceGroup, destinationIndex));
    return found != m_sourceGroupCells.end() ? found->second.get() : nullptr;
}

// Here the source is a global entry index and the destination a group index. Swapping them would
// still form a key, but one for a different cell or for none.
MatrixButton* RoutingMatrixComponent::DestinationGroupCell(int sourceIndex, int destinationGroup) const
{
    const auto found = m_destinationGroupCells.find(Key(sourceIndex, destinationGroup));
    return found != m_destinationGroupCells.end() ? found->second.get() : nullptr;
}

MatrixButton* RoutingMatrixComponent::GroupGroupCell(int sourceGroup, int destinationGroup) const
{
    const auto found = m_groupGroupCells.find(Key(sourceGroup, destinationGroup));
    return found != m_groupGroupCells.end() ? found->second.get() : nullptr;
}

} // namespace Tarvel::Baltaro
