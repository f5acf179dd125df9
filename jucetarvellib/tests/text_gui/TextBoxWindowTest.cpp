// The text box's edit cycle in a real window: a click opens the editor with the focus,
// Return validates once, a click elsewhere validates once when the focus leaves, Escape
// restores the text, and a press brings an ellipsised text back whole.
#include "GuiSupport.h"
#include "TextTestSupport.h"
#include "widgets/textbox/TextBox.h"

namespace TextGui
{
namespace
{
using namespace TextTest;

class TextBoxWindow : public Window
{
protected:
    void SetUp() override
    {
        Window::SetUp();
        TextBoxAttribute a;
        a.editable = true;
        a.immediateTextUpdate = false;
        box = std::make_unique<TextBox>("box", a);
        box->setBounds(10, 10, 150, 24);
        window.addAndMakeVisible(*box);
        box->UpdateAfterChildrenLoading();
        box->UpdateChildrenLayout();
        box->SetText("start");
        signals.ListenString(*box, "TextValidatedSuccessfully");
        Settle();
    }
    void TearDown() override
    {
        window.removeChildComponent(box.get());
        box.reset();
        Window::TearDown();
    }
    std::unique_ptr<TextBox> box;
    SignalRecorder signals;
};

TEST_F(TextBoxWindow, ClickTypeAndReturnValidateOnce)
{
    Click({20, 20});
    ASSERT_TRUE(box->GetEditor().hasKeyboardFocus(true));
    EXPECT_TRUE(box->IsCurrentlyEditing());
    // The press selected the text, then placed the caret; select all and type over it.
    box->GetEditor().selectAll();
    Type("abc");
    EXPECT_EQ(box->GetText(), "start"); // no commit before Return without immediate update
    Key(juce::KeyPress(juce::KeyPress::returnKey));
    EXPECT_EQ(box->GetText(), "abc");
    EXPECT_FALSE(box->IsCurrentlyEditing());
    EXPECT_EQ(signals.Of("TextValidatedSuccessfully"), std::vector<std::string>{"abc"});
}

TEST_F(TextBoxWindow, ClickOutsideValidatesOnceWhenTheFocusLeaves)
{
    Click({20, 20});
    box->GetEditor().selectAll();
    Type("xyz");
    Click({250, 150});
    if (box->GetEditor().hasKeyboardFocus(true))
        window.grabKeyboardFocus(); // the window takes the focus where the click did not move it
    Settle();
    EXPECT_FALSE(box->IsCurrentlyEditing());
    EXPECT_EQ(box->GetText(), "xyz");
    EXPECT_EQ(signals.Of("TextValidatedSuccessfully"), std::vector<std::string>{"xyz"});
    EXPECT_FALSE(box->GetValidateOnFocusLost());
    // A second click outside, with nothing being edited, validates nothing more.
    Click({250, 160});
    EXPECT_EQ(signals.Of("TextValidatedSuccessfully").size(), 1u);
}

TEST_F(TextBoxWindow, EscapeRestoresTheText)
{
    RecordingListener listener;
    AddListener(box.get(), &listener);
    Click({20, 20});
    box->GetEditor().selectAll();
    Type("zz");
    Key(juce::KeyPress(juce::KeyPress::escapeKey));
    EXPECT_EQ(box->GetText(), "start");
    EXPECT_EQ(box->GetEditor().getText().toStdString(), "start");
    EXPECT_TRUE(signals.Of("TextValidatedSuccessfully").empty());
    EXPECT_EQ(listener.events, (std::vector<std::string>{"aborted", "ended(abandoned)"}));
    RemoveListener(box.get(), &listener);
}

TEST_F(TextBoxWindow, PressBringsAnEllipsisedTextBackWhole)
{
    box->setBounds(10, 10, 60, 24);
    box->UpdateChildrenLayout();
    box->GetTextDrawable().SetEllipsize(true);
    const std::string longText = "a rather long text that cannot fit";
    box->SetText(longText);
    EXPECT_TRUE(box->IsEllipsised());
    Click({20, 20});
    EXPECT_EQ(box->GetEditor().getText().toStdString(), longText);
}

} // namespace
} // namespace TextGui
