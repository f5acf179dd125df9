// A file browser in a real window (Xvfb): the arrows move the pre-selection through two
// columns, a real double click commits a row, and the screen shows the pre-selected (blue) and
// selected (red) looks.
#include "../text_gui/GuiSupport.h"
#include "MCBTestSupport.h"

namespace
{

using namespace MCBTest;

const juce::Colour kSelected(0xFFFF0000u);
const juce::Colour kPreSelected(0xFF0000FFu);
const juce::Colour kNormal(0xFF202020u);

void Touch(const fs::path& path)
{
    fs::create_directories(path.parent_path());
    std::ofstream(path) << "x";
}

class MCBFileBrowserWindow : public TextGui::Window
{
protected:
    void SetUp() override
    {
        Window::SetUp();
        auto* resources = Tarvel::Resources::GetInstance();
        resources->AddNewResourcesPath(descriptions.Path().string());
        const fs::path factory = descriptions.Path() / "Presets" / "Factory";
        user = fs::path(resources->GetProgramDataFolder()) / "Tarvel" / resources->GetProductName() / "Presets" / "User";
        for (const char* file : {"A/a1.xml", "A/a2.xml", "B/b1.xml"})
            Touch(factory / file);
        fs::create_directories(user);
        window.setBounds(100, 100, 600, 200);
        root.setBounds(0, 0, 600, 200);
        window.addAndMakeVisible(root);
        const fs::path description = descriptions.Path() / "main.xml";
        std::ofstream(description) << BrowserUi(
            "MCBFileBrowser", R"(root-folder="Presets" wildcards=".xml" close-on-click="0" select-on-click="0")",
            BrowserChildren());
        ASSERT_TRUE(builder.BuildUI(description.string()));
        browser = dynamic_cast<MCBFileBrowser*>(builder.FindComponent("B"));
        ASSERT_NE(browser, nullptr);
        browser->Show();
        TextGui::Settle(200);
    }
    void TearDown() override
    {
        Window::TearDown();
        root.DeleteAllSmartChildren();
        std::error_code ignored;
        fs::remove_all(user.parent_path(), ignored);
    }
    juce::Colour At(int x, int y)
    {
        const juce::Image screen = window.createComponentSnapshot(window.getLocalBounds(), false);
        return screen.getPixelAt(x, y);
    }
    // Two presses close together through the peer: JUCE counts a double click.
    void DoubleClick(juce::Point<float> at)
    {
        juce::ComponentPeer* peer = window.getPeer();
        ASSERT_NE(peer, nullptr);
        const juce::int64 t = juce::Time::currentTimeMillis() + 5000;
        for (int i = 0; i < 2; ++i)
        {
            peer->handleMouseEvent(juce::MouseInputSource::InputSourceType::mouse, at,
                                   juce::ModifierKeys(juce::ModifierKeys::leftButtonModifier), 0.f, 0.f, t + i * 100);
            peer->handleMouseEvent(juce::MouseInputSource::InputSourceType::mouse, at, juce::ModifierKeys(), 0.f, 0.f,
                                   t + i * 100 + 30);
        }
        TextGui::Settle();
    }

    TestSupport::TempFolder descriptions{"qc-mcb-ui"};
    fs::path user;
    BindingTest::FakeRegistry registry;
    FakePresetManager presets;
    BasicMidiAssignmentManager midi;
    SmartComponent root{"root"};
    MCBBuilder builder{registry, &presets, &midi, &root};
    MCBFileBrowser* browser = nullptr;
};

TEST_F(MCBFileBrowserWindow, ArrowsPreSelectAndADoubleClickCommits)
{
    // The first leaf is selected and pre-selected: red in both columns.
    EXPECT_EQ(At(280, 10), kSelected) << "A";
    EXPECT_EQ(At(580, 10), kSelected) << "a1";
    EXPECT_EQ(At(580, 30), kNormal) << "a2";
    ASSERT_TRUE(TextGui::WaitFor([&] { return browser->hasKeyboardFocus(true); }));

    Key(juce::KeyPress(juce::KeyPress::downKey));
    EXPECT_EQ(browser->GetPreSelectedNode()->GetName(), "a2");
    EXPECT_EQ(At(580, 30), kPreSelected) << "a2 pre-selected";
    EXPECT_EQ(At(580, 10), kSelected) << "a1 stays selected";

    Key(juce::KeyPress(juce::KeyPress::leftKey));
    Key(juce::KeyPress(juce::KeyPress::downKey));
    EXPECT_EQ(browser->GetPreSelectedNode()->GetName(), "B");
    EXPECT_EQ(At(280, 30), kPreSelected) << "B pre-selected";
    EXPECT_EQ(RowTexts(*browser->GetColumns()[1]), std::vector<std::string>{"b1"});

    DoubleClick({450.0f, 10.0f});
    ASSERT_NE(browser->GetSelectedNode(), nullptr);
    EXPECT_EQ(browser->GetSelectedNode()->GetName(), "b1");
    const auto text = [this](int32_t id) {
        const std::string& t = registry.At(id).text;
        return t.substr(0, t.find('\0'));
    };
    EXPECT_EQ(text(10), (descriptions.Path() / "Presets" / "Factory" / "B" / "b1.xml").string());
    EXPECT_EQ(text(12), "b1");
    EXPECT_FALSE(browser->isVisible()) << "closed by the double click";
}

} // namespace
