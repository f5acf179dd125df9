/*
 * Gives tests a fixture that keeps four forms of a preset in step: a database row, a file in the
 * temporary folder, a model record and a list row. BuildList writes the description to
 * ui/main.xml, has the builder load it and looks up the widgets by title. AddRow then adds one
 * preset in all four places, and TagsOf reads back the tags stored for it. A test that needs list
 * rows calls BuildList before AddRow, because AddRow skips the list while its pointer is null.
 */
#pragma once

// The preset result list, its header, two drop slots and the shared message popup built from a
// description by the real builder over the test browser controller and its SQLite database;
// presets are rows of the database, files in the temporary folder, records of the model and
// rows of the list at once.

#include "BuilderTestSupport.h"
#include "PresetWidgetsTestSupport.h"

#include "rest/presetbrowser/files/TagFile.h"
#include "rest/presetbrowser/lists/DropPresetComponent.h"
#include "rest/presetbrowser/lists/PresetsResultList.h"
#include "core/lists/PresetsResultListHeader.h"
#include "core/widgets/windows/MessagePopup.h"

#include <fstream>

namespace PresetWidgetsTest
{

// The child titles start with the popup's own title, so the name passed here has to match the
// title of the message-popup element around them.
inline std::string PopupChildren(const std::string& name)
{
    std::string text = R"(<button x="0" y="0" w="400" h="30" title=")" + name + R"( Title"/>)";
    text += R"(<component x="20" y="40" w="360" h="60" title=")" + name + R"( Message"/>)";
    // The buttons stand 120 apart: i = 1, 2, 3 gives x = 20, 140, 260, each 100 wide, so 20 pixels
    // stay free between them.
    for (int i = 1; i <= 3; ++i)
        text += R"(<button x=")" + std::to_string(20 + 120 * (i - 1)) + R"(" y="150" w="100" h="30" title=")" + name +
                " Buttons " + std::to_string(i) + R"("/>)";
    return text;
}

inline const char* kListStyle =
    R"(<predefined-style title="PRLStyle" title-color="#FFFFFFFF" header-color="#FF909090" bar-color="#FF202020"
        bg-hover-color="#FF303040" bg-active-color="#FF2040A0" text-hover-color="#FFFF00FF"
        text-active-color="#FFFFFF00" text-color-grey="#FF808080" font="Inter-Regular.ttf" fontsize-title="14"
        fontsize="12" scrollbar-width="5" row-height="20" padding-x="0.02"/>)";

// The description: list 400 wide (rows of 20 pixels) under its header, two slots beside it.
inline std::string ListDescription(const std::string& listAttributes = "", const std::string& constants = "")
{
    // The constants go in as whole elements ahead of the styles, while listAttributes lands inside
    // the list's own tag and so has to be attribute text.
    return std::string("<ui>") + constants + "<predefined-styles>" + kListStyle +
           R"(</predefined-styles><components x="0" y="0" w="900" h="700">
        <box title="Ground" x="0" y="0" w="900" h="700" bg-color="#FF000000">
        <presetbrowserresultlistheader x="0" y="0" w="400" h="30" title="PRL Header" predefined-style="PRLStyle">
          <button x="0" y="0" w="20" h="20" title="PRL Header Favorites Button"/>
          <button x="0" y="0" w="20" h="20" title="PRL Header Featured Button"/>
        </presetbrowserresultlistheader>
        <presetbrowserresultlist x="0" y="30" w="400" h="640" title="PRL" predefined-style="PRLStyle"
          text-color="#FFFFFFFF" bg-color="#FF000000" )" +
           listAttributes + R"(/>
        <droppresetcomponent x="450" y="40" w="200" h="100" title="Slot1" slot="1" fg_drag_color="#FF00C000"
          bg-color="#FF202020"/>
        <droppresetcomponent x="450" y="200" w="200" h="100" title="Slot2" slot="2" fg_drag_color="#FF00C000"
          bg-color="#FF202020"/>
        </box>
        <message-popup x="300" y="200" w="400" h="200" title="MessagePopup" hide="1">)" +
           PopupChildren("MessagePopup") + "</message-popup></components></ui>";
}

class ResultListFixture : public DatabaseFixture
{
protected:
    void SetUp() override
    {
        DatabaseFixture::SetUp();
        CLog::GetInstance()->SetCategoryLevel("gui", CLog::Notice);
        for (const char* tag : {"Red", "Orange", "Yellow"})
            TagFile(tag, *controller); // their rows, in this order
        root.setSize(900, 700);
    }
    void TearDown() override
    {
        // The builder was given the addresses of the manager, midi and root, so it goes first,
        // while they all still exist.
        builder.reset();
        DatabaseFixture::TearDown();
    }

    // Returns false when the build fails or when the list, the header or a slot is not found. The
    // popup is left out of the check, so a test that uses it has to look at the pointer itself.
    bool BuildList(const std::string& listAttributes = "", const std::string& constants = "")
    {
        builder = std::make_unique<BuilderTestSupport::RecordingBuilder>(&manager, &midi, &root);
        const std::filesystem::path path = folder.Path() / "ui" / "main.xml";
        std::filesystem::create_directories(path.parent_path());
        // The stream is a temporary: it is closed at the end of this statement, so the file is
        // complete before BuildUI opens it.
        std::ofstream(path, std::ios::binary) << ListDescription(listAttributes, constants);
        if (!builder->BuildUI(path.string()))
            return false;
        list = dynamic_cast<PresetBrowserResultList*>(builder->FindComponent("PRL"));
        header = dynamic_cast<PresetBrowserResultListHeader*>(builder->FindComponent("PRL Header"));
        slot1 = dynamic_cast<DropPresetComponent*>(builder->FindComponent("Slot1"));
        slot2 = dynamic_cast<DropPresetComponent*>(builder->FindComponent("Slot2"));
        popup = dynamic_cast<MessagePopup*>(builder->FindComponent("MessagePopup"));
        return list != nullptr && header != nullptr && slot1 != nullptr && slot2 != nullptr;
    }

    // A preset of pack 2 (user) or 1 (factory) whose file is folder/name: its row, its file, its
    // record in the model and its row in the list.
    void AddRow(const std::string& name, int pack = 2, bool liked = false, bool featured = false)
    {
        const std::filesystem::path file = folder.Path() / name;
        std::ofstream(file, std::ios::binary) << "preset";
        // A failed insert leaves AddRow at once, since ASSERT returns from the function, so
        // neither the model nor the list gets a preset that the database lacks. The test itself
        // goes on.
        ASSERT_EQ(Model().Connection().Execute(
                      "INSERT INTO Preset_Id (name, type_v2, subtype_v2, instrument_key, sound_designer, pack, "
                      "file_path, time_last_save, mode) VALUES (?, 1, 1, 3, 1, ?, ?, '5', 0)",
                      {name, int64_t{pack}, file.string()}),
                  0);
        PresetResultRecord record;
        record.preset.mName = name;
        // Pass 1 or 2 as the pack: a number other than 1 is named Bank B here, whatever the
        // database row refers to.
        record.preset.mPackName = pack == 1 ? "Bank A" : "Bank B";
        record.preset.mIsFactory = pack == 1;
        record.preset.mInstrumentIdx = 3;
        record.filePath = file.string();
        Model().Records().push_back(record);
        if (list != nullptr)
        {
            // The placeholder is a single row with an empty name. Left in place, it would put the
            // first preset at list row 1 instead of 0.
            if (list->rows.size() == 1 && list->rows.front().name.empty())
                list->rows.clear(); // the placeholder row
            list->rows.push_back(SBrowserRow{name, "Bass", "Ann", false, liked, featured, true});
        }
    }
    std::string PathOf(const std::string& name) const { return (folder.Path() / name).string(); }
    // The tags of the preset stored in the database, in name order.
    std::vector<std::string> TagsOf(const std::string& name)
    {
        // The preset is found by the file path that AddRow stored, not by its name. The sorting
        // lets a test compare against a fixed list.
        return Model().Connection().ExecuteTexts(
            "SELECT t.name FROM Tags_V2 t INNER JOIN Preset_Tags_V2 pt ON pt.tag_key = t.key_id INNER JOIN Preset_Id "
            "pi ON pi.key_id = pt.preset_key WHERE pi.file_path = ? ORDER BY t.name",
            {PathOf(name)});
    }

    BasicMidiAssignmentManager midi;
    DeclarativeUI::SmartComponent root{"root"};
    std::unique_ptr<BuilderTestSupport::RecordingBuilder> builder;
    // These point into the component tree and are not owned here; they stay null until BuildList
    // runs, and a second BuildList looks them up again.
    PresetBrowserResultList* list = nullptr;
    PresetBrowserResultListHeader* header = nullptr;
    DropPresetComponent* slot1 = nullptr;
    DropPresetComponent* slot2 = nullptr;
    MessagePopup* popup = nullptr;
};

} // namespace PresetWidgetsTest
