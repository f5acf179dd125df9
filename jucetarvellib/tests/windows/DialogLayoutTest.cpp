// Dialogs without a window: the button row, the message and fields, error messages, collected
// values and the dialog tags of descriptions.
#include <gtest/gtest.h>

#include "BuilderTestSupport.h"
#include "core/dialogs/OkCancelDialog.h"
#include "core/dialogs/TarvelDialog.h"

namespace
{

using namespace BuilderTestSupport;

// Serves wherever a dialog or text editor here needs a callback. The layout tests press no button,
// so its return value does not affect any result in this file.
bool Agree(TarvelDialog*)
{
    return true;
}

TEST(DialogLayoutTest, ButtonRow)
{
    const struct
    {
        // The expected width is the smaller of 80 and width / buttons - 20, so a button shrinks
        // only when the row would not fit: 250 / 3 is 83, less 20 gives 63.
        int width, buttons, buttonWidth;
    } cases[] = {
        {300, 4, 55}, // (20 + 80) x 4 > 300: 300 / 4 - 20
        {400, 4, 80}, // exactly fits
        {600, 2, 80},
        {250, 3, 63}, // integer division
    };
    for (const auto& c : cases)
    {
        TarvelDialog dialog("d", c.width, 120, nullptr, true);
        // All buttons go in before any is measured, because the width of each depends on how many
        // share the row.
        for (int i = 0; i < c.buttons; ++i)
            dialog.AddButton("b" + juce::String(i), Agree);
        for (int i = 0; i < c.buttons; ++i)
        {
            const juce::Rectangle<int> bounds = dialog.GetButton(i)->getBounds();
            EXPECT_EQ(bounds.getWidth(), c.buttonWidth) << c.width << " " << i;
            // Buttons are packed against the right edge in the order they were added, each
            // followed by a gap of 20. With four buttons of 55 in a width of 300 they start at 0,
            // 75, 150 and 225, and the last ends at 280.
            EXPECT_EQ(bounds.getX(), c.width - (c.buttonWidth + 20) * (c.buttons - i)) << c.width << " " << i;
            // The button row is the bottom 32 pixels of the dialog, and a button sits 5 below its
            // top: 93 in a dialog 120 high.
            EXPECT_EQ(bounds.getY(), 120 - 32 + 5);
            EXPECT_EQ(bounds.getHeight(), 22);
        }
        EXPECT_EQ(dialog.GetButton(c.buttons - 1)->getRight(), c.width - 20);
    }
}

TEST(DialogLayoutTest, MessageFieldsAndErrors)
{
    TarvelDialog dialog("d", 500, 200, nullptr, true);
    dialog.SetMessage("Hello");
    // The label fills what the button row leaves: 10 pixels free on each side, and from y 5 down
    // to 168, where the row begins.
    EXPECT_EQ(dialog.GetDescription().getBounds(), juce::Rectangle<int>(10, 5, 480, 200 - 32 - 5));

    // An empty message collapses the label: the fields start 5 pixels below its position.
    dialog.SetMessage("");
    EXPECT_EQ(dialog.GetDescription().getBounds(), juce::Rectangle<int>(10, 5, 0, 0));
    dialog.AddTextEditor("first", "First", "one", 25, 64, Agree);
    dialog.AddTextEditor("second", "Second", "two", 30, 16, Agree);
    // Each field starts 5 pixels under what stands above it. The collapsed label ends at 5, so the
    // first is at 10; that one is 25 high, so the second is at 10 + 25 + 5 = 40.
    EXPECT_EQ(dialog.GetTextField("first")->getBounds(), juce::Rectangle<int>(100, 10, 300, 25));
    EXPECT_EQ(dialog.GetTextField("second")->getBounds(), juce::Rectangle<int>(100, 40, 300, 30));
    // The limit belongs to the dialog, not to a field: the 16 of the second editor has replaced
    // the 64 of the first.
    EXPECT_EQ(dialog.maxTextLength, 16);

    // Values exist only once collected.
    EXPECT_EQ(dialog.GetAttributeValue("first"), "");
    dialog.CollectFieldValues();
    EXPECT_EQ(dialog.GetAttributeValue("first"), "one");
    EXPECT_EQ(dialog.GetAttributeValue("second"), "two");
    // An unknown name reads as empty, just as a field does before collection, so the result alone
    // cannot tell the two apart.
    EXPECT_EQ(dialog.GetAttributeValue("third"), "");

    // An error takes 30 pixels, in bold red, and the style stays for later messages.
    dialog.ShowErrorMessage("Bad", true);
    EXPECT_EQ(dialog.GetDescription().getHeight(), 30);
    EXPECT_TRUE(dialog.GetDescription().getFont().isBold());
    EXPECT_EQ(dialog.GetDescription().findColour(juce::Label::textColourId), juce::Colour(0xFFFF0000u));
    // Fields that already exist move down when the label grows; the first was at 10 before the
    // error.
    EXPECT_EQ(dialog.GetTextField("first")->getY(), 5 + 30 + 5);
    dialog.SetMessage("Later");
    EXPECT_TRUE(dialog.GetDescription().getFont().isBold());
}

TEST(DialogLayoutTest, OkCancelButtonsAndMessage)
{
    OkCancelDialog dialog("q", "Update?", Agree, "Update", "Remind me later", false, Agree, "");
    ASSERT_EQ(dialog.GetNumButtons(), 3);
    EXPECT_EQ(dialog.GetButton(0)->getButtonText(), "Don't show this again");
    EXPECT_EQ(dialog.GetButton(1)->getButtonText(), "Remind me later");
    EXPECT_EQ(dialog.GetButton(2)->getButtonText(), "Update");
    // The hidden third choice keeps the first place: Cancel and OK stay rightmost.
    EXPECT_FALSE(dialog.GetButton(0)->isVisible());
    // Without a size from the caller the dialog is 600 wide, and each button takes a step of 80 +
    // 20 from the right.
    EXPECT_EQ(dialog.GetButton(2)->getRight(), 600 - 20);
    EXPECT_EQ(dialog.GetButton(1)->getRight(), 600 - 20 - 100);
    EXPECT_EQ(dialog.GetDescription().getHeight(), 50);
    dialog.SetMessage("Other", 10);
    // The description keeps its 50 pixels although 10 is passed along with the new text.
    EXPECT_EQ(dialog.GetDescription().getHeight(), 50);

    OkCancelDialog defaults("q", "m", Agree);
    EXPECT_EQ(defaults.GetButton(1)->getButtonText(), "Cancel");
    EXPECT_EQ(defaults.GetButton(2)->getButtonText(), "Ok");
    defaults.AddTextField("name", "Name", "x");
    EXPECT_EQ(defaults.maxTextLength, 32);
    // This dialog places its field differently from the plain one: 20 pixels from both sides (600
    // - 40 = 560) and under the description, at 5 + 50 + 5.
    EXPECT_EQ(defaults.GetTextField("name")->getBounds(), juce::Rectangle<int>(20, 60, 560, 25));
    defaults.ShowErrorMessage("Please enter a name for this config", false);
    // Showing the error with false leaves the OK button disabled. The description also stays at 50
    // here, where the plain dialog shrinks to 30.
    EXPECT_FALSE(defaults.GetButton(2)->isEnabled());
    EXPECT_EQ(defaults.GetDescription().getHeight(), 50);
}

// Adds nothing to the base fixture; it gives the tests that build dialogs from a description a
// suite of their own.
class DialogBuildTest : public BuilderTest
{
};

TEST_F(DialogBuildTest, DialogTags)
{
    // Both dialog tags insist on window-title even when title is present, since the two serve
    // different ends.
    EXPECT_EQ(
        BuildError(
            R"(<ui><components x="0" y="0" w="400" h="300"><dialog x="0" y="0" w="100" h="50" title="d"/></components></ui>)"),
        "Attribute (window-title) required not defined");
    EXPECT_EQ(
        BuildError(
            R"(<ui><components x="0" y="0" w="400" h="300"><okcanceldialog x="0" y="0" w="100" h="50" title="o"/></components></ui>)"),
        "Attribute (window-title) required not defined");
    ASSERT_TRUE(Build(R"(<ui><components x="0" y="0" w="400" h="300">
        <component x="0" y="0" w="400" h="300" title="holder">
          <dialog x="0" y="0" w="300" h="100" title="d" window-title="Import" padding-w="30" edit-length="12"
                  darkening-parent="1" modal="0"/>
        </component>
        <okcanceldialog x="0" y="0" w="600" h="130" title="o" window-title="Reboot" label="Reboot now?"/>
        </components></ui>)"));
    auto* dialog = dynamic_cast<TarvelDialog*>(builder->FindComponent("d"));
    ASSERT_NE(dialog, nullptr);
    // The title attribute is the name FindComponent looks up, while window-title ends up in the
    // dialog's title member.
    EXPECT_EQ(dialog->title, "Import");
    EXPECT_EQ(dialog->fieldPadding, 30);
    EXPECT_EQ(dialog->maxTextLength, 12);
    EXPECT_FALSE(dialog->modal);
    EXPECT_EQ(dialog->getWidth(), 300);
    // The covering panel joins the parent, hidden, darkening it while the dialog shows.
    EXPECT_EQ(dialog->GetPanel().getParentComponent(), builder->FindComponent("holder"));
    EXPECT_FALSE(dialog->GetPanel().isVisible());
    EXPECT_EQ(dialog->GetPanel().GetBackground().GetColour(), juce::Colour(0x80000000u));

    auto* okCancel = dynamic_cast<OkCancelDialog*>(builder->FindComponent("o"));
    ASSERT_NE(okCancel, nullptr);
    EXPECT_EQ(okCancel->title, "Reboot");
    EXPECT_EQ(okCancel->GetDescription().getText(), "Reboot now?");
    // The description asks for no third choice, yet the button exists hidden, so OK and Cancel
    // keep the indexes 2 and 1.
    EXPECT_FALSE(okCancel->GetButton(0)->isVisible());
}

} // namespace
