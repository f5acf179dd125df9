// A tutorial run on screen (Xvfb, OpenGL through Mesa): a real click on the list's entry starts
// it; the frame shows the interface darkened outside the lit component and the yellow outline
// around it, with the step's text; real clicks on Next and Close walk and end it.
#include "TutorialInterface.h"
#include "ViewGLSupport.h"

#include "MessagePump.h"
#include "XServerPointer.h"
#include "rest/tutorials/TutoZoneSelection.h"
#include "core/widgets/buttons/Button.h"

namespace
{

using namespace TutorialTest;
using TestSupport::Settle;
using TestSupport::WaitFor;

class TutorialOnScreen : public ::testing::Test
{
protected:
    void SetUp() override
    {
        ASSERT_TRUE(pointer.IsOpen()) << "no X server (run under xvfb-run)";
        // The resources folder belongs to a process-wide singleton, so the old value is saved
        // before it is replaced and put back in TearDown.
        previous = Tarvel::Resources::GetInstance()->GetResourcesFolder();
        Tarvel::Resources::GetInstance()->AddNewResourcesPath(folder.Path().string());
        Tarvel::Resources::GetInstance()->SetResourcesFolder(folder.Path().string() + "/");
        CLog::GetInstance()->SetCategoryLevel("gui", CLog::Warning);
        fs::create_directories(folder.Path() / "gui_xml" / "tutorials");
        std::ofstream(folder.Path() / "gui_xml" / "tutorials" / "1_Intro.xml")
            << R"(<rootnode><screen cond="next" title="Turn the knob" components="Knob"/>
                 <screen cond="next" title="Then the panel" components="Panel"/></rootnode>)";
    }
    void TearDown() override
    {
        // The builder goes first because it was given a pointer to the view's component, which
        // must not disappear before it.
        builder.reset();
        gl.reset();
        Tarvel::Resources::GetInstance()->SetResourcesFolder(previous);
    }
    // Sends the click through the X server, so it takes the same way as a user's. The events
    // arrive asynchronously; the pause after each action lets one be handled before the next is
    // sent. The component must be showing, or its screen bounds lead the pointer elsewhere.
    void Click(juce::Component& component)
    {
        pointer.Move(component.getScreenBounds().getCentre());
        Settle(40);
        pointer.Button(1, true);
        Settle(40);
        pointer.Button(1, false);
        Settle(60);
    }

    TestSupport::TempFolder folder{"qc-tutorials-gui"};
    TestSupport::XServerPointer pointer;
    std::string previous;
    PrefManager presets;
    BasicMidiAssignmentManager midi;
    Registry registry;
    std::vector<std::string> calls;
    std::unique_ptr<ViewGL::GLView> gl;
    // Declared after everything it is given pointers or references to, so it is also destroyed
    // before them.
    std::unique_ptr<TestBuilder> builder;
};

} // namespace

TEST_F(TutorialOnScreen, AClickOnTheListRunsATutorialOverADarkenedInterface)
{
    gl = std::make_unique<ViewGL::GLView>(800, 600);
    builder = std::make_unique<TestBuilder>(&presets, &midi, &gl->comp, registry, calls);
    const fs::path path = folder.Path() / "main.xml";
    // The main panel comes after the overlay: it stays above it and takes its own clicks.
    std::string screens = TutorialScreens();
    // The main panel's markup runs from its opening tag to the start of the list. This relies on
    // the order of the elements in TutorialScreens.
    const size_t mainStart = screens.find(R"(<box title="Tutorial_Main")");
    const size_t mainEnd = screens.find("<tuto-list");
    const std::string mainPanel = screens.substr(mainStart, mainEnd - mainStart);
    screens.erase(mainStart, mainEnd - mainStart);
    // The position is searched for after the erase, so it fits the shortened string.
    screens.insert(screens.find("<message-popup"), mainPanel);
    // Replaces the nine characters of the colour with a mid grey. On the original, much darker
    // ground the difference between lit and darkened would be too small to measure well.
    screens.replace(screens.find("#FF202020"), 9, "#FF808080");
    // The temporary stream is closed at the end of this statement, so the whole description is on
    // disk when BuildUI reads it.
    std::ofstream(path, std::ios::binary)
        << "<rootnode syntax_version=\"2\"><constants/><components x=\"0\" y=\"0\" w=\"800\" h=\"600\">" << screens
        << R"(</components><actions><tuto_action title="Tutorial"/></actions></rootnode>)";
    ASSERT_TRUE(builder->BuildUI(path.string()));
    auto* action = dynamic_cast<TutorialAction*>(builder->FindAction("Tutorial"));
    auto* list = dynamic_cast<TutoListComponent*>(builder->FindComponent("Tuto_List"));
    ASSERT_NE(action, nullptr);
    ASSERT_NE(list, nullptr);
    ASSERT_TRUE(gl->Attach());
    // Clicks need real screen positions and pixels need a drawn frame, so the test waits until the
    // view is showing.
    ASSERT_TRUE(WaitFor([&] { return gl->view.isShowing(); }));
    Settle(200);

    ASSERT_EQ(list->groups.size(), 1u);
    ASSERT_EQ(list->groups[0].buttons.size(), 1u);
    Click(*list->groups[0].buttons[0]);
    ASSERT_EQ(action->GetCurrentTutoIndex(), 0) << "the click on the entry started the tutorial";
    SmartComponent* steps = builder->FindComponent("tuto_TextBox_Steps");
    EXPECT_EQ(steps->GetText(), "1/2");
    auto* display = dynamic_cast<TutoTextDisplay*>(builder->FindComponent("Tutorial_TextDisplay"));
    ASSERT_NE(display, nullptr);
    ASSERT_EQ(display->GetSmartChildCount(), 1u);
    EXPECT_EQ(display->GetSmartChild(0)->GetText(), "Turn the knob");
    EXPECT_TRUE(display->GetSmartChild(0)->isShowing());

    // Knob at (100, 100, 60, 60) in a grey ground: lit inside, darkened outside, outlined.
    juce::Colour inside, outside, ground;
    std::vector<juce::Colour> across;
    // Pixels can be read just while the OpenGL context is active, so they are collected in a
    // callback after a frame and checked later. The lambda writes to locals by reference; the
    // ASSERT confirms that it ran before they are used.
    ASSERT_TRUE(gl->comp.RunAfterFrame([&] {
        // OpenGL counts rows from the bottom, the interface from the top: in a view 600 high, y =
        // 130 becomes row 469.
        const auto at = [](int x, int y) { return ViewGL::ReadPixel(x, 600 - 1 - y); };
        inside = at(130, 130);
        outside = at(300, 250);
        ground = at(450, 580);
        // Thirteen pixels across the knob's top edge at y = 100, from six above to six below, so
        // the check does not depend on the exact row of the outline.
        for (int y = 94; y <= 106; ++y)
            across.push_back(at(130, y));
    }));
    EXPECT_TRUE(ViewGL::Near(inside, juce::Colour(0xFF2040C0u), 12)) << inside.toDisplayString(true);
    // Black laid over the grey at 100/255: each channel drops from 128 to about 128 * (1 - 0.392)
    // = 78.
    const juce::Colour darkened = juce::Colour(0xFF808080u).interpolatedWith(juce::Colours::black, 100.0f / 255.0f);
    EXPECT_TRUE(ViewGL::Near(outside, darkened, 12)) << outside.toDisplayString(true);
    EXPECT_TRUE(ViewGL::Near(ground, darkened, 12)) << ground.toDisplayString(true);
    // One matching pixel is enough. The wider tolerance of 40 allows for an outline blended with
    // its surroundings.
    EXPECT_TRUE(std::any_of(across.begin(), across.end(), [](juce::Colour c) {
        return ViewGL::Near(c, juce::Colour(0xFFFFFF00u), 40);
    })) << "the yellow outline crosses the knob's top edge";

    Click(*builder->FindComponent("tuto_TextBox_Next"));
    EXPECT_EQ(steps->GetText(), "2/2");
    EXPECT_EQ(builder->FindComponent("tuto_TextBox_Next")->GetText(), "Close");
    EXPECT_EQ(display->GetSmartChild(0)->GetText(), "Then the panel");
    Click(*builder->FindComponent("tuto_TextBox_Prev"));
    EXPECT_EQ(steps->GetText(), "1/2");
    // Closes from the first of two steps through the separate Close button, whereas Next turns
    // into a closing button on the last step.
    Click(*builder->FindComponent("tuto_TextBox_Close"));
    EXPECT_EQ(action->GetCurrentTutoIndex(), -1);
    EXPECT_FALSE(builder->FindComponent("Tutorial_Focus")->isVisible());
}

TEST_F(TutorialOnScreen, AZoneIsDrawnAndMovedWithTheRealPointer)
{
    SmartComponent window("Zone Window");
    TutoZoneSelection selection("Zones");
    window.setBounds(60, 60, 400, 300);
    selection.setBounds(0, 0, 400, 300);
    window.addAndMakeVisible(selection);
    // Gives the window a native peer of its own, which the X server needs in order to deliver
    // pointer events to it.
    window.addToDesktop(juce::ComponentPeer::windowIsTemporary);
    window.setVisible(true);
    ASSERT_TRUE(WaitFor([&] { return window.isShowing() && window.getPeer() != nullptr; }));
    Settle(200);
    // Taken from the shown window, so the drags stay correct even if it was not placed at the
    // requested position.
    const juce::Point<int> origin = selection.getScreenPosition();
    const auto drag = [&](juce::Point<int> from, juce::Point<int> to) {
        pointer.Move(origin + from);
        Settle(40);
        pointer.Button(1, true);
        Settle(40);
        // A stop halfway makes the drag arrive as more than one movement: from (50, 40) to (150,
        // 120) it passes (100, 80).
        pointer.Move(origin + (from + to) / 2);
        Settle(40);
        pointer.Move(origin + to);
        Settle(40);
        pointer.Button(1, false);
        Settle(60);
    };
    drag({50, 40}, {150, 120});
    // The press fell on empty ground, so a new zone spans the drag: its corner is the start and
    // its size 150 - 50 by 120 - 40, which is 100 by 80.
    ASSERT_EQ(selection.zones.size(), 1u);
    EXPECT_EQ(selection.zones[0].designRect, (TutoRect{50, 40, 100, 80}));
    drag({100, 80}, {130, 100}); // inside: moved
    // The press at (100, 80) lies inside the zone, so the zone shifts by the drag's (30, 20): (50,
    // 40) becomes (80, 60) and the size stays.
    EXPECT_EQ(selection.zones[0].scaledRect, (TutoRect{80, 60, 100, 80}));
    // Takes the native window away while both components still exist; they are destroyed when the
    // test returns.
    window.removeFromDesktop();
}
