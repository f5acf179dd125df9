// The sample browser popup in a real window (Xvfb): a double click on a sample row, sent
// through the window's peer, chooses that sample and closes the popup.
#include <fstream>

#include "SamplesTestSupport.h"
#include "GuiSupport.h"
#include "rest/SampleBrowser/SampleBrowser.h"

namespace
{

using namespace SamplesTestSupport;

// Runs the sample browser popup in a real window and checks that a double click both picks a
// sample and closes the popup. SetUp creates three sample files, builds the browser from a
// description written to a temporary folder and shows it. The test sends timed mouse events to the
// window's peer, waits for the popup to hide, and then reads the chosen path from parameter 10.
// This browser has a single path parameter, with no cue step between.
class SampleBrowserWindow : public TextGui::Window
{
protected:
    void SetUp() override
    {
        Window::SetUp();
        for (const char* file : {"Factory/Kicks/k1.wav", "Factory/Kicks/k2.wav", "Factory/Kicks/k3.wav"})
        {
            fs::create_directories((sampleRoot.Path() / file).parent_path());
            std::ofstream(sampleRoot.Path() / file) << "x";
        }
        manager.root = sampleRoot.Path().string();
        builder.GetContext().samplesManager = &manager;
        registry.At(10).maxTextLength = 512;
        // Starts on k1, so that finding k2 at the end proves the double click chose it.
        registry.At(10).text = (sampleRoot.Path() / "Factory/Kicks/k1.wav").string();
        Tarvel::Resources::GetInstance()->AddNewResourcesPath(descriptions.Path().string());
        const fs::path description = descriptions.Path() / "main.xml";
        // The temporary stream closes with this statement, which puts the whole description on
        // disk before BuildUI opens it.
        std::ofstream(description) << R"(<ui><components x="0" y="0" w="300" h="200">
            <samplebrowser title="SB" x="0" y="0" w="300" h="200" param="10" default-bank="Kicks"
              default-sample="" default-user-bank="Mine">
              <zoomablecomponent x="0" y="0" w="100" h="200" title="ZB" attached_comp="SB_FactoryBankList">
                <samplebanklist x="0" y="0" w="100" h="200" title="SB_FactoryBankList"/>
              </zoomablecomponent>
              <zoomablecomponent x="100" y="0" w="150" h="200" title="ZS" attached_comp="SB_SampleList">
                <samplelist x="0" y="0" w="150" h="200" title="SB_SampleList" item-height="30"/>
              </zoomablecomponent>
              <button x="260" y="0" w="40" h="20" title="SB_Close"/>
            </samplebrowser>)" + MessagePopupElement() +
                                          "</components></ui>";
        root.setBounds(0, 0, 300, 200);
        window.addAndMakeVisible(root);
        ASSERT_TRUE(builder.BuildUI(description.string()));
        browser = dynamic_cast<SampleBrowser*>(builder.FindComponent("SB"));
        ASSERT_NE(browser, nullptr);
        // The popup has to be shown and laid out before a click can reach its rows.
        browser->Show();
        TextGui::Settle();
    }
    void TearDown() override
    {
        Window::TearDown();
        // Removes the built components while the builder and the objects they were built with are
        // still alive.
        root.DeleteAllSmartChildren();
    }
    // Two presses and releases in quick succession, through the peer.
    void DoubleClick(juce::Point<float> at)
    {
        juce::ComponentPeer* peer = window.getPeer();
        ASSERT_NE(peer, nullptr);
        // The event times are computed from one start instead of waited for, so a slow machine
        // cannot stretch the gap between the clicks.
        const juce::int64 start = juce::Time::currentTimeMillis();
        for (int i = 0; i < 2; ++i)
        {
            // Presses fall at 0 and 120 ms and releases at 40 and 160 ms, close enough together to
            // count as one double click.
            const juce::int64 t = start + i * 120;
            peer->handleMouseEvent(juce::MouseInputSource::InputSourceType::mouse, at,
                                   juce::ModifierKeys(juce::ModifierKeys::leftButtonModifier), 0.f, 0.f, t);
            // No button in the modifiers means the button is up: this is the release that ends the
            // press above.
            peer->handleMouseEvent(juce::MouseInputSource::InputSourceType::mouse, at, juce::ModifierKeys(), 0.f, 0.f,
                                   t + 40);
        }
    }

    TestSupport::TempFolder sampleRoot{"qc-samples"};
    TestSupport::TempFolder descriptions{"qc-sample-ui"};
    BuilderTestSupport::FakePresetManager presets;
    BasicMidiAssignmentManager midi;
    DeclarativeUI::SmartComponent root{"root"};
    FakeSamplesManager manager;
    BindingTest::FakeRegistry registry;
    // Takes the registry, presets, midi and root declared above it; this order destroys the
    // builder first.
    SampleBuilder builder{registry, &presets, &midi, &root};
    SampleBrowser* browser = nullptr;
};

TEST_F(SampleBrowserWindow, ADoubleClickOnASampleRowLoadsItAndClosesThePopup)
{
    // Events sent before the popup is on screen would miss it.
    ASSERT_TRUE(TextGui::WaitFor([&] { return browser->isShowing(); }));
    ASSERT_EQ(browser->GetSampleList()->GetItems().size(), 3u);
    // The second row: 30 pixels high, below the first.
    DoubleClick({150.0f, 45.0f});
    // Waits for the popup to hide, for a limited time, before the text is read.
    ASSERT_TRUE(TextGui::WaitFor([&] { return !browser->isVisible(); }));
    const std::string& text = registry.At(10).text;
    // The stored text may continue after a zero character, so only the part before it is compared.
    EXPECT_EQ(text.substr(0, text.find('\0')), sampleRoot.Path().string() + "/Factory/Kicks/k2.wav");
}

} // namespace
