/*
 * Gives widget tests a working preset manager whose browser model reads a real database, while
 * parameters and undo stay fake. For each test the fixture creates the controller, hands it to the
 * manager, opens the database in its own folder and fills it with rows of known keys, so tests can
 * add presets by number. Menus are checked as values: the helpers walk a juce::PopupMenu and
 * return labels, sub-menus or ids without showing it. Slots are called by name, and signals are
 * logged as strings in the order they arrive.
 */
#pragma once

// A preset manager over a fake parameter wrapper and a browser controller on a SQLite database
// in a temporary folder; helpers that read juce::PopupMenu values and record signals.

#include <gtest/gtest.h>

#include "TestBrowserController.h"
#include "BasicToolsTestSupport.h"
#include "core/presets/manager/IPresetManager.h"
#include "core/presets/manager/IPresetParamWrapper.h"
#include "core/presets/manager/IUndoSystem.h"
#include "language/signals/Signals.h"

#include <juce_gui_basics/juce_gui_basics.h>

#include <map>
#include <memory>
#include <string>
#include <vector>

namespace PresetWidgetsTest
{

using namespace Tarvel::JuceTarvelLib;

// Parameters 1..4 belong to parts 0..3; values live in one map.
class FakeWrapper : public IPresetParamWrapper
{
public:
    using IPresetParamWrapper::IPresetParamWrapper;

    void ApplyParameter(PresetData& preset, uint32_t id, unsigned) override
    {
        const std::string name = GetParameterPresetName(id);
        const auto found = preset.mParameters.find(name);
        // A value missing from the preset resets the live one to 0 instead of keeping it, so after
        // applying all ids nothing of the earlier preset remains in live.
        live[name] = found != preset.mParameters.end() ? found->second : 0.0f; // 0 is every default
        applied.push_back(id);
    }
    void CaptureParameter(PresetData& preset, uint32_t id, int) override
    {
        const std::string name = GetParameterPresetName(id);
        preset.mParameters[name] = live[name];
    }
    std::string GetParameterLabel(uint32_t id) override { return GetParameterPresetName(id); }
    std::string GetParameterPresetName(uint32_t id) override { return "P" + std::to_string(id); }
    // Id 1 gives part 0 and id 4 gives part 3. Ids start at 1; an id of 0 would wrap round to the
    // largest uint32_t.
    uint32_t GetParameterPart(uint32_t id) override { return id - 1; }
    // Slot and mode are ignored, so a caller wanting the parameters of one part has to sort them
    // out through GetParameterPart.
    std::vector<uint32_t> GetParameterIds(uint32_t, int) override { return {1, 2, 3, 4}; }

    std::map<std::string, float> live;
    std::vector<uint32_t> applied;
};

class Manager : public IPresetManager
{
public:
    Manager() { SetPresetParamWrapper(std::make_unique<FakeWrapper>(this)); }
    FakeWrapper& Wrapper() { return static_cast<FakeWrapper&>(*GetPresetParamWrapper()); }
    PresetData& Edited() { return mCurrentEditedPreset; }
    // Writes the field directly, with no call to the manager's own methods.
    void SetCurrentPartForTest(uint32_t part) { mCurrentPart = part; }
    IUndoSystem* GetUndoSystem() override { return undo; }
    bool IsFactoryEditAllowed() const override { return factoryEditAllowed; }
    // Null until a test sets it, and not owned: the undo object has to outlive its use by the
    // manager.
    IUndoSystem* undo = nullptr;
    bool factoryEditAllowed = false;
};

// Records what would be undone; replays nothing.
class FakeUndo : public IUndoSystem
{
public:
    void AddAction(std::function<void()>, std::function<void()>, const std::string& name) override
    {
        // Both callbacks are dropped, so only the name can be checked. One action "Load" inside a
        // transaction "Edit" leaves "begin Edit", "Load", "end".
        labels.push_back(name);
    }
    bool IsRecordingEnabled() const override { return true; }
    void SetRecordingSuspended(bool) override {}
    bool IsBusy() const override { return false; }
    void BeginTransaction(const std::string& name, bool) override { labels.push_back("begin " + name); }
    void EndTransaction(bool) override { labels.push_back("end"); }
    bool IsTransactionBlocked() const override { return false; }
    std::vector<std::string> labels;
};

// Records the texts and numbers of the signals connected to it.
class SignalLog : public DeclarativeUI::Slots
{
public:
    SignalLog()
    {
        // The slot names stand for argument lists. All of them write to one list without saying
        // which slot ran, so the number 5 and the text "5" look the same; a pair of 3 and 7
        // becomes "3,7".
        RegisterSlot<void(const std::string&)>("text", [this](const std::string& t) { events.push_back(t); });
        RegisterSlot<void(int)>("number", [this](int v) { events.push_back(std::to_string(v)); });
        RegisterSlot<void(int, int)>(
            "pair", [this](int a, int b) { events.push_back(std::to_string(a) + "," + std::to_string(b)); });
        RegisterSlot<void(const std::string&, int)>(
            "text_number", [this](const std::string& t, int v) { events.push_back(t + "," + std::to_string(v)); });
        RegisterSlot<void()>("none", [this] { events.push_back("-"); });
    }
    // Listens to that signal of the source under a slot of matching arguments.
    void Listen(DeclarativeUI::Signals& source, const std::string& signal, const std::string& slot)
    {
        // The slot has to be the one whose arguments fit the signal, and a refused connection
        // fails the test. The connector itself lives only for this statement.
        ASSERT_TRUE(DeclarativeUI::SignalConnector(&source, this).ConnectSignalToSlot(signal, slot)) << signal;
    }
    std::vector<std::string> events;
};

// Calls a slot of the object by its name.
template <typename Sig, typename... Args>
void CallSlot(DeclarativeUI::Slots& target, const std::string& name, Args... args)
{
    // Sig must be exactly the signature the slot was registered with, or any_cast throws. The
    // arguments need only convert to it, so a string literal will do for a const std::string&.
    DeclarativeUI::SignalSlotEntry slot;
    ASSERT_TRUE(target.GetSlot(name, slot)) << name;
    boost::any_cast<std::function<Sig>>(slot.value)(args...);
}

// The labels of a menu's items (separators and headers left out), a sub-menu by its label,
// and the identifier of an item by its label, searched depth first.
inline std::vector<std::string> Labels(const juce::PopupMenu& menu);
// Looks at the top level only and returns a pointer into the menu, valid while that menu lives
// unchanged.
inline const juce::PopupMenu* SubMenu(const juce::PopupMenu& menu, const std::string& label);
// Looks through nested menus too. The pointer belongs to the menu, so do not call this on a
// temporary and keep the result.
inline const juce::PopupMenu::Item* FindItem(const juce::PopupMenu& menu, const std::string& label);
// Sub-menus named by the path, then the item's identifier (0 when missing).
inline int ItemId(const juce::PopupMenu& menu, const std::vector<std::string>& path);

// A database with instruments 3 and 60, packs "Bank A" (factory), "Bank B" (user) and two empty
// ones, and types "Bass", "Keys", "arp".
class DatabaseFixture : public ::testing::Test
{
protected:
    void SetUp() override;

    PresetBrowserModel& Model() { return controller->Model(); }
    // Zero is SQLite's success code; on a failure the statement itself is printed. The assertion
    // leaves only Run, not the test that called it.
    void Run(const std::string& sql) { ASSERT_EQ(Model().Connection().Execute(sql), 0) << sql; }
    // type: 1 Bass (subtype Sub Bass), 2 Keys, 3 arp.
    void AddPreset(const std::string& name, int pack, int type, int instrument = 3, int mode = 0);
    // The manager's current preset: a single of that instrument.
    void SetCurrent(uint32_t instrument, PresetMode mode = eMode_Single);

    // Declared first and so destroyed last: the manager, which owns the controller and its model,
    // is gone before the folder object is.
    TestSupport::TempFolder folder{"presetwidgets"};
    Manager manager;
    // Not owning; it points at the controller the manager holds, and is null until SetUp has run.
    TestSupport::TestBrowserController* controller = nullptr;
};

inline std::vector<std::string> Labels(const juce::PopupMenu& menu)
{
    std::vector<std::string> labels;
    for (juce::PopupMenu::MenuItemIterator it(menu); it.next();)
    {
        const juce::PopupMenu::Item& item = it.getItem();
        // An entry that opens a sub-menu contributes its own label, but the labels inside it are
        // not listed.
        if (!item.isSeparator && !item.isSectionHeader)
            labels.push_back(item.text.toStdString());
    }
    return labels;
}

inline const juce::PopupMenu* SubMenu(const juce::PopupMenu& menu, const std::string& label)
{
    // An ordinary item with the same label is passed over, as it has no sub-menu; the search goes
    // on to later entries.
    for (juce::PopupMenu::MenuItemIterator it(menu); it.next();)
        if (it.getItem().text.toStdString() == label && it.getItem().subMenu != nullptr)
            return it.getItem().subMenu.get();
    return nullptr;
}

inline const juce::PopupMenu::Item* FindItem(const juce::PopupMenu& menu, const std::string& label)
{
    // The true makes the iterator enter sub-menus. An entry comes before its own contents, and the
    // first match wins when a label occurs twice.
    for (juce::PopupMenu::MenuItemIterator it(menu, true); it.next();)
        if (it.getItem().text.toStdString() == label)
            return &it.getItem();
    return nullptr;
}

inline int ItemId(const juce::PopupMenu& menu, const std::vector<std::string>& path)
{
    const juce::PopupMenu* current = &menu;
    // Stops one short of the end, as the last label names an item and not a menu. For {"File",
    // "Open"} it steps into "File" once, then "Open" is looked up below.
    for (size_t i = 0; i + 1 < path.size() && current != nullptr; ++i)
        current = SubMenu(*current, path[i]);
    // Covers a sub-menu that was not found and an empty path, for which path.back() would be
    // undefined.
    if (current == nullptr || path.empty())
        return 0;
    for (juce::PopupMenu::MenuItemIterator it(*current); it.next();)
        if (it.getItem().text.toStdString() == path.back())
            return it.getItem().itemID;
    return 0;
}

inline void DatabaseFixture::SetUp()
{
    auto owned = std::make_unique<TestSupport::TestBrowserController>();
    // Taken before the move below, which leaves owned empty; the object itself stays at the same
    // address.
    controller = owned.get();
    controller->presetsFolder = folder.Path() / "Presets";
    manager.SetPresetBrowserController(std::move(owned));
    // Has to come before the inserts, which need an open connection. If it fails, the rest of
    // SetUp is skipped.
    ASSERT_TRUE(Model().OpenDatabase(folder.Path()));
    Model().InsertInstruments({3, 60});
    // The model's own list is set apart from the rows just inserted; both hold the same two
    // instruments.
    Model().instruments = {3, 60};
    Model().primarySortKey = 1;
    // The keys are written out so that tests can use them as numbers: pack 2 in AddPreset is "Bank
    // B".
    Run("INSERT INTO Packs (key_id, name, factory) VALUES (1, 'Bank A', 1), (2, 'Bank B', 0), "
        "(3, 'Empty User', 0), (4, 'Empty Factory', 1)");
    Run("INSERT INTO Types_V2 (key_id, name) VALUES (1, 'Bass'), (2, 'Keys'), (3, 'arp')");
    // Subtype n belongs to type n, one for each type. AddPreset relies on this pairing.
    Run("INSERT INTO Subtypes_V2 (key_id, name, type_key) VALUES (1, 'Sub Bass', 1), (2, 'Soft', 2), (3, 'Up', 3)");
    Run("INSERT INTO Sound_Designers (key_id, name) VALUES (1, 'Ann')");
    SetCurrent(3);
}

inline void DatabaseFixture::AddPreset(const std::string& name, int pack, int type, int instrument, int mode)
{
    // The pack is part of the path, so "Lead" in packs 1 and 2 gets "Lead-1" and "Lead-2". Only
    // the path is stored; no file is written.
    const std::string path = (folder.Path() / (name + "-" + std::to_string(pack))).string();
    // The type is bound twice, as type and as subtype, which fits because their keys match. The
    // designer is always row 1 and the save time is the same for all, so sorting by either cannot
    // tell these presets apart.
    ASSERT_EQ(Model().Connection().Execute(
                  "INSERT INTO Preset_Id (name, type_v2, subtype_v2, instrument_key, sound_designer, pack, file_path, "
                  "time_last_save, mode) VALUES (?, ?, ?, ?, 1, ?, ?, '5', ?)",
                  {name, int64_t{type}, int64_t{type}, int64_t{instrument}, int64_t{pack}, path, int64_t{mode}}),
              0);
}

inline void DatabaseFixture::SetCurrent(uint32_t instrument, PresetMode mode)
{
    PresetData& current = manager.Edited();
    // Starts from a blank preset so that no name, pack or parameter value of the previous one
    // survives; only the instrument and mode are then filled in.
    current = PresetData();
    current.mId.mInstrumentIdx = instrument;
    current.mId.mMode = mode;
}

} // namespace PresetWidgetsTest
