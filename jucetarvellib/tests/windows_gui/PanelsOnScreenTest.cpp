// The designers' colour window and the text-input popup in real windows: the colour file on
// the desktop, and typing into the popup once its field edits.
#include <gtest/gtest.h>

#include <cstdlib>
#include <fstream>
#include <optional>

#include "BuilderTestSupport.h"
#include "OnScreenSupport.h"
#include "rest/builder/RestFamilies.h"
#include "rest/widgets/selectors/ColorSelector.h"
#include "core/widgets/textbox/TextBox.h"
#include "core/widgets/windows/TextInputPopup.h"

namespace
{

using namespace BuilderTestSupport;

// Points HOME and the XDG folders at a temporary folder while it lives.
class TemporaryHome
{
public:
    // Members are constructed before this body runs, so the folder already has its path when the
    // variables are pointed at it.
    TemporaryHome()
    {
        for (const char* name : {"HOME", "XDG_CONFIG_HOME", "XDG_DATA_HOME", "XDG_STATE_HOME"})
        {
            // The value is copied before setenv replaces it, as the pointer from getenv may not
            // outlive that. An unset variable is kept as nullopt, which tells it from one set to
            // an empty string.
            const char* value = std::getenv(name);
            m_saved.emplace_back(name, value != nullptr ? std::optional<std::string>(value) : std::nullopt);
        }
        const std::string base = folder.Path().string();
        ::setenv("HOME", base.c_str(), 1);
        ::setenv("XDG_CONFIG_HOME", (base + "/config").c_str(), 1);
        ::setenv("XDG_DATA_HOME", (base + "/data").c_str(), 1);
        ::setenv("XDG_STATE_HOME", (base + "/state").c_str(), 1);
    }
    // Puts the environment back before the members, the folder among them, are destroyed. A
    // variable that was unset is removed again, not left empty.
    ~TemporaryHome()
    {
        for (const auto& [name, value] : m_saved)
        {
            if (value.has_value())
                ::setenv(name.c_str(), value->c_str(), 1);
            else
                ::unsetenv(name.c_str());
        }
    }
    // Only names the path and creates nothing: one test makes the folder, the other leaves it out
    // to reach the error.
    std::string Desktop() const { return folder.Path().string() + "/Desktop"; }

    TestSupport::TempFolder folder{"qc-colours"};

private:
    std::vector<std::pair<std::string, std::optional<std::string>>> m_saved;
};

// A file that cannot be opened reads as an empty string, so a missing file shows up as a failed
// comparison.
std::string ReadFile(const std::string& path)
{
    std::ifstream in(path, std::ios::binary);
    return std::string((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
}

class PanelsOnScreenTest : public BuilderTest
{
};

TEST_F(PanelsOnScreenTest, ColourWindowWritesEveryPickToTheDesktop)
{
    // Declared before the build, because the window writes its file with the first colour it
    // shows, and that must land in the temporary home.
    TemporaryHome home;
    std::filesystem::create_directories(home.Desktop());
    ASSERT_TRUE(Build(R"(<ui><sharedcomponents><color_selector/></sharedcomponents>
        <components x="0" y="0" w="100" h="100"/></ui>)"));
    ColorSelector* window = Tarvel::JuceTarvelLib::GetColorSelector(*builder);
    ASSERT_NE(window, nullptr);
    EXPECT_TRUE(window->isOnDesktop());
    EXPECT_EQ(window->getName(), "Color Selector : MyColor");
    EXPECT_EQ(window->getWidth(), 400);
    int changes = 0;
    // Connected only after the build, so the count relies on the first notification still waiting
    // for the message loop.
    OnScreen::OnVoidSignal(*window, "ColorChanged", [&] { ++changes; });
    const std::string file = home.Desktop() + "/color.txt";

    // Showing the entry notifies asynchronously too.
    EXPECT_TRUE(OnScreen::PumpUntil([&] { return changes >= 1; }, 10000));
    EXPECT_EQ(ReadFile(file), "MyColor : ffff0000\n");

    // The count is taken afresh since the wait above accepts more than one change; the pick must
    // then add exactly one.
    const int before = changes;
    window->GetSelector().setCurrentColour(juce::Colour(0xFF0000FFu));
    ASSERT_TRUE(OnScreen::PumpUntil([&] { return changes > before; }, 10000));
    EXPECT_EQ(changes, before + 1);
    // The file is written anew at each change: the red line is gone and only the current colour is
    // left, as alpha, red, green and blue in hex.
    EXPECT_EQ(ReadFile(file), "MyColor : ff0000ff\n");

    // Closing hides the window; it stays the builder's.
    window->closeButtonPressed();
    EXPECT_FALSE(window->isVisible());
    EXPECT_EQ(Tarvel::JuceTarvelLib::GetColorSelector(*builder), window);
}

TEST_F(PanelsOnScreenTest, ColourWithoutAnAlphaChannelIsStoredOpaqueAndAFailedWriteIsLogged)
{
    TemporaryHome home;
    TestSupport::LogCapture log;
    // The flags leave out `showAlphaChannel`, so the half-transparent 0x8000FF00 set below is
    // stored as 0xFF00FF00.
    ColorSelector window(juce::ColourSelector::showColourAtTop | juce::ColourSelector::showSliders |
                         juce::ColourSelector::showColourspace);
    int changes = 0;
    OnScreen::OnVoidSignal(window, "ColorChanged", [&] { ++changes; });
    EXPECT_TRUE(OnScreen::PumpUntil([&] { return changes >= 1; }, 10000));
    window.GetSelector().setCurrentColour(juce::Colour(0x8000FF00u));
    // The first change comes from showing the entry and the second from the pick, so the stored
    // colour is read only after both.
    ASSERT_TRUE(OnScreen::PumpUntil([&] { return changes >= 2; }, 10000));
    EXPECT_EQ(window.GetEntries().at(0).colour, juce::Colour(0xFF00FF00u));
    // No desktop folder: the colours go nowhere, and the log says so.
    EXPECT_TRUE(
        log.Contains("gui", CLog::Error,
                     "[ColorSelector] no desktop folder to write the colours to: " + home.Desktop() + "/color.txt"));
    // The hex digits are not padded: 0x0000000F gives "f", not "0000000f". Each entry has its own
    // line, in the order given.
    EXPECT_EQ(ColorSelector::ColourFileText({{juce::Colour(0x0000000Fu), "A"}, {juce::Colour(0xFFFF0000u), "B"}}),
              "A : f\nB : ffff0000\n");
}

TEST_F(PanelsOnScreenTest, TypingInTheTextInputPopupAppendsOnceTheFieldEdits)
{
    root.setSize(600, 400);
    ASSERT_TRUE(Build(R"(<ui><components x="0" y="0" w="600" h="400">
        <text-input-popup x="100" y="100" w="400" h="200" title="TextInputPopup" hide="1">
          <component x="0" y="0" w="400" h="30" title="TextInputPopup Title"/>
          <component x="20" y="35" w="360" h="30" title="TextInputPopup Message"/>
          <textbox x="20" y="70" w="360" h="30" editable="true" title="TextInputPopup Text Entry"/>
          <button x="20" y="150" w="100" h="30" title="TextInputPopup Buttons 1"/>
        </text-input-popup></components></ui>)"));
    auto* popup = dynamic_cast<TextInputPopup*>(builder->FindComponent("TextInputPopup"));
    ASSERT_NE(popup, nullptr);
    std::string accepted;
    // The callback returns true, and the test expects the popup to be hidden once it has run.
    popup->acceptCallback = [&](const std::string& text) {
        accepted = text;
        return true;
    };

    juce::Desktop::setMousePosition({1500, 1100});
    root.addToDesktop(juce::ComponentPeer::windowIsTemporary);
    root.setVisible(true);
    int tick = 0;
    ASSERT_TRUE(OnScreen::PumpUntil(
        [&] {
            if (root.getPeer() != nullptr && root.getPeer()->isFocused())
                return true;
            // The focus is asked for on the first check and on every 25th after it, as a single
            // request may come before the window can take it.
            if (tick++ % 25 == 0)
                root.toFront(true);
            return false;
        },
        10000));

    popup->textBox->SetText("name");
    popup->Show();
    // Show does not start the editing itself; that comes later from the message loop, so a key
    // pressed at this point would miss the editor.
    EXPECT_FALSE(popup->textBox->IsCurrentlyEditing());
    // Both conditions are needed: a key goes to the component with the focus, which has to be the
    // editor and not just a field in editing state.
    ASSERT_TRUE(OnScreen::PumpUntil(
        [&] { return popup->textBox->IsCurrentlyEditing() && popup->textBox->GetEditor().hasKeyboardFocus(false); },
        10000));
    // The key goes through root's peer, since the popup is a child inside that window. "name2"
    // shows it was added at the end and did not replace the text.
    OnScreen::PressKey(root, juce::KeyPress('2', juce::ModifierKeys(), '2'));
    EXPECT_EQ(popup->textBox->GetEditor().getText(), "name2");
    // The editor reports Return from the message loop.
    OnScreen::PressKey(root, juce::KeyPress(juce::KeyPress::returnKey));
    // An empty `accepted` stands for a callback not yet run, which works because the expected text
    // is not empty.
    EXPECT_TRUE(OnScreen::PumpUntil([&] { return !accepted.empty(); }, 10000));
    EXPECT_EQ(accepted, "name2");
    EXPECT_FALSE(popup->isVisible());
    // The fixture adds no TearDown, so the test that put root on the desktop takes it off again.
    root.removeFromDesktop();
}

} // namespace
