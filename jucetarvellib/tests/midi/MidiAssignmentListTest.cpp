// The list of the current MIDI configuration's bindings over the process's assignment manager
// and fake parameters: row order, the in-place channel, CC and range editors, the rows that
// outlive their binding, deletion, selection keys, the row menu and controller-edit mode.

#include <gtest/gtest.h>

#include <juce_gui_basics/juce_gui_basics.h>

#include "BindingTestSupport.h"
#include "MessagePump.h"
#include "CException.h"
#include "core/midi/BasicMidiAssignmentManager.h"
#include "core/midi/MidiAssignmentResultList.h"

namespace
{

using namespace BindingTest;

// The row height of 20 is what the position checks count on: row 1 starts at y = 20.
ResultListStyle Style()
{
    ResultListStyle style;
    style.fontName = "Inter-Regular.ttf";
    style.fontSize = 12.0f;
    style.rowHeight = 20.0f;
    return style;
}

// The items of a menu: text, enabled, ticked.
std::vector<std::string> Items(const juce::PopupMenu& menu)
{
    // Flags become suffixes, so a single comparison of strings covers the order, the enabled state
    // and the tick of a whole menu.
    std::vector<std::string> items;
    for (juce::PopupMenu::MenuItemIterator it(menu); it.next();)
    {
        const juce::PopupMenu::Item& item = it.getItem();
        items.push_back(item.text.toStdString() + (item.isEnabled ? "" : " [off]") + (item.isTicked ? " [x]" : ""));
    }
    return items;
}

// Each test gets its own manager, fake parameters and an empty current configuration. A test
// normally binds through Assign, calls Build to make the list, then works the widgets and checks
// both the rows and the manager.
class MidiAssignmentList : public ::testing::Test
{
protected:
    void SetUp() override
    {
        MidiAssignmentConfig mine;
        mine.SetName("Mine");
        // The configuration is stored before its name is made current, so that the name refers to
        // something the manager already holds.
        manager.StoreMidiConfig({"Mine", false}, mine, false);
        manager.SetCurrentMidiConfigName({"Mine", false});
        // The names carry the id, so a text such as "Param 4" in a column identifies the parameter
        // of that row.
        for (int32_t id = 1; id <= 8; ++id)
        {
            registry.At(id).displayName = "Param " + std::to_string(id);
            registry.At(id).acceptsMidi = true;
        }
    }
    // The list goes first, while the manager, the generator and the menu record that it points to
    // or captures are still alive.
    void TearDown() override { list.reset(); }

    // Bindings made before this call appear through the closing OnMidiConfigChanged. Edit mode is
    // passed in the attributes, so it has to be chosen here, before the list is constructed.
    void Build(bool editMode = false)
    {
        MidiAssignmentListAttributes attributes;
        attributes.sliderMargin = 2;
        attributes.controllerEditMode = editMode;
        list = std::make_unique<MidiAssignmentResultList>("list", Style(), nullptr, &manager, &manager, &generator,
                                                          attributes);
        list->setBounds(0, 0, 500, 200);
        list->UpdateAfterChildrenLoading();
        // Menus are answered by this function instead of being shown, so no test waits for a user.
        // Each menu's items are recorded, and the answer is read at call time, which lets a test
        // set menuAnswer after Build.
        list->runMenu = [this](const juce::PopupMenu& menu, juce::Component*) {
            shownMenus.push_back(Items(menu));
            return menuAnswer;
        };
        list->OnMidiConfigChanged();
    }
    std::vector<std::string> Column(int column) const
    {
        std::vector<std::string> texts;
        for (int r = 0; r < list->GetRowCount(); ++r)
            texts.push_back(list->GetCellText(r, column));
        return texts;
    }
    // The reference points into the list's row vector, so fetch the row again after anything that
    // may rebuild the list.
    MidiAssignmentRow& Row(int r) { return list->rows[static_cast<size_t>(r)]; }
    // Channels are zero-based here although the first column shows them from 1. The false selects
    // the main configuration; the controller layout is reached with true.
    void Assign(int32_t param, int32_t cc, int32_t channel) { manager.SetMIDICCAssigned(param, cc, channel, false); }
    MidiAssignmentInfo Info(int32_t cc, int32_t channel) { return manager.GetMidiAssignmentInfo(cc, channel, false); }

    BasicMidiAssignmentManager manager;
    FakeRegistry registry;
    // The generator is built on the registry, so it has to be declared after it.
    FakeGenerator generator{registry};
    std::unique_ptr<MidiAssignmentResultList> list;
    std::vector<std::vector<std::string>> shownMenus;
    int menuAnswer = 0;
};

TEST_F(MidiAssignmentList, RowsGoByChannelThenRisingCC)
{
    // The bindings are made in the opposite of the expected order. Channel 0 comes first with CC 5
    // and 20 (parameters 4 and 3), then channel 1 with CC 10 and 30 (parameters 2 and 1).
    Assign(1, 30, 1);
    Assign(2, 10, 1);
    Assign(3, 20, 0);
    Assign(4, 5, 0);
    Build();
    EXPECT_EQ(Column(0), (std::vector<std::string>{"1", "1", "2", "2"}));
    EXPECT_EQ(Column(2), (std::vector<std::string>{"Param 4", "Param 3", "Param 2", "Param 1"}));
    EXPECT_EQ(Row(1).ccEditor->GetText(), "20");
    EXPECT_EQ(Row(0).minSlider->getName(), "Param_4_Min_Slider");
    EXPECT_EQ(Row(0).channelSelector->getName(), "Channel_Selector_4");
    // The columns are 0 to 4, so 5 is the first index out of range.
    EXPECT_THROW(list->GetCellText(0, 5), Tarvel::CException);
    // The widgets lie over their cells: CC in the second column, the range in the last two.
    EXPECT_EQ(Row(1).ccEditor->getBounds().getY(), 20);
    EXPECT_GT(Row(1).maxSlider->getX(), Row(1).minSlider->getRight());
}

TEST_F(MidiAssignmentList, TheCCEditorMovesTheBindingAndClearsTheSlotsHolder)
{
    Assign(1, 10, 0);
    Assign(2, 127, 0);
    Build();
    struct Case
    {
        std::string typed;
        int32_t cc;
    };
    // "200" is kept to 127, which parameter 2 held: its binding goes.
    for (const Case& c : std::vector<Case>{{"200", 127}, {"", 0}})
    {
        // The row is looked up by parameter on each pass, because the rebuild after the previous
        // edit can move or replace it.
        const auto found = std::find_if(list->rows.begin(), list->rows.end(),
                                        [](const MidiAssignmentRow& r) { return r.paramId == 1; });
        ASSERT_NE(found, list->rows.end());
        MidiAssignementCC& editor = *found->ccEditor;
        // The false keeps setText from sending a change message, so the return key alone commits
        // the number.
        editor.GetEditor().setText(c.typed, false);
        editor.textEditorReturnKeyPressed(editor.GetEditor());
        EXPECT_EQ(Info(c.cc, 0).paramId, 1) << c.typed;
        // In the first pass this shows that the move freed the old slot; in the second, that going
        // from 127 to 0 did not bring it back.
        EXPECT_FALSE(Info(10, 0).assigned) << c.typed;
        // An edit leaves the rebuild to this timer. Calling it directly settles the rows before
        // the next pass without waiting for real time.
        list->timerCallback(MidiAssignmentResultList::kReplaceTimer);
    }
    EXPECT_TRUE(manager.GetCCAssignmentsOfParam(2, false, false).empty());

    // Escape brings back the last accepted number.
    MidiAssignementCC& editor = *Row(0).ccEditor;
    // The row now stands at CC 0, since an empty box counts as 0. The 55 was never committed, so
    // escape drops it.
    editor.GetEditor().setText("55", false);
    editor.textEditorEscapeKeyPressed(editor.GetEditor());
    EXPECT_EQ(editor.GetText(), "0");
    // Parsing stops at the first character that is not a digit.
    EXPECT_EQ(MidiAssignementCC::ParseCC("12ab"), 12);
}

TEST_F(MidiAssignmentList, TheChannelMenuMovesTheBinding)
{
    Assign(1, 10, 0);
    Build();
    MidiAssignementChannel& selector = *Row(0).channelSelector;
    EXPECT_EQ(Items(MidiAssignementChannel::BuildMenu()).size(), 16u);
    // The selector opens its menu through its own runMenu, so the answer is planted there. Menu
    // ids count from 1: the answer 4 stands for channel 3 in the manager and shows as "4" in the
    // column.
    selector.runMenu = [](const juce::PopupMenu&, juce::Component*) { return 4; };
    // A made-up single click without a drag, enough to make the selector open its menu.
    selector.mouseUp(juce::MouseEvent(juce::Desktop::getInstance().getMainMouseSource(), {}, {}, 0.0f, 0.0f, 0.0f, 0.0f,
                                      0.0f, &selector, &selector, juce::Time(), {}, juce::Time(), 1, false));
    EXPECT_EQ(Info(10, 3).paramId, 1);
    EXPECT_FALSE(Info(10, 0).assigned);
    list->timerCallback(MidiAssignmentResultList::kReplaceTimer);
    EXPECT_EQ(Column(0), std::vector<std::string>{"4"});
}

TEST_F(MidiAssignmentList, AnUnboundRowStaysWithDashesUntilHidden)
{
    Assign(1, 10, 0);
    Assign(2, 11, 0);
    Build();
    // A controller and channel of -1 unbind the parameter. The list hears of it from the manager,
    // without a call from the test, and keeps the row so that the others do not shift while the
    // user looks at them.
    manager.SetMIDICCAssigned(1, -1, -1, false);
    ASSERT_EQ(list->GetRowCount(), 2);
    EXPECT_EQ(list->GetCellText(0, 0), "-");
    EXPECT_EQ(list->GetCellText(0, 1), "-");
    // An unbound row gives up its slider, so code that walks the rows has to expect null here.
    EXPECT_EQ(Row(0).minSlider, nullptr);
    EXPECT_TRUE(Row(0).unassigned);
    // Hiding the list is the moment when rows without a binding are dropped.
    list->NotifyVisibilityChanged(false);
    EXPECT_EQ(Column(2), std::vector<std::string>{"Param 2"});
}

TEST_F(MidiAssignmentList, DeletingTheSelectionRemovesExactlyThoseRows)
{
    for (int32_t id = 1; id <= 6; ++id)
        Assign(id, 10 + id, 0);
    Build();
    // Rows 1 and 4 are parameters 2 and 5, on CC 12 and 15. Deleting by index one after the other
    // would go wrong: with row 1 gone, index 4 would be parameter 6. Rows deleted this way vanish
    // at once instead of staying with dashes.
    list->SetSelectedRows({1, 4}, false);
    EXPECT_TRUE(list->keyPressed(juce::KeyPress(juce::KeyPress::deleteKey)));
    EXPECT_EQ(Column(2), (std::vector<std::string>{"Param 1", "Param 3", "Param 4", "Param 6"}));
    EXPECT_FALSE(Info(12, 0).assigned);
    EXPECT_FALSE(Info(15, 0).assigned);
    EXPECT_TRUE(Info(13, 0).assigned);

    // Ctrl+A selects every row, then none.
    const juce::KeyPress ctrlA('a', juce::ModifierKeys::ctrlModifier, 0);
    list->keyPressed(ctrlA);
    EXPECT_EQ(list->GetSelection().size(), 4u);
    list->keyPressed(ctrlA);
    EXPECT_TRUE(list->GetSelection().empty());
}

TEST_F(MidiAssignmentList, TheMinimumSliderStoresStepsOfOne127th)
{
    Assign(1, 10, 0);
    Build();
    // 0.5 * 127 = 63.5 is stored as 64. The row and the slider have to take over the stored value,
    // not the one that was set, or the display would differ from the configuration.
    Row(0).minSlider->SetValue(0.5f);
    EXPECT_FLOAT_EQ(Info(10, 0).min, 64.0f / 127.0f);
    EXPECT_FLOAT_EQ(Row(0).min, 64.0f / 127.0f);
    EXPECT_FLOAT_EQ(Row(0).minSlider->GetValue(), 64.0f / 127.0f);
    EXPECT_FLOAT_EQ(Info(10, 0).max, 1.0f);
}

TEST_F(MidiAssignmentList, TheRowMenuFollowsTheSelection)
{
    Assign(1, 10, 0);
    Assign(2, 11, 0);
    Build();
    list->SetSelectedRows({0}, false);
    EXPECT_EQ(Items(list->BuildRowMenu(0)),
              (std::vector<std::string>{"Absolute [x]", "Relative", "Delete", "Change Parameter"}));
    // Changing the parameter makes sense for a single slot, so a second selected row removes that
    // item.
    list->SetSelectedRows({0, 1}, false);
    EXPECT_EQ(Items(list->BuildRowMenu(0)), (std::vector<std::string>{"Absolute [x]", "Relative", "Delete"}));

    // "Relative" applies to every selected row.
    menuAnswer = 2;
    list->HandleRowClick(ResultList::kRightClick, 0, 0, juce::ModifierKeys::rightButtonModifier);
    EXPECT_TRUE(Info(10, 0).relative);
    EXPECT_TRUE(Info(11, 0).relative);

    // "Change Parameter" binds the chosen parameter to the row's slot.
    list->SetSelectedRows({0}, false);
    // The record is emptied because the answer below depends on its size: the first menu gets 4,
    // "Change Parameter", and the one that follows gets 0, the result of a menu closed without a
    // choice.
    shownMenus.clear();
    list->runMenu = [this](const juce::PopupMenu& menu, juce::Component*) {
        shownMenus.push_back(Items(menu));
        return shownMenus.size() == 1 ? 4 : 0;
    };
    list->HandleRowClick(ResultList::kRightClick, 0, 0, juce::ModifierKeys::rightButtonModifier);
    ASSERT_EQ(shownMenus.size(), 2u) << "the parameter menu follows";
}

TEST_F(MidiAssignmentList, ControllerEditModeListsOnlyEditableEntriesAndEditsTheirRange)
{
    MidiAssignmentConfig keys;
    keys.SetName("Keys");
    // The true files this configuration as a controller layout, kept apart from the main ones. It
    // becomes current through the fallback name, and only then do the calls with a true last
    // argument write to it.
    manager.StoreMidiConfig({"Keys", false}, keys, true);
    manager.SetCurrentFallbackMidiConfigName("Keys");
    manager.SetMIDICCAssigned(1, 10, 0, true);
    manager.SetMIDICCAssigned(2, 11, 0, true);
    // Only CC 11 is marked editable, so the row of parameter 1 is filtered out.
    manager.SetMIDICCEditable(true, 11, 0, true);
    Build(true);
    ASSERT_EQ(Column(2), std::vector<std::string>{"Param 2"});
    // The layout fixes channel and CC in this mode; the range stays open to change.
    EXPECT_FALSE(Row(0).channelSelector->isEnabled());
    EXPECT_FALSE(Row(0).ccEditor->isEnabled());
    list->SetSelectedRows({0}, false);
    // The delete key is still reported as handled, yet the row stays, in line with the disabled
    // menu item.
    EXPECT_TRUE(list->keyPressed(juce::KeyPress(juce::KeyPress::deleteKey)));
    EXPECT_EQ(list->GetRowCount(), 1);
    EXPECT_EQ(Items(list->BuildRowMenu(0))[2], "Delete [off]");
    // 0.25 * 127 = 31.75 is stored as 32, in the controller layout and not in the main
    // configuration.
    Row(0).maxSlider->SetValue(0.25f);
    EXPECT_FLOAT_EQ(manager.GetCurrentMidiConfig(true).GetCCMax(11, 0), 32.0f / 127.0f);
}

TEST_F(MidiAssignmentList, ALearnSelectionAddsAPendingRowAndSelectsIt)
{
    Assign(1, 10, 0);
    Build();
    // Parameter 5 has no binding yet, so its row is added after the bound one and shows a dash for
    // the channel.
    list->OnMidiLearnParamSelected(5, false);
    ASSERT_EQ(list->GetRowCount(), 2);
    EXPECT_EQ(list->GetCellText(1, 0), "-");
    EXPECT_EQ(list->GetSelection(), std::vector<int>{1});
    // Bound later, the pending row becomes an assigned one in place.
    Assign(5, 20, 2);
    list->timerCallback(MidiAssignmentResultList::kReplaceTimer);
    EXPECT_EQ(list->GetCellText(1, 0), "3");
    // The pending row had no slot to edit; the editors come with the binding.
    ASSERT_NE(Row(1).ccEditor, nullptr);
    EXPECT_EQ(Row(1).ccEditor->GetText(), "20");
}

// Everything a row shows and does, as text, for comparing a kept row with a freshly made one.
std::string Describe(const MidiAssignmentRow& row, const juce::Component& list)
{
    // Works only for rows that have their widgets, since the pointers are used unchecked; an
    // unbound row would crash here.
    std::string text = std::to_string(row.paramId) + " ch" + std::to_string(row.channel) + " cc" +
                       std::to_string(row.cc) + " " + std::to_string(row.min) + ".." + std::to_string(row.max) +
                       (row.unassigned ? " unassigned" : "") + " controller " +
                       (row.controller != nullptr ? std::to_string(row.controller->GetParamId()) : "none");
    // Each widget is passed twice, once as a component and once as a slot editor, because its look
    // and its slot come from different base classes. A parent other than the given list is
    // reported, which would expose a widget left in the wrong place.
    const auto widget = [&](juce::Component& c, const MidiSlotEditor& slot) {
        text += " | " + c.getName().toStdString() + " " + c.getBounds().toString().toStdString() +
                (c.isVisible() ? " visible" : "") + (c.isEnabled() ? " enabled" : "") +
                (c.getParentComponent() == &list ? "" : " elsewhere") + " slot " + std::to_string(slot.cc) + "/" +
                std::to_string(slot.channel) + (slot.editMode ? " edit-mode" : "") +
                (c.getMouseCursor() == juce::MouseCursor::IBeamCursor ? " ibeam" : "") +
                (c.getMouseCursor() == juce::MouseCursor::UpDownResizeCursor ? " updown" : "");
    };
    for (MidiMinMaxSlider* slider : {row.minSlider.get(), row.maxSlider.get()})
    {
        widget(*slider, *slider);
        text += " value " + std::to_string(slider->GetValue()) + " '" + slider->GetText() + "' " +
                slider->textColour.toString().toStdString() + " " + std::to_string(slider->fontHeight);
    }
    widget(*row.channelSelector, *row.channelSelector);
    text += " " + row.channelSelector->backgroundColour.toString().toStdString();
    MidiAssignementCC& cc = *row.ccEditor;
    widget(cc, cc);
    // The shown text and the text inside the editor are written separately, since a half-typed
    // number makes them differ.
    text += " '" + cc.GetText() + "' editor '" + cc.GetEditor().getText().toStdString() + "'" +
            (cc.IsEditable() ? " editable" : "") + (cc.IsAsMade() ? " as-made" : "") + " " +
            cc.GetEditor().findColour(juce::TextEditor::backgroundColourId).toString().toStdString() + " " +
            cc.GetEditor().findColour(juce::TextEditor::textColourId).toString().toStdString() + " " +
            cc.GetTextDrawable().GetFont().toString().toStdString();
    return text;
}

TEST_F(MidiAssignmentList, ARebuildKeepsTheRowsOfStayingBindingsAsAFreshListWouldMakeThem)
{
    // Parameters 1, 2 and 4 lie on channel 0 and parameters 5 and 7 on channel 1, so that each
    // kind of change below meets a different row.
    Assign(1, 10, 0);
    Assign(2, 11, 0);
    Assign(4, 12, 0);
    Assign(5, 13, 1);
    Assign(7, 14, 1);
    Build();
    // Messages the widgets posted while being made are handled before the rebuild.
    bool handled = false;
    // Messages are handled in the order they were posted, so once this one has run, the earlier
    // ones have run too.
    juce::MessageManager::callAsync([&handled] { handled = true; });
    ASSERT_TRUE(TestSupport::WaitFor([&handled] { return handled; }));

    // Rows are compared by the addresses of their widgets: equal addresses mean that the rebuild
    // kept them. A parameter without a row gives an empty list.
    const auto widgetsOf = [this](int32_t paramId) {
        for (const MidiAssignmentRow& row : list->rows)
            if (row.paramId == paramId)
                return std::vector<const void*>{row.minSlider.get(), row.maxSlider.get(), row.channelSelector.get(),
                                                row.ccEditor.get()};
        return std::vector<const void*>{};
    };
    const std::vector<const void*> first = widgetsOf(1);
    const std::vector<const void*> ranged = widgetsOf(5);
    const std::vector<const void*> typedIn = widgetsOf(7);
    // Text typed into a box makes its row new, as before.
    for (MidiAssignmentRow& row : list->rows)
        if (row.paramId == 7)
        {
            row.ccEditor->GetEditor().setText("99", false);
            // setText sends no message here, so the change handler is called by hand to make the
            // box count as edited.
            row.ccEditor->textEditorTextChanged(row.ccEditor->GetEditor());
        }

    // Another slot holder, a binding gone, a range changed, a binding before all others.
    MidiAssignmentConfig& config = manager.GetCurrentMidiConfig(false);
    // CC 11 passes from parameter 2 to 3, parameter 4 loses CC 12, parameter 5 gets a new range,
    // and CC 5 on channel 0 sorts ahead of all others. The changes go straight into the
    // configuration, and one OnMidiConfigChanged call then makes the list take them in together.
    config.AssignCC(11, 0, 3, false, false);
    config.UnassignCC(12, 0);
    config.SetCCMinMax(13, 1, 0.25f, 0.5f);
    config.AssignCC(5, 0, 6, false, false);
    registry.At(1).displayName = "Renamed";
    // Replaced before the rebuild to prove that kept rows take the new function as well as new
    // ones; the loop further down expects 9 from each selector.
    list->runMenu = [](const juce::PopupMenu&, juce::Component*) { return 9; };
    list->OnMidiConfigChanged();

    EXPECT_EQ(widgetsOf(1), first);
    // A changed range does not cost the row its widgets; they are updated in place.
    EXPECT_EQ(widgetsOf(5), ranged);
    EXPECT_NE(widgetsOf(7), typedIn);
    EXPECT_EQ(Column(2), (std::vector<std::string>{"Param 6", "Renamed", "Param 3", "Param 5", "Param 7"}));
    for (const MidiAssignmentRow& row : list->rows)
        EXPECT_EQ(row.channelSelector->runMenu(juce::PopupMenu(), nullptr), 9) << row.paramId;

    // The rebuilt list is moved out of the fixture so that Build can make a second one from the
    // same manager. Both then live side by side, and a kept row that missed an update, such as the
    // new name or range, shows up as a difference in the text.
    std::unique_ptr<MidiAssignmentResultList> kept = std::move(list);
    Build();
    ASSERT_EQ(kept->GetRowCount(), list->GetRowCount());
    for (int r = 0; r < list->GetRowCount(); ++r)
    {
        EXPECT_EQ(Describe(kept->rows[static_cast<size_t>(r)], *kept), Describe(Row(r), *list));
        for (int column = 0; column < 5; ++column)
            EXPECT_EQ(kept->GetCellText(r, column), list->GetCellText(r, column));
    }
}

} // namespace
