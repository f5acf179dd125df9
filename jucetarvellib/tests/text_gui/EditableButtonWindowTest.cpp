// The editable button in a real window (Xvfb): a click opens the caption editor with the
// keyboard focus, typed keys replace the selected caption and Return makes them the caption.
#include "GuiSupport.h"

#include "core/widgets/buttons/EditableButton.h"
#include "core/widgets/textbox/TextBox.h"

namespace TextGui
{
namespace
{

using Tarvel::JuceTarvelLib::EditableButton;

class EditableButtonWindow : public Window
{
protected:
    void SetUp() override
    {
        Window::SetUp();
        button.setBounds(10, 10, 200, 30);
        // A button with a transparent background lets clicks through.
        button.SetBackgroundColour(juce::Colours::darkgrey);
        button.SetEditorRestrictions(EditableButton::kNameMaximumLength, EditableButton::kNameCharacters);
        window.addAndMakeVisible(button);
        button.UpdateAfterChildrenLoading();
        button.UpdateChildrenLayout();
        button.SetText("Old name");
        Settle();
    }

    EditableButton button{"name", true};
};

TEST_F(EditableButtonWindow, ClickEditsAndReturnCommits)
{
    Click({60.0f, 25.0f});
    Tarvel::JuceTarvelLib::TextBox* editor = button.GetEditor();
    ASSERT_NE(editor, nullptr);
    ASSERT_TRUE(WaitFor([&] { return editor->GetEditor().hasKeyboardFocus(true); })) << "the editor takes the focus";
    EXPECT_TRUE(editor->isShowing());
    Type("Lead/2");
    EXPECT_EQ(editor->GetEditor().getText(), "Lead2") << "the typed keys replace the selected caption";
    Key(juce::KeyPress(juce::KeyPress::returnKey));
    EXPECT_EQ(button.GetText(), "Lead2");
    EXPECT_FALSE(editor->isVisible());

    // Escape keeps the caption.
    Click({60.0f, 25.0f});
    ASSERT_TRUE(WaitFor([&] { return editor->GetEditor().hasKeyboardFocus(true); }));
    Type("Other");
    Key(juce::KeyPress(juce::KeyPress::escapeKey));
    EXPECT_EQ(button.GetText(), "Lead2");
    EXPECT_FALSE(editor->isVisible());
}

} // namespace
} // namespace TextGui
