// The toolbar preset browser in a real window (Xvfb): a real click on a preset row of the second
// column makes it the controller's current preset and shows the row selected (red).
#include <fstream>

#include "TestBrowserController.h"
#include "GuiSupport.h"
#include "MCBTestSupport.h"
#include "rest/MultiColumnBrowser/MCBToolbarBrowser.h"

namespace
{

using namespace MCBTest;

// Builds a two-column browser over a small database filled through SQL, shows it in a window and
// checks one click twice: in the controller's model and in the pixels of a window snapshot. SetUp
// keeps a strict order: the model gets its database and rows first, then the controller moves into
// the preset manager, the edited preset is named, and only then is the description built and
// shown. The controller and browser pointers kept by the fixture only observe objects that are
// owned elsewhere.
const juce::Colour kMCBToolbarBrowserOnScreenSelected(0xFFFF0000u);
const juce::Colour kMCBToolbarBrowserOnScreenNormal(0xFF202020u);

class MCBToolbarBrowserWindow : public TextGui::Window
{
protected:
    void SetUp() override
    {
        Window::SetUp();
        Tarvel::Resources::GetInstance()->AddNewResourcesPath(descriptions.Path().string());
        auto owned = std::make_unique<TestSupport::TestBrowserController>();
        // Taken before the unique_ptr is moved into presets below; afterwards this raw pointer is
        // the fixture's only way to reach the model.
        controller = owned.get();
        PresetBrowserModel& model = controller->Model();
        fs::create_directories(descriptions.Path() / "db");
        ASSERT_TRUE(model.OpenDatabase(descriptions.Path() / "db"));
        model.InsertInstruments({3});
        model.instruments = {3};
        model.primarySortKey = 1;
        for (const char* sql :
             {"INSERT INTO Packs (key_id, name, factory) VALUES (1, 'Factory', 1)",
              "INSERT INTO Types_V2 (key_id, name) VALUES (1, 'Bass'), (2, 'Keys')",
              "INSERT INTO Subtypes_V2 (key_id, name, type_key) VALUES (1, 'Sub Bass', 1), (2, 'Lofi Keys', 2)",
              "INSERT INTO Sound_Designers (key_id, name) VALUES (1, 'Ann')"})
            ASSERT_EQ(model.Connection().Execute(sql), 0) << sql;
        int type = 1;
        for (const char* name : {"B1", "B2", "K1", "K2"})
        {
            // The first letter picks the type: "B1" gives 1 (Bass), "K1" gives 2 (Keys). The same
            // number serves as the subtype, because subtype 1 belongs to type 1 and subtype 2 to
            // type 2 in the rows above.
            type = name[0] == 'B' ? 1 : 2;
            ASSERT_EQ(
                model.Connection().Execute(
                    "INSERT INTO Preset_Id (name, type_v2, subtype_v2, instrument_key, sound_designer, pack, "
                    "file_path, time_last_save) VALUES (?, ?, ?, 3, 1, 1, ?, '5')",
                    {std::string(name), int64_t{type}, int64_t{type}, (descriptions.Path() / "db" / name).string()}),
                0);
        }
        presets.SetPresetBrowserController(std::move(owned));
        // A reference, so the three assignments rename the edited preset in place. They match the
        // K2 row inserted above, which is what the test expects to see selected before its click.
        PresetDataId& current = presets.EditedPreset().mId;
        current.mName = "K2";
        current.mType = "Keys";
        current.mInstrumentIdx = 3;

        window.setBounds(100, 100, 600, 200);
        root.setBounds(0, 0, 600, 200);
        window.addAndMakeVisible(root);
        const fs::path description = descriptions.Path() / "main.xml";
        // The stream is a temporary and is destroyed at the end of this statement, so the file is
        // flushed and closed before BuildUI reads it. The test's last check, that the browser
        // stays visible after a click, goes with close-on-click="0".
        std::ofstream(description) << BrowserUi("MCBToolbarPresetBrowser", R"(close-on-click="0")", BrowserChildren());
        ASSERT_TRUE(builder.BuildUI(description.string())) << builder.GetLastError();
        browser = dynamic_cast<MCBToolbarBrowser*>(builder.FindComponent("B"));
        ASSERT_NE(browser, nullptr);
        browser->Show();
        TextGui::Settle(200);
    }
    void TearDown() override
    {
        Window::TearDown();
        // Deletes the built components while the builder, preset manager and registry members
        // still exist, since members are destroyed only after TearDown.
        root.DeleteAllSmartChildren();
    }
    juce::Colour At(int x, int y)
    {
        const juce::Image screen = window.createComponentSnapshot(window.getLocalBounds(), false);
        return screen.getPixelAt(x, y);
    }

    // Members are destroyed in reverse order, so the builder goes before the root, MIDI manager,
    // presets and registry it was given, and the folder goes last.
    TestSupport::TempFolder descriptions{"qc-mcb-toolbar-ui"};
    BindingTest::FakeRegistry registry;
    FakePresetManager presets;
    BasicMidiAssignmentManager midi;
    SmartComponent root{"root"};
    MCBBuilder builder{registry, &presets, &midi, &root};
    TestSupport::TestBrowserController* controller = nullptr;
    MCBToolbarBrowser* browser = nullptr;
};

TEST_F(MCBToolbarBrowserWindow, AClickOnAPresetRowMakesItCurrentAndShowsItSelected)
{
    ASSERT_EQ(RowTexts(*browser->GetColumns()[0]), (std::vector<std::string>{"All", "Bass", "Keys"}));
    ASSERT_EQ(RowTexts(*browser->GetColumns()[1]), (std::vector<std::string>{"B1", "B2", "K1", "K2"}));
    // The current preset starts selected under "All".
    EXPECT_EQ(At(280, 10), kMCBToolbarBrowserOnScreenSelected) << "All";
    // Rows are 20 pixels high and probed at mid-height: K2 is the fourth row, so y = 3 * 20 + 10 =
    // 70, and K1 above it is at 50.
    EXPECT_EQ(At(580, 70), kMCBToolbarBrowserOnScreenSelected) << "K2";

    Click({450.0f, 50.0f}); // K1
    EXPECT_EQ(controller->Model().CurrentPreset().mName, "K1");
    EXPECT_EQ(controller->Model().CurrentPresetPath(), (descriptions.Path() / "db" / "K1").string());
    ASSERT_NE(browser->GetSelectedNode(), nullptr);
    EXPECT_EQ(browser->GetSelectedNode()->GetName(), "K1");
    EXPECT_EQ(At(580, 50), kMCBToolbarBrowserOnScreenSelected) << "K1 selected";
    EXPECT_EQ(At(580, 70), kMCBToolbarBrowserOnScreenNormal) << "K2 no longer selected";
    EXPECT_TRUE(browser->isVisible());
}

} // namespace
