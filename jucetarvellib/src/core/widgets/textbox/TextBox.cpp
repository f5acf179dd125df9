/*
 * Keeps one committed text, m_text, shown by a text drawable while idle and edited in a child
 * juce::TextEditor. Slots, mouse, focus and key events lead to CommitText, which filters the text,
 * refreshes drawable and editor, and then tells the hook and the signals if the text changed.
 * SetEditMode and the focus handlers keep m_currentlyEditing, on which the border colour, the
 * editor's visibility and the desktop mouse listener depend. Listeners and signal handlers may
 * delete the box, so methods that go on after such a call hold a SafePointer and stop when it
 * turns null. CodeBox fills the same editor piece by piece in several colours.
 */
#include "core/widgets/textbox/TextBox.h"
#include "JuceText.h"

#include <boost/signals2/signal.hpp>

#include "core/component/SmartComponentSignals.h"
#include "language/signals/SignalsLog.h"

namespace Tarvel::JuceTarvelLib
{

using DeclarativeUI::EmitIfCreated;
using DeclarativeUI::ISmartComponentListener;

namespace
{

// Marks a colour as not set: white with zero alpha. This exact value therefore cannot be asked for
// as a real colour.
constexpr uint32_t kUnsetArgb = 0x00FFFFFFu;

// A juce::TextEditor listens to the desktop's every mouse event for as long as it lives, only
// for its "clicks outside dismiss the virtual keyboard" option, and while the desktop has any
// such listener it asks the X server for the pointer ten times a second, fifty once the mouse
// has moved. The member is private: an explicit instantiation may name it, and a function
// declared friend there hands it out.
constexpr auto EditorDesktopMouseListener();

template <auto Member>
struct ExposeEditorMember
{
    friend constexpr auto EditorDesktopMouseListener() { return Member; }
};

// This instantiation defines the friend function declared above; without it the function has no
// body and its auto return type cannot be deduced.
template struct ExposeEditorMember<&juce::TextEditor::globalMouseListener>;

// The whole ARGB value is compared, so any other fully transparent colour, such as 0x00000000,
// still counts as set.
bool TextBoxIsSet(juce::Colour colour)
{
    return colour.getARGB() != kUnsetArgb;
}

juce::String ToJuce(const std::string& text)
{
    return Tarvel::ToJuceString(text);
}

// The box's accessibility: an editable text whose value is the editor's.
class TextBoxAH : public juce::AccessibilityHandler
{
public:
    explicit TextBoxAH(TextBox& box)
        : juce::AccessibilityHandler(box, juce::AccessibilityRole::editableText)
    {
    }
};

} // namespace

// The signals held by pointer stay null until RegisterSignalImpl creates them on request, and
// EmitIfCreated is used to raise them. textValidated is a plain member because the constructor
// registers it for every box.
struct TextBox::OwnSignals
{
    template <class Sig>
    using Ptr = std::unique_ptr<boost::signals2::signal<Sig>>;

    Ptr<void()> returnKeyPressed;
    Ptr<void()> escapeKeyPressed;
    Ptr<void()> textEditorFocusLost;
    Ptr<void(int)> currentlyEditing;
    boost::signals2::signal<void(const std::string&)> textValidated;
};

// ---- GlobalMouseHandler ------------------------------------------------------------------------

GlobalMouseHandler::~GlobalMouseHandler()
{
    // The desktop keeps a plain pointer to the listener, so it must be taken off before the
    // handler goes.
    SetRegistered(false);
}

// Takes the wanted state rather than a change, so repeated calls with the same value do nothing
// and the listener is added at most once.
void GlobalMouseHandler::SetRegistered(bool on)
{
    if (on == m_registered)
        return;
    m_registered = on;
    if (on)
        juce::Desktop::getInstance().addGlobalMouseListener(this);
    else
        juce::Desktop::getInstance().removeGlobalMouseListener(this);
}

// Gets mouse releases from the whole desktop while registered. One outside the box ends the edit
// and asks for validation, which textEditorFocusLost carries out when the focus really goes.
void GlobalMouseHandler::mouseUp(const juce::MouseEvent& e)
{
    if (m_box == nullptr)
        return;
    TextBox::Editor& editor = m_box->GetEditor();
    // A selection drag that ended outside the box.
    if (e.mouseWasDraggedSinceMouseDown() && !editor.getHighlightedRegion().isEmpty())
        return;
    // Leaving the children out of the test is enough, because the editor does not intercept the
    // mouse and the box itself is the component under the pointer.
    if (m_box->isMouseOver(false))
        return;
    if (editor.hasKeyboardFocus(true) || m_box->IsCurrentlyEditing())
    {
        m_box->SetValidateOnFocusLost(true);
        m_box->SetEditMode(false);
    }
}

// ---- Construction ------------------------------------------------------------------------------

TextBox::Editor::Editor(const juce::String& name)
    : KeptTextEditor(name)
{
    // The box never sets that option; it follows releases itself, while it edits.
    jassert(!getClicksOutsideDismissVirtualKeyboard());
    const auto& listener = this->*EditorDesktopMouseListener();
    // The listener's base is private; a C-style cast may name it.
    juce::Desktop::getInstance().removeGlobalMouseListener((juce::MouseListener*)&listener);
}

TextBox::TextBox(const std::string& name, const TextBoxAttribute& settings)
    : SmartComponent(name)
    , m_dataType(settings.dataType)
    , m_editor(ToJuce(name + " TextEditor"))
    , m_editable(settings.editable)
    , m_globalMouseHandler(this)
    , m_signals(std::make_unique<OwnSignals>())
{
    JUCE_ASSERT_MESSAGE_THREAD
    m_backgroundColour = GetBackground().GetColour();
    // m_backgroundColour has to be filled before this call, since ApplyEditable ends in
    // enablementChanged, which applies either that colour or the disabled one.
    ApplyEditable(settings.editable);

    m_editor.setVisible(true);
    addAndMakeVisible(m_editor);
    m_editor.setPopupMenuEnabled(false);
    m_editor.addListener(this);
    // The box takes the mouse and hands the editor the focus itself.
    m_editor.setInterceptsMouseClicks(false, false);
    // GiveEditorFocus lifts this setting just for the moment of its own focus grab.
    m_editor.setWantsKeyboardFocus(false);
    // The editor takes ownership of the released filter, as the second argument says.
    m_editor.setInputFilter(MakeInputFilter(m_dataType, settings.maxLength).release(), true);

    m_passwordChar = settings.passwordChar;
    if (m_passwordChar != 0)
        m_editor.setPasswordCharacter(static_cast<juce::juce_wchar>(m_passwordChar));
    for (const int id : {juce::TextEditor::backgroundColourId, juce::TextEditor::focusedOutlineColourId,
                         juce::TextEditor::outlineColourId, juce::TextEditor::shadowColourId})
        m_editor.setColour(id, juce::Colours::transparentBlack);

    m_showScrollbar = settings.showScrollbar;
    m_editor.setScrollbarsShown(m_showScrollbar);
    m_scrollbarWidth = settings.scrollbarWidth;
    // A width of -1 leaves the editor's own thickness, 0 takes the look and feel's default, and a
    // positive width such as 12 is used as it is.
    if (m_scrollbarWidth != -1)
        m_editor.setScrollBarThickness(m_scrollbarWidth > 0 ? m_scrollbarWidth
                                                            : getLookAndFeel().getDefaultScrollbarWidth());

    // These are starting values; UpdateAfterChildrenLoading reads the drawables' colours again and
    // brings the editor and the kept colours into line with them.
    SetBackgroundColour(juce::Colour(0xFF000000u));
    SetTextColour(juce::Colour(0xFFFFFFFFu));
    SetBorderColour(juce::Colour(0xFFFFFFFFu));

    if (TextBoxIsSet(settings.highlightColour))
        m_editor.setColour(juce::TextEditor::highlightColourId, settings.highlightColour);
    if (TextBoxIsSet(settings.highlightedTextColour))
        m_editor.setColour(juce::TextEditor::highlightedTextColourId, settings.highlightedTextColour);
    if (TextBoxIsSet(settings.focusedBorderColour))
        m_focusedBorderColour = settings.focusedBorderColour;

    m_hideEditorIfNotFocused = settings.hideEditorIfNotFocused;
    m_editor.setMultiLine(settings.multiline, settings.multiline);
    m_editor.setReturnKeyStartsNewLine(settings.returnStartsNewLine);
    // Runs after m_hideEditorIfNotFocused is set, because that flag decides whether the editor or
    // the drawable is shown. No CurrentlyEditing signal exists yet, so nothing is announced.
    SetEditMode(false);
    m_fitToText = settings.fitToText;
    m_immediateTextUpdate = settings.immediateTextUpdate;
    m_discreteOffset = settings.discreteOffset;
    m_justifyTextEditor = settings.justifyTextEditor;
    m_dontEditOnSimpleClick = settings.dontEditOnSimpleClick;
    // Only stored here; UpdateAfterChildrenLoading hands it to the editor once the text colour it
    // is tinted from is known.
    m_emptyText = settings.emptyText;
    m_forceEmptyText = settings.forceEmptyText;

    // Escape and Return also reach the box and its ancestors.
    m_editor.setEscapeAndReturnKeysConsumed(false);
    RegisterSignal("TextValidatedSuccessfully", &m_signals->textValidated);
    if (settings.useIBeamCursor)
        setMouseCursor(juce::MouseCursor::IBeamCursor);
}

TextBox::~TextBox()
{
    // From here on FollowMouseReleases does nothing, so a focus change during teardown cannot put
    // the handler back on the desktop.
    m_closing = true;
    m_globalMouseHandler.SetRegistered(false);
    m_globalMouseHandler.Forget();
    m_editor.removeListener(this);
}

// ---- Texts -------------------------------------------------------------------------------------

std::string TextBox::MaskedText(const std::string& text) const
{
    if (m_passwordChar == 0 || text.empty())
        return text;
    // The length of a juce::String counts characters, while that of the std::string would count
    // bytes and give too many mask characters for accented letters.
    const int count = ToJuce(text).length();
    return juce::String::repeatedString(juce::String::charToString(static_cast<juce::juce_wchar>(m_passwordChar)),
                                        count)
        .toStdString();
}

void TextBox::ShowTextInDrawable()
{
    const std::string shown = MaskedText(m_text);
    TextDrawable& part = GetTextDrawable();
    // A drawable without a text of its own is written even if it already shows the same words, so
    // that it owns them from then on.
    if (!part.HasOwnText() || part.GetText() != shown)
        part.SetText(shown);
}

void TextBox::SetShownText(const std::string& text)
{
    // Changes the committed text and the drawable only: no filter, no editor update and no
    // notification. CommitText adds those steps, and CodeBox fills the editor itself.
    m_text = text;
    ShowTextInDrawable();
}

bool TextBox::IsEllipsisOn() const
{
    return GetTextDrawable().GetEllipsize();
}

bool TextBox::EditorHasFocus() const
{
    return m_editor.hasKeyboardFocus(true);
}

void TextBox::EmitTextChanged()
{
    BuiltInSignals& s = SignalsStore();
    EmitIfCreated(s.textChanged, m_text);
    EmitIfCreated(s.textChangedVoid);
}

void TextBox::SetText(const std::string& text)
{
    CommitText(text);
    if (IsEllipsisOn())
        m_fullText = text;
    m_editor.newTransaction();
    const int caret = m_editor.getCaretPosition();
    const juce::String editorText = m_editor.getText();
    // Finds the start of the caret's line. In "ab\ncd" with the caret at 4 the last line break
    // before it is at 2, so the result is 3; with no break, -1 + 1 gives 0.
    const int lineStart = editorText.substring(0, caret).lastIndexOfChar('\n') + 1;
    m_editor.setCaretPosition(lineStart);
    // The tooltip gets the masked text, so that hovering over a password box does not reveal it.
    SetAttributeValue("tooltip", AttributeValue(MaskedText(m_text)));
}

void TextBox::NotifyEditEnded(bool accepted)
{
    // Listeners hear of both outcomes, while the validation signal is raised only for an accepted
    // edit.
    ForEachListener([&](ISmartComponentListener* l) { l->onSmartComponentTextEditEnded(this, accepted); });
    if (accepted)
        m_signals->textValidated(m_text);
}

void TextBox::UpdateEditorTitle()
{
    m_editor.setTitle(ToJuce(MaskedText(m_text)));
}

void TextBox::UpdateEditorVisibilityWhenIdle()
{
    // During an edit SetEditMode has already chosen what is visible. When idle, a filled box shows
    // the drawable and an empty one the editor, which can then display its prompt.
    if (!m_hideEditorIfNotFocused || m_currentlyEditing)
        return;
    m_editor.setVisible(m_text.empty());
    SetTextDisplay(!m_text.empty());
}

// The central path for a new text. m_text receives the filtered form, while the editor may be
// given something else: the unfiltered text while the user is in it, or a shortened one when it is
// idle and ellipsis is on.
void TextBox::CommitText(const std::string& text)
{
    JUCE_ASSERT_MESSAGE_THREAD
    const std::string previous = m_text;
    if (text != previous)
        SetShownText(FilterInputText(text, m_dataType));

    std::string editorText = m_text;
    // A focused editor gets back the text as passed in. When that came from the editor itself its
    // content is unchanged, so the caret does not jump while typing.
    if (IsEditable() && EditorHasFocus())
        editorText = (m_ellipsised && text == m_fullText) ? m_fullText : text;
    else
    {
        // Cleared first, because EllipsizeText sets the flag only if it really shortens the text.
        m_ellipsised = false;
        if (IsEllipsisOn())
            editorText = EllipsizeText(editorText);
    }
    // Passing false keeps the editor from reporting this as a change, which would lead back here
    // through textEditorTextChanged.
    m_editor.setText(ToJuce(editorText), false);
    UpdateEditorVisibilityWhenIdle();

    // Compares the filtered result, not the argument: if the filter cuts "abcd" to "abc" and "abc"
    // was already there, nothing is announced.
    if (m_text != previous)
    {
        juce::Component::SafePointer<TextBox> self(this);
        repaint();
        // The virtual hook comes before the signals, and either may delete the box, hence the
        // check after each.
        NotifyTextChanged();
        if (self == nullptr)
            return;
        EmitTextChanged();
        if (self == nullptr)
            return;
    }
    if (m_fitToText)
        FitHeightToText(MaskedText(m_text), 30);
}

void TextBox::NotifyTextChanged()
{
    // Reached after each change made by CommitText as well as on Escape. An override replaces this
    // listener call, as SmartSearchBar does to arm its search instead.
    ForEachListener([&](ISmartComponentListener* l) { l->onSmartComponentTextEditAborted(this); });
}

// Shortens the text to the editor's width and marks the box as ellipsised. Only the returned
// string is cut; m_text and m_fullText stay as they are.
std::string TextBox::EllipsizeText(const std::string& text)
{
    const juce::String full = ToJuce(text);
    const juce::Font font = m_editor.getFont();
    const float limit = static_cast<float>(m_editor.getWidth());
    const auto fits = [&](int length) {
        return std::ceil(font.getStringWidthFloat(full.substring(0, length))) <= limit;
    };
    const int count = full.length();
    if (count == 0 || fits(count))
        return text;
    // The longest prefix that fits, found by halving the range of lengths.
    int low = 0;
    // The full length has just failed the test, so the search starts one below it. With ten
    // characters of 10 pixels and a limit of 65, it tries 5 (fits), 7 (too wide) and 6 (fits),
    // then gives up three for the dots and returns three characters and "...".
    int high = count - 1;
    while (low < high)
    {
        // Rounded up so that low = middle always moves forward. Rounded down, low 5 and high 6
        // would give 5 again and the loop would never end.
        const int middle = low + (high - low + 1) / 2;
        if (fits(middle))
            low = middle;
        else
            high = middle - 1;
    }
    // Makes room for the three dots; a prefix of fewer than three characters is kept whole.
    if (low >= 3)
        low -= 3;
    m_ellipsised = true;
    return (full.substring(0, low) + "...").toStdString();
}

std::string TextBox::FilterInputText(const std::string& text, TextBoxDataType type) const
{
    if (text.empty())
        return {};
    // Numeric types are normalised instead of being passed through the editor's filter, so a
    // filter set later has no say in their committed text.
    if (IsNumericDataType(type))
        return NormaliseNumericText(text, type);
    juce::TextEditor::InputFilter* filter = m_editor.getInputFilter();
    if (filter == nullptr)
        return text;
    // Against an empty editor only the character rules and the length limit act. The box's own
    // filters know that result without one (an editor asks the display server as it is made);
    // a filter set on the editor from outside gets an empty editor.
    if (const auto* own = dynamic_cast<const TextBoxInputFilter*>(filter))
        return own->FilterAlone(ToJuce(text)).toStdString();
    juce::TextEditor scratch;
    return filter->filterNewText(scratch, ToJuce(text)).toStdString();
}

// ---- Edit mode ---------------------------------------------------------------------------------

void TextBox::SetEditMode(bool editing)
{
    // The flag must be set first, since FollowMouseReleases on the next line reads it.
    m_currentlyEditing = editing;
    FollowMouseReleases();
    ApplyEditColours(editing);
    if (m_hideEditorIfNotFocused)
    {
        const bool empty = m_editor.isEmpty();
        // An empty editor stays visible even when idle, so that its prompt can be seen.
        const bool visible = editing || empty;
        m_editor.setVisible(visible);
        SetTextDisplay(!visible);
        // Hiding the editor would make it lose the focus, but an empty one stays visible and has
        // to give it up explicitly.
        if (!editing && empty && EditorHasFocus())
            m_editor.giveAwayKeyboardFocus();
    }
    if (editing && m_focusOnEdit)
        StartEditing();
    EmitIfCreated(m_signals->currentlyEditing, editing ? 1 : 0);
}

void TextBox::ApplyEditColours(bool editing)
{
    if (editing)
    {
        if (TextBoxIsSet(m_focusedBorderColour))
            SetBorderColour(m_focusedBorderColour);
        // Without a focused border colour the border stays as it is and the caret takes the text
        // colour.
        m_editor.setColour(juce::CaretComponent::caretColourId,
                           TextBoxIsSet(m_focusedBorderColour) ? m_focusedBorderColour : GetTextDrawable().GetColour());
    }
    else if (TextBoxIsSet(m_normalBorderColour))
    {
        SetBorderColour(m_normalBorderColour);
    }
    repaint();
}

void TextBox::FollowMouseReleases()
{
    if (m_closing)
        return;
    // The state is worked out afresh from the edit flag and the focus, so it can be called after
    // any change of either. Listening only while needed keeps the desktop from polling the pointer
    // for idle boxes.
    m_globalMouseHandler.SetRegistered(m_currentlyEditing || EditorHasFocus());
}

void TextBox::GiveEditorFocus()
{
    const bool wanted = m_editor.getWantsKeyboardFocus();
    // The constructor switched this off, and a component that does not want the focus cannot grab
    // it. The former value is put back once the focus has moved.
    m_editor.setWantsKeyboardFocus(true);
    m_editor.grabKeyboardFocus();
    m_editor.setWantsKeyboardFocus(wanted);
    FollowMouseReleases();
}

void TextBox::StartEditing()
{
    // Tells the listeners first, then moves the focus into the editor and selects the whole text,
    // so that typing replaces it. It does not set m_currentlyEditing; the callers do that.
    juce::Component::SafePointer<TextBox> self(this);
    ForEachListener([&](ISmartComponentListener* l) { l->onSmartComponentFocusGained(this); });
    if (self == nullptr)
        return;
    UpdateEditorTitle();
    GiveEditorFocus();
    m_editor.newTransaction();
    m_editor.setCaretPosition(0);
    m_editor.setHighlightedRegion({0, m_editor.getTotalNumChars()});
}

void TextBox::MoveCaretToEnd()
{
    if (!IsEditable())
        return;
    m_editor.newTransaction();
    m_editor.moveCaretToEnd();
    repaint();
}

void TextBox::CommitEditorText()
{
    CommitText(m_editor.getText().toStdString());
}

void TextBox::SetInputRestrictions(int maximumLength, const std::string& allowedCharacters)
{
    // The new filter replaces the one built from the data type, along with its length limit, and
    // the editor owns it. FilterInputText picks up whichever filter is set, so commits of
    // non-numeric text obey it as well.
    m_editor.setInputFilter(new KeepCharactersFilter(ToJuce(allowedCharacters), maximumLength), true);
}

void TextBox::SetEmptyText(const std::string& text)
{
    m_emptyText = text;
    // The prompt is the text colour at alpha 178 of 255, about 70 percent. As it is derived from
    // that colour, SetTextColour has to call this again.
    m_editor.setTextToShowWhenEmpty(ToJuce(text),
                                    GetTextDrawable().GetColour().withAlpha(static_cast<juce::uint8>(0xB2)));
}

void TextBox::ApplyEditable(bool editable)
{
    m_notificationsEnabled = false;
    if (!editable)
    {
        // What has been typed is committed before the editor is disabled, so switching editing off
        // does not lose it.
        CommitEditorText();
        SetEditMode(false);
    }
    m_notificationsEnabled = true;
    m_editor.setEnabled(editable);
    m_editable = editable;
    // m_editable is the box's own flag, and changing it does not make JUCE report an enablement
    // change, so the background is refreshed by hand.
    enablementChanged();
}

void TextBox::SetEditable(bool editable)
{
    JUCE_ASSERT_MESSAGE_THREAD
    ApplyEditable(editable);
}

bool TextBox::IsEditable() const
{
    // isEnabled also takes the parents into account, so a box inside a disabled parent is not
    // editable even when its own flag is set.
    return m_editable && isEnabled();
}

void TextBox::EndEditIfFocused()
{
    // With the focus in the editor its text is committed and the edit ends; otherwise there is
    // nothing to commit and only the caret moves.
    if (EditorHasFocus())
    {
        CommitEditorText();
        SetEditMode(false);
        return;
    }
    m_editor.newTransaction();
    m_editor.moveCaretToEnd();
}

// ---- Mouse -------------------------------------------------------------------------------------

void TextBox::mouseDown(const juce::MouseEvent& e)
{
    juce::Component::SafePointer<TextBox> self(this);
    SmartComponent::mouseDown(e);
    if (self == nullptr || !IsEditable())
        return;
    // A component that is not on screen cannot take the keyboard focus.
    if (isShowing())
        StartEditing();
    // Brings the full text back into the editor in place of the shortened one. The focus was taken
    // first, because CommitText would shorten the text again for an unfocused editor.
    if (IsEllipsisOn())
        CommitText(m_fullText);
    // With m_dontEditOnSimpleClick set, a click on an idle box gives false, and one during an edit
    // gives true and keeps it going. Without the option the result is always true.
    SetEditMode(!(m_dontEditOnSimpleClick && !m_currentlyEditing));
    // The editor does not intercept the mouse, so the event is passed on in its coordinates. This
    // comes after the select-all, so that the caret ends up where the user clicked.
    m_editor.mouseDown(e.getEventRelativeTo(&m_editor));
    repaint();
}

void TextBox::mouseDrag(const juce::MouseEvent& e)
{
    juce::Component::SafePointer<TextBox> self(this);
    SmartComponent::mouseDrag(e);
    if (self == nullptr || !IsEditable())
        return;
    if (m_editor.isCaretVisible() && m_editor.isEnabled() && !m_editor.isReadOnly())
        m_editor.mouseDrag(e.getEventRelativeTo(&m_editor));
}

void TextBox::mouseDoubleClick(const juce::MouseEvent& e)
{
    juce::Component::SafePointer<TextBox> self(this);
    SmartComponent::mouseDoubleClick(e);
    if (self == nullptr || !IsEditable())
        return;
    // Enters the edit state whatever m_dontEditOnSimpleClick says, which makes a double click the
    // way in when single clicks are ignored. The steps mirror SetEditMode(true).
    m_currentlyEditing = true;
    FollowMouseReleases();
    ApplyEditColours(true);
    if (m_hideEditorIfNotFocused)
    {
        m_editor.setVisible(true);
        SetTextDisplay(false);
    }
    if (m_focusOnEdit)
        StartEditing();
    EmitIfCreated(m_signals->currentlyEditing, 1);
    const juce::String text = m_editor.getText();
    const int caret = m_editor.getCaretPosition();
    const int lineStart = text.substring(0, caret).lastIndexOfChar('\n') + 1;
    // Selects from the start of the caret's line to the end of the whole text, not just a word: in
    // "ab\ncd" with the caret at 4 the range is 3 to 5.
    m_editor.setHighlightedRegion({lineStart, m_editor.getTotalNumChars()});
    repaint();
}

void TextBox::mouseWheelMove(const juce::MouseEvent& e, const juce::MouseWheelDetails& wheel)
{
    // An editor that has no use for the wheel passes the event to its parent, which is this box;
    // without the guard the two would call each other endlessly.
    if (m_wheelGuard)
        return;
    juce::Component::mouseWheelMove(e, wheel);
    if (m_showScrollbar)
    {
        m_wheelGuard = true;
        m_editor.mouseWheelMove(e.getEventRelativeTo(&m_editor), wheel);
        m_wheelGuard = false;
    }
}

// ---- Focus and enablement ----------------------------------------------------------------------

void TextBox::focusGained(FocusChangeType cause)
{
    FollowMouseReleases();
    if (m_editOnFocusGain)
    {
        // The editor already has the focus here, so starting the edit is enough; this path returns
        // without raising CurrentlyEditing or calling the base class.
        if (m_hideEditorIfNotFocused && isVisible() && EditorHasFocus())
        {
            StartEditing();
            return;
        }
        m_currentlyEditing = true;
        FollowMouseReleases();
        EmitIfCreated(m_signals->currentlyEditing, 1);
        // The editor has to be visible before StartEditing, because a hidden component cannot grab
        // the focus.
        m_editor.setVisible(true);
        SetTextDisplay(false);
        StartEditing();
    }
    SmartComponent::focusGained(cause);
}

void TextBox::focusLost(FocusChangeType cause)
{
    // The focus may have gone to the editor, without a change of the box's focused subtree.
    FollowMouseReleases();
    SmartComponent::focusLost(cause);
}

void TextBox::focusOfChildComponentChanged(FocusChangeType)
{
    FollowMouseReleases();
    if (IsEditable() && EditorHasFocus())
    {
        ApplyEditColours(true);
        return;
    }
    ApplyEditColours(false);
    const int caret = m_editor.getCaretPosition();
    // An empty range at the caret removes the selection, which the editor would otherwise keep
    // showing after it has lost the focus.
    m_editor.setHighlightedRegion({caret, caret});
}

void TextBox::enablementChanged()
{
    // m_backgroundColour keeps the normal colour apart from the drawable, so the disabled colour
    // can be swapped in and out without losing it.
    SetBackgroundColour(IsEditable() ? m_backgroundColour : GetDisableColour());
    SmartComponent::enablementChanged();
}

std::unique_ptr<juce::AccessibilityHandler> TextBox::createAccessibilityHandler()
{
    return std::make_unique<TextBoxAH>(*this);
}

// ---- Layout ------------------------------------------------------------------------------------

void TextBox::UpdateAfterChildrenLoading()
{
    SetTextDisplay(false);
    TextDrawable& text = GetTextDrawable();
    // A multi-line editor needs a drawable that also breaks lines, or the text would look
    // different when the edit ends.
    if (m_editor.isMultiLine() && text.GetLayoutMode() == TextDrawable::SingleLine)
        text.SetLayoutMode(TextDrawable::MultiLine);
    // Rounds outwards so that the editor covers the whole drawable: a left edge of 2.3 and a right
    // edge of 12.3 become 2 and 13.
    m_editor.setBounds(text.GetBounds().getSmallestIntegerContainer());
    m_editor.setColour(juce::TextEditor::textColourId, text.GetColour());
    m_editor.applyColourToAllText(text.GetColour());
    m_editor.applyFontToAllText(text.GetFont());
    if (m_justifyTextEditor)
    {
        const juce::Justification justification(text.GetJustification());
        if (m_editor.getJustificationType().getFlags() != justification.getFlags())
            m_editor.setJustification(justification);
    }
    if (!m_emptyText.empty())
        SetEmptyText(m_emptyText);
    // The border is switched on below in either case. A box declared without one gets the
    // transparent marker colour, which leaves it invisible until a focused border colour is
    // applied.
    if (!GetBorderOn())
    {
        m_normalBorderColour = juce::Colour(kUnsetArgb);
        SetBorderColour(m_normalBorderColour);
    }
    else
    {
        m_normalBorderColour = GetBorder().GetColour();
    }
    SetBorderOn(true);
    // Taken from the loaded drawable before enablementChanged, which may replace the visible
    // colour with the disabled one.
    m_backgroundColour = GetBackground().GetColour();
    enablementChanged();
}

void TextBox::UpdateChildrenLayout()
{
    SmartComponent::UpdateChildrenLayout();
    TextDrawable& text = GetTextDrawable();
    m_editor.setBounds(text.GetBounds().getSmallestIntegerContainer());
    const juce::Font font = text.GetFont();
    if (!m_editor.isMultiLine())
    {
        m_editor.setBorder(juce::BorderSize<int>(0));
        // Centres the single line: an editor height of 30 and a font height of 15.6, cut to 15,
        // give a top indent of 7.
        const int top = (m_editor.getHeight() - static_cast<int>(font.getHeight())) / 2;
        // An unchanged indent skips the extra layout and repaint, as this runs with each layout of
        // the children.
        if (top != m_editor.getTopIndent())
        {
            m_editor.setIndents(4, top);
            m_editor.resized();
            m_editor.repaint();
        }
    }
    m_editor.applyFontToAllText(font);
}

void TextBox::SetFont(const juce::Font& font, bool convert)
{
    juce::Font applied = font;
    // Converts the height with the typeface's own factor: 20 with a factor of 0.75 becomes 15. The
    // base class is then given false, as the height is already converted.
    if (convert)
        applied.setHeight(font.getHeight() * font.getTypefacePtr()->getHeightToPointsFactor());
    TDrawable::SetFont(applied, false);
    m_editor.applyFontToAllText(GetTextDrawable().GetFont());
}

void TextBox::SetTextColour(juce::Colour colour)
{
    TDrawable::SetTextColour(colour);
    const juce::Colour effective = GetTextDrawable().GetColour();
    m_editor.setColour(juce::TextEditor::textColourId, effective);
    if (!m_emptyText.empty())
        SetEmptyText(m_emptyText);
    const juce::String text = m_editor.getText();
    // A new text colour applies only to text inserted afterwards, and setText ignores a text equal
    // to the present one. Clearing first makes it insert everything again in the new colour,
    // without a change report.
    m_editor.clear();
    m_editor.setText(text, false);
    repaint();
}

void TextBox::SetAccessibilityTexts(const std::string& title, const std::string& description, const std::string& help,
                                    bool notify)
{
    // The title set here lasts until the next edit, when StartEditing replaces it with the masked
    // text.
    m_editor.setTitle(ToJuce(title));
    m_editor.setDescription(ToJuce(description));
    m_editor.setHelpText(ToJuce(help));
    if (notify)
        if (juce::AccessibilityHandler* handler = m_editor.getAccessibilityHandler())
            handler->notifyAccessibilityEvent(juce::AccessibilityEvent::titleChanged);
    SmartComponent::SetAccessibilityTexts(title, description, help, notify);
}

// ---- Editor events -----------------------------------------------------------------------------

void TextBox::textEditorTextChanged(juce::TextEditor&)
{
    // m_fullText is brought up to date before the commit, which compares its argument with it.
    // Without immediate updates m_text keeps its old value until Return, a loss of focus or
    // another commit.
    if (m_immediateTextUpdate || IsEllipsisOn())
        m_fullText = m_editor.getText().toStdString();
    if (m_immediateTextUpdate)
        CommitEditorText();
}

void TextBox::ApplyForceEmptyText()
{
    // Puts the prompt in as real text. Callers do this before CommitEditorText, so that the prompt
    // becomes the committed value of a box left empty.
    if (m_forceEmptyText && m_editor.isEmpty())
        m_editor.setText(ToJuce(m_emptyText), true);
}

void TextBox::textEditorReturnKeyPressed(juce::TextEditor&)
{
    // When Return starts a new line it belongs to the text and does not end the edit.
    if (!m_editor.isEnabled() || m_editor.getReturnKeyStartsNewLine())
        return;
    juce::Component::SafePointer<TextBox> self(this);
    ApplyForceEmptyText();
    // The commit comes first, so that the handlers of the Return signal, the validation and the
    // listener call below all see the new text.
    CommitEditorText();
    if (self == nullptr)
        return;
    SetEditMode(false);
    EmitIfCreated(m_signals->returnKeyPressed);
    if (self == nullptr)
        return;
    NotifyEditEnded(true);
    if (self == nullptr)
        return;
    ForEachListener([&](ISmartComponentListener* l) { l->onSmartComponentReturnKeyPressed(this); });
}

void TextBox::textEditorEscapeKeyPressed(juce::TextEditor&)
{
    if (!m_editor.isEnabled())
        return;
    juce::Component::SafePointer<TextBox> self(this);
    // Goes back to the last committed text without a change report. With immediate updates on,
    // typing has already been committed, so there is no older text to return to.
    m_editor.setText(ToJuce(m_text), false);
    NotifyTextChanged();
    if (self == nullptr)
        return;
    SetEditMode(false);
    EmitIfCreated(m_signals->escapeKeyPressed);
    if (self == nullptr)
        return;
    NotifyEditEnded(false);
}

void TextBox::textEditorFocusLost(juce::TextEditor&)
{
    juce::Component::SafePointer<TextBox> self(this);
    const juce::Component* focused = juce::Component::getCurrentlyFocusedComponent();
    // Focus passing between the box and its own editor does not end the edit; focus going
    // elsewhere, or to nothing at all, does.
    if (focused != this && focused != &m_editor)
    {
        // Cleared before the commit, so that CommitText treats the box as idle and swaps the
        // editor for the drawable where that option is on.
        m_currentlyEditing = false;
        FollowMouseReleases();
        EmitIfCreated(m_signals->currentlyEditing, 0);
        if (self == nullptr)
            return;
    }
    ApplyForceEmptyText();
    CommitEditorText();
    if (self == nullptr)
        return;
    if (m_validateOnFocusLost)
    {
        // The request from GlobalMouseHandler::mouseUp holds for one loss of focus, and is cleared
        // before handlers run that might start another edit.
        m_validateOnFocusLost = false;
        NotifyEditEnded(true);
        if (self == nullptr)
            return;
    }
    EmitIfCreated(m_signals->textEditorFocusLost);
}

// ---- Signals, slots and attributes -------------------------------------------------------------

bool TextBox::RegisterSignalImpl(const std::string& name)
{
    using DeclarativeUI::CreateAndRegister;
    // Creates a signal when it is first asked for by name; until then raising it costs next to
    // nothing. Unknown names go to the base class.
    if (name == "ReturnKeyPressed")
        return CreateAndRegister(*this, m_signals->returnKeyPressed, name);
    if (name == "EscapeKeyPressed")
        return CreateAndRegister(*this, m_signals->escapeKeyPressed, name);
    if (name == "TextEditorFocusLost")
        return CreateAndRegister(*this, m_signals->textEditorFocusLost, name);
    if (name == "CurrentlyEditing")
        return CreateAndRegister(*this, m_signals->currentlyEditing, name);
    return SmartComponent::RegisterSignalImpl(name);
}

bool TextBox::RegisterSlotImpl(const std::string& name)
{
    if (name == "SetTextBoxText")
    {
        RegisterSlot<void(const std::string&)>(name, [this](const std::string& text) { SetText(text); });
        return true;
    }
    if (name == "SetEditable")
    {
        RegisterSlot<void(int)>(name, [this](int on) { SetEditable(on != 0); });
        return true;
    }
    if (name == "OpenEditor")
    {
        // Any number other than 0 opens the editor, and 0 closes it.
        RegisterSlot<void(int)>(name, [this](int on) { SetEditMode(on != 0); });
        return true;
    }
    return SmartComponent::RegisterSlotImpl(name);
}

const AttributeTable& TextBox::GetAttributeDescriptors() const
{
    // Built once, on the first call, and shared by all boxes. The getters and setters must
    // therefore work on the holder passed to them; one that captured this would stay tied to the
    // first box.
    static const AttributeTable table = [this] {
        AttributeTable t(SmartComponent::GetAttributeDescriptors(), "textbox");
        using V = AttributeValue;
        using H = AttributesHolder;
        // The cast is unchecked and relies on the table being used only with text boxes.
        const auto box = [](H& h) -> TextBox& { return static_cast<TextBox&>(h); };
        const auto cbox = [](const H& h) -> const TextBox& { return static_cast<const TextBox&>(h); };
        const auto add = [&t](const std::string& name, AttributeType type, V defaultValue,
                              AttributeDescriptor::Getter g, AttributeDescriptor::Setter s) {
            t.Add(name, {type, std::move(defaultValue), std::move(g), std::move(s), {}, AttributeFlagNone});
        };
        const juce::Colour unset(kUnsetArgb);
        // Reads back false for a disabled box even after being set to true, because IsEditable
        // also asks for the component's enablement.
        add(
            "editable", AttributeType::Bool, V(false), [cbox](const H& h) { return V(cbox(h).IsEditable()); },
            [box](H& h, const V& v) { box(h).SetEditable(v.ToBoolChecked()); });
        add(
            "show-scrollbar", AttributeType::Bool, V(false), [cbox](const H& h) { return V(cbox(h).m_showScrollbar); },
            [box](H& h, const V& v) { box(h).m_showScrollbar = v.ToBoolChecked(); });
        add(
            "highlight-color", AttributeType::Colour, V(unset),
            [cbox](const H& h) { return V(cbox(h).m_editor.findColour(juce::TextEditor::highlightColourId)); },
            [box](H& h, const V& v) {
                box(h).m_editor.setColour(juce::TextEditor::highlightColourId, v.ToColourChecked());
            });
        add(
            "highlighted-text-color", AttributeType::Colour, V(unset),
            [cbox](const H& h) { return V(cbox(h).m_editor.findColour(juce::TextEditor::highlightedTextColourId)); },
            [box](H& h, const V& v) {
                box(h).m_editor.setColour(juce::TextEditor::highlightedTextColourId, v.ToColourChecked());
            });
        add(
            "focused-border-color", AttributeType::Colour, V(unset),
            [cbox](const H& h) { return V(cbox(h).m_focusedBorderColour); },
            [box](H& h, const V& v) { box(h).m_focusedBorderColour = v.ToColourChecked(); });
        // The second argument is word wrap, which goes on and off together with multi-line mode.
        add(
            "multiline", AttributeType::Bool, V(false),
            [cbox](const H& h) { return V(cbox(h).m_editor.isMultiLine()); },
            [box](H& h, const V& v) { box(h).m_editor.setMultiLine(v.ToBoolChecked(), v.ToBoolChecked()); });
        add(
            "return-starts-new-line", AttributeType::Bool, V(false),
            [cbox](const H& h) { return V(cbox(h).m_editor.getReturnKeyStartsNewLine()); },
            [box](H& h, const V& v) { box(h).m_editor.setReturnKeyStartsNewLine(v.ToBoolChecked()); });
        add(
            "immediate-text-update", AttributeType::Bool, V(true),
            [cbox](const H& h) { return V(cbox(h).m_immediateTextUpdate); },
            [box](H& h, const V& v) { box(h).m_immediateTextUpdate = v.ToBoolChecked(); });
        add(
            "empty-text", AttributeType::String, V(std::string()),
            [cbox](const H& h) { return V(cbox(h).m_emptyText); },
            [box](H& h, const V& v) { box(h).SetEmptyText(v.ToStringChecked()); });
        add(
            "discrete-offset", AttributeType::Int, V(int32_t{0}),
            [cbox](const H& h) { return V(cbox(h).m_discreteOffset); },
            [box](H& h, const V& v) { box(h).m_discreteOffset = v.ToIntChecked(); });
        return t;
    }();
    return table;
}

// ---- CodeBox -----------------------------------------------------------------------------------

CodeBox::CodeBox(const std::string& name, const TextBoxAttribute& settings)
    : TextBox(name, settings)
{
}

CodeBox::~CodeBox() = default;

// Adds one run of a single colour to the end of the editor and records it in m_sections. Empty
// runs are dropped, so SetCodeText can flush its pending text without checking it.
void CodeBox::AppendSection(const juce::String& text, juce::Colour colour)
{
    if (text.isEmpty())
        return;
    Editor& editor = GetEditor();
    // Inserted text takes the colour set at that moment, so this has to come before the insertion.
    editor.setColour(juce::TextEditor::textColourId, colour);
    editor.moveCaretToEnd();
    editor.insertTextAtCaret(text);
    m_sections.push_back({text.toStdString(), colour});
}

// Splits the code into quoted, separator and plain runs. If '=' is among the separators, a="x"
// becomes a plain a, a separator = and a quoted "x" with its quotes.
void CodeBox::SetCodeText(const std::string& text)
{
    const juce::Colour plain(kPlainColour);
    Editor& editor = GetEditor();
    editor.clear();
    m_sections.clear();
    const juce::String code = ToJuce(text);
    juce::String pending;
    for (int i = 0; i < code.length(); ++i)
    {
        const juce::juce_wchar c = code[i];
        if (c == '"')
        {
            AppendSection(pending, plain);
            pending.clear();
            // The next quote closes the string, whatever stands before it; a backslash has no
            // special meaning.
            const int close = code.indexOfChar(i + 1, '"');
            if (close < 0)
            {
                // An unclosed quote colours everything up to the end of the text.
                AppendSection(code.substring(i), juce::Colour(kQuotedColour));
                i = code.length();
                break;
            }
            AppendSection(code.substring(i, close + 1), juce::Colour(kQuotedColour));
            // Set to the closing quote, so that the loop's increment moves past it and it does not
            // open a new string.
            i = close;
        }
        else if (c < 128 && m_separators.find(static_cast<char>(c)) != std::string::npos)
        {
            // Only characters below 128 get here; a larger one cut down to a char could match a
            // separator by accident.
            AppendSection(pending, plain);
            pending.clear();
            AppendSection(juce::String::charToString(c), juce::Colour(kSeparatorColour));
        }
        else
        {
            pending += juce::String::charToString(c);
        }
    }
    AppendSection(pending, plain);
    // Records the text without going through CommitText, so no filter acts on it and no text
    // change is announced.
    SetShownText(text);
    // Leaves plain as the current colour, so that text inserted later does not take that of the
    // last run.
    editor.setColour(juce::TextEditor::textColourId, plain);
}

} // namespace Tarvel::JuceTarvelLib
