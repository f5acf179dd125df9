// The MSEG preset strip and the local-preset combobox over a real local preset manager whose
// presets lie in a temporary folder: the strip's window and scroll steps, the envelope a preset
// loads into, a failed load, its undo step; the combobox's menu (headers, crosses, "Save"),
// deletion from the right of a row, loads, navigation without a current preset, "Global", a
// browser deleted while its menu is open, and the controlled variant's target.
#include "LocalPresetTestSupport.h"

namespace LocalPresetTest
{
namespace
{

// ---- MSEG strip --------------------------------------------------------------------------------

TEST_F(MsegStrip, ScrollsByItsStepWithinThePresets)
{
    // Eight presets over three slots with a step of three: the step does not divide the scroll
    // range of 8 - 3 = 5, so both ends have to be limited.
    MsegPresetBrowser* strip = Make(8, 3, {1, 2, 3, 4, 5, 6, 7, 8}, R"(scroll-step="3")");
    ASSERT_NE(strip, nullptr);
    EXPECT_EQ(Shown(*strip), (std::vector<int>{1, 2, 3}));
    // A shown button takes over the bounds of the slot it stands in; the second button is in the
    // second slot while the offset is 0.
    EXPECT_EQ(strip->GetPresetButtons()[1]->getBounds(), strip->GetSlots()[1]->getBounds());
    EXPECT_FALSE(strip->GetScrollLeft()->isEnabled());
    std::vector<uint64_t> offsets;
    for (int i = 0; i < 3; ++i)
    {
        Press(*strip, strip->GetScrollRight());
        offsets.push_back(strip->GetScrollOffset());
    }
    // The offset goes from 0 to 3, then 3 + 3 = 6 is limited to 5, the last offset that still
    // fills all three slots. A further press stays there.
    EXPECT_EQ(offsets, (std::vector<uint64_t>{3, 5, 5}));
    EXPECT_EQ(Shown(*strip), (std::vector<int>{6, 7, 8}));
    EXPECT_FALSE(strip->GetScrollRight()->isEnabled());
    Press(*strip, strip->GetScrollLeft());
    // Back from the limited offset the steps are 5 - 3 = 2 and then 2 - 3, which stops at 0. The
    // offsets on the way back therefore differ from those on the way out.
    EXPECT_EQ(strip->GetScrollOffset(), 2u);
    Press(*strip, strip->GetScrollLeft());
    EXPECT_EQ(strip->GetScrollOffset(), 0u);
    EXPECT_TRUE(strip->GetScrollRight()->isEnabled());
}

TEST_F(MsegStrip, MoreSlotsThanPresetsNeverScroll)
{
    // Here presets minus slots is 2 - 4, below zero. The largest offset has to be 0 and must not
    // wrap round to a huge unsigned number.
    MsegPresetBrowser* strip = Make(2, 4, {1, 2}, "");
    ASSERT_NE(strip, nullptr);
    EXPECT_EQ(Shown(*strip), (std::vector<int>{1, 2}));
    EXPECT_FALSE(strip->GetScrollLeft()->isEnabled());
    EXPECT_FALSE(strip->GetScrollRight()->isEnabled());
    // The button is already disabled; the press shows that the offset and the shown presets stay
    // put all the same.
    Press(*strip, strip->GetScrollRight());
    EXPECT_EQ(strip->GetScrollOffset(), 0u);
    EXPECT_EQ(Shown(*strip), (std::vector<int>{1, 2}));
}

TEST_F(MsegStrip, APresetLoadsIntoTheChosenEnvelope)
{
    MsegPresetBrowser* strip = Make(2, 2, {1, 2}, "");
    ASSERT_NE(strip, nullptr);
    SignalLog log;
    log.Listen(*strip, "PresetLoaded", "none");

    // Value index 1 is envelope 0.
    registry.At(9).value = 0.5f;
    registry.Notify(9);
    EXPECT_EQ(strip->GetTargetEnvelope(), 0);
    // Envelope 0 has its value in parameter 1 and envelope 1 in parameter 2, so a load into the
    // wrong envelope would show in the second check.
    Press(*strip, strip->GetPresetButtons()[0]);
    EXPECT_FLOAT_EQ(registry.At(1).value, 0.5f);
    EXPECT_FLOAT_EQ(registry.At(2).value, 0.2f);
    EXPECT_EQ(log.events.size(), 1u);

    // Value index 0 names no envelope: nothing is loaded.
    registry.At(1).value = 0.1f;
    registry.At(9).value = 0.0f;
    registry.Notify(9);
    EXPECT_EQ(strip->GetTargetEnvelope(), -1);
    Press(*strip, strip->GetPresetButtons()[0]);
    EXPECT_FLOAT_EQ(registry.At(1).value, 0.1f);
    EXPECT_EQ(log.events.size(), 1u);
    // A press without a target is ignored quietly: no signal and no error popup either.
    EXPECT_FALSE(Message()->isVisible());
}

TEST_F(MsegStrip, IndexAtZeroAndAFailedLoad)
{
    // With this attribute the value index is the envelope itself. The same 0.5 that chose envelope
    // 0 in the test before now chooses envelope 1, so parameter 2 takes the preset's value and
    // parameter 1 keeps its own.
    MsegPresetBrowser* strip = Make(2, 2, {1, 2}, R"(index-at-zero="1")");
    ASSERT_NE(strip, nullptr);
    registry.At(9).value = 0.5f;
    registry.Notify(9);
    EXPECT_EQ(strip->GetTargetEnvelope(), 1);
    Press(*strip, strip->GetPresetButtons()[1]);
    EXPECT_FLOAT_EQ(registry.At(2).value, 0.5f);
    EXPECT_FLOAT_EQ(registry.At(1).value, 0.1f);

    // Listening starts only after the successful load, so the log stays empty unless the failed
    // one emits something.
    SignalLog log;
    log.Listen(*strip, "PresetLoaded", "none");
    // The file is spoilt after the strip was built. The preset is still listed and its button
    // still there, so the failure comes at the load, where it must show the popup and not emit the
    // signal.
    WriteFile(Folder() / "User" / "p2.lpr", "<rootnode");
    Press(*strip, strip->GetPresetButtons()[1]);
    EXPECT_TRUE(log.events.empty());
    MessagePopup* popup = Message();
    ASSERT_TRUE(popup->isVisible());
    EXPECT_EQ(popup->title->GetText(), "Error");
    EXPECT_EQ(popup->message->GetText(), "Could not open file.");
    EXPECT_TRUE(popup->buttons[0].button->isVisible());
    EXPECT_EQ(popup->buttons[0].button->GetText(), "Ok");
    // The error is only to be acknowledged, so the popup's second button is hidden.
    EXPECT_FALSE(popup->buttons[1].button->isVisible());
}

TEST_F(MsegStrip, BuildErrors)
{
    // Numbering stops at the first gap: one button for one preset.
    MsegPresetBrowser* strip = Make(1, 1, {1, 3}, "");
    ASSERT_NE(strip, nullptr);
    // Of the presets 1 and 3 only the first is found, since 2 is missing; with the single button
    // the counts match and the build succeeds.
    EXPECT_EQ(strip->GetPresetButtons().size(), 1u);

    Reset();
    // The manager is missing as well, yet the button is what gets reported: the scroll buttons are
    // checked before the manager.
    EXPECT_NE(BuildError(R"(<msegpresetbrowser x="0" y="0" w="10" h="10" title="MS" param="9">
        <button x="0" y="0" w="5" h="5" title="MS_ScrollRight"/></msegpresetbrowser>)",
                         "")
                  .find("Mseg Preset Browser : No left scroll button defined"),
              std::string::npos);
    // With both scroll buttons in place the check reaches the manager, which is not described
    // here.
    EXPECT_NE(BuildError(R"(<msegpresetbrowser x="0" y="0" w="10" h="10" title="MS" param="9">
        <button x="0" y="0" w="5" h="5" title="MS_ScrollLeft"/><button x="0" y="0" w="5" h="5"
        title="MS_ScrollRight"/></msegpresetbrowser>)",
                         "")
                  .find("Mseg Preset Browser : no manager linked."),
              std::string::npos);
    // Each build moves the resources folder to the description's: back to the presets' one.
    Tarvel::Resources::GetInstance()->AddNewResourcesPath((folder.Path() / "resources").string());
    // Buttons and manager are present now, but there is not one preset button for the presets in
    // the folder.
    EXPECT_NE(BuildError(R"(<msegpresetbrowser x="0" y="0" w="10" h="10" title="MS" param="9">
        <button x="0" y="0" w="5" h="5" title="MS_ScrollLeft"/><button x="0" y="0" w="5" h="5"
        title="MS_ScrollRight"/></msegpresetbrowser>)" +
                             kPopups,
                         Manager("MS"))
                  .find("Mseg Preset Browser : Number of buttons and presets don't match."),
              std::string::npos);
    Reset();
    try
    {
        // A scroll step that is not a number is not turned into a build error. The exception of
        // the conversion leaves Build, hence the try block in place of BuildError.
        Build(R"(<msegpresetbrowser x="0" y="0" w="10" h="10" title="MS" param="9" scroll-step="x">
            </msegpresetbrowser>)",
              "");
        ADD_FAILURE() << "built";
    }
    catch (const std::exception& e)
    {
        EXPECT_NE(std::string(e.what()).find("invalid stoi argument"), std::string::npos) << e.what();
    }
}

// ---- Local-preset combobox ---------------------------------------------------------------------

TEST_F(PresetCombo, MenuListsFoldersCrossesAndSave)
{
    LocalPresetComboboxBrowser* combo = Make();
    ASSERT_NE(combo, nullptr);
    EXPECT_EQ(combo->GetText(), "None");
    LocalPresetMenu menu;
    // The menu is prepared before it is filled, and each menu in this test goes through both
    // calls, because ticks and the state of "Save" belong to the moment of filling.
    combo->PrepareMenu(menu);
    const auto ids = combo->FillMenu(menu);
    EXPECT_EQ(Rows(menu), (std::vector<std::string>{"#Presets", "Default", "Bright", "-", "Global", "Mine", "#Folder",
                                                    "A", "B", "-", "Save(off)", "Save As", "-", "More..."}));
    // The six presets take the numbers 1 to 6, so "Save" follows with 7. Headers and separators
    // use up no number, but the disabled "Save" does. A JUCE popup menu keeps 0 for a menu closed
    // without a choice.
    EXPECT_EQ(ids.save, 7);
    EXPECT_EQ(ids.saveAs, 8);
    EXPECT_EQ(ids.custom, 9);
    std::vector<std::string> crosses;
    for (const auto& item : menu.items)
        if (item->IsDeletable())
            crosses.push_back(item->getName().toStdString());
    EXPECT_EQ(crosses, (std::vector<std::string>{"Mine", "A", "B"})) << "no cross on factory rows nor on Global";
    EXPECT_GT(menu.rowHeight, 0);
    EXPECT_EQ(menu.items[0]->getHeight(), menu.rowHeight);

    // Loaded from the menu: shown, ticked on a lightened background, "Save" enabled.
    SignalLog log;
    log.Listen(*combo, "GlobalPresetClicked", "number");
    Choose(*combo, "Mine");
    EXPECT_FLOAT_EQ(registry.At(1).value, 0.7f);
    // The index counts presets only, without headers and separators: Default 0, Bright 1, Global
    // 2, Mine 3.
    EXPECT_EQ(combo->GetCurrentIndex(), 3);
    EXPECT_EQ(combo->GetText(), "Mine");
    Choose(*combo, "Global");
    // The signal comes with every one of these two loads and its number tells them apart: 0 for
    // "Mine", 1 for "Global".
    EXPECT_EQ(log.events, (std::vector<std::string>{"0", "1"}));
    LocalPresetMenu again;
    combo->PrepareMenu(again);
    combo->FillMenu(again);
    // Row 10 counts headers and separators too. "Save" is enabled now since "Global" is current,
    // which may be overwritten although it cannot be deleted.
    EXPECT_EQ(Rows(again)[10], "Save");
    const auto ticked =
        std::find_if(again.items.begin(), again.items.end(), [](const auto& i) { return i->IsTicked(); });
    ASSERT_NE(ticked, again.items.end());
    EXPECT_EQ((*ticked)->getName().toStdString(), "Global");
    // 255 - (255 - c) * 0.8333333 of 0x20, 0x60, 0xA0.
    EXPECT_EQ((*ticked)->GetBackground().GetColour(), juce::Colour(0xFF457AAFu));
    EXPECT_EQ((*ticked)->GetShownTextColour(), again.highlightedTextColour);
    // Painted: the lightened colour left of the text.
    LocalPresetPopupItem& row = **ticked;
    // The image starts out cleared to transparent, so an opaque pixel of the expected colour can
    // only come from painting the row.
    juce::Image image(juce::Image::ARGB, row.getWidth(), row.getHeight(), true);
    {
        juce::Graphics g(image);
        row.paintEntireComponent(g, false);
    }
    EXPECT_EQ(image.getPixelAt(2, row.getHeight() / 2).getARGB(), 0xFF457AAFu);

    // A factory preset: "Save" off again.
    Choose(*combo, "Bright");
    LocalPresetMenu third;
    combo->PrepareMenu(third);
    combo->FillMenu(third);
    EXPECT_EQ(Rows(third)[10], "Save(off)");
}

TEST_F(PresetCombo, TheRightOfARowDeletesAfterConfirmation)
{
    LocalPresetComboboxBrowser* combo = Make();
    ASSERT_NE(combo, nullptr);
    // The last argument puts the choice on the right of the row, where the cross is. It asks for
    // deletion and must not load the preset as well.
    Choose(*combo, "A", true);
    EXPECT_FLOAT_EQ(registry.At(1).value, 0.1f) << "no load";
    // The browser remembers the index of "A" until the popup is answered: 4, after Default,
    // Bright, Global and Mine.
    EXPECT_EQ(combo->GetPendingDeletion(), 4);
    MessagePopup* popup = Message();
    ASSERT_TRUE(popup->isVisible());
    EXPECT_EQ(popup->title->GetText(), "Delete Preset");
    EXPECT_EQ(popup->message->GetText(), "Are you sure you want to remove this preset ?");
    // The first button confirms. Only then does the file go, and the popup closes with it.
    BuilderTestSupport::Click(*popup->buttons[0].button);
    EXPECT_FALSE(fs::exists(Folder() / "User" / "Folder" / "A.lpr"));
    EXPECT_FALSE(popup->isVisible());

    // The cross of a factory row would not show, and the manager refuses anyway.
    Choose(*combo, "Bright", true);
    EXPECT_FLOAT_EQ(registry.At(1).value, 0.4f) << "a factory row has no cross: it loads";
}

TEST_F(PresetCombo, NavigationSaveAndGlobalSlots)
{
    LocalPresetComboboxBrowser* combo = Make();
    ASSERT_NE(combo, nullptr);
    // Without a current preset, previous goes to count - 2 (6 presets).
    CallSlot<void()>(*combo, "SetPreviousItem");
    EXPECT_EQ(combo->GetCurrentIndex(), 4);
    EXPECT_EQ(combo->GetText(), "A");
    CallSlot<void()>(*combo, "UnselectPreset");
    EXPECT_EQ(combo->GetCurrentIndex(), -1);
    EXPECT_EQ(combo->GetText(), "None");
    // From -1 a step forward gives 0, so "Default" is loaded and brings its 0.3.
    CallSlot<void()>(*combo, "SetNextItem");
    EXPECT_EQ(combo->GetCurrentIndex(), 0);
    EXPECT_FLOAT_EQ(registry.At(1).value, 0.3f);

    // Saving under an existing name as new is refused with the manager's text.
    EXPECT_FALSE(combo->SavePreset("Mine", true));
    EXPECT_EQ(Message()->message->GetText(), "Preset already existing. Please choose another name.");
    EXPECT_EQ(combo->GetCurrentIndex(), 0);
    registry.At(1).value = 0.55f;
    // A free name is accepted, and the new preset becomes the current one without a separate load.
    EXPECT_TRUE(combo->SavePreset("Zed", true));
    EXPECT_EQ(combo->GetText(), "Zed");

    registry.At(1).value = 0.25f;
    CallSlot<void()>(*combo, "SaveGlobal");
    // The value is moved away between saving and loading, so the 0.25 can only come from the
    // stored "Global" preset.
    registry.At(1).value = 0.0f;
    CallSlot<void()>(*combo, "LoadGlobal");
    EXPECT_FLOAT_EQ(registry.At(1).value, 0.25f);
}

TEST_F(PresetCombo, SaveAsOpensTheTextPopup)
{
    LocalPresetComboboxBrowser* combo = Make();
    ASSERT_NE(combo, nullptr);
    // "Mine" is loaded first because the popup's text box starts with the current preset's name.
    Choose(*combo, "Mine");
    Choose(*combo, "Save As");
    auto* input = dynamic_cast<TextInputPopup*>(Component("TextInputPopup"));
    ASSERT_TRUE(input->isVisible());
    EXPECT_EQ(input->title->GetText(), "Save As");
    EXPECT_EQ(input->textBox->GetText(), "Mine");
    EXPECT_EQ(input->buttons[0].button->GetText(), LocalPresetComboboxBrowser::kSaveAsGlyph);
    ASSERT_TRUE(input->acceptCallback);
    registry.At(1).value = 0.65f;
    // Calling the callback directly takes the place of typing a name and accepting it. It answers
    // whether the save worked, and the new preset becomes the current one.
    EXPECT_TRUE(input->acceptCallback("Copy"));
    EXPECT_TRUE(fs::exists(Folder() / "User" / "Copy.lpr"));
    EXPECT_EQ(combo->GetText(), "Copy");
    CallSlot<void()>(*combo, "CloseSavePopup");
    EXPECT_FALSE(input->isVisible());

    SignalLog log;
    log.Listen(*combo, "CustomItemClicked", "none");
    Choose(*combo, "More...");
    // The custom row only emits its signal, which has no argument; the log notes such a signal as
    // "-".
    EXPECT_EQ(log.events, std::vector<std::string>{"-"});
}

TEST_F(PresetCombo, ControlledFollowsItsParameter)
{
    // The preset is written before the build, since the test then loads it by index without
    // refreshing the manager's list.
    WriteFile(Folder() / "User" / "Mine.lpr", Preset("User", "0.7"));
    ASSERT_TRUE(Build(R"(<localpresetcombobrowser_controlled x="0" y="0" w="200" h="30" title="LPB" param="9"
        target-id-offset="1" show-preset-name="1"/>)" +
                          kPopups,
                      Manager("LPB")))
        << builder->GetLastError();
    auto* combo = dynamic_cast<LocalPresetComboboxBrowserControlled*>(Component("LPB"));
    ASSERT_NE(combo, nullptr);
    auto* manager = Action<LocalPresetManager>("LP");
    // The load goes through the manager and not through the combobox. The combobox must find out
    // by itself which preset belongs to its target once the parameter moves.
    ASSERT_TRUE(manager->LoadPreset(0, 1));
    registry.At(9).value = 0.9f; // index 2, offset 1: target 1
    registry.Notify(9);
    EXPECT_EQ(combo->GetTarget(), 1u);
    EXPECT_EQ(combo->GetText(), "Mine");
    registry.At(9).value = 0.5f; // index 1: at the offset, target 0
    registry.Notify(9);
    EXPECT_EQ(combo->GetTarget(), 0u);
    // Target 0 never received a preset, so the text goes back to "None" although "Mine" is still
    // loaded in target 1.
    EXPECT_EQ(combo->GetText(), "None");

    Reset();
    // Parameter 1 is not discrete, so no target index can be derived from it and the build is
    // refused.
    EXPECT_NE(
        BuildError(R"(<localpresetcombobrowser_controlled x="0" y="0" w="200" h="30" title="LPB" param="1"/>)", "")
            .find("Local Preset Combo Browser Controlled: parameter must be discrete."),
        std::string::npos);
    Reset();
    EXPECT_NE(BuildError(R"(<localpresetcombobrowser x="0" y="0" w="200" h="30" title="LPB"/>)" + kPopups, "")
                  .find("Local Preset Combo Browser : no manager linked."),
              std::string::npos);
}

} // namespace
} // namespace LocalPresetTest

namespace LocalPresetTest
{
namespace
{

// A store that answers loads as told and records them.
class FakeStore : public ILocalPresetStore
{
public:
    // The call is noted before the answer is given, so a refused load is counted as well.
    bool LoadPreset(uint64_t preset, uint64_t target) override
    {
        loads.push_back(std::to_string(preset) + "->" + std::to_string(target));
        return succeed;
    }
    bool SavePreset(const std::string&, uint64_t, bool) override { return false; }
    bool DeletePreset(uint64_t) override { return false; }
    std::string GetErrorText() const override { return "No error."; }
    void RefreshPresetList() override {}
    const std::vector<std::string>& GetFactoryPresets() const override { return factory; }
    const std::vector<std::string>& GetUserPresets() const override { return user; }
    std::string GetPresetNameFromIdx(uint64_t) override { return {}; }
    void SetPresetNameParam(uint64_t, const std::string&) override {}
    const std::vector<std::string>& GetPresetNames() const override { return names; }
    void RemoveHandler(LocalPresetGuiHandler*) override {}

    // Two presets for the two preset buttons of the test below; the strip does not accept
    // differing numbers.
    std::vector<std::string> factory{"a", "b"};
    std::vector<std::string> user;
    std::vector<std::string> names;
    std::vector<std::string> loads;
    bool succeed = true;
};

class Undo : public IUndoSystem
{
public:
    void AddAction(std::function<void()> redo, std::function<void()> undo, const std::string& name) override
    {
        // The pair keeps the order of the arguments: first is redo, second is undo. Neither is run
        // here, so the test decides when a step is undone or redone.
        steps.push_back({std::move(redo), std::move(undo)});
        labels.push_back("action " + name);
    }
    // Recording is enabled and transactions are not blocked, which leaves busy as the one switch
    // that a test uses to stop recording.
    bool IsRecordingEnabled() const override { return true; }
    void SetRecordingSuspended(bool) override {}
    bool IsBusy() const override { return busy; }
    void BeginTransaction(const std::string& name, bool) override { labels.push_back("begin " + name); }
    void EndTransaction(bool) override { labels.push_back("end"); }
    bool IsTransactionBlocked() const override { return false; }
    std::vector<std::pair<std::function<void()>, std::function<void()>>> steps;
    std::vector<std::string> labels;
    bool busy = false;
};

class UndoManager : public IPresetManager
{
public:
    IUndoSystem* GetUndoSystem() override { return &undo; }
    Undo undo;
};

class Generator : public IParameterControllerGenerator
{
public:
    IParameterController* CreateParameterController(int32_t, SmartComponent*, IViewControlled*) override
    {
        // No parameter controller is handed out; the generator only leads the strip to the preset
        // manager and through it to the undo system.
        return nullptr;
    }
    void ReleaseParameterController(IParameterController*, int32_t) override {}
    IPresetManager* GetPresetManager() const override { return manager; }
    IPresetManager* manager = nullptr;
};

TEST(MsegStripUndo, ALoadIsOneStepWhoseUndoAndRedoAnnounceIt)
{
    UndoManager manager;
    Generator generator;
    generator.manager = &manager;
    MsegPresetBrowser strip("MS", &generator, {}, 1, false, nullptr);
    // The strip finds its buttons and slots by name, its own title "MS" in front, so they are
    // added before UpdateAfterChildrenLoading.
    for (const char* name : {"MS_ScrollLeft", "MS_ScrollRight", "MS_Slot1", "MS_Preset1", "MS_Preset2"})
        strip.AddSmartChild(new SmartComponent(name));
    strip.UpdateAfterChildrenLoading();
    FakeStore store;
    // The store is linked by hand in place of a described manager, and before the last
    // initialisation step, as a strip without one is refused.
    strip.mManager = &store;
    strip.InitAfterAllGUILoaded();
    SignalLog log;
    log.Listen(strip, "PresetLoaded", "none");
    SmartComponent* second = strip.GetPresetButtons()[1];
    const auto press = [&] {
        // The handler is called directly with the second preset button as the clicked component,
        // which stands for preset index 1.
        strip.onSmartComponentClicked(second, MakeSyntheticMouseEvent({1.0f, 1.0f}, second, {1.0f, 1.0f},
                                                                      juce::ModifierKeys::leftButtonModifier));
    };
    press();
    EXPECT_EQ(store.loads, std::vector<std::string>{"1->0"});
    // The name is on the transaction, while the action inside it has none. Both must be closed by
    // "end", or later actions would fall into the same step.
    EXPECT_EQ(manager.undo.labels, (std::vector<std::string>{"begin MSEG Envelope : Preset Load", "action ", "end"}));
    EXPECT_EQ(log.events.size(), 1u);
    ASSERT_EQ(manager.undo.steps.size(), 1u);
    // Undo runs first, then redo, and each emits the signal once: 1 + 2 = 3 events.
    manager.undo.steps[0].second();
    manager.undo.steps[0].first();
    EXPECT_EQ(log.events.size(), 3u);

    // While the undo system replays, nothing is recorded; a refused load emits nothing.
    manager.undo.busy = true;
    store.succeed = false;
    press();
    EXPECT_EQ(manager.undo.labels.size(), 3u);
    EXPECT_EQ(log.events.size(), 3u);
    // One load from each of the two presses. Undo and redo above went through without asking the
    // store, so the recorded step announces the change but does not load the preset itself.
    EXPECT_EQ(store.loads.size(), 2u);
    // The store is declared after the strip and is destroyed before it, so the strip must let go
    // of the pointer first.
    strip.mManager = nullptr;
}

TEST_F(PresetCombo, ABrowserDeletedWhileItsMenuIsOpenIsLeftAlone)
{
    LocalPresetComboboxBrowser* combo = Make();
    ASSERT_NE(combo, nullptr);
    SmartComponent* parent = dynamic_cast<SmartComponent*>(combo->getParentComponent());
    ASSERT_NE(parent, nullptr);
    // The interface is rebuilt while the menu runs: the browser goes, its choice with it.
    combo->menuShower = [parent, combo](LocalPresetMenu& menu, juce::Component&) {
        int chosen = 0;
        for (juce::PopupMenu::MenuItemIterator it(menu.menu); it.next();)
            if (it.getItem().text == "Mine")
                chosen = it.getItem().itemID;
        // The hook itself is stored in the browser that goes here. After this line only the local
        // number is used, nothing captured.
        parent->DeleteSmartChild(combo);
        return chosen;
    };
    // The pointer is dangling once this call returns, so the checks below look at the parameter
    // and the manager only.
    combo->mouseDown(
        MakeSyntheticMouseEvent({5.0f, 5.0f}, combo, {5.0f, 5.0f}, juce::ModifierKeys::leftButtonModifier));
    // "Mine" would have set 0.7; the start value shows that the returned choice was dropped.
    EXPECT_FLOAT_EQ(registry.At(1).value, 0.1f) << "nothing loaded";
    // The browser has taken itself off the manager's list, which would otherwise call a deleted
    // handler at its next change.
    EXPECT_TRUE(Action<LocalPresetManager>("LP")->GetHandlers().empty());
}

} // namespace
} // namespace LocalPresetTest
