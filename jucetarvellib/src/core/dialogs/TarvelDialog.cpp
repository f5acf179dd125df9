/*
 * Builds the dialog's children, lays them out and lends the dialog as content to a native window
 * made for each showing. Both kinds of showing start with OpenWindow and CentreWindow and are torn
 * down by CloseWindow. RunModal does all of this in one blocking call, while a non-modal showing
 * ends in two steps, componentVisibilityChanged and then handleMessage. While a window is open it
 * is the dialog's parent, so RunButton and Hide end a modal run through getParentComponent.
 * UpdateAfterChildrenLoading has to run before the first showing, while the parent is still the
 * component that m_panel will cover.
 */
#include "core/dialogs/TarvelDialog.h"
#include "core/dialogs/NestedLoop.h"
#include "JuceText.h"

#include <algorithm>
#include <cmath>

#include "CException.h"
#include "CLog.h"
#include "core/component/SmartComponentSignals.h"
#include "language/description/SShared.h"
#include "language/description/XMLUtils.h"
#include "XmlTools.h"
#include "core/graphics/TColour.h"
#include "KeptTextEditor.h"

namespace Tarvel::JuceTarvelLib
{

using DeclarativeUI::SmartComponent;

namespace
{

// Fully opaque (alpha FF) and used for modal windows only; ShowNonModal takes the "window-bg"
// colour instead.
constexpr juce::uint32 kModalBackground = 0xFF27272Du;

} // namespace

// ---- TempDialog ----

TarvelDialog::TempDialog::TempDialog(TarvelDialog& dialog, juce::Colour background)
    : juce::DialogWindow({}, background, true, true, 1.0f)
    , m_dialog(dialog)
{
}

// Draws the title bar through the look and feel, with no icon and with the title text not forced
// to the left.
void TarvelDialog::TempDialog::paint(juce::Graphics& g)
{
    juce::ResizableWindow::paint(g);
    const juce::Rectangle<int> bar = getTitleBarArea();
    // Restores the clip region and the origin on return, so later painting is not confined to the
    // bar.
    const juce::Graphics::ScopedSaveState state(g);
    // The clip comes before the origin moves because `bar` is in window coordinates.
    g.reduceClipRegion(bar);
    g.setOrigin(bar.getPosition());
    // The title gets 6 pixels of space on both sides: a 300 pixel bar leaves 288 from x = 6. The
    // max keeps the width positive for a bar of 12 pixels or less.
    getLookAndFeel().drawDocumentWindowTitleBar(*this, g, bar.getWidth(), bar.getHeight(), 6,
                                                std::max(1, bar.getWidth() - 12), nullptr, false);
}

void TarvelDialog::TempDialog::closeButtonPressed()
{
    // The window is not destroyed from its own callback. In a modal run Hide makes the loop
    // return, and RunModal then destroys the window.
    m_dialog.Hide();
}

// ---- TarvelDialog ----

TarvelDialog::TarvelDialog(const std::string& name, int width, int height, juce::Component* viewComponent, bool onTop)
    : SmartComponent(name)
    , title(name)
    , view(viewComponent)
    , keepOnTop(onTop)
    , m_panel(name + "_TransparentPanel")
{
    addAndMakeVisible(m_description);
    RegisterSignal("ButtonClosePressed", &m_buttonClosePressed);
    setBounds(getX(), getY(), width, height);
}

// Takes the window down first, while the children it shows still exist, then unhooks the listeners
// before the editors and buttons go.
TarvelDialog::~TarvelDialog()
{
    if (m_window != nullptr)
    {
        m_window->removeComponentListener(this);
        // No visibility signal is sent from a dialog that is being destroyed.
        CloseWindow(false);
    }
    if (m_parentPanel != nullptr)
        m_parentPanel->removeChildComponent(&m_panel);
    for (FieldRecord& field : m_fields)
        field.editor->removeListener(this);
    for (ButtonRecord& record : m_buttons)
        record.button->removeListener(this);
    // The labels are attached to the fields: delete them first.
    m_fieldLabels.clear();
    m_fields.clear();
    m_buttons.clear();
}

// With -1 a dialog 200 pixels high gives the text 200 - 32 - 5 = 163. An empty text shrinks the
// label to nothing, so the first field moves up to y = 5 + 0 + 5 = 10.
void TarvelDialog::SetMessage(const juce::String& text, int height)
{
    m_description.setText(text, juce::dontSendNotification);
    if (height == -1)
        height = getHeight() - buttonRowHeight - margin;
    m_description.setBounds(marginX, margin, getWidth() - 2 * marginX, height);
    if (text.isEmpty())
        m_description.setBounds(m_description.getX(), m_description.getY(), 0, 0);
    // The fields are stacked below the label, so a new label height moves them all.
    UpdateChildrenLayout();
}

void TarvelDialog::ShowErrorMessage(const juce::String& text, bool)
{
    // SetMessage is virtual, so a derived dialog may use its own height in place of 30.
    SetMessage(text, 30);
    const juce::Font font = m_description.getFont();
    if (!font.isBold())
        m_description.setFont(font.boldened());
    m_description.setColour(juce::Label::textColourId, juce::Colour(0xFFFF0000u));
    m_description.setVisible(true);
}

// Finds the field by the editor's address. Text changes, Return and Escape all arrive here, so the
// callback cannot tell which of them happened.
void TarvelDialog::OnTextEditorEvent(juce::TextEditor& editor)
{
    for (FieldRecord& field : m_fields)
    {
        if (field.editor.get() == &editor)
        {
            if (field.callback)
                field.callback(this);
            return;
        }
    }
}

// The order of the calls fixes the indices: the first button added is 0, and that number is what
// RunModal returns for it.
void TarvelDialog::AddButton(const juce::String& text, Callback callback)
{
    JUCE_ASSERT_MESSAGE_THREAD
    auto button = std::make_unique<juce::TextButton>(text);
    button->setButtonText(text);
    button->addListener(this);
    addAndMakeVisible(*button);
    m_buttons.push_back({std::move(button), std::move(callback)});
    // One more button may narrow all the others, so the whole row is placed again.
    UpdateChildrenLayout();
}

void TarvelDialog::AddTextEditor(const std::string& name, const std::string& labelText, const std::string& initialText,
                                 int height, int maxLength, Callback callback)
{
    JUCE_ASSERT_MESSAGE_THREAD
    auto editor = std::make_unique<KeptTextEditor>(name);
    addAndMakeVisible(*editor);
    editor->setWantsKeyboardFocus(true);
    // Holds the limit of the field added last; each editor keeps its own through
    // setInputRestrictions.
    maxTextLength = maxLength;
    editor->setInputRestrictions(maxLength);
    editor->addListener(this);
    // Taken before the move empties `editor`. The object stays at its address even when m_fields
    // grows.
    juce::TextEditor& added = *editor;
    // The field is in the list before its first change notice, so that the notice finds it.
    m_fields.push_back({std::move(editor), std::move(callback)});
    added.setText(Tarvel::ToJuceString(initialText), true);
    // Only the height matters here: UpdateChildrenLayout reads it back and replaces the position
    // and width.
    added.setBounds(added.getX(), added.getY(), getWidth() - 2 * fieldPadding, height);
    added.setSelectAllWhenFocused(true);
    auto label = std::make_unique<juce::Label>(labelText, labelText);
    // Attached on the left, the label follows the field whenever the layout moves it.
    label->attachToComponent(&added, true);
    addAndMakeVisible(*label);
    m_fieldLabels.push_back(std::move(label));
    UpdateChildrenLayout();
}

// Places the buttons at the bottom right and the fields under the message, then centres the dialog
// in its parent. It must run again after a change to the label, the fields or the buttons.
void TarvelDialog::UpdateChildrenLayout()
{
    SmartComponent::UpdateChildrenLayout();
    const int width = getWidth();
    const int height = getHeight();
    const int count = static_cast<int>(m_buttons.size());
    if (count > 0)
    {
        int buttonWidth = 80;
        // Three buttons in 240 pixels would need 300, so each becomes 240 / 3 - 20 = 60 wide. They
        // start at 0, 80 and 160, and the last leaves a gap of 20 at the right edge.
        if ((buttonGap + 80) * count > width)
            buttonWidth = width / count - buttonGap;
        for (int i = 0; i < count; ++i)
            m_buttons[static_cast<size_t>(i)].button->setBounds(width - (buttonWidth + buttonGap) * (count - i),
                                                                height - buttonRowHeight + margin, buttonWidth,
                                                                buttonRowHeight - 2 * margin);
    }
    int y = m_description.getY() + m_description.getHeight() + margin;
    for (FieldRecord& field : m_fields)
    {
        const int fieldHeight = field.editor->getHeight();
        field.editor->setBounds(fieldPadding, y, width - 2 * fieldPadding, fieldHeight);
        y += fieldHeight + margin;
    }
    // Centred in the parent. A window's content area lies inside its title bar and frame: the
    // dialog is centred in that area, never moved under the title bar.
    juce::Rectangle<int> area;
    // The window is tested before the general parent because its local bounds include the title
    // bar and frame. With no parent and no display the area stays empty, and the centre is 0, 0.
    if (auto* window = dynamic_cast<juce::ResizableWindow*>(getParentComponent()))
        area = window->getContentComponentBorder().subtractedFrom(window->getLocalBounds());
    else if (auto* parent = getParentComponent())
        area = parent->getLocalBounds();
    else if (const juce::Displays::Display* display = juce::Desktop::getInstance().getDisplays().getPrimaryDisplay())
        area = display->userArea;
    // In the default rounding mode halves go to the even number: a width of 401 gives 200.5 and
    // then 200, one of 403 gives 201.5 and then 202.
    const auto evenRound = [](double value) { return static_cast<int>(std::nearbyint(value)); };
    setCentrePosition(area.getX() + evenRound(area.getWidth() * 0.5), area.getY() + evenRound(area.getHeight() * 0.5));
}

void TarvelDialog::visibilityChanged()
{
    repaint();
}

// Prepares the window without entering a modal state or bringing it forward; the two callers
// differ from there on.
void TarvelDialog::OpenWindow(juce::Colour background)
{
    if (m_parentPanel != nullptr)
    {
        m_panel.setBounds(m_panel.getX(), m_panel.getY(), m_parentPanel->getWidth(), m_parentPanel->getHeight());
        m_panel.setVisible(true);
        m_panel.toFront(false);
    }
    // A window left from an earlier showing gives up the dialog and its listener first, so
    // replacing it is not taken for a close.
    if (m_window != nullptr)
    {
        m_window->removeComponentListener(this);
        m_window->clearContentComponent();
    }
    m_window = std::make_unique<TempDialog>(*this, background);
    if (keepOnTop)
        m_window->setAlwaysOnTop(true);
    m_window->addComponentListener(this);
    // The window does not own the dialog, so destroying it leaves the dialog alive. It takes its
    // size from the dialog and becomes its parent, replacing the component found in
    // UpdateAfterChildrenLoading.
    m_window->setContentNonOwned(this, true);
    m_window->setName(Tarvel::ToJuceString(title));
}

void TarvelDialog::CentreWindow()
{
    // JUCE would centre a window without a view on the active window; ours go to the screen.
    if (view != nullptr)
    {
        m_window->centreAroundComponent(view, m_window->getWidth(), m_window->getHeight());
        return;
    }
    if (const juce::Displays::Display* display = juce::Desktop::getInstance().getDisplays().getPrimaryDisplay())
        m_window->setBounds(m_window->getLocalBounds().withCentre(display->userArea.getCentre()));
}

// Does nothing without a window, so a second call or a late close message has no effect.
void TarvelDialog::CloseWindow(bool notify)
{
    if (m_window == nullptr)
        return;
    m_window->removeFromDesktop();
    // The dialog leaves the window before the window is destroyed.
    m_window->clearContentComponent();
    m_panel.setVisible(false);
    setVisible(false);
    m_window->removeComponentListener(this);
    m_window.reset();
    // Sent last, so a handler already finds GetWindow null and the panel hidden.
    if (notify)
        EmitVisibility(false);
}

void TarvelDialog::EmitVisibility(bool visible)
{
    if (visible)
        DeclarativeUI::EmitIfCreated(SignalsStore().isVisible);
    else
        DeclarativeUI::EmitIfCreated(SignalsStore().isNotVisible);
}

int TarvelDialog::RunModal()
{
    JUCE_ASSERT_MESSAGE_THREAD
    OpenWindow(juce::Colour(kModalBackground));
    CentreWindow();
    if (!m_window->isOnDesktop())
        m_window->addToDesktop();
    // This also makes the window visible, so there is no setVisible call as in ShowNonModal.
    m_window->enterModalState(true);
    EmitVisibility(true);
    if (!m_fields.empty())
        grabKeyboardFocus();
    // Anything may run inside the nested loop, including code that deletes this dialog. After the
    // loop no member may be touched until this pointer has been checked.
    juce::Component::SafePointer<TarvelDialog> self(this);
    int result = 0;
    {
        const NestedLoop::Scope loop;
        result = m_window->runModalLoop();
    }
    if (self == nullptr)
        return result;
    if (m_window != nullptr)
        m_window->exitModalState(0);
    // Collected before CloseWindow, so handlers of its signal can already read the new values.
    CollectFieldValues();
    CloseWindow(true);
    return result;
}

void TarvelDialog::ShowNonModal()
{
    JUCE_ASSERT_MESSAGE_THREAD
    OpenWindow(TColour::GetInstance()->GetColour("window-bg"));
    CentreWindow();
    if (!m_window->isOnDesktop())
        m_window->addToDesktop();
    m_window->setVisible(true);
    m_window->toFront(true);
    m_window->setAlwaysOnTop(true);
    EmitVisibility(true);
    if (!m_fields.empty())
        grabKeyboardFocus();
}

// The result of a modal run is dropped here; call RunModal to get it. Hide and
// componentVisibilityChanged read `modal` too, so it must not change during a showing.
void TarvelDialog::Show()
{
    if (modal)
        RunModal();
    else
        ShowNonModal();
}

void TarvelDialog::Hide()
{
    JUCE_ASSERT_MESSAGE_THREAD
    m_buttonClosePressed();
    setVisible(false);
    if (modal)
    {
        // The parent is the window of the run. Its loop ends with -1, and RunModal does the rest.
        if (juce::Component* parent = getParentComponent())
            parent->exitModalState(-1);
    }
    else if (m_window != nullptr)
    {
        // Hiding the window triggers componentVisibilityChanged, which collects the texts and
        // posts the teardown.
        m_window->setVisible(false);
        setVisible(false);
    }
}

void TarvelDialog::UpdateAfterChildrenLoading()
{
    m_parentPanel = dynamic_cast<SmartComponent*>(getParentComponent());
    if (m_parentPanel == nullptr)
        THROW_TARVEL_EXCEPTION("The parent component of toplevel " + getName().toStdString() +
                               " should be a smartcomponent");
    // Added hidden; OpenWindow sizes it to the parent and shows it.
    m_parentPanel->addChildComponent(m_panel);
}

// Values are keyed by editor name: of two fields with the same name the later one wins, and
// entries of earlier showings stay until overwritten.
void TarvelDialog::CollectFieldValues()
{
    for (FieldRecord& field : m_fields)
        m_values[field.editor->getName().toStdString()] = field.editor->getText().toStdString();
}

std::string TarvelDialog::GetAttributeValue(const std::string& name) const
{
    const auto found = m_values.find(name);
    if (found != m_values.end())
        return found->second;
    TLOG("gui", CLog::Error, "Attribute " << name << " not found for dialog " << getName().toStdString());
    return {};
}

juce::TextButton* TarvelDialog::GetButton(int index) const
{
    if (index < 0 || index >= static_cast<int>(m_buttons.size()))
        return nullptr;
    return m_buttons[static_cast<size_t>(index)].button.get();
}

juce::TextEditor* TarvelDialog::GetTextField(const std::string& name) const
{
    for (const FieldRecord& field : m_fields)
        if (field.editor->getName().toStdString() == name)
            return field.editor.get();
    return nullptr;
}

int TarvelDialog::IndexOfButton(const juce::Button* button) const
{
    for (size_t i = 0; i < m_buttons.size(); ++i)
        if (m_buttons[i].button.get() == button)
            return static_cast<int>(i);
    return -1;
}

// The index must be valid, as nothing checks it here. A callback that returns false keeps the
// dialog open. In a non-modal showing the window is not modal, so exitModalState has no effect.
void TarvelDialog::RunButton(int index)
{
    const Callback& callback = m_buttons[static_cast<size_t>(index)].callback;
    // A button without a callback ends the run like one whose callback agrees.
    const bool ends = callback ? callback(this) : true;
    if (ends)
    {
        if (juce::Component* parent = getParentComponent())
            parent->exitModalState(index);
    }
}

void TarvelDialog::buttonClicked(juce::Button* button)
{
    JUCE_ASSERT_MESSAGE_THREAD
    const int index = IndexOfButton(button);
    if (index >= 0)
        RunButton(index);
}

void TarvelDialog::textEditorTextChanged(juce::TextEditor& editor)
{
    OnTextEditorEvent(editor);
}

// Return is only reported to the field's callback; this class does not press a button for it.
void TarvelDialog::textEditorReturnKeyPressed(juce::TextEditor& editor)
{
    OnTextEditorEvent(editor);
}

void TarvelDialog::textEditorEscapeKeyPressed(juce::TextEditor& editor)
{
    OnTextEditorEvent(editor);
}

// Reacts only to the current non-modal window becoming hidden. The texts are taken at once, but
// the teardown is posted because the window is still inside its own notification.
void TarvelDialog::componentVisibilityChanged(juce::Component& component)
{
    if (modal || m_window == nullptr || &component != m_window.get() || m_window->isVisible())
        return;
    CollectFieldValues();
    postMessage(new CloseNonModalMessage());
}

void TarvelDialog::handleMessage(const juce::Message& message)
{
    if (dynamic_cast<const CloseNonModalMessage*>(&message) == nullptr)
        return;
    CloseWindow(true);
}

} // namespace Tarvel::JuceTarvelLib
