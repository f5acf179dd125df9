// The preset info viewer over the recording controller: what it shows for one and several
// selected presets, its edit limits, saving through the save rules into the rows, and deleting
// after confirmation, headless.

#include "PresetViewsTestSupport.h"

namespace PresetWidgetsTest
{
namespace
{

// Follows a preset from the result list into the viewer's editors and back into the database. A
// selection plus UpdateInfo fills the editors, SaveInfo writes them to the selected rows, and the
// tests read those rows back with SQL. Deleting goes through the popup, whose button callbacks the
// tests call themselves. A single preset is shown from the manager's edited data, so ShowSingle
// sets that as well as the selection, while ShowRows needs the selection alone. Row indices start
// at 0 and keys at 1, so row 4 has key 5.
class InfoViewer : public ViewsFixture
{
protected:
    void SetUp() override
    {
        ViewsFixture::SetUp();
        Build();
    }
    // May be called again inside a test to get a viewer with other attributes. A test must then
    // show its preset again, as the new viewer has not been filled.
    void Build(const std::string& viewerAttributes = "", bool withPopup = true)
    {
        // While the product edits, the browser leaves its children unbound.
        controller->editing = false;
        ASSERT_TRUE(BuildViews("", viewerAttributes, withPopup)) << builder->GetLastError();
        controller->editing = true;
        log.events.clear();
        // Comes after the build because the signal is attached to the viewer that the build made.
        log.Listen(*viewer, "Save", "none");
    }
    // The manager's current preset is row `index` of the results, selected alone in the list.
    void ShowSingle(int index)
    {
        const PresetDataId preset = Model().Records()[static_cast<size_t>(index)].preset;
        PresetData& current = manager.Edited();
        current.mId = preset;
        // Set after the copy above, which would overwrite the type and subtype.
        current.mId.mType = "Keys";
        current.mId.mSubtype = "Soft";
        browser->resultList->SetSelectedRows({index}, false);
        viewer->UpdateInfo();
    }
    void ShowRows(const std::vector<int>& rows)
    {
        browser->resultList->SetSelectedRows(rows, false);
        viewer->UpdateInfo();
    }
    // The length the name editor keeps of 40 typed characters.
    int NameLimit()
    {
        juce::TextEditor& editor = viewer->nameEditor->GetEditor();
        editor.setText({}, false);
        // insertTextAtCaret passes the text through the editor's input filter, while setText
        // bypasses it. The 40 characters exceed the largest limit tested, 33, so the count that
        // remains is the limit.
        editor.insertTextAtCaret(juce::String(std::string(40, 'a')));
        return editor.getTotalNumChars();
    }
    std::string RowValue(const std::string& column, int key)
    {
        // The column name is joined into the statement because a placeholder can stand only for a
        // value, as the key does.
        return Column("SELECT " + column + " FROM Preset_Id WHERE key_id = ?", {int64_t{key}});
    }
    // "type/subtype" of the row, by name.
    std::string TypeOf(int key)
    {
        // In SQL, joining text with NULL gives NULL. IFNULL and the LEFT JOIN therefore keep a row
        // without subtype readable, for example as "Keys/".
        return Column("SELECT t.name || '/' || IFNULL(st.name, '') FROM Preset_Id pi INNER JOIN Types_V2 t ON "
                      "t.key_id = pi.type_v2 LEFT JOIN Subtypes_V2 st ON st.key_id = pi.subtype_v2 WHERE pi.key_id = ?",
                      {int64_t{key}});
    }
    SignalLog log;
};

TEST_F(InfoViewer, SeveralRowsShowTheirCountAndAnEmptyTypeWhenSubtypesDiffer)
{
    // Only the second of the three rows gets another subtype, which is enough to empty the type
    // box. The pack is the same for all three and is still shown.
    Run("UPDATE Preset_Id SET type_v2 = 1, subtype_v2 = 1 WHERE key_id = 2");
    ShowRows({0, 1, 2});
    EXPECT_EQ(viewer->nameEditor->GetEmptyText(), "Multiple Selection (3)");
    EXPECT_EQ(viewer->soundDesignerEditor->GetEmptyText(), "Multiple Selection");
    EXPECT_EQ(viewer->typeSelector->GetTextBox()->GetText(), "");
    EXPECT_EQ(viewer->packSelector->GetTextBox()->GetText(), "Bank B");
    EXPECT_EQ(viewer->infoEditor->info.keys, (std::vector<std::string>{"1", "2", "3"}));
    // Back to one preset: no placeholder.
    ShowSingle(4);
    EXPECT_EQ(viewer->nameEditor->GetEmptyText(), "");
    EXPECT_EQ(viewer->nameEditor->GetText(), "P05");
    EXPECT_EQ(viewer->typeSelector->GetTextBox()->GetText(), "Soft");
    EXPECT_EQ(viewer->infoEditor->info.keys, (std::vector<std::string>{"5"}));
}

TEST_F(InfoViewer, SelectedKeysKeepAllTheirBits)
{
    // A key beyond 32 bits whose low bits are those of another preset's key.
    const int64_t big = (int64_t{1} << 32) + 4;
    Run("UPDATE Preset_Id SET key_id = ? WHERE key_id = 30", {big});
    // Reads the results again so that the last record, row 29, carries the new key.
    controller->UpdateResults(true, false);
    ShowRows({0, 29});
    EXPECT_EQ(viewer->infoEditor->info.keys, (std::vector<std::string>{"1", std::to_string(big)}));
    // An empty name keeps the save from renaming the two presets.
    viewer->nameEditor->SetText({});
    viewer->commentsEditor->SetText("both");
    ASSERT_TRUE(viewer->SaveInfo());
    EXPECT_EQ(Column("SELECT comment FROM Preset_Id WHERE key_id = ?", {big}), "both");
    EXPECT_EQ(RowValue("comment", 4), ""); // the preset the cut key would have named
}

TEST_F(InfoViewer, NameLimitsFollowTheInstrument)
{
    const struct
    {
        uint32_t instrument;
        int editLimit, loadedLimit;
    } cases[] = {{66, 13, 14}, {3, 32, 33}};
    for (const auto& c : cases)
    {
        ShowSingle(0);
        // Must follow ShowSingle, which replaces the whole preset id and with it the instrument.
        manager.Edited().mId.mInstrumentIdx = c.instrument;
        viewer->SetEditMode(true);
        EXPECT_EQ(NameLimit(), c.editLimit) << c.instrument;
        PresetDataId loaded;
        loaded.mInstrumentIdx = c.instrument;
        viewer->ShownPresetChanged(loaded, 0, -1);
        // A loaded preset gets room for one character more than edit mode gives: 14 against 13,
        // and 33 against 32.
        EXPECT_EQ(NameLimit(), c.loadedLimit) << c.instrument;
    }
}

TEST_F(InfoViewer, SetPanelsOfferTheCatalogueWithTheAddItemWhenEditable)
{
    // Captures the fixture and not the viewer, so the lambda still reads the right panels after
    // the second Build.
    const auto items = [this](size_t set) { return viewer->characteristicSetViews[set].second->GetItems(); };
    ASSERT_EQ(viewer->characteristicSetViews.size(), 3u);
    ShowSingle(0);
    // The last item is the one for adding, and it disappears when the attribute makes the
    // characteristics read-only.
    EXPECT_EQ(items(0), (std::vector<std::string>{"Warm", "Dark", " + "}));
    Build(R"(editable-characteristics="0")");
    ShowSingle(0);
    EXPECT_FALSE(viewer->characteristicsEditable);
    EXPECT_EQ(items(0), (std::vector<std::string>{"Warm", "Dark"}));
    EXPECT_EQ(items(1), (std::vector<std::string>{"Pop"}));
}

TEST_F(InfoViewer, SoundDesignKeysAreIgnoredOutsideSoundDesignMode)
{
    ShowSingle(0);
    const bool editing = viewer->isEditing;
    viewer->setVisible(true);
    EXPECT_FALSE(viewer->keyPressed(juce::KeyPress('q', 0, 'q')));
    EXPECT_EQ(viewer->isEditing, editing);
    manager.soundDesign = true;
    EXPECT_TRUE(viewer->keyPressed(juce::KeyPress('d', 0, 'd')));
    // Looks at the last call only, since showing the preset may have recorded others.
    EXPECT_EQ(controller->calls.back(), "MoveCurrentResult 1");
}

TEST_F(InfoViewer, PlaylistPresetKeepsThePackSelectorDisabled)
{
    ShowSingle(0);
    // Checked beforehand, so that the disabled selector below can be put down to the playlist
    // flag.
    EXPECT_TRUE(viewer->isEditing);
    EXPECT_TRUE(viewer->packSelector->isEnabled());
    manager.Edited().mId.mPlaylistPreset = 1;
    viewer->UpdateInfo();
    // The flag does not end editing: pack and name are locked, while the comments stay open.
    EXPECT_TRUE(viewer->isEditing);
    EXPECT_FALSE(viewer->packSelector->isEnabled());
    EXPECT_FALSE(viewer->nameEditor->isEnabled());
    EXPECT_TRUE(viewer->commentsEditor->isEnabled());
}

TEST_F(InfoViewer, SaveWritesTheCleanedTextsToTheRows)
{
    const struct
    {
        std::string name, type, subtypeText;
        std::string expectedName, expectedType, expectedSubtype;
    } cases[] = {
        {"Pad*", "Keys", "Soft", "Pad", "Keys", "Soft"},
        {"Pad* ", "Keys", "Soft", "Pad*", "Keys", "Soft"},
        {"  Lead  ", "", "Sub Bass", "Lead", "Bass", "Sub Bass"}, // the subtype's type is found
        {"Same", "Keys", "Keys", "Same", "Keys", ""},             // a subtype equal to the type is dropped
    };
    // The first two cases fix the order of cleaning: a star at the very end is dropped before the
    // spaces are trimmed. In "Pad* " the last character is a space, so the star survives and
    // "Pad*" is stored.
    for (const auto& c : cases)
    {
        ShowSingle(0);
        // The loaded preset's name may carry the modified mark.
        viewer->ShownPresetChanged(manager.Edited().mId, 0, -1);
        viewer->nameEditor->SetText(c.name);
        viewer->typeSelector->selectedType = c.type;
        viewer->typeSelector->GetTextBox()->SetText(c.subtypeText);
        ASSERT_TRUE(viewer->SaveInfo()) << c.name;
        EXPECT_EQ(RowValue("name", 1), c.expectedName) << c.name;
        EXPECT_EQ(TypeOf(1), c.expectedType + "/" + c.expectedSubtype) << c.name;
        // Puts the row back to its starting name and type so that each case begins alike, and the
        // results are read again to match.
        Run("UPDATE Preset_Id SET name = 'P01', type_v2 = 2, subtype_v2 = 2 WHERE key_id = 1");
        controller->UpdateResults(true, false);
    }
}

TEST_F(InfoViewer, TwoRowsWithoutSubtypeKeepTheirType)
{
    ShowRows({0, 1});
    viewer->typeSelector->selectedType = "Pad";
    // The text equals the type, so it counts as no subtype. With two rows selected the type is
    // then left alone instead of being set to "Pad".
    viewer->typeSelector->GetTextBox()->SetText("Pad");
    ASSERT_TRUE(viewer->SaveInfo());
    EXPECT_EQ(TypeOf(1), "Keys/Soft");
    EXPECT_EQ(TypeOf(2), "Keys/Soft");
    EXPECT_EQ(RowValue("name", 1), "P01"); // several names: none typed, none written
}

TEST_F(InfoViewer, RefusalShowsTheErrorAndRestoresTheEditors)
{
    ShowSingle(0);
    viewer->packSelector->GetTextBox()->SetText("Factory");
    // The name alone would be accepted, but the refused pack stops the whole save, so neither
    // column may change.
    viewer->nameEditor->SetText("Renamed");
    EXPECT_FALSE(viewer->SaveInfo());
    ASSERT_NE(popup, nullptr);
    EXPECT_TRUE(popup->isVisible());
    EXPECT_EQ(popup->title->GetText(), "Operation canceled");
    EXPECT_EQ(PopupMessage(), "This bank name is not allowed.");
    EXPECT_EQ(viewer->packSelector->GetTextBox()->GetText(), "Bank B");
    EXPECT_EQ(viewer->nameEditor->GetText(), "P01");
    EXPECT_EQ(RowValue("name", 1), "P01");
    // The pack column holds a key, and 2 is still the pack shown as "Bank B".
    EXPECT_EQ(RowValue("pack", 1), "2");
}

TEST_F(InfoViewer, DeleteAsksWithTheCountThenDeletes)
{
    const struct
    {
        std::vector<int> rows;
        std::string message;
    } cases[] = {{{0}, "Are you sure you want to delete 1 preset?"},
                 {{0, 1, 2}, "Are you sure you want to delete 3 presets?"}};
    for (const auto& c : cases)
    {
        if (c.rows.size() == 1)
            ShowSingle(c.rows.front());
        else
            ShowRows(c.rows);
        CallSlot<void()>(*viewer, "delete-preset");
        EXPECT_EQ(popup->title->GetText(), "Delete Presets");
        EXPECT_EQ(PopupMessage(), c.message);
        ASSERT_TRUE(popup->buttons[1].callback);
        // Opening the popup deletes nothing by itself, and neither does cancelling, so all 30 rows
        // remain after each case.
        popup->buttons[1].callback(); // Cancel
        EXPECT_EQ(Column("SELECT COUNT(*) FROM Preset_Id"), "30");
    }
    ASSERT_TRUE(popup->buttons[0].callback);
    // The popup still holds the callbacks of the last case, so 30 rows become 27. The file of key
    // 2 goes with its row, while key 4, the first one not selected, keeps its file.
    popup->buttons[0].callback(); // Ok on the three rows
    EXPECT_EQ(Column("SELECT COUNT(*) FROM Preset_Id"), "27");
    EXPECT_FALSE(std::filesystem::exists(PathOf(2)));
    EXPECT_TRUE(std::filesystem::exists(PathOf(4)));
}

TEST_F(InfoViewer, DeleteWithoutTheRightOrThePopupDeletesNothing)
{
    ShowSingle(0);
    controller->canEdit = false;
    CallSlot<void()>(*viewer, "delete-preset");
    EXPECT_EQ(PopupMessage(), "You are not allowed to delete the selected presets");
    // Confirming the refusal only closes the matter: its button must not lead to the deletion.
    popup->buttons[0].callback();
    EXPECT_EQ(Column("SELECT COUNT(*) FROM Preset_Id"), "30");

    controller->canEdit = true;
    ShowSingle(0);
    viewer->messagePopup = nullptr; // an interface without the shared popup
    // Without a popup there is no way to ask, and the presets stay.
    CallSlot<void()>(*viewer, "delete-preset");
    EXPECT_EQ(Column("SELECT COUNT(*) FROM Preset_Id"), "30");
}

TEST_F(InfoViewer, SavePresetSlot)
{
    ShowSingle(0);
    // The argument 0 ends in no "Save", although the viewer is in edit mode.
    CallSlot<void(int)>(*viewer, "SavePreset", 0);
    EXPECT_TRUE(log.events.empty());
    // Editing, with a change the rules refuse: no "Save".
    viewer->packSelector->GetTextBox()->SetText("Factory");
    CallSlot<void(int)>(*viewer, "SavePreset", 1);
    EXPECT_TRUE(log.events.empty());
    // Editing, accepted.
    viewer->nameEditor->SetText("Saved");
    CallSlot<void(int)>(*viewer, "SavePreset", 1);
    EXPECT_EQ(log.events, (std::vector<std::string>{"-"}));
    EXPECT_FALSE(manager.GetSkipListRefresh());
    EXPECT_EQ(RowValue("name", 1), "Saved");
    // Not editing: only "Save".
    log.events.clear();
    viewer->isEditing = false;
    // Raised by hand to show that the slot lowers the flag even when there is nothing to write.
    manager.SetSkipListRefresh(true);
    CallSlot<void(int)>(*viewer, "SavePreset", 1);
    EXPECT_EQ(log.events, (std::vector<std::string>{"-"}));
    EXPECT_FALSE(manager.GetSkipListRefresh());
}

TEST_F(InfoViewer, ComponentEventRefreshesLikeUpdateInfo)
{
    ShowSingle(0);
    manager.Edited().mId.mName = "P02";
    manager.Edited().mId.mComment = "note";
    // The row in the database is still named "P01", so the texts below can come only from the
    // manager's edited preset.
    CallSlot<void(const std::string&, int)>(*viewer, "component-event", std::string("x"), 3);
    EXPECT_EQ(viewer->nameEditor->GetText(), "P02");
    EXPECT_EQ(viewer->commentsEditor->GetText(), "note");
}

} // namespace
} // namespace PresetWidgetsTest
