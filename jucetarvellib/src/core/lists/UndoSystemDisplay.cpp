/*
 * Shows the undo history in two ways: as undo and redo buttons with tooltips naming the step, and
 * as a list with one row per transaction. Both classes register with the undo system and rebuild
 * what they show from its current history in UndoSystemChanged. User input goes the other way, to
 * Undo, Redo or GoToTransaction on the history. The undo system is not owned, may be null, and
 * otherwise must outlive both objects, because their destructors unregister from it.
 */
#include "core/lists/UndoSystemDisplay.h"

#include <algorithm>
#include <limits>

#include "language/description/SShared.h"
#include "language/description/XMLUtils.h"
#include "core/widgets/buttons/Button.h"
#include "core/widgets/layout/ZoomableComponent.h"

namespace Tarvel::JuceTarvelLib
{

using namespace DeclarativeUI;

// The text kept before the ellipsis is three characters shorter than the limit, but never under
// three: 150 gives 147 and 4 gives 3. m_cutLength reads the clamped m_tooltipMaxLength, so that
// member has to be declared first in the class.
UndoSystemDisplay::UndoSystemDisplay(const std::string& name, IUndoSystem* undoSystem, int64_t tooltipMaxLength)
    : SmartComponent(name)
    , ISmartComponentListener(name + "_Listener")
    , m_undoSystem(undoSystem)
    , m_tooltipMaxLength(std::max<int64_t>(0, tooltipMaxLength))
    , m_cutLength(std::max<int64_t>(m_tooltipMaxLength - 3, 3))
{
}

UndoSystemDisplay::~UndoSystemDisplay()
{
    if (m_undoSystem != nullptr)
        m_undoSystem->RemoveListener(this);
}

std::unique_ptr<UndoSystemDisplay> UndoSystemDisplay::Create(const XmlNode& node, const std::string& name,
                                                             SShared& context, IUndoSystem* undoSystem)
{
    const XmlNode* style = context.GetNodeStyleOrThrow(node);
    const int32_t length = GetIntAttribute("tooltip-max-length", &node, style, 150, context.doubleConstants,
                                           std::numeric_limits<int32_t>::max());
    return std::make_unique<UndoSystemDisplay>(name, undoSystem, length);
}

void UndoSystemDisplay::UpdateAfterChildrenLoading()
{
    if (m_undoSystem != nullptr)
        m_undoSystem->AddListener(this);
    const auto find = [this](const char* name) { return dynamic_cast<Button*>(GetFirstChildNamed(name)); };
    // A missing button (or one of another kind) is skipped.
    m_undoButton = find("Undo");
    m_redoButton = find("Redo");
    m_showHistoryButton = find("ShowHistory");
    for (Button* button : {m_undoButton, m_redoButton, m_showHistoryButton})
        if (button != nullptr)
            DeclarativeUI::AddListener(button, this);
    UndoSystemChanged();
}

std::string UndoSystemDisplay::CutTooltip(const std::string& text) const
{
    // A text exactly as long as the limit is already cut: at 150, a length of 149 passes whole and
    // 150 becomes the first 147 plus the ellipsis.
    if (static_cast<int64_t>(text.size()) < m_tooltipMaxLength)
        return text;
    return text.substr(0, static_cast<size_t>(m_cutLength)) + m_ellipsis;
}

void UndoSystemDisplay::UndoSystemChanged()
{
    JUCE_ASSERT_MESSAGE_THREAD
    IUndoHistory* history = m_undoSystem != nullptr ? m_undoSystem->GetHistory() : nullptr;
    const bool canUndo = history != nullptr && history->CanUndo();
    const bool canRedo = history != nullptr && history->CanRedo();
    if (m_undoButton != nullptr)
    {
        m_undoButton->setEnabled(canUndo);
        std::string text = "Undo";
        // The current index is the transaction that undo would take back, and the one after it is
        // what redo would repeat: at index 2 the tooltips name 2 and 3. A name is read only when
        // its step is possible.
        if (canUndo && !m_undoButton->GetTooltipNameOnly())
            text += " \"" + history->GetTransactionName(history->GetCurrentIndex()) + "\"";
        m_undoButton->SetAttributeByName("UndoSystemChanged", "tooltip", CutTooltip(text));
    }
    if (m_redoButton != nullptr)
    {
        m_redoButton->setEnabled(canRedo);
        std::string text = "Redo";
        if (canRedo && !m_redoButton->GetTooltipNameOnly())
            text += " \"" + history->GetTransactionName(history->GetCurrentIndex() + 1) + "\"";
        m_redoButton->SetAttributeByName("UndoSystemChanged", "tooltip", CutTooltip(text));
    }
}

// Reads the history again on hover, so the tooltip is current even if a change was not announced.
void UndoSystemDisplay::onSmartComponentMouseEnter(SmartComponent* component, const juce::MouseEvent&)
{
    if (component != nullptr &&
        (component == m_undoButton || component == m_redoButton || component == m_showHistoryButton))
        UndoSystemChanged();
}

void UndoSystemDisplay::onSmartComponentClicked(SmartComponent* component, const juce::MouseEvent&)
{
    IUndoHistory* history = m_undoSystem != nullptr ? m_undoSystem->GetHistory() : nullptr;
    if (component == nullptr || history == nullptr)
        return;
    if (component == m_undoButton)
    {
        history->Undo();
        m_undoButton->SetToggleState(false);
    }
    else if (component == m_redoButton)
    {
        history->Redo();
        m_redoButton->SetToggleState(false);
    }
}

UndoSystemDisplayList::UndoSystemDisplayList(const std::string& name, const ResultListStyle& style,
                                             IUndoSystem* undoSystem, bool textGradient)
    : ResultList(name, style, this)
    , m_textGradient(textGradient)
    , m_undoSystem(undoSystem)
{
    rows.push_back({});
    if (m_undoSystem != nullptr)
        m_undoSystem->AddListener(this);
    ResultListColumn column;
    column.widthRatio = 1.0f;
    column.insetRatio = 0.005f;
    column.justification = 33;
    GetColumns().assign(1, column);
    SetExtraRows(0);
    // The column must be in place before this call, which lays out the list. From a constructor
    // the call reaches this class's version, not a subclass's.
    UndoSystemChanged();
}

UndoSystemDisplayList::~UndoSystemDisplayList()
{
    if (m_undoSystem != nullptr)
        m_undoSystem->RemoveListener(this);
}

std::unique_ptr<UndoSystemDisplayList> UndoSystemDisplayList::Create(const XmlNode& node, const std::string& name,
                                                                     SShared& context, IUndoSystem* undoSystem)
{
    // The style is read before the list exists, so a missing required attribute throws before
    // anything has registered with the undo system.
    ResultListStyle style;
    ResultListStyle::InitFromXML(style, context, name, node);
    auto list = std::make_unique<UndoSystemDisplayList>(name, style, undoSystem, true);
    const XmlNode* nodeStyle = context.GetNodeStyleOrThrow(node);
    list->SetTextGradient(GetBoolAttributeOrDefault("text-gradient", &node, nodeStyle, true, context.doubleConstants));
    return list;
}

void UndoSystemDisplayList::UndoSystemChanged()
{
    JUCE_ASSERT_MESSAGE_THREAD
    IUndoHistory* history = m_undoSystem != nullptr ? m_undoSystem->GetHistory() : nullptr;
    // Without a history the list shows nothing.
    const int last = history != nullptr ? history->GetLastIndex() : -1;
    const int current = history != nullptr ? history->GetCurrentIndex() : -1;
    rows.resize(static_cast<size_t>(std::max(0, last + 1)));
    for (int i = 0; i <= last; ++i)
        rows[static_cast<size_t>(i)].name = history->GetTransactionName(i);
    // NotifySelectionChanged treats a single selected row as a request to jump in the history. The
    // flag keeps this programmatic selection from being taken for one.
    m_refreshing = true;
    SetSelectedRows(current >= 0 ? std::vector<int>{current} : std::vector<int>{}, false);
    m_refreshing = false;
    ClearHoveredRow();
    UpdateChildrenLayout();
    repaint();
    EmitListChanged();
    if (history != nullptr)
    {
        // Two rows of context stay above the current one: 7 scrolls to row 5, and 1 to row 0.
        m_scrollTopRow = std::max(current - 2, 0);
        if (ZoomableComponent* container = GetContainer())
        {
            juce::Viewport& viewport = container->GetViewport();
            if (juce::Component* viewed = viewport.getViewedComponent())
            {
                // The list may sit deeper inside the viewed component, so the row's position is
                // converted to that component's coordinates. The horizontal position is kept.
                const juce::Point<int> at = viewed->getLocalPoint(this, juce::Point<int>(0, RowY(m_scrollTopRow)));
                viewport.setViewPosition(viewport.getViewPositionX(), at.y);
            }
        }
    }
}

void UndoSystemDisplayList::RowsChanged()
{
    ClearHoveredRow();
    UpdateChildrenLayout();
    repaint();
    EmitListChanged();
}

// The base class sees every change first. Only a single selected row moves the history; empty and
// multiple selections leave it where it is.
void UndoSystemDisplayList::NotifySelectionChanged(const std::vector<int>& selection)
{
    ResultList::NotifySelectionChanged(selection);
    if (m_refreshing || selection.size() != 1 || m_undoSystem == nullptr)
        return;
    if (IUndoHistory* history = m_undoSystem->GetHistory())
        history->GoToTransaction(selection.front());
}

void UndoSystemDisplayList::AdjustRowColours(juce::Colour& text, juce::Colour&, int row)
{
    if (!m_textGradient)
        return;
    const int count = RowCount();
    // Brightness runs from 60% on the first row to full on the last: with 5 rows, row 2 gets 0.6 +
    // 0.4 * 0.5 = 0.8. A single row keeps its full brightness, which also avoids dividing by zero.
    const float fraction = count > 1 ? static_cast<float>(row) / static_cast<float>(count - 1) : 1.0f;
    const float brightness = std::min(text.getBrightness() * (0.6f + 0.4f * fraction), 1.0f);
    text = text.withBrightness(brightness);
}

} // namespace Tarvel::JuceTarvelLib
