/*
 * Selects components of a built interface by Alt-click and routes the selection to the editing
 * tools. Clicks on the tool's own buttons and on observed components arrive in one handler; a
 * selection then passes through Select to the parameter editor, the mover and, when open, the
 * widget editor window. The selected component, the builder and its view are borrowed pointers, so
 * ClearSelection and the deletion callback detach the editors whenever they drop the selection.
 * The last part registers a factory with which the builder makes this window.
 */
#include "devtools/debug/DebugWindow.h"

#include "core/builder/UIBuilder.h"
#include "core/component/ShiftLock.h"
#include "core/graphics/TColour.h"
#include "devtools/debug/DebugComponentEditors.h"
#include "devtools/debug/WidgetEditor.h"
#include "core/view/BaseView.h"
#include "core/view/ViewComp.h"
#include "core/widgets/buttons/Button.h"

namespace Tarvel::JuceTarvelLib::Debug
{

using namespace DeclarativeUI;

DebugController::DebugController(IPresetManager* presetManager)
    : ISmartComponentListener("Debug Tool Listener")
    , SmartComponent("Debug Tool")
    , m_presetManager(presetManager)
{
    m_rebuildButton = CreateToolButton(*this, this, "Rebuild_Button", "Rebuild");
    m_repaintButton = CreateToolButton(*this, this, "Debug Repaint", "Show Repaint Zones");
    // Makes it an on/off switch; the click handler reads its toggle state to turn the repaint
    // zones on or off.
    m_repaintButton->SetToggleable(true);
    m_widgetEditorButton = CreateToolButton(*this, this, "Widget Editor", "Widget Editor");
    m_mover = std::make_unique<SmartComponentMover>();
    m_paramEditor = std::make_unique<SmartComponentParamEditor>();
    m_logLevelEditor = std::make_unique<LogLevelEditor>();
    addAndMakeVisible(m_mover.get());
    addAndMakeVisible(m_paramEditor.get());
    addAndMakeVisible(m_logLevelEditor.get());
}

// The selection is cleared first, because that step still needs the selected component and both
// editors, which the resets below destroy.
DebugController::~DebugController()
{
    ClearSelection();
    if (m_rebuildButton != nullptr)
        RemoveListener(m_rebuildButton.get(), this);
    m_view = nullptr;
    m_builder = nullptr;
    m_widgetEditorWindow.reset();
    m_rebuildButton.reset();
    m_repaintButton.reset();
    m_widgetEditorButton.reset();
    m_logLevelEditor.reset();
    m_paramEditor.reset();
    m_mover.reset();
    stopTimer();
}

// The caller owns the button, as addAndMakeVisible takes no ownership. The label is set for both
// states, so switching the button changes its look but not its text.
std::unique_ptr<Button> DebugController::CreateToolButton(juce::Component& parent, ISmartComponentListener* listener,
                                                          const std::string& name, const std::string& label)
{
    auto button = std::make_unique<Button>(name, false);
    button->SetInactiveText(label);
    button->SetActiveText(label);
    button->SetText(label);
    button->SetAttributeValue("alpha-hit-test", AttributeValue(true));
    const TColour& colours = *TColour::GetInstance();
    button->SetBackgroundColourInactive(colours.GetColour("popupmenu-bg"));
    button->SetBackgroundColourActive(juce::Colour(0xFF00BCFAu));
    button->SetTextColourInactive(colours.GetColour("popupmenu-text"));
    button->SetTextColourActive(colours.GetColour("popupmenu-text"));
    button->UpdateTextColour(false);
    AddListener(button.get(), listener);
    parent.addAndMakeVisible(button.get());
    return button;
}

// The view is looked up once, here, and then kept. After a change of the builder's host view this
// has to be called again for the rebuild and repaint buttons to reach the new one.
void DebugController::SetBuilder(UIBuilder* builder)
{
    m_builder = builder;
    m_view = builder != nullptr ? builder->GetHostView() : nullptr;
}

// The tool's own buttons are compared before the Alt key is tested, so an Alt-click on one of them
// runs it and does not select it. Other components are ignored unless Alt is held.
void DebugController::onSmartComponentClicked(SmartComponent* component, const juce::MouseEvent& e)
{
    JUCE_ASSERT_MESSAGE_THREAD
    if (component == nullptr)
        return;
    if (component == m_rebuildButton.get())
    {
        if (m_view == nullptr)
            return;
        m_view->CopyXmlFiles();
        // Emits the root's "GuiWillRebuild" and rebuilds once the delay has passed.
        m_view->RequestRebuild(kRebuildDelayMs);
        return;
    }
    if (component == m_repaintButton.get())
    {
        ViewComp* root = m_view != nullptr ? m_view->GetViewComp() : nullptr;
        if (root == nullptr)
            return;
        const bool on = m_repaintButton->GetToggleState();
        // Switching off wipes the painted zones with one repaint.
        if (root->IsHighlightingRepaints() && !on)
            root->repaint();
        root->SetHighlightRepaints(on);
        return;
    }
    if (component == m_widgetEditorButton.get())
    {
        OpenWidgetEditor();
        return;
    }
    if (!e.mods.isAltDown())
        return;
    if (m_selected != nullptr)
    {
        // A second Alt-click on the selected component starts the timer, whose callback clears the
        // selection; an Alt-click on another component clears at once and goes on to select that
        // one.
        if (m_selected == component)
        {
            // Cleared outside this click's callbacks.
            startTimer(kDeselectDelayMs);
            return;
        }
        ClearSelection();
    }
    Select(component);
}

// Expects a component that is not null and an earlier selection already cleared: m_selected is
// overwritten, and SetComponent does not detach the editors from a previous component.
void DebugController::Select(SmartComponent* component)
{
    m_selected = component;
    SetShiftLocked(*component, true);
    component->SetHighlighted(true);
    component->repaint();
    setWantsKeyboardFocus(true);
    if (isShowing())
        grabKeyboardFocus();
    m_paramEditor->SetComponent(component);
    m_mover->SetComponent(component);
    ShowInWidgetEditor();
}

void DebugController::ShowInWidgetEditor()
{
    if (m_widgetEditorWindow == nullptr || m_selected == nullptr)
        return;
    WidgetEditorAdvancedPanel* panel = m_widgetEditorWindow->GetAdvancedPanel();
    if (panel == nullptr)
        return;
    // The order matters. LoadComponent appends the styles it finds to the panel's lists, so the
    // old ones are cleared first; the text boxes and the preview then use what was loaded.
    panel->Clear();
    panel->LoadComponent(m_selected->getName().toStdString());
    panel->ShowLoadedComponent();
    panel->PreviewCurrent();
    if (SmartComponent* shown = panel->GetPanelComponent())
        shown->repaint();
}

// Unlike ClearSelection, this does not reset the highlight or the Shift lock, as the component is
// going away. Deletions of components other than the selected one are ignored.
void DebugController::onSmartComponentDeleted(SmartComponent* component)
{
    if (component == nullptr || component != m_selected)
        return;
    m_paramEditor->Detach();
    m_mover->Detach();
    m_selected = nullptr;
}

void DebugController::timerCallback()
{
    ClearSelection();
    // JUCE timers repeat until stopped; this makes the delay a single shot.
    stopTimer();
}

// Also works with nothing selected: the editors are then just detached again, which blanks their
// fields.
void DebugController::ClearSelection()
{
    if (m_selected != nullptr)
    {
        SetShiftLocked(*m_selected, false);
        m_selected->SetHighlighted(false);
        m_selected->repaint();
    }
    if (m_paramEditor != nullptr)
        m_paramEditor->Detach();
    if (m_mover != nullptr)
        m_mover->Detach();
    m_selected = nullptr;
}

// At most one window exists at a time; while it is open, further clicks on the button do nothing.
void DebugController::OpenWidgetEditor()
{
    JUCE_ASSERT_MESSAGE_THREAD
    if (m_widgetEditorWindow != nullptr)
        return;
    // onClose is not set yet while the constructor builds the interface, so a failure there is
    // seen only through IsBuilt.
    auto window = std::make_unique<WidgetEditorWindow>(true, m_presetManager);
    // A window whose interface could not be built is dropped at once, so that the button
    // opens a new one next time.
    if (!window->IsBuilt())
        return;
    m_widgetEditorWindow = std::move(window);
    const SafePointer<DebugController> self(this);
    // The weak pointer covers a controller that is gone by the time the window closes. release()
    // empties the member at once, so a new window can be opened, while the old one lives on until
    // the queued call is done with it. The shared_ptr is there because std::function needs a
    // callable that can be copied, which a captured unique_ptr would prevent.
    m_widgetEditorWindow->onClose = [self] {
        if (self == nullptr)
            return;
        // Deleted after the click that closes it has been handled.
        juce::MessageManager::callAsync(
            [window = std::shared_ptr<WidgetEditorWindow>(self->m_widgetEditorWindow.release())] { (void)window; });
    };
    m_widgetEditorWindow->setUsingNativeTitleBar(true);
}

void DebugController::UpdateChildrenLayout()
{
    const int w = getWidth();
    // The three editors are stacked at 0, 250 and 430 and end at 610. The mover needs all of its
    // 250: a title of 50 and five rows of 40.
    m_mover->setBounds(0, 0, w, 250);
    m_paramEditor->setBounds(0, 250, w, 180);
    m_logLevelEditor->setBounds(0, 430, w, 180);
    // The buttons are centred at one fifth, one half and four fifths of the width. At 500 they
    // start at 30, 180 and 330, each 140 wide, which leaves gaps of 10.
    m_rebuildButton->setBounds(w / 5 - 70, 630, 140, 35);
    m_repaintButton->setBounds(w / 2 - 70, 630, 140, 35);
    m_widgetEditorButton->setBounds(4 * w / 5 - 70, 630, 140, 35);
    for (Button* button : {m_rebuildButton.get(), m_repaintButton.get(), m_widgetEditorButton.get()})
        button->SetFont(button->GetTextDrawable().GetFont().withHeight(12.f), true);
    m_paramEditor->LayoutRows(true);
    m_mover->LayoutRows(false);
    m_paramEditor->repaint();
    m_mover->repaint();
}

DebugWindow::DebugWindow(IPresetManager* presetManager, std::function<void()> onClose)
    : juce::DocumentWindow("Debug Tool Window", juce::Colour(0xFF1b1b20u), juce::DocumentWindow::allButtons, true)
    , m_onClose(std::move(onClose))
    , m_presetManager(presetManager)
    , m_controller(new DebugController(presetManager))
{
    // Non-owned content is not deleted by JUCE, so the destructor detaches the controller and then
    // deletes it. Deleting it first would leave the window with a dangling content pointer.
    setContentNonOwned(m_controller, false);
    setOpaque(false);
    m_controller->setBounds(0, 0, 500, 680);
}

DebugWindow::~DebugWindow()
{
    clearContentComponent();
    delete m_controller;
}

// The callback may delete this object, so nothing may use a member after the call.
void DebugWindow::closeButtonPressed()
{
    // The owner detaches the controller and deletes this window.
    if (m_onClose)
        m_onClose();
}

// Installs the factory. The listener pointer is taken before the window is moved into the result;
// it stays valid because the controller is a heap object of its own, which moving the unique_ptr
// does not touch.
void RegisterDebugTools()
{
    DeclarativeUI::UIBuilder::SetDebugToolWindowMaker([](IPresetManager* presetManager, std::function<void()> onClose) {
        auto window = std::make_unique<DebugWindow>(presetManager, std::move(onClose));
        DeclarativeUI::ISmartComponentListener* listener = &window->GetController();
        return DeclarativeUI::DebugToolWindow{std::move(window), listener};
    });
}

} // namespace Tarvel::JuceTarvelLib::Debug

namespace Tarvel::JuceTarvelLib::DeclarativeUI
{

// The cast is unchecked: it holds as long as the window came from the factory installed by
// RegisterDebugTools. Without a window the result is null.
DebugWindow* UIBuilder::GetDebugWindow() const
{
    return static_cast<DebugWindow*>(m_debugToolWindow.get());
}

} // namespace Tarvel::JuceTarvelLib::DeclarativeUI
