// The two modulation models over fake parameters: the slots model's ids, names, reuse and full
// slots; the matrix model's cells, logged out-of-range cells, hidden destinations, sidechains and
// freezing.
#include <gtest/gtest.h>

#include "ModulationTestSupport.h"
#include "rest/widgets/modulation/ModulationMatrix.h"
#include "rest/widgets/modulation/ModulationSlots.h"
#include "core/widgets/sliders/views/SoftKnob.h"

namespace
{
using namespace ModulationTest;

// ---- Slots -------------------------------------------------------------------------------------

TEST(ModulationSlots, NamesIdsAndErrors)
{
    using C = ModulationSlotsParamController;
    // Three sources, two destinations and two slots each. The names that are declared come first,
    // with the amount and source of slot 0 for each destination; the names for slot 1 are
    // generated and follow them.
    const auto plain = C::SlotParamNames(2, 3, 2, false);
    EXPECT_EQ(std::vector<std::string>(plain.begin(), plain.begin() + 7),
              (std::vector<std::string>{"src0-activated", "src1-activated", "src2-activated", "dest0-amount-first",
                                        "dest0-src-first", "dest1-amount-first", "dest1-src-first"}));
    EXPECT_EQ(std::vector<std::string>(plain.begin() + 7, plain.end()),
              (std::vector<std::string>{"dest0-INTERNAL-amount-1", "dest0-INTERNAL-src-1", "dest1-INTERNAL-amount-1",
                                        "dest1-INTERNAL-src-1"}));
    // The declared ids belong to slot 0, and each further slot adds its index to them: 10 becomes
    // 11, 20 becomes 21.
    EXPECT_EQ(C::SlotParamIds({10, 20, 30, 40}, 2, 3, 2), (std::vector<int32_t>{10, 20, 30, 40, 11, 21, 31, 41}));
    // Four ids are an amount and a source for two destinations. Nine are three source activations
    // plus three ids for each destination. Five fit neither form.
    EXPECT_EQ(SliderErrorOf([] {
                  C::SlotParamIds({1, 2, 3, 4, 5}, 2, 3, 2);
              }),
              "[ModulationSlotsParamController] Must declare 4 or  9 param ids");

    FakeRegistry registry;
    FakeGenerator generator(registry);
    SmartComponent owner("E");
    // Nine ids bring in the activation parameters: 1 to 3 for the sources, then amount, source and
    // activation for each destination, starting at 10 and 40.
    C activated(&generator, &owner, {1, 2, 3, 10, 20, 30, 40, 50, 60}, 2, 3, 2);
    EXPECT_TRUE(activated.HasActivation());
    // The arguments are slot, then destination. Nine declared parameters and the three of
    // destination 0's slot 1 come first, so destination 1's slot 1 starts at 12. Its amount id is
    // 40 + 1 and the activation of slot 1 on destination 0 is 30 + 1.
    EXPECT_EQ(activated.SlotIndex(1, 1), 12u);
    EXPECT_EQ(activated.AmountId(1, 1), 41);
    EXPECT_EQ(activated.ActivationId(1, 0), 31);
    EXPECT_EQ(activated.GetSlotParamNames().at(5), "dest0-activated-first");
    EXPECT_EQ(activated.GetSlotParamNames().at(12), "dest1-INTERNAL-amount-1");
}

class SlotsTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        // An amount of 0.5 is neutral and counts as no modulation, so the slots start out free.
        for (int32_t id : {10, 11, 30, 31})
            registry.At(id).value = 0.5f;
        // With "none" and three sources in the list, source k is selected by (k + 1) / 3, and 0
        // selects none.
        for (int32_t id : {20, 21, 40, 41})
            registry.At(id).items = {"none", "s0", "s1", "s2"};
        // The generator has to be in the context before an editor is created from it.
        xml.context.parameterControllerGenerator = &generator;
    }
    FakeRegistry registry;
    FakeGenerator generator{registry};
    // The four ids are the amount and source of destination 0, then those of destination 1, with
    // no activation parameters. src-limit gives each destination two slots, so the ids 11, 21, 31
    // and 41 are in use too.
    XmlFixture xml{R"(<e nb-src="3" nb-dest="2" src-limit="2" src-colors="#FF0000,#00FF00,#0000FF"
        dest-names="cutoff,reso"><multiple_params param="10"/><multiple_params param="20"/>
        <multiple_params param="30"/><multiple_params param="40"/></e>)"};
};

TEST_F(SlotsTest, ANeutralSlotIsReusedAndFullSlotsRefuse)
{
    auto editor = SourceEditorWithSlots::Create(*xml.node, "E", xml.context);
    registry.At(20).value = 1.f / 3.f; // source 0 selected, amount still neutral
    EXPECT_TRUE(editor->GetDestinationModulations(0).empty()) << "0.5 is no modulation";
    // A slot counts as free when its amount is neutral, even if a source is still selected. Source
    // 2 therefore takes slot 0 and overwrites the selection with (2 + 1) / 3 = 1.
    const ModulationAssignment first = editor->AssignSource(2, 0);
    EXPECT_TRUE(first.ok);
    EXPECT_EQ(first.id, 10) << "the neutral slot is reused";
    EXPECT_FLOAT_EQ(registry.At(20).value, 1.f);
    // Slot 0 is no longer neutral although the test wrote no amount: the assignment itself moved
    // it off 0.5. The next source therefore goes to slot 1, with amount id 11.
    const ModulationAssignment second = editor->AssignSource(1, 0);
    EXPECT_EQ(second.id, 11);
    EXPECT_FALSE(editor->AssignSource(0, 0).ok) << "both slots used";
    const auto entries = editor->GetDestinationModulations(0);
    ASSERT_EQ(entries.size(), 2u);
    EXPECT_EQ(entries[0].source, 2);
    EXPECT_EQ(entries[1].source, 1);
    // Given the amount's id, the removal also resets the selector of the same slot: the amount
    // returns to 0.5, the source to "none".
    editor->RemoveAssignment(11);
    EXPECT_FLOAT_EQ(registry.At(11).value, 0.5f);
    EXPECT_FLOAT_EQ(registry.At(21).value, 0.f);
}

TEST_F(SlotsTest, TheDestinationEditorListsWhatASourceModulates)
{
    auto editor = DestinationEditorWithSlots::Create(*xml.node, "D", xml.context);
    registry.At(41).value = 2.f / 3.f; // slot 1 of destination 1: source 1
    registry.At(31).value = 0.8f;
    registry.At(20).value = 2.f / 3.f; // destination 0: source 1 but neutral
    // Both destinations have source 1 selected, but only the one with an amount away from 0.5 is
    // listed.
    const auto entries = editor->GetSourceModulations(1);
    ASSERT_EQ(entries.size(), 1u);
    EXPECT_EQ(entries[0].amountId, 31);
    EXPECT_EQ(entries[0].destIndex, 1);
    EXPECT_EQ(entries[0].name, "reso");
    // No activation parameters were declared, so both the entry and the source answer -1.
    EXPECT_EQ(entries[0].activatedId, -1);
    EXPECT_EQ(editor->GetSourceActivatedId(1), -1);
    EXPECT_TRUE(editor->GetSourceModulations(0).empty());
}

TEST_F(SlotsTest, ReadsFollowAReplacedSlotIdAndASwitchedList)
{
    auto editor = DestinationEditorWithSlots::Create(*xml.node, "D", xml.context);
    registry.At(40).value = 2.f / 3.f; // slot 0 of destination 1: source 1, amount 30 neutral
    EXPECT_TRUE(editor->GetSourceModulations(1).empty());
    // The amount of that slot moved to another parameter, as the "SetParamIdForIndex" slot does.
    const size_t amountIndex = editor->SlotIndex(0, 1);
    registry.At(35).value = 0.9f;
    editor->SetParamId(amountIndex, 35);
    editor->SetParamIdForIndex(static_cast<int32_t>(amountIndex), 35);
    auto entries = editor->GetSourceModulations(1);
    ASSERT_EQ(entries.size(), 1u);
    EXPECT_EQ(entries[0].amountId, 35);
    registry.At(35).value = 0.5f;
    EXPECT_TRUE(editor->GetSourceModulations(1).empty()) << "a later value is read, not a kept one";

    // A switched list answers every id with its current entry: source 1 at 2/3 everywhere.
    editor->SwitchParam(static_cast<int32_t>(editor->SlotIndex(0, 1) + 1));
    // Read as an amount, 2/3 is not neutral; read as a selector, it means source 1. Two
    // destinations with two slots each therefore give four entries.
    EXPECT_EQ(editor->GetSourceModulations(1).size(), 4u);
}

// ---- Matrix ------------------------------------------------------------------------------------

class MatrixTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        // Four sources by three destinations make twelve cells, so each block covers twelve
        // consecutive ids from its first one. The amounts and the sidechain amounts start neutral
        // at 0.5.
        for (int32_t id = 1000; id < 1012; ++id)
            registry.At(id).value = 0.5f;
        // Five items here: sidechain source k is selected by (k + 1) / 4, and 0 means none.
        for (int32_t id = 2000; id < 2012; ++id)
            registry.At(id).items = {"none", "s0", "s1", "s2", "s3"};
        for (int32_t id = 3000; id < 3012; ++id)
            registry.At(id).value = 0.5f;
        registry.At(50).items = {"a", "b", "c"};
        registry.At(60).items = {"off", "s0", "s1", "s2", "s3"};
        // The list has one more value than there are destinations, because its first one means
        // none.
        registry.At(61).items = {"off", "d0", "d1", "d2"};
        xml.context.parameterControllerGenerator = &generator;
    }
    // Each parameter is the first id of a block, and its title tells which block. The extra text
    // adds further child elements, such as the two current-mod parameters.
    std::unique_ptr<SourceEditorWithMatrix> Source(const std::string& extra = {})
    {
        XmlFixture source(R"(<e nb-src="4" nb-dest="3" src-colors="#FF0000,#00FF00,#0000FF,#FFFFFF">
            <multiple_params param="1000" title="first-amount"/><multiple_params param="1100" title="first-activated"/>
            <multiple_params param="2000" title="first-sidechain"/>
            <multiple_params param="3000" title="first-sidechain-amount"/>)" +
                          extra + "</e>");
        source.context.parameterControllerGenerator = &generator;
        return SourceEditorWithMatrix::Create(*source.node, "E", source.context);
    }
    FakeRegistry registry;
    FakeGenerator generator{registry};
    XmlFixture xml{R"(<d nb-src="4" nb-dest="3" allow-hiding-dests="true">
        <multiple_params param="1000" title="first-amount"/><multiple_params param="50" title="dest-names"/></d>)"};
};

TEST_F(MatrixTest, CellsAndOutOfRangeCellsAreLoggedAndWriteNothing)
{
    auto editor = Source();
    // A cell's id is the first id + source + number of sources * destination: 1000 + 2 + 4 * 1 =
    // 1006.
    EXPECT_EQ(editor->CellId(SourceEditorWithMatrix::FirstAmount, 2, 1), 1006);
    EXPECT_EQ(editor->CellId(SourceEditorWithMatrix::FirstSidechainActivated, 2, 1), -1) << "undeclared block";
    TestSupport::LogCapture log;
    CLog::GetInstance()->SetCategoryLevel("param", CLog::Debug);
    // Unchecked, source 4 on destination 0 would compute 1004, which is the cell of source 0 on
    // destination 1. The range check keeps it from reaching a wrong parameter.
    EXPECT_EQ(editor->CellId(SourceEditorWithMatrix::FirstAmount, 4, 0), -1);
    EXPECT_TRUE(log.Contains("param", CLog::Error, "SourceEditorWithMatrix: out of range src index."));
    // Destination 3 would compute 1012, just past the block's twelve cells.
    EXPECT_EQ(editor->CellId(SourceEditorWithMatrix::FirstAmount, 0, 3), -1);
    EXPECT_TRUE(log.Contains("param", CLog::Error, "SourceEditorWithMatrix: out of range dest index."));

    // Clearing the history first means that it can hold only writes made by the three calls that
    // follow.
    registry.history.clear();
    EXPECT_FALSE(editor->AssignSource(4, 0).ok);
    editor->RemoveAssignment(-1);
    editor->ClearParameter(-1);
    EXPECT_TRUE(registry.history.empty()) << "a -1 cell reaches no parameter";
    EXPECT_FLOAT_EQ(registry.At(1000).value, 0.5f) << "first-amount left alone";
    EXPECT_TRUE(log.Contains("param", CLog::Error, "does not have a IParameterController"));
}

TEST_F(MatrixTest, NeutralCellsHiddenDestinationsAndNames)
{
    auto editor = DestinationEditorWithMatrix::Create(*xml.node, "D", xml.context);
    // The element has no dest-names attribute, so the names come from the items of parameter 50.
    EXPECT_EQ(editor->destinationNames, (std::vector<std::string>{"a", "b", "c"}));
    registry.At(1000 + 1 + 4 * 2).value = 0.7f; // source 1 on destination 2
    registry.At(1000 + 1 + 4 * 0).value = 0.5f; // neutral: not listed
    const auto entries = editor->GetSourceModulations(1);
    ASSERT_EQ(entries.size(), 1u);
    EXPECT_EQ(entries[0].destIndex, 2);
    EXPECT_EQ(entries[0].name, "c");
    EXPECT_EQ(entries[0].amountId, 1009);

    DeclarativeUI::SignalSlotEntry slot;
    ASSERT_TRUE(editor->GetSlot("HideDest", slot));
    const auto hide = boost::any_cast<std::function<void(int, int)>>(slot.value);
    // Hiding only takes the destination out of the list. The amount in cell 1009 is untouched, so
    // showing it again brings the entry back.
    hide(2, 1);
    EXPECT_TRUE(editor->GetSourceModulations(1).empty());
    // Index 7 is beyond the three destinations and must change nothing.
    hide(7, 1);
    hide(2, 0);
    EXPECT_EQ(editor->GetSourceModulations(1).size(), 1u);

    auto source = Source();
    registry.At(1006).value = 0.5f;
    registry.At(1002).value = 0.6f; // source 2 on destination 0
    EXPECT_TRUE(source->GetDestinationModulations(1).empty());
    ASSERT_EQ(source->GetDestinationModulations(0).size(), 1u);
    // The activation sits at the same offset in its own block: 1100 + 2 + 4 * 0 = 1102.
    EXPECT_EQ(source->GetDestinationModulations(0)[0].activatedId, std::optional<int32_t>(1102));
}

TEST_F(MatrixTest, ReadsFollowAMovedBlockAndLaterValues)
{
    auto editor = Source();
    registry.At(1006).value = 0.7f; // source 2 on destination 1
    // This read comes before the move on purpose, so that anything kept from the old block would
    // be there to give a wrong answer.
    ASSERT_EQ(editor->GetDestinationModulations(1).size(), 1u);
    // The block of amounts moved, as the "SetParamIdForIndex" slot moves it: cells read before
    // must not answer for the new ones.
    for (int32_t id = 5000; id < 5012; ++id)
        registry.At(id).value = 0.5f;
    // The offset 1 + 4 * 1 = 5 leads to 5005. Cell 1006 still holds 0.7, so a read of the old
    // block would report source 2 instead of source 1.
    registry.At(5005).value = 0.8f; // source 1 on destination 1
    editor->SetParamId(SourceEditorWithMatrix::FirstAmount, 5000);
    editor->SetParamIdForIndex(SourceEditorWithMatrix::FirstAmount, 5000);
    auto entries = editor->GetDestinationModulations(1);
    ASSERT_EQ(entries.size(), 1u);
    EXPECT_EQ(entries[0].source, 1);
    EXPECT_EQ(entries[0].amountId, 5005);
    // A write through the editor and one from elsewhere are both seen by the next read.
    editor->RemoveAssignment(5005);
    EXPECT_TRUE(editor->GetDestinationModulations(1).empty());
    // An amount below 0.5 is a modulation as much as one above it. The cell is 5000 + 1 + 4 * 2.
    registry.At(5009).value = 0.3f;
    ASSERT_EQ(editor->GetDestinationModulations(2).size(), 1u);
    EXPECT_EQ(editor->GetDestinationModulations(2)[0].source, 1);
}

TEST_F(MatrixTest, ManyCellsReadStayRightPastTheKeptControllers)
{
    // More cells than the controllers kept for reading: the oldest go, the values stay right.
    constexpr int32_t kSources = 64, kDests = 80;
    // Keeps the test meaningful: if the limit were raised to 5120 or more, the compilation would
    // fail here instead of the test passing without going past it.
    static_assert(kSources * kDests > static_cast<int32_t>(ModulationMatrixCells::kMaxReaders));
    // One cell in seven is active. As 64 leaves 1 when divided by 7, the active destinations shift
    // from one source to the next, so an answer taken from the wrong source's cells can show up.
    for (int32_t id = 0; id < kSources * kDests; ++id)
        registry.At(10000 + id).value = id % 7 == 0 ? 0.9f : 0.5f;
    XmlFixture big(R"(<d nb-src="64" nb-dest="80"><multiple_params param="10000" title="first-amount"/>
        <multiple_params param="50" title="dest-names"/></d>)");
    big.context.parameterControllerGenerator = &generator;
    // There must be a name for each of the 80 destinations, so the three items from SetUp are
    // replaced before the editor is created.
    registry.At(50).items.assign(kDests, "d");
    auto editor = DestinationEditorWithMatrix::Create(*big.node, "D", big.context);
    // The second round reads cells again after the later ones have pushed them out.
    for (int round = 0; round < 2; ++round)
        for (int32_t s = 0; s < kSources; ++s)
        {
            size_t expected = 0;
            for (int32_t d = 0; d < kDests; ++d)
                expected += (s + kSources * d) % 7 == 0 ? 1 : 0;
            ASSERT_EQ(editor->GetSourceModulations(s).size(), expected) << "source " << s << ", round " << round;
        }
}

TEST_F(MatrixTest, SidechainDropWritesItAndExitClearsTheSource)
{
    auto editor = Source();
    registry.At(1100 + 1).value = 1.f;
    // Source 2 is dropped as sidechain on the modulation of destination 0 by source 1. The
    // returned id is that of the selector, 2000 + 1, which is the one to clear if the drop is
    // abandoned.
    const ModulationAssignment pending = editor->AssignSidechain(1, 0, 2);
    EXPECT_TRUE(pending.ok);
    EXPECT_EQ(pending.id, 2001);
    // The amount is set off neutral together with the source; the selector's 3/4 is (2 + 1) / 4.
    EXPECT_FLOAT_EQ(registry.At(3001).value, 0.75f);
    EXPECT_FLOAT_EQ(registry.At(2001).value, 3.f / 4.f);
    // The modulation's own amount was still neutral, and a cell in that state is not listed,
    // sidechain or not.
    registry.At(1001).value = 0.7f;
    auto entries = editor->GetDestinationModulations(0);
    ASSERT_EQ(entries.size(), 1u);
    EXPECT_TRUE(entries[0].hasSidechain);
    EXPECT_EQ(entries[0].sidechainSource, 2);
    EXPECT_EQ(entries[0].sidechainAmountId, 3001);

    editor->ClearParameter(pending.id);
    EXPECT_FLOAT_EQ(registry.At(2001).value, 0.f) << "leaving the zone clears the sidechain source";
    EXPECT_FALSE(editor->GetDestinationModulations(0)[0].hasSidechain);

    // A sidechain left at its neutral amount, and one of a modulation gone, are cleaned up; the
    // amount cell is never written 0.
    registry.At(2001).value = 0.25f;
    registry.At(3001).value = 0.5f;
    editor->CleanUpSidechain(1, 0);
    EXPECT_FLOAT_EQ(registry.At(2001).value, 0.f);
    registry.At(2001).value = 0.25f;
    // Now the sidechain amount is live and it is the modulation itself that is neutral; the
    // selector must be reset all the same.
    registry.At(3001).value = 0.75f;
    registry.At(1001).value = 0.5f;
    editor->CleanUpSidechain(1, 0);
    EXPECT_FLOAT_EQ(registry.At(2001).value, 0.f);
    // Zero is neutral for a selector but not for an amount: written here, it would turn into a
    // modulation.
    EXPECT_FLOAT_EQ(registry.At(1001).value, 0.5f);
}

TEST_F(MatrixTest, TheDropZoneAssignsASidechainWhileHoveredAndKeepsItOnDrop)
{
    // Declared before the editor, so it is destroyed after it and the editor leaves a parent that
    // still exists.
    Root root;
    auto editor = Source();
    root.addChildComponent(editor.get());
    SmartComponent* background = AddComponent(*editor, new SmartComponent("E Background"), {0, 0, 10, 10});
    AddSlider(*background, R"(<softknob param="999"/>)", "E Amount 1", generator);
    // The knob numbered like the amount knob completes the pair, and one drop zone comes out of
    // it.
    AddSlider(*background, R"(<softknob param="998"/>)", "E Sidechain 1", generator);
    editor->UpdateAfterChildrenLoading();
    ASSERT_EQ(editor->GetDropZones().size(), 1u);
    FakeOwner owner;
    owner.bounds = {300, 100, 60, 30};
    editor->SetOwner(&owner);
    registry.At(1001).value = 0.7f; // source 1 on destination 0
    // The mode has to be on before the refresh for the zone to be shown, and the zone is then tied
    // to the entry's source.
    editor->SetDragOverMode(true);
    editor->RefreshContent();
    SidechainDropZone& zone = *editor->GetDropZones()[0];
    ASSERT_TRUE(zone.isVisible()) << "the entry has no sidechain yet";
    EXPECT_EQ(zone.GetSourceIndex(), 1);

    FakeDrag drag(2);
    // Entering already writes the assignment, so it takes effect during the hover. The selector's
    // id is kept as pending so that leaving can undo it.
    zone.itemDragEnter(drag.Details());
    EXPECT_FLOAT_EQ(registry.At(3001).value, 0.75f);
    EXPECT_FLOAT_EQ(registry.At(2001).value, 3.f / 4.f);
    EXPECT_EQ(editor->GetPendingSidechain(), std::optional<int32_t>(2001));
    zone.itemDragExit(drag.Details());
    EXPECT_FLOAT_EQ(registry.At(2001).value, 0.f) << "leaving the zone clears the sidechain source";
    EXPECT_FALSE(editor->GetPendingSidechain().has_value());

    zone.itemDragEnter(drag.Details());
    // The drop forgets the pending id without clearing the selector and ends the drag mode. The
    // entries and knobs checked below are up to date with no refresh called by the test.
    zone.itemDropped(drag.Details());
    EXPECT_FLOAT_EQ(registry.At(2001).value, 3.f / 4.f) << "kept on drop";
    EXPECT_FALSE(editor->IsDragOverMode());
    EXPECT_FALSE(editor->GetPendingSidechain().has_value());
    ASSERT_TRUE(editor->GetModulationEntries().at(0).hasSidechain);
    // The sidechain knob now controls cell 3000 + 1 instead of its placeholder 998.
    EXPECT_EQ(editor->GetSidechainKnobs()[0]->GetParamIdFromIdx(size_t{0}), 3001);
    EXPECT_TRUE(editor->GetSidechainKnobs()[0]->isVisible());
    EXPECT_FALSE(zone.isVisible());
}

TEST_F(MatrixTest, AModulationEditedElsewhereFreezesTheSourceEditor)
{
    auto editor = Source(R"(<multiple_params param="60" title="current-mod-src"/>
        <multiple_params param="61" title="current-mod-dest"/>)");
    EXPECT_EQ(editor->nbDest, 3) << "the values of current-mod-dest, less one";
    // Shown by hand, so that the later check proves the freeze hid it.
    editor->setVisible(true);
    registry.At(60).value = 0.25f;
    // Writing the value in the registry is not enough: the editor reacts when the change is
    // notified.
    registry.Notify(60);
    EXPECT_TRUE(editor->IsFrozen());
    EXPECT_FALSE(editor->isVisible());
    registry.At(60).value = 0.f;
    // With four items, 1/3 selects "d0". The source is back to "off", but a destination that is
    // still set keeps the editor frozen.
    registry.At(61).value = 1.f / 3.f;
    registry.Notify(61);
    EXPECT_TRUE(editor->IsFrozen()) << "until both are 0";
    registry.At(61).value = 0.f;
    registry.Notify(61);
    EXPECT_FALSE(editor->IsFrozen());
}

} // namespace
