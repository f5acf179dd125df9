// The text box's edit cycle in a real window: a click opens the editor with the focus,
// Return validates once, a click elsewhere validates once when the focus leaves, Escape
// restores the text, and a press brings an ellipsised text back whole.
#include "GuiSupport.h"
#include "TextTestSupport.h"
#include "core/widgets/textbox/TextBox.h"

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
    void ClickIntoBox()
    {
        ClickOn(*box, {10, 10});
        ASSERT_TRUE(WaitFor([this] { return box->GetEditor().hasKeyboardFocus(true); }));
    }
    // The press selected the text, then placed the caret: select all and type over it.
    void TypeOver(const std::string& text)
    {
        box->GetEditor().selectAll();
        Type(text);
        ASSERT_TRUE(WaitFor([&] { return box->GetEditor().getText().toStdString() == text; }));
    }
    std::unique_ptr<TextBox> box;
    SignalRecorder signals;
};

TEST_F(TextBoxWindow, ClickTypeAndReturnValidateOnce)
{
    ClickIntoBox();
    EXPECT_TRUE(box->IsCurrentlyEditing());
    TypeOver("abc");
    EXPECT_EQ(box->GetText(), "start"); // no commit before Return without immediate update
    Key(juce::KeyPress(juce::KeyPress::returnKey));
    ASSERT_TRUE(WaitFor([this] { return !box->IsCurrentlyEditing(); }));
    EXPECT_EQ(box->GetText(), "abc");
    EXPECT_FALSE(box->IsCurrentlyEditing());
    EXPECT_EQ(signals.Of("TextValidatedSuccessfully"), std::vector<std::string>{"abc"});
}

TEST_F(TextBoxWindow, ClickOutsideValidatesOnceWhenTheFocusLeaves)
{
    ClickIntoBox();
    TypeOver("xyz");
    Click({150, 150});
    EXPECT_FALSE(box->IsCurrentlyEditing());
    focusSink.grabKeyboardFocus();
    ASSERT_TRUE(WaitFor([this] { return signals.Of("TextValidatedSuccessfully").size() == 1; }));
    EXPECT_FALSE(box->IsCurrentlyEditing());
    EXPECT_EQ(box->GetText(), "xyz");
    EXPECT_EQ(signals.Of("TextValidatedSuccessfully"), std::vector<std::string>{"xyz"});
    EXPECT_FALSE(box->GetValidateOnFocusLost());
    // A second click outside, with nothing being edited, validates nothing more.
    Click({150, 160});
    EXPECT_EQ(signals.Of("TextValidatedSuccessfully").size(), 1u);
}

TEST_F(TextBoxWindow, EscapeRestoresTheText)
{
    RecordingListener listener;
    AddListener(box.get(), &listener);
    ClickIntoBox();
    TypeOver("zz");
    Key(juce::KeyPress(juce::KeyPress::escapeKey));
    ASSERT_TRUE(WaitFor([&] { return listener.events.size() == 2; }));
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
    ClickIntoBox();
    EXPECT_EQ(box->GetEditor().getText().toStdString(), longText);
}

} // namespace
} // namespace TextGui
