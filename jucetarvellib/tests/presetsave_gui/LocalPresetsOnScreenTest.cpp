// The local-preset widgets in a real window (Xvfb): real clicks on the MSEG strip's arrows move
// the presets through its slots on the screen and a click on a preset loads it; a real click on
// the local-preset combobox opens its menu, whose ticked row shows the lightened hover colour,
// and the row under the pointer is chosen and loaded.
#include "LocalPresetTestSupport.h"

#include "OnScreenSupport.h"

namespace LocalPresetTest
{
namespace
{

using namespace SaveOnScreen;

class MsegOnScreen : public MsegStrip
{
protected:
    void TearDown() override
    {
        screen.Close();
        MsegStrip::TearDown();
    }
    Screen screen;
};

TEST_F(MsegOnScreen, ArrowsMoveThePresetsThroughTheSlots)
{
    MsegPresetBrowser* strip = Make(5, 3, {1, 2, 3, 4, 5}, R"(scroll-step="2")");
    ASSERT_NE(strip, nullptr);
    screen.Open(*root);
    const auto slotCentre = [&](int slot) {
        return strip->GetSlots()[static_cast<size_t>(slot)]->getScreenBounds().getCentre();
    };
    const auto colourOf = [](int button) { return 0x100030u | (static_cast<uint32_t>((20 * button) & 0xFF) << 8); };
    EXPECT_TRUE(screen.ScreenNear(slotCentre(0), colourOf(1), 3)) << std::hex << screen.seen;

    screen.Click(*strip->GetScrollRight());
    ASSERT_TRUE(TestSupport::PumpMessagesUntil([&] { return strip->GetScrollOffset() == 2; }, 5s));
    EXPECT_TRUE(screen.ScreenNear(slotCentre(0), colourOf(3), 3)) << std::hex << screen.seen;
    EXPECT_TRUE(screen.ScreenNear(slotCentre(2), colourOf(5), 3)) << std::hex << screen.seen;
    EXPECT_FALSE(strip->GetScrollRight()->isEnabled());
    screen.Click(*strip->GetScrollRight());
    TestSupport::Settle(100);
    EXPECT_EQ(strip->GetScrollOffset(), 2u) << "at the end";

    // The preset in the middle slot now is the fourth: clicked, it loads into envelope 0.
    registry.At(9).value = 0.5f;
    registry.Notify(9);
    WriteFile(Folder() / "User" / "p4.lpr", Preset("User", "0.375"));
    screen.ClickAt(slotCentre(1));
    EXPECT_TRUE(TestSupport::PumpMessagesUntil([&] { return registry.At(1).value == 0.375f; }, 5s));

    screen.Click(*strip->GetScrollLeft());
    ASSERT_TRUE(TestSupport::PumpMessagesUntil([&] { return strip->GetScrollOffset() == 0; }, 5s));
    EXPECT_TRUE(screen.ScreenNear(slotCentre(0), colourOf(1), 3)) << std::hex << screen.seen;
}

class ComboOnScreen : public PresetCombo
{
protected:
    void TearDown() override
    {
        screen.Close();
        PresetCombo::TearDown();
    }
    Screen screen;
};

TEST_F(ComboOnScreen, ARealClickOpensTheMenuAndTheRowUnderThePointerLoads)
{
    LocalPresetComboboxBrowser* combo = Make();
    ASSERT_NE(combo, nullptr);
    // "Global", ticked in the menu: loaded, and the browser told as by a name parameter.
    ASSERT_TRUE(combo->mManager->LoadPreset(2, 0));
    combo->OnPresetNameChanged(0, "Global");
    screen.Open(*root);
    EXPECT_EQ(combo->GetText(), "Global");

    // JUCE's own modal menu; the shower only keeps the menu's record for the walk.
    LocalPresetMenu* open = nullptr;
    combo->menuShower = [&open](LocalPresetMenu& menu, juce::Component& target) {
        open = &menu;
        const int chosen = menu.menu.showMenu(juce::PopupMenu::Options().withTargetComponent(&target));
        open = nullptr;
        return chosen;
    };
    bool tickedShown = false;
    bool chose = false;
    int ticks = 0;
    int restedAt = 0;
    // The walk stops with the test.
    const auto alive = std::make_shared<bool>(true);
    std::function<void()> walk = [&] {
        if (++ticks > 1000)
        {
            juce::PopupMenu::dismissAllActiveMenus();
            return;
        }
        if (open != nullptr)
        {
            LocalPresetPopupItem* global = nullptr;
            LocalPresetPopupItem* mine = nullptr;
            for (const auto& item : open->items)
            {
                if (item->getName() == "Global")
                    global = item.get();
                if (item->getName() == "Mine")
                    mine = item.get();
            }
            if (global != nullptr && mine != nullptr && global->isShowing() && mine->isShowing())
            {
                if (!tickedShown)
                {
                    // The ticked row's left edge, before its text: the lightened hover colour.
                    const juce::Point<int> edge =
                        global->getScreenBounds().getTopLeft() + juce::Point<int>(3, global->getHeight() / 2);
                    screen.seen = screen.pointer.PixelAt(edge);
                    tickedShown = TestSupport::XServerPointer::Near(screen.seen, 0x457AAFu, 6);
                }
                screen.pointer.Move(mine->getScreenBounds().getCentre());
                if (tickedShown && restedAt == 0)
                    restedAt = ticks;
                else if (restedAt != 0 && ticks - restedAt >= 10)
                {
                    chose = true;
                    if (juce::Component* window = mine->getTopLevelComponent())
                        window->keyPressed(juce::KeyPress(juce::KeyPress::returnKey));
                    return;
                }
            }
        }
        juce::Timer::callAfterDelay(10, [token = std::weak_ptr<bool>(alive), &walk] {
            if (!token.expired())
                walk();
        });
    };
    walk();
    screen.Click(*combo);
    EXPECT_TRUE(TestSupport::PumpMessagesUntil([&] { return combo->GetText() == "Mine"; }, 20s)) << combo->GetText();
    EXPECT_TRUE(tickedShown) << std::hex << "screen 0x" << screen.seen;
    EXPECT_TRUE(chose);
    EXPECT_FLOAT_EQ(registry.At(1).value, 0.7f);
    EXPECT_EQ(combo->GetCurrentIndex(), 3);
}

} // namespace
} // namespace LocalPresetTest
