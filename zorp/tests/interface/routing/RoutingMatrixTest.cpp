// The routing matrix built from a description over a fixture map that holds every cell's
// parameter (summary cells included): its cell tables, layout, group and entry slots, summary
// cells and the diagonal a drag routes.
#include <gtest/gtest.h>

#include <map>
#include <set>

#include <boost/signals2/signal.hpp>

#include "ViewFixture.h"
#include "gui/routing/RoutingMatrixComponent.h"
#include "gui/view/BaltaroUIBuilder.h"

namespace
{

using namespace ViewTest;
using Tarvel::Baltaro::MatrixButton;
using Tarvel::Baltaro::ParseRoutingGroups;
using Tarvel::Baltaro::RoutingGroup;
using Tarvel::Baltaro::RoutingMatrixComponent;
using Tarvel::JuceTarvelLib::DeclarativeUI::SignalSlotEntry;

// The last two names are the source groups themselves; they name the summary cells' parameters, as
// "Out" does among the destinations.
const std::vector<std::string> kSources{"I1", "I2", "P1", "P2", "In", "Pb"};
const std::vector<std::string> kDestinations{"O1", "O2", "O3", "Out"};
// Left open after the last attribute: Build() appends further attributes and the closing "/>".
const std::string kMatrix = R"(<routing-matrix title="Matrix" x="0" y="0" w="300" h="100"
    routing-sources="In:I1,I2;Pb:P1,P2" routing-dests="Out:O1,O2,O3" )";

TEST(RoutingGroups, ListSyntax)
{
    // Empty items between ";;" and ",," and after the final ";" are skipped and take no index.
    // "DAW 2" is therefore second in its group, and globalIndex 3 counts the two entries of the
    // first group before it.
    const std::vector<RoutingGroup> two = ParseRoutingGroups("Inputs:In 1,In 2;;Playback:DAW 1,,DAW 2;");
    ASSERT_EQ(two.size(), 2u);
    EXPECT_EQ(two[1].name, "Playback");
    EXPECT_EQ(two[1].index, 1);
    ASSERT_EQ(two[1].entries.size(), 2u);
    EXPECT_EQ(two[1].entries[1].name, "DAW 2");
    EXPECT_EQ(two[1].entries[1].indexInGroup, 1);
    EXPECT_EQ(two[1].entries[1].globalIndex, 3);

    // Without a colon the whole text becomes the name of a single group, and its comma-separated
    // parts still become the entries.
    const std::vector<RoutingGroup> plain = ParseRoutingGroups("A,B");
    ASSERT_EQ(plain.size(), 1u);
    EXPECT_EQ(plain[0].name, "A,B");
    ASSERT_EQ(plain[0].entries.size(), 2u);
    EXPECT_EQ(plain[0].entries[0].name, "A");
    EXPECT_EQ(plain[0].entries[1].name, "B");
}

class RoutingMatrix : public ViewFixture
{
protected:
    void SetUp() override
    {
        ViewFixture::SetUp();
        ASSERT_TRUE(BuildBase());
        // Registers 4 x 6 = 24 parameters, destination before source in the name. They must exist
        // before Build(), since a matrix whose cell lacks its parameter is refused.
        for (const std::string& d : kDestinations)
            for (const std::string& s : kSources)
            {
                ids["Matrix_" + d + "_" + s] = AddParam({"Matrix_" + d + "_" + s}).id;
                // Entry names have two characters, which rules out "Out"; "In" and "Pb" also have
                // two and are excluded by name. That leaves 3 x 4 = 12 entry cells.
                if (d.size() == 2 && s.size() == 2 && s != "In" && s != "Pb")
                    entryNames.insert("Matrix_" + d + "_" + s);
            }
    }

    // Null when the build fails or no matrix is found, so tests assert on the result first. The
    // pointer belongs to the view, which must stay alive while it is used.
    RoutingMatrixComponent* Build(const std::string& attributes = {})
    {
        if (!BuildDevice(kMatrix + attributes + "/>"))
            return nullptr;
        return dynamic_cast<RoutingMatrixComponent*>(view->GetDeviceBuilder()->FindComponent("Matrix"));
    }

    template <class Sig>
    std::function<Sig> Slot(RoutingMatrixComponent& m, const std::string& name)
    {
        // Sig must match the stored function's signature exactly, because any_cast does not
        // convert between std::function types and throws on a mismatch. An unknown name is
        // reported by the EXPECT first.
        SignalSlotEntry entry;
        EXPECT_TRUE(m.GetSlot(name, entry)) << name;
        return boost::any_cast<std::function<Sig>>(entry.value);
    }

    // The values written for the entry cells' parameters since the mark, by name (summary
    // cells write their own parameters as they follow).
    std::map<std::string, float> Writes(size_t mark)
    {
        std::map<std::string, float> writes;
        // The mark is the size of the sent list before the action under test. A parameter written
        // several times keeps its last value, so the map compares end results and not the number
        // of writes.
        for (size_t i = mark; i < controller->sent.size(); ++i)
            for (const auto& [name, id] : ids)
                if (id == controller->sent[i].id && entryNames.count(name) != 0)
                    writes[name] = controller->sent[i].value;
        return writes;
    }

    // Parameter id by full name, for entry and summary cells alike.
    std::map<std::string, uint32_t> ids;
    // The subset of those names that belongs to entry cells; Writes() filters by it.
    std::set<std::string> entryNames;
};

TEST_F(RoutingMatrix, FourCellTablesWithTheirParameters)
{
    RoutingMatrixComponent* m = Build();
    ASSERT_NE(m, nullptr);
    // Four sources by three destinations give 12 entry cells, two source groups by three
    // destinations 6, four sources by one destination group 4, and two groups by one group 2.
    EXPECT_EQ(m->GetEntryCells().size(), 12u);
    EXPECT_EQ(m->GetSourceGroupCells().size(), 6u);
    EXPECT_EQ(m->GetDestinationGroupCells().size(), 4u);
    EXPECT_EQ(m->GetGroupGroupCells().size(), 2u);
    const std::string route = "Click to create or remove a routing connection";
    const std::string expand = "Click to expand this group";
    // Cells are addressed source first, while parameter names put the destination first.
    // EntryCell(3, 2) is the fourth source, P2, with the third destination, O3, hence
    // "Matrix_O3_P2". For summary cells the index on the collapsed side counts groups, so
    // SourceGroupCell(1, 0) is "Pb" with O1.
    const struct
    {
        MatrixButton* cell;
        const char* name;
        const char* parameter;
        const std::string& tooltip;
    } cases[] = {
        {m->EntryCell(3, 2), "Cell3,2", "Matrix_O3_P2", route},
        {m->SourceGroupCell(1, 0), "Cell1,0", "Matrix_O1_Pb", expand},
        {m->DestinationGroupCell(2, 0), "Cell2,0", "Matrix_Out_P1", expand},
        {m->GroupGroupCell(0, 0), "Cell0,0", "Matrix_Out_In", expand},
    };
    for (const auto& c : cases)
    {
        ASSERT_NE(c.cell, nullptr) << c.name;
        EXPECT_EQ(c.cell->getName().toStdString(), c.name);
        EXPECT_EQ(c.cell->CurrentParamId(), static_cast<int32_t>(ids.at(c.parameter))) << c.parameter;
        EXPECT_EQ(c.cell->GetTooltip(), c.tooltip) << c.name;
        // The tooltip must also be readable as an attribute, not just through the getter.
        EXPECT_EQ(c.cell->GetAttributeValue("tooltip").ToStringChecked(), c.tooltip) << c.name;
    }
    EXPECT_TRUE(m->EntryCell(0, 0)->IsEntryCell());
    EXPECT_FALSE(m->GroupGroupCell(0, 0)->IsEntryCell());
}

TEST_F(RoutingMatrix, LayoutOfExpandedCollapsedAndHiddenGroups)
{
    RoutingMatrixComponent* m = Build();
    ASSERT_NE(m, nullptr);
    // The pixel numbers below hold at scale 1 alone.
    ASSERT_FLOAT_EQ(m->GetRenderScale(), 1.0f);
    // Gives -1 for a hidden cell, so that one comparison covers both visibility and position.
    const auto x = [](MatrixButton* cell) { return cell->isVisible() ? cell->getX() : -1; };
    EXPECT_EQ(m->EntryCell(0, 0)->getBounds(), juce::Rectangle<int>(10, 10, 20, 10));
    // Cells are 20 wide with a gap of 5, so the second starts at 10 + 20 + 5 = 35. It ends at 55,
    // and the next group's margin of 10 puts its first cell at 65.
    EXPECT_EQ(x(m->EntryCell(1, 0)), 35);
    EXPECT_EQ(x(m->EntryCell(2, 0)), 65);
    EXPECT_EQ(m->EntryCell(0, 1)->getY(), 25);
    EXPECT_EQ(m->getWidth(), 110 + 10);
    // Three rows of height 10 with gaps of 5 start at 10, 25 and 40; the last ends at 50, and the
    // closing margin makes 60.
    EXPECT_EQ(m->getHeight(), 50 + 10);

    // A collapsed group between the edge and an expanded one: one margin, 60 wide, then the
    // next group's own margin.
    m->SetGroupExpanded(0, false, true);
    EXPECT_EQ(m->SourceGroupCell(0, 0)->getBounds(), juce::Rectangle<int>(10, 10, 60, 10));
    EXPECT_EQ(x(m->EntryCell(0, 0)), -1);
    // The collapsed group spans 10 to 70 and the margin of 10 follows.
    EXPECT_EQ(x(m->EntryCell(2, 0)), 80);

    // Two collapsed in a row: one margin between them.
    m->SetGroupExpanded(1, false, true);
    EXPECT_EQ(x(m->SourceGroupCell(1, 0)), 80);

    // A hidden group takes no room; its cells stay hidden.
    m->SetGroupExpanded(0, true, true);
    m->SetGroupExpanded(1, true, true);
    Slot<void(int)>(*m, "HideSrcGroup")(0);
    m->UpdateLayout();
    EXPECT_EQ(x(m->EntryCell(0, 0)), -1);
    EXPECT_EQ(x(m->SourceGroupCell(0, 0)), -1);
    // The second group moves to the left edge and keeps just the outer margin.
    EXPECT_EQ(x(m->EntryCell(2, 0)), 10);

    // A collapsed destination group is one row of summary cells.
    Slot<void(int)>(*m, "ShowSrcGroup")(0);
    Slot<void(int)>(*m, "CollapseDestGroup")(0);
    // An x of 35 is the second source column, which shows that the first group is back in the
    // layout as well. The single row gives a height of 10 + 10 + 10 = 30.
    EXPECT_EQ(m->DestinationGroupCell(1, 0)->getBounds(), juce::Rectangle<int>(35, 10, 20, 10));
    EXPECT_EQ(m->getHeight(), 30);
}

TEST_F(RoutingMatrix, ExpandSlotsByStateAndTheirSignal)
{
    RoutingMatrixComponent* m = Build(R"(sources-groups-collapsed-at-init="1")");
    ASSERT_NE(m, nullptr);
    EXPECT_FALSE(m->GetModel().sources[1].expanded);
    SignalSlotEntry entry;
    ASSERT_TRUE(m->GetSignal("ExpandOrCollapseSrcGroup_0", entry));
    std::vector<int> emitted;
    // The entry holds a pointer to the matrix's own signal, so the listener is connected to the
    // one the slots emit. It records into a local and must not be called after this test ends.
    boost::any_cast<boost::signals2::signal<void(int)>*>(entry.value)->connect([&](int v) { emitted.push_back(v); });

    const auto collapseOrExpand = Slot<void(int, int)>(*m, "CollapseOrExpandSrcGroup");
    const auto expandOrCollapse = Slot<void(int, int)>(*m, "ExpandOrCollapseSrcGroup");
    // The first argument is the group, the second a state. With this slot 1 collapses and 0
    // expands; with the other 0 collapses. A 2 expands the collapsed group through either slot.
    collapseOrExpand(0, 1);
    EXPECT_FALSE(m->GetModel().sources[0].expanded);
    collapseOrExpand(0, 2);
    EXPECT_TRUE(m->GetModel().sources[0].expanded);
    collapseOrExpand(0, 0); // already expanded: nothing, no signal
    expandOrCollapse(0, 0);
    expandOrCollapse(0, 2);
    EXPECT_TRUE(m->GetModel().sources[0].expanded);
    // The signal carries the resulting state, 0 for collapsed and 1 for expanded.
    EXPECT_EQ(emitted, (std::vector<int>{0, 1, 0, 1}));
    Slot<void(int)>(*m, "CollapseSrcGroup")(9); // logged, nothing changes
}

TEST_F(RoutingMatrix, ADisabledColumnStaysDisabledUntilAnEnableIsApplied)
{
    RoutingMatrixComponent* m = Build();
    ASSERT_NE(m, nullptr);
    const auto update = Slot<void()>(*m, "UpdateDisabledEntries");
    // Number of enabled cells in one source's column: 3 when it is fully usable, 0 when disabled.
    const auto column = [&](int source) {
        int enabled = 0;
        for (int d = 0; d < 3; ++d)
            enabled += m->EntryCell(source, d)->isEnabled() ? 1 : 0;
        return enabled;
    };
    // Arguments are the group and the index within it, so (0, 1) is I2, column 1. The slot records
    // the request and the update applies it to the cells.
    Slot<void(int, int)>(*m, "DisableSource")(0, 1);
    update();
    EXPECT_EQ(column(1), 0);
    EXPECT_EQ(column(0), 3);
    update();
    EXPECT_EQ(column(1), 0) << "a disabled record stays";
    Slot<void(int, int)>(*m, "EnableSource")(0, 1);
    update();
    EXPECT_EQ(column(1), 3);
    // Applied enables leave no record, whereas a disable is kept and reapplied by later updates.
    EXPECT_TRUE(m->GetSourceStates().empty()) << "an applied enable is dropped";

    // A last argument of 0 disables, here O3.
    Slot<void(int, int, int)>(*m, "EnableOrDisableDest")(0, 2, 0);
    Slot<void(int, int)>(*m, "DisableDest")(0, 7); // logged, nothing recorded
    update();
    EXPECT_FALSE(m->EntryCell(0, 2)->isEnabled());
    EXPECT_TRUE(m->EntryCell(0, 1)->isEnabled());
    // O3's record is the one that counts; index 7 is outside a group of three and adds none.
    EXPECT_EQ(m->GetDestinationStates().size(), 1u);
}

TEST_F(RoutingMatrix, SummaryCellsLightFromTheirEntries)
{
    RoutingMatrixComponent* m = Build();
    ASSERT_NE(m, nullptr);
    USBParameter& p = Registry().deviceParams[ids.at("Matrix_O2_I2")];
    p.value.SetNumber(1.0f);
    // Setting the registry value does not go through the cell, so the cell is told to read it. Its
    // summaries must then follow without being refreshed themselves.
    m->EntryCell(1, 1)->UpdateViewFromModel(static_cast<int32_t>(p.id));
    EXPECT_TRUE(m->EntryCell(1, 1)->GetToggleState());
    EXPECT_TRUE(m->SourceGroupCell(0, 1)->GetToggleState());
    EXPECT_TRUE(m->DestinationGroupCell(1, 0)->GetToggleState());
    EXPECT_TRUE(m->GroupGroupCell(0, 0)->GetToggleState());
    // These summaries share at most a row or a column with I2 to O2 and do not contain that entry,
    // so they must stay dark.
    EXPECT_FALSE(m->SourceGroupCell(1, 1)->GetToggleState());
    EXPECT_FALSE(m->SourceGroupCell(0, 0)->GetToggleState());
    EXPECT_FALSE(m->DestinationGroupCell(2, 0)->GetToggleState());
    EXPECT_FALSE(m->GroupGroupCell(1, 0)->GetToggleState());
}

TEST_F(RoutingMatrix, ADragRoutesTheDiagonalAndStopsAtHiddenOrDisabledCells)
{
    RoutingMatrixComponent* m = Build();
    ASSERT_NE(m, nullptr);
    const auto centre = [&](int s, int d) { return m->EntryCell(s, d)->getScreenBounds().getCentre(); };
    // Lights the three cells of the diagonal, so that a route starting on a lit cell has something
    // to clear in each of them.
    const auto light = [&] {
        for (int k = 0; k < 3; ++k)
            m->EntryCell(k, k)->SetToggleState(true);
    };
    const struct
    {
        const char* what;
        std::function<void()> prepare;
        juce::Point<int> offset; // of the release from cell (2, 2)'s centre
        int cleared;
    } cases[] = {
        {"three cells right-down", [] {}, {0, 0}, 3},
        {"mostly horizontal", [] {}, {20, -25}, 3},
        {"a collapsed group", [&] { m->SetGroupExpanded(1, false, true); }, {0, 0}, 2},
        {"a hidden group",
         [&] {
             Slot<void(int)>(*m, "HideSrcGroup")(1);
             m->UpdateLayout();
         },
         {0, 0},
         2},
        {"a disabled entry",
         [&] {
             Slot<void(int, int)>(*m, "DisableDest")(0, 1);
             Slot<void()>(*m, "UpdateDisabledEntries")();
         },
         {0, 0},
         1},
    };
    for (const auto& c : cases)
    {
        light();
        // Taken before the preparation, which may move or hide cell (2, 2). The second case
        // releases 75 right of and 5 below the start, and three cells must still be cleared.
        const juce::Point<int> release = centre(2, 2) + c.offset;
        c.prepare();
        // Set after lighting and preparing, so their writes are not counted as the route's.
        const size_t mark = controller->sent.size();
        m->RouteDiagonal(*m->EntryCell(0, 0), centre(0, 0), release);
        std::map<std::string, float> expected;
        // The diagonal pairs I1, I2 and P1 with O1, O2 and O3. Collapsing or hiding the second
        // source group removes P1 and leaves two cells. Disabling O2 blocks the second cell, and
        // the route stops there without reaching the third.
        const char* names[] = {"Matrix_O1_I1", "Matrix_O2_I2", "Matrix_O3_P1"};
        for (int k = 0; k < c.cleared; ++k)
            expected[names[k]] = 0.0f;
        EXPECT_EQ(Writes(mark), expected) << c.what;
        // Back to the full grid.
        m->SetGroupExpanded(1, true, true);
        // All three kinds of preparation are undone whichever was used, so the cases do not depend
        // on each other. The enable takes effect with the update that follows it.
        Slot<void(int)>(*m, "ShowSrcGroup")(1);
        Slot<void(int, int)>(*m, "EnableDest")(0, 1);
        Slot<void()>(*m, "UpdateDisabledEntries")();
        m->UpdateLayout();
    }
}

// A cell outside a matrix has nothing to route across: drag and release only act as a
// button would.
TEST_F(RoutingMatrix, ACellOutsideAMatrixIsAPlainButton)
{
    RoutingMatrixComponent* m = Build();
    ASSERT_NE(m, nullptr);
    // The groups are declared before the cell, which is given pointers to them and their entries,
    // so they outlive it.
    RoutingGroup sources = ParseRoutingGroups("S:A").front();
    RoutingGroup destinations = ParseRoutingGroups("D:B").front();
    Tarvel::JuceTarvelLib::DeclarativeUI::SmartComponent holder("holder");
    holder.setBounds(0, 0, 100, 100);
    MatrixButton cell("Loose", view->GetDeviceBuilder(), static_cast<int32_t>(ids.at("Matrix_O1_I1")), &sources,
                      &sources.entries[0], &destinations, &destinations.entries[0]);
    cell.setBounds(10, 10, 20, 10);
    holder.addAndMakeVisible(cell);
    ASSERT_EQ(cell.FindMatrix(), nullptr);
    // The mouse-down point stays at (5, 5) for all events; (60, 40) falls outside the 20 x 10
    // cell.
    const auto event = [&](juce::Point<float> at) {
        return juce::MouseEvent(juce::Desktop::getInstance().getMainMouseSource(), at, {}, 0.f, 0.f, 0.f, 0.f, 0.f,
                                &cell, &cell, juce::Time::getCurrentTime(), {5.f, 5.f}, juce::Time::getCurrentTime(), 1,
                                true);
    };
    cell.mouseDown(event({5.f, 5.f}));
    cell.mouseDrag(event({60.f, 40.f}));
    cell.mouseUp(event({60.f, 40.f}));
    // A value of -1 means that no matrix drag was started.
    EXPECT_EQ(cell.dragStartTop, -1);
    EXPECT_FALSE(cell.GetToggleState()) << "released away from the cell: no toggle";
    // The cell was added by reference and is not owned by the holder, so it is detached before
    // both are destroyed.
    holder.removeChildComponent(&cell);
}

TEST_F(RoutingMatrix, BadDescriptionsLeaveTheBuilder)
{
    // In turn: no sources, an empty destination list, a flag that is not a number, and an entry I9
    // for which no parameter was registered.
    const char* cases[] = {
        R"(<routing-matrix title="Matrix" routing-dests="Out:O1"/>)",
        R"(<routing-matrix title="Matrix" routing-sources="In:I1" routing-dests=""/>)",
        R"(<routing-matrix title="Matrix" routing-sources="In:I1" routing-dests="Out:O1" sources-groups-collapsed-at-init="x"/>)",
        R"(<routing-matrix title="Matrix" routing-sources="In:I9" routing-dests="Out:O1"/>)",
    };
    for (const char* c : cases)
        EXPECT_FALSE(BuildDevice(c)) << c;
}

} // namespace
