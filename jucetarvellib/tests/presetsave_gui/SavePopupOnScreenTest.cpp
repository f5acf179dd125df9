// The save popup in a real window (Xvfb): after its delayed focus the keys typed on the X
// server's keyboard replace the name, and a real click on Ok hands the identity to the
// listener; a multi loader's real save button opens this popup and its Ok saves that single.
#include <fstream>

#include "SavePopupTestSupport.h"

#include "OnScreenSupport.h"
#include "PresetWidgetsTestSupport.h"
#include "core/presets/taxonomy/ProductCatalogue.h"
#include "rest/presetwidgets/PresetLoaderComponent.h"
#include "rest/presetwidgets/PresetMultiLoaderComponent.h"
#include "core/widgets/buttons/Button.h"
#include "core/widgets/textbox/TextBox.h"

namespace SavePopupTest
{
namespace
{

using namespace SaveOnScreen;

class PopupOnScreen : public SaveFixture
{
protected:
    // The window lets go of the tree here, while the fixture's root still exists.
    void TearDown() override { screen.Close(); }
    Screen screen;
};

TEST_F(PopupOnScreen, TypedNameAndOkReachTheListener)
{
    ASSERT_TRUE(Build(PopupDescription())) << builder->GetLastError();
    // The window has to be showing before the popup is prepared and shown, because keyboard focus
    // can only go to a component that is on the screen.
    screen.Open(root);
    PresetDataId preset("Bank B", "Old", "", "Ann");
    preset.mInstrumentIdx = 3;
    popup->InitForPreset(preset, &listener, 0);
    popup->Show();
    // The popup's own background on the screen.
    EXPECT_TRUE(screen.ScreenNear(popup->getScreenBounds().getTopLeft() + juce::Point<int>(590, 300), 0x303030u))
        << std::hex << screen.seen;
    // The name editor takes the keyboard after its delay, all its text selected.
    ASSERT_TRUE(TestSupport::PumpMessagesUntil([&] { return !popup->IsFocusPending(); }, 5s));
    // The pending flag only tells that the delayed request has run. Keys go to whatever holds the
    // keyboard, so the test also waits until the inner editor really has it; typing earlier could
    // lose letters.
    ASSERT_TRUE(TestSupport::PumpMessagesUntil(
        [&] { return popup->GetNameEditor()->GetEditor().hasKeyboardFocus(false); }, 5s));
    // These are key names, not characters, hence "space". With "Old" fully selected, the first key
    // replaces it and the five keys give "pad x".
    for (const char* key : {"p", "a", "d", "space", "x"})
    {
        screen.pointer.TypeKey(key);
        TestSupport::Settle(30);
    }
    TestSupport::Settle(100);
    screen.Click(*popup->GetOkButton());
    // The click travels through the X server, so its effect shows up only while messages are being
    // pumped; checking straight after Click would be too early.
    ASSERT_TRUE(TestSupport::PumpMessagesUntil([&] { return !listener.saved.empty(); }, 10s));
    ASSERT_EQ(listener.saved.size(), 1u);
    EXPECT_EQ(listener.saved[0].mName, "pad x");
    EXPECT_EQ(listener.saved[0].mPackName, "Bank B");
    EXPECT_TRUE(TestSupport::PumpMessagesUntil([&] { return !popup->isShowing(); }, 5s));
}

// The popup here is built from the same description as in the fixture above, but it works with a
// preset manager on a real folder and a multi loader as its listener.
class MultiSaveOnScreen : public PresetWidgetsTest::DatabaseFixture
{
protected:
    void TearDown() override
    {
        screen.Close();
        // The loader was given a pointer to the manager and sits under root, so it goes once the
        // window is closed and while both still exist.
        multi.reset();
    }
    Screen screen;
    BasicMidiAssignmentManager midi;
    DeclarativeUI::SmartComponent root{"root"};
    std::unique_ptr<PresetMultiLoaderComponent> multi;
};

TEST_F(MultiSaveOnScreen, TheLoadersSaveButtonOpensThisPopupAndOkSavesThatSingle)
{
    manager.SetUserPresetsBase(controller->presetsFolder);
    root.setSize(900, 700);
    BuilderTestSupport::RecordingBuilder builder(&manager, &midi, &root);
    const std::filesystem::path description = folder.Path() / "main.xml";
    std::ofstream(description, std::ios::binary) << PopupDescription();
    ASSERT_TRUE(builder.BuildUI(description.string())) << builder.GetLastError();
    auto* popup = dynamic_cast<PresetSavePopup*>(builder.FindComponent("PresetSavePopup"));
    auto* message = dynamic_cast<MessagePopup*>(builder.FindComponent("MessagePopup"));
    ASSERT_TRUE(popup != nullptr && message != nullptr);

    SetCurrent(60, eMode_Multi);
    for (const char* name : {"A", "B"})
    {
        PresetDataId child("Bank A", name, "Keys", "Ann");
        // The index must agree with the GetInstrumentName(3, true) used for the expected file at
        // the end, or the test would look in another instrument's folder.
        child.mInstrumentIdx = 3;
        manager.Edited().mChildren.push_back(child);
    }
    PresetMultiLoaderAttributes attributes;
    // Must match the two child presets pushed above and the two passes of the loop below.
    attributes.singleCount = 2;
    multi = std::make_unique<PresetMultiLoaderComponent>("multi", &manager, attributes, 0);
    multi->setBounds(10, 480, 400, 60);
    // Component names count from 1, while GetSingles and mChildren count from 0: the button ending
    // in "2" belongs to index 1, preset "B".
    for (int i = 1; i <= 2; ++i)
    {
        const std::string n = std::to_string(i);
        auto* save = new Button("PresetMultiLoader_Button_save" + n, false);
        save->SetBackgroundColour(juce::Colour(0xFF607080));
        // The save buttons start at x 0 and x 200, each 40 wide, so that the second can be hit
        // without touching the first.
        save->setBounds(200 * (i - 1), 0, 40, 30);
        for (DeclarativeUI::SmartComponent* child : std::initializer_list<DeclarativeUI::SmartComponent*>{
                 new PresetLoaderComponent("PresetMultiLoader_Preset_Single" + n, &manager, 0, true),
                 new DeclarativeUI::SmartComponent("PresetMultiLoader_SC_Group" + n), save,
                 new Button("PresetMultiLoader_Button_reset" + n, false)})
        {
            // The save button keeps the clickable size set above; the others only have to exist
            // and are shrunk to 10 by 10 beside it, at x 50 and x 250.
            if (child != save)
                child->setBounds(200 * (i - 1) + 50, 30, 10, 10);
            multi->AddSmartChild(child);
            multi->addAndMakeVisible(child);
        }
    }
    // The loader is told about its children only after all eight have been added. The popups
    // follow, and CurrentPresetChanged comes last, when everything it may need is set.
    multi->UpdateAfterChildrenLoading();
    multi->SetSavePopup(popup);
    multi->SetMessagePopup(message);
    multi->CurrentPresetChanged();
    root.addAndMakeVisible(*multi);
    // The loader was added to root after the popup and would lie above it. The popup is raised
    // again, without taking the focus, so that a click on its Ok button reaches it.
    popup->toFront(false);
    screen.Open(root);

    manager.Wrapper().live["P2"] = 0.75f;
    Button& saveButton = *multi->GetSingles().at(1).saveButton;
    ASSERT_TRUE(saveButton.isShowing());
    screen.Click(saveButton);
    ASSERT_TRUE(TestSupport::PumpMessagesUntil([&] { return popup->isShowing(); }, 10s))
        << saveButton.getScreenBounds().toString() << " popup listener " << (popup->GetListener() != nullptr)
        << " visible " << popup->isVisible();
    EXPECT_EQ(popup->GetNameEditor()->GetText(), "B");
    popup->GetNameEditor()->SetText("Saved");
    screen.Click(*popup->GetOkButton());
    // A copy of child "B" with only name and bank changed: the file path checked below thus keeps
    // the rest of B's identity. The bank is "User", not the child's own "Bank A".
    PresetDataId expected = manager.Edited().mChildren[1];
    expected.mName = "Saved";
    expected.mPackName = "User";
    ASSERT_TRUE(TestSupport::PumpMessagesUntil([&] { return manager.Edited().mChildren[1].mName == "Saved"; }, 10s));
    EXPECT_TRUE(std::filesystem::exists(
        expected.GetFilePath(controller->presetsFolder / PresetTaxonomy::GetInstrumentName(3, true), false)));
    EXPECT_FALSE(popup->isShowing());
}

} // namespace
} // namespace SavePopupTest
