// The debug tools on screen under Xvfb: a real Alt-click on a component of a built interface
// selects it (its red highlight on the screen, its bounds in the mover), and the widget
// editor's catalogue shows its cards.
#include "OnScreenFixture.h"

#include <filesystem>
#include <fstream>

#include "devtools/debug/DebugComponentEditors.h"
#include "devtools/debug/DebugWindow.h"
#include "devtools/debug/WidgetEditor.h"

namespace
{
using namespace BehaviourTest;
using TestSupport::Settle;
using TestSupport::WaitFor;
namespace fs = std::filesystem;

// Each test needs a live display, since the checks read real screen pixels as well as the objects'
// own state.
class DebugOnScreen : public OnScreenFixture
{
};

TEST_F(DebugOnScreen, ARealAltClickHighlightsTheComponentAndFillsTheMover)
{
    // Target is listed after Back and lies wholly inside it, spanning x 200 to 320 and y 150 to
    // 230, so opaque blue shows there on black until something is drawn over it.
    ASSERT_TRUE(Build(R"(<box title="Back" x="0" y="0" w="800" h="600" bg-color="#FF000000"/>
        <box title="Target" x="200" y="150" w="120" h="80" bg-color="#FF0000FF"/>)",
                      ""));
    Show();
    Tarvel::JuceTarvelLib::Debug::RegisterDebugTools();
    builder->OpenDebugWindow();
    Tarvel::JuceTarvelLib::Debug::DebugWindow* window = builder->GetDebugWindow();
    ASSERT_NE(window, nullptr);
    // An x of 900 is beyond the interface's width of 800, which keeps the debug window from
    // covering the target while the interface sits near the left of the screen.
    window->setTopLeftPosition(900, 60);
    Settle(200);
    SmartComponent* target = Component("Target");
    // The offset is the centre of the 120 by 80 target, far from its edges, and is taken from the
    // screen position because the pointer works in screen coordinates.
    const juce::Point<int> inside = target->getScreenPosition() + juce::Point<int>(60, 40);
    // Seeing plain blue first proves that the target is painted and uncovered, so a later change
    // of this pixel comes from the selection.
    ASSERT_TRUE(WaitFor([&] { return pointer.PixelAt(inside) == 0x0000FFu; })) << std::hex << pointer.PixelAt(inside);

    pointer.Move(inside);
    Settle(50);
    // Alt has to be down before the press and stay down until after the release; the short waits
    // let each event arrive before the next is sent.
    pointer.Key("Alt_L", true);
    Settle(30);
    pointer.Press(true);
    Settle(40);
    pointer.Press(false);
    Settle(40);
    pointer.Key("Alt_L", false);
    auto& controller = window->GetController();
    ASSERT_TRUE(WaitFor([&] { return controller.GetSelected() == target; }));
    EXPECT_EQ(controller.GetMover().GetField("title"), "Target");
    EXPECT_EQ(controller.GetMover().GetField("x"), "200");
    // Blue under a translucent red veil.
    EXPECT_TRUE(WaitFor([&] {
        // Plain blue has red 0x00 and blue 0xFF and fails both limits, while a half opaque red
        // veil gives about 0x80 and 0x7F and passes. The limits leave the veil's exact opacity
        // open.
        const uint32_t seen = pointer.PixelAt(inside);
        return ((seen >> 16) & 0xFF) > 0x20 && (seen & 0xFF) < 0xF0;
    })) << std::hex
        << pointer.PixelAt(inside);
    builder->CloseDebugWindow();
}

TEST_F(DebugOnScreen, TheCatalogueShowsItsCards)
{
    // The layout and the single template must be on disk before the window is constructed, because
    // IsBuilt is asserted right after it without a wait.
    fs::create_directories(folder.Path() / "gui_xml");
    fs::copy_file(fs::path(QC_SOURCE_RESOURCE_DIR) / "gui_xml" / "gui-widget-editor-generated.xml",
                  folder.Path() / "gui_xml" / "gui-widget-editor-generated.xml");
    const fs::path dir = folder.Path() / "gui_xml" / "widgetEditorTemplatesGenerated" / "Boxes";
    fs::create_directories(dir);
    std::ofstream(dir / "Red.xml") << R"(<box title="Red" x="0" y="0" w="40" h="40" bg-color="#FFFF0000"/>)";
    IPresetManager none;
    Tarvel::JuceTarvelLib::Debug::WidgetEditorWindow window(true, &none);
    ASSERT_TRUE(window.IsBuilt());
    ASSERT_TRUE(WaitFor([&] { return window.isShowing(); }));
    Settle(300);
    auto* catalog = window.GetCatalogPanel();
    ASSERT_EQ(catalog->GetShownCards().size(), 1u);
    Tarvel::JuceTarvelLib::Debug::WidgetTemplateComponent* card = catalog->GetShownCards()[0];
    EXPECT_TRUE(card->isShowing());
    // The template takes the name of its folder, Boxes, not that of the file or the title, which
    // are both Red.
    EXPECT_EQ(card->GetTemplate().name, "Boxes");
    // The card's frame stands out of the panel's ground.
    const juce::Point<int> edge = card->getScreenPosition() + juce::Point<int>(card->getWidth() / 2, 1);
    // Both points share the card's middle column: one lies a pixel below its top edge, the other 8
    // pixels above the card.
    const juce::Point<int> ground = card->getScreenPosition() + juce::Point<int>(card->getWidth() / 2, -8);
    EXPECT_TRUE(WaitFor([&] { return pointer.PixelAt(edge) != pointer.PixelAt(ground); }))
        << std::hex << pointer.PixelAt(edge) << " " << pointer.PixelAt(ground);
}

} // namespace
