/*
 * Sets up a sound store that a test can drive without a real catalogue or download. The fixture
 * opens the SQLite model in its temporary folder, fills the tables and writes the preset files; a
 * test then calls the controller directly or through its named slots and reads rows back with
 * PresetNames. Requests, events and preset loads land in recording lists on the manager and the
 * controller. The manager is handed the controller while the controller points back to the
 * manager, so set-up and tear-down must keep their order.
 */
#pragma once

// A store controller with the browser test controller's hooks over a SQLite store in a
// temporary folder: two instruments' packs in the catalogue, presets for two of them, and a
// preset manager that records the store's hooks and answers download requests as told.

#include "TestBrowserController.h"
#include "BasicToolsTestSupport.h"
#include "BuilderTestSupport.h"
#include "rest/soundstore/SoundStoreController.h"
#include "rest/soundstore/StoreResultList.h"

#include <filesystem>
#include <fstream>
#include <functional>
#include <string>
#include <vector>

namespace SoundStoreTest
{

using namespace Tarvel::JuceTarvelLib;
namespace fs = std::filesystem;

class StoreController : public TestSupport::TestBrowserControllerOf<SoundStoreController>
{
public:
    std::string GetInstrumentNameForKey(int32_t key) override { return "Instrument " + std::to_string(key); }
    // Replaces the base's recorder, so loadedFiles gets nothing here; path and mode go into one
    // string, "/p/Apple" with mode 2 giving "/p/Apple 2".
    bool LoadPresetFile(bool, int, const std::string& path, int mode, bool) override
    {
        activated.push_back(path + " " + std::to_string(mode));
        return true;
    }
    std::vector<std::string> activated;
};

class StoreManager : public BuilderTestSupport::FakePresetManager
{
public:
    // The request is noted before the answer is worked out, so a refused one is recorded too. With
    // no download function set the answer is false; a test that wants a pack to arrive sets one
    // and can write the files to the destination it is given.
    bool DownloadStorePack(int32_t productId, const std::string& destination, const std::string& kind) override
    {
        requests.push_back(std::to_string(productId) + " " + kind);
        lastDestination = destination;
        return download ? download(productId, destination) : false;
    }
    void ReportStoreEvent(const std::string& category, const std::string& action, const std::string& payload,
                          int) override
    {
        // The final int argument is dropped, so a test compares one string of the form
        // "category/action/payload".
        events.push_back(category + "/" + action + "/" + payload);
    }
    std::function<bool(int32_t, const std::string&)> download;
    std::vector<std::string> requests;
    std::vector<std::string> events;
    std::string lastDestination;
};

inline const std::string kConstants = R"(<constants><string name="STORE_FONT" value="Inter"/>
    <string name="STORE_BOLD_FONT" value="Inter Bold"/><color name="STORE_TEXT_COLOR" value="#FFEEEEEE"/>
    <color name="STORE_BRIGHT_TEXT_COLOR" value="#FFFFFFFF"/></constants>)";

// The store screen: a badge, the pack tiles with their templates, the viewer, the preset list
// with its header (a sort button for the designer column) and the comment pane.
inline std::string StoreDescription()
{
    std::string popup = R"(<button x="0" y="0" w="400" h="30" title="MessagePopup Title"/>
        <component x="20" y="40" w="360" h="60" title="MessagePopup Message"/>)";
    // The three buttons share one rectangle, so their titles, ending in 1, 2 and 3, tell them
    // apart and not their positions.
    for (int i = 1; i <= 3; ++i)
        popup += R"(<button x="20" y="150" w="100" h="30" title="MessagePopup Buttons )" + std::to_string(i) + R"("/>)";
    // The header ends where the body begins (220 + 30 = 250), and both have the same x, width and
    // padding. The toolbar counter lies outside the soundstore element, as its sibling.
    return "<r>" + kConstants + R"(<components x="0" y="0" w="800" h="600">
      <message-popup x="200" y="200" w="400" h="200" title="MessagePopup" hide="1">)" +
           popup + R"(</message-popup>
      <smartcomponent title="Toolbar_New_Packs" x="700" y="0" w="40" h="20">
        <smartcomponent title="Toolbar_New_Packs_Count" x="0" y="0" w="40" h="20"/></smartcomponent>
      <soundstore title="Store" x="0" y="20" w="800" h="580">
        <purchasablepacksfilter title="Sound Banks List" x="0" y="0" w="600" h="200" item-h="60" elem-by-row="3"
            notification-color="#FFFF0000" text-color="#FFCCCCCC">
          <button title="Sound Banks List Action Template" x="10" y="30" w="80" h="20" text="Install"
              bg-color="#FF20A040"/>
          <spinner title="Sound Banks List Busy Template" x="10" y="30" w="20" h="20" period="1"/>
        </purchasablepacksfilter>
        <pack-info-viewer title="Pack Info Viewer" x="600" y="0" w="200" h="200">
          <smartcomponent title="Pack Info Name" x="0" y="0" w="200" h="20"/>
          <smartcomponent title="Pack Info Count" x="0" y="20" w="200" h="20"/>
          <smartcomponent title="Pack Info Description" x="0" y="40" w="200" h="20"/>
          <smartcomponent title="Pack Info Description Short" x="0" y="60" w="200" h="20"/>
          <button title="Pack Action Button" x="0" y="100" w="100" h="30"/>
          <smartcomponent title="Pack Action Busy" x="0" y="100" w="30" h="30"/>
        </pack-info-viewer>
        <storeresultlistheader title="Store PRL Header" x="0" y="220" w="600" h="30" title-color="#FFFFFFFF" header-color="#FF909090" bar-color="#FF202020"
            bg-hover-color="#FF303040" bg-active-color="#FF2040A0" text-hover-color="#FFFF00FF"
            text-active-color="#FFFFFF00" text-color-grey="#FF808080" font="Inter-Regular.ttf" fontsize-title="14"
            fontsize="12" scrollbar-width="5" row-height="20" padding-x="0.02">
          <button title="Store PRL Header Sort Button 2" x="170" y="0" w="140" h="30" bg-color="#FF404040"/>
        </storeresultlistheader>
        <storeresultlist title="Store PRL Body" x="0" y="250" w="600" h="200" title-color="#FFFFFFFF" header-color="#FF909090" bar-color="#FF202020"
            bg-hover-color="#FF303040" bg-active-color="#FF2040A0" text-hover-color="#FFFF00FF"
            text-active-color="#FFFFFF00" text-color-grey="#FF808080" font="Inter-Regular.ttf" fontsize-title="14"
            fontsize="12" scrollbar-width="5" row-height="20" padding-x="0.02"/>
        <smartcomponent title="Sound Store Comments Container" x="600" y="250" w="200" h="100">
          <smartcomponent title="Sound Store Preset Comments" x="0" y="0" w="200" h="100"/></smartcomponent>
      </soundstore></components></r>)";
}

// Calls a slot of the object by its name.
template <typename Sig, typename... Args>
void CallSlot(DeclarativeUI::Slots& target, const std::string& name, Args... args)
{
    // Sig is spelled out by the caller and must be exactly the signature the slot was stored with,
    // as any_cast throws on any other std::function type; the arguments themselves may still
    // convert. A missing slot fails the test and returns from this helper, not from the caller.
    DeclarativeUI::SignalSlotEntry slot;
    ASSERT_TRUE(target.GetSlot(name, slot)) << name;
    boost::any_cast<std::function<Sig>>(slot.value)(args...);
}

inline void WriteText(const fs::path& path, const std::string& text)
{
    // An output stream doesn't create folders, so they are made first. The stream is a temporary
    // that closes at the end of its statement, so the text is on file when this returns; an
    // existing file is overwritten.
    fs::create_directories(path.parent_path());
    std::ofstream(path, std::ios::binary) << text;
}

// The store fixture: instrument 3 is the store's; packs 101 "Alpha Keys" and 102 "Beta Pads"
// are installed factory packs with presets, 103 "Zeta" is not.
class StoreFixture : public BuilderTestSupport::BuilderTest
{
protected:
    void SetUp() override
    {
        BuilderTest::SetUp();
        builder = std::make_unique<BuilderTestSupport::RecordingBuilder>(&manager, &midi, &root);
        auto made = std::make_unique<StoreController>();
        // Taken before the move empties the pointer; from then on the fixture only borrows the
        // controller.
        store = made.get();
        manager.SetPresetBrowserController(std::move(made));
        presetsRoot = folder.Path() / "presets";
        fs::create_directories(presetsRoot);
        ASSERT_TRUE(store->Model().OpenDatabase(presetsRoot));
        store->presetsFolder = presetsRoot;
        store->storeInstrumentId = 3;
        store->presetManager = &manager;
        store->temporaryFolder = folder.Path() / "downloads";
        // Instrument 5 is there for pack 201, which a query limited to the store's instrument 3
        // must leave out.
        store->Model().InsertInstruments({3, 5});
        // AddPreset writes the key 1003 into its rows, so the two must change together.
        Run("INSERT OR REPLACE INTO Variations (key_id, name, instrument_id, variation_idx) VALUES (1003, 'V3', 3, 0)");
        Run("INSERT INTO Types_V2 (key_id, name) VALUES (1, 'Keys'), (2, 'Pads'), (3, 'Arp')");
        // Key order differs from name order (Ann is 2, Bob 3, Cid 1), so sorting by the key
        // instead of the name shows up in a test.
        Run("INSERT INTO Sound_Designers (key_id, name) VALUES (1, 'Cid'), (2, 'Ann'), (3, 'Bob')");
        Run("INSERT INTO Packs (key_id, name, factory) VALUES (1, 'Alpha Keys', 1), (2, 'Beta Pads', 1)");
        AddPack(101, "Alpha Keys", "Warm keys", "Ann", "Electric pianos", "2024-01-02", 0);
        AddPack(102, "Beta Pads", "Alpha-grade pads", "Bob", "Airy", "2024-03-01", 1);
        // The quote would end an SQL literal if the name were pasted into a statement, and the
        // percent sign is a wildcard in LIKE, so searches over these texts meet both cases.
        AddPack(103, "Zeta", "Odd sounds", "O'Brien", "50% noise", "2023-05-05", 1);
        AddPack(201, "Other Instrument Pack", "x", "x", "x", "2024-01-01", 1, 5);
        // The numbers are pack, type and designer keys. In pack 1 the three sort differently by
        // column: by name Apple, Mango, Zebra; by designer Mango (Ann), Apple (Bob), Zebra (Cid);
        // by type Mango (Arp), Zebra (Keys), Apple (Pads).
        AddPreset("Zebra", 1, 1, 1, "a sharp comment");
        AddPreset("Apple", 1, 2, 3, "");
        AddPreset("Mango", 1, 3, 2, "soft");
        AddPreset("Cloud", 2, 2, 2, "");
        for (const char* pack : {"Alpha Keys", "Beta Pads"})
            WriteText(presetsRoot / (std::string(pack) + ".json"), R"({"version":"1.0"})");
    }
    void TearDown() override
    {
        // What the builder made holds the controller: it goes first.
        root.DeleteAllSmartChildren();
        // The manager is a member of this class and is destroyed before the inherited builder,
        // which was given its address, so the builder has to go here.
        builder.reset();
        // The store pointer must not be used after this.
        manager.SetPresetBrowserController(nullptr);
    }

    // A failed assertion in this helper or the two below leaves just the helper; the calling code
    // runs on with the failure recorded.
    void Run(const std::string& sql) { ASSERT_EQ(store->Model().Connection().Execute(sql), 0) << sql; }
    // The preset count is made from the id, 103 giving 3 and 201 giving 1, and doesn't follow the
    // Preset_Id rows: pack 101 says 1 though three presets are added for it. Values are bound, so
    // a quote in a name needs no escaping.
    void AddPack(int id, const std::string& name, const std::string& baseline, const std::string& designer,
                 const std::string& description, const std::string& issued, int isNew, int instrument = 3)
    {
        ASSERT_EQ(store->Model().Connection().Execute(
                      "INSERT INTO Purchasable_Packs (product_id, instrument_id, name, baseline, description, "
                      "issued_on, preset_count, sound_designer, is_new) VALUES (?, ?, ?, ?, ?, ?, ?, ?, ?)",
                      {int64_t{id}, int64_t{instrument}, name, baseline, description, issued, int64_t{id % 100},
                       designer, int64_t{isNew}}),
                  0);
    }
    // Writes a real one-byte file, for example pack1/Zebra under the presets folder, and a row
    // pointing to it. The save time is '1' for every row, so it can't decide an order.
    void AddPreset(const std::string& name, int pack, int type, int designer, const std::string& comment)
    {
        const fs::path path = presetsRoot / ("pack" + std::to_string(pack)) / name;
        WriteText(path, "x");
        ASSERT_EQ(store->Model().Connection().Execute(
                      "INSERT INTO Preset_Id (name, type_v2, instrument_key, sound_designer, pack, file_path, "
                      "time_last_save, comment, instrument_variation_key_id) VALUES (?, ?, 3, ?, ?, ?, '1', ?, 1003)",
                      {name, int64_t{type}, int64_t{designer}, int64_t{pack}, path.generic_string(), comment}),
                  0);
    }
    // Runs the query anew on each call and keeps its order, so it reflects the controller's state
    // at that moment.
    std::vector<std::string> PresetNames()
    {
        std::vector<std::string> names;
        for (const StoreResultListRow& row : store->QueryPackPresets())
            names.push_back(row.presetName);
        return names;
    }

    StoreManager manager;
    StoreController* store = nullptr;
    fs::path presetsRoot;
};

} // namespace SoundStoreTest
