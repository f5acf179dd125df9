// The search bar headless on a manual clock: when searches and the Return hook run, the empty
// signal, the clear slot, the typed characters and the creator's attributes.
#include "TextTestSupport.h"
#include "core/widgets/textbox/SmartSearchBar.h"

namespace TextTest
{
namespace
{

// Runs a search bar on a clock that moves only when a test advances it, so delays can be checked
// to the millisecond. TimedBar overrides the two delay hooks to note their name and time, and
// records the bar's signals beside them. Tests call the editor callbacks by hand, advance the
// clock, then compare both records. The clock must outlive the bar, which is why each test
// declares it first.
class TimedBar : public SmartSearchBar
{
public:
    TimedBar(ManualTimerClock& clock, bool immediate)
        : SmartSearchBar("search", Settings(immediate))
        , m_clock(clock)
    {
        setBounds(0, 0, 200, 24);
        UpdateAfterChildrenLoading();
        UpdateChildrenLayout();
        // Has to happen before any typing, or the delays would not follow the manual clock.
        SetTimerClock(&clock);
        signals.ListenVoid(*this, "SearchChanged");
        signals.ListenString(*this, "SearchChangedString");
        signals.ListenInt(*this, "IsEmpty");
    }
    // Static because it is called for the base class's argument, before this object's own members
    // exist.
    static TextBoxAttribute Settings(bool immediate)
    {
        TextBoxAttribute a;
        a.editable = true;
        a.immediateTextUpdate = immediate;
        return a;
    }
    // Both hooks write to one list, so their order shows as well as their times.
    void OnSearchDelayElapsed() override { hooks.push_back("search@" + std::to_string(m_clock.Now())); }
    void OnReturnDelayElapsed() override { hooks.push_back("return@" + std::to_string(m_clock.Now())); }
    // What the editor reports once a key changed its text.
    void Type(const std::string& text)
    {
        // The false stops the editor from sending its own change message, so the direct call below
        // is the single report of this key.
        GetEditor().setText(text, false);
        textEditorTextChanged(GetEditor());
    }

    SignalRecorder signals;
    std::vector<std::string> hooks;

private:
    ManualTimerClock& m_clock;
};

TEST(SmartSearchBar, TypingSearchesOnceTypingPauses)
{
    ManualTimerClock clock;
    TimedBar bar(clock, true);
    // Keys fall at 0, 100 and 200 ms and each one restarts the delay, so the search is due at 200
    // + 400 = 600. The loop ends at 300; 299 more stops one millisecond short.
    for (const char* text : {"a", "ab", "abc"})
    {
        bar.Type(text);
        clock.Advance(100);
    }
    EXPECT_TRUE(bar.hooks.empty());
    clock.Advance(299);
    EXPECT_TRUE(bar.signals.Of("SearchChanged").empty());
    clock.Advance(1);
    EXPECT_EQ(bar.hooks, std::vector<std::string>{"search@600"}) << "400 ms after the third character";
    EXPECT_EQ(bar.signals.Of("SearchChanged").size(), 1u);
    EXPECT_EQ(bar.signals.Of("SearchChangedString"), std::vector<std::string>{"abc"});
    // Unlike the search, this signal is sent on every key.
    EXPECT_EQ(bar.signals.Of("IsEmpty"), (std::vector<std::string>{"0", "0", "0"}));

    // With immediate update the last key armed the search, which runs before the Return hook.
    bar.hooks.clear();
    bar.Type("abcd");
    clock.Advance(50);
    bar.textEditorReturnKeyPressed(bar.GetEditor());
    clock.Advance(1000);
    // The key at 600 sets the search for 1000. Return at 650 leaves that alone and sets its hook
    // for 650 + 405 = 1055.
    EXPECT_EQ(bar.hooks, (std::vector<std::string>{"search@1000", "return@1055"}));
}

TEST(SmartSearchBar, ReturnHookComesFiveMillisecondsAfterItsSearch)
{
    ManualTimerClock clock;
    TimedBar bar(clock, false);
    bar.GetEditor().setText("bass", false);
    bar.textEditorTextChanged(bar.GetEditor());
    // Without immediate update typing commits nothing, so even a long wait starts no search.
    clock.Advance(1000);
    EXPECT_TRUE(bar.hooks.empty()) << "nothing committed yet";
    bar.textEditorReturnKeyPressed(bar.GetEditor());
    clock.Advance(1000);
    // Return at 1000 commits the text: the search follows after 400 ms, the hook after 405.
    EXPECT_EQ(bar.hooks, (std::vector<std::string>{"search@1400", "return@1405"}));
    EXPECT_EQ(bar.signals.Of("SearchChangedString"), std::vector<std::string>{"bass"});

    // Return on an unchanged text starts no search; Escape does.
    bar.hooks.clear();
    bar.textEditorReturnKeyPressed(bar.GetEditor());
    clock.Advance(1000);
    // The clock stood at 2000 when Return was pressed again.
    EXPECT_EQ(bar.hooks, std::vector<std::string>{"return@2405"});
    bar.hooks.clear();
    bar.textEditorEscapeKeyPressed(bar.GetEditor());
    clock.Advance(1000);
    EXPECT_EQ(bar.hooks, std::vector<std::string>{"search@3400"});
}

TEST(SmartSearchBar, ClearingSaysEmptyAtOnceAndSearchesLater)
{
    ManualTimerClock clock;
    TimedBar bar(clock, true);
    bar.Type("pad");
    // Lets the search for "pad" run out, so that it can't be mistaken for the one caused by
    // clearing.
    clock.Advance(1000);
    bar.signals.seen.clear();

    SignalSlotEntry slot;
    ASSERT_TRUE(bar.GetSlot("ClearSearchBar", slot));
    // any_cast throws unless the type matches exactly, so the slot must hold this very function
    // type.
    boost::any_cast<std::function<void()>>(slot.value)();
    EXPECT_EQ(bar.GetText(), "");
    ASSERT_FALSE(bar.signals.Of("IsEmpty").empty());
    EXPECT_EQ(bar.signals.Of("IsEmpty").back(), "1");
    EXPECT_TRUE(bar.signals.Of("SearchChanged").empty());
    clock.Advance(400);
    EXPECT_EQ(bar.signals.Of("SearchChangedString"), std::vector<std::string>{""});
}

TEST(SmartSearchBar, OnlyNameCharactersUpTo32)
{
    ManualTimerClock clock;
    TimedBar bar(clock, true);
    // insertTextAtCaret goes through the editor's input filter, which setText would bypass. Slash,
    // comma and the accented letter are dropped; space and parentheses stay.
    bar.GetEditor().insertTextAtCaret("lead/pad, \xC3\xA9(soft)");
    EXPECT_EQ(bar.GetEditor().getText(), "leadpad (soft)");
    // Emptied first, as text already present would use up part of the 32 characters.
    bar.GetEditor().setText({}, false);
    bar.GetEditor().insertTextAtCaret(std::string(40, 'x'));
    EXPECT_EQ(bar.GetEditor().getText().length(), 32);
}

TEST(SmartSearchBar, CreatedEditableWithItsDelay)
{
    XmlFixture fixture(R"(<smartsearchbar refresh-delay="250" editable="0"/>)");
    auto bar = SmartSearchBar::Create(*fixture.node, "search", fixture.context);
    EXPECT_EQ(bar->GetSearchDelay(), 250);
    // The creator makes the bar editable even though the element says editable="0".
    EXPECT_TRUE(bar->IsEditable());

    XmlFixture plain("<smartsearchbar/>");
    EXPECT_EQ(SmartSearchBar::Create(*plain.node, "search", plain.context)->GetSearchDelay(), 400);

    // 3000000000 is above the 32-bit signed maximum of 2147483647 and must raise an error rather
    // than wrap; the wording is left open.
    XmlFixture tooLong(R"(<smartsearchbar refresh-delay="3000000000"/>)");
    EXPECT_NE(ErrorOf([&] { SmartSearchBar::Create(*tooLong.node, "search", tooLong.context); }), "<no error>");
}

} // namespace
} // namespace TextTest
