// The modulation editors over scripted models: the show and hide protocol, the source
// editor's attribute checks, layout and knob hover, and the destination editor's groups, name
// checks, rows and placement.
#include <gtest/gtest.h>

#include "ModulationTestSupport.h"
#include "rest/widgets/modulation/DestinationEditorBase.h"
#include "rest/widgets/modulation/ModulationDragDest.h"
#include "rest/widgets/modulation/SourceEditorBase.h"
#include "core/widgets/sliders/features/WithModulationDisplay.h"
#include "core/widgets/sliders/views/SoftBar.h"
#include "core/widgets/sliders/views/SoftKnob.h"

namespace
{
using namespace ModulationTest;

// A source editor whose model is a list the test fills.
class ScriptedSourceEditor : public SourceEditorBase
{
public:
    using SourceEditorBase::SourceEditorBase;
    // The destination asked for is ignored: the same list answers whichever owner is set, and a
    // changed model is seen at the next RefreshContent.
    std::vector<ModulationEntry> GetDestinationModulations(int32_t) override { return model; }
    // The assigning and clearing calls do nothing here, so a test changes what the editor shows
    // only by writing to the model.
    ModulationAssignment AssignSource(int32_t, int32_t) override { return {}; }
    ModulationAssignment AssignSidechain(int32_t, int32_t, int32_t) override { return {}; }
    void RemoveAssignment(int32_t) override {}
    void ClearParameter(int32_t) override {}
    void CleanUpSidechain(int32_t, int32_t) override {}

    std::vector<ModulationEntry> model;
};

// The same arrangement for the destination editor: the list ignores the source index, and -1
// stands for a source without an activation parameter.
class ScriptedDestinationEditor : public DestinationEditorBase
{
public:
    using DestinationEditorBase::DestinationEditorBase;
    std::vector<DestinationEntry> GetSourceModulations(int32_t) override { return model; }
    int32_t GetSourceActivatedId(int32_t) override { return -1; }

    std::vector<DestinationEntry> model;
};

// Fills in only the source and the amount's parameter id; the other fields keep what
// ModulationEntry gives them.
ModulationEntry Entry(uint8_t source, int32_t amountId)
{
    ModulationEntry e;
    e.source = source;
    e.amountId = amountId;
    return e;
}

// Starts with a space because it is pasted straight after another attribute. It holds five colours
// for the nb-src of 5 in Build, since the constructor refuses a count that differs from the number
// of sources.
const std::string kColours = R"( src-colors="#FF0000,#00FF00,#0000FF,#FFFF00,#FF00FF")";

class SourceEditorTest : public ::testing::Test
{
protected:
    // The extra text lands inside the element's tag, so it must be written as attributes with a
    // leading space. Five knobs by default give each of the five sources one.
    void Build(const std::string& extra = {}, int knobs = 5)
    {
        xml = std::make_unique<XmlFixture>(R"(<e nb-src="5" nb-dest="4")" + kColours + extra + "/>");
        editor = new ScriptedSourceEditor(xml->context, "E", *xml->node);
        root.addChildComponent(editor);
        root.AddSmartChild(editor);
        // The background and the knobs are named after the editor, with the knobs counted from 1.
        // They must exist before UpdateAfterChildrenLoading, after which the tests reach them
        // through GetAmountKnobs.
        background = AddComponent(*editor, new SmartComponent("E Background"), {0, 0, 100, 100});
        for (int j = 1; j <= knobs; ++j)
            AddSlider(*background, R"(<softknob param="999"/>)", "E Amount " + std::to_string(j), generator);
        editor->UpdateAfterChildrenLoading();
        owner.bounds = {400, 100, 80, 30};
        owner.index = 2;
        editor->SetOwner(&owner);
        // SetOwner starts the show timer. Stopping it leaves the test in charge of when the editor
        // appears, through RefreshContent or a direct timer callback.
        editor->stopTimer(IModulationEditor::ShowTimer);
    }
    // Entry i comes from source i and has amount id 100 + i, so Model(3) gives sources 0 to 2 with
    // ids 100 to 102.
    void Model(int count)
    {
        editor->model.clear();
        for (int i = 0; i < count; ++i)
            editor->model.push_back(Entry(static_cast<uint8_t>(i), 100 + i));
    }
    // The checked access makes a missing knob throw in the test instead of reading past the end.
    SoftKnob& Knob(size_t i) { return *editor->GetAmountKnobs().at(i); }

    FakeRegistry registry;
    FakeGenerator generator{registry};
    // The build context outlives the editor, as the builder's does.
    std::unique_ptr<XmlFixture> xml;
    Root root;
    ScriptedSourceEditor* editor = nullptr;
    SmartComponent* background = nullptr;
    FakeOwner owner;
};

// ---- Show and hide -----------------------------------------------------------------------------

TEST_F(SourceEditorTest, WithoutOwnerTheEditorStaysHiddenAndHidesWhenShownOtherwise)
{
    XmlFixture loneXml(R"(<e nb-src="2" nb-dest="1" src-colors="#FF0000,#00FF00"/>)");
    ScriptedSourceEditor lone(loneXml.context, "L", *loneXml.node);
    // The model is not empty, so the missing owner is the only reason left for the editor to stay
    // hidden.
    lone.model = {Entry(0, 100)};
    lone.setVisible(false);
    // The callbacks are called directly, so the test needs no message loop and no waiting.
    lone.timerCallback(IModulationEditor::ShowTimer);
    EXPECT_FALSE(lone.isVisible());
    EXPECT_EQ(lone.srcLimit, 2) << "src-limit defaults to nb-src";
    lone.setVisible(true);
    lone.timerCallback(IModulationEditor::HideTimer);
    EXPECT_FALSE(lone.isVisible());
}

TEST_F(SourceEditorTest, OwnerChangedOnlyForAnotherOwnerAndLeavingTowardsTheOwnerKeepsIt)
{
    Build();
    SignalLog log;
    log.Watch(*editor, "OwnerChanged");
    // Build has already set this owner and stopped the timer. Setting it again sends no signal but
    // does start the show timer once more.
    editor->SetOwner(&owner);
    EXPECT_TRUE(log.lines.empty()) << "the same owner again";
    EXPECT_TRUE(editor->isTimerRunning(IModulationEditor::ShowTimer));
    FakeOwner other;
    other.bounds = {10, 10, 20, 20};
    editor->SetOwner(&other);
    EXPECT_EQ(log.lines, std::vector<std::string>{"OwnerChanged()"});
    EXPECT_EQ(editor->GetOwnerBounds(), other.bounds) << "taken when set";

    // With the editor at its parent's origin, its local points are also the parent's points. (15,
    // 15) then falls inside the other owner's square from 10 to 30, and (150, 150) falls outside
    // it while still inside the editor.
    editor->setTopLeftPosition(0, 0);
    editor->setSize(200, 200);
    // The qualified name calls the base class's version, without virtual dispatch to an override.
    editor->IModulationEditor::MouseExitedGroup(At(*editor, 15, 15));
    EXPECT_FALSE(editor->isTimerRunning(IModulationEditor::HideTimer)) << "back on the owner";
    editor->IModulationEditor::MouseExitedGroup(At(*editor, 150, 150));
    EXPECT_TRUE(editor->isTimerRunning(IModulationEditor::HideTimer));
    EXPECT_FALSE(editor->isTimerRunning(IModulationEditor::ShowTimer));
}

// ---- Source editor -----------------------------------------------------------------------------

TEST(SourceEditorAttributes, ConstructionErrors)
{
    // Each element breaks one rule, mostly at its edge: three colours for four sources, bipolar
    // index 4 where the last is 3, and row lengths 0 and 256 around the accepted 1 to 255. The
    // messages are searched for as parts of the error text, so a prefix does not matter.
    const std::pair<std::string, std::string> cases[] = {
        {R"(<e nb-src="4" nb-dest="1" src-colors="#FF0000,#00FF00,#0000FF"/>)",
         "[SourceEditorBase] must define a color for each source through the attribute src-colors"},
        {R"(<e nb-src="4" nb-dest="1" src-colors="#FF0000,#00FF00,#0000FF,#FFFFFF" src-tooltips="a,b"/>)",
         "[SourceEditorBase] if defined, src-tooltips must declare a tooltip text for each source"},
        {R"(<e nb-src="4" nb-dest="1" src-colors="#FF0000,#00FF00,#0000FF,#FFFFFF" src-bipolar="0,4"/>)",
         "[SourceEditorBase] source index 4 out of range"},
        {R"(<e nb-src="1" nb-dest="1" src-colors="#FF0000" max-knob-per-row="0"/>)",
         "[SourceEditorBase] max-knob-per-row must be at least 1"},
        {R"(<e nb-src="1" nb-dest="1" src-colors="#FF0000" max-knob-per-row="256"/>)",
         "attribute max-knob-per-row too big: 256 (max 255)"},
        {R"(<e nb-dest="1" src-colors="#FF0000"/>)", "Attribute (nb-src) required not defined"},
    };
    for (const auto& [element, message] : cases)
    {
        // The fixture is built outside the lambda, so only an error from the editor's constructor
        // is captured.
        XmlFixture xml(element);
        const std::string what = SliderErrorOf([&] { ScriptedSourceEditor editor(xml.context, "E", *xml.node); });
        EXPECT_NE(what.find(message), std::string::npos) << element << "\n" << what;
    }
    // src-bipolar lists source indices, not flags: "0,3" turns into true at positions 0 and 3 of
    // four. Without further attributes all the sources are displayed, in order.
    XmlFixture bipolar(R"(<e nb-src="4" nb-dest="1" src-colors="#FF0000,#00FF00,#0000FF,#FFFFFF" src-bipolar="0,3"/>)");
    ScriptedSourceEditor editor(bipolar.context, "E", *bipolar.node);
    EXPECT_EQ(editor.bipolarSources, (std::vector<bool>{true, false, false, true}));
    EXPECT_EQ(editor.displayedSources, (std::vector<uint8_t>{0, 1, 2, 3}));
}

TEST_F(SourceEditorTest, FiveKnobsMakeTwoRowsWithTheFifthCentred)
{
    Build();
    Model(5);
    editor->RefreshContent();
    ASSERT_TRUE(editor->isVisible());
    // Four knobs of 60 and a margin of 10 on either side make 260, and a border of 15 surrounds
    // the background. In height, two rows give 20 + 120 + 30 = 170.
    EXPECT_EQ(editor->getWidth(), 260 + 2 * 15);
    EXPECT_EQ(editor->getHeight(), 2 * 10 + 3 * 0 + 2 * 60 + 2 * 15);
    EXPECT_EQ(background->getBounds(), juce::Rectangle<int>(15, 15, 260, 140));
    for (int i = 0; i < 4; ++i)
        EXPECT_EQ(Knob(static_cast<size_t>(i)).getPosition(), juce::Point<int>(10 + 60 * i, 10)) << i;
    // The fifth knob is alone in a row 240 wide: 10 + (240 - 60) / 2 = 100 across, and 10 + 60 =
    // 70 down.
    EXPECT_EQ(Knob(4).getPosition(), juce::Point<int>(100, 70));
    // Centred under the owner, hanging just below it.
    EXPECT_EQ(editor->getPosition(), juce::Point<int>(400 - (260 - 80) / 2 - 15, 130 - 15 - 1));
    // The refresh has replaced the placeholder id 999 with the entry's amount id, and the knob
    // takes the colour of the entry's source.
    EXPECT_EQ(Knob(0).GetParamIdFromIdx(size_t{0}), 100);
    EXPECT_EQ(Knob(0).GetForeground().GetColour(), juce::Colour(0xFFFF0000u));
    EXPECT_EQ(Knob(4).GetForeground().GetColour(), juce::Colour(0xFFFF00FFu));

    // Three knobs fit in one row, so the editor shrinks to 20 + 180 + 30 = 230 and the knobs
    // beyond the model are hidden.
    Model(3);
    editor->RefreshContent();
    EXPECT_EQ(editor->getWidth(), 2 * 10 + 3 * 60 + 2 * 15);
    for (int i = 0; i < 3; ++i)
        EXPECT_EQ(Knob(static_cast<size_t>(i)).getPosition(), juce::Point<int>(10 + 60 * i, 10)) << "no centring";
    EXPECT_FALSE(Knob(3).isVisible());
    EXPECT_FALSE(Knob(4).isVisible());

    Model(0);
    editor->RefreshContent();
    EXPECT_FALSE(editor->isVisible()) << "nothing to show";
}

// Later layouts place the knobs from the background's records: every refresh leaves them
// holding the knobs' places, whatever wrote them in between.
TEST_F(SourceEditorTest, RefreshRewritesKnobRecordsChangedSinceTheLastOne)
{
    Build();
    Model(5);
    editor->RefreshContent();
    // A missing record yields an empty rectangle, which fails the comparison with a message
    // instead of dereferencing null.
    const auto recordOf = [this](size_t i) {
        const SmartComponent::ChildRecord* r = background->GetChildRecord(&Knob(i));
        return r != nullptr ? juce::Rectangle<double>(r->absX, r->absY, r->absW, r->absH) : juce::Rectangle<double>();
    };
    const juce::Rectangle<double> first(10, 10, 60, 60), fifth(100, 70, 60, 60);
    ASSERT_EQ(recordOf(0), first);
    ASSERT_EQ(recordOf(4), fifth);
    // The disturbances run in this order on the same editor, each followed by a refresh that must
    // restore the same places. The "nothing" case covers a refresh with no change before it.
    const std::vector<std::pair<const char*, std::function<void()>>> disturbances = {
        {"its own record written", [&] { background->UpdateChildRecordBounds(&Knob(0), 1, 2, 3, 4); }},
        {"a knob moved with its record",
         [&] {
             // Knob 0 and its record now agree with each other but not with the layout, so
             // comparing the two would not reveal the change. Knob 4 has only its record altered.
             Knob(0).setBounds(1, 2, 3, 4);
             background->UpdateChildRecordBounds(&Knob(0), 1, 2, 3, 4);
             background->UpdateChildRecordBounds(&Knob(4), 5, 6, 7, 8);
         }},
        {"nothing", [] {}},
        // The relative part of a record is kept against the area it was written for.
        {"the background's area changed",
         [&] {
             background->SetParentArea({0.f, 0.f, 500.f, 400.f});
         }},
    };
    for (const auto& [what, disturb] : disturbances)
    {
        disturb();
        editor->RefreshContent();
        EXPECT_EQ(recordOf(0), first) << what;
        EXPECT_EQ(recordOf(4), fifth) << what;
        EXPECT_EQ(Knob(0).getBounds(), first.toNearestInt()) << what;
        const SmartComponent::ChildRecord* record = background->GetChildRecord(&Knob(4));
        ASSERT_NE(record, nullptr);
        // The relative x must be recomputed against the area the background reports now: for a
        // width of 500 it would be 100 / 500 = 0.2, although the absolute x has not changed.
        EXPECT_FLOAT_EQ(static_cast<float>(record->relX), 100.f / background->FindParentArea().getWidth()) << what;
    }
}

TEST_F(SourceEditorTest, OwnerNearTheBottomOpensAboveAndAFrozenEditorStays)
{
    Build();
    owner.bounds = {400, 760, 80, 30};
    // The bounds are taken when the owner is set, so a moved owner has to be set again, even if it
    // is the same object.
    editor->SetOwner(&owner);
    Model(2);
    editor->RefreshContent();
    const int height = 2 * 10 + 60 + 2 * 15;
    EXPECT_EQ(editor->getY(), 760 - height + 1);
    // Two knobs make the editor 20 + 120 + 30 = 170 wide. Centred on this owner it would start at
    // 910 and end at 1080, so it has to be pushed left to end at 1000.
    owner.bounds = {990, 100, 10, 10};
    editor->SetOwner(&owner);
    editor->RefreshContent();
    EXPECT_EQ(editor->getRight(), 1000) << "kept inside the parent";

    const juce::Rectangle<int> before = editor->getBounds();
    // An empty model normally hides the editor at the next refresh. While frozen, the refresh
    // leaves both visibility and bounds alone.
    editor->SetFrozen(true);
    Model(0);
    editor->RefreshContent();
    EXPECT_TRUE(editor->isVisible());
    EXPECT_EQ(editor->getBounds(), before);
}

TEST_F(SourceEditorTest, SlotsChangeColoursTooltipsAndBipolarBitsWithinRange)
{
    // Five tooltips are needed for the five sources, or the constructor would throw.
    Build(R"( src-tooltips="a,b,c,d,e")");
    Model(1);
    editor->RefreshContent();
    EXPECT_EQ(Knob(0).mStandardTooltip, "a: @");
    DeclarativeUI::SignalSlotEntry slot;
    ASSERT_TRUE(editor->GetSlot("SetSrcColor", slot));
    // The cast needs the exact function type the slot was stored with; any other signature makes
    // any_cast throw.
    const auto setColour = boost::any_cast<std::function<void(const std::string&, int)>>(slot.value);
    // Index 5 is the first one past the last source: the call must neither lengthen the list nor
    // touch its last colour.
    setColour("#00FFFF", 5);
    EXPECT_EQ(editor->sourceColours.size(), 5u);
    EXPECT_EQ(editor->sourceColours[4], juce::Colour(0xFFFF00FFu)) << "index 5 is not a source";
    setColour("#00FFFF", 4);
    EXPECT_EQ(editor->sourceColours[4], juce::Colour(0xFF00FFFFu));
}

// ---- Destination editor ------------------------------------------------------------------------

class DestinationEditorTest : public ::testing::Test
{
protected:
    // Builds an editor with the given number of complete rows and returns it with its owner set
    // and its show timer stopped. The 150 by 100 size matters to the placement test.
    ScriptedDestinationEditor* Build(const std::string& element, int rows)
    {
        xml = std::make_unique<XmlFixture>(element);
        auto* editor = new ScriptedDestinationEditor(xml->context, "D", *xml->node);
        root.addChildComponent(editor);
        root.AddSmartChild(editor);
        editor->setBounds(0, 0, 150, 100);
        for (int k = 1; k <= rows; ++k)
        {
            // Rows are counted from 1 and their parts are recognised by name. The container is a
            // child of the editor, and the other parts are children of the container.
            const std::string prefix = "D Dest " + std::to_string(k) + " ";
            SmartComponent* container =
                AddComponent(*editor, new SmartComponent(prefix + "Container"), {0, 0, 150, 20});
            AddComponent(*container, new SmartComponent(prefix + "Text"), {0, 0, 50, 20});
            AddSlider(*container, R"(<softbar param="999"/>)", prefix + "Amount", generator);
            AddSlider(*container, R"(<softbar param="998"/>)", prefix + "Sidechain Source", generator);
            AddSlider(*container, R"(<softbar param="997"/>)", prefix + "Sidechain Amount", generator);
            AddComponent(*container, new SmartComponent(prefix + "Sidechain Amount Border"), {0, 0, 10, 10});
        }
        editor->UpdateAfterChildrenLoading();
        owner.bounds = {100, 50, 40, 20};
        owner.index = 1;
        editor->SetOwner(&owner);
        editor->stopTimer(IModulationEditor::ShowTimer);
        return editor;
    }

    FakeRegistry registry;
    FakeGenerator generator{registry};
    std::unique_ptr<XmlFixture> xml;
    Root root;
    FakeOwner owner;
};

TEST_F(DestinationEditorTest, GroupsFromRangesListsAndRunningIds)
{
    // Ranges include both ends, so the first group holds 2 to 5. In the second, equal ends add
    // nothing and also stop the reading of from2 and to2, leaving only destination 1 from its
    // list. The third hands its destinations 6, 7 and 0 to its parent as well.
    ScriptedDestinationEditor* editor = Build(R"(<d nb-src="2" nb-dest="8" dest-names="a,b,c,d,e,f,g,h"><content>
        <dest-group name="range" dest-from="2" dest-to="5"/>
        <dest-group id="10" name="single" dest-from="3" dest-to="3" dest-from2="6" dest-to2="7" dests="1"/>
        <dest-group name="after" dests="0" parent="0" dest-from="6" dest-to="7"/></content></d>)",
                                              1);
    // Ids not given run on from the last one: the first group gets 0, and the group after the
    // explicit 10 gets 11.
    EXPECT_EQ(editor->GetGroupNames(), (std::map<uint8_t, std::string>{{0, "range"}, {10, "single"}, {11, "after"}}));
    for (int d : {2, 3, 4, 5})
        EXPECT_EQ(editor->GetGroupsOf(d), std::vector<uint8_t>{0}) << d;
    EXPECT_EQ(editor->GetGroupsOf(1), std::vector<uint8_t>{10}) << "3 to 3 adds nothing and ends the ranges";
    EXPECT_EQ(editor->GetGroupsOf(6), (std::vector<uint8_t>{0, 11})) << "the parent receives them too";
    EXPECT_EQ(editor->GetGroupsOf(0), (std::vector<uint8_t>{0, 11}));
}

TEST_F(DestinationEditorTest, NameChecks)
{
    XmlFixture few(R"(<d nb-src="2" nb-dest="4" dest-names="a,b,c"/>)");
    EXPECT_EQ(SliderErrorOf([&] { ScriptedDestinationEditor editor(few.context, "D", *few.node); }),
              "[DestinationEditorBase] dest-names: Must declare 4 destination names. Only 3 destination names are "
              "declared");
    // Leaving dest-names out passes the constructor. The number of names is checked only once the
    // children are loaded, hence the error from the later call.
    XmlFixture none(R"(<d nb-src="2" nb-dest="4"/>)");
    ScriptedDestinationEditor editor(none.context, "D", *none.node);
    EXPECT_EQ(SliderErrorOf([&] { editor.UpdateAfterChildrenLoading(); }),
              "[DestinationEditorBase] wrong number of destination names defined 0 (param) vs 4 (gui attribute)");
    // One name for one destination satisfies the check on names, so the error comes from the
    // container that has neither a text nor an amount slider.
    XmlFixture rowless(R"(<d nb-src="2" nb-dest="1" dest-names="a"/>)");
    ScriptedDestinationEditor broken(rowless.context, "D", *rowless.node);
    AddComponent(broken, new SmartComponent("D Dest 1 Container"), {0, 0, 10, 10});
    EXPECT_EQ(SliderErrorOf([&] { broken.UpdateAfterChildrenLoading(); }),
              "[DestinationEditorBase] must define a Text component and an Amount Slider");
}

TEST_F(DestinationEditorTest, RowsFollowTheModulationsAndTheEditorStaysInsideItsParent)
{
    ScriptedDestinationEditor* editor = Build(R"(<d nb-src="2" nb-dest="3" dest-names="a,b,c"/>)", 2);
    editor->RefreshContent();
    EXPECT_FALSE(editor->isVisible()) << "the source modulates nothing";

    // The 150 wide editor would run past the parent's right edge from here, so it is moved to 850.
    // Its y of 70 is the owner's bottom, 50 + 20.
    owner.bounds = {950, 50, 40, 20};
    editor->SetOwner(&owner);
    // Only the first entry has sidechain parameters: 20 selects the source and 21 is the amount. A
    // -1 marks a parameter the entry does not have.
    DestinationEntry first{10, -1, 0, "a", 20, 21};
    DestinationEntry second{11, -1, 2, "c", -1, -1};
    DestinationEntry third{12, -1, 1, "b", -1, -1};
    // Three entries meet two rows; the refresh keeps the first two and drops the third.
    editor->model = {first, second, third};
    registry.At(20).items = {"none", "s0", "s1"};
    // Values are normalised over the list: with three items, 0 is "none", 0.5 is "s0" and 1 is
    // "s1".
    registry.At(20).value = 0.f;
    editor->RefreshContent();
    ASSERT_TRUE(editor->isVisible());
    EXPECT_EQ(editor->GetModulationEntries().size(), 2u) << "two rows";
    EXPECT_EQ(editor->getPosition(), juce::Point<int>(1000 - 150, 70));
    const DestinationRow& row = editor->GetRows()[0];
    EXPECT_EQ(row.text->GetText(), "a");
    EXPECT_EQ(row.amount->GetParamIdFromIdx(size_t{0}), 10);
    EXPECT_FALSE(row.sidechainAmount->isVisible()) << "no sidechain source";
    EXPECT_FALSE(row.sidechainAmountBorder->isVisible());
    registry.At(20).value = 1.f;
    // This updates the visibility of the row's sidechain parts as well, without a full refresh.
    editor->UpdateSidechainColours(0);
    EXPECT_TRUE(row.sidechainAmount->isVisible());
    EXPECT_TRUE(row.sidechainAmountBorder->isVisible());
}

} // namespace
