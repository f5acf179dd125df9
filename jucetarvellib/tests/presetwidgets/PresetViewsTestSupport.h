/*
 * A browser and an info viewer are built side by side from generated XML and joined by signal
 * connections, so a button press or a selection in one reaches the other as it would in the
 * interface. SetUp fills the database and BuildViews then writes the description, builds it and
 * refreshes the results. The controller logs what the views ask as text lines and performs a few
 * requests for real: selecting a row changes the current preset, and edited info goes to the
 * database, where Column can read it back. BuildViews must succeed before the view pointers or
 * ButtonNamed are used.
 */
#pragma once

// The preset browser view and the preset info viewer built by the real builder from one
// description over a browser controller whose hooks record their calls and write the info to
// the rows, on a SQLite database of 30 presets in a temporary folder.

#include "BuilderTestSupport.h"
#include "PresetWidgetsTestSupport.h"
#include "ResultListTestSupport.h"

#include "rest/presetbrowser/filters/BrowserCombobox.h"
#include "rest/presetbrowser/filters/SmartFilledComponent.h"
#include "rest/presetbrowser/views/PresetBrowser.h"
#include "rest/presetbrowser/views/PresetInfoViewer.h"
#include "core/widgets/buttons/Button.h"
#include "core/widgets/textbox/TextBox.h"

#include <fstream>
#include <map>
#include <string>
#include <vector>

namespace PresetWidgetsTest
{

// Hooks that record what the views ask, select and load rows, and write the info to the row.
class ViewsController : public TestSupport::TestBrowserController
{
public:
    // Flags are logged as digits, so mode 2 with a refresh reads "SetViewMode 2 1". The mode is
    // stored either way, before the results are updated, so the update already sees the new one.
    void SetViewMode(int mode, bool refresh) override
    {
        calls.push_back("SetViewMode " + std::to_string(mode) + " " + std::to_string(refresh));
        viewMode = mode;
        if (refresh)
            UpdateResults(true, true);
    }
    void ClearFilters(bool all) override { calls.push_back("ClearFilters " + std::to_string(all)); }
    // Answers an empty id, so the caller gets no preset back from the switch.
    Tarvel::JuceTarvelLib::PresetDataId SwitchToFilterMode(bool on) override
    {
        calls.push_back("SwitchToFilterMode " + std::to_string(on));
        return {};
    }
    // The request is logged even when the row is out of range. Row -1 or one past the last record
    // leaves current as it was.
    void SelectRow(int row) override
    {
        calls.push_back("SelectRow " + std::to_string(row));
        const auto& records = Model().Records();
        if (row >= 0 && row < static_cast<int>(records.size()))
            current = records[static_cast<size_t>(row)].preset;
    }
    void RefreshFilterViews() override { ++filterViewRefreshes; }
    Tarvel::JuceTarvelLib::PresetDataId GetCurrentPresetId() override { return current; }
    // The prefix lets a test tell that a cell's text came from the controller: the first seeded
    // preset gives "ctl P01".
    std::string GetThirdColumnText(const Tarvel::JuceTarvelLib::PresetResultRecord& record) override
    {
        return "ctl " + record.preset.mName;
    }
    void OnCurrentTagChanged() override { calls.push_back("OnCurrentTagChanged"); }
    // The three keys match the endings of the viewer's panel titles, such as "Characteristics Set
    // Styles", so a renamed key needs its panel renamed too. Whatever the caller's map held is
    // replaced.
    void GetCharacteristicSets(std::map<std::string, std::vector<std::string>>& sets) override
    {
        sets = {{"Styles", {"Warm", "Dark"}}, {"Genres", {"Pop"}}, {"Characteristics", {"Long"}}};
    }
    bool CanEditSelection() override { return canEdit; }
    void MoveCurrentResult(int step) override { calls.push_back("MoveCurrentResult " + std::to_string(step)); }
    // The name, type, subtype, pack and comment land in the preset's row.
    void ApplyInfoToPreset(const Tarvel::JuceTarvelLib::PresetSelectionInfo& target, const std::string& key,
                           bool) override
    {
        using Tarvel::JuceTarvelLib::KeyValue;
        // The log holds the preset's key but not the new values; those are checked in the
        // database.
        calls.push_back("ApplyInfoToPreset " + key);
        auto& connection = Model().Connection();
        // An empty name, type key or pack key means no change, so those columns keep their old
        // values.
        if (!target.name.empty())
            connection.Execute("UPDATE Preset_Id SET name = ? WHERE key_id = ?", {target.name, KeyValue(key)});
        // Type and subtype are written together. With an empty subtype key the column gets 0,
        // because keeping the old subtype would pair it with a type it does not belong to.
        if (!target.typeKey.empty())
            connection.Execute("UPDATE Preset_Id SET type_v2 = ?, subtype_v2 = ? WHERE key_id = ?",
                               {KeyValue(target.typeKey),
                                target.subtypeKey.empty() ? KeyValue("0") : KeyValue(target.subtypeKey),
                                KeyValue(key)});
        if (!target.packKey.empty())
            connection.Execute("UPDATE Preset_Id SET pack = ? WHERE key_id = ?",
                               {KeyValue(target.packKey), KeyValue(key)});
        // Unlike the fields above, the comment is written without a check, so an empty one clears
        // the column. A target holding nothing but a comment runs this single update.
        connection.Execute("UPDATE Preset_Id SET comment = ? WHERE key_id = ?", {target.comment, KeyValue(key)});
    }

    // Answered by GetCurrentPresetId; changed by SelectRow or directly by a test.
    Tarvel::JuceTarvelLib::PresetDataId current;
    bool canEdit = true;
    int filterViewRefreshes = 0;
    // One line per logged call in the order made, so a test can check sequence as well as content.
    std::vector<std::string> calls;
};

// Float preferences live in a map in memory, so a test can seed them before a build and read what
// the views stored afterwards.
class ViewsManager : public Manager
{
public:
    bool IsSoundDesignMode() const override { return soundDesign; }
    // An unset name returns false and leaves value untouched, so a default the caller put there
    // survives.
    bool GetPreferenceFloat(const std::string& name, float& value) override
    {
        const auto found = floats.find(name);
        if (found == floats.end())
            return false;
        value = found->second;
        return true;
    }
    void SetPreferenceFloat(const std::string& name, float value, bool) override { floats[name] = value; }
    bool soundDesign = false;
    std::map<std::string, float> floats;
};

// Sources and destinations are component titles from ViewsDescription, so a title changed there
// must change here too. The Types button has two connections: one status change tells the browser
// about the filter and opens or closes the grid panel. The browser's own signals close that panel
// and update the viewer.
inline const char* kViewConnections = R"(
        <connect signal="ToggleOn" src="Liked Sounds Button" slot="SetLikedMode" dest="Browser"/>
        <connect signal="ToggleOn" src="All Sounds Button" slot="SetHomeMode" dest="Browser"/>
        <connect signal="ToggleStatus" src="User Filter Button" slot="ToggleUserMode" dest="Browser"/>
        <connect signal="ToggleStatus" src="Types Filter Button" slot="SetTypesFilterVisible" dest="Browser"/>
        <connect signal="ToggleStatus" src="Types Filter Button" slot="OpenOrClose" dest="Grid Filter Panel"/>
        <connect signal="ToggleStatus" src="Packs Filter Button" slot="SetPacksFilterVisible" dest="Browser"/>
        <connect signal="CloseFilterPanels" src="Browser" slot="CloseComponentVoid" dest="Grid Filter Panel"/>
        <connect signal="ResultListSelectionChanged" src="Browser" slot="UpdateInfo" dest="Viewer"/>
        <connect signal="ToggleOn" src="Delete Button" slot="delete-preset" dest="Viewer"/>)";

// Look shared by the buttons made with the helper below, kept apart from their positions and extra
// attributes.
inline const char* kViewButton =
    R"(bg-color="#FF303030" text-color="#FFFFFFFF" font="Inter-Regular.ttf" fontsize="12")";

// The browser on the left (header, list of 20-pixel rows, view and filter buttons, the grid
// filter panel, the tag title), the viewer on the right with its editors, sets and summary.
inline std::string ViewsDescription(const std::string& browserExtra = "", const std::string& viewerAttributes = "",
                                    bool withPopup = true)
{
    // Extra attributes are appended last. Buttons given monostable there are the ones connected
    // through ToggleOn; the filter buttons go without it and are connected through ToggleStatus.
    const auto button = [](const std::string& title, int x, int y, const std::string& extra = "") {
        return "<button title=\"" + title + "\" x=\"" + std::to_string(x) + "\" y=\"" + std::to_string(y) +
               "\" w=\"60\" h=\"20\" " + kViewButton + " " + extra + "/>";
    };
    const auto text = [](const std::string& title, int y) {
        return "<textbox title=\"" + title + "\" x=\"0\" y=\"" + std::to_string(y) +
               "\" w=\"300\" h=\"24\" bg-color=\"#FF202020\" text-color=\"#FFFFFFFF\" font=\"Inter-Regular.ttf\" "
               "fontsize=\"12\"/>";
    };
    // The inner titles come from the item type, so type Packs gives "Packs text" and "Packs
    // button", which tests can look up. The text takes 270 pixels and the button the remaining 30
    // of the 300.
    const auto combo = [](const std::string& title, int y, const std::string& type) {
        return "<browsercombobox title=\"" + title + "\" x=\"0\" y=\"" + std::to_string(y) +
               "\" w=\"300\" h=\"24\" item-type=\"" + type + "\" bg-color=\"#FF202020\"><textbox title=\"" + type +
               " text\" x=\"0\" y=\"0\" w=\"270\" h=\"24\" editable=\"true\" text-color=\"#FFFFFFFF\" "
               "font=\"Inter-Regular.ttf\" fontsize=\"12\"/><button title=\"" +
               type + " button\" x=\"270\" y=\"0\" w=\"30\" h=\"24\" bg-color=\"#FF404040\"/></browsercombobox>";
    };
    const auto panel = [](const std::string& title, int y) {
        return "<smartfilledcomponent title=\"" + title + "\" x=\"0\" y=\"" + std::to_string(y) +
               "\" w=\"300\" h=\"40\" item-h=\"20\" item-bg-color=\"#FF202020\" title-text-color=\"#FFFFFFFF\"/>";
    };
    // browserExtra goes inside the browser after its own children, while viewerAttributes goes
    // into the viewer's opening tag. The list body is 600 pixels high, which at 20 pixels a row
    // has room for exactly the 30 seeded presets. The PRLStyle name used by header and list has to
    // be defined by kListStyle.
    std::string ui = std::string("<ui><predefined-styles>") + kListStyle +
                     R"(</predefined-styles><components x="0" y="0" w="1000" h="700">
        <box title="Ground" x="0" y="0" w="1000" h="700" bg-color="#FF000000">
        <presetbrowser title="Browser" x="0" y="0" w="640" h="700">
        <presetbrowserresultlistheader x="0" y="40" w="400" h="30" title="PRL Header" predefined-style="PRLStyle">
          <button x="0" y="0" w="20" h="20" title="PRL Header Favorites Button"/>
          <button x="0" y="0" w="20" h="20" title="PRL Header Featured Button"/>
          <button x="100" y="5" w="20" h="20" title="PRL Header Sort Button 1" bg-color="#FF505050"/>
        </presetbrowserresultlistheader>
        <presetbrowserresultlist x="0" y="70" w="400" h="600" title="PRL Body" predefined-style="PRLStyle"
          text-color="#FFFFFFFF" bg-color="#FF000000"/>)" +
                     button("Liked Sounds Button", 0, 10, R"(monostable="1")") +
                     button("All Sounds Button", 70, 10, R"(monostable="1")") + button("User Filter Button", 140, 10) +
                     button("Types Filter Button", 420, 10) + button("Packs Filter Button", 490, 10) +
                     R"(<box title="Grid Filter Panel" x="420" y="40" w="200" h="200" bg-color="#FF00A000" hide="1"/>
        <box title="Browse Panel Title Current Tag" x="420" y="260" w="200" h="20" text-color="#FFFFFFFF"/>)" +
                     browserExtra + R"(</presetbrowser>
        <preset-viewer title="Viewer" x="650" y="0" w="340" h="700" )" +
                     viewerAttributes + ">" + text("Preset Name Editor", 0) + text("Preset Comments Editor", 30) +
                     text("Preset Sound Designer Editor", 60) + text("Preset Artist Editor", 90) +
                     combo("Preset Type Selector", 120, "Types") + combo("Preset Pack Selector", 150, "Packs") +
                     panel("preset_viewer_characteristics", 180) + panel("Characteristics Set Styles", 230) +
                     panel("Characteristics Set Genres", 280) + panel("Characteristics Set Characteristics", 330) +
                     R"(<box title="Preset Playlist Title" x="0" y="380" w="300" h="20"/>)" +
                     button("Delete Button", 0, 410, R"(monostable="1")") + R"(</preset-viewer></box>
)";
    // Without the popup the rest of the description is unchanged, so a test can see how the views
    // behave when no message popup exists.
    if (withPopup)
    {
        ui += R"(<message-popup x="300" y="200" w="400" h="200" title="MessagePopup" hide="1" bg-color="#FF0000C0">
            <button x="0" y="0" w="400" h="30" title="MessagePopup Title"/>
            <component x="20" y="40" w="360" h="60" title="MessagePopup Message"/>)";
        // The x positions are 20, 140 and 260, so the last button ends at 360, inside the popup's
        // 400. Numbering starts at 1 because it becomes part of the title.
        for (int i = 1; i <= 3; ++i)
            ui += "<button x=\"" + std::to_string(20 + 120 * (i - 1)) +
                  "\" y=\"150\" w=\"100\" h=\"30\" bg-color=\"#FF606060\" monostable=\"1\" title=\"MessagePopup "
                  "Buttons " +
                  std::to_string(i) + "\"/>";
        ui += "</message-popup>";
    }
    return ui + "</components><actions>" + kViewConnections + "</actions></ui>";
}

// The recording builder, with the description's connections made.
class ViewsBuilder : public BuilderTestSupport::RecordingBuilder
{
public:
    using RecordingBuilder::RecordingBuilder;
    // Names UIBuilder explicitly to go past the recording base class, so the actions node is
    // carried out and the signals reach their slots.
    bool BuildActionsNode(const XmlNode* node) override { return UIBuilder::BuildActionsNode(node); }
};

// Derived tests get a filled database from SetUp but no components; each calls BuildViews with the
// variations it needs.
class ViewsFixture : public ::testing::Test
{
protected:
    void SetUp() override
    {
        auto owned = std::make_unique<ViewsController>();
        // Taken before the move below, which hands ownership to the manager and leaves owned null.
        controller = owned.get();
        controller->presetsFolder = folder.Path() / "Presets";
        manager.SetPresetBrowserController(std::move(owned));
        ASSERT_TRUE(Model().OpenDatabase(folder.Path()));
        Model().InsertInstruments({3, 66});
        Model().instruments = {3, 66};
        Model().primarySortKey = 1;
        // The fixed keys matter: AddRow refers to pack 2, type 2, subtype 2 and designers 1 and 2
        // by number.
        Run("INSERT INTO Packs (key_id, name, factory) VALUES (1, 'Bank A', 1), (2, 'Bank B', 0)");
        Run("INSERT INTO Types_V2 (key_id, name) VALUES (1, 'Bass'), (2, 'Keys'), (3, 'Pad')");
        Run("INSERT INTO Subtypes_V2 (key_id, name, type_key) VALUES (1, 'Sub Bass', 1), (2, 'Soft', 2)");
        Run("INSERT INTO Sound_Designers (key_id, name) VALUES (1, 'Ann'), (2, 'Bob')");
        // 30 presets "P01".."P30": user pack B, type Keys/Soft, designer Ann (every third Bob).
        for (int i = 1; i <= 30; ++i)
            AddRow(i);
        // Puts the edited preset on the same instrument as the seeded rows.
        PresetData& current = manager.Edited();
        current.mId.mInstrumentIdx = 3;
        root.setSize(1000, 700);
    }
    void TearDown() override
    {
        builder.reset();
        // The builder's components are gone; so is every pointer the controller had to them.
        controller->browserView = nullptr;
    }

    void Run(const std::string& sql, const SqlValues& values = {})
    {
        ASSERT_EQ(Model().Connection().Execute(sql, values), 0) << sql;
    }
    // Pads to two digits so that alphabetical and numeric order agree: 7 gives "P07" and 12 gives
    // "P12". This holds up to 99.
    static std::string NameOf(int i) { return std::string(i < 10 ? "P0" : "P") + std::to_string(i); }
    // Files lie directly in the temporary folder, not in the Presets folder given to the
    // controller.
    std::string PathOf(int i) const { return (folder.Path() / (NameOf(i) + ".preset")).string(); }
    void AddRow(int i)
    {
        // Gives the row a file that exists at its path. The content is a bare word, enough for
        // checks of existence or deletion but not a readable preset.
        std::ofstream(PathOf(i), std::ios::binary) << "preset";
        // The four placeholders are key, name, designer and path; the rest is the same for each
        // row. Row 3 becomes "P03" by designer 2, since 3 divides by 3, and row 4 becomes "P04" by
        // designer 1.
        Run("INSERT INTO Preset_Id (key_id, name, type_v2, subtype_v2, instrument_key, sound_designer, pack, "
            "file_path, "
            "time_last_save, mode) VALUES (?, ?, 2, 2, 3, ?, 2, ?, '5', 0)",
            {int64_t{i}, NameOf(i), int64_t{i % 3 == 0 ? 2 : 1}, PathOf(i)});
    }

    PresetBrowserModel& Model() { return controller->Model(); }

    // Returns false when the build fails or when the browser, its result list or the viewer is
    // absent. May be called again in one test, after which pointers from the earlier build must
    // not be used.
    bool BuildViews(const std::string& browserExtra = "", const std::string& viewerAttributes = "",
                    bool withPopup = true)
    {
        // A second build starts from an empty root.
        builder.reset();
        root.DeleteAllSmartChildren();
        builder = std::make_unique<ViewsBuilder>(&manager, &midi, &root);
        const std::filesystem::path path = folder.Path() / "ui" / "main.xml";
        std::filesystem::create_directories(path.parent_path());
        // The temporary stream closes with this statement, before the builder reads the file.
        std::ofstream(path, std::ios::binary) << ViewsDescription(browserExtra, viewerAttributes, withPopup);
        if (!builder->BuildUI(path.string()))
            return false;
        browser = dynamic_cast<PresetBrowser*>(builder->FindComponent("Browser"));
        viewer = dynamic_cast<PresetInfoViewer*>(builder->FindComponent("Viewer"));
        popup = dynamic_cast<MessagePopup*>(builder->FindComponent("MessagePopup"));
        // The popup is not checked, because it is null by design when withPopup is false.
        if (browser == nullptr || viewer == nullptr || browser->resultList == nullptr)
            return false;
        // Runs after the build so that the browser exists when the results arrive; tests then
        // start with a filled list.
        controller->UpdateResults(true, false);
        return true;
    }
    // Null both for an unknown title and for a component that is not a Button.
    Button* ButtonNamed(const std::string& name) { return dynamic_cast<Button*>(builder->FindComponent(name)); }
    // An absent popup and an empty message both give an empty string, so a test that needs to tell
    // them apart must look at popup itself.
    std::string PopupMessage() const { return popup != nullptr ? popup->message->GetText() : std::string(); }
    // Reads a value straight from the database, which shows whether an edit reached the row and
    // not just the screen.
    std::string Column(const std::string& sql, const SqlValues& values = {})
    {
        return Model().Connection().ExecuteText(sql, values);
    }

    // The first member is destroyed last, so the folder outlives the manager, whose controller has
    // its database there.
    TestSupport::TempFolder folder{"presetviews"};
    ViewsManager manager;
    ViewsController* controller = nullptr;
    BasicMidiAssignmentManager midi;
    DeclarativeUI::SmartComponent root{"root"};
    std::unique_ptr<ViewsBuilder> builder;
    // These three point to components of the latest build and are null until BuildViews has looked
    // them up.
    PresetBrowser* browser = nullptr;
    PresetInfoViewer* viewer = nullptr;
    MessagePopup* popup = nullptr;
};

} // namespace PresetWidgetsTest
