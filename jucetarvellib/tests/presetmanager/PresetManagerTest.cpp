// The preset manager base: notifications, the current preset, the save checks and names, saving
// into a temporary presets root, single/multi conversions and the parameter wrapper.
#include <gtest/gtest.h>

#include "MessagePump.h"
#include "BasicToolsTestSupport.h"
#include "CException.h"
#include "PresetManagerTestSupport.h"
#include "rest/presetbrowser/controller/PresetBrowserController.h"
#include "core/presets/manager/IUndoSystem.h"
#include "core/presets/manager/PresetLoader.h"
#include "core/presets/manager/SoundDesignModes.h"
#include "core/presets/taxonomy/ProductCatalogue.h"

#include <chrono>
#include <fstream>
#include <set>
#include <thread>

using namespace PresetManagerTest;
using namespace std::chrono_literals;
using TestSupport::LogCapture;
using TestSupport::TempFolder;

namespace
{

// Names the browser reports as taken; every save registered.
class NamesController : public PresetBrowserController
{
public:
    bool IsPackNameTaken(const std::string& name) override { return takenPacks.count(name) != 0; }
    bool IsPresetNameTaken(const std::string& name) override { return takenPresets.count(name) != 0; }
    // Kind 0 looks the pack name up and any other kind the preset name, so a test steers both
    // kinds of clash with the two sets below.
    bool HasSaveClash(const PresetDataId& id, int kind) override
    {
        return kind == 0 ? takenPacks.count(id.mPackName) != 0 : takenPresets.count(id.mName) != 0;
    }
    // Keeps name and path as one "name@path" string; the count of entries tells a test how many
    // saves reached the browser.
    void RegisterSavedPreset(const PresetDataId& id, const std::string& path, int, bool) override
    {
        registered.push_back(id.mName + "@" + path);
    }
    std::set<std::string> takenPacks, takenPresets;
    std::vector<std::string> registered;
};

// Logs where transactions begin and end, in call order, and drops the undo and redo callbacks. It
// reports recording as enabled and itself as neither busy nor blocked, so nothing here holds a
// transaction back.
class RecordingUndo : public IUndoSystem
{
public:
    void AddAction(std::function<void()>, std::function<void()>, const std::string&) override {}
    bool IsRecordingEnabled() const override { return true; }
    void SetRecordingSuspended(bool) override {}
    bool IsBusy() const override { return false; }
    void BeginTransaction(const std::string& name, bool) override { log.push_back("begin " + name); }
    void EndTransaction(bool) override { log.push_back("end"); }
    bool IsTransactionBlocked() const override { return false; }
    std::vector<std::string> log;
};

// Hands the manager a recorder it owns itself, so a test can read the transactions back through
// the undo member.
class UndoManager : public Manager
{
public:
    IUndoSystem* GetUndoSystem() override { return &undo; }
    RecordingUndo undo;
};

} // namespace

// Checks both delivery routes: a post on the message thread reaches the listener before the call
// returns, one from another thread waits for the message loop.
TEST(PresetManagerNotifications, AtOnceOnTheMessageThreadLaterFromAnother)
{
    Manager manager;
    Recorder recorder;
    manager.AddListener(&recorder);
    manager.AddListener(&recorder); // kept once
    manager.PostNotification(IPresetManager::kCurrentPresetChanged);
    EXPECT_EQ(recorder.events, std::vector<std::string>{"current"});

    // Joining first means the post has finished before the count is checked. A count still at 1
    // therefore shows an event waiting for the loop, not a slow thread.
    std::thread([&manager] { manager.PostNotification(IPresetManager::kPresetManagerChanged); }).join();
    manager.PostNotification(7); // ignored
    EXPECT_EQ(recorder.events.size(), 1u) << "not before the message loop runs";
    // Returns as soon as the second event arrives and gives up after five seconds. The ignored
    // code 7 adds nothing, so the two events are "current" and "manager".
    EXPECT_TRUE(TestSupport::PumpMessagesUntil([&] { return recorder.events.size() == 2; }, 5s));
    EXPECT_EQ(recorder.events.back(), "manager");
    manager.RemoveListener(&recorder);
    // Removing a listener that is already gone must be harmless. The recorder is destroyed before
    // the manager, being declared after it, so it has to be unregistered by here.
    manager.RemoveListener(&recorder);
}

// Follows what is shown for a two-part multi, first with no listener and then with one, and the
// mark that showing a child sets.
TEST(PresetManagerNotifications, ShownIdentityAndModifiedMark)
{
    Manager manager;
    PresetData multi;
    multi.mId = Identity("Bank", "Multi", 60);
    multi.mId.mMode = eMode_Multi;
    multi.mChildren = {Identity("Bank", "Part A"), Identity("Bank", "Part B")};
    manager.SetCurrentPreset(multi, "/presets/Multi", 0);
    EXPECT_EQ(manager.GetModifiedMark(), "");

    // Part 0 means the multi itself, and the child index counts from 0. The mark becomes "*" even
    // though nobody listens.
    manager.ShowChildPreset({}, 0, 1);
    EXPECT_EQ(manager.GetModifiedMark(), "*");
    EXPECT_EQ(manager.GetShownPresetId().mName, "") << "no listener: the shown identity stays";

    Recorder recorder;
    manager.AddListener(&recorder);
    manager.ShowChildPreset({}, 0, 1);
    // Part numbers count from 1, so part 2 is mChildren[1], "Part B". It has no children to choose
    // from, so index 5 is dropped and the event carries -1.
    manager.ShowChildPreset({}, 2, 5); // part 2 is a single: the part itself
    manager.SetChildPresetName(Identity("Bank", "Renamed"), 0, 0);
    // Index 9 is beyond the two children, so no event follows: four calls give three events.
    manager.SetChildPresetName(Identity("Bank", "Nowhere"), 0, 9);
    EXPECT_EQ(recorder.events,
              (std::vector<std::string>{"shown Part B 0 1", "shown Part B 2 -1", "shown Renamed 0 0"}));
    manager.RemoveListener(&recorder);
}

// Covers three ways of setting the current preset: whole with no path, into one part of a multi,
// and into a part that does not exist.
TEST(PresetManagerCurrentPreset, EmptyPathMultiPartAndBadPart)
{
    TempFolder root("presetmanager");
    Manager manager;
    auto controller = std::make_unique<PresetBrowserController>();
    controller->presetsFolder = root.Path();
    manager.SetPresetBrowserController(std::move(controller));

    LogCapture log;
    PresetData single;
    single.mId = Identity("My Bank", "Lead");
    single.mParameters = {{"Cutoff", 0.5f}};
    // With an empty path the manager builds one from the controller's presets folder, the
    // instrument name, "User", the bank and the preset name, and logs the result.
    manager.SetCurrentPreset(single, {}, 0);
    const auto expected = root.Path() / PresetTaxonomy::GetInstrumentName(3, true) / "User" / "My Bank" / "Lead";
    EXPECT_EQ(manager.GetCurrentPresetPath(), expected);
    EXPECT_TRUE(log.Contains("SetCurrentPreset -> Got an empty path, set path to " + expected.string()));

    // Part 2 of a multi replaces only that part.
    PresetData multi;
    multi.mId = Identity("My Bank", "Multi", 60);
    multi.mId.mMode = eMode_Multi;
    multi.mChildren = {Identity("B", "One", 3), Identity("B", "Two", 5)};
    multi.mChildrenOfParts = {{}, {}};
    multi.mParameters = {{"_Slot2_Volume", 0.75f}};
    manager.SetCurrentPreset(multi, "/p/Multi", 0);
    // The incoming preset is itself a multi whose second entry, second child list and "_Slot2_"
    // parameter hold the new data. Its first child "x" must not reach the current preset.
    PresetData part;
    part.mId = Identity("B", "New Two", 7);
    part.mId.mMode = eMode_Multi;
    part.mChildren = {Identity("B", "x"), Identity("B", "New Two", 7)};
    part.mChildrenOfParts = {{}, {Identity("B", "inner")}};
    part.mParameters = {{"_Slot2_Volume", 0.25f}};
    // Set beforehand so that the check below can tell a flag left alone from one that the part
    // load cleared.
    manager.SetModified(true);
    // Part 2 replaces mChildren[1] and leaves "One" at index 0. The part's instrument key goes
    // from 5 to 7, its child list from none to one entry, and the slot's volume from 0.75 to 0.25.
    manager.SetCurrentPreset(part, "/p/part", 2);
    const PresetData& current = manager.GetCurrentEditedPreset();
    ASSERT_EQ(current.mChildren.size(), 2u);
    EXPECT_EQ(current.mChildren[0].mName, "One");
    EXPECT_EQ(current.mChildren[1].mName, "New Two");
    EXPECT_EQ(current.mId.mInstrumentPart2, 7u);
    EXPECT_EQ(current.mChildrenOfParts[1].size(), 1u);
    EXPECT_FLOAT_EQ(current.mParameters.at("_Slot2_Volume"), 0.25f);
    EXPECT_TRUE(manager.IsModified()) << "a part leaves the modified flag";

    // A part the current preset cannot hold changes nothing.
    PresetData beyond = part;
    // Five lists make the incoming preset long enough for part 5, so the refusal has to come from
    // the current preset, which holds two parts.
    beyond.mChildrenOfParts.resize(5);
    // Held by value, so the comparison is with the state before the call and not with the live
    // object.
    const PresetData before = manager.GetCurrentEditedPreset();
    manager.SetCurrentPreset(beyond, "/p/beyond", 5);
    EXPECT_EQ(manager.GetCurrentEditedPreset(), before);
    // The path is still the one given with the earlier part load: that load did change the path,
    // the refused one did not.
    EXPECT_EQ(manager.GetCurrentPresetPath(), std::filesystem::path("/p/part"));
}

// Runs a table of identities through the check; each row states the exact title and message the
// user would see.
TEST(PresetManagerSaving, ChecksBeforeSave)
{
    Manager manager;
    // Starts from an identity that passes and applies one change, so a row can fail for one reason
    // only.
    const auto with = [](auto change) {
        PresetDataId id = Identity("Bank", "Lead");
        change(id);
        return id;
    };
    // An empty title marks a row that must pass, which is why the loop derives the expected ok
    // value from it. "FACTORY" appears twice: refused normally, accepted in sound-design mode.
    const struct
    {
        PresetDataId id;
        bool soundDesign;
        std::string title, message;
    } cases[] = {
        {with([](PresetDataId&) {}), false, "", ""},
        {with([](PresetDataId& i) { i.mName.clear(); }), false, "Missing information", "Preset's name is mandatory"},
        {with([](PresetDataId& i) { i.mSoundDesigner.clear(); }), false, "Missing information",
         "Author's name is mandatory"},
        {with([](PresetDataId& i) { i.mPackName.clear(); }), false, "Missing information", "Bank's name is mandatory"},
        {with([](PresetDataId& i) { i.mType.clear(); }), false, "Missing information", "Type's name is mandatory"},
        {with([](PresetDataId& i) { i.mPackName = "FACTORY"; }), false, "Reserved bank name",
         "FACTORY is a reserved bank name"},
        {with([](PresetDataId& i) { i.mPackName = "FACTORY"; }), true, "", ""},
        {with([](PresetDataId& i) { i.mPackName = " Bank"; }), false, "Action canceled",
         "This bank name cannot start or end with a space."},
        {with([](PresetDataId& i) { i.mName = "Lead."; }), false, "Action canceled",
         "This preset name cannot start or end with a dot."},
    };
    for (const auto& c : cases)
    {
        // One manager serves all the rows, so the mode is set again for each and cannot carry over
        // from the row before.
        manager.soundDesign = c.soundDesign;
        const SaveCheckResult result = manager.CheckPresetBeforeSave(c.id);
        EXPECT_EQ(result.ok, c.title.empty()) << c.message;
        EXPECT_EQ(result.title, c.title);
        EXPECT_EQ(result.message, c.message);
    }
}

// Pins down how a taken name is changed: a numeric ending is replaced, a long name is shortened,
// and any other ending is kept.
TEST(PresetManagerSaving, UniqueNames)
{
    Manager manager;
    std::string pack = "Pads_12";
    manager.MakePackNameUnique(pack);
    EXPECT_EQ(pack, "Pads_12") << "no controller: no name is taken";

    auto owned = std::make_unique<NamesController>();
    // Taken before the move below, because the manager owns the controller from then on; the
    // reference lets the test go on changing the taken names.
    NamesController& controller = *owned;
    manager.SetPresetBrowserController(std::move(owned));
    controller.takenPacks = {"Pads_12", "Pads_1", std::string(30, 'x')};
    // "Pads_12" is taken, so its number is dropped and counting starts again at 1: "Pads_1" is
    // taken too, "Pads_2" is free.
    manager.MakePackNameUnique(pack);
    EXPECT_EQ(pack, "Pads_2");
    std::string longPack(30, 'x');
    // The taken name of 30 characters is cut to 22 before the suffix goes on, giving 24 in all.
    manager.MakePackNameUnique(longPack);
    EXPECT_EQ(longPack, std::string(22, 'x') + "_1");

    controller.takenPresets = {"Lead_x"};
    PresetDataId id = Identity("Bank", "Lead_x");
    // The "_x" ending is not a number, so it stays part of the name and "_1" is added after it.
    manager.MakePresetNameUnique(id);
    EXPECT_EQ(id.mName, "Lead_x_1");
}

// Saves one preset twice, first without and then with making it current, then tries a bank name
// that must be refused and a manager without a parameter wrapper.
TEST(PresetManagerSaving, SavesUnderTheUserFolderAndReadsBackEqual)
{
    TempFolder root("presetsave");
    Manager manager;
    manager.SetUserPresetsBase(root.Path());
    PresetData preset;
    preset.mId = Identity("My Bank", "Lead");
    preset.mId.mArtist = "Someone";

    // A copy of the state before the save, needed to show that saving with the last argument false
    // leaves the current preset alone.
    const PresetData before = manager.GetCurrentEditedPreset();
    ASSERT_TRUE(manager.SaveCurrentPreset(preset, 0, false));
    const auto file = root.Path() / PresetTaxonomy::GetInstrumentName(3, true) / "User" / "My Bank" / "Lead";
    PresetData read;
    ASSERT_TRUE(PresetData::ReadPresetFile(file, read, 0));
    // The preset passed in has no parameters of its own; the 0.25 in the file comes from the
    // wrapper.
    EXPECT_FLOAT_EQ(read.mParameters.at("Cutoff"), 0.25f) << "the live values are saved";
    EXPECT_TRUE(read.mId.mArtist.empty()) << "outside sound-design mode";
    EXPECT_EQ(manager.GetCurrentEditedPreset(), before) << "not made current";
    EXPECT_TRUE(manager.GetCurrentPresetPath().empty());

    // With the last argument true the same save also updates the current path and identity.
    ASSERT_TRUE(manager.SaveCurrentPreset(preset, 0, true));
    EXPECT_EQ(manager.GetCurrentPresetPath(), file);
    EXPECT_EQ(manager.GetCurrentEditedPreset().mId.mName, "Lead");

    // A bank that is not a plain name writes nothing anywhere.
    LogCapture log;
    // Joined to the "User" folder, "../x" would lead to a folder "x" beside it, which is the place
    // checked below. The refused save must also leave the current path as it was.
    preset.mId.mPackName = "../x";
    EXPECT_FALSE(manager.SaveCurrentPreset(preset, 0, true));
    EXPECT_TRUE(log.Contains("could not save to file "));
    EXPECT_FALSE(std::filesystem::exists(root.Path() / PresetTaxonomy::GetInstrumentName(3, true) / "x"));
    EXPECT_EQ(manager.GetCurrentPresetPath(), file);

    Manager noWrapper(false);
    // The preset still carries the refused bank name, yet the result is an exception and not
    // false: the missing wrapper takes precedence over the bank check.
    EXPECT_THROW(noWrapper.SaveCurrentPreset(preset, 0, true), Tarvel::CException);
}

// Imports three presets from two packs and expects them together in one new pack, with clashing
// names changed and an unusable one left out.
TEST(PresetManagerSaving, ImportFilesEveryPresetUnderOneFreePack)
{
    TempFolder root("presetimport");
    Manager manager;
    manager.SetUserPresetsBase(root.Path());
    auto owned = std::make_unique<NamesController>();
    NamesController& controller = *owned;
    manager.SetPresetBrowserController(std::move(owned));
    controller.takenPacks = {"Imported"};
    controller.takenPresets = {"Bass"};

    std::vector<PresetData> presets(3);
    presets[0].mId = Identity("Imported", "Bass");
    // The factory flag does not change the destination: the file is still expected under "User".
    presets[0].mId.mIsFactory = true;
    presets[1].mId = Identity("Other", "Keys");
    presets[2].mId = Identity("Imported", "..");
    LogCapture log;
    // "Imported" is taken, so the whole batch goes to "Imported_1", including "Keys", which came
    // from "Other". "Bass" is taken as well and becomes "Bass_1".
    manager.AddPresetsToDataBase(presets);
    const auto user = root.Path() / PresetTaxonomy::GetInstrumentName(3, true) / "User";
    EXPECT_TRUE(std::filesystem::exists(user / "Imported_1" / "Bass_1"));
    EXPECT_TRUE(std::filesystem::exists(user / "Imported_1" / "Keys"));
    EXPECT_TRUE(log.Contains("Import : could not save to file ")) << "the preset named \"..\" is skipped";
    // Two of three: a preset that could not be written is not registered with the browser, and its
    // failure does not stop the others.
    EXPECT_EQ(controller.registered.size(), 2u);
}

// Checks how many parts each instrument gets when a single becomes a multi, that repeating the
// conversion does nothing, and the way back to a single.
TEST(PresetManagerParts, SingleAndMultiConversions)
{
    const struct
    {
        uint32_t instrument;
        size_t parts;
    } counts[] = {{13, 12}, {26, 10}, {60, 2}, {7, 2}, {3, 0}};
    for (const auto& c : counts)
    {
        UndoManager manager;
        PresetData preset;
        preset.mId = Identity("Bank", "Single", c.instrument);
        manager.SetCurrentPreset(preset, "/p", 0);
        manager.ConvertCurrentEditedPresetFromSingleToMulti(false);
        const PresetData& current = manager.GetCurrentEditedPreset();
        EXPECT_EQ(current.mId.mMode, eMode_Multi);
        EXPECT_EQ(current.mChildren.size(), c.parts) << c.instrument;
        EXPECT_EQ(manager.undo.log, (std::vector<std::string>{"begin Convert to Multi", "end"}));

        Recorder recorder;
        manager.AddListener(&recorder);
        // On a preset that is already multi the call returns without an event or a transaction, so
        // the log keeps its one begin and one end.
        manager.ConvertCurrentEditedPresetFromSingleToMulti(false);
        EXPECT_TRUE(recorder.events.empty()) << "already multi";
        EXPECT_EQ(manager.undo.log.size(), 2u);
        // The recorder lives for one pass of the loop, so it is taken off the manager before it
        // goes out of scope.
        manager.RemoveListener(&recorder);
    }

    Manager manager;
    PresetData multi;
    multi.mId = Identity("Bank", "Second", 60);
    multi.mId.mMode = eMode_Multi;
    multi.mChildren = {Identity("B", "First"), Identity("B", "Second")};
    manager.SetCurrentPreset(multi, "/p", 0);
    // The number 2 does not name the part that survives: the result is "First", the other child,
    // now in single mode.
    manager.TurnMultiToSingle(2);
    EXPECT_EQ(manager.GetCurrentEditedPreset().mId.mName, "First");
    EXPECT_EQ(manager.GetCurrentEditedPreset().mId.mMode, eMode_Single);

    // The edited part of a multi always has its list.
    manager.SetEditedPart(2);
    // Empties the lists behind the manager's back. Asking for part 2's list must then grow them to
    // two entries, so that the result is an empty list and not an access out of range.
    manager.Edited().mChildrenOfParts.clear();
    EXPECT_TRUE(manager.GetEditedChildrenList().empty());
    EXPECT_EQ(manager.GetCurrentEditedPreset().mChildrenOfParts.size(), 2u);
}

// The transaction name is built from the slot and the preset's name, and the load reports success
// and closes its transaction even though the preset stays empty.
TEST(PresetManagerParts, LoadingIntoAPartNamesItsTransaction)
{
    UndoManager manager;
    auto controller = std::make_unique<PresetBrowserController>(); // knows no file: the preset stays empty
    manager.SetPresetBrowserController(std::move(controller));
    PresetDataId id = Identity("Bank", "Pluck");
    EXPECT_TRUE(manager.LoadPresetIntoPart(id, -1, 0));
    EXPECT_EQ(manager.undo.log, (std::vector<std::string>{"begin Single 1 Load : Pluck", "end"}));
}

// Exercises the wrapper in turn: which slot's ids are asked for, an empty slot, version stamps,
// the ids of one part, and copying a part.
TEST(PresetParamWrapper, SlotsVersionsAndPartCopy)
{
    Manager manager;
    FakeWrapper& wrapper = manager.Wrapper();
    PresetData single;
    single.mId = Identity("Bank", "Single", 60);
    wrapper.LoadPreset(single, 2, 0);
    EXPECT_EQ(wrapper.askedSlots, std::vector<uint32_t>{0}) << "a single of the multi player takes slot 0's ids";

    // An empty slot: every id applied, no hook, no version stamped.
    PresetData emptySlot;
    emptySlot.mId = Identity("Bank", "Multi", 60);
    emptySlot.mId.mMode = eMode_Multi;
    // The second child has neither bank nor name, which is what makes slot 2 empty.
    emptySlot.mChildren = {Identity("B", "One"), Identity("", "")};
    // The load above may have left entries behind, so both records are reset before the next call
    // is measured.
    wrapper.applied.clear();
    wrapper.hooks = 0;
    // The ids are expected back as 2 then 1, so the order given is the order applied, without
    // sorting.
    EXPECT_TRUE(wrapper.ApplyPresetParameters({2, 1}, emptySlot, 2, 0));
    EXPECT_EQ(wrapper.applied, (std::vector<uint32_t>{2, 1}));
    EXPECT_EQ(wrapper.hooks, 0);
    EXPECT_TRUE(emptySlot.mId.mInstrumentVersion.empty());

    EXPECT_EQ(wrapper.GetInstrumentVersion(0), "1.3.1.1122");
    // A key with no known version gives "0" and not an empty string.
    EXPECT_EQ(wrapper.GetInstrumentVersion(200), "0");
    PresetData oneChild;
    oneChild.mChildren = {Identity("B", "One", 0)};
    oneChild.mId.mInstVersionPart2 = "keep";
    // The one child has key 0, so the preset's own version and that of part 1 are filled in. There
    // is no second child, so the part 2 version keeps its old text.
    wrapper.RefreshInstrumentVersions(oneChild);
    EXPECT_EQ(oneChild.mId.mInstrumentVersion, "1.3.1.1122");
    EXPECT_EQ(oneChild.mId.mInstVersionPart1, "1.3.1.1122");
    EXPECT_EQ(oneChild.mId.mInstVersionPart2, "keep");

    // Parts keep the order the wrapper gives; a copy of a slot's part loses the slot prefix.
    wrapper.parameters = {{1, {"_Slot1_A", 1}}, {2, {"_Slot1_B", 2}}, {3, {"_Slot1_C", 1}}};
    wrapper.live = {{"_Slot1_A", 0.1f}, {"_Slot1_B", 0.2f}, {"_Slot1_C", 0.3f}};
    EXPECT_EQ(wrapper.GetParameterIdsOfPart(1, 1), (std::vector<uint32_t>{1, 3}));
    const PresetData captured = wrapper.CapturePart(1, 1);
    EXPECT_EQ(captured.mParameters.size(), 2u);

    // Copying part 1 of the instrument in the multi player's slot 1 onto its part 2.
    PresetData multi;
    multi.mId = Identity("Bank", "Multi", 60);
    multi.mId.mMode = eMode_Multi;
    multi.mChildren = {Identity("B", "Patches", 4)};
    manager.SetCurrentPreset(multi, "/p", 0);
    manager.SetEditedPart(1);
    // The parts of the instrument inside the slot count from 0 here: "Patch1" is part 0 and
    // "Patch2" is part 1.
    wrapper.parameters = {{1, {"_Slot1_Patch1_Cutoff", 0}}, {2, {"_Slot1_Patch2_Cutoff", 1}}};
    wrapper.live = {{"_Slot1_Patch1_Cutoff", 0.7f}, {"_Slot1_Patch2_Cutoff", 0.1f}};
    // Copies part 0 onto part 1 of the slot being edited, which is why the edited part is set
    // first. Patch 2 goes from 0.1 to 0.7 and the source keeps its 0.7.
    EXPECT_TRUE(manager.CopyPart(0, 1));
    EXPECT_FLOAT_EQ(wrapper.live["_Slot1_Patch2_Cutoff"], 0.7f);
    EXPECT_FLOAT_EQ(wrapper.live["_Slot1_Patch1_Cutoff"], 0.7f);
}

// Writes the two marker files in several combinations and checks which modes result.
TEST(SoundDesignModes, MarkerFiles)
{
    TempFolder user("modes-user");
    TempFolder system("modes-system");
    // The first two columns are the files to create, the last three the expected modes. Validator
    // mode is on in one row, where its marker exists and the sound-design file does not: a
    // sound-design file that says "0" still keeps it off.
    const struct
    {
        const char* soundDesign; // nullptr: no file
        bool validator;
        bool file, enabled, validatorMode;
    } cases[] = {
        {nullptr, false, false, false, false}, {nullptr, true, false, false, true},  {"", true, true, true, false},
        {"1", false, true, true, false},       {"0 off", false, true, false, false}, {"0", true, true, false, false},
    };
    for (const auto& c : cases)
    {
        // Clears what the previous row left; removing a file that does not exist is no error.
        // Without this a row that expects no file would see the old one.
        std::filesystem::remove(user.Path() / "sounddesignmode.txt");
        std::filesystem::remove(system.Path() / "validatormode.txt");
        // The temporary stream closes at the end of the statement, so the text is on disk before
        // the modes are read.
        if (c.soundDesign != nullptr)
            std::ofstream(user.Path() / "sounddesignmode.txt") << c.soundDesign;
        if (c.validator)
            std::ofstream(system.Path() / "validatormode.txt") << "";
        const SoundDesignModes modes = GetSoundDesignModes(user.Path().string(), system.Path().string());
        EXPECT_EQ(modes.soundDesignFile, c.file) << (c.soundDesign ? c.soundDesign : "none");
        EXPECT_EQ(modes.soundDesignEnabled, c.enabled);
        EXPECT_EQ(modes.validatorMode, c.validatorMode);
    }
}

// Takes a multi with two slots through a save and a read, to show that both children and the
// values of the second slot survive.
TEST(PresetManagerSaving, SavesATwoSlotMulti)
{
    TempFolder root("presetsavemulti");
    LogCapture log;
    Manager manager;
    manager.SetUserPresetsBase(root.Path());
    manager.Wrapper().parameters = {{1, {"_Slot1_Cutoff", 1}}, {2, {"_Slot2_Cutoff", 2}}};
    manager.Wrapper().live = {{"_Slot1_Cutoff", 0.3f}, {"_Slot2_Cutoff", 0.6f}};
    PresetData multi;
    multi.mId = Identity("Bank", "Two Slots", 60);
    multi.mId.mMode = eMode_Multi;
    multi.mChildren = {Identity("Bank", "First"), Identity("Bank", "Second")};
    // Gives each of the two children a list of its own, even though both lists are empty.
    multi.mChildrenOfParts.resize(2);
    ASSERT_TRUE(manager.SaveCurrentPreset(multi, 0, true));
    PresetData read;
    // The save made the preset current, so the current path tells where the file went.
    ASSERT_TRUE(PresetData::ReadPresetFile(manager.GetCurrentPresetPath(), read, 0));
    EXPECT_EQ(read.mChildren.size(), 2u);
    EXPECT_FLOAT_EQ(read.mParameters.at("_Slot2_Cutoff"), 0.6f);
}

// A preset marked as belonging to a playlist is written to the path of the current playlist entry,
// not under its bank, and only when that path lies inside the presets folder.
TEST(PresetManagerSaving, APlaylistPresetIsWrittenToItsEntryInsideThePresetsFolder)
{
    TempFolder root("presetplaylist");
    TempFolder elsewhere("presetplaylist-out");
    Manager manager;
    auto owned = std::make_unique<NamesController>();
    NamesController& controller = *owned;
    controller.presetsFolder = root.Path();
    manager.SetPresetBrowserController(std::move(owned));
    PresetData preset;
    preset.mId = Identity("Bank", "Song Preset");
    preset.mId.mPlaylistPreset = 3;

    const auto inside = root.Path() / "Playlists" / "Gig" / "Song Preset";
    // The entry at index 0 has no file path and the one at index 1 has, so the index decides
    // whether there is somewhere to write.
    controller.currentPlaylist = {{true, ""}, {false, inside.string()}};
    controller.currentPlaylistIndex = 1;
    // The "Playlists/Gig" folders are not created by the test, so the save has to make them. It
    // returns the path it wrote.
    EXPECT_EQ(manager.SavePresetFileAndUpdatePresetList(preset, 0, false, 0), inside.string());
    EXPECT_TRUE(std::filesystem::exists(inside));

    // Three refusals: the entry at index 0, a path in another folder, and a path that begins with
    // the presets folder but climbs out through "..". Comparing the start of the text alone would
    // let the third one pass.
    for (const auto& [index, path] : {std::pair{0, inside}, std::pair{1, elsewhere.Path() / "Song Preset"},
                                      std::pair{1, root.Path() / ".." / "escaped"}})
    {
        // Changes the entry at index 1 in every pass; with index 0 selected, its valid path must
        // not be used instead.
        controller.currentPlaylist[1].filePath = path.string();
        controller.currentPlaylistIndex = index;
        EXPECT_FALSE(manager.SavePresetFileAndUpdatePresetList(preset, 0, false, 0)) << path;
    }
    EXPECT_FALSE(std::filesystem::exists(elsewhere.Path() / "Song Preset"));
}

// Takes one request through the loader, changing a field at a time: a missing file with and
// without a part, version texts, a damaged file, and loading with an option.
TEST(PresetLoaderRequests, PartsVersionsMalformedFilesAndOptions)
{
    TempFolder root("presetloader");
    class LoadController : public PresetBrowserController
    {
    public:
        // Notes whether each reported load went into a part; an empty list means the browser was
        // told nothing.
        void OnPresetLoaded(bool intoPart) override { loaded.push_back(intoPart); }
        std::vector<bool> loaded;
    };
    Manager manager;
    auto owned = std::make_unique<LoadController>();
    LoadController& controller = *owned;
    manager.SetPresetBrowserController(std::move(owned));
    PresetLoader& loader = manager.GetPresetLoader();

    // A part without a file empties that part of the current multi.
    PresetData multi;
    multi.mId = Identity("Bank", "", 60);
    multi.mId.mMode = eMode_Multi;
    multi.mChildren = {Identity("B", "One"), Identity("B", "Two")};
    manager.SetCurrentPreset(multi, "/p", 0);
    Recorder recorder;
    manager.AddListener(&recorder);
    PresetToLoad request;
    request.path = (root.Path() / "missing").string();
    request.part = 2;
    PresetData prepared;
    // A missing file is no error when a part is named: the loader prepares an empty preset called
    // "Tmp", marks the multi modified and shows part 2 with an empty name, hence the two spaces in
    // the event.
    EXPECT_EQ(loader.InitPresetToLoad(request, prepared), PresetLoader::kReady);
    EXPECT_EQ(prepared.mId.mName, "Tmp");
    EXPECT_TRUE(manager.IsModified());
    EXPECT_EQ(recorder.events.back(), "shown  2 -1");
    manager.RemoveListener(&recorder);

    // The same missing path with part 0 stands for the whole preset, and now the result is an
    // error.
    request.part = 0;
    EXPECT_EQ(loader.Load(request), PresetLoader::kMissingFile);

    // The major version before the first "." must be one the product accepts.
    uint32_t product = 1;
    // Finds the first catalogue product with a version of at least 2. The null check comes first
    // because some numbers may have no product.
    while (PresetTaxonomy::FindProduct(product) == nullptr || PresetTaxonomy::FindProduct(product)->version < 2)
        ++product;
    const uint32_t accepted = PresetTaxonomy::FindProduct(product)->version;
    const auto file = root.Path() / "User" / "Bank" / "Lead";
    // Rewrites the same file with another version text, so the request below can stay the same for
    // every row.
    const auto write = [&](const std::string& version) {
        PresetData preset;
        preset.mId = Identity("Bank", "Lead", product);
        preset.mId.mInstrumentVersion = version;
        ASSERT_TRUE(PresetData::WritePresetFile(file, preset));
    };
    request.path = file.string();
    request.targetInstrument = static_cast<int32_t>(product);
    // The accepted major with ".5" passes and the next major is rejected. "no dot" has no major
    // version to compare and passes, while "x.1" has one that is not a number and is rejected.
    for (const auto& [version, code] :
         std::vector<std::pair<std::string, int>>{{std::to_string(accepted) + ".5", PresetLoader::kReady},
                                                  {std::to_string(accepted + 1) + ".0", PresetLoader::kRejected},
                                                  {"no dot", PresetLoader::kReady},
                                                  {"x.1", PresetLoader::kRejected}})
    {
        write(version);
        EXPECT_EQ(loader.InitPresetToLoad(request, prepared), code) << version;
    }
    // Opening the stream truncates the file, so the valid preset is replaced by plain text that
    // cannot be read as one.
    std::ofstream(file) << "not an archive";
    EXPECT_EQ(loader.InitPresetToLoad(request, prepared), PresetLoader::kRejected);

    // Applied with an option: neither marked modified nor told to the browser.
    write(std::to_string(accepted) + ".0");
    // The part load above set the modified flag, so a new current preset is installed before that
    // flag is checked again.
    manager.SetCurrentPreset(PresetData(), "/p", 0);
    request.applyOption = 1;
    // Stays true for both loads, so the different results come from applyOption alone: with 1 the
    // flag is ignored, with 0 it takes effect.
    request.markModified = true;
    EXPECT_EQ(loader.Load(request), PresetLoader::kReady);
    EXPECT_FALSE(manager.IsModified());
    EXPECT_TRUE(controller.loaded.empty());
    request.applyOption = 0;
    EXPECT_EQ(loader.Load(request), PresetLoader::kReady);
    EXPECT_TRUE(manager.IsModified());
    // One entry from two loads, and it is false because the request names no part.
    EXPECT_EQ(controller.loaded, std::vector<bool>{false});
    EXPECT_EQ(loader.GetCurrentPath(), file.string());
}
