// A sample list in a real window (Xvfb): a real click focuses the list so that the arrows move
// the selection, and the screen shows the strong lines around the selected row.
#include "SampleListsTestSupport.h"
#include "GuiSupport.h"

namespace
{

using namespace SampleListsTestSupport;

// Builds a sample list from an XML description in a real window, over a temporary folder of four
// files, so the tests can use real clicks, keys and pixels. `builder` takes the addresses of
// `presets`, `midi` and `root`, so those members have to stay declared before it.
class SampleListWindow : public TextGui::Window
{
protected:
    void SetUp() override
    {
        Window::SetUp();
        for (const char* file : {"a.wav", "b.wav", "c.wav", "d.wav"})
            Touch(sampleRoot.Path() / file);
        Tarvel::Resources::GetInstance()->AddNewResourcesPath(descriptions.Path().string());
        const fs::path description = descriptions.Path() / "main.xml";
        // The stream is a temporary that closes at the end of this statement, so the description
        // is complete on disk before BuildUI reads it.
        std::ofstream(description) << R"(<ui><components x="0" y="0" w="300" h="200">
            <zoomablecomponent x="0" y="0" w="300" h="200" title="Z" attached_comp="Samples">
              <samplelist x="0" y="0" w="300" h="200" title="Samples" border="1" border-thickness="2"
                border-color="#00000000" text-color="#FFFFFF" text-color-selected="#FF0000"/>
            </zoomablecomponent>
            <message-popup x="0" y="0" w="300" h="100" title="MessagePopup" hide="1">
              <button x="0" y="0" w="300" h="30" title="MessagePopup Title"/>
              <component x="0" y="40" w="300" h="30" title="MessagePopup Message"/>
            </message-popup></components></ui>)";
        root.setBounds(0, 0, 300, 200);
        window.addAndMakeVisible(root);
        ASSERT_TRUE(builder.BuildUI(description.string()));
        list = dynamic_cast<SampleList*>(builder.FindComponent("Samples"));
        // A fatal failure in SetUp keeps the test body from running, so the tests can use `list`
        // without checking it for null.
        ASSERT_NE(list, nullptr);
        list->owner = &owner;
        list->SetFolder(sampleRoot.Path().string(), false, false, false);
        TextGui::Settle();
    }
    void TearDown() override
    {
        Window::TearDown();
        root.DeleteAllSmartChildren();
    }

    TestSupport::TempFolder sampleRoot{"qc-samples"};
    TestSupport::TempFolder descriptions{"qc-sample-ui"};
    FakePresetManager presets;
    BasicMidiAssignmentManager midi;
    SmartComponent root{"root"};
    RecordingBuilder builder{&presets, &midi, &root};
    RecordingOwner owner;
    SampleList* list = nullptr;
};

TEST_F(SampleListWindow, AClickFocusesTheListAndTheArrowsMoveTheSelection)
{
    ASSERT_EQ(list->GetItems().size(), 4u);
    ASSERT_EQ(list->GetItems()[1]->getHeight(), 30);
    // Rows are 30 high, so y 45 falls in the second one (30 to 59), which shows b.wav.
    Click({100.0f, 45.0f});
    EXPECT_EQ(owner.Take(), std::vector<std::string>{"sample b.wav"});
    // Focus comes from the window system some time after the click, so the test waits for it
    // before sending keys.
    ASSERT_TRUE(TextGui::WaitFor([&] { return list->hasKeyboardFocus(true); }));
    list->SelectByName("b"); // as the owner does
    Key(juce::KeyPress(juce::KeyPress::downKey));
    Key(juce::KeyPress(juce::KeyPress::downKey));
    // From b at index 1, two presses of Down lead to index 3, the last of the four rows.
    EXPECT_EQ(list->GetSelectedIndex(), 3);
    EXPECT_EQ(owner.Take(), (std::vector<std::string>{"sample c.wav", "sample d.wav"}));
}

TEST_F(SampleListWindow, StrongLinesFrameTheSelectedRow)
{
    list->SelectByName("b");
    TextGui::Settle();
    const juce::Image screen = window.createComponentSnapshot(window.getLocalBounds(), false);
    const juce::Colour red(0xFFFF0000u);
    // Rows are 30 high and 290 wide; the lines are 2 pixels at each row's top.
    EXPECT_EQ(screen.getPixelAt(100, 30), red) << "top of the selected row";
    // The row below starts at y 60, so 61 is the second pixel of its line, while 30 above is the
    // first pixel of the selected row's own line.
    EXPECT_EQ(screen.getPixelAt(100, 61), red) << "top of the row below";
    EXPECT_NE(screen.getPixelAt(100, 1), red) << "top of the first row";
    EXPECT_NE(screen.getPixelAt(100, 91), red) << "top of the fourth row";
    EXPECT_NE(screen.getPixelAt(100, 33), red) << "inside the selected row";
    EXPECT_NE(screen.getPixelAt(295, 30), red) << "right of the rows";
}

} // namespace
