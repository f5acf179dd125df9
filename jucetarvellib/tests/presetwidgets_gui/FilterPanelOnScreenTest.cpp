// The filter panels in a real window (Xvfb): a real click on a bound type refilters the
// browser's results and hands the keyboard to the result list, the picked type shows its active
// colour and its subtype panel; the arrows stop at the ends, Tab walks the types, and a real
// right click opens a bank's menu.
#include "PresetWidgetsTestSupport.h"

#include "MessagePump.h"
#include "language/description/SShared.h"
#include "XServerPointer.h"
#include "rest/presetbrowser/filters/SmartFilledBank.h"
#include "rest/presetbrowser/filters/SmartFilledTypes.h"
#include "rest/presetbrowser/views/PresetBrowser.h"
#include "core/widgets/buttons/EditableButton.h"
#include "core/lists/ResultList.h"

#include <rapidxml.hpp>

#include <chrono>

using namespace std::chrono_literals;

namespace PresetWidgetsTest
{
namespace
{

// Makes a single panel from an attribute string, without the view builder. rapidxml parses in
// place and keeps pointers into its input, so text must be writable, end in a zero and live as
// long as document. The context is static, one per panel type, so it is still there after the
// return; the panel lets go of it once created.
template <class Panel>
std::unique_ptr<Panel> MakePanel(const std::string& attributes, const std::string& name)
{
    std::string text = "<panel " + attributes + "/>";
    text.push_back('\0');
    rapidxml::xml_document<> document;
    document.parse<0>(text.data());
    static DeclarativeUI::SShared context;
    auto panel = Panel::Create(*document.first_node(), name, context);
    panel->context = nullptr;
    return panel;
}

class FilterPanelsOnScreen : public DatabaseFixture
{
protected:
    void SetUp() override
    {
        DatabaseFixture::SetUp();
        ASSERT_TRUE(pointer.IsOpen()) << "no X server (run under xvfb-run)";
        // Two presets, so that the refilter test can see the result count fall from 2 to 1.
        AddPreset("Low", 1, 1);
        AddPreset("Rhodes", 1, 2);
        window.setOpaque(true);
        window.setBounds(40, 40, 700, 400);
        window.addToDesktop(juce::ComponentPeer::windowIsTemporary);
        window.setVisible(true);
        // Clicks and keyboard focus need a peer that is on the screen, so the tests start only
        // once the X server has shown the window.
        ASSERT_TRUE(TestSupport::WaitFor([this] { return window.isShowing() && window.getPeer() != nullptr; }));
    }
    void TearDown() override
    {
        // A release the window sees, so that no button stays held for the next window (a menu
        // that opened on the press took the release).
        pointer.Move(window.getScreenBounds().getCentre());
        // X numbers the left button 1 and the right one 3. The tests' panels are locals and have
        // left the window by now, so these clicks reach no panel.
        for (const unsigned button : {1u, 3u})
        {
            pointer.Button(button, true);
            pointer.Button(button, false);
        }
        TestSupport::Settle(200);
        // Detaches the children without deleting them, as a JUCE component does not own its
        // children.
        window.removeAllChildren();
        window.removeFromDesktop();
    }
    void Show(DeclarativeUI::SmartComponent& panel, juce::Rectangle<int> bounds)
    {
        panel.setBounds(bounds);
        window.addAndMakeVisible(panel);
        TestSupport::Settle(100);
    }
    // Clicks near the top right corner (a type's lower half holds its subtype panel).
    void Click(juce::Component& target, unsigned button = 1)
    {
        // From outside the window, so that it sees the pointer enter.
        pointer.Move({2, 2});
        TestSupport::Settle(100);
        pointer.Move(target.getScreenBounds().getTopRight() + juce::Point<int>(-10, 10));
        TestSupport::Settle(100);
        pointer.Button(button, true);
        TestSupport::Settle(50);
        // Returns without waiting for the effect of the release, so callers pump messages until
        // they see it.
        pointer.Button(button, false);
    }

    class BlackWindow : public juce::Component
    {
        void paint(juce::Graphics& g) override { g.fillAll(juce::Colours::black); }
    };

    TestSupport::XServerPointer pointer;
    BlackWindow window;
};

TEST_F(FilterPanelsOnScreen, ArrowsStopAtTheEndsAndTabWalksTheTypes)
{
    auto panel = MakePanel<SmartFilledComponent>(R"(item-h="30" elem-by-row="3")", "list");
    // MakePanel goes no further than Create, so the test marks the panel as initialised itself
    // before it is shown and filled.
    panel->initialised = true;
    Show(*panel, {10, 10, 300, 40});
    panel->SetItems({"a", "b", "c"}, false, true);
    panel->setWantsKeyboardFocus(true);
    panel->grabKeyboardFocus();
    // The window system delivers focus through messages, so each expected focus change is pumped
    // for; a key that should change nothing is checked at once.
    ASSERT_TRUE(TestSupport::PumpMessagesUntil([&] { return panel->hasKeyboardFocus(false); }, 10s));
    // Left on the panel itself goes to the last item; Right there stays.
    panel->keyPressed(juce::KeyPress(juce::KeyPress::leftKey));
    EXPECT_TRUE(TestSupport::PumpMessagesUntil([&] { return panel->GetItem(2)->hasKeyboardFocus(false); }, 10s));
    panel->keyPressed(juce::KeyPress(juce::KeyPress::rightKey));
    EXPECT_TRUE(panel->GetItem(2)->hasKeyboardFocus(false));
    // Counts from zero, so 2 is "c", the last of the three items.
    EXPECT_EQ(panel->keyboardIndex, 2u);
    panel->keyPressed(juce::KeyPress(juce::KeyPress::homeKey));
    EXPECT_TRUE(TestSupport::PumpMessagesUntil([&] { return panel->GetItem(0)->hasKeyboardFocus(false); }, 10s));
    panel->keyPressed(juce::KeyPress(juce::KeyPress::leftKey));
    EXPECT_TRUE(panel->GetItem(0)->hasKeyboardFocus(false)) << "nothing before the first";

    auto types = MakePanel<SmartFilledTypes>(R"(item-h="30" elem-by-row="2")", "types");
    types->initialised = true;
    Show(*types, {10, 100, 300, 40});
    types->SetItems({"Bass", "Keys"}, false, true);
    types->GetItem(0)->setWantsKeyboardFocus(true);
    types->GetItem(0)->grabKeyboardFocus();
    ASSERT_TRUE(TestSupport::PumpMessagesUntil([&] { return types->GetItem(0)->hasKeyboardFocus(false); }, 10s));
    const juce::KeyPress shiftTab(juce::KeyPress::tabKey, juce::ModifierKeys::shiftModifier, 0);
    types->keyPressed(shiftTab);
    EXPECT_EQ(types->focusedType, 0) << "nothing before the first type";
    types->keyPressed(juce::KeyPress(juce::KeyPress::tabKey));
    EXPECT_TRUE(TestSupport::PumpMessagesUntil([&] { return types->GetItem(1)->hasKeyboardFocus(false); }, 10s));
    EXPECT_EQ(types->focusedType, 1);
    types->keyPressed(juce::KeyPress(juce::KeyPress::tabKey));
    EXPECT_EQ(types->focusedType, 1) << "the last type keeps the focus";
    // An arrow with Shift is the base's, not the subtype panel's.
    const juce::KeyPress shiftRight(juce::KeyPress::rightKey, juce::ModifierKeys::shiftModifier, 0);
    // False tells JUCE that the key was not used here, so it is offered to the parent component
    // next.
    EXPECT_FALSE(types->keyPressed(shiftRight));
}

TEST_F(FilterPanelsOnScreen, RealRightClickOpensTheBankMenu)
{
    auto banks = MakePanel<SmartFilledBankList>(R"(item-h="30" item-bg-color="#FF303030")", "banks");
    banks->initialised = true;
    Show(*banks, {10, 10, 400, 40});
    controller->searchFilters.packs.items = {"Factory", "Mine"};
    controller->searchFilters.packs.available = {"Factory", "Mine"};
    banks->Bind(&controller->searchFilters.packs);
    std::vector<std::string> shown;
    // The labels are read before the menu opens, so shown is filled even while the menu's own loop
    // is still running.
    banks->menuShower = [&shown](juce::PopupMenu& menu, const juce::PopupMenu::Options& options) {
        shown = Labels(menu);
        // Opened for real, then closed from inside its loop once it is on the screen.
        std::function<void()> closeWhenShown;
        // The counter is shared because callAfterDelay copies the function; a plain captured value
        // would start afresh in each copy.
        auto ticks = std::make_shared<int>(0);
        closeWhenShown = [ticks, &closeWhenShown] {
            // Stops once a menu was there to dismiss, or after 500 retries 20 ms apart, about 10
            // seconds, so that a menu that never appears does not keep the timer going.
            if (juce::PopupMenu::dismissAllActiveMenus() || ++*ticks > 500)
                return;
            juce::Timer::callAfterDelay(20, closeWhenShown);
        };
        juce::Timer::callAfterDelay(200, closeWhenShown);
        // Blocks in the menu's modal loop until the timer closes it, which also keeps
        // closeWhenShown alive while the timer refers to it.
        return menu.showMenu(options);
    };
    Click(*banks->GetItem(0), 3);
    // An absence cannot be pumped for, so this waits a fixed time before checking that the hook
    // was not called.
    TestSupport::Settle(300);
    EXPECT_TRUE(shown.empty()) << "no menu on the factory bank";
    Click(*banks->GetItem(1), 3);
    EXPECT_TRUE(TestSupport::PumpMessagesUntil([&] { return !shown.empty(); }, 10s));
    EXPECT_EQ(shown, std::vector<std::string>{"Delete bank Mine"});
}

TEST_F(FilterPanelsOnScreen, ClickedTypeRefiltersAndShowsItsColourAndSubtypes)
{
    SearchFilter& types = controller->searchFilters.types;
    types.items = {"Bass", "Keys"};
    types.available = {"Bass", "Keys"};
    // Bass has a subtype and Keys has none, which is why the subtype panel is looked up for Bass
    // below.
    controller->searchFilters.subtypes.typeSubtypes = {{"Bass", {"Sub Bass"}}};
    controller->UpdateResults(true, false);
    ASSERT_EQ(controller->Model().Records().size(), 2u);

    ResultList results("PRL Body", ResultListStyle{}, nullptr);
    results.setWantsKeyboardFocus(true);
    // Below the panel, which ends at y 310, so that neither covers the other. The list has to be
    // showing in the window to take the keyboard focus.
    results.setBounds(0, 360, 100, 30);
    window.addAndMakeVisible(results);
    PresetBrowser view;
    view.SetResultList(&results);
    // The controller only borrows the local view, so the pointer is cleared before the test
    // returns.
    controller->browserView = &view;

    auto panel = MakePanel<SmartFilledTypes>(
        R"(item-h="120" elem-by-row="2" item-bg-color="#FF202020" item-active-color="#FF00C000" )"
        R"(display-title-out-of-element="1" title-bounds="5,5,100,20")",
        "types");
    panel->initialised = true;
    Show(*panel, {10, 10, 600, 300});
    panel->Bind(&types);
    EditableButton& bass = *panel->GetItem(0);
    Click(bass);
    EXPECT_TRUE(TestSupport::PumpMessagesUntil([&] { return controller->Model().Records().size() == 1u; }, 10s));
    EXPECT_EQ(types.GetSelectedItems(), std::vector<std::string>{"Bass"});
    EXPECT_TRUE(TestSupport::PumpMessagesUntil([&] { return results.hasKeyboardFocus(false); }, 10s))
        << "the keyboard goes to the result list, not "
        << (juce::Component::getCurrentlyFocusedComponent() != nullptr
                ? juce::Component::getCurrentlyFocusedComponent()->getName().toStdString()
                : std::string("(none)"));

    SmartFilledComponent* subtypes = panel->SubtypesOf(bass, "Bass");
    ASSERT_NE(subtypes, nullptr);
    EXPECT_TRUE(subtypes->isShowing());
    // The picked item's active colour, beside its title.
    const juce::Point<int> probe = bass.getScreenBounds().getBottomRight() - juce::Point<int>(6, 6);
    uint32_t seen = 0;
    EXPECT_TRUE(TestSupport::PumpMessagesUntil(
        [&] {
            // Read again on each pass, since painting follows the click by some messages. seen
            // lives outside the lambda so that a failure can print the last pixel.
            seen = pointer.PixelAt(probe);
            // The active colour from the panel's attributes without its alpha byte, with a
            // tolerance of 8.
            return TestSupport::XServerPointer::Near(seen, 0x00C000u, 8);
        },
        10s))
        << std::hex << "screen 0x" << seen;
    controller->browserView = nullptr;
}

} // namespace
} // namespace PresetWidgetsTest
