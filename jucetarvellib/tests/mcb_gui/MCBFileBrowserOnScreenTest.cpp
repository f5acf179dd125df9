// A file browser in a real window (Xvfb): the arrows move the pre-selection through two
// columns, a real double click commits a row, and the screen shows the pre-selected (blue) and
// selected (red) looks.
#include <fstream>

#include "GuiSupport.h"
#include "MCBTestSupport.h"

namespace
{

using namespace MCBTest;

// Shows a file browser in a real window and checks it by pixel colour, row text and the files on
// disk. SetUp creates factory and user presets, writes a UI description and builds the browser
// from it; the tests then send keys and mouse events and let the message loop settle before
// looking. The window is 600 wide with a column in each half and rows 20 high, so a point such as
// (450, 10) means the second column's first row. These colours match the looks set in the
// description and must change together with it.
const juce::Colour kSelected(0xFFFF0000u);
const juce::Colour kPreSelected(0xFF0000FFu);
const juce::Colour kNormal(0xFF202020u);

// The parent folders are created first, because opening an output stream does not create them.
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
        // This lies in the program data folder and not in the temporary one, so TearDown has to
        // remove it itself.
        user =
            fs::path(resources->GetProgramDataFolder()) / "Tarvel" / resources->GetProductName() / "Presets" / "User";
        for (const char* file : {"A/a1.xml", "A/a2.xml", "B/b1.xml"})
            Touch(factory / file);
        Touch(user / "U" / "mine.xml");
        window.setBounds(100, 100, 600, 200);
        root.setBounds(0, 0, 600, 200);
        window.addAndMakeVisible(root);
        const fs::path description = descriptions.Path() / "main.xml";
        // The item template has a green delete control at its right end.
        std::string children = BrowserChildren();
        const std::string item = R"(bg-color-pre-selected="#0000FF"/>)";
        // Turns the self-closing item into one with a child, replacing the first match only. The
        // searched text must occur exactly as written; otherwise find returns npos and replace
        // throws.
        children.replace(children.find(item), item.size(),
                         R"(bg-color-pre-selected="#0000FF"><component x="280" y="2" w="16" h="16" )"
                         R"(title="Item_DeleteIcon" bg-color="#00FF00"/></MCBBrowsertextitem>)");
        // The stream is a temporary, so the file is flushed and closed at the end of this
        // statement, before BuildUI reads it.
        std::ofstream(description) << BrowserUi(
            "MCBFileBrowser", R"(root-folder="Presets" wildcards=".xml" close-on-click="0" select-on-click="0")",
            children);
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
        // Removes the whole "Presets" folder above "User". The error code overload keeps a failed
        // removal from throwing out of the teardown.
        fs::remove_all(user.parent_path(), ignored);
    }
    // Paints the window into a new image on each call, so it shows the state at that moment.
    // Coordinates are relative to the window.
    juce::Colour At(int x, int y)
    {
        const juce::Image screen = window.createComponentSnapshot(window.getLocalBounds(), false);
        return screen.getPixelAt(x, y);
    }
    // A mouse event with no button held, which is how the tests make a row hovered.
    void MoveTo(juce::Point<float> at)
    {
        window.getPeer()->handleMouseEvent(juce::MouseInputSource::InputSourceType::mouse, at, juce::ModifierKeys(),
                                           0.f, 0.f, juce::Time::currentTimeMillis());
        TextGui::Settle();
    }
    // Two presses close together through the peer: JUCE counts a double click.
    void DoubleClick(juce::Point<float> at)
    {
        juce::ComponentPeer* peer = window.getPeer();
        ASSERT_NE(peer, nullptr);
        // Starting five seconds ahead keeps an earlier click from being counted into this one. The
        // events fall at t, t+30, t+100 and t+130 ms, so the two presses are 100 ms apart.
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
    // Declared after everything it is given, so those objects are constructed before it and
    // destroyed after it.
    MCBBuilder builder{registry, &presets, &midi, &root};
    MCBFileBrowser* browser = nullptr;
};

TEST_F(MCBFileBrowserWindow, ArrowsPreSelectAndADoubleClickCommits)
{
    // The first leaf is selected and pre-selected: red in both columns.
    EXPECT_EQ(At(280, 10), kSelected) << "A";
    EXPECT_EQ(At(580, 10), kSelected) << "a1";
    EXPECT_EQ(At(580, 30), kNormal) << "a2";
    // Key presses reach the browser only while it or one of its children has the focus, and a
    // window may get that with some delay.
    ASSERT_TRUE(TextGui::WaitFor([&] { return browser->hasKeyboardFocus(true); }));

    Key(juce::KeyPress(juce::KeyPress::downKey));
    EXPECT_EQ(browser->GetPreSelectedNode()->GetName(), "a2");
    EXPECT_EQ(At(580, 30), kPreSelected) << "a2 pre-selected";
    EXPECT_EQ(At(580, 10), kSelected) << "a1 stays selected";

    // Left moves the pre-selection from a2 to its folder A, and down then goes on to B.
    Key(juce::KeyPress(juce::KeyPress::leftKey));
    Key(juce::KeyPress(juce::KeyPress::downKey));
    EXPECT_EQ(browser->GetPreSelectedNode()->GetName(), "B");
    EXPECT_EQ(At(280, 30), kPreSelected) << "B pre-selected";
    // Pre-selecting a folder is enough to fill the second column, and the double click below
    // relies on b1 being there.
    EXPECT_EQ(RowTexts(*browser->GetColumns()[1]), std::vector<std::string>{"b1"});

    DoubleClick({450.0f, 10.0f});
    ASSERT_NE(browser->GetSelectedNode(), nullptr);
    EXPECT_EQ(browser->GetSelectedNode()->GetName(), "b1");
    // Cuts the stored text at its first null character, so that any padding does not spoil the
    // comparison. Without one, find returns npos and the whole text is kept.
    const auto text = [this](int32_t id) {
        const std::string& t = registry.At(id).text;
        return t.substr(0, t.find('\0'));
    };
    // The commit writes the full path to one parameter and the name without its extension to
    // another.
    EXPECT_EQ(text(10), (descriptions.Path() / "Presets" / "Factory" / "B" / "b1.xml").string());
    EXPECT_EQ(text(12), "b1");
    EXPECT_FALSE(browser->isVisible()) << "closed by the double click";
}

TEST_F(MCBFileBrowserWindow, TheDeleteControlOfAUserItemRemovesItsFileAfterConfirmation)
{
    // Factory and user folders appear merged in one column, which puts U in the third row, at y 40
    // to 60.
    ASSERT_EQ(RowTexts(*browser->GetColumns()[0]), (std::vector<std::string>{"A", "B", "U"}));
    const juce::Colour green(0xFF00FF00u);
    // Factory rows have no delete control; the user's own row shows it while hovered.
    MoveTo({450.0f, 10.0f});
    EXPECT_NE(At(588, 10), green) << "factory row a1";
    Click({150.0f, 50.0f}); // opens the user's folder U
    ASSERT_EQ(RowTexts(*browser->GetColumns()[1]), std::vector<std::string>{"mine"});
    MoveTo({450.0f, 10.0f});
    // The control starts at x 280 in its row and is 16 wide, so in the second column it covers 580
    // to 596, with 588 in the middle.
    EXPECT_EQ(At(588, 10), green) << "hovered user row";
    Click({588.0f, 10.0f});
    auto* popup = dynamic_cast<MessagePopup*>(builder.FindComponent("MessagePopup"));
    ASSERT_NE(popup, nullptr);
    ASSERT_TRUE(popup->isVisible());
    EXPECT_EQ(popup->message->GetTextDrawable().GetText(), "Are you sure you want to remove this file ?");
    // Calls the popup's handler directly with its first button, so the check does not depend on
    // where the popup is drawn.
    popup->OnComponentClicked(popup->buttons[0].button); // "Ok"
    TextGui::Settle();
    EXPECT_FALSE(fs::exists(user / "U" / "mine.xml"));
    EXPECT_TRUE(browser->GetColumns()[1]->GetRows().empty()) << "the removed row is gone";
}

} // namespace
