/*
 * Implements editors that follow one selected component and write edits back to it, plus a form
 * that sets a log level. The shared base keeps a borrowed pointer to the observed component and a
 * list of named rows; SetComponent and Detach change the pointer and then call the virtual Update,
 * which refills the rows. Edits travel the other way: callbacks for the mouse, arrow keys and text
 * fields change the component or the stored display names. Rows are found by name, so a derived
 * constructor creates them before a component is set.
 */
#include "devtools/debug/DebugComponentEditors.h"
#include "JuceText.h"

#include <algorithm>
#include <cmath>
#include <cstdio>

#include "CException.h"
#include "CLog.h"
#include "core/binding/IParameterController.h"
#include "core/binding/IViewControlled.h"
#include "core/graphics/TColour.h"
#include "math/ArithmeticExpression.h"
#include "devtools/debug/DebugWindow.h"
#include "core/widgets/buttons/Button.h"

namespace Tarvel::JuceTarvelLib::Debug
{

using namespace DeclarativeUI;

namespace
{
juce::Colour MenuText()
{
    return TColour::GetInstance()->GetColour("popupmenu-text");
}

// The parent's child record follows a move, so that a relayout keeps it.
void MoveWithinParent(SmartComponent& component, int x, int y)
{
    // The size does not change here. A parent that is no SmartComponent gets no record update;
    // then just the JUCE position moves.
    component.setTopLeftPosition(x, y);
    if (auto* parent = dynamic_cast<SmartComponent*>(component.getParentComponent()))
        parent->UpdateChildRecordBounds(&component, x, y, component.getWidth(), component.getHeight());
}
} // namespace

// ---- Fields ----------------------------------------------------------------------------------

ComponentAttributeEditor::ComponentAttributeEditor(const std::string& name)
    : SmartComponent(name)
    , m_label(name + "_label")
{
    // The row is 350 by 40: a label 100 wide, then a field 250 wide whose height of 20 is centred
    // by the offset of 10 (10 + 20 + 10 = 40). LayoutRows uses the same 350 as its least width.
    m_label.setBounds(0, 0, 100, 40);
    m_label.SetText(name);
    m_label.GetTextDrawable().SetJustification(juce::Justification::centredLeft);
    m_label.SetTextColour(MenuText());
    m_field.setBounds(100, 10, 250, 20);
    addAndMakeVisible(m_label);
    addAndMakeVisible(m_field);
}

// ---- Observing editors -----------------------------------------------------------------------

DebugComponentEditor::DebugComponentEditor(const std::string& name)
    : ISmartComponentListener(name)
    , SmartComponent(name)
{
}

// Takes this object off both kinds of listener list while the fields still exist, since members
// are destroyed after this body. Detach would not do here: it calls Update, which is pure virtual
// at this level, and the derived part is already gone. A component still observed now must be
// alive, so one that is deleted earlier has to be detached first.
DebugComponentEditor::~DebugComponentEditor()
{
    for (auto& attribute : m_attributes)
        attribute->GetField().removeListener(this);
    if (m_component != nullptr)
        RemoveListener(m_component, this);
}

// Null while observing unregisters and clears the pointer; null while observing nothing just
// refills the fields; a component is stored and listened to. It ends in the virtual Update, so it
// is for fully constructed editors, not for this base's constructor.
void DebugComponentEditor::SetComponent(SmartComponent* component)
{
    JUCE_ASSERT_MESSAGE_THREAD
    if (m_component != nullptr && component == nullptr)
    {
        RemoveListener(m_component, this);
        m_component = nullptr;
    }
    else
    {
        m_component = component;
        if (component != nullptr)
            AddListener(component, this);
    }
    Update();
}

// A repeated call only refills the fields again. DebugController::ClearSelection relies on that,
// as it detaches whether or not a component is selected.
void DebugComponentEditor::Detach()
{
    if (m_component != nullptr)
        RemoveListener(m_component, this);
    m_component = nullptr;
    Update();
}

// The name is label text, component name and lookup key at once, so it has to be unique within an
// editor: FindAttributeEditor returns the first match. The returned reference stays valid while
// more rows are added, because the vector holds pointers and growing moves only those.
ComponentAttributeEditor& DebugComponentEditor::AddAttributeEditor(const std::string& name, bool listen)
{
    m_attributes.push_back(std::make_unique<ComponentAttributeEditor>(name));
    if (listen)
        m_attributes.back()->GetField().addListener(this);
    return *m_attributes.back();
}

ComponentAttributeEditor* DebugComponentEditor::FindAttributeEditor(const std::string& name) const
{
    for (const auto& attribute : m_attributes)
        if (attribute->getName().toStdString() == name)
            return attribute.get();
    return nullptr;
}

// The empty constant map means that an expression cannot refer to named constants. A fraction is
// cut towards zero: 12.9 gives 12 and -12.9 gives -12.
int DebugComponentEditor::GetAttributeValue(const std::string& name) const
{
    ComponentAttributeEditor* attribute = FindAttributeEditor(name);
    if (attribute == nullptr || attribute->GetField().isEmpty())
        return 0;
    const std::string text = attribute->GetField().getText().toStdString();
    const double value = ArithmeticExpression::Evaluate(text, ArithmeticExpression::ConstantMap{});
    // Tested before the cast, since converting a double outside the range of int is undefined in
    // C++. isfinite is needed for NaN, for which both comparisons would be false.
    if (!std::isfinite(value) || value > 2147483647.0 || value < -2147483648.0)
        THROW_TARVEL_EXCEPTION("Value out of range: " + text);
    return static_cast<int>(value);
}

// An unknown name is ignored. The true makes JUCE report a text change, which is another callback
// than the Return and focus-loss ones handled here, so refilling a field neither applies nor
// stores anything.
void DebugComponentEditor::SetField(const std::string& name, const std::string& text)
{
    if (ComponentAttributeEditor* attribute = FindAttributeEditor(name))
        attribute->GetField().setText(Tarvel::ToJuceString(text), true);
}

// An unknown name and an empty field give the same result, an empty string.
std::string DebugComponentEditor::GetField(const std::string& name) const
{
    ComponentAttributeEditor* attribute = FindAttributeEditor(name);
    return attribute != nullptr ? attribute->GetField().getText().toStdString() : std::string();
}

// The title is a member of the derived class and only its address is kept. That member does not
// exist yet while this base is constructed, which is why the derived constructors make this call.
void DebugComponentEditor::SetupTitle(SmartComponent& title, const std::string& text)
{
    m_title = &title;
    title.SetTextColour(MenuText());
    title.GetTextDrawable().SetJustification(juce::Justification::centredLeft);
    title.SetFont(title.GetTextDrawable().GetFont().withHeight(16.f), true);
    title.SetText(text);
    addAndMakeVisible(title);
}

void DebugComponentEditor::LayoutRows(bool showRows)
{
    if (m_title != nullptr)
        m_title->setBounds(25, 0, getWidth(), 50);
    // Rows start below the title and follow at steps of 40: the mover's five lie at 50, 90, 130,
    // 170 and 210 and end at 250, the height DebugController gives the mover.
    int y = 50;
    for (auto& attribute : m_attributes)
    {
        // A row without a width yet gets 350, enough for label and field; a wider one keeps its
        // width.
        attribute->setBounds(50, y, std::max(attribute->getWidth(), 350), kRowHeight);
        // The parameter editor's constructor does not add its rows, so they become children here.
        // The mover has added its own and passes false.
        if (showRows)
            addAndMakeVisible(attribute.get());
        y += attribute->getHeight();
    }
}

// ---- Mover -----------------------------------------------------------------------------------

SmartComponentMover::SmartComponentMover()
    : DebugComponentEditor("Component Mover")
    , m_titleComponent("Component Mover_title")
{
    SetupTitle(m_titleComponent, "Component Mover");
    // The same names are used by Update and by the Return handler. A name spelled differently
    // there would be skipped silently by SetField and read as 0 by GetAttributeValue.
    for (const char* name : {"title", "x", "y", "w", "h"})
        addAndMakeVisible(AddAttributeEditor(name, true));
}

void SmartComponentMover::Update()
{
    if (m_component == nullptr)
    {
        for (const char* name : {"title", "x", "y", "w", "h"})
            SetField(name, {});
        return;
    }
    SetField("title", m_component->getName().toStdString());
    SetField("x", std::to_string(m_component->getX()));
    SetField("y", std::to_string(m_component->getY()));
    SetField("w", std::to_string(m_component->getWidth()));
    SetField("h", std::to_string(m_component->getHeight()));
}

// A press with Shift prepares a move: it takes the keyboard focus, so that the arrow keys reach
// keyPressed, and notes the starting position. A press without Shift gives the focus away again.
void SmartComponentMover::onSmartComponentMouseDown(SmartComponent* component, const juce::MouseEvent& e)
{
    if (component == nullptr)
        return;
    if (e.mods.isShiftDown())
    {
        setWantsKeyboardFocus(true);
        // JUCE expects a component to be on screen when it grabs the focus, hence the test here
        // and below.
        if (isShowing())
            grabKeyboardFocus();
        // Kept for the whole drag: each drag event adds the total offset since the press to this
        // point, so rounding errors do not add up.
        m_origin = component->getPosition();
    }
    else
    {
        // The focus goes to the nearest enclosing component that wants it.
        setWantsKeyboardFocus(false);
        if (isShowing())
            grabKeyboardFocus();
    }
    Update();
}

void SmartComponentMover::onSmartComponentMouseDrag(SmartComponent* component, const juce::MouseEvent& e)
{
    if (component == nullptr || !e.mods.isShiftDown())
        return;
    // Without a SmartComponent as parent nothing moves, but the fields are still refreshed below.
    if (dynamic_cast<SmartComponent*>(component->getParentComponent()) != nullptr)
    {
        const juce::Component& parent = *component->getParentComponent();
        const int dx = juce::roundToInt(e.position.x - e.mouseDownPosition.x);
        const int dy = juce::roundToInt(e.position.y - e.mouseDownPosition.y);
        // Keeps the component inside its parent. With origin 30, an offset of 200, a parent 300
        // wide and a component 100 wide, min(230, 200) gives 200. For a component wider than its
        // parent the limit is negative, and the outer max pins it to 0.
        const int x = std::max(0, std::min(m_origin.x + dx, parent.getWidth() - component->getWidth()));
        const int y = std::max(0, std::min(m_origin.y + dy, parent.getHeight() - component->getHeight()));
        MoveWithinParent(*component, x, y);
    }
    Update();
}

// Moves by one pixel for each arrow key event. Returning false leaves the key unused, so that JUCE
// can offer it to the parent component.
bool SmartComponentMover::keyPressed(const juce::KeyPress& key)
{
    if (m_component == nullptr || m_component->getParentComponent() == nullptr)
        return false;
    const int code = key.getKeyCode();
    int dx = 0;
    int dy = 0;
    if (code == juce::KeyPress::upKey)
        dy = -1;
    else if (code == juce::KeyPress::downKey)
        dy = 1;
    else if (code == juce::KeyPress::leftKey)
        dx = -1;
    else if (code == juce::KeyPress::rightKey)
        dx = 1;
    else
        return false;
    const juce::Component& parent = *m_component->getParentComponent();
    // Only the axis that moves is clamped. With x at -20, the up key leaves x at -20, while the
    // right key gives max(0, -19) = 0.
    const int x = dx == 0
                      ? m_component->getX()
                      : std::max(0, std::min(m_component->getX() + dx, parent.getWidth() - m_component->getWidth()));
    const int y = dy == 0
                      ? m_component->getY()
                      : std::max(0, std::min(m_component->getY() + dy, parent.getHeight() - m_component->getHeight()));
    MoveWithinParent(*m_component, x, y);
    return true;
}

// Return in one of the mover's fields applies the four numbers together, whichever field it was.
// The title is for display; its text is not read back.
void SmartComponentMover::textEditorReturnKeyPressed(juce::TextEditor& editor)
{
    JUCE_ASSERT_MESSAGE_THREAD
    if (m_component == nullptr)
        return;
    const bool ours = std::any_of(m_attributes.begin(), m_attributes.end(),
                                  [&](const auto& attribute) { return &attribute->GetField() == &editor; });
    if (!ours)
        return;
    try
    {
        // All four are evaluated before the component is touched, so one bad expression leaves the
        // bounds as a whole unchanged. An emptied field counts as 0.
        const int x = GetAttributeValue("x");
        const int y = GetAttributeValue("y");
        const int w = GetAttributeValue("w");
        const int h = GetAttributeValue("h");
        // Negative sizes are raised to 0. The position is taken as typed, without the clamping to
        // the parent that dragging and the arrow keys apply.
        m_component->setBounds(x, y, std::max(0, w), std::max(0, h));
    }
    catch (const std::exception& error)
    {
        // A value that is no expression keeps the bounds.
        TLOG("gui", CLog::Error, "[SmartComponentMover] " << error.what());
    }
}

void SmartComponentMover::UpdateChildrenLayout()
{
    LayoutRows(false);
}

// ---- Parameter editor ------------------------------------------------------------------------

SmartComponentParamEditor::SmartComponentParamEditor()
    : DebugComponentEditor("Component Param Editor")
    , m_titleComponent("Component Param Editor_title")
{
    SetupTitle(m_titleComponent, "Param Editor");
    // Only the display name field is listened to. The Return and focus-loss handlers store the
    // text of whichever field calls them, so listening to the other two would record their text as
    // a display name.
    AddAttributeEditor("param", false);
    AddAttributeEditor("val", false);
    AddAttributeEditor("display_name", true);
}

// The fields stay blank when the component has no view parameters or its current id is -1. A
// dynamic_cast of a null pointer gives null, so the detached case needs no test of its own.
void SmartComponentParamEditor::Update()
{
    std::string param;
    std::string value;
    std::string displayName;
    if (auto* view = dynamic_cast<IViewControlled*>(m_component); view != nullptr && view->GetParamCount() > 0)
    {
        const int32_t id = view->CurrentParamId();
        if (id != -1)
        {
            param = view->GetParamName(id);
            // A name typed earlier wins over the view's own. The map is keyed by parameter name,
            // so the typed name also shows for another component bound to the same parameter.
            const auto stored = m_displayNames.find(param);
            displayName = stored != m_displayNames.end() ? stored->second : view->GetParamDisplayName(id);
            char text[32];
            // Four decimals: 0.5 is shown as "0.5000". snprintf never writes past the buffer.
            std::snprintf(text, sizeof text, "%.4f",
                          static_cast<double>(view->GetParameterController(id).GetNormalizedValue()));
            value = text;
            // Remembered for StoreDisplayName, whose callers have just the typed text.
            m_currentParam = param;
        }
    }
    SetField("param", param);
    SetField("val", value);
    SetField("display_name", displayName);
}

void SmartComponentParamEditor::StoreDisplayName(const std::string& text)
{
    if (m_component == nullptr || m_currentParam.empty())
        return;
    // emplace does nothing when the parameter already has an entry, so leaving the field after
    // Return, which calls this a second time, changes nothing.
    m_displayNames.emplace(m_currentParam, text);
}

void SmartComponentParamEditor::textEditorReturnKeyPressed(juce::TextEditor& editor)
{
    StoreDisplayName(editor.getText().toStdString());
}

void SmartComponentParamEditor::textEditorFocusLost(juce::TextEditor& editor)
{
    StoreDisplayName(editor.getText().toStdString());
}

void SmartComponentParamEditor::UpdateChildrenLayout()
{
    LayoutRows(true);
}

// ---- Log levels ------------------------------------------------------------------------------

LogLevelEditor::LogLevelEditor()
    : SmartComponent("Log Level Editor")
    , ISmartComponentListener("Log Level Editor")
    , m_titleComponent("Log Level Editor_inTitle")
    , m_category(std::make_unique<ComponentAttributeEditor>("Category"))
    , m_level(std::make_unique<ComponentAttributeEditor>("Level"))
{
    m_titleComponent.SetTextColour(MenuText());
    m_titleComponent.GetTextDrawable().SetJustification(juce::Justification::centredLeft);
    m_titleComponent.SetFont(m_titleComponent.GetTextDrawable().GetFont().withHeight(16.f), true);
    m_titleComponent.SetText("Log Level Updater");
    addAndMakeVisible(m_titleComponent);
    addAndMakeVisible(m_category.get());
    addAndMakeVisible(m_level.get());
    // This also registers the editor as the button's listener, which is how presses reach
    // onSmartComponentMouseDown; the destructor undoes it while the button still exists.
    m_button = DebugController::CreateToolButton(*this, this, "UpdateButton", "Update log level");
}

LogLevelEditor::~LogLevelEditor()
{
    if (m_button != nullptr)
        RemoveListener(m_button.get(), this);
}

// Acts on the press, not on a completed click. A form with either field empty does nothing.
void LogLevelEditor::onSmartComponentMouseDown(SmartComponent* component, const juce::MouseEvent&)
{
    JUCE_ASSERT_MESSAGE_THREAD
    if (component != m_button.get())
        return;
    const std::string category = m_category->GetField().getText().toStdString();
    const std::string level = m_level->GetField().getText().toStdString();
    if (category.empty() || level.empty())
        return;
    CLog::GetInstance()->SetCategoryLevel(category, CLog::LevelFromName(level));
}

void LogLevelEditor::UpdateChildrenLayout()
{
    const int w = getWidth();
    // Same spacing as LayoutRows: the title down to 50, rows at 50 and 90, then the button from
    // 130 to 170, within the 180 that DebugController gives this editor.
    m_titleComponent.setBounds(25, 0, w, 50);
    m_category->setBounds(50, 50, w, 40);
    m_level->setBounds(50, 90, w, 40);
    m_button->setBounds(150, 130, 250, 40);
}

} // namespace Tarvel::JuceTarvelLib::Debug
