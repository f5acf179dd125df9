// A tabbed group driving a vertical layout in a real window under Xvfb: real clicks on the page
// buttons show each page's colour and re-stack the column, and hiding an item shrinks the
// layout around it (probed on screen).
#include "OnScreenFixture.h"

#include <chrono>
#include <functional>
#include <sstream>

#include "MessagePump.h"
#include "XServerPointer.h"

namespace
{

using namespace BehaviourTest;

using TestSupport::Settle;
using TestSupport::WaitFor;

constexpr uint32_t kRed = 0xFF0000u, kGreen = 0x00FF00u, kBlue = 0x0000FFu, kYellow = 0xFFFF00u, kGround = 0xFF00FFu;

class TabbedLayoutOnScreen : public BehaviourTest::OnScreenFixture
{
protected:
    void Click(const std::string& name)
    {
        pointer.Move(Component(name)->getScreenBounds().getCentre());
        Settle(30);
        pointer.Button(1, true);
        Settle(40);
        pointer.Button(1, false);
        Settle(40);
    }
    // True once every probe (at x 150 of the window, at each y) shows its colour.
    bool Shows(const std::vector<std::pair<int, uint32_t>>& probes)
    {
        return WaitFor([&] {
            const juce::Point<int> origin = root->getScreenPosition();
            for (const auto& [y, colour] : probes)
                if (pointer.PixelAt(origin + juce::Point<int>(150, y)) != colour)
                    return false;
            return true;
        });
    }
    std::string Seen(const std::vector<int>& ys)
    {
        std::ostringstream text;
        for (const int y : ys)
            text << y << ": " << std::hex << pointer.PixelAt(root->getScreenPosition() + juce::Point<int>(150, y))
                 << std::dec << "  ";
        return text.str();
    }
};

TEST_F(TabbedLayoutOnScreen, PageButtonsSwitchPagesAndTheLayoutFollows)
{
    // The column of pages sits above a footer; both stack in the outer column "Back". The
    // buttons have no image, so they take clicks anywhere on them.
    ASSERT_TRUE(Build(R"(<box title="Ground" x="0" y="0" w="800" h="600" bg-color="#FFFF00FF">
            <box title="Back" x="0" y="0" w="300" h="400" bg-color="#FF000000">
                <box title="Col" x="0" y="0" w="300" h="300" bg-color="#FF000000">
                    <box title="Page0" x="0" y="0" w="300" h="50" bg-color="#FFFF0000"/>
                    <box title="Page1" x="0" y="0" w="300" h="80" bg-color="#FF00FF00"/>
                    <box title="Page2" x="0" y="0" w="300" h="20" bg-color="#FF0000FF"/>
                </box>
                <box title="Footer" x="0" y="0" w="300" h="30" bg-color="#FFFFFF00"/>
            </box>
            <button title="B0" alpha-hit-test="0" x="500" y="20" w="60" h="30"/>
            <button title="B1" alpha-hit-test="0" x="500" y="70" w="60" h="30"/>
            <button title="B2" alpha-hit-test="0" x="500" y="120" w="60" h="30"/>
        </box>)",
                      R"(<tabbed_group title="G"><controller control="B0" component="Page0"/>
            <controller control="B1" component="Page1"/><controller control="B2" component="Page2"/>
            <default idx="0"/></tabbed_group>
            <layout title="Pages" component="Col" tabbed-group="G"><smartcomponent title="Page0"/>
                <smartcomponent title="Page1"/><smartcomponent title="Page2"/></layout>
            <layout title="Outer" component="Back"><smartcomponent title="Col"/>
                <smartcomponent title="Footer"/></layout>)"));
    Show();
    const std::vector<int> ys{10, 25, 35, 60, 65, 95, 100, 120};
    EXPECT_TRUE(Shows({{25, kRed}, {65, kYellow}, {100, kGround}})) << Seen(ys);

    Click("B1");
    EXPECT_TRUE(Shows({{25, kGreen}, {65, kGreen}, {95, kYellow}, {120, kGround}})) << Seen(ys);
    Click("B2");
    EXPECT_TRUE(Shows({{10, kBlue}, {35, kYellow}, {60, kGround}})) << Seen(ys);
    Click("B0");
    EXPECT_TRUE(Shows({{25, kRed}, {65, kYellow}, {100, kGround}})) << Seen(ys);

    // Without the footer the outer column ends below the page.
    Component("Footer")->setVisible(false);
    EXPECT_TRUE(Shows({{25, kRed}, {65, kGround}})) << Seen(ys);
}

} // namespace
