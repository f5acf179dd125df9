// The view component and the base view without a display: joining the host, the loading error
// (popup, alert and panel), the deferred rebuild, the rendering switch, sizes and the version
// check, and the builder's hooks into them.

#include <array>
#include <memory>

#include <gtest/gtest.h>

#include "BuilderTestSupport.h"
#include "ComponentTestSupport.h"
#include "BasicToolsTestSupport.h"
#include "core/view/BaseView.h"
#include "core/widgets/windows/IGuiErrorPopup.h"
#include "core/view/IOpenGLBackground.h"
#include "core/view/ViewComp.h"
#include "core/component/BlurableComponent.h"
#include "MessagePump.h"

using namespace BuilderTestSupport;
using ComponentTest::SignalRecorder;

namespace
{

// Runs the message loop until the condition holds or the time is up.
bool PumpUntil(const std::function<bool()>& condition, int limitMs = 5000)
{
    return TestSupport::PumpMessagesUntil(condition, std::chrono::milliseconds(limitMs));
}

// Replaces the real rebuild by a counter, so the tests can check when and how often a rebuild is
// asked for without building anything.
class CountingView : public BaseView
{
public:
    using BaseView::BaseView;
    bool Rebuild() override
    {
        ++rebuilds;
        return true;
    }
    int rebuilds = 0;
};

// Stands in for the interface's message popup: a component that can be added as a child, and the
// popup interface through which the view component fills it. Each call is just recorded for the
// test to compare.
class FakePopup : public SmartComponent, public IGuiErrorPopup
{
public:
    // The name matters: the view component looks for a child called MessagePopup.
    FakePopup()
        : SmartComponent("MessagePopup")
    {
    }
    void SetTitle(const std::string& t) override { title = t; }
    void SetMessage(const std::string& m) override { message = m; }
    void SetButton(int index, const std::string& text, std::function<void()> action) override
    {
        // The arrays have two places and the index is not checked, so it must be 0 or 1.
        buttons[static_cast<size_t>(index)] = text;
        actions[static_cast<size_t>(index)] = std::move(action);
    }
    void ShowButton(int index, bool show) override { shown[static_cast<size_t>(index)] = show; }
    void ShowPopup() override { visible = true; }
    void ClosePopup() override { visible = false; }
    std::string title, message;
    std::array<std::string, 2> buttons;
    std::array<std::function<void()>, 2> actions;
    std::array<bool, 2> shown{};
    bool visible = false;
};

// A view component inside its base view, with an optional builder.
struct Hosted
{
    // The view takes the address of comp, so comp is declared first and outlives it. Being
    // constructed with comp does not make it a child; the tests call SetHostView for that. The
    // size of 200 by 100 is what the painting tests use for their images.
    Hosted()
        : view(&comp)
    {
        comp.setSize(200, 100);
    }
    ViewComp comp{"Test View"};
    CountingView view;
    FakePresetManager presets;
    BasicMidiAssignmentManager midi;
};

// Catches the alerts that would otherwise be presented to a user. The presenter is a static
// setting shared by all view components, so one recorder at a time can be active, and it must
// exist before the call that raises the alert.
struct AlertRecorder
{
    AlertRecorder()
    {
        ViewComp::SetAlertPresenter(
            [this](const std::string& title, const std::string& message, std::function<void(bool)> done) {
                titles.push_back(title + " | " + message);
                // The answer callback is kept and not called, so the test decides when and how the
                // alert is answered.
                last = std::move(done);
            });
    }
    // The presenter captures this object, so it has to be removed before the object goes away.
    ~AlertRecorder() { ViewComp::SetAlertPresenter(nullptr); }
    std::vector<std::string> titles;
    std::function<void(bool)> last;
};

// Renders the component with its children into an image at scale 1, so x and y are the component's
// own coordinates. No window is needed.
juce::Colour PixelOf(juce::Component& c, int x, int y)
{
    const juce::Image image = c.createComponentSnapshot(c.getLocalBounds(), true, 1.0f);
    return image.getPixelAt(x, y);
}

} // namespace

TEST(ViewComp, JoinsItsHostAndNeedsNoPopupWithoutALoadingError)
{
    TestSupport::LogCapture log;
    // Opened to Debug, so that the missing message checked at the end cannot be explained by level
    // filtering.
    CLog::GetInstance()->SetCategoryLevel("gui", CLog::Debug);
    Hosted hosted;
    hosted.comp.SetHostView(&hosted.view);
    EXPECT_EQ(hosted.comp.getParentComponent(), &hosted.view);
    // The last child is the frontmost one, so the view component lies above its siblings in the
    // host.
    EXPECT_EQ(hosted.view.getIndexOfChildComponent(&hosted.comp), hosted.view.getNumChildComponents() - 1);
    EXPECT_TRUE(hosted.comp.isVisible());
    EXPECT_TRUE(hosted.view.IsGuiLoaded());

    PlainBuilder builder(&hosted.presets, &hosted.midi, &hosted.comp);
    hosted.view.SetBuilder(&builder);
    // Joins the same host a second time, now with a builder whose last error is empty.
    hosted.comp.SetHostView(&hosted.view);
    EXPECT_TRUE(hosted.view.IsGuiLoaded());
    EXPECT_FALSE(log.Contains("Child MessagePopup not found")) << "no search without an error text";
}

TEST(ViewComp, ALoadingErrorGoesToTheInterfacesMessagePopup)
{
    Hosted hosted;
    PlainBuilder builder(&hosted.presets, &hosted.midi, &hosted.comp);
    // The missing file makes the build fail and leaves a text in GetLastError, which SetHostView
    // later picks up through the host's builder.
    EXPECT_FALSE(builder.BuildUI("/nonexistent/main.xml", {}, {}, false));
    ASSERT_FALSE(builder.GetLastError().empty());
    auto* popup = new FakePopup;
    // The popup has to be a child before SetHostView runs, since the search for it happens in that
    // call.
    hosted.comp.AddSmartChild(popup);
    hosted.view.SetBuilder(&builder);
    AlertRecorder alerts;
    hosted.comp.SetHostView(&hosted.view);

    EXPECT_EQ(hosted.comp.GetErrorPopup(), popup);
    EXPECT_EQ(popup->title, "Error on GUI loading");
    EXPECT_EQ(popup->message, builder.GetLastError());
    EXPECT_EQ(popup->buttons, (std::array<std::string, 2>{"Ok", "Reinstall"}));
    EXPECT_TRUE(popup->shown[0] && popup->shown[1] && popup->visible);
    // The first button's action, "Ok", closes the popup again.
    popup->actions[0]();
    EXPECT_FALSE(popup->visible);
    EXPECT_TRUE(alerts.titles.empty());
    // The popup has reported the error, so the view still counts as loaded and does not paint its
    // own panel.
    EXPECT_TRUE(hosted.view.IsGuiLoaded());
}

TEST(ViewComp, WithoutAPopupTheAlertShowsAndTheViewPaintsItsPanel)
{
    Hosted hosted;
    PlainBuilder builder(&hosted.presets, &hosted.midi, &hosted.comp);
    builder.BuildUI("/nonexistent/main.xml", {}, {}, false);
    hosted.view.SetBuilder(&builder);
    AlertRecorder alerts;
    hosted.comp.SetHostView(&hosted.view);
    ASSERT_EQ(alerts.titles.size(), 1u);
    EXPECT_EQ(alerts.titles[0], "Error while loading the plugin interface | Something went wrong, we strongly "
                                "recommend you to reinstall the product.");
    // With no popup to carry the message, the view is marked as not loaded, which is what makes it
    // paint the error panel.
    EXPECT_FALSE(hosted.view.IsGuiLoaded());
    alerts.last(true); // "Reinstall" without a product page address opens nothing
}

// Painted in software, the areas of one column (a meter's bar end and marker) are painted in
// one walk of the view; another column has a walk of its own.
TEST(ViewComp, OneColumnsAreasArePaintedInOneWalk)
{
    // Its count tells how many walks of the view reached this strip, as one walk paints a
    // component at most once.
    struct Strip final : juce::Component
    {
        void paint(juce::Graphics&) override { ++paints; }
        int paints = 0;
    };
    Hosted hosted;
    hosted.comp.setVisible(true);
    Strip left, right;
    for (Strip* strip : {&left, &right})
    {
        hosted.comp.addAndMakeVisible(*strip);
        strip->setBounds(strip == &left ? 10 : 60, 0, 20, 100);
    }
    // Has the size of the hosted component, so both use the same coordinates.
    juce::Image image(juce::Image::ARGB, 200, 100, true);
    // The window's pass is clipped to the areas asked for, as JUCE's is.
    const auto frame = [&](const juce::RectangleList<int>& areas) {
        // Reset for each frame, so the first full painting does not count in the second.
        left.paints = right.paints = 0;
        juce::Graphics g(image);
        g.reduceClipRegion(areas);
        // Paints through the component's cached image, the way a window would, instead of calling
        // paint on the component.
        hosted.comp.getCachedComponentImage()->paint(g);
    };
    frame(hosted.comp.getLocalBounds()); // the first paints the view whole
    juce::RectangleList<int> areas;
    // The first two areas lie in the left strip's column, x 10 to 30, at different heights; the
    // third lies in the right strip. With one walk for each area, left would count 2.
    for (const juce::Rectangle<int> area : {juce::Rectangle<int>(10, 5, 20, 4), {10, 60, 20, 4}, {60, 40, 20, 4}})
    {
        // repaint tells the cached image what is out of date, while the list gives the clip of the
        // next pass. Both must name the same areas.
        hosted.comp.repaint(area);
        areas.add(area);
    }
    frame(areas);
    EXPECT_EQ(left.paints, 1) << "its two areas in one walk";
    EXPECT_EQ(right.paints, 1);
}

// Columns side by side (a pair's two meters) are painted in one walk of the view, a column
// further away in its own, and every area shows what changed in it.
TEST(ViewComp, ColumnsSideBySideArePaintedInOneWalk)
{
    // Fills itself with one colour, so a pixel shows whether the image holds its latest state, and
    // counts its paintings.
    struct Painted final : juce::Component
    {
        void paint(juce::Graphics& g) override
        {
            ++paints;
            g.fillAll(colour);
        }
        juce::Colour colour{juce::Colours::black};
        int paints = 0;
    };
    Hosted hosted;
    hosted.comp.setVisible(true);
    // The mixer covers the whole view and is the parent of the meters, so its count equals the
    // number of walks. It is declared first, so it is destroyed after its children.
    Painted mixer, left, right, far;
    hosted.comp.addAndMakeVisible(mixer);
    mixer.setBounds(hosted.comp.getLocalBounds());
    // The columns cover x 10 to 22, 26 to 38 and 120 to 132: a gap of 4 pixels inside the pair,
    // and 82 before the far one.
    const std::array<std::pair<Painted*, int>, 3> meters{{{&left, 10}, {&right, 26}, {&far, 120}}};
    for (const auto& [meter, x] : meters)
    {
        mixer.addAndMakeVisible(*meter);
        meter->setBounds(x, 0, 12, 100);
    }
    juce::Image image(juce::Image::ARGB, 200, 100, true);
    const auto frame = [&](const juce::RectangleList<int>& areas) {
        for (Painted* c : {&mixer, &left, &right, &far})
            c->paints = 0;
        juce::Graphics g(image);
        g.reduceClipRegion(areas);
        hosted.comp.getCachedComponentImage()->paint(g);
    };
    frame(hosted.comp.getLocalBounds());

    // Each meter shows a new level: its bar end at rows of its own.
    juce::RectangleList<int> areas;
    // Different rows for each meter, so the pair shares a walk because of its columns and not
    // because the areas touch.
    const std::array<int, 3> rows{20, 70, 40};
    for (size_t i = 0; i < meters.size(); ++i)
    {
        auto& [meter, x] = meters[i];
        // The first frame painted the meters black, so red in the image can come from the second
        // frame alone.
        meter->colour = juce::Colours::red;
        const juce::Rectangle<int> area(x, rows[i], 12, 6);
        hosted.comp.repaint(area);
        areas.add(area);
    }
    frame(areas);
    EXPECT_EQ(mixer.paints, 2) << "the pair in one walk, the far meter in another";
    // One painting each: no meter is drawn again by the walk made for another.
    for (const auto& [meter, x] : meters)
        EXPECT_EQ(meter->paints, 1);
    for (size_t i = 0; i < meters.size(); ++i)
        EXPECT_EQ(image.getPixelAt(meters[i].second + 6, rows[i] + 3), juce::Colours::red)
            << "meter " << i << " shows its old level";
}

// A window whose first frame never shows (one that starts minimised) still lets the work that
// waits for that frame start, once, when the wait for it gives up.
TEST(ViewComp, WithoutAShownFrameTheFirstFramesWorkStartsOnceTheWaitGivesUp)
{
    Hosted hosted;
    hosted.comp.SetHostView(&hosted.view);
    int started = 0;
    // Registered before the attachment starts the wait, so the work is already queued when the
    // wait gives up.
    hosted.comp.WhenFirstFrameShown([&] { ++started; });
    hosted.comp.AttachToParentGLContextAfterFirstFrame();
    // Nothing may run inside the two calls themselves; the work has to come from the message loop.
    EXPECT_EQ(started, 0) << "started before the wait for the frame";
    // The 30 seconds are an upper limit. Pumping ends as soon as the work has run.
    ASSERT_TRUE(PumpUntil([&] { return started > 0; }, 30000)) << "the work never started";
    EXPECT_EQ(started, 1);
}

TEST(BaseView, ErrorPanelShadesTheViewAndFramesTheMessage)
{
    ViewComp comp("v");
    CountingView view(&comp);
    view.setSize(400, 200);
    EXPECT_EQ(view.GetPanelErrorText(), "Unkwown error");
    const juce::Colour before = PixelOf(view, 10, 10);
    // Set directly, so no popup search or alert is involved. The snapshot starts out transparent,
    // so the alpha of 128 (half of 255, rounded up) comes from the shade alone.
    view.SetGuiLoaded(false);
    // Outside the panel: black at half alpha over the view; inside: opaque black; its outline white.
    EXPECT_EQ(PixelOf(view, 10, 10).getAlpha(), 128) << before.toString();
    EXPECT_EQ(PixelOf(view, 130, 140), juce::Colours::black);
    EXPECT_EQ(PixelOf(view, 100, 120), juce::Colours::white);

    FakePresetManager presets;
    BasicMidiAssignmentManager midi;
    PlainBuilder builder(&presets, &midi, &comp);
    view.SetBuilder(&builder);
    EXPECT_EQ(view.GetPanelErrorText(), "") << "a builder without error: the panel has no second text";
    builder.BuildUI("/nonexistent/main.xml", {}, {}, false);
    // The panel reads the builder's error when asked, so the new text appears without another
    // SetBuilder.
    EXPECT_EQ(view.GetPanelErrorText(), builder.GetLastError());
}

TEST(BaseView, EachRequestRebuildsOnceAfterTheDelay)
{
    Hosted hosted;
    hosted.comp.SetHostView(&hosted.view);
    SignalRecorder signals;
    signals.Watch(hosted.comp, {"GuiWillRebuild"});
    hosted.view.RequestRebuild(20);
    hosted.view.RequestRebuild(20); // a second request before the first ran restarts the timer
    // The signal goes out at once for each request, even though the two requests end in a single
    // rebuild.
    EXPECT_EQ(signals.Take(), (std::vector<std::string>{"GuiWillRebuild", "GuiWillRebuild"}));
    EXPECT_EQ(hosted.view.rebuilds, 0);
    ASSERT_TRUE(PumpUntil([&] { return hosted.view.rebuilds > 0; }));
    // Five times the delay, so a second rebuild left over from the first request would have shown
    // up by now.
    juce::MessageManager::getInstance()->runDispatchLoopUntil(100);
    EXPECT_EQ(hosted.view.rebuilds, 1);
    // A JUCE timer repeats until it is stopped, so a helper that left it running would rebuild
    // again and again.
    EXPECT_FALSE(hosted.view.GetRebuildHelper().isTimerRunning());

    hosted.view.RequestRebuild(20);
    ASSERT_TRUE(PumpUntil([&] { return hosted.view.rebuilds == 2; }));

    BaseView::RebuildHelper orphan; // no view: it only stops
    orphan.startTimer(5);
    // Called directly instead of waiting for the message loop; the helper must cope with having no
    // view.
    orphan.timerCallback();
    EXPECT_FALSE(orphan.isTimerRunning());
}

TEST(BaseView, ScaleUpdatesReachTheViewComponentOnlyWithABuilder)
{
    // Counts the calls and passes them on, so the component's normal behaviour stays in place.
    struct ScaleCounting : ViewComp
    {
        using ViewComp::ViewComp;
        void UpdateScaleFactor() override
        {
            ++updates;
            ViewComp::UpdateScaleFactor();
        }
        int updates = 0;
    } comp("v");
    BaseView view(&comp);
    view.UpdateScaleFactor();
    // Without a builder the host does not forward the update.
    EXPECT_EQ(comp.updates, 0);
    FakePresetManager presets;
    BasicMidiAssignmentManager midi;
    PlainBuilder builder(&presets, &midi, &comp);
    view.SetBuilder(&builder);
    view.UpdateScaleFactor();
    EXPECT_EQ(comp.updates, 1);
}

TEST(ViewComp, RenderingSwitchSizesAndVersionCheck)
{
    Hosted hosted;
    hosted.comp.SetHostView(&hosted.view);
    SignalSlotEntry slot;
    ASSERT_TRUE(hosted.comp.GetSlot("SetOpenGLRendering", slot));
    // The slot travels as a boost::any, and the cast throws unless it holds exactly this function
    // type, so the signature is part of what is tested.
    const auto set = boost::any_cast<std::function<void(int)>>(slot.value);
    set(1);
    // The argument works against the slot's name: 1 and 7 turn rendering off, 0 turns it on.
    EXPECT_FALSE(hosted.comp.IsRenderingEnabled());
    set(0);
    EXPECT_TRUE(hosted.comp.IsRenderingEnabled());
    set(7);
    EXPECT_FALSE(hosted.comp.IsRenderingEnabled());

    // The host follows the size, except while the builder changes the resolution.
    hosted.comp.SetSize(300, 150);
    EXPECT_EQ(hosted.view.getBounds(), juce::Rectangle<int>(0, 0, 300, 150));
    EXPECT_EQ(hosted.comp.GetRequestedHeight(), 150);
    // From here the component takes a new size alone: it goes to 320 by 160 while the host stays
    // at 300 by 150.
    hosted.comp.SetChangingResolution(true);
    hosted.comp.SetSize(320, 160);
    EXPECT_EQ(hosted.comp.getBounds(), juce::Rectangle<int>(0, 0, 320, 160));
    EXPECT_EQ(hosted.view.getWidth(), 300) << "the host waits for the end of the change";
    hosted.comp.SetChangingResolution(false);
    // Ending the change brings the host up to date by itself, without another SetSize.
    EXPECT_EQ(hosted.view.getBounds(), juce::Rectangle<int>(0, 0, 320, 160));

    TestSupport::LogCapture log;
    CLog::GetInstance()->SetCategoryLevel("gui", CLog::Debug);
    // The version is handed in as text, so no context is needed. The log shows the major number,
    // 1, while the host receives the whole text.
    hosted.comp.HandleOpenGLVersion("1.4.0");
    EXPECT_TRUE(log.Contains("gui", CLog::Notice, "Found OpenGl version : 1"));
    EXPECT_EQ(hosted.view.GetOpenGLVersion(), "1.4.0");
    EXPECT_EQ(hosted.comp.GetContext(), nullptr);
    // glGetString may return null, for instance when no context is current, so null has to be
    // accepted and reported.
    hosted.comp.HandleOpenGLVersion(nullptr);
    EXPECT_TRUE(log.Contains("gui", CLog::Warning, "glGetString returned nullptr"));
}

TEST(ViewComp, ProductPageAddressIsASettingEmptyByDefault)
{
    EXPECT_EQ(ViewComp::GetProductPageAddress(), "");
    // The address is put together from the base, the product name and a fixed ending. Both
    // settings are static.
    ViewComp::SetProductPageBaseAddress("https://example.invalid/products/");
    ViewComp::SetFrameworkProductName("Quillet");
    EXPECT_EQ(ViewComp::GetProductPageAddress(), "https://example.invalid/products/Quillet/resources");
    // Both go back to empty, because the values would otherwise reach later tests in the same
    // process.
    ViewComp::SetProductPageBaseAddress("");
    ViewComp::SetFrameworkProductName("");
}

namespace
{
// A component that also offers the background interface. It draws nothing, since the tests just
// check which object is found.
class Background : public SmartComponent, public IOpenGLBackground
{
public:
    explicit Background(const std::string& name)
        : SmartComponent(name)
    {
    }
    void RenderOpenGLBackground(float) override {}
};

class ViewBuilder : public RecordingBuilder
{
public:
    using RecordingBuilder::RecordingBuilder;
    // Adds the tag "background" to the recording builder's own tags and leaves the rest to it.
    SmartComponent* CreateComponent(const XmlNode& node, const std::string& title) override
    {
        if (NameOf(node) == "background")
            return new Background(title);
        return RecordingBuilder::CreateComponent(node, title);
    }
};

// Links a view component, its host and a builder around a temporary folder. The members are
// destroyed in reverse order, so the builder goes first, then the view, then the component they
// both point to, and the folder last.
class ViewBuilderTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        Tarvel::Resources::GetInstance()->AddNewResourcesPath(folder.Path().string());
        comp.setSize(400, 300);
        builder = std::make_unique<ViewBuilder>(&presets, &midi, &comp);
        // The host and the builder get to know each other before the component joins. SetHostView
        // looks at the builder's error, which is empty as nothing has been built.
        view.SetBuilder(builder.get());
        builder->SetHostView(&view);
        comp.SetHostView(&view);
    }
    // Creates missing folders, so names such as gui_xml/skins/Dark.xml work. The stream is a
    // temporary that closes at the end of its statement, so the file is complete before the
    // returned path is used.
    std::string Write(const std::string& name, const std::string& text) const
    {
        const std::filesystem::path path = folder.Path() / name;
        std::filesystem::create_directories(path.parent_path());
        std::ofstream(path, std::ios::binary) << text;
        return path.string();
    }
    TestSupport::TempFolder folder{"qc-view"};
    FakePresetManager presets;
    BasicMidiAssignmentManager midi;
    ViewComp comp{"Test View"};
    CountingView view{&comp};
    std::unique_ptr<ViewBuilder> builder;
};
} // namespace

TEST_F(ViewBuilderTest, OpenGLBackgroundIsTheNamedDescendantWhenItIsOne)
{
    // "sky" sits inside the box "outer", so looking at direct children would not find it.
    ASSERT_TRUE(builder->BuildUI(Write("main.xml", R"(<ui><components x="0" y="0" w="400" h="300" opengl-bg="sky">
        <box title="outer" x="0" y="0" w="100" h="100"><background title="sky" x="0" y="0" w="9" h="9"/></box>
        <box title="plain" x="0" y="0" w="9" h="9"/>
        </components></ui>)")));
    EXPECT_EQ(comp.GetOpenGLBackground(), dynamic_cast<IOpenGLBackground*>(builder->FindComponent("sky")));
    // Needed beside the comparison above, which would also hold if both sides were null.
    ASSERT_NE(comp.GetOpenGLBackground(), nullptr);

    // A fresh component and builder, so the background found above cannot carry over.
    ViewComp other("other");
    ViewBuilder second(&presets, &midi, &other);
    ASSERT_TRUE(second.BuildUI(Write("plain.xml", R"(<ui><components x="0" y="0" w="400" h="300" opengl-bg="plain">
        <box title="plain" x="0" y="0" w="9" h="9"/></components></ui>)")));
    // The name does lead to a component, but it does not implement the interface, so the result is
    // null.
    EXPECT_EQ(other.GetOpenGLBackground(), nullptr) << "a component that is no background";
}

TEST_F(ViewBuilderTest, SetSkinCopiesTheDescriptionFilesAndRebuildsOnce)
{
    // The skins must be on disk before BuildUI, whose context lists one skin for each of the two
    // files.
    Write("gui_xml/skins/Dark.xml", R"(<ui/>)");
    Write("gui_xml/skins/Light.xml", R"(<ui/>)");
    ASSERT_TRUE(builder->BuildUI(Write("main.xml", R"(<ui><components x="0" y="0" w="400" h="300"/></ui>)")));
    ASSERT_EQ(builder->GetContext().skins.size(), 2u);
    SignalRecorder signals;
    signals.Watch(comp, {"GuiWillRebuild"});

    // Neither an unlisted name nor the skin already in use may start a rebuild.
    builder->SetSkin("Unlisted");
    builder->SetSkin(builder->GetContext().currentSkin);
    EXPECT_TRUE(signals.Take().empty());

    builder->SetSkin("Light");
    EXPECT_EQ(presets.preferences["__SKIN__"], "Light");
    // A listed, different skin is stored as a preference and announced once. The rebuild itself
    // waits for the timer, as the next check shows.
    EXPECT_EQ(signals.Take(), std::vector<std::string>{"GuiWillRebuild"});
    EXPECT_TRUE(view.GetRebuildHelper().isTimerRunning());
    ASSERT_TRUE(PumpUntil([&] { return view.rebuilds == 1; }));
}

TEST_F(ViewBuilderTest, DescriptionTagsOfTheOpenGLComponents)
{
    ASSERT_TRUE(builder->BuildUI(Write("main.xml", R"(<ui><components x="0" y="0" w="400" h="300">
        <opengl-smartcomponent title="gl" x="0" y="0" w="9" h="9"/>
        <blurable-component title="blur" x="0" y="0" w="9" h="9"/></components></ui>)")));
    auto* gl = dynamic_cast<OpenGLRenderedSmartComponent*>(builder->FindComponent("gl"));
    ASSERT_NE(gl, nullptr);
    // The kind of component is fixed by its tag, but without a context it has nothing to render
    // and no texture.
    EXPECT_TRUE(gl->IsOpenGLRendered());
    EXPECT_FALSE(gl->NeedsOpenGLRendering());
    EXPECT_EQ(gl->GetCachedTexture(), nullptr) << "painted in software until a context exists";
    EXPECT_NE(dynamic_cast<BlurableComponent*>(builder->FindComponent("blur")), nullptr);
}
