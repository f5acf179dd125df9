// The text-input popup built from descriptions: accepting with "Ok" and Return, cancelling,
// Escape, names, and the delayed start of the edit.
#include <gtest/gtest.h>
#include "JuceText.h"

#include "BuilderTestSupport.h"
#include "core/widgets/windows/PopupsHelper.h"
#include "core/widgets/buttons/Button.h"
#include "core/widgets/textbox/TextBox.h"
#include "core/widgets/windows/TextInputPopup.h"

namespace
{

using namespace BuilderTestSupport;

class TextInputPopupTest : public BuilderTest
{
protected:
    // A popup named name (its title and message follow that name, its field does not).
    TextInputPopup* BuildPopup(const std::string& name = "TextInputPopup", const std::string& field = "")
    {
        // A given field replaces the whole default element and is not just a name. The default
        // textbox takes the fixed name kTextEntryName, whatever the popup is called.
        const std::string entry = field.empty() ? R"(<textbox x="20" y="70" w="360" h="30" editable="true" title=")" +
                                                      std::string(TextInputPopup::kTextEntryName) + R"("/>)"
                                                : field;
        // The two buttons are numbered from 1 in the description and found at index 0 and 1 of
        // popup->buttons. They have no text of their own here, so the labels seen later come from
        // the popup.
        const bool built = Build(R"(<ui><components x="0" y="0" w="1000" h="600">
            <text-input-popup x="300" y="200" w="400" h="200" title=")" +
                                 name + R"(" hide="1">
              <button x="0" y="0" w="400" h="30" title=")" +
                                 name + R"( Title"/>
              <component x="20" y="35" w="360" h="30" title=")" +
                                 name + R"( Message" text-fontsize="14"/>)" + entry +
                                 R"(<button x="20" y="150" w="100" h="30" title=")" + name +
                                 R"( Buttons 1"/>
              <button x="140" y="150" w="100" h="30" title=")" +
                                 name + R"( Buttons 2"/>
            </text-input-popup></components></ui>)");
        EXPECT_TRUE(built);
        return dynamic_cast<TextInputPopup*>(builder->FindComponent(name));
    }

    // Return in the field after typing text: the edit is committed, then reported.
    static void PressReturn(TextInputPopup& popup, const std::string& text)
    {
        // The edit has to be started first, because the text is typed into the editor and not into
        // the box. The false keeps setText from sending a change message, and the handler is
        // called directly, so the test needs no keyboard focus.
        popup.textBox->SetEditMode(true);
        popup.textBox->GetEditor().setText(Tarvel::ToJuceString(text), false);
        popup.textBox->textEditorReturnKeyPressed(popup.textBox->GetEditor());
    }
};

TEST_F(TextInputPopupTest, OkTrimsReturnKeepsBlanksAndRefusalKeepsItOpen)
{
    TextInputPopup* popup = BuildPopup();
    ASSERT_NE(popup, nullptr);
    EXPECT_EQ(popup->buttons[0].button->GetText(), "Ok");
    EXPECT_EQ(popup->buttons[1].button->GetText(), "Cancel");
    EXPECT_TRUE(popup->buttons[1].button->isVisible());
    // Escape still closes the popup without this flag: the text box passes it on, as
    // CancelAndEscape shows.
    EXPECT_FALSE(popup->HasFlag(TTopLevelComponent::CloseOnEscape));
    EXPECT_TRUE(popup->HasFlag(TTopLevelComponent::DarkeningParent));

    std::vector<std::string> accepted;
    bool agree = false;
    // The callback reads agree by reference, so changing the variable later changes its answer.
    // Returning false refuses the text and keeps the popup open.
    popup->acceptCallback = [&](const std::string& text) {
        accepted.push_back(text);
        return agree;
    };
    popup->textBox->SetText("  name  ");
    popup->Show();
    Click(*popup->buttons[0].button);
    EXPECT_TRUE(popup->isVisible());
    PressReturn(*popup, "  name  ");
    EXPECT_TRUE(popup->isVisible());
    // Trimming affects only the text handed over by "Ok"; the box keeps its blanks.
    EXPECT_EQ(popup->textBox->GetText(), "  name  ");

    agree = true;
    Click(*popup->buttons[0].button);
    EXPECT_FALSE(popup->isVisible());
    popup->Show();
    PressReturn(*popup, "  name  ");
    EXPECT_FALSE(popup->isVisible());
    // Four calls in order: "Ok" and Return while refused, then "Ok" and Return while agreed. "Ok"
    // passes the trimmed text each time, and Return passes it as typed. The refused ones are in
    // the list too, since the callback is asked before anything closes.
    EXPECT_EQ(accepted, (std::vector<std::string>{"name", "  name  ", "name", "  name  "}));

    // Without a callback both close.
    popup->acceptCallback = nullptr;
    popup->Show();
    Click(*popup->buttons[0].button);
    EXPECT_FALSE(popup->isVisible());
    popup->Show();
    PressReturn(*popup, "x");
    EXPECT_FALSE(popup->isVisible());

    // Return from another component accepts nothing.
    popup->Show();
    // The callback is still null, so a Return taken as coming from the field would close the
    // popup. Staying open shows that the sender is checked.
    popup->onSmartComponentReturnKeyPressed(popup->buttons[0].button);
    EXPECT_TRUE(popup->isVisible());
}

TEST_F(TextInputPopupTest, CancelAndEscape)
{
    TextInputPopup* popup = BuildPopup();
    ASSERT_NE(popup, nullptr);
    int accepted = 0, cancelled = 0;
    // Counts the call and agrees in one expression. The count must still be 0 at the end, because
    // neither "Cancel" nor Escape may accept the text.
    popup->acceptCallback = [&](const std::string&) { return ++accepted > 0; };

    // Without a cancel callback the button still closes the popup.
    popup->SetCancelCallback(nullptr);
    popup->Show();
    Click(*popup->buttons[1].button);
    EXPECT_FALSE(popup->isVisible());

    popup->SetCancelCallback([&] { ++cancelled; });
    // Setting a callback leaves the label as it was.
    EXPECT_EQ(popup->buttons[1].button->GetText(), "Cancel");
    popup->Show();
    Click(*popup->buttons[1].button);
    EXPECT_FALSE(popup->isVisible());
    EXPECT_EQ(cancelled, 1);

    // Escape while typing abandons the edit only; the next one, from the idle field, closes.
    popup->textBox->SetText("old");
    popup->Show();
    // The field is changed from "old" to "new" in the editor only. The first Escape drops that
    // edit, so the box shows "old" again and the popup stays open.
    popup->textBox->SetEditMode(true);
    popup->textBox->GetEditor().setText("new", false);
    popup->textBox->textEditorEscapeKeyPressed(popup->textBox->GetEditor());
    EXPECT_TRUE(popup->isVisible());
    EXPECT_FALSE(popup->textBox->IsCurrentlyEditing());
    EXPECT_EQ(popup->textBox->GetText(), "old");
    EXPECT_TRUE(popup->textBox->keyPressed(juce::KeyPress(juce::KeyPress::escapeKey)));
    EXPECT_FALSE(popup->isVisible());
    EXPECT_EQ(accepted, 0);
    // Still 1 from the click above: closing with Escape doesn't call the cancel callback.
    EXPECT_EQ(cancelled, 1);
}

TEST_F(TextInputPopupTest, EditStartsOnlyWhenTheDelayEndsWhileOpen)
{
    TextInputPopup* popup = BuildPopup();
    ASSERT_NE(popup, nullptr);
    popup->textBox->SetText("abc");
    // Show only schedules the edit. Hiding during the delay must cancel it, otherwise the edit
    // would start in a popup that is already closed.
    popup->Show();
    EXPECT_TRUE(popup->IsEditStartPending());
    EXPECT_FALSE(popup->textBox->IsCurrentlyEditing());
    popup->Hide();
    EXPECT_FALSE(popup->IsEditStartPending());
    EXPECT_FALSE(popup->textBox->IsCurrentlyEditing());

    popup->Show();
    // Does at once what the end of the delay would do, so the test doesn't have to wait for a
    // timer.
    popup->StartEditNow();
    EXPECT_FALSE(popup->IsEditStartPending());
    EXPECT_TRUE(popup->textBox->IsCurrentlyEditing());
    // The caret stands behind the last of the three letters of "abc", so typing adds to the text.
    EXPECT_EQ(popup->textBox->GetEditor().getCaretPosition(), 3);
    // Hiding also ends an edit that is already running.
    popup->Hide();
    EXPECT_FALSE(popup->textBox->IsCurrentlyEditing());
}

TEST_F(TextInputPopupTest, NamesAndErrors)
{
    // A prefixed popup binds its own title but keeps the fixed field name.
    TextInputPopup* popup = BuildPopup("My TextInputPopup");
    ASSERT_NE(popup, nullptr);
    EXPECT_EQ(popup->title->getName(), "My TextInputPopup Title");
    EXPECT_EQ(popup->textBox->getName(), TextInputPopup::kTextEntryName);
    PopupsHelper helper;
    // The helper takes the popup with the plain name. A prefixed one doesn't count, so the pointer
    // stays null.
    helper.FindPopups(*builder);
    EXPECT_EQ(helper.textInputPopup, nullptr);

    // This deletes the first popup, and the old pointer must not be used from here on. The same
    // helper then searches again and finds the new popup.
    root.DeleteAllSmartChildren();
    SetUp();
    ASSERT_NE(BuildPopup(), nullptr);
    helper.FindPopups(*builder);
    EXPECT_EQ(helper.textInputPopup, builder->FindComponent("TextInputPopup"));

    // The element is left open on purpose: each case adds its own field, or none, and then closes
    // it.
    const std::string popupStart = R"(<text-input-popup x="0" y="0" w="400" h="200" title="TextInputPopup">
        <button x="0" y="0" w="400" h="30" title="TextInputPopup Title"/>
        <component x="0" y="40" w="400" h="30" title="TextInputPopup Message"/>)";
    EXPECT_EQ(ElementError(popupStart + "</text-input-popup>"), "Missing mandatory TextBox in TextInputPopup");
    // The name is right but the component is not a textbox, which counts the same as having no
    // field at all.
    EXPECT_EQ(ElementError(popupStart +
                           R"(<component x="0" y="80" w="400" h="30" title="TextInputPopup Text Entry"/>)" +
                           "</text-input-popup>"),
              "Missing mandatory TextBox in TextInputPopup");
    // The field is valid here, so the title "Asker", which doesn't end in "TextInputPopup", is
    // what gets refused.
    EXPECT_EQ(ElementError(R"(<text-input-popup x="0" y="0" w="400" h="200" title="Asker">
        <textbox x="0" y="80" w="400" h="30" title="TextInputPopup Text Entry"/></text-input-popup>)"),
              "Popup title must have the format \"<some optional string> TextInputPopup\"");
}

} // namespace
