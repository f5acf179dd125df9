// The multi preset loader over a manager whose current preset is a multi: groups of singles
// holding the same preset, moves between groups with their names, rename, reset, the save of
// one single and the undo labels.
#include "PresetWidgetsTestSupport.h"

#include "core/presets/taxonomy/ProductCatalogue.h"
#include "rest/presetwidgets/PresetLoaderComponent.h"
#include "rest/presetwidgets/PresetMultiLoaderComponent.h"
#include "core/widgets/buttons/Button.h"
#include "core/widgets/windows/IMessagePopup.h"

#include <filesystem>

namespace PresetWidgetsTest
{
namespace
{

using DeclarativeUI::MakeSyntheticMouseEvent;
using DeclarativeUI::SmartComponent;

juce::MouseEvent PresetMultiLoaderAt(juce::Component& c)
{
    return MakeSyntheticMouseEvent({2.0f, 2.0f}, &c, {2.0f, 2.0f}, juce::ModifierKeys::leftButtonModifier);
}

class FakeMessagePopup : public IMessagePopup
{
public:
    FakeMessagePopup()
    {
        autoResize = false;
        title = &titleText;
        message = &messageText;
        for (size_t i = 0; i < buttons.size(); ++i)
            buttons[i].button = &buttonWidgets[i];
        panel.setVisible(false);
    }
    const SmartComponent& GetComponent() const override { return panel; }
    SmartComponent& GetComponent() override { return panel; }
    std::string GetPopupTypeName() const override { return "MessagePopup"; }

    SmartComponent panel{"popup"};
    SmartComponent titleText{"popup Title"};
    SmartComponent messageText{"popup Message"};
    std::array<Button, 3> buttonWidgets{Button("b1", false), Button("b2", false), Button("b3", false)};
};

class RecordingSavePopup : public IPresetSavePopup
{
public:
    void PrepareSave(const PresetDataId& preset, int child, SavePopupListener* to, int count) override
    {
        shownPreset = preset.mName + "/" + std::to_string(child);
        listener = to;
        number = count;
    }
    void ShowSavePopup() override { ++shown; }

    std::string shownPreset;
    SavePopupListener* listener = nullptr;
    int number = 0;
    int shown = 0;
};

class MultiLoader : public DatabaseFixture
{
protected:
    void SetUp() override
    {
        DatabaseFixture::SetUp();
        manager.SetUserPresetsBase(controller->presetsFolder);
    }

    // A multi whose singles hold presets of these names; each row with a group component and
    // save and reset buttons.
    void Build(const std::vector<std::string>& names, PresetMultiLoaderAttributes attributes = {})
    {
        SetCurrent(60, eMode_Multi);
        for (const std::string& name : names)
        {
            PresetDataId child("Bank A", name, "Keys", "Ann");
            child.mInstrumentIdx = 3;
            manager.Edited().mChildren.push_back(child);
        }
        attributes.singleCount = static_cast<int>(names.size());
        widget = std::make_unique<PresetMultiLoaderComponent>("multi", &manager, attributes, 0);
        widget->setSize(400, 400);
        for (size_t i = 1; i <= names.size(); ++i)
        {
            const std::string n = std::to_string(i);
            for (SmartComponent* child : std::initializer_list<SmartComponent*>{
                     new PresetLoaderComponent("PresetMultiLoader_Preset_Single" + n, &manager, 0, true),
                     new SmartComponent("PresetMultiLoader_SC_Group" + n),
                     new Button("PresetMultiLoader_Button_save" + n, false),
                     new Button("PresetMultiLoader_Button_reset" + n, false)})
            {
                child->setBounds(0, 0, 10, 10);
                widget->AddSmartChild(child);
            }
        }
        widget->UpdateAfterChildrenLoading();
        widget->SetSavePopup(&savePopup);
        widget->SetMessagePopup(&messagePopup);
        log.Listen(*widget, "Children_State_Changed", "pair");
        log.Listen(*widget, "CurrentGroupChanged_PresetName", "text");
        log.Listen(*widget, "CurrentGroupChanged_Id", "text");
        log.Listen(*widget, "SingleWasReset", "number");
        widget->CurrentPresetChanged();
    }
    const MultiLoaderSingle& Single(size_t i) const { return widget->GetSingles().at(i); }
    std::vector<std::string> GroupTexts() const
    {
        std::vector<std::string> texts;
        for (const MultiLoaderSingle& single : widget->GetSingles())
            texts.push_back(single.groupComponent->GetText());
        return texts;
    }
    std::vector<std::string> ChildNames()
    {
        std::vector<std::string> names;
        for (const PresetDataId& child : manager.Edited().mChildren)
            names.push_back(child.mName);
        return names;
    }

    FakeMessagePopup messagePopup;
    RecordingSavePopup savePopup;
    SignalLog log;
    std::unique_ptr<PresetMultiLoaderComponent> widget;
};

TEST_F(MultiLoader, SinglesOfTheSamePresetShareAGroup)
{
    Build({"A", "B", "A"});
    EXPECT_EQ(GroupTexts(), (std::vector<std::string>{"1", "2", "1"}));
    EXPECT_EQ(widget->GetCurrentGroup(), 0);
    EXPECT_EQ(log.events, (std::vector<std::string>{"0,1", "1,0", "2,1", "A", "1"}));
    EXPECT_EQ(Single(1).loader->GetShownText(), "B");

    log.events.clear();
    widget->SelectGroup(1);
    EXPECT_EQ(widget->GetCurrentGroup(), 1);
    EXPECT_EQ(log.events, (std::vector<std::string>{"0,0", "1,1", "2,0", "B", "2"}));
}

TEST_F(MultiLoader, EditedSinglePresetEnablesOnlyTheFirstSingle)
{
    Build({"A", "B", "C"});
    manager.Edited().mId.mMode = eMode_Single;
    log.events.clear();
    widget->CurrentPresetChanged();
    EXPECT_EQ(GroupTexts(), (std::vector<std::string>{"1", "1", "1"}));
    EXPECT_EQ(std::vector<std::string>(log.events.begin(), log.events.begin() + 3),
              (std::vector<std::string>{"0,1", "1,0", "2,0"}));

    manager.Edited().mChildren.clear();
    widget->CurrentPresetChanged();
    EXPECT_FALSE(Single(0).loader->isEnabled());
    EXPECT_FALSE(Single(0).groupComponent->isVisible());
}

TEST_F(MultiLoader, MovesIntoNewGroupsKeepOneGroupSuffix)
{
    // Singles 0 and 1 hold A (group 1 on screen); the others one preset each, up to group 12.
    std::vector<std::string> names{"A", "A"};
    for (int i = 2; i <= 12; ++i)
        names.push_back("X" + std::to_string(i));
    Build(names);

    // The group menu of single 2 offers the used groups and a new one.
    std::vector<std::string> offered;
    widget->menuShower = [&offered](juce::PopupMenu& menu, const juce::PopupMenu::Options&) {
        offered = Labels(menu);
        return ItemId(menu, {"Create New group"});
    };
    widget->onSmartComponentClicked(Single(1).groupComponent, PresetMultiLoaderAt(*Single(1).groupComponent));
    EXPECT_EQ(offered.front(), "G1: A");
    EXPECT_EQ(offered.back(), "Create New group");
    EXPECT_EQ(Single(1).identity.mName, "A (12)");
    EXPECT_EQ(Single(1).groupComponent->GetText(), "13");

    widget->AssignSingleToGroup(2, 12); // a copy of single 1: its group 2 becomes free
    EXPECT_EQ(Single(2).identity.mName, "A (12)");
    widget->AssignSingleToGroup(6, 0); // frees group 6 (index 5)
    EXPECT_EQ(Single(6).identity.mName, "A");

    widget->AssignSingleToGroup(1, 5);
    EXPECT_EQ(Single(1).identity.mName, "A (5)");
    EXPECT_EQ(Single(1).loader->GetShownText(), "A (5)");
    EXPECT_EQ(ChildNames()[1], "A (5)");
    EXPECT_TRUE(manager.IsModified());

    // Every group in use: the new-group item changes nothing.
    Build({"A", "B"});
    widget->menuShower = [](juce::PopupMenu& menu, const juce::PopupMenu::Options&) {
        return ItemId(menu, {"Create New group"});
    };
    widget->OpenAssignMenu(0);
    EXPECT_EQ(GroupTexts(), (std::vector<std::string>{"1", "2"}));
}

TEST_F(MultiLoader, RenameAndResetOfAGroup)
{
    PresetMultiLoaderAttributes attributes;
    attributes.singleType = "voice";
    Build({"A", "B", "A"}, attributes);
    widget->RenameGroupPreset("Lead", 2);
    EXPECT_EQ(ChildNames(), (std::vector<std::string>{"Lead", "B", "Lead"}));
    EXPECT_EQ(Single(0).loader->GetShownText(), "Lead*");
    EXPECT_EQ(Single(1).loader->GetShownText(), "B");
    // A later commit of the singles keeps the new name.
    widget->CommitSingles();
    EXPECT_EQ(ChildNames()[0], "Lead");

    manager.Wrapper().live["P2"] = 0.7f;
    log.events.clear();
    widget->onSmartComponentClicked(Single(1).resetButton, PresetMultiLoaderAt(*Single(1).resetButton));
    EXPECT_EQ(messagePopup.messageText.GetText(), "Are you sure you want to reset this voice ?");
    EXPECT_TRUE(messagePopup.panel.isVisible());
    ASSERT_TRUE(messagePopup.buttons[0].callback);
    EXPECT_TRUE(messagePopup.buttons[0].callback());
    EXPECT_FLOAT_EQ(manager.Wrapper().live["P2"], 0.0f); // its default
    EXPECT_EQ(manager.Wrapper().applied, std::vector<uint32_t>{2});
    EXPECT_EQ(Single(1).identity.mName, "B");
    EXPECT_EQ(log.events.front(), "1");
}

TEST_F(MultiLoader, ResetWithoutMessagePopupIsCaughtAtTheClick)
{
    Build({"A", "B"});
    widget->SetMessagePopup(nullptr);
    EXPECT_NO_THROW(
        widget->onSmartComponentClicked(Single(1).resetButton, PresetMultiLoaderAt(*Single(1).resetButton)));
    EXPECT_THROW(widget->RequestReset(1), std::runtime_error);
}

TEST_F(MultiLoader, SaveOfOneSingleReachesThePopupAndLoadsTheResult)
{
    Build({"A", "B", "A"});
    widget->onSmartComponentClicked(Single(1).saveButton, PresetMultiLoaderAt(*Single(1).saveButton));
    EXPECT_EQ(savePopup.number, 2);
    EXPECT_EQ(savePopup.shownPreset, "B/0");
    EXPECT_EQ(savePopup.shown, 1);
    ASSERT_EQ(savePopup.listener, widget.get());

    manager.Wrapper().live["P2"] = 0.75f;
    manager.Wrapper().applied.clear();
    PresetDataId chosen("Bank B", "Saved", "Keys", "Ann");
    chosen.mInstrumentIdx = 3;
    savePopup.listener->PopupSaveOk(chosen, 0);
    EXPECT_TRUE(std::filesystem::exists(
        chosen.GetFilePath(controller->presetsFolder / PresetTaxonomy::GetInstrumentName(3, true), false)));
    EXPECT_EQ(ChildNames(), (std::vector<std::string>{"A", "Saved", "A"}));
    EXPECT_EQ(Single(1).loader->GetShownText(), "Saved");
    EXPECT_EQ(manager.Wrapper().applied, std::vector<uint32_t>{2}); // read back into single 2
    EXPECT_FLOAT_EQ(manager.Wrapper().live["P2"], 0.75f);

    // Without a bank nothing is written and the singles stay.
    savePopup.listener->PopupSaveOk(PresetDataId("", "Other", "Keys", "Ann"), 0);
    EXPECT_EQ(ChildNames()[1], "Saved");
}

TEST_F(MultiLoader, WholeMultiIsNotLoadedIntoAGroup)
{
    Build({"A", "B"});
    PresetDataId multi("Bank A", "Duo", "Keys", "Ann");
    multi.mMode = eMode_Multi;
    Single(0).loader->SetCurrentPreset({multi, -1}, true);
    EXPECT_EQ(ChildNames(), (std::vector<std::string>{"A", "B"}));
    EXPECT_FALSE(manager.IsModified());
}

TEST_F(MultiLoader, UndoLabels)
{
    FakeUndo undo;
    manager.undo = &undo;
    AddPreset("Beta", 1, 2);
    Build({"A", "B", "A"});
    widget->AssignSingleToGroup(1, 2);
    widget->RenameGroupPreset("Lead", 0);
    Single(1).loader->SetCurrentPreset({PresetDataId("Bank A", "Beta", "Keys", "Ann"), 0}, true);
    EXPECT_EQ(undo.labels,
              (std::vector<std::string>{"Assign Voice 2 to Group : 2 --> 3", "Single 1 rename : A --> Lead",
                                        "Single 1 rename : A --> Lead", "begin Group 3 Load : Beta",
                                        "begin Single 2 Load : Beta", "end", "end"}));
}

} // namespace
} // namespace PresetWidgetsTest
