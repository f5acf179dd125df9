// The velocity editor's profile menu in a real window under Xvfb: a real click on the list
// button opens JUCE's menu, Return on the row under the pointer loads that profile, and at the next opening
// the loaded row shows its lighter background on the screen.
#include "OnScreenFixture.h"

#include <filesystem>
#include <fstream>

#include "rest/widgets/plinv1/BrowsableVelocityEditor.h"
#include "core/widgets/buttons/Button.h"
#include "rest/widgets/plinv1/DeprecatedVelocityCurveEditor.h"

namespace
{
using namespace BehaviourTest;
using namespace std::chrono_literals;
using TestSupport::Settle;
using TestSupport::WaitFor;
namespace fs = std::filesystem;

class VelocityProfilesOnScreen : public OnScreenFixture
{
protected:
    // Runs every 10 ms until it answers true or the test ends.
    void Every10ms(std::function<bool()> step)
    {
        auto token = std::weak_ptr<bool>(alive);
        tick = [this, token, step = std::move(step)] {
            if (token.expired() || step())
                return;
            juce::Timer::callAfterDelay(10, [this, token] {
                if (!token.expired())
                    tick();
            });
        };
        tick();
    }
    std::shared_ptr<bool> alive = std::make_shared<bool>(true);
    std::function<void()> tick;
};

TEST_F(VelocityProfilesOnScreen, ARealClickOnARowLoadsItAndItShowsCurrentNextTime)
{
    const fs::path factory = folder.Path() / "vel" / "Factory";
    const fs::path user = folder.Path() / "vel" / "User";
    fs::create_directories(factory);
    fs::create_directories(user);
    std::ofstream(factory / "Soft.vel") << VelocityProfileStore::Serialize({{0.f, 0.f}, {1.f, 1.f}});
    std::ofstream(user / "Mine.vel") << VelocityProfileStore::Serialize({{0.f, 0.f}, {0.5f, 0.25f}, {1.f, 1.f}});
    std::string params;
    for (int id = 1; id <= 8; ++id)
    {
        registry.At(id).value = 0.f;
        params += "<multiple_params param=\"" + std::to_string(id) + "\"/>";
    }
    const fs::path path = folder.Path() / "main.xml";
    std::ofstream(path, std::ios::binary) << R"(<rootnode syntax_version="2"><components x="0" y="0" w="800" h="600">
        <box title="Back" x="0" y="0" w="800" h="600" bg-color="#FF000000"/>
        <browsablevelocityeditor title="V" x="100" y="100" w="300" h="104" browser-text-color="#FFFFFFFF"
            browser-hover-color="#FF405060">
            <velocitycurveeditor title="V Editor" x="0" y="0" w="300" h="80" fg-color="#FF00FF00">)"
                                          << params << R"(</velocitycurveeditor>
            <button title="V List Button" x="0" y="80" w="100" h="24" bg-color="#FF808080" text="Curves"/>
        </browsablevelocityeditor></components></rootnode>)";
    builder->GetContext().modeWord = 1;
    ASSERT_TRUE(builder->BuildUI(path.string(), std::string(kLegacyKeyboardInstrument))) << builder->GetLastError();
    auto* widget = dynamic_cast<BrowsableVelocityEditor*>(Component("V"));
    ASSERT_NE(widget, nullptr);
    widget->SetProfileStore(VelocityProfileStore(factory.string(), user.string()));
    Show();

    // JUCE's own menu; the shower only keeps the popup's record for the pointer's walk.
    VelocityCurvePopup* open = nullptr;
    widget->menuShower = [&open](VelocityCurvePopup& popup, juce::Component& target) {
        open = &popup;
        juce::PopupMenu shown(popup.menu);
        const int chosen = shown.showMenu(juce::PopupMenu::Options().withTargetComponent(&target));
        open = nullptr;
        return chosen;
    };
    const auto row = [&open](const char* name) -> VelocityCurvePopupItem* {
        if (open != nullptr)
            for (const auto& item : open->items)
                if (item->getName() == name && item->isShowing())
                    return item.get();
        return nullptr;
    };

    // Each 10 ms while the menu shows "Mine", until step answers true; the menu is dismissed
    // after 10 s.
    int waited = 0;
    const auto whileMineShows = [&](std::function<bool(VelocityCurvePopupItem&)> step) {
        waited = 0;
        Every10ms([&, step = std::move(step)] {
            if (++waited > 1000)
                return juce::PopupMenu::dismissAllActiveMenus(), true;
            VelocityCurvePopupItem* mine = row("Mine");
            return mine != nullptr && step(*mine);
        });
    };
    const juce::Point<int> button = widget->GetListButton()->getScreenBounds().getCentre();
    const auto clickButton = [&] {
        pointer.Move(button);
        Settle(50);
        pointer.Press(true);
        Settle(40);
        pointer.Press(false);
    };

    // The pointer rests on "Mine" (left of its delete mark), which the menu then highlights,
    // and Return takes it inside the menu's own loop.
    int rested = 0;
    whileMineShows([&](VelocityCurvePopupItem& mine) {
        pointer.Move(mine.getScreenBounds().getCentre().withX(mine.getScreenX() + mine.getWidth() / 3));
        if (++rested < 15)
            return false;
        if (juce::Component* menu = mine.getTopLevelComponent())
            menu->keyPressed(juce::KeyPress(juce::KeyPress::returnKey));
        return true;
    });
    clickButton();
    ASSERT_TRUE(TestSupport::PumpMessagesUntil([&] { return widget->GetCurrentName() == "Mine"; }, 20s))
        << widget->GetCurrentName();
    DeprecatedVelocityCurveEditor& editor = *widget->GetEditor();
    ASSERT_EQ(editor.GetPointCount(), 3);
    EXPECT_NEAR(editor.GetNormalizedPoints()[1].y, 0.25f, 0.05f);
    EXPECT_FALSE(editor.modified);
    Settle(200);

    // Opened again: the loaded row on the screen, left of its name, is the lighter hover colour.
    uint32_t seen = 0;
    bool current = false;
    int shownTicks = 0;
    whileMineShows([&](VelocityCurvePopupItem& mine) {
        seen = pointer.PixelAt(mine.getScreenPosition() + juce::Point<int>(3, mine.getHeight() / 2));
        current = TestSupport::XServerPointer::Near(seen, 0x5F6D7Au, 6);
        if (current || ++shownTicks > 50)
        {
            juce::PopupMenu::dismissAllActiveMenus();
            return true;
        }
        return false;
    });
    clickButton();
    EXPECT_TRUE(TestSupport::PumpMessagesUntil([&] { return current; }, 20s)) << std::hex << "screen 0x" << seen;
    EXPECT_TRUE(WaitFor([&] { return open == nullptr; }));
}

} // namespace
