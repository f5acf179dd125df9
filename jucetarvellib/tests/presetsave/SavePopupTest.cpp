// The preset save popup: its mandatory children, what it shows for a preset (bank, title,
// subtype, characteristics), the identity it builds (trimmed names, the looked-up type), the
// checks in their order with the overwrite confirmations, Cancel and Ok of a confirmation, and a
// confirmation without a message popup.
#include "SavePopupTestSupport.h"

#include "SignalsTestSupport.h"
#include "rest/presetbrowser/filters/BrowserCombobox.h"
#include "rest/presetbrowser/filters/SmartFilledComponent.h"
#include "core/presets/taxonomy/ProductCatalogue.h"
#include "core/widgets/buttons/Button.h"
#include "core/widgets/textbox/TextBox.h"

namespace SavePopupTest
{
namespace
{

using BuilderTestSupport::Click;

// Index 3 is also what RefusedChecksStopTheSave passes to GetInstrumentName when it works out a
// file's folder, so the two must change together. No subtype is set here; tests that need one set
// it on the returned copy.
PresetDataId Preset(const std::string& pack, const std::string& name)
{
    PresetDataId id(pack, name, "", "Ann");
    id.mInstrumentIdx = 3;
    return id;
}

TEST_F(SaveFixture, MandatoryChildrenAndController)
{
    // The names given to PopupDescription are the children it leaves out. Without the Ok button
    // the build has to fail, and only part of the error text is compared, so wording around it may
    // change.
    EXPECT_NE(BuilderTestSupport::ErrorOf([&] {
                  Build(PopupDescription({"Save Buttons Ok"}));
              }).find("Missing mandatory button in PresetSavePopup"),
              std::string::npos);
    // The failed build may have left components under root, so a fresh builder and an emptied root
    // keep the second build from meeting them.
    builder = std::make_unique<BuilderTestSupport::RecordingBuilder>(&presets, &midi, &root);
    root.DeleteAllSmartChildren();
    // The artist and the characteristic viewers are optional.
    ASSERT_TRUE(Build(PopupDescription({"Save Artist Name Editor", "Save Viewer Characteristics Styles"})))
        << builder->GetLastError();
    EXPECT_EQ(popup->GetArtistEditor(), nullptr);
    EXPECT_TRUE(popup->GetCharacteristicViewers().empty());
    EXPECT_EQ(popup->GetTopLevelFlags(), 27);
    // Preparing needs the browser controller.
    presets.SetPresetBrowserController(nullptr);
    // EXPECT_THROW looks only at the exception's type. The inner catch compares the text and then
    // rethrows; without the rethrow the outer macro would see no exception and fail.
    EXPECT_THROW(
        {
            try
            {
                popup->InitForPreset(Preset("Bank B", "P"), &listener, 0);
            }
            catch (const std::runtime_error& e)
            {
                EXPECT_STREQ(e.what(), "The preset Browser Controller hasn't been created yet");
                throw;
            }
        },
        std::runtime_error);
}

TEST_F(SaveFixture, ShowsBankTitleSubtypeAndCharacteristics)
{
    ASSERT_TRUE(Build(PopupDescription())) << builder->GetLastError();
    controller->sets = {{"Styles", {"Dark", "Warm"}}, {"Genres", {"Pop"}}};
    PresetDataId preset = Preset("Factory", "Pad");
    // The order is deliberately the reverse of the controller's sets: "Styles" comes first there
    // and second here. Each viewer therefore has to find its values by characteristic name, not by
    // position.
    preset.mCharacteristics = {{"Genres", {"Pop"}}, {"Styles", {"Warm"}}};
    preset.mArtist = "Zed";
    preset.mComment = " keep ";
    popup->InitForPreset(preset, &listener, 0);
    EXPECT_EQ(popup->GetPackSelector()->GetTextBox()->GetText(), "User") << "a factory bank outside sound design";
    // packKinds records the kind of each request for bank names. The last one is 1 outside sound
    // design and becomes 2 once the flag is set further down.
    EXPECT_EQ(controller->packKinds.back(), 1);
    EXPECT_EQ(popup->GetTitle()->GetText(), "Save As");
    // This preset carries no subtype of its own, so the selector falls back to "Default"; the
    // table below sets "Soft" and expects that text instead.
    EXPECT_EQ(popup->GetTypeSelector()->GetTextBox()->GetText(), "Default");
    EXPECT_EQ(popup->GetTypeSelector()->previousType, "Template");
    EXPECT_TRUE(popup->GetTypeSelector()->selectedType.empty());
    EXPECT_EQ(popup->GetNameEditor()->GetText(), "Pad");
    EXPECT_EQ(popup->GetAuthorEditor()->GetText(), "Ann");
    EXPECT_EQ(popup->GetArtistEditor()->GetText(), "Zed");
    EXPECT_EQ(popup->GetCommentEditor()->GetText(), " keep ");
    SmartFilledComponent& styles = *popup->GetCharacteristicViewers().at(0).second;
    // The viewer adds its own "add" entry after the controller's values, so two styles make three
    // items. The entry's text is asked from the component, which keeps the test independent of its
    // wording.
    EXPECT_EQ(styles.GetItems(), (std::vector<std::string>{"Dark", "Warm", styles.GetAddItemText()}));
    EXPECT_EQ(styles.GetSelectedItems(), std::vector<std::string>{"Warm"});

    // The same preset is prepared again with only this flag changed, so the switch from "User" to
    // "Factory" can come from nothing else. The flag has to be set before InitForPreset, which
    // fills in the bank.
    presets.soundDesign = true;
    popup->InitForPreset(preset, &listener, 0);
    EXPECT_EQ(popup->GetPackSelector()->GetTextBox()->GetText(), "Factory");
    EXPECT_EQ(controller->packKinds.back(), 2);

    // One row per preparation: the first four fields are the input, the last two the texts
    // expected in the bank selector and the title.
    struct Case
    {
        std::string pack;
        uint32_t instrument;
        PresetMode mode;
        int part;
        std::string shownPack;
        std::string title;
    };
    // The rows expect the bank choice made outside sound design, so the flag left on by the
    // previous step is cleared first.
    presets.soundDesign = false;
    // Part 1 gives "(Upper)", part 3 "(Lower)" and part 0 no suffix. The last two rows share
    // instrument 60 and part 0 and differ only in mode, which shows that the multi mode, not the
    // instrument, brings the instrument's name into the title. "Unknown" is a bank the controller
    // does not offer, so "User" is shown.
    for (const Case& c : std::vector<Case>{
             {"Bank B", 7, eMode_Single, 1, "Bank B", "Save As (Upper)"},
             {"Unknown", 7, eMode_Single, 3, "User", "Save As (Lower)"},
             {"Bank B", 60, eMode_Multi, 0, "Bank B",
              "Save As " + PresetTaxonomy::GetInstrumentDisplayName(60) + " Preset"},
             {"Bank B", 60, eMode_Single, 0, "Bank B", "Save As"},
         })
    {
        PresetDataId id = Preset(c.pack, "X");
        id.mInstrumentIdx = c.instrument;
        id.mMode = c.mode;
        id.mSubtype = "Soft";
        popup->InitForPreset(id, &listener, c.part);
        // The expected title is printed on failure to tell which row of the table broke.
        EXPECT_EQ(popup->GetPackSelector()->GetTextBox()->GetText(), c.shownPack) << c.title;
        EXPECT_EQ(popup->GetTitle()->GetText(), c.title);
        EXPECT_EQ(popup->GetTypeSelector()->GetTextBox()->GetText(), "Soft");
    }
}

TEST_F(SaveFixture, OkHandsOverTheTrimmedIdentityOnce)
{
    ASSERT_TRUE(Build(PopupDescription())) << builder->GetLastError();
    popup->InitForPreset(Preset("Bank B", "Pad"), &listener, 0);
    popup->Show();
    EXPECT_TRUE(popup->IsFocusPending());
    popup->GetNameEditor()->SetText("  New Pad ");
    // The end of an edit is reported by hand, as no real typing happens here. The handler writes
    // the trimmed name back into the editor, so "  New Pad " becomes "New Pad" before Ok is
    // clicked.
    popup->onSmartComponentTextEditEnded(popup->GetNameEditor(), true);
    EXPECT_EQ(popup->GetNameEditor()->GetText(), "New Pad");
    popup->GetCommentEditor()->SetText(" spaced ");
    // The test reports no end of edit for the author, yet "Bob" is expected in the saved identity:
    // trimming must not depend on that call. The comment field, by contrast, keeps its surrounding
    // spaces.
    popup->GetAuthorEditor()->SetText(" Bob");
    Click(*popup->GetOkButton());
    ASSERT_EQ(listener.saved.size(), 1u);
    // This refers to an element inside the listener's list. The second save below appends to that
    // list and may move its elements, so later checks index the list again instead of using this
    // name.
    const PresetDataId& saved = listener.saved[0];
    EXPECT_EQ(saved.mName, "New Pad");
    EXPECT_EQ(saved.mSoundDesigner, "Bob");
    EXPECT_EQ(saved.mComment, " spaced ");
    EXPECT_EQ(saved.mPackName, "Bank B");
    EXPECT_EQ(saved.mSubtype, "Default");
    EXPECT_EQ(saved.mType, "Custom") << "no type has the subtype \"Default\"";
    EXPECT_FALSE(saved.mIsFactory);
    // The whole list is compared, so this checks both the value and that only one save was
    // reported.
    EXPECT_EQ(listener.options, std::vector<int>{1});
    EXPECT_FALSE(popup->isVisible());
    // Show left a delayed focus pending; closing must drop it as well, or it would fire for a
    // hidden popup.
    EXPECT_FALSE(popup->IsFocusPending());
    EXPECT_EQ(listener.closed, 1);

    // Cancel closes without a save.
    popup->Show();
    Click(*popup->GetCancelButton());
    // The listener's records add up over the test: the saves stay at 1 while the closings go from
    // 1 to 2.
    EXPECT_EQ(listener.saved.size(), 1u);
    EXPECT_EQ(listener.closed, 2);

    // A preset's own type and subtype, which the taxonomy does not know, go over unchanged.
    PresetDataId typed = Preset("Bank B", "Bells");
    typed.mType = "Keys";
    typed.mSubtype = "Chimes";
    popup->InitForPreset(typed, &listener, 0);
    popup->Show();
    Click(*popup->GetOkButton());
    ASSERT_EQ(listener.saved.size(), 2u);
    EXPECT_EQ(listener.saved[1].mSubtype, "Chimes");
    // Compare with "Custom" above: that type stood in for a preset without one, whereas a type the
    // preset already has is kept even when the lookup finds nothing.
    EXPECT_EQ(listener.saved[1].mType, "Keys");
}

TEST_F(SaveFixture, RefusedChecksStopTheSave)
{
    ASSERT_TRUE(Build(PopupDescription())) << builder->GetLastError();
    popup->InitForPreset(Preset("Bank B", "Pad"), &listener, 0);
    popup->Show();
    popup->GetNameEditor()->SetText("");
    // Save is called directly, so the checks are exercised without the button. The empty name is
    // refused before the listener hears anything.
    popup->Save();
    EXPECT_TRUE(listener.saved.empty());
    EXPECT_TRUE(popup->isVisible()) << "a refused check leaves the popup open";
    EXPECT_TRUE(message->isVisible());
    EXPECT_EQ(message->title->GetText(), "Missing information");

    // A file of that identity the database does not know: case-sensitive overwrite.
    popup->GetNameEditor()->SetText("Pad");
    PresetDataId id;
    // The popup builds the identity itself, so the path below is derived from the same fields that
    // Save will use and not from a second, hand-written set.
    popup->BuildPresetDataId(id);
    const std::filesystem::path file =
        id.GetFilePath(presets.GetPresetsRoot() / PresetTaxonomy::GetInstrumentName(3, true), false);
    std::filesystem::create_directories(file.parent_path());
    // The stream is a temporary, destroyed at the end of this statement. The file is therefore
    // written and closed before Save looks for it.
    std::ofstream(file) << "x";
    // The first refusal's message is still up; hiding it separates the two attempts.
    message->Hide();
    popup->Save();
    EXPECT_TRUE(listener.saved.empty());
    EXPECT_EQ(message->title->GetText(), "Overwriting (Case-Sensitive)");
    EXPECT_EQ(message->message->GetText(), "You are trying to update to an existing preset.\nOperation not permitted.");
}

TEST_F(SaveFixture, OnlyTheFactoryConfirmationThenCancelOrOk)
{
    ASSERT_TRUE(Build(PopupDescription())) << builder->GetLastError();
    presets.soundDesign = true;
    // "Pad" is now a name the controller reports as existing, which turns the save into an
    // overwrite that has to be confirmed.
    controller->known = {"Pad"};
    popup->InitForPreset(Preset("Bank B", "Pad"), &listener, 0);
    popup->Show();
    // The capture and the level must be in place before Save and the Cancel click, because the
    // line searched for below is written during those steps.
    SignalsTestSupport::LogCapture log;
    CLog::GetInstance()->SetCategoryLevel("preset", CLog::Debug);
    popup->Save();
    // While the question is open nothing has been saved, but the popup is already hidden and its
    // closing has been reported once.
    EXPECT_TRUE(listener.saved.empty());
    EXPECT_FALSE(popup->isVisible());
    EXPECT_EQ(listener.closed, 1);
    ASSERT_TRUE(message->isVisible());
    EXPECT_EQ(message->title->GetText(), "Overwrite Factory file ?");
    EXPECT_EQ(message->buttons[0].button->GetText(), "Ok");
    EXPECT_EQ(message->buttons[1].button->GetText(), "Cancel");

    // Button 1 is the "Cancel" checked just above. It brings the save popup back with the name
    // still in its editor, so the user can choose another one.
    Click(*message->buttons[1].button);
    EXPECT_TRUE(popup->isVisible());
    EXPECT_EQ(popup->GetNameEditor()->GetText(), "Pad");
    bool logged = false;
    for (const std::string& line : log.Take())
        logged |= line.find("save action canceled by the user to not overwrite another preset ") != std::string::npos;
    EXPECT_TRUE(logged);
    EXPECT_TRUE(listener.saved.empty());

    // A user preset opened as such, outside sound design: the plain overwrite question.
    presets.soundDesign = false;
    // Cancel reopened the popup with its contents, so Save can run again without InitForPreset;
    // only the sound design flag differs from the first attempt.
    popup->Save();
    EXPECT_EQ(message->title->GetText(), "Overwrite existing file ?");
    EXPECT_EQ(message->message->GetText(), "The preset you chose already exists. Are you sure you want to overwrite "
                                           "it ? This operation cannot be reverted.");
    Click(*message->buttons[0].button);
    ASSERT_EQ(listener.saved.size(), 1u);
    EXPECT_EQ(listener.saved[0].mName, "Pad");
    EXPECT_EQ(listener.options, std::vector<int>{1});
    EXPECT_FALSE(popup->isVisible()) << "Ok does not show the popup again";

    // In sound design the question names the kind of the preset written.
    PresetDataId factory = Preset("Bank B", "Pad");
    factory.mIsFactory = true;
    presets.soundDesign = true;
    popup->InitForPreset(factory, &listener, 0);
    popup->Save();
    EXPECT_NE(message->message->GetText().find("already exists (FACTORY). Are"), std::string::npos);
}

TEST_F(SaveFixture, AConfirmationWithoutMessagePopupKeepsThePopupOpen)
{
    // The bank and type selectors require a message popup: the save popup is made to miss it.
    ASSERT_TRUE(Build(PopupDescription())) << builder->GetLastError();
    popup->messagePopup = nullptr;
    controller->known = {"Pad"};
    popup->InitForPreset(Preset("Bank B", "Pad"), &listener, 0);
    popup->Show();
    SignalsTestSupport::LogCapture log;
    CLog::GetInstance()->SetCategoryLevel("preset", CLog::Debug);
    popup->Save();
    // With a message popup the save popup hides and reports its closing while the question is
    // open. Here no question can be asked, so it must stay visible and report nothing, and the
    // missing answer must not count as a yes.
    EXPECT_TRUE(listener.saved.empty());
    EXPECT_TRUE(popup->isVisible());
    EXPECT_EQ(listener.closed, 0);
    bool logged = false;
    for (const std::string& line : log.Take())
        logged |= line.find("no MessagePopup to confirm") != std::string::npos;
    EXPECT_TRUE(logged);
}

} // namespace
} // namespace SavePopupTest
