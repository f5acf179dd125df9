// The editable button headless: its creation from a description element, caption shortening,
// the edit cycle through the inline editor's notifications, and the delete button on hover.
#include "ButtonTestSupport.h"

#include "TextTestSupport.h"
#include "core/widgets/buttons/EditableButton.h"
#include "core/widgets/textbox/TextBox.h"

namespace ButtonTest
{
namespace
{

// A button of 200 x 30, the size from which the delete button test derives its numbers. Hover is
// forced because no real pointer is over the button in a headless test.
std::unique_ptr<EditableButton> MakeEditable(bool editable = true)
{
    auto button = std::make_unique<EditableButton>("name", editable);
    button->setBounds(0, 0, 200, 30);
    button->SetEditorRestrictions(EditableButton::kNameMaximumLength, EditableButton::kNameCharacters);
    button->UpdateAfterChildrenLoading();
    button->UpdateChildrenLayout();
    button->SetForcedHover(true);
    button->SetText("Old name");
    return button;
}

// A full click at (50, 10), inside the button and well left of the delete button's place, which
// begins at x = 170. On an editable button this opens the inline editor; on a plain one it toggles
// the state.
void ReleaseOn(EditableButton& button)
{
    const juce::MouseEvent e = MouseAt(button, 50.0f, 10.0f);
    button.mouseDown(e);
    button.mouseUp(e);
}

TEST(EditableButton, CreatedFromItsElement)
{
    // No attributes and no style, so the checks below pin the defaults.
    TextTest::XmlFixture plain("<editablebutton/>");
    auto button = EditableButton::Create(*plain.node, "b", plain.context);
    EXPECT_FALSE(button->IsEditable());
    EXPECT_FALSE(button->GetRespectTextDisplay());
    EXPECT_EQ(button->GetEditorMaximumLength(), 32);
    EXPECT_EQ(button->GetEditorAllowedCharacters(),
              "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789._- (){}[]&'");
    EXPECT_EQ(button->GetBorder().GetColour(), juce::Colour(0x00FFFFFFu));

    // The second argument supplies the style. "editable" is set only there and
    // "respect-text-display" only on the element, so the two sources are seen to combine.
    TextTest::XmlFixture styled(R"(<editablebutton predefined-style="style" respect-text-display="1"/>)",
                                R"(<s editable="true"/>)");
    button = EditableButton::Create(*styled.node, "b", styled.context);
    EXPECT_TRUE(button->IsEditable()) << "from the style";
    EXPECT_TRUE(button->GetRespectTextDisplay());

    TextTest::XmlFixture bad(R"(<editablebutton editable="maybe"/>)");
    // Only the fact of an error is pinned here, not its wording.
    EXPECT_NE(TextTest::ErrorOf([&] { EditableButton::Create(*bad.node, "b", bad.context); }), "<no error>");
}

TEST(EditableButton, LongCaptionsShowTheirEndsAroundDots)
{
    auto button = MakeEditable();
    // The limit counts the kept characters without the dots: of 30 characters the first 16 and the
    // last 4 remain, 20 in all, and the caption becomes 23 long.
    button->SetMaxShownCharacters(20);
    const std::string thirty = "abcdefghijklmnopqrstuvwxyz0123";
    button->SetText(thirty);
    EXPECT_EQ(button->GetCaptionText(), "abcdefghijklmnop...0123");
    EXPECT_EQ(button->GetText(), thirty) << "the full text";
    button->SetText("short");
    EXPECT_EQ(button->GetCaptionText(), "short");

    // Characters, not bytes: no multi-byte character is cut in two.
    const std::string accented = "\xC3\xA9\xC3\xA9\xC3\xA9\xC3\xA9\xC3\xA9\xC3\xA9\xC3\xA9\xC3\xA9"
                                 "\xC3\xA9\xC3\xA9\xC3\xA9\xC3\xA9"; // twelve e-acute
    // Twelve characters in 24 bytes against a limit of 10: the first 6 and the last 4 are kept.
    // Counting bytes would leave far fewer letters.
    button->SetMaxShownCharacters(10);
    button->SetText(accented);
    EXPECT_EQ(button->GetCaptionText(),
              "\xC3\xA9\xC3\xA9\xC3\xA9\xC3\xA9\xC3\xA9\xC3\xA9...\xC3\xA9\xC3\xA9\xC3\xA9\xC3\xA9");
    EXPECT_EQ(button->GetText(), accented);
}

TEST(EditableButton, ReturnCommitsEscapeAndFocusLossEndTheEdit)
{
    auto button = MakeEditable();
    // With this set, a rename committed by Return also switches the button on. The checks further
    // down show the state off after Escape and after focus loss.
    button->SetToggleAfterRename(true);
    ReleaseOn(*button);
    TextBox* editor = button->GetEditor();
    ASSERT_NE(editor, nullptr);
    EXPECT_TRUE(editor->isVisible());
    EXPECT_TRUE(editor->IsCurrentlyEditing());
    EXPECT_FALSE(button->GetTextDisplay()) << "the editor shows the text meanwhile";
    EXPECT_EQ(editor->GetEditor().getText(), "Old name");

    // The name characters only, 32 at most.
    editor->GetEditor().setText({}, false);
    // Inserting at the caret passes through the editor's input filter, as typing does, while
    // setText bypasses it. The slash, the comma and both accented letters are dropped; the space
    // is an allowed character and stays.
    editor->GetEditor().insertTextAtCaret("New/name, \xC3\xA9t\xC3\xA9");
    EXPECT_EQ(editor->GetEditor().getText(), "Newname t");
    editor->GetEditor().setText("New name", false);
    // The notification is called by hand in place of a key press, which would need keyboard focus.
    button->textEditorReturnKeyPressed(editor->GetEditor());
    EXPECT_EQ(button->GetText(), "New name");
    EXPECT_FALSE(editor->isVisible());
    EXPECT_TRUE(button->GetTextDisplay());
    EXPECT_TRUE(button->GetToggleState()) << "toggle after rename";

    ReleaseOn(*button);
    // The pointer taken at the first edit is used until the end of the test, so it relies on the
    // editor being hidden and shown again, not rebuilt.
    EXPECT_EQ(editor, button->GetEditor()) << "the editor is reused";
    editor->GetEditor().setText("Abandoned", false);
    button->textEditorEscapeKeyPressed(editor->GetEditor());
    EXPECT_EQ(button->GetText(), "New name");
    EXPECT_FALSE(editor->isVisible());
    EXPECT_FALSE(button->GetToggleState());

    ReleaseOn(*button);
    editor->GetEditor().setText("Left", false);
    // Unlike Escape, losing the focus keeps the typed text. It still does not switch the button
    // on, although toggle after rename is set.
    button->textEditorFocusLost(editor->GetEditor());
    EXPECT_EQ(button->GetText(), "Left");
    EXPECT_FALSE(button->GetToggleState());

    // Escape and focus loss with the editor hidden change nothing.
    button->textEditorFocusLost(editor->GetEditor());
    EXPECT_EQ(button->GetText(), "Left");

    // Opens the editor once more so that there is an edit for SetEditable(false) to end.
    ReleaseOn(*button);
    button->SetEditable(false);
    EXPECT_FALSE(editor->isVisible()) << "switching editing off ends the edit";
}

TEST(EditableButton, NonEditableIsOnlyAButton)
{
    // The same click that opens the editor elsewhere toggles the state here, and no editor is ever
    // created.
    auto button = MakeEditable(false);
    ReleaseOn(*button);
    EXPECT_EQ(button->GetEditor(), nullptr);
    EXPECT_TRUE(button->GetToggleState());
}

TEST(EditableButton, DeleteButtonShowsWhileThePointerIsOverTheGroup)
{
    auto button = MakeEditable();
    button->SetDeleteButtonOnlyOnHover(true);
    button->CreateDeleteButton(EditableButton::kSmallDeleteGlyph);
    Button* remove = button->GetDeleteButton();
    ASSERT_NE(remove, nullptr);
    EXPECT_EQ(remove->getName(), "name delete");
    bool self = true, children = true;
    remove->getInterceptsMouseClicks(self, children);
    EXPECT_FALSE(self || children) << "clicks reach the editable button";
    // The hover forced in MakeEditable is not enough to show it; the group notifications below are
    // what do.
    EXPECT_FALSE(remove->isVisible());
    // s = 3/4 of 30 = 22, m = 4: at the right end, one pixel lower.
    EXPECT_EQ(remove->getBounds(), juce::Rectangle<int>(200 - 26 - 4, 5, 22, 22));
    EXPECT_FLOAT_EQ(remove->GetIcon().fontSize, 0.6f * 22.0f) << "the cross is drawn smaller";
    EXPECT_EQ(remove->GetIcon().text, EditableButton::kSmallDeleteGlyph);

    // The group handlers are called directly, since no pointer enters anything in a headless test.
    const juce::MouseEvent e = MouseAt(*button);
    button->MouseEnteredGroup(e);
    EXPECT_TRUE(remove->isVisible());
    button->MouseExitedGroup(e);
    EXPECT_FALSE(remove->isVisible());
    // A second call with another glyph must return the existing button, so pointers such as
    // "remove" stay valid.
    button->CreateDeleteButton("x");
    EXPECT_EQ(button->GetDeleteButton(), remove) << "made once";
}

} // namespace
} // namespace ButtonTest
