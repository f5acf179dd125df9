// Modulation drag and drop headless: a drop destination over the slots model assigning,
// undoing and keeping a dragged source, the knob hover shown on the destination's slider, the
// drag source's timers and signals, the drag targets and the source display.
#include <gtest/gtest.h>

#include "ModulationTestSupport.h"
#include "rest/widgets/modulation/DraggableModulationContainer.h"
#include "rest/widgets/modulation/ModulationDragDest.h"
#include "rest/widgets/modulation/ModulationDragSource.h"
#include "rest/widgets/modulation/ModulationDragTarget.h"
#include "rest/widgets/modulation/ModulationSlots.h"
#include "core/widgets/sliders/features/WithModulationDisplay.h"
#include "core/widgets/sliders/views/SoftKnob.h"

namespace
{
using namespace ModulationTest;

// Three sources, two destinations with three slots each: amounts 10.. and 30.., source
// selectors 20.. and 40.. (slot j is the first slot's id + j).
class DragDropTest : public ::testing::Test
{
protected:
    // The order matters: parameters first, then the editor with its children, then the
    // destination, which looks the editor up by name.
    void SetUp() override
    {
        // 0.5 is the resting amount of a free slot, the value an undone assignment goes back to.
        for (int32_t id : {10, 11, 12, 30, 31, 32})
            registry.At(id).value = 0.5f;
        // With four items a selector moves in steps of 1/3: 0 is "none", 1/3 is source 0, 2/3 is
        // source 1 and 1 is source 2.
        for (int32_t id : {20, 21, 22, 40, 41, 42})
            registry.At(id).items = {"none", "s0", "s1", "s2"};
        xml.context.parameterControllerGenerator = &generator;
        editor = new SourceEditorWithSlots(xml.context, "E", *xml.node, {10, 20, 30, 40});
        // addChildComponent leaves the editor invisible, so a test that finds it visible knows
        // that the drag or the refresh showed it.
        root.addChildComponent(editor);
        root.AddSmartChild(editor);
        SmartComponent* background = AddComponent(*editor, new SmartComponent("E Background"), {0, 0, 10, 10});
        // One amount knob and one sidechain knob for each of the three slots, added before
        // UpdateAfterChildrenLoading so that the editor can find them. Their parameter 999 is
        // provisional: once an entry is shown, the knob carries the id of its slot, such as 30.
        for (int j = 1; j <= 3; ++j)
        {
            AddSlider(*background, R"(<softknob param="999"/>)", "E Amount " + std::to_string(j), generator);
            AddSlider(*background, R"(<softknob param="999"/>)", "E Sidechain " + std::to_string(j), generator);
        }
        editor->UpdateAfterChildrenLoading();
        // The destination finds its editor under this name, so the entry must exist before
        // InitSourceEditorRef runs.
        xml.context.components["E"] = editor;
        // Indices count from 0, so this is the second destination, with amounts 30 to 32 and
        // selectors 40 to 42.
        XmlFixture destXml(R"(<modulation_drag_dest dest-index="1" source-editor-name="E"/>)");
        dest = ModulationDragDestComponent::Create(*destXml.node, "Dest", xml.context).release();
        AddComponent(root, dest, {300, 300, 100, 40});
        AddSlider(*dest,
                  R"(<softbar param="1" type="modulation"><multiple_params param="5" title="mod-amount"/></softbar>)",
                  "Dest Slider", generator, {0, 0, 100, 40});
        dest->InitSourceEditorRef();
        // Tests take an empty history as proof that a drag wrote nothing, so whatever the setup
        // wrote is cleared.
        registry.history.clear();
    }
    // Fills a slot of destination 1 as if it had been assigned earlier. Item 0 is "none", so
    // source 1 becomes (1 + 1) / 3 = 2/3. The values are set directly and leave no trace in the
    // history.
    void Modulate(int32_t slot, int32_t dest1Source, float amount)
    {
        registry.At(40 + slot).value = static_cast<float>(dest1Source + 1) / 3.f;
        registry.At(30 + slot).value = amount;
    }
    SoftKnob& Knob(size_t i) { return *editor->GetAmountKnobs().at(i); }

    FakeRegistry registry;
    FakeGenerator generator{registry};
    XmlFixture xml{R"(<e nb-src="3" nb-dest="2" src-limit="3" src-colors="#FF0000,#00FF00,#0000FF"/>)"};
    // Declared after the registry, the generator and the XML, so the component tree is torn down
    // while they still exist.
    Root root;
    SourceEditorWithSlots* editor = nullptr;
    ModulationDragDestComponent* dest = nullptr;
};

TEST_F(DragDropTest, AFreeDestinationIsAssignedOnEnterAndUndoneOnExitAway)
{
    ASSERT_EQ(editor->GetDestinationsByIndex().count(1), 1u) << "the destination registered under its index";
    ASSERT_TRUE(editor->PlacesConsistent());
    FakeDrag drag(1);
    dest->itemDragEnter(drag.Details());
    // Entering writes both halves of the first free slot: the amount moves from 0.5 to 0.625 and
    // the selector takes source 1, which is item 2 of 0 to 3.
    EXPECT_FLOAT_EQ(registry.At(30).value, 0.625f);
    EXPECT_FLOAT_EQ(registry.At(40).value, 2.f / 3.f);
    // The assignment is remembered by its amount parameter. As long as it is tentative, leaving
    // the destination can take it back.
    EXPECT_EQ(editor->GetTentativeAssignment(), std::optional<int32_t>(30));
    ASSERT_TRUE(editor->isVisible());
    EXPECT_EQ(Knob(0).GetParamIdFromIdx(size_t{0}), 30);
    EXPECT_EQ(Knob(0).GetForeground().GetColour(), juce::Colour(0xFF00FF00u)) << "the source's colour";

    // The drag is over no component here, so both parameters return to their earlier values and
    // the editor is hidden.
    dest->itemDragExit(drag.Details());
    EXPECT_FLOAT_EQ(registry.At(30).value, 0.5f);
    EXPECT_FLOAT_EQ(registry.At(40).value, 0.f);
    EXPECT_FALSE(editor->GetTentativeAssignment().has_value());
    EXPECT_FALSE(editor->isVisible());
}

TEST_F(DragDropTest, AModulatedDestinationGetsNoNewAssignment)
{
    // The slot already holds source 1, the very source being dragged, so entering only shows the
    // editor. Two slots are still free, so a lack of room is not the reason.
    Modulate(0, 1, 0.7f);
    FakeDrag drag(1);
    dest->itemDragEnter(drag.Details());
    EXPECT_TRUE(registry.history.empty());
    EXPECT_TRUE(editor->isVisible());
    EXPECT_EQ(editor->GetModulationEntries().size(), 1u);
    // With no tentative assignment the exit must not write either, or it would wipe out the
    // existing amount of 0.7.
    dest->itemDragExit(drag.Details());
    EXPECT_TRUE(registry.history.empty()) << "nothing to undo";
    EXPECT_FLOAT_EQ(registry.At(30).value, 0.7f);
}

TEST_F(DragDropTest, LeavingOntoTheEditorUndoesButKeepsTheEditorAndItsKnobs)
{
    // This time the slot holds source 0 while source 2 is dragged, so a second slot is taken:
    // index 1, with amount parameter 31.
    Modulate(0, 0, 0.7f);
    FakeDrag drag(2);
    dest->itemDragEnter(drag.Details());
    ASSERT_EQ(editor->GetModulationEntries().size(), 2u);
    EXPECT_FLOAT_EQ(registry.At(31).value, 0.625f) << "the next free slot";
    // Position and bounds are recorded while two entries are shown, as the reference for the
    // layout that has to survive the exit.
    const juce::Point<int> first = Knob(0).getPosition();
    const juce::Rectangle<int> bounds = editor->getBounds();
    EXPECT_TRUE(editor->GetDropZones()[0]->isVisible()) << "drag-over shows the zone of an entry without sidechain";

    // Tells the exit that the pointer has moved onto the editor. The assignment is undone all the
    // same, but the editor stays open, and its layout is frozen so that the remaining knob does
    // not move away under the pointer.
    drag.over = {editor};
    dest->itemDragExit(drag.Details());
    EXPECT_FLOAT_EQ(registry.At(31).value, 0.5f);
    EXPECT_TRUE(editor->isVisible());
    EXPECT_TRUE(editor->GetKeepLayout());
    EXPECT_EQ(Knob(0).getPosition(), first);
    EXPECT_EQ(editor->getBounds(), bounds);
    EXPECT_FALSE(Knob(1).isVisible()) << "the undone knob goes";
}

TEST_F(DragDropTest, ADropKeepsTheAssignment)
{
    FakeDrag drag(0);
    dest->itemDragEnter(drag.Details());
    // The drop clears the tentative mark without touching the values, so the assignment becomes
    // permanent. Drag-over mode ends, but the editor stays open.
    dest->itemDropped(drag.Details());
    EXPECT_FLOAT_EQ(registry.At(30).value, 0.625f);
    EXPECT_FALSE(editor->GetTentativeAssignment().has_value());
    EXPECT_FALSE(editor->IsDragOverMode());
    EXPECT_TRUE(editor->isVisible());
}

TEST_F(DragDropTest, AKnobShowsItsModulationOnTheDestinationAfter100Ms)
{
    Modulate(0, 2, 0.8f);
    // Setting the owner and refreshing shows the knobs of destination 1 without any drag.
    editor->SetOwner(dest);
    editor->RefreshContent();
    WithModulationDisplay& display = *dest->GetDisplays().at(0);
    SignalLog log;
    log.Watch(*editor, "EditedModAmountDestId");
    // Entering the knob emits the signal at once, while the display on the destination waits for
    // the timer. A short pass over the knob therefore signals 1 and then 0 without ever lighting
    // up the slider.
    editor->onSmartComponentMouseEnter(&Knob(0), At(Knob(0), 5, 5));
    EXPECT_TRUE(editor->isTimerRunning(SourceEditorBase::KnobHoverTimer));
    EXPECT_FALSE(display.mModulationActive) << "not before 100 ms";
    editor->onSmartComponentMouseExit(&Knob(0), At(Knob(0), 5, 5));
    EXPECT_FALSE(editor->isTimerRunning(SourceEditorBase::KnobHoverTimer));
    EXPECT_FALSE(display.mModulationActive);
    EXPECT_EQ(log.lines, (std::vector<std::string>{"EditedModAmountDestId(1,1)", "EditedModAmountDestId(0,1)"}));

    editor->onSmartComponentMouseEnter(&Knob(0), At(Knob(0), 5, 5));
    // Ends the delay by hand, so the test does not have to wait 100 ms.
    editor->EndDelayNow(SourceEditorBase::KnobHoverTimer);
    EXPECT_TRUE(display.mModulationActive);
    // mAmountIndex is a position in the slider's own parameter list. Resolved through the slider
    // it has to lead to 30, the amount of slot 0.
    EXPECT_EQ(display.GetSlider()->GetParamIdFromIdx(static_cast<size_t>(display.mAmountIndex)), 30);
    EXPECT_EQ(display.mModColour, juce::Colour(0xFF0000FFu));
}

TEST_F(DragDropTest, FullSlotsAssignNothing)
{
    // The three slots hold sources 0, 1 and 0. Source 2 is not among them, so it is the lack of a
    // free slot, not a duplicate, that prevents the assignment.
    Modulate(0, 0, 0.7f);
    Modulate(1, 1, 0.3f);
    Modulate(2, 0, 0.9f);
    FakeDrag drag(2);
    dest->itemDragEnter(drag.Details());
    EXPECT_TRUE(registry.history.empty());
    EXPECT_FALSE(editor->GetTentativeAssignment().has_value());
    EXPECT_EQ(editor->GetModulationEntries().size(), 3u) << "the existing modulations only";
}

TEST_F(DragDropTest, ADestinationWithoutSourceEditorWarnsAndIgnoresDrags)
{
    TestSupport::LogCapture log;
    // Only "E" is registered in the context, so this lookup fails. That gives a log entry and a
    // null editor instead of an exception, and the drag calls below have to cope with the null.
    XmlFixture destXml(R"(<modulation_drag_dest source-editor-name="Nope"/>)");
    auto lone = ModulationDragDestComponent::Create(*destXml.node, "Lone", xml.context);
    AddSlider(*lone,
              R"(<softbar param="1" type="modulation"><multiple_params param="5" title="mod-amount"/></softbar>)",
              "Lone Slider", generator);
    lone->InitSourceEditorRef();
    EXPECT_TRUE(log.Contains("Tarvel::JuceTarvelLib::ModulationDragDest::InitSourceEditorRef"));
    EXPECT_EQ(lone->GetSourceEditor(), nullptr);
    FakeDrag drag(0);
    lone->itemDragEnter(drag.Details());
    lone->itemDropped(drag.Details());
    EXPECT_TRUE(registry.history.empty());
}

// ---- Drop destination component ----------------------------------------------------------------

TEST(ModulationDragDestComponent, AttributesAndErrors)
{
    // A missing dest-index counts as 0, and the attribute is evaluated as an expression, so "2 +
    // 1" gives 3. No editor named E exists in these contexts, which shows that creation just
    // stores the name.
    const std::pair<std::string, int> indices[] = {
        {R"(<modulation_drag_dest source-editor-name="E"/>)", 0},
        {R"(<modulation_drag_dest dest-index="2 + 1" source-editor-name="E"/>)", 3},
    };
    for (const auto& [element, index] : indices)
    {
        XmlFixture xml(element);
        auto dest = ModulationDragDestComponent::Create(*xml.node, "D", xml.context);
        EXPECT_EQ(dest->GetDestIndex(), index) << element;
        EXPECT_EQ(dest->GetSourceEditorName(), "E");
    }
    XmlFixture missing(R"(<modulation_drag_dest dest-index="1"/>)");
    EXPECT_EQ(SliderErrorOf([&] { ModulationDragDestComponent::Create(*missing.node, "D", missing.context); }),
              "Attribute (source-editor-name) required not defined");
    XmlFixture broken(R"(<modulation_drag_dest dest-index="2 +* 1" source-editor-name="E"/>)");
    // SliderErrorOf returns "<no error>" when nothing was thrown, so this accepts any message from
    // the failed expression.
    EXPECT_NE(SliderErrorOf([&] { ModulationDragDestComponent::Create(*broken.node, "D", broken.context); }),
              "<no error>");
}

// ---- Drag source and display -------------------------------------------------------------------

class DragSourceTest : public ::testing::Test
{
protected:
    std::unique_ptr<ModulationDragSource> Make(const std::string& element)
    {
        XmlFixture xml(element);
        auto source = ModulationDragSource::Create(*xml.node, "S", xml.context);
        source->setBounds(0, 0, 50, 20);
        return source;
    }
};

TEST_F(DragSourceTest, AReleaseWithin150MsStartsNoDrag)
{
    auto source = Make(R"(<modulation_drag_source source-index="2"/>)");
    EXPECT_EQ(source->GetSourceIndex(), 2);
    SignalLog log;
    // StartDragging is watched too, so that its absence from the log below means something.
    for (const char* name : {"StartDragging", "StopDragging", "IsDragging"})
        log.Watch(*source, name);
    source->mouseDown(At(*source, 5, 5));
    source->mouseDrag(At(*source, 8, 5, {5, 5}));
    EXPECT_TRUE(source->isTimerRunning(ModulationDragSource::StartDragTimer));
    // The button comes up while the delay is still running. The timer is stopped, and the log gets
    // the two closing signals without a StartDragging before them.
    source->mouseUp(At(*source, 8, 5, {5, 5}));
    EXPECT_FALSE(source->isTimerRunning(ModulationDragSource::StartDragTimer));
    EXPECT_EQ(log.lines, (std::vector<std::string>{"IsDragging(0)", "StopDragging()"}));
    EXPECT_FALSE(source->IsDragging());
}

TEST_F(DragSourceTest, AttributeErrorsAndTwoDisplays)
{
    EXPECT_EQ(SliderErrorOf([&] { Make(R"(<modulation_drag_source/>)"); }),
              "Attribute (source-index) required not defined");
    EXPECT_NE(SliderErrorOf([&] {
                  Make(R"(<modulation_drag_source source-index="256"/>)");
              }).find("attribute source-index too big: 256 (max 255)"),
              std::string::npos);
    auto source = Make(R"(<modulation_drag_source source-index="0"/>)");
    AddComponent(*source, new ModulationDragSourceDisplay("A"), {0, 0, 10, 10});
    // The second display sits one level deeper, so the check for duplicates has to look through
    // the whole subtree and not just the direct children.
    SmartComponent* inner = AddComponent(*source, new SmartComponent("Inner"), {0, 0, 10, 10});
    AddComponent(*inner, new ModulationDragSourceDisplay("B"), {0, 0, 10, 10});
    EXPECT_EQ(SliderErrorOf([&] { source->UpdateAfterChildrenLoading(); }),
              "[ModulationDragSource] Several ModulationDragSourceDisplay have been defined inside the dragsource. "
              "There must be only one");
}

TEST_F(DragSourceTest, TheDisplayAnswersForItsSourceAndEdgesAreNotOver)
{
    // A display outside any drag source has nothing to ask, so it answers false and 0, and EndDrag
    // has no effect.
    ModulationDragSourceDisplay alone("Alone");
    EXPECT_FALSE(alone.IsDragging());
    EXPECT_FALSE(alone.IsDragOver(alone));
    EXPECT_EQ(alone.GetSourceIndex(), 0);
    alone.EndDrag();

    auto source = Make(R"(<modulation_drag_source source-index="3" show-display-comp-on-hover="true"/>)");
    auto* display = new ModulationDragSourceDisplay("Display");
    AddComponent(*source, display, {0, 0, 10, 10});
    // Links the display to its source and hides it, as show-display-comp-on-hover asks.
    source->UpdateAfterChildrenLoading();
    EXPECT_EQ(display->GetSource(), source.get());
    EXPECT_FALSE(display->isVisible()) << "hidden until hovered";
    EXPECT_EQ(display->GetSourceIndex(), 3);

    DraggableModulationContainer container("C");
    container.setBounds(0, 0, 300, 300);
    // release() empties the unique_ptr, so from here on the source is reached through the display.
    AddComponent(container, source.release(), {0, 0, 50, 20});
    container.UpdateAfterChildrenLoading();
    auto* target = AddComponent(container, new SmartComponent("T"), {100, 100, 40, 30});
    auto& dragged = *display->GetSource();
    ASSERT_EQ(dragged.GetContainer(), &container);
    dragged.mouseDrag(At(dragged, 5, 5));
    // The drag begins when the start delay ends. Ending it by hand avoids the wait.
    dragged.EndDelayNow(ModulationDragSource::StartDragTimer);
    ASSERT_TRUE(display->IsDragging());
    // The target covers x 100 to 139 and y 100 to 129, so its left and top edges count as over,
    // while x 140 and y 130 do not. The source lies at 0,0 in the container, so its local points
    // are container points as well.
    const std::pair<juce::Point<float>, bool> cases[] = {
        {{139.f, 129.f}, true}, {{140.f, 110.f}, false}, {{120.f, 130.f}, false}, {{100.f, 100.f}, true}};
    for (const auto& [point, over] : cases)
    {
        dragged.mouseDrag(At(dragged, point.x, point.y, {5, 5}));
        EXPECT_EQ(display->IsDragOver(*target), over) << point.x << "," << point.y;
        EXPECT_EQ(dragged.IsDragOver(*target), over);
    }
    display->EndDrag();
    EXPECT_FALSE(dragged.IsDragging());
    // The last point, 100,100, was over the target, so false here comes from the ended drag and
    // not from the position.
    EXPECT_FALSE(display->IsDragOver(*target));
}

// ---- Drag targets ------------------------------------------------------------------------------

TEST(ModulationDragTarget, ViewsDelaysAndErrors)
{
    // With a delay of 0 the signal is sent inside itemDragEnter and no timer is started.
    XmlFixture immediate(R"(<modulation-drag-target view="smartcomponent" timer-delay="0"/>)");
    auto target = ModulationDragTarget::Create(*immediate.node, "T", immediate.context);
    auto* typed = dynamic_cast<ModulationDragTargetT<SmartComponent>*>(target.get());
    ASSERT_NE(typed, nullptr);
    SignalLog log;
    log.Watch(*typed, "IsDraggedOverByASource");
    FakeDrag drag(0);
    EXPECT_TRUE(typed->isInterestedInDragSource(drag.Details()));
    typed->itemDragEnter(drag.Details());
    EXPECT_EQ(log.lines, std::vector<std::string>{"IsDraggedOverByASource()"}) << "at once";
    EXPECT_FALSE(typed->isTimerRunning());

    XmlFixture button(R"(<modulation-drag-target/>)");
    auto plain = ModulationDragTarget::Create(*button.node, "B", button.context);
    // Without a view attribute the target is built on a Button, and its delay is 300.
    auto* buttonForm = dynamic_cast<ModulationDragTargetT<Button>*>(plain.get());
    ASSERT_NE(buttonForm, nullptr);
    EXPECT_EQ(buttonForm->GetDelay(), 300);
    buttonForm->itemDragEnter(drag.Details());
    EXPECT_TRUE(buttonForm->isTimerRunning());
    // Leaving before the delay has passed stops the timer, so brushing over the button does not
    // trigger it.
    buttonForm->itemDragExit(drag.Details());
    EXPECT_FALSE(buttonForm->isTimerRunning());

    XmlFixture group(R"(<modulation-drag-target view="smartcomponentmousegroup"/>)");
    // The created target lives until the end of this statement, so the cast result is compared
    // with null here and not kept.
    EXPECT_NE(dynamic_cast<ModulationDragTargetT<DeclarativeUI::SmartComponentMouseGroup>*>(
                  ModulationDragTarget::Create(*group.node, "G", group.context).get()),
              nullptr);
    XmlFixture slider(R"(<modulation-drag-target view="slider"/>)");
    EXPECT_EQ(SliderErrorOf([&] { ModulationDragTarget::Create(*slider.node, "S", slider.context); }),
              "[ModulationDragTarget] Unsupported view: slider. You might need to implement it in "
              "ModulationDragTarget.h file first.");
}

} // namespace
