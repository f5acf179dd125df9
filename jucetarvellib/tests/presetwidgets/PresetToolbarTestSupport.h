/*
 * The fixture turns a generated XML description into a live toolbar, with a controller and manager
 * whose answers come from plain fields and whose recorded calls go into vectors and counters. A
 * test sets those fields, calls Build, acts on the returned toolbar, then compares what was
 * recorded. Build writes the description to disk, lets the builder read it back, finds the
 * components by title and replaces the toolbar's menu display with PickFrom. The popup pointers
 * and the menu hook are therefore ready only after a successful Build, and pick must be filled
 * before the action that opens a menu.
 */
#pragma once

// The preset toolbar built by the real builder from a description, over a browser controller
// that records what the toolbar asks of it (loads, steps, saves) on a SQLite database in a
// temporary folder, a fake save popup and the shared message popup. Menus are picked through
// the toolbar's menu seam by label.

#include "BuilderTestSupport.h"
#include "PresetWidgetsTestSupport.h"
#include "ResultListTestSupport.h"

#include "rest/presettoolbar/SimpleBrowserToolbarPreset.h"
#include "core/widgets/buttons/Button.h"
#include "core/presets/data/PresetArchive.h"
#include "core/widgets/windows/MessagePopup.h"

#include <nlohmann/json.hpp>

#include <fstream>
#include <tuple>

namespace PresetWidgetsTest
{

// Plain fields steer the answers, such as canSave and saveResult, and the others collect calls.
// The fixture keeps a raw pointer to this object, so a test can change an answer between two
// actions on the same toolbar.
class ToolbarController : public TestSupport::TestBrowserController
{
public:
    struct Load
    {
        bool flag;
        int part;
        std::string path;
        int mode;
        bool last;
        // Comparing all five arguments lets a test match the whole of loadCalls against an
        // expected list in one assertion.
        bool operator==(const Load& other) const
        {
            return std::tie(flag, part, path, mode, last) ==
                   std::tie(other.flag, other.part, other.path, other.mode, other.last);
        }
    };
    // Reports success without loading anything: the model's current preset stays as it was, and
    // the recorded arguments are the sole effect.
    bool LoadPresetFile(bool flag, int part, const std::string& path, int mode, bool last) override
    {
        loadCalls.push_back({flag, part, path, mode, last});
        return true;
    }
    // Steps through the rows added with AddStep, making each the model's current preset.
    int SelectNextPreset(int) override { return Step(1); }
    int SelectPreviousPreset(int) override { return Step(-1); }
    // Both directions share this walk. With two steps added and position at -1, a step of 1 gives
    // 0, then 1, then -1 at the end, where position stays 1; a step of -1 from there gives 0.
    int Step(int direction)
    {
        const int next = position + direction;
        // The range is checked before position is written, so a refused step changes neither the
        // position nor the model's current preset. An empty list refuses every step.
        if (next < 0 || next >= static_cast<int>(steps.size()))
            return -1;
        position = next;
        Model().SetCurrentPreset(steps[static_cast<size_t>(next)].first, steps[static_cast<size_t>(next)].second, -1);
        return next;
    }
    // Steps differ just in name and path; they share a pack and instrument 3, which is among the
    // instruments the fixture gives the model. The order of the calls is the order of stepping.
    void AddStep(const std::string& name, const std::string& path)
    {
        PresetDataId id;
        id.mName = name;
        id.mPackName = "Bank B";
        id.mInstrumentIdx = 3;
        steps.emplace_back(id, path);
    }
    void RegisterToolbar(BrowserToolbarPreset*) override { ++registrations; }
    bool CanSave() override { return canSave; }
    bool CanSaveAs() override { return canSaveAs; }
    bool CanDelete() override { return canDelete; }
    // The attempt is recorded before the outcome is decided, so a save that throws or returns
    // false still appears in saved.
    bool SavePreset(const PresetDataId& preset, int mode) override
    {
        saved.emplace_back(preset, mode);
        // A save can fail in two ways: a non-empty saveThrows raises an exception carrying that
        // text and takes precedence, while saveResult set to false is a quiet refusal.
        if (!saveThrows.empty())
            throw PresetArchiveError(PresetArchiveError::eOutputStream, saveThrows);
        return saveResult;
    }
    void GetNewPresetTemplatePath(std::string& path) override { path = templatePath; }
    void ClearFilters(bool) override { ++filterClears; }

    std::vector<Load> loadCalls;
    std::vector<std::pair<PresetDataId, std::string>> steps;
    // Sits before the first row, so the first step forward lands on index 0.
    int position = -1;
    int registrations = 0;
    int filterClears = 0;
    bool canSave = true, canSaveAs = true, canDelete = true, saveResult = true;
    std::string saveThrows; // what a failed write says, when not empty
    std::vector<std::pair<PresetDataId, int>> saved;
    std::string templatePath;
};

class ToolbarManager : public Manager
{
public:
    // A default-constructed JSON value is null, so until a test assigns productInfo the answer is
    // false and info is left untouched. Assigning even an empty object turns the answer into true.
    bool GetProductInfo(nlohmann::json& info, int) override
    {
        if (productInfo.is_null())
            return false;
        info = productInfo;
        return true;
    }
    bool IsSoundDesignMode() const override { return soundDesign; }
    bool SupportsSysex() override { return sysex; }
    // No file is read. The call is logged as path, a bar and name, for example "a.syx|Bank", and
    // the caller's vector is replaced by the prepared presets, which may be empty.
    void ConvertSysexToPresets(const std::string& path, std::vector<PresetData>& presets,
                               const std::string& name) override
    {
        sysexCalls.push_back(path + "|" + name);
        presets = sysexPresets;
    }
    nlohmann::json productInfo;
    bool soundDesign = false;
    bool sysex = false;
    std::vector<PresetData> sysexPresets;
    std::vector<std::string> sysexCalls;
};

// The save popup as the toolbar sees it.
class FakeSavePopup : public DeclarativeUI::SmartComponent, public IPresetSavePopup
{
public:
    using SmartComponent::SmartComponent;
    // Keeps the listener, so a test can call it back in the way a real popup would. Preparing does
    // not show the popup; that takes a separate ShowSavePopup call, and the two are recorded
    // apart.
    void PrepareSave(const PresetDataId& preset, int child, SavePopupListener* saveListener, int number) override
    {
        prepared.push_back(preset);
        preparedChild = child;
        preparedNumber = number;
        listener = saveListener;
    }
    void ShowSavePopup() override
    {
        // Counts requests, not changes of visibility, so showing a popup that is already visible
        // still adds one.
        ++shown;
        setVisible(true);
    }
    std::vector<PresetDataId> prepared;
    // The value -1 means that PrepareSave has not been called yet.
    int preparedChild = -1, preparedNumber = -1, shown = 0;
    // Not owned, and kept until the next PrepareSave replaces it.
    SavePopupListener* listener = nullptr;
};

class ToolbarBuilder : public BuilderTestSupport::RecordingBuilder
{
public:
    using RecordingBuilder::RecordingBuilder;
    DeclarativeUI::SmartComponent* CreateComponent(const XmlNode& node, const std::string& title) override
    {
        // The fake has a tag of its own, matched before the base class sees the node, and is given
        // the title PresetSavePopup in the description. Other tags fall through to the recording
        // builder.
        if (NameOf(node) == "fakesavepopup")
            return new FakeSavePopup(title);
        return RecordingBuilder::CreateComponent(node, title);
    }
};

// The toolbar's buttons; any of them can be left out or given another tag.
inline std::string ToolbarButtons(const std::string& skip = {}, const std::string& nextTag = "button")
{
    const auto button = [&](const std::string& tag, const std::string& name, int x, int w,
                            const std::string& extra = {}) -> std::string {
        // Names are compared whole, and the default empty skip matches none of them, so all five
        // buttons are then produced. Leaving one out does not move the others, because each has a
        // fixed x.
        if (name == skip)
            return {};
        return "<" + tag + R"( x=")" + std::to_string(x) + R"(" y="0" w=")" + std::to_string(w) +
               R"(" h="40" title=")" + name + R"(" bg-color="#FF203040" )" + extra + "/>";
    };
    return button("button", "Toolbar_Preset_Preset", 0, 240,
                  R"(text-color="#FFFFFFFF" font="Inter-Regular.ttf" fontsize="20" text-x="4" monostable="1")") +
           button("button", "Toolbar_Preset_Previous", 250, 40, R"(monostable="1")") +
           button(nextTag, "Toolbar_Preset_Next", 300, 40, R"(monostable="1")") +
           button("button", "Toolbar_Preset_Favorite", 350, 40) + button("button", "Toolbar_Settings_Button", 400, 40);
}

// The parameters land at different depths: extra directly under the root before the styles, styles
// inside predefined-styles, attributes in the toolbar's opening tag and buttons as its children.
// The tag is used for both opening and closing, so another toolbar class can be built in the same
// place.
inline std::string ToolbarDescription(const std::string& tag, const std::string& attributes, const std::string& buttons,
                                      const std::string& extra = {}, const std::string& styles = {})
{
    return "<ui>" + extra + "<predefined-styles>" + styles + R"(</predefined-styles>
        <components x="0" y="0" w="900" h="600">
        <box title="Ground" x="0" y="0" w="900" h="600" bg-color="#FF000000">
        <)" +
           tag + R"( x="20" y="20" w="460" h="40" title="ToolbarPreset" )" + attributes + ">" + buttons + "</" + tag +
           R"(>
        </box>
        <fakesavepopup x="200" y="200" w="200" h="100" title="PresetSavePopup" hide="1"/>
        <message-popup x="300" y="200" w="400" h="200" title="MessagePopup" hide="1">)" +
           PopupChildren("MessagePopup") + "</message-popup></components></ui>";
}

class ToolbarFixture : public ::testing::Test
{
protected:
    void SetUp() override
    {
        auto owned = std::make_unique<ToolbarController>();
        // The raw pointer is taken before ownership moves to the manager, since owned is null
        // afterwards.
        controller = owned.get();
        controller->presetsFolder = folder.Path() / "Presets";
        manager.SetPresetBrowserController(std::move(owned));
        // The statements below need an open connection, so a failed open ends the setup here.
        ASSERT_TRUE(controller->Model().OpenDatabase(folder.Path()));
        // Instrument 0 gets a row but is left out of the model's own instrument list on the next
        // line.
        controller->Model().InsertInstruments({0, 3, 60});
        controller->Model().instruments = {3, 60};
        Run("INSERT INTO Packs (key_id, name, factory) VALUES (1, 'Bank A', 1), (2, 'Bank B', 0)");
        Run("INSERT INTO Types_V2 (key_id, name) VALUES (1, 'Bass'), (2, 'Keys')");
        Run("INSERT INTO Subtypes_V2 (key_id, name, type_key) VALUES (1, 'Sub Bass', 1)");
        Run("INSERT INTO Sound_Designers (key_id, name) VALUES (1, 'Ann')");
        // Edited returns a reference, so these assignments change the manager's edited preset in
        // place.
        PresetData& current = manager.Edited();
        current.mId.mName = "Lead";
        current.mId.mPackName = "Mine";
        current.mId.mInstrumentIdx = 3;
        current.mId.mType = "Keys";
        root.setSize(900, 600);
    }
    // Releases the builder while the fixture is still whole, because it was given pointers to
    // manager, midi and root, and the menu callback uses pick and shownMenus.
    void TearDown() override { builder.reset(); }

    // A failed assertion returns from this helper alone: the failure is reported with its SQL
    // text, but the caller goes on to its next statement.
    void Run(const std::string& sql) { ASSERT_EQ(controller->Model().Connection().Execute(sql), 0) << sql; }

    // Builds the description; the toolbar, its popups and its menu seam are then at hand.
    template <class T = BrowserToolbarPreset>
    T* Build(const std::string& attributes = {}, const std::string& buttons = ToolbarButtons(),
             const std::string& tag = "browser_toolbar_preset", const std::string& extra = {},
             const std::string& styles = {})
    {
        builder = std::make_unique<ToolbarBuilder>(&manager, &midi, &root);
        // Set before BuildUI so that the value is in place while the components are created.
        builder->GetContext().standalone = false;
        const std::filesystem::path path = folder.Path() / "ui" / "main.xml";
        std::filesystem::create_directories(path.parent_path());
        // The stream is a temporary that closes at the end of this statement, so the text is fully
        // on disk before BuildUI opens the file.
        std::ofstream(path, std::ios::binary) << ToolbarDescription(tag, attributes, buttons, extra, styles);
        if (!builder->BuildUI(path.string()))
            return nullptr;
        // A toolbar of a class other than T gives null here, the same answer as a failed build.
        auto* toolbar = dynamic_cast<T*>(builder->FindComponent("ToolbarPreset"));
        if (toolbar == nullptr)
            return nullptr;
        savePopup = dynamic_cast<FakeSavePopup*>(builder->FindComponent("PresetSavePopup"));
        popup = dynamic_cast<MessagePopup*>(builder->FindComponent("MessagePopup"));
        // Answers at once instead of opening a window. The menu is copied before the pick runs, so
        // shownMenus keeps the order of opening even when the picked action opens another menu.
        toolbar->menuShower = [this](juce::PopupMenu& menu, const juce::PopupMenu::Options&) {
            shownMenus.push_back(menu);
            return PickFrom(menu);
        };
        return toolbar;
    }

    // Runs the action of the item on the pick path (sub-menu labels, then the item) when the
    // menu holds it, as a user's pick would; answers its id.
    int PickFrom(const juce::PopupMenu& menu)
    {
        // Zero is what JUCE reports for a menu dismissed without a choice, so an empty pick acts
        // as a dismissal. A label that is not found gives the same answer.
        if (pick.empty())
            return 0;
        const juce::PopupMenu* current = &menu;
        // Descends through all labels but the last. For {"Banks", "Bank A"} it enters Banks once
        // and the loop below looks for Bank A; with a single label it does not run.
        for (size_t i = 0; i + 1 < pick.size() && current != nullptr; ++i)
            current = SubMenu(*current, pick[i]);
        if (current == nullptr)
            return 0;
        // The iterator stays on this level by default, and the first item with the label wins.
        for (juce::PopupMenu::MenuItemIterator it(*current); it.next();)
        {
            const juce::PopupMenu::Item& item = it.getItem();
            if (item.text.toStdString() == pick.back())
            {
                // Cleared before the action runs, because the action may open another menu, which
                // would otherwise be searched for the same path. A path that matched nothing is
                // kept.
                pick.clear();
                if (item.action)
                    item.action();
                // An item without an id must not answer 0, which would read as a dismissal, so it
                // answers 1.
                return item.itemID == 0 ? 1 : item.itemID;
            }
        }
        return 0;
    }

    // Declared first and so destroyed last, after the manager that owns the controller and its
    // database in this folder.
    TestSupport::TempFolder folder{"presettoolbar"};
    ToolbarManager manager;
    // Owned by the manager.
    ToolbarController* controller = nullptr;
    BasicMidiAssignmentManager midi;
    DeclarativeUI::SmartComponent root{"root"};
    std::unique_ptr<ToolbarBuilder> builder;
    FakeSavePopup* savePopup = nullptr;
    MessagePopup* popup = nullptr;
    // Labels from the outermost sub-menu to the item; used up by one successful pick.
    std::vector<std::string> pick;
    std::vector<juce::PopupMenu> shownMenus;
};

} // namespace PresetWidgetsTest
