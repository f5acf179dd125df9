// Copy and paste between parts through copy icons: the chosen index and lit flags, the two
// signals, the multi-selection, the end of a paste and the icons' modes, texts and flashes.
#include "BehaviourFixture.h"

#include "core/actions/groups/CopySelector.h"
#include "core/widgets/buttons/CopyIcon.h"

namespace
{

using namespace BehaviourTest;

// Hands clicks straight to a selector with four copy icons, then compares the registry writes, the
// recorded signals and the icons' state. Make builds the widgets, connects both signals to one log
// and throws away what building wrote, so a test sees only what its own clicks cause. A full cycle
// is a click to copy, a click to paste and a PasteDone call made by the test, without which the
// selector stays in its copying state. The last test works on an icon alone.
juce::MouseEvent At(juce::Component& c)
{
    return juce::MouseEvent(juce::Desktop::getInstance().getMainMouseSource(), {2.f, 2.f}, {}, 0.f, 0.f, 0.f, 0.f, 0.f,
                            &c, &c, juce::Time(0), {2.f, 2.f}, juce::Time(0), 1, false);
}

class Copying : public BehaviourFixture
{
protected:
    void SetUp() override
    {
        BehaviourFixture::SetUp();
        // Five items for four icons, because 0 stands for no icon. Index i is therefore written as
        // i / 4, for example 0.5 for icon 2.
        registry.At(30).items = {"0", "1", "2", "3", "4"};
        for (int32_t id = 31; id <= 38; ++id)
            registry.At(id).items = {"off", "on"};
    }
    // Four icons, the chosen index (30), four lit flags (31-34) and four selection bits
    // (35-38), less when fewer are given.
    CopySelector* Make(const std::string& attributes, int params = 9)
    {
        std::string icons, list;
        for (int i = 1; i <= 4; ++i)
            icons += R"(<copyicon title="I)" + std::to_string(i) + R"(" index=")" + std::to_string(i) +
                     R"(" bg-color="#FF404040" x=")" + std::to_string(i * 30) + R"(" y="0" w="20" h="20"/>)";
        // params counts parameter 30 too, so the default 9 gives ids 31 to 38, and 5 would leave
        // out the selection bits.
        for (int id = 31; id < 30 + params; ++id)
            list += R"(<multiple_params param=")" + std::to_string(id) + R"("/>)";
        std::string components;
        for (int i = 1; i <= 4; ++i)
            components += R"(<component name="I)" + std::to_string(i) + R"("/>)";
        // An ASSERT cannot be used in a function that returns a value. After a failed build the
        // selector may be null, so callers check it before use.
        EXPECT_TRUE(Build(icons + R"(<rec title="Log" x="0" y="0" w="1" h="1"/>)",
                          R"(<copyselector title="CS" nb-components="4" param="30" copy-text="Copy" )"
                          R"(copied-text="Copied" paste-text="Paste" )" +
                              attributes + ">" + list + components + "</copyselector>"));
        auto* selector = Action<CopySelector>("CS");
        // Both signals end in the same slot, so the log tells that one was sent but not which.
        if (selector != nullptr)
            for (const char* signal : {"TrigCopy", "TrigPaste"})
                SignalConnector(selector, Rec("Log")).ConnectSignalToSlot(signal, "Void");
        // Drops the calls and writes made while building.
        TakeCalls();
        registry.TakeWrites();
        return selector;
    }
    CopyIcon& Icon(int i) { return *dynamic_cast<CopyIcon*>(Component("I" + std::to_string(i))); }
    // Copy and paste are the same call: the selector decides by its state which one a click means.
    void Click(int i)
    {
        CopySelector* selector = Action<CopySelector>("CS");
        selector->onSmartComponentClicked(&Icon(i), At(Icon(i)));
    }
    // An empty text still leaves its comma, so four icons without text give ",,,".
    std::string Texts()
    {
        std::string out;
        for (int i = 1; i <= 4; ++i)
            out += (i > 1 ? "," : "") + Icon(i).GetTextDrawable().GetText();
        return out;
    }
    // Stores first and notifies second, so the selector reads the new bit when told of the change.
    void Select(int32_t id, float value)
    {
        registry.At(id).value = value;
        registry.Notify(id);
    }
};

TEST_F(Copying, ACopyThenAPasteWriteTheIndexAndTheLitIcons)
{
    CopySelector* selector = Make({});
    ASSERT_NE(selector, nullptr);
    EXPECT_EQ(Texts(), "Copy,Copy,Copy,Copy");
    Click(2);
    // Icon 2 of 4 is 2 / 4 = 0.5, and of the lit flags only its own, 32, is 1. The other flags are
    // written as 0 too, which puts out an earlier choice.
    EXPECT_EQ(registry.TakeWrites(), (std::vector<std::string>{"30=0.5!", "31=0!", "32=1!", "33=0!", "34=0!"}));
    EXPECT_EQ(TakeCalls(), std::vector<std::string>{"Log.Void()"});
    EXPECT_EQ(selector->GetState(), 1);
    // The source shows the copied text, and the other three offer to paste.
    EXPECT_EQ(Texts(), "Paste,Copied,Paste,Paste");
    EXPECT_TRUE(Icon(1).IsCopyMode());
    EXPECT_TRUE(Icon(2).IsFlashing());
    EXPECT_EQ(Icon(3).GetCurrentTooltip(), "Paste");

    Click(3);
    EXPECT_EQ(registry.TakeWrites(), (std::vector<std::string>{"30=0.75!", "31=0!", "32=0!", "33=1!", "34=0!"}));
    EXPECT_EQ(TakeCalls(), std::vector<std::string>{"Log.Void()"});
    EXPECT_EQ(selector->GetState(), 1) << "the selector waits for the copy to be done";

    // Only now does the target flash and the selector return to state 0, writing 0 to the index
    // and to the lit flags.
    Call<void()>(*selector, "PasteDone");
    EXPECT_TRUE(Icon(3).IsFlashing());
    EXPECT_EQ(selector->GetState(), 0);
    EXPECT_EQ(registry.TakeWrites(), (std::vector<std::string>{"30=0!", "31=0!", "32=0!", "33=0!", "34=0!"}));
    EXPECT_EQ(Texts(), "Copy,Copy,Copy,Copy");
    EXPECT_FALSE(Icon(1).IsCopyMode());
    // A second "PasteDone" after the reset names no part: nothing flashes.
    for (int i = 0; i < CopyIcon::kFlashTicks; ++i)
        Icon(3).FlashTick();
    // The ticks above have run out the first flash; otherwise IsFlashing would still be true from
    // it.
    Call<void()>(*selector, "PasteDone");
    EXPECT_FALSE(Icon(3).IsFlashing());
}

TEST_F(Copying, APasteOntoTheSelectionLightsAndFlashesEverySelectedPart)
{
    CopySelector* selector = Make(R"(reset-to-first-index="0")");
    ASSERT_NE(selector, nullptr);
    Select(35, 1.0f);
    // 0.5 already counts as selected, and 36 at 0 does not: parts 1 and 3 form the selection.
    Select(37, 0.5f);
    Select(36, 0.0f);
    EXPECT_EQ(selector->GetSelection(), (std::vector<bool>{true, false, true, false}));
    Click(4);
    // Runs out the flash of the copy, so the later check on icon 4 can only see a flash started by
    // the paste.
    for (int i = 0; i < CopyIcon::kFlashTicks; ++i)
        Icon(4).FlashTick();
    registry.TakeWrites();
    Click(3);
    // The clicked icon 3 belongs to the selection, so flags 31 and 33 light up together. The index
    // names only the clicked part, 3 / 4 = 0.75.
    EXPECT_EQ(registry.TakeWrites(), (std::vector<std::string>{"30=0.75!", "31=1!", "32=0!", "33=1!", "34=0!"}));
    Call<void()>(*selector, "PasteDone");
    EXPECT_TRUE(Icon(1).IsFlashing());
    EXPECT_TRUE(Icon(3).IsFlashing());
    EXPECT_FALSE(Icon(4).IsFlashing());
    EXPECT_TRUE(registry.TakeWrites().empty()) << "without the reset the chosen index stays";
    EXPECT_EQ(selector->GetCurrentIndex(), 3u);
}

TEST_F(Copying, ShowOnCopyShowsEveryIconAndThenHidesTheOthersButCancelledOnes)
{
    CopySelector* selector = Make(R"(show-on-copy="1")");
    ASSERT_NE(selector, nullptr);
    // Hidden beforehand, so that its being visible after the click is the work of the copy.
    Icon(1).setVisible(false);
    Click(2);
    EXPECT_TRUE(Icon(1).isVisible());
    // Status 3 marks the icon as cancelled while the copy is still open.
    Call<void(int)>(Icon(4), "UpdateStatus", 3);
    EXPECT_EQ(Icon(4).GetCurrentTooltip(), "Cancel Copy/Paste");
    Click(3);
    Call<void()>(*selector, "PasteDone");
    // Of the four, only the paste target 3 and the cancelled icon 4 stay visible; the copy source
    // hides as well.
    EXPECT_FALSE(Icon(1).isVisible());
    EXPECT_FALSE(Icon(2).isVisible());
    EXPECT_TRUE(Icon(3).isVisible());
    EXPECT_TRUE(Icon(4).isVisible()) << "status 3 keeps it";
    EXPECT_EQ(Icon(4).GetStatus(), 0) << "leaving copy mode resets the status";
}

TEST_F(Copying, ShortListsSkipTheirMissingWritesAndPartialTextsAreIgnored)
{
    // Two lit flags for four icons, and only two of the three texts.
    Reset();
    registry.At(30).items = {"0", "1", "2", "3", "4"};
    std::string icons;
    for (int i = 1; i <= 4; ++i)
        icons += R"(<copyicon title="I)" + std::to_string(i) + R"(" index=")" + std::to_string(i) +
                 R"(" x="0" y="0" w="20" h="20"/>)";
    ASSERT_TRUE(Build(icons, R"(<copyselector title="CS" nb-components="4" param="30" copy-text="C" paste-text="P">
        <multiple_params param="31"/><multiple_params param="32"/>
        <component name="I1"/><component name="I2"/><component name="I3"/><component name="I4"/></copyselector>)"));
    registry.TakeWrites();
    Click(4);
    // Icon 4 gives 4 / 4 = 1. Its own flag does not exist, so only the two flags present are
    // written, both 0.
    EXPECT_EQ(registry.TakeWrites(), (std::vector<std::string>{"30=1!", "31=0!", "32=0!"}));
    // The copied text is missing, so the two texts that were given are not shown either.
    EXPECT_EQ(Texts(), ",,,");
}

TEST_F(Copying, DeclarationErrors)
{
    const std::string components =
        R"(<copyicon title="I1" index="1" x="0" y="0" w="20" h="20"/><box title="Plain" x="0" y="0" w="1" h="1"/>)";
    // The whole error must match here. Neither declaration gives a param, and the component error
    // is still the one reported.
    EXPECT_EQ(BuildError(components, R"(<copyselector title="CS"><component name="Nope"/></copyselector>)"),
              "[Copy Selector] Component Nope does not exist.");
    EXPECT_EQ(BuildError(components, R"(<copyselector title="CS"><component name="Plain"/></copyselector>)"),
              "[Copy Selector] Component Plain is not an CopyIcon.");
}

TEST_F(Copying, TheIconFlashesThreeTimesAndMayHideWhenIdle)
{
    // Built without a selector: the icon flashes and hides by itself.
    ASSERT_TRUE(Build(R"(<copyicon title="I" index="2" bg-color="#FF102030" flash-color="#FFFFFFFF"
        hide-when-idle="1" copy-tooltip="Copy part" x="0" y="0" w="20" h="20"/>)",
                      ""));
    CopyIcon& icon = *dynamic_cast<CopyIcon*>(Component("I"));
    EXPECT_EQ(icon.GetIndex(), 2);
    EXPECT_EQ(icon.GetCurrentTooltip(), "Copy part");
    EXPECT_EQ(icon.GetShownColour(), juce::Colour(0xFF102030u));
    icon.Flash();
    EXPECT_EQ(icon.GetShownColour(), juce::Colour(0xFFFFFFFFu));
    int restingSeen = 0;
    // Starts at 1 and so stops one tick short, leaving the tick that ends the flash for the checks
    // below.
    for (int i = 1; i < CopyIcon::kFlashTicks; ++i)
    {
        icon.FlashTick();
        // Counts the ticks that show exactly the resting colour, reached once in each cycle before
        // the final tick.
        restingSeen += icon.GetShownColour() == juce::Colour(0xFF102030u) ? 1 : 0;
    }
    EXPECT_EQ(restingSeen, 3) << "three cycles";
    // hide-when-idle does not hide the icon while its flash still runs.
    EXPECT_TRUE(icon.isVisible());
    icon.FlashTick();
    EXPECT_FALSE(icon.IsFlashing());
    EXPECT_FALSE(icon.isVisible()) << "idle after the flash";
}

} // namespace
