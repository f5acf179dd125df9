// The text box's commits, edit cycle events, visibility rules, ellipsis, password masking and
// the code box's colours, headless (the editor never has the keyboard focus here).
#include "TextTestSupport.h"
#include "JuceText.h"
#include "core/widgets/textbox/TextBox.h"

namespace TextTest
{
namespace
{

// Starting settings for most tests here: editable, with everything else at its default unless the
// test changes it.
TextBoxAttribute Editable(TextBoxDataType type = TextBoxDataType::String)
{
    TextBoxAttribute a;
    a.dataType = type;
    a.editable = true;
    return a;
}

// A box laid out as the builder leaves it.
std::unique_ptr<TextBox> MakeBox(const TextBoxAttribute& a, int width = 200)
{
    auto box = std::make_unique<TextBox>("box", a);
    // The bounds come first because the layout below works from them. The width also decides where
    // a long text is cut, which is why callers can choose it.
    box->setBounds(0, 0, width, 24);
    box->UpdateAfterChildrenLoading();
    box->UpdateChildrenLayout();
    return box;
}

TEST(TextBox, ReturnCommitsAndValidatesOnce)
{
    auto box = MakeBox(Editable(TextBoxDataType::Hex));
    RecordingListener listener;
    // The box is given a pointer to a local object that is destroyed before the box, so each test
    // that adds a listener removes it again at its end.
    AddListener(box.get(), &listener);
    SignalRecorder signals;
    signals.ListenString(*box, "TextValidatedSuccessfully");
    signals.ListenString(*box, "TextChanged");
    signals.ListenVoid(*box, "ReturnKeyPressed");
    signals.ListenInt(*box, "CurrentlyEditing");

    box->SetEditMode(true);
    box->GetEditor().setText("1F", false);
    box->textEditorReturnKeyPressed(box->GetEditor());

    EXPECT_EQ(box->GetText(), "0x1f");
    EXPECT_FALSE(box->IsCurrentlyEditing());
    // The signals carry the normalised text "0x1f", not the typed "1F", and each is sent once
    // although the commit both changes and validates the text.
    EXPECT_EQ(signals.Of("TextValidatedSuccessfully"), std::vector<std::string>{"0x1f"});
    EXPECT_EQ(signals.Of("TextChanged"), std::vector<std::string>{"0x1f"});
    EXPECT_EQ(signals.Of("ReturnKeyPressed").size(), 1u);
    EXPECT_EQ(signals.Of("CurrentlyEditing"), (std::vector<std::string>{"1", "0"}));
    // "aborted" comes first even when the edit is accepted. Whether the edit was accepted or
    // abandoned is told only by the "ended" event after it.
    EXPECT_EQ(listener.events, (std::vector<std::string>{"aborted", "ended(accepted)", "return"}));

    // Return in a multi-line box that starts new lines is the editor's own business.
    listener.events.clear();
    // Both switches are needed for this case: the editor is multi-line and return starts a new
    // line. The box then leaves the key alone, so no listener event may appear.
    box->GetEditor().setMultiLine(true);
    box->GetEditor().setReturnKeyStartsNewLine(true);
    box->textEditorReturnKeyPressed(box->GetEditor());
    EXPECT_TRUE(listener.events.empty());
    RemoveListener(box.get(), &listener);
}

TEST(TextBox, EscapeRestoresTheShownTextWithoutValidation)
{
    auto box = MakeBox(Editable());
    // Set before the listener and the signals are attached, so this commit isn't recorded and the
    // validation list below can be expected empty.
    box->SetText("before");
    RecordingListener listener;
    AddListener(box.get(), &listener);
    SignalRecorder signals;
    signals.ListenString(*box, "TextValidatedSuccessfully");
    signals.ListenVoid(*box, "EscapeKeyPressed");

    box->SetEditMode(true);
    box->GetEditor().setText("typed", false);
    box->textEditorEscapeKeyPressed(box->GetEditor());

    EXPECT_EQ(box->GetText(), "before");
    EXPECT_EQ(box->GetEditor().getText().toStdString(), "before");
    EXPECT_TRUE(signals.Of("TextValidatedSuccessfully").empty());
    EXPECT_EQ(signals.Of("EscapeKeyPressed").size(), 1u);
    // Compared with the return key, the edit ends as abandoned and no "return" event follows.
    EXPECT_EQ(listener.events, (std::vector<std::string>{"aborted", "ended(abandoned)"}));
    RemoveListener(box.get(), &listener);
}

TEST(TextBox, FocusLossValidatesOnlyAfterAClickOutside)
{
    auto box = MakeBox(Editable());
    SignalRecorder signals;
    signals.ListenString(*box, "TextValidatedSuccessfully");
    signals.ListenVoid(*box, "TextEditorFocusLost");

    // No click came before this focus loss, so the text is committed to the box but not reported
    // as validated.
    box->GetEditor().setText("one", false);
    box->textEditorFocusLost(box->GetEditor());
    EXPECT_EQ(box->GetText(), "one");
    EXPECT_TRUE(signals.Of("TextValidatedSuccessfully").empty());

    box->SetEditMode(true);
    GlobalMouseHandler handler(box.get());
    // The point (500, 500) lies outside the 200 by 24 box. The handler is called directly, in
    // place of the desktop. The release ends the edit and sets the flag that lets the next focus
    // loss validate.
    handler.mouseUp(MakeSyntheticMouseEvent({500, 500}, box.get(), {500, 500}, {}));
    EXPECT_TRUE(box->GetValidateOnFocusLost());
    EXPECT_FALSE(box->IsCurrentlyEditing());
    box->GetEditor().setText("two", false);
    box->textEditorFocusLost(box->GetEditor());
    // The second loss in a row must not validate again: the flag serves for one focus loss only.
    // The focus signal itself is sent each time, which gives three in all with the first loss
    // above.
    box->textEditorFocusLost(box->GetEditor());
    EXPECT_EQ(signals.Of("TextValidatedSuccessfully"), std::vector<std::string>{"two"});
    EXPECT_EQ(signals.Of("TextEditorFocusLost").size(), 3u);
}

// The desktop reports releases to the box exactly while an edit is open, whichever way it opens
// or ends: a release elsewhere must end every open edit, and an idle box costs no listener.
TEST(TextBox, FollowsMouseReleasesOnlyWhileEditing)
{
    auto box = MakeBox(Editable());
    EXPECT_FALSE(box->IsFollowingMouseReleases());
    // A left-button press inside the box. The steps below capture it by reference, so it has to
    // outlive them.
    const auto at = MakeSyntheticMouseEvent({5, 5}, box.get(), {5, 5}, juce::ModifierKeys::leftButtonModifier);
    struct Step
    {
        const char* what;
        std::function<void(TextBox&)> act;
        bool following;
    };
    // The steps run in order on one box, each from the state the one before it left, alternating
    // between a way to open an edit and a way to end it. Moving or removing a single step would
    // break the pairs.
    const std::vector<Step> steps = {
        {"edit mode on", [](TextBox& b) { b.SetEditMode(true); }, true},
        {"return", [](TextBox& b) { b.textEditorReturnKeyPressed(b.GetEditor()); }, false},
        {"double click", [&](TextBox& b) { b.mouseDoubleClick(at); }, true},
        {"escape", [](TextBox& b) { b.textEditorEscapeKeyPressed(b.GetEditor()); }, false},
        {"click", [&](TextBox& b) { b.mouseDown(at); }, true},
        {"focus gone elsewhere", [](TextBox& b) { b.textEditorFocusLost(b.GetEditor()); }, false},
        {"edit mode on again", [](TextBox& b) { b.SetEditMode(true); }, true},
        {"made read-only", [](TextBox& b) { b.SetEditable(false); }, false},
    };
    for (const Step& step : steps)
    {
        step.act(*box);
        EXPECT_EQ(box->IsFollowingMouseReleases(), step.following) << step.what;
    }

    // A box deleted mid-edit leaves no handler behind on the desktop.
    box->SetEditable(true);
    box->SetEditMode(true);
    // Without an open edit here, deleting the box would prove nothing about its handler.
    ASSERT_TRUE(box->IsFollowingMouseReleases());
    box.reset();
    auto other = MakeBox(Editable());
    // A new box that opens and closes an edit after the deletion shows that following still starts
    // and stops as usual.
    other->SetEditMode(true);
    other->SetEditMode(false);
    EXPECT_FALSE(other->IsFollowingMouseReleases());
}

// While anything listens to the desktop's every mouse event, JUCE asks the X server for the
// pointer on a timer; an idle box, its editor included, leaves that timer off.
TEST(TextBox, IdleBoxesLeaveTheDesktopsPointerTimerOff)
{
    // Desktop's timer is a private base; a C-style cast may name it.
    const auto desktopPolls = [] { return ((juce::Timer&)juce::Desktop::getInstance()).isTimerRunning(); };
    // The timer belongs to the one desktop object shared by the whole process. If something else
    // already kept it running, the checks below would mean nothing, so the test stops here.
    ASSERT_FALSE(desktopPolls());
    auto box = MakeBox(Editable());
    auto second = MakeBox(Editable());
    EXPECT_FALSE(desktopPolls());
    box->SetEditMode(true);
    EXPECT_TRUE(desktopPolls());
    // Ending the only open edit must be enough to stop the timer, with both boxes still alive.
    box->SetEditMode(false);
    EXPECT_FALSE(desktopPolls());
}

TEST(TextBox, ForceEmptyTextReplacesAnEmptyEdit)
{
    TextBoxAttribute a = Editable();
    // With this setting the empty text is more than a placeholder: when an edit is committed
    // empty, it becomes the box's real text, so GetText returns "Untitled" and neither "" nor the
    // earlier "name".
    a.forceEmptyText = true;
    a.emptyText = "Untitled";
    auto box = MakeBox(a);
    box->SetText("name");
    box->SetEditMode(true);
    box->GetEditor().clear();
    box->textEditorReturnKeyPressed(box->GetEditor());
    EXPECT_EQ(box->GetText(), "Untitled");
}

TEST(TextBox, HiddenEditorShowsOnlyForEmptyTextOrWhileEditing)
{
    TextBoxAttribute a = Editable();
    a.hideEditorIfNotFocused = true;
    a.emptyText = "type here";
    auto box = MakeBox(a);
    // The editor and the drawable take turns. With an empty text the editor stays visible, as it
    // is the one that shows "type here"; with "abc" the drawable takes over until an edit opens.
    EXPECT_TRUE(box->GetEditor().isVisible());
    EXPECT_FALSE(box->GetTextDisplay());
    box->SetText("abc");
    EXPECT_FALSE(box->GetEditor().isVisible());
    EXPECT_TRUE(box->GetTextDisplay());
    box->SetEditMode(true);
    EXPECT_TRUE(box->GetEditor().isVisible());
    EXPECT_FALSE(box->GetTextDisplay());
    // Closing the edit hides the editor again because the text is still "abc"; an empty text would
    // keep it visible.
    box->SetEditMode(false);
    EXPECT_FALSE(box->GetEditor().isVisible());

    // Without the setting the editor always shows the text and the drawable never draws it.
    auto plain = MakeBox(Editable());
    plain->SetText("abc");
    EXPECT_TRUE(plain->GetEditor().isVisible());
    EXPECT_FALSE(plain->GetTextDisplay());
}

TEST(TextBox, LongTextIsEllipsisedAndComesBackWhole)
{
    auto box = MakeBox(Editable(), 60);
    // Switched on before the text is set, so that the text is cut when it reaches the editor. Only
    // the editor's copy is shortened; GetText keeps returning the whole text.
    box->GetTextDrawable().SetEllipsize(true);
    const std::string longText = "a rather long text that cannot fit in sixty pixels";
    box->SetText(longText);
    const std::string shown = box->GetEditor().getText().toStdString();
    EXPECT_TRUE(box->IsEllipsised());
    // Guards the size() - 3 below, which would wrap around to a huge number for a shorter text.
    ASSERT_GE(shown.size(), 3u);
    EXPECT_EQ(shown.substr(shown.size() - 3), "...");
    // rfind at position 0 is a prefix test: what stands before the dots must be the unchanged
    // beginning of the long text.
    EXPECT_EQ(longText.rfind(shown.substr(0, shown.size() - 3), 0), 0u);
    // Only the part before the dots is measured against the 60 pixels; the width of the dots is
    // not part of this check.
    EXPECT_LE(box->GetEditor().getFont().getStringWidthFloat(shown.substr(0, shown.size() - 3)), 60.f);
    EXPECT_EQ(box->GetText(), longText);

    // Texts that fit, and multi-byte characters, are cut at whole characters only.
    EXPECT_EQ(box->EllipsizeText("ab"), "ab");
    const std::string cut = box->EllipsizeText("ééééééééééééééééééééééééé");
    // Each "é" takes two bytes in UTF-8. A cut between them would leave an invalid sequence that
    // doesn't come back the same from the conversion to a JUCE string and back.
    EXPECT_TRUE(Tarvel::ToJuceString(cut).toStdString() == cut);
}

TEST(TextBox, PasswordBoxShowsOnlyTheMaskedText)
{
    TextBoxAttribute a = Editable();
    // The mask applies only to what is displayed. The box's own text and the TextChanged signal
    // carry the real "s3cret", while the drawable, the tooltip and the editor's title get one mask
    // character for each of its six characters.
    a.passwordChar = '*';
    auto box = MakeBox(a);
    SignalRecorder signals;
    signals.ListenString(*box, "TextChanged");
    box->SetText("s3cret");
    EXPECT_EQ(box->GetText(), "s3cret");
    EXPECT_EQ(signals.Of("TextChanged"), std::vector<std::string>{"s3cret"});
    EXPECT_EQ(box->GetTextDrawable().GetText(), "******");
    EXPECT_EQ(box->GetAttributeValue("tooltip").ToStringChecked(), "******");
    // Called directly so that the title is refreshed before it is read on the next line.
    box->UpdateEditorTitle();
    EXPECT_EQ(box->GetEditor().getTitle().toStdString(), "******");
    EXPECT_EQ(box->GetEditor().getPasswordCharacter(), static_cast<juce::juce_wchar>('*'));
}

TEST(TextBox, NotEditableBoxIgnoresTheMouseAndShowsDisableColour)
{
    // Default settings leave the box not editable, which is the state under test.
    TextBoxAttribute a;
    auto box = MakeBox(a);
    box->SetDisableColour(juce::Colour(0xFF123456u));
    // Called by hand so that the box applies the disable colour just set.
    box->enablementChanged();
    EXPECT_EQ(box->GetBackground().GetColour().getARGB(), 0xFF123456u);
    box->mouseDown(MakeSyntheticMouseEvent({5, 5}, box.get(), {5, 5}, {}));
    EXPECT_FALSE(box->IsCurrentlyEditing());
    EXPECT_FALSE(box->GetEditor().isEnabled());

    box->SetEditable(true);
    EXPECT_EQ(box->GetBackground().GetColour().getARGB(), 0xFF000000u);
    // The same click that was ignored above opens an edit once the box is editable, and the
    // background has left the disable colour for opaque black.
    box->mouseDown(MakeSyntheticMouseEvent({5, 5}, box.get(), {5, 5}, {}));
    EXPECT_TRUE(box->IsCurrentlyEditing());
}

TEST(TextBox, SlotsAndAttributesReachTheLiveBox)
{
    auto box = MakeBox(Editable());
    SignalSlotEntry slot;
    ASSERT_TRUE(box->GetSlot("SetTextBoxText", slot));
    // A slot is stored as a boost::any, so the cast must name the exact function type or it
    // throws. Switches such as OpenEditor and SetEditable take an int, not a bool.
    boost::any_cast<std::function<void(const std::string&)>>(slot.value)("from slot");
    EXPECT_EQ(box->GetText(), "from slot");
    ASSERT_TRUE(box->GetSlot("OpenEditor", slot));
    boost::any_cast<std::function<void(int)>>(slot.value)(1);
    EXPECT_TRUE(box->IsCurrentlyEditing());
    ASSERT_TRUE(box->GetSlot("SetEditable", slot));
    // The edit opened through the slot above is still open when the box is made read-only. The
    // attribute read back must follow the live state and not the settings the box was created
    // with.
    boost::any_cast<std::function<void(int)>>(slot.value)(0);
    EXPECT_FALSE(box->IsEditable());
    EXPECT_FALSE(box->GetAttributeValue("editable").ToBoolChecked());

    // An attribute changed after creation must reach the editor's placeholder as well as the box's
    // own setting.
    box->SetAttributeValue("empty-text", AttributeValue("placeholder"));
    EXPECT_EQ(box->GetEmptyText(), "placeholder");
    EXPECT_EQ(box->GetEditor().getTextToShowWhenEmpty().toStdString(), "placeholder");
    box->SetAttributeValue("discrete-offset", AttributeValue(int32_t{3}));
    EXPECT_EQ(box->GetDiscreteOffset(), 3);
}

TEST(CodeBox, ColoursQuotedTextSeparatorsAndTheRest)
{
    using Sections = std::vector<CodeBox::Section>;
    const juce::Colour plain(CodeBox::kPlainColour), quoted(CodeBox::kQuotedColour),
        separator(CodeBox::kSeparatorColour);
    CodeBox box("code", Editable());
    box.SetCodeText("a=\"b\" c");
    // The sections follow the text from left to right without gaps, so joined together they give
    // it back. Quotes belong to their quoted section, and the blank before "c" stays in the plain
    // section.
    EXPECT_EQ(box.GetSections(), (Sections{{"a", plain}, {"=", separator}, {"\"b\"", quoted}, {" c", plain}}));
    EXPECT_EQ(box.GetText(), "a=\"b\" c");
    EXPECT_EQ(box.GetEditor().getText().toStdString(), "a=\"b\" c");
    // Colouring leaves the editor's text colour at the plain one, whatever colour the last section
    // had.
    EXPECT_EQ(box.GetEditor().findColour(juce::TextEditor::textColourId), plain);

    // An unterminated quote takes the rest of the text and ends the scan.
    box.SetCodeText("<x a=\"open /> y");
    // After the open quote, "/" and ">" are no longer separators but part of the quoted section.
    EXPECT_EQ(box.GetSections(),
              (Sections{{"<", separator}, {"x a", plain}, {"=", separator}, {"\"open /> y", quoted}}));
    EXPECT_EQ(box.GetEditor().getText().toStdString(), "<x a=\"open /> y");
}

} // namespace
} // namespace TextTest
