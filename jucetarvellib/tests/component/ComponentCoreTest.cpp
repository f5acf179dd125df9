// Child records, visibility with a vetoing listener, layout modes and text fitting.

#include "ComponentTestSupport.h"

#include <functional>

#include "CException.h"
#include "core/graphics/gl/OpenGLRenderContext.h"

using namespace ComponentTest;

TEST(SmartComponentChildren, DuplicateNamesActOnTheFirstRecord)
{
    SmartComponent parent("parent");
    parent.setBounds(0, 0, 100, 100);
    SmartComponent* first = AddChild(parent, "twin", {0, 0, 10, 10});
    SmartComponent* second = AddChild(parent, "twin", {10, 0, 10, 10});

    EXPECT_EQ(parent.GetChild("twin", false), first);
    std::unique_ptr<SmartComponent> taken = parent.TakeChild("twin", false);
    EXPECT_EQ(taken.get(), first);
    EXPECT_EQ(first->getParentComponent(), nullptr);
    EXPECT_EQ(parent.GetChild("twin", false), second);

    std::unique_ptr<SmartComponent> released(parent.ReleaseSmartChild("twin"));
    EXPECT_EQ(released.get(), second);
    EXPECT_EQ(second->getParentComponent(), &parent) << "released children stay in the component tree";
    EXPECT_EQ(parent.GetSmartChildCount(), 0u);
    EXPECT_EQ(parent.GetChild("twin", false), nullptr);

    // A name found again after the first of its children was deleted.
    SmartComponent* third = AddChild(parent, "twin", {0, 0, 10, 10});
    SmartComponent* fourth = AddChild(parent, "twin", {0, 0, 10, 10});
    parent.DeleteSmartChild(third);
    EXPECT_EQ(parent.GetChild("twin", false), fourth);
}

TEST(SmartComponentChildren, FailedRecursiveSearchLogsOnceFromWhereItBegan)
{
    SmartComponent root("root");
    root.setBounds(0, 0, 100, 100);
    SmartComponent* middle = AddChild(root, "middle", {0, 0, 50, 50});
    AddChild(*middle, "leaf", {0, 0, 10, 10});
    ComponentLog log;

    EXPECT_EQ(root.GetChild("leaf", true)->getName(), "leaf");
    EXPECT_EQ(root.GetChild("ghost", true), nullptr);
    EXPECT_EQ(root.TakeChild("ghost", false), nullptr);
    EXPECT_EQ(log.Of("gui"),
              (std::vector<std::string>{"gui/info: Child ghost not found for component root - recursive search : 1",
                                        "gui/info: Child ghost not found for component root - recursive search : 0"}));
}

TEST(SmartComponentChildren, RequiredChildThrowsTheGivenMessageOrTheMandatoryOne)
{
    SmartComponent root("root");
    root.setBounds(0, 0, 10, 10);
    AddChild(root, "plain", {0, 0, 5, 5});
    const auto message = [&](const std::function<void()>& f) -> std::string {
        try
        {
            f();
        }
        catch (const Tarvel::CException& e)
        {
            const std::string what = e.what();
            return what.substr(0, what.rfind('('));
        }
        return "<none>";
    };
    EXPECT_EQ(message([&] { root.GetRequiredChild("x", true); }), "[SmartComponent] Mandatory child x not found");
    EXPECT_EQ(message([&] { root.GetRequiredChild("x", true, "custom text"); }), "custom text");
    struct Other : SmartComponent
    {
        using SmartComponent::SmartComponent;
    };
    EXPECT_EQ(message([&] { root.GetRequiredChildAs<Other>("plain", false); }),
              "[SmartComponent] Mandatory child plain was found but didn't have the expected type");
}

// A removal shifts the records after it: every child still finds its own, the removed none.
TEST(SmartComponentChildren, EachChildFindsItsOwnRecordAfterARemoval)
{
    using Remove = std::function<void(SmartComponent&, SmartComponent*)>;
    const std::pair<const char*, Remove> removals[] = {
        {"take", [](SmartComponent& p, SmartComponent* c) { (void)p.TakeChild(c->getName().toStdString(), false); }},
        {"release",
         [](SmartComponent& p, SmartComponent* c) { delete p.ReleaseSmartChild(c->getName().toStdString()); }},
        {"remove",
         [](SmartComponent& p, SmartComponent* c) {
             p.RemoveSmartChild(c);
             delete c;
         }},
        {"delete", [](SmartComponent& p, SmartComponent* c) { p.DeleteSmartChild(c); }},
    };
    for (const auto& [how, remove] : removals)
    {
        SmartComponent parent("parent");
        parent.setBounds(0, 0, 100, 100);
        std::vector<SmartComponent*> children;
        for (int i = 0; i < 4; ++i)
            children.push_back(AddChild(parent, "c" + std::to_string(i), {10 * i, 0, 10, 10}));
        for (SmartComponent* child : children)
            ASSERT_NE(parent.GetChildRecord(child), nullptr) << how;
        remove(parent, children[1]);
        EXPECT_EQ(parent.GetChildRecord(children[1]), nullptr) << how;
        children.erase(children.begin() + 1);
        children.push_back(AddChild(parent, "c4", {40, 0, 10, 10}));
        for (SmartComponent* child : children)
        {
            const SmartComponent::ChildRecord* record = parent.GetChildRecord(child);
            ASSERT_NE(record, nullptr) << how;
            EXPECT_EQ(record->child.get(), child) << how;
            EXPECT_EQ(record->absX, child->getX()) << how;
        }
    }
}

TEST(SmartComponentChildren, RemoveKeepsDeleteDestroys)
{
    SmartComponent root("root");
    root.setBounds(0, 0, 10, 10);
    std::vector<std::string> log;
    RecordingListener listener(log);
    SmartComponent* kept = AddChild(root, "kept", {0, 0, 5, 5});
    SmartComponent* doomed = AddChild(root, "doomed", {0, 0, 5, 5});
    AddListener(doomed, &listener);

    root.RemoveSmartChild(kept);
    std::unique_ptr<SmartComponent> owner(kept);
    EXPECT_EQ(kept->getParentComponent(), &root);
    root.DeleteSmartChild(doomed);
    EXPECT_EQ(log, (std::vector<std::string>{"recorder.Deleted"}));
    EXPECT_EQ(root.getNumChildComponents(), 1);
}

TEST(SmartComponentVisibility, VetoedRequestStillEmitsTheRequestSignals)
{
    SmartComponent c("c");
    c.setVisible(true);
    std::vector<std::string> log;
    RecordingListener veto(log, "veto");
    RecordingListener second(log, "second");
    veto.allowVisibility = false;
    AddListener(&c, &veto);
    AddListener(&c, &second);
    SignalRecorder signals;
    signals.Watch(c, {"VisibilityChanged", "IsVisible", "IsNotVisible", "SwitchToVisible", "SwitchToNotVisible"});

    c.setVisible(false);
    EXPECT_TRUE(c.isVisible());
    EXPECT_EQ(log, (std::vector<std::string>{"veto.Request(0)", "second.Request(0)"}));
    EXPECT_EQ(signals.Take(), (std::vector<std::string>{"VisibilityChanged(0)", "IsNotVisible", "SwitchToNotVisible"}));

    veto.allowVisibility = true;
    c.setVisible(true);
    EXPECT_EQ(signals.Take(), (std::vector<std::string>{"VisibilityChanged(1)", "IsVisible"}))
        << "already visible: no switch";
}

TEST(SmartComponentVisibility, ListenerDestroyedBeforeComponentUnregisters)
{
    SmartComponent c("c");
    std::vector<std::string> log;
    {
        RecordingListener gone(log);
        AddListener(&c, &gone);
        AddListener(&c, &gone);
        EXPECT_EQ(c.GetListeners().size(), 1u);
    }
    EXPECT_TRUE(c.GetListeners().empty());
    c.setVisible(false);
    EXPECT_TRUE(log.empty());
}

TEST(SmartComponentVisibility, AlphaGoesDownToChildrenEvenWhenUnchanged)
{
    SmartComponent root("root");
    root.setBounds(0, 0, 10, 10);
    SmartComponent* child = AddChild(root, "child", {0, 0, 5, 5});
    root.SetAlpha(0.5f, false);
    root.SetAlpha(0.5f, true);
    EXPECT_NEAR(child->getAlpha(), 128.0f / 255.0f, 1e-6);
}

// ---- Layout ------------------------------------------------------------------------------------

TEST(SmartComponentLayout, ModesPlaceChildrenFromTheirRecords)
{
    struct Case
    {
        int mode;
        float renderScale;
        float desktopScale;
        juce::Rectangle<int> childBounds;
        int parentWidthAfter;
        juce::Rectangle<int> expected;
    };
    const Case cases[] = {
        {1, 1.0f, 1.0f, {50, 0, 100, 20}, 300, {75, 0, 150, 20}},
        {2, 1.5f, 1.0f, {10, 0, 100, 20}, 300, {15, 0, 150, 30}},
        {3, 1.0f, 1.0f, {0, 0, 100, 20}, 300, {0, 0, 50, 10}},
        {3, 1.0f, 2.0f, {0, 0, 100, 20}, 300, {0, 0, 100, 20}},
        {0, 1.0f, 1.0f, {5, 5, 10, 10}, 300, {5, 5, 10, 10}},
    };
    for (const Case& k : cases)
    {
        OpenGLRenderContext context;
        SmartComponent parent("parent");
        parent.SetRenderContext(&context);
        parent.setBounds(0, 0, 200, 100);
        SmartComponent* child = AddChild(parent, "child", k.childBounds);
        child->SetLayoutMode(k.mode);
        context.renderScale = k.renderScale;
        context.desktopScale = k.desktopScale;
        parent.SetSize(k.parentWidthAfter, 100);
        EXPECT_EQ(child->getBounds(), k.expected) << "mode " << k.mode;
    }
}

TEST(SmartComponentLayout, ZeroSizeParentLeavesProportionalChildAlone)
{
    SmartComponent parent("parent");
    SmartComponent* child = AddChild(parent, "child", {3, 4, 10, 10});
    parent.setBounds(0, 0, 100, 100);
    EXPECT_EQ(child->getBounds(), juce::Rectangle<int>(3, 4, 10, 10));
}

TEST(SmartComponentLayout, HeightChangedComesBeforeWidthChangedOnEveryLayout)
{
    SmartComponent c("c");
    c.setBounds(0, 0, 40, 20);
    SignalRecorder signals;
    signals.Watch(c, {"HeightChanged", "WidthChanged"});
    c.UpdateChildrenLayout();
    c.SetWidth(50);
    EXPECT_EQ(signals.Take(), (std::vector<std::string>{"HeightChanged(20)", "WidthChanged(40)", "HeightChanged(20)",
                                                        "WidthChanged(50)"}));
}

TEST(SmartComponentLayout, FitHeightToTextOfEmptyTextUsesFontHeightAndPadding)
{
    SmartComponent parent("parent");
    parent.setBounds(0, 0, 200, 200);
    SmartComponent* child = AddChild(parent, "label", {0, 0, 50, 10});
    child->GetTextDrawable().SetBaseFont(juce::Font(14.2f));
    child->GetTextDrawable().SetFontSize(14.2f);
    child->SetPaddingForFitToText(3);
    const float fontHeight = child->GetTextDrawable().GetFont().getHeight();
    ASSERT_GT(fontHeight, 14.0f);
    ASSERT_LE(fontHeight, 15.0f);
    child->FitHeightToText("", 4);
    EXPECT_EQ(child->getHeight(), 25);
    EXPECT_EQ(parent.GetChildRecord(child)->absH, 25.0);
    parent.SetSize(200, 200);
    EXPECT_EQ(child->getHeight(), 25) << "the record keeps the fitted height";
}

TEST(SmartComponentLayout, RotationBackToZeroLeavesNoTransform)
{
    SmartComponent c("c");
    c.setBounds(10, 10, 40, 20);
    c.SetRotation(0.0f);
    EXPECT_FALSE(c.isTransformed());
    c.SetRotation(90.0f);
    EXPECT_TRUE(c.isTransformed());
    c.SetRotation(0.0f);
    EXPECT_FALSE(c.isTransformed());
}

TEST(OpenGLRenderContextClip, PushClipScalesAndIntersects)
{
    OpenGLRenderContext context;
    context.pixelScale = 1.5f;
    context.PushClip({10, 10, 15, 15});
    EXPECT_EQ(context.clipStack.back(), juce::Rectangle<int>(15, 15, 23, 23));
    EXPECT_EQ(context.viewportStack.back(), juce::Rectangle<int>(15, 15, 23, 23));
    context.pixelScale = 1.0f;
    context.PushClip({100, 100, 5, 5});
    EXPECT_EQ(context.clipStack.back(), juce::Rectangle<int>(0, 0, 0, 0));
    EXPECT_EQ(context.viewportStack.back(), juce::Rectangle<int>(100, 100, 5, 5));
    context.PopClip();
    context.PopClip();
    EXPECT_TRUE(context.clipStack.empty());
    EXPECT_TRUE(context.viewportStack.empty());
}
