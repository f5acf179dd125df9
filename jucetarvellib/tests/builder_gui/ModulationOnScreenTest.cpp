// A modulation editor of three sources and four destinations in a real window under Xvfb: the
// pointer resting on a source title previews that source after the hover delay; a real right
// click on a destination's select button opens the real remove menu, whose "Remove All" writes
// the neutral amounts; a source title shows the assigned colour (pixel probe). Beside it, a local
// preset manager that saves only the targets on screen.
#include "OnScreenFixture.h"

#include <fstream>

#include "MessagePump.h"
#include "XServerPointer.h"
#include "core/actions/modulation/ModulationManager.h"
#include "core/binding/ModulationManagerDest.h"
#include "rest/actions/presets/LocalPresetManager.h"

namespace
{

using namespace BehaviourTest;
using TestSupport::Settle;
using TestSupport::WaitFor;

constexpr int kSrcs = 3;
constexpr int kDests = 4;

class ModulationOnScreen : public OnScreenFixture
{
protected:
    void SetUp() override
    {
        OnScreenFixture::SetUp();
        registry.At(1).items = {"None", "LFO 1", "LFO 2", "Env"};
        registry.At(2).items = {"None", "Cut", "Res", "Pan", "Vol"};
        for (int32_t id = 100; id < 100 + kSrcs * kDests; ++id)
            registry.At(id).value = 0.5f;
        for (int32_t id = 10; id < 10 + kDests; ++id)
            registry.At(id).value = 0.3f;
    }
    void TearDown() override
    {
        if (root != nullptr && root->isOnDesktop())
        {
            pointer.Move(root->getScreenBounds().getCentre());
            pointer.Button(1, false);
            pointer.Button(3, false);
            Settle(30);
        }
        OnScreenFixture::TearDown();
    }
    ModulationManager* BuildDemo()
    {
        std::string widgets = R"(<box title="Ground" x="0" y="0" w="800" h="600" bg-color="#FFFFFFFF">)";
        std::string declaration = R"(<modulationmanager title="MM" hover-on-src="1" allow-rm-popup="1"
                src-color-assigned="0xFFFF0000" src-color-default="0xFF0000FF">
            <multiple_params param="100" title="first-amount"/>
            <multiple_params param="1" title="current-mod-src"/>
            <multiple_params param="2" title="current-mod-dest"/>)";
        for (int s = 0; s < kSrcs; ++s)
        {
            const std::string name = "Src" + std::to_string(s);
            widgets += R"(<buttoncontrolled title=")" + name + R"(" param="1" x=")" + std::to_string(20 + 100 * s) +
                       R"(" y="20" w="80" h="40"/>)";
            declaration += R"(<src title=")" + name + R"("/>)";
        }
        for (int d = 0; d < kDests; ++d)
        {
            const std::string x = std::to_string(20 + 100 * d);
            widgets += R"(<slider title="Dest)" + std::to_string(d) + R"(" param=")" + std::to_string(10 + d) +
                       R"(" type="modulation" x=")" + x + R"(" y="100" w="80" h="80"><multiple_params param=")" +
                       std::to_string(100 + d * kSrcs) + R"(" title="mod-amount"/></slider>)";
            widgets += R"(<buttoncontrolled title="Sel)" + std::to_string(d) + R"(" param="2" x=")" + x +
                       R"(" y="200" w="80" h="30" bg-color="#FF808080"/>)";
            declaration +=
                R"(<dest title="Dest)" + std::to_string(d) + R"(" select="Sel)" + std::to_string(d) + R"("/>)";
        }
        widgets += "</box>";
        EXPECT_TRUE(Build(widgets, declaration + "</modulationmanager>"));
        return Action<ModulationManager>("MM");
    }
    int32_t ShownAmountId(const std::string& name)
    {
        auto* dest = dynamic_cast<ModulationManagerDest*>(Component(name));
        return dynamic_cast<IViewControlled*>(Component(name))->GetParamIdFromIdx(dest->GetModAmountIndex());
    }
    void MoveTo(juce::Component& c)
    {
        pointer.Move(c.getScreenBounds().getCentre());
        Settle(30);
    }
    void Click(juce::Component& c, unsigned int button)
    {
        MoveTo(c);
        pointer.Button(button, true);
        Settle(40);
        pointer.Button(button, false);
        Settle(40);
    }
    // The first top-level window other than the root: the open menu.
    static juce::Component* OpenMenuWindow(juce::Component* root)
    {
        auto& desktop = juce::Desktop::getInstance();
        for (int i = 0; i < desktop.getNumComponents(); ++i)
            if (juce::Component* c = desktop.getComponent(i); c != root && c->isShowing())
                return c;
        return nullptr;
    }
};

// Acts inside the menu's modal loop: once the menu is up, probes it and picks its last item
// with the keyboard, as a user would.
class ModulationOnScreenMenuPicker : public juce::Timer
{
public:
    ModulationOnScreenMenuPicker(juce::Component* root, TestSupport::XServerPointer& pointer)
        : m_root(root)
        , m_pointer(pointer)
    {
        startTimer(50);
    }
    void timerCallback() override
    {
        juce::Component* menu = nullptr;
        auto& desktop = juce::Desktop::getInstance();
        for (int i = 0; i < desktop.getNumComponents(); ++i)
            if (juce::Component* c = desktop.getComponent(i); c != m_root && c->isShowing())
                menu = c;
        if (menu == nullptr || ++m_ticks < 3)
            return;
        stopTimer();
        bounds = menu->getScreenBounds();
        centrePixel = m_pointer.PixelAt(bounds.getCentre());
        // Up from no selection selects the last item; Return takes it.
        menu->keyPressed(juce::KeyPress(juce::KeyPress::upKey));
        menu->keyPressed(juce::KeyPress(juce::KeyPress::returnKey));
        picked = true;
    }

    bool picked = false;
    juce::Rectangle<int> bounds;
    uint32_t centrePixel = 0;

private:
    juce::Component* m_root;
    TestSupport::XServerPointer& m_pointer;
    int m_ticks = 0;
};

TEST_F(ModulationOnScreen, HoverPreviewsTheRemoveMenuWritesAndTitlesShowTheAssignment)
{
    ModulationManager* mm = BuildDemo();
    ASSERT_NE(mm, nullptr);
    Show();
    ASSERT_FALSE(HasFatalFailure());

    // Selecting a source by clicking its title shows its cells on every destination.
    Click(*Component("Src0"), 1);
    ASSERT_TRUE(WaitFor([&] { return mm->GetCurrentSrc() == 0; }));
    EXPECT_EQ(ShownAmountId("Dest2"), 100 + 2 * kSrcs);
    // Resting on another source's title previews it once the hover delay has passed.
    MoveTo(*Component("Src2"));
    ASSERT_TRUE(WaitFor([&] { return ShownAmountId("Dest2") == 100 + 2 * kSrcs + 2; }));
    // Leaving it shows the selected source again.
    MoveTo(*Component("Ground"));
    pointer.Move(root->getScreenPosition() + juce::Point<int>(700, 500));
    ASSERT_TRUE(WaitFor([&] { return ShownAmountId("Dest2") == 100 + 2 * kSrcs; }));

    // Two sources modulate destination 1; selecting it colours their titles.
    registry.At(100 + 1 * kSrcs + 0).value = 0.8f;
    registry.At(100 + 1 * kSrcs + 2).value = 0.1f;
    Click(*Component("Sel1"), 1);
    ASSERT_TRUE(WaitFor([&] { return mm->GetCurrentDest() == 1; }));
    Settle(100);
    const juce::Point<int> origin = root->getScreenPosition();
    const auto centre = [&](const char* name) { return Component(name)->getBounds().getCentre() + origin; };
    EXPECT_TRUE(TestSupport::XServerPointer::Near(pointer.PixelAt(centre("Src0")), 0xFF0000, 40))
        << std::hex << pointer.PixelAt(centre("Src0"));
    EXPECT_TRUE(TestSupport::XServerPointer::Near(pointer.PixelAt(centre("Src1")), 0x0000FF, 40))
        << std::hex << pointer.PixelAt(centre("Src1"));

    // A real right click opens the real menu; its last item, "Remove All", is picked.
    ModulationOnScreenMenuPicker picker(root.get(), pointer);
    registry.TakeWrites();
    Click(*Component("Sel1"), 3);
    ASSERT_TRUE(WaitFor([&] { return picker.picked; }));
    Settle(100);
    EXPECT_FALSE(picker.bounds.isEmpty());
    // The menu is drawn over the white ground.
    EXPECT_FALSE(TestSupport::XServerPointer::Near(picker.centrePixel, 0xFFFFFF, 10)) << std::hex << picker.centrePixel;
    EXPECT_FLOAT_EQ(registry.At(100 + 1 * kSrcs + 0).value, 0.5f);
    EXPECT_FLOAT_EQ(registry.At(100 + 1 * kSrcs + 2).value, 0.5f);
    // The titles lost the assigned colour.
    EXPECT_TRUE(
        WaitFor([&] { return TestSupport::XServerPointer::Near(pointer.PixelAt(centre("Src0")), 0x0000FF, 40); }));
    EXPECT_EQ(OpenMenuWindow(root.get()), nullptr);
}

TEST_F(ModulationOnScreen, LocalPresetsSaveOnlyTheTargetsOnScreen)
{
    Tarvel::Resources::GetInstance()->AddNewResourcesPath((folder.Path() / "resources").string());
    Reset();
    registry.At(20).value = 0.25f;
    registry.At(21).value = 0.75f;
    ASSERT_TRUE(Build(R"(<box title="Ground" x="0" y="0" w="800" h="600" bg-color="#FF000000">
            <slider title="Shown" param="20" x="20" y="20" w="80" h="80"/>
            <slider title="Hidden" param="21" x="120" y="20" w="80" h="80" hide="1"/></box>)",
                      R"(<localpresetmanager title="LP" extension="lpr" path="lp" save-only-shown-targets="1">
                <controlled-block><controlled name="Shown"/><controlled name="Hidden"/></controlled-block>
            </localpresetmanager>)"));
    Show();
    ASSERT_FALSE(HasFatalFailure());
    ASSERT_TRUE(Component("Shown")->isShowing());
    ASSERT_FALSE(Component("Hidden")->isShowing());
    auto* lp = Action<LocalPresetManager>("LP");
    ASSERT_NE(lp, nullptr);
    ASSERT_TRUE(lp->SavePreset("OnScreen", 0, true));
    std::ifstream file(folder.Path() / "resources" / "lp" / "User" / "OnScreen.lpr");
    const std::string text((std::istreambuf_iterator<char>(file)), std::istreambuf_iterator<char>());
    EXPECT_NE(text.find("0.250000"), std::string::npos) << text;
    EXPECT_EQ(text.find("0.750000"), std::string::npos) << text;
}

} // namespace
