// The newer sample browser in a real window (Xvfb), its sample list using a cue: a real click
// on a row cues it and gives the list the focus; the keys then typed still reach the browser,
// so that Down cues the next sample and Return loads the cued one into the path parameter.
#include <fstream>

#include "SamplesTestSupport.h"
#include "GuiSupport.h"
#include "rest/SampleBrowser/NewSampleBrowser.h"

namespace
{

using namespace SamplesTestSupport;

// Runs the newer sample browser in a real window to check how mouse and keyboard work together.
// SetUp creates three sample files, writes an interface description to a temporary folder, builds
// it and shows the browser. Parameter 10 holds the loaded path and parameter 40 the cued one. The
// test clicks and types through the window and compares both texts after each step, since cueing
// must leave the loaded path alone.
class NewSampleBrowserWindow : public TextGui::Window
{
protected:
    void SetUp() override
    {
        Window::SetUp();
        for (const char* file : {"Factory/Kicks/k1.wav", "Factory/Kicks/k2.wav", "Factory/Kicks/k3.wav"})
        {
            fs::create_directories((sampleRoot.Path() / file).parent_path());
            // One byte is not audio, but it is enough here: the browser lists the files and passes
            // on their paths.
            std::ofstream(sampleRoot.Path() / file) << "x";
        }
        manager.root = sampleRoot.Path().string();
        builder.GetContext().samplesManager = &manager;
        // Leaves room for full paths in the temporary folder.
        for (int32_t id : {10, 40})
            registry.At(id).maxTextLength = 512;
        // Set before the build, so the loaded path starts as k1 and a change to k2 or k3 can be
        // told apart.
        registry.At(10).text = (sampleRoot.Path() / "Factory/Kicks/k1.wav").string();
        Tarvel::Resources::GetInstance()->AddNewResourcesPath(descriptions.Path().string());
        const fs::path description = descriptions.Path() / "main.xml";
        std::string text = R"(<ui><components x="0" y="0" w="300" h="200">
            <newsamplebrowser title="NB" x="0" y="0" w="300" h="200" default-bank="Kicks" default-sample=""
              default-user-bank="Mine"><multiple_params param="10" title="sample-path-1"/>
              <multiple_params param="40" title="cue-sample-path"/>)";
        // Each list sits in a zoomable component whose attached_comp repeats the list's title, so
        // the two names must stay equal.
        for (const char* list : {"NB_FactoryBankList", "NB_UserBankList"})
            text += std::string(R"(<zoomablecomponent x="0" y="0" w="100" h="200" title="Z)") + list +
                    R"(" attached_comp=")" + list + R"("><newsamplebanklist x="0" y="0" w="100" h="200" title=")" +
                    list + R"("/></zoomablecomponent>)";
        text += R"(<zoomablecomponent x="100" y="0" w="150" h="200" title="ZS" attached_comp="NB_SampleList">
                <newsamplelist x="0" y="0" w="150" h="200" title="NB_SampleList" item-height="30" use-cue-item="1"/>
              </zoomablecomponent>)";
        for (const char* button : {"NB_Close", "NB_ImportFolder", "NB_ImportSample"})
            text += R"(<button x="260" y="0" w="40" h="20" title=")" + std::string(button) + R"("/>)";
        // The stream is a temporary, closed at the end of this statement, so the file is complete
        // before BuildUI reads it.
        std::ofstream(description) << text + "</newsamplebrowser>" + MessagePopupElement() + "</components></ui>";
        root.setBounds(0, 0, 300, 200);
        window.addAndMakeVisible(root);
        ASSERT_TRUE(builder.BuildUI(description.string()));
        browser = dynamic_cast<NewSampleBrowser*>(builder.FindComponent("NB"));
        ASSERT_NE(browser, nullptr);
        browser->Show();
        TextGui::Settle();
    }
    void TearDown() override
    {
        Window::TearDown();
        // The built components go while the builder, registry and managers still exist; those
        // members are destroyed only after TearDown.
        root.DeleteAllSmartChildren();
    }
    std::string Text(int32_t id)
    {
        const std::string& text = registry.At(id).text;
        // Cuts the text at its first zero character, as the stored string may run past the path;
        // without one, the whole text is returned.
        return text.substr(0, text.find('\0'));
    }

    TestSupport::TempFolder sampleRoot{"qc-samples"};
    TestSupport::TempFolder descriptions{"qc-sample-ui"};
    BuilderTestSupport::FakePresetManager presets;
    BasicMidiAssignmentManager midi;
    DeclarativeUI::SmartComponent root{"root"};
    FakeSamplesManager manager;
    BindingTest::FakeRegistry registry;
    // Declared after the objects it is given, so it is destroyed before them.
    SampleBuilder builder{registry, &presets, &midi, &root};
    NewSampleBrowser* browser = nullptr;
};

TEST_F(NewSampleBrowserWindow, KeysTypedIntoTheFocusedListCueAndLoadThroughTheBrowser)
{
    ASSERT_EQ(browser->GetSampleList()->GetItems().size(), 3u);
    const std::string kicks = sampleRoot.Path().string() + "/Factory/Kicks/";
    // The second row: 30 pixels high, below the first.
    Click({175.0f, 45.0f});
    // The list spans x 100 to 250, and y 45 / 30 falls in row 1, counted from 0: k2.
    EXPECT_EQ(Text(40), kicks + "k2.wav");
    EXPECT_EQ(Text(10), kicks + "k1.wav") << "a click only cues";
    ASSERT_TRUE(browser->GetSampleList()->hasKeyboardFocus(false)) << "the click gave the list the focus";
    Key(juce::KeyPress(juce::KeyPress::returnKey));
    // Return copies the cued path into the loaded one.
    EXPECT_EQ(Text(10), kicks + "k2.wav");
    Key(juce::KeyPress(juce::KeyPress::downKey));
    // Down moves on from the cued k2 and, like the click, leaves the loaded path unchanged.
    EXPECT_EQ(Text(40), kicks + "k3.wav");
    EXPECT_EQ(Text(10), kicks + "k2.wav");
    Key(juce::KeyPress(juce::KeyPress::returnKey));
    EXPECT_EQ(Text(10), kicks + "k3.wav");
}

} // namespace
