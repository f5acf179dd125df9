// The undo buttons and the history list over a fake undo system handed out by the preset
// manager, and both without any undo system.
#include "BarsFixture.h"

#include "core/presets/manager/IUndoSystem.h"
#include "core/widgets/buttons/Button.h"
#include "core/lists/UndoSystemDisplay.h"

namespace
{
using namespace BarsTest;

// The test decides the state: names holds the transactions oldest first and current is the index
// of the last one done, with -1 when all are undone. Undo, Redo and GoToTransaction only write to
// log and leave current alone, so a click can be checked without changing what the widgets show
// next.
class FakeHistory : public IUndoHistory
{
public:
    int GetCurrentIndex() const override { return current; }
    // Without names this gives -1, so CanRedo compares 0 with -1 and answers false for an empty
    // history.
    int GetLastIndex() const override { return static_cast<int>(names.size()) - 1; }
    // An index out of range throws here, so a widget that asks for a name that does not exist
    // fails the test.
    std::string GetTransactionName(int index) const override { return names.at(static_cast<size_t>(index)); }
    void Undo() override { log.push_back("undo"); }
    bool CanUndo() const override { return current >= 0; }
    void Redo() override { log.push_back("redo"); }
    // With two names, current 1 gives 2 <= 1, nothing to redo, while current -1 gives 0 <= 1, so
    // the first one can be redone.
    bool CanRedo() const override { return current + 1 <= GetLastIndex(); }
    void GoToTransaction(int index) override { log.push_back("go " + std::to_string(index)); }
    std::vector<std::string> names;
    int current = -1;
    std::vector<std::string> log;
};

class FakeUndoSystem : public IUndoSystem
{
public:
    void AddAction(std::function<void()>, std::function<void()>, const std::string&) override {}
    bool IsRecordingEnabled() const override { return true; }
    void SetRecordingSuspended(bool) override {}
    bool IsBusy() const override { return false; }
    void BeginTransaction(const std::string&, bool) override {}
    void EndTransaction(bool) override {}
    bool IsTransactionBlocked() const override { return false; }
    void AddListener(Listener* l) override { listeners.insert(l); }
    void RemoveListener(Listener* l) override { listeners.erase(l); }
    IUndoHistory* GetHistory() override { return &history; }
    void Changed()
    {
        // The loop runs over a copy, because a listener that adds or removes itself in its
        // callback would otherwise invalidate the iterator.
        for (Listener* l : std::set<Listener*>(listeners))
            l->UndoSystemChanged();
    }
    FakeHistory history;
    // A set keeps one entry for a listener added twice, so a single removal takes it out.
    std::set<Listener*> listeners;
};

class UndoPresetManager : public IPresetManager
{
public:
    IUndoSystem* GetUndoSystem() override { return system; }
    IUndoSystem* system = nullptr;
};

class UndoSystemDisplayTest : public BarsFixture
{
protected:
    // May be called several times in one test, and undo may be null. A failed ASSERT leaves only
    // this helper and not the test, so the callers check the widget they look up before using it.
    void BuildWith(IUndoSystem* undo, const std::string& components)
    {
        undoPresets.system = undo;
        // The old builder was given a raw pointer to the old root, so it goes before that root is
        // replaced.
        builder.reset();
        root = std::make_unique<SmartComponent>("root");
        root->setSize(800, 600);
        builder = std::make_unique<TestBuilder>(&undoPresets, &midi, root.get(), registry, calls);
        ASSERT_TRUE(Build(components, ""));
    }
    // The text in extra lands inside the opening tag, so it has to be attributes and not child
    // elements.
    static std::string Buttons(const std::string& extra = {})
    {
        return R"(<undosystemdisplay title="D" x="0" y="0" w="300" h="40" )" + extra + R"(>
            <button title="Undo" x="0" y="0" w="40" h="40" bg-color="#FF808080"/>
            <button title="Redo" x="50" y="0" w="40" h="40" bg-color="#FF808080"/>
            <button title="ShowHistory" x="100" y="0" w="40" h="40" bg-color="#FF808080"/></undosystemdisplay>)";
    }
    // The result-list style every list needs.
    static std::string ListStyle()
    {
        return R"( title-color="#FFFFFFFF" header-color="#FF000000" bar-color="#FF202020" bg-hover-color="#FF303030"
            bg-active-color="#FF404040" text-hover-color="#FFFFFFFF" text-active-color="#FFFFFF00"
            text-color-grey="#FF808080" font="Arial" fontsize-title="12" fontsize="12" scrollbar-width="8"
            row-height="20")";
    }
    // Gives null for a component of another type, which the tests rule out before the first use.
    UndoSystemDisplay* Display() { return dynamic_cast<UndoSystemDisplay*>(Component("D")); }
    UndoSystemDisplayList* List() { return dynamic_cast<UndoSystemDisplayList*>(Component("L")); }

    UndoPresetManager undoPresets;
    FakeUndoSystem system;
};

TEST_F(UndoSystemDisplayTest, ButtonsFollowTheHistoryAndCutLongTooltips)
{
    system.history.names = {"first", std::string(30, 'n')};
    // Both transactions are done, so there is one to undo and none to redo.
    system.history.current = 1;
    BuildWith(&system, Buttons(R"(tooltip-max-length="20")"));
    UndoSystemDisplay* display = Display();
    ASSERT_NE(display, nullptr);
    ASSERT_NE(display->GetUndoButton(), nullptr);
    EXPECT_TRUE(display->GetUndoButton()->isEnabled());
    EXPECT_FALSE(display->GetRedoButton()->isEnabled());
    // The limit of 20 counts the whole text: the word, the space and the opening quote take 6
    // characters, 11 letters of the name follow and the dots take 3. The closing quote is cut off
    // too.
    EXPECT_EQ(display->GetUndoButton()->GetTooltip(), "Undo \"nnnnnnnnnnn...");
    EXPECT_EQ(display->GetRedoButton()->GetTooltip(), "Redo");
    // The limit itself is already too long: 19 characters stay whole, while 20 become 17 and three
    // dots.
    EXPECT_EQ(display->CutTooltip(std::string(19, 'a')), std::string(19, 'a'));
    EXPECT_EQ(display->CutTooltip(std::string(20, 'a')), std::string(17, 'a') + "...");

    system.history.current = -1;
    // Setting current tells nobody, so the display learns of the new state only through this call.
    system.Changed();
    EXPECT_FALSE(display->GetUndoButton()->isEnabled());
    EXPECT_EQ(display->GetUndoButton()->GetTooltip(), "Undo");
    EXPECT_EQ(display->GetRedoButton()->GetTooltip(), "Redo \"first\"");

    // The fake only logs the redo, so current stays -1. Showing the history must add nothing to
    // the log, which is why it holds a single entry afterwards.
    display->onSmartComponentClicked(display->GetRedoButton(), EventOn(*display, {}, {}));
    display->onSmartComponentClicked(display->GetShowHistoryButton(), EventOn(*display, {}, {}));
    EXPECT_EQ(system.history.log, (std::vector<std::string>{"redo"}));
    // The widgets are destroyed while the undo system is still alive, so each has to take itself
    // off the listener set.
    builder.reset();
    root.reset();
    EXPECT_TRUE(system.listeners.empty()) << "the widgets left the undo system";
}

TEST_F(UndoSystemDisplayTest, ListRowsSelectionScrollAndGradient)
{
    const struct
    {
        // The list is 100 high with rows of 20, so at most five fit. Five transactions need no
        // scrolling and keep row 0 on top; with ten, the current row 6 is shown two rows below the
        // top row 4.
        int count, current, top;
    } cases[] = {{5, 2, 0}, {10, 6, 4}};
    for (const auto& c : cases)
    {
        system.history.names.clear();
        for (int i = 0; i < c.count; ++i)
            system.history.names.push_back("T" + std::to_string(i));
        system.history.current = c.current;
        BuildWith(&system, R"(<undosystemdisplaylist title="L" x="0" y="0" w="200" h="100")" + ListStyle() + "/>");
        UndoSystemDisplayList* list = List();
        ASSERT_NE(list, nullptr);
        // This refreshes a list that was already filled when built, so rows added twice would show
        // in the count.
        system.Changed();
        EXPECT_EQ(list->RowCount(), c.count);
        EXPECT_EQ(list->GetCellText(c.count - 1, 0), "T" + std::to_string(c.count - 1));
        EXPECT_EQ(list->GetSelection(), (std::vector<int>{c.current}));
        EXPECT_EQ(list->GetScrollTopRow(), c.top);
        EXPECT_TRUE(system.history.log.empty()) << "a refresh does not move the history";
    }
    // Five rows: row 0 at 60 % of the text brightness, row 4 at 100 %.
    system.history.names.resize(5);
    // The list of the second case is still in use and has to be told that T5 to T9 are gone.
    system.Changed();
    UndoSystemDisplayList* list = List();
    juce::Colour text = juce::Colour::fromHSV(0.3f, 0.5f, 0.5f, 1.0f);
    // Row 0 scales the brightness of 0.5 by 0.6, which gives 0.3.
    list->AdjustRowColours(text, text, 0);
    EXPECT_NEAR(text.getBrightness(), 0.3f, 0.01f);
    // The call changes the colour in place, so it is made anew; otherwise row 4 would start from
    // the darkened 0.3.
    text = juce::Colour::fromHSV(0.3f, 0.5f, 0.5f, 1.0f);
    list->AdjustRowColours(text, text, 4);
    EXPECT_NEAR(text.getBrightness(), 0.5f, 0.01f);

    list->SetSelectedRows({1, 3}, false);
    EXPECT_TRUE(system.history.log.empty()) << "two rows move nothing";
    // A single selected row is a request to go to that transaction, so exactly one entry with its
    // index appears.
    list->SetSelectedRows({3}, false);
    EXPECT_EQ(system.history.log, (std::vector<std::string>{"go 3"}));
}

TEST_F(UndoSystemDisplayTest, WithoutAnUndoSystemButtonsAreDisabledAndTheListEmpty)
{
    BuildWith(nullptr, Buttons() + R"(<undosystemdisplaylist title="L" x="0" y="100" w="200" h="100")" + ListStyle() +
                           R"(/><undosystemdisplay title="Lone" x="0" y="300" w="100" h="40"/>)");
    ASSERT_NE(Display(), nullptr);
    EXPECT_FALSE(Display()->GetUndoButton()->isEnabled());
    EXPECT_FALSE(Display()->GetRedoButton()->isEnabled());
    // There is no history to act on, so the click has to be ignored; the test only needs to get
    // past it.
    Display()->onSmartComponentClicked(Display()->GetUndoButton(), EventOn(*Display(), {}, {}));
    ASSERT_NE(List(), nullptr);
    EXPECT_EQ(List()->RowCount(), 0);
    // Row 0 does not exist in the empty list, and there is no undo system to pass a selection to.
    List()->SetSelectedRows({0}, false);
    auto* lone = dynamic_cast<UndoSystemDisplay*>(Component("Lone"));
    ASSERT_NE(lone, nullptr);
    EXPECT_EQ(lone->GetUndoButton(), nullptr) << "missing buttons are skipped";
}

} // namespace
