// The browser controller's save, rename and bank rules over a real preset database.
#include <gtest/gtest.h>

#include "TestBrowserController.h"
#include "BasicToolsTestSupport.h"
#include "core/presets/manager/IPresetManager.h"
#include "core/presets/taxonomy/ProductCatalogue.h"

#include <fstream>
#include <set>

using namespace Tarvel::JuceTarvelLib;
using TestSupport::TempFolder;

namespace
{

// Checks which saves and bank renames a browser controller allows, with a preset manager behind it
// and a real database in a temporary folder. RulesController answers whether a preset exists from
// a set that the test fills, so the save checks need no rows. Manager gives access to the edited
// preset and to the sound-design switch. SaveRules puts them together: the manager takes over the
// controller, and the tests go on using it through a plain pointer.
class RulesController : public TestSupport::TestBrowserController
{
public:
    bool PresetExistsInDatabase(const PresetDataId& preset, bool) override
    {
        // Entries have the form "bank/name", such as "Mine/Taken", and must match exactly,
        // including case.
        return known.count(preset.mPackName + "/" + preset.mName) != 0;
    }
    std::set<std::string> known;
};

class Manager : public IPresetManager
{
public:
    // Returns a reference, so a test changes the very preset that the controller's rules look at.
    PresetData& Edited() { return mCurrentEditedPreset; }
    bool IsSoundDesignMode() const override { return soundDesign; }
    bool soundDesign = false;
};

class SaveRules : public testing::Test
{
protected:
    void SetUp() override
    {
        auto owned = std::make_unique<RulesController>();
        // The plain pointer has to be taken before the move, which leaves owned empty. It must not
        // be used once the manager has given up the controller.
        controller = owned.get();
        controller->presetsFolder = folder.Path();
        ASSERT_TRUE(controller->Model().OpenDatabase(folder.Path()));
        manager.SetPresetBrowserController(std::move(owned));
        manager.Edited().mId = PresetDataId("Mine", "Lead", "Pads", "Ann");
    }
    // Comes before the manager, so the manager and the controller with its open database are
    // destroyed before the folder.
    TempFolder folder{"saverules"};
    Manager manager;
    RulesController* controller = nullptr;
};

PresetSelectionInfo Info(const std::string& pack, const std::string& name)
{
    PresetSelectionInfo info;
    info.packName = pack;
    info.name = name;
    info.instrumentKey = "3";
    return info;
}

} // namespace

TEST_F(SaveRules, ASinglePresetsSaveIsCheckedInOrder)
{
    controller->known = {"Mine/Taken"};
    const PresetSelectionInfo previous = Info("Mine", "Lead");
    // The message also states the expected result: an empty one means that CheckSaveAllowed must
    // return true. The first case saves onto the previous preset itself, the second under a name
    // that is not in known.
    const struct
    {
        PresetSelectionInfo target;
        std::string message; // empty: allowed
    } cases[] = {
        {Info("Mine", "Lead"), ""},
        {Info("Mine", "Lead 2"), ""},
        {Info(" Mine", "Lead"), "This bank name cannot start or end with a space."},
        {Info("Factory", "Lead"), "This bank name is not allowed."},
        {Info("Mine", "Lead."), "This preset name cannot start or end with a dot."},
        {Info("Mine", "Taken"), "You are trying to update to an existing preset.\nOperation not permitted."},
    };
    for (const auto& c : cases)
    {
        // A new string for each case, so text left by a refused case cannot show up in the next
        // one.
        std::string message;
        EXPECT_EQ(controller->CheckSaveAllowed(c.target, previous, message), c.message.empty()) << c.message;
        EXPECT_EQ(message, c.message);
    }
    // In sound-design mode the Factory bank is allowed.
    manager.soundDesign = true;
    // The same target was refused in the fourth case above; only the mode has changed.
    std::string message;
    EXPECT_TRUE(controller->CheckSaveAllowed(Info("Factory", "Lead"), previous, message)) << message;
}

// Follows one request through PrepareSave, which returns the identity to save and writes its
// decisions back into the request.
TEST_F(SaveRules, PrepareSaveChoosesThePartAndForcesSaveAs)
{
    PresetDataId first("Bank", "First", "Pads", "Ann");
    manager.Edited().mId = PresetDataId("Bank", "Multi", "Pads", "Ann");
    manager.Edited().mId.mInstrumentIdx = PresetTaxonomy::kMultiProduct;
    manager.Edited().mChildren = {first, PresetDataId("Bank", "Second", "Pads", "Ann")};
    PresetBrowserController::SaveRequest request;
    EXPECT_EQ(controller->PrepareSave(request).mName, "First");
    EXPECT_EQ(request.part, 1);
    EXPECT_FALSE(request.forceSaveAs);

    manager.Edited().mId.mMode = eMode_Multi;
    // Parts count from 1, so part 2 picks mChildren[1], "Second". The first value is forceSaveAs.
    request = {false, 2};
    EXPECT_EQ(controller->PrepareSave(request).mName, "Second");

    // The whole preset is replaced, not just its id, so that the children and the multi mode of
    // the steps above are gone.
    manager.Edited() = PresetData();
    manager.Edited().mId = PresetDataId("Bank", "Factory Lead", "Pads", "Ann");
    manager.Edited().mId.mIsFactory = true;
    // Starts with a part that cannot apply and with forceSaveAs off, so both expected values must
    // have been written by PrepareSave.
    request = {false, 3};
    controller->PrepareSave(request);
    EXPECT_EQ(request.part, 0);
    EXPECT_TRUE(request.forceSaveAs) << "a factory preset";
    // A new id also replaces the one marked as factory, which leaves the empty type as the reason
    // for the forced save-as.
    manager.Edited().mId = PresetDataId("Bank", "No Type", "", "Ann");
    request = {};
    controller->PrepareSave(request);
    EXPECT_TRUE(request.forceSaveAs) << "an empty type";
}

// Sets up one bank with a file and its row, tries the renames that must be refused, and then makes
// one that must succeed.
TEST_F(SaveRules, BanksAreRenamedOnDiskAndInTheDatabaseOnlyUnderSafeNames)
{
    const std::string instrument = PresetTaxonomy::GetInstrumentName(3, true);
    controller->userPresetsFolder = folder.Path();
    DatabaseConnection& connection = controller->Model().Connection();
    controller->Model().InsertInstruments({3});
    controller->Model().instruments = {3};
    // "Other" exists only as a row and has no folder, so the refusal to rename to it has to come
    // from the database.
    connection.Execute("INSERT INTO Packs (key_id, name, factory) VALUES (1, 'Old', 0), (2, 'Other', 0)");
    connection.Execute("INSERT INTO Types_V2 (key_id, name) VALUES (1, 'Pads')");
    connection.Execute("INSERT INTO Subtypes_V2 (key_id, name, type_key) VALUES (1, 'Soft', 1)");
    connection.Execute("INSERT INTO Sound_Designers (key_id, name) VALUES (1, 'Ann')");
    const auto oldFile = folder.Path() / instrument / "User" / "Old" / "Lead";
    std::filesystem::create_directories(oldFile.parent_path());
    std::ofstream(oldFile) << "x";
    // file_path is the path of the file written above, in generic form with forward slashes; the
    // later look-up by path uses the same form.
    connection.Execute("INSERT INTO Preset_Id (name, type_v2, subtype_v2, instrument_key, sound_designer, pack, "
                       "file_path, time_last_save, instrument_variation_key_id) VALUES ('Lead', 1, 1, 3, 1, 1, ?, "
                       "'0', 1003)",
                       {oldFile.generic_string()});
    // OR REPLACE lets this go through whether or not a variation with key 1003 is already there.
    connection.Execute("INSERT OR REPLACE INTO Variations (key_id, name, instrument_id, variation_idx) VALUES "
                       "(1003, 'V', 3, 0)");

    EXPECT_FALSE(controller->DeletePack("Factory"));
    EXPECT_FALSE(controller->RenamePack("Old", "../x"));
    EXPECT_FALSE(controller->RenamePack("Old", "Other")) << "taken";
    EXPECT_FALSE(controller->RenamePack("Missing", "New"));
    // From the User folder, "../x" would lead to exactly this path.
    EXPECT_FALSE(std::filesystem::exists(folder.Path() / instrument / "x"));

    // Runs after the refused calls, so success also shows that they left "Old" in place.
    ASSERT_TRUE(controller->RenamePack("Old", "New"));
    const auto newFile = folder.Path() / instrument / "User" / "New" / "Lead";
    EXPECT_TRUE(std::filesystem::exists(newFile));
    // Finding a key under the new path proves that the preset's row was changed along with the
    // folder on disk.
    EXPECT_FALSE(controller->Model().GetPresetKeyByPath(newFile.generic_string()).empty());
    EXPECT_EQ(connection.ExecuteScalar("SELECT COUNT(*) FROM Packs WHERE name = 'New'"), 1);
}
