// The preset search in a real window (Xvfb): keys typed on the X server's keyboard and the
// search delay show the result dialog under the bar; Down and Return turn the first result into
// an active filter, whose chip appears in the strip; a real click on the chip removes it.
#include "SearchTestSupport.h"

#include "MessagePump.h"
#include "XServerPointer.h"
#include "language/description/SShared.h"
#include "rest/presetbrowser/filters/SmartFilledComponent.h"
#include "core/widgets/buttons/EditableButton.h"

#include <rapidxml.hpp>

#include <chrono>

using namespace std::chrono_literals;

namespace SearchTest
{
namespace
{

class SearchOnScreen : public SearchUiTest
{
protected:
    void SetUp() override
    {
        SearchUiTest::SetUp();
        ASSERT_TRUE(pointer.IsOpen()) << "no X server (run under xvfb-run)";
        window.setOpaque(true);
        window.setBounds(40, 40, 800, 600);
        window.addToDesktop(juce::ComponentPeer::windowIsTemporary);
        window.setVisible(true);
        window.addAndMakeVisible(root);
        ASSERT_TRUE(TestSupport::WaitFor([this] { return window.isShowing() && window.getPeer() != nullptr; }));
        // A press and release this window sees: a button an earlier window's menu kept down is let
        // go, and the keyboard comes here.
        window.toFront(true);
        pointer.Move(window.getScreenBounds().getBottomRight() - juce::Point<int>(10, 10));
        TestSupport::Settle(100);
        for (const unsigned button : {1u, 3u})
        {
            pointer.Button(button, true);
            pointer.Button(button, false);
        }
        TestSupport::Settle(200);
    }
    void TearDown() override
    {
        pointer.Move(window.getScreenBounds().getCentre());
        pointer.Button(1, true);
        pointer.Button(1, false);
        TestSupport::Settle(200);
        SearchUiTest::TearDown();
        window.removeAllChildren();
        window.removeFromDesktop();
    }
    void ClickAt(juce::Point<int> screen)
    {
        pointer.Move({2, 2});
        TestSupport::Settle(100);
        pointer.Move(screen);
        TestSupport::Settle(100);
        pointer.Button(1, true);
        TestSupport::Settle(50);
        pointer.Button(1, false);
    }
    bool ScreenNear(juce::Point<int> screen, juce::uint32 colour)
    {
        return TestSupport::PumpMessagesUntil(
            [&] { return TestSupport::XServerPointer::Near(pointer.PixelAt(screen), colour & 0xFFFFFFu, 8); }, 10s);
    }

    class BlackWindow : public juce::Component
    {
        void paint(juce::Graphics& g) override { g.fillAll(juce::Colours::black); }
    };

    TestSupport::XServerPointer pointer;
    BlackWindow window;
};

TEST_F(SearchOnScreen, TypingShowsResultsAndReturnAddsAChipThatAClickRemoves)
{
    BuildSearch();
    // The real timers: the bar waits its 400 ms after the last key.
    bar->SetTimerClock(nullptr);
    // A types panel showing the type filter, which the active filter list follows.
    std::string text = R"(<panel item-h="30"/>)";
    text.push_back('\0');
    rapidxml::xml_document<> document;
    document.parse<0>(text.data());
    DeclarativeUI::SShared context;
    auto types = SmartFilledComponent::Create(*document.first_node(), "types", context);
    types->context = nullptr;
    types->initialised = true;
    types->setBounds(10, 500, 300, 30);
    root.addAndMakeVisible(*types);
    controller->searchFilters.types.items = {"Bass", "Brass"};
    controller->searchFilters.types.available = {"Bass", "Brass"};
    types->Bind(&controller->searchFilters.types);

    ClickAt(bar->getScreenBounds().getCentre());
    ASSERT_TRUE(TestSupport::PumpMessagesUntil([&] { return bar->GetEditor().hasKeyboardFocus(false); }, 10s));
    for (const char* key : {"b", "a", "s", "s"})
    {
        pointer.TypeKey(key);
        TestSupport::Settle(30);
    }
    TestSupport::Settle(100);
    EXPECT_FALSE(dialog->IsShown()) << "not before the pause";
    ASSERT_TRUE(TestSupport::PumpMessagesUntil([&] { return dialog->IsShown(); }, 10s));
    ASSERT_FALSE(dialog->GetResults().empty());
    SearchResultComponent& first = *dialog->GetResults()[0];
    EXPECT_EQ(first.filter.name, "Bass");
    // The dialog's own background below the results, and a result's item background.
    EXPECT_TRUE(ScreenNear(dialog->getScreenBounds().getBottomRight() - juce::Point<int>(5, 5), kDialogBackground));
    EXPECT_TRUE(
        ScreenNear(first.getScreenBounds().getTopLeft() + juce::Point<int>(4, first.getHeight() / 2), kItemBackground));

    pointer.TypeKey("Down");
    ASSERT_TRUE(TestSupport::PumpMessagesUntil([&] { return first.hasKeyboardFocus(false); }, 10s));
    // Xvfb now and then drops a key typed while the focus moves inside the window: the Return
    // is typed again while the result still has the focus and the dialog shows it.
    const auto applied = [&] { return controller->searchFilters.activeFilters.size() == 1u; };
    TestSupport::Settle(150);
    pointer.TypeKey("Return");
    for (int retry = 0; retry < 2 && !TestSupport::PumpMessagesUntil(applied, 3s); ++retry)
    {
        ASSERT_TRUE(first.hasKeyboardFocus(false) && dialog->IsShown()) << "the result lost the focus";
        pointer.TypeKey("Return");
    }
    ASSERT_TRUE(TestSupport::PumpMessagesUntil(applied, 5s));
    EXPECT_TRUE(controller->searchFilters.types.IsItemSelected("Bass"));
    EXPECT_EQ(bar->GetText(), "");
    EXPECT_FALSE(dialog->isVisible());
    ASSERT_EQ(strip->GetActiveFilterNames(), std::vector<std::string>{"Bass"});
    EditableButton& chip = *strip->GetItem(0);
    ASSERT_TRUE(chip.isShowing());
    // The chip's own background, and its text in the strip's title colour.
    EXPECT_TRUE(ScreenNear(chip.getScreenPosition() + juce::Point<int>(3, chip.getHeight() / 2), kChipBackground));
    bool green = false;
    for (int x = 2; x < chip.getWidth() - 2 && !green; ++x)
        for (int y = 2; y < chip.getHeight() - 2 && !green; ++y)
            green = TestSupport::XServerPointer::Near(
                pointer.PixelAt(chip.getScreenPosition() + juce::Point<int>(x, y)), kChipText & 0xFFFFFFu, 60);
    EXPECT_TRUE(green) << "the chip's text is on the screen";

    ClickAt(chip.getScreenBounds().getCentre());
    ASSERT_TRUE(TestSupport::PumpMessagesUntil([&] { return controller->searchFilters.activeFilters.empty(); }, 10s));
    EXPECT_FALSE(controller->searchFilters.types.IsItemSelected("Bass"));
    EXPECT_TRUE(strip->GetActiveFilterNames().empty());
    EXPECT_TRUE(TestSupport::PumpMessagesUntil([&] { return !chip.isShowing() || chip.GetText() != "Bass"; }, 10s));
    // The strip's place shows the window again.
    EXPECT_TRUE(ScreenNear(strip->getScreenPosition() + juce::Point<int>(3, 15), 0xFF000000u));
}

} // namespace
} // namespace SearchTest
